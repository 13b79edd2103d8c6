// Scene 1's living things: the lurker revealed by lightning, the wisp bulbs
// and sparks (the gliding spirit has its own file).
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using namespace palette;

// A soft glowing dot: core plus halo, for additive or alpha use.
Canvas Orb(int size, Rgba core, Rgba halo, bool additive) {
  Canvas c(size, size);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float dx = (i + 0.5f) / size * 2 - 1, dy = (j + 0.5f) / size * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      float coreK = std::exp(-d * d * 30), haloK = std::exp(-d * d * 5) * Smooth(1.0f, 0.7f, d);
      Rgba col = Add(Scale(halo, haloK), core, coreK);
      if (additive) {
        c.At(i, j) = {col.r, col.g, col.b, 1};
      } else {
        float a = Clamp01(coreK + haloK * 0.8f);
        float k = a > 0 ? 1 / std::max(a, 0.3f) : 0;
        c.At(i, j) = {Clamp01(col.r * k), Clamp01(col.g * k), Clamp01(col.b * k), a};
      }
    }
  return c;
}

Bytes MakeBulb() { return EncodeDds(Orb(64, Hex(0xfaffd8), Hex(0x7fe0a8), false)); }
Bytes MakeSpark() { return EncodeDds(Orb(32, Hex(0xfff4d0), Hex(0x8a6a40), true)); }

// The lurker: a tall hooded thing with long arms and lamp eyes, standing in
// its 256 x 512 rectangle with its ragged hem dissolving at the foot. Modelled
// in relief like the exit creatures: a folded robe and hood under the moon,
// bony hands (one raised in a wave), eyes that light the inside of the hood.
struct LurkerParts {
  float hood, opening, robe, sleeves, hands, body;
};

constexpr Vec2 kLurkerEyes[2] = {{115, 124}, {141, 122}};

// Long fingers: a tapered bone from the palm in each direction, with a claw.
float Fingers(float x, float y, Vec2 palm, float angle, float spread, float length) {
  float d = paint::SdCircle(x, y, palm.x, palm.y, 8);
  for (int k = 0; k < 4; ++k) {
    float a = angle + (k - 1.5f) * spread;
    float l = length * (k == 0 || k == 3 ? 0.8f : 1.0f);
    Vec2 mid{palm.x + std::cos(a) * l * 0.55f, palm.y + std::sin(a) * l * 0.55f};
    Vec2 tip{mid.x + std::cos(a + 0.15f) * l * 0.45f, mid.y + std::sin(a + 0.15f) * l * 0.45f};
    d = std::min({d, paint::SdTaper(x, y, palm, mid, 3.6f, 2.8f), paint::SdTaper(x, y, mid, tip, 2.8f, 0.6f),
                  paint::SdCircle(x, y, mid.x, mid.y, 3.4f)});  // knuckles
  }
  return d;
}

LurkerParts LurkerAt(float x, float y) {
  using paint::SMin;
  LurkerParts p;
  float tip = paint::SdTaper(x, y, {124, 90}, {140, 36}, 26, 10);
  tip = SMin(tip, paint::SdTaper(x, y, {140, 36}, {166, 14}, 10, 2), 6);
  p.hood = SMin(paint::SdEllipse(x, y, 128, 132, 48, 58), tip, 10);
  p.opening = paint::SdEllipse(x, y, 128, 140, 30, 37);
  // The robe: narrow at the shoulders, flaring to a ragged hem.
  float hem = 462 + 18 * paint::Fbm(x / 9, 0.5f, 3, 212) + 8 * std::sin(x / 5);
  float robe = paint::SdPolygon(x, y, {{84, 170}, {172, 170}, {206, 290}, {232, 520}, {24, 520}, {50, 290}});
  p.robe = SMin(std::max(robe, y - hem), paint::SdEllipse(x, y, 128, 184, 54, 26), 10);
  // Bell sleeves: one hanging, one raised.
  float left =
      std::min(paint::SdTaper(x, y, {88, 186}, {56, 240}, 16, 13), paint::SdTaper(x, y, {56, 240}, {38, 318}, 13, 20));
  float right = std::min(paint::SdTaper(x, y, {168, 186}, {212, 222}, 16, 13),
                         paint::SdTaper(x, y, {212, 222}, {232, 160}, 13, 19));
  p.sleeves = std::min(left, right);
  p.hands = std::min(Fingers(x, y, {36, 330}, 1.75f, 0.22f, 46), Fingers(x, y, {233, 150}, -1.62f, 0.3f, 42));
  p.body = std::min({p.hood, p.robe, p.sleeves});
  return p;
}

paint::ReliefSample LurkerRelief(float x, float y) {
  using paint::Bulge;
  LurkerParts p = LurkerAt(x, y);
  float outline = std::min(p.body, p.hands);
  float h = 0;
  if (p.robe < 1) {
    // Folds fall from the shoulders, more of them towards the hem.
    float width = 46 + (y - 170) * 0.32f;
    float u = (x - 128) / std::max(width, 20.0f);
    float wave = std::sin(u * 9.5f + 1.2f * paint::Fbm(x / 40, y / 90, 2, 214));
    float folds = 7 * (1 - std::fabs(wave)) * Smooth(175, 260, y);
    h = std::max(h, Bulge(p.robe, 40) + folds);
  }
  if (p.sleeves < 1) {
    float wrinkles = 2.5f * std::sin((x + y) / 6.0f + 2 * paint::Fbm(x / 15, y / 15, 2, 216));
    h = std::max(h, 26 + Bulge(p.sleeves, 12) + wrinkles * Smooth(0, -8, p.sleeves));
  }
  if (p.hood < 1) {
    float hood = 16 + Bulge(p.hood, 30);
    // The opening is a deep hollow with a rolled rim round it.
    hood += 6 * Smooth(6, 0, std::fabs(p.opening + 3));
    hood -= 34 * Smooth(0, -14, p.opening);
    h = std::max(h, hood);
  }
  if (p.hands < 1) h = std::max(h, 30 + Bulge(p.hands, 3));
  return {outline, h};
}

Bytes MakeLurker() {
  const int w = 512, h = 1024;
  Frame f = Frame::Of(w, h, 0, 0, 256, 512);
  paint::Relief r = paint::Sculpt(w, h, f, LurkerRelief, 14, 10);
  paint::Rig rig;
  rig.keyColour = Hex(0x8a9ad8);
  rig.fillColour = Hex(0x1a2a20);
  rig.ambient = Hex(0x121224);
  rig.rimColour = Hex(0x7d8fd0);
  Canvas c(w, h);
  c.PaintFn(r.cover, f, [&](float x, float y) {
    int i = f.Column(x, w), j = f.Row(y, h);
    LurkerParts p = LurkerAt(x, y);
    paint::Vec3 n = r.Normal(i, j);
    float open = r.open.At(i, j);
    Rgba col;
    if (p.hands < 0 && p.body > 0) {
      Rgba skin = Textured(Hex(0x8a9a84), x, y, 6, 217, 0.25f);
      col = rig.Light(n, skin, open, 0.3f);
      col = Add(col, Hex(0xd0e0ff), 0.2f * paint::Specular(n, rig.key, 20));
    } else {
      Rgba cloth = Textured(Hex(0x221c38), x, y, 26, 213, 0.3f);
      cloth = Scale(cloth, 0.85f + 0.3f * paint::Fbm(x / 3, y / 20, 4, 218));  // the weave, drawn down
      col = rig.Light(n, cloth, open, 0.2f);
      // Inside the hood: dark, lit a little green by the eyes.
      float inside = Smooth(-2, -10, p.opening);
      float eyeLight = 0;
      for (const Vec2& e : kLurkerEyes) eyeLight = std::max(eyeLight, std::exp(-std::hypot(x - e.x, y - e.y) / 9));
      col = Mix(col, Hex(0x05040a), inside * 0.92f);
      col = Add(col, Hex(0x6a8a20), 0.18f * eyeLight * Smooth(2, -6, p.opening));
    }
    // The hem frays into the mist.
    col.a = Smooth(512, 400, y + 30 * paint::Fbm(x / 20, y / 20, 3, 215));
    return col;
  });
  Mask eyes(w, h);
  for (int k = 0; k < 2; ++k) {
    Vec2 e = kLurkerEyes[k];
    paint::FillShape(eyes, f, e.x - 10, e.y - 8, e.x + 10, e.y + 8, [e, k](float x, float y) {
      return paint::SdEllipse(x, y + (x - e.x) * (k ? -0.2f : 0.2f), e.x, e.y, 7.5f, 5.2f);
    });
  }
  exitart::GlowingEyes(c, f, eyes, {kLurkerEyes[0], kLurkerEyes[1]}, 7.5f, Hex(0xd6ff5a), Hex(0xfbffc0), Hex(0xa0c020),
                       1.1f);
  Mask pupils(w, h);
  for (const Vec2& e : kLurkerEyes)
    paint::FillShape(pupils, f, e.x - 3, e.y - 7, e.x + 3, e.y + 7,
                     [e](float x, float y) { return paint::SdEllipse(x, y, e.x + 1, e.y, 1.5f, 4.6f); });
  c.Paint(pupils, Hex(0x20200a));
  // A crooked, jagged grin, faintly glowing.
  Mask grin(w, h);
  paint::StampStroke(
      grin, f,
      {{111, 146}, {115, 152}, {119, 148}, {123, 155}, {128, 150}, {133, 156}, {138, 149}, {142, 153}, {147, 144}},
      1.3f, 0.9f);
  c.AddLight(paint::Glow(grin, 4), Hex(0x9fbf40), 0.5f);
  c.AddLight(grin, Hex(0xb0d050), 0.6f);
  return EncodeDds(c);
}

}  // namespace

ARTGEN_ASSET("Scene01/bulb.dds", MakeBulb);
ARTGEN_ASSET("Scene01/spark.dds", MakeSpark);
ARTGEN_ASSET("Scene01/monster01.dds", MakeLurker);

}  // namespace artgen
