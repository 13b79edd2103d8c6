// Scene 1: the graveyard's background, sky mask, mist, clouds and sprites.
#include <cmath>

#include "Stage.h"
#include "pictures/GraveyardModel.h"
#include "pictures/Ground.h"
#include "pictures/Stone.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Clamp01;
using paint::Fbm;
using paint::FbmTiled;
using paint::Mix;
using paint::Smooth;

void PaintBackground(Canvas& c, const Frame& f) {
  graveyard::PaintPlace(c, f, true);
  FinishStage(c, f, 0.35f, 0.55f, 5);
}
const StagePainting kBackground{"Scene01/bg.jpg", PaintBackground, 2048, 1536, 0, 768};
Bytes MakeBackground() { return EncodeJpeg(PaintStage(kBackground, false), 95); }
Bytes MakeWideBackground() { return EncodeJpeg(PaintStage(kBackground, true), 95); }

void PaintCloudMask(Canvas& c, const Frame& f) {
  const int w = c.Width(), h = c.Height();
  Mask tree = graveyard::OldTree().Draw(w, h, f);
  paint::Blur(tree, 1.5f);
  c.Shade(f, [&](float x, float y, Rgba& p) {
    int i = static_cast<int>(f.PixelX(x) + 0.5f), j = static_cast<int>(f.PixelY(y) + 0.5f);
    float horizon = std::min(graveyard::FarHill(x), graveyard::NearHill(x));
    // Open sky, thinning towards the hills so clouds seem to sink behind them.
    float open = Smooth(horizon - 4, horizon - 70, y) * (1 - std::min(1.0f, tree.At(i, j) * 1.6f));
    open *= Clamp01(graveyard::SdFarChapel(x, y) / 4);
    p = {1, 1, 1, open};
  });
}
const StagePainting kCloudMask{"Scene01/clouds_bg.dds", PaintCloudMask, 512, 256, 0, 512};
Bytes MakeCloudMask() { return EncodeDds(PaintStage(kCloudMask, false)); }
Bytes MakeWideCloudMask() { return EncodeDds(PaintWideTexture(kCloudMask)); }

Bytes MakeClouds() {
  // Wraps on both axes: scrolled sideways and (in scene 1) downwards.
  const int w = 1024, h = 512;
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      // Stretched cells: 5 across, 3 down, so the banks run sideways; two
      // warps tear them into ragged storm scud with soft edges.
      float warpX = FbmTiled(u * 4, v * 4, 4, 4, 3, 13), warpY = FbmTiled(u * 4 + 2, v * 4 + 1, 4, 4, 3, 14);
      float cu = u * 5 + warpX * 0.55f, cv = v * 3 + warpY * 0.4f;
      float d = FbmTiled(cu, cv, 5, 3, 6, 11, 0.55f);
      float density = Smooth(0.4f, 0.78f, d);
      // Lit from above where the broad shape thins upwards; heavy cores dark.
      float broad = FbmTiled(cu, cv, 5, 3, 3, 11, 0.55f);
      float above = FbmTiled(cu, cv - 0.06f, 5, 3, 3, 11, 0.55f);
      float lit = Clamp01(0.5f + (broad - above) * 6);
      Rgba col = Mix(Hex(0x111428), Hex(0x3e4877), 0.15f + 0.85f * lit);
      col = Mix(col, Hex(0x0b0c1c), 0.5f * Smooth(0.6f, 0.9f, d));
      col = Add(col, Hex(0x8796cc), 0.3f * lit * (1 - density));
      c.At(i, j) = {col.r, col.g, col.b, density * 0.9f};
    }
  return EncodeDds(c);
}

Bytes MakeMist() {
  // Patches of ground mist; tiles both ways (scrolls up, shifted half a width).
  const int w = 1024, h = 256;
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float n = FbmTiled(u * 8, v * 2, 8, 2, 5, 101, 0.55f);
      // A wavy, broken edge band so the moving copy thins the mist unevenly.
      float edge = FbmTiled(u * 6, 0.5f, 6, 1, 3, 103);
      float vv = std::fabs(v - 0.5f) * 2;
      float envelope = Smooth(1.0f, 0.55f + 0.3f * edge, vv);
      float a = Smooth(0.35f, 0.75f, n) * envelope * 0.85f;
      float shade = FbmTiled(u * 16, v * 4, 16, 4, 3, 107);
      Rgba col = Mix(Hex(0x7f8fbf), Hex(0xb8c4e8), shade);
      c.At(i, j) = {col.r, col.g, col.b, a};
    }
  return EncodeDds(c);
}

Bytes MakeGrave() {
  // A leaning old headstone on its mound; the sprite is 275..475 x 440..640.
  const int w = 512, h = 512;
  Frame f = StandingFrame(w, h, standing::kGrave);
  const float lean = 0.06f;
  auto local = [&](float x, float y, float* lx, float* ly) {
    *lx = x - 372 + (y - 628) * lean;
    *ly = y - 628;
  };
  Canvas c(w, h);
  // Its shadow on the grass, where the mound and the grass round it meet the field.
  Mask seat(w, h);
  paint::FillShape(seat, f, 275, 620, 475, 640,
                   [](float x, float y) { return paint::SdEllipse(x, y, 372, 632, 84, 4.5f); });
  paint::Blur(seat, 3.0f);
  c.Paint(seat, Hex(0x04060c), 0.8f);
  // The mound of earth and grass at its foot: a low hump, highest where the
  // stone sinks into it, ending soft well inside the sprite's foot.
  Mask mound(w, h);
  paint::FillShape(mound, f, 275, 580, 475, 640, [&](float x, float y) {
    float top = 627 - 15 * std::exp(-std::pow((x - 372) / 48, 2.0f)) - 4 * Fbm(x / 8, 1, 3, 5);
    float body = top - y;
    float ellipse = paint::SdEllipse(x, y, 374, 626, 90, 9) + 4 * Fbm(x / 6, y / 6, 2, 6);
    return std::max(body, ellipse);
  });
  paint::Blur(mound, 3.0f);
  c.PaintFn(mound, f, [&](float x, float y) {
    Rgba col = Mix(Hex(0x1f2a44), Hex(0x0c101c), Smooth(605, 640, y));
    return Textured(col, x, y, 5, 7, 0.4f);
  });
  // The stone in relief: a carved cross and an inscription cut into it, a
  // chipped corner; weathering and moss from the stone painter.
  auto shape = [&](float x, float y) {
    float lx, ly;
    local(x, y, &lx, &ly);
    float body = paint::SdBox(lx, ly, 0, -62, 52, 62, 3);
    float arch = paint::SdCircle(lx, ly, 0, -118, 52);
    return std::max(std::min(body, arch), -paint::SdCircle(lx, ly, 50, -150, 14));
  };
  auto carving = [&](float x, float y) {
    float lx, ly;
    local(x, y, &lx, &ly);
    float cross = std::min(paint::SdBox(lx, ly, 0, -118, 5, 28), paint::SdBox(lx, ly, 0, -126, 19, 5));
    float lines = std::min(paint::SdBox(lx, ly, 0, -56, 34, 1.2f), paint::SdBox(lx, ly, -6, -44, 26, 1.2f));
    return std::min(cross, lines);
  };
  StoneLook look;
  look.base = Hex(0x434a68);
  look.bevel = 4;
  look.ground = 628;
  look.seed = 9;
  PaintStone(c, f, 275, 440, 475, 640, shape, carving, look);
  // Grass grown up round its foot and over the mound, as it grows in the field.
  Mask blades(w, h);
  for (int t = 0; t < 16; ++t) {
    float x = 302 + t * 9.5f + 4 * std::sin(t * 2.3f), y = 627 + 5 * std::sin(t * 1.7f);
    ground::Spot at = ground::At(x, y);
    ground::StampTuft(blades, f, at.x, at.z, 0.08f + 0.03f * (t % 3), 0.8f, 91 + static_cast<std::uint32_t>(t));
  }
  ground::MeadowLook meadow;
  meadow.seed = 71;
  ground::ColourTufts(c, f, blades, meadow);
  return EncodeDds(c);
}

Bytes MakeOldTree() {
  const int w = 2048, h = 1024;
  Frame f = StandingFrame(w, h, standing::kOldTree);
  Canvas c = graveyard::PaintTree(w, h, f);
  return EncodeDds(c, DdsFormat::Dxt5);
}

}  // namespace

ARTGEN_SLOW_ASSET("Scene01/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene01/bg_wide.jpg", MakeWideBackground);
ARTGEN_STAGE(kBackground);
ARTGEN_ASSET("Scene01/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene01/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_STAGE(kCloudMask);
ARTGEN_ASSET("Scene01/clouds.dds", MakeClouds);
ARTGEN_ASSET("Scene01/bg_new.dds", MakeMist);
ARTGEN_ASSET("Scene01/grave.dds", MakeGrave);
ARTGEN_SLOW_ASSET("Scene01/oldtree.dds", MakeOldTree);

}  // namespace artgen
