// The exit skull: ivory bone modelled in relief under the moon, deep sockets
// with a green spark in each, a cracked crown and a grin of uneven teeth.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using namespace exitart;
using paint::Bulge;
using paint::Bump;
using paint::SMin;

constexpr float kEyeX = 0.215f, kEyeY = 0.03f;

float Socket(float x, float y) {
  // Rounded, slightly squared sockets, tilted down at the outer corners.
  float ax = std::fabs(x) - kEyeX, dy = y - kEyeY + 0.05f * ax;
  float round = paint::SdEllipse(ax, dy, 0, 0, 0.145f, 0.13f);
  float square = paint::SdBox(ax, dy, 0, 0, 0.12f, 0.11f, 0.07f);
  return 0.5f * (round + square);
}

float Nose(float x, float y) {
  // An upside-down heart: two leaning lobes meeting in a point at the top.
  float ax = std::fabs(x);
  float lobe = paint::SdEllipse(ax * 0.94f + (y - 0.26f) * 0.28f, y, 0.045f, 0.27f, 0.045f, 0.085f);
  return lobe;
}

// Upper and lower rows of big square teeth; one missing up top. Returns the
// distance to the nearest tooth; *mouth is the distance to the mouth's opening.
float Tooth(float x, float y, float* mouth) {
  float best = 1e9f;
  for (int row = 0; row < 2; ++row) {
    float cy = row == 0 ? 0.445f : 0.552f;
    for (int k = -3; k <= 2; ++k) {
      if (row == 0 && k == 0) continue;
      float cx = (k + 0.5f) * 0.074f;
      float edge = std::fabs(k + 0.5f) / 3;
      float hw = 0.031f - 0.006f * edge, hh = 0.05f - 0.012f * edge;
      float jig = 0.007f * std::sin(k * 2.3f + row * 1.7f);
      best = std::min(best, paint::SdBox(x, y - jig, cx, cy + (row == 0 ? 0.006f : -0.006f) * edge, hw, hh, 0.02f));
    }
  }
  *mouth = paint::SdBox(x, y, 0, 0.498f, 0.25f, 0.108f, 0.05f);
  return best;
}

Sample SkullAt(float x, float y) {
  using paint::SMax;
  float ax = std::fabs(x);
  float cranium = paint::SdEllipse(x, y, 0, -0.23f, 0.55f, 0.52f);
  // Cheekbones flare out under the temples.
  float mid = paint::SdEllipse(x, y, 0, 0.13f, 0.48f, 0.25f);
  float maxilla = paint::SdBox(x, y, 0, 0.36f, 0.25f, 0.11f, 0.09f);
  float jaw = SMin(paint::SdEllipse(x, y, 0, 0.58f, 0.2f, 0.13f),
                   paint::SdTaper(ax, y, {0.29f, 0.4f}, {0.13f, 0.62f}, 0.06f, 0.08f), 0.08f);
  float outline = SMin(SMin(cranium, mid, 0.1f), SMin(maxilla, jaw, 0.06f), 0.08f);
  // Temple hollows pinch the outline between crown and cheek.
  outline = std::max(outline, -paint::SdEllipse(ax, y, 0.64f, 0.03f, 0.1f, 0.09f));

  float h = SMax(Bulge(cranium, 0.5f), Bulge(mid, 0.22f) + 0.12f, 0.14f);
  h = SMax(h, Bulge(maxilla, 0.14f) + 0.1f, 0.05f);
  h = SMax(h, Bulge(jaw, 0.12f) + 0.05f, 0.04f);
  h = std::min(h, Bulge(outline, 0.1f) * 6);
  h += Bump(ax, y, 0.34f, 0.16f, 0.1f, 0.05f, 0.04f);    // cheekbones
  h += Bump(ax, y, 0.2f, -0.13f, 0.17f, 0.04f, 0.03f);   // brow ridge
  h -= Bump(ax, y, 0.52f, -0.02f, 0.08f, 0.16f, 0.04f);  // temples
  h -= Bump(ax, y, 0.22f, 0.29f, 0.09f, 0.08f, 0.025f);  // under the cheekbones

  h -= Bulge(Socket(x, y), 0.11f) * 2.6f;
  h -= Bulge(Nose(x, y), 0.05f) * 2.4f;

  float mouth;
  float tooth = Tooth(x, y, &mouth);
  // The teeth stand out of the jaw as rounded blocks with dark gaps between.
  float inMouth = Smooth(0.03f, -0.02f, mouth);
  h += inMouth * (Bulge(tooth, 0.03f) * 0.7f - 0.05f * Smooth(-0.005f, 0.015f, tooth));
  return {outline, h};
}

Bytes MakeSkull() {
  const Frame f = SquareFrame();
  Surface s = Model(SkullAt, 20, 0.07f);

  // Cracks: a jagged split down from the crown and a smaller one on the left temple.
  Mask crack(kSize, kSize);
  paint::Random rng(643);
  auto jag = [&](Vec2 a, float ang, int n, float step, float r) {
    std::vector<Vec2> pts{a};
    for (int k = 0; k < n; ++k) {
      ang += rng.Range(-0.6f, 0.6f);
      a = {a.x + std::cos(ang) * step, a.y + std::sin(ang) * step};
      pts.push_back(a);
      if (k == n / 2) {
        std::vector<Vec2> br{a,
                             {a.x + std::cos(ang + 0.9f) * step * 1.4f, a.y + std::sin(ang + 0.9f) * step * 1.4f},
                             {a.x + std::cos(ang + 0.6f) * step * 2.4f, a.y + std::sin(ang + 0.6f) * step * 2.4f}};
        paint::StampStroke(crack, f, br, r * 0.7f, r * 0.1f);
      }
    }
    paint::StampStroke(crack, f, pts, r, r * 0.15f);
  };
  jag({0.18f, -0.74f}, 1.75f, 9, 0.045f, 0.007f);
  // The crown's suture: a fine zigzag seam across the top of the head.
  std::vector<Vec2> seam;
  for (int k = 0; k <= 60; ++k) {
    float t = k / 60.0f, x = -0.44f + 0.88f * t;
    float y = -0.5f - 0.16f * std::cos((t - 0.5f) * 3.0f) + 0.012f * ((k & 1) ? 1 : -1) * rng.Range(0.2f, 1.0f);
    seam.push_back({x, y});
  }
  paint::StampStroke(crack, f, seam, 0.0028f, 0.0028f, 0.45f);
  jag({-0.5f, -0.42f}, 0.9f, 6, 0.035f, 0.005f);
  Mask crackShade = crack;
  paint::Blur(crackShade, 3);
  // The cracks cut the height a little so the light catches their lips.
  for (size_t k = 0; k < crack.Data().size(); ++k) s.height.Data()[k] -= 0.012f * crackShade.Data()[k];

  // Green light deep in each socket.
  Mask eyes(kSize, kSize);
  for (float ex : {-kEyeX, kEyeX})
    paint::FillShape(eyes, f, ex - 0.05f, kEyeY - 0.05f, ex + 0.05f, kEyeY + 0.05f,
                     [ex](float x, float y) { return paint::SdEllipse(x, y, ex, kEyeY + 0.01f, 0.03f, 0.036f); });

  paint::Rig rig;
  rig.keyColour = Hex(0xe8eeff);
  rig.fillColour = Hex(0x0c2228);
  rig.fill = paint::Normalize({0.6f, 0.5f, 0.5f});
  rig.ambient = Hex(0x221e2a);  // the bounce off old bone is warm
  rig.rimColour = Hex(0x3a4a80);
  rig.rimPower = 4;

  paint::Rig matte = rig;  // teeth: no moonlit rim, they sit inside the jaw
  matte.rimColour = Scale(rig.rimColour, 0.2f);
  Canvas c = Aura(Hex(0x1c3038), Hex(0x04070c), 641);
  DropShadow(c, s.cover, 28, 0.75f);
  c.PaintFn(s.cover, f, [&](float x, float y) {
    int i = Index(f.PixelX(x), kSize), j = Index(f.PixelY(y), kSize);
    Vec3 n = s.Normal(i, j);
    float open = s.open.At(i, j);
    float detail = Detail(x, y, 644);
    float stain = paint::Fbm(x * 4, y * 4, 4, 645);
    Rgba bone = Mix(Hex(0xf2e2b8), Hex(0xc0a070), Smooth(0.45f, 0.75f, stain) * 0.7f);
    bone = Mix(bone, Hex(0x6a5a40), (1 - open) * 0.6f);  // grime settles in the creases
    bone = Painted(Scale(bone, 0.86f + 0.28f * detail), x, y, 648, 0.05f);
    float pores = Smooth(0.6f, 0.85f, paint::Fbm(x * 90, y * 90, 2, 646));
    bone = Scale(bone, 1 - 0.06f * pores);
    float mouthTeeth;
    float onTooth = Smooth(0.0f, -0.01f, Tooth(x, y, &mouthTeeth)) * Smooth(0.0f, -0.03f, mouthTeeth);
    bone = Mix(bone, Hex(0xd8cc9a), 0.5f * onTooth);  // teeth yellower, duller
    Rgba lit = Mix(rig.Light(n, bone, open, 0.15f), matte.Light(n, bone, open, 0.15f), onTooth);
    lit = Add(lit, Hex(0xd8e4ff), (0.22f - 0.16f * onTooth) * paint::Specular(n, rig.key, 24) * open);
    // The sockets' own light: green on their lower walls, fading out of them.
    float sock = Socket(x, y);
    float dEye = std::hypot(std::fabs(x) - kEyeX, y - kEyeY);
    float glow = std::exp(-dEye / 0.045f) * Smooth(0.02f, -0.05f, sock);
    float deep = Smooth(0.005f, -0.05f, sock);
    lit = Scale(lit, 1 - 0.95f * deep);  // socket depths are black
    lit = Add(lit, Hex(0x30ff90), 0.4f * glow);
    float nose = Nose(x, y);
    lit = Scale(lit, 1 - 0.85f * Smooth(0.0f, -0.035f, nose));
    float mouth;
    float tooth = Tooth(x, y, &mouth);
    float inMouth = Smooth(0.0f, -0.03f, mouth);
    lit = Scale(lit, 1 - 0.88f * inMouth * Smooth(-0.004f, 0.01f, tooth));
    lit = Add(lit, Hex(0x181408), 0.6f * inMouth * Smooth(0.0f, -0.01f, tooth));
    lit = Mix(lit, Hex(0x120c08), 0.85f * crack.At(i, j));
    return lit;
  });
  Bloom(c, eyes, Hex(0x30ff90), Hex(0xe0ffe8), 10, 1.2f);
  ForTheVeil(c);
  FadeEdges(c);
  return Finish(c, 647);
}

}  // namespace

ARTGEN_SLOW_ASSET("skull.dds", MakeSkull);

}  // namespace artgen
