#include "platform/raster/TextureSampler.h"

#include <cmath>

namespace dm::raster {
namespace {

// Texel index for an integer coordinate under an addressing mode.
inline int AddressIndex(int i, int size, Address mode) {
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
    case Address::Border:
      break;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Keeps a coordinate in a range where the fixed-point texel position cannot
// overflow; for WRAP the integer part does not matter, for MIRROR only its
// parity, and CLAMP saturates anyway.
inline float Reduce(float u, Address mode) {
  if (!(u == u)) return 0.0f;  // NaN
  switch (mode) {
    case Address::Wrap:
      return u - std::floor(u);
    case Address::Mirror:
      return u - 2.0f * std::floor(u * 0.5f);
    case Address::Clamp:
    case Address::Border:
      break;
  }
  return u < -1.0f ? -1.0f : (u > 2.0f ? 2.0f : u);
}

inline std::uint32_t Fetch(const Texture& t, int x, int y) {
  return t.texels[static_cast<std::size_t>(y) * t.width + x];
}

}  // namespace

std::uint32_t SampleTexel(const Texture& t, Address au, Address av, Filter filter, float u, float v) {
  float ru = Reduce(u, au), rv = Reduce(v, av);
  if (filter == Filter::Point) {
    // Nearest texel centre to u × width − 0.5 is floor(u × width).
    int x = static_cast<int>(std::floor(ru * static_cast<float>(t.width)));
    int y = static_cast<int>(std::floor(rv * static_cast<float>(t.height)));
    return Fetch(t, AddressIndex(x, t.width, au), AddressIndex(y, t.height, av));
  }
  // 8 fractional bits of texel position.
  int fx = static_cast<int>(std::floor((ru * static_cast<float>(t.width) - 0.5f) * 256.0f));
  int fy = static_cast<int>(std::floor((rv * static_cast<float>(t.height) - 0.5f) * 256.0f));
  int x0 = fx >> 8, y0 = fy >> 8;
  int xa = AddressIndex(x0, t.width, au), xb = AddressIndex(x0 + 1, t.width, au);
  int ya = AddressIndex(y0, t.height, av), yb = AddressIndex(y0 + 1, t.height, av);
  return Bilerp(Fetch(t, xa, ya), Fetch(t, xb, ya), Fetch(t, xa, yb), Fetch(t, xb, yb),
                static_cast<std::uint32_t>(fx & 255), static_cast<std::uint32_t>(fy & 255));
}

void SampleSpan(const Texture& t, Address au, Address av, Filter filter, const float* u, const float* v, int count,
                std::uint32_t* out) {
  for (int i = 0; i < count; ++i) out[i] = SampleTexel(t, au, av, filter, u[i], v[i]);
}

}  // namespace dm::raster
