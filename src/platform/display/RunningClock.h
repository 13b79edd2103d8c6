// A clock that stands still while the process is stopped (SIGSTOP or
// Ctrl-Z, as daemons stop a saver while the screen is off): the time until
// SIGCONT never reaches the animation as one long frame.
#pragma once

#include <cstdint>
#include <mutex>

namespace dm::display {

class RunningClock {
 public:
  // `real` is a monotonic time in microseconds; `continues` counts the
  // SIGCONTs so far. A new one makes the whole gap since the previous reading
  // count as no time.
  std::uint64_t Now(std::uint64_t real, unsigned continues) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      started_ = true;
      continues_ = continues;
    } else if (continues != continues_) {
      continues_ = continues;
      if (real > last_) stopped_ += real - last_;
    }
    if (real > last_) last_ = real;
    return last_ - stopped_;
  }

 private:
  std::mutex mutex_;
  bool started_ = false;
  unsigned continues_ = 0;
  std::uint64_t last_ = 0;
  std::uint64_t stopped_ = 0;
};

}  // namespace dm::display
