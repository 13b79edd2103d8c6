/*
 * Keeps one setup for the process and builds renderers from it. MakeRenderer reads the setup at
 * each call, so a change leaves existing renderers alone.
 */
#include "platform/ddraw/DirectDrawRenderer.h"

namespace dm::ddraw {
namespace {

RendererSetup& Setup() {
  static RendererSetup setup;
  return setup;
}

}  // namespace

void SetRendererSetup(const RendererSetup& setup) { Setup() = setup; }

const RendererSetup& CurrentRendererSetup() { return Setup(); }

std::shared_ptr<raster::Renderer> MakeRenderer() {
  auto renderer = std::make_shared<raster::Renderer>(Setup().threads);
  renderer->SetBandRows(Setup().bandRows);
  return renderer;
}

}  // namespace dm::ddraw
