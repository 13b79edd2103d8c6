#include "platform/raster/TextureSampler.h"

#include "platform/raster/SimdKernels.h"

namespace dm::raster {
namespace {

// Texel index for an integer coordinate under an addressing mode.
inline int AddressIndex(std::int64_t i, int size, Address mode) {
  switch (mode) {
    case Address::Wrap: {
      std::int64_t m = i % size;
      return static_cast<int>(m < 0 ? m + size : m);
    }
    case Address::Mirror: {
      std::int64_t period = 2 * static_cast<std::int64_t>(size);
      std::int64_t m = i % period;
      if (m < 0) m += period;
      return static_cast<int>(m < size ? m : period - 1 - m);
    }
    case Address::Clamp:
    case Address::Border:
      break;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : static_cast<int>(i));
}

inline std::uint32_t Fetch(const Texture& t, int x, int y) {
  return t.texels[static_cast<std::size_t>(y) * t.width + x];
}

inline bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

inline std::uint32_t SampleAt(const Texture& t, Address au, Address av, Filter filter, std::int64_t px,
                              std::int64_t py) {
  if (filter == Filter::Point)
    return Fetch(t, AddressIndex(PointIndex(px), t.width, au), AddressIndex(PointIndex(py), t.height, av));
  std::int64_t x0 = px >> 8, y0 = py >> 8;
  int xa = AddressIndex(x0, t.width, au), xb = AddressIndex(x0 + 1, t.width, au);
  int ya = AddressIndex(y0, t.height, av), yb = AddressIndex(y0 + 1, t.height, av);
  return Bilerp(Fetch(t, xa, ya), Fetch(t, xb, ya), Fetch(t, xa, yb), Fetch(t, xb, yb),
                static_cast<std::uint32_t>(px & 255), static_cast<std::uint32_t>(py & 255));
}

inline std::int64_t Clamp(std::int64_t v, std::int64_t last) { return v < 0 ? 0 : (v > last ? last : v); }

}  // namespace

std::uint32_t SampleTexel(const Texture& t, Address au, Address av, Filter filter, float u, float v) {
  return SampleAt(t, au, av, filter, TexelPosition(u, t.width), TexelPosition(v, t.height));
}

void SamplePositionsPlain(const Texture& t, Address au, Address av, Filter filter, const std::int64_t* px,
                          const std::int64_t* py, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) out[i] = SampleAt(t, au, av, filter, px[i], py[i]);
}

void SamplePositions(const Texture& t, Address au, Address av, Filter filter, const std::int64_t* px,
                     const std::int64_t* py, int count, std::uint32_t* out) {
  const std::uint32_t* texels = t.texels;
  const std::size_t w = static_cast<std::size_t>(t.width);
  const bool clampU = au == Address::Clamp || au == Address::Border;
  const bool clampV = av == Address::Clamp || av == Address::Border;
  const bool wrapU = au == Address::Wrap && PowerOfTwo(t.width);
  const bool wrapV = av == Address::Wrap && PowerOfTwo(t.height);
  if (filter != Filter::Linear || !(clampU || wrapU) || !(clampV || wrapV)) {
    SamplePositionsPlain(t, au, av, filter, px, py, count, out);
    return;
  }
  // Masks replace the modulo (two's complement makes them right for negative
  // positions); clamping saturates at the edge texels.
  const std::int64_t mx = t.width - 1, my = t.height - 1;
  auto column = [&](std::int64_t x) { return static_cast<std::size_t>(clampU ? Clamp(x, mx) : (x & mx)); };
  auto row = [&](std::int64_t y) { return texels + static_cast<std::size_t>(clampV ? Clamp(y, my) : (y & my)) * w; };
  if (simd::Available()) {
    // Texel indices and weights first, then eight pixels at a time.
    constexpr int kBlock = 64;
    std::int32_t i00[kBlock], i10[kBlock], i01[kBlock], i11[kBlock], wx[kBlock], wy[kBlock];
    const std::int32_t stride = t.width;
    for (int start = 0; start < count; start += kBlock) {
      int n = count - start < kBlock ? count - start : kBlock;
      const std::int64_t* bx = px + start;
      const std::int64_t* by = py + start;
      bool sameRow = true;
      for (int i = 1; i < n && sameRow; ++i) sameRow = by[i] == by[0];
      if (sameRow) {
        // A row of a screen-aligned quad: every pixel reads the same two rows.
        std::int64_t y0 = by[0] >> 8;
        const std::uint32_t* ra = row(y0);
        const std::uint32_t* rb = row(y0 + 1);
        if (clampU) {
          for (int i = 0; i < n; ++i) {
            std::int64_t x0 = bx[i] >> 8;
            i00[i] = static_cast<std::int32_t>(Clamp(x0, mx));
            i10[i] = static_cast<std::int32_t>(Clamp(x0 + 1, mx));
            wx[i] = static_cast<std::int32_t>(bx[i] & 255);
          }
        } else {
          for (int i = 0; i < n; ++i) {
            std::int64_t x0 = bx[i] >> 8;
            i00[i] = static_cast<std::int32_t>(x0 & mx);
            i10[i] = static_cast<std::int32_t>((x0 + 1) & mx);
            wx[i] = static_cast<std::int32_t>(bx[i] & 255);
          }
        }
        simd::BilerpRows(ra, rb, i00, i10, wx, static_cast<std::uint32_t>(by[0] & 255), n, out + start);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        std::int64_t x = bx[i], y = by[i];
        std::int64_t x0 = x >> 8, y0 = y >> 8;
        std::int32_t xa = static_cast<std::int32_t>(column(x0)), xb = static_cast<std::int32_t>(column(x0 + 1));
        std::int32_t ya = static_cast<std::int32_t>(clampV ? Clamp(y0, my) : (y0 & my)) * stride;
        std::int32_t yb = static_cast<std::int32_t>(clampV ? Clamp(y0 + 1, my) : ((y0 + 1) & my)) * stride;
        i00[i] = ya + xa;
        i10[i] = ya + xb;
        i01[i] = yb + xa;
        i11[i] = yb + xb;
        wx[i] = static_cast<std::int32_t>(x & 255);
        wy[i] = static_cast<std::int32_t>(y & 255);
      }
      simd::BilerpGather(texels, i00, i10, i01, i11, wx, wy, n, out + start);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    std::int64_t x0 = px[i] >> 8, y0 = py[i] >> 8;
    std::size_t xa = column(x0), xb = column(x0 + 1);
    const std::uint32_t* ra = row(y0);
    const std::uint32_t* rb = row(y0 + 1);
    out[i] = Bilerp(ra[xa], ra[xb], rb[xa], rb[xb], static_cast<std::uint32_t>(px[i] & 255),
                    static_cast<std::uint32_t>(py[i] & 255));
  }
}

}  // namespace dm::raster
