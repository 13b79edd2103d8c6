/*
 * Converts pixels between channel-mask layouts and 32-bit ARGB words, one at a time or by the row.
 * For a single pixel, ReadPixel gathers the bytes and ToArgb widens each channel, while FromArgb
 * narrows them and WritePixel stores the result. The row functions first try a plain word copy,
 * then fixed R5G6B5 shifts, and otherwise work out one ChannelCode per channel before the loop.
 * The conversions do not check their masks, so a layout should pass IsValidFormat first.
 */
#include "platform/raster/PixelFormat.h"

#include <cstring>

namespace dm::raster {
namespace {

// An empty mask gives 0 instead of looping for ever; 0x07E0 gives 5.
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
  // Each step clears the lowest set bit, so the loop runs once per set bit: five times for 0xF800.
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
  // Copies of the value are laid end to end from the top bit down, the last one cut off. The 3-bit
  // value 5 gives 0xA0, then 0x14, then 0x02: 0xB6 in all.
  for (int filled = 0; filled < 8; filled += bits) {
    int s = 8 - bits - filled;
    out |= s >= 0 ? v << s : v >> -s;
  }
  return out & 0xFF;
}

inline std::uint32_t Narrow(std::uint32_t v8, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = LowBit(mask), bits = BitCount(mask);
  // Low bits are cut off, not rounded, so 7 becomes 0 in a 5-bit channel. Channels of up to 8 bits
  // survive widening and narrowing unchanged, because Widen keeps the value in the top bits.
  std::uint32_t v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
  return (v << shift) & mask;
}

bool Contiguous(std::uint32_t m) {
  if (!m) return true;
  std::uint32_t shifted = m >> LowBit(m);
  // A run of ones plus one shares no bit with itself (0x3F and 0x40), whereas 5 and 6 share bit 2.
  return (shifted & (shifted + 1)) == 0;
}

}  // namespace

bool IsValidFormat(const PixelFormat& f) {
  if (f.bytes < 2 || f.bytes > 4) return false;
  // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined.
  std::uint32_t all = f.bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * f.bytes)) - 1);
  std::uint32_t masks[4] = {f.red, f.green, f.blue, f.alpha};
  std::uint32_t seen = 0;
  for (std::uint32_t m : masks) {
    if ((m & ~all) || (m & seen) || !Contiguous(m)) return false;
    seen |= m;
  }
  // Empty masks pass the loop above, so the colours are required here; only alpha may be absent.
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
  // Widen returns 0 for an empty mask, which would make the pixel transparent.
  std::uint32_t a = f.alpha ? Widen(pixel, f.alpha) : 255;
  return (a << 24) | (Widen(pixel, f.red) << 16) | (Widen(pixel, f.green) << 8) | Widen(pixel, f.blue);
}

std::uint32_t FromArgb(std::uint32_t argb, const PixelFormat& f) {
  return Narrow(argb >> 24, f.alpha) | Narrow((argb >> 16) & 0xFF, f.red) | Narrow((argb >> 8) & 0xFF, f.green) |
         Narrow(argb & 0xFF, f.blue);
}

namespace {

// One channel of a layout, worked out once per row rather than per pixel.
// Widening by repeated top bits is two shifts for channels of 4 to 7 bits
// and a plain shift from 8 bits up; narrower ones take the general loop.
struct ChannelCode {
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit ChannelCode(std::uint32_t m) : mask(m), shift(LowBit(m)), bits(BitCount(m)) {}
  std::uint32_t Widen8(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    // From 4 bits up, a second copy fills all the remaining bits: the 5-bit value 17 gives 136 | 4
    // = 140. With 3 bits the second shift count would be negative.
    if (bits >= 4) return ((v << (8 - bits)) | (v >> (2 * bits - 8))) & 0xFF;
    return Widen(pixel, mask);
  }
  std::uint32_t Narrow8(std::uint32_t v8) const {
    const std::uint32_t v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
    return (v << shift) & mask;
  }
};

bool IsR5G6B5(const PixelFormat& f) {
  return f.bytes == 2 && f.red == 0xF800u && f.green == 0x07E0u && f.blue == 0x001Fu && f.alpha == 0;
}

}  // namespace

void RowToArgb(const std::uint8_t* src, const PixelFormat& f, int count, std::uint32_t* out) {
  if (IsArgbWords(f)) {
    std::memcpy(out, src, static_cast<std::size_t>(count) * 4);
    if (!f.alpha)
      for (int i = 0; i < count; ++i) out[i] |= 0xFF000000u;
    return;
  }
  if (IsR5G6B5(f)) {
    // The 16-bit modes' own layout, every frame: constant shifts the compiler vectorises.
    for (int i = 0; i < count; ++i) {
      std::uint16_t word;
      std::memcpy(&word, src + 2 * i, 2);
      const std::uint32_t p = word, r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
      // The same repetition as Widen8, with the counts fixed: a red of 16 becomes 128 | 4 = 132, a
      // green of 32 becomes 128 | 2 = 130.
      out[i] = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | (b5 << 3) | (b5 >> 2);
    }
    return;
  }
  const ChannelCode r(f.red), g(f.green), b(f.blue), a(f.alpha);
  if (f.bytes == 2) {
    std::uint16_t word;
    for (int i = 0; i < count; ++i) {
      std::memcpy(&word, src + 2 * i, 2);
      const std::uint32_t p = word;
      out[i] = ((f.alpha ? a.Widen8(p) : 255u) << 24) | (r.Widen8(p) << 16) | (g.Widen8(p) << 8) | b.Widen8(p);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = ReadPixel(src + i * f.bytes, f.bytes);
    out[i] = ((f.alpha ? a.Widen8(p) : 255u) << 24) | (r.Widen8(p) << 16) | (g.Widen8(p) << 8) | b.Widen8(p);
  }
}

void RowFromArgb(const std::uint32_t* argb, const PixelFormat& f, int count, std::uint8_t* dst) {
  if (IsArgbWords(f)) {
    // The top byte is copied even when the layout has no alpha; RowToArgb overwrites it when
    // reading back.
    std::memcpy(dst, argb, static_cast<std::size_t>(count) * 4);
    return;
  }
  if (IsR5G6B5(f)) {
    for (int i = 0; i < count; ++i) {
      const std::uint32_t c = argb[i];
      // Each shift brings a channel's top bits straight to their place, so 0x00FF8000 becomes
      // 0xFC00.
      const std::uint16_t word =
          static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu));
      std::memcpy(dst + 2 * i, &word, 2);
    }
    return;
  }
  const ChannelCode r(f.red), g(f.green), b(f.blue), a(f.alpha);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t c = argb[i];
    const std::uint32_t p = (f.alpha ? a.Narrow8(c >> 24) : 0u) | r.Narrow8((c >> 16) & 0xFF) |
                            g.Narrow8((c >> 8) & 0xFF) | b.Narrow8(c & 0xFF);
    if (f.bytes == 2) {
      const std::uint16_t word = static_cast<std::uint16_t>(p);
      std::memcpy(dst + 2 * i, &word, 2);
    } else {
      WritePixel(dst + i * f.bytes, f.bytes, p);
    }
  }
}

}  // namespace dm::raster
