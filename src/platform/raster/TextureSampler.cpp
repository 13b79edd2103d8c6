#include "platform/raster/TextureSampler.h"

#include <algorithm>

namespace dm::raster {
namespace {

// Texel index for an integer coordinate under an addressing mode.
inline int AddressIndex(std::int32_t i, int size, Address mode) {
  switch (mode) {
    case Address::Wrap: {
      int m = i % size;
      return m < 0 ? m + size : m;
    }
    case Address::Mirror: {
      int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case Address::Clamp:
    case Address::Border: break;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

inline std::uint32_t Fetch(const Texture& t, int x, int y) {
  return t.texels[static_cast<std::size_t>(y) * t.width + x];
}

inline bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

inline std::uint32_t SampleAt(const Texture& t, Address au, Address av, Filter filter, std::int32_t px,
                              std::int32_t py) {
  if (filter == Filter::Point)
    return Fetch(t, AddressIndex(PointIndex(px), t.width, au), AddressIndex(PointIndex(py), t.height, av));
  std::int32_t x0 = px >> 8, y0 = py >> 8;
  int xa = AddressIndex(x0, t.width, au), xb = AddressIndex(x0 + 1, t.width, au);
  int ya = AddressIndex(y0, t.height, av), yb = AddressIndex(y0 + 1, t.height, av);
  return Bilerp(Fetch(t, xa, ya), Fetch(t, xb, ya), Fetch(t, xa, yb), Fetch(t, xb, yb),
                static_cast<std::uint32_t>(px & 255), static_cast<std::uint32_t>(py & 255));
}

}  // namespace

std::uint32_t SampleTexel(const Texture& t, Address au, Address av, Filter filter, float u, float v) {
  return SampleAt(t, au, av, filter, NormalizePosition(TexelPosition(u, t.width), t.width, au),
                  NormalizePosition(TexelPosition(v, t.height), t.height, av));
}

void SamplePositionsPlain(const Texture& t, Address au, Address av, Filter filter, const std::int32_t* px,
                          const std::int32_t* py, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) out[i] = SampleAt(t, au, av, filter, px[i], py[i]);
}

namespace {

constexpr int kMaxSpan = 64, kMaxRow = 2 * kMaxSpan + 2;

// The columns [lo, lo + columns) of a texture row, addressed: each run of
// them that lies in the texture (or wraps into it) as inside(at, n, to), each
// run of clamped columns beyond an edge, all reading column `at`, as
// beyond(at, n, to).
template <typename Inside, typename Beyond>
void ForColumns(const Texture& t, bool clampU, std::int32_t lo, int columns, Inside inside, Beyond beyond) {
  const std::int32_t mx = t.width - 1;
  for (int c = 0; c < columns;) {
    const std::int32_t x = lo + c;
    const std::int32_t at = static_cast<std::int32_t>(AddressedIndex(x, mx, clampU));
    if (x == at || !clampU) {
      const int n = std::min(columns - c, t.width - at);
      inside(at, n, c);
      c += n;
    } else {
      const int n = x < 0 ? std::min(columns - c, -x) : columns - c;
      beyond(at, n, c);
      c += n;
    }
  }
}

// The two texture rows of position py mixed once over `columns` columns from
// lo, into mixed (which gets kRowSlack readable words beyond).
void MixRow(const Kernels& k, const Texture& t, bool clampU, bool clampV, std::int32_t lo, int columns, std::int32_t py,
            std::uint32_t* mixed) {
  const std::int32_t my = t.height - 1;
  const std::size_t w = static_cast<std::size_t>(t.width);
  const std::int32_t y0 = py >> 8;
  const std::uint32_t* ra = t.texels + AddressedIndex(y0, my, clampV) * w;
  const std::uint32_t* rb = t.texels + AddressedIndex(y0 + 1, my, clampV) * w;
  const std::uint32_t f = static_cast<std::uint32_t>(py & 255);
  ForColumns(
      t, clampU, lo, columns, [&](int at, int n, int to) { k.lerpRows(ra + at, rb + at, f, n, mixed + to); },
      [&](int at, int n, int to) { std::fill(mixed + to, mixed + to + n, LerpTexel(ra[at], rb[at], f)); });
  std::fill(mixed + columns, mixed + columns + kRowSlack, 0u);  // read past the end, never used
}

// The texture row nearest position py over `columns` columns from lo, into
// row (which gets kRowSlack readable words beyond).
void CopyRow(const Texture& t, bool clampU, bool clampV, std::int32_t lo, int columns, std::int32_t py,
             std::uint32_t* row) {
  const std::uint32_t* texels =
      t.texels + AddressedIndex(PointIndex(py), t.height - 1, clampV) * static_cast<std::size_t>(t.width);
  ForColumns(
      t, clampU, lo, columns, [&](int at, int n, int to) { std::copy(texels + at, texels + at + n, row + to); },
      [&](int at, int n, int to) { std::fill(row + to, row + to + n, texels[at]); });
  std::fill(row + columns, row + columns + kRowSlack, 0u);  // read past the end, never used
}

}  // namespace

bool MixAffineColumns(const Kernels& k, const Texture& t, Address au, Address av, Filter filter,
                      const std::int64_t* starts, const int* counts, int runs, std::int64_t step, std::int32_t py,
                      int capacity, std::uint32_t* mixed, AffineTexture* out) {
  const bool clampU = Clamps(au);
  const bool clampV = Clamps(av);
  const bool wrapU = au == Address::Wrap && PowerOfTwo(t.width);
  const bool wrapV = av == Address::Wrap && PowerOfTwo(t.height);
  constexpr std::int64_t kMaxStep = 2 * kAffineNearStep, kMaxPosition = std::int64_t{1} << 30;
  if (!(clampU || wrapU) || !(clampV || wrapV) || runs < 1 || step > kMaxStep || step < -kMaxStep) return false;
  const bool near = step <= kAffineNearStep && step >= -kAffineNearStep;
  const bool point = filter == Filter::Point;
  // Positions are monotone along each span, so its ends bound them. Wrapping
  // positions are taken less a whole number of periods (the first span's)
  // but not reduced: the mixed row is addressed with wrapping, so a column
  // past the texture's end holds the texels a reduced position would read.
  const std::int64_t span = static_cast<std::int64_t>(t.width) * 256;
  std::int64_t base = 0, lo = 0, hi = 0, total = 0;
  for (int r = 0; r < runs; ++r) {
    if (counts[r] < 1 || counts[r] > (near ? kMaxSpan : kMaxSpan / 2)) return false;
    const std::int64_t qFirst = starts[r] >> 16, qLast = (starts[r] + step * (counts[r] - 1)) >> 16;
    if (qFirst > kMaxPosition || qFirst < -kMaxPosition) return false;
    std::int64_t pFirst, pLast;
    if (clampU) {
      pFirst = std::clamp<std::int64_t>(qFirst, -256, span);
      pLast = std::clamp<std::int64_t>(qLast, -256, span);
    } else {
      if (r == 0) base = qFirst & ~(span - 1);
      pFirst = qFirst - base;
      pLast = qLast - base;
    }
    // The columns of the left texel of each pair, or of the nearest texel.
    const std::int64_t round = point ? 128 : 0;
    const std::int64_t a = (std::min(pFirst, pLast) + round) >> 8, b = (std::max(pFirst, pLast) + round) >> 8;
    lo = r == 0 ? a : std::min(lo, a);
    hi = r == 0 ? b : std::max(hi, b);
    total += counts[r];
  }
  const std::int64_t columns = hi - lo + (point ? 1 : 2);
  // Mixing columns is cheap beside sampling, up to a few a pixel.
  if (columns > capacity || columns > 4 * total) return false;
  if (point) {
    CopyRow(t, clampU, clampV, static_cast<std::int32_t>(lo), static_cast<int>(columns), py, mixed);
  } else {
    MixRow(k, t, clampU, clampV, static_cast<std::int32_t>(lo), static_cast<int>(columns), py, mixed);
  }
  *out =
      AffineTexture{mixed, static_cast<std::int32_t>(lo), step, base, clampU, point, static_cast<std::int32_t>(span)};
  return true;
}

bool SampleAffineRow(const Kernels& k, const Texture& t, Address au, Address av, std::int64_t start, std::int64_t step,
                     std::int32_t py, int count, std::uint32_t* out) {
  if (count < 8 || count > kMaxSpan) return false;
  std::uint32_t mixed[kMaxRow + kRowSlack];
  AffineTexture row;
  if (step > kAffineNearStep || step < -kAffineNearStep ||
      !MixAffineColumns(k, t, au, av, Filter::Linear, &start, &count, 1, step, py, kMaxRow, mixed, &row))
    return false;
  k.lerpAffine(row.mixed, row.first, start, step, row.base, row.clamp, row.span, count, out);
  return true;
}

void SamplePositions(const Kernels& k, const Texture& t, Address au, Address av, Filter filter, const std::int32_t* px,
                     const std::int32_t* py, int count, std::uint32_t* out, SpanRows rows) {
  const bool clampU = Clamps(au);
  const bool clampV = Clamps(av);
  const bool wrapU = au == Address::Wrap && PowerOfTwo(t.width);
  const bool wrapV = av == Address::Wrap && PowerOfTwo(t.height);
  if (!(clampU || wrapU) || !(clampV || wrapV)) {
    SamplePositionsPlain(t, au, av, filter, px, py, count, out);
    return;
  }
  if (filter == Filter::Point) {
    k.samplePoint(t.texels, t.width, t.height, clampU, clampV, px, py, count, out);
    return;
  }
  std::int32_t lo = 0, hi = 0;
  if (rows != SpanRows::Varying && count >= 8 && count <= kMaxSpan &&
      k.rowRange(px, rows == SpanRows::Same ? nullptr : py, count, &lo, &hi)) {
    // A row of a screen-aligned quad: mix the two texture rows once over
    // the columns the span touches, then each pixel mixes two columns.
    const int columns = hi - lo + 2;
    if (columns <= kMaxRow && columns <= 2 * count) {
      std::uint32_t mixed[kMaxRow + kRowSlack];
      MixRow(k, t, clampU, clampV, lo, columns, py[0], mixed);
      k.lerpPositions(mixed, px, lo, count, out);
      return;
    }
  }
  k.sampleLinear(t.texels, t.width, t.height, clampU, clampV, px, py, count, out);
}

}  // namespace dm::raster
