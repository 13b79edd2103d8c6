/*
 * Turns the command line into a saver mode and an optional window handle, and reaches the Windows
 * password functions through libraries loaded at run time. Init must come first, since
 * LoadPasswordVerifier looks at the mode it sets. VerifyPassword in turn depends on the platform
 * flag and function pointer that LoadPasswordVerifier leaves behind.
 */
#include "shell/CSaverShell.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int CSaverShell::Init(HINSTANCE) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  instance = GetModuleHandleA(nullptr);
  mode = ParseCommandLine(GetCommandLineA());
  return 0;
}

// Only the first switch after the program name counts, in either case. "/p 1234" gives Preview
// with windowArg 1234; "/c" alone gives Configure with windowArg 0.
SaverMode CSaverShell::ParseCommandLine(const char* text) {
  windowArg = 0;
  const char* p = text ? text : "";
  // Skip the program name, quoted or up to the first space.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return FullScreen;
  char letter = p[1];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter == 'a' || letter == 'c' || letter == 'p') {
    const char* q = p + 2;
    while (*q && !IsDigit(*q)) ++q;
    if (IsDigit(*q)) {
      // The number is a window handle: keep the 32-bit wrap of the original
      // accumulation instead of overflowing.
      std::uint32_t value = 0;
      // Unsigned arithmetic wraps modulo 2^32, so 4294967297 ends as 1.
      for (; IsDigit(*q); ++q) value = value * 10u + static_cast<std::uint32_t>(*q - '0');
      windowArg = static_cast<std::int32_t>(value);
    }
    return letter == 'a' ? SaverMode::ChangePassword : letter == 'c' ? SaverMode::Configure : SaverMode::Preview;
  }
  if (letter == 't') return ModeT;
  if (letter == 'm') return ModeM;
  return FullScreen;
}

int CSaverShell::LoadPasswordVerifier() {
  OSVERSIONINFOA version{};
  // GetVersionExA reads this size to tell which structure it was given, so it must be set before
  // the call.
  version.dwOSVersionInfoSize = 148;
  GetVersionExA(&version);
  isWin9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  // isWin9x is already stored by now, whatever the mode.
  if (mode != FullScreen || !isWin9x) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      value == 0) {
    RegCloseKey(key);
    return 0;
  }
  passwordModule = LoadLibraryA("PASSWORD.CPL");
  if (passwordModule)
    verifyScreenSavePwd =
        reinterpret_cast<VerifyScreenSavePwdFunction>(GetProcAddress(passwordModule, "VerifyScreenSavePwd"));
  RegCloseKey(key);
  return 0;
}

// Returns TRUE without a prompt when no check applies. The verifying flag keeps a call made during
// the prompt from opening a second one.
BOOL CSaverShell::VerifyPassword() {
  if (mode != FullScreen || verifying || !isWin9x || !verifyScreenSavePwd) return TRUE;
  verifying = 1;
  BOOL result = verifyScreenSavePwd(nullptr);
  verifying = 0;
  return result;
}

// Clears the pointer along with the module, since it would otherwise point into unloaded code.
void CSaverShell::ReleasePasswordVerifier() {
  if (passwordModule) FreeLibrary(passwordModule);
  passwordModule = nullptr;
  verifyScreenSavePwd = nullptr;
}

void CSaverShell::ChangePassword() {
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  if (!mpr) return;
  if (auto change = reinterpret_cast<PwdChangePasswordFunction>(GetProcAddress(mpr, "PwdChangePasswordA")))
    change("SCRSAVE", reinterpret_cast<HWND>(static_cast<std::intptr_t>(windowArg)), 0, nullptr);
  FreeLibrary(mpr);
}
