// The one software renderer of the process, shared by blits and devices (its
// workers are the other cores' share of the drawing).
#pragma once

#include "platform/raster/Renderer.h"

namespace dm::ddraw {

raster::Renderer& SharedRenderer();

}  // namespace dm::ddraw
