// Kernel objects behind HANDLE values (mutexes, files, file mappings, processes).
// Each kind derives from KernelObject; CloseHandle destroys it. Not emulated:
// handle inheritance, duplication, waiting on handles.
#pragma once

#include "platform/win32/types.h"

namespace dm::win32 {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Wraps a new kernel object as a HANDLE (ownership passes to the handle).
HANDLE MakeHandle(KernelObject* object);
// The object behind a handle, or null for null/invalid handles.
KernelObject* ObjectFromHandle(HANDLE handle);

}  // namespace dm::win32

BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD code);
