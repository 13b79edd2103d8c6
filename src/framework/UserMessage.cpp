/*
 * Shows an error text in a box without an owner window.
 */
#include "framework/UserMessage.h"

#include "platform/win32/Process.h"

namespace dm {

void TellUser(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "duskmoor", MB_OK | MB_ICONERROR); }

}  // namespace dm
