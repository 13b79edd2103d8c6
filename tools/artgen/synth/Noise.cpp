#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace synth {

Signal WhiteNoise(int rate, double seconds, Rng& rng) {
  Signal s = Silence(rate, seconds);
  for (float& v : s.data) v = static_cast<float>(rng.Bipolar());
  return s;
}

Signal PinkNoise(int rate, double seconds, Rng& rng) {
  // Sum of first-order sections fitted to a -3 dB/octave slope across the audio band.
  Signal s = Silence(rate, seconds);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  for (float& v : s.data) {
    const double w = rng.Bipolar();
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    v = static_cast<float>((b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.2);
    b6 = w * 0.115926;
  }
  return s;
}

Signal BrownNoise(int rate, double seconds, Rng& rng) {
  Signal s = Silence(rate, seconds);
  double y = 0;
  for (float& v : s.data) {
    y = y * 0.998 + rng.Bipolar() * 0.06;  // leaky, so it never drifts off
    v = static_cast<float>(y);
  }
  return s;
}

namespace {

double HashedPoint(std::uint64_t seed, long k) {
  Rng rng(seed * 0x100000001B3ull + static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull);
  return rng.Bipolar();
}

// Catmull-Rom through the points either side of x, point k given by point(k).
template <typename P>
double Spline(double x, P point) {
  const long k = static_cast<long>(std::floor(x));
  const double f = x - k;
  const double p0 = point(k - 1), p1 = point(k), p2 = point(k + 1), p3 = point(k + 2);
  return 0.5 * ((2 * p1) + (-p0 + p2) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f +
                (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f);
}

}  // namespace

double SmoothRandom::operator()(double t) const {
  return Spline(t * rate_, [&](long k) { return HashedPoint(seed_, k); });
}

LoopedRandom::LoopedRandom(double changesPerSecond, double loopSeconds, std::uint64_t seed)
    : seed_(seed),
      points_(std::max(4L, std::lround(changesPerSecond * loopSeconds))),
      rate_(static_cast<double>(points_) / loopSeconds) {}

double LoopedRandom::operator()(double t) const {
  // Points are taken round a circle of points_, so the curve repeats exactly.
  double x = std::fmod(t * rate_, static_cast<double>(points_));
  if (x < 0) x += static_cast<double>(points_);
  return Spline(x, [&](long k) { return HashedPoint(seed_, ((k % points_) + points_) % points_); });
}

}  // namespace synth
