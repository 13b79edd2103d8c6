#include "platform/win32/winmain.h"

#include <memory>

#include "data/CResourceFile.h"
#include "scenes/CSaverApp.h"
#include "shell/InstallDir.h"
#include "shell/Preview.h"
#include "shell/StartupFailures.h"

// Held until the process ends: that is the single-instance guard.
HANDLE g_singleInstanceGuard = nullptr;

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  auto app = std::make_unique<CSaverApp>();
  SaverMode mode = app->shell.mode;
  if (mode == FullScreen) {
    g_singleInstanceGuard = CreateMutexA(nullptr, FALSE, "Mutex_Varnocksaver");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {  // another full-screen run is active
      ReportAlreadyRunning();
      return 0;
    }
    // No handle: the guard could not be checked, and a run that cannot tell
    // whether another is active must not start as if none were.
    if (!g_singleInstanceGuard) return 0;
    app->installDir = GetInstallDir();
  }
  if (mode == FullScreen || mode == Preview) {
    std::string dir = mode == FullScreen ? app->installDir : GetInstallDir();
    // The run goes on without it (its loads fail), but the user hears why.
    if (!TheResourceFile().Open(InstallPath(dir, "resource.dat").c_str())) ReportArchiveNotOpened(dir, GetLastError());
  }
  if (mode == FullScreen) app->Run(instance);
  if (mode == Configure) {
    std::string program = InstallPath(GetInstallDir(), "settings.dat");
    STARTUPINFOA startup{};
    startup.cb = 68;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, program.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hProcess);
    }
  }
  if (mode == Preview) RunPreview(instance, reinterpret_cast<HWND>(static_cast<std::intptr_t>(app->shell.windowArg)));
  return 0;
}
