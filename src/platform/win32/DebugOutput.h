// OutputDebugStringA: where a Windows program's diagnostic text goes. Here it
// is discarded unless the entry point routed it (--log) to a file or stderr.
#pragma once

#include "platform/win32/types.h"

void OutputDebugStringA(LPCSTR text);

namespace dm::win32 {

// "" discards, "-" is stderr, anything else a file (truncated). False when
// the file cannot be opened (output is then discarded).
bool RouteDebugOutput(const char* target);

// An improbable or unsupported argument to one of the layer's calls, as
// "CALL: PROBLEM (VALUE)" through the same route: only the first time this
// call meets this problem, never once a frame. Debug builds stop there too
// (assert), unless a test that passes such arguments on purpose said not to.
void ReportImprobableArgument(const char* call, const char* problem, unsigned long value);
void SetImprobableArgumentStops(bool stop);
// Forgets which problems were reported (tests start clean).
void ForgetImprobableArgumentReports();

}  // namespace dm::win32
