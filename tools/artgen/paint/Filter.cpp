/*
 * Blurs by running a box average three times along rows and columns, in place. One plane routine
 * serves masks and canvases, treating the data as interleaved floats and stepping by a stride.
 * Canvas colours are multiplied by alpha before and divided after.
 */
#include "paint/Filter.h"

#include <algorithm>
#include <cmath>

namespace artgen::paint {
namespace {

// One box pass of half-width r along a line of n values with the given stride.
void BoxLine(float* data, int n, int stride, int r, bool wrap, std::vector<float>& tmp) {
  if (r <= 0 || n <= 1) return;
  tmp.resize(n);
  // The line is copied first because the results overwrite the values that the sliding window
  // still has to subtract.
  for (int i = 0; i < n; ++i) tmp[i] = data[static_cast<size_t>(i) * stride];
  auto get = [&](int i) {
    if (wrap) {
      i %= n;
      if (i < 0) i += n;
    } else {
      i = std::clamp(i, 0, n - 1);
    }
    return tmp[i];
  };
  float sum = 0;
  for (int k = -r; k <= r; ++k) sum += get(k);
  float inv = 1.0f / (2 * r + 1);
  for (int i = 0; i < n; ++i) {
    data[static_cast<size_t>(i) * stride] = sum * inv;
    // Moves the window one step: the value entering on the right is added, the one leaving on the
    // left removed.
    sum += get(i + r + 1) - get(i - r);
  }
}

void BlurPlane(float* data, int w, int h, int channels, float radius, bool wrap) {
  // Three passes of width w_box give a variance of radius²: w_box ≈ sqrt(4 r² + 1).
  int r = std::max(0, static_cast<int>(std::lround((std::sqrt(4 * radius * radius + 1) - 1) / 2)));
  if (r == 0) return;
  std::vector<float> tmp;
  for (int pass = 0; pass < 3; ++pass)
    for (int c = 0; c < channels; ++c) {
      for (int y = 0; y < h; ++y) BoxLine(data + static_cast<size_t>(y) * w * channels + c, w, channels, r, wrap, tmp);
      for (int x = 0; x < w; ++x) BoxLine(data + static_cast<size_t>(x) * channels + c, h, w * channels, r, wrap, tmp);
    }
}

}  // namespace

void Blur(Mask& m, float radius, bool wrap) { BlurPlane(m.Data().data(), m.Width(), m.Height(), 1, radius, wrap); }

void Blur(Canvas& c, float radius, bool wrap) {
  auto& px = c.Data();
  for (auto& p : px) {
    p.r *= p.a;
    p.g *= p.a;
    p.b *= p.a;
  }
  // Relies on Rgba being exactly four floats in a row; another field would break the stride.
  BlurPlane(reinterpret_cast<float*>(px.data()), c.Width(), c.Height(), 4, radius, wrap);
  for (auto& p : px) {
    if (p.a > 1e-6f) {
      p.r /= p.a;
      p.g /= p.a;
      p.b /= p.a;
    }
  }
}

Mask Glow(const Mask& m, float radius) {
  Mask g = m;
  Blur(g, radius);
  return g;
}

}  // namespace artgen::paint
