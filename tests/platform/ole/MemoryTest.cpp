/*
 * Checks the global memory blocks, the streams built on them, and the counting of OLE
 * initialisation. A block is reached by locking its handle, and a stream created over that handle
 * reads, writes and grows the same block. The flag given at creation decides whether the last
 * Release() also frees the block, so the tests look at GlobalSize() afterwards to see who owned
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ole/ole.h"
#include "platform/win32/Handles.h"

namespace {

TEST(GlobalMemory, MovableBlocksAreLockedThroughTheirHandle) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 16u);
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_NE(static_cast<void*>(bytes), block);  // a movable handle is not the address
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  // The final unlock returns FALSE just as a failure would, and the error code is what tells them
  // apart.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);  // gone
  EXPECT_EQ(GlobalFree(block), block);    // a second free is refused

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block's handle is its address
  GlobalFree(fixed);

  // Asks for one tebibyte, which must be refused with an error code.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, std::size_t{1} << 40), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(HGlobalStream, ReadsSeeksGrowsAndFreesItsBlockWhenAsked) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);

  char buffer[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(buffer, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);  // only one was left
  EXPECT_EQ(read, 1u);

  LARGE_INTEGER move{};
  move.QuadPart = -2;
  ULARGE_INTEGER at{};
  // Two back from the end of a 4-byte block is offset 2, so writing three bytes there gives a size
  // of 5.
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 2u);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("XYZ", 3, &written), S_OK);  // past the end: the block grows
  EXPECT_EQ(GlobalSize(block), 5u);
  EXPECT_EQ(std::memcmp(GlobalLock(block), "abXYZ", 5), 0);
  GlobalUnlock(block);
  move.QuadPart = -1;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);

  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(GlobalSize(block), 0u);  // freed with the stream

  HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 2);
  ASSERT_EQ(CreateStreamOnHGlobal(kept, FALSE, &stream), S_OK);
  stream->Release();
  EXPECT_EQ(GlobalSize(kept), 2u);  // not the stream's to free
  GlobalFree(kept);

  EXPECT_EQ(CreateStreamOnHGlobal(kept, TRUE, &stream), E_INVALIDARG);  // freed block
  // `stream` still held the released stream's address, so the failed call must have cleared it.
  EXPECT_EQ(stream, nullptr);
}

TEST(OleInitialize, CountsItsCalls) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  OleUninitialize();
  // Two calls were undone by two uninitialise calls, so this counts as a first call again.
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
}

}  // namespace
