/*
 * Checks which events the storm and cycle handlers schedule and after what delay. A Replay records
 * the first values of a seed, the generator is seeded again with the same number, and events are
 * then fired by id, so each expected delay follows from the next recorded value. The handlers'
 * order of draws is therefore tested too.
 */
#include <gtest/gtest.h>

#include "scenes/CSaverApp.h"

namespace {

class EventApp : public CSaverApp {
 public:
  void Fire(int id) { OnEvent(id, 0); }
};

// The generator's sequence for a seed, drawn up front, to know what each
// handler must have drawn (the generator is process-wide).
struct Replay {
  // Leaves the generator sixteen draws further on, so the test must seed it again before firing.
  // Next() can be called at most sixteen times.
  explicit Replay(unsigned seed) {
    dm::crt::srand(seed);
    for (int& v : values) v = dm::crt::rand();
  }
  int Next() { return values[next++]; }
  int values[16];
  int next = 0;
};

TEST(StormStep, SchedulesInTheOrderOfItsRandomDraws) {
  for (unsigned seed : {1u, 2u, 3u, 17u, 4242u}) {
    Replay replay(seed);
    const int r1 = replay.Next(), r2 = replay.Next(), r3 = replay.Next();
    const double d = (20 + r1 % 10) * 800;
    dm::crt::srand(seed);
    EventApp app;
    app.Fire(3);
    EXPECT_DOUBLE_EQ(app.GetRemaining(3), d) << seed;
    // A remaining time below zero means the event is not pending. Remainders 5 to 9 schedule event
    // 4; event 5 needs 4 to 9.
    EXPECT_EQ(app.GetRemaining(4) >= 0, r2 % 10 > 4) << seed;
    EXPECT_EQ(app.GetRemaining(5) >= 0, r3 % 10 > 3) << seed;
    if (r3 % 10 > 3) {
      EXPECT_DOUBLE_EQ(app.GetRemaining(5), d);
    }
    EXPECT_DOUBLE_EQ(app.GetRemaining(13), 1000);
  }
}

TEST(StormStep, PendingFlashAndMonsterDrawNothing) {
  Replay replay(5);
  dm::crt::srand(5);
  EventApp app;
  app.AddEvent(4, 1000, 0);
  app.AddEvent(5, 1000, 0);
  app.Fire(3);
  replay.Next();
  EXPECT_EQ(dm::crt::rand(), replay.Next());  // only the delay was drawn
}

TEST(CycleEvents, RescheduleThemselves) {
  Replay replay(11);
  dm::crt::srand(11);
  EventApp app;
  app.Fire(16);
  replay.Next();  // which animal calls
  EXPECT_DOUBLE_EQ(app.GetRemaining(16), 15000 + 1000 * (replay.Next() % 5));
  app.Fire(14);
  EXPECT_DOUBLE_EQ(app.GetRemaining(14), 10000 + 1000 * (replay.Next() % 10));
  app.Fire(7);
  EXPECT_DOUBLE_EQ(app.GetRemaining(7), 40000 + (replay.Next() % 40000));
  app.Fire(9);
  EXPECT_DOUBLE_EQ(app.GetRemaining(9), 10000);
  app.Fire(12);
  // Event 12 only schedules 11; the quit request comes when 11 itself fires.
  EXPECT_DOUBLE_EQ(app.GetRemaining(11), 2500);
  EXPECT_FALSE(app.quitRequested);
  app.Fire(11);
  EXPECT_TRUE(app.quitRequested);
}

}  // namespace
