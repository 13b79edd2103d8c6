// Settings given for one run on the command line (a screensaver daemon's
// settings dialog passes them as options), over those of settings.xml. The
// entry hands them to the program as a volatile registry key of the user's,
// "SOFTWARE\VarnockDesign\Duskmoor\Run", with a DWORD value for each one given
// (Scene, Clouds, Sound, Rain, Bats, and Width, Height and ColorDepth
// together). The screensaver applies them after reading the file and never
// writes them into it.
#pragma once

#include <optional>

#include "platform/win32/types.h"

namespace dm::win32 {

struct SettingsOverride {
  std::optional<LONG> sceneIndex;           // 1-3
  std::optional<LONG> clouds, sound, rain;  // 0 or 1
  std::optional<LONG> bats;
  std::optional<LONG> width, height, colorDepth;  // all three or none; 0 x 0 is the screen's own size
  std::optional<LONG> stage;                      // 0 classic, 1 wide
};

// Sets the key to what the command line gave (an empty key for nothing, so
// that no file can stand in for it).
void SetSettingsOverride(const SettingsOverride& settings);

}  // namespace dm::win32
