// Where a frame of the display mode's size shows in a window of another size:
// scaled by one factor both ways to fit, centred, black bars on the other two
// sides. The frames are drawn, and pointer positions read back, by it.
#pragma once

#include "platform/display/Backend.h"
#include "platform/raster/StretchBlit.h"

namespace dm::display {

struct Letterbox {
  int x = 0, y = 0, width = 0, height = 0;  // the picture, in window pixels

  // Zero-sized when either size is empty.
  static Letterbox Fit(int modeWidth, int modeHeight, int windowWidth, int windowHeight);

  // The mode's pixel under window pixel (x, y). The bars belong to the
  // nearest edge: a pointer never leaves a full-screen window.
  POINT ToMode(int windowX, int windowY, int modeWidth, int modeHeight) const;
};

// Draws `frame` into `window` (its whole surface) letterboxed: stretched,
// filtered bilinearly, into the picture's place (on the frame's renderer's
// threads where it names one), and with `bars` the bars black. Returns the
// picture's place.
Letterbox DrawLetterboxed(const FrameView& frame, const raster::SurfaceView& window, bool bars = true);

}  // namespace dm::display
