/*
 * Runs a DirectDraw application from start-up to shutdown: it registers the window class, creates
 * the DirectDraw objects, calls the scene and device hooks, and then alternates between messages
 * and frames. The window procedure and the loop communicate through flags: messages set active and
 * quitRequested, and the loop reads them between frames. Each frame goes through PrepareFrame,
 * which measures the time, then ProcessFrame and FinalizeFrame. A failure sets failed or
 * quitRequested instead of leaving at once, so the shutdown steps in Run still follow.
 */
#include "framework/CDX6App.h"

#include "framework/ErrorText.h"
#include "framework/LogSink.h"

namespace {
constexpr const char* kClassName = "DX6APP";
constexpr const char* kAppProperty = "DX6APPPTR";
}  // namespace

CDX6App::CDX6App() {
  LARGE_INTEGER frequency{};
  // Zero marks a machine without a performance counter and makes PrepareFrame use the tick count.
  counterFrequency = QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

CDX6App::~CDX6App() = default;

void CDX6App::Log(const char* text) { dm::LogSinkWrite(text); }

void CDX6App::DescribeError(HRESULT code) {
  if (const char* text = DirectDrawErrorText(code)) Log(text);
}

LRESULT CDX6App::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDX6App* app = nullptr;
  // The creator of the window must pass its CDX6App pointer as the creation parameter. Messages
  // that arrive before WM_CREATE find no property yet and get the default handling.
  if (message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    app = static_cast<CDX6App*>(create->lpCreateParams);
    SetPropA(window, kAppProperty, app);
  } else {
    app = static_cast<CDX6App*>(GetPropA(window, kAppProperty));
  }
  if (app) return app->MsgProc(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CDX6App::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOVE: {
      LONG x = LOWORD(lParam), y = HIWORD(lParam);
      windowRect = RECT{x, y, width + x, height + y};
      break;
    }
    case WM_CLOSE:
      Log("(Closing window. Probably Alt+F4)");
      // Returning without the default handling keeps the window alive, so the loop can end and the
      // device be deleted while it still exists.
      quitRequested = true;
      return 0;
    case WM_ACTIVATEAPP:
      if (wParam) {
        active = true;
        Log("(Application activated)");
      } else {
        Log("(Application disactivated)");
        active = false;
        // Makes the next frame start timing afresh, so the time spent inactive doesn't show up as
        // one huge elapsedTime.
        timerStarted = false;
      }
      return 0;
    case WM_MOUSEMOVE:
      mouseX = LOWORD(lParam);
      mouseY = HIWORD(lParam);
      break;
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void CDX6App::Run(HINSTANCE runInstance) {
  try {
    instance = runInstance;
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hbrBackground = CreateSolidBrush(0);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);

    if (FAILED(DirectDrawCreate(nullptr, &directDraw, nullptr))) {
      Log("ERROR: can't create Direct Draw object");
      failed = true;
    }
    if (directDraw && FAILED(directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw4)))) {
      Log("ERROR: can't query IDirectDraw4 interface");
      failed = true;
    }

    // The hook is skipped when DirectDraw is already missing, because failed is tested first.
    if (failed || FAILED(OneTimeSceneInit())) {
      failed = true;
      Log("ERROR: while one time scene initializing");
      Log("> =============Closing application ===============");
    } else {
      if (FAILED(InitDevice())) {
        failed = true;
        Log("ERROR: while device initializing process");
      } else {
        Log("> ========= Application rendering cycle ==========");
        RunLoop();
      }
      Log("> =============Closing application ===============");
      // Also reached after a failed InitDevice, so DeleteDevice has to cope with a partly created
      // device.
      DeleteDevice();
    }

    // Runs even when OneTimeSceneInit failed or was skipped, and while both DirectDraw interfaces
    // are still held.
    FinalCleanup();
    if (directDraw4) directDraw4->Release();
    directDraw4 = nullptr;
    if (directDraw) directDraw->Release();
    directDraw = nullptr;
    UnregisterClassA(kClassName, instance);
  } catch (...) {
    DestroyWindow(window);
    UnregisterClassA(kClassName, instance);
    failed = true;
    Log("EXCEPTION WHILE APPLICATION RUN");
    ShowCursor(TRUE);
  }
}

void CDX6App::RunLoop() {
  MSG msg{};
  for (;;) {
    if (quitRequested || failed) return;  // step 1
    // Blocks until a message comes, which keeps an inactive application from using the processor.
    GetMessageA(&msg, window, 0, 0);
    DispatchMessageA(&msg);
    TranslateMessage(&msg);
    // Frames while active and nothing is waiting; a waiting message goes back to the top.
    for (;;) {
      if (!active) break;
      if (quitRequested) return;
      if (failed) break;
      // The message stays in the queue for GetMessageA above to fetch.
      if (PeekMessageA(&msg, window, 0, 0, PM_NOREMOVE)) break;

      if (FAILED(PrepareFrame())) {
        // The current frame is still processed; the loop leaves at its next check.
        quitRequested = true;
        Log("ERROR: while frame preparing");
      }
      HRESULT result;
      try {
        result = ProcessFrame();
      } catch (...) {
        Log("EXCEPTION WHILE FRAME PROCESSING");
        failed = true;
        break;
      }
      if (FAILED(result)) {
        if (result == DDERR_SURFACELOST) {
          // The frame is abandoned without FinalizeFrame and started again from PrepareFrame, so
          // its time is measured anew. A busy surface is retried the same way, without the
          // restore.
          RestoreDevice();
          continue;
        }
        if (result == DDERR_SURFACEBUSY) continue;
        // FinalizeFrame still runs once after this, before the failed test ends the loop.
        failed = true;
        Log("ERROR: error while processing frame");
      }
      try {
        if (FAILED(FinalizeFrame())) {
          quitRequested = true;
          Log("ERROR: while frame final processing");
        }
      } catch (...) {
        Log("EXCEPTION WHILE FRAME FINALIZING");
        failed = true;
        break;
      }
    }
  }
}

HRESULT CDX6App::PrepareFrame() {
  if (counterFrequency != 0) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::int64_t n = counter.QuadPart;
    // With lastCounter set to the present count, the first frame gets an elapsedTime of 0.
    if (!timerStarted) {
      lastCounter = n;
      timerStarted = true;
    }
    double frequency = static_cast<double>(counterFrequency);
    // Milliseconds: at 10,000,000 counts per second, a difference of 160,000 counts is 16 ms.
    currentTime = static_cast<double>(n) * 1000.0 / frequency;
    if (n >= lastCounter)
      elapsedTime = static_cast<double>(n - lastCounter) * 1000.0 / frequency;
    else
      elapsedTime = static_cast<double>(n) * 1000.0 / frequency;  // the counter restarted
    lastCounter = n;
    return 0;
  }
  // Fallback in whole milliseconds. With lastTick 4294967290 and t 10, the 32-bit difference below
  // is 16.
  std::uint32_t t = GetTickCount();
  currentTime = static_cast<double>(t);
  if (!timerStarted) {
    lastTick = t;
    timerStarted = true;
  }
  // Unsigned difference: across the 49.7-day wrap of the tick count this is
  // still the true elapsed time rather than a huge negative one.
  elapsedTime = static_cast<double>(static_cast<std::uint32_t>(t - lastTick));
  lastTick = t;
  return 0;
}
