#include "platform/ole/GlobalMemory.h"

#include <map>
#include <memory>
#include <new>

#include "platform/win32/Handles.h"

namespace {

struct Block {
  std::vector<BYTE> bytes;
  UINT flags = 0;
  int locks = 0;
};

// Live blocks by handle. A fixed block's handle is its address (as with the
// system's); a movable one's is the record, which is not an address to use.
std::map<HGLOBAL, std::unique_ptr<Block>>& Blocks() {
  static std::map<HGLOBAL, std::unique_ptr<Block>> blocks;
  return blocks;
}

Block* Find(HGLOBAL handle) {
  auto it = Blocks().find(handle);
  return it == Blocks().end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  if (bytes > dm::ole::kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
  if (!block) return nullptr;
  try {
    // Never zero bytes, so even an empty fixed block has an address of its own.
    block->bytes.assign(bytes == 0 ? 1 : bytes, 0);
    block->bytes.resize(bytes);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->flags = flags;
  HGLOBAL handle =
      (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(block.get()) : static_cast<HGLOBAL>(block->bytes.data());
  Blocks()[handle] = std::move(block);
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  Block* b = Find(handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->flags & GMEM_MOVEABLE) ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Block* b = Find(handle);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks > 0) --b->locks;
  SetLastError(ERROR_SUCCESS);
  return b->locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL handle) {
  Block* b = Find(handle);
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  auto it = Blocks().find(handle);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  Blocks().erase(it);
  return nullptr;
}

namespace dm::ole {

std::vector<BYTE>* BlockBytes(HGLOBAL handle) {
  Block* b = Find(handle);
  return b ? &b->bytes : nullptr;
}

}  // namespace dm::ole
