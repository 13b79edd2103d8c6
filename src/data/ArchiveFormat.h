// The chunk format of the resource archive, shared by the reader and the writer.
// Every chunk: 16-bit kind, 32-bit length of the whole chunk (header included),
// payload; little-endian, unpadded. Folders and files hold child chunks.
#pragma once

#include "platform/win32/types.h"

enum ChunkKind : WORD {
  CHUNK_FOLDER = 1,
  CHUNK_FILE = 2,
  CHUNK_DATA = 3,
  CHUNK_NAME = 4,
};

// The root chunk's kind is never read; the writer marks it with 0.
constexpr WORD CHUNK_ROOT = 0;
constexpr DWORD CHUNK_HEADER_SIZE = 6;
// Names and path components travel in 260-byte buffers, terminator included.
constexpr DWORD RESOURCE_NAME_BUFFER = 260;
