#include "platform/display/sdl/X11HostCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace dm::display {

namespace {

// SDL_CreateWindowFrom, without SDL taking a window that the daemon marked
// full screen (_NET_WM_STATE, as XScreenSaver marks its windows) for a full
// screen window of its own: that would have SDL set the monitor's mode (the
// smallest it offers: SDL knows no size to ask for) and draw at the mode's
// size once the window is shown again (as making a renderer does). Clearing
// the mark tells the server nothing; the window stays as the daemon made it.
SDL_Window* AdoptAsIs(const void* id) {
  SDL_Window* window = SDL_CreateWindowFrom(id);
  if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(window, 0);
  return window;
}

}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// libX11 is already in the process (SDL loads it); its functions are looked
// up there rather than linked a second time.
struct X11Calls {
  int (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Display* (*openDisplay)(const char*) = nullptr;
  Window (*defaultRootWindow)(Display*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*) = nullptr;
  XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler) = nullptr;
  bool loaded = false;
};

const X11Calls& Calls() {
  static X11Calls calls = [] {
    X11Calls c;
    void* library = SDL_LoadObject("libX11.so.6");
    if (!library) return c;
    c.getWindowAttributes =
        reinterpret_cast<decltype(c.getWindowAttributes)>(SDL_LoadFunction(library, "XGetWindowAttributes"));
    c.setErrorHandler = reinterpret_cast<decltype(c.setErrorHandler)>(SDL_LoadFunction(library, "XSetErrorHandler"));
    c.sync = reinterpret_cast<decltype(c.sync)>(SDL_LoadFunction(library, "XSync"));
    c.openDisplay = reinterpret_cast<decltype(c.openDisplay)>(SDL_LoadFunction(library, "XOpenDisplay"));
    c.defaultRootWindow =
        reinterpret_cast<decltype(c.defaultRootWindow)>(SDL_LoadFunction(library, "XDefaultRootWindow"));
    c.closeDisplay = reinterpret_cast<decltype(c.closeDisplay)>(SDL_LoadFunction(library, "XCloseDisplay"));
    c.queryPointer = reinterpret_cast<decltype(c.queryPointer)>(SDL_LoadFunction(library, "XQueryPointer"));
    c.setIOErrorHandler =
        reinterpret_cast<decltype(c.setIOErrorHandler)>(SDL_LoadFunction(library, "XSetIOErrorHandler"));
    c.loaded = c.getWindowAttributes && c.setErrorHandler && c.sync && c.openDisplay && c.defaultRootWindow &&
               c.closeDisplay && c.queryPointer && c.setIOErrorHandler;
    return c;  // the library stays loaded for the process
  }();
  return calls;
}

bool g_windowError = false;

// Xlib's own handler calls exit(), whose destructors then wait on the dead
// connection for ever; nothing is left to show or save, so end at once.
int EndOnLostConnection(Display*) {
  static const char kLine[] = "duskmoor: the connection to the X server was lost; ending\n";
  ssize_t ignored = write(2, kLine, sizeof kLine - 1);
  (void)ignored;
  _exit(1);
}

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
  bool clean = Tolerant([&] { window = AdoptAsIs(id); }, &window);
  if (window && !clean) {
    X11ReleaseWindow(window);
    window = nullptr;
  }
  return window;
}

bool X11WindowStillExists(SDL_Window* window) {
  int width = 0, height = 0;
  return X11WindowGeometry(window, &width, &height);
}

bool X11WindowGeometry(SDL_Window* window, int* width, int* height) {
  Window id = 0;
  Display* display = DisplayOf(window, &id);
  if (!display || !Calls().loaded) {
    SDL_GetWindowSize(window, width, height);
    return true;
  }
  Status found = 0;
  XWindowAttributes attributes{};
  bool clean = Tolerant([&] { found = Calls().getWindowAttributes(display, id, &attributes); }, &window);
  if (found == 0 || !clean) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool X11Guarded(SDL_Window* window, const std::function<void()>& draw) { return Tolerant(draw, &window); }

bool X11PointerInWindow(SDL_Window* window, int* x, int* y) {
  Window id = 0;
  Display* display = DisplayOf(window, &id);
  if (!display || !Calls().loaded) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned int buttons = 0;
  Bool sameScreen = False;
  bool clean = Tolerant(
      [&] { sameScreen = Calls().queryPointer(display, id, &root, &child, &rootX, &rootY, x, y, &buttons); }, &window);
  return clean && sameScreen;
}

std::uint64_t X11RootWindowId() {
  const X11Calls& x = Calls();
  if (!x.loaded) return 0;
  // A connection of our own: SDL names no root window, and ids are the same
  // for every client of the server.
  Display* display = x.openDisplay(nullptr);
  if (!display) return 0;
  std::uint64_t root = x.defaultRootWindow(display);
  x.closeDisplay(display);
  return root;
}

bool X11ServerAnswers(int timeoutMs, std::string* why) {
  const X11Calls& x = Calls();
  if (!x.loaded) return true;  // SDL says what is wrong when it tries
  // Xlib waits for the server's first answer with no limit; a connection of
  // our own on a thread of its own is abandoned when none comes in time.
  struct Probe {
    std::promise<bool> opened;
  };
  auto probe = std::make_shared<Probe>();
  std::future<bool> opened = probe->opened.get_future();
  std::thread([probe, open = x.openDisplay, close = x.closeDisplay] {
    Display* display = open(nullptr);
    if (display) close(display);
    probe->opened.set_value(display != nullptr);
  }).detach();
  const char* name = std::getenv("DISPLAY");
  const std::string display = name ? name : "";
  if (opened.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
    *why = "the X server of DISPLAY=" + display + " does not answer (" + std::to_string(timeoutMs / 1000) + " s)";
    return false;
  }
  if (!opened.get()) {
    *why = "no X server answers at DISPLAY=" + display;
    return false;
  }
  return true;
}

void X11EndOnLostConnection() {
  if (Calls().loaded) Calls().setIOErrorHandler(EndOnLostConnection);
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

SDL_Window* X11AdoptWindow(const void* id) { return AdoptAsIs(id); }
bool X11WindowStillExists(SDL_Window*) { return true; }
void X11ReleaseWindow(SDL_Window* window) { SDL_DestroyWindow(window); }
bool X11WindowGeometry(SDL_Window* window, int* width, int* height) {
  SDL_GetWindowSize(window, width, height);
  return true;
}
bool X11Guarded(SDL_Window*, const std::function<void()>& draw) {
  draw();
  return true;
}
bool X11PointerInWindow(SDL_Window*, int*, int*) { return false; }
std::uint64_t X11RootWindowId() { return 0; }
bool X11ServerAnswers(int, std::string*) { return true; }
void X11EndOnLostConnection() {}

#endif

}  // namespace dm::display
