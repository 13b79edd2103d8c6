// Control curves over time: breakpoint curves and the common envelope shapes.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace synth {

// Breakpoints (time in seconds, value). Between points the value eases with a
// cosine, so pitch and loudness contours have no corners; outside it holds.
class Curve {
 public:
  Curve() = default;
  Curve(std::initializer_list<std::pair<double, double>> points) : points_(points) {}
  explicit Curve(std::vector<std::pair<double, double>> points) : points_(std::move(points)) {}
  void Add(double t, double v) { points_.emplace_back(t, v); }
  double operator()(double t) const;

 private:
  std::vector<std::pair<double, double>> points_;
};

// Attack-decay-sustain-release over a note of the given length (attack and decay
// happen inside it, the release after it).
double Adsr(double t, double attack, double decay, double sustain, double length, double release);
// A quick linear rise, then exponential decay with the given time constant.
double Strike(double t, double attack, double decayTime);

}  // namespace synth
