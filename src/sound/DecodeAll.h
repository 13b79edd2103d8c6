// The decoding loop of a clip, apart from the decoder so its ending rules can
// be tried with any reader. `read(destination, maxBytes)` behaves as
// ov_read: bytes written (> 0), 0 at the end of the stream, negative for a
// damaged stretch (nothing written, decoding may go on).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dm::sound {

// A damaged stretch costs one failed read; this many in a row means the
// stream will not yield data again, and it ends there.
constexpr int kMaxConsecutiveDecodeFailures = 64;
constexpr std::size_t kDecodeChunkBytes = 4096;

struct DecodeOutcome {
  std::size_t bytes = 0;  // appended to the destination
  int failedReads = 0;    // damaged stretches skipped
  bool broken = false;    // ended by the failure bound
};

// Appends what the stream yields to *out, which grows only as data actually
// decodes, until the end of the stream, `limit` bytes in all, or the failure
// bound.
template <class Read>
DecodeOutcome DecodeAll(std::vector<unsigned char>* out, std::size_t limit, Read&& read) {
  DecodeOutcome outcome;
  unsigned char chunk[kDecodeChunkBytes];
  int failures = 0;
  const std::size_t start = out->size();
  while (out->size() < limit) {
    const std::size_t ask = std::min(kDecodeChunkBytes, limit - out->size());
    const long got = read(chunk, ask);
    if (got == 0) break;
    if (got < 0) {
      ++outcome.failedReads;
      if (++failures >= kMaxConsecutiveDecodeFailures) {
        outcome.broken = true;
        break;
      }
      continue;
    }
    failures = 0;
    out->insert(out->end(), chunk, chunk + std::min(static_cast<std::size_t>(got), ask));
  }
  outcome.bytes = out->size() - start;
  return outcome;
}

}  // namespace dm::sound
