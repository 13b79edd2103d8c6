/*
 * Runs the Win32 file calls on real files in a temporary directory: sharing modes, creation
 * dispositions, sizes and named mappings. The tests build their own TempDir, so they share no
 * paths, and pass from opening through a handle to the size or mapping calls made on it. A refused
 * open shows as INVALID_HANDLE_VALUE but a refused mapping as null. Where the reason matters,
 * GetLastError is read straight after the call, before another call can replace it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "platform/win32/Files.h"
#include "platform/win32/Handles.h"
#include "tests/data/TempDir.h"

namespace {

// A share of 0 asks for the file exclusively. OPEN_EXISTING makes a missing path fail instead of
// creating it, and the caller must close the handle it gets.
HANDLE OpenForReading(const std::string& path, DWORD share) {
  return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Win32Files, NoSharingOpenLocksOutEveryOtherOpenUntilClosed) {
  TempDir dir;
  std::string path = dir / "locked.dat";
  WriteText(path, "content");
  HANDLE first = OpenForReading(path, 0);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);

  for (DWORD share : {DWORD{0}, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE}) {
    // Cleared on each turn, so the violation below must come from this open and not from the one
    // before.
    SetLastError(0);
    EXPECT_EQ(OpenForReading(path, share), INVALID_HANDLE_VALUE) << share;
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  // Another process is locked out as well.
  pid_t child = fork();
  // The child leaves by _exit, which skips destructors, so it does not delete the TempDir the
  // parent still uses. Its exit status carries the answer: 0 means the open was refused.
  if (child == 0) _exit(OpenForReading(path, FILE_SHARE_READ) == INVALID_HANDLE_VALUE ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(CloseHandle(first));
  HANDLE again = OpenForReading(path, 0);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(Win32Files, SharedOpensCoexistButBlockAnExclusiveOne) {
  TempDir dir;
  std::string path = dir / "shared.dat";
  WriteText(path, "x");
  HANDLE a = OpenForReading(path, FILE_SHARE_READ);
  HANDLE b = OpenForReading(path, FILE_SHARE_READ);
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  // Sharing has to suit both sides: this open would tolerate no other handle while two readers
  // already hold the file.
  EXPECT_EQ(OpenForReading(path, 0), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Win32Files, OpenExistingNeverCreatesAndReportsWhy) {
  TempDir dir;
  SetLastError(0);
  EXPECT_EQ(OpenForReading(dir / "missing.dat", 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
  // A directory does exist, so the reason differs from that of a missing file.
  EXPECT_EQ(OpenForReading(dir.path().string(), 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenForReading("", 0), INVALID_HANDLE_VALUE);
}

TEST(Win32Files, AFifoInPlaceOfAFileIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "resource.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain POSIX open of a FIFO for reading blocks until a writer comes, so it runs on a thread
  // of its own. The error is read there too, because Win32 keeps the last error per thread.
  auto open = std::async(std::launch::async, [&] {
    HANDLE handle = OpenForReading(fifo, 0);
    return std::make_pair(handle, GetLastError());
  });
  if (open.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits for a writer";
    ::close(::open(fifo.c_str(), O_WRONLY));  // lets it go
  }
  const auto [handle, error] = open.get();
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(Win32Files, CreationDispositions) {
  TempDir dir;
  std::string path = dir / "made.dat";
  auto open = [&](DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
  };
  // Nothing has made the file yet, and truncating needs one that exists.
  EXPECT_EQ(open(TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  HANDLE made = open(CREATE_NEW);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  EXPECT_EQ(open(CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  WriteText(path, "12345");
  // The open succeeds and still sets an error code, which tells the caller that the file was
  // already there; its five bytes stay.
  HANDLE kept = open(OPEN_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(kept, nullptr), 5u);
  // A file held without sharing is not cut by another open.
  EXPECT_EQ(open(CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadText(path), "12345");
  CloseHandle(kept);
  HANDLE cut = open(CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(cut, nullptr), 0u);
  CloseHandle(cut);
}

TEST(Win32Files, BackslashesInPathsAreSeparators) {
  TempDir dir;
  WriteText(dir / "sub/file.txt", "abc");
  std::string windowsStyle = dir.path().string() + "\\sub\\file.txt";
  HANDLE file = OpenForReading(windowsStyle, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts at a value other than zero, so the check shows that the call wrote the upper half of
  // the size.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 3u);
  EXPECT_EQ(high, 0u);
  CloseHandle(file);
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

TEST(Win32Files, NamedMappingIsFoundByNameAndViewedReadOnly) {
  TempDir dir;
  std::string path = dir / "mapped.dat";
  WriteText(path, "mapped bytes");
  HANDLE file = OpenForReading(path, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "DmTestSection"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE created = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, "DmTestSection");
  ASSERT_NE(created, nullptr);
  HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "DmTestSection");
  ASSERT_NE(opened, nullptr);
  // The file was opened with GENERIC_READ alone, so a writable mapping of it is refused.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, "Other"), nullptr);
  EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 13), nullptr);  // longer than the file

  // The object lives while any handle does.
  CloseHandle(created);
  // A length of 0 maps the whole file, here 12 bytes.
  auto* view = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  CloseHandle(opened);
  CloseHandle(file);
  // The view outlives the handles; the name does not.
  EXPECT_EQ(std::string(view, 6), "mapped");
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "DmTestSection"), nullptr);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST(Win32Files, EmptyFileCannotBeMapped) {
  TempDir dir;
  WriteText(dir / "empty.dat", "");
  HANDLE file = OpenForReading(dir / "empty.dat", 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Zero for both size halves means the file's own length, which leaves nothing to map here.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(file);
}

}  // namespace
