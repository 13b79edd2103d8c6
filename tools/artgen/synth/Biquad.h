// Second-order filters with the usual audio-cookbook coefficient formulas
// (direct form I, double state so long sweeps stay quiet).
#pragma once

#include <functional>

#include "Signal.h"

namespace synth {

enum class FilterType { LowPass, HighPass, BandPass, Notch, Peak, LowShelf, HighShelf };

class Biquad {
 public:
  Biquad() = default;
  Biquad(FilterType type, int rate, double freq, double q, double gainDb = 0.0) { Set(type, rate, freq, q, gainDb); }

  // BandPass has 0 dB gain at its centre. Frequencies are clamped below Nyquist.
  void Set(FilterType type, int rate, double freq, double q, double gainDb = 0.0);
  double Process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }
  void Reset() { x1_ = x2_ = y1_ = y2_ = 0.0; }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

void Filter(Signal& s, FilterType type, double freq, double q, double gainDb = 0.0);
// A filter whose centre follows freq(t) (t in seconds), re-tuned every 32 samples.
void FilterSweep(Signal& s, FilterType type, const std::function<double(double)>& freq, double q, double gainDb = 0.0);

}  // namespace synth
