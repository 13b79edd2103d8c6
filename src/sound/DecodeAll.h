// The decoding loop of a clip, apart from the decoder so its ending rules can
// be tried with any reader. `read(destination, maxBytes)` behaves as
// ov_read: bytes written (> 0), 0 at the end of the stream, negative for a
// damaged stretch (nothing written, decoding may go on).
#pragma once

#include <algorithm>
#include <cstddef>

namespace dm::sound {

// A damaged stretch costs one failed read; this many in a row means the
// stream will not yield data again, and the load gives up.
constexpr int kMaxConsecutiveDecodeFailures = 64;
constexpr std::size_t kDecodeChunkBytes = 4096;

struct DecodeOutcome {
  std::size_t bytes = 0;  // written from the start of the destination
  bool broken = false;    // stopped by the failure bound
};

template <class Read>
DecodeOutcome DecodeAll(unsigned char* destination, std::size_t capacity, Read&& read) {
  DecodeOutcome outcome;
  int failures = 0;
  while (outcome.bytes < capacity) {
    const std::size_t ask = std::min(kDecodeChunkBytes, capacity - outcome.bytes);
    const long got = read(destination + outcome.bytes, ask);
    if (got == 0) break;
    if (got < 0) {
      if (++failures >= kMaxConsecutiveDecodeFailures) {
        outcome.broken = true;
        break;
      }
      continue;
    }
    failures = 0;
    outcome.bytes += std::min(static_cast<std::size_t>(got), ask);
  }
  return outcome;
}

}  // namespace dm::sound
