// Each DirectDraw object owns one software renderer, made with the object:
// the devices of its IDirect3D3 draw with it and the blits of its surfaces
// share its threads. Its surfaces hold it too, so it lives until the object
// and every surface it made are gone. Surfaces and devices of different
// DirectDraw objects are not mixed (the layer refuses it), so settling a
// surface's drawing is a matter of its own renderer.
#pragma once

#include <memory>

#include "platform/ddraw/interfaces.h"
#include "platform/raster/Renderer.h"

namespace dm::ddraw {

// What the renderers of DirectDraw objects created from now on are set up
// with (the benchmark and tests choose threads and bands this way).
struct RendererSetup {
  int threads = raster::MachineThreads();
  int bandRows = 0;  // 0: the renderer sizes its bands
};
void SetRendererSetup(const RendererSetup& setup);
const RendererSetup& CurrentRendererSetup();

// A renderer set up as CurrentRendererSetup says.
std::shared_ptr<raster::Renderer> MakeRenderer();

// The renderer of a DirectDraw object; null for a pointer to anything else.
raster::Renderer* RendererOf(IDirectDraw* directDraw);
raster::Renderer* RendererOf(IDirectDraw4* directDraw);

}  // namespace dm::ddraw
