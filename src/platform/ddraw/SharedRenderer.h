// The one software renderer of the process, shared by blits and devices (its
// worker thread is the second core's share of the drawing).
#pragma once

#include "platform/raster/Renderer.h"

namespace dm::ddraw {

raster::Renderer& SharedRenderer();

}  // namespace dm::ddraw
