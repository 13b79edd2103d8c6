// The exit witch: a green, warty, grinning face modelled in relief under a
// crooked hat with a folded cone and a buckled band, wild grey hair drawn
// strand by strand, and yellow eyes that glow.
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

// Signed distances to each part, negative inside. Index 0 is the eye at negative x and index 1 the
// one at positive x.
struct WitchParts {
  float head, nose, hat, brim, band, buckle, eye[2], mouth, lids[2];
};

constexpr Vec2 kEyes[2] = {{-0.175f, 0.055f}, {0.165f, 0.045f}};

// The single source for where each part lies. The relief, colours, cast shadows, teeth and eyes
// all call it, so they stay aligned when a shape moves. The nose is kept apart from the head
// because it has its own height, tint and shadow.
WitchParts Parts(float x, float y) {
  WitchParts p;
  float skull = paint::SdEllipse(x, y, 0, 0.1f, 0.39f, 0.47f);
  float chin = paint::SdEllipse(x, y, 0.06f, 0.56f, 0.15f, 0.12f);
  float jaw = paint::SdEllipse(x, y, 0.02f, 0.36f, 0.3f, 0.25f);
  p.head = SMin(SMin(skull, jaw, 0.08f), chin, 0.1f);
  // A long hooked nose with a bulb at its end.
  float bridge = paint::SdTaper(x, y, {-0.01f, 0.02f}, {0.1f, 0.25f}, 0.045f, 0.055f);
  float hook = paint::SdTaper(x, y, {0.1f, 0.25f}, {0.17f, 0.33f}, 0.055f, 0.035f);
  float bulb = paint::SdCircle(x, y, 0.11f, 0.28f, 0.065f);
  p.nose = SMin(SMin(bridge, hook, 0.04f), bulb, 0.03f);
  // Crooked cone: tapered segments along a bent spine.
  const Vec2 spine[] = {{-0.02f, -0.36f}, {0.03f, -0.58f}, {0.14f, -0.76f}, {0.3f, -0.86f}, {0.42f, -0.84f}};
  const float radius[] = {0.36f, 0.24f, 0.13f, 0.06f, 0.015f};
  // Starts far away so that the first segment is taken as it is; each later one is then blended
  // into the cone so the bends show no seams.
  float cone = 1e9f;
  for (int k = 0; k + 1 < 5; ++k)
    cone = SMin(cone, paint::SdTaper(x, y, spine[k], spine[k + 1], radius[k], radius[k + 1]), 0.03f);
  // Cuts the cone off flat at y = -0.3, the height of the brim's middle. Without it the rounded
  // bottom of the widest segment would hang over the face.
  p.hat = std::max(cone, y - (-0.3f));
  // Tilts the brim: its centre line runs from about y = -0.35 at x = -0.8 to -0.25 at x = 0.8.
  float tilt = y + 0.3f - 0.06f * x;
  p.brim = paint::SdEllipse(x, tilt, 0, 0, 0.8f, 0.1f);
  // A slightly slanted strip 0.11 high, kept to the hat by max so that it ends at the cone's
  // sides.
  p.band = std::max(p.hat, std::fabs(y + 0.4f + 0.02f * x) - 0.055f);
  float bx = 0.02f, by = -0.4f;
  // Taking the max with the negated inner box cuts a hole in the outer one, which leaves a frame.
  p.buckle =
      std::max(paint::SdBox(x, y, bx, by, 0.075f, 0.06f, 0.01f), -paint::SdBox(x, y, bx, by, 0.045f, 0.032f, 0.005f));
  for (int e = 0; e < 2; ++e) {
    float dx = x - kEyes[e].x, dy = y - kEyes[e].y;
    // Almond eyes with a heavy upper lid.
    p.eye[e] = paint::SdEllipse(dx, dy + 0.25f * dx * (e ? 1 : -1) * 0.4f, 0, 0, 0.095f, 0.058f);
    // The lid is an ellipse set 0.055 above the eye's centre, so it overlaps the upper part of the
    // eye.
    p.lids[e] = paint::SdEllipse(dx, dy + 0.055f, 0, 0, 0.12f, 0.055f);
  }
  // A wide crooked grin.
  float dx = x - 0.03f;
  // The lower curve bends more sharply than the upper. The gap is 0.07 in the middle and shrinks
  // to about 0.001 at dx = 0.245, where the side limit ends it, so the corners come to points.
  float upper = 0.375f - 0.75f * dx * dx + 0.03f * dx, lower = 0.445f - 1.9f * dx * dx + 0.03f * dx;
  p.mouth = std::max({upper - y, y - lower, std::fabs(dx) - 0.245f});
  return p;
}

Sample WitchAt(float x, float y) {
  WitchParts p = Parts(x, y);
  float ax = std::fabs(x - 0.01f);
  // A smooth dome over the whole face, its edges rounded by the outline's bulge
  // (a bulge alone would ridge along the chin's middle).
  float ex = x / 0.44f, ey = (y - 0.13f) / 0.6f;
  float head = std::max(0.34f * std::sqrt(std::max(0.0f, 1 - ex * ex - ey * ey)), Bulge(p.head, 0.09f));
  // Close to the outline this steep bulge is the smaller value, so the dome drops to the edge
  // instead of ending in a cliff. Further in it has no effect.
  head = std::min(head, Bulge(p.head, 0.03f) * 12);
  head += Bump(x, y, 0.06f, 0.55f, 0.14f, 0.1f, 0.05f) * Smooth(0.0f, -0.03f, p.head);  // a jutting chin
  head += Bump(ax, y, 0.24f, 0.24f, 0.1f, 0.08f, 0.05f);                                // cheeks
  head += Bump(ax, y, 0.17f, -0.04f, 0.13f, 0.035f, 0.04f);                             // brow
  for (int e = 0; e < 2; ++e) {
    head -= Bump(x, y, kEyes[e].x, kEyes[e].y, 0.1f, 0.07f, 0.05f);
    head += 0.03f * Smooth(0.01f, -0.02f, p.eye[e]) * 0.6f;  // the eyeball's curve
    // The second factor fades the lid's relief out inside the eye, leaving a raised rim around it
    // rather than a step across the eyeball.
    head += 0.018f * Smooth(0.01f, -0.01f, p.lids[e]) * Smooth(-0.02f, 0.0f, p.eye[e]);
  }
  head -= 0.05f * Smooth(0.01f, -0.02f, p.mouth);
  // Warts: one on the nose, one on the chin, two on the cheek.
  float warts = Bump(x, y, 0.16f, 0.25f, 0.018f, 0.018f, 0.02f) + Bump(x, y, -0.1f, 0.55f, 0.02f, 0.02f, 0.018f) +
                Bump(x, y, -0.26f, 0.27f, 0.014f, 0.014f, 0.014f) + Bump(x, y, -0.22f, 0.3f, 0.01f, 0.01f, 0.01f);
  // The same four wart centres are listed again in MakeWitch, where they are coloured, and the
  // chin one also roots the bristle. Move them together.
  head += warts;
  // The nose stands out of the face.
  float face = head + Bulge(p.nose, 0.045f) * 3.2f;
  // Away from both head and nose the dome and bumps must not count, or they would show as height
  // beneath the hat and brim.
  if (p.head > 0.01f && p.nose > 0.01f) face = 0;
  // Hat: a cone with soft folds, a broad brim.
  float folds = 0.012f * std::sin(x * 26 + 4 * paint::Fbm(x * 2, y * 3, 2, 638)) * Smooth(-0.3f, -0.7f, y);
  float hat = Bulge(p.hat, 0.2f) + 0.32f + folds;
  float brimBend = 0.04f * std::sin(x * 5 + 1) + 0.02f * paint::Fbm(x * 4, 0, 3, 639);
  float brim = Bulge(p.brim, 0.06f) + 0.3f + brimBend;
  float band = 0.012f * Smooth(0.005f, -0.005f, p.band) + 0.01f * Smooth(0.005f, -0.005f, p.buckle);
  float h = face;
  float outline = std::min(p.head, p.nose);
  // The brim and hat go on with max, each faded over its own edge, so they cover the forehead
  // where they are higher. The band and buckle add their small thickness to the hat.
  if (p.brim < 0.01f) h = std::max(h, brim * Smooth(0.01f, -0.01f, p.brim));
  if (p.hat < 0.01f) h = std::max(h, (hat + band) * Smooth(0.01f, -0.01f, p.hat));
  outline = std::min({outline, p.brim, p.hat});
  return {outline, h};
}

// Grey hair falling from under the brim: clumped, wavy locks of thin strands,
// lit on the moon's side, with a few frizzy strays.
void Hair(Canvas& c, const Frame& f, paint::Random& rng, int locks, bool front, const paint::Rig& rig) {
  // Each lock draws the values its strands share, and each strand then adds its own small offsets.
  // That keeps a lock together while its hairs still separate.
  for (int l = 0; l < locks; ++l) {
    float side = rng.Unit() < 0.5f ? -1.0f : 1.0f;
    // Front locks start at least 0.3 from the middle, which keeps their roots off the centre of
    // the face. Back locks may start closer in, as the face is painted over them.
    float root = side * rng.Range(front ? 0.3f : 0.14f, front ? 0.4f : 0.44f);
    float reach = rng.Range(0.45f, 0.92f), flare = rng.Range(0.05f, 0.35f);
    float phase = rng.Range(0, 6.28f), wave = rng.Range(0.02f, 0.06f);
    float moonSide = side < 0 ? 1.0f : 0.35f;
    int strands = front ? 9 : 13;
    for (int s = 0; s < strands; ++s) {
      float o = rng.Range(-0.025f, 0.025f);
      float stray = rng.Unit() < 0.12f ? rng.Range(0.05f, 0.15f) : 0.0f;
      std::vector<Vec2> ctrl;
      for (int k = 0; k <= 5; ++k) {
        float t = k / 5.0f;
        float y = -0.27f + (reach + rng.Range(-0.06f, 0.04f) + 0.27f) * t;
        // The flare grows with the square of t, so a lock falls almost straight at first and
        // swings outwards near its end. The wave on the next line is scaled by t for the same
        // reason: the root stays put.
        float spread = root * (1 + 0.3f * t) + side * (flare + stray) * t * t + o * (1 + 2 * t);
        ctrl.push_back({spread + wave * t * std::sin(phase + t * 7 + o * 20), y});
      }
      std::vector<Vec2> pts = paint::Curve(ctrl, 6);
      // Before the random part, a front lock gets 1.15 on the left and about 0.86 on the right;
      // back locks get 0.85 and 0.56.
      float shade = (front ? 0.7f : 0.4f) + 0.45f * moonSide + rng.Range(-0.15f, 0.15f);
      Rgba base = Mix(Hex(0x6e7080), Hex(0xdcdce4), rng.Unit());
      // The root takes only the ambient colour, which keeps it dim beneath the brim, and the
      // stroke then runs towards the lighter tip.
      Rgba rootCol = Scale(Mul(base, rig.ambient), 2.2f);
      Rgba tip = Scale(Mix(base, rig.keyColour, 0.25f), shade);
      rootCol.a = 0.85f;
      tip.a = 0.8f;
      paint::PaintStroke(c, f, pts, rng.Range(0.0025f, 0.0055f), 0.0012f, rootCol, tip);
    }
  }
}

// Bushy grey brows, cocked: a few dozen short strokes each.
void Brows(Canvas& c, const Frame& f, paint::Random& rng) {
  for (int e = 0; e < 2; ++e) {
    float s = e ? 1.0f : -1.0f;
    // The left brow rises from 0.075 to 0.12 above its eye and the right one from 0.055 to 0.09,
    // so the left looks cocked.
    Vec2 inner{kEyes[e].x - s * 0.06f, kEyes[e].y - 0.075f + (e ? 0.02f : 0.0f)};
    Vec2 outer{kEyes[e].x + s * 0.1f, kEyes[e].y - (e ? 0.09f : 0.12f)};
    for (int k = 0; k < 70; ++k) {
      float t = rng.Unit();
      Vec2 a{Lerp(inner.x, outer.x, t) + rng.Range(-0.01f, 0.01f),
             Lerp(inner.y, outer.y, t) + rng.Range(-0.012f, 0.012f)};
      Vec2 b{a.x + s * rng.Range(0.025f, 0.05f), a.y - rng.Range(0.005f, 0.03f)};
      Rgba col = Scale(Hex(0xa8a8b4), rng.Range(0.4f, 1.0f) * (e ? 0.7f : 1.0f));
      paint::PaintStroke(c, f, {a, b}, 0.006f, 0.002f, col, WithAlpha(col, 0.7f));
    }
  }
}

Bytes MakeWitch() {
  const Frame f = SquareFrame();
  Surface s = Model(WitchAt, 22, 0.06f);
  paint::Rig rig;
  rig.fillColour = Hex(0x3a2050);
  rig.ambient = Hex(0x1c1a30);
  rig.rimColour = Hex(0x8090e0);

  Canvas c = Aura(Hex(0x40205a), Hex(0x08040f), 631);
  paint::Random rng(632);
  // The back hair goes on first, so the drop shadow falls across it and the face covers its roots.
  // The same generator later feeds the brows and front hair, so changing the number of locks here
  // alters those too.
  Hair(c, f, rng, 30, false, rig);
  DropShadow(c, s.cover, 24, 0.6f);
  // The brim's shadow on the brow, cast down and to the right.
  Mask brimShadow(kSize, kSize);
  brimShadow.Shade(f, [](float x, float y) {
    // Looking up the shape at a point shifted by (-0.03, -0.09) moves its image the opposite way,
    // right and down. The nose's shadow below uses the same trick with a smaller shift.
    WitchParts p = Parts(x - 0.03f, y - 0.09f);
    return paint::Coverage(std::min(p.brim, p.hat), 0.02f);
  });
  paint::Blur(brimShadow, 14);
  Mask noseShadow(kSize, kSize);
  noseShadow.Shade(f, [](float x, float y) { return paint::Coverage(Parts(x - 0.05f, y - 0.04f).nose, 0.02f); });
  paint::Blur(noseShadow, 10);

  c.PaintFn(s.cover, f, [&](float x, float y) {
    int i = Index(f.PixelX(x), kSize), j = Index(f.PixelY(y), kSize);
    WitchParts p = Parts(x, y);
    Vec3 n = s.Normal(i, j);
    float open = s.open.At(i, j);
    float detail = Detail(x, y, 633);
    bool onHat = p.hat < 0 || p.brim < 0;
    // The hat returns early, so neither cast shadow nor any of the skin's shading reaches it.
    if (onHat) {
      Rgba cloth = Mix(Hex(0x1e1832), Hex(0x302444), paint::Fbm(x * 5, y * 9, 4, 634));
      cloth = Painted(Scale(cloth, 0.8f + 0.4f * detail), x, y, 640, 0.14f);
      float band = Smooth(0.004f, -0.004f, p.band), buckle = Smooth(0.004f, -0.004f, p.buckle);
      cloth = Mix(cloth, Hex(0x7a2a8a), band);
      cloth = Mix(cloth, Hex(0xc8a040), buckle);
      Rgba lit = rig.Light(n, cloth, open, 0.15f);
      // Gloss is 0.05 on plain cloth, 0.3 on the band and 1.2 where the buckle lies over the band.
      // The buckle also gets the higher exponent, for a tighter highlight.
      float gloss = buckle * 0.9f + band * 0.25f + 0.05f;
      return Add(lit, Hex(0xfff0d0), gloss * paint::Specular(n, rig.key, buckle > 0.5f ? 40 : 12));
    }
    // Skin: green, with warmth where light passes just under the surface.
    float blotch = paint::Fbm(x * 6, y * 6, 4, 635);
    Rgba skin = Mix(Hex(0x74a84e), Hex(0x5a8a3c), blotch);
    skin = Mix(skin, Hex(0x9aa048), 0.5f * Bump(std::fabs(x), y, 0.24f, 0.26f, 0.1f, 0.07f, 1));  // ruddy cheeks
    skin = Mix(skin, Hex(0x8a9a40), 0.6f * Smooth(0.01f, -0.02f, p.nose) * Smooth(0.2f, 0.32f, y));
    float wart = 0;
    for (Vec2 w : {Vec2{0.16f, 0.25f}, Vec2{-0.1f, 0.55f}, Vec2{-0.26f, 0.27f}, Vec2{-0.22f, 0.3f}})
      wart = std::max(wart, Smooth(0.022f, 0.008f, std::hypot(x - w.x, y - w.y)));
    skin = Mix(skin, Hex(0x5a6a2a), 0.7f * wart);
    skin = Painted(Scale(skin, 0.82f + 0.36f * detail), x, y, 641, 0.1f);
    // Ridges are sampled more densely across than down, so the lines run mostly vertically. The
    // middle factor keeps them to the sides of the face and the forehead and can reach 2 where
    // those meet, hence the clamp below.
    float wrinkle = Smooth(0.82f, 0.97f, paint::Ridged(x * 14, y * 5, 3, 637)) *
                    (Smooth(0.14f, 0.3f, std::fabs(x)) + Smooth(0.0f, -0.12f, y)) * Smooth(0.0f, -0.05f, p.head);
    skin = Scale(skin, 1 - 0.3f * Clamp01(wrinkle));
    Rgba lit = rig.Light(n, skin, open, 0.4f);
    float sss = Clamp01(paint::Diffuse(n, rig.key, 0.6f) - paint::Diffuse(n, rig.key));
    lit = Add(lit, Hex(0xb0a030), 0.35f * sss);
    lit = Add(lit, Hex(0xe8ffd0), 0.16f * paint::Specular(n, rig.key, 30) * (0.5f + detail));
    float onNose = Smooth(0.0f, -0.01f, p.nose);
    lit = Scale(lit, 1 - 0.65f * brimShadow.At(i, j));
    // onNose stops the nose from being darkened by its own shadow. Where both shadows are full,
    // the skin keeps 0.35 * 0.5, or about 0.18 of its light.
    lit = Scale(lit, 1 - 0.5f * noseShadow.At(i, j) * (1 - onNose));
    // Eyes, lids and mouth painted onto the modelled face.
    float mouth = Smooth(0.004f, -0.004f, p.mouth);
    lit = Mix(lit, Scale(Hex(0x2a0a14), 0.5f + 0.5f * Smooth(-0.06f, 0.0f, p.mouth)), mouth);
    return lit;
  });

  // Crooked teeth in the grin.
  Mask teeth(kSize, kSize);
  for (Vec2 t : {Vec2{-0.13f, 0.39f}, Vec2{-0.02f, 0.385f}, Vec2{0.13f, 0.375f}})
    paint::FillShape(teeth, f, t.x - 0.05f, t.y - 0.06f, t.x + 0.05f, t.y + 0.08f, [t](float x, float y) {
      WitchParts p = Parts(x, y);
      // The max with p.mouth clips each tooth to the grin, and the shear in y makes it lean.
      return std::max(paint::SdBox(x, y + 0.3f * (x - t.x), t.x, t.y + 0.02f, 0.026f, 0.04f, 0.012f), p.mouth);
    });
  c.PaintFn(teeth, f,
            [](float x, float y) { return Scale(Hex(0xd8d0a0), 0.75f + 0.4f * Smooth(0.45f, 0.36f, y) + 0.1f * x); });

  // Eyes: a yellow glow with slit pupils under the heavy lids.
  Mask eyes(kSize, kSize), pupils(kSize, kSize);
  eyes.Shade(f, [](float x, float y) {
    WitchParts p = Parts(x, y);
    // The lids cut the eye's mask to 15 percent rather than to nothing, so a faint glow remains
    // beneath them.
    return std::max(paint::Coverage(p.eye[0], 0.004f), paint::Coverage(p.eye[1], 0.004f)) *
           (1 - std::max(paint::Coverage(p.lids[0], 0.006f), paint::Coverage(p.lids[1], 0.006f)) * 0.85f);
  });
  for (const Vec2& e : kEyes)
    paint::FillShape(pupils, f, e.x - 0.05f, e.y - 0.08f, e.x + 0.05f, e.y + 0.08f, [e](float x, float y) {
      return paint::SdEllipse(x, y, e.x + 0.015f, e.y + 0.005f, 0.012f, 0.05f);
    });
  // Removes any part of a pupil outside the eyes. Both masks must have the same size, because one
  // index walks the two.
  for (size_t k = 0; k < pupils.Data().size(); ++k) pupils.Data()[k] *= eyes.Data()[k] > 0.01f ? 1.0f : 0.0f;
  GlowingEyes(c, f, eyes, {kEyes[0], kEyes[1]}, 0.09f, Hex(0xd0ff40), Hex(0xfcffb0), Hex(0x90b020), 0.9f);
  c.Paint(pupils, Hex(0x201004));
  // The brows follow the glow so that it does not wash over them.
  Brows(c, f, rng);
  // One bristle on the chin wart.
  paint::PaintStroke(c, f, paint::Curve({{-0.1f, 0.55f}, {-0.12f, 0.58f}, {-0.11f, 0.62f}}, 6), 0.0025f, 0.001f,
                     Hex(0x202018), Hex(0x404038));

  // These few locks come after the face, so they hang in front of its sides.
  Hair(c, f, rng, 8, true, rig);
  ForTheVeil(c);
  FadeEdges(c);
  return Finish(c, 639);
}

}  // namespace

ARTGEN_SLOW_ASSET("witch.dds", MakeWitch);

}  // namespace artgen
