/*
 * Converts kernel objects to HANDLE values and back by pointer cast, destroys them on CloseHandle
 * through the virtual destructor, and stores the last error.
 */
#include "platform/win32/Handles.h"

namespace dm::win32 {
namespace {
// Per thread, so calls on one thread do not overwrite another's error.
thread_local DWORD t_lastError = 0;
}

HANDLE MakeHandle(KernelObject* object) { return static_cast<HANDLE>(object); }

KernelObject* ObjectFromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<KernelObject*>(handle);
}

}  // namespace dm::win32

BOOL CloseHandle(HANDLE handle) {
  dm::win32::KernelObject* object = dm::win32::ObjectFromHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete object;
  return TRUE;
}

DWORD GetLastError() { return dm::win32::t_lastError; }
void SetLastError(DWORD code) { dm::win32::t_lastError = code; }
