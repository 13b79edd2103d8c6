// OLE picture loading and the memory it reads from.
// Emulated: OleInitialize / OleUninitialize (a per-process count); movable
// and fixed global memory blocks (GlobalAlloc, GlobalLock, GlobalUnlock,
// GlobalSize, GlobalFree); a stream over a global block
// (CreateStreamOnHGlobal: Read, Write, Seek); OleLoadPicture for the raster
// formats the system loader reads (JPEG, BMP, GIF, icons), decoded with
// DevIL, into an IPicture that answers its size in HIMETRIC units and
// Renders stretched onto a GDI device context.
// Left out: metafiles (WMF/EMF), cursors, transparency masks, palettes,
// picture persistence (saving), the IPicture calls the program never makes,
// storage-based streams, running objects, marshalling, apartments.
#pragma once

#include "platform/win32/types.h"

// OLE itself.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// Global memory. A movable block's handle is not its address: GlobalLock
// gives the address and counts the locks.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Null on success, the block itself when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL block);

// Streams.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct IStream : IUnknown {
  // Reads up to `count` bytes; *read (optional) gets how many came.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  // Writes at the position, growing the block as needed.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
};
using LPSTREAM = IStream*;
extern const IID IID_IStream;

// A stream over `block` (a new, empty one when null). With deleteOnRelease
// the last Release frees the block.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream);

// Pictures.
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);

constexpr short PICTYPE_UNINITIALIZED = -1;
constexpr short PICTYPE_NONE = 0;
constexpr short PICTYPE_BITMAP = 1;
constexpr short PICTYPE_ICON = 3;

struct IPicture : IUnknown {
  virtual HRESULT get_Type(short* type) = 0;
  // The picture's size in HIMETRIC units (hundredths of a millimetre), from
  // its pixel size at the screen's 96 dots per inch.
  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // Draws the source rectangle (HIMETRIC; y counts up from the bottom, so
  // (0, h) with extent (w, -h) is the whole picture upright) stretched onto
  // the destination rectangle in device pixels. `bounds` only matters for
  // metafiles.
  virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG width, LONG height, OLE_XPOS_HIMETRIC sourceX,
                         OLE_YPOS_HIMETRIC sourceY, OLE_XSIZE_HIMETRIC sourceWidth, OLE_YSIZE_HIMETRIC sourceHeight,
                         const RECT* bounds) = 0;
};
using LPPICTURE = IPicture*;
extern const IID IID_IPicture;

// Reads a picture from the stream's current position: `size` bytes (0: up to
// the stream's end). The format is recognised from the bytes. Fails with
// CTL_E_INVALIDPICTURE for bytes that are no picture it reads.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* picture);
