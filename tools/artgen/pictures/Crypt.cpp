// Scene 2 (archive folder Scene03): a crypt among graves by a chapel. The
// chapel's windows are painted dark in the background and lit by the
// window sprites exactly over them; the pumpkin glows over its dim twin.
#include <algorithm>
#include <cmath>

#include "Stage.h"
#include "pictures/Ground.h"
#include "pictures/Lantern.h"
#include "pictures/Stone.h"
#include "pictures/Tree.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Fbm;

constexpr float kMoonX = 585, kMoonY = 102, kMoonR = 30;
// Moonlight comes from the upper right of the chapel, the upper left of the crypt.
constexpr float kLightX = 0.45f, kLightY = -0.9f;

float Horizon(float x) {
  return 352 - 22 * Fbm(x / 150, 0.5f, 4, 301) - 10 * Smooth(0.5f, 0.8f, Fbm(x / 18, 1.5f, 2, 302));
}

float SdChapel(float x, float y) {
  float facade = paint::SdPolygon(x, y, {{110, 470}, {110, 252}, {235, 132}, {360, 252}, {360, 470}});
  float tower = paint::SdBox(x, y, 400, 295, 50, 185);
  float roof = paint::SdPolygon(x, y, {{340, 114}, {400, 34}, {460, 114}});
  float cross = std::min(paint::SdBox(x, y, 235, 118, 2.5f, 16), paint::SdBox(x, y, 235, 112, 9, 2.5f));
  float spireCross = std::min(paint::SdBox(x, y, 400, 24, 2, 12), paint::SdBox(x, y, 400, 20, 7, 2));
  return std::min({facade, tower, roof, cross, spireCross});
}

// The great window: a pointed arch over a box, 155..315 x 232..392.
float SdBigWindow(float x, float y) {
  float box = paint::SdBox(x, y, 235, 361, 80, 31);
  float arch = std::max(paint::SdCircle(x, y, 255, 330, 100), paint::SdCircle(x, y, 215, 330, 100));
  arch = std::max(arch, y - 331);
  return std::min(box, arch);
}

// The tower's small window: 384..412 x 182..228.
float SdSmallWindow(float x, float y) {
  return std::min(paint::SdBox(x, y, 398, 212, 14, 16), paint::SdCircle(x, y, 398, 196, 14));
}

// Tracery of the great window: mullion, transom, an oculus and the lancet heads.
float SdTracery(float x, float y) {
  float mullion = paint::SdBox(x, y, 235, 330, 3.5f, 62);
  float transom = paint::SdBox(x, y, 235, 346, 80, 3);
  float oculus = std::fabs(paint::SdCircle(x, y, 235, 276, 20)) - 3;
  float frame = std::fabs(SdBigWindow(x, y)) - 3;
  return std::min({mullion, transom, oculus, frame});
}

// The crypt: steps, base, columns, entablature, pediment and door.
float SdCrypt(float x, float y) {
  float steps = std::min(paint::SdBox(x, y, 870, 693, 170, 12), paint::SdBox(x, y, 880, 668, 150, 13));
  float base = paint::SdBox(x, y, 880, 628, 148, 28);
  float walls = paint::SdBox(x, y, 880, 465, 142, 140);
  float entablature = paint::SdBox(x, y, 880, 316, 160, 16);
  float pediment = paint::SdPolygon(x, y, {{712, 302}, {870, 222}, {1040, 302}});
  float cross = std::min(paint::SdBox(x, y, 870, 214, 3, 10), paint::SdBox(x, y, 870, 211, 9, 3));
  return std::min({steps, base, walls, entablature, pediment, cross});
}
float SdDoor(float x, float y) {
  return std::min(paint::SdBox(x, y, 870, 520, 46, 80), paint::SdCircle(x, y, 870, 440, 46));
}
float SdColumns(float x, float y) {
  return std::min(paint::SdBox(x, y, 758, 458, 15, 142), paint::SdBox(x, y, 982, 458, 15, 142));
}

// The pumpkin on the chest tomb.
constexpr float kPumpkinX = 917, kPumpkinY = 575;
float SdPumpkin(float x, float y) {
  float lobes = std::min({paint::SdEllipse(x, y, kPumpkinX, kPumpkinY, 36, 36),
                          paint::SdEllipse(x, y, kPumpkinX - 22, kPumpkinY + 2, 30, 34),
                          paint::SdEllipse(x, y, kPumpkinX + 22, kPumpkinY + 2, 30, 34)});
  float stem = paint::SdTaper(x, y, {kPumpkinX, kPumpkinY - 32}, {kPumpkinX + 8, kPumpkinY - 48}, 5, 3);
  return std::min(lobes, stem);
}
float SdPumpkinFace(float x, float y) {
  float eyeL = paint::SdPolygon(
      x, y, {{kPumpkinX - 28, kPumpkinY - 4}, {kPumpkinX - 18, kPumpkinY - 22}, {kPumpkinX - 8, kPumpkinY - 4}});
  float eyeR = paint::SdPolygon(
      x, y, {{kPumpkinX + 8, kPumpkinY - 4}, {kPumpkinX + 18, kPumpkinY - 22}, {kPumpkinX + 28, kPumpkinY - 4}});
  float nose = paint::SdPolygon(
      x, y, {{kPumpkinX - 5, kPumpkinY + 6}, {kPumpkinX, kPumpkinY - 2}, {kPumpkinX + 5, kPumpkinY + 6}});
  float mouth = paint::SdPolygon(x, y,
                                 {{kPumpkinX - 32, kPumpkinY + 12},
                                  {kPumpkinX - 20, kPumpkinY + 16},
                                  {kPumpkinX - 14, kPumpkinY + 12},
                                  {kPumpkinX - 8, kPumpkinY + 18},
                                  {kPumpkinX + 2, kPumpkinY + 14},
                                  {kPumpkinX + 10, kPumpkinY + 18},
                                  {kPumpkinX + 16, kPumpkinY + 12},
                                  {kPumpkinX + 22, kPumpkinY + 16},
                                  {kPumpkinX + 32, kPumpkinY + 12},
                                  {kPumpkinX + 22, kPumpkinY + 30},
                                  {kPumpkinX, kPumpkinY + 34},
                                  {kPumpkinX - 22, kPumpkinY + 30}});
  return std::min({eyeL, eyeR, nose, mouth});
}

// The pumpkin as a lantern over a square round it (layout units).
constexpr float kPumpkinLeft = 858, kPumpkinTop = 520, kPumpkinSize = 118;
float PumpkinBodyUnit(float u, float v) {
  return SdPumpkin(kPumpkinLeft + u * kPumpkinSize, kPumpkinTop + v * kPumpkinSize) / kPumpkinSize;
}
float PumpkinStemUnit(float u, float v) {
  float x = kPumpkinLeft + u * kPumpkinSize, y = kPumpkinTop + v * kPumpkinSize;
  return paint::SdTaper(x, y, {kPumpkinX, kPumpkinY - 32}, {kPumpkinX + 8, kPumpkinY - 48}, 5, 3) / kPumpkinSize;
}
float PumpkinFaceUnit(float u, float v) {
  return SdPumpkinFace(kPumpkinLeft + u * kPumpkinSize, kPumpkinTop + v * kPumpkinSize) / kPumpkinSize;
}

// Lit (the pulsing picture) or dark (its twin on the tomb), under the moon.
void PaintPumpkin(Canvas& c, const Frame& f, float lit, float faceGlow) {
  JackOLantern j;
  j.left = kPumpkinLeft;
  j.top = kPumpkinTop;
  j.width = j.height = kPumpkinSize;
  j.body = PumpkinBodyUnit;
  j.stem = PumpkinStemUnit;
  j.face = PumpkinFaceUnit;
  j.centre = {(kPumpkinX - kPumpkinLeft) / kPumpkinSize, (kPumpkinY + 1 - kPumpkinTop) / kPumpkinSize};
  j.radius = {52 / kPumpkinSize, 36 / kPumpkinSize};
  paint::Rig rig;
  rig.keyColour = Hex(0x56608a);
  rig.fillColour = Hex(0x20182e);
  rig.ambient = Hex(0x12141f);
  rig.rimColour = kRim;
  PaintJackOLantern(c, f, j, rig, lit, faceGlow);
}

Mask ShapeMask(int w, int h, const Frame& f, float l, float t, float r, float b, float (*sdf)(float, float)) {
  Mask m(w, h);
  paint::FillShape(m, f, l, t, r, b, sdf);
  return m;
}

void PaintGround(Canvas& c, const Frame& f) {
  std::vector<float> top(c.Width());
  for (int i = 0; i < c.Width(); ++i) top[i] = Horizon(f.X(i));
  auto colOf = [&](float x) { return f.Column(x, c.Width()); };
  // Far woods on the horizon.
  Mask woods =
      MaskOf(c.Width(), c.Height(), f, [&](float x, float y) { return paint::Coverage(top[colOf(x)] - y, f.Pixel()); });
  c.PaintFn(woods, f, [&](float x, float y) {
    Rgba col = Mix(Hex(0x2b3562), Hex(0x1a2040), Smooth(top[colOf(x)], top[colOf(x)] + 40, y));
    return Textured(col, x, y, 20, 303, 0.15f);
  });
  Mask ground = MaskOf(c.Width(), c.Height(), f,
                       [&](float x, float y) { return paint::Coverage(372 + 6 * Fbm(x / 50, 0, 2, 304) - y, 8); });
  ground::MeadowLook meadow;
  meadow.seed = 305;
  c.PaintFn(ground, f, [&](float x, float y) { return ground::Meadow(x, y, f.Pixel(), meadow); });
  ground::PaintTufts(c, f, -3, 11, 0.8f, meadow, [](float, float) { return 1.0f; });
  // A band of mist where the ground meets the woods.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float band = std::exp(-std::pow((y - 372) / 26, 2.0f));
    p = Mix(p, Hex(0x6a78a8), band * Smooth(0.3f, 0.7f, Fbm(x / 110, y / 22, 4, 307)) * 0.5f);
  });
}

// The chapel stands left of the vanishing point with the moon behind it: its
// front is in shade, the tower's right side catches the moon as it recedes,
// and its shadow falls on the grass towards the viewer.
float SdTowerSide(float x, float y) { return paint::SdPolygon(x, y, {{450, 112}, {472, 119}, {472, 470}, {450, 476}}); }

void PaintChapel(Canvas& c, const Frame& f, bool windowsDark) {
  Mask shadow = MaskOf(c.Width(), c.Height(), f, [&](float x, float y) {
    return paint::Coverage(paint::SdPolygon(x, y, {{112, 462}, {470, 462}, {430, 512}, {70, 512}}), 14) *
           Smooth(522, 470, y);
  });
  c.Paint(shadow, Hex(0x05070f), 0.5f);
  Mask side =
      MaskOf(c.Width(), c.Height(), f, [&](float x, float y) { return paint::Coverage(SdTowerSide(x, y), f.Pixel()); });
  c.PaintFn(side, f, [](float x, float y) {
    // Courses running towards the vanishing point, moonlight fading down the wall.
    float course = Smooth(0.8f, 1.0f, std::fabs(std::sin((y + (x - 450) * 0.08f * (291 - y) / 180) / 7.0f * 3.14159f)));
    Rgba stone = Textured(Hex(0x4a5680), x, y, 16, 315, 0.22f);
    stone = Scale(stone, (1 - 0.3f * course) * (1 - 0.35f * Smooth(150, 470, y)));
    return Add(stone, palette::kRim, 0.25f * Smooth(466, 472, x));
  });
  Mask chapel =
      MaskOf(c.Width(), c.Height(), f, [&](float x, float y) { return paint::Coverage(SdChapel(x, y), f.Pixel()); });
  PaintSolid(c, f, chapel, Hex(0x283050), 16, 311, kLightX, kLightY, 0.45f, 2.5f);
  // The front in the shade of the moon behind: darker down to the ground.
  c.PaintFn(chapel, f, [](float, float y) { return Rgba{0.02f, 0.025f, 0.05f, 0.45f * Smooth(180, 470, y)}; });
  // Stone courses.
  c.PaintFn(chapel, f, [&](float x, float y) {
    float course =
        Smooth(0.8f, 1.0f, std::fabs(std::sin(y / 7.0f * 3.14159f))) * (0.6f + 0.4f * Fbm(x / 8, y / 8, 2, 312));
    return Rgba{0.08f, 0.09f, 0.15f, course * 0.35f};
  });
  if (!windowsDark) return;
  Mask big = ShapeMask(c.Width(), c.Height(), f, 150, 225, 320, 400, SdBigWindow);
  c.PaintFn(big, f, [](float x, float y) { return Textured(Hex(0x141a30), x, y, 20, 313, 0.3f); });
  Mask tracery = ShapeMask(c.Width(), c.Height(), f, 150, 225, 320, 400, SdTracery);
  c.Paint(tracery, Hex(0x2a3050));
  Mask small = ShapeMask(c.Width(), c.Height(), f, 380, 178, 416, 232, SdSmallWindow);
  c.Paint(small, Hex(0x12162a));
}

void PaintBackground(Canvas& c, const Frame& f) {
  const int w = c.Width(), h = c.Height();
  PaintNightSky(c, f, kMoonX, kMoonY, kMoonR, 360, 321);
  PaintGround(c, f);
  PaintChapel(c, f, true);
  // Bushes and mist at the chapel's foot: rounded clumps with leafy edges,
  // only their tops catching a broken rim of moonlight.
  Mask bushes = MaskOf(w, h, f, [&](float x, float y) {
    float d = 1e9f;
    for (int n = 0; n < 18; ++n) {
      float cx = 70 + n * 26 + 10 * paint::Hash2(n, 0, 328), r = 13 + 12 * paint::Hash2(n, 1, 328);
      d = std::min(d, paint::SdEllipse(x, y, cx, 462 - 0.5f * r, r * 1.2f, r));
    }
    d = std::min(d, paint::SdBox(x, y, 300, 474, 240, 9));  // grown together down to the grass
    d += 3 * (Fbm(x / 3, y / 3, 3, 325) - 0.5f);
    return paint::Coverage(d, f.Pixel()) * Smooth(40, 90, x) * Smooth(560, 500, x);
  });
  PaintSolid(c, f, bushes, Hex(0x141c30), 8, 326, kLightX, kLightY, 0.12f, 1.5f);
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float band = std::exp(-std::pow((y - 455) / 22, 2.0f)) * Smooth(40, 120, x) * Smooth(600, 480, x);
    p = Mix(p, Hex(0x5a6898), band * Smooth(0.3f, 0.7f, Fbm(x / 60, y / 15, 3, 327)) * 0.55f);
  });
  // A dead tree on the far left against the sky.
  paint::Random rng(322);
  Tree tree;
  Stroke trunk{Wander({60, 474}, {40, 250}, 6, 6, rng), 12, 5};
  tree.strokes.push_back(trunk);
  Branch(tree, trunk, 4, 90, 3, rng);
  // Its roots gripping the ground, over a shadow that seats it there.
  const Vec2 roots[][2] = {
      {{58, 466}, {22, 480}}, {{64, 466}, {104, 478}}, {{60, 470}, {46, 484}}, {{62, 468}, {80, 483}}};
  for (const auto& r : roots) tree.strokes.push_back({Wander(r[0], r[1], 4, 2, rng), 7, 1.2f});
  Mask treeShadow =
      MaskOf(w, h, f, [](float x, float y) { return paint::Coverage(paint::SdEllipse(x, y, 52, 478, 58, 7), 8); });
  c.Paint(treeShadow, Hex(0x05060c), 0.7f);
  Mask treeMask = tree.Draw(w, h, f);
  PaintSolid(c, f, treeMask, kBark, 20, 323, kLightX, kLightY, 0.25f, 1.2f);
  FinishStage(c, f, 0.35f, 0.55f, 324);
}
const StagePainting kBackground{"Scene03/bg.jpg", PaintBackground, 2048, 1536, 0, 768};
Bytes MakeBackground() { return EncodeJpeg(PaintStage(kBackground, false), 95); }
Bytes MakeWideBackground() { return EncodeJpeg(PaintStage(kBackground, true), 95); }

void PaintCloudMask(Canvas& c, const Frame& f) {
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float open = Smooth(Horizon(x) - 4, Horizon(x) - 70, y);
    open *= Clamp01(SdChapel(x, y) / 4);
    open *= Clamp01(SdCrypt(x, y) / 4);
    p = {1, 1, 1, open};
  });
}
const StagePainting kCloudMask{"Scene03/clouds_bg.dds", PaintCloudMask, 512, 256, 0, 512};
Bytes MakeCloudMask() { return EncodeDds(PaintStage(kCloudMask, false)); }
Bytes MakeWideCloudMask() { return EncodeDds(PaintWideTexture(kCloudMask)); }

Bytes MakeCrypt() {
  const int w = 1024, h = 2048;
  Frame f = StandingFrame(w, h, standing::kCrypt);
  Canvas c(w, h);
  // Dressed stone in relief: courses cut into the walls, the columns
  // standing round and fluted in front of them.
  StoneLook look;
  look.base = Hex(0x3b4262);
  look.bevel = 3;
  look.ground = 705;
  look.moss = 0.5f;
  look.seed = 341;
  // Its left side, turned from the moon, recedes towards the vanishing point.
  Mask sideFace = MaskOf(w, h, f, [&](float x, float y) {
    return paint::Coverage(paint::SdPolygon(x, y, {{739, 330}, {724, 337}, {724, 596}, {739, 600}}), f.Pixel());
  });
  c.PaintFn(sideFace, f, [](float x, float y) {
    float course = Smooth(0.85f, 1.0f, std::fabs(std::sin((y - 334) / 22.0f * 3.14159f)));
    return Scale(Textured(Hex(0x232843), x, y, 10, 347, 0.25f), 1 - 0.35f * course);
  });
  PaintStone(
      c, f, 694, 200, 1024, 712, SdCrypt,
      [](float x, float y) {
        if (y <= 334 || y >= 600 || SdDoor(x, y) < 2) return 1e9f;
        float row = std::floor((y - 334) / 22);
        float off = std::fmod(row, 2.0f) * 24;
        float bx = std::fmod(x - 700 + off, 48.0f), by = std::fmod(y - 334, 22.0f);
        return std::min({bx, 48 - bx, by, 22 - by}) - 0.8f;
      },
      look);
  StoneLook pillar = look;
  pillar.base = Hex(0x4a5274);
  pillar.bevel = 9;
  pillar.moss = 0.35f;
  pillar.seed = 342;
  PaintStone(
      c, f, 740, 312, 1000, 604, SdColumns,
      [](float x, float) {
        float flute = std::fabs(std::sin((x - 743) / 5.0f * 3.14159f));
        return 2.5f * (1 - flute) - 0.7f;
      },
      pillar);
  c.Shade(f, [&](float, float y, Rgba& p) {
    if (p.a <= 0) return;
    // Shadow under the entablature and on the steps' risers.
    p = Scale(p, 1 - 0.4f * Smooth(332, 345, y) * Smooth(360, 345, y));
  });
  Mask door = MaskOf(w, h, f, [&](float x, float y) { return paint::Coverage(SdDoor(x, y), f.Pixel()); });
  c.PaintFn(door, f, [&](float x, float y) {
    // A dark interior with a faint green breath of something inside.
    float glow = std::exp(-std::pow((x - 870) / 40, 2.0f) - std::pow((y - 560) / 50, 2.0f));
    return Add(Hex(0x07070e), Hex(0x2a6a4a), 0.5f * glow * (0.6f + 0.4f * Fbm(x / 10, y / 10, 3, 345)));
  });
  // The iron gate: bars with spear tips and a cross rail.
  Mask gate(w, h);
  for (int k = 0; k < 7; ++k) {
    float bx = 836 + k * 11.3f;
    paint::FillShape(gate, f, bx - 3, 400, bx + 3, 600, [&](float x, float y) {
      float bar = paint::SdBox(x, y, bx, 510, 1.4f, 90);
      return std::max(bar, SdDoor(x, y) + 1.5f);
    });
  }
  paint::FillShape(gate, f, 820, 470, 920, 480,
                   [](float x, float y) { return std::max(paint::SdBox(x, y, 870, 475, 46, 1.6f), SdDoor(x, y)); });
  c.Paint(gate, Hex(0x1e2030));
  Mask gateRim = RimLight(gate, -0.7f, -0.7f, 2);
  c.AddLight(gateRim, Hex(0x6a78a8), 0.5f);
  // The frieze's inscription plate and the keystone.
  Mask plate(w, h);
  paint::FillShape(plate, f, 820, 306, 920, 326,
                   [](float x, float y) { return paint::SdBox(x, y, 870, 316, 44, 7, 1.5f); });
  c.Paint(plate, Hex(0x2a2f48), 0.8f);
  // A lantern hanging by the door, warm.
  Mask lamp(w, h);
  paint::FillShape(lamp, f, 938, 440, 956, 490, [](float x, float y) {
    return std::min(paint::SdBox(x, y, 947, 472, 6, 10, 2), paint::SdBox(x, y, 947, 452, 1, 12));
  });
  c.Paint(lamp, Hex(0x15131c));
  Mask flame(w, h);
  paint::FillShape(flame, f, 940, 462, 954, 482,
                   [](float x, float y) { return paint::SdEllipse(x, y, 947, 473, 3.5f, 6); });
  c.Paint(flame, Hex(0xffd27a));
  // Its light on the stone around (only where there is stone).
  c.Shade(f, [&](float x, float y, Rgba& p) {
    if (p.a <= 0) return;
    float d = std::hypot(x - 947, y - 473);
    float k = std::exp(-d / 28) * 0.8f;
    p = Add(p, kWarm, k * 0.45f);
  });
  // Weather the silhouette's foot into the grass, and seat it on its shadow
  // (the moon behind throws it towards the viewer), gone before the sprite's foot.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float grass = Smooth(0.45f, 0.55f, Fbm(x / 3, y / 30, 3, 346)) * Smooth(697, 705, y);
    p.a *= 1 - grass;
    float shadow = Smooth(698, 705, y) * Smooth(711.5f, 705, y) * Smooth(694, 704, x) * 0.75f;
    p = paint::Over(p, {0.015f, 0.018f, 0.03f, shadow});
  });
  return EncodeDds(c, DdsFormat::Dxt5);
}

Bytes MakeSmallWindow() {
  const int w = 128, h = 128;
  Frame f = Frame::Of(w, h, 366, 170, 430, 234);
  Canvas c(w, h);
  Mask glass = MaskOf(w, h, f, [&](float x, float y) { return paint::Coverage(SdSmallWindow(x, y), f.Pixel()); });
  Mask halo = glass;
  paint::Blur(halo, 14);
  c.PaintFn(
      halo, f, [](float, float) { return Hex(0xff9a3a); }, 0.7f);
  c.PaintFn(glass, f, [](float x, float y) {
    float flicker = Fbm(x / 6, y / 6, 3, 351);
    return Mix(Hex(0xffb84a), Hex(0xfff0b0), Smooth(228, 190, y) * 0.6f + 0.3f * flicker);
  });
  Mask bars(w, h);
  paint::FillShape(bars, f, 384, 180, 412, 230, [](float x, float y) {
    return std::max(std::min(paint::SdBox(x, y, 398, 206, 1.3f, 24), paint::SdBox(x, y, 398, 208, 14, 1.3f)),
                    SdSmallWindow(x, y));
  });
  c.Paint(bars, Hex(0x3a2414));
  return EncodeDds(c);
}

Bytes MakeBigWindow() {
  // Light and nearly white: the program tints it from white to blood red.
  const int w = 512, h = 512;
  Frame f = Frame::Of(w, h, 135, 228, 335, 398);
  Canvas c(w, h);
  Mask glass = MaskOf(w, h, f, [&](float x, float y) { return paint::Coverage(SdBigWindow(x, y), f.Pixel()); });
  Mask halo = glass;
  paint::Blur(halo, 22);
  c.PaintFn(
      halo, f, [](float, float) { return Hex(0xfff4e0); }, 0.55f);
  c.PaintFn(glass, f, [](float x, float y) {
    // Leaded panes of slightly different whites.
    float pane = paint::Hash2(static_cast<int>(std::floor((x + y * 0.8f) / 16)),
                              static_cast<int>(std::floor((x - y * 0.8f) / 16)), 361);
    float cloud = Fbm(x / 25, y / 25, 3, 362);
    return Mix(Hex(0xf4ecdc), Hex(0xffffff), 0.5f * pane + 0.5f * cloud);
  });
  Mask lead(w, h);
  paint::FillShape(lead, f, 150, 225, 320, 400, [](float x, float y) {
    // Diamond quarries: two sets of diagonal leads.
    float d1 = std::fabs(std::fmod(x + y * 0.8f + 400, 16.0f) - 8) - 7.3f;
    float d2 = std::fabs(std::fmod(x - y * 0.8f + 400, 16.0f) - 8) - 7.3f;
    float grid = std::min(d1, d2);
    return std::max(grid, SdBigWindow(x, y));
  });
  c.Paint(lead, Hex(0x8c8070), 0.5f);
  Mask tracery(w, h);
  paint::FillShape(tracery, f, 150, 225, 320, 400,
                   [](float x, float y) { return std::max(SdTracery(x, y), SdBigWindow(x, y) - 3); });
  c.Paint(tracery, Hex(0x3c3a44));
  return EncodeDds(c);
}

Bytes MakePumpkin() {
  // The lit pumpkin with its glow; it pulses in and out over its dim twin.
  const int w = 512, h = 512;
  Frame f = Frame::Of(w, h, 832, 475, 1002, 615);
  Canvas c(w, h);
  Mask body = MaskOf(w, h, f, [&](float x, float y) { return paint::Coverage(SdPumpkin(x, y), f.Pixel()); });
  Mask halo = body;
  paint::Blur(halo, 40);
  c.PaintFn(
      halo, f, [](float, float) { return Hex(0xff8a20); }, 0.85f);
  PaintPumpkin(c, f, 1.0f, 1.0f);
  return EncodeDds(c);
}

// A chest tomb: lid slab, chest and plinth.
float SdTomb(float x, float y) {
  float slab = paint::SdBox(x, y, 912, 610, 126, 9, 2);
  float chest = paint::SdBox(x, y, 918, 680, 112, 62);
  float plinth = paint::SdBox(x, y, 914, 745, 124, 10);
  return std::min({slab, chest, plinth});
}

Bytes MakeGraveRight() {
  // A chest tomb in the right corner; the dim pumpkin sits on it.
  const int w = 512, h = 512;
  Frame f = StandingFrame(w, h, standing::kChestTomb);
  Canvas c(w, h);
  StoneLook look;
  look.bevel = 3;
  look.ground = 755;
  look.seed = 371;
  PaintStone(
      c, f, 768, 595, 1024, 768, SdTomb,
      [](float x, float y) { return std::fabs(paint::SdBox(x, y, 918, 680, 80, 38, 3)) - 1.4f; }, look);
  c.Shade(f, [&](float, float y, Rgba& p) {
    if (p.a <= 0) return;
    p = Scale(p, 1 - 0.35f * Smooth(619, 630, y) * Smooth(650, 630, y));  // shadow under the slab
  });
  PaintPumpkin(c, f, 0.06f, 0.1f);
  // Grass along the foot.
  paint::Random rng(372);
  Mask blades(w, h);
  for (int k = 0; k < 90; ++k) {
    float x = rng.Range(770, 1024), y = rng.Range(748, 770), len = rng.Range(8, 22),
          a = -1.57f + rng.Range(-0.5f, 0.5f);
    paint::StrokePath(blades, f, {{x, y}, {x + std::cos(a) * len, y + std::sin(a) * len}}, 1.3f, 0.2f);
  }
  c.Paint(blades, Hex(0x0d1422));
  return EncodeDds(c);
}

float SdHeadstone(float x, float y, float cx, float base, float hw, float hh, float lean, int kind) {
  float lx = x - cx + (y - base) * lean, ly = y - base;
  if (kind == 0)
    return std::min(paint::SdBox(lx, ly, 0, -hh, hw * 0.28f, hh),
                    paint::SdBox(lx, ly, 0, -hh * 1.45f, hw * 0.95f, hw * 0.26f));
  if (kind == 1)
    return std::min(paint::SdBox(lx, ly, 0, -hh * 0.7f, hw, hh * 0.7f, 2), paint::SdCircle(lx, ly, 0, -hh * 1.4f, hw));
  return paint::SdBox(lx, ly, 0, -hh * 0.8f, hw, hh * 0.8f, hw * 0.6f);
}

struct Stone {
  float cx, base, hw, hh, lean;
  int kind;
};

// Headstones in relief; carve(index, x, y) cuts lettering into stone index.
template <class Carve>
Canvas PaintStones(int w, int h, const Frame& f, const std::vector<Stone>& stones, std::uint32_t seed, Rgba base,
                   Carve carve) {
  Canvas c(w, h);
  for (size_t k = 0; k < stones.size(); ++k) {
    const Stone& s = stones[k];
    StoneLook look;
    look.base = base;
    look.bevel = std::clamp(s.hw * 0.07f, 1.5f, 4.0f);
    look.ground = s.base;
    look.seed = seed + static_cast<std::uint32_t>(k) * 10;
    PaintStone(
        c, f, s.cx - s.hw * 2.5f, s.base - s.hh * 2.8f, s.cx + s.hw * 2.5f, s.base + 2,
        [&](float x, float y) { return SdHeadstone(x, y, s.cx, s.base, s.hw, s.hh, s.lean, s.kind); },
        [&](float x, float y) { return carve(k, x, y); }, look);
  }
  return c;
}
float NoCarving(size_t, float, float) { return 1e9f; }

Bytes MakeGraveRow() {
  const int w = 1024, h = 512;
  Frame f = StandingFrame(w, h, standing::kGraveRow);
  std::vector<Stone> stones = {{90, 590, 20, 34, -0.05f, 1}, {150, 576, 14, 30, 0.08f, 0},
                               {212, 600, 24, 30, 0.02f, 2}, {296, 584, 18, 38, -0.07f, 1},
                               {360, 602, 14, 34, 0.1f, 0},  {430, 590, 26, 32, -0.03f, 2},
                               {505, 598, 19, 36, 0.06f, 1}};
  Canvas c = PaintStones(w, h, f, stones, 381, Hex(0x39405e), NoCarving);
  // Each stone on its own patch of ground: a soft contact shadow thrown
  // towards the viewer by the moon behind, and grass growing round its foot,
  // both fading out so no edge of the row shows against the field behind.
  Canvas under(w, h);
  Mask shadow(w, h);
  for (const Stone& s : stones)
    paint::FillShape(shadow, f, s.cx - s.hw * 2.2f, s.base - 6, s.cx + s.hw * 2.2f, s.base + 10, [&](float x, float y) {
      return paint::SdEllipse(x, y, s.cx - s.hw * 0.2f, s.base + 2, s.hw * 1.5f, std::max(3.0f, s.hw * 0.25f));
    });
  paint::Blur(shadow, 5);
  // Faded out before the sprite's foot, where the field goes on.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) shadow.At(i, j) *= Smooth(609.5f, 606, f.Y(j));
  under.Paint(shadow, Hex(0x04050b), 0.75f);
  under.Over(c);
  Mask blades(w, h);
  ground::MeadowLook meadow;
  meadow.seed = 305;
  for (size_t k = 0; k < stones.size(); ++k) {
    const Stone& s = stones[k];
    for (int t = 0; t < 4; ++t) {
      float x = s.cx + (t - 1.5f) * s.hw * 0.7f;
      ground::Spot at = ground::At(x, s.base + 1.5f);
      ground::StampTuft(blades, f, at.x, at.z, 0.1f + 0.05f * (t % 2), 0.8f,
                        384 + static_cast<std::uint32_t>(k * 4 + t));
    }
  }
  ground::ColourTufts(under, f, blades, meadow);
  return EncodeDds(under);
}

Bytes MakeGraveLeft() {
  const int w = 1024, h = 512;
  Frame f = StandingFrame(w, h, standing::kCornerGraves);
  std::vector<Stone> stones = {
      {118, 748, 68, 112, 0.07f, 1}, {300, 745, 44, 120, -0.04f, 0}, {440, 760, 36, 40, 0.12f, 2}};
  // Names cut into the big stone.
  Canvas c = PaintStones(w, h, f, stones, 391, Hex(0x2f3550), [](size_t k, float x, float y) {
    if (k != 0) return 1e9f;
    float lx = x - 118 + (y - 748) * 0.07f, d = 1e9f;
    for (int n = 0; n < 3; ++n) d = std::min(d, paint::SdBox(lx, y, 0, 610 + n * 22.0f, 40 - n * 8.0f, 1.5f));
    return d;
  });
  paint::Random rng(393);
  Mask blades(w, h);
  for (int k = 0; k < 220; ++k) {
    float x = rng.Range(0, 512), y = rng.Range(735, 772), len = rng.Range(10, 34), a = -1.57f + rng.Range(-0.6f, 0.6f);
    Vec2 e{x + std::cos(a) * len, y + std::sin(a) * len};
    if (std::max(x, e.x) > 508) continue;  // the sprite ends at 512 with the field going on
    paint::StrokePath(blades, f, {{x, y}, {(x + e.x) / 2 + rng.Range(-3, 3), (y + e.y) / 2}, e}, 1.6f, 0.2f);
  }
  Mask bladeRim = RimLight(blades, -0.5f, -0.85f, 3);
  c.Paint(blades, Hex(0x0a101c));
  c.AddLight(bladeRim, Hex(0x4a5a8a), 0.4f);
  return EncodeDds(c);
}

}  // namespace

ARTGEN_SLOW_ASSET("Scene03/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene03/bg_wide.jpg", MakeWideBackground);
ARTGEN_STAGE(kBackground);
ARTGEN_ASSET("Scene03/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene03/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_STAGE(kCloudMask);
ARTGEN_SLOW_ASSET("Scene03/crypt.dds", MakeCrypt);
ARTGEN_ASSET("Scene03/window01.dds", MakeSmallWindow);
ARTGEN_ASSET("Scene03/window02.dds", MakeBigWindow);
ARTGEN_ASSET("Scene03/pumpkin.dds", MakePumpkin);
ARTGEN_ASSET("Scene03/grave01.dds", MakeGraveRight);
ARTGEN_ASSET("Scene03/grave02.dds", MakeGraveLeft);
ARTGEN_ASSET("Scene03/grave03.dds", MakeGraveRow);

}  // namespace artgen
