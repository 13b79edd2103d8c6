/*
 * Loads a picture from a stream into memory, decodes it with DevIL and hands it out as a
 * reference-counted IPicture that can draw itself. OleLoadPicture checks its arguments, gathers
 * the bytes, then has them recognised, measured and decoded, in that order, so the decoder runs
 * only on data whose cost was accepted. The result owns its pixels and keeps nothing of the stream
 * or of DevIL's image. DevIL's current image is state shared with other users of the library, so
 * decoding works in a temporary image and then restores the binding.
 */
#include <IL/il.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/ole/GlobalMemory.h"
#include "platform/ole/PictureMeasure.h"
#include "platform/ole/ole.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Gdi.h"

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

// An inch is 25.4 mm, hence 2540 hundredths.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDotsPerInch = 96;

// A decoded raster picture: X8R8G8B8 pixels, top row first.
class RasterPicture final : public IPicture {
 public:
  RasterPicture(std::vector<std::uint32_t> pixels, int width, int height, short type)
      : pixels_(std::move(pixels)), width_(width), height_(height), type_(type) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPicture) {
      AddRef();
      *object = static_cast<IPicture*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  // The object deletes itself at zero; the private destructor keeps outside code from deleting it
  // while references remain.
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT get_Type(short* type) override {
    if (!type) return E_POINTER;
    *type = type_;
    return S_OK;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = MulDiv(width_, kHimetricPerInch, kScreenDotsPerInch);
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = MulDiv(height_, kHimetricPerInch, kScreenDotsPerInch);
    return S_OK;
  }

  HRESULT Render(HDC dc, LONG x, LONG y, LONG width, LONG height, OLE_XPOS_HIMETRIC sourceX, OLE_YPOS_HIMETRIC sourceY,
                 OLE_XSIZE_HIMETRIC sourceWidth, OLE_YSIZE_HIMETRIC sourceHeight, const RECT*) override {
    // Negative extents must pass: an upright draw has a negative source height.
    if (!dc || sourceWidth == 0 || sourceHeight == 0) return E_INVALIDARG;
    if (width == 0 || height == 0) return S_OK;  // nothing to cover
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    // The scales divide by the rounded HIMETRIC size, so the full extent maps back to the full
    // pixel size: 200 pixels report 5292, and 5292 * (200 / 5292) is 200 again.
    get_Width(&w);
    get_Height(&h);
    // HIMETRIC to pixels; y counts up from the picture's bottom edge.
    double toPixelsX = static_cast<double>(width_) / w;
    double toPixelsY = static_cast<double>(height_) / h;
    double left = sourceX * toPixelsX;
    // For 96 rows h is 2540. Source y 2540 with height -2540 gives top 0 and bottom 96, upright; y
    // 0 with height 2540 gives top 96 and bottom 0, a negative extent that means upside down.
    double top = (static_cast<double>(h) - sourceY) * toPixelsY;
    double bottom = (static_cast<double>(h) - (static_cast<double>(sourceY) + sourceHeight)) * toPixelsY;
    dm::win32::SourcePixels source{pixels_.data(), width_, height_};
    if (!dm::win32::StretchPixels(dc, x, y, width, height, source, left, top, sourceWidth * toPixelsX, bottom - top))
      return E_FAIL;
    return S_OK;
  }

 private:
  ~RasterPicture() = default;
  std::vector<std::uint32_t> pixels_;
  int width_;
  int height_;
  short type_;
  // Starts at one: that reference belongs to whoever receives the new picture, so OleLoadPicture
  // adds none.
  ULONG references_ = 1;
};

// The whole picture from the stream: `size` bytes, or all that is left.
bool ReadPictureBytes(IStream* stream, LONG size, std::vector<BYTE>* out) {
  // A negative size is treated like zero and reads to the end.
  if (size > 0) {
    if (static_cast<std::size_t>(size) > dm::ole::kMaxBlockBytes) return false;
    out->resize(static_cast<std::size_t>(size));
    ULONG read = 0;
    if (FAILED(stream->Read(out->data(), static_cast<ULONG>(size), &read))) return false;
    // A stream shorter than `size` is no error here; the bytes that came are judged by Decode.
    out->resize(read);
    return true;
  }
  BYTE chunk[16384];
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &read))) return false;
    if (read == 0) return true;
    // Checked before appending, so the buffer never grows past the limit.
    if (out->size() + read > dm::ole::kMaxBlockBytes) return false;
    out->insert(out->end(), chunk, chunk + read);
  }
}

// The raster formats read here (of those the system's picture loader reads,
// the ones whose decoders hold against damaged files; see PictureMeasure.h).
bool IsPictureFormat(ILenum type) { return type == IL_JPG || type == IL_BMP; }

RasterPicture* Decode(const std::vector<BYTE>& bytes) {
  // DevIL takes a 32-bit length, so the cast below must not truncate. An empty stream also ends
  // here, as an invalid picture.
  if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return nullptr;
  static bool initialised = (ilInit(), true);
  (void)initialised;
  ILuint size = static_cast<ILuint>(bytes.size());
  ILenum type = ilDetermineTypeL(bytes.data(), size);
  if (!IsPictureFormat(type)) return nullptr;
  // The decoder allocates what the headers say (its 32-bit sizes wrap) and
  // makes a pass for every scan: both are bounded before it starts.
  dm::ole::PictureCost cost;
  std::string problem;
  if (!dm::ole::MeasurePicture(bytes.data(), bytes.size(), &cost, &problem)) {
    OutputDebugStringA(("picture refused: " + problem).c_str());
    return nullptr;
  }
  // Others may have an image bound; theirs is bound again afterwards.
  ILint previous = ilGetInteger(IL_CUR_IMAGE);
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  RasterPicture* picture = nullptr;
  if (ilLoadL(type, bytes.data(), size)) {
    ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    // The decoded size is checked again because the earlier limits were applied to the headers,
    // not to what DevIL produced.
    if (width > 0 && height > 0 && static_cast<std::uint32_t>(width) <= dm::ole::kMaxPictureSide &&
        static_cast<std::uint32_t>(height) <= dm::ole::kMaxPictureSide) {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      // BGRA bytes are 0xAARRGGBB words on this little-endian layer.
      if (ilCopyPixels(0, 0, 0, static_cast<ILuint>(width), static_cast<ILuint>(height), 1, IL_BGRA, IL_UNSIGNED_BYTE,
                       pixels.data())) {
        // Clears the alpha byte to keep the X8R8G8B8 form: 0xFF102030 becomes 0x00102030.
        for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
        if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
          // Swaps rows inwards from both ends; with height 5, rows 0 and 4, then 1 and 3, and row
          // 2 stays.
          for (ILint top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top) * width,
                             pixels.begin() + static_cast<std::ptrdiff_t>(top + 1) * width,
                             pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * width);
        }
        picture = new (std::nothrow) RasterPicture(std::move(pixels), width, height, PICTYPE_BITMAP);
      }
    }
  }
  // Reached after a failed load too, so the temporary image is released and the earlier binding
  // restored either way.
  ilDeleteImages(1, &image);
  ilBindImage(static_cast<ILuint>(previous));
  return picture;
}

}  // namespace

HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID iid, LPVOID* picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (!stream) return E_POINTER;
  // One pointer serves both interfaces, since IPicture derives from IUnknown.
  if (!(iid == IID_IPicture || iid == IID_IUnknown)) return E_NOINTERFACE;
  std::vector<BYTE> bytes;
  // A failed read and a picture over the size limit both report E_OUTOFMEMORY.
  if (!ReadPictureBytes(stream, size, &bytes)) return E_OUTOFMEMORY;
  RasterPicture* decoded = Decode(bytes);
  if (!decoded) return CTL_E_INVALIDPICTURE;
  *picture = static_cast<IPicture*>(decoded);
  return S_OK;
}
