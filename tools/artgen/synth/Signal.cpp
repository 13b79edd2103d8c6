/*
 * Provides the basic edits on sample buffers: turning times into positions, making silence, adding
 * one signal to another and changing gain. Mixing goes sample by sample with no rate conversion,
 * so both signals need the same rate.
 */
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace synth {

std::size_t Signal::At(double seconds) const {
  if (seconds <= 0.0) return 0;
  // Rounding matters because products can land just short: 0.29 s at 100 Hz computes as 28.999...,
  // which truncation would make 28.
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

Signal Silence(int rate, double seconds) {
  return Signal(rate, static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * rate)));
}

void MixAt(Signal& dst, const Signal& src, double atSeconds, double gain) {
  const std::size_t start = dst.At(atSeconds);
  if (dst.size() < start + src.size()) dst.data.resize(start + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i) dst.data[start + i] += static_cast<float>(src.data[i] * gain);
}

void MixWrapped(Signal& dst, const Signal& src, double atSeconds, double gain) {
  if (dst.size() == 0) return;
  // A start of 2.5 s in a 2 s loop lands at 0.5 s. A source longer than dst laps round and adds
  // onto itself.
  std::size_t pos = dst.At(atSeconds) % dst.size();
  for (std::size_t i = 0; i < src.size(); ++i) {
    dst.data[pos] += static_cast<float>(src.data[i] * gain);
    if (++pos == dst.size()) pos = 0;
  }
}

void Scale(Signal& s, double gain) {
  for (float& v : s.data) v = static_cast<float>(v * gain);
}

void Fade(Signal& s, double inSeconds, double outSeconds) {
  const std::size_t n = s.size();
  const std::size_t in = std::min(n, s.At(inSeconds));
  const std::size_t out = std::min(n, s.At(outSeconds));
  for (std::size_t i = 0; i < in; ++i) s.data[i] *= static_cast<float>(i) / in;
  for (std::size_t i = 0; i < out; ++i) s.data[n - 1 - i] *= static_cast<float>(i) / out;
}

}  // namespace synth
