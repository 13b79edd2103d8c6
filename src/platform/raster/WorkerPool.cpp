/*
 * Runs one function on several threads at once and waits for them all. Run publishes the task
 * under the mutex and changes generation_; each WorkerLoop sees the change, calls the task
 * unlocked with its own index and lowers running_, and zero releases Run. There is one set of task
 * fields, so calls to Run must not overlap.
 */
#include "platform/raster/WorkerPool.h"

#include <sched.h>

#include <algorithm>

namespace dm::raster {

int MachineThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count < 1) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, kMaxThreads);
}

WorkerPool::WorkerPool(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::WorkerLoop(int index) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Not read from generation_: a task may have been handed out before this
  // thread first got here.
  unsigned seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return generation_ != seen || stopping_; });
    if (stopping_) return;
    seen = generation_;
    // This worker was not counted in running_, so it must go back to sleep without lowering it.
    if (index >= taskCount_) continue;
    const auto* task = task_;
    lock.unlock();
    (*task)(index);
    lock.lock();
    if (--running_ == 0) done_.notify_one();
  }
}

void WorkerPool::Run(int count, const std::function<void(int)>& fn) {
  count = std::clamp(count, 1, Threads());
  if (count == 1) {
    fn(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &fn;
    taskCount_ = count;
    running_ = count - 1;
    ++generation_;
  }
  wake_.notify_all();
  fn(0);
  std::unique_lock<std::mutex> lock(mutex_);
  // Workers hold only a pointer to fn, so returning earlier could leave them calling a destroyed
  // function.
  done_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace dm::raster
