#include "framework/LogSink.h"

#include "platform/win32/DebugOutput.h"

namespace dm {

void LogSinkWrite(const char* text) { OutputDebugStringA(text); }

bool LogSinkOpen(const char* target) { return dm::win32::RouteDebugOutput(target); }

void LogSinkClose() { dm::win32::RouteDebugOutput(""); }

}  // namespace dm
