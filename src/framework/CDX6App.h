// The framework of the full-screen run: the window, the DirectDraw and
// Direct3D objects, the frame timer and the message loop. The application
// derives from it and fills in the virtual operations, which the framework
// calls at fixed points of the run.
#pragma once

#include <cstdint>

#include "platform/ddraw/interfaces.h"
#include "platform/win32/win32.h"

class CDX6App {
 public:
  CDX6App();
  virtual ~CDX6App();
  CDX6App(const CDX6App&) = delete;
  CDX6App& operator=(const CDX6App&) = delete;

  // The whole full-screen run; returns when it has ended and the display is back.
  void Run(HINSTANCE instance);

  virtual void Log(const char* text);
  virtual HRESULT OneTimeSceneInit() { return 0; }
  virtual HRESULT InitDeviceObjects() { return 0; }
  virtual HRESULT RestoreDeviceObjects() { return 0; }
  virtual HRESULT InvalidateDeviceObjects() { return 0; }
  virtual HRESULT DeleteDeviceObjects() { return 0; }
  virtual HRESULT FinalCleanup() { return 0; }
  virtual HRESULT ProcessFrame() { return 0; }
  virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Logs the description of a DirectDraw result code; nothing for other codes.
  void DescribeError(HRESULT code);

  // Display device lifecycle.
  HRESULT InitDevice();
  HRESULT FinalizeFrame();
  HRESULT RestoreDevice();
  HRESULT DeleteDevice();
  // Frame timer: sets currentTime and elapsedTime. Always 0.
  HRESULT PrepareFrame();

  static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  bool active = false;
  bool quitRequested = false;
  bool deviceReady = false;
  bool failed = false;
  LPDIRECTDRAW directDraw = nullptr;
  LPDIRECTDRAW4 directDraw4 = nullptr;
  LPDIRECTDRAWSURFACE4 primary = nullptr;
  LPDIRECTDRAWSURFACE4 backBuffer = nullptr;
  LPDIRECTDRAWSURFACE4 zBuffer = nullptr;
  LPDIRECT3D3 direct3D = nullptr;
  LPDIRECT3DDEVICE3 device = nullptr;
  LPDIRECT3DVIEWPORT3 viewport = nullptr;
  std::int32_t mouseX = 0;
  std::int32_t mouseY = 0;
  static constexpr std::int32_t kDefaultWidth = 800;
  static constexpr std::int32_t kDefaultHeight = 600;
  static constexpr std::int32_t kDefaultColorDepth = 32;
  std::int32_t width = kDefaultWidth;
  std::int32_t height = kDefaultHeight;
  std::int32_t colorDepth = kDefaultColorDepth;
  // A 4:3 mode takes the screen's shape (the wide stage); a mode of 0 x 0 is
  // the screen's own size either way.
  bool fitModeToScreen = false;
  RECT windowRect{0, 0, 0, 0};

  bool timerStarted = false;
  std::int64_t counterFrequency = 0;
  std::uint32_t lastTick = 0;
  std::int64_t lastCounter = 0;
  double currentTime = 0.0;
  double elapsedTime = 0.0;

 private:
  void RunLoop();
  // Fails a device step: its text, the code's description, the code.
  HRESULT FailStep(const char* text, HRESULT code);
  void FallBackToAnOfferedMode();
  void ChooseModeForScreen();
};
