// Reading the offline renders back: PNG (with alpha) through libpng, JPEG
// through libjpeg, into a canvas with straight alpha.
#pragma once

#include <string>

#include "paint/Canvas.h"

namespace artgen {

// False, with `error` saying why, if the file is missing or not a picture.
bool ReadImage(const std::string& path, paint::Canvas* out, std::string* error);

}  // namespace artgen
