// settings.dat (duskmoor-settings on PATH): the screensaver's configuration program. Without options it
// opens the settings window (or, with no display, shows the settings); with
// options it works on the command line.
#define SDL_MAIN_HANDLED

#include <iostream>
#include <string>
#include <vector>

#include "platform/entry/SessionBus.h"
#include "platform/entry/UserSettings.h"
#include "platform/win32/Files.h"
#include "shell/InstallDir.h"
#include "tools/settings/CommandLine.h"
#include "tools/settings/SettingsFile.h"
#include "tools/settings/SettingsWindow.h"

using namespace settingsapp;

namespace {

// Saving and cancelling both return kExitOk. Without a display the settings are printed instead,
// which also counts as success unless the file is unusable.
int RunWindow(SettingsFile& file, const std::string& program) {
  std::string notice;
  if (file.state() == SettingsFile::State::Unusable)
    notice = file.error() + ". It is left as it is; repair or remove it to save settings.";
  else if (file.state() == SettingsFile::State::Missing)
    notice = "No settings file yet: OK creates " + file.path();
  // An unusable file still opens the window, with the reason shown as an error from the start.
  SettingsWindow window(file.current(), notice, file.state() == SettingsFile::State::Unusable);
  std::string error;
  if (!window.Open(&error)) {
    std::cerr << program << ": no display for the settings window (" << error << ")\n";
    if (file.state() == SettingsFile::State::Unusable) {
      std::cerr << program << ": " << file.error() << "\n";
      return kExitFailed;
    }
    std::cout << DescribeSettings(file) << "Change them with options; see " << program << " --help.\n";
    return kExitOk;
  }
  window.Run(SaveTo(file));
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 0 && argv[0] ? argv[0] : "settings.dat";
  if (size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  Request request;
  std::string error;
  if (!ParseArguments(args, &request, &error)) {
    std::cerr << program << ": " << error << "\nTry '" << program << " --help'.\n";
    return kExitBadUsage;
  }
  if (request.help) {
    std::cout << UsageText(program);
    return kExitOk;
  }
  // The very file the screensaver reads: a user who cannot write the
  // installation's has one of their own, whichever way this was started.
  dm::entry::UsePerUserSettingsWhenNeeded();
  dm::entry::NoSessionBusAutolaunch();
  SettingsFile file;
  file.Load(dm::win32::HostPath(InstallPath(GetInstallDir(), "settings.xml").c_str()));
  if (args.empty()) return RunWindow(file, program);
  return RunRequest(request, file, program, std::cout, std::cerr);
}
