/*
 * Exercises named mutexes, process creation and the version query of the Win32 layer on a POSIX
 * host. The mutex tests first point XDG_RUNTIME_DIR or TMPDIR at a temporary folder, so they don't
 * meet the locks of a real session. Forked children stand in wherever a second process or a
 * changed environment is needed; they report by exit status, since a gtest failure recorded in a
 * child would not reach the parent. Whether a mutex was new is read from GetLastError right after
 * the call, before another call can overwrite it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps parallel runs apart. Within one run the same tag gives the same folder, and
// an existing one is accepted as it is, so a test must remove its folder for the next user of the
// tag to start empty.
fs::path TempDir(const char* tag) {
  fs::path dir = fs::temp_directory_path() / (std::string(tag) + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

TEST(NamedMutex, SecondCreatorSeesItExists) {
  fs::path dir = TempDir("dm-lock");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  HANDLE first = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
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
  if (child == 0) {
    CreateMutexA(nullptr, FALSE, "Mutex_Crash");
    // _exit runs no destructors or exit handlers and the handle is never closed, so only the
    // system's own cleanup of a dead process can free the lock.
    _exit(0);
  }
  // Without this wait the parent could try the name before the child has taken it, or while it is
  // still held.
  waitpid(child, nullptr, 0);
  HANDLE after = CreateMutexA(nullptr, FALSE, "Mutex_Crash");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(after);
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(dir);
}

// Runs `body` in a child process with XDG_RUNTIME_DIR unset and TMPDIR at
// `temp`; its exit status.
template <typename Body>
int InChild(const fs::path& temp, Body body) {
  pid_t child = fork();
  if (child == 0) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.c_str(), 1);
    // The body's result becomes the exit status. _exit also keeps the child from running on into
    // the rest of the copied test program.
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal gives 100, which none of the bodies return, so a crash can't be
  // read as one of their results.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(NamedMutex, WithoutARuntimeFolderTheLockLivesInAPrivateTemporaryFolder) {
  fs::path temp = TempDir("dm-tmp");
  fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit);  // shared, as /tmp is
  const fs::path folder = temp / ("duskmoor-" + std::to_string(geteuid()));
  EXPECT_EQ(InChild(temp,
                    [] {
                      HANDLE first = CreateMutexA(nullptr, FALSE, "Mutex_Test");
                      if (!first || GetLastError() != ERROR_SUCCESS) return 1;
                      CreateMutexA(nullptr, FALSE, "Mutex_Test");
                      return GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 2;
                    }),
            0);
  // The mask leaves just the nine read, write and execute bits, which must be exactly 0700:
  // nothing for group or others.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // The child has ended by now, so the file outlives the lock; its presence alone doesn't mean
  // that the mutex is held.
  EXPECT_TRUE(fs::is_regular_file(folder / "duskmoor-Mutex_Test.lock"));
  fs::remove_all(temp);
}

TEST(NamedMutex, ALockFolderOrFilePlantedByOthersIsRefusedNeverPassed) {
  fs::path temp = TempDir("dm-tmp");
  fs::permissions(temp, fs::perms::all | fs::perms::sticky_bit);
  const fs::path folder = temp / ("duskmoor-" + std::to_string(geteuid()));
  const fs::path elsewhere = TempDir("dm-elsewhere");
  struct Plant {
    const char* what;
    // Returns false when the obstacle can't be set up under the current user; the loop then skips
    // that case.
    std::function<bool()> make;
  };
  const std::vector<Plant> plants = {
      {"a link in the folder's place",
       [&] {
         fs::create_directory_symlink(elsewhere, folder);
         return true;
       }},
      {"a folder others can write",
       [&] {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms::all);
         return true;
       }},
      {"a link in the lock file's place",
       [&] {
         fs::create_directory(folder);
         // The folder itself is made acceptable here, private and our own, so that only the link
         // inside it can be the cause of a refusal.
         fs::permissions(folder, fs::perms::owner_all);
         fs::create_symlink(elsewhere / "target", folder / "duskmoor-Mutex_Test.lock");
         return true;
       }},
      // Only root can give a folder to someone else.
      {"a folder of another user",
       [&] {
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms::owner_all);
         return geteuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Plant& plant : plants) {
    // Removes what the previous case planted. For a link this deletes the link and not its target,
    // so `elsewhere` survives for the later cases.
    fs::remove_all(folder);
    if (!plant.make()) continue;
    // No handle (as Windows gives for a mutex not ours to open), so the
    // caller cannot mistake it for a free lock.
    EXPECT_EQ(InChild(temp,
                      [] {
                        HANDLE mutex = CreateMutexA(nullptr, FALSE, "Mutex_Test");
                        return !mutex && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
                      }),
              0)
        << plant.what;
    // Had a planted link been followed, a lock file would have appeared here.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << plant.what;
  }
  fs::remove_all(folder);
  fs::remove_all(temp);
  fs::remove_all(elsewhere);
}

TEST(NamedMutex, APrivateNamespaceNeitherTakesNorMeetsTheSharedLock) {
  fs::path dir = TempDir("dm-lock");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // One pipe per step: `go` tells the child that the shared lock is held, `ready` tells the parent
  // that the private one is, and `done` lets the child leave.
  int go[2], ready[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  // Forked before the lock is taken, so it inherits no share of it.
  pid_t child = fork();
  if (child == 0) {
    char c = 0;
    if (read(go[0], &c, 1) != 1) _exit(4);
    // Called in the child alone, so the parent's names stay in the shared namespace.
    dm::win32::KeepNamedObjectsPrivate();
    HANDLE first = CreateMutexA(nullptr, FALSE, "Mutex_Test");
    if (!first || GetLastError() != ERROR_SUCCESS) _exit(1);  // refused by the shared one
    HANDLE second = CreateMutexA(nullptr, FALSE, "Mutex_Test");
    if (!second || GetLastError() != ERROR_ALREADY_EXISTS) _exit(2);  // names still work inside
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(3);
    _exit(0);
  }
  HANDLE shared = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  char c = 0;
  ASSERT_EQ(write(go[1], &c, 1), 1);
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // While the private holder lives, the shared lock is free once ours goes.
  CloseHandle(shared);
  HANDLE again = CreateMutexA(nullptr, FALSE, "Mutex_Test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(again);
  // Sent only after the check above; a child that had already left would hold nothing, and the
  // check would prove nothing.
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  // The exit code names the step that failed. The printed status is the raw wait value, with the
  // code in its second byte: exit code 2 shows as 512.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {go[0], go[1], ready[0], ready[1], done[0], done[1]}) close(fd);
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(dir);
}

TEST(CreateProcess, StartsThePathItselfWithoutAShell) {
  fs::path dir = TempDir("dm-spawn");
  // A name a shell would split and expand: it must be run as one file.
  fs::path program = dir / "set tings;touch injected.dat";
  fs::path marker = dir / "ran";
  {
    std::ofstream out(program);
    out << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  }
  fs::permissions(program, fs::perms::owner_all);
  STARTUPINFOA startup{};
  startup.cb = 68;
  PROCESS_INFORMATION info{};
  // CreateProcessA takes a writable command line, hence a string of its own instead of a literal.
  std::string commandLine = program.string();
  ASSERT_TRUE(
      CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  // The script must have finished before its marker is looked for.
  waitpid(static_cast<pid_t>(info.dwProcessId), nullptr, 0);
  CloseHandle(info.hProcess);
  EXPECT_TRUE(fs::exists(marker));
  // A shell would have run the part after the semicolon in the current folder, so that is where
  // its trace would be.
  EXPECT_FALSE(fs::exists(fs::current_path() / "injected.dat"));

  std::string missing = (dir / "absent.dat").string();
  // A missing program must fail in the call itself, not later in a child that has already been
  // reported as started.
  EXPECT_FALSE(CreateProcessA(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  fs::remove_all(dir);
}

TEST(Version, ReportsAnNtFamilySystem) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(LoadLibraryA("PASSWORD.CPL"), nullptr);
}

}  // namespace
