// What a display backend tells the window manager: input as window messages,
// activation and minimising, host windows that went away, and a termination
// request. The backends call only this; the window manager (win32/) fills it
// in, so the display library does not reach back into win32. Until it is
// filled in, events are dropped: without a message queue nobody reads them.
#pragma once

#include "platform/win32/types.h"

namespace dm::display {

class WindowEvents {
 public:
  // Queues a message for `window` (PostMessageA).
  virtual void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The window the user now works in; null: none of ours. The backend posts
  // WM_ACTIVATEAPP itself.
  virtual void SetActiveWindowState(HWND window) = 0;
  virtual void SetIconicState(HWND window, bool iconic) = 0;
  // Another program's window that ours sat in is gone; our children in it go too.
  virtual void DestroyHostWindow(HWND host) = 0;
  // A termination request: every top-level window, and every window placed in
  // another program's window, is asked to close (WM_CLOSE).
  virtual void CloseAllWindows() = 0;

 protected:
  ~WindowEvents() = default;  // registered, never owned through this interface
};

// The receiver of the backends' events. `SetWindowEvents` keeps the pointer
// (null: drop events again); the receiver outlives every backend call.
WindowEvents& Events();
void SetWindowEvents(WindowEvents* events);

}  // namespace dm::display
