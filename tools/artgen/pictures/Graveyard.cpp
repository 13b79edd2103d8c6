// Scene 1: the graveyard's background, sky mask, mist, clouds and sprites.
#include <cmath>

#include "pictures/Common.h"
#include "pictures/Renders.h"
#include "scenes/WidePictures.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Clamp01;
using paint::Fbm;
using paint::FbmTiled;
using paint::Mix;
using paint::Smooth;

// The rendered graveyard (art/blender/scenes/graveyard.py): the background and
// the sky mask are cut from one wide render each, the classic stage from its
// middle, so both extents show the same pixels there.
const standing::Rect kStage{0, 0, 1024, 768};
const standing::Rect kCloudStage{0, 0, 1024, 512};

// The render holds how open the sky is as grey; the mask carries it as alpha.
Canvas SkyMask(const standing::Rect& part, int w, int h) {
  Canvas c = renders::CutFrom("Scene01/clouds_bg.png", part, w, h);
  for (Rgba& p : c.Data()) p = {1, 1, 1, p.r};
  return c;
}

Bytes MakeBackground() { return renders::Jpeg(renders::CutFrom("Scene01/bg.jpg", kStage, 2048, 1536)); }
Bytes MakeWideBackground() { return renders::Jpeg(renders::CutFrom("Scene01/bg.jpg", wide::kBackground, 5472, 1664)); }
Bytes MakeCloudMask() { return renders::Dds(SkyMask(kCloudStage, 512, 256)); }
Bytes MakeWideCloudMask() { return renders::Dds(SkyMask(wide::kCloudMask, 1024, 256)); }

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

Bytes MakeGrave() { return renders::Dds(renders::CutFrom("Scene01/grave.png", standing::kGrave, 512, 512)); }

// The tree stands in the background too (the program draws its layer over it
// so things can pass behind): its layer takes its colour from the background
// render and only its coverage from its own, so the two meet without a seam.
Canvas OldTree(const standing::Rect& part, int w, int h) {
  Canvas shape = renders::CutFrom("Scene01/oldtree.png", part, w, h);
  Canvas colour = renders::CutFrom("Scene01/bg.jpg", part, w, h);
  if (!shape.Width() || !colour.Width()) return {};
  for (size_t k = 0; k < shape.Data().size(); ++k) colour.Data()[k].a = shape.Data()[k].a;
  return colour;
}
Bytes MakeOldTree() { return renders::Dds(OldTree(standing::kOldTree, 2048, 1024), DdsFormat::Dxt5); }
Bytes MakeWideOldTree() { return renders::Dds(OldTree(wide::kOldTree, 4096, 1024), DdsFormat::Dxt5); }

}  // namespace

ARTGEN_SLOW_ASSET("Scene01/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene01/bg_wide.jpg", MakeWideBackground);
ARTGEN_ASSET("Scene01/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene01/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_ASSET("Scene01/clouds.dds", MakeClouds);
ARTGEN_ASSET("Scene01/bg_new.dds", MakeMist);
ARTGEN_ASSET("Scene01/grave.dds", MakeGrave);
ARTGEN_SLOW_ASSET("Scene01/oldtree.dds", MakeOldTree);
ARTGEN_SLOW_ASSET("Scene01/oldtree_wide.dds", MakeWideOldTree);

}  // namespace artgen
