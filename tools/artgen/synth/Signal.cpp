/*
 * Converts times to sample positions, then adds, scales, pans and fades sample buffers in place.
 * The stereo versions hand each channel to the mono ones, so the arithmetic lives there once.
 * Mixing adds sample for sample without resampling, so source and destination must share a rate.
 */
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace synth {

std::size_t Signal::At(double seconds) const {
  if (seconds <= 0.0) return 0;
  // Rounds to the nearest sample, so a product landing just under a whole number does not lose
  // one.
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

Signal Silence(int rate, double seconds) {
  return Signal(rate, static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * rate)));
}

void Stereo::Even() {
  const std::size_t n = size();
  left.data.resize(n, 0.0f);
  right.data.resize(n, 0.0f);
}

Stereo StereoSilence(int rate, double seconds) {
  Stereo s;
  s.left = s.right = Silence(rate, seconds);
  return s;
}

Stereo Centred(const Signal& s) {
  Stereo out;
  out.left = out.right = s;
  return out;
}

namespace {

// Equal-power gains of a pan position.
void PanGains(double pan, double gain, double* left, double* right) {
  // Maps -1..1 onto 0 to a quarter turn, where the squared gains sum to gain squared: pan 0 gives
  // about 0.707 on each side.
  const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * M_PI / 4.0;
  *left = gain * std::cos(angle);
  *right = gain * std::sin(angle);
}

}  // namespace

void MixAt(Stereo& dst, const Signal& src, double atSeconds, double gain, double pan) {
  double l, r;
  PanGains(pan, gain, &l, &r);
  MixAt(dst.left, src, atSeconds, l);
  MixAt(dst.right, src, atSeconds, r);
}

void MixWrapped(Stereo& dst, const Signal& src, double atSeconds, double gain, double pan) {
  double l, r;
  PanGains(pan, gain, &l, &r);
  MixWrapped(dst.left, src, atSeconds, l);
  MixWrapped(dst.right, src, atSeconds, r);
}

void MixAt(Stereo& dst, const Stereo& src, double atSeconds, double gain) {
  MixAt(dst.left, src.left, atSeconds, gain);
  MixAt(dst.right, src.right, atSeconds, gain);
}

void MixAt(Signal& dst, const Signal& src, double atSeconds, double gain) {
  const std::size_t start = dst.At(atSeconds);
  if (dst.size() < start + src.size()) dst.data.resize(start + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i) dst.data[start + i] += static_cast<float>(src.data[i] * gain);
}

void MixWrapped(Signal& dst, const Signal& src, double atSeconds, double gain) {
  if (dst.size() == 0) return;
  // In a 10-sample loop, 5 samples starting at 8 land on 8, 9, 0, 1, 2; a longer source laps round
  // and stacks up.
  std::size_t pos = dst.At(atSeconds) % dst.size();
  for (std::size_t i = 0; i < src.size(); ++i) {
    dst.data[pos] += static_cast<float>(src.data[i] * gain);
    if (++pos == dst.size()) pos = 0;
  }
}

void Scale(Signal& s, double gain) {
  for (float& v : s.data) v = static_cast<float>(v * gain);
}

void Saturate(Signal& s, double level) {
  // Dividing by drive again leaves quiet samples nearly unchanged and bounds the output at level /
  // 0.9, about 0.56 for level 0.5.
  const double drive = 0.9 / std::max(level, 1e-6);
  for (float& x : s.data) x = static_cast<float>(std::tanh(drive * x) / drive);
}

void Scale(Stereo& s, double gain) {
  Scale(s.left, gain);
  Scale(s.right, gain);
}

void Fade(Stereo& s, double inSeconds, double outSeconds) {
  // Fade-outs count back from each channel's end, so the lengths must match first.
  s.Even();
  Fade(s.left, inSeconds, outSeconds);
  Fade(s.right, inSeconds, outSeconds);
}

void Fade(Signal& s, double inSeconds, double outSeconds) {
  const std::size_t n = s.size();
  const std::size_t in = std::min(n, s.At(inSeconds));
  const std::size_t out = std::min(n, s.At(outSeconds));
  // A length of 4 gives 0, 0.25, 0.5, 0.75; where the two fades overlap, their gains multiply.
  for (std::size_t i = 0; i < in; ++i) s.data[i] *= static_cast<float>(i) / in;
  for (std::size_t i = 0; i < out; ++i) s.data[n - 1 - i] *= static_cast<float>(i) / out;
}

}  // namespace synth
