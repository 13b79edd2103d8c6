// Scene 2's phantoms: sheets with nobody in them, blown into folds over the
// arms that hold them up, their hems torn into wisps, dark holes for eyes and
// a wailing mouth with a faint light deep inside. The program fades them by
// their alpha (alpha blending), so the sheet is translucent where it is thin
// and solid only where it bunches; the pictures are clear at their borders
// because they are drawn with wrapping coordinates, mirrored at random.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using paint::Bulge;
using paint::SMin;
using paint::Vec3;

// One ghost, in the units of its rectangle on screen.
struct Ghost {
  Vec2 head;
  float r;              // the head's radius; every other size follows it
  Vec2 hands[2];        // where the arms under the sheet hold it out
  float hemY, hemHalf;  // the hem's middle height and half width
  Vec2 eyes[2];
  Vec2 eyeSize;
  Vec2 mouth, mouthSize;
  std::uint32_t seed;
};

struct GhostParts {
  float outline, head, eye, mouth, hem;
};

float Hem(const Ghost& g, float x) {
  float r = g.r;
  // Torn into points: a long tail here and there hanging below the rest.
  float tails = std::pow(std::max(0.0f, std::sin(x * 2.6f / r + 1)), 8.0f) +
                0.6f * std::pow(std::max(0.0f, std::sin(x * 4.1f / r + 3)), 8.0f);
  return g.hemY + r * (0.2f * std::sin(x * 2.3f / r) + 0.5f * (paint::Fbm(x / (0.3f * r), 0.5f, 3, g.seed) - 0.5f) +
                       1.1f * tails);
}

GhostParts PartsOf(const Ghost& g, float x, float y) {
  GhostParts p;
  float r = g.r;
  p.head = paint::SdCircle(x, y, g.head.x, g.head.y, r);
  // Shoulders high up the head's sides: the sheet flows from the crown to the hands.
  Vec2 sl{g.head.x - 0.8f * r, g.head.y + 0.45f * r}, sr{g.head.x + 0.8f * r, g.head.y + 0.45f * r};
  // Arms bent at a raised elbow, thinning to the hand.
  float arms = 1e9f;
  for (int k = 0; k < 2; ++k) {
    Vec2 s0 = k ? sr : sl, hand = g.hands[k];
    Vec2 elbow{(s0.x + hand.x) / 2, (s0.y + hand.y) / 2 - 0.25f * r};
    arms = std::min(arms, SMin(paint::SdTaper(x, y, s0, elbow, 0.42f * r, 0.32f * r),
                               paint::SdTaper(x, y, elbow, hand, 0.32f * r, 0.22f * r), 0.1f * r));
  }
  // The sheet falls from the hands to the hem, sagging in between.
  Vec2 hl{g.head.x - g.hemHalf, g.hemY + r}, hr{g.head.x + g.hemHalf, g.hemY + r};
  Vec2 ml{(g.hands[0].x + hl.x) / 2 + 0.3f * r, (g.hands[0].y + hl.y) / 2},
      mr{(g.hands[1].x + hr.x) / 2 - 0.3f * r, (g.hands[1].y + hr.y) / 2};
  float body = paint::SdPolygon(x, y, {sl, g.hands[0], ml, hl, hr, mr, g.hands[1], sr});
  p.hem = Hem(g, x);
  p.outline = std::max(SMin(SMin(p.head, body, 0.5f * r), arms, 0.3f * r), y - p.hem);
  p.eye = 1e9f;
  for (int e = 0; e < 2; ++e) {
    float dx = x - g.eyes[e].x, dy = y - g.eyes[e].y;
    // Slanted down towards the middle: a grieving look.
    float tilt = (e ? -0.35f : 0.35f) * dx;
    p.eye = std::min(p.eye, paint::SdEllipse(dx, dy + tilt, 0, 0, g.eyeSize.x, g.eyeSize.y));
  }
  p.mouth = paint::SdEllipse(x, y, g.mouth.x, g.mouth.y, g.mouthSize.x, g.mouthSize.y);
  return p;
}

paint::ReliefSample GhostRelief(const Ghost& g, float x, float y) {
  GhostParts p = PartsOf(g, x, y);
  float r = g.r;
  float h = Bulge(p.outline, 1.2f * r) + paint::Bump(x, y, g.head.x, g.head.y, r, r, 0.5f * r);
  // Folds fan out from the shoulders towards the hem, crisp at their ridges...
  float below = y - g.head.y - r;
  float width = r + (g.hemHalf - r) * Clamp01(below / (g.hemY - g.head.y - r));
  float u = (x - g.head.x) / width;
  float warp = 2.2f * paint::Fbm(x / (1.5f * r), y / (3 * r), 2, g.seed + 1);
  float wave = std::sin(u * 3.14159f * 4.5f + warp) + 0.35f * std::sin(u * 3.14159f * 10 + 1.7f * warp);
  float strength = 0.5f + paint::Fbm(x / r, y / (2.5f * r), 2, g.seed + 4);
  h += 0.11f * r * strength * std::copysign(std::pow(std::fabs(wave), 0.6f), wave) * Smooth(-0.3f * r, 0.8f * r, below);
  // ...and hang in loops from each hand.
  for (const Vec2& hand : g.hands) {
    float d = std::hypot(x - hand.x, y - hand.y), a = std::atan2(y - hand.y, x - hand.x);
    h += 0.12f * r * std::sin(a * 9 + d / (0.5f * r)) * std::exp(-d / (1.6f * r)) * Smooth(0.2f * r, 0.6f * r, d);
  }
  // The cloth sinks into the holes.
  h -= 0.25f * r * Smooth(0.3f * r, -0.1f * r, std::min(p.eye, p.mouth));
  return {p.outline, h};
}

Canvas PaintGhost(const Ghost& g, int w, int h, const Frame& f) {
  paint::Relief rel = paint::Sculpt(
      w, h, f, [&g](float x, float y) { return GhostRelief(g, x, y); }, 10, 0.35f * g.r);
  paint::Rig rig;
  rig.keyColour = Hex(0xc8d8ff);
  rig.fillColour = Hex(0x3a3060);
  rig.ambient = Hex(0x303c66);
  rig.rimColour = Hex(0x9ad8ff);
  rig.rimPower = 2;
  const float r = g.r;

  // A cold haze round the whole figure.
  Mask halo = rel.cover;
  paint::Blur(halo, 0.5f * r / f.Pixel());
  Canvas c(w, h);
  c.PaintFn(
      halo, f, [](float, float) { return Hex(0x7ab8e8); }, 0.28f);

  Canvas sheet(w, h);
  sheet.PaintFn(rel.cover, f, [&](float x, float y) {
    int i = exitart::Index(f.PixelX(x), w), j = exitart::Index(f.PixelY(y), h);
    GhostParts p = PartsOf(g, x, y);
    Vec3 n = rel.Normal(i, j);
    float open = rel.open.At(i, j);
    float lu = x / r, lv = y / r;
    Rgba cloth = Scale(Hex(0xc4cee6), 0.9f + 0.2f * paint::Fbm(lu * 1.5f, lv * 0.4f, 4, g.seed + 2));
    Rgba col = rig.Light(n, cloth, open, 0.5f);
    // Moonlight through the thin cloth: a cool glow from within.
    col = Add(col, Hex(0x4a90b0), 0.25f * (1 - open) + 0.12f);
    // Thin and clear where the cloth lies flat to us, denser in folds and at its edges.
    float lit = paint::Luma(col);
    float a = 0.25f + 0.4f * Clamp01(lit) + 0.35f * paint::Fresnel(n, 2) + 0.2f * Smooth(0.2f * r, -0.3f * r, p.head);
    // The lower sheet dissolves into streaming wisps.
    float streak = paint::Fbm(x / (0.12f * r), y / (1.2f * r), 4, g.seed + 3);
    float fade = Smooth(p.hem + 0.2f * r, g.hemY - 1.6f * r, y + 1.2f * r * (streak - 0.5f));
    return WithAlpha(col, Clamp01(a) * (0.25f + 0.75f * fade) * Smooth(0.15f, 0.45f, fade + 0.5f * streak));
  });
  c.Over(sheet);

  // Eye holes and mouth: dark, with a faint light far inside.
  Mask holes = MaskOf(w, h, f, [&](float x, float y) {
    GhostParts p = PartsOf(g, x, y);
    return paint::Coverage(std::min(p.eye, p.mouth), 0.06f * r);
  });
  paint::Blur(holes, 0.04f * r / f.Pixel());
  c.PaintFn(holes, f, [&](float x, float y) {
    GhostParts p = PartsOf(g, x, y);
    // Darkest at the middle of each hole, the cloth's edge shading into it.
    float depth = Smooth(0.0f, -0.35f * r, std::min(p.eye, p.mouth));
    return WithAlpha(Mix(Hex(0x1a2238), Hex(0x020308), depth), 0.95f);
  });
  Mask inner = MaskOf(w, h, f, [&](float x, float y) {
    float k = 0;
    for (const Vec2& e : g.eyes)
      k = std::max(k, std::exp(-std::pow(
                          std::hypot(x - e.x, (y - e.y - 0.2f * g.eyeSize.y) * 1.3f) / (0.45f * g.eyeSize.x), 2.0f)));
    k = std::max(k, 0.7f * std::exp(-std::pow(std::hypot(x - g.mouth.x, y - g.mouth.y - 0.15f * g.mouthSize.y) /
                                                  (0.5f * g.mouthSize.x),
                                              2.0f)));
    return k;
  });
  for (size_t k = 0; k < inner.Data().size(); ++k) inner.Data()[k] *= holes.Data()[k];
  c.AddLight(inner, Hex(0x6ae0c8), 0.45f);

  // Clear at the borders: the program samples them wrapped.
  const float margin = 3;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float e = std::min({i + 0.5f, w - i - 0.5f, j + 0.5f, h - j - 0.5f});
      c.At(i, j).a *= Smooth(0, margin, e - 1);
    }
  return c;
}

Bytes MakePhantomFigure() {
  // A tall sheet standing still, one arm held higher, its hem trailing.
  Ghost g;
  g.head = {89, 70};
  g.r = 30;
  g.hands[0] = {20, 168};
  g.hands[1] = {158, 146};
  g.hemY = 300;
  g.hemHalf = 66;
  g.eyes[0] = {77, 64};
  g.eyes[1] = {101, 64};
  g.eyeSize = {6.5f, 9};
  g.mouth = {89, 90};
  g.mouthSize = {5.5f, 9};
  g.seed = 671;
  const int w = 256, h = 512;
  Canvas c = PaintGhost(g, w, h, Frame::Of(w, h, 0, 0, 178, 358));
  paint::Grain(c, 0.01f, 672);
  return EncodeDds(c);
}

Bytes MakePhantomFace() {
  // The same kind of sheet rushing at the viewer, arms flung wide, mouth agape.
  Ghost g;
  g.head = {179, 118};
  g.r = 62;
  g.hands[0] = {40, 170};
  g.hands[1] = {318, 156};
  g.hemY = 290;
  g.hemHalf = 118;
  g.eyes[0] = {153, 108};
  g.eyes[1] = {205, 108};
  g.eyeSize = {14, 20};
  g.mouth = {179, 164};
  g.mouthSize = {13, 24};
  g.seed = 681;
  const int w = 512, h = 512;
  Canvas c = PaintGhost(g, w, h, Frame::Of(w, h, 0, 0, 358, 358));
  paint::Grain(c, 0.01f, 682);
  return EncodeDds(c);
}

}  // namespace

ARTGEN_ASSET("Scene03/phantom01.dds", MakePhantomFigure);
ARTGEN_ASSET("Scene03/phantom02.dds", MakePhantomFace);

}  // namespace artgen
