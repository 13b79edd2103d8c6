/*
 * Takes a user's named lock by opening a file in a private folder and trying flock on it without
 * waiting. The folder is checked through its open descriptor and the file is then opened relative
 * to that descriptor, so both steps act on the same folder even if the path changes meanwhile.
 * Each failure leaves its reason in `why`.
 */
#include "platform/win32/LockFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dm::win32 {
namespace {

// Owned by this user and writable by nobody else: then nobody else can put
// anything into it, or swap what is in it.
bool OursAlone(const struct stat& info) {
  return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder at `path`, opened and checked; -1 with *why otherwise. A link
// is followed only where the user named the folder (XDG_RUNTIME_DIR).
int OpenPrivateFolder(const std::string& path, bool followLink, std::string* why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    const int error = errno;
    *why = path + (error == ELOOP || error == ENOTDIR ? " is not a folder (a link or a file)"
                                                      : std::string(": ") + std::strerror(error));
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !OursAlone(info)) {
    ::close(fd);
    *why = path + " is not a folder of this user's own";
    return -1;
  }
  return fd;
}

int OpenLockFolder(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, since it would depend on the current directory.
  if (runtime && runtime[0] == '/') {
    std::string ignored;  // unusable: the temporary folder serves instead
    int fd = OpenPrivateFolder(runtime, true, &ignored);
    if (fd >= 0) return fd;
  }
  const char* temp = std::getenv("TMPDIR");
  const std::string path =
      std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/duskmoor-" + std::to_string(geteuid());
  // An existing folder is accepted here because OpenPrivateFolder checks its owner and mode next.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = path + ": " + std::strerror(errno);
    return -1;
  }
  return OpenPrivateFolder(path, false, why);
}

std::string LockFileName(const std::string& name) {
  std::string out = "duskmoor-";
  // Replacing '/' keeps the name inside the folder. Different names can meet: "a b" and "a/b" both
  // become "a_b" and share one lock.
  for (unsigned char c : name)
    out += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? static_cast<char>(c) : '_';
  return out + ".lock";
}

}  // namespace

LockAttempt TryLockFile(const std::string& name) {
  LockAttempt attempt;
  const int folder = OpenLockFolder(&attempt.why);
  if (folder < 0) return attempt;
  const std::string file = LockFileName(name);
  const int fd = ::openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Kept before closing the folder, which may change errno.
  const int openError = errno;
  ::close(folder);
  if (fd < 0) {
    attempt.why = file + ": " + std::strerror(openError);
    return attempt;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    ::close(fd);
    attempt.why = file + " is not a lock file of this user's own";
    return attempt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    attempt.state = LockState::Taken;
  } else if (errno == EWOULDBLOCK) {
    // The descriptor stays open here too and passes to the caller, though it holds no lock.
    attempt.state = LockState::HeldElsewhere;
  } else {
    attempt.why = file + ": " + std::strerror(errno);
    ::close(fd);
    return attempt;
  }
  attempt.fd = fd;
  return attempt;
}

}  // namespace dm::win32
