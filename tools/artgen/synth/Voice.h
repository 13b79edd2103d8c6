// A source-filter voice: a harmonic source whose partials are weighted by a
// formant envelope (the vowel), plus breath noise through the same formants.
// Cries, howls, hoots, laughs and muttering are all this with different curves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "Signal.h"

namespace synth {

struct Formant {
  double freq = 500;   // Hz
  double width = 100;  // -3 dB bandwidth, Hz
  double gain = 1;     // linear
};
using Formants = std::array<Formant, 5>;

// Vowels of an adult voice: 'a' (father), 'e' (bed), 'i' (see), 'o' (law),
// 'u' (boot), '@' (schwa), 'A' (cat). scale > 1 moves every formant up (smaller
// throat: a woman, a child, a cat).
Formants Vowel(char v, double scale = 1.0);
Formants Blend(const Formants& a, const Formants& b, double x);

struct VoiceParams {
  double seconds = 1.0;
  std::function<double(double)> pitch;     // fundamental in Hz at time t
  std::function<double(double)> loudness;  // amplitude envelope, 0..1
  std::function<Formants(double)> formants;
  std::function<double(double)> breath;  // share of noise, 0 (clear) .. 1 (whisper); may be empty
  double tiltDbPerOctave = -9.0;         // source slope: steeper is duller, flatter is brassier
  double vibratoHz = 0.0;
  double vibratoSemitones = 0.0;
  double jitterSemitones = 0.0;  // slow random pitch wander
  double roughness = 0.0;        // per-cycle irregularity 0..1: rasp, creak, growl
  double floor = 0.02;           // envelope level between formants
  std::uint64_t seed = 1;
};

Signal Voice(int rate, const VoiceParams& p);

}  // namespace synth
