// The exit vampire: a pale, lean face with high cheekbones and pointed ears,
// slicked black hair with a widow's peak drawn in strands, red eyes that glow,
// fangs over the lip, framed by a tall cape collar lined with folded red satin.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

using namespace exitart;
using paint::Bulge;
using paint::Bump;
using paint::SMin;

constexpr Vec2 kEyes[2] = {{-0.135f, 0.03f}, {0.135f, 0.03f}};

// Each field is a signed distance to one part's outline, negative inside, so min joins parts, max
// intersects them and a small threshold such as 0.01 reaches just past an edge.
struct VampireParts {
  float face, ear, hair, collar, lining, cape, shirt, neck, nose, mouth, eye[2], gem;
};

float Hairline(float x) { return -0.22f + 0.11f * std::exp(-(x / 0.05f) * (x / 0.05f)) + 0.5f * x * x; }

// The relief, the colours, the hair strands and the eye mask all ask this function where things
// are, so moving a shape here moves it in all of them. Shapes tested with ax are drawn for the
// right half only and mirrored; those tested with x may be lopsided.
VampireParts Parts(float x, float y) {
  VampireParts p;
  float ax = std::fabs(x);
  float skull = paint::SdEllipse(x, y, 0, 0.02f, 0.32f, 0.46f);
  float chin = paint::SdEllipse(x, y, 0, 0.4f, 0.17f, 0.14f);
  p.face = SMin(skull, chin, 0.12f);
  p.ear =
      paint::SdPolygon(ax, y, {{0.26f, -0.02f}, {0.47f, -0.24f}, {0.38f, 0.04f}, {0.3f, 0.2f}, {0.26f, 0.16f}}) - 0.01f;
  float cap = paint::SdEllipse(x, y, 0, -0.07f, 0.35f, 0.44f);
  // The hair is the part of the cap that lies above the hairline, which is why the cap can overlap
  // the face without covering it.
  p.hair = std::max(cap, y - Hairline(x));
  p.neck = paint::SdBox(x, y, 0, 0.52f, 0.12f, 0.1f, 0.04f);
  // Tall collar standing behind the head, cape over the shoulders below.
  p.collar = paint::SdPolygon(ax, y,
                              {{0.12f, 1.05f},
                               {0.2f, 0.55f},
                               {0.38f, 0.2f},
                               {0.62f, -0.22f},
                               {0.86f, -0.56f},
                               {0.9f, -0.1f},
                               {0.86f, 0.4f},
                               {1.05f, 1.05f}});
  p.lining = paint::SdPolygon(ax, y,
                              {{0.2f, 1.05f},
                               {0.27f, 0.58f},
                               {0.43f, 0.24f},
                               {0.65f, -0.14f},
                               {0.8f, -0.4f},
                               {0.82f, -0.08f},
                               {0.78f, 0.45f},
                               {0.95f, 1.05f}});
  p.cape = paint::SdPolygon(ax, y, {{0, 1.1f}, {0, 0.66f}, {0.2f, 0.56f}, {0.5f, 0.62f}, {0.9f, 0.88f}, {0.9f, 1.1f}});
  p.shirt = paint::SdPolygon(ax, y, {{0, 1.1f}, {0, 0.58f}, {0.16f, 0.56f}, {0.05f, 1.1f}});
  p.nose = SMin(paint::SdTaper(x, y, {0, -0.02f}, {0.005f, 0.2f}, 0.028f, 0.042f),
                paint::SdEllipse(x, y, 0.004f, 0.21f, 0.05f, 0.028f), 0.02f);
  float dx = x - 0.01f;
  // A smirk: the right corner pulled up.
  float upper = 0.33f - 1.0f * dx * dx * (dx > 0 ? 1.6f : 0.6f),
        lower = 0.36f - 1.6f * dx * dx * (dx > 0 ? 1.8f : 0.9f);
  // Three limits intersected: below the upper curve, above the lower one and within 0.13 of the
  // middle. At dx = 0.1 the upper curve is at 0.314, at dx = -0.1 it is at 0.324, so the right
  // side sits higher.
  p.mouth = std::max({upper - y, y - lower, ax - 0.13f});
  for (int e = 0; e < 2; ++e) {
    float ex = x - kEyes[e].x, ey = y - kEyes[e].y;
    float s = e ? 1.0f : -1.0f;
    // Shearing y by ex slants the eyes. The sign s mirrors the slant, so both outer corners rise,
    // by about 0.019 at ex = 0.075 on the right eye.
    p.eye[e] = paint::SdEllipse(ex, ey + 0.25f * ex * s, 0, 0, 0.075f, 0.032f);
  }
  p.gem = paint::SdCircle(x, y, 0, 0.68f, 0.045f);
  return p;
}

// Builds the relief by stacking parts, mostly with max so that the higher one wins. The order
// still matters: the shirt assigns h outright and replaces the neck and cape beneath it, so the
// gem has to come after it, and the head blends with whatever height is already there.
Sample VampireAt(float x, float y) {
  VampireParts p = Parts(x, y);
  float ax = std::fabs(x);
  // Satin folds run from the neck out to the collar's rim.
  float ang = std::atan2(y - 0.9f, ax);
  float wave = std::sin(ang * 16 + 1.5f * paint::Fbm(x * 2, y * 2, 2, 651));
  // The squared term peaks where the sine crosses zero and falls off quickly on both sides, which
  // gives narrow ridges with broad valleys between them. The angle is taken about a point low on
  // the chest, so the ridges fan out.
  float folds = 0.035f * (1 - std::fabs(wave)) * (1 - std::fabs(wave)) + 0.004f * paint::Fbm(x * 8, y * 8, 3, 652);
  float h = -1;
  // Only these six parts form the silhouette. The lining, shirt, gem and facial features change
  // the height but cannot widen the outline.
  float outline = std::min({p.collar, p.cape, p.neck, p.face, p.ear, p.hair});
  if (p.collar < 0.01f) {
    float rim = Bulge(p.collar, 0.05f) * 0.8f;
    float inside = Smooth(0.005f, -0.01f, p.lining);
    h = std::max(h, rim + inside * (folds - 0.02f + 0.05f * Smooth(0.0f, -0.2f, p.lining)));
  }
  if (p.neck < 0.01f) h = std::max(h, 0.1f + Bulge(p.neck, 0.1f));
  if (p.cape < 0.01f) h = std::max(h, 0.15f + Bulge(p.cape, 0.15f) + 0.6f * folds);
  if (p.shirt < 0.0f) h = 0.22f + Bulge(p.shirt, 0.04f) + 0.004f * std::sin(x * 110);
  if (p.gem < 0.01f) h = std::max(h, 0.26f + Bulge(p.gem, 0.04f) * 1.2f);
  if (p.ear < 0.01f)
    h = std::max(h, 0.15f + Bulge(p.ear, 0.04f) - 0.03f * Smooth(0.0f, -0.03f, p.ear) * Smooth(0.3f, 0.36f, ax));
  float head = std::min(p.face, p.hair);
  if (head < 0.01f) {
    float f = 0.18f + Bulge(head, 0.3f);
    f += Bump(ax, y, 0.21f, 0.1f, 0.09f, 0.05f, 0.05f);     // high cheekbones
    f -= Bump(ax, y, 0.2f, 0.27f, 0.07f, 0.09f, 0.06f);     // hollow cheeks
    f += Bump(ax, y, 0.13f, -0.05f, 0.11f, 0.03f, 0.025f);  // brow
    f -= Bump(ax, y, 0.135f, 0.035f, 0.08f, 0.05f, 0.03f);  // eye sockets
    f += Bulge(p.nose, 0.03f) * 2.4f;
    f -= 0.015f * Smooth(0.005f, -0.005f, p.mouth);
    f += Bump(x, y, 0, 0.4f, 0.1f, 0.05f, 0.02f);  // chin
    f += 0.02f * Smooth(0.005f, -0.01f, p.hair);   // hair sits on the scalp
    // Over the last 0.01 either side of the head's edge the height passes from what lies behind to
    // the face, so there is no sudden step against the collar. The outer max keeps the head from
    // cutting below the collar.
    h = std::max(h, f * Smooth(0.01f, -0.01f, head) + (h > 0 ? h : 0) * (1 - Smooth(0.01f, -0.01f, head)));
  }
  // h starts at -1 to mean that nothing has been hit yet, so it is raised to 0 for points outside
  // every part.
  return {outline, std::max(h, 0.0f)};
}

// Slicked hair: strands combed back from the hairline over the dome of the
// head, fanning out to the sides as the skull turns away.
void Hair(Canvas& c, const Frame& f, paint::Random& rng, const paint::Rig& rig) {
  for (int k = 0; k < 1100; ++k) {
    float x0 = rng.Range(-0.34f, 0.34f);
    float y0 = Hairline(x0) - rng.Range(0.008f, 0.03f);
    float theta = x0 / 0.34f * 1.35f + rng.Range(-0.05f, 0.05f);
    // The strand's end lies on an ellipse around the dome. A root at x0 = 0 heads straight up to y
    // = -0.52, while one at the side, with theta near 1.35, ends at about (0.35, -0.17).
    Vec2 end{0.36f * std::sin(theta), -0.07f - 0.45f * std::cos(theta)};
    Vec2 mid{(x0 + end.x) * 0.5f + 0.06f * std::sin(theta), (y0 + end.y) * 0.5f - 0.04f};
    float reach = rng.Range(0.55f, 1.0f);
    std::vector<Vec2> ctrl;
    // Scaling all the control points about the root shortens a strand without changing its curve.
    for (Vec2 q : {Vec2{x0, y0}, mid, end}) ctrl.push_back({x0 + (q.x - x0) * reach, y0 + (q.y - y0) * reach});
    std::vector<Vec2> pts = paint::Curve(ctrl, 10);
    std::vector<Vec2> kept;
    for (const Vec2& q : pts) {
      // The strand is cut at the first point that comes within 0.006 of the hair's edge, so none
      // spills onto the forehead or past the head. Roots start at least 0.008 above the hairline
      // to pass this test there; those too near the side of the cap end up with too few points and
      // are skipped.
      if (Parts(q.x, q.y).hair > -0.006f) break;
      kept.push_back(q);
    }
    if (kept.size() < 4) continue;
    // Sheen: a band across the crown, strongest on the moon's side.
    Vec2 m = kept[kept.size() / 2];
    // The sheen is a ring of radius 0.27 around a point left of the middle. It fades to nothing
    // about 0.14 away on either side, and squaring it below narrows the bright part.
    float band = Clamp01(1 - std::fabs(std::hypot(m.x * 1.1f + 0.08f, (m.y + 0.07f) * 0.9f) - 0.27f) * 7);
    float sheen = band * band * (m.x < 0.05f ? 1.0f : 0.35f);
    Rgba base = Scale(Hex(0x0c0c14), rng.Range(0.5f, 1.6f));
    Rgba hi = Add(base, Mix(rig.keyColour, Hex(0x4a5a98), 0.5f), 0.75f * sheen * rng.Range(0.6f, 1.0f));
    paint::PaintStroke(c, f, kept, rng.Range(0.003f, 0.0055f), 0.0015f, WithAlpha(base, 0.9f), WithAlpha(hi, 0.85f));
  }
}

Bytes MakeVampire() {
  const Frame f = SquareFrame();
  Surface s = Model(VampireAt, 20, 0.06f);
  paint::Rig rig;
  rig.fillColour = Hex(0x5a1020);
  rig.fill = paint::Normalize({0.6f, 0.5f, 0.4f});
  rig.ambient = Hex(0x141222);
  rig.keyColour = Hex(0xd6e0ff);
  rig.rimColour = Hex(0x7a8ad8);

  // The skin's rig differs only in its fill, which swaps the red bounce for a dull violet so the
  // face stays cold. It is a copy, so later changes to rig would not reach it.
  paint::Rig skinRig = rig;
  skinRig.fillColour = Hex(0x2a2040);
  Canvas c = Aura(Hex(0x581020), Hex(0x0a0208), 651);
  DropShadow(c, s.cover, 26, 0.7f);
  // Picks one material per point, and the first match wins: hair, skin, gem, shirt, satin, then
  // wool for what is left. Moving a test changes which part shows on top where outlines overlap.
  c.PaintFn(s.cover, f, [&](float x, float y) {
    int i = Index(f.PixelX(x), kSize), j = Index(f.PixelY(y), kSize);
    VampireParts p = Parts(x, y);
    Vec3 n = s.Normal(i, j);
    float open = s.open.At(i, j);
    float detail = Detail(x, y, 653);
    float head = std::min(p.face, p.hair);
    // The neck counts as skin only where neither cape nor shirt covers it.
    bool clothed = p.cape < 0 || p.shirt < 0;
    if (head < 0 || p.ear < 0 || (p.neck < 0 && !clothed)) {
      if (p.hair < 0) return Scale(rig.Light(n, Hex(0x101018), open), 0.8f + 0.3f * detail);
      // Skin: pale and cold, with a bruised violet around the eyes.
      Rgba skin = Mix(Hex(0xd2dad8), Hex(0xb0bcc0), paint::Fbm(x * 5, y * 5, 4, 654));
      float sockets = std::max(Bump(x, y, kEyes[0].x, kEyes[0].y, 0.1f, 0.06f, 1),
                               Bump(x, y, kEyes[1].x, kEyes[1].y, 0.1f, 0.06f, 1));
      skin = Mix(skin, Hex(0x7a6a98), 0.55f * sockets);
      skin = Mix(skin, Hex(0xa89aa8), 0.2f * Bump(std::fabs(x), y, 0.2f, 0.2f, 0.08f, 0.06f, 1));
      if (p.neck < 0 && head > 0) skin = Scale(skin, 0.55f);
      skin = Painted(Scale(skin, 0.9f + 0.2f * detail), x, y, 657, 0.035f);
      Rgba lit = skinRig.Light(n, skin, open, 0.35f);
      // The difference between the two diffuse terms adds a reddish tint where the softer one
      // reaches further than the plain one. The clamp drops negative values.
      float sss = Clamp01(paint::Diffuse(n, rig.key, 0.6f) - paint::Diffuse(n, rig.key));
      lit = Add(lit, Hex(0x9a6a8a), 0.3f * sss);
      // The ears glow a little where the light comes through them.
      lit = Add(lit, Hex(0xa04050), 0.25f * Smooth(0.0f, -0.04f, p.ear) * Smooth(0.3f, 0.4f, std::fabs(x)));
      lit = Add(lit, Hex(0xe0e8ff), 0.25f * paint::Specular(n, rig.key, 40) * (0.6f + 0.8f * detail));
      float lips = Smooth(0.01f, -0.002f, p.mouth);
      lit = Mix(lit, Scale(Hex(0x5a0a18), 0.6f + 0.6f * paint::Diffuse(n, rig.key)), lips);
      float nostril = 0;
      for (float nx : {-0.022f, 0.026f})
        nostril = std::max(nostril, Smooth(0.014f, 0.006f, std::hypot((x - nx) * 0.8f, y - 0.225f)));
      return Scale(lit, 1 - 0.6f * nostril);
    }
    if (p.gem < 0) {
      // A cut ruby: deep red, lit from within, one hard glint.
      Rgba lit = skinRig.Light(n, Hex(0x900818), 1);
      // The first 0.35 is added whatever the light does. The rest grows with depth and is full
      // 0.04 inside the edge, which the gem's 0.045 radius just allows at its centre.
      lit = Add(lit, Hex(0xff2030), 0.35f + 0.4f * Smooth(0.0f, -0.04f, p.gem));
      return Add(lit, Hex(0xffffff), 1.4f * paint::Specular(n, rig.key, 120));
    }
    if (p.shirt < 0 && p.cape < 0.01f) {
      Rgba lit = skinRig.Light(n, Hex(0xdcdce4), open, 0.3f);
      return Add(lit, Hex(0xffffff), 0.2f * paint::Specular(n, rig.key, 20));
    }
    // The lining's shape runs on down behind the cape, so satin shows only outside the cape.
    bool satin = p.lining < 0 && p.cape > 0;
    if (satin) {
      // Red satin: deep colour, broad sheen along the folds.
      Rgba red = Painted(Mix(Hex(0x8a0818), Hex(0xb01428), detail), x, y, 658, 0.12f);
      Rgba lit = rig.Light(n, red, open, 0.2f);
      // Multiplying by open dims the sheen in the hollows between folds.
      lit = Add(lit, Hex(0xff7080), 0.8f * paint::Specular(n, rig.key, 14) * open);
      return Add(lit, Hex(0xff3040), 0.25f * paint::Fresnel(n, 2) * open);
    }
    // Black wool of the cape and the collar's outside.
    Rgba wool = Painted(Scale(Hex(0x16121e), 0.85f + 0.3f * detail), x, y, 659, 0.2f);
    Rgba lit = rig.Light(n, wool, open, 0.2f);
    return Add(lit, Hex(0x9aaaff), 0.12f * paint::Specular(n, rig.key, 8));
  });
  paint::Random rng(655);
  Hair(c, f, rng, rig);

  // Arched brows drawn as short dark strokes, eyes that glow red.
  for (int e = 0; e < 2; ++e) {
    float sgn = e ? 1.0f : -1.0f;
    for (int k = 0; k < 60; ++k) {
      float t = rng.Unit();
      // t runs from the inner end of the brow to the outer. The height offset goes from -0.06 to
      // its top of about -0.085 at t = 0.7 and ends at -0.08, which makes the arch.
      Vec2 a{kEyes[e].x + sgn * (-0.07f + 0.16f * t),
             kEyes[e].y - 0.06f - 0.07f * t + 0.05f * t * t + rng.Range(-0.008f, 0.008f)};
      Vec2 b{a.x + sgn * rng.Range(0.02f, 0.035f), a.y - rng.Range(0.0f, 0.012f)};
      Rgba col = Scale(Hex(0x121018), rng.Range(0.6f, 1.4f));
      paint::PaintStroke(c, f, {a, b}, 0.005f, 0.002f, col, WithAlpha(col, 0.8f));
    }
  }
  Mask eyes(kSize, kSize), pupils(kSize, kSize);
  eyes.Shade(f, [](float x, float y) {
    VampireParts p = Parts(x, y);
    return std::max(paint::Coverage(p.eye[0], 0.004f), paint::Coverage(p.eye[1], 0.004f));
  });
  for (const Vec2& e : kEyes)
    paint::FillShape(pupils, f, e.x - 0.03f, e.y - 0.04f, e.x + 0.03f, e.y + 0.04f,
                     [e](float x, float y) { return paint::SdEllipse(x, y, e.x, e.y + 0.003f, 0.008f, 0.026f); });
  GlowingEyes(c, f, eyes, {kEyes[0], kEyes[1]}, 0.07f, Hex(0xff1018), Hex(0xffc070), Hex(0xc01008), 1.0f);
  // Painted after the glow, so the slits stay dark on top of it.
  c.Paint(pupils, Hex(0x200000));
  // Fangs over the lower lip.
  Mask fangs(kSize, kSize);
  // The fangs sit 0.06 either side of x = 0.01, the middle of the lopsided mouth.
  for (float fx : {-0.055f, 0.065f})
    paint::FillShape(fangs, f, fx - 0.03f, 0.32f, fx + 0.03f, 0.43f, [fx](float x, float y) {
      return paint::SdPolygon(x, y, {{fx - 0.017f, 0.33f}, {fx + 0.017f, 0.33f}, {fx + 0.002f, 0.41f}});
    });
  // Ivory darkens from 1.05 at the root, y = 0.33, to 0.81 at the tip, y = 0.41.
  c.PaintFn(fangs, f, [](float, float y) { return Scale(Hex(0xf4f2e8), 1.05f - 3 * (y - 0.33f)); });
  ForTheVeil(c);
  FadeEdges(c);
  return Finish(c, 656);
}

}  // namespace

ARTGEN_SLOW_ASSET("vampire.dds", MakeVampire);

}  // namespace artgen
