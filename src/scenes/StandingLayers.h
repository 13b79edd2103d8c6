// Where the scenes set the things that stand on the ground, in layout units
// (1024 units across the display). The program draws these layers there and
// the asset generator paints each to stand on its background there.
#pragma once

namespace standing {

struct Rect {
  float left, top, right, bottom;
};

// Scene 1.
constexpr Rect kGrave{275, 440, 475, 640};
constexpr Rect kOldTree{274, 408, 1024, 758};
// Scene 2, back to front.
constexpr Rect kGraveRow{43, 340, 563, 610};
constexpr Rect kCrypt{694, 200, 1024, 712};
constexpr Rect kChestTomb{768, 512, 1024, 768};
constexpr Rect kCornerGraves{0, 468, 512, 768};

}  // namespace standing
