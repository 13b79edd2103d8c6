// DDS files as the published format describes them: the "DDS " magic, the
// 124-byte header with its 32-byte pixel format, then the top row first.
// Writes uncompressed A8R8G8B8 or DXT5 blocks (libsquish); no mipmaps.
#pragma once

#include "Registry.h"
#include "paint/Canvas.h"

namespace artgen {

enum class DdsFormat { A8R8G8B8, Dxt5 };

Bytes EncodeDds(const paint::Canvas& c, DdsFormat format = DdsFormat::A8R8G8B8);

}  // namespace artgen
