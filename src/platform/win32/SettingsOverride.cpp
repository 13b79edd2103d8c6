#include "platform/win32/SettingsOverride.h"

namespace dm::win32 {
namespace {

SettingsOverride& Current() {
  static SettingsOverride settings;
  return settings;
}

}  // namespace

void SetSettingsOverride(const SettingsOverride& settings) { Current() = settings; }

const SettingsOverride& GetSettingsOverride() { return Current(); }

}  // namespace dm::win32
