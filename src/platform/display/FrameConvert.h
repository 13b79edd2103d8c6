#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/Backend.h"

namespace dm::display {

// Copies a presented frame into tightly packed X8R8G8B8 (alpha forced opaque).
void ConvertToXrgb(const FrameView& frame, std::vector<std::uint32_t>* out);

}  // namespace dm::display
