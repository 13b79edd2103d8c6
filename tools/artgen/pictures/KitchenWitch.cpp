// Scene 3's witch seen in profile over her cauldron: the same green, warty
// crone as the exit picture (hooked nose, jutting chin, folded hat with a
// buckled band, grey strands), modelled in relief and lit by the fire below
// her on the left, the moon's window behind her on the right. She sways about
// her neck, so the head ends in a high collar that sits over the painted robe.
#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"
#include "pictures/KitchenLight.h"

namespace artgen {
namespace {

using paint::Bulge;
using paint::Bump;
using paint::SMin;
using paint::Vec3;

// The sprite's rectangle in layout units; painted at twice its size and shrunk.
constexpr float kLeft = 470, kTop = 341, kRight = 598, kBottom = 469;
constexpr int kSize = 256, kPaint = 512;
constexpr Vec2 kEye{529, 409.5f};

struct HeadParts {
  float head, nose, neck, collar, hat, brim, band, buckle, mouth, eye, lid, ear;
};

HeadParts PartsAt(float x, float y) {
  HeadParts p;
  float skull = paint::SdEllipse(x, y, 551, 405, 24, 27);
  float face = paint::SdEllipse(x, y, 537, 423, 13, 14);
  // The chin juts forward and turns up towards the nose.
  float chin = SMin(paint::SdTaper(x, y, {533, 437}, {522, 447}, 7, 3.8f),
                    paint::SdTaper(x, y, {522, 447}, {518.5f, 443.5f}, 3.8f, 2.4f), 1.5f);
  // Under the hat nothing of the head shows.
  p.head = std::max(SMin(SMin(skull, face, 6), chin, 4), 390 - y);
  // A long nose, thin at the root and hooked down at its point, its wing low.
  float bridge = paint::SdTaper(x, y, {527, 404}, {516, 414}, 2.8f, 3.6f);
  float tip = paint::SdTaper(x, y, {516, 414}, {507, 423}, 3.6f, 2.6f);
  float hook = paint::SdTaper(x, y, {507, 423}, {506, 430}, 2.6f, 0.9f);
  p.nose = SMin(SMin(bridge, tip, 2), hook, 2);
  p.ear = paint::SdEllipse(x, y, 557, 418, 4.2f, 6.5f);
  p.neck = paint::SdTaper(x, y, {552, 430}, {557, 451}, 9, 10);
  // A high collar of the robe round the neck, melting into the painted robe below.
  float rag = 1.2f * std::sin(x * 0.55f) + 1.0f * paint::Fbm(x / 5, 0, 2, 701);
  p.collar = std::max(paint::SdPolygon(x, y, {{541, 448}, {549, 441}, {573, 441}, {587, 446}, {591, 463}, {540, 463}}),
                      y - 463 + rag);
  // The crooked cone leans back, away from the cauldron.
  const Vec2 spine[] = {{537, 389}, {540, 372}, {546, 360}, {557, 351}, {572, 346.5f}, {581, 348}};
  const float radius[] = {21, 15, 10, 5.5f, 2.4f, 0.6f};
  float cone = 1e9f;
  for (int k = 0; k + 1 < 6; ++k)
    cone = SMin(cone, paint::SdTaper(x, y, spine[k], spine[k + 1], radius[k], radius[k + 1]), 1.5f);
  p.hat = std::max(cone, y - 389);
  // The brim droops towards her face.
  float tilt = y - 391 + 0.05f * (x - 540) - 0.0012f * (x - 540) * (x - 540);
  p.brim = paint::SdEllipse(x, tilt, 538, 0, 56, 5.2f);
  p.band = std::max(p.hat, std::fabs(y - 383.5f + 0.04f * (x - 540)) - 4.2f);
  p.buckle =
      std::max(paint::SdBox(x, y, 527, 383.5f, 4, 4.6f, 0.6f), -paint::SdBox(x, y, 527, 383.5f, 2.2f, 2.6f, 0.3f));
  // A thin grin turning up at its back end.
  float mx = x - 528;
  p.mouth = std::max(std::fabs(y - (436.5f - 0.04f * mx * mx - 0.12f * mx)) - 0.8f, std::fabs(mx) - 7);
  // Almond eye under a heavy lid.
  p.eye = paint::SdEllipse(x, y + 0.25f * (x - kEye.x), kEye.x, kEye.y, 4.4f, 2.8f);
  p.lid = paint::SdEllipse(x, y, kEye.x + 0.8f, kEye.y - 2.8f, 5.4f, 2.2f);
  return p;
}

paint::ReliefSample HeadRelief(float x, float y) {
  HeadParts p = PartsAt(x, y);
  float head = Bulge(p.head, 15);
  head += Bump(x, y, 528, 403, 6, 2.6f, 2.8f);  // brow
  head += Bump(x, y, 537, 419, 7, 6, 3);        // cheekbone
  head += Bump(x, y, 520, 445, 4, 3.5f, 2);     // the chin's point
  head -= Bump(x, y, kEye.x, kEye.y, 4.5f, 3.5f, 2.4f);
  head += 1.2f * Smooth(0.3f, -0.6f, p.eye) + 0.8f * Smooth(0.3f, -0.3f, p.lid) * Smooth(-0.6f, 0.2f, p.eye);
  head -= 1.6f * Smooth(0.8f, -0.4f, p.mouth);
  head += Bump(x, y, 520, 442, 1.2f, 1.2f, 1.2f);  // a wart on the chin
  // The fold from the nose's wing to the corner of the grin.
  head -= 1.4f * Smooth(1.2f, 0.0f, paint::SdTaper(x, y, {516, 422}, {532, 432}, 0.2f, 0.2f)) * Smooth(0, -2, p.head);
  // An ear, rimmed, hollow inside.
  head += 2.5f * Smooth(0.5f, -1.0f, p.ear) - 1.6f * Smooth(0.0f, -2.0f, p.ear + 1.6f);
  // Wrinkles over the cheek and round the mouth.
  head -= 0.5f * Smooth(0.75f, 0.95f, paint::Ridged(x / 3, y / 7, 3, 702)) * Smooth(0, -3, p.head);
  float nose = Bulge(p.nose, 3.8f) + 11 * Smooth(14, 1, p.head);
  nose += Bump(x, y, 513, 417, 1.3f, 1.3f, 1.4f);                         // and one on the nose
  nose -= 1.2f * Smooth(1.2f, 0.0f, std::hypot(x - 513.5f, y - 423.5f));  // the nostril
  float h = std::max(p.head < 0.5f ? head : 0.0f, p.nose < 0.5f ? nose : 0.0f);
  if (p.neck < 0.5f) h = std::max(h, Bulge(p.neck, 9) * 0.9f);
  if (p.collar < 0.5f) {
    float folds = 1.6f * std::sin(x * 0.6f + 2 * paint::Fbm(x / 12, y / 12, 2, 703));
    h = std::max(h, 5 + Bulge(p.collar, 7) + folds);
  }
  if (p.brim < 0.5f) h = std::max(h, 17 + Bulge(p.brim, 2.5f) + 0.8f * std::sin(x * 0.15f));
  if (p.hat < 0.5f) {
    float folds = 0.9f * std::sin(x * 0.9f + y * 0.25f + 3 * paint::Fbm(x / 10, y / 14, 2, 704)) * Smooth(386, 370, y);
    float band = 0.6f * Smooth(0.3f, -0.3f, p.band) + 0.6f * Smooth(0.3f, -0.3f, p.buckle);
    h = std::max(h, 14 + Bulge(p.hat, 10) + folds + band);
  }
  return {std::min({p.head, p.nose, p.neck, p.collar, p.hat, p.brim}), h};
}

// Grey hair from under the brim at the back, down over the collar: wavy
// clumps of strands, lit warm on the fire's side, with frizzy strays.
void Strands(Canvas& c, const Frame& f, paint::Random& rng, int locks, float x0, float x1, float reach) {
  for (int l = 0; l < locks; ++l) {
    float root = rng.Range(x0, x1), fall = rng.Range(0.65f, 1.0f) * reach;
    float flare = rng.Range(0, 10) + (root - x0) * 0.3f, phase = rng.Range(0, 6.28f), wave = rng.Range(1.2f, 3);
    for (int s = 0; s < 9; ++s) {
      float o = rng.Range(-1.8f, 1.8f);
      float stray = rng.Unit() < 0.18f ? rng.Range(4, 12) : 0.0f;
      std::vector<Vec2> ctrl;
      for (int k = 0; k <= 5; ++k) {
        float t = k / 5.0f;
        float y = 393 + (fall + rng.Range(-4, 2)) * t;
        float sx = root + o * (1 + 1.5f * t) + (flare + stray) * t * t + wave * t * std::sin(phase + t * 7 + o * 0.8f);
        // Combed in before the sprite's right edge rather than cut by it.
        if (sx > 584) sx = 584 + 10 * std::tanh((sx - 584) / 10);
        ctrl.push_back({sx, y});
      }
      Rgba base = Mix(Hex(0x6e6e7a), Hex(0xd8d6dc), rng.Unit());
      Rgba rootCol = Scale(Mix(base, Hex(0x2a2030), 0.6f), 0.6f);
      Rgba tip = Scale(Mix(base, Hex(0xffb070), 0.3f), rng.Range(0.55f, 0.95f));
      rootCol.a = 0.9f;
      tip.a = 0.7f;
      paint::PaintStroke(c, f, paint::Curve(ctrl, 6), rng.Range(0.3f, 0.5f), 0.12f, rootCol, tip);
    }
  }
}

Bytes MakeWitchHead() {
  const Frame f = Frame::Of(kPaint, kPaint, kLeft, kTop, kRight, kBottom);
  paint::Relief r = paint::Sculpt(kPaint, kPaint, f, HeadRelief, 10, 3);
  const paint::Rig rig = KitchenFireRig(Hex(0xc88a62));
  auto local = [](float x, float y, float* u, float* v) {
    *u = (x - 534) / 64;
    *v = (y - 405) / 64;
  };

  Canvas c(kPaint, kPaint);
  paint::Random rng(705);
  // A dark mass of hair behind, the strands combed over it.
  Mask mass = MaskOf(kPaint, kPaint, f, [](float x, float y) {
    float d = paint::SdPolygon(x, y, {{546, 392}, {582, 392}, {590, 428}, {592, 456}, {576, 462}, {560, 448}});
    return paint::Coverage(d + 2 * paint::Fbm(x / 3, y / 3, 3, 713), 1.5f);
  });
  c.PaintFn(mass, f,
            [](float x, float y) { return Scale(Hex(0x3a3844), 0.7f + 0.6f * paint::Fbm(x / 1.5f, y / 12, 3, 714)); });
  Strands(c, f, rng, 16, 550, 584, 68);  // behind the head

  c.PaintFn(r.cover, f, [&](float x, float y) {
    int i = exitart::Index(f.PixelX(x), kPaint), j = exitart::Index(f.PixelY(y), kPaint);
    HeadParts p = PartsAt(x, y);
    Vec3 n = r.Normal(i, j);
    float open = r.open.At(i, j), u, v;
    local(x, y, &u, &v);
    float detail = exitart::Detail(u, v, 706);
    if (p.hat < 0.5f || p.brim < 0.5f) {
      Rgba cloth = Mix(Hex(0x1e1832), Hex(0x302444), paint::Fbm(u * 5, v * 9, 4, 707));
      cloth = exitart::Painted(Scale(cloth, 0.8f + 0.4f * detail), u, v, 708, 0.14f);
      float band = Smooth(0.2f, -0.2f, p.band) * (p.hat < 0 ? 1.0f : 0.0f), buckle = Smooth(0.2f, -0.2f, p.buckle);
      cloth = Mix(cloth, Hex(0x7a2a8a), band);
      cloth = Mix(cloth, Hex(0xc8a040), buckle);
      Rgba lit = rig.Light(n, cloth, open, 0.15f);
      return Add(lit, Hex(0xffe0b0),
                 (buckle * 0.9f + band * 0.25f + 0.05f) * paint::Specular(n, rig.key, buckle > 0.5f ? 40 : 12));
    }
    if (p.collar < 0.5f && p.collar < std::min(p.head, p.nose)) {
      Rgba cloth = Textured(Hex(0x1e1836), x, y, 10, 709, 0.3f);
      return WithAlpha(rig.Light(n, Scale(cloth, 0.8f + 0.4f * detail), open, 0.2f), Smooth(463, 451, y));
    }
    // Green skin, warmer where the fire's light passes just under it.
    Rgba skin = Mix(Hex(0x74a84e), Hex(0x5a8a3c), paint::Fbm(u * 6, v * 6, 4, 710));
    skin = Mix(skin, Hex(0x9aa048), 0.5f * Bump(x, y, 537, 422, 7, 5, 1));
    skin = Mix(skin, Hex(0x8a9a40), 0.5f * Smooth(0.5f, -1.0f, p.nose));
    skin = Mix(skin, Hex(0x9a7a48), 0.35f * Smooth(0.5f, -1.0f, p.ear));  // the ear's thin, warmer skin
    float wart =
        std::max(Smooth(1.6f, 0.6f, std::hypot(x - 520, y - 442)), Smooth(1.7f, 0.7f, std::hypot(x - 513, y - 417)));
    skin = Mix(skin, Hex(0x5a6a2a), 0.7f * wart);
    skin = Scale(skin,
                 1 - 0.3f * Smooth(0, 10, y - 436) * (p.neck < 0 && p.head > 0 ? 1.0f : 0.0f));  // shadow under the jaw
    skin = exitart::Painted(Scale(skin, 0.84f + 0.32f * detail), u, v, 711, 0.1f);
    Rgba lit = rig.Light(n, skin, open, 0.4f);
    float sss = Clamp01(paint::Diffuse(n, rig.key, 0.6f) - paint::Diffuse(n, rig.key));
    lit = Add(lit, Hex(0xd08a30), 0.4f * sss);
    lit = Add(lit, Hex(0xfff0c0), 0.18f * paint::Specular(n, rig.key, 30) * (0.5f + detail));
    float mouth = Smooth(0.3f, -0.3f, p.mouth);
    return Mix(lit, Hex(0x2a0a14), mouth * 0.9f);
  });

  // One long tooth hanging over the lip.
  Mask tooth(kPaint, kPaint);
  paint::FillShape(tooth, f, 521, 433, 527, 440, [](float x, float y) {
    return paint::SdTaper(x, y, {524, 435}, {523.6f, 438.2f}, 0.9f, 0.5f);
  });
  c.PaintFn(tooth, f, [](float, float y) { return Scale(Hex(0xd8d0a0), 1.1f - 0.12f * (y - 434)); });

  // The eye: a yellow glow with a slit pupil, half under the lid.
  Mask eye = MaskOf(kPaint, kPaint, f, [](float x, float y) {
    HeadParts p = PartsAt(x, y);
    return paint::Coverage(p.eye, 0.3f) * (1 - 0.9f * paint::Coverage(p.lid, 0.4f));
  });
  exitart::GlowingEyes(c, f, eye, {{kEye.x - 0.8f, kEye.y + 0.4f}}, 3.4f, Hex(0xd0ff40), Hex(0xfcffb0), Hex(0x90b020),
                       1.2f);
  Mask pupil = MaskOf(kPaint, kPaint, f, [&](float x, float y) {
    return paint::Coverage(paint::SdEllipse(x, y, kEye.x - 1.4f, kEye.y + 0.4f, 0.7f, 2.2f), 0.3f) *
           (eye.At(exitart::Index(f.PixelX(x), kPaint), exitart::Index(f.PixelY(y), kPaint)) > 0.02f ? 1.0f : 0.0f);
  });
  c.Paint(pupil, Hex(0x201004));
  // A bushy brow jutting over the eye, a bristle on the chin's wart.
  for (int k = 0; k < 40; ++k) {
    float t = rng.Unit();
    Vec2 a{524 + 10 * t + rng.Range(-0.6f, 0.6f), 403.5f - 1.2f * t + rng.Range(-0.7f, 0.7f)};
    Vec2 b{a.x - rng.Range(2, 3.5f), a.y - rng.Range(0.3f, 1.8f)};
    Rgba col = Scale(Mix(Hex(0xa8a8b4), Hex(0xffc890), 0.3f), rng.Range(0.45f, 1.0f));
    paint::PaintStroke(c, f, {a, b}, 0.4f, 0.15f, col, WithAlpha(col, 0.7f));
  }
  paint::PaintStroke(c, f, paint::Curve({{520, 442}, {518.5f, 444}, {519, 446.5f}}, 6), 0.2f, 0.08f, Hex(0x202018),
                     Hex(0x404038));

  Strands(c, f, rng, 6, 547, 570, 52);  // over the ear and the back of the head
  Canvas out = paint::Resize(c, kSize, kSize);
  paint::Grain(out, 0.01f, 712);
  return EncodeDds(out);
}

}  // namespace

ARTGEN_ASSET("Scene02/witch_head.dds", MakeWitchHead);

}  // namespace artgen
