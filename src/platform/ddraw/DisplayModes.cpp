/*
 * Keeps the process's one display state, decides which modes can be set, and translates pixel
 * formats between DirectDraw descriptions and the renderer's channel masks. The state is built on
 * first use from the backend's window size, and FollowDesktop refreshes it later. The table of
 * common sizes serves only for listing; whether a mode can be set is decided by range.
 */
#include "platform/ddraw/DisplayModes.h"

#include <cstring>

#include "platform/display/Backend.h"

namespace dm::ddraw {

const std::vector<DisplayMode>& OfferedModes() {
  static const std::vector<DisplayMode> modes = [] {
    const int sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 720}, {1280, 800},
                            {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900}, {1600, 900}, {1600, 1200},
                            {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}};
    std::vector<DisplayMode> list;
    for (int bpp : {16, 32})
      for (const auto& s : sizes) list.push_back({s[0], s[1], bpp});
    return list;
  }();
  return modes;
}

// A size need not be in the table: 1000 x 700 at 32 bits passes, while 24 bits fails at any size.
bool IsOffered(int width, int height, int bitsPerPixel) {
  return width >= kMinModeWidth && width <= kMaxModeWidth && height >= kMinModeHeight && height <= kMaxModeHeight &&
         (bitsPerPixel == 16 || bitsPerPixel == 32);
}

DisplayState& Display() {
  static DisplayState state = [] {
    DisplayState s;
    int w = 0, h = 0;
    display::Current().WindowSize(nullptr, &w, &h);
    // A backend that reports no size still leaves a usable desktop mode.
    if (w <= 0 || h <= 0) {
      w = 1024;
      h = 768;
    }
    s.desktop = {w, h, 32};
    s.current = s.desktop;
    return s;
  }();
  return state;
}

void FollowDesktop() {
  DisplayState& s = Display();
  const bool atDesktop = s.current.width == s.desktop.width && s.current.height == s.desktop.height &&
                         s.current.bitsPerPixel == s.desktop.bitsPerPixel;
  // With an exclusive owner or a live primary, changing the size here would leave surfaces that no
  // longer match the current mode.
  if (!atDesktop || s.exclusiveOwner || s.primaryExists) return;
  int w = 0, h = 0;
  display::Current().WindowSize(nullptr, &w, &h);
  if (w <= 0 || h <= 0) return;
  s.desktop = {w, h, 32};
  s.current = s.desktop;
}

DDPIXELFORMAT ModePixelFormat(int bitsPerPixel) {
  return FromRasterFormat(bitsPerPixel == 16 ? raster::R5G6B5Format() : raster::X8R8G8B8Format());
}

bool ToRasterFormat(const DDPIXELFORMAT& f, raster::PixelFormat* out) {
  // Only formats described by channel masks can be converted. On failure the output is left
  // untouched.
  if (!(f.dwFlags & DDPF_RGB) || (f.dwFlags & (DDPF_FOURCC | DDPF_ZBUFFER | DDPF_PALETTEINDEXED8))) return false;
  if (f.dwRGBBitCount != 16 && f.dwRGBBitCount != 24 && f.dwRGBBitCount != 32) return false;
  raster::PixelFormat p;
  p.bytes = static_cast<int>(f.dwRGBBitCount / 8);
  p.red = f.dwRBitMask;
  p.green = f.dwGBitMask;
  p.blue = f.dwBBitMask;
  // The alpha mask counts only with the alpha flag (an X8R8G8B8 format may
  // carry a mask without it).
  p.alpha = (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0;
  if (!raster::IsValidFormat(p)) return false;
  *out = p;
  return true;
}

DDPIXELFORMAT FromRasterFormat(const raster::PixelFormat& p) {
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  f.dwSize = sizeof f;
  f.dwFlags = DDPF_RGB | (p.alpha ? DDPF_ALPHAPIXELS : 0);
  f.dwRGBBitCount = static_cast<DWORD>(p.bytes * 8);
  f.dwRBitMask = p.red;
  f.dwGBitMask = p.green;
  f.dwBBitMask = p.blue;
  f.dwRGBAlphaBitMask = p.alpha;
  return f;
}

}  // namespace dm::ddraw
