// Babble that sounds like speech without being words: syllables of a consonant
// and a vowel, sung by a Voice with coarticulated formants and mixed with the
// noise bursts of the consonants. Muttering, cackles and laughs are made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Signal.h"

namespace synth {

struct Syllable {
  std::string onset;  // "", "h", "s", "sh", "f", "k", "t", "p", "m", "n", "w"
  char vowel = 'a';   // as Vowel()
  double seconds = 0.2;
  double pitch = 1.0;   // factor on the speaker's pitch
  double stress = 1.0;  // loudness factor
  double gapAfter = 0.0;
  double glide = 0.0;  // pitch change across the syllable as a factor: -0.2 falls by a fifth
};

struct Speaker {
  double pitch = 200.0;
  double formantScale = 1.0;
  double tiltDbPerOctave = -9.0;
  double roughness = 0.2;
  double jitterSemitones = 0.2;
  double vibratoHz = 5.5;
  double vibratoSemitones = 0.2;
  double whisper = 0.05;  // breath share in voiced sound
  std::uint64_t seed = 1;
};

Signal Speak(int rate, const std::vector<Syllable>& syllables, const Speaker& speaker);

}  // namespace synth
