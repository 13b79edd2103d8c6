/*
 * Turns a time in seconds into a control value, by easing between breakpoints or by fixed note
 * shapes. Evaluation changes no state, so times can be asked for in any order.
 */
#include "Envelope.h"

#include <cmath>

namespace synth {

double Curve::operator()(double t) const {
  if (points_.empty()) return 0.0;
  if (t <= points_.front().first) return points_.front().second;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    if (t < points_[i].first) {
      const auto& [t0, v0] = points_[i - 1];
      const auto& [t1, v1] = points_[i];
      // Here t0 <= t < t1, so the division is never by zero; two points at the same time make a
      // step.
      const double f = (t - t0) / (t1 - t0);
      const double e = 0.5 - 0.5 * std::cos(M_PI * f);
      return v0 + (v1 - v0) * e;
    }
  }
  return points_.back().second;
}

double Adsr(double t, double attack, double decay, double sustain, double length, double release) {
  if (t < 0) return 0.0;
  double level;
  if (t < attack)
    level = t / attack;
  else if (t < attack + decay)
    level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
  else
    level = sustain;
  if (t <= length) return level;
  // Release from whatever level the note had reached at its end.
  const double atEnd = Adsr(length, attack, decay, sustain, length, release);
  const double r = (t - length) / release;
  return r >= 1.0 ? 0.0 : atEnd * (1.0 - r);
}

double Strike(double t, double attack, double decayTime) {
  if (t < 0) return 0.0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decayTime);
}

}  // namespace synth
