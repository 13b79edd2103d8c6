// Space around a sound: a reverb (early reflections, then a dense
// comb-and-allpass tail a moment later) and a plain echo.
#pragma once

#include "Signal.h"

namespace synth {

struct ReverbParams {
  double size = 0.7;     // 0..1, longer tails as it grows
  double damping = 0.4;  // 0..1, darker tails as it grows
  double wet = 0.3;
  double dry = 1.0;
  double tailSeconds = 1.5;  // silence appended so the tail is not cut (ignored when looping)
};

// Returns the processed signal, longer by the tail.
Signal Reverb(const Signal& in, const ReverbParams& p);
// For loops: the tail that runs past the end wraps round into the start, as it
// would when the loop plays again, so the seam stays seamless.
Signal ReverbLoop(const Signal& in, const ReverbParams& p);

// Stereo: each channel through its own, slightly differently tuned space, so
// the tails are decorrelated even for a sound in the middle.
Stereo Reverb(const Stereo& in, const ReverbParams& p);
Stereo ReverbLoop(const Stereo& in, const ReverbParams& p);

Signal Echo(const Signal& in, double delaySeconds, double feedback, double mix, double tailSeconds);

}  // namespace synth
