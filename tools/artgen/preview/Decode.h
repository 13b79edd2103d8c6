// Decoding a made picture back through DevIL, the way the program loads it
// (ilLoadL with IL_TYPE_UNKNOWN, pixels copied as BGRA bytes). Not thread-safe:
// DevIL keeps one current image per process.
#pragma once

#include <string>

#include "Registry.h"
#include "paint/Canvas.h"

namespace artgen {

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  bool hasAlpha = false;  // the decoded format carries an alpha channel
  paint::Canvas pixels;
};

Decoded DecodePicture(const Bytes& bytes);

}  // namespace artgen
