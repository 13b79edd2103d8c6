// Mono float signals, stereo pairs of them, and the small operations every
// sound is built from.
// Samples are nominally in -1..1; nothing clips until the final encode.
#pragma once

#include <cstddef>
#include <vector>

namespace synth {

struct Signal {
  int rate = 22050;
  std::vector<float> data;

  Signal() = default;
  Signal(int sampleRate, std::size_t length) : rate(sampleRate), data(length, 0.0f) {}

  std::size_t size() const { return data.size(); }
  double Duration() const { return static_cast<double>(data.size()) / rate; }
  std::size_t At(double seconds) const;  // sample index for a time, clamped at 0
  float& operator[](std::size_t i) { return data[i]; }
  float operator[](std::size_t i) const { return data[i]; }
};

Signal Silence(int rate, double seconds);

// Two channels of one sound at one rate. Mixing may leave one longer than the
// other for a while; Even pads the shorter with silence.
struct Stereo {
  Signal left, right;

  Stereo() = default;
  Stereo(int rate, std::size_t length) : left(rate, length), right(rate, length) {}
  int Rate() const { return left.rate; }
  std::size_t size() const { return left.size() > right.size() ? left.size() : right.size(); }
  double Duration() const { return static_cast<double>(size()) / Rate(); }
  void Even();
};

Stereo StereoSilence(int rate, double seconds);
// The same sound on both channels.
Stereo Centred(const Signal& s);

// Adds src into dst starting at the given time, growing dst when src runs past its end.
void MixAt(Signal& dst, const Signal& src, double atSeconds, double gain = 1.0);
// Adds src into dst at a time, wrapping anything past the end round to the start:
// events placed this way never break a loop's seam.
void MixWrapped(Signal& dst, const Signal& src, double atSeconds, double gain = 1.0);
void Scale(Signal& s, double gain);
void Scale(Stereo& s, double gain);
// A mono source placed in the field: pan -1 is hard left, 0 the middle, 1 hard
// right, with equal power across it (the middle is 3 dB down on each side).
void MixAt(Stereo& dst, const Signal& src, double atSeconds, double gain, double pan);
void MixWrapped(Stereo& dst, const Signal& src, double atSeconds, double gain, double pan);
void MixAt(Stereo& dst, const Stereo& src, double atSeconds, double gain = 1.0);
// Linear fades at both ends, in seconds (0 leaves that end alone).
void Fade(Signal& s, double inSeconds, double outSeconds);
void Fade(Stereo& s, double inSeconds, double outSeconds);
// Soft saturation scaled so a sample at `level` is squeezed about 1 dB: the
// strained edge of a harsh voice, and fewer lone spikes for the limiter.
void Saturate(Signal& s, double level);
// Multiplies sample i by f(t) with t in seconds.
template <typename F>
void Shape(Signal& s, F f) {
  for (std::size_t i = 0; i < s.size(); ++i)
    s.data[i] = static_cast<float>(s.data[i] * f(static_cast<double>(i) / s.rate));
}

}  // namespace synth
