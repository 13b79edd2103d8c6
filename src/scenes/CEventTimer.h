// The scene scheduler: integer events with millisecond delays, counted down by
// each frame's elapsed time and handed to OnEvent when they run out. While an
// event is pending, its progress is an animation parameter for the scenes.
#pragma once

#include <cstdint>
#include <vector>

struct TimedEvent {
  std::int32_t id;
  double remaining;
  double duration;
  std::int32_t param;
};

class CEventTimer {
 public:
  virtual ~CEventTimer() = default;

  // Schedules `id` unless it is already pending (then the call is dropped).
  void AddEvent(std::int32_t id, double delayMs, std::int32_t param);
  // Counts every pending event down and fires the due ones in insertion order.
  void Update(double elapsedMs);

  // Each returns -1.0 when `id` is not pending.
  double GetRemaining(std::int32_t id) const;
  double GetRemainingFraction(std::int32_t id) const;
  double GetElapsed(std::int32_t id) const;
  double GetProgress(std::int32_t id) const;

  const std::vector<TimedEvent>& PendingEvents() const { return events; }

 protected:
  virtual void OnEvent(std::int32_t id, std::int32_t param) = 0;

  std::vector<TimedEvent> events;

 private:
  const TimedEvent* Find(std::int32_t id) const;
};
