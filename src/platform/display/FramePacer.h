// When to show the next frame so that frames come at most `fps` times a
// second without a display to wait for: on a fixed grid of due times, so
// the rate holds whatever a frame took, and never more than one frame of
// catching up after a slow stretch.
#pragma once

#include <cstdint>

namespace dm::display {

class FramePacer {
 public:
  explicit FramePacer(double fps) : intervalMicroseconds_(fps > 0 ? static_cast<std::uint64_t>(1e6 / fps) : 0) {}

  // A frame is ready at `now`: how long to wait before showing it.
  std::uint64_t Delay(std::uint64_t now) {
    if (intervalMicroseconds_ == 0) return 0;
    // The first frame, or one that fell more than a frame behind, starts the grid afresh.
    if (!started_ || now > due_ + intervalMicroseconds_) {
      due_ = now;
      started_ = true;
    }
    const std::uint64_t wait = due_ > now ? due_ - now : 0;
    due_ += intervalMicroseconds_;
    return wait;
  }

  std::uint64_t IntervalMicroseconds() const { return intervalMicroseconds_; }

 private:
  std::uint64_t intervalMicroseconds_;
  std::uint64_t due_ = 0;
  bool started_ = false;
};

}  // namespace dm::display
