// The exit mask: a lacquered carnival face, half violet, half gold leaf,
// with raised gilt rims and filigree, jester points tipped with bells, a
// plume of feathers, and amber eyes glowing in its empty eye holes.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using namespace exitart;
using paint::Bulge;
using paint::Bump;
using paint::Lerp;
using paint::SMin;

struct MaskParts {
  float face, eyes, mouth, points, bells, split;
};

float Point(float ax, float y) {
  const Vec2 spine[] = {{0.3f, -0.36f}, {0.52f, -0.62f}, {0.72f, -0.72f}, {0.84f, -0.62f}};
  const float r[] = {0.16f, 0.09f, 0.05f, 0.02f};
  float d = 1e9f;
  for (int k = 0; k < 3; ++k) d = SMin(d, paint::SdTaper(ax, y, spine[k], spine[k + 1], r[k], r[k + 1]), 0.02f);
  return d;
}

MaskParts Parts(float x, float y) {
  MaskParts p;
  float ax = std::fabs(x);
  float oval = paint::SdEllipse(x, y, 0, 0.02f, 0.52f, 0.6f);
  float chin = paint::SdEllipse(x, y, 0, 0.42f, 0.26f, 0.24f);
  p.face = SMin(oval, chin, 0.1f);
  p.points = Point(ax, y);
  p.bells = paint::SdCircle(ax, y, 0.85f, -0.56f, 0.055f);
  // Almond eye holes tilted up at the outer corners.
  float ex = ax - 0.21f, ey = y + 0.02f + 0.3f * ex;
  p.eyes = paint::SdEllipse(ex, ey, 0, 0, 0.13f, 0.06f);
  // A grin: a crescent with its corners pulled up, scalloped like teeth below.
  float up = 0.27f - 0.6f * x * x, low = 0.45f - 1.7f * x * x;
  p.mouth = std::max({up - y, y - low + 0.012f * std::cos(x * 45), ax - 0.34f});
  // The lacquer changes colour along a wavy line down the middle.
  p.split = x - 0.025f * std::sin(y * 9);
  return p;
}

Sample MaskAt(float x, float y) {
  MaskParts p = Parts(x, y);
  float ax = std::fabs(x);
  float outline = std::min({p.face, p.points, p.bells});
  float h = 0;
  if (p.points < 0.01f) h = std::max(h, Bulge(p.points, 0.08f) + 0.05f);
  if (p.bells < 0.01f) h = std::max(h, Bulge(p.bells, 0.055f) + 0.12f);
  if (p.face < 0.01f) {
    float f = Bulge(p.face, 0.35f);
    f += 0.025f * Smooth(0.0f, -0.02f, p.face) * Smooth(-0.04f, -0.02f, p.face);  // raised rim
    f += Bump(x, y, 0, 0.08f, 0.05f, 0.16f, 0.06f);                               // nose bridge
    f += Bump(ax, y, 0.26f, 0.2f, 0.13f, 0.09f, 0.04f);                           // cheeks
    f += Bump(ax, y, 0.2f, -0.14f, 0.16f, 0.05f, 0.03f);                          // brows
    // Gilt rims stand round the holes; the holes themselves are deep.
    f += 0.02f * Smooth(0.035f, 0.02f, p.eyes) * Smooth(-0.005f, 0.01f, p.eyes);
    f += 0.02f * Smooth(0.03f, 0.015f, p.mouth) * Smooth(-0.005f, 0.01f, p.mouth);
    f -= 0.12f * Smooth(0.0f, -0.02f, std::min(p.eyes, p.mouth));
    h = std::max(h, f);
  }
  return {outline, h};
}

// Gold filigree: curling strokes over the brow and down the cheeks.
void Filigree(Mask& gilt, const Frame& f, paint::Random& rng) {
  for (int side = -1; side <= 1; side += 2) {
    for (int k = 0; k < 5; ++k) {
      Vec2 c{side * rng.Range(0.08f, 0.36f), rng.Range(-0.42f, -0.22f)};
      float r = rng.Range(0.05f, 0.09f), a0 = rng.Range(0, 6.28f);
      std::vector<Vec2> spiral;
      for (int i = 0; i <= 24; ++i) {
        float t = i / 24.0f, ang = a0 + side * t * 8.5f, rr = r * (1 - 0.8f * t);
        spiral.push_back({c.x + std::cos(ang) * rr, c.y + std::sin(ang) * rr * 0.8f});
      }
      paint::StampStroke(gilt, f, paint::Curve(spiral, 3), 0.009f, 0.004f);
    }
    // A scrolled line from the eye down the cheek.
    paint::StampStroke(
        gilt, f,
        paint::Curve({{side * 0.36f, 0.0f}, {side * 0.4f, 0.14f}, {side * 0.33f, 0.3f}, {side * 0.38f, 0.4f}}, 8),
        0.009f, 0.003f);
  }
}

// Feathers behind the mask's brow: a vane of barbs either side of a quill.
void Feathers(Canvas& c, const Frame& f, paint::Random& rng, const paint::Rig& rig) {
  const Rgba tints[] = {Hex(0x3a1a6a), Hex(0x1a4a5a), Hex(0x5a1a5a)};
  for (int k = 0; k < 7; ++k) {
    float ang = -1.57f + (k - 3) * 0.26f + rng.Range(-0.05f, 0.05f);
    Vec2 base{0.05f * (k - 3), -0.48f};
    float len = rng.Range(0.4f, 0.52f);
    Vec2 tip{base.x + std::cos(ang) * len, base.y + std::sin(ang) * len};
    Rgba tint = tints[k % 3];
    float moon = Clamp01(0.6f - 0.5f * std::cos(ang + 0.6f));
    for (int b = 0; b < 80; ++b) {
      float t = 0.1f + 0.9f * b / 80.0f;
      Vec2 q{Lerp(base.x, tip.x, t), Lerp(base.y, tip.y, t)};
      float width = 0.11f * std::sin(3.14159f * std::pow(t, 0.7f)) * rng.Range(0.8f, 1.1f);
      for (int s = -1; s <= 1; s += 2) {
        float ba = ang + s * 1.1f;
        Vec2 e{q.x + std::cos(ba) * width + std::cos(ang) * width * 0.5f,
               q.y + std::sin(ba) * width + std::sin(ang) * width * 0.5f};
        Rgba root = Scale(tint, 0.6f + 0.6f * moon),
             end = Add(Scale(tint, 0.9f + 0.5f * moon), rig.keyColour, 0.12f * moon);
        paint::PaintStroke(c, f, {q, e}, 0.004f, 0.0015f, WithAlpha(root, 0.9f), WithAlpha(end, 0.7f));
      }
    }
    paint::PaintStroke(c, f, {base, tip}, 0.006f, 0.002f, Hex(0xd8d0c0), Hex(0xa8a0a0));
  }
}

Bytes MakeMask() {
  const Frame f = SquareFrame();
  paint::Random rng(661);
  Mask gilt(kSize, kSize);
  Filigree(gilt, f, rng);
  Surface s = Model(MaskAt, 20, 0.06f);
  for (size_t k = 0; k < gilt.Data().size(); ++k) s.height.Data()[k] += 0.012f * gilt.Data()[k];
  paint::Rig rig;
  rig.fillColour = Hex(0x402060);
  rig.ambient = Hex(0x1a1628);
  rig.rimColour = Hex(0x8a90e0);

  Canvas c = Aura(Hex(0x2e1a50), Hex(0x06040e), 662);
  Feathers(c, f, rng, rig);
  DropShadow(c, s.cover, 24, 0.65f);
  c.PaintFn(s.cover, f, [&](float x, float y) {
    int i = Index(f.PixelX(x), kSize), j = Index(f.PixelY(y), kSize);
    MaskParts p = Parts(x, y);
    Vec3 n = s.Normal(i, j);
    float open = s.open.At(i, j);
    float detail = Detail(x, y, 663);
    if (std::min(p.eyes, p.mouth) < 0 && p.face < 0) {
      // Inside the holes: darkness.
      return Scale(Hex(0x0a0610), 0.5f + 0.5f * Smooth(-0.03f, 0.0f, std::min(p.eyes, p.mouth)));
    }
    float rims =
        std::max({Smooth(0.035f, 0.025f, p.eyes) * Smooth(-0.003f, 0.004f, p.eyes),
                  Smooth(0.03f, 0.02f, p.mouth) * Smooth(-0.003f, 0.004f, p.mouth), Smooth(-0.035f, -0.025f, p.face),
                  Smooth(0.006f, 0.0f, std::fabs(p.split)) * Smooth(0.0f, -0.03f, p.face)});
    float gold = std::max(
        {rims, gilt.At(i, j), (p.points < 0 || p.bells < 0) && p.face > 0 ? 1.0f : 0.0f, p.split > 0 ? 1.0f : 0.0f});
    // A violet teardrop under the gold side's eye, a gold star on the violet cheek.
    float tear = paint::SdCircle(x, y, 0.25f, 0.15f, 0.028f);
    tear = std::min(tear, paint::SdTaper(x, y, {0.25f, 0.15f}, {0.25f, 0.07f}, 0.026f, 0.002f));
    float star = 0;
    {
      float dx = x + 0.27f, dy = y - 0.12f, r = std::hypot(dx, dy), a = std::atan2(dy, dx) + 1.57f;
      star = Smooth(0.005f, -0.005f, r - 0.055f * (0.5f + 0.5f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f)));
    }
    gold = std::max(gold, star);
    Rgba lacquer = Mix(Hex(0x4a1a7a), Hex(0x2a0e4a), paint::Fbm(x * 3, y * 3, 3, 664));
    Rgba leaf = Mix(Hex(0xd8a840), Hex(0xa87a28), Smooth(0.3f, 0.7f, paint::Fbm(x * 14, y * 14, 4, 665)));
    leaf = Painted(Scale(leaf, 0.85f + 0.3f * detail), x, y, 667, 0.1f);
    lacquer = Painted(lacquer, x, y, 668, 0.06f);
    Rgba base = Mix(lacquer, leaf, gold);
    base = Mix(base, Hex(0x3a1060), Smooth(0.004f, -0.004f, tear));
    Rgba lit = rig.Light(n, base, open, 0.1f);
    // Lacquer: a sharp highlight and a broad sheen; gold: warm, broad and strong.
    float sharp = paint::Specular(n, rig.key, 90), broad = paint::Specular(n, rig.key, 10);
    lit = Add(lit, Hex(0xe8eaff), (1 - gold) * (1.3f * sharp + 0.18f * broad) * open);
    lit = Add(lit, Hex(0xffe0a0), gold * (0.9f * paint::Specular(n, rig.key, 30) + 0.25f * broad) * open);
    lit = Add(lit, Hex(0x8070c0), 0.3f * paint::Fresnel(n, 2) * (1 - gold));
    return lit;
  });
  // Eyes peeking from the dark holes, and the glow they give.
  Mask eyes(kSize, kSize);
  for (float ex : {-0.2f, 0.2f})
    paint::FillShape(eyes, f, ex - 0.06f, -0.06f, ex + 0.06f, 0.04f, [ex](float x, float y) {
      return paint::SdEllipse(x, y, ex, -0.01f - 0.25f * (std::fabs(ex) - 0.2f), 0.035f, 0.022f);
    });
  GlowingEyes(c, f, eyes, {{-0.2f, -0.01f}, {0.2f, -0.01f}}, 0.035f, Hex(0xffa020), Hex(0xfff4c0), Hex(0xff8010), 1.1f);
  Mask pupils(kSize, kSize);
  for (float ex : {-0.2f, 0.2f})
    paint::FillShape(pupils, f, ex - 0.03f, -0.05f, ex + 0.03f, 0.03f,
                     [ex](float x, float y) { return paint::SdCircle(x, y, ex + 0.008f, -0.008f, 0.011f); });
  c.Paint(pupils, Hex(0x301000));
  ForTheVeil(c);
  FadeEdges(c);
  return Finish(c, 666);
}

}  // namespace

ARTGEN_SLOW_ASSET("mask.dds", MakeMask);

}  // namespace artgen
