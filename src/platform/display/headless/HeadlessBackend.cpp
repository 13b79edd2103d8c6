#include "platform/display/headless/HeadlessBackend.h"

namespace dm::display {

HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)), now_(options_.startMicroseconds) {}

bool HeadlessBackend::OpenWindow(HWND window, int, int, bool) {
  window_ = window;
  return true;
}

void HeadlessBackend::CloseWindow(HWND window) {
  if (window_ == window) window_ = nullptr;
}

void HeadlessBackend::WindowSize(HWND, int* width, int* height) {
  *width = options_.screenWidth;
  *height = options_.screenHeight;
}

void HeadlessBackend::Present(const FrameView& frame) {
  lastWidth_ = frame.width;
  lastHeight_ = frame.height;
  lastFrame_.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<size_t>(y) * frame.pitchBytes;
    for (int x = 0; x < frame.width; ++x) {
      std::uint32_t p;
      if (frame.layout == PixelLayout::X8R8G8B8) {
        p = reinterpret_cast<const std::uint32_t*>(row)[x] | 0xFF000000u;
      } else {
        std::uint16_t v = reinterpret_cast<const std::uint16_t*>(row)[x];
        std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        p = 0xFF000000u | ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
      }
      lastFrame_[static_cast<size_t>(y) * frame.width + x] = p;
    }
  }
  ++framesPresented_;
  Advance(options_.frameStepMicroseconds);
}

void HeadlessBackend::PumpEvents(bool, DWORD) {}

void HeadlessBackend::Sleep(DWORD milliseconds) { Advance(std::uint64_t(milliseconds) * 1000); }

void HeadlessBackend::ScheduleKeyPress(std::uint64_t atMicroseconds) { keyPresses_.push_back(atMicroseconds); }

void HeadlessBackend::Advance(std::uint64_t microseconds) { now_ += microseconds; }

}  // namespace dm::display
