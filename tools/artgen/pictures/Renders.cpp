/*
 * Cuts pictures out of offline renders and encodes them. Load pairs a picture with its rectangle,
 * Cut scales layout units to pixels by the ratio between the two, and Jpeg or Dds encodes the
 * piece. Failure travels as a zero-width canvas, which the encoders turn into empty bytes.
 */
#include "pictures/Renders.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "encode/Jpeg.h"
#include "encode/ReadImage.h"

namespace artgen::renders {

bool Load(const std::string& name, Render* out) {
  const std::string path = std::string(DUSKMOOR_RENDERS_DIR) + "/" + name;
  std::string error;
  if (!ReadImage(path, &out->picture, &error)) {
    std::fprintf(stderr, "duskmoor-artgen: %s\n", error.c_str());
    return false;
  }
  std::ifstream frame(path.substr(0, path.rfind('.')) + ".frame");
  standing::Rect& c = out->covers;
  // Cut divides by this width and height, so an empty or reversed rectangle is refused here. By
  // then the picture in *out is already filled.
  if (!(frame >> c.left >> c.top >> c.right >> c.bottom) || c.right <= c.left || c.bottom <= c.top) {
    std::fprintf(stderr, "duskmoor-artgen: %s has no frame beside it\n", path.c_str());
    return false;
  }
  return true;
}

paint::Canvas Cut(const Render& r, const standing::Rect& part, int w, int h) {
  const standing::Rect& c = r.covers;
  const int W = r.picture.Width(), H = r.picture.Height();
  // The render's pixels under `part`, to the nearest whole pixel.
  const int i0 = static_cast<int>(std::lround((part.left - c.left) / (c.right - c.left) * W));
  // With W = 1000 over 0..800, a part from 100 to 300 takes columns 125 up to, not including, 375.
  const int i1 = static_cast<int>(std::lround((part.right - c.left) / (c.right - c.left) * W));
  const int j0 = static_cast<int>(std::lround((part.top - c.top) / (c.bottom - c.top) * H));
  const int j1 = static_cast<int>(std::lround((part.bottom - c.top) / (c.bottom - c.top) * H));
  // Checked after rounding: an overshoot under half a pixel passes, a part rounding to no pixels
  // fails.
  if (i0 < 0 || j0 < 0 || i1 > W || j1 > H || i1 <= i0 || j1 <= j0) return {};
  paint::Canvas piece(i1 - i0, j1 - j0);
  for (int j = j0; j < j1; ++j)
    for (int i = i0; i < i1; ++i) piece.At(i - i0, j - j0) = r.picture.At(i, j);
  if (piece.Width() == w && piece.Height() == h) return piece;
  return paint::Resize(piece, w, h);
}

paint::Canvas CutFrom(const std::string& name, const standing::Rect& part, int w, int h) {
  Render r;
  if (!Load(name, &r)) return {};
  return Cut(r, part, w, h);
}

Bytes Jpeg(const paint::Canvas& c, int quality) { return c.Width() ? EncodeJpeg(c, quality) : Bytes{}; }
Bytes Dds(const paint::Canvas& c, DdsFormat format) { return c.Width() ? EncodeDds(c, format) : Bytes{}; }

}  // namespace artgen::renders
