#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test runs at the same time apart. The caller removes the
// folder.
fs::path TempDir(const char* tag) {
  fs::path dir = fs::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

TEST(Crt, RandIsTheRuntimesGenerator) {
  dm::crt::srand(1);
  // The sequence that programs built for Windows get from seed 1. The host's own rand would give
  // other numbers.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(dm::crt::rand(), e);
  dm::crt::srand(0);
  EXPECT_EQ(dm::crt::rand(), 38);
}

TEST(NamedMutex, SecondCreatorSeesItExists) {
  fs::path dir = TempDir("dm-lock");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  HANDLE first = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The second call also returns a handle. Only the last error tells that the name was taken, so
  // it is read before any other call can change it.
  HANDLE second = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(second);
  CloseHandle(first);
  // Released with its holder: the next creator is first again.
  HANDLE third = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(third);
  // A lock held by a process that died is gone with it.
  pid_t child = fork();
  // The child leaves through _exit without closing its handle, as a crash would, and without
  // running the parent's test clean-up.
  if (child == 0) {
    CreateMutexA(nullptr, FALSE, "Mutex_Crash");
    _exit(0);
  }
  // Until the child is gone its mutex may still be held, so the wait has to come first.
  waitpid(child, nullptr, 0);
  HANDLE after = CreateMutexA(nullptr, FALSE, "Mutex_Crash");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(after);
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(dir);
}

TEST(CreateProcess, StartsThePathItselfWithoutAShell) {
  fs::path dir = TempDir("dm-spawn");
  // A name a shell would split and expand: it must be run as one file.
  fs::path program = dir / "set tings;touch injected.dat";
  fs::path marker = dir / "ran";
  {
    // The block closes the script before it is started; Linux refuses to run a file that is still
    // open for writing.
    std::ofstream out(program);
    out << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  STARTUPINFOA startup{};
  startup.cb = 68;
  PROCESS_INFORMATION info{};
  std::string commandLine = program.string();
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  // The script runs on its own, so the marker is certain only once it has ended.
  waitpid(static_cast<pid_t>(info.dwProcessId), nullptr, 0);
  CloseHandle(info.hProcess);
  EXPECT_TRUE(fs::exists(marker));
  // A shell would have split the name at the semicolon and created this file in the current
  // folder.
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected.dat"));

  std::string missing = (dir / "absent.dat").string();
  EXPECT_FALSE(CreateProcessA(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  fs::remove_all(dir);
}

TEST(Registry, ReadsStringsAndNumbersCaseInsensitively) {
  fs::path dir = TempDir("dm-reg");
  setenv("DUSKMOOR_REGISTRY_DIR", dir.c_str(), 1);
  // The stream is a temporary, so the file is complete on disk when this statement ends.
  std::ofstream(dir / "user.ini") << "; comment\n[Control Panel\\Desktop]\nScreenSaveUsePassword=dword:1\nName=abc\n";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "control panel\\desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "screensaveusepassword", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 1u);
  char small[2];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  // The size comes back as the room needed: three letters and the closing zero make 4, more than
  // the 2 offered.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  unsetenv("DUSKMOOR_REGISTRY_DIR");
  fs::remove_all(dir);
}

TEST(Version, ReportsAnNtFamilySystem) {
  OSVERSIONINFOA info{};
  // The caller states the size of the structure before the call: five 4-byte fields and 128
  // characters make 148.
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(LoadLibraryA("PASSWORD.CPL"), nullptr);
}

}  // namespace
