// Scene 3's hanging cell: a round iron cage on its ring, and the bones of
// whoever was left in it, slumped on the floor with a hand still round a bar.
// The program shows it mirrored and swings it about the ring, so it is
// painted mirror-wise: the ring over the chain's end, the hearth's light from
// what is the left here, the moon's window from the right.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using paint::Bulge;
using paint::SMin;

constexpr float kLeft = 281, kTop = 246, kRight = 345, kBottom = 342;
constexpr float kC = 320;  // the cage's middle (306 once mirrored, under the chain)
constexpr float kBand = 282, kFloor = 333, kRx = 21, kRy = 26;
constexpr int kPaintW = 256, kPaintH = 384;

// A hoop round the cage at height by seen from just above: its near half
// (front) bowing down, or its far half bowing up; r is the iron's radius.
float SdHoop(float x, float y, float by, bool front, float r) {
  float rx = kRx + 1, ry = 3.2f;
  float s = std::clamp((x - kC) / rx, -1.0f, 1.0f);
  float cy = by + (front ? ry : -ry) * std::sqrt(1 - s * s);
  float dx = std::max(0.0f, std::fabs(x - kC) - rx);
  return std::hypot(dx, y - cy) - r;
}

// The iron of the cage: the front bars (nearer) or the back ones seen
// between them; the ring, bands and floor count as front.
float SdIron(float x, float y, bool front) {
  float d = 1e9f;
  const float pi = 3.14159265f;
  for (int k = -4; k <= 4; ++k) {
    float phi = k * pi / 8 + (front ? 0.0f : pi / 16);
    if (std::fabs(phi) > pi / 2) continue;
    float bx = kC + kRx * std::sin(phi);
    float r = front ? 1.05f : 0.75f;
    d = std::min(d, paint::SdBox(x, y, bx, (kBand + kFloor) / 2, r, (kFloor - kBand) / 2));
    // The dome's meridian: a quarter ellipse from the band to the crown.
    float rx = kRx * std::fabs(std::sin(phi));
    if (rx > 0.5f && y < kBand + 1 && y > kBand - kRy - 1) {
      float t = std::acos(std::clamp((kBand - y) / kRy, -1.0f, 1.0f));
      float mx = kC + std::copysign(rx, phi) * std::sin(t);
      d = std::min(d, std::fabs(x - mx) * std::min(1.0f, 0.35f + 0.65f * std::sin(t)) - r);
    } else if (rx <= 0.5f) {
      d = std::min(d, paint::SdBox(x, y, kC, (kBand + kBand - kRy) / 2, r, kRy / 2));
    }
  }
  if (front) {
    d = std::min(d, std::fabs(paint::SdCircle(x, y, kC, 252.5f, 3.8f)) - 1.2f);  // the ring
    d = std::min(d, paint::SdCircle(x, y, kC, kBand - kRy, 2.2f));               // the crown's knob
    for (float by : {kBand, kFloor}) d = std::min(d, SdHoop(x, y, by, true, 0.9f));
    d = std::min(d, paint::SdBox(x, y, kC, kFloor + 2.6f, kRx + 2, 1.6f, 0.8f));  // the floor's rim
  } else {
    for (float by : {kBand, kFloor}) d = std::min(d, SdHoop(x, y, by, false, 0.7f));
  }
  return d;
}

// The bones: a skull fallen forward, ribs, an arm up to a bar, knees drawn up.
struct Bones {
  float skull, sockets, all;
};
Bones BonesAt(float x, float y) {
  Bones b;
  Vec2 skull{kC - 3, 306};
  b.skull = SMin(paint::SdEllipse(x, y, skull.x, skull.y, 5.2f, 5.6f),
                 paint::SdBox(x, y, skull.x + 0.8f, skull.y + 5.5f, 3, 2.2f, 1), 1.2f);
  b.sockets = std::min({paint::SdEllipse(x, y, skull.x - 2.1f, skull.y + 0.6f, 1.4f, 1.7f),
                        paint::SdEllipse(x, y, skull.x + 2.3f, skull.y + 0.8f, 1.4f, 1.7f),
                        paint::SdEllipse(x, y, skull.x + 0.2f, skull.y + 3.4f, 0.6f, 1.0f)});
  float spine = paint::SdTaper(x, y, {kC - 1, 312}, {kC + 1, 329}, 0.9f, 1.1f);
  float ribs = 1e9f;
  for (int k = 0; k < 4; ++k) {
    float ry = 315 + k * 2.6f;
    ribs = std::min(ribs, std::fabs(paint::SdEllipse(x, y, kC, ry + 1.5f, 5.2f - k * 0.4f, 3)) - 0.45f);
  }
  ribs = std::max(ribs, -(y - 314));
  float pelvis = paint::SdEllipse(x, y, kC + 1, 330, 4.2f, 2.4f);
  Vec2 shoulder{kC - 4.5f, 314}, elbow{kC - 12, 318}, hand{kC - 15, 308};
  float arm =
      std::min(paint::SdTaper(x, y, shoulder, elbow, 0.9f, 0.8f), paint::SdTaper(x, y, elbow, hand, 0.8f, 0.7f));
  arm = std::min(arm, paint::SdTaper(x, y, {kC + 4.5f, 314}, {kC + 6, 324}, 0.9f, 0.8f));  // the other lies in the lap
  Vec2 knee{kC + 9, 321}, knee2{kC + 5, 320};
  float legs = std::min(
      {paint::SdTaper(x, y, {kC + 2, 330}, knee, 1.2f, 1.0f), paint::SdTaper(x, y, knee, {kC + 13, 332}, 1.0f, 0.8f),
       paint::SdTaper(x, y, {kC, 330}, knee2, 1.2f, 1.0f), paint::SdTaper(x, y, knee2, {kC + 8, 332.5f}, 1.0f, 0.8f)});
  legs = std::min({legs, paint::SdCircle(x, y, knee.x, knee.y, 1.5f), paint::SdCircle(x, y, knee2.x, knee2.y, 1.4f)});
  b.all = std::min({b.skull, spine, ribs, pelvis, arm, legs});
  return b;
}

paint::Rig CellRig() {
  paint::Rig rig;
  rig.key = paint::Normalize({-0.4f, 0.85f, 0.5f});  // the hearth, below and (mirrored) to the left
  rig.keyColour = Hex(0xe08848);
  rig.fill = paint::Normalize({0.6f, -0.6f, 0.5f});  // the moon's window
  rig.fillColour = Hex(0x3a4670);
  rig.ambient = Hex(0x1a1622);
  rig.rimColour = Hex(0xff9a50);
  return rig;
}

template <class Sdf>
void PaintIron(Canvas& c, const Frame& f, const paint::Rig& rig, Sdf sdf, float radius, float dim) {
  paint::Relief r = paint::Sculpt(
      kPaintW, kPaintH, f,
      [&](float x, float y) {
        float d = sdf(x, y);
        return paint::ReliefSample{d, Bulge(d, radius)};
      },
      3, 0.6f);
  c.PaintFn(r.cover, f, [&](float x, float y) {
    int i = exitart::Index(f.PixelX(x), kPaintW), j = exitart::Index(f.PixelY(y), kPaintH);
    paint::Vec3 n = r.Normal(i, j);
    Rgba iron = Textured(Hex(0x34303a), x, y, 3, 552, 0.35f);
    iron = Mix(iron, Hex(0x5a3020), 0.4f * Smooth(0.55f, 0.8f, paint::Fbm(x / 4, y / 4, 3, 553)));  // rust
    Rgba col = rig.Light(n, iron, r.open.At(i, j), 0.1f);
    col = Add(col, Hex(0xffc890), 0.35f * paint::Specular(n, rig.key, 24));
    return Scale(col, dim);
  });
}

Bytes MakeCell() {
  const Frame f = Frame::Of(kPaintW, kPaintH, kLeft, kTop, kRight, kBottom);
  const paint::Rig rig = CellRig();
  Canvas c(kPaintW, kPaintH);
  // The floor plate inside, in shadow.
  Mask plate = MaskOf(kPaintW, kPaintH, f, [&](float x, float y) {
    return paint::Coverage(paint::SdEllipse(x, y, kC, kFloor, kRx + 1, 3.2f), f.Pixel());
  });
  c.PaintFn(plate, f, [](float x, float y) { return Textured(Hex(0x16121a), x, y, 3, 554, 0.3f); });
  PaintIron(
      c, f, rig, [](float x, float y) { return SdIron(x, y, false); }, 0.75f, 0.55f);

  paint::Relief bones = paint::Sculpt(
      kPaintW, kPaintH, f,
      [](float x, float y) {
        Bones b = BonesAt(x, y);
        float h = Bulge(b.all, 1.2f) + Bulge(b.skull, 4.5f) - 1.5f * Smooth(0.3f, -0.5f, b.sockets);
        return paint::ReliefSample{b.all, h};
      },
      4, 1.0f);
  c.PaintFn(bones.cover, f, [&](float x, float y) {
    int i = exitart::Index(f.PixelX(x), kPaintW), j = exitart::Index(f.PixelY(y), kPaintH);
    Bones b = BonesAt(x, y);
    Rgba bone = Textured(Hex(0xc8bc9c), x, y, 2, 555, 0.2f);
    bone = Mix(bone, Hex(0x6a5a40), 0.4f * Smooth(0.5f, 0.75f, paint::Fbm(x / 2, y / 2, 3, 556)));  // old stains
    Rgba col = rig.Light(bones.Normal(i, j), bone, bones.open.At(i, j), 0.3f);
    col = Add(col, Hex(0xfff0d0), 0.12f * paint::Specular(bones.Normal(i, j), rig.key, 16));
    return Mix(col, Hex(0x0a0606), Smooth(0.2f, -0.4f, b.sockets));
  });
  // A last glint deep in each eye socket.
  Mask glints = MaskOf(kPaintW, kPaintH, f, [](float x, float y) {
    return std::max(std::exp(-std::pow(std::hypot(x - (kC - 5.1f), y - 306.8f) / 0.6f, 2.0f)),
                    std::exp(-std::pow(std::hypot(x - (kC - 0.7f), y - 307) / 0.6f, 2.0f)));
  });
  c.AddLight(paint::Glow(glints, 3), Hex(0xd0ff60), 0.6f);
  c.AddLight(glints, Hex(0xf0ffb0), 0.5f);

  PaintIron(
      c, f, rig, [](float x, float y) { return SdIron(x, y, true); }, 1.05f, 1.0f);
  Canvas out = paint::Resize(c, 128, 256);
  paint::Grain(out, 0.01f, 557);
  return EncodeDds(out);
}

}  // namespace

ARTGEN_ASSET("Scene02/cell.dds", MakeCell);

}  // namespace artgen
