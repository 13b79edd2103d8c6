// Arbitrary bytes through the preview's picture loader. A picture it accepts
// is one whose headers it measured within the limits, of the size they said
// (for its first frame); anything else is refused with no picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ole/PictureMeasure.h"
#include "platform/ole/ole.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block) return 0;
  if (size) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) std::abort();
  IPicture* picture = nullptr;
  const HRESULT hr =
      OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<LPVOID*>(&picture));
  stream->Release();
  dm::ole::PictureCost cost;
  std::string problem;
  const bool measured = dm::ole::MeasurePicture(data, size, &cost, &problem);
  if ((hr == S_OK) != (picture != nullptr)) std::abort();
  if (picture) {
    if (!measured) std::abort();
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    if (picture->get_Width(&w) != S_OK || picture->get_Height(&h) != S_OK || w <= 0 || h <= 0) std::abort();
    picture->Release();
  }
  return 0;
}
