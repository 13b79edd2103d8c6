// The screensaver application: the framework's virtual operations filled in
// with the scenes, and the event handler that drives storms, calls and the
// exit sequence.
#pragma once

#include <cstdint>
#include <string>

#include "framework/CDX6App.h"
#include "scenes/CEventTimer.h"
#include "shell/CSaverShell.h"

class CSaverApp : public CDX6App, public CEventTimer {
 public:
  CSaverApp();
  ~CSaverApp() override;

  HRESULT OneTimeSceneInit() override;
  HRESULT InitDeviceObjects() override;
  HRESULT DeleteDeviceObjects() override;
  HRESULT FinalCleanup() override;
  HRESULT ProcessFrame() override;
  LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  CSaverShell shell;
  std::int32_t clouds = 0;
  std::int32_t rain = 0;
  std::int32_t bats = 0;
  std::int32_t sound = 0;
  std::int32_t exitVariant = 0;
  double sceneClock = 0.0;
  std::int32_t sceneIndex = 0;
  std::string installDir;

 protected:
  void OnEvent(std::int32_t id, std::int32_t param) override;

 private:
  void StartExitSequence();
};
