// The decoder's view of one archive entry: the four callbacks that
// libvorbisfile reads, seeks, closes and tells through, over bytes in memory.
// The entry is borrowed; the stream lives only while a clip is being loaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dm::sound {

struct MemoryStream {
  const unsigned char* base = nullptr;  // first byte of the entry
  // The next byte to read, as an offset from base. Seeking from the end may
  // put it outside the entry; reads there simply find nothing.
  std::int64_t position = 0;
  std::int64_t size = 0;  // entry length in bytes
};

// fread-style: copies up to itemSize × itemCount bytes, returns the byte count.
std::size_t MemRead(void* destination, std::size_t itemSize, std::size_t itemCount, void* stream);
// origin 0 (start), 1 (current), 2 (end). 0 when accepted, -1 otherwise
// (position unchanged). An empty entry is therefore not seekable.
int MemSeek(void* stream, std::int64_t offset, int origin);
int MemClose(void* stream);
long MemTell(void* stream);

}  // namespace dm::sound
