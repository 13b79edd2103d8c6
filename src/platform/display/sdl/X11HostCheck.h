// Another program's X window that we paint into. SDL 2 tells nothing about
// windows it did not create, and a request on a window that does not exist
// (a wrong id, or one closed meanwhile) would end the process through Xlib's
// default error handler; these calls note such errors instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace dm::display {

// SDL_CreateWindowFrom on the X window `id`; null when there is no such window.
SDL_Window* X11AdoptWindow(const void* id);
// False only when the X server says the window is gone; true when it exists
// or when this cannot be asked (not on X11).
bool X11WindowStillExists(SDL_Window* window);
// SDL_DestroyWindow for an adopted window, which may be gone already.
void X11ReleaseWindow(SDL_Window* window);
// The window's size as the X server has it now (SDL 2 does not follow a
// window it did not create); false when the window is gone.
bool X11WindowGeometry(SDL_Window* window, int* width, int* height);
// Runs `draw` (SDL calls that paint `window`) with X errors noted; false
// when one came, which means the window has gone.
bool X11Guarded(SDL_Window* window, const std::function<void()>& draw);
// Where the pointer is now, in `window`'s pixels, as the X server has it;
// false when this cannot be asked (not on X11) or the pointer is on another screen.
bool X11PointerInWindow(SDL_Window* window, int* x, int* y);
// The id of the root window of $DISPLAY's default screen; 0 when there is none.
std::uint64_t X11RootWindowId();
// Whether $DISPLAY's X server accepts a connection within `timeoutMs`; when
// not, `why` says which way it failed (none there, or no answer).
bool X11ServerAnswers(int timeoutMs, std::string* why);
// A lost connection to the X server ends the process at once, status 1, with
// a line on stderr.
void X11EndOnLostConnection();

}  // namespace dm::display
