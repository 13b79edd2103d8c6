#include "platform/ddraw/SharedRenderer.h"

namespace dm::ddraw {

raster::Renderer& SharedRenderer() {
  static raster::Renderer renderer(2);
  return renderer;
}

}  // namespace dm::ddraw
