/*
 * Picks the canvas' scale and margins from the screen's shape, then turns the screen's edges back
 * into layout units.
 */
#include "scenes/Stage.h"

Stage StageFor(std::int32_t width, std::int32_t height, bool wide) {
  Stage s;
  s.width = static_cast<float>(width);
  s.height = static_cast<float>(height);
  s.unit = s.width / 1024.0f;
  // Cross-multiplied integers make the 4:3 test exact: 1600 x 1200 gives 4800 on both sides.
  const std::int64_t across = std::int64_t(width) * 3, down = std::int64_t(height) * 4;
  if (!wide || across == down || width <= 0 || height <= 0) {
    // The classic stage: the canvas from the top-left corner, one unit W / 1024.
    s.bottomUnits = s.height / s.unit;
    return s;
  }
  if (across > down) {
    // 1920 x 1080 gives unit 1.40625, left 240 and leftUnits about -170.7.
    s.unit = s.height / 768.0f;
    s.left = (s.width - 1024 * s.unit) / 2;
  } else {
    s.top = (s.height - 768 * s.unit) / 2;
    s.tallness = s.height / (768 * s.unit);
  }
  s.leftUnits = -s.left / s.unit;
  s.rightUnits = (s.width - s.left) / s.unit;
  s.topUnits = -s.top / s.unit;
  s.bottomUnits = (s.height - s.top) / s.unit;
  s.beyondCanvas = true;
  return s;
}
