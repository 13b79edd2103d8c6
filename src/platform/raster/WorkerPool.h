// The renderer's threads: the caller's own and a fixed set of workers that
// sleep until a task is handed out. A task runs on several threads at once
// and Run returns only when every one of them has ended it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dm::raster {

// How many threads drawing should use here: the processors this process may
// run on, at most kMaxThreads (beyond that a screensaver frame gains little).
int MachineThreads();
constexpr int kMaxThreads = 16;

class WorkerPool {
 public:
  // `threads` in all, the caller's included (at least 1).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Runs fn(0) on the caller's thread and fn(1) .. fn(count - 1) on workers,
  // returning when all have ended. count is clamped to 1..Threads().
  void Run(int count, const std::function<void(int)>& fn);

 private:
  void WorkerLoop(int index);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  int taskCount_ = 0;
  unsigned generation_ = 0;  // a new task each time it changes
  int running_ = 0;          // workers still in the current task
  bool stopping_ = false;
};

}  // namespace dm::raster
