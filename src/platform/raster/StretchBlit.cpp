#include "platform/raster/StretchBlit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/raster/Kernels.h"
#include "platform/raster/Renderer.h"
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

// A stretch copy set up once (source rows and columns of each destination
// pixel), then written any band of destination rows at a time.
class StretchCopy {
 public:
  StretchCopy(const SurfaceView& src, Rect sr, const SurfaceView& dst, Rect dr, const Kernels& kernels)
      : src_(src), dst_(dst), sr_(sr), dr_(dr), kernels_(kernels) {
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Source as A8R8G8B8 words: used in place when it already is, else
    // converted a row at a time as the rows are reached.
    if (IsArgbWords(src.format)) {
      base_ = reinterpret_cast<const std::uint32_t*>(src.pixels);
      stride_ = static_cast<std::size_t>(src.pitch) / 4;
    }
    sameSize_ = sw == dw && sh == dh;
    if (sameSize_) return;
    ys_ = Positions(sr.top, sh, dh);
    // Source column and weight of each destination column, relative to the rectangle.
    const std::vector<std::int32_t> xs = Positions(sr.left, sw, dw);
    std::vector<std::int32_t> columns(static_cast<std::size_t>(dw)), weights(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) {
      std::int32_t px = xs[static_cast<std::size_t>(x)] - (sr.left << 16);
      columns[static_cast<std::size_t>(x)] = px >> 16;
      weights[static_cast<std::size_t>(x)] = (px >> 8) & 0xFF;
    }
    columns_ = PlanColumns(columns.data(), weights.data(), dw);
  }

  // Source rows converted to A8R8G8B8 words (their rectangle's columns), two
  // at a time: a band's destination rows reach them in order.
  struct Lines {
    std::vector<std::uint32_t> words[2];
    int row[2] = {-1, -1};
  };

  // Source row `sy`, converted into `lines` where need be without giving up
  // row `keep` (the other row a destination row mixes).
  const std::uint32_t* SourceRow(int sy, int keep, Lines& lines) const {
    if (base_) return base_ + static_cast<std::size_t>(sy) * stride_ + sr_.left;
    for (int k = 0; k < 2; ++k)
      if (lines.row[k] == sy) return lines.words[k].data();
    const int k = lines.row[0] == keep ? 1 : 0;
    const int sw = sr_.right - sr_.left;
    lines.words[k].resize(static_cast<std::size_t>(sw));
    RowToArgb(src_.pixels + static_cast<std::size_t>(sy) * src_.pitch +
                  static_cast<std::size_t>(sr_.left) * src_.format.bytes,
              src_.format, sw, lines.words[k].data());
    lines.row[k] = sy;
    return lines.words[k].data();
  }

  // Destination rows [dstRect.top + rowBegin, dstRect.top + rowEnd).
  // Stretching filters in two passes per row: the two source rows are mixed
  // once per source column, then each destination pixel mixes two columns.
  void Rows(int rowBegin, int rowEnd) const {
    const int sw = sr_.right - sr_.left, dw = dr_.right - dr_.left;
    const std::int32_t lastY = sr_.bottom - 1;
    // A destination of A8R8G8B8 words is written in place, without a line copy.
    const bool direct = IsArgbWords(dst_.format);
    std::vector<std::uint32_t> buffer(direct ? 0 : static_cast<std::size_t>(dw));
    std::vector<std::uint32_t> mixed(sameSize_ ? 0 : static_cast<std::size_t>(sw) + 1 + kColumnSlack);
    // A source without alpha gives opaque pixels.
    const std::uint32_t opaque = src_.format.alpha ? 0u : 0xFF000000u;
    Lines lines;
    for (int y = rowBegin; y < rowEnd; ++y) {
      std::uint8_t* target = dst_.pixels + static_cast<std::size_t>(dr_.top + y) * dst_.pitch +
                             static_cast<std::size_t>(dr_.left) * dst_.format.bytes;
      std::uint32_t* line = direct ? reinterpret_cast<std::uint32_t*>(target) : buffer.data();
      if (sameSize_) {
        const std::uint32_t* s = SourceRow(sr_.top + y, -1, lines);
        for (int x = 0; x < dw; ++x) line[x] = s[x] | opaque;
      } else {
        std::int32_t py = ys_[static_cast<std::size_t>(y)];
        int y0 = py >> 16, y1 = std::min(y0 + 1, lastY);
        std::uint32_t fy = (static_cast<std::uint32_t>(py) >> 8) & 0xFF;
        const std::uint32_t* r0 = SourceRow(y0, y1, lines);
        if (fy == 0) {
          std::copy(r0, r0 + sw, mixed.begin());
        } else {
          kernels_.lerpRows(r0, SourceRow(y1, y0, lines), fy, sw, mixed.data());
        }
        mixed[static_cast<std::size_t>(sw)] = mixed[static_cast<std::size_t>(sw) - 1];
        kernels_.lerpColumns(mixed.data(), columns_, opaque, line);
      }
      if (!direct) RowFromArgb(line, dst_.format, dw, target);
    }
  }

 private:
  SurfaceView src_, dst_;
  Rect sr_, dr_;
  const Kernels& kernels_;
  const std::uint32_t* base_ = nullptr;  // null: rows are converted
  std::size_t stride_ = 0;               // in words
  bool sameSize_ = false;
  std::vector<std::int32_t> ys_;
  ColumnPlan columns_;
};

bool Drawable(Rect sr, Rect dr) {
  return sr.right > sr.left && sr.bottom > sr.top && dr.right > dr.left && dr.bottom > dr.top;
}

}  // namespace

void StretchBlit(const SurfaceView& src, Rect sr, const SurfaceView& dst, Rect dr, Renderer* rows) {
  if (!Drawable(sr, dr)) return;
  // The renderer's kernels (without one, the best level here).
  const StretchCopy copy(src, sr, dst, dr, rows ? rows->SpanKernels() : KernelsAt(BestKernelLevel()));
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (rows) {
    rows->ForRows(0, dh, static_cast<std::size_t>(dw) * dh, [&](int begin, int end) { copy.Rows(begin, end); });
  } else {
    copy.Rows(0, dh);
  }
}

void DeferStretchBlit(const SurfaceView& src, Rect sr, const SurfaceView& dst, Rect dr, Renderer& rows) {
  if (!Drawable(sr, dr)) return;
  if (!IsArgbWords(src.format)) return StretchBlit(src, sr, dst, dr, &rows);
  auto copy = std::make_shared<const StretchCopy>(src, sr, dst, dr, rows.SpanKernels());
  const int top = dr.top;
  rows.DeferRows(dr.top, dr.bottom, (dr.right - dr.left) * dst.format.bytes, src.pixels, dst.pixels,
                 [copy, top](int begin, int end) { copy->Rows(begin - top, end - top); });
}

bool StretchMemo::Key::operator==(const Key& o) const {
  return version == o.version && source == o.source && sourceRect.left == o.sourceRect.left &&
         sourceRect.top == o.sourceRect.top && sourceRect.right == o.sourceRect.right &&
         sourceRect.bottom == o.sourceRect.bottom && width == o.width && height == o.height &&
         format.bytes == o.format.bytes && format.red == o.format.red && format.green == o.format.green &&
         format.blue == o.format.blue && format.alpha == o.format.alpha;
}

void DeferStretchBlit(const SurfaceView& src, Rect sr, const SurfaceView& dst, Rect dr, Renderer& rows,
                      StretchMemo& memo, std::uint64_t version) {
  if (!Drawable(sr, dr)) return;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const StretchMemo::Key key{version, src.pixels, sr, dw, dh, dst.format};
  if (!memo.seen_ || !(memo.last_ == key)) {
    memo.last_ = key;
    memo.seen_ = true;
    memo.rows_.reset();
    return DeferStretchBlit(src, sr, dst, dr, rows);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(dw) * dst.format.bytes;
  if (!memo.rows_) {
    // The second copy alike: stretched once (after the pending work, which
    // leaves this source as it is) into rows of the destination's layout.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(rowBytes * dh);
    const SurfaceView into{pixels->data(), dw, dh, static_cast<int>(rowBytes), dst.format};
    StretchBlit(src, sr, into, Rect{0, 0, dw, dh}, &rows);
    memo.rows_ = std::move(pixels);
  }
  const int top = dr.top;
  std::uint8_t* const target = dst.pixels + static_cast<std::size_t>(dr.left) * dst.format.bytes;
  const std::size_t pitch = static_cast<std::size_t>(dst.pitch);
  rows.DeferRows(dr.top, dr.bottom, static_cast<int>(rowBytes), nullptr, dst.pixels,
                 [pixels = memo.rows_, top, target, pitch, rowBytes](int begin, int end) {
                   for (int y = begin; y < end; ++y)
                     std::memcpy(target + static_cast<std::size_t>(y) * pitch,
                                 pixels->data() + static_cast<std::size_t>(y - top) * rowBytes, rowBytes);
                 });
}

void FillRect(const SurfaceView& dst, Rect r, std::uint32_t pixel) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, dst.width);
  r.bottom = std::min(r.bottom, dst.height);
  const int bytes = dst.format.bytes, n = r.right - r.left;
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* at = dst.pixels + static_cast<std::size_t>(y) * dst.pitch + static_cast<std::size_t>(r.left) * bytes;
    // Whole rows of words where the layout has them (a window's bars, a
    // whole surface cleared); three-byte pixels one at a time.
    if (bytes == 4) {
      std::fill_n(reinterpret_cast<std::uint32_t*>(at), n, pixel);
    } else if (bytes == 2) {
      std::fill_n(reinterpret_cast<std::uint16_t*>(at), n, static_cast<std::uint16_t>(pixel));
    } else {
      for (int x = 0; x < n; ++x) WritePixel(at + static_cast<std::size_t>(x) * bytes, bytes, pixel);
    }
  }
}

}  // namespace dm::raster
