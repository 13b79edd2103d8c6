/*
 * Blends source pixels into a destination by a pair of blend factors. BlendSpanX8 sends the pairs
 * KernelBlendOf recognises to the kernel table and works out the others pixel by pixel with
 * BlendPixel, which gets its per-channel weights from Factor.
 */
#include "platform/raster/Blending.h"

namespace dm::raster {
namespace {

// The blend factor for each channel, as A8R8G8B8 of 0..255 weights.
inline std::uint32_t Factor(BlendFactor f, std::uint32_t src, std::uint32_t dest) {
  auto splat = [](std::uint32_t a) { return (a << 24) | (a << 16) | (a << 8) | a; };
  switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 0xFFFFFFFFu;
    case BlendFactor::SrcColor: return src;
    // Inverting the bits gives 255 minus each channel with no borrow between them: 64 becomes 191.
    case BlendFactor::InvSrcColor: return ~src;
    case BlendFactor::SrcAlpha: return splat(src >> 24);
    case BlendFactor::InvSrcAlpha: return splat(255 - (src >> 24));
    case BlendFactor::DestAlpha: return splat(dest >> 24);
    case BlendFactor::InvDestAlpha: return splat(255 - (dest >> 24));
    case BlendFactor::DestColor: return dest;
    case BlendFactor::InvDestColor: return ~dest;
  }
  return 0;
}

}  // namespace

std::uint32_t BlendPixel(BlendFactor srcFactor, BlendFactor destFactor, std::uint32_t src, std::uint32_t dest) {
  std::uint32_t fs = Factor(srcFactor, src, dest), fd = Factor(destFactor, src, dest);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Each product is rounded by itself. Source 200 at alpha 128 over dest 100, with SrcAlpha and
    // InvSrcAlpha, gives 100 + 50 = 150.
    std::uint32_t v =
        Mul255(Channel(src, shift), Channel(fs, shift)) + Mul255(Channel(dest, shift), Channel(fd, shift));
    // The sum can reach 510; unclamped, it would spill into the next channel.
    out |= (v > 255 ? 255 : v) << shift;
  }
  return out;
}

// On false *blend is left unset, so callers must test the result before reading it.
bool KernelBlendOf(BlendFactor sf, BlendFactor df, SpanBlend* blend) {
  using F = BlendFactor;
  if (sf == F::SrcAlpha && df == F::InvSrcAlpha) {
    *blend = SpanBlend::Alpha;
  } else if (sf == F::One && df == F::One) {
    *blend = SpanBlend::Add;
  } else if (sf == F::SrcAlpha && df == F::One) {
    *blend = SpanBlend::AddByAlpha;
  } else if (sf == F::DestColor && df == F::One) {
    *blend = SpanBlend::Brighten;
  } else {
    return false;
  }
  return true;
}

void BlendSpanX8(const Kernels& k, BlendFactor sf, BlendFactor df, const std::uint32_t* src, std::uint32_t* dst,
                 const std::uint8_t* mask, int n) {
  SpanBlend blend;
  if (KernelBlendOf(sf, df, &blend)) {
    switch (blend) {
      case SpanBlend::Alpha: return k.blendAlpha(src, dst, mask, n);
      case SpanBlend::Add: return k.blendAdd(src, dst, mask, n);
      case SpanBlend::AddByAlpha: return k.blendAddByAlpha(src, dst, mask, n);
      case SpanBlend::Brighten: return k.blendBrighten(src, dst, mask, n);
      // KernelBlendOf does not yield Replace; the case would fall through to the general loop.
      case SpanBlend::Replace: break;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (mask && !mask[i]) continue;
    // The destination's unused byte is read as alpha 255, so DestAlpha weighs as One and
    // InvDestAlpha as Zero.
    dst[i] = BlendPixel(sf, df, src[i], dst[i] | 0xFF000000u) | 0xFF000000u;
  }
}

}  // namespace dm::raster
