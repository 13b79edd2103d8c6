/*
 * Gives each window a pixel buffer in memory and lets device contexts paint into it. BeginPaint
 * sizes the buffer, makes a context and has the background erased; FillRect and StretchPixels then
 * reach the pixels through GetDcPixels, and EndPaint frees the context and presents the buffer if
 * the window sits in a host window. Buffers and live contexts sit in one shared GdiState, used
 * without a lock. Buffers stay until the window is forgotten, so GetWindowPixels can read them
 * between paints.
 */
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/display/Backend.h"
#include "platform/win32/Window.h"

namespace {

// Every window paints into its own client-sized buffer, kept between paints
// like the pixels of a window on screen.
struct WindowSurface {
  // Rows follow each other without padding, so pixel (x, y) is at y * width + x.
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// The address of this object serves as the HDC value.
struct DcObject {
  HWND window = nullptr;  // null: the screen, which has no pixels here
};

struct GdiState {
  std::map<HWND, WindowSurface> surfaces;
  // Held by pointer so that the addresses given out as HDCs stay the same when the vector grows or
  // shrinks.
  std::vector<std::unique_ptr<DcObject>> dcs;
};

GdiState& G() {
  static GdiState state;
  return state;
}

constexpr int kDotsPerInch = 96;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Compares the handle with the live contexts and does not dereference it, so an unknown value
// simply gives null.
DcObject* FindDc(HDC dc) {
  for (auto& d : G().dcs)
    if (reinterpret_cast<HDC>(d.get()) == dc) return d.get();
  return nullptr;
}

HDC NewDc(HWND window) {
  G().dcs.push_back(std::make_unique<DcObject>());
  G().dcs.back()->window = window;
  return reinterpret_cast<HDC>(G().dcs.back().get());
}

bool FreeDc(HDC dc) {
  auto& dcs = G().dcs;
  auto it = std::find_if(dcs.begin(), dcs.end(), [&](const auto& d) { return reinterpret_cast<HDC>(d.get()) == dc; });
  if (it == dcs.end()) return false;
  dcs.erase(it);
  return true;
}

// Sizes the window's buffer to its client area; a new or resized buffer
// starts black until the background is erased.
WindowSurface* SurfaceFor(HWND window) {
  RECT client{};
  if (!GetClientRect(window, &client)) return nullptr;
  int width = std::max<LONG>(0, client.right - client.left);
  int height = std::max<LONG>(0, client.bottom - client.top);
  // Creates an empty entry on first use. Map nodes do not move, so the returned pointer holds
  // until the window's entry is erased.
  WindowSurface& s = G().surfaces[window];
  // An unchanged size keeps the painted pixels. A change clears them and may move the storage, so
  // pixel pointers fetched earlier through GetDcPixels must not be used afterwards.
  if (s.width != width || s.height != height) {
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  }
  return &s;
}

// COLORREF keeps red in the low byte, the buffer keeps blue there, so the outer two bytes swap:
// RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000.
std::uint32_t ToXrgb(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

// Stock brushes share the encoding of CreateSolidBrush (the colour is the
// handle), so BrushColor reads both the same way.
HBRUSH SolidBrushHandle(COLORREF color) { return CreateSolidBrush(color); }

// For each destination cell along one axis, the run of source cells it takes
// its colour from: all cells under it when shrinking, the nearest when growing.
struct Span {
  // After clamping, first lies inside the source and count is at least 1, so StretchPixels can
  // index and divide without further checks.
  int first;
  int count;
};
// Shrinking 5 cells to 2 gives the ranges 0 to 2.5 and 2.5 to 5, hence cells 0-2 and 2-4; the
// shared cell 2 counts fully in both. Growing 2 cells to 4 samples at 0.25, 0.75, 1.25 and 1.75,
// hence cells 0, 0, 1, 1.
std::vector<Span> AxisSpans(int destCount, bool destMirrored, double sourceStart, double sourceExtent, int sourceSize) {
  std::vector<Span> spans(static_cast<std::size_t>(destCount));
  // Mirroring on both sides cancels out, so only a difference between the two reverses the order.
  bool mirrored = destMirrored != (sourceExtent < 0);
  // A negative extent reaches back from its start: start 10 with extent -4 covers 6 to 10, so lo
  // is 6.
  double lo = sourceExtent < 0 ? sourceStart + sourceExtent : sourceStart;
  double extent = std::fabs(sourceExtent);
  bool shrinking = extent > destCount;
  for (int u = 0; u < destCount; ++u) {
    int k = mirrored ? destCount - 1 - u : u;
    double a = lo + extent * k / destCount;
    double b = lo + extent * (k + 1) / destCount;
    int first, last;
    if (shrinking) {
      // Small tolerances keep exact cell borders from pulling in a neighbour.
      first = static_cast<int>(std::floor(a + 1e-9));
      // The last cell is the one before the end border: with b at exactly 3 the run ends at cell
      // 2.
      last = static_cast<int>(std::ceil(b - 1e-9)) - 1;
      if (last < first) last = first;
    } else {
      first = last = static_cast<int>(std::floor((a + b) / 2));
    }
    // A source rectangle reaching past the picture repeats the edge cells instead of reading
    // outside the buffer.
    first = std::clamp(first, 0, sourceSize - 1);
    last = std::clamp(last, 0, sourceSize - 1);
    spans[static_cast<std::size_t>(u)] = Span{first, last - first + 1};
  }
  return spans;
}

}  // namespace

// Each successful call must be matched by EndPaint, which frees the context and presents the
// result.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint || !IsWindow(window) || !SurfaceFor(window)) return nullptr;
  // Made before WM_ERASEBKGND is sent, because the handler receives this context and paints the
  // background through it.
  HDC dc = NewDc(window);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  GetClientRect(window, &paint->rcPaint);
  // Every paint covers the whole client area, so the background is always
  // erased first; fErase tells the window when nobody did it.
  paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint || !FindDc(paint->hdc)) return FALSE;
  // Freed before the window is checked, so the context does not stay behind when the window has
  // gone during the paint.
  FreeDc(paint->hdc);
  auto it = G().surfaces.find(window);
  if (it == G().surfaces.end() || !IsWindow(window)) return TRUE;
  // A window inside another program's window shows what it painted there.
  POINT offset{0, 0};
  if (HWND host = dm::win32::HostOf(window, &offset)) {
    // The view points straight into the surface without a copy. Its pitch is in bytes, four per
    // pixel, unlike DcPixels, which counts pixels.
    const WindowSurface& s = it->second;
    dm::display::FrameView view;
    view.pixels = s.pixels.data();
    view.width = s.width;
    view.height = s.height;
    view.pitchBytes = s.width * 4;
    view.layout = dm::display::PixelLayout::X8R8G8B8;
    dm::display::Current().PresentChild(host, offset.x, offset.y, view);
  }
  return TRUE;
}

HDC GetDC(HWND window) {
  // SurfaceFor is called for its effect: it makes the buffer exist at the current client size,
  // which GetDcPixels relies on but does not do itself. A null window skips this and yields the
  // screen context.
  if (window && (!IsWindow(window) || !SurfaceFor(window))) return nullptr;
  return NewDc(window);
}

int ReleaseDC(HWND, HDC dc) { return FreeDc(dc) ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
  DcObject* d = FindDc(dc);
  if (!d) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return kDotsPerInch;
    case BITSPIXEL: return 32;
    case HORZRES:
    case VERTRES: {
      // A context whose window was forgotten also has a null window and so answers with the screen
      // size.
      if (!d->window) return index == HORZRES ? kScreenWidth : kScreenHeight;
      WindowSurface* s = SurfaceFor(d->window);
      return s ? (index == HORZRES ? s->width : s->height) : 0;
    }
    default: return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // Two 32-bit factors always fit in 64 bits, so the product cannot overflow.
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t d = denominator;
  bool negative = (product < 0) != (d < 0);
  std::uint64_t p = static_cast<std::uint64_t>(product < 0 ? -product : product);
  std::uint64_t q = static_cast<std::uint64_t>(d < 0 ? -d : d);
  // Adding half the divisor to the magnitude rounds halves away from zero: 7 * 1 / 2 gives (7 + 1)
  // / 2 = 4, and -7 gives -4.
  std::uint64_t result = (p + q / 2) / q;
  // The negative range reaches one further, so -2147483648 is still returned while +2147483648
  // becomes -1.
  if (result > static_cast<std::uint64_t>(INT32_MAX) + (negative ? 1u : 0u)) return -1;
  return negative ? static_cast<int>(-static_cast<std::int64_t>(result)) : static_cast<int>(result);
}

HGDIOBJ GetStockObject(int object) {
  switch (object) {
    case WHITE_BRUSH: return reinterpret_cast<HGDIOBJ>(SolidBrushHandle(RGB(255, 255, 255)));
    case LTGRAY_BRUSH: return reinterpret_cast<HGDIOBJ>(SolidBrushHandle(RGB(192, 192, 192)));
    case GRAY_BRUSH: return reinterpret_cast<HGDIOBJ>(SolidBrushHandle(RGB(128, 128, 128)));
    case DKGRAY_BRUSH: return reinterpret_cast<HGDIOBJ>(SolidBrushHandle(RGB(64, 64, 64)));
    case BLACK_BRUSH: return reinterpret_cast<HGDIOBJ>(SolidBrushHandle(RGB(0, 0, 0)));
    // Lies far above the range of solid brush handles, so BrushColor refuses it and FillRect
    // paints nothing.
    case NULL_BRUSH: return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(~std::uintptr_t{0} - 1));
    default: return nullptr;
  }
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  dm::win32::DcPixels target;
  COLORREF color = 0;
  if (!rect || !dm::win32::GetDcPixels(dc, &target) || !dm::win32::BrushColor(brush, &color)) return 0;
  std::uint32_t pixel = ToXrgb(color);
  // Right and bottom are exclusive. A rectangle wholly outside can leave x1 below x0; the fill
  // then takes x0 as its end and writes nothing.
  int x0 = std::max<LONG>(0, rect->left), x1 = std::min<LONG>(target.width, rect->right);
  int y0 = std::max<LONG>(0, rect->top), y1 = std::min<LONG>(target.height, rect->bottom);
  for (int y = y0; y < y1; ++y)
    std::fill(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0,
              target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + std::max(x0, x1), pixel);
  return 1;
}

namespace dm::win32 {

// Only finds a buffer that SurfaceFor has already made. The pointer handed out is borrowed and
// holds until that buffer is resized or forgotten.
bool GetDcPixels(HDC dc, DcPixels* out) {
  DcObject* d = FindDc(dc);
  if (!d || !d->window || !out) return false;
  auto it = G().surfaces.find(d->window);
  if (it == G().surfaces.end()) return false;
  WindowSurface& s = it->second;
  out->pixels = s.pixels.data();
  out->width = s.width;
  out->height = s.height;
  out->pitch = s.width;
  return true;
}

bool GetWindowPixels(HWND window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  auto it = G().surfaces.find(window);
  if (it == G().surfaces.end() || !IsWindow(window)) return false;
  // A full copy, so the caller's pixels do not change with later paints. Null output pointers are
  // skipped.
  if (pixels) *pixels = it->second.pixels;
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return true;
}

void ForgetWindowPixels(HWND window) {
  G().surfaces.erase(window);
  // Contexts of a window that is gone paint nowhere.
  for (auto& d : G().dcs)
    if (d->window == window) d->window = nullptr;
}

void ForgetAllWindowPixels() {
  G().surfaces.clear();
  G().dcs.clear();
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  // A handle is the colour plus 1, which keeps black apart from null: black is 1 and white,
  // 0xFFFFFF, is 0x1000000, the highest value accepted.
  if (value == 0 || value > 0x1000000u) return false;  // null, the null brush, or no solid brush
  if (color) *color = static_cast<COLORREF>(value - 1);
  return true;
}

bool StretchPixels(HDC dc, int x, int y, int width, int height, const SourcePixels& source, double sourceX,
                   double sourceY, double sourceWidth, double sourceHeight) {
  DcPixels target;
  if (!GetDcPixels(dc, &target)) return false;
  if (!source.pixels || source.width <= 0 || source.height <= 0) return false;
  // An empty rectangle is a success with nothing to draw; it also keeps zero sizes out of
  // AxisSpans.
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return true;
  // A negative width extends to the left of x: x = 100 with width -30 covers 70 to 99.
  int left = width < 0 ? x + width : x;
  int top = height < 0 ? y + height : y;
  int w = std::abs(width), h = std::abs(height);
  // The spans cover the whole destination, including parts outside the target. Clipping only skips
  // pixels afterwards, so it does not shift or rescale the visible part.
  std::vector<Span> columns = AxisSpans(w, width < 0, sourceX, sourceWidth, source.width);
  std::vector<Span> rows = AxisSpans(h, height < 0, sourceY, sourceHeight, source.height);
  for (int v = 0; v < h; ++v) {
    int ty = top + v;
    if (ty < 0 || ty >= target.height) continue;
    const Span& row = rows[static_cast<std::size_t>(v)];
    std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(ty) * target.pitch;
    for (int u = 0; u < w; ++u) {
      int tx = left + u;
      if (tx < 0 || tx >= target.width) continue;
      const Span& col = columns[static_cast<std::size_t>(u)];
      std::uint64_t r = 0, g = 0, b = 0;
      for (int sy = row.first; sy < row.first + row.count; ++sy) {
        const std::uint32_t* in = source.pixels + static_cast<std::ptrdiff_t>(sy) * source.width;
        for (int sx = col.first; sx < col.first + col.count; ++sx) {
          std::uint32_t p = in[sx];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
        }
      }
      std::uint64_t n = static_cast<std::uint64_t>(row.count) * static_cast<std::uint64_t>(col.count);
      // Adding n / 2 rounds the average to nearest: values 10 and 11 over two pixels give (21 + 1)
      // / 2 = 11. The top byte stays 0.
      out[tx] = static_cast<std::uint32_t>((((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) | ((b + n / 2) / n));
    }
  }
  return true;
}

}  // namespace dm::win32
