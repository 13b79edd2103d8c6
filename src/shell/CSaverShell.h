// The screensaver's command-line and password state, filled while the
// application object is constructed.
#pragma once

#include "platform/win32/win32.h"
#include "shell/SaverMode.h"

using VerifyScreenSavePwdFunction = BOOL (*)(HWND);
using PwdChangePasswordFunction = DWORD (*)(LPCSTR provider, HWND owner, DWORD, LPVOID);

class CSaverShell {
 public:
  std::int32_t windowArg = 0;
  HINSTANCE instance = nullptr;
  std::int32_t isWin9x = 0;
  HMODULE passwordModule = nullptr;
  VerifyScreenSavePwdFunction verifyScreenSavePwd = nullptr;
  std::int32_t verifying = 0;
  SaverMode mode = Configure;

  // Lowers the thread to idle priority, takes the module handle and parses
  // the process command line. Returns 0.
  int Init(HINSTANCE instance);
  SaverMode ParseCommandLine(const char* text);

  int LoadPasswordVerifier();
  BOOL VerifyPassword();
  void ReleasePasswordVerifier();
  void ChangePassword();
};
