// Everything the program uses of the Win32 API, in one include.
#pragma once

#include "platform/win32/clock.h"
#include "platform/win32/crt.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "platform/win32/strings.h"
#include "platform/win32/types.h"
#include "platform/win32/window.h"
