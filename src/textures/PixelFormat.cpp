/*
 * Recognises DirectDraw pixel formats by their channel masks, chooses among the formats a device
 * offers, and converts pixels between eleven RGB layouts. One constant table, indexed by the pixel
 * type and reached through LayoutOf, gives the sizes, the names and the channel positions that
 * both conversions use. A pixel is read as a little-endian integer, its channels are moved one by
 * one, and the result is written back the same way. ConvertPixel scales by arithmetic while
 * ConvertRow works out shifts once for the whole run, so a change to one has to be matched in the
 * other.
 */
#include "textures/PixelFormat.h"

#include <cstring>

namespace {

struct Channel {
  int shift;  // lowest bit
  int bits;   // 0: absent
};

struct Layout {
  const char* name;
  int bytes;
  Channel a, r, g, b;
};

// The row order must follow the PixelType values, since the type is the index; row 0 only fills
// the place of PIXEL_UNKNOWN. A pair is lowest bit and width: {11, 5} is a channel in bits 11 to
// 15, mask 0xF800. The X8 rows give alpha no bits, so converting into them from another type
// leaves that byte zero.
constexpr Layout kLayouts[12] = {
    {nullptr, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      {"A4R4G4B4", 2, {12, 4}, {8, 4}, {4, 4}, {0, 4}},
    {"R5G6B5", 2, {0, 0}, {11, 5}, {5, 6}, {0, 5}},    {"B5G6R5", 2, {0, 0}, {0, 5}, {5, 6}, {11, 5}},
    {"R5G5B5", 2, {0, 0}, {10, 5}, {5, 5}, {0, 5}},    {"A1R5G5B5", 2, {15, 1}, {10, 5}, {5, 5}, {0, 5}},
    {"R8G8B8", 3, {0, 0}, {16, 8}, {8, 8}, {0, 8}},    {"B8G8R8", 3, {0, 0}, {0, 8}, {8, 8}, {16, 8}},
    {"X8R8G8B8", 4, {0, 0}, {16, 8}, {8, 8}, {0, 8}},  {"X8B8G8R8", 4, {0, 0}, {0, 8}, {8, 8}, {16, 8}},
    {"A8R8G8B8", 4, {24, 8}, {16, 8}, {8, 8}, {0, 8}}, {"A8B8G8R8", 4, {24, 8}, {0, 8}, {8, 8}, {16, 8}},
};

// Null for PIXEL_UNKNOWN and for values outside the table, which callers turn into a size of 0 or
// a null name.
const Layout* LayoutOf(PixelType type) { return type >= 1 && type <= 11 ? &kLayouts[type] : nullptr; }

// Goes by the device's flag and not by the table, so a format whose type is unknown can still
// count as having alpha.
bool HasAlpha(const SupportedFormat& f) { return (f.format.dwFlags & DDPF_ALPHAPIXELS) != 0; }

// Going byte by byte needs no alignment and also serves 3-byte pixels. Bytes 34 12 (hex) give
// 0x1234. `bytes` may be at most 4, the width of the result.
std::uint32_t ReadLittle(const void* p, int bytes) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t(b[i]) << (8 * i);
  return v;
}

void WriteLittle(void* p, int bytes, std::uint32_t v) {
  auto* b = static_cast<std::uint8_t*>(p);
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Needs an exact match of masks and bit count; anything else is PIXEL_UNKNOWN. The alpha mask is
// looked at only when DDPF_ALPHAPIXELS is set, so a stray value there does not stop an opaque
// format from being recognised.
PixelType IdentifyPixelFormat(const DDPIXELFORMAT* f) {
  if (!f) return PIXEL_UNKNOWN;
  const DWORD a = f->dwRGBAlphaBitMask, r = f->dwRBitMask, g = f->dwGBitMask, b = f->dwBBitMask;
  const DWORD n = f->dwRGBBitCount;
  if (f->dwFlags & DDPF_ALPHAPIXELS) {
    if (!a && !r && !g && !b) return PIXEL_UNKNOWN;
    if (n < 16) return PIXEL_UNKNOWN;
    if (a == 0xF000) return r == 0x0F00 && g == 0x00F0 && b == 0x000F && n == 16 ? PIXEL_A4R4G4B4 : PIXEL_UNKNOWN;
    if (a == 0x8000) return r == 0x7C00 && g == 0x03E0 && b == 0x001F && n == 16 ? PIXEL_A1R5G5B5 : PIXEL_UNKNOWN;
    if (a == 0xFF000000u) {
      if (n != 32) return PIXEL_UNKNOWN;
      if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return PIXEL_A8R8G8B8;
      if (r == 0xFF && g == 0xFF00 && b == 0xFF0000) return PIXEL_A8B8G8R8;
    }
    return PIXEL_UNKNOWN;
  }
  if ((!r && !g && !b) || n < 16) return PIXEL_UNKNOWN;
  if (r == 0xF800 && g == 0x07E0 && b == 0x001F) return n == 16 ? PIXEL_R5G6B5 : PIXEL_UNKNOWN;
  if (r == 0x001F && g == 0x07E0 && b == 0xF800) return n == 16 ? PIXEL_B5G6R5 : PIXEL_UNKNOWN;
  if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) return n == 16 ? PIXEL_R5G5B5 : PIXEL_UNKNOWN;
  // 24-bit and 32-bit pixels share these masks, and only the bit count tells them apart.
  if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
    return n == 24 ? PIXEL_R8G8B8 : n == 32 ? PIXEL_X8R8G8B8 : PIXEL_UNKNOWN;
  if (r == 0xFF && g == 0xFF00 && b == 0xFF0000)
    return n == 24 ? PIXEL_B8G8R8 : n == 32 ? PIXEL_X8B8G8R8 : PIXEL_UNKNOWN;
  return PIXEL_UNKNOWN;
}

int BytesPerPixel(PixelType type) {
  const Layout* l = LayoutOf(type);
  return l ? l->bytes : 0;
}

const char* PixelTypeName(PixelType type) {
  const Layout* l = LayoutOf(type);
  return l ? l->name : nullptr;
}

// Comparisons by size are strict and exact requests return at the first hit, so among equals the
// lowest index wins.
int SelectFormat(const std::vector<SupportedFormat>& formats, std::int32_t request) {
  if (formats.empty()) return -1;
  const int count = static_cast<int>(formats.size());
  // An unrecognised format has size 0 here, which is how the size searches tell it from a usable
  // one.
  auto size = [&](int i) { return BytesPerPixel(formats[i].type); };
  // Request 0 is valid too: it finds the first format that was not recognised.
  if (request >= 0 && request <= 99) {
    for (int i = 0; i < count; ++i)
      if (formats[i].type == request) return i;
    return -1;
  }
  switch (request) {
    case REQ_LARGEST_OPAQUE:
    case REQ_LARGEST_ALPHA: {
      bool wantAlpha = request == REQ_LARGEST_ALPHA;
      int best = 0, bestSize = size(0);
      for (int i = 1; i < count; ++i)
        if (HasAlpha(formats[i]) == wantAlpha && size(i) > bestSize) {
          best = i;
          bestSize = size(i);
        }
      return bestSize == 0 ? -1 : best;
    }
    case REQ_SMALLEST_OPAQUE:
    case REQ_SMALLEST_ALPHA: {
      bool wantAlpha = request == REQ_SMALLEST_ALPHA;
      int best = 0, bestSize = size(0);
      for (int i = 1; i < count; ++i) {
        int s = size(i);
        if ((HasAlpha(formats[i]) == wantAlpha && s > 0 && s < bestSize) || (bestSize == 0 && s > 0)) {
          best = i;
          bestSize = s;
        }
      }
      return bestSize == 0 ? -1 : best;
    }
    case REQ_OPAQUE_32:
    case REQ_OPAQUE_24:
    case REQ_OPAQUE_16:
    case REQ_ALPHA_32:
    case REQ_ALPHA_16: {
      // Relies on the numbering of the requests: the alpha ones handled here start at REQ_ALPHA_32
      // (202), the opaque ones are 102 to 104.
      bool wantAlpha = request >= REQ_ALPHA_32;
      int bytes = request == REQ_OPAQUE_32 || request == REQ_ALPHA_32 ? 4 : request == REQ_OPAQUE_24 ? 3 : 2;
      for (int i = 0; i < count; ++i)
        if (HasAlpha(formats[i]) == wantAlpha && size(i) == bytes) return i;
      return -1;
    }
    default: return -1;
  }
}

// Equal types are copied as they are, which keeps even the unused byte of an X8 pixel. An unknown
// destination writes nothing and returns 0; an unknown source writes a zero pixel.
int ConvertPixel(const void* source, PixelType sourceType, void* destination, PixelType destinationType) {
  const int outBytes = BytesPerPixel(destinationType);
  if (sourceType == destinationType) {
    std::memcpy(destination, source, static_cast<size_t>(outBytes));
    return outBytes;
  }
  const Layout* from = LayoutOf(sourceType);
  const Layout* to = LayoutOf(destinationType);
  if (!to) return 0;
  const std::uint32_t in = from ? ReadLittle(source, from->bytes) : 0;
  std::uint32_t out = 0;
  const Channel Layout::*channels[4] = {&Layout::a, &Layout::r, &Layout::g, &Layout::b};
  for (auto channel : channels) {
    const Channel s = from ? from->*channel : Channel{0, 0};
    const Channel d = to->*channel;
    if (!d.bits) continue;
    // A 5-bit 31 widened to 8 bits becomes 31 * 256 / 32 = 248, not 255; an 8-bit 255 narrowed to
    // 5 bits becomes 255 * 32 / 256 = 31. A channel the source lacks becomes 0, so an opaque pixel
    // turned into A8R8G8B8 gets alpha 0.
    std::uint32_t v = s.bits ? (in >> s.shift) & ((1u << s.bits) - 1) : 0;
    // Level ratios are powers of two: scaling keeps the top bits.
    std::uint32_t w = static_cast<std::uint32_t>(std::uint64_t(v) * (1u << d.bits) / (1u << (s.bits ? s.bits : 1)));
    if (!s.bits) w = 0;
    out |= w << d.shift;
  }
  WriteLittle(destination, outBytes, out);
  return outBytes;
}

// Rows are tightly packed, with no padding between pixels, and must not overlap, because equal
// types go through memcpy.
void ConvertRow(const void* source, PixelType sourceType, void* destination, PixelType destinationType, int count) {
  const Layout* from = LayoutOf(sourceType);
  const Layout* to = LayoutOf(destinationType);
  if (!to || count <= 0) return;
  const int inBytes = from ? from->bytes : 0;
  const int outBytes = to->bytes;
  if (sourceType == destinationType) {
    std::memcpy(destination, source, static_cast<size_t>(count) * static_cast<size_t>(outBytes));
    return;
  }
  // Per channel: the source bits kept, then moved to their place. Level
  // ratios are powers of two, so v * k / m is a shift either way.
  struct Move {
    int from;
    std::uint32_t mask;
    int down;  // bits dropped when narrowing
    int up;    // zero bits added when widening
    int to;
  };
  Move moves[4];
  int moveCount = 0;
  const Channel Layout::*channels[4] = {&Layout::a, &Layout::r, &Layout::g, &Layout::b};
  for (auto channel : channels) {
    const Channel s = from ? from->*channel : Channel{0, 0};
    const Channel d = to->*channel;
    if (!d.bits || !s.bits) continue;  // absent on either side: zero
    // At most one of the two shifts is non-zero. Red from R5G6B5 to A8R8G8B8 has from 11, mask 31,
    // down 0, up 3, to 16, so a full 31 becomes 248 and lands as 0xF80000.
    moves[moveCount++] = Move{s.shift, (1u << s.bits) - 1, s.bits > d.bits ? s.bits - d.bits : 0,
                              d.bits > s.bits ? d.bits - s.bits : 0, d.shift};
  }
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(destination);
  for (int i = 0; i < count; ++i, in += inBytes, out += outBytes) {
    // With an unknown source there are no moves and `in` stays put, so the source is not read and
    // each output pixel is zero.
    const std::uint32_t v = inBytes ? ReadLittle(in, inBytes) : 0;
    std::uint32_t w = 0;
    for (int c = 0; c < moveCount; ++c)
      w |= ((((v >> moves[c].from) & moves[c].mask) >> moves[c].down) << moves[c].up) << moves[c].to;
    WriteLittle(out, outBytes, w);
  }
}
