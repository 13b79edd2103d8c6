/*
 * Answers the Windows timing calls from the display backend's microsecond clock.
 */
#include "platform/win32/Clock.h"

#include "platform/display/Backend.h"

// The cast wraps every 2^32 ms, about 49.7 days; unsigned differences stay right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(dm::display::Current().NowMicroseconds() / 1000); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = static_cast<LONGLONG>(dm::display::Current().NowMicroseconds());
  return TRUE;
}

void Sleep(DWORD milliseconds) { dm::display::Current().Sleep(milliseconds); }
