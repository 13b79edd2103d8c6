// The witch's kitchen: the cauldron bubbling and the witch muttering her spell,
// both loops that play back to back for as long as the scene runs.
#include <cmath>
#include <utility>
#include <vector>

#include "Mastering.h"
#include "Parts.h"
#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Speech.h"

using namespace synth;

namespace sound {
namespace {

// A bubble bursting at the surface: a resonance that rises in pitch as the
// bubble shrinks, with a small pop at its start.
Signal Bubble(int rate, Rng& rng) {
  const double size = rng.Uniform();
  const double pitch = 140 + 520 * size * size;
  const double decay = 0.012 + 0.05 * (1.0 - size);
  const double rise = rng.Uniform(1.5, 4.0);
  Signal s = Silence(rate, decay * 5);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += pitch * (1.0 + rise * t / (decay * 5)) / rate;
    s.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(t, 0.002, decay) +
                                   rng.Bipolar() * 0.2 * Strike(t, 0.0005, 0.002));
  }
  return s;
}

artgen::Bytes MakeBoilerLoop() {
  const int rate = kRate;
  const double loop = 6.0;
  Rng rng(0x424F494C);
  // The deep churn of the boil and the fire's roar beneath the cauldron.
  Signal churn = BrownNoise(rate, loop + 0.6, rng);
  Filter(churn, FilterType::LowPass, 220, 0.8);
  Filter(churn, FilterType::HighPass, 40, 0.7);  // keep the boil audible, not subsonic
  SmoothRandom surge(2.5, 51);
  Shape(churn, [&](double t) { return 1.3 * (0.8 + 0.25 * surge(t)); });
  Signal roar = PinkNoise(rate, loop + 0.6, rng);
  Filter(roar, FilterType::BandPass, 700, 0.6);
  MixAt(churn, roar, 0.0, 0.25);
  LoopCrossfade(churn, 0.6);
  // Bubbles, in clusters as the boil surges; the fire's crackle now and then.
  for (double t = 0.1; t < loop; t += -std::log(1.0 - 0.999 * rng.Uniform()) / 14.0) {
    const int burst = rng.Chance(0.3) ? rng.Int(2, 4) : 1;
    for (int k = 0; k < burst; ++k)
      MixWrapped(churn, Bubble(rate, rng), t + k * rng.Uniform(0.02, 0.06), rng.Uniform(0.3, 1.0));
  }
  for (double t = 0.05; t < loop; t += rng.Uniform(0.05, 0.6)) {
    Signal crack = WhiteNoise(rate, 0.006, rng);
    Filter(crack, FilterType::HighPass, 2500, 0.7);
    Shape(crack, [](double x) { return Strike(x, 0.0002, 0.0015); });
    MixWrapped(churn, crack, t, rng.Uniform(0.05, 0.25));
  }
  return Encode(MasterLoop(ReverbLoop(churn, Room(0.18, 0.4))));
}

// A breath drawn through an open mouth: noise through a soft "h" resonance,
// swelling and cut off as the line begins.
Signal Inhale(int rate, Rng& rng) {
  Signal s = PinkNoise(rate, 0.45, rng);
  Filter(s, FilterType::BandPass, 1400, 0.9);
  Filter(s, FilterType::Peak, 2800, 1.5, 4.0);
  Shape(s, [](double t) { return Curve({{0.0, 0.0}, {0.08, 0.45}, {0.35, 1.0}, {0.43, 0.6}, {0.45, 0.0}})(t); });
  return s;
}

// One line of the incantation: syllables from a small set of sounds, rising
// to a stressed word and sinking at the end, as a spell is intoned.
std::vector<Syllable> SpellLine(Rng& rng, int count) {
  // Mostly soft sounds: a mutter is hums and breaths with few hard consonants.
  static const char* kOnsets[] = {"", "m", "n", "h", "w", "s", "sh", "k", "t", "p", "f", "k"};
  static const char kVowels[] = {'a', 'e', 'i', 'o', 'u', '@', 'A'};
  std::vector<Syllable> line;
  const int accent = rng.Int(1, count - 1);
  for (int i = 0; i < count; ++i) {
    Syllable s;
    s.onset = kOnsets[rng.Int(0, 11)];
    s.vowel = kVowels[rng.Int(0, 6)];
    s.seconds = rng.Uniform(0.12, 0.21);
    const double declination = 1.1 - 0.25 * i / count;
    s.pitch = declination * (i == accent ? 1.25 : rng.Uniform(0.92, 1.05));
    s.stress = i == accent ? 1.0 : rng.Uniform(0.7, 0.95);
    if (i == count - 1) s.seconds *= 1.6;  // the last syllable is drawn out
    if (i + 1 < count && rng.Chance(0.15)) s.gapAfter = rng.Uniform(0.04, 0.12);
    line.push_back(s);
  }
  return line;
}

artgen::Bytes MakeWitchMutterLoop() {
  const int rate = kRate;
  Rng rng(0x57495443);
  Speaker crone;
  crone.pitch = 235;
  crone.formantScale = 1.12;
  crone.roughness = 0.45;  // an old, creaking voice
  crone.jitterSemitones = 0.5;
  crone.vibratoHz = 6.0;
  crone.vibratoSemitones = 0.45;
  crone.whisper = 0.25;
  crone.tiltDbPerOctave = -8.0;
  // The spell goes on: four different lines, one of them hissed, so nothing
  // comes back within the loop. The loop is as long as the lines with their
  // pauses, the last pause running into the seam.
  const std::vector<Syllable> lines[] = {SpellLine(rng, 7), SpellLine(rng, 5), SpellLine(rng, 6), SpellLine(rng, 4)};
  struct Said {
    const std::vector<Syllable>* line;
    double whisper, gain;
  };
  const Said order[] = {{&lines[0], 0.25, 1.0}, {&lines[1], 0.3, 0.95}, {&lines[2], 0.7, 0.8}, {&lines[3], 0.25, 1.0}};
  std::vector<std::pair<double, Signal>> phrases;
  double t = 0.2;  // the pause straddles the seam
  int index = 0;
  for (const Said& said : order) {
    crone.seed = 100 + static_cast<std::uint64_t>(index++);
    crone.whisper = said.whisper;
    Signal phrase = Speak(rate, *said.line, crone);
    Scale(phrase, said.gain);
    const double length = phrase.Duration();
    phrases.emplace_back(t, std::move(phrase));
    t += length + rng.Uniform(0.3, 0.5);
  }
  Signal mutter = Silence(rate, t);
  for (const auto& [at, phrase] : phrases) {
    MixWrapped(mutter, phrase, at);
    // She draws breath before each line: the pauses are never dead air.
    MixWrapped(mutter, Inhale(rate, rng), std::fmod(at - 0.47 + t, t), 0.6);
  }
  return Encode(MasterLoop(ReverbLoop(mutter, Room(0.2, 0.45))));
}

}  // namespace

ARTGEN_ASSET("scene02/boiler.ogg", MakeBoilerLoop);
ARTGEN_ASSET("scene02/witchbla.ogg", MakeWitchMutterLoop);

}  // namespace sound
