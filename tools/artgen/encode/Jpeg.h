// Baseline JPEG through libjpeg, for the opaque pictures (backgrounds, light maps).
#pragma once

#include "Registry.h"
#include "paint/Canvas.h"

namespace artgen {

Bytes EncodeJpeg(const paint::Canvas& c, int quality = 90);

}  // namespace artgen
