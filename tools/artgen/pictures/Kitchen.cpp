// Scene 3 (archive folder Scene02): the witch's kitchen. The cauldron is
// painted from the very mesh the program hides the fire behind, projected
// through the program's camera, so the two always agree.
#include <algorithm>
#include <cmath>

#include "Camera.h"
#include "Stage.h"
#include "meshes/Meshes.h"
#include "meshes/Raster.h"
#include "pictures/Common.h"
#include "pictures/Ground.h"
#include "pictures/KitchenLight.h"
#include "pictures/KitchenSides.h"
#include "pictures/Lantern.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Fbm;
using paint::FbmTiled;

// Window openings (clouds show through them).
float SdWindowA(float x, float y) {
  return std::min(paint::SdBox(x, y, 120, 220, 70, 80), paint::SdCircle(x, y, 120, 140, 70));
}
float SdWindowB(float x, float y) {
  return std::min(paint::SdBox(x, y, 670, 205, 60, 65), paint::SdCircle(x, y, 670, 140, 60));
}
float SdMullions(float x, float y) {
  float a = std::min(paint::SdBox(x, y, 120, 190, 3.5f, 120), paint::SdBox(x, y, 120, 205, 70, 3.5f));
  float b = std::min(paint::SdBox(x, y, 670, 175, 3.5f, 95), paint::SdBox(x, y, 670, 195, 60, 3.5f));
  return std::min(a, b);
}
float WindowOpen(float x, float y, float soft) {
  float open = std::max(paint::Coverage(SdWindowA(x, y), soft), paint::Coverage(SdWindowB(x, y), soft));
  return open * (1 - paint::Coverage(SdMullions(x, y), soft));
}

// Jack-o'-lantern in a unit square (u right, v down): body, carved face.
float SdLanternBody(float u, float v) {
  return std::min({paint::SdEllipse(u, v, 0.5f, 0.58f, 0.36f, 0.34f), paint::SdEllipse(u, v, 0.3f, 0.6f, 0.24f, 0.3f),
                   paint::SdEllipse(u, v, 0.7f, 0.6f, 0.24f, 0.3f),
                   paint::SdTaper(u, v, {0.5f, 0.28f}, {0.56f, 0.14f}, 0.05f, 0.03f)});
}
float SdLanternFace(float u, float v) {
  float eyeL = paint::SdPolygon(u, v, {{0.26f, 0.56f}, {0.34f, 0.42f}, {0.44f, 0.56f}});
  float eyeR = paint::SdPolygon(u, v, {{0.56f, 0.56f}, {0.66f, 0.42f}, {0.74f, 0.56f}});
  float mouth = paint::SdPolygon(u, v,
                                 {{0.24f, 0.66f},
                                  {0.36f, 0.7f},
                                  {0.42f, 0.66f},
                                  {0.5f, 0.72f},
                                  {0.58f, 0.66f},
                                  {0.64f, 0.7f},
                                  {0.76f, 0.66f},
                                  {0.66f, 0.82f},
                                  {0.5f, 0.85f},
                                  {0.34f, 0.82f}});
  return std::min({eyeL, eyeR, mouth});
}
// The three lanterns' light quads (left, top, right, bottom).
const float kLanterns[3][4] = {{158, 554, 221, 617}, {835, 498, 884, 545}, {758, 299, 807, 346}};

float SdLanternStem(float u, float v) { return paint::SdTaper(u, v, {0.5f, 0.28f}, {0.56f, 0.14f}, 0.05f, 0.03f); }

// Paints one lantern over its quad (l, t, r, b in the frame's units), lit
// from outside by a warm light from the direction (lx, ly).
void PaintLantern(Canvas& c, const Frame& f, const float* q, float lit, float faceGlow, float lx, float ly) {
  JackOLantern j;
  j.left = q[0];
  j.top = q[1];
  j.width = q[2] - q[0];
  j.height = q[3] - q[1];
  j.body = SdLanternBody;
  j.stem = SdLanternStem;
  j.face = SdLanternFace;
  j.centre = {0.5f, 0.58f};
  j.radius = {0.44f, 0.34f};
  paint::Rig rig;
  rig.key = paint::Normalize({lx, ly, 0.6f});
  rig.keyColour = Hex(0xc08050);
  rig.fill = paint::Normalize({-lx, -0.5f, 0.5f});
  rig.fillColour = Hex(0x2a2a48);
  rig.ambient = Hex(0x201820);
  rig.rimColour = Hex(0xa06030);
  PaintJackOLantern(c, f, j, rig, lit, faceGlow);
}

// Stone wall: blocks with mortar, darker with soot near the hearth.
Rgba Wall(float x, float y) {
  float row = std::floor(y / 34);
  float off = std::fmod(row, 2.0f) * 26;
  float bx = std::fmod(x + off + 520, 52.0f), by = std::fmod(y + 340, 34.0f);
  float mortar = std::min(Smooth(0, 2.5f, bx) * Smooth(52, 49.5f, bx), Smooth(0, 2.5f, by) * Smooth(34, 31.5f, by));
  float block = paint::Hash2(static_cast<int>(std::floor((x + off) / 52)), static_cast<int>(row), 501);
  Rgba stone = Mix(Hex(0x2a2a40), Hex(0x3a3550), block);
  stone = Textured(stone, x, y, 14, 502, 0.3f);
  return Mix(Hex(0x121220), stone, mortar);
}

// The barrel and the table on the left, drawn round with the hearth's light
// from the right: a barrel seen a little from above (its lid an ellipse,
// hoops and staves curving round it), a table whose top recedes, the first
// lantern standing on it; both throw shadows away from the fire.
constexpr float kBarrelX = 270, kBarrelTop = 506, kBarrelBottom = 616;
float BarrelHalfWidth(float y) {
  float t = (y - (kBarrelTop + kBarrelBottom) / 2) / ((kBarrelBottom - kBarrelTop) / 2);
  return 34 + 6 * (1 - t * t);
}
float SdBarrel(float x, float y) {
  float side = std::max(std::fabs(x - kBarrelX) - BarrelHalfWidth(y), std::max(kBarrelTop - y, y - kBarrelBottom));
  float top = paint::SdEllipse(x, y, kBarrelX, kBarrelTop, 34, 7);
  float bottom = paint::SdEllipse(x, y, kBarrelX, kBarrelBottom, 34, 7);
  return std::min({side, top, bottom});
}
// The table's top (back edge 604, front edge 613), its front and its legs.
float SdTableTop(float x, float y) { return paint::SdPolygon(x, y, {{22, 604}, {228, 604}, {240, 613}, {8, 613}}); }
float SdTableFront(float x, float y) { return paint::SdBox(x, y, 124, 619, 116, 6); }
float SdTableLegs(float x, float y, bool back) {
  if (back)
    return std::min(paint::SdTaper(x, y, {30, 612}, {31, 706}, 5, 4),
                    paint::SdTaper(x, y, {220, 612}, {219, 706}, 5, 4));
  return std::min(paint::SdTaper(x, y, {18, 622}, {20, 728}, 7, 5.5f),
                  paint::SdTaper(x, y, {230, 622}, {228, 728}, 7, 5.5f));
}

void PaintFurniture(Canvas& c, const Frame& f) {
  const int w = c.Width(), h = c.Height();
  auto mask = [&](float l, float t, float r, float b, auto sdf) {
    Mask m(w, h);
    paint::FillShape(m, f, l, t, r, b, sdf);
    return m;
  };
  auto fire = [](float x, float y) { return std::exp(-std::hypot((x - 412) / 300, (y - 560) / 200)); };
  // Shadows first: the barrel's on the wall to its left, the table's on the floor under it.
  Mask shadow = mask(150, 490, 320, 760, [](float x, float y) {
    float wall = SdBarrel(x + 34 - (y - 616) * -0.1f, y + 6);
    float floor = paint::SdPolygon(x, y, {{6, 700}, {236, 700}, {230, 740}, {0, 748}});
    float underBarrel = paint::SdEllipse(x, y, 258, 620, 50, 8);
    return std::min({wall, floor, underBarrel});
  });
  paint::Blur(shadow, 6 / f.Pixel());
  c.Paint(shadow, Hex(0x06050a), 0.7f);
  // Barrel.
  Mask barrel = mask(225, 496, 315, 626, SdBarrel);
  c.PaintFn(barrel, f, [&](float x, float y) {
    float hw = BarrelHalfWidth(std::clamp(y, kBarrelTop, kBarrelBottom));
    float u = std::clamp((x - kBarrelX) / hw, -1.0f, 1.0f);
    float round = std::sqrt(1 - u * u);
    Rgba wood = Textured(Hex(0x3a281e), x * 0.4f, y * 0.12f, 8, 513, 0.35f);
    // Staves: seams evenly spaced round the cylinder, so closer at the sides.
    float angle = std::asin(u) / 0.3f;
    float seam = Smooth(0.1f, 0.0f, std::fabs(angle - std::round(angle)) * (0.3f + round));
    float lid = paint::SdEllipse(x, y, kBarrelX, kBarrelTop, 34, 7);
    float light = 0.25f + 0.75f * Clamp01(0.35f + 0.65f * u);  // the fire is to the right
    Rgba col = Scale(wood, light * (1 - 0.5f * seam));
    // Iron hoops running round it (ellipse arcs, like the lid).
    for (float hy : {522.0f, 546.0f, 586.0f, 608.0f}) {
      float d = std::fabs(y - (hy + 5 * round));
      float hoop = Smooth(3.2f, 2.2f, d);
      Rgba iron =
          Add(Scale(Hex(0x1a1820), light), Hex(0xff9a50), 0.45f * Smooth(0.4f, 0.95f, u) * Smooth(2.5f, 0.5f, d));
      col = Mix(col, iron, hoop);
    }
    if (lid < 0) {  // the lid, facing up: lit by the fire, rim darker
      Rgba top = Textured(Hex(0x45301f), x * 0.25f, y, 6, 514, 0.3f);
      col = Mix(Scale(top, 0.9f + 0.3f * Clamp01((x - 240) / 60)), Hex(0x141016), Smooth(-2.5f, -0.5f, lid));
    }
    return Add(col, Hex(0xff8a3a), 0.35f * fire(x, y) * (0.4f + 0.6f * Clamp01(u + 0.3f)));
  });
  // Table: back legs, front legs, top, front.
  Mask back = mask(20, 606, 230, 712, [](float x, float y) { return SdTableLegs(x, y, true); });
  c.PaintFn(back, f, [](float x, float y) { return Scale(Textured(Hex(0x2a1c18), x, y * 0.3f, 8, 515, 0.3f), 0.45f); });
  Mask legs = mask(8, 616, 240, 732, [](float x, float y) { return SdTableLegs(x, y, false); });
  c.PaintFn(legs, f, [&](float x, float y) {
    float side = Clamp01((x - (x < 124 ? 19.0f : 229.0f)) / 6 * 0.5f + 0.5f);
    return Add(Scale(Textured(Hex(0x34241c), x, y * 0.3f, 8, 516, 0.3f), 0.5f + 0.5f * side), Hex(0xff8a3a),
               0.25f * fire(x, y) * side);
  });
  Mask top = mask(6, 602, 242, 615, SdTableTop);
  c.PaintFn(top, f, [&](float x, float y) {
    Rgba wood = Textured(Hex(0x4a3324), x * 0.2f, y * 2, 8, 517, 0.3f);
    float grain = std::sin((y - 604) * 1.6f + 2 * Fbm(x / 30, y, 2, 518));
    wood = Scale(wood, 0.9f + 0.1f * grain);
    return Add(wood, Hex(0xff9a50), 0.4f * fire(x, y) + 0.1f);
  });
  Mask front = mask(6, 612, 242, 626, SdTableFront);
  c.PaintFn(front, f, [&](float x, float y) {
    Rgba wood = Textured(Hex(0x2e2019), x * 0.2f, y, 8, 519, 0.3f);
    return Add(Scale(wood, 0.8f - 0.3f * Smooth(613, 625, y)), Hex(0xff8a3a), 0.25f * fire(x, y));
  });
}

// The chimney breast over the hearth: a plastered stack standing out from
// the wall up to the beam, flaring into a canopy that ends on a wooden
// mantel. It stands left of the vanishing point, so its right-hand sides
// show, turned away from the fire and in shade; soot climbs from the
// canopy's mouth, the fire lights its lip from below.
float SdStack(float x, float y) { return paint::SdBox(x, y, 415, 160, 55, 124); }
float SdCanopy(float x, float y) { return paint::SdPolygon(x, y, {{358, 282}, {472, 282}, {526, 352}, {304, 352}}); }
float SdHoodSides(float x, float y) {
  float stack = paint::SdPolygon(x, y, {{470, 36}, {479, 36}, {479, 282}, {470, 282}});
  float canopy = paint::SdPolygon(x, y, {{472, 282}, {479, 282}, {533, 350}, {526, 352}});
  return std::min(stack, canopy);
}
float SdMantel(float x, float y) { return paint::SdBox(x, y, 418, 359, 124, 7, 1.5f); }

void PaintHood(Canvas& c, const Frame& f) {
  const int w = c.Width(), h = c.Height();
  auto mask = [&](float l, float t, float r, float b, float (*sdf)(float, float)) {
    Mask m(w, h);
    paint::FillShape(m, f, l, t, r, b, sdf);
    return m;
  };
  auto fire = [](float x, float y) { return std::exp(-std::hypot((x - 412) / 110, (y - 420) / 70)); };
  // Its shadow on the wall to the right, away from the fire.
  Mask shadow =
      mask(470, 36, 548, 372, [](float x, float y) { return std::min(SdHoodSides(x - 8, y), SdMantel(x - 6, y - 4)); });
  paint::Blur(shadow, 5 / f.Pixel());
  c.Paint(shadow, Hex(0x07060c), 0.55f);
  auto plaster = [](float x, float y) {
    Rgba p = Textured(Hex(0x3e3646), x, y, 22, 541, 0.25f);
    // Hairline cracks and patches where the plaster has fallen.
    float crack = Smooth(0.02f, 0.0f, std::fabs(paint::Fbm(x / 30, y / 30, 4, 542) - 0.5f));
    float patch = Smooth(0.66f, 0.7f, paint::Fbm(x / 26, y / 26, 3, 543));
    p = Mix(p, Wall(x, y), 0.6f * patch);
    return Scale(p, 1 - 0.2f * crack);
  };
  Mask front = mask(300, 30, 530, 356, [](float x, float y) { return std::min(SdStack(x, y), SdCanopy(x, y)); });
  c.PaintFn(front, f, [&](float x, float y) {
    Rgba p = plaster(x, y);
    // Soot rising from the canopy's mouth in tongues, thinning upwards.
    float soot = Smooth(170, 340, y) * (0.5f + 0.5f * paint::Fbm(x / 14, y / 40, 3, 544));
    p = Mix(p, Hex(0x0b090e), 0.85f * soot);
    // The canopy slopes out and down: its lower part faces the fire more.
    float slope = SdCanopy(x, y) < 0 ? Smooth(282, 352, y) : 0;
    p = Scale(p, 0.75f + 0.25f * (x < 415 ? 1.0f : 1 - (x - 415) / 120) + 0.2f * slope);
    return Add(p, Hex(0xff7a2a), 0.5f * fire(x, y) * (0.3f + 0.7f * slope));
  });
  Mask sides = mask(468, 30, 540, 356, SdHoodSides);
  c.PaintFn(sides, f, [&](float x, float y) {
    return Scale(Mix(plaster(x, y), Hex(0x0b090e), 0.5f * Smooth(150, 345, y)), 0.45f);
  });
  // The mantel: a beam across the canopy's mouth, lit from the fire below.
  Mask mantel = mask(292, 350, 544, 368, SdMantel);
  c.PaintFn(mantel, f, [&](float x, float y) {
    Rgba wood = Textured(Hex(0x3a271d), x * 0.25f, y * 2, 8, 545, 0.35f);
    float under = Smooth(356, 366, y);
    wood = Scale(wood, 0.7f + 0.3f * std::sin((y - 352) * 0.9f + 2 * paint::Fbm(x / 40, y, 2, 546)) * 0.3f);
    return Add(wood, Hex(0xff8a3a), (0.15f + 0.6f * under) * fire(x, y + 40));
  });
  Mask mantelEdge = RimLight(mantel, 0, 1, 1.2f / f.Pixel());
  c.AddLight(mantelEdge, Hex(0xffa050), 0.35f);
}

void PaintRoom(Canvas& c, const Frame& f) {
  // Night sky behind the windows, with the moon in the right-hand one.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    Rgba sky = Mix(Hex(0x0c1030), Hex(0x2a3868), Smooth(60, 300, y));
    float d = std::hypot(x - 690, y - 128);
    sky = Add(sky, kMoonGlow, 0.35f * std::exp(-d / 50));
    // The same storm outside: stars in the gaps, the moon through a veil.
    StormCloud storm = StormSky(x, y, 690, 128, 330, 503);
    sky = Add(sky, Hex(0xe8ecff), Stars(x, y, 0.12f, 503) * Smooth(0.12f, 0.0f, storm.cover));
    Rgba moon = Mix(kMoon, Hex(0xb9bfd6), Smooth(0.45f, 0.75f, Fbm(x / 6, y / 6, 3, 504)) * 0.5f);
    sky = Mix(sky, moon, paint::Coverage(d - 17, f.Pixel()));
    sky = Mix(sky, storm.colour, storm.cover * 0.9f);
    // Walls, floor, ceiling beams.
    Rgba wall = Wall(x, y);
    float warm = std::exp(-std::hypot((x - 412) / 260, (y - 520) / 200));
    wall = Add(Scale(wall, 0.55f + 0.5f * warm), Hex(0xff8a3a), 0.28f * warm * warm);
    wall = Scale(wall, 1 - 0.55f * Smooth(0.3f, 1.0f, std::hypot((x - 420) / 620, (y - 420) / 520)));
    if (y > 604) {  // floor boards
      float fy = (y - 604) / 164;
      // Boards running away from the viewer, in the camera's perspective:
      // their seams meet at the vanishing point, their ends are staggered.
      ground::Spot g = ground::At(x, y);
      float foot = f.Pixel() / g.scale;
      float across = g.x / 0.42f, plank = std::floor(across);
      float seamX = Smooth(std::max(0.03f, foot / 0.42f * 1.5f), 0.0f, std::min(across - plank, plank + 1 - across));
      float along = g.z / 2.2f + paint::Hash2(static_cast<int>(plank), 0, 506) * 3;
      float seamZ = Smooth(std::max(0.01f, foot / 2.2f * 1.5f), 0.0f, std::fabs(along - std::round(along)));
      float tone = paint::Hash2(static_cast<int>(plank), static_cast<int>(std::floor(along + 0.5f)), 505);
      float grain = paint::ValueNoise(g.x * 30, g.z * 1.5f, 515);
      Rgba wood = Mix(Hex(0x2a1d1c), Hex(0x33241e), tone);
      wood = Scale(wood, (0.8f + 0.2f * grain) * (1 - 0.6f * std::max(seamX, seamZ)));
      float glow = std::exp(-std::hypot((x - 412) / 220, (y - 600) / 90));
      wall = Add(Scale(wood, 0.6f + 0.4f * glow), Hex(0xff7a2a), 0.35f * glow);
      wall = Scale(wall, 1 - 0.5f * Smooth(0.2f, 1.0f, std::fabs(x - 412) / 600 + fy * 0.3f));
    }
    p = Mix(wall, sky, WindowOpen(x, y, f.Pixel()));
  });
  // Window frames (deep stone reveals) and sill light.
  Mask frames(c.Width(), c.Height());
  paint::FillShape(frames, f, 40, 60, 750, 310, [](float x, float y) {
    float a = std::fabs(SdWindowA(x, y) - 4) - 5, b = std::fabs(SdWindowB(x, y) - 4) - 5;
    return std::min({a, b, SdMullions(x, y)});
  });
  PaintSolid(c, f, frames, Hex(0x3a3450), 10, 506, 0.3f, -0.9f, 0.4f, 2);
  // Ceiling beam and the chimney hood over the hearth.
  Mask wood(c.Width(), c.Height());
  // The ceiling beam runs the room's whole width, however much of it is painted.
  const float roomLeft = std::min(0.0f, f.X(0)) - 10, roomRight = std::max(1024.0f, f.X(c.Width() - 1)) + 10;
  paint::FillShape(wood, f, roomLeft, 0, roomRight, 40, [&](float x, float y) {
    return paint::SdBox(x, y, (roomLeft + roomRight) / 2, 14, (roomRight - roomLeft) / 2, 22);
  });
  paint::FillShape(wood, f, 360, 200, 460, 230, [](float x, float y) { return paint::SdBox(x, y, 410, 218, 50, 6); });
  paint::FillShape(wood, f, 740, 340, 1024, 360, [](float x, float y) { return paint::SdBox(x, y, 900, 350, 170, 6); });
  paint::FillShape(wood, f, 800, 540, 1024, 600, [](float x, float y) {
    return std::min(paint::SdBox(x, y, 920, 552, 120, 8),
                    std::min(paint::SdBox(x, y, 830, 660, 6, 110), paint::SdBox(x, y, 1010, 660, 6, 110)));
  });
  // Brackets under the upper shelf, and the boards' shadows on the wall under them.
  paint::FillShape(wood, f, 750, 354, 1010, 384, [](float x, float y) {
    auto bracket = [&](float bx) { return paint::SdPolygon(x, y, {{bx - 4, 355}, {bx + 4, 355}, {bx + 4, 382}}); };
    return std::min(bracket(768), bracket(1000));
  });
  Mask boardShadow(c.Width(), c.Height());
  paint::FillShape(boardShadow, f, 730, 350, 1030, 372,
                   [](float x, float y) { return paint::SdBox(x, y, 906, 360, 170, 5); });
  paint::FillShape(boardShadow, f, 800, 552, 1030, 574,
                   [](float x, float y) { return paint::SdBox(x, y, 926, 563, 120, 6); });
  paint::Blur(boardShadow, 4 / f.Pixel());
  c.Paint(boardShadow, Hex(0x06050a), 0.6f);
  c.PaintFn(wood, f, [](float x, float y) { return Textured(Hex(0x2b1e1a), x * 0.3f, y * 3, 10, 507, 0.35f); });
  // The boards' tops, seen from above, catch the light.
  Mask boardTops(c.Width(), c.Height());
  paint::FillShape(boardTops, f, 730, 340, 1030, 350,
                   [](float x, float y) { return paint::SdBox(x, y, 900, 345.5f, 170, 1.6f); });
  paint::FillShape(boardTops, f, 800, 540, 1030, 550,
                   [](float x, float y) { return paint::SdBox(x, y, 920, 545.5f, 120, 1.8f); });
  c.PaintFn(boardTops, f, [](float x, float y) {
    return Add(Textured(Hex(0x4a3526), x * 0.3f, y, 10, 520, 0.3f), Hex(0xff9a50), 0.12f);
  });
  PaintHood(c, f);
  // A soot hole in the chimney breast (something lives in it).
  Mask niche(c.Width(), c.Height());
  paint::FillShape(niche, f, 380, 180, 436, 228, [](float x, float y) {
    return std::min(paint::SdBox(x, y, 408, 214, 24, 10), paint::SdEllipse(x, y, 408, 204, 24, 16));
  });
  Mask nicheRim = niche;
  paint::Blur(nicheRim, 3 / f.Pixel());
  c.PaintFn(
      nicheRim, f, [](float, float) { return Hex(0x3a3048); }, 0.8f);
  c.PaintFn(niche, f, [](float x, float y) { return Textured(Hex(0x07060a), x, y, 6, 514, 0.3f); });
  // Hearth arch behind the cauldron: a sooty opening glowing from the fire,
  // lined with firebricks; seen from the right, its left jamb shows running
  // back to the rear wall, facing the fire.
  auto sdHearth = [](float x, float y) {
    return std::min(paint::SdBox(x, y, 415, 520, 90, 80), paint::SdEllipse(x, y, 415, 440, 90, 60));
  };
  Mask hearth(c.Width(), c.Height());
  paint::FillShape(hearth, f, 320, 360, 510, 600, sdHearth);
  c.PaintFn(hearth, f, [&](float x, float y) {
    float glow = std::exp(-std::hypot((x - 412) / 70, (y - 560) / 50));
    float jamb = Smooth(-1, 1, sdHearth(x - 16, y)) * Smooth(420, 380, x);  // within the jamb's depth of the left edge
    float row = std::floor((y - 380) / 11), bx = std::fmod(x + std::fmod(row, 2.0f) * 12 + 240, 24.0f),
          by = std::fmod(y - 380 + 110, 11.0f);
    float mortar = jamb > 0.5f
                       ? Smooth(1.2f, 0.0f, by)
                       : std::max(Smooth(1.2f, 0.0f, std::min(bx, 24 - bx)), Smooth(1.2f, 0.0f, std::min(by, 11 - by)));
    Rgba brick = Textured(Hex(0x2a1814), x, y, 6, 509, 0.35f);
    brick = Scale(brick, (1 - 0.6f * mortar) * (1 - 0.7f * Smooth(560, 400, y)));  // soot gathers up the flue
    brick = Add(brick, Hex(0xff6a1a), 0.85f * glow * (1 + 0.6f * jamb));
    return Mix(Scale(brick, 0.55f), brick, 0.4f + 0.6f * jamb);
  });
  // Jars standing on the shelves, only where there is board under them,
  // each with a dark line where it stands and its shadow thrown on the wall
  // away from the hearth.
  struct Shelf {
    float top, left, right;
  };
  const Shelf shelves[] = {{344, 736, 1064}, {544, 806, 1036}};
  paint::Random rng(510);
  Mask jars(c.Width(), c.Height()), jarShadow(c.Width(), c.Height());
  for (const Shelf& shelf : shelves)
    for (float x = shelf.left + 12; x < shelf.right - 8; x += rng.Range(18, 30)) {
      float hw = rng.Range(5, 10), hh = rng.Range(12, 26);
      int kind = rng.Int(0, 2);
      if (x - hw < shelf.left + 2) continue;
      // Room for the lanterns standing on the boards.
      bool lantern = false;
      for (const auto& q : kLanterns)
        lantern = lantern || (x + hw > q[0] - 2 && x - hw < q[2] + 2 && std::fabs(q[3] - shelf.top) < 12);
      if (lantern) continue;
      float base = shelf.top + 1;
      auto jar = [=](float px, float py) {
        if (kind == 0)
          return std::min(paint::SdBox(px, py, x, base - hh, hw, hh, 3),
                          paint::SdBox(px, py, x, base - hh * 2 - 3, hw * 0.4f, 4));
        if (kind == 1)
          return std::min(paint::SdCircle(px, py, x, base - hw - 1, hw + 1),
                          paint::SdBox(px, py, x, base - hw * 2 - 6, 2.5f, 6));
        return paint::SdBox(px, py, x, base - hh * 0.6f, hw * 1.1f, hh * 0.6f, 2);
      };
      paint::FillShape(jars, f, x - hw - 4, base - hh * 2 - 8, x + hw + 4, base, jar);
      // The hearth is low on the left: shadows fall up and to the right.
      paint::FillShape(jarShadow, f, x - hw, base - hh * 2 - 14, x + hw + 14, base,
                       [=](float px, float py) { return jar(px - 7 + (base - py) * -0.1f, py + 3); });
      paint::FillShape(jarShadow, f, x - hw - 2, base - 3, x + hw + 6, base + 1,
                       [=](float px, float py) { return paint::SdEllipse(px, py, x + 2, base - 0.5f, hw + 3, 1.6f); });
    }
  paint::Blur(jarShadow, 2.5f / f.Pixel());
  c.Paint(jarShadow, Hex(0x07060c), 0.65f);
  c.PaintFn(jars, f, [](float x, float y) {
    float tint = paint::Hash2(static_cast<int>(x / 14), static_cast<int>(y / 60), 511);
    Rgba glass = tint < 0.33f ? Hex(0x2a4a3a) : (tint < 0.66f ? Hex(0x4a2a4a) : Hex(0x3a3a2a));
    return Textured(glass, x, y, 6, 512, 0.3f);
  });
  Mask jarRim = RimLight(jars, -0.9f, -0.2f, 1.5f / f.Pixel());
  c.AddLight(jarRim, Hex(0xffa050), 0.35f);
  // Chain of the hanging cage.
  Mask chain(c.Width(), c.Height());
  for (float y = 36; y < 250; y += 9)
    paint::FillShape(chain, f, 300, y - 6, 312, y + 6, [=](float px, float py) {
      return std::fabs(paint::SdEllipse(px, py, 306, y, 2.8f, 5.2f)) - 1.1f;
    });
  c.Paint(chain, Hex(0x171420));
  PaintFurniture(c, f);
  // The eyes' hiding places stay dark: the gap under the barrel, the low corner, the shelf recess.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float k = 0;
    k = std::max(k, std::exp(-std::hypot((x - 284) / 26, (y - 572) / 16)));
    k = std::max(k, std::exp(-std::hypot((x - 115) / 60, (y - 705) / 40)));
    k = std::max(k, std::exp(-std::hypot((x - 512) / 22, (y - 558) / 16)));
    p = Scale(p, 1 - 0.85f * k);
  });
  // Each lantern's light on the wall round it and in a pool on what it stands on.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float k = 0;
    for (const auto& q : kLanterns) {
      float cx = (q[0] + q[2]) / 2, cy = (q[1] + q[3]) / 2, size = q[2] - q[0];
      float wall = std::exp(-std::hypot(x - cx, y - cy) / (0.9f * size));
      float foot = q[1] + 0.92f * (q[3] - q[1]);  // where its body meets the board
      float pool =
          std::exp(-std::hypot((x - cx) / (1.3f * size), (y - foot) / (0.16f * size))) * Smooth(foot - 6, foot, y);
      k += 0.3f * wall + 0.55f * pool;
    }
    p = Add(p, Hex(0xff9a40), k * 0.6f);
  });
  // The lanterns, unlit (their light is added by the program through their faces).
  for (const auto& q : kLanterns) {
    // Each lantern catches the hearth's light from its own side.
    float dx = 412 - (q[0] + q[2]) / 2, dy = 545 - (q[1] + q[3]) / 2, l = std::hypot(dx, dy);
    PaintLantern(c, f, q, 0.15f, 0.25f, dx / l, dy / l);
  }
}

// The witch's robe under her swaying head (a sprite of its own), modelled
// in relief and lit as the head is: the fire on her left, the moon behind.
// Her sleeve reaches to the cauldron and a bony green hand holds the ladle.
struct RobeParts {
  float cloak, sleeve, hand, ladle;
};

RobeParts RobeAt(float x, float y) {
  RobeParts p;
  p.cloak =
      paint::SdPolygon(x, y, {{538, 442}, {600, 436}, {640, 520}, {690, 780}, {520, 780}, {530, 560}, {512, 500}});
  p.cloak = std::min(p.cloak, paint::SdEllipse(x, y, 569, 446, 32, 10));  // round shoulders under the collar
  p.sleeve = paint::SMin(paint::SdTaper(x, y, {552, 468}, {514, 494}, 13, 11),
                         paint::SdTaper(x, y, {514, 494}, {486, 488}, 11, 12.5f), 3);
  p.sleeve = std::max(p.sleeve, 484 - x);  // the bell's open end
  float palm = paint::SdEllipse(x, y, 479, 486, 5, 4.5f);
  float fingers = std::min({paint::SdTaper(x, y, {476, 482}, {471, 479}, 1.5f, 1.2f),
                            paint::SdTaper(x, y, {471, 479}, {470, 484}, 1.2f, 1.0f),
                            paint::SdTaper(x, y, {476, 486}, {470, 485}, 1.5f, 1.2f),
                            paint::SdTaper(x, y, {470, 485}, {470, 489}, 1.2f, 0.9f),
                            paint::SdTaper(x, y, {477, 490}, {472, 491}, 1.4f, 1.1f),
                            paint::SdTaper(x, y, {478, 481}, {474, 477}, 1.3f, 1.0f)});
  p.hand = paint::SMin(palm, fingers, 1);
  p.ladle = paint::SdTaper(x, y, {488, 481}, {406, 452}, 1.8f, 1.5f);
  return p;
}

paint::ReliefSample RobeRelief(float x, float y) {
  using paint::Bulge;
  RobeParts p = RobeAt(x, y);
  float h = 0;
  if (p.cloak < 1) {
    // Folds hang from the shoulders, deeper and wider apart towards the floor.
    float u = (x - 585) / (1 + 0.006f * (y - 440));
    float wave = std::sin(u / 4.5f + 2.5f * paint::Fbm(x / 40, y / 80, 2, 524));
    h = Bulge(p.cloak, 30) + 6 * (1 - std::fabs(wave)) * Smooth(455, 540, y);
  }
  if (p.sleeve < 1) {
    float wrinkles = 1.5f * std::sin((x + 0.6f * y) / 4 + 2 * paint::Fbm(x / 12, y / 12, 2, 525));
    h = std::max(h, 26 + Bulge(p.sleeve, 9) + wrinkles * Smooth(0, -5, p.sleeve));
  }
  if (p.hand < 1) h = std::max(h, 34 + Bulge(p.hand, 2));
  if (p.ladle < 1) h = std::max(h, 37 + Bulge(p.ladle, 1.5f));
  return {std::min({p.cloak, p.sleeve, p.hand, p.ladle}), h};
}

void PaintWitchBody(Canvas& c, const Frame& f) {
  PaintLocal(c, f, 400, 420, 700, 768, [](Canvas& piece, const Frame& local) {
    const int w = piece.Width(), h = piece.Height();
    paint::Relief r = paint::Sculpt(w, h, local, RobeRelief, 12, 8);
    const paint::Rig rig = KitchenFireRig(Hex(0xf09a60));
    piece.PaintFn(r.cover, local, [&](float x, float y) {
      int i = local.Column(x, w), j = local.Row(y, h);
      RobeParts p = RobeAt(x, y);
      paint::Vec3 n = r.Normal(i, j);
      float open = r.open.At(i, j);
      Rgba col;
      if (p.ladle < 0 && p.hand > 0) {
        col = rig.Light(n, Textured(Hex(0x5a4030), x * 0.3f, y * 3, 6, 523, 0.3f), open, 0.1f);
        col = Add(col, Hex(0xffd0a0), 0.2f * paint::Specular(n, rig.key, 18));
      } else if (p.hand < 0) {
        Rgba skin = Textured(Hex(0x6a9a48), x, y, 3, 526, 0.2f);
        col = rig.Light(n, skin, open, 0.4f);
        col = Add(col, Hex(0xd08a30), 0.35f * Clamp01(paint::Diffuse(n, rig.key, 0.6f) - paint::Diffuse(n, rig.key)));
      } else {
        Rgba cloth = Textured(Hex(0x1e1836), x, y, 10, 521, 0.3f);
        cloth = Scale(cloth, 0.85f + 0.3f * paint::Fbm(x / 3, y / 24, 4, 522));  // the weave, drawn down
        col = rig.Light(n, cloth, open, 0.2f);
        col = Scale(col, 1 - 0.45f * Smooth(540, 768, y));  // the floor's dark
      }
      return col;
    });
  });
}

void PaintCauldron(Canvas& c, const Frame& f) {
  MeshData mesh = BuildCauldron();
  GeometryBuffer g = RasterizeMesh(mesh, kCauldronX, kCauldronY, kCauldronZ, f, c.Width(), c.Height());
  // Tripod legs first, behind the pot.
  Mask legs(c.Width(), c.Height());
  Projected foot = ProjectToLayout(kCauldronX, kCauldronY - 0.9f, kCauldronZ);
  for (float dx : {-52.0f, 0.0f, 50.0f})
    paint::StrokePath(legs, f, {{foot.x + dx * 0.6f, foot.y - 20}, {foot.x + dx, foot.y + 40}}, 4, 3);
  c.Paint(legs, Hex(0x121016));
  c.PaintFn(g.coverage, f, [&](float x, float y) {
    int i = f.Column(x, g.width), j = f.Row(y, g.height);
    const GeometryPixel* p = &g.At(i, j);
    // Edge pixels outside the mesh borrow a neighbour's geometry.
    for (int k = 1; !p->hit && k < 3; ++k) {
      if (i + k < g.width && g.At(i + k, j).hit)
        p = &g.At(i + k, j);
      else if (i >= k && g.At(i - k, j).hit)
        p = &g.At(i - k, j);
      else if (j + k < g.height && g.At(i, j + k).hit)
        p = &g.At(i, j + k);
      else if (j >= k && g.At(i, j - k).hit)
        p = &g.At(i, j - k);
    }
    if (p->ny > 0.98f && p->y > 0.3f) {  // the brew
      float bubbles = Smooth(0.6f, 0.8f, Fbm(x / 3, y / 2, 3, 531));
      return Add(Mix(Hex(0x3fa04a), Hex(0x9dff7a), bubbles), Hex(0xd0ffb0), 0.3f * bubbles);
    }
    // Iron: fire from below, a cold window light from the upper left, the brew's glow on the lip.
    float fx = kCauldronX - (p->x + kCauldronX), fy = -1.5f - (p->y + kCauldronY), fz = 0 - p->z;
    float fl = std::sqrt(fx * fx + fy * fy + fz * fz);
    float fire = std::max(0.0f, (p->nx * fx + p->ny * fy + p->nz * fz) / fl);
    float cold = std::max(0.0f, -0.6f * p->nx + 0.5f * p->ny - 0.6f * p->nz);
    Rgba iron = Textured(Hex(0x1c1a22), x, y, 6, 532, 0.35f);
    iron = Add(iron, Hex(0xff6a1a), 0.9f * fire * fire);
    iron = Add(iron, Hex(0x5a6a9a), 0.35f * cold * cold * cold);
    iron = Add(iron, Hex(0x7aff8a), 0.25f * Smooth(0.25f, 0.46f, p->y) * Smooth(0.2f, 0.9f, p->ny));
    // The fire's rim round the belly's silhouette, strongest low down.
    float edge = 1 - std::fabs(p->nz);
    iron = Add(iron, Hex(0xffa050), 0.8f * edge * edge * edge * Clamp01(0.4f - p->ny));
    return iron;
  });
}

void PaintBackground(Canvas& c, const Frame& f) {
  PaintRoom(c, f);
  PaintKitchenSides(c, f);
  PaintWitchBody(c, f);
  PaintCauldron(c, f);
  FinishStage(c, f, 0.4f, 0.5f, 540);
}
const StagePainting kBackground{"Scene02/bg.jpg", PaintBackground, 2048, 1536, 0, 768};
Bytes MakeBackground() { return EncodeJpeg(PaintStage(kBackground, false), 95); }
Bytes MakeWideBackground() { return EncodeJpeg(PaintStage(kBackground, true), 95); }

void PaintCloudMask(Canvas& c, const Frame& f) {
  c.Shade(f, [&](float x, float y, Rgba& p) { p = {1, 1, 1, WindowOpen(x, y, f.Pixel())}; });
}
const StagePainting kCloudMask{"Scene02/clouds_bg.dds", PaintCloudMask, 512, 256, 0, 512};
Bytes MakeCloudMask() { return EncodeDds(PaintStage(kCloudMask, false)); }
Bytes MakeWideCloudMask() { return EncodeDds(PaintWideTexture(kCloudMask)); }

Bytes MakeEye() {
  const int w = 64, h = 64;
  Frame f = Frame::Of(w, h, -20, -15, 20, 15);
  Canvas c(w, h);
  Mask eye(w, h);
  paint::FillShape(eye, f, -20, -15, 20, 15, [](float x, float y) {
    return std::max(paint::SdCircle(x, y, 0, 5, 9), paint::SdCircle(x, y, 0, -5, 9));
  });
  c.PaintFn(
      paint::Glow(eye, 6), f, [](float, float) { return Hex(0xc8ff40); }, 0.7f);
  c.PaintFn(eye, f, [](float x, float y) { return Mix(Hex(0xfff27a), Hex(0x9adf20), Smooth(0, 5, std::hypot(x, y))); });
  Mask slit(w, h);
  paint::FillShape(slit, f, -3, -6, 3, 6, [](float x, float y) { return paint::SdEllipse(x, y, 0, 0, 1.2f, 3.6f); });
  c.Paint(slit, Hex(0x101008));
  return EncodeDds(c);
}

Bytes MakeFireplace() {
  // The fire bed under the cauldron: crossed logs, embers, low flames.
  const int w = 512, h = 256;
  Frame f = Frame::Of(w, h, 337, 512, 492, 576);
  Canvas c(w, h);
  Mask stones(w, h), logs(w, h);
  paint::FillShape(stones, f, 337, 550, 492, 576, [](float x, float y) {
    float s = 1e9f;
    for (int k = 0; k < 9; ++k) s = std::min(s, paint::SdEllipse(x, y, 344 + k * 17.5f, 568 - (k % 2) * 2.0f, 10, 7));
    return s;
  });
  paint::StrokePath(logs, f, {{352, 566}, {420, 548}, {470, 540}}, 6, 5);
  paint::StrokePath(logs, f, {{476, 566}, {410, 548}, {360, 542}}, 6, 5);
  paint::StrokePath(logs, f, {{380, 560}, {450, 556}}, 5, 5);
  Mask flames(w, h);
  paint::Random rng(561);
  for (int k = 0; k < 14; ++k) {
    float x = rng.Range(362, 468), top = rng.Range(520, 538);
    paint::StrokePath(flames, f, {{x, 556}, {x + rng.Range(-4, 4), (556 + top) / 2}, {x + rng.Range(-5, 5), top}}, 6,
                      0.5f);
  }
  paint::Blur(flames, 3);
  c.PaintFn(
      flames, f,
      [](float x, float y) {
        (void)x;
        return Mix(Hex(0xff5a10), Hex(0xffe070), Smooth(530, 556, y));
      },
      0.9f);
  c.PaintFn(logs, f, [](float x, float y) {
    float ember = Smooth(0.55f, 0.8f, Fbm(x / 4, y / 4, 3, 562));
    return Add(Textured(Hex(0x201410), x, y, 5, 563, 0.3f), Hex(0xff5010), ember * 0.9f);
  });
  c.PaintFn(stones, f, [](float x, float y) {
    float warm = Smooth(576, 556, y);
    return Add(Textured(Hex(0x2a2430), x, y, 5, 564, 0.3f), Hex(0xff7a2a), 0.4f * warm);
  });
  return EncodeDds(c);
}

Bytes MakeSteam() {
  // Vertical wisps; wraps so it can scroll upwards forever. Colour comes from the program.
  const int w = 256, h = 256;
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float warp = FbmTiled(u * 3, v * 2, 3, 2, 3, 571);
      float n = FbmTiled(u * 4 + warp * 1.2f, v * 2, 4, 2, 4, 572);
      float sides = Smooth(0.0f, 0.3f, u) * Smooth(1.0f, 0.7f, u);
      c.At(i, j) = {1, 1, 1, Smooth(0.4f, 0.75f, n) * sides};
    }
  return EncodeDds(c);
}

Bytes MakeFire() {
  // One flame tongue for the particle triangles (corners at uv (0,1), (0.5,0), (1,1)); black shows nothing.
  const int w = 64, h = 64;
  Canvas c(w, h, {0, 0, 0, 1});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float half = 0.5f * v;  // the triangle's half width at this height
      float d = std::fabs(u - 0.5f) / std::max(half, 1e-3f);
      float k = Smooth(1.0f, 0.2f, d) * Smooth(0.0f, 0.6f, v);
      Rgba col = Mix(Hex(0xff4a08), Hex(0xfff0a0), Smooth(0.3f, 0.0f, d) * Smooth(0.3f, 0.9f, v));
      c.At(i, j) = {col.r * k, col.g * k, col.b * k, 1};
    }
  return EncodeDds(c);
}

Bytes MakeLanternLight() {
  // The flicker seen through a lantern's face: a quarter of its width slides through.
  const int w = 512, h = 512;
  Canvas c(w, h, {0, 0, 0, 1});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float n = FbmTiled(u * 8, v * 8, 8, 8, 5, 581);
      float k = Smooth(0.25f, 0.8f, n);
      Rgba col = Mix(Hex(0x8a2a04), Hex(0xffe890), k);
      c.At(i, j) = {col.r * (0.4f + 0.6f * k), col.g * (0.4f + 0.6f * k), col.b * (0.4f + 0.6f * k), 1};
    }
  return EncodeJpeg(c, 92);
}

Bytes MakeLanternShape() {
  const int w = 128, h = 128;
  Frame f = Frame::Of(w, h, 0, 0, 1, 1);
  Canvas c(w, h, {1, 1, 1, 0});
  Mask face(w, h);
  paint::FillShape(face, f, 0, 0, 1, 1, [](float u, float v) { return SdLanternFace(u, v); });
  Mask glow = paint::Glow(face, 3);
  for (size_t k = 0; k < face.Data().size(); ++k) c.Data()[k].a = std::max(face.Data()[k], glow.Data()[k] * 0.5f);
  return EncodeDds(c);
}

Bytes MakeLanternFlash() {
  const int w = 128, h = 128;
  Frame f = Frame::Of(w, h, 0, 0, 1, 1);
  Canvas c(w, h);
  Mask halo(w, h);
  paint::FillShape(halo, f, 0, 0, 1, 1, [](float u, float v) { return SdLanternBody(u, v); });
  paint::Blur(halo, 10);
  c.Paint(halo, Hex(0xffb040), 0.6f);
  const float unit[4] = {0, 0, 1, 1};
  PaintLantern(c, f, unit, 1.0f, 1.0f, -0.8f, 0.1f);
  return EncodeDds(c);
}

Bytes MakeFireGlow() {
  // Warm light thrown by the fire over the room (added to it); black where none falls.
  const int w = 1024, h = 1024;
  Frame f = Frame::Of(w, h, 205, 222, 772, 643);
  Canvas c(w, h, {0, 0, 0, 1});
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float d = std::hypot((x - 412) / 1.2f, y - 545);
    float k = std::exp(-d / 95) * 0.55f + std::exp(-d / 30) * 0.25f;
    k *= 0.8f + 0.2f * Fbm(x / 40, y / 40, 3, 591);
    // Fade to black before the quad's edges.
    k *= Smooth(205, 260, x) * Smooth(772, 717, x) * Smooth(222, 280, y) * Smooth(643, 600, y);
    Rgba col = Mix(Hex(0xff5a10), Hex(0xffc060), Smooth(0.1f, 0.6f, k));
    p = {col.r * k, col.g * k, col.b * k, 1};
  });
  return EncodeJpeg(c, 92);
}

}  // namespace

ARTGEN_SLOW_ASSET("Scene02/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene02/bg_wide.jpg", MakeWideBackground);
ARTGEN_STAGE(kBackground);
ARTGEN_ASSET("Scene02/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene02/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_STAGE(kCloudMask);
ARTGEN_ASSET("Scene02/eye.dds", MakeEye);
ARTGEN_ASSET("Scene02/fireplace.dds", MakeFireplace);
ARTGEN_ASSET("Scene02/steam.dds", MakeSteam);
ARTGEN_ASSET("Scene02/fire.dds", MakeFire);
ARTGEN_ASSET("Scene02/pumpkin_light.jpg", MakeLanternLight);
ARTGEN_ASSET("Scene02/pumpkin_a.dds", MakeLanternShape);
ARTGEN_ASSET("Scene02/pumpkin_flash.dds", MakeLanternFlash);
ARTGEN_ASSET("Scene02/bg_light.jpg", MakeFireGlow);

}  // namespace artgen
