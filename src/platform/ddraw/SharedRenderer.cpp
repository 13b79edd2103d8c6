/*
 * Builds one process-wide renderer on first use, then reuses it.
 */
#include "platform/ddraw/SharedRenderer.h"

namespace dm::ddraw {

raster::Renderer& SharedRenderer() {
  static raster::Renderer renderer(raster::MachineThreads());
  return renderer;
}

}  // namespace dm::ddraw
