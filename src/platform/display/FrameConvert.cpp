/*
 * Turns a frame of either pixel layout into 32-bit pixels without row padding, reusing the
 * caller's vector.
 */
#include "platform/display/FrameConvert.h"

namespace dm::display {

void ConvertToXrgb(const FrameView& frame, std::vector<std::uint32_t>* out) {
  out->resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    // Source rows are pitchBytes apart, which may exceed the pixels' own bytes, while output rows
    // follow each other directly.
    const auto* row = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<size_t>(y) * frame.pitchBytes;
    std::uint32_t* dst = out->data() + static_cast<size_t>(y) * frame.width;
    if (frame.layout == PixelLayout::X8R8G8B8) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(row);
      for (int x = 0; x < frame.width; ++x) dst[x] = src[x] | 0xFF000000u;
    } else {
      const auto* src = reinterpret_cast<const std::uint16_t*>(row);
      for (int x = 0; x < frame.width; ++x) {
        std::uint32_t v = src[x];
        std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Replicate the high bits so full intensity maps to 255.
        r = (r << 3) | (r >> 2);
        // Green has six bits, so its top two fill the gap: 32 becomes 128 | 2 = 130, and 63
        // becomes 255.
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
  }
}

}  // namespace dm::display
