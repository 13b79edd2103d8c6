#include "platform/win32/Process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/Handles.h"
#include "platform/win32/LockFiles.h"

extern char** environ;

namespace {

std::string& CommandLine() {
  static std::string line = "duskmoor";
  return line;
}

int g_threadPriority = THREAD_PRIORITY_NORMAL;

// A named mutex: an flock'ed lock file of the user's (see LockFiles.h). The
// first holder gets the lock; later creators get a handle too, with
// ERROR_ALREADY_EXISTS, as on Windows.
class LockFileMutex final : public dm::win32::KernelObject {
 public:
  explicit LockFileMutex(int fd) : fd_(fd) {}
  ~LockFileMutex() override {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

// Named objects seen by this process alone (see KeepNamedObjectsPrivate).
bool g_privateNames = false;
std::map<std::string, int>& PrivateNames() {
  static auto* names = new std::map<std::string, int>;  // outlives handles closed at exit
  return *names;
}

class PrivateMutex final : public dm::win32::KernelObject {
 public:
  explicit PrivateMutex(std::string name) : name_(std::move(name)) { ++PrivateNames()[name_]; }
  ~PrivateMutex() override {
    if (--PrivateNames()[name_] == 0) PrivateNames().erase(name_);
  }

 private:
  std::string name_;
};

class ProcessObject final : public dm::win32::KernelObject {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

}  // namespace

namespace dm::win32 {

void SetCommandLine(const char* commandLine) { CommandLine() = commandLine ? commandLine : ""; }

void KeepNamedObjectsPrivate() { g_privateNames = true; }

}  // namespace dm::win32

LPSTR GetCommandLineA() { return CommandLine().data(); }

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  // Only the executable itself is a module here; its handle is a fixed token.
  static int self;
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(&self) : nullptr;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) {
    fileName[0] = '\0';
    return 0;
  }
  path[n] = '\0';
  // Like Windows: truncate to the buffer, always terminated, and report it.
  if (static_cast<DWORD>(n) >= size) {
    std::memcpy(fileName, path, size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size;
  }
  std::memcpy(fileName, path, static_cast<size_t>(n) + 1);
  return static_cast<DWORD>(n);
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

BOOL SetThreadPriority(HANDLE, int priority) {
  g_threadPriority = priority;
  // Idle priority maps to the lowest nice value for this thread only.
  int nice = priority <= THREAD_PRIORITY_IDLE ? 19 : 0;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice);
  return TRUE;
}

int GetThreadPriority(HANDLE) { return g_threadPriority; }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return dm::win32::MakeHandle(new LockFileMutex(-1));
  }
  if (g_privateNames) {
    SetLastError(PrivateNames().count(name) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return dm::win32::MakeHandle(new PrivateMutex(name));
  }
  dm::win32::LockAttempt lock = dm::win32::TryLockFile(name);
  switch (lock.state) {
    case dm::win32::LockState::Taken: SetLastError(ERROR_SUCCESS); break;
    case dm::win32::LockState::HeldElsewhere: SetLastError(ERROR_ALREADY_EXISTS); break;
    case dm::win32::LockState::Unavailable:
      // As on Windows when a mutex of that name is not ours to open: no
      // handle. Said here, where the reason is known.
      std::fprintf(stderr, "duskmoor: cannot take the lock %s: %s\n", name, lock.why.c_str());
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
  }
  return dm::win32::MakeHandle(new LockFileMutex(lock.fd));
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCSTR currentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION info) {
  // The program is the named file itself, started without a shell, so nothing
  // in the path can become a command.
  const char* path = applicationName ? applicationName : commandLine;
  if (!path || !*path || currentDirectory) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (info) {
    info->hProcess = dm::win32::MakeHandle(new ProcessObject(pid));
    info->hThread = nullptr;
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = 0;
  }
  return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return FALSE;
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = '\0';
  return TRUE;
}

HMODULE LoadLibraryA(LPCSTR) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE, LPCSTR) { return nullptr; }

BOOL FreeLibrary(HMODULE module) { return module ? TRUE : FALSE; }

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "Message", text ? text : "");
  return IDOK;
}
