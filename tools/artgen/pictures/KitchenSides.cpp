/*
 * Paints what a wider view of the kitchen shows on either side of the stage: dresser, herbs and
 * broom to the left, door, lantern, pans and cobweb to the right. PaintKitchenSides is the way in;
 * it warms the background already on the canvas, then runs the four painters. A painter builds
 * masks from signed distances in scene units, y growing downwards, and lays them on back to front,
 * so the order of its calls decides what covers what. Most surfaces take their colour through Lit,
 * which shares the two light positions with the flames and the wash on the wall. Scatter and
 * texture come from fixed seeds.
 */
#include "pictures/KitchenSides.h"

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {

// The two side lights: a candle on the dresser, a lantern by the door.
constexpr Vec2 kCandle{-200, 441}, kLantern{1352, 432};

// Two exponential falloffs added, each 1 at its own flame. The 1.2 on y squashes the pools: the
// candle's light drops to 1/e (0.37) at 75 units sideways but at 62.5 up or down.
float SideLight(float x, float y) {
  return std::exp(-std::hypot(x - kCandle.x, (y - kCandle.y) * 1.2f) / 75) +
         std::exp(-std::hypot(x - kLantern.x, (y - kLantern.y) * 1.2f) / 85);
}

// A surface of the given colour in the room's dim, warmed by the side lights.
Rgba Lit(Rgba base, float x, float y, float shade = 1) {
  // With shade 1, a point far from both lights keeps 0.55 of its base colour; at a flame k is
  // about 1, giving 1.75 of the base plus 0.35 of orange. shade scales both terms, so a recess
  // loses warmth along with brightness.
  float k = SideLight(x, y);
  return Add(Scale(base, shade * (0.55f + 1.2f * k)), Hex(0xff9a40), 0.35f * k * shade);
}

// Distances are negative inside a shape. Hence, in the functions passed here, min joins shapes,
// max intersects them, and fabs(d) - w leaves an outline 2w wide. l, t, r, b are scene bounds and
// should enclose the whole shape.
template <class Sdf>
Mask ShapeOf(const Canvas& c, const Frame& f, float l, float t, float r, float b, Sdf sdf) {
  Mask m(c.Width(), c.Height());
  paint::FillShape(m, f, l, t, r, b, sdf);
  return m;
}

Rgba Wood(float x, float y, float tone, std::uint32_t seed) {
  Rgba wood = Textured(Scale(Hex(0x3a281f), tone), x * 0.3f, y, 8, seed, 0.35f);
  return Scale(wood, 0.85f + 0.15f * std::sin(x * 0.7f + 3 * paint::Fbm(x / 40, y / 6, 2, seed + 1)));
}

// The dresser: an open hutch of two shelves on a cupboard, its right side
// showing (it stands left of the vanishing point).
float SdHutch(float x, float y) {
  // SdBox takes a centre and half sizes: the hutch spans y 292 to 470, where the cupboard's box
  // begins. The second box is the cornice, 8 units wider on each side.
  return std::min(paint::SdBox(x, y, -245, 381, 85, 89), paint::SdBox(x, y, -245, 290, 93, 6));
}
float SdCupboard(float x, float y) {
  return std::min(paint::SdBox(x, y, -245, 537, 95, 67), paint::SdBox(x, y, -245, 473, 101, 5));
}
// Both slabs start at the right edges of the fronts, x -160 and -150, and narrow slightly as they
// recede. Moving a front means moving these too.
float SdDresserSide(float x, float y) {
  return std::min(paint::SdPolygon(x, y, {{-160, 296}, {-153, 300}, {-153, 466}, {-160, 468}}),
                  paint::SdPolygon(x, y, {{-150, 478}, {-141, 482}, {-141, 600}, {-150, 604}}));
}

void PaintDresser(Canvas& c, const Frame& f) {
  // Its dark halo on the wall and floor.
  Mask shadow = ShapeOf(c, f, -360, 270, -120, 625, [](float x, float y) {
    // Sampling at x + 6 shifts the shape 6 units left. The extra low box spreads the dark along
    // the floor at the foot.
    return std::min({SdHutch(x + 6, y), SdCupboard(x + 6, y), paint::SdBox(x, y, -240, 610, 110, 8)});
  });
  // The blur works on the mask's pixels, so dividing by f.Pixel() keeps it 8 scene units wide at
  // any resolution.
  paint::Blur(shadow, 8 / f.Pixel());
  c.Paint(shadow, Hex(0x050408), 0.6f);
  Mask body =
      ShapeOf(c, f, -350, 280, -140, 606, [](float x, float y) { return std::min(SdHutch(x, y), SdCupboard(x, y)); });
  c.PaintFn(body, f, [](float x, float y) {
    float shade = paint::SdBox(x, y, -245, 384, 75, 78) < 0 ? 0.45f : 1.0f;  // the hutch's back, in shade
    // Testing shade < 1 confines the shelf edges to the opening, which alone has been darkened so
    // far.
    if (shade < 1 && std::min(std::fabs(y - 358), std::fabs(y - 414)) < 2.5f) shade = 1.2f;  // the shelves' front edges
    // fabs turns the two cupboard doors into distances from their outlines. Smooth with its edges
    // reversed then gives 1 within 0.6 units of the line and 0 beyond 1.8, a thin groove that
    // halves the brightness.
    float panel = std::min(std::fabs(paint::SdBox(x, y, -290, 540, 36, 48, 3)),
                           std::fabs(paint::SdBox(x, y, -200, 540, 36, 48, 3)));
    float groove = Smooth(1.8f, 0.6f, panel);
    if (paint::SdBox(x, y, -245, 473, 101, 5) < 0) shade = 1.3f;  // the worktop
    return Lit(Wood(x, y, 1.0f, 601), x, y, shade * (1 - 0.5f * groove));
  });
  Mask side = ShapeOf(c, f, -162, 294, -139, 606, SdDresserSide);
  c.PaintFn(side, f, [](float x, float y) { return Lit(Wood(x, y, 0.6f, 602), x, y, 0.7f); });
  // Plates standing on the upper shelf, jugs and jars on the lower one.
  Mask plates(c.Width(), c.Height()), rims(c.Width(), c.Height());
  // Centre 337 and half height 20 put the plates' feet at 357, just on the shelf at 358. Change
  // one and the others must follow.
  for (float px : {-298.0f, -256.0f, -214.0f}) {
    paint::FillShape(plates, f, px - 20, 316, px + 20, 358,
                     [=](float x, float y) { return paint::SdEllipse(x, y, px, 337, 18, 20); });
    paint::FillShape(rims, f, px - 20, 316, px + 20, 358,
                     [=](float x, float y) { return std::fabs(paint::SdEllipse(x, y, px, 337, 14, 16)) - 1.2f; });
  }
  c.PaintFn(plates, f, [](float x, float y) { return Lit(Textured(Hex(0x6a7088), x, y, 6, 603, 0.2f), x, y); });
  c.PaintFn(rims, f, [](float x, float y) { return Lit(Hex(0x3a4a78), x, y); });
  Mask jars(c.Width(), c.Height());
  // Each jar draws half width, half height, kind, then the step to the next. One more or one fewer
  // call changes all the jars after it.
  paint::Random rng(604);
  for (float jx = -312; jx < -180; jx += rng.Range(20, 30)) {
    float hw = rng.Range(6, 10), hh = rng.Range(12, 20);
    bool round = rng.Int(0, 1) == 1;
    // Both kinds stand on 414, the lower shelf: a round jug's centre is its radius above it, a
    // straight jar's is hh above it. The top bound leaves room for the neck or lid; with hh 20 the
    // lid ends at 369 and the bound is 364.
    paint::FillShape(jars, f, jx - hw - 2, 414 - 2 * hh - 10, jx + hw + 2, 414, [=](float x, float y) {
      if (round)
        return std::min(paint::SdCircle(x, y, jx, 414 - hw - 1, hw + 1),
                        paint::SdBox(x, y, jx, 414 - 2 * hw - 4, 2.5f, 4));
      return std::min(paint::SdBox(x, y, jx, 414 - hh, hw, hh, 3),
                      paint::SdBox(x, y, jx, 414 - 2 * hh - 2, hw * 0.45f, 3));
    });
  }
  c.PaintFn(jars, f, [](float x, float y) {
    // The jars share one mask, so the colour goes by 25-unit columns of x. floor matters as x is
    // negative here: -312 / 25 gives -13, where a bare cast would give -12.
    float tint = paint::Hash2(static_cast<int>(std::floor(x / 25)), 0, 605);
    return Lit(Textured(tint < 0.5f ? Hex(0x3a5a48) : Hex(0x5a3a30), x, y, 5, 606, 0.3f), x, y, 0.8f);
  });
  c.AddLight(RimLight(jars, 1, 0, 1.2f / f.Pixel()), Hex(0xffb060), 0.3f);
  // Knobs, and the candle in its holder on the worktop, burning.
  Mask iron = ShapeOf(c, f, -262, 460, -180, 548, [](float x, float y) {
    return std::min({paint::SdCircle(x, y, -252, 540, 3), paint::SdCircle(x, y, -238, 540, 3),
                     paint::SdEllipse(x, y, -200, 466, 9, 2.5f)});
  });
  c.Paint(iron, Hex(0x1a1618));
  Mask candle =
      ShapeOf(c, f, -205, 444, -195, 466, [](float x, float y) { return paint::SdBox(x, y, -200, 456, 3.5f, 10, 1); });
  c.PaintFn(candle, f, [](float x, float y) {
    return Mix(Hex(0xe8d8b0), Hex(0x8a7050), Smooth(-203, -197, x) * 0.6f + Smooth(446, 466, y) * 0.3f);
  });
  // The flame's centre is also the centre of the candle's light. Its lower tip, 446.5, just
  // overlaps the candle's top at 446, so kCandle and the candle's box have to move together.
  Mask flame = ShapeOf(c, f, -204, 432, -196, 446,
                       [](float x, float y) { return paint::SdEllipse(x, y, kCandle.x, kCandle.y, 2.4f, 5.5f); });
  // The glow goes on first so that the pale flame stays crisp over it.
  c.AddLight(paint::Glow(flame, 10 / f.Pixel()), Hex(0xffa040), 0.6f);
  c.Paint(flame, Hex(0xfff0b0));
}

// Herbs drying under the beam, and a broom leaning on the wall.
void PaintHerbsAndBroom(Canvas& c, const Frame& f) {
  Mask strings(c.Width(), c.Height()), herbs(c.Width(), c.Height());
  paint::Random rng(611);
  for (float hx : {-122.0f, -84.0f, -46.0f}) {
    float tie = rng.Range(70, 95);
    paint::StrokePath(strings, f, {{hx, 36}, {hx + 1, tie}}, 0.6f, 0.6f);
    // Stems bound at the top hang nearly straight, of uneven lengths, their
    // dry leaves drooping off them all the way down.
    paint::StrokePath(herbs, f, {{hx - 3, tie - 4}, {hx + 3, tie - 4}}, 2.2f, 2.2f);
    for (int k = 0; k < 12; ++k) {
      // The angle is measured from straight down, hence sin for x and cos for y: a = 0.2 and len =
      // 60 put the tip about 12 units aside and 59 below the tie.
      float a = rng.Range(-0.2f, 0.2f), len = rng.Range(34, 60);
      Vec2 tip{hx + std::sin(a) * len, tie + std::cos(a) * len};
      paint::StrokePath(
          herbs, f, {{hx + a * 6, tie - 6}, {(hx + tip.x) / 2 + rng.Range(-2, 2), (tie + tip.y) / 2}, tip}, 1.1f, 0.5f);
      for (float t = 0.25f; t < 1; t += 0.15f) {
        // Leaves start on the straight line from tie to tip, while the stem's middle point is
        // jittered by up to 2 units.
        Vec2 p{hx + (tip.x - hx) * t, tie + (tip.y - tie) * t};
        float side = rng.Range(-1, 1) > 0 ? 1.0f : -1.0f;
        paint::StrokePath(herbs, f, {p, {p.x + side * rng.Range(3, 6), p.y + rng.Range(3, 6)}}, 1.5f, 0.5f);
      }
    }
  }
  c.Paint(strings, Hex(0x2a2420));
  c.PaintFn(herbs, f, [](float x, float y) { return Lit(Textured(Hex(0x4a4a2a), x, y, 4, 612, 0.4f), x, y, 1.2f); });
  Mask handle(c.Width(), c.Height()), bristles(c.Width(), c.Height());
  paint::StrokePath(handle, f, {{-64, 372}, {-88, 566}}, 2.6f, 2.6f);
  // The head starts at y 560, above the handle's end at 566, and is painted later, so it hides the
  // joint.
  paint::FillShape(bristles, f, -110, 560, -66, 616, [](float x, float y) {
    return paint::SdPolygon(x, y, {{-96, 560}, {-82, 560}, {-70, 614}, {-108, 612}});
  });
  Mask straws(c.Width(), c.Height());
  for (int k = 0; k < 16; ++k) {
    // t runs from 0 to 1 over the 16 straws, fanning them from 12 units wide at the binding to 35
    // at the floor.
    float t = k / 15.0f;
    paint::StrokePath(straws, f, {{-95 + 12 * t, 566}, {-106 + 35 * t, 612}}, 0.7f, 0.5f);
  }
  Mask shadow = handle;
  paint::Blur(shadow, 4 / f.Pixel());
  c.Paint(shadow, Hex(0x050408), 0.5f);
  c.PaintFn(handle, f, [](float x, float y) { return Lit(Wood(x, y * 0.2f, 1.1f, 613), x, y); });
  c.PaintFn(bristles, f, [](float x, float y) { return Lit(Textured(Hex(0x5a4a2a), x, y, 3, 614, 0.3f), x, y, 0.8f); });
  c.Paint(straws, Hex(0x1e180e), 0.6f);
}

// The door out: planks in an arched stone frame, iron straps and a ring;
// its left reveal shows (it stands right of the vanishing point).
float SdDoor(float x, float y) {
  // The circle sits on the box's top edge, y 422, with the box's half width as radius, so the arch
  // meets the jambs without a step.
  return std::min(paint::SdBox(x, y, 1245, 514, 60, 92), paint::SdCircle(x, y, 1245, 422, 60));
}

void PaintDoor(Canvas& c, const Frame& f) {
  // Less than 12 units outside the door and not inside it: a band that follows the arch and stops
  // at the opening.
  Mask frame =
      ShapeOf(c, f, 1170, 350, 1320, 608, [](float x, float y) { return std::max(SdDoor(x, y) - 12, -SdDoor(x, y)); });
  c.PaintFn(frame, f, [](float x, float y) {
    // Stones are told apart by wedges of 0.2 radian about a point in the arch combined with
    // 30-unit courses of height; each pair hashes to one tint.
    float block =
        paint::Hash2(static_cast<int>(std::floor(std::atan2(y - 440, x - 1245) * 5)), static_cast<int>(y / 30), 621);
    return Lit(Textured(Mix(Hex(0x3a3548), Hex(0x4a4458), block), x, y, 10, 622, 0.3f), x, y);
  });
  Mask door = ShapeOf(c, f, 1180, 360, 1310, 606, SdDoor);
  c.PaintFn(door, f, [](float x, float y) {
    // Counted from the door's left edge at 1185, its 120 units make six planks. The distance to
    // the nearer plank edge darkens both sides of a joint alike.
    float plank = std::fmod(x - 1185, 20.0f);
    float seam = Smooth(1.5f, 0.0f, std::min(plank, 20 - plank));
    Rgba wood = Wood(x, y * 0.15f, 0.9f, 623);
    return Lit(Scale(wood, 1 - 0.6f * seam), x, y);
  });
  Mask reveal = ShapeOf(c, f, 1183, 380, 1196, 606, [](float x, float y) {
    return std::max(paint::SdPolygon(x, y, {{1185, 606}, {1185, 410}, {1195, 414}, {1195, 600}}), SdDoor(x, y));
  });
  c.PaintFn(reveal, f, [](float x, float y) { return Lit(Textured(Hex(0x201c28), x, y, 8, 624, 0.3f), x, y); });
  Mask iron = ShapeOf(c, f, 1185, 430, 1305, 590, [](float x, float y) {
    float straps = std::min(paint::SdBox(x, y, 1240, 458, 52, 4, 1.5f), paint::SdBox(x, y, 1240, 566, 52, 4, 1.5f));
    float ring = std::fabs(paint::SdCircle(x, y, 1284, 522, 7)) - 1.4f;
    float studs = std::min(paint::SdCircle(x, y, 1200, 458, 3), paint::SdCircle(x, y, 1200, 566, 3));
    // Intersecting with the door keeps the ironwork from spilling onto the stone frame.
    return std::max(std::min({straps, ring, studs}), SdDoor(x, y));
  });
  c.PaintFn(iron, f, [](float x, float y) { return Lit(Hex(0x16141a), x, y); });
  c.AddLight(RimLight(iron, 1, 0, 1 / f.Pixel()), Hex(0xffa050), 0.4f);
  // The lantern by the door on its iron bracket.
  Mask lantern = ShapeOf(c, f, 1325, 392, 1366, 450, [](float x, float y) {
    float bracket = std::min(paint::SdBox(x, y, 1338, 400, 14, 1.5f), paint::SdBox(x, y, 1327, 404, 1.5f, 10));
    // The cage is only an outline, leaving the flame visible through it.
    float cage = std::fabs(paint::SdBox(x, y, kLantern.x, kLantern.y, 9, 13, 1)) - 1.2f;
    float cap = paint::SdPolygon(x, y, {{1341, 419}, {1352, 408}, {1363, 419}});
    return std::min({bracket, cage, cap, paint::SdBox(x, y, 1352, 404, 1, 5)});
  });
  Mask flame = ShapeOf(c, f, 1345, 420, 1359, 444,
                       [](float x, float y) { return paint::SdEllipse(x, y, kLantern.x, kLantern.y + 2, 3, 6); });
  c.AddLight(paint::Glow(flame, 12 / f.Pixel()), Hex(0xffa040), 0.7f);
  c.Paint(flame, Hex(0xfff0b0));
  // Painted after the flame, unlike the candle, so that the bars stand in front of the light.
  c.Paint(lantern, Hex(0x121016));
}

// Pans hanging from a rail, and a cobweb in the top corner.
void PaintPansAndWeb(Canvas& c, const Frame& f) {
  Mask pans = ShapeOf(c, f, 1080, 224, 1180, 320, [](float x, float y) {
    float rail = paint::SdBox(x, y, 1130, 230, 48, 2.5f, 1);
    float hooks = std::min({paint::SdBox(x, y, 1098, 240, 1, 10), paint::SdBox(x, y, 1130, 240, 1, 10),
                            paint::SdBox(x, y, 1162, 248, 1, 18)});
    float pan = std::min(paint::SdCircle(x, y, 1098, 292, 17), paint::SdBox(x, y, 1098, 262, 2.5f, 14));
    float ladle = std::min(paint::SdEllipse(x, y, 1130, 300, 7, 5), paint::SdBox(x, y, 1130, 272, 1.5f, 28));
    // Cutting the ring at y 278 leaves its upper half, a bail rising from the pot's rim at that
    // height. Its top, about 264, meets the long hook, which ends at 266.
    float handle = std::max(std::fabs(paint::SdCircle(x, y, 1162, 278, 13)) - 1.3f, y - 278);
    float pot = std::min(paint::SdBox(x, y, 1162, 292, 13, 14, 4), handle);
    return std::min({rail, hooks, pan, ladle, pot});
  });
  Mask shadow = pans;
  paint::Blur(shadow, 5 / f.Pixel());
  c.Paint(shadow, Hex(0x050408), 0.45f);
  // Copper, dulled, catching the lantern down to the right.
  c.PaintFn(pans, f, [](float x, float y) { return Lit(Textured(Hex(0x5a3222), x, y, 5, 631, 0.3f), x, y, 1.2f); });
  // The direction points towards the light, right and down, as y grows downwards.
  c.AddLight(RimLight(pans, 0.6f, 0.8f, 2 / f.Pixel()), Hex(0xffa060), 0.6f);
  // The web: threads out of the corner, spiral rounds sagging between them.
  Mask web(c.Width(), c.Height());
  const Vec2 corner{1408, 36};
  const int spokes = 7;
  auto spoke = [&](int k, float r) {
    // Runs from a quarter turn, straight down, at k = 0 to a half turn, straight left, at k = 6,
    // in steps of 15 degrees. Multiplying by 0.5f first keeps the division in floating point.
    float a = 3.14159f * (0.5f + 0.5f * k / (spokes - 1));
    return Vec2{corner.x + std::cos(a) * r, corner.y + std::sin(a) * r};
  };
  for (int k = 0; k < spokes; ++k) paint::StrokePath(web, f, {corner, spoke(k, 95)}, 0.35f, 0.3f);
  for (float r = 16; r < 92; r += 12)
    for (int k = 0; k + 1 < spokes; ++k) {
      Vec2 a = spoke(k, r), b = spoke(k + 1, r), mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      // The middle of each thread is pulled towards the corner by 6% of its radius, about 5 units
      // at r = 88. l cannot be zero, since the rounds start at r = 16.
      float sag = 0.12f * r / 2;
      Vec2 inward{corner.x - mid.x, corner.y - mid.y};
      float l = std::hypot(inward.x, inward.y);
      paint::StrokePath(web, f, {a, {mid.x + inward.x / l * sag, mid.y + inward.y / l * sag}, b}, 0.3f, 0.3f);
    }
  c.Paint(web, Hex(0x8a8aa0), 0.45f);
}

}  // namespace

void PaintKitchenSides(Canvas& c, const Frame& f) {
  // Scene x of the first and last pixel columns. The stage spans 0 to 1024, with a unit of
  // tolerance at each end.
  const float left = f.X(0), right = f.X(c.Width() - 1);
  if (left > -1 && right < 1025) return;  // the stage alone: nothing of the sides shows
  // The side lights on the wall and floor round them, gone before the stage.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    // The Smooth factors cut the tails of the exponentials: the candle's wash is zero right of -20
    // and the lantern's left of 1044, so the stage keeps its colours.
    float k = std::exp(-std::hypot(x - kCandle.x, y - kCandle.y) / 110) * Smooth(-20, -80, x) +
              std::exp(-std::hypot(x - kLantern.x, y - kLantern.y) / 120) * Smooth(1044, 1104, x);
    // Alters the pixels already there, so it must come before the painters; their surfaces get the
    // side lights from Lit and would otherwise be warmed twice.
    p = Add(Scale(p, 1 + 0.8f * k), Hex(0xff8a3a), 0.25f * k);
  });
  PaintDresser(c, f);
  PaintHerbsAndBroom(c, f);
  PaintDoor(c, f);
  PaintPansAndWeb(c, f);
}

}  // namespace artgen
