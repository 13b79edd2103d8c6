// String helpers of the Win32 API.
// Emulates: lstrcmpA's sign convention and its handling of null arguments (a
// null string sorts before any other; two nulls are equal).
// Leaves out: the locale's linguistic ordering. Strings compare as unsigned
// bytes, so equality is byte equality and the order of differing strings may
// differ from the system's word sort.
#pragma once

#include "platform/win32/types.h"

int lstrcmpA(LPCSTR first, LPCSTR second);
