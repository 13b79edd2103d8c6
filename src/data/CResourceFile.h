// The resource archive "resource.dat": the whole file read into memory once,
// walked as a tree of chunks (see ArchiveFormat.h). Entries are handed out as
// pointers into that copy; nothing more is copied.
//
// The reader trusts nothing in the file: a chunk shorter than its header, a
// child reaching past its parent's end, or an unterminated name ends the
// search there; the root's reach is cut to the file's length. So a lookup
// never reads outside the view and always ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ArchiveFormat.h"
#include "platform/win32/types.h"

// Far more than the program's own pack: a file larger is refused, not read.
constexpr std::uint64_t kMaxArchiveBytes = 256ull << 20;

// One element of the open-chunk path.
struct ChunkRef {
  WORD id;
  DWORD size;           // the whole chunk, header included, as read
  const BYTE* payload;  // first byte after the header, inside the view
};

class CResourceFile {
 public:
  CResourceFile();
  ~CResourceFile();
  CResourceFile(const CResourceFile&) = delete;
  CResourceFile& operator=(const CResourceFile&) = delete;

  // Opens the file for shared reading and reads it whole (at most
  // kMaxArchiveBytes); places the root on the path. Handles obtained before a failure stay until Close. The mapping
  // has a fixed name, so only one archive file can be open in a process at a
  // time; a second open fails while the first is open.
  bool Open(const char* path);
  // Reads an archive image already in memory instead of a file: not copied,
  // not owned, and it must outlive the lookups. For tests and tools.
  bool OpenMemory(const BYTE* image, DWORD size);
  // On success *data points at the entry's bytes (not NUL-terminated, valid
  // until Close, read-only) and *size is their count. On failure the outputs
  // are untouched. Lookups must not overlap: they share the path.
  bool FindEntry(const char* name, const BYTE** data, DWORD* size);
  void Close();

  bool IsOpen() const { return !path_.empty(); }
  // The first fault of the file met so far (a file shorter than its root
  // chunk says, a chunk that overruns its parent); empty while none was.
  const std::string& Damage() const { return damage_; }

  // Navigation over the open-chunk path.
  void ResetToRoot();
  bool EnterChild(WORD id, int index);
  bool LeaveChild();
  const BYTE* CurrentPayload() const;
  DWORD CurrentPayloadSize() const;
  // Splits the first component off path into component (RESOURCE_NAME_BUFFER
  // bytes); returns the rest, or null when this was the last component.
  static const char* NextPathComponent(const char* path, char* component);

 private:
  // Compares a NUL-terminated component with the current chunk's payload as a
  // name; an unterminated name never matches.
  bool CurrentNameEquals(const char* component) const;
  // Places the root chunk of the view on the path.
  bool PlaceRoot();
  void NoteDamage(const BYTE* at, const char* what);
  // EnterChild, searching from `from` (a child's start inside the current
  // chunk; null for the first child) instead of the first child.
  bool EnterChildFrom(const BYTE* from, WORD id, int index);
  // Just past the current chunk: where its next sibling starts.
  const BYTE* CurrentEnd() const;

  HANDLE file_;
  HANDLE mapping_;           // as created
  HANDLE mappingOpened_;     // the same object, opened again by its name
  std::vector<BYTE> image_;  // the file's bytes, when read from a file
  const BYTE* view_;
  std::vector<ChunkRef> path_;
  DWORD viewSize_;  // bytes of the image; bounds every read
  std::string damage_;
};

// The one archive of the process: opened by the entry point, read by the loaders.
CResourceFile& TheResourceFile();
