// Archive lookups over arbitrary bytes. Input: one length byte n, then a name
// of up to n bytes to look up, then the archive image. The image sits in a
// heap block of its exact size so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "data/CResourceFile.h"

namespace {

// Visits every reachable chunk the way the pack tool's listing does.
void Walk(CResourceFile& archive, int depth) {
  if (depth > 8) return;
  for (WORD id : {CHUNK_FOLDER, CHUNK_FILE, CHUNK_DATA, CHUNK_NAME}) {
    for (int i = 0; i < 16 && archive.EnterChild(id, i); ++i) {
      const BYTE* payload = archive.CurrentPayload();
      DWORD size = archive.CurrentPayloadSize();
      volatile BYTE sink = 0;
      if (size) sink = static_cast<BYTE>(payload[0] ^ payload[size - 1]);
      (void)sink;
      Walk(archive, depth + 1);
      if (!archive.LeaveChild()) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t nameLength = data[0];
  if (nameLength > size - 1) nameLength = size - 1;
  std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
  std::size_t imageSize = size - 1 - nameLength;
  std::unique_ptr<BYTE[]> image(new BYTE[imageSize]);
  if (imageSize) std::memcpy(image.get(), data + 1 + nameLength, imageSize);

  CResourceFile archive;
  if (!archive.OpenMemory(image.get(), static_cast<DWORD>(imageSize))) return 0;
  const char* names[] = {name.c_str(), "scene01/bg.jpg", "splash_small.jpg", "a/b/c", "", "/"};
  for (const char* request : names) {
    const BYTE* entry = nullptr;
    DWORD entrySize = 0;
    if (archive.FindEntry(request, &entry, &entrySize)) {
      if (entry < image.get() || entry + entrySize > image.get() + imageSize) __builtin_trap();
    }
  }
  archive.ResetToRoot();
  Walk(archive, 0);
  return 0;
}
