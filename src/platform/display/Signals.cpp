#include "platform/display/Signals.h"

#include <unistd.h>

#include <csignal>
#include <ctime>

#include "platform/display/WindowEvents.h"

namespace dm::display {
namespace {
volatile std::sig_atomic_t g_requested = 0;
volatile std::sig_atomic_t g_signal = 0;  // the first one, for the forced exit's status
volatile std::sig_atomic_t g_continues = 0;
timer_t g_watchdog{};
bool g_watchdogReady = false;

constexpr long kGraceNanoseconds = 900'000'000;

void OnWatchdog(int) { _exit(128 + g_signal); }

void OnSignal(int signal) {
  g_requested = 1;
  if (g_signal) return;
  g_signal = signal;
  // The program ends through WM_CLOSE, but only once it next looks at its
  // messages; while it loads its pictures that can be seconds away, and
  // daemons expect it gone within one. The watchdog ends it then.
  if (g_watchdogReady) {
    itimerspec grace{};
    grace.it_value.tv_nsec = kGraceNanoseconds;
    timer_settime(g_watchdog, 0, &grace, nullptr);
  }
}
void OnContinue(int) { g_continues = g_continues + 1; }
}  // namespace

void InstallTerminationHandlers() {
  struct sigaction watchdog {};
  watchdog.sa_handler = OnWatchdog;
  sigemptyset(&watchdog.sa_mask);
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGALRM;
  g_watchdogReady =
      sigaction(SIGALRM, &watchdog, nullptr) == 0 && timer_create(CLOCK_MONOTONIC, &expiry, &g_watchdog) == 0;

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A closed terminal: end as asked, not cut off in the middle of a frame.
  sigaction(SIGHUP, &action, nullptr);
  // A closed pipe on stderr or the log is a failed write, not the end of the run.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction continued {};
  continued.sa_handler = OnContinue;
  continued.sa_flags = SA_RESTART;
  sigemptyset(&continued.sa_mask);
  sigaction(SIGCONT, &continued, nullptr);
}

unsigned ContinueCount() { return static_cast<unsigned>(g_continues); }

bool TakeTerminationRequest() {
  if (!g_requested) return false;
  g_requested = 0;
  return true;
}

bool DeliverTerminationRequest() {
  if (!TakeTerminationRequest()) return false;
  Events().CloseAllWindows();
  return true;
}

}  // namespace dm::display
