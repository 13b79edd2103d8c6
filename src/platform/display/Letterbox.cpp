/*
 * Fits a picture into a window at one scale and converts window positions back to picture pixels.
 * Fit works out the box from the two sizes, DrawLetterboxed fits one per frame and paints into it,
 * and ToMode runs the same scale backwards from a box. Nothing is kept between calls, so a box
 * goes stale once either size changes.
 */
#include "platform/display/Letterbox.h"

#include <algorithm>
#include <cstdint>

namespace dm::display {

namespace {

// floor(a / b) for b > 0: a pointer above or left of the picture maps below zero.
LONG FloorDiv(std::int64_t a, std::int64_t b) { return static_cast<LONG>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

}  // namespace

Letterbox Letterbox::Fit(int modeWidth, int modeHeight, int windowWidth, int windowHeight) {
  if (modeWidth <= 0 || modeHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return Letterbox{};
  // Cross-multiplying compares the aspect ratios exactly, in 64 bits. For 640x480 in 1920x1080,
  // 691200 < 921600, so the box is 1440 wide at x = 240.
  const std::int64_t wide = static_cast<std::int64_t>(modeWidth) * windowHeight;
  const std::int64_t tall = static_cast<std::int64_t>(windowWidth) * modeHeight;
  Letterbox box{0, 0, windowWidth, windowHeight};
  if (wide > tall) {  // bars above and below
    // At least one pixel, since a zero height would count as no picture.
    box.height = std::max(1, static_cast<int>(static_cast<std::int64_t>(modeHeight) * windowWidth / modeWidth));
    box.y = (windowHeight - box.height) / 2;
  } else if (wide < tall) {  // bars left and right
    box.width = std::max(1, static_cast<int>(static_cast<std::int64_t>(modeWidth) * windowHeight / modeHeight));
    box.x = (windowWidth - box.width) / 2;
  }
  return box;
}

POINT Letterbox::ToMode(int windowX, int windowY, int modeWidth, int modeHeight) const {
  // An empty box would divide by zero below, so the position passes through unscaled.
  if (width <= 0 || height <= 0) return POINT{windowX, windowY};
  const LONG mx = FloorDiv(static_cast<std::int64_t>(windowX - x) * modeWidth, width);
  const LONG my = FloorDiv(static_cast<std::int64_t>(windowY - y) * modeHeight, height);
  // Needs a mode of at least 1x1, or the clamp bounds cross.
  return POINT{std::clamp<LONG>(mx, 0, modeWidth - 1), std::clamp<LONG>(my, 0, modeHeight - 1)};
}

Letterbox DrawLetterboxed(const FrameView& frame, const raster::SurfaceView& window, bool bars) {
  const Letterbox box = Letterbox::Fit(frame.width, frame.height, window.width, window.height);
  if (box.width <= 0 || box.height <= 0) return box;
  if (bars) {  // black is all zeros in every layout
    const int bottom = box.y + box.height, right = box.x + box.width;
    raster::FillRect(window, raster::Rect{0, 0, window.width, box.y}, 0);
    raster::FillRect(window, raster::Rect{0, bottom, window.width, window.height}, 0);
    // The side bars span only the picture's rows, as the two fills above already cover the
    // corners.
    raster::FillRect(window, raster::Rect{0, box.y, box.x, bottom}, 0);
    raster::FillRect(window, raster::Rect{right, box.y, window.width, bottom}, 0);
  }
  const raster::SurfaceView source{
      static_cast<std::uint8_t*>(const_cast<void*>(frame.pixels)), frame.width, frame.height, frame.pitchBytes,
      frame.layout == PixelLayout::R5G6B5 ? raster::R5G6B5Format() : raster::X8R8G8B8Format()};
  raster::StretchBlit(source, raster::Rect{0, 0, frame.width, frame.height}, window,
                      raster::Rect{box.x, box.y, box.x + box.width, box.y + box.height}, frame.rows);
  return box;
}

}  // namespace dm::display
