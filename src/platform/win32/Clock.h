// Time: GetTickCount, the performance counter and Sleep, all read from the
// current display backend's clock (real monotonic time on a desktop, the
// virtual clock when headless). The counter ticks in microseconds.
#pragma once

#include "platform/win32/types.h"

DWORD GetTickCount();
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
void Sleep(DWORD milliseconds);
