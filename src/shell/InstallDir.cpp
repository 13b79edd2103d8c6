#include "shell/InstallDir.h"

#include <cstring>

#include "platform/win32/win32.h"

std::string GetInstallDir() {
  std::string result;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VarnockDesign\\Duskmoor", 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    char buffer[1000] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key, "InstallPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS) {
      buffer[sizeof buffer - 1] = '\0';
      result = buffer;
    }
    RegCloseKey(key);
  }
  if (!result.empty()) return result;

  // The executable's folder, without its trailing separator ("/" for the
  // root); none when its path is unknown.
  char path[4096] = {};  // long Linux paths must not be cut into a wrong folder
  GetModuleFileNameA(nullptr, path, sizeof path);
  const char* lastSeparator = std::strrchr(path, '/');
  if (!lastSeparator) return std::string();
  if (lastSeparator == path) return "/";
  return std::string(path, static_cast<size_t>(lastSeparator - path));
}

std::string InstallPath(const std::string& installDir, const char* fileName) {
  // An unknown folder names no file, rather than one at the root.
  if (installDir.empty()) return std::string();
  std::string path = installDir;
  if (path.back() != '/') path += '/';
  return path + fileName;
}
