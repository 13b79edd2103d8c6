// What the exit creatures share: their square and frame, the smoky aura
// behind them, the fade to nothing at the square's edges, the finishing into
// the pack's format, and brushwork and glowing eyes for the pictures painted
// in the same manner.
#pragma once

#include <cstdint>

#include "paint/Relief.h"
#include "paint/Strokes.h"
#include "pictures/Common.h"

namespace artgen::exitart {

using paint::Vec3;

// The creatures grow to 768 units (about 1080 pixels at 1080p): made at
// 1024 square, stored compressed so the pack stays small.
constexpr int kSize = 1024;
inline Frame SquareFrame() { return Frame::Of(kSize, kSize, -1, -1, 1, 1); }

// Swirling smoke behind the creature in its colours, densest at the centre:
// alpha well below 1 so the scene shows through as it fades in.
Canvas Aura(Rgba inner, Rgba outer, std::uint32_t seed, float density = 0.85f);

// A dark soft halo of the coverage under the creature: it stands off its aura.
void DropShadow(Canvas& c, const Mask& cover, float radius, float opacity);

// Fine detail noise in [0, 1] down to a couple of pixels: the tooth of the
// paint, never upscaled.
float Detail(float x, float y, std::uint32_t seed, float scale = 6);

// Brushwork in [-1, 1]: noise drawn out along strokes whose direction wanders
// over the picture, so flat areas read as painted rather than sprayed.
float Brushwork(float x, float y, std::uint32_t seed);

// An albedo worked over by the brush: lighter and darker strokes, and
// patches drifting warmer or cooler, by amount (0.1 is a light touch).
Rgba Painted(const Rgba& base, float x, float y, std::uint32_t seed, float amount = 0.1f);

// Glowing eyes with an iris: a hot centre over a deeper rim, the halo around.
// centres are the irises' centres and radius their size (frame units); the
// halo's blur scales with the picture's resolution.
void GlowingEyes(Canvas& c, const Frame& f, const Mask& eyes, const std::vector<Vec2>& centres, float radius, Rgba halo,
                 Rgba hot, Rgba rim, float bloom);

// Each creature fills its square and fades to nothing at the edges (it grows
// from the centre of the screen).
void FadeEdges(Canvas& c);

// Made to read through the red veil of the exit: darks deeper, lights
// brighter, and an ink line round the solid figure. Before FadeEdges.
void ForTheVeil(Canvas& c);

// Grain against banding, then the pack's format.
Bytes Finish(Canvas& c, std::uint32_t seed);

inline int Index(float pixel, int n) {
  int v = static_cast<int>(pixel + 0.5f);
  return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

}  // namespace artgen::exitart
