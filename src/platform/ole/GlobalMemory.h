// Inside the layer: the bytes behind a global memory block, for the stream
// that grows it.
#pragma once

#include <vector>

#include "platform/ole/ole.h"

namespace dm::ole {

// Null for a handle that is no live block. The vector may be resized (the
// address GlobalLock gave is then stale, as after a real reallocation).
std::vector<BYTE>* BlockBytes(HGLOBAL block);

// Largest block handed out: the program's pictures are a few hundred
// kilobytes; a wild size is refused instead of exhausting memory.
constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 30;

}  // namespace dm::ole
