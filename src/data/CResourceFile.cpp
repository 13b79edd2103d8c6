#include "data/CResourceFile.h"

#include <cstring>

#include "platform/win32/Files.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Strings.h"

namespace {

const char kMappingName[] = "ChunckInFile";

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

CResourceFile::CResourceFile()
    : file_(INVALID_HANDLE_VALUE), mapping_(nullptr), mappingOpened_(nullptr), view_(nullptr), viewSize_(0) {}

CResourceFile::~CResourceFile() { Close(); }

bool CResourceFile::Open(const char* path) {
  Close();  // meant to be called once; a second call must not leak the first
  // Shared reading: nothing ever writes the pack, and runs side by side (one
  // per monitor, a preview, another user) each need it.
  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return false;
  mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, kMappingName);
  if (!mapping_) {
    if (GetLastError() == ERROR_FILE_INVALID) damage_ = "it is empty";
    return false;
  }
  // The name already stood for another archive's mapping: what it maps is not
  // this file, so its bytes must not be served as this file's.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
  mappingOpened_ = OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName);
  if (!mappingOpened_) return false;
  DWORD high = 0;
  DWORD length = GetFileSize(file_, &high);
  if (length == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  const std::uint64_t fileSize = (std::uint64_t(high) << 32) | length;
  if (fileSize > kMaxArchiveBytes) {
    damage_ = "it is " + std::to_string(fileSize) + " bytes, more than the " + std::to_string(kMaxArchiveBytes) +
              " a pack may hold";
    return false;
  }
  // Read, not mapped: a mapped file cut short or copied over while the run
  // reads it (an update, a careless cp) would end the run with SIGBUS in
  // whichever decoder touched the page. A copy of our own cannot change.
  image_.resize(length);
  DWORD got = 0;
  while (got < length) {
    DWORD read = 0;
    if (!ReadFile(file_, image_.data() + got, length - got, &read, nullptr) || read == 0) break;
    got += read;
  }
  image_.resize(got);
  view_ = image_.data();
  viewSize_ = got;
  if (got < length)
    damage_ = "it shrank while being read: " + std::to_string(got) + " of " + std::to_string(length) + " bytes";
  return PlaceRoot();
}

bool CResourceFile::OpenMemory(const BYTE* image, DWORD size) {
  Close();
  if (!image) return false;
  view_ = image;
  viewSize_ = size;
  return PlaceRoot();
}

bool CResourceFile::PlaceRoot() {
  // A file too short for the root's header holds no entries at all.
  if (viewSize_ < CHUNK_HEADER_SIZE) {
    if (damage_.empty()) damage_ = "it is too short to hold any entry";
    return false;
  }
  DWORD rootSize = ReadDword(view_ + 2);
  // The root's size bounds the search; it must not reach past the file.
  if (rootSize > viewSize_) {
    if (damage_.empty())
      damage_ = "cut short: " + std::to_string(viewSize_) + " of " + std::to_string(rootSize) + " bytes";
    rootSize = viewSize_;
  }
  path_.push_back(ChunkRef{ReadWord(view_), rootSize, view_ + CHUNK_HEADER_SIZE});
  return true;
}

void CResourceFile::Close() {
  std::vector<BYTE>().swap(image_);
  view_ = nullptr;
  viewSize_ = 0;
  if (mappingOpened_) CloseHandle(mappingOpened_);
  mappingOpened_ = nullptr;
  if (mapping_) CloseHandle(mapping_);
  mapping_ = nullptr;
  if (file_ && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  std::vector<ChunkRef>().swap(path_);
  damage_.clear();
}

void CResourceFile::ResetToRoot() {
  if (path_.size() > 1) path_.resize(1);
}

bool CResourceFile::EnterChild(WORD id, int index) { return EnterChildFrom(nullptr, id, index); }

bool CResourceFile::EnterChildFrom(const BYTE* from, WORD id, int index) {
  if (index < 0 || path_.empty()) return false;
  const BYTE* p = from ? from : CurrentPayload();
  const BYTE* end = CurrentPayload() + CurrentPayloadSize();
  while (p < end) {
    // Every pushed chunk lies inside its parent, so checking against the
    // parent's end keeps every read inside the view.
    if (static_cast<std::size_t>(end - p) < CHUNK_HEADER_SIZE) {
      NoteDamage(p, "is cut short");
      return false;
    }
    WORD childId = ReadWord(p);
    DWORD childSize = ReadDword(p + 2);
    if (childSize < CHUNK_HEADER_SIZE || childSize > static_cast<std::size_t>(end - p)) {
      NoteDamage(p, childSize < CHUNK_HEADER_SIZE ? "is shorter than its header" : "overruns its parent");
      return false;
    }
    if (childId == id && --index < 0) {
      path_.push_back(ChunkRef{childId, childSize, p + CHUNK_HEADER_SIZE});
      return true;
    }
    p += childSize;
  }
  return false;
}

void CResourceFile::NoteDamage(const BYTE* at, const char* what) {
  if (damage_.empty()) damage_ = "the chunk at byte " + std::to_string(at - view_) + " " + what;
}

bool CResourceFile::LeaveChild() {
  if (path_.size() <= 1) return false;
  path_.pop_back();
  return true;
}

const BYTE* CResourceFile::CurrentPayload() const { return path_.empty() ? nullptr : path_.back().payload; }

const BYTE* CResourceFile::CurrentEnd() const { return CurrentPayload() + CurrentPayloadSize(); }

DWORD CResourceFile::CurrentPayloadSize() const {
  if (path_.empty() || path_.back().size < CHUNK_HEADER_SIZE) return 0;
  return path_.back().size - CHUNK_HEADER_SIZE;
}

const char* CResourceFile::NextPathComponent(const char* path, char* component) {
  while (IsSeparator(*path)) ++path;
  std::size_t length = 0;
  while (path[length] && !IsSeparator(path[length])) ++length;
  // FindEntry refuses names that would not fit, so this bound never cuts one.
  std::size_t copied = length < RESOURCE_NAME_BUFFER - 1 ? length : RESOURCE_NAME_BUFFER - 1;
  std::memcpy(component, path, copied);
  component[copied] = '\0';
  const char* rest = path + length;
  while (IsSeparator(*rest)) ++rest;
  return *rest ? rest : nullptr;
}

bool CResourceFile::CurrentNameEquals(const char* component) const {
  const BYTE* name = CurrentPayload();
  if (!name || !std::memchr(name, 0, CurrentPayloadSize())) return false;
  return lstrcmpA(component, reinterpret_cast<const char*>(name)) == 0;
}

bool CResourceFile::FindEntry(const char* name, const BYTE** data, DWORD* size) {
  if (!name || !data || !size || path_.empty()) return false;
  // Longer names are refused rather than cut into a different, shorter name.
  std::size_t length = 0;
  while (length < RESOURCE_NAME_BUFFER && name[length]) ++length;
  if (length >= RESOURCE_NAME_BUFFER) return false;
  char lowered[RESOURCE_NAME_BUFFER];
  std::strcpy(lowered, name);
  for (char* c = lowered; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');

  ResetToRoot();
  char component[RESOURCE_NAME_BUFFER];
  const char* rest = NextPathComponent(lowered, component);

  // Every component but the last names a folder: find it among the current
  // chunk's folders and step inside. Each search goes on after the chunk
  // just looked at, so a lookup reads every chunk at most once.
  while (rest) {
    if (!EnterChild(CHUNK_FOLDER, 0)) return false;
    for (;;) {
      if (!EnterChild(CHUNK_NAME, 0)) return false;
      bool equal = CurrentNameEquals(component);
      LeaveChild();
      if (equal) break;
      const BYTE* after = CurrentEnd();
      LeaveChild();
      if (!EnterChildFrom(after, CHUNK_FOLDER, 0)) return false;
    }
    rest = NextPathComponent(rest, component);
  }

  // The last component names a file in the current chunk.
  for (const BYTE* after = nullptr;;) {
    if (!EnterChildFrom(after, CHUNK_FILE, 0)) return false;
    if (!EnterChild(CHUNK_NAME, 0)) return false;
    if (CurrentNameEquals(component)) {
      LeaveChild();
      if (!EnterChild(CHUNK_DATA, 0)) return false;
      *data = CurrentPayload();
      *size = CurrentPayloadSize();
      return true;
    }
    LeaveChild();
    after = CurrentEnd();
    LeaveChild();
  }
}

CResourceFile& TheResourceFile() {
  static CResourceFile archive;
  return archive;
}
