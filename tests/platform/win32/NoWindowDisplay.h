// A headless display that cannot open any window, as a desktop that refuses
// one: everything else is the headless backend's.
#pragma once

#include <memory>

#include "platform/display/headless/HeadlessBackend.h"

namespace wintest {

class NoWindowDisplay : public dm::display::Backend {
 public:
  const char* Name() const override { return "no windows"; }
  bool OpenWindow(HWND, int, int, bool) override { return false; }
  void CloseWindow(HWND window) override { inner_.CloseWindow(window); }
  void WindowSize(HWND window, int* width, int* height) override { inner_.WindowSize(window, width, height); }
  void Present(const dm::display::FrameView& frame) override { inner_.Present(frame); }
  void PumpEvents(bool wait, DWORD timeoutMs) override { inner_.PumpEvents(wait, timeoutMs); }
  std::uint64_t NowMicroseconds() override { return inner_.NowMicroseconds(); }
  void Sleep(DWORD milliseconds) override { inner_.Sleep(milliseconds); }
  POINT CursorPos() override { return inner_.CursorPos(); }
  void ShowCursor(bool show) override { inner_.ShowCursor(show); }

 private:
  dm::display::HeadlessBackend inner_{dm::display::HeadlessOptions{}};
};

}  // namespace wintest
