// The offline renders: pictures rendered from the modelled scenes
// (art/blender, scripts/render-art) and committed under art/renders, each
// beside a NAME.frame with the layout rectangle it covers. The pack's
// pictures are cut out of them and scaled to their sizes here, so a build
// never needs the renderer.
#pragma once

#include <string>

#include "Registry.h"
#include "encode/Dds.h"
#include "paint/Canvas.h"
#include "scenes/StandingLayers.h"

namespace artgen::renders {

struct Render {
  paint::Canvas picture;
  standing::Rect covers;  // layout units
};

// Loads art/renders/NAME ("Scene01/bg.jpg"); false, saying why on stderr,
// if it or its frame is missing or unreadable.
bool Load(const std::string& name, Render* out);

// The part of a render over `part` (layout units, inside what it covers),
// resampled to w x h. Empty if `part` reaches outside the render.
paint::Canvas Cut(const Render& r, const standing::Rect& part, int w, int h);

// Load and Cut in one: empty when the render is missing.
paint::Canvas CutFrom(const std::string& name, const standing::Rect& part, int w, int h);

// The pack's formats, passing a missing render on as an empty asset (which
// the generator reports).
Bytes Jpeg(const paint::Canvas& c, int quality = 95);
Bytes Dds(const paint::Canvas& c, DdsFormat format = DdsFormat::A8R8G8B8);

}  // namespace artgen::renders
