#include "platform/display/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/display/frame_convert.h"
#include "platform/display/signals.h"
#include "platform/display/sdl/X11HostCheck.h"
#include "platform/win32/window.h"

namespace dm::display {
namespace {

// The largest rectangle of the frame's aspect centred in the target; bars
// fill the rest.
SDL_Rect Letterbox(int frameWidth, int frameHeight, int targetWidth, int targetHeight) {
  SDL_Rect r{0, 0, targetWidth, targetHeight};
  if (static_cast<std::int64_t>(targetWidth) * frameHeight > static_cast<std::int64_t>(targetHeight) * frameWidth) {
    r.w = static_cast<int>(static_cast<std::int64_t>(targetHeight) * frameWidth / frameHeight);
    r.x = (targetWidth - r.w) / 2;
  } else {
    r.h = static_cast<int>(static_cast<std::int64_t>(targetWidth) * frameHeight / frameWidth);
    r.y = (targetHeight - r.h) / 2;
  }
  r.w = r.w < 1 ? 1 : r.w;
  r.h = r.h < 1 ? 1 : r.h;
  return r;
}

}  // namespace

struct SdlBackend::Impl {
  SdlOptions options;
  HWND hwnd = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  int modeWidth = 0;   // the display mode the program believes it set
  int modeHeight = 0;
  std::vector<std::uint32_t> converted;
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
  bool hostedCleared = false;  // bars painted since the window was adopted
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
    // SDL keeps the size it adopted the window at; adopting it again gives a
    // window surface of the new size.
    X11ReleaseWindow(hosted);
    hosted = X11AdoptWindow(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(hostedId)));
    if (!hosted) {
      HostedGone();
      return;
    }
    hostedWidth = width;
    hostedHeight = height;
    hostedCleared = false;
  }

  void HostedGone() {
    if (hosted) X11ReleaseWindow(hosted);
    hosted = nullptr;
    if (hwnd) PostMessageA(hwnd, WM_CLOSE, 0, 0);
  }

  void PresentHosted(const FrameView& frame) {
    if (!hosted || frame.width <= 0 || frame.height <= 0) return;
    const void* pixels = frame.pixels;
    int pitch = frame.pitchBytes;
    if (frame.layout != PixelLayout::X8R8G8B8) {
      ConvertToXrgb(frame, &converted);
      pixels = converted.data();
      pitch = frame.width * 4;
    }
    // The window may go between two checks; drawing into it then must not
    // end the process.
    if (!X11Guarded(hosted, [&] { DrawHosted(pixels, pitch, frame.width, frame.height); })) HostedGone();
  }

  void DrawHosted(const void* pixels, int pitch, int width, int height) {
    SDL_Surface* target = SDL_GetWindowSurface(hosted);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    if (!hostedCleared) {
      SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      hostedCleared = true;
    }
    SDL_Rect to = Letterbox(width, height, target->w, target->h);
    if (to.w == width && to.h == height) SDL_BlitSurface(source, nullptr, target, &to);
    else if (target->format->format == source->format->format) SDL_SoftStretchLinear(source, nullptr, target, &to);
    else SDL_BlitScaled(source, nullptr, target, &to);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(hosted);
  }

  // --seconds counts from the first animation frame.
  void NoteFirstFrame(const FrameView& frame, std::uint64_t now) {
    if (frame.flipped && !presentedOnce && options.keyPressAfterFirstFrameMs >= 0)
      keyPressAt = now + static_cast<std::uint64_t>(options.keyPressAfterFirstFrameMs * 1000.0) + 1;
    presentedOnce = presentedOnce || frame.flipped;
  }

  void ReleaseHosted() {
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
      dm::win32::DestroyHostWindow(gone);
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
    dm::win32::DestroyHostWindow(gone);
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
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    hwnd = nullptr;
  }

  LPARAM Point(int x, int y) const {
    // Coordinates arrive in the mode's own (logical) coordinates already.
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    return MAKELPARAM(x, y);
  }

  void Translate(const SDL_Event& e) {
    if (host && e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(host)) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ShowChild();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        HWND gone = hostHandle;
        DestroyHost();
        dm::win32::DestroyHostWindow(gone);
      }
      return;
    }
    if (!hwnd) return;
    switch (e.type) {
      case SDL_QUIT:
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
      case SDL_KEYDOWN: {
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (alt && e.key.keysym.sym == SDLK_F4) {
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
        }
        WPARAM key = static_cast<WPARAM>(e.key.keysym.sym & 0xFF);
        if (e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z) key = 'A' + (e.key.keysym.sym - SDLK_a);
        PostMessageA(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        break;
      }
      case SDL_MOUSEMOTION:
        PostMessageA(hwnd, WM_MOUSEMOVE, 0, Point(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN: {
        UINT message = e.button.button == SDL_BUTTON_LEFT    ? WM_LBUTTONDOWN
                       : e.button.button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN
                                                             : WM_MBUTTONDOWN;
        PostMessageA(hwnd, message, 0, Point(e.button.x, e.button.y));
        break;
      }
      case SDL_WINDOWEVENT:
        // The daemon's window is active for the whole run, whatever has the focus.
        if (hosting) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            dm::win32::SetActiveWindowState(hwnd);
            PostMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            dm::win32::SetActiveWindowState(nullptr);
            PostMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            dm::win32::SetIconicState(hwnd, true);
            PostMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            dm::win32::SetIconicState(hwnd, false);
            break;
          case SDL_WINDOWEVENT_CLOSE:
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
};

SdlBackend::SdlBackend(const SdlOptions& options) : impl_(std::make_unique<Impl>()) { impl_->options = options; }

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string* error) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  setenv("SDL_VIDEO_ALLOW_SCREENSAVER", "1", 1);
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (options.x11 && !(driver && *driver)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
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
  // Plain X image transfers, as for the preview host: an accelerated window
  // surface would bring up OpenGL on a window that is not ours.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  s.hostedCleared = false;
  if (!X11WindowGeometry(window, &s.hostedWidth, &s.hostedHeight)) SDL_GetWindowSize(window, &s.hostedWidth, &s.hostedHeight);
  return true;
}

bool SdlBackend::OpenWindow(HWND hwnd, int width, int height, bool fullScreen) {
  Impl& s = *impl_;
  if (s.hosting) {
    if (s.hwnd) return false;
    s.hwnd = hwnd;
    s.modeWidth = width;
    s.modeHeight = height;
    s.hostedCleared = false;
    dm::win32::SetActiveWindowState(hwnd);
    PostMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    if (!s.hosted) PostMessageA(hwnd, WM_CLOSE, 0, 0);  // it went before the run began
    return true;
  }
  if (s.window) return false;  // one window on screen at a time
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (fullScreen && !s.options.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  else flags |= SDL_WINDOW_RESIZABLE;
  s.window = SDL_CreateWindow("Duskmoor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!s.window) return false;
  s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (!s.renderer) {
    s.DestroyWindow();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  s.modeWidth = width;
  s.modeHeight = height;
  // Keeps the mode's aspect (bars where the desktop differs) and maps mouse
  // coordinates back into the mode.
  SDL_RenderSetLogicalSize(s.renderer, width, height);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderPresent(s.renderer);
  s.hwnd = hwnd;
  // The new window has the focus; a later focus loss is reported by SDL.
  dm::win32::SetActiveWindowState(hwnd);
  PostMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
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
  if (impl_->window) SDL_GetWindowSize(impl_->window, width, height);
}

void SdlBackend::Present(const FrameView& frame) {
  Impl& s = *impl_;
  if (s.hosting && s.hwnd) {
    s.PresentHosted(frame);
    s.NoteFirstFrame(frame, NowMicroseconds());
    return;
  }
  if (!s.renderer) return;
  if (!s.texture || s.textureWidth != frame.width || s.textureHeight != frame.height) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                  frame.height);
    s.textureWidth = frame.width;
    s.textureHeight = frame.height;
    if (!s.texture) return;
  }
  if (frame.layout == PixelLayout::X8R8G8B8) {
    SDL_UpdateTexture(s.texture, nullptr, frame.pixels, frame.pitchBytes);
  } else {
    ConvertToXrgb(frame, &s.converted);
    SDL_UpdateTexture(s.texture, nullptr, s.converted.data(), frame.width * 4);
  }
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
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
    PostMessageA(impl_->hwnd, WM_KEYDOWN, VK_SPACE, 0);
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
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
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
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (impl_->renderer) {
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(impl_->renderer, x, y, &lx, &ly);
    return POINT{static_cast<LONG>(lx), static_cast<LONG>(ly)};
  }
  return POINT{x, y};
}

void SdlBackend::ShowCursor(bool show) {
  // SDL would set the cursor of the daemon's window, which is the daemon's.
  if (impl_->hosting) return;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace dm::display
