/*
 * Runs windows without a screen: frames are converted into memory and optionally recorded, while a
 * virtual clock replaces real time. Present, Sleep and a waiting PumpEvents move that clock
 * through Advance, which also tells the clock listener. Scripted messages and the hosts' departure
 * are due at times on the same clock, and PumpEvents delivers them. Children paint into a host
 * picture that HostWindowSize must have created first.
 */
#include "platform/display/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdio>

#include "platform/display/FrameConvert.h"
#include "platform/display/PngWriter.h"
#include "platform/display/Signals.h"
#include "platform/display/WindowEvents.h"
#include "platform/win32/messages.h"

namespace dm::display {

// now_ reads the member, not the moved-from parameter, so options_ must stay declared before now_.
HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(std::move(options)), now_(options_.startMicroseconds) {}

bool HeadlessBackend::OpenWindow(HWND window, int, int, bool) {
  windows_.push_back(window);
  // A new window is the active one at once: there is nobody to click it.
  Events().SetActiveWindowState(window);
  Events().Post(window, WM_ACTIVATEAPP, TRUE, 0);
  return true;
}

// Input then goes to the newest window still open.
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
  // The scripted key press counts from the first animation frame, not from
  // the splash drawn before loading.
  if (frame.flipped && !flippedOnce_ && options_.keyPressAfterFirstFrameMicroseconds >= 0)
    ScheduleKeyPress(now_ + static_cast<std::uint64_t>(options_.keyPressAfterFirstFrameMicroseconds));
  flippedOnce_ = flippedOnce_ || frame.flipped;
  // Recorded before the counter and the clock move: the first frame is frame-00000.png, stamped
  // with the time at which it was presented.
  WriteRecording(lastFrame_, lastWidth_, lastHeight_);
  ++framesPresented_;
  Advance(options_.frameStepMicroseconds);
}

void HeadlessBackend::WriteRecording(const std::vector<std::uint32_t>& pixels, int width, int height) {
  if (recordingFailed_) return;
  if (options_.frameSink) {
    // Measured from the start of the clock, so the seed does not shift the recording's times.
    recordingFailed_ = !options_.frameSink(pixels.data(), width, height, now_ - options_.startMicroseconds);
    return;
  }
  if (options_.recordDir.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", framesPresented_);
  if (!WritePng(options_.recordDir + name, pixels.data(), width, height)) {
    std::fprintf(stderr, "duskmoor: cannot write frames into %s; recording stops\n", options_.recordDir.c_str());
    recordingFailed_ = true;
  }
}

// The first query for a handle creates its host, with a picture of zeros. PresentChild ignores
// handles that were never queried.
bool HeadlessBackend::HostWindowSize(HWND host, int* width, int* height) {
  if (!host || options_.hostWidth <= 0 || options_.hostHeight <= 0) return false;
  auto it = std::find_if(hosts_.begin(), hosts_.end(), [&](const Host& h) { return h.handle == host; });
  if (it != hosts_.end() && it->gone) return false;  // a window that went does not come back
  if (it == hosts_.end()) {
    std::size_t count = static_cast<std::size_t>(options_.hostWidth) * static_cast<std::size_t>(options_.hostHeight);
    hosts_.push_back(Host{host, std::vector<std::uint32_t>(count, 0), false});
  }
  *width = options_.hostWidth;
  *height = options_.hostHeight;
  return true;
}

void HeadlessBackend::PresentChild(HWND host, int x, int y, const FrameView& pixels) {
  auto it = std::find_if(hosts_.begin(), hosts_.end(), [&](const Host& h) { return h.handle == host && !h.gone; });
  if (it == hosts_.end()) return;
  std::vector<std::uint32_t> child;
  ConvertToXrgb(pixels, &child);
  // The child's pixels land in the host's picture, clipped to it.
  for (int row = 0; row < pixels.height; ++row) {
    // With y = -2 the child's rows 0 and 1 are skipped and row 2 lands in host row 0.
    int hy = y + row;
    if (hy < 0 || hy >= options_.hostHeight) continue;
    for (int col = 0; col < pixels.width; ++col) {
      int hx = x + col;
      if (hx < 0 || hx >= options_.hostWidth) continue;
      it->pixels[static_cast<std::size_t>(hy) * static_cast<std::size_t>(options_.hostWidth) +
                 static_cast<std::size_t>(hx)] =
          child[static_cast<std::size_t>(row) * static_cast<std::size_t>(pixels.width) + static_cast<std::size_t>(col)];
    }
  }
  // The first child paint in any host starts the one countdown for all of them. Unlike Present,
  // painting a child does not move the clock.
  if (childPaints_ == 0 && options_.hostLifetimeMicroseconds >= 0) {
    hostsGoAt_ = now_ + static_cast<std::uint64_t>(options_.hostLifetimeMicroseconds);
    hostsGoScheduled_ = true;
  }
  ++childPaints_;
  WriteRecording(it->pixels, options_.hostWidth, options_.hostHeight);
  ++framesPresented_;
}

std::vector<std::uint32_t> HeadlessBackend::HostPixels(HWND host) const {
  for (const Host& h : hosts_)
    if (h.handle == host) return h.pixels;
  return {};
}

bool HeadlessBackend::AnyLiveHost() const {
  return std::any_of(hosts_.begin(), hosts_.end(), [](const Host& h) { return !h.gone; });
}

// The hosts go, taking their children with them; their last picture stays
// readable.
void HeadlessBackend::RemoveHosts() {
  for (Host& h : hosts_) {
    if (h.gone) continue;
    // Marked before the call, so that a paint or size query made during it already finds the host
    // gone.
    h.gone = true;
    Events().DestroyHostWindow(h.handle);
  }
}

bool HeadlessBackend::RemoveDueHosts() {
  if (!hostsGoScheduled_ || hostsGoAt_ > now_ || !AnyLiveHost()) return false;
  hostsGoScheduled_ = false;
  RemoveHosts();
  return true;
}

HWND HeadlessBackend::TargetWindow() const { return windows_.empty() ? nullptr : windows_.back(); }

// Messages stay queued while no window is open to receive them.
bool HeadlessBackend::DeliverDue() {
  bool delivered = false;
  for (auto it = scripted_.begin(); it != scripted_.end();) {
    if (it->at <= now_ && TargetWindow()) {
      Events().Post(TargetWindow(), it->message, it->wParam, it->lParam);
      it = scripted_.erase(it);
      delivered = true;
    } else {
      ++it;
    }
  }
  return delivered;
}

// Never blocks, and the timeout is ignored. Whatever is due now goes first; only a wait with
// nothing due moves the clock.
void HeadlessBackend::PumpEvents(bool wait, DWORD) {
  DeliverTerminationRequest();
  if (RemoveDueHosts()) return;
  if (DeliverDue() || !wait) return;
  // Waiting: nothing happens between scripted inputs, so jump to the next one.
  auto next = std::min_element(scripted_.begin(), scripted_.end(),
                               [](const Scripted& a, const Scripted& b) { return a.at < b.at; });
  bool inputAhead = next != scripted_.end() && TargetWindow();
  // On a tie the host goes first. With the host due at 5 s and a key at 8 s, the clock jumps to 5
  // s and the key stays queued.
  if (hostsGoScheduled_ && AnyLiveHost() && (!inputAhead || hostsGoAt_ <= next->at)) {
    // The times are unsigned: without the test a moment already past would wrap into a huge step.
    if (hostsGoAt_ > now_) Advance(hostsGoAt_ - now_);
    RemoveDueHosts();
    return;
  }
  if (next != scripted_.end() && TargetWindow()) {
    if (next->at > now_) Advance(next->at - now_);
    DeliverDue();
    return;
  }
  // Nothing will ever arrive: close instead of waiting forever.
  if (HWND window = TargetWindow()) {
    std::fprintf(stderr, "duskmoor: headless run has no more input to wait for; closing\n");
    Events().Post(window, WM_CLOSE, 0, 0);
  } else if (AnyLiveHost()) {
    std::fprintf(stderr, "duskmoor: headless run has no more input to wait for; the host window goes away\n");
    // With only children left, losing their host is what can end the run.
    RemoveHosts();
  }
}

// Widened before multiplying, since 32 bits would overflow above 4,294,967 ms.
void HeadlessBackend::Sleep(DWORD milliseconds) { Advance(std::uint64_t(milliseconds) * 1000); }

void HeadlessBackend::ScheduleKeyPress(std::uint64_t atMicroseconds) {
  ScheduleMessage(atMicroseconds, WM_KEYDOWN, VK_SPACE, 0);
}

// The time is absolute on the virtual clock: with a start of 5,000,000, one second into the run is
// 6,000,000.
void HeadlessBackend::ScheduleMessage(std::uint64_t atMicroseconds, UINT message, WPARAM wParam, LPARAM lParam) {
  scripted_.push_back({atMicroseconds, message, wParam, lParam});
}

// The listener runs after now_ has moved, so it already sees the new time.
void HeadlessBackend::Advance(std::uint64_t microseconds) {
  now_ += microseconds;
  if (clockListener_) clockListener_(microseconds);
}

}  // namespace dm::display
