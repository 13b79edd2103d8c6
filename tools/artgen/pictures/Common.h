// What the pictures share: the night palette, moonlit shading of silhouettes,
// skies, and the finishing of a painted canvas into the pack's formats.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "encode/Dds.h"
#include "encode/Jpeg.h"
#include "paint/Canvas.h"
#include "paint/Filter.h"
#include "paint/Grade.h"
#include "paint/Noise.h"
#include "paint/Random.h"
#include "paint/Shapes.h"
#include "scenes/StandingLayers.h"

namespace artgen {

using paint::Add;
using paint::Canvas;
using paint::Clamp01;
using paint::Frame;
using paint::Hex;
using paint::Mask;
using paint::Mix;
using paint::Mul;
using paint::Rgba;
using paint::Scale;
using paint::Smooth;
using paint::Vec2;
using paint::WithAlpha;

namespace palette {
const Rgba kSkyTop = paint::Hex(0x070818);
const Rgba kSkyMid = paint::Hex(0x161a3e);
const Rgba kSkyLow = paint::Hex(0x34406e);
const Rgba kHaze = paint::Hex(0x5a6796);
const Rgba kMoon = paint::Hex(0xf2f0dc);
const Rgba kMoonGlow = paint::Hex(0x9fb2e8);
const Rgba kRim = paint::Hex(0xa9bdf2);
const Rgba kStone = paint::Hex(0x4d5270);
const Rgba kStoneDark = paint::Hex(0x1f2238);
const Rgba kBark = paint::Hex(0x1a1622);
const Rgba kGrass = paint::Hex(0x16243a);
const Rgba kEarth = paint::Hex(0x1c1a2c);
const Rgba kWarm = paint::Hex(0xffb347);
const Rgba kFire = paint::Hex(0xff7a1e);
const Rgba kEmber = paint::Hex(0xc2360c);
}  // namespace palette

// Light from the moon on the edges of a shape: where the shape ends towards
// the light. dx, dy point from the shape to the moon, in pixels; width is how
// deep the rim reaches.
Mask RimLight(const Mask& shape, float dx, float dy, float width);

// Stone, bark or earth: base colour broken by two scales of noise (x, y in
// the frame's units; scale = feature size in those units).
Rgba Textured(const Rgba& base, float x, float y, float scale, std::uint32_t seed, float amount = 0.35f);

// A mask of a painter function: fn(x, y) -> coverage, evaluated at every pixel.
template <class F>
Mask MaskOf(int w, int h, const Frame& f, F fn) {
  Mask m(w, h);
  m.Shade(f, fn);
  return m;
}

// Paints a piece of a big picture on its own: fn(Canvas& piece, const Frame&
// pieceFrame) paints a canvas covering left..right x top..bottom (frame
// units), pixel for pixel aligned with c, which is then laid over c. Costly
// work (relief, occlusion) then covers the piece, not the whole picture.
template <class F>
void PaintLocal(Canvas& c, const Frame& f, float left, float top, float right, float bottom, F fn) {
  int i0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelX(left), f.PixelX(right)))) - 2);
  int i1 = std::min(c.Width() - 1, static_cast<int>(std::ceil(std::max(f.PixelX(left), f.PixelX(right)))) + 2);
  int j0 = std::max(0, static_cast<int>(std::floor(std::min(f.PixelY(top), f.PixelY(bottom)))) - 2);
  int j1 = std::min(c.Height() - 1, static_cast<int>(std::ceil(std::max(f.PixelY(top), f.PixelY(bottom)))) + 2);
  if (i1 < i0 || j1 < j0) return;
  Canvas piece(i1 - i0 + 1, j1 - j0 + 1);
  fn(piece, Frame{f.x0 + i0 * f.sx, f.y0 + j0 * f.sy, f.sx, f.sy});
  for (int j = 0; j < piece.Height(); ++j)
    for (int i = 0; i < piece.Width(); ++i) {
      Rgba& d = c.At(i0 + i, j0 + j);
      d = paint::Over(piece.At(i, j), d);
    }
}

// The finish of a background: a vignette round the 4:3 stage (strength at its
// far corners, from `inner` of the way out) and a fine grain, both fixed to the
// stage's pixels so any extent of the painting gets the same finish there.
void FinishStage(Canvas& c, const Frame& f, float strength, float inner, std::uint32_t seed);

// A w x h picture over the rectangle where the program sets a standing layer.
inline Frame StandingFrame(int w, int h, const standing::Rect& r) {
  return Frame::Of(w, h, r.left, r.top, r.right, r.bottom);
}

// Pixels per layout unit on a 1920-pixel-wide display: sprites are painted at
// least this sharp.
constexpr float kFullHdScale = 1920.0f / 1024.0f;

// A solid shape lit by the moon: base colour broken by noise at texScale
// (layout units), darker towards the bottom of the shape's box, with a rim of
// rimGain on the side towards (lx, ly).
void PaintSolid(Canvas& c, const Frame& f, const Mask& shape, Rgba base, float texScale, std::uint32_t seed, float lx,
                float ly, float rimGain, float rimWidth = 2.0f);

// A storm sky from zenith down to horizonY (layout y): the moon with its glow
// veiled by heavy, soft-edged cloud banks lit from the moon's side, stars
// only in the gaps.
void PaintNightSky(Canvas& c, const Frame& f, float moonX, float moonY, float moonR, float horizonY,
                   std::uint32_t seed);

// The storm's cloud cover at a layout point: colour and how much it hides.
struct StormCloud {
  Rgba colour;
  float cover;
};
StormCloud StormSky(float x, float y, float moonX, float moonY, float horizonY, std::uint32_t seed);

// Stars: a sparse field of small soft points, brighter ones rarer.
float Stars(float x, float y, float density, std::uint32_t seed);

}  // namespace artgen
