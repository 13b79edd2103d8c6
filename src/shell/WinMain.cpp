/*
 * Runs the screensaver once, in the mode found in the newly built CSaverApp. A full-screen run
 * first claims a named mutex, then finds its folder and opens the archive before Run; configuring
 * starts settings.dat as a separate process.
 */
#include "platform/win32/winmain.h"

#include <memory>

#include "data/CResourceFile.h"
#include "scenes/CSaverApp.h"
#include "shell/InstallDir.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  auto app = std::make_unique<CSaverApp>();
  SaverMode mode = app->shell.mode;
  if (mode == FullScreen) {
    // The handle stays open, so the name exists until this process ends. GetLastError must follow
    // directly, before another call replaces its value.
    CreateMutexA(nullptr, FALSE, "Mutex_Varnocksaver");
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;  // another full-screen run is active
    app->installDir = GetInstallDir();
  }
  if (mode == FullScreen || mode == Preview) {
    std::string dir = mode == FullScreen ? app->installDir : GetInstallDir();
    TheResourceFile().Open(InstallPath(dir, "resource.dat").c_str());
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
  // Preview: the preview window comes with the preview work; until then it shows nothing.
  return 0;
}
