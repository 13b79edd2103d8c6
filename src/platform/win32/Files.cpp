/*
 * Implements Win32-style file opening, reading and read-only mapping on POSIX descriptors.
 * CreateFileA wraps a locked descriptor in a handle; CreateFileMappingA duplicates that descriptor
 * into a shared section, which MapViewOfFile passes to mmap. Named sections can be found again
 * while something still holds them, and views are recorded by address so that UnmapViewOfFile can
 * recover their length. Failures are translated from errno into a last-error code.
 */
#include "platform/win32/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dm::win32 {
namespace {

class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool readable) : fd(fd), readable(readable) {}
  // A section made from this file holds a duplicate of the descriptor, and flock follows the open
  // file description, so the lock then lasts until the section's copy is closed too.
  ~FileObject() override { ::close(fd); }  // also drops the share lock
  int fd;
  bool readable;
};

// The mapping object proper; each handle to it holds a reference, so it lives
// until its last handle is closed (views do not need it: mmap outlives the fd).
struct Section {
  // Stays -1 when duplicating the file's descriptor fails, and the destructor then has nothing to
  // close.
  int fd = -1;
  std::uint64_t size = 0;
  std::string name;
  ~Section() {
    if (fd >= 0) ::close(fd);
  }
};

class MappingObject : public KernelObject {
 public:
  explicit MappingObject(std::shared_ptr<Section> section) : section(std::move(section)) {}
  std::shared_ptr<Section> section;
};

// Guards both maps below. The names hold weak references, so being listed never keeps a section
// alive.
std::mutex g_lock;
std::map<std::string, std::weak_ptr<Section>> g_namedSections;
std::map<const void*, std::size_t> g_views;

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // Any errno not listed, such as EIO or EMFILE, ends up as an invalid parameter.
    default: return ERROR_INVALID_PARAMETER;
  }
}

// The default null result suits the mapping calls; CreateFileA has to pass INVALID_HANDLE_VALUE,
// its own failure result.
HANDLE FailWith(DWORD code, HANDLE result = nullptr) {
  SetLastError(code);
  return result;
}

// Call with g_lock held. An entry whose section has died is removed here, on the next lookup of
// its name, and counts as not found.
std::shared_ptr<Section> FindNamed(const std::string& name) {
  auto it = g_namedSections.find(name);
  if (it == g_namedSections.end()) return nullptr;
  std::shared_ptr<Section> section = it->second.lock();
  if (!section) g_namedSections.erase(it);
  return section;
}

}  // namespace

// Only the separators change: "data\a.bin" becomes "data/a.bin", while drive letters and case stay
// as they are. Null gives an empty path.
std::string HostPath(const char* path) {
  std::string host(path ? path : "");
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

}  // namespace dm::win32

using dm::win32::FailWith;

// The order matters: open without truncating, refuse what is not a usable file, take the share
// lock, and only then cut the contents. Each failure after the open closes the descriptor before
// returning.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
  using namespace dm::win32;
  if (!fileName || !*fileName) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::string path = HostPath(fileName);

  const bool read = desiredAccess & GENERIC_READ;
  const bool write = desiredAccess & GENERIC_WRITE;
  // Non-blocking, so a FIFO in place of a file cannot hold the open until a
  // writer comes; it is refused below.
  int flags = (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  switch (creationDisposition) {
    // O_EXCL makes an existing file fail with EEXIST, reported as ERROR_FILE_EXISTS.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case TRUNCATE_EXISTING:
      if (!write) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
      break;
    default: return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }

  // Asked before the open, since O_CREAT would make the file exist either way. The answer only
  // affects the last-error code.
  const bool existed = ::access(path.c_str(), F_OK) == 0;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return FailWith(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    ::close(fd);
    return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // flock locks belong to the open file description, so a second open of the
  // same file conflicts even inside this process, as a no-sharing open must.
  if (::flock(fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(fd);
    return FailWith(error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(error), INVALID_HANDLE_VALUE);
  }
  // Truncate only once the lock is ours: never cut a file someone else holds.
  if ((creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING) && ::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    return FailWith(ErrorFromErrno(error), INVALID_HANDLE_VALUE);
  }
  // This is still a success: the handle is valid, and the code merely tells the caller that the
  // file was there before.
  const bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return MakeHandle(new FileObject(fd, read));
}

// The size is split into two halves: 0x100000005 bytes give 1 in fileSizeHigh and 5 as the result.
// A low half of 0xFFFFFFFF looks like INVALID_FILE_SIZE, so the last error is cleared on success
// to tell the two apart.
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  using namespace dm::win32;
  auto* object = dynamic_cast<FileObject*>(ObjectFromHandle(file));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat info;
  if (::fstat(object->fd, &info) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
  using namespace dm::win32;
  // Zeroed before any check, so a failed call reports no bytes.
  if (read) *read = 0;
  auto* object = dynamic_cast<FileObject*>(ObjectFromHandle(file));
  if (!object || overlapped || !read || (!buffer && toRead)) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->readable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ssize_t got;
  // A signal that arrives before any data is no error, so the read is repeated. At the end of the
  // file got is 0, and the call succeeds with *read at 0.
  do {
    got = ::read(object->fd, buffer, toRead);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  *read = static_cast<DWORD>(got);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  using namespace dm::win32;
  // Held from the lookup to the registration, so two threads creating the same name cannot both
  // make a new section.
  std::lock_guard<std::mutex> guard(g_lock);
  if (name && *name) {
    // An existing name gives a new handle to the same object; the arguments
    // describing a new object are then ignored.
    if (std::shared_ptr<Section> existing = FindNamed(name)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return MakeHandle(new MappingObject(existing));
    }
  }
  if (protect != PAGE_READONLY) return FailWith(ERROR_INVALID_PARAMETER);
  auto* fileObject = dynamic_cast<FileObject*>(ObjectFromHandle(file));
  if (!fileObject) return FailWith(ERROR_INVALID_HANDLE);
  if (!fileObject->readable) return FailWith(ERROR_ACCESS_DENIED);

  struct stat info;
  if (::fstat(fileObject->fd, &info) != 0) return FailWith(ErrorFromErrno(errno));
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  // A maximum size of zero means the file's present size.
  if (size == 0) size = fileSize;
  if (size == 0) return FailWith(ERROR_FILE_INVALID);         // nothing to map
  if (size > fileSize) return FailWith(ERROR_ACCESS_DENIED);  // read-only cannot grow it

  auto section = std::make_shared<Section>();
  // The section gets a descriptor of its own, so the caller may close the file handle and still
  // map views.
  section->fd = ::fcntl(fileObject->fd, F_DUPFD_CLOEXEC, 0);
  if (section->fd < 0) return FailWith(ErrorFromErrno(errno));
  section->size = size;
  if (name && *name) {
    section->name = name;
    g_namedSections[name] = section;
  }
  SetLastError(ERROR_SUCCESS);
  return MakeHandle(new MappingObject(section));
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name) {
  using namespace dm::win32;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!name || !*name) return FailWith(ERROR_INVALID_PARAMETER);
  if (desiredAccess & FILE_MAP_WRITE) return FailWith(ERROR_ACCESS_DENIED);
  std::shared_ptr<Section> section = FindNamed(name);
  if (!section) return FailWith(ERROR_FILE_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return MakeHandle(new MappingObject(section));
}

// Views are read-only, and one may outlast its mapping handle. Zero bytesToMap means everything
// from the offset on: in a section of 100000 bytes, offset 65536 gives 34464 bytes.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytesToMap) {
  using namespace dm::win32;
  auto* object = dynamic_cast<MappingObject*>(ObjectFromHandle(mapping));
  if (!object) return FailWith(ERROR_INVALID_HANDLE);
  if (desiredAccess & FILE_MAP_WRITE) return FailWith(ERROR_ACCESS_DENIED);
  const Section& section = *object->section;
  const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  constexpr std::uint64_t kGranularity = 65536;  // the system's allocation granularity
  if (offset % kGranularity != 0 || offset >= section.size) return FailWith(ERROR_INVALID_PARAMETER);
  std::uint64_t length = bytesToMap ? bytesToMap : section.size - offset;
  // Offset is already known to be below the size, so the subtraction cannot wrap, whereas offset +
  // length could.
  if (length > section.size - offset) return FailWith(ERROR_ACCESS_DENIED);

  void* view =
      ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, section.fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) return FailWith(ErrorFromErrno(errno));
  std::lock_guard<std::mutex> guard(g_lock);
  g_views[view] = static_cast<std::size_t>(length);
  SetLastError(ERROR_SUCCESS);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  using namespace dm::win32;
  // Held across both munmap and erase. Once unmapped, the address may be handed to another
  // thread's new view, whose entry must not be recorded until the old one is gone.
  std::lock_guard<std::mutex> guard(g_lock);
  // Only the exact address MapViewOfFile returned is found; a pointer into the middle of a view is
  // rejected.
  auto it = g_views.find(baseAddress);
  if (it == g_views.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::munmap(const_cast<void*>(it->first), it->second);
  g_views.erase(it);
  return TRUE;
}
