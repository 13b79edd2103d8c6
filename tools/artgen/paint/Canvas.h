// The painting surfaces: Canvas (RGBA floats) and Mask (one float channel:
// coverage, density, light), with a Frame that maps pixels to the coordinates a
// painter thinks in (layout units of a scene, or 0..1 of a texture).
#pragma once

#include <algorithm>
#include <vector>

#include "paint/Color.h"

namespace artgen::paint {

// Pixel (i, j) has its centre at (x0 + (i + 0.5) * sx, y0 + (j + 0.5) * sy).
struct Frame {
  float x0 = 0, y0 = 0, sx = 1, sy = 1;
  // A w × h picture covering the rectangle left..right × top..bottom.
  static Frame Of(int w, int h, float left, float top, float right, float bottom) {
    return {left, top, (right - left) / w, (bottom - top) / h};
  }
  float X(int i) const { return x0 + (i + 0.5f) * sx; }
  float Y(int j) const { return y0 + (j + 0.5f) * sy; }
  float PixelX(float x) const { return (x - x0) / sx - 0.5f; }
  float PixelY(float y) const { return (y - y0) / sy - 0.5f; }
  float Pixel() const { return sx > sy ? sx : sy; }  // one pixel in painter units
  // The pixel column or row nearest to x or y, kept inside a w-wide or h-high picture.
  int Column(float x, int w) const { return std::clamp(static_cast<int>(PixelX(x) + 0.5f), 0, w - 1); }
  int Row(float y, int h) const { return std::clamp(static_cast<int>(PixelY(y) + 0.5f), 0, h - 1); }
};

class Mask {
 public:
  Mask() = default;
  Mask(int w, int h, float fill = 0) : w_(w), h_(h), v_(static_cast<size_t>(w) * h, fill) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  float& At(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }
  float At(int x, int y) const { return v_[static_cast<size_t>(y) * w_ + x]; }
  // Bilinear sample at a pixel position (pixel centres at integers), edges clamped or wrapped.
  float Sample(float px, float py, bool wrap = false) const;
  std::vector<float>& Data() { return v_; }
  const std::vector<float>& Data() const { return v_; }

  template <class F>
  void Shade(const Frame& f, F fn) {
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) At(i, j) = fn(f.X(i), f.Y(j));
  }

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> v_;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  const Rgba& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  Rgba Sample(float px, float py, bool wrap = false) const;  // bilinear, premultiplied internally
  std::vector<Rgba>& Data() { return px_; }
  const std::vector<Rgba>& Data() const { return px_; }

  // fn(x, y, pixel&) for every pixel, x and y in frame coordinates.
  template <class F>
  void Shade(const Frame& f, F fn) {
    for (int j = 0; j < h_; ++j) {
      float y = f.Y(j);
      for (int i = 0; i < w_; ++i) fn(f.X(i), y, At(i, j));
    }
  }
  // Lays colour over the canvas with the mask as coverage (times opacity).
  void Paint(const Mask& m, const Rgba& colour, float opacity = 1);
  // Same with a colour per pixel: fn(x, y) in frame coordinates.
  template <class F>
  void PaintFn(const Mask& m, const Frame& f, F fn, float opacity = 1) {
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) {
        float c = m.At(i, j) * opacity;
        if (c <= 0) continue;
        Rgba s = fn(f.X(i), f.Y(j));
        s.a *= c;
        At(i, j) = paint::Over(s, At(i, j));
      }
  }
  // Adds light: colour × mask × gain onto the colour channels.
  void AddLight(const Mask& m, const Rgba& colour, float gain = 1);
  // Lays another canvas of the same size over this one.
  void Over(const Canvas& top, float opacity = 1);
  Mask Alpha() const;
  void SetAlpha(const Mask& m);

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgba> px_;
};

// Resampling: a box-filtered shrink (or bilinear stretch) to w × h.
Canvas Resize(const Canvas& src, int w, int h);

}  // namespace artgen::paint
