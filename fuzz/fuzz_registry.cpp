// Arbitrary bytes as the user's registry file, read as the programs read it:
// the keys they open and the values they ask for. A value's answer never
// claims more bytes than the buffer it filled.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/Registry.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/dm-fuzz-registry-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    setenv("DUSKMOOR_REGISTRY_DIR", name, 1);
    return std::string(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string hive = Folder() + "/user.ini";
  std::FILE* out = std::fopen(hive.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  for (const char* key : {"Control Panel\\Desktop", "SOFTWARE\\VarnockDesign\\Duskmoor\\Run", "", "\\"}) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &open) != ERROR_SUCCESS) continue;
    for (const char* name : {"ScreenSaveUsePassword", "Scene", "Bats", "InstallPath", ""}) {
      BYTE buffer[64];
      DWORD length = sizeof buffer, type = REG_NONE;
      const LONG result = RegQueryValueExA(open, name, nullptr, &type, buffer, &length);
      if (result == ERROR_SUCCESS && (length > sizeof buffer || (type == REG_DWORD && length != 4))) std::abort();
      if (result == ERROR_SUCCESS && type == REG_SZ && (length == 0 || buffer[length - 1] != 0)) std::abort();
    }
    RegCloseKey(open);
  }
  return 0;
}
