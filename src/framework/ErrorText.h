// Descriptions of the DirectDraw result codes, for the log.
#pragma once

#include "platform/win32/types.h"

// The description of a DirectDraw result code (each ends with ". "), or null
// for a code that is not a DirectDraw error.
const char* DirectDrawErrorText(HRESULT code);

// Number of codes described (the whole DirectDraw error set).
int DirectDrawErrorCount();
// The i-th code in ascending order of value (for tests and tools).
HRESULT DirectDrawErrorCode(int index);
