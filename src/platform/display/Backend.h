// The contract between the Win32/DirectX stand-ins and a display backend.
// One backend is current per process (chosen by the entry point): "sdl" puts
// windows on the desktop, "headless" keeps everything offscreen on a virtual
// clock. The window manager, the message queue, the clock and DirectDraw's
// Flip reach the screen only through this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/types.h"

namespace dm::raster {
class Renderer;
}

namespace dm::display {

enum class PixelLayout { X8R8G8B8, R5G6B5 };

// A finished frame in the display mode's size; the backend scales it to its window.
struct FrameView {
  const void* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
  PixelLayout layout = PixelLayout::X8R8G8B8;
  // False for a picture drawn straight onto the screen (the splash) rather
  // than a flipped animation frame.
  bool flipped = true;
  // The renderer that drew it, idle now: its threads may share the scaling
  // (null: the caller's thread scales alone).
  raster::Renderer* rows = nullptr;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Gives a top-level window a place on screen; `fullScreen` asks for the whole
  // desktop. Returns false when no window can be opened.
  virtual bool OpenWindow(HWND window, int width, int height, bool fullScreen) = 0;
  virtual void CloseWindow(HWND window) = 0;
  // Size of the host window or desktop the frames are scaled into.
  virtual void WindowSize(HWND window, int* width, int* height) = 0;

  virtual void Present(const FrameView& frame) = 0;

  // Windows of other programs that ours are placed into, named by handle (the
  // preview area of "/p N"). True, with the host's size, when `host` names
  // one; by default there are none.
  virtual bool HostWindowSize(HWND host, int* width, int* height) {
    (void)host, (void)width, (void)height;
    return false;
  }
  // What a child window painted, to show at (x, y) inside its host window.
  virtual void PresentChild(HWND host, int x, int y, const FrameView& pixels) {
    (void)host, (void)x, (void)y, (void)pixels;
  }

  // Turns pending input into window messages (PostMessage). With `wait`,
  // blocks until at least one event has arrived or `timeoutMs` passed.
  virtual void PumpEvents(bool wait, DWORD timeoutMs) = 0;

  // The run's clock in microseconds and a sleep on it.
  virtual std::uint64_t NowMicroseconds() = 0;
  virtual void Sleep(DWORD milliseconds) = 0;

  // Cursor in screen (= display mode) coordinates.
  virtual POINT CursorPos() = 0;
  virtual void ShowCursor(bool show) = 0;
};

// The current backend; a headless one is created on first use if none was set.
Backend& Current();
void SetCurrent(std::unique_ptr<Backend> backend);

}  // namespace dm::display
