#include "platform/raster/StretchBlit.h"

#include <algorithm>
#include <vector>

#include "platform/raster/Renderer.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/TextureSampler.h"

namespace dm::raster {
namespace {

// Source position of each destination column or row in 16.16 fixed point:
// centre-to-centre mapping, clamped to the first and last source pixel.
std::vector<std::int32_t> Positions(int srcOrigin, int srcSize, int dstSize) {
  std::vector<std::int32_t> pos(static_cast<std::size_t>(dstSize));
  double scale = static_cast<double>(srcSize) / dstSize;
  for (int i = 0; i < dstSize; ++i) {
    double s = (i + 0.5) * scale - 0.5;
    s = std::clamp(s, 0.0, static_cast<double>(srcSize - 1));
    pos[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((s + srcOrigin) * 65536.0);
  }
  return pos;
}

}  // namespace

void StretchBlit(const SurfaceView& src, Rect sr, const SurfaceView& dst, Rect dr, Renderer* rows) {
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;

  // Source as A8R8G8B8 words: used in place when it already is, else converted.
  std::vector<std::uint32_t> converted;
  const std::uint32_t* base;
  std::size_t stride;  // in words
  if (IsArgbWords(src.format)) {
    base = reinterpret_cast<const std::uint32_t*>(src.pixels);
    stride = static_cast<std::size_t>(src.pitch) / 4;
  } else {
    converted.resize(static_cast<std::size_t>(src.width) * src.height);
    for (int y = sr.top; y < sr.bottom; ++y)
      RowToArgb(src.pixels + static_cast<std::size_t>(y) * src.pitch + static_cast<std::size_t>(sr.left) * src.format.bytes,
                src.format, sw, converted.data() + static_cast<std::size_t>(y) * src.width + sr.left);
    base = converted.data();
    stride = static_cast<std::size_t>(src.width);
  }

  const bool sameSize = sw == dw && sh == dh;
  std::vector<std::int32_t> xs = sameSize ? std::vector<std::int32_t>() : Positions(sr.left, sw, dw);
  std::vector<std::int32_t> ys = sameSize ? std::vector<std::int32_t>() : Positions(sr.top, sh, dh);
  const std::int32_t lastY = sr.bottom - 1;

  // Stretching filters in two passes per row: the two source rows are mixed
  // once per source column, then each destination pixel mixes two columns.
  // The renderer's kernels do both (without one, the best level here).
  const Kernels& kernels = rows ? rows->SpanKernels() : KernelsAt(BestKernelLevel());
  // Source column and weight of each destination column, relative to the rectangle.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(dw)), weights(static_cast<std::size_t>(dw));
  if (!sameSize)
    for (int x = 0; x < dw; ++x) {
      std::int32_t px = xs[static_cast<std::size_t>(x)] - (sr.left << 16);
      columns[static_cast<std::size_t>(x)] = px >> 16;
      weights[static_cast<std::size_t>(x)] = (px >> 8) & 0xFF;
    }
  // A destination of A8R8G8B8 words is written in place, without a line copy.
  const bool direct = IsArgbWords(dst.format);
  auto band = [&](int rowBegin, int rowEnd) {
    std::vector<std::uint32_t> buffer(direct ? 0 : static_cast<std::size_t>(dw));
    std::vector<std::uint32_t> mixed(static_cast<std::size_t>(sw) + 1 + kRowSlack);
    for (int y = rowBegin; y < rowEnd; ++y) {
      std::uint8_t* target = dst.pixels + static_cast<std::size_t>(dr.top + y) * dst.pitch +
                             static_cast<std::size_t>(dr.left) * dst.format.bytes;
      std::uint32_t* line = direct ? reinterpret_cast<std::uint32_t*>(target) : buffer.data();
      if (sameSize) {
        const std::uint32_t* s = base + static_cast<std::size_t>(sr.top + y) * stride + sr.left;
        std::copy(s, s + dw, line);
      } else {
        std::int32_t py = ys[static_cast<std::size_t>(y)];
        int y0 = py >> 16, y1 = std::min(y0 + 1, lastY);
        std::uint32_t fy = (static_cast<std::uint32_t>(py) >> 8) & 0xFF;
        const std::uint32_t* r0 = base + static_cast<std::size_t>(y0) * stride + sr.left;
        const std::uint32_t* r1 = base + static_cast<std::size_t>(y1) * stride + sr.left;
        if (fy == 0) {
          std::copy(r0, r0 + sw, mixed.begin());
        } else {
          kernels.lerpRows(r0, r1, fy, sw, mixed.data());
        }
        mixed[static_cast<std::size_t>(sw)] = mixed[static_cast<std::size_t>(sw) - 1];
        kernels.lerpGather(mixed.data(), columns.data(), weights.data(), dw, line);
      }
      if (!src.format.alpha)
        for (int x = 0; x < dw; ++x) line[x] |= 0xFF000000u;
      if (!direct) RowFromArgb(line, dst.format, dw, target);
    }
  };
  if (rows) {
    rows->ForRows(0, dh, static_cast<std::size_t>(dw) * dh, band);
  } else {
    band(0, dh);
  }
}

void FillRect(const SurfaceView& dst, Rect r, std::uint32_t pixel) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, dst.width);
  r.bottom = std::min(r.bottom, dst.height);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = dst.pixels + static_cast<std::size_t>(y) * dst.pitch;
    for (int x = r.left; x < r.right; ++x) WritePixel(row + static_cast<std::size_t>(x) * dst.format.bytes, dst.format.bytes, pixel);
  }
}

}  // namespace dm::raster
