/*
 * Turns a filter type, frequency, Q and gain into second-order coefficients and runs them over a
 * signal in place. Filter tunes once for the whole signal, while FilterSweep keeps one filter and
 * re-tunes it along the way. Both start from a zero history, so the first samples carry the
 * filter's settling.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace synth {

void Biquad::Set(FilterType type, int rate, double freq, double q, double gainDb) {
  // Keeps w0 strictly between 0 and pi, so sw and alpha stay positive and the poles inside the
  // unit circle; at 22050 Hz the ceiling is 10804.5 Hz.
  freq = std::clamp(freq, 1.0, rate * 0.49);
  q = std::max(q, 0.05);
  const double w0 = 2.0 * M_PI * freq / rate;
  const double cw = std::cos(w0), sw = std::sin(w0);
  const double alpha = sw / (2.0 * q);
  // Square root of the linear gain, because Peak applies it above and below the line: 6 dB gives A
  // of about 1.41 and 2.0 at the centre.
  const double A = std::pow(10.0, gainDb / 40.0);
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (type) {
    case FilterType::LowPass:
      b0 = (1 - cw) / 2;
      b1 = 1 - cw;
      b2 = (1 - cw) / 2;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case FilterType::HighPass:
      b0 = (1 + cw) / 2;
      b1 = -(1 + cw);
      b2 = (1 + cw) / 2;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case FilterType::BandPass:
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case FilterType::Notch:
      b0 = 1;
      b1 = -2 * cw;
      b2 = 1;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case FilterType::Peak:
      b0 = 1 + alpha * A;
      b1 = -2 * cw;
      b2 = 1 - alpha * A;
      a0 = 1 + alpha / A;
      a1 = -2 * cw;
      a2 = 1 - alpha / A;
      break;
    case FilterType::LowShelf: {
      const double s = 2 * std::sqrt(A) * alpha;
      b0 = A * ((A + 1) - (A - 1) * cw + s);
      b1 = 2 * A * ((A - 1) - (A + 1) * cw);
      b2 = A * ((A + 1) - (A - 1) * cw - s);
      a0 = (A + 1) + (A - 1) * cw + s;
      a1 = -2 * ((A - 1) + (A + 1) * cw);
      a2 = (A + 1) + (A - 1) * cw - s;
      break;
    }
    case FilterType::HighShelf: {
      const double s = 2 * std::sqrt(A) * alpha;
      b0 = A * ((A + 1) + (A - 1) * cw + s);
      b1 = -2 * A * ((A - 1) + (A + 1) * cw);
      b2 = A * ((A + 1) + (A - 1) * cw - s);
      a0 = (A + 1) - (A - 1) * cw + s;
      a1 = 2 * ((A - 1) - (A + 1) * cw);
      a2 = (A + 1) - (A - 1) * cw - s;
      break;
    }
  }
  // Process assumes a0 is 1. The sample history is left alone, so re-tuning mid-signal carries on
  // without a restart.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Filter(Signal& s, FilterType type, double freq, double q, double gainDb) {
  Biquad f(type, s.rate, freq, q, gainDb);
  for (float& v : s.data) v = static_cast<float>(f.Process(v));
}

void FilterSweep(Signal& s, FilterType type, const std::function<double(double)>& freq, double q, double gainDb) {
  Biquad f;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Index 0 always tunes, so the default pass-through coefficients never reach the output.
    if (i % 32 == 0) f.Set(type, s.rate, freq(static_cast<double>(i) / s.rate), q, gainDb);
    s.data[i] = static_cast<float>(f.Process(s.data[i]));
  }
}

}  // namespace synth
