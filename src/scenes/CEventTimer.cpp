#include "scenes/CEventTimer.h"

#include <algorithm>

void CEventTimer::AddEvent(std::int32_t id, double delayMs, std::int32_t param) {
  if (Find(id)) return;
  events.push_back(TimedEvent{id, delayMs, delayMs, param});
}

void CEventTimer::Update(double elapsedMs) {
  // Each id fires at most once per walk. A self-re-scheduling event (or one a
  // handler re-adds with a short delay) would otherwise fire without end when a
  // frame is longer than its delay, e.g. after the machine was suspended; it
  // waits at 0 for the next frame instead. Ordinary frames never hit this.
  std::vector<std::int32_t> firedThisWalk;
  size_t i = 0;
  while (i < events.size()) {
    TimedEvent& event = events[i];
    if (elapsedMs > event.remaining) {
      if (std::find(firedThisWalk.begin(), firedThisWalk.end(), event.id) != firedThisWalk.end()) {
        event.remaining = 0.0;
        ++i;
        continue;
      }
      TimedEvent fired = event;
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
      firedThisWalk.push_back(fired.id);
      OnEvent(fired.id, fired.param);
      continue;  // the element that moved into place i is next
    }
    event.remaining -= elapsedMs;
    ++i;
  }
}

const TimedEvent* CEventTimer::Find(std::int32_t id) const {
  for (const TimedEvent& e : events)
    if (e.id == id) return &e;
  return nullptr;
}

double CEventTimer::GetRemaining(std::int32_t id) const {
  const TimedEvent* e = Find(id);
  return e ? e->remaining : -1.0;
}

// An event of delay 0 that has not fired yet counts as just scheduled.
double CEventTimer::GetRemainingFraction(std::int32_t id) const {
  const TimedEvent* e = Find(id);
  if (!e) return -1.0;
  return e->duration > 0.0 ? e->remaining / e->duration : 1.0;
}

double CEventTimer::GetElapsed(std::int32_t id) const {
  const TimedEvent* e = Find(id);
  return e ? e->duration - e->remaining : -1.0;
}

double CEventTimer::GetProgress(std::int32_t id) const {
  const TimedEvent* e = Find(id);
  if (!e) return -1.0;
  return e->duration > 0.0 ? (e->duration - e->remaining) / e->duration : 0.0;
}
