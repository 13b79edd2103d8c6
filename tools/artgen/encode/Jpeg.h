// Baseline JPEG through libjpeg, for the opaque pictures (backgrounds, light maps).
#pragma once

#include "paint/Canvas.h"
#include "Registry.h"

namespace artgen {

Bytes EncodeJpeg(const paint::Canvas& c, int quality = 90);

}  // namespace artgen
