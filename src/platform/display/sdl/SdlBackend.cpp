#include "platform/display/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/display/FrameConvert.h"
#include "platform/display/FramePacer.h"
#include "platform/display/Letterbox.h"
#include "platform/display/RunningClock.h"
#include "platform/display/Signals.h"
#include "platform/display/WindowEvents.h"
#include "platform/display/sdl/X11HostCheck.h"
#include "platform/win32/messages.h"

namespace dm::display {

namespace {

// How long the X server may take to accept the connection.
constexpr int kConnectTimeoutMs = 5000;

// The refresh rate of the display showing `window`; 60 where SDL cannot tell.
int DisplayRate(SDL_Window* window) {
  int index = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return mode.refresh_rate;
}

// Whether `renderer` draws with an OpenGL that Mesa emulates on the processor
// (its context is current right after the renderer was made).
bool OpenGlOnTheProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (std::strstr(text, software)) return true;
  return false;
}

// Whether a graphics card may draw for us: a DRM render node exists, and
// software OpenGL was not asked for. Without one, SDL's renderer could only
// be OpenGL emulated on the processor, which we would not use; probing for
// it would leave its libraries mapped (some 50 MB) after unloading them.
bool MayHaveGraphicsCard() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software && *software && std::strcmp(software, "0") != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

}  // namespace

struct SdlBackend::Impl {
  SdlOptions options;
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  // Draws the frames into our own window or the daemon's, whichever shows
  // them, where a graphics card scales them.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  Uint32 textureFormat = 0;
  // Without one, the window whose own pixels the frames are scaled into.
  SDL_Window* surfaceWindow = nullptr;
  // Its bars above and below the picture go to the screen only now and
  // then: when its pixels are new, after an exposure, and once a second
  // besides (a daemon may paint over its own window).
  const SDL_Surface* barsPaintedOn = nullptr;
  int barsWidth = 0, barsHeight = 0;
  Uint32 barsPaintedAt = 0;  // SDL ticks
  bool exposed = false;
  FramePacer pacer{0};
  RunningClock clock;
  int modeWidth = 0;  // the display mode the program believes it set
  int modeHeight = 0;
  bool presentedOnce = false;
  std::uint64_t keyPressAt = 0;  // microseconds on our clock; 0 = none
  // Another program's window we paint into ("/p N": N is its X window id),
  // and the last child picture shown there, kept to repaint it on expose.
  HWND hostHandle = nullptr;
  SDL_Window* host = nullptr;
  std::vector<std::uint32_t> childPixels;
  SDL_Rect childRect{0, 0, 0, 0};
  Uint32 hostCheckedAt = 0;  // SDL ticks
  HWND lostHost = nullptr;   // found gone while painting it
  // The full-screen run's window when a screensaver daemon hosts it: the
  // daemon's X window, adopted; null once it has gone.
  bool hosting = false;
  std::uint64_t hostedId = 0;
  SDL_Window* hosted = nullptr;
  int hostedWidth = 0;
  int hostedHeight = 0;
  Uint32 hostedCheckedAt = 0;

  // As with the preview host, SDL tells nothing about the hosted window:
  // five times a second the server is asked whether it still exists (a run
  // whose window went ends well within a second) and what size it has now.
  void WatchHosted() {
    if (!hosted || SDL_TICKS_PASSED(SDL_GetTicks(), hostedCheckedAt + 200) == SDL_FALSE) return;
    hostedCheckedAt = SDL_GetTicks();
    int width = 0, height = 0;
    if (!X11WindowGeometry(hosted, &width, &height)) {
      HostedGone();
      return;
    }
    if (width == hostedWidth && height == hostedHeight) return;
    // SDL keeps the size it adopted the window at; adopting it again (with
    // a new renderer) draws at the new size.
    DestroyRenderer();
    X11ReleaseWindow(hosted);
    hosted = X11AdoptWindow(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(hostedId)));
    if (!hosted) {
      HostedGone();
      return;
    }
    hostedWidth = width;
    hostedHeight = height;
    if (hwnd && !CreateRenderer(hosted)) HostedGone();
  }

  void HostedGone() {
    DestroyRenderer();
    if (hosted) X11ReleaseWindow(hosted);
    hosted = nullptr;
    if (hwnd) Events().Post(hwnd, WM_CLOSE, 0, 0);
  }

  // How `target` is drawn into: by SDL's renderer where a graphics card
  // scales and keeps in step with the display, else by scaling each frame
  // ourselves into the window's own pixels. Either way the frame keeps the
  // mode's aspect (bars where the window differs), and mouse coordinates map
  // back into the mode.
  bool CreateRenderer(SDL_Window* target) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A window's own pixels go to the screen with plain X image transfers,
    // not through yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = MayHaveGraphicsCard() ? SDL_CreateRenderer(target, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    SDL_RendererInfo info{};
    const bool known = renderer && SDL_GetRendererInfo(renderer, &info) == 0;
    // SDL's software renderer would copy each frame twice and scale it with
    // a filter slower than ours; OpenGL emulated on the processor costs more
    // still.
    const bool software = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (renderer && (software || OpenGlOnTheProcessor(renderer))) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      // Its library goes now rather than while a daemon waits for the end.
      if (!software) SDL_GL_UnloadLibrary();
    }
    // A renderer in step with the display paces the frames itself; otherwise,
    // or for a cap below the display's rate, a timer does, never a busy loop.
    const int displayRate = DisplayRate(target);
    const int fps = options.maxFps > 0 ? options.maxFps : displayRate;
    if (!renderer) {
      if (!SDL_GetWindowSurface(target)) return false;
      surfaceWindow = target;
      pacer = FramePacer(fps);
      return true;
    }
    const bool vsynced = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    pacer = FramePacer(vsynced && fps >= displayRate ? 0 : fps);
    SDL_RenderSetLogicalSize(renderer, modeWidth, modeHeight);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    return true;
  }

  void DestroyRenderer() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    surfaceWindow = nullptr;
    barsPaintedOn = nullptr;  // a window adopted again may get its pixels at the same place
  }

  bool Drawing() const { return renderer || surfaceWindow; }

  // Waits until the frame is due, in short steps: a termination request
  // cuts the wait short (the program is closing then).
  void WaitUntilDue(std::uint64_t now) {
    using std::chrono::microseconds;
    const auto end = std::chrono::steady_clock::now() + microseconds(pacer.Delay(now));
    while (std::chrono::steady_clock::now() < end) {
      if (DeliverTerminationRequest()) return;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - std::chrono::steady_clock::now(),
                                                                                std::chrono::milliseconds(20)));
    }
  }

  // One pass over the frame on the way to the screen: a texture of the
  // frame's own layout takes its rows as they are, and the renderer scales;
  // or the frame is scaled straight into the window's pixels.
  void Draw(const FrameView& frame) {
    if (frame.width <= 0 || frame.height <= 0) return;
    if (surfaceWindow) return DrawIntoSurface(frame);
    if (!renderer) return;
    const Uint32 format = frame.layout == PixelLayout::R5G6B5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    if (!texture || textureWidth != frame.width || textureHeight != frame.height || textureFormat != format) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
      textureWidth = frame.width;
      textureHeight = frame.height;
      textureFormat = format;
      if (!texture) return;
    }
    SDL_UpdateTexture(texture, nullptr, frame.pixels, frame.pitchBytes);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  // Paints the window's pixels in their own layout and shows the rectangle
  // `paint` returns of them; nothing where they cannot be drawn into (a
  // palette, or the window has gone).
  template <typename Paint>
  void WithSurface(Paint paint) {
    SDL_Surface* surface = SDL_GetWindowSurface(surfaceWindow);
    if (!surface) return;
    const SDL_PixelFormat& f = *surface->format;
    const raster::PixelFormat format{f.BytesPerPixel, f.Rmask, f.Gmask, f.Bmask, 0};
    if (!raster::IsValidFormat(format) || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) return;
    const SDL_Rect shown = paint(*surface, raster::SurfaceView{static_cast<std::uint8_t*>(surface->pixels), surface->w,
                                                               surface->h, surface->pitch, format});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (shown.w > 0 && shown.h > 0) SDL_UpdateWindowSurfaceRects(surfaceWindow, &shown, 1);
  }

  void DrawIntoSurface(const FrameView& frame) {
    WithSurface([&](const SDL_Surface& surface, const raster::SurfaceView& pixels) {
      const bool bars = exposed || &surface != barsPaintedOn || surface.w != barsWidth || surface.h != barsHeight ||
                        SDL_TICKS_PASSED(SDL_GetTicks(), barsPaintedAt + 1000);
      const Letterbox box = DrawLetterboxed(frame, pixels, bars);
      // The picture's whole rows, side bars and all (black since they were
      // last painted): the X server moves whole rows in one copy each, a
      // narrower rectangle row by row on a slow path.
      if (!bars) return SDL_Rect{0, box.y, surface.w, box.height};
      exposed = false;
      barsPaintedOn = &surface;
      barsWidth = surface.w;
      barsHeight = surface.h;
      barsPaintedAt = SDL_GetTicks();
      return SDL_Rect{0, 0, surface.w, surface.h};
    });
  }

  void ClearWindow() {
    if (surfaceWindow) {
      WithSurface([](const SDL_Surface& surface, const raster::SurfaceView& pixels) {
        raster::FillRect(pixels, raster::Rect{0, 0, surface.w, surface.h}, 0);
        return SDL_Rect{0, 0, surface.w, surface.h};
      });
      return;
    }
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  }

  // --seconds counts from the first animation frame.
  void NoteFirstFrame(const FrameView& frame, std::uint64_t now) {
    if (frame.flipped && !presentedOnce && options.keyPressAfterFirstFrameMs >= 0)
      keyPressAt = now + static_cast<std::uint64_t>(options.keyPressAfterFirstFrameMs * 1000.0) + 1;
    presentedOnce = presentedOnce || frame.flipped;
  }

  void ReleaseHosted() {
    if (hosting) DestroyRenderer();
    if (hosted) X11ReleaseWindow(hosted);
    hosted = nullptr;
  }

  // SDL 2 reports no events of a window it did not make: every quarter second
  // the host is checked and the picture shown again (it may have been covered
  // or cleared meanwhile). A host that has gone takes our child window along.
  void WatchHost() {
    if (lostHost) {
      HWND gone = lostHost;
      lostHost = nullptr;
      Events().DestroyHostWindow(gone);
      return;
    }
    if (!host || SDL_TICKS_PASSED(SDL_GetTicks(), hostCheckedAt + 250) == SDL_FALSE) return;
    hostCheckedAt = SDL_GetTicks();
    if (X11WindowStillExists(host)) {
      ShowChild();
      return;
    }
    HWND gone = hostHandle;
    DestroyHost();
    Events().DestroyHostWindow(gone);
  }

  void ShowChild() {
    if (!host || childPixels.empty()) return;
    // The host may go at any moment; painting it then must not end the
    // process. Its windows go at the next check, outside any painting.
    if (X11Guarded(host, [&] { PaintChild(); })) return;
    lostHost = hostHandle;
    DestroyHost();
  }

  void PaintChild() {
    SDL_Surface* target = SDL_GetWindowSurface(host);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(childPixels.data(), childRect.w, childRect.h, 32,
                                                             childRect.w * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect at = childRect;
    SDL_BlitSurface(source, nullptr, target, &at);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(host);
  }

  void DestroyHost() {
    // A window made from another program's id stays; SDL only lets go of it.
    if (host) X11ReleaseWindow(host);
    host = nullptr;
    hostHandle = nullptr;
  }

  void DestroyWindow() {
    DestroyRenderer();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    hwnd = nullptr;
  }

  // The mode's pixel under window pixel (x, y). The letterbox bars belong to
  // the nearest edge, as a pointer never leaves a full-screen window: the
  // cursor position and the mouse messages must agree, or a pointer resting
  // in a bar would read as moved by the bar's width at its first nudge.
  POINT ToMode(int x, int y) const {
    if (surfaceWindow) {
      int width = 0, height = 0;
      SDL_GetWindowSize(surfaceWindow, &width, &height);
      return Letterbox::Fit(modeWidth, modeHeight, width, height).ToMode(x, y, modeWidth, modeHeight);
    }
    float lx = static_cast<float>(x), ly = static_cast<float>(y);
    if (renderer) SDL_RenderWindowToLogical(renderer, x, y, &lx, &ly);
    return ClampToMode(static_cast<LONG>(lx), static_cast<LONG>(ly));
  }

  POINT ClampToMode(LONG x, LONG y) const {
    if (modeWidth <= 0 || modeHeight <= 0) return POINT{x, y};  // no window yet
    return POINT{std::clamp<LONG>(x, 0, modeWidth - 1), std::clamp<LONG>(y, 0, modeHeight - 1)};
  }

  // A mouse event's point in the mode. SDL maps the events of the renderer's
  // own window into its logical size itself (truncating, as ToMode does);
  // events without a window (no pointer focus, as on the offscreen driver)
  // come in window pixels.
  LPARAM Point(Uint32 windowId, int x, int y) const {
    const bool mapped = renderer && windowId != 0 && SDL_GetWindowFromID(windowId) == SDL_RenderGetWindow(renderer);
    const POINT p = mapped ? ClampToMode(x, y) : ToMode(x, y);
    return MAKELPARAM(p.x, p.y);
  }

  // On X the server is asked where the pointer is, for the cursor position
  // and the mouse messages alike: SDL's idea lags behind. It says 0, 0 until
  // the pointer's first event in the window, and without a window manager it
  // keeps the window's place from before it went full screen. Either reads as
  // a long move and would end the run at once. False where X cannot be asked.
  bool PointerFromServer(POINT* p) const {
    int x = 0, y = 0;
    if (hosting || !window || !X11PointerInWindow(window, &x, &y)) return false;
    *p = ToMode(x, y);
    return true;
  }

  void Translate(const SDL_Event& e) {
    if (host && e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(host)) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ShowChild();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        HWND gone = hostHandle;
        DestroyHost();
        Events().DestroyHostWindow(gone);
      }
      return;
    }
    if (!hwnd) return;
    switch (e.type) {
      case SDL_QUIT: Events().Post(hwnd, WM_CLOSE, 0, 0); break;
      case SDL_KEYDOWN: {
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (alt && e.key.keysym.sym == SDLK_F4) {
          Events().Post(hwnd, WM_CLOSE, 0, 0);
          break;
        }
        WPARAM key = static_cast<WPARAM>(e.key.keysym.sym & 0xFF);
        if (e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z) key = 'A' + (e.key.keysym.sym - SDLK_a);
        Events().Post(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        break;
      }
      case SDL_MOUSEMOTION: {
        POINT p;
        Events().Post(hwnd, WM_MOUSEMOVE, 0,
                      PointerFromServer(&p) ? MAKELPARAM(p.x, p.y) : Point(e.motion.windowID, e.motion.x, e.motion.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN: {
        UINT message = e.button.button == SDL_BUTTON_LEFT    ? WM_LBUTTONDOWN
                       : e.button.button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN
                                                             : WM_MBUTTONDOWN;
        Events().Post(hwnd, message, 0, Point(e.button.windowID, e.button.x, e.button.y));
        break;
      }
      case SDL_WINDOWEVENT:
        // The daemon's window is active for the whole run, whatever has the focus.
        if (hosting) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Events().SetActiveWindowState(hwnd);
            Events().Post(hwnd, WM_ACTIVATEAPP, TRUE, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Events().SetActiveWindowState(nullptr);
            Events().Post(hwnd, WM_ACTIVATEAPP, FALSE, 0);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            Events().SetIconicState(hwnd, true);
            Events().Post(hwnd, WM_ACTIVATEAPP, FALSE, 0);
            break;
          case SDL_WINDOWEVENT_RESTORED: Events().SetIconicState(hwnd, false); break;
          case SDL_WINDOWEVENT_CLOSE: Events().Post(hwnd, WM_CLOSE, 0, 0); break;
          case SDL_WINDOWEVENT_EXPOSED: exposed = true; break;
          default: break;
        }
        break;
      default: break;
    }
  }
};

SdlBackend::SdlBackend(const SdlOptions& options) : impl_(std::make_unique<Impl>()) { impl_->options = options; }

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string* error) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  setenv("SDL_VIDEO_ALLOW_SCREENSAVER", "1", 1);
  // Our own handlers turn these signals into WM_CLOSE (Signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool driverChosen = driver && *driver;
  if (options.x11 && !driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const char* x11Display = std::getenv("DISPLAY");
  std::string why;
  if ((!driverChosen || std::strcmp(driver, "x11") == 0) && x11Display && *x11Display &&
      !X11ServerAnswers(kConnectTimeoutMs, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // With no window system answering SDL falls back on drivers that show
  // nothing: a run nobody sees that never ends. Only when asked for.
  const char* chosen = SDL_GetCurrentVideoDriver();
  if (!driverChosen && chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (error) *error = std::string("no window system answers (SDL offers only its ") + chosen + " driver)";
    return nullptr;
  }
  if (chosen && std::strcmp(chosen, "x11") == 0) X11EndOnLostConnection();
  return std::unique_ptr<SdlBackend>(new SdlBackend(options));
}

SdlBackend::~SdlBackend() {
  impl_->ReleaseHosted();
  impl_->DestroyHost();
  impl_->DestroyWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlBackend::HostIn(std::uint64_t windowId, std::string* error) {
  Impl& s = *impl_;
  const bool root = windowId == 0;
  if (root) windowId = X11RootWindowId();
  if (windowId == 0) {
    *error = "no X root window";
    return false;
  }
  SDL_Window* window = X11AdoptWindow(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(windowId)));
  if (!window) {
    char text[64];
    std::snprintf(text, sizeof text, "no X window 0x%" PRIx64 " to draw into", windowId);
    *error = root ? "SDL cannot draw on the X root window" : text;
    return false;
  }
  s.ReleaseHosted();
  s.hosting = true;
  s.hostedId = windowId;
  s.hosted = window;
  if (!X11WindowGeometry(window, &s.hostedWidth, &s.hostedHeight))
    SDL_GetWindowSize(window, &s.hostedWidth, &s.hostedHeight);
  return true;
}

bool SdlBackend::OpenWindow(HWND hwnd, int width, int height, bool fullScreen) {
  Impl& s = *impl_;
  if (s.hosting) {
    if (s.hwnd) return false;
    s.hwnd = hwnd;
    s.modeWidth = width;
    s.modeHeight = height;
    Events().SetActiveWindowState(hwnd);
    Events().Post(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    bool drawable = false;
    if (s.hosted && X11Guarded(s.hosted, [&] { drawable = s.CreateRenderer(s.hosted); }) && drawable) return true;
    s.HostedGone();  // it went before the run began, or cannot be drawn into
    return true;
  }
  if (s.window) return false;  // one window on screen at a time
  Uint32 flags = SDL_WINDOW_SHOWN;
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width, height};
  if (fullScreen && !s.options.windowed) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Already over the whole screen: with no window manager (a bare X
    // session, a kiosk) nobody answers the full-screen request, and the
    // window would stay the mode's size in the middle.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) == 0) place = screen;
  } else {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  s.window = SDL_CreateWindow("Duskmoor", place.x, place.y, place.w, place.h, flags);
  if (!s.window) return false;
  s.modeWidth = width;
  s.modeHeight = height;
  if (!s.CreateRenderer(s.window)) {
    s.DestroyWindow();
    return false;
  }
  s.ClearWindow();
  s.hwnd = hwnd;
  // The new window has the focus; a later focus loss is reported by SDL.
  Events().SetActiveWindowState(hwnd);
  Events().Post(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  return true;
}

void SdlBackend::CloseWindow(HWND hwnd) {
  if (impl_->hwnd != hwnd) return;
  if (impl_->hosting) {
    // The daemon's window stays; only our hold on it goes.
    impl_->ReleaseHosted();
    impl_->hwnd = nullptr;
    return;
  }
  impl_->DestroyWindow();
}

void SdlBackend::WindowSize(HWND, int* width, int* height) {
  if (impl_->hosting) {
    *width = impl_->hostedWidth;
    *height = impl_->hostedHeight;
    return;
  }
  *width = 0;
  *height = 0;
  SDL_DisplayMode desktop;
  if (impl_->window)
    SDL_GetWindowSize(impl_->window, width, height);
  else if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
    *width = desktop.w, *height = desktop.h;  // the screen a full-screen window will cover
}

void SdlBackend::Present(const FrameView& frame) {
  Impl& s = *impl_;
  if (s.Drawing()) s.WaitUntilDue(NowMicroseconds());
  if (s.hosting) {
    if (!s.hwnd) return;
    // The window may go between two checks; drawing into it then must not
    // end the process.
    if (s.hosted && !X11Guarded(s.hosted, [&] { s.Draw(frame); })) s.HostedGone();
  } else {
    s.Draw(frame);
  }
  s.NoteFirstFrame(frame, NowMicroseconds());
}

bool SdlBackend::HostWindowSize(HWND host, int* width, int* height) {
  Impl& s = *impl_;
  if (!host) return false;
  if (s.hostHandle != host) {
    if (s.host) return false;  // one host window per process
    // Paint the host with plain X image transfers: an accelerated window
    // surface would first bring up OpenGL on a window that is not ours, which
    // takes seconds and does not show.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.host = X11AdoptWindow(reinterpret_cast<const void*>(host));
    if (!s.host) return false;
    s.hostHandle = host;
  }
  SDL_GetWindowSize(s.host, width, height);
  return true;
}

void SdlBackend::PresentChild(HWND host, int x, int y, const FrameView& pixels) {
  Impl& s = *impl_;
  if (!s.host || host != s.hostHandle || pixels.width <= 0 || pixels.height <= 0) return;
  ConvertToXrgb(pixels, &s.childPixels);
  s.childRect = SDL_Rect{x, y, pixels.width, pixels.height};
  s.ShowChild();
}

void SdlBackend::PumpEvents(bool wait, DWORD timeoutMs) {
  DeliverTerminationRequest();
  impl_->WatchHost();
  impl_->WatchHosted();
  if (impl_->keyPressAt && NowMicroseconds() >= impl_->keyPressAt && impl_->hwnd) {
    impl_->keyPressAt = 0;
    Events().Post(impl_->hwnd, WM_KEYDOWN, VK_SPACE, 0);
    return;
  }
  SDL_Event e;
  if (wait) {
    // Wake up regularly so a termination signal is seen promptly.
    DWORD slice = timeoutMs < 100 ? timeoutMs : 100;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(slice))) impl_->Translate(e);
    DeliverTerminationRequest();
  }
  while (SDL_PollEvent(&e)) impl_->Translate(e);
}

// Counted from boot, like the system tick count.
std::uint64_t SdlBackend::NowMicroseconds() {
  const auto real = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  return impl_->clock.Now(real, ContinueCount());
}

// In short steps: a daemon's SIGTERM, or its window going, must end the run
// within a second, also while the program sleeps (the splash stays up for
// seconds). Either cuts the sleep short; the program is closing then.
void SdlBackend::Sleep(DWORD milliseconds) {
  using std::chrono::steady_clock;
  const steady_clock::time_point end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (DeliverTerminationRequest()) return;
    impl_->WatchHosted();
    if (impl_->hosting && impl_->hwnd && !impl_->hosted) return;
    const steady_clock::time_point now = steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
  }
}

POINT SdlBackend::CursorPos() {
  if (impl_->hosting) return POINT{0, 0};  // the daemon has the pointer
  POINT p;
  if (impl_->PointerFromServer(&p)) return p;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return impl_->ToMode(x, y);
}

void SdlBackend::ShowCursor(bool show) {
  // SDL would set the cursor of the daemon's window, which is the daemon's.
  if (impl_->hosting) return;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace dm::display
