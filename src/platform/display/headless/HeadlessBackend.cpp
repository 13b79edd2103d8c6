#include "platform/display/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdio>

#include "platform/display/frame_convert.h"
#include "platform/display/png_writer.h"
#include "platform/display/signals.h"
#include "platform/win32/window.h"

namespace dm::display {

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(std::move(options)), now_(options_.startMicroseconds) {}

bool HeadlessBackend::OpenWindow(HWND window, int, int, bool) {
  windows_.push_back(window);
  // A new window is the active one at once: there is nobody to click it.
  dm::win32::SetActiveWindowState(window);
  PostMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
  return true;
}

void HeadlessBackend::CloseWindow(HWND window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void HeadlessBackend::WindowSize(HWND, int* width, int* height) {
  *width = options_.screenWidth;
  *height = options_.screenHeight;
}

void HeadlessBackend::Present(const FrameView& frame) {
  ConvertToXrgb(frame, &lastFrame_);
  lastWidth_ = frame.width;
  lastHeight_ = frame.height;
  if (framesPresented_ == 0 && options_.keyPressAfterFirstFrameMicroseconds >= 0)
    ScheduleKeyPress(now_ + static_cast<std::uint64_t>(options_.keyPressAfterFirstFrameMicroseconds));
  if (!options_.recordDir.empty() && !recordingFailed_) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", framesPresented_);
    if (!WritePng(options_.recordDir + name, lastFrame_.data(), lastWidth_, lastHeight_)) {
      std::fprintf(stderr, "duskmoor: cannot write frames into %s; recording stops\n", options_.recordDir.c_str());
      recordingFailed_ = true;
    }
  }
  ++framesPresented_;
  Advance(options_.frameStepMicroseconds);
}

HWND HeadlessBackend::TargetWindow() const { return windows_.empty() ? nullptr : windows_.back(); }

bool HeadlessBackend::DeliverDue() {
  bool delivered = false;
  for (auto it = scripted_.begin(); it != scripted_.end();) {
    if (it->at <= now_ && TargetWindow()) {
      PostMessageA(TargetWindow(), it->message, it->wParam, it->lParam);
      it = scripted_.erase(it);
      delivered = true;
    } else {
      ++it;
    }
  }
  return delivered;
}

void HeadlessBackend::PumpEvents(bool wait, DWORD) {
  DeliverTerminationRequest();
  if (DeliverDue() || !wait) return;
  // Waiting: nothing happens between scripted inputs, so jump to the next one.
  auto next = std::min_element(scripted_.begin(), scripted_.end(),
                               [](const Scripted& a, const Scripted& b) { return a.at < b.at; });
  if (next != scripted_.end() && TargetWindow()) {
    if (next->at > now_) Advance(next->at - now_);
    DeliverDue();
    return;
  }
  // Nothing will ever arrive: close instead of waiting forever.
  if (HWND window = TargetWindow()) {
    std::fprintf(stderr, "duskmoor: headless run has no more input to wait for; closing\n");
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
}

void HeadlessBackend::Sleep(DWORD milliseconds) { Advance(std::uint64_t(milliseconds) * 1000); }

void HeadlessBackend::ScheduleKeyPress(std::uint64_t atMicroseconds) {
  ScheduleMessage(atMicroseconds, WM_KEYDOWN, VK_SPACE, 0);
}

void HeadlessBackend::ScheduleMessage(std::uint64_t atMicroseconds, UINT message, WPARAM wParam, LPARAM lParam) {
  scripted_.push_back({atMicroseconds, message, wParam, lParam});
}

void HeadlessBackend::Advance(std::uint64_t microseconds) {
  now_ += microseconds;
  if (clockListener_) clockListener_(microseconds);
}

}  // namespace dm::display
