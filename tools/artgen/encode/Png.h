// PNG previews for looking at the work (not part of the pack).
#pragma once

#include <string>

#include "paint/Canvas.h"

namespace artgen {

// Writes RGBA, 8 bits a channel. False (with nothing left behind) on failure.
bool WritePng(const std::string& path, const paint::Canvas& c);

}  // namespace artgen
