// Paintings that must reach beyond the 4:3 stage: every background and each
// mask that must match one. Each is a single function of (canvas, frame), so
// the same painting covers the stage (0..1024 layout units wide) or the wide
// extent of scenes/WidePictures.h with the stage in its centre and the scene
// going on to either side (and above, and below). The pack carries both.
#pragma once

#include <string>
#include <vector>

#include "paint/Canvas.h"
#include "scenes/WidePictures.h"

namespace artgen {

using StagePaint = void (*)(paint::Canvas&, const paint::Frame&);

struct StagePainting {
  std::string name;  // the pack entry it makes ("Scene01/bg.jpg")
  StagePaint paint;
  int width, height;  // the stage's size in the pack, pixels
  float top, bottom;  // the layout rows it covers (x always 0..1024 on the stage)
};

// The wide extent: 32:9 at the stage's height, the stage in the middle.
constexpr float kWideLeft = wide::kBackground.left, kWideRight = wide::kBackground.right;

// Registration order does not matter; AllStagePaintings() is sorted by name.
bool RegisterStagePainting(const StagePainting& p);
std::vector<StagePainting> AllStagePaintings();

// Paints p over the stage or the wide extent, at `scale` times the pack's size
// (same pixel size on both extents, so the stage's pixels line up in both).
// The wide extent also reaches above the stage, and below it where the
// painting reaches the stage's foot.
paint::Canvas PaintStage(const StagePainting& p, bool wide, float scale = 1);

// The wide painting as a texture: each side resampled to its nearest power of
// two (masks are textures; a texture's sides are powers of two).
paint::Canvas PaintWideTexture(const StagePainting& p);

}  // namespace artgen

#define ARTGEN_STAGE(painting) static const bool artgen_stage_##painting = ::artgen::RegisterStagePainting(painting)
