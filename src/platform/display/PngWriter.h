// Writes X8R8G8B8 pixels as an opaque RGB PNG (recorded frames, previews).
#pragma once

#include <cstdint>
#include <string>

namespace dm::display {

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height);

}  // namespace dm::display
