// The GDI subset the preview paints with.
// Emulated: device contexts on a window's own client pixels (BeginPaint /
// EndPaint, GetDC / ReleaseDC) and a screen context without pixels (GetDC of
// no window); GetDeviceCaps for LOGPIXELSX/Y (96 dots per inch), HORZRES,
// VERTRES and BITSPIXEL; MulDiv; the stock brushes; FillRect. BeginPaint erases
// the background through WM_ERASEBKGND (the class brush) and EndPaint hands
// the painted pixels to the display backend.
// Left out: pens, fonts and text, regions and update regions (every paint
// covers the whole client area), mapping modes, raster operations other than
// a plain copy, palettes, memory contexts and bitmap objects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

#define RGB(r, g, b)                                                                              \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
// number × numerator ÷ denominator on 64 bits, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);
HGDIOBJ GetStockObject(int object);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

namespace dm::win32 {

// The pixels behind a device context: X8R8G8B8, top row first.
struct DcPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in pixels
};
// False for a context without pixels (the screen's) or an unknown one.
bool GetDcPixels(HDC dc, DcPixels* out);

// A window's client pixels as last painted (X8R8G8B8); false when it was
// never painted.
bool GetWindowPixels(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height);
// Called by the window manager when a window goes.
void ForgetWindowPixels(HWND window);
void ForgetAllWindowPixels();

// The colour a brush paints with; false for the null brush or a handle that
// is no brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

// An X8R8G8B8 picture, top row first.
struct SourcePixels {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
// Copies the source rectangle (in source pixels; a negative extent mirrors)
// stretched onto the destination rectangle (a negative extent mirrors),
// clipped to the context. A shrinking axis averages every source pixel under
// a destination pixel, a growing one takes the nearest, so a picture keeps
// its look at the preview's small size. False when the context has no pixels.
bool StretchPixels(HDC dc, int x, int y, int width, int height, const SourcePixels& source, double sourceX,
                   double sourceY, double sourceWidth, double sourceHeight);

}  // namespace dm::win32
