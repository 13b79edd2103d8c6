// Everything the program uses of the Win32 API, in one include.
#pragma once

#include "platform/win32/Clock.h"
#include "platform/win32/Crt.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Files.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Process.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Strings.h"
#include "platform/win32/Window.h"
#include "platform/win32/types.h"
