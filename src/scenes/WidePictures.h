// The wide pictures: optional pack entries that carry a layer beyond the
// 1024 x 768-unit canvas, for screens that are not 4:3. Each covers a fixed
// extent in layout units, and its part inside the canvas lies exactly where
// the classic picture lies, so the canvas' sprites stand on it as on the
// classic one. Without them a layer draws as on 4:3 (bars where it ends).
#pragma once

#include "scenes/StandingLayers.h"

namespace wide {

using Extent = standing::Rect;

// Backgrounds: 32:9 at the canvas' height (a little over it, so rounding
// never leaves a column), and more sky above and ground below for 5:4.
constexpr Extent kBackground{-856, -32, 1880, 800};
// The clouds' masks: the background's width, from its top to the clouds'
// bottom edge.
constexpr Extent kCloudMask{-856, -32, 1880, 512};
// Standing layers at the canvas' edge, carried on to the extent's edge.
constexpr Extent kOldTree{274, 408, 1880, 758};
constexpr Extent kCrypt{694, 200, 1880, 712};
constexpr Extent kChestTomb{768, 512, 1880, 800};
constexpr Extent kCornerGraves{-856, 468, 512, 800};

// Pixels per layout unit of a wide background (the classic ones are 2048 x
// 1536 for 1024 x 768 units).
constexpr int kBackgroundPixelsPerUnit = 2;

}  // namespace wide
