// Scene 3 (archive folder Scene02): the kitchen's pictures cut out of its
// renders (art/blender/scenes/kitchen.py): the background and the open sky
// from one wide render each (the classic stage from their middle, so both
// extents show the same pixels there), and the layers that stand or swing
// in the room, each rendered alone in the room's light.
#include "pictures/Common.h"
#include "pictures/Renders.h"
#include "scenes/WidePictures.h"

namespace artgen {
namespace {

const standing::Rect kStage{0, 0, 1024, 768};
const standing::Rect kCloudStage{0, 0, 1024, 512};
const standing::Rect kWitchHead{470, 341, 598, 469};
const standing::Rect kCell{281, 246, 345, 342};
const standing::Rect kFireplace{337, 512, 492, 576};
// The flash's texture is shown over each lantern's rectangle; it is rendered
// over the first one's.
const standing::Rect kFirstLantern{158, 554, 221, 617};

Bytes MakeBackground() { return renders::Jpeg(renders::CutFrom("Scene02/bg.jpg", kStage, 2048, 1536)); }
Bytes MakeWideBackground() { return renders::Jpeg(renders::CutFrom("Scene02/bg.jpg", wide::kBackground, 5472, 1664)); }
// The sky render carries how open the sky is as its alpha; the colour under
// a mask is white, as the program's masks are.
Bytes SkyMask(const standing::Rect& part, int w, int h) {
  Canvas c = renders::CutFrom("Scene02/clouds_bg.png", part, w, h);
  for (Rgba& p : c.Data()) p = {1, 1, 1, p.a};
  return renders::Dds(c);
}
Bytes MakeCloudMask() { return SkyMask(kCloudStage, 512, 256); }
Bytes MakeWideCloudMask() { return SkyMask(wide::kCloudMask, 1024, 256); }

Bytes MakeWitchHead() { return renders::Dds(renders::CutFrom("Scene02/witch_head.png", kWitchHead, 256, 256)); }

Bytes MakeCell() {
  // The program draws the cell mirrored: stored mirror-wise, it shows as rendered.
  Canvas c = renders::CutFrom("Scene02/cell.png", kCell, 128, 256);
  for (int j = 0; j < c.Height(); ++j)
    for (int i = 0; i < c.Width() / 2; ++i) std::swap(c.At(i, j), c.At(c.Width() - 1 - i, j));
  return renders::Dds(c);
}

Bytes MakeFireplace() { return renders::Dds(renders::CutFrom("Scene02/fireplace.png", kFireplace, 512, 256)); }
Bytes MakeLanternFlash() {
  return renders::Dds(renders::CutFrom("Scene02/pumpkin_flash.png", kFirstLantern, 128, 128));
}

}  // namespace

ARTGEN_SLOW_ASSET("Scene02/bg.jpg", MakeBackground);
ARTGEN_SLOW_ASSET("Scene02/bg_wide.jpg", MakeWideBackground);
ARTGEN_ASSET("Scene02/clouds_bg.dds", MakeCloudMask);
ARTGEN_ASSET("Scene02/clouds_bg_wide.dds", MakeWideCloudMask);
ARTGEN_ASSET("Scene02/witch_head.dds", MakeWitchHead);
ARTGEN_ASSET("Scene02/cell.dds", MakeCell);
ARTGEN_ASSET("Scene02/fireplace.dds", MakeFireplace);
ARTGEN_ASSET("Scene02/pumpkin_flash.dds", MakeLanternFlash);

}  // namespace artgen
