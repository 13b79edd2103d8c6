/*
 * Hands backend events to the receiver last registered, or to a stateless one whose methods do
 * nothing, so Events() yields a usable reference before any registration and after a null one.
 */
#include "platform/display/WindowEvents.h"

namespace dm::display {
namespace {
class DroppedEvents final : public WindowEvents {
 public:
  void Post(HWND, UINT, WPARAM, LPARAM) override {}
  void SetActiveWindowState(HWND) override {}
  void SetIconicState(HWND, bool) override {}
  void DestroyHostWindow(HWND) override {}
  void CloseAllWindows() override {}
};

DroppedEvents g_dropped;
// Constant-initialised, so a receiver registered during static initialisation stays.
WindowEvents* g_events = nullptr;
}  // namespace

WindowEvents& Events() { return g_events ? *g_events : g_dropped; }

void SetWindowEvents(WindowEvents* events) { g_events = events; }

}  // namespace dm::display
