#include "sound/MemoryStream.h"

#include <cstring>
#include <limits>

namespace dm::sound {

std::size_t MemRead(void* destination, std::size_t itemSize, std::size_t itemCount, void* stream) {
  auto* s = static_cast<MemoryStream*>(stream);
  std::size_t n = 0;
  if (__builtin_mul_overflow(itemSize, itemCount, &n)) n = std::numeric_limits<std::size_t>::max();
  // Outside the entry (possible after a seek from the end) there is nothing to read.
  const std::int64_t left = (s->position >= 0 && s->position < s->size) ? s->size - s->position : 0;
  if (static_cast<std::uint64_t>(left) < n) n = static_cast<std::size_t>(left);
  if (n > 0) std::memcpy(destination, s->base + s->position, n);
  s->position += static_cast<std::int64_t>(n);
  return n;
}

int MemSeek(void* stream, std::int64_t offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  std::int64_t target = 0;
  switch (origin) {
    case 0:
      if (offset < 0 || offset >= s->size) return -1;
      target = offset;
      break;
    case 1:
      if (__builtin_add_overflow(s->position, offset, &target) || target < 0 || target >= s->size) return -1;
      break;
    case 2:
      // Always accepted, wherever it lands (an offset past the 64-bit range cannot be represented).
      if (__builtin_add_overflow(s->size, offset, &target)) return -1;
      break;
    default: return -1;
  }
  s->position = target;
  return 0;
}

int MemClose(void* stream) {
  static_cast<MemoryStream*>(stream)->position = 0;
  return 0;
}

long MemTell(void* stream) { return static_cast<long>(static_cast<MemoryStream*>(stream)->position); }

}  // namespace dm::sound
