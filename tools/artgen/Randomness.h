// The one seeded generator of the generator (splitmix64), for painting and for
// synthesis: every asset draws the same numbers on every run, machine and
// thread (the standard distributions are not specified bit for bit).
#pragma once

#include <cmath>
#include <cstdint>

namespace artgen {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) at double precision, and over a range.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  double Bipolar() { return Uniform() * 2.0 - 1.0; }
  int Int(int lo, int hiInclusive) { return lo + static_cast<int>(Uniform() * (hiInclusive - lo + 1)); }
  bool Chance(double p) { return Uniform() < p; }
  double Normal() {  // Box-Muller; one value per call keeps the sequence simple
    const double u1 = Uniform() + 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * Uniform());
  }
  // Uniform in [0, 1) as a float (24 bits, so never rounded up to 1), and over a range.
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t state_;
};

}  // namespace artgen
