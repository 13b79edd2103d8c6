/*
 * Holds the graveyard's shapes as functions of scene units, y growing downwards, and paints them
 * from back to front: sky, far hills and chapel, near hills, field, headstones, mist, grass and
 * last the old tree. The hill lines, chapel distance and tree are also read when the cloud mask is
 * painted, so moving one here moves the edge where clouds vanish. Hashes and fixed seeds stand in
 * for chance, so repeated runs give the same picture.
 */
#include "pictures/GraveyardModel.h"

#include <algorithm>
#include <cmath>

#include "pictures/Ground.h"

namespace artgen::graveyard {
namespace {

using namespace palette;
using paint::Clamp01;
using paint::Fbm;
using paint::Mix;
using paint::Smooth;

// The order of the calls that draw on rng matters: adding or moving one changes the random shapes
// made after it.
Tree BuildTree() {
  paint::Random rng(1013);
  Tree t;
  Stroke trunk{
      {{884, 772}, {872, 690}, {852, 610}, {860, 530}, {842, 450}, {850, 370}, {832, 300}, {806, 236}}, 44, 15};
  t.strokes.push_back(trunk);
  // The long low arm that reaches over the grave.
  Stroke arm{
      {{850, 505}, {792, 474}, {722, 458}, {650, 446}, {572, 450}, {492, 436}, {410, 424}, {340, 432}, {292, 420}},
      17,
      2.2f};
  t.strokes.push_back(arm);
  Stroke upperLeft{Wander({842, 430}, {560, 236}, 7, 10, rng), 13, 2.5f};
  Stroke right{{{852, 470}, {920, 446}, {990, 420}, {1050, 372}}, 13, 4};
  Stroke crownLeft{Wander({808, 240}, {650, 40}, 6, 12, rng), 11, 1.5f};
  Stroke crownRight{Wander({812, 250}, {1010, 30}, 6, 12, rng), 11, 1.5f};
  Stroke crownTop{Wander({806, 236}, {800, -20}, 6, 14, rng), 9, 1.5f};
  for (const Stroke* s : {&upperLeft, &right, &crownLeft, &crownRight, &crownTop}) t.strokes.push_back(*s);
  // Counted before branching starts, so the loop sees the six limbs after the trunk and not the
  // strokes added meanwhile. Index 1 is the long arm.
  size_t limbs = t.strokes.size();
  for (size_t i = 1; i < limbs; ++i) {
    // A copy, because adding strokes to the tree can move the vector's contents and leave a
    // reference dangling.
    Stroke limb = t.strokes[i];
    Branch(t, limb, i == 1 ? 5 : 4, i == 1 ? 90 : 110, 3, rng);
  }
  // Roots spreading over the ground.
  const Vec2 roots[][2] = {{{872, 735}, {700, 768}},
                           {{890, 738}, {1030, 766}},
                           {{866, 748}, {800, 776}},
                           {{880, 742}, {930, 778}},
                           {{858, 720}, {760, 752}}};
  for (const auto& r : roots) t.strokes.push_back({Wander(r[0], r[1], 6, 6, rng), 15, 2});
  return t;
}

// The trodden path winding from the viewer towards the far chapel (0..1).
float OnPath(float x, float y) {
  // PaintPlace repeats this centre line to keep headstones off the path, so change both together.
  // At y 500 the centre is about 393 and the half width 24.6, with full strength within 14.8.
  float cx = 430 - (y - 400) * 0.62f + 26 * std::sin((y - 400) / 55), half = 3 + (y - 392) * 0.2f;
  return Smooth(half, half * 0.6f, std::fabs(x - cx)) * Smooth(392, 410, y);
}

float Hill(float x, float base, float amp, float scale, std::uint32_t seed) {
  return base - amp * Fbm(x / scale, 0.5f, 4, seed);
}

}  // namespace

float SdFarChapel(float x, float y) {
  const float cx = kChapelX;
  float body = paint::SdBox(x, y, cx, 296, 16, 14);
  float tower = paint::SdBox(x, y, cx + 14, 276, 6, 26);
  float spire = paint::SdPolygon(x, y, {{cx + 8, 251}, {cx + 14, 230}, {cx + 20, 251}});
  float roof = paint::SdPolygon(x, y, {{cx - 18, 283}, {cx, 270}, {cx + 18, 283}});
  // The smallest distance joins the parts into one outline. They overlap slightly, the tower's top
  // at 250 reaching into the spire's foot at 251, so no gap opens.
  return std::min(std::min(body, tower), std::min(spire, roof));
}

float FarHill(float x) { return Hill(x, 322, 46, 260, 11) + 10 * std::sin(x / 170.0f); }

float NearHill(float x) {
  float h = Hill(x, 368, 30, 170, 23);
  // Woods on the hills: bumps of tree crowns.
  float crowns = Smooth(0.45f, 0.75f, Fbm(x / 22, 3.3f, 3, 29)) * 16 * Smooth(0.3f, 0.6f, Fbm(x / 140, 1.7f, 2, 31));
  return h - crowns;
}

const Tree& OldTree() {
  // Built on first use and then shared, so the sprite, the background and the cloud mask agree
  // branch for branch.
  static const Tree tree = BuildTree();
  return tree;
}

Canvas PaintTree(int w, int h, const Frame& f) {
  Mask shape = OldTree().Draw(w, h, f);
  float px = 1 / f.Pixel();
  Mask rim = RimLight(shape, -0.8f, -0.6f, px * 1.6f);
  Canvas c(w, h);
  c.Shade(f, [&](float x, float y, Rgba& p) {
    int i = static_cast<int>((x - f.x0) / f.sx), j = static_cast<int>((y - f.y0) / f.sy);
    float s = shape.At(i, j);
    if (s <= 0) return;
    // Bark: vertical furrows, a cold moonlit side and a dark side.
    float furrow = paint::Ridged(x / 9, y / 38, 3, 77);
    Rgba bark = Textured(kBark, x, y, 30, 78, 0.4f);
    bark = Scale(bark, 0.75f + 0.6f * furrow);
    bark = Mix(bark, Hex(0x2c2a44), 0.25f * Smooth(760, 500, y));  // farther up, more sky in it
    float broken = 0.35f + 0.65f * Smooth(0.35f, 0.65f, paint::Fbm(x / 14, y / 14, 3, 79));
    bark = Add(bark, kRim, 0.3f * rim.At(i, j) * broken);
    // Set last, so the edge keeps its soft coverage whatever the colour steps did to alpha, and
    // the tree blends when laid over the scene.
    bark.a = s;
    p = bark;
  });
  return c;
}

void PaintPlace(Canvas& c, const Frame& f, bool withTree) {
  PaintNightSky(c, f, kMoonX, kMoonY, kMoonR, 340, 41);

  // The hill lines depend on x alone: one evaluation per column.
  std::vector<float> farTop(c.Width()), nearTop(c.Width());
  for (int i = 0; i < c.Width(); ++i) {
    farTop[i] = FarHill(f.X(i));
    nearTop[i] = NearHill(f.X(i));
  }
  auto col = [&](float x) { return f.Column(x, c.Width()); };
  // Far hills with a chapel, pale with distance.
  Mask far = MaskOf(c.Width(), c.Height(), f,
                    [&](float x, float y) { return paint::Coverage(farTop[col(x)] - y, f.Pixel()); });
  paint::FillShape(far, f, kChapelX - 20, 240, kChapelX + 40, 320, SdFarChapel);
  c.PaintFn(far, f, [&](float x, float y) {
    float top = farTop[col(x)];
    return Textured(Mix(Hex(0x3c4778), Hex(0x2a3258), Smooth(top, top + 60, y)), x, y, 60, 61, 0.12f);
  });
  Mask chapelWindow(c.Width(), c.Height());
  paint::FillShape(chapelWindow, f, kChapelX - 6, 285, kChapelX + 6, 300,
                   [](float x, float y) { return paint::SdBox(x, y, kChapelX, 292, 2.2f, 3.5f, 1); });
  c.Paint(chapelWindow, Hex(0xffc46b));
  // Dividing by f.Pixel() turns scene units into pixels: at 0.5 units a pixel, 6 units become 12
  // pixels, so the glow keeps its size in the scene at any resolution.
  c.AddLight(paint::Glow(chapelWindow, 6 / f.Pixel()), kWarm, 0.5f);

  // Near hills with woods, darker.
  Mask near = MaskOf(c.Width(), c.Height(), f,
                     [&](float x, float y) { return paint::Coverage(nearTop[col(x)] - y, f.Pixel()); });
  Mask nearRim = RimLight(near, -0.8f / f.Pixel() * 3, -0.6f / f.Pixel() * 3, 3 / f.Pixel());
  c.PaintFn(near, f, [&](float x, float y) {
    int i = static_cast<int>(f.PixelX(x) + 0.5f), j = static_cast<int>(f.PixelY(y) + 0.5f);
    float top = nearTop[col(x)];
    Rgba shade = Textured(Mix(Hex(0x253057), Hex(0x141a33), Smooth(top, top + 40, y)), x, y, 24, 63, 0.25f);
    return Add(shade, kRim, 0.08f * nearRim.At(i, j));
  });

  // The graveyard ground, with a path and a mist over the far part.
  Mask ground = MaskOf(c.Width(), c.Height(), f,
                       [&](float x, float y) { return paint::Coverage(388 + 8 * Fbm(x / 60, 0.3f, 3, 70) - y, 8); });
  ground::MeadowLook meadow;
  // The same seed as the grave sprite's tufts, so its grass takes after the field it stands in.
  meadow.seed = 71;
  c.PaintFn(ground, f, [&](float x, float y) {
    Rgba col = ground::Meadow(x, y, f.Pixel(), meadow);
    // The path: winding towards the chapel, pale trodden earth.
    float path = OnPath(x, y) * (0.6f + 0.4f * Fbm(x / 12, y / 12, 3, 73));
    col = Mix(col, Textured(Hex(0x2a2838), x, y, 10, 74, 0.3f), path * 0.45f);
    return col;
  });

  // Rows of old headstones in the middle distance, small with perspective:
  // one to a strip of the field, so a wider picture just finds more of them,
  // each seated on a little shadow.
  Mask stones(c.Width(), c.Height()), seats(c.Width(), c.Height());
  // Strips are numbered from scene x 0, not from the picture's edge, so a stone keeps its place
  // however wide the picture is. The extra strip at either end catches stones reaching in from
  // outside.
  const int first = static_cast<int>(std::floor(f.X(0) / 22)) - 1,
            last = static_cast<int>(std::ceil(f.X(c.Width() - 1) / 22)) + 1;
  for (int n = first; n <= last; ++n) {
    // Hashed from the strip number instead of a running generator, so skipping one stone leaves
    // the others unchanged.
    auto hash = [&](std::uint32_t k) { return paint::Hash2(n, 0, 81 + k); };
    if (hash(0) > 0.88f) continue;
    // The product of two hashes crowds stones towards the horizon: two halves give 0.25, so y is
    // 435.5 instead of 473.
    float y = 398 + hash(1) * hash(2) * 150;
    float x = (n + hash(3)) * 22;
    float cxPath = 430 - (y - 400) * 0.62f + 26 * std::sin((y - 400) / 55);
    float s = 0.22f + (y - 392) / 300.0f;  // perspective scale
    float hw = (8 + 6 * hash(4)) * s, hh = (16 + 14 * hash(5)) * s;
    int kind = std::min(3, static_cast<int>(hash(6) * 4));
    float lean = (hash(7) - 0.5f) * 0.24f;
    // The clearance widens towards the viewer as the path does: 13.5 units at y 398, 51 at y 548.
    if (std::fabs(x - cxPath) < 12 + (y - 392) * 0.25f) continue;
    paint::FillShape(seats, f, x - hw * 2.5f, y - 3, x + hw * 2.5f, y + 4, [&](float px, float py) {
      return paint::SdEllipse(px, py, x - hw * 0.2f, y + 0.5f, hw * 1.6f, 1 + hw * 0.25f);
    });
    paint::FillShape(stones, f, x - hw * 3, y - hh * 2.6f, x + hw * 3, y + 2, [&](float px, float py) {
      // The shift is zero at the foot and grows with height, so a leaning stone stays planted on
      // its seat.
      float lx = px - x + (py - y) * lean, ly = py - y;
      if (kind == 0) {  // a cross
        float v = paint::SdBox(lx, ly, 0, -hh, hw * 0.35f, hh);
        float hbar = paint::SdBox(lx, ly, 0, -hh * 1.45f, hw * 1.1f, hw * 0.3f);
        return std::min(v, hbar);
      }
      float body = paint::SdBox(lx, ly, 0, -hh * 0.75f, hw, hh * 0.75f);
      // Kind 1 gets a full half circle on top; kinds 2 and 3 have the circle sunk by 0.3 of hw, a
      // flatter arch.
      float top = paint::SdCircle(lx, ly, 0, -hh * 1.5f + hw * (kind == 1 ? 0.0f : 0.3f), hw);
      return std::min(body, top);
    });
  }
  // Blurred and painted before the stones, so the shadows stay beneath them.
  paint::Blur(seats, 1.5f / f.Pixel());
  c.Paint(seats, Hex(0x070a14), 0.6f);
  Mask stoneRim = RimLight(stones, -1.5f / f.Pixel(), -1.0f / f.Pixel(), 1.5f / f.Pixel());
  c.PaintFn(stones, f, [&](float px, float py) {
    int i = static_cast<int>(f.PixelX(px) + 0.5f), j = static_cast<int>(f.PixelY(py) + 0.5f);
    float fade = Smooth(398, 520, py);
    Rgba col = Mix(Hex(0x3b4468), Hex(0x262b45), fade);
    col = Textured(col, px, py, 6, 82, 0.3f);
    return Add(Scale(col, 0.85f), kRim, (0.3f - 0.12f * fade) * stoneRim.At(i, j));
  });

  // Ground mist lying over the far field.
  c.Shade(f, [&](float x, float y, Rgba& p) {
    // Densest at y 392, about where the field begins; 30 units away it has fallen to 37 percent.
    float band = std::exp(-std::pow((y - 392) / 30, 2.0f));
    float n = Fbm(x / 120, y / 25, 4, 91);
    float a = band * Smooth(0.3f, 0.7f, n) * 0.45f;
    p = Mix(p, Hex(0x6e7cab), a);
  });

  // Tufts of grass over the near field, off the path.
  ground::PaintTufts(c, f, -3, 12, 0.85f, meadow, [&](float x, float y) { return 1 - 0.85f * OnPath(x, y); });

  // Comes last, so the branches cross everything, grass included.
  if (withTree) c.Over(PaintTree(c.Width(), c.Height(), f));
}

}  // namespace artgen::graveyard
