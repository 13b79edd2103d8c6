// The display: the fixed table of modes this "adapter" offers, the current
// mode, and which DirectDraw object holds exclusive access. One display per
// process.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/ddtypes.h"
#include "platform/raster/PixelFormat.h"

namespace dm::ddraw {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

// A mode here is the size a frame is drawn at and then scaled to the screen,
// so any sane size is offered, in 16 or 32 bits per pixel. None smaller than
// 640 x 480: the saver's start blits its splash into a centred area that size.
constexpr int kMinModeWidth = 640;
constexpr int kMaxModeWidth = 7680;
constexpr int kMinModeHeight = 480;
constexpr int kMaxModeHeight = 4320;

// The common sizes, in 16 and 32 bits per pixel, smallest first: what a mode
// list shows.
const std::vector<DisplayMode>& OfferedModes();
bool IsOffered(int width, int height, int bitsPerPixel);

struct DisplayState {
  DisplayMode desktop;  // the mode before any program changed it
  DisplayMode current;
  std::uint32_t serial = 0;  // changes at every mode change
  const void* exclusiveOwner = nullptr;
  bool primaryExists = false;
};

// The process's display. The desktop mode comes from the display backend's
// screen size on first use (32 bits per pixel).
DisplayState& Display();
// While no program has changed the mode, the desktop mode follows the
// backend's screen size (a host window that was resized, a new backend).
void FollowDesktop();

// The pixel format of a mode's surfaces: X8R8G8B8 for 32 bits, R5G6B5 for 16.
DDPIXELFORMAT ModePixelFormat(int bitsPerPixel);

// DDPIXELFORMAT <-> the renderer's channel-mask description.
bool ToRasterFormat(const DDPIXELFORMAT& format, raster::PixelFormat* out);
DDPIXELFORMAT FromRasterFormat(const raster::PixelFormat& format);

}  // namespace dm::ddraw
