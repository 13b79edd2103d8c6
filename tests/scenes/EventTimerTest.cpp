/*
 * Pins down how CEventTimer counts down and fires. Update takes the length of a frame and walks
 * the pending events in the order they were added, charging each with that time and passing the
 * due ones to OnEvent. A handler may add events during the walk; they join its end and are charged
 * with the same frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scenes/CEventTimer.h"

namespace {

// Records what fires; optional handlers schedule follow-ups like the scenes do.
class RecordingTimer : public CEventTimer {
 public:
  std::vector<int> fired;
  std::function<void(int)> onFire;

 protected:
  void OnEvent(std::int32_t id, std::int32_t) override {
    // Logged before the handler runs, so the list keeps the firing order whatever the handler
    // schedules.
    fired.push_back(id);
    if (onFire) onFire(id);
  }
};

TEST(EventTimer, QueriesOfAPendingEvent) {
  RecordingTimer t;
  t.AddEvent(4, 1000, 0);
  t.Update(250);
  EXPECT_DOUBLE_EQ(t.GetRemaining(4), 750);
  EXPECT_DOUBLE_EQ(t.GetRemainingFraction(4), 0.75);
  EXPECT_DOUBLE_EQ(t.GetElapsed(4), 250);
  EXPECT_DOUBLE_EQ(t.GetProgress(4), 0.25);
}

TEST(EventTimer, UnknownAndFiredIdsAnswerMinusOne) {
  RecordingTimer t;
  t.AddEvent(4, 10, 0);
  t.Update(11);
  ASSERT_EQ(t.fired, std::vector<int>{4});
  for (int id : {4, 99}) {
    EXPECT_EQ(t.GetRemaining(id), -1.0);
    EXPECT_EQ(t.GetRemainingFraction(id), -1.0);
    EXPECT_EQ(t.GetElapsed(id), -1.0);
    EXPECT_EQ(t.GetProgress(id), -1.0);
  }
}

TEST(EventTimer, PendingIdIsNotRescheduled) {
  RecordingTimer t;
  t.AddEvent(10, 500, 0);
  t.Update(100);
  t.AddEvent(10, 5000, 0);
  // The second call is ignored while the id is pending: 500 - 100 leaves 400, and the 5000 has no
  // effect.
  EXPECT_DOUBLE_EQ(t.GetRemaining(10), 400);
  EXPECT_EQ(t.PendingEvents().size(), 1u);
}

TEST(EventTimer, FiringNeedsStrictlyMoreThanRemaining) {
  RecordingTimer t;
  t.AddEvent(3, 0, 0);
  t.Update(0);  // elapsed 0 fires nothing, not even delay 0
  EXPECT_TRUE(t.fired.empty());
  t.AddEvent(4, 100, 0);
  t.Update(100);  // exactly equal: left at 0
  // Event 3 still had 0 left, and 100 is more than that, so it fires now; event 4 needs more than
  // its 100.
  EXPECT_EQ(t.fired, std::vector<int>{3});
  EXPECT_DOUBLE_EQ(t.GetRemaining(4), 0.0);
  t.Update(0.001);
  EXPECT_EQ(t.fired, (std::vector<int>{3, 4}));
}

TEST(EventTimer, DueEventsFireInInsertionOrder) {
  RecordingTimer t;
  t.AddEvent(16, 30, 0);
  t.AddEvent(3, 10, 0);
  t.AddEvent(9, 500, 0);
  t.AddEvent(13, 20, 0);
  t.Update(50);
  EXPECT_EQ(t.fired, (std::vector<int>{16, 3, 13}));
  EXPECT_DOUBLE_EQ(t.GetRemaining(9), 450);
}

TEST(EventTimer, EventAddedByAHandlerIsCountedInTheSameWalk) {
  RecordingTimer t;
  t.onFire = [&](int id) {
    if (id == 12) t.AddEvent(11, 2500, 0);
    if (id == 1) t.AddEvent(2, 5, 0);  // shorter than the frame: fires at once
  };
  t.AddEvent(12, 300, 0);
  t.AddEvent(1, 0, 0);
  // Events 12 and 1 fire and append 11 and 2. The walk goes on to those: 11 drops to 2199, and 2,
  // with only 5 to wait, fires.
  t.Update(301);
  EXPECT_EQ(t.fired, (std::vector<int>{12, 1, 2}));
  EXPECT_DOUBLE_EQ(t.GetRemaining(11), 2500 - 301);
}

TEST(EventTimer, SelfReschedulingEventFiresOncePerFrameEvenAfterALongPause) {
  RecordingTimer t;
  t.onFire = [&](int id) { t.AddEvent(id, 10000, 0); };
  t.AddEvent(9, 0, 0);
  t.Update(20);
  EXPECT_EQ(t.fired.size(), 1u);
  t.Update(3.6e6);  // an hour-long frame after a suspend: the walk ends
  EXPECT_EQ(t.fired.size(), 2u);
  // The handler's new event is charged with the whole hour too, but an id fires once per walk at
  // most, so it stops at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(t.GetRemaining(9), 0.0);  // due again, next frame
  t.Update(16);
  EXPECT_EQ(t.fired.size(), 3u);
  EXPECT_DOUBLE_EQ(t.GetRemaining(9), 10000 - 16);
}

TEST(EventTimer, ZeroDelayQuotientsCountAsJustScheduled) {
  RecordingTimer t;
  t.AddEvent(7, 0, 0);
  // With a delay of 0 the quotient would be 0 / 0; fixed answers keep NaN from the callers.
  EXPECT_EQ(t.GetProgress(7), 0.0);
  EXPECT_EQ(t.GetRemainingFraction(7), 1.0);
}

}  // namespace
