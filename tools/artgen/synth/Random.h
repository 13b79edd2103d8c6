// A small seeded generator, so every sound comes out the same on every run and
// machine (the standard distributions are not specified bit for bit).
#pragma once

#include <cmath>
#include <cstdint>

namespace synth {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Bipolar() { return Uniform() * 2.0 - 1.0; }
  int Int(int lo, int hiInclusive) { return lo + static_cast<int>(Uniform() * (hiInclusive - lo + 1)); }
  bool Chance(double p) { return Uniform() < p; }
  double Normal() {  // Box-Muller; one value per call keeps the sequence simple
    const double u1 = Uniform() + 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * Uniform());
  }

 private:
  std::uint64_t state_;
};

}  // namespace synth
