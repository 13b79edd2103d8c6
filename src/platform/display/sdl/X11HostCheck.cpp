#include "platform/display/sdl/X11HostCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace dm::display {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// libX11 is already in the process (SDL loads it); its functions are looked
// up there rather than linked a second time.
struct X11Calls {
  int (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  bool loaded = false;
};

const X11Calls& Calls() {
  static X11Calls calls = [] {
    X11Calls c;
    void* library = SDL_LoadObject("libX11.so.6");
    if (!library) return c;
    c.getWindowAttributes = reinterpret_cast<decltype(c.getWindowAttributes)>(
        SDL_LoadFunction(library, "XGetWindowAttributes"));
    c.setErrorHandler = reinterpret_cast<decltype(c.setErrorHandler)>(SDL_LoadFunction(library, "XSetErrorHandler"));
    c.sync = reinterpret_cast<decltype(c.sync)>(SDL_LoadFunction(library, "XSync"));
    c.loaded = c.getWindowAttributes && c.setErrorHandler && c.sync;
    return c;  // the library stays loaded for the process
  }();
  return calls;
}

bool g_windowError = false;

// The default handler would end the process on the BadWindow this check
// expects when the window is gone.
int NoteError(Display*, XErrorEvent*) {
  g_windowError = true;
  return 0;
}

Display* DisplayOf(SDL_Window* window, Window* id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (id) *id = info.info.x11.window;
  return info.info.x11.display;
}

// Runs `action` with X errors noted, waiting for the server's answers on the
// display of `window` (when it has one after the action); true when no error came.
template <typename Action>
bool Tolerant(Action action, SDL_Window** window) {
  const X11Calls& x = Calls();
  if (!x.loaded) {
    action();
    return true;
  }
  Display* before = DisplayOf(*window, nullptr);
  if (before) x.sync(before, False);  // errors of earlier requests go to their own handler
  XErrorHandler previous = x.setErrorHandler(NoteError);
  g_windowError = false;
  action();
  Display* after = DisplayOf(*window, nullptr);
  if (after || before) x.sync(after ? after : before, False);
  x.setErrorHandler(previous);
  return !g_windowError;
}

}  // namespace

SDL_Window* X11AdoptWindow(const void* id) {
  SDL_Window* window = nullptr;
  bool clean = Tolerant([&] { window = SDL_CreateWindowFrom(id); }, &window);
  if (window && !clean) {
    X11ReleaseWindow(window);
    window = nullptr;
  }
  return window;
}

bool X11WindowStillExists(SDL_Window* window) {
  Window id = 0;
  Display* display = DisplayOf(window, &id);
  if (!display || !Calls().loaded) return true;
  Status found = 0;
  bool clean = Tolerant(
      [&] {
        XWindowAttributes attributes;
        found = Calls().getWindowAttributes(display, id, &attributes);
      },
      &window);
  return found != 0 && clean;
}

void X11ReleaseWindow(SDL_Window* window) {
  Display* display = DisplayOf(window, nullptr);
  const X11Calls& x = Calls();
  if (!display || !x.loaded) {
    SDL_DestroyWindow(window);
    return;
  }
  // The display outlives the window: wait on it directly.
  x.sync(display, False);
  XErrorHandler previous = x.setErrorHandler(NoteError);
  SDL_DestroyWindow(window);
  x.sync(display, False);
  x.setErrorHandler(previous);
}

#else

SDL_Window* X11AdoptWindow(const void* id) { return SDL_CreateWindowFrom(id); }
bool X11WindowStillExists(SDL_Window*) { return true; }
void X11ReleaseWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

#endif

}  // namespace dm::display
