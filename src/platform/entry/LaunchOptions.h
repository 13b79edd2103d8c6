// The platform's own command-line options, taken off before the rest is
// handed to the program as a Windows-style command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/SettingsOverride.h"

namespace dm::entry {

struct LaunchOptions {
  bool help = false;
  bool version = false;
  bool windowed = false;
  bool headless = false;
  double seconds = -1.0;   // --seconds: deliver a key press this long after the first frame
  std::string recordDir;   // --record
  std::string logTarget;   // --log ("" discards, "-" is stderr)
  std::uint64_t seed = 0;  // --seed: start of the virtual clock, in milliseconds
  bool seedGiven = false;
  int maxFps = 0;                  // --max-fps: frames a second at most; 0 = the display's rate
  bool hostRoot = false;           // -root
  bool hostWindow = false;         // -window
  std::uint64_t hostWindowId = 0;  // -window-id N
  bool hostWindowIdGiven = false;
  bool showFps = false;                  // -fps
  dm::win32::SettingsOverride settings;  // --scene, --clouds, --sound, --rain, --bats, --mode
  std::string commandLine;               // the Windows-style command line for the program
};

// Parses argv; on a bad option returns false with a message in *error.
bool ParseLaunchOptions(const std::vector<std::string>& args, LaunchOptions* options, std::string* error);

const char* UsageText();

// Where a full-screen run draws when a screensaver daemon starts it.
enum class HostKind {
  None,       // its own full-screen window, as usual
  Window,     // the daemon's X window `windowId`
  Root,       // the root window (-root without XSCREENSAVER_WINDOW)
  OwnWindow,  // -window without XSCREENSAVER_WINDOW: a normal window
};

struct HostChoice {
  HostKind kind = HostKind::None;
  std::uint64_t windowId = 0;
  std::string note;  // why an option was ignored, for stderr; empty when none was
};

// -window-id wins; -root and -window take the window from
// XSCREENSAVER_WINDOW (`environmentWindow`, null when unset) when it holds one.
HostChoice ChooseHost(const LaunchOptions& options, const char* environmentWindow);

}  // namespace dm::entry
