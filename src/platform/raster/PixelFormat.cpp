#include "platform/raster/PixelFormat.h"

#include <cstring>

namespace dm::raster {
namespace {

int LowBit(std::uint32_t m) {
  int s = 0;
  while (m && !(m & 1u)) {
    m >>= 1;
    ++s;
  }
  return s;
}

int BitCount(std::uint32_t m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}

// Channel value widened to 8 bits by repeating its top bits.
inline std::uint32_t Widen(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = LowBit(mask), bits = BitCount(mask);
  std::uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return v >> (bits - 8);
  std::uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += bits) {
    int s = 8 - bits - filled;
    out |= s >= 0 ? v << s : v >> -s;
  }
  return out & 0xFF;
}

inline std::uint32_t Narrow(std::uint32_t v8, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = LowBit(mask), bits = BitCount(mask);
  std::uint32_t v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
  return (v << shift) & mask;
}

bool Contiguous(std::uint32_t m) {
  if (!m) return true;
  std::uint32_t shifted = m >> LowBit(m);
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

bool IsValidFormat(const PixelFormat& f) {
  if (f.bytes < 2 || f.bytes > 4) return false;
  std::uint32_t all = f.bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * f.bytes)) - 1);
  std::uint32_t masks[4] = {f.red, f.green, f.blue, f.alpha};
  std::uint32_t seen = 0;
  for (std::uint32_t m : masks) {
    if ((m & ~all) || (m & seen) || !Contiguous(m)) return false;
    seen |= m;
  }
  return f.red && f.green && f.blue;
}

bool IsArgbWords(const PixelFormat& f) {
  return f.bytes == 4 && f.red == 0x00FF0000u && f.green == 0x0000FF00u && f.blue == 0x000000FFu &&
         (f.alpha == 0 || f.alpha == 0xFF000000u);
}

std::uint32_t ReadPixel(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

void WritePixel(std::uint8_t* p, int bytes, std::uint32_t value) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t ToArgb(std::uint32_t pixel, const PixelFormat& f) {
  std::uint32_t a = f.alpha ? Widen(pixel, f.alpha) : 255;
  return (a << 24) | (Widen(pixel, f.red) << 16) | (Widen(pixel, f.green) << 8) | Widen(pixel, f.blue);
}

std::uint32_t FromArgb(std::uint32_t argb, const PixelFormat& f) {
  return Narrow(argb >> 24, f.alpha) | Narrow((argb >> 16) & 0xFF, f.red) | Narrow((argb >> 8) & 0xFF, f.green) |
         Narrow(argb & 0xFF, f.blue);
}

void RowToArgb(const std::uint8_t* src, const PixelFormat& f, int count, std::uint32_t* out) {
  if (IsArgbWords(f)) {
    std::memcpy(out, src, static_cast<std::size_t>(count) * 4);
    if (!f.alpha)
      for (int i = 0; i < count; ++i) out[i] |= 0xFF000000u;
    return;
  }
  for (int i = 0; i < count; ++i) out[i] = ToArgb(ReadPixel(src + i * f.bytes, f.bytes), f);
}

void RowFromArgb(const std::uint32_t* argb, const PixelFormat& f, int count, std::uint8_t* dst) {
  if (IsArgbWords(f)) {
    std::memcpy(dst, argb, static_cast<std::size_t>(count) * 4);
    return;
  }
  for (int i = 0; i < count; ++i) WritePixel(dst + i * f.bytes, f.bytes, FromArgb(argb[i], f));
}

}  // namespace dm::raster
