/*
 * Samples, composites and resizes straight-alpha pictures. Wherever colours are averaged they are
 * first weighted by alpha and divided by the total afterwards, so the colour hidden in clear
 * pixels does not leak into visible ones. The layering methods walk mask and canvas by one flat
 * index, so both must have the same size.
 */
#include "paint/Canvas.h"

#include <cmath>

namespace artgen::paint {
namespace {

inline int WrapIndex(int v, int n) {
  // The remainder takes the sign of v: for n = 8, -1 gives -1 and must become 7.
  int m = v % n;
  return m < 0 ? m + n : m;
}
inline int ClampIndex(int v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

}  // namespace

float Mask::Sample(float px, float py, bool wrap) const {
  // Floor, not a plain cast, keeps the fraction in 0..1 left of the first centre: -0.25 gives cell
  // -1 and fraction 0.75.
  float fx = std::floor(px), fy = std::floor(py);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  float tx = px - fx, ty = py - fy;
  auto idx = [&](int v, int n) { return wrap ? WrapIndex(v, n) : ClampIndex(v, n); };
  int xa = idx(x0, w_), xb = idx(x0 + 1, w_), ya = idx(y0, h_), yb = idx(y0 + 1, h_);
  float a = At(xa, ya), b = At(xb, ya), c = At(xa, yb), d = At(xb, yb);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

Rgba Canvas::Sample(float px, float py, bool wrap) const {
  float fx = std::floor(px), fy = std::floor(py);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  float tx = px - fx, ty = py - fy;
  auto idx = [&](int v, int n) { return wrap ? WrapIndex(v, n) : ClampIndex(v, n); };
  int xs[2] = {idx(x0, w_), idx(x0 + 1, w_)};
  int ys[2] = {idx(y0, h_), idx(y0 + 1, h_)};
  float wts[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
  Rgba out{0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Bit 0 of k picks the column and bit 1 the row, matching the order of wts.
    const Rgba& p = At(xs[k & 1], ys[k >> 1]);
    float w = wts[k] * p.a;
    out.r += p.r * w;
    out.g += p.g * w;
    out.b += p.b * w;
    out.a += wts[k] * p.a;
  }
  // Halfway between opaque red and a clear pixel the sums are r 0.5 and a 0.5, so the result is
  // full red at half alpha. Near zero alpha the division is skipped.
  if (out.a > 1e-6f) {
    out.r /= out.a;
    out.g /= out.a;
    out.b /= out.a;
  }
  return out;
}

void Canvas::Paint(const Mask& m, const Rgba& colour, float opacity) {
  for (size_t i = 0; i < px_.size(); ++i) {
    float c = m.Data()[i] * opacity;
    if (c <= 0) continue;
    Rgba s = colour;
    s.a *= c;
    // The qualifier is needed: the member Over hides the free function of that name.
    px_[i] = paint::Over(s, px_[i]);
  }
}

void Canvas::AddLight(const Mask& m, const Rgba& colour, float gain) {
  for (size_t i = 0; i < px_.size(); ++i) {
    float k = m.Data()[i] * gain;
    // Tests for zero rather than for a positive value, so a negative gain darkens. Alpha stays as
    // it is and nothing is clamped, so channels may pass 1.
    if (k == 0) continue;
    px_[i].r += colour.r * k;
    px_[i].g += colour.g * k;
    px_[i].b += colour.b * k;
  }
}

void Canvas::Over(const Canvas& top, float opacity) {
  for (size_t i = 0; i < px_.size(); ++i) {
    Rgba s = top.px_[i];
    s.a *= opacity;
    if (s.a <= 0) continue;
    px_[i] = paint::Over(s, px_[i]);
  }
}

Mask Canvas::Alpha() const {
  Mask m(w_, h_);
  for (size_t i = 0; i < px_.size(); ++i) m.Data()[i] = px_[i].a;
  return m;
}

void Canvas::SetAlpha(const Mask& m) {
  for (size_t i = 0; i < px_.size(); ++i) px_[i].a = m.Data()[i];
}

Canvas Resize(const Canvas& src, int w, int h) {
  Canvas out(w, h);
  float sx = static_cast<float>(src.Width()) / w, sy = static_cast<float>(src.Height()) / h;
  // Bilinear only when neither axis shrinks; if just one does, the box path handles both.
  if (sx <= 1 && sy <= 1) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.At(i, j) = src.Sample((i + 0.5f) * sx - 0.5f, (j + 0.5f) * sy - 0.5f);
    return out;
  }
  // Shrinking: average every source pixel that falls into the target pixel.
  for (int j = 0; j < h; ++j) {
    // At least one source row is taken even where this axis grows. Shrinking 10 to 4 gives the
    // spans 0-2, 2-5, 5-7 and 7-10: whole pixels, no gaps or overlaps.
    int y0 = static_cast<int>(j * sy), y1 = std::max(y0 + 1, static_cast<int>((j + 1) * sy));
    for (int i = 0; i < w; ++i) {
      int x0 = static_cast<int>(i * sx), x1 = std::max(x0 + 1, static_cast<int>((i + 1) * sx));
      Rgba acc{0, 0, 0, 0};
      int n = 0;
      for (int y = y0; y < y1 && y < src.Height(); ++y)
        for (int x = x0; x < x1 && x < src.Width(); ++x) {
          const Rgba& p = src.At(x, y);
          acc.r += p.r * p.a;
          acc.g += p.g * p.a;
          acc.b += p.b * p.a;
          acc.a += p.a;
          ++n;
        }
      if (acc.a > 1e-6f) {
        acc.r /= acc.a;
        acc.g /= acc.a;
        acc.b /= acc.a;
      }
      acc.a /= std::max(n, 1);
      out.At(i, j) = acc;
    }
  }
  return out;
}

}  // namespace artgen::paint
