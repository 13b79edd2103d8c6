/*
 * Collects the options that hold a value into a name-to-DWORD map, then stores the map as one
 * volatile registry key.
 */
#include "platform/win32/SettingsOverride.h"

#include <map>
#include <string>

#include "platform/win32/Registry.h"

namespace dm::win32 {

void SetSettingsOverride(const SettingsOverride& settings) {
  std::map<std::string, DWORD> values;
  auto put = [&values](const char* name, const std::optional<LONG>& value) {
    // An unset option adds no name, so Sound given as 0 stays distinct from Sound not given; -1
    // would be stored as 4294967295.
    if (value) values[name] = static_cast<DWORD>(*value);
  };
  put("Scene", settings.sceneIndex);
  put("Clouds", settings.clouds);
  put("Sound", settings.sound);
  put("Rain", settings.rain);
  put("Bats", settings.bats);
  put("Width", settings.width);
  put("Height", settings.height);
  put("ColorDepth", settings.colorDepth);
  put("Stage", settings.stage);
  SetVolatileKey(HKEY_CURRENT_USER, "SOFTWARE\\VarnockDesign\\Duskmoor\\Run", values);
}

}  // namespace dm::win32
