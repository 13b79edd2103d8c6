// OutputDebugStringA: where a Windows program's diagnostic text goes. Here it
// is discarded unless the entry point routed it (--log) to a file or stderr.
#pragma once

#include "platform/win32/types.h"

void OutputDebugStringA(LPCSTR text);

namespace dm::win32 {

// "" discards, "-" is stderr, anything else a file (truncated). False when
// the file cannot be opened (output is then discarded).
bool RouteDebugOutput(const char* target);

}  // namespace dm::win32
