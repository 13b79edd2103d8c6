// The program's entry point, as a Windows program defines it. The process
// entry (platform/entry) calls it after setting up the platform.
#pragma once

#include "platform/win32/types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
