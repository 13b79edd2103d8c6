// The headless backend: no window system. Frames go to an offscreen buffer
// (and, when recording, to PNG files or a frame sink such as a video); time is a virtual clock that moves by a
// fixed frame step at each Present and by the argument of Sleep, so a run with
// the same seed is repeatable bit for bit and never waits for real.
// Top-level windows are active from the start; input is scripted.
// With a host size set, any handle that is not one of our windows stands for
// another program's window of that size (the preview area of "/p N"): what
// its children paint is composed into it (and recorded), and it goes away on
// its own after a set time, which destroys the children.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Backend.h"

namespace dm::display {

struct HeadlessOptions {
  std::uint64_t startMicroseconds = 0;          // --seed: where the virtual clock starts
  std::uint64_t frameStepMicroseconds = 16667;  // 1/60 s per presented frame
  std::string recordDir;                        // --record: PNG frames go here when set
  // Or, when set, every recorded frame goes here instead, with the virtual
  // time since the start; false stops the recording.
  std::function<bool(const std::uint32_t* pixels, int width, int height, std::uint64_t microseconds)> frameSink;
  int screenWidth = 1024;  // the "desktop" a full-screen window covers
  int screenHeight = 768;
  // When set, a key press reaches the active window this long after the
  // first presented frame.
  std::int64_t keyPressAfterFirstFrameMicroseconds = -1;
  // Host windows: their size (0 = there are none), and how long after the
  // first paint of a child the host goes away (-1: when nothing else is left
  // to wait for).
  int hostWidth = 0;
  int hostHeight = 0;
  std::int64_t hostLifetimeMicroseconds = -1;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options);
  const char* Name() const override { return "headless"; }

  bool OpenWindow(HWND window, int width, int height, bool fullScreen) override;
  void CloseWindow(HWND window) override;
  void WindowSize(HWND window, int* width, int* height) override;
  void Present(const FrameView& frame) override;
  bool HostWindowSize(HWND host, int* width, int* height) override;
  void PresentChild(HWND host, int x, int y, const FrameView& pixels) override;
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
  // A host window's picture as its children painted it (X8R8G8B8, host
  // size), also after it went; empty for an unknown host.
  std::vector<std::uint32_t> HostPixels(HWND host) const;
  int ChildPaints() const { return childPaints_; }
  bool RecordingFailed() const { return recordingFailed_; }

 private:
  struct Scripted {
    std::uint64_t at;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  struct Host {
    HWND handle;
    std::vector<std::uint32_t> pixels;
    bool gone;
  };
  void Advance(std::uint64_t microseconds);
  bool DeliverDue();
  bool RemoveDueHosts();
  void RemoveHosts();
  bool AnyLiveHost() const;
  void WriteRecording(const std::vector<std::uint32_t>& pixels, int width, int height);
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
  bool flippedOnce_ = false;
  std::vector<Host> hosts_;
  std::uint64_t hostsGoAt_ = 0;
  bool hostsGoScheduled_ = false;
  int childPaints_ = 0;
};

}  // namespace dm::display
