#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/raster/WorkerPool.h"

namespace dm::raster {
namespace {

// A task handed out at once after the pool is made (before its workers
// first wait) still reaches every thread it names, each index once.
TEST(WorkerPool, EveryIndexRunsOnceFromTheFirstTask) {
  for (int round = 0; round < 200; ++round) {
    const int threads = 2 + round % 3;
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    for (int count : {threads, 1, threads - 1, threads + 5}) {
      std::vector<std::atomic<int>> runs(kMaxThreads);
      pool.Run(count, [&](int index) { runs[index]++; });
      const int expected = std::min(count, threads);
      for (int i = 0; i < kMaxThreads; ++i) ASSERT_EQ(runs[i].load(), i < expected ? 1 : 0) << "round " << round;
    }
  }
}

TEST(WorkerPool, MachineThreadsIsAtLeastOne) {
  EXPECT_GE(MachineThreads(), 1);
  EXPECT_LE(MachineThreads(), kMaxThreads);
}

}  // namespace
}  // namespace dm::raster
