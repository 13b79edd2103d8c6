#include "tools/bench/ProcessorClock.h"

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <ctime>

namespace dm::bench {
namespace {

// The kernel's clock of one thread by its id (CPUCLOCK_SCHED, per thread),
// as pthread_getcpuclockid makes it: exact even while the thread runs.
clockid_t ThreadClock(pid_t tid) { return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u); }

double Ms(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;  // the thread has just ended
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

}  // namespace

double ProcessorMs() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return Ms(CLOCK_PROCESS_CPUTIME_ID);
  double ms = 0;
  while (const dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') ms += Ms(ThreadClock(static_cast<pid_t>(std::atoi(e->d_name))));
  closedir(tasks);
  return ms;
}

}  // namespace dm::bench
