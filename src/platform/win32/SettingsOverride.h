// Settings given for one run on the command line (a screensaver daemon's
// settings dialog passes them as options), over those of settings.xml. The
// screensaver applies them after reading the file and never writes them
// into it.
#pragma once

#include <optional>

#include "platform/win32/types.h"

namespace dm::win32 {

struct SettingsOverride {
  std::optional<LONG> sceneIndex;  // 1-3
  std::optional<LONG> clouds, sound, rain;  // 0 or 1
  std::optional<LONG> bats;
  std::optional<LONG> width, height, colorDepth;  // all three or none
};

// The entry point hands over what the command line gave.
void SetSettingsOverride(const SettingsOverride& settings);
const SettingsOverride& GetSettingsOverride();

}  // namespace dm::win32
