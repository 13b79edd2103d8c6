// The headless backend: no window system. Frames go to an offscreen buffer
// (and, when recording, to PNG files); time is a virtual clock that moves by a
// fixed frame step at each Present and by the argument of Sleep, so a run with
// the same seed is repeatable bit for bit and never waits for real.
// Top-level windows are active from the start; input is scripted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/backend.h"

namespace dm::display {

struct HeadlessOptions {
  std::uint64_t startMicroseconds = 0;          // --seed: where the virtual clock starts
  std::uint64_t frameStepMicroseconds = 16667;  // 1/60 s per presented frame
  std::string recordDir;                        // --record: PNG frames go here when set
  int screenWidth = 1024;                       // the "desktop" a full-screen window covers
  int screenHeight = 768;
  // When set, a key press reaches the active window this long after the
  // first presented frame.
  std::int64_t keyPressAfterFirstFrameMicroseconds = -1;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options);
  const char* Name() const override { return "headless"; }

  bool OpenWindow(HWND window, int width, int height, bool fullScreen) override;
  void CloseWindow(HWND window) override;
  void WindowSize(HWND window, int* width, int* height) override;
  void Present(const FrameView& frame) override;
  void PumpEvents(bool wait, DWORD timeoutMs) override;
  std::uint64_t NowMicroseconds() override { return now_; }
  void Sleep(DWORD milliseconds) override;
  POINT CursorPos() override { return cursor_; }
  void ShowCursor(bool) override {}

  // Scripted input at a virtual time: a key press, or any message, for the
  // newest top-level window.
  void ScheduleKeyPress(std::uint64_t atMicroseconds);
  void ScheduleMessage(std::uint64_t atMicroseconds, UINT message, WPARAM wParam, LPARAM lParam);
  void SetCursor(POINT position) { cursor_ = position; }
  // Called with every step of the virtual clock (the audio mixer follows it).
  void SetClockListener(std::function<void(std::uint64_t stepMicroseconds)> listener) {
    clockListener_ = std::move(listener);
  }

  const std::vector<std::uint32_t>& LastFrame() const { return lastFrame_; }
  int LastFrameWidth() const { return lastWidth_; }
  int LastFrameHeight() const { return lastHeight_; }
  int FramesPresented() const { return framesPresented_; }
  bool RecordingFailed() const { return recordingFailed_; }

 private:
  struct Scripted {
    std::uint64_t at;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  void Advance(std::uint64_t microseconds);
  bool DeliverDue();
  HWND TargetWindow() const;

  HeadlessOptions options_;
  std::uint64_t now_;
  POINT cursor_{0, 0};
  std::vector<HWND> windows_;
  std::vector<Scripted> scripted_;
  std::function<void(std::uint64_t)> clockListener_;
  std::vector<std::uint32_t> lastFrame_;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  int framesPresented_ = 0;
  bool recordingFailed_ = false;
};

}  // namespace dm::display
