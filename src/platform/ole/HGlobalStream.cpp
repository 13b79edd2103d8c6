/*
 * Serves a global memory block as an IStream with one byte position that reads, writes and seeks
 * share. CreateStreamOnHGlobal checks the caller's block or allocates one, then hands out an
 * object holding one reference. Read, Write and Seek each look up the block's vector by handle
 * through BlockBytes, so they see its current size and return E_FAIL once the block has been
 * freed.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ole/GlobalMemory.h"
#include "platform/ole/ole.h"

const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// A stream reading and writing a global block from a position; the stream
// holds the block's handle, not its address, so a growing write stays valid.
class HGlobalStream final : public IStream {
 public:
  HGlobalStream(HGLOBAL block, bool deleteOnRelease) : block_(block), deleteOnRelease_(deleteOnRelease) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream) {
      AddRef();
      *object = static_cast<IStream*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Kept in a local because references_ is gone once the object has deleted itself.
    ULONG left = --references_;
    if (left == 0) {
      if (deleteOnRelease_) GlobalFree(block_);
      delete this;
    }
    return left;
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    std::vector<BYTE>* bytes = dm::ole::BlockBytes(block_);
    if (!bytes) return E_FAIL;
    if (!buffer && count) return STG_E_INVALIDFUNCTION;
    // Seek may leave the position past the end, where the bare unsigned subtraction would wrap to
    // a huge count.
    std::size_t available = position_ < bytes->size() ? bytes->size() - position_ : 0;
    std::size_t n = std::min<std::size_t>(count, available);
    if (n) std::memcpy(buffer, bytes->data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    // S_FALSE is still a success code: with 10 bytes and the position at 8, asking for 4 copies 2
    // and returns it.
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    std::vector<BYTE>* bytes = dm::ole::BlockBytes(block_);
    if (!bytes) return E_FAIL;
    if (!buffer && count) return STG_E_INVALIDFUNCTION;
    std::size_t end = position_ + count;
    if (end > bytes->size()) {
      if (end > dm::ole::kMaxBlockBytes) return STG_E_MEDIUMFULL;
      try {
        // Added bytes are zero, so a gap left by Seek reads as zeros: 4 bytes, position 10 and a
        // 2-byte write give size 12 with bytes 4 to 9 zero.
        bytes->resize(end);
      } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
      }
    }
    // The address is taken after the resize, which may have moved the bytes.
    if (count) std::memcpy(bytes->data() + position_, buffer, count);
    position_ = end;
    if (written) *written = count;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::vector<BYTE>* bytes = dm::ole::BlockBytes(block_);
    if (!bytes) return E_FAIL;
    long long base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<long long>(position_); break;
      case STREAM_SEEK_END: base = static_cast<long long>(bytes->size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    long long target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(target);
    if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(position_);
    return S_OK;
  }

 private:
  ~HGlobalStream() = default;
  HGLOBAL block_;
  bool deleteOnRelease_;
  ULONG references_ = 1;
  std::size_t position_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  if (!block) {
    // Movable, so the handle is the block's record; a fixed block's handle is the address of its
    // first bytes, which growth can move.
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return E_OUTOFMEMORY;
  } else if (!dm::ole::BlockBytes(block)) {
    return E_INVALIDARG;
  }
  auto* created = new (std::nothrow) HGlobalStream(block, deleteOnRelease != FALSE);
  if (!created) return E_OUTOFMEMORY;
  *stream = created;
  return S_OK;
}
