/*
 * Passes each log text on unchanged to the debug output.
 */
#include "framework/LogSink.h"

#include "platform/win32/DebugOutput.h"

namespace dm {

void LogSinkWrite(const char* text) { OutputDebugStringA(text); }

}  // namespace dm
