#include "scenes/CSaverApp.h"

#include <cstdlib>

#include "data/Settings.h"
#include "shell/InstallDir.h"

CSaverApp::CSaverApp() { shell.Init(nullptr); }

CSaverApp::~CSaverApp() = default;

HRESULT CSaverApp::OneTimeSceneInit() {
  sceneIndex = 3;
  dm::crt::srand(GetTickCount());
  ShowCursor(FALSE);
  exitVariant = dm::crt::rand() % 5;
  shell.LoadPasswordVerifier();
  if (shell.mode == SaverMode::ChangePassword) shell.ChangePassword();

  SaverSettings settings;
  settings.width = width;
  settings.height = height;
  settings.colorDepth = colorDepth;
  settings.sceneIndex = sceneIndex;
  LoadSettings(InstallPath(installDir, "settings.xml").c_str(), &settings);
  width = settings.width;
  height = settings.height;
  colorDepth = settings.colorDepth;
  sceneIndex = settings.sceneIndex;
  clouds = settings.clouds;
  sound = settings.sound;
  rain = settings.rain;
  bats = settings.bats;

  AddEvent(3, 0, 0);
  AddEvent(16, 0, 0);
  if (sceneIndex == 2) {
    AddEvent(7, 0, 0);
    AddEvent(8, 0, 0);
  }
  if (sceneIndex == 3) AddEvent(9, 0, 0);
  return 0;
}

HRESULT CSaverApp::InitDeviceObjects() {
  Log(">> Init Device Objects...");
  Log("");
  Log(">> Init Device Objects...done");
  sceneClock = 0.0;
  return 0;
}

HRESULT CSaverApp::DeleteDeviceObjects() { return 0; }

HRESULT CSaverApp::FinalCleanup() {
  shell.VerifyPassword();
  shell.ReleasePasswordVerifier();
  ShowCursor(TRUE);
  return 0;
}

HRESULT CSaverApp::ProcessFrame() {
  Update(elapsedTime);
  sceneClock += elapsedTime;
  HRESULT hr = viewport->Clear2(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  return hr;
}

LRESULT CSaverApp::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (deviceReady && (GetActiveWindow() != window || IsIconic(window))) {
    quitRequested = true;
    Log("EXIT: Focus is lost");
    return CDX6App::MsgProc(hwnd, message, wParam, lParam);
  }
  if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    StartExitSequence();
  } else if (message == WM_MOUSEMOVE) {
    std::int32_t x = LOWORD(lParam), y = HIWORD(lParam);
    if (std::abs(mouseX - x) > 5 || std::abs(mouseY - y) > 5) {
      StartExitSequence();
      Log("EXIT: Mouse move");
    }
  }
  return CDX6App::MsgProc(hwnd, message, wParam, lParam);
}

void CSaverApp::StartExitSequence() {
  AddEvent(10, 500, 0);
  AddEvent(12, 300, 0);
}

void CSaverApp::OnEvent(std::int32_t id, std::int32_t) {
  switch (id) {
    case 12:
      AddEvent(11, 2500, 0);
      break;
    case 11:
      quitRequested = true;
      break;
    default:
      break;
  }
}
