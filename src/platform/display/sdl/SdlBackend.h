// The desktop backend on SDL2: a real window (full screen on the desktop's own
// resolution, the display mode scaled into it with its aspect kept — no real
// mode switch), keyboard and mouse as window messages in the display mode's
// coordinates, focus as WM_ACTIVATEAPP, minimising as the iconic state.
// SDL is told to let the desktop's own screensaver run (SDL inhibits it by
// default, which would make screensaver daemons unblank).
// Hosted in a screensaver daemon's X window (HostIn), the full-screen window
// is that window instead: it counts as active whatever the focus does, the
// frame is letterboxed into the window's current size, and the window going
// away closes ours. Input is the daemon's business there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/Backend.h"

namespace dm::display {

struct SdlOptions {
  bool windowed = false;                  // a normal window instead of full screen, for trying it out
  double keyPressAfterFirstFrameMs = -1;  // --seconds: scripted key press after the first frame
  // A window id from a screensaver daemon will follow: use SDL's X11 driver
  // unless SDL_VIDEODRIVER says otherwise.
  bool x11 = false;
  // Frames a second at most (0: the display's rate). Where the renderer does
  // not wait for the display, a timer spaces the frames.
  int maxFps = 0;
};

class SdlBackend final : public Backend {
 public:
  // Null when no display can be opened (why goes to *error).
  static std::unique_ptr<SdlBackend> Create(const SdlOptions& options, std::string* error);
  ~SdlBackend() override;
  const char* Name() const override { return "sdl"; }

  // The full-screen window will be the X window `windowId` (0: the root
  // window) rather than one of our own. False, with why in *error, when SDL
  // cannot draw into it.
  bool HostIn(std::uint64_t windowId, std::string* error);

  bool OpenWindow(HWND window, int width, int height, bool fullScreen) override;
  void CloseWindow(HWND window) override;
  void WindowSize(HWND window, int* width, int* height) override;
  void Present(const FrameView& frame) override;
  // A host handle is an X window id: the child's pixels are drawn straight
  // onto that window's surface (SDL_CreateWindowFrom), where an X screensaver
  // daemon's preview area expects them.
  bool HostWindowSize(HWND host, int* width, int* height) override;
  void PresentChild(HWND host, int x, int y, const FrameView& pixels) override;
  void PumpEvents(bool wait, DWORD timeoutMs) override;
  std::uint64_t NowMicroseconds() override;
  void Sleep(DWORD milliseconds) override;
  POINT CursorPos() override;
  void ShowCursor(bool show) override;

 private:
  explicit SdlBackend(const SdlOptions& options);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dm::display
