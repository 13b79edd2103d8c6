/*
 * Turns an asynchronous signal into ordinary window messages: the handler only sets a flag,
 * because posting messages is not safe inside a signal handler, and a later call from normal code
 * clears it and posts the closes.
 */
#include "platform/display/signals.h"

#include <csignal>

#include "platform/win32/window.h"

namespace dm::display {
namespace {
volatile std::sig_atomic_t g_requested = 0;

void OnSignal(int) { g_requested = 1; }
}  // namespace

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TakeTerminationRequest() {
  if (!g_requested) return false;
  // Signals that arrived before this reset count as one request.
  g_requested = 0;
  return true;
}

void DeliverTerminationRequest() {
  if (!TakeTerminationRequest()) return;
  for (int i = 0; i < dm::win32::TopLevelWindowCount(); ++i)
    PostMessageA(dm::win32::TopLevelWindow(i), WM_CLOSE, 0, 0);
  dm::win32::CloseHostedWindows();
}

}  // namespace dm::display
