// Noise colours. White is flat, pink falls 3 dB an octave (rain, wind, breath),
// brown 6 dB an octave (rumble).
#pragma once

#include "Random.h"
#include "Signal.h"

namespace synth {

Signal WhiteNoise(int rate, double seconds, Rng& rng);
Signal PinkNoise(int rate, double seconds, Rng& rng);
Signal BrownNoise(int rate, double seconds, Rng& rng);

// A slowly wandering value, about -1..1, at any time t: smooth random control
// curves (gusts, jitter) without filtering a whole signal. The points are hashed
// from their index, so it can be read in any order and gives the same curve.
class SmoothRandom {
 public:
  SmoothRandom(double changesPerSecond, std::uint64_t seed) : rate_(changesPerSecond), seed_(seed) {}
  double operator()(double t) const;

 private:
  double rate_;
  std::uint64_t seed_;
};

// The same kind of curve, repeating every `loopSeconds`: controls of a loop
// (gusts, density, pitch wander) then meet themselves at the seam.
class LoopedRandom {
 public:
  LoopedRandom(double changesPerSecond, double loopSeconds, std::uint64_t seed);
  double operator()(double t) const;

 private:
  std::uint64_t seed_;
  long points_;
  double rate_;
};

}  // namespace synth
