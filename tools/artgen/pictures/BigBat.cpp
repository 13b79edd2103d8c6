// The big exit bat, facing the viewer with its wings spread: a furry body
// drawn hair by hair, big ears, glowing eyes and fangs; membrane wings
// stretched over finger bones, thin enough that the moon shows through them.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using namespace exitart;
using paint::Bulge;
using paint::Bump;
using paint::SMin;

// One wing (the right; the left mirrors it): shoulder, elbow, wrist and the
// finger tips along the trailing edge.
constexpr Vec2 kShoulder{0.1f, -0.04f}, kElbow{0.34f, -0.24f}, kWrist{0.5f, -0.36f};
constexpr Vec2 kTips[] = {{0.97f, -0.3f}, {0.88f, 0.1f}, {0.64f, 0.3f}, {0.38f, 0.36f}};
constexpr Vec2 kLeg{0.11f, 0.36f};

struct BatParts {
  float wing, bone, body, head, ears, innerEar, eye, mouth;
};

BatParts Parts(float x, float y) {
  BatParts p;
  float ax = std::fabs(x);
  std::vector<Vec2> poly{kShoulder, kElbow, kWrist, kTips[0], kTips[1], kTips[2], kTips[3], kLeg};
  float wing = paint::SdPolygon(ax, y, poly);
  // Scalloped trailing edge: arcs bitten out between the tips.
  Vec2 chain[] = {kTips[0], kTips[1], kTips[2], kTips[3], kLeg};
  for (int k = 0; k + 1 < 5; ++k) {
    Vec2 a = chain[k], b = chain[k + 1];
    Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    float len = std::hypot(b.x - a.x, b.y - a.y);
    // Outward normal of the edge (away from the wrist).
    Vec2 nrm{(b.y - a.y) / len, -(b.x - a.x) / len};
    if (nrm.x * (mid.x - kWrist.x) + nrm.y * (mid.y - kWrist.y) < 0) nrm = {-nrm.x, -nrm.y};
    float r = len * 0.62f;
    wing = std::max(wing, -paint::SdCircle(ax, y, mid.x + nrm.x * r * 0.82f, mid.y + nrm.y * r * 0.82f, r));
  }
  p.wing = wing;
  float bone = std::min(paint::SdTaper(ax, y, kShoulder, kElbow, 0.022f, 0.015f),
                        paint::SdTaper(ax, y, kElbow, kWrist, 0.015f, 0.012f));
  for (const Vec2& t : kTips) bone = std::min(bone, paint::SdTaper(ax, y, kWrist, t, 0.009f, 0.003f));
  bone = std::min(bone, paint::SdTaper(ax, y, kWrist, {0.47f, -0.44f}, 0.014f, 0.004f));  // the thumb's claw
  p.bone = bone;
  p.body = paint::SdEllipse(x, y, 0, 0.1f, 0.15f, 0.22f);
  p.head =
      SMin(paint::SdEllipse(x, y, 0, -0.16f, 0.15f, 0.13f), paint::SdEllipse(x, y, 0, -0.09f, 0.07f, 0.06f), 0.04f);
  p.ears = paint::SdPolygon(ax, y, {{0.04f, -0.22f}, {0.19f, -0.5f}, {0.15f, -0.14f}}) - 0.025f;
  p.innerEar = paint::SdPolygon(ax, y, {{0.08f, -0.22f}, {0.175f, -0.44f}, {0.14f, -0.18f}}) - 0.01f;
  p.eye = paint::SdEllipse(ax, y, 0.058f, -0.17f, 0.028f, 0.024f);
  p.mouth = paint::SdEllipse(x, y, 0, -0.065f, 0.05f, 0.022f);
  return p;
}

Sample BatAt(float x, float y) {
  BatParts p = Parts(x, y);
  float ax = std::fabs(x);
  float fur = std::min(p.body, p.head);
  float outline = std::min({p.wing, fur, p.ears, p.bone});
  float h = 0;
  // Membrane sags between the bones; the bones stand out as ridges.
  if (std::min(p.wing, p.bone) < 0.02f)
    h = 0.03f + 0.02f * std::exp(-std::max(p.bone, 0.0f) / 0.04f) + Bulge(p.bone, 0.012f);
  if (p.ears < 0.01f) h = std::max(h, 0.1f + Bulge(p.ears, 0.04f) - 0.025f * Smooth(0.0f, -0.02f, p.innerEar));
  if (fur < 0.01f) {
    float f = 0.08f + Bulge(fur, 0.16f);
    f += Bump(x, y, 0, -0.09f, 0.06f, 0.05f, 0.03f);        // snout
    f -= Bump(ax, y, 0.058f, -0.17f, 0.04f, 0.03f, 0.02f);  // eye hollows
    f -= 0.02f * Smooth(0.005f, -0.005f, p.mouth);
    h = std::max(h, f);
  }
  return {outline, h};
}

// Fur: short strokes over body and head, combed down and outwards.
void Fur(Canvas& c, const Frame& f, paint::Random& rng, const paint::Rig& rig) {
  for (int k = 0; k < 5200; ++k) {
    float x = rng.Range(-0.17f, 0.17f), y = rng.Range(-0.3f, 0.33f);
    BatParts p = Parts(x, y);
    float fur = std::min(p.body, p.head);
    if (fur > -0.002f || p.eye < 0.012f || p.mouth < 0.01f || (std::fabs(x) < 0.04f && y > -0.12f && y < -0.05f))
      continue;
    // Direction: away from the centre of the part it grows on, mostly down.
    Vec2 centre = p.head < p.body ? Vec2{0, -0.16f} : Vec2{0, 0.0f};
    float dx = x - centre.x, dy = y - centre.y + 0.08f, len = std::max(1e-3f, std::hypot(dx, dy));
    float l = rng.Range(0.018f, 0.035f);
    Vec2 a{x, y}, b{x + dx / len * l + rng.Range(-0.006f, 0.006f), y + dy / len * l};
    float moon = Clamp01(0.5f - 2.2f * x - 1.2f * (y - 0.05f)) * Smooth(0.004f, -0.06f, fur);
    Rgba base = Mix(Hex(0x3a2a30), Hex(0x6a5450), rng.Unit());
    if (p.head < p.body) base = Scale(base, 1.15f);
    Rgba tip = Add(Scale(base, 0.7f + 0.8f * moon), rig.keyColour, 0.12f * moon);
    paint::PaintStroke(c, f, {a, b}, 0.0035f, 0.001f, WithAlpha(Scale(base, 0.5f), 0.8f), WithAlpha(tip, 0.9f));
  }
}

// Veins: fine curling lines leaving the finger bones into the membrane.
Mask Veins(const Frame& f, paint::Random& rng) {
  Mask v(kSize, kSize);
  for (const Vec2& tip : kTips) {
    float dx = tip.x - kWrist.x, dy = tip.y - kWrist.y, len = std::hypot(dx, dy);
    Vec2 along{dx / len, dy / len};
    for (float t = 0.15f; t < 0.9f; t += rng.Range(0.07f, 0.13f)) {
      Vec2 a{kWrist.x + dx * t, kWrist.y + dy * t};
      float side = rng.Unit() < 0.5f ? -1.0f : 1.0f;
      Vec2 across{-along.y * side, along.x * side};
      float l = rng.Range(0.04f, 0.1f), bend = rng.Range(-0.5f, 0.5f);
      std::vector<Vec2> ctrl{a};
      for (int k = 1; k <= 3; ++k) {
        float s = l * k / 3;
        ctrl.push_back({a.x + across.x * s + along.x * s * (0.6f + bend * k / 3),
                        a.y + across.y * s + along.y * s * (0.6f + bend * k / 3)});
      }
      std::vector<Vec2> pts = paint::Curve(ctrl, 6);
      for (float mirror : {-1.0f, 1.0f}) {
        std::vector<Vec2> m = pts;
        for (Vec2& q : m) q.x *= mirror;
        paint::StampStroke(v, f, m, 0.0035f, 0.001f);
      }
    }
  }
  return v;
}

Bytes MakeBatFull() {
  const Frame f = SquareFrame();
  paint::Random veinRng(618);
  Mask veinLines = Veins(f, veinRng);
  Surface s = Model(BatAt, 16, 0.04f);
  paint::Rig rig;
  rig.fillColour = Hex(0x3a1a3a);
  rig.ambient = Hex(0x221c30);
  rig.rimColour = Hex(0x8a9ae8);
  Canvas c(kSize, kSize);
  c.PaintFn(s.cover, f, [&](float x, float y) {
    int i = Index(f.PixelX(x), kSize), j = Index(f.PixelY(y), kSize);
    BatParts p = Parts(x, y);
    Vec3 n = s.Normal(i, j);
    float open = s.open.At(i, j);
    float detail = Detail(x, y, 611);
    float fur = std::min(p.body, p.head);
    if (fur < 0) {
      Rgba lit = rig.Light(n, Scale(Hex(0x5a4444), 0.8f + 0.3f * detail), open, 0.3f);
      return Scale(lit, 1 - 0.85f * Smooth(0.004f, -0.006f, p.mouth));
    }
    if (p.ears < 0.005f && p.bone > 0) {
      // Ears: leathery outside, pink inside where the moon shines through.
      Rgba skin = Mix(Hex(0x3a2630), Hex(0x8a4a5a), Smooth(0.004f, -0.02f, p.innerEar));
      Rgba lit = rig.Light(n, skin, open, 0.3f);
      return Add(lit, Hex(0xff7a8a), 0.25f * Smooth(0.0f, -0.03f, p.innerEar));
    }
    if (p.bone < 0) {
      Rgba lit = rig.Light(n, Hex(0x4a3440), open, 0.2f);
      return Add(lit, Hex(0xd0d8ff), 0.5f * paint::Specular(n, rig.key, 20));
    }
    // Membrane: dark leather that glows warm where it is thinnest, with veins.
    float ax = std::fabs(x);
    float thin = Smooth(0.01f, 0.1f, p.bone) * Smooth(0.0f, -0.06f, p.wing);
    float veins = std::max(0.6f * Smooth(0.86f, 0.97f, paint::Ridged(ax * 9 + 3, y * 9, 3, 612)), veinLines.At(i, j)) *
                  Smooth(0.0f, -0.02f, p.wing);
    Rgba leather = Mix(Hex(0x201520), Hex(0x30202a), paint::Fbm(ax * 6, y * 6, 4, 613));
    leather = Painted(Scale(leather, 0.85f + 0.3f * detail), x, y, 617, 0.12f);
    Rgba lit = rig.Light(n, leather, open, 0.5f);
    // The moon behind the upper left shines through: stronger on that side.
    float behind = 0.55f + 0.45f * Smooth(0.9f, -0.4f, y + 0.3f * ax);
    lit = Add(lit, Hex(0xc05a50), 0.95f * thin * behind * (0.7f + 0.3f * detail));
    lit = Mix(lit, Scale(Hex(0x4a1420), 0.6f + 0.8f * thin * behind), 0.55f * veins);
    // Wrinkles across the membrane, radiating from the bones.
    float wrinkle = Smooth(0.55f, 0.75f, paint::Fbm(ax * 30 - y * 10, y * 30 + ax * 10, 3, 614));
    return Add(lit, Hex(0xb0a0d0), 0.06f * wrinkle * thin + 0.25f * paint::Specular(n, rig.key, 16));
  });
  paint::Random rng(615);
  Fur(c, f, rng, rig);
  Mask eyes(kSize, kSize), fangs(kSize, kSize), claws(kSize, kSize);
  eyes.Shade(f, [](float x, float y) { return paint::Coverage(Parts(x, y).eye, 0.004f); });
  GlowingEyes(c, f, eyes, {{-0.058f, -0.17f}, {0.058f, -0.17f}}, 0.03f, Hex(0xff5a10), Hex(0xffe8a0), Hex(0xff6010),
              1.0f);
  Mask glints(kSize, kSize);
  for (float ex : {-0.066f, 0.05f})
    paint::FillShape(glints, f, ex - 0.02f, -0.2f, ex + 0.02f, -0.16f,
                     [ex](float x, float y) { return paint::SdCircle(x, y, ex, -0.18f, 0.006f); });
  c.Paint(glints, Hex(0xffffff));
  for (float fx : {-0.025f, 0.025f})
    paint::FillShape(fangs, f, fx - 0.02f, -0.08f, fx + 0.02f, -0.02f, [fx](float x, float y) {
      return paint::SdPolygon(x, y, {{fx - 0.011f, -0.07f}, {fx + 0.011f, -0.07f}, {fx, -0.03f}});
    });
  c.PaintFn(fangs, f, [](float, float y) { return Scale(Hex(0xf4f0e0), 1.05f - 4 * (y + 0.07f)); });
  // Little hooked claws at the thumbs.
  for (float sgn : {-1.0f, 1.0f})
    paint::PaintStroke(c, f, paint::Curve({{sgn * 0.47f, -0.44f}, {sgn * 0.46f, -0.47f}, {sgn * 0.43f, -0.48f}}, 6),
                       0.008f, 0.002f, Hex(0x1a1418), Hex(0xa0a0b0));
  ForTheVeil(c);
  return Finish(c, 616);
}

}  // namespace

ARTGEN_SLOW_ASSET("bat_full.dds", MakeBatFull);

}  // namespace artgen
