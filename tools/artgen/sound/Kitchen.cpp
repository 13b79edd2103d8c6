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

// A bubble: as it leaves the boil or bursts at the surface the bubble rings
// at the pitch its size gives (small ones high, big ones low) for a few
// cycles, rising a little as it shrinks, with a small wet tick at its start.
Signal Bubble(int rate, Rng& rng, double pitch) {
  const double cycles = rng.Uniform(5.0, 12.0);  // damped within a few periods: a plip, not a bloop
  const double decay = cycles / pitch / 3.0;
  const double rise = rng.Uniform(0.05, 0.25);
  Signal s = Silence(rate, decay * 5.0 + 0.002);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += pitch * (1.0 + rise * t / (decay * 5.0)) / rate;
    s.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(t, 0.6 / pitch, decay) +
                                   rng.Bipolar() * 0.15 * Strike(t, 0.0002, 0.0008));
  }
  return s;
}

artgen::Bytes MakeBoilerLoop() {
  const int rate = kRate;
  const double loop = 53.3;  // a bed's length apart from the witch's and the others'
  const double fade = 0.6;
  Rng rng(0x424F494C);
  // The boil surges and settles over the loop.
  LoopedRandom surge(0.2, loop, 0x424F494D);
  auto boil = [&](double t) { return std::clamp(0.55 + 0.5 * surge(t), 0.15, 1.0); };
  // The deep churn of the boil and the fire's roar beneath the cauldron, each
  // side its own noise.
  // The pot is one place: most of the churn is common to both sides.
  Signal common = BrownNoise(rate, loop + fade, rng);
  Stereo churn;
  for (Signal* side : {&churn.left, &churn.right}) {
    *side = BrownNoise(rate, loop + fade, rng);
    Scale(*side, 0.5);
    MixAt(*side, common, 0.0, 0.85);
    Filter(*side, FilterType::LowPass, 260, 0.8);
    Filter(*side, FilterType::HighPass, 45, 0.7);
    Shape(*side, [&](double t) { return 0.6 + 0.5 * boil(t); });
    Signal roar = PinkNoise(rate, loop + fade, rng);
    Filter(roar, FilterType::BandPass, 650, 0.6);
    MixAt(*side, roar, 0.0, 0.2);
  }
  LoopCrossfade(churn, fade);
  // Bubbles from the cauldron, a little across the middle: many small high
  // ones, some big low ones, in clusters as the boil surges. Then the fire's
  // crackle now and then, off to one side under the pot.
  for (double t = 0.05; t < loop; t += -std::log(1.0 - 0.999 * rng.Uniform()) / (8.0 + 40.0 * boil(t))) {
    const bool big = rng.Chance(0.2);
    const double pitch = big ? rng.Uniform(160, 450) : 450 * std::pow(2.0, rng.Uniform(0.0, 2.3));
    const double gain = (big ? rng.Uniform(0.5, 1.0) : rng.Uniform(0.12, 0.5)) * (0.5 + 0.5 * boil(t));
    MixWrapped(churn, Bubble(rate, rng, pitch), t, gain, rng.Uniform(-0.35, 0.35));
  }
  for (double t = 0.05; t < loop; t += rng.Uniform(0.05, 0.7)) {
    Signal crack = WhiteNoise(rate, 0.006, rng);
    Filter(crack, FilterType::HighPass, 2500, 0.7);
    Shape(crack, [](double x) { return Strike(x, 0.0002, 0.0015); });
    MixWrapped(churn, crack, t, rng.Uniform(0.05, 0.25), rng.Uniform(0.2, 0.7));
  }
  return Encode(MasterLoop(ReverbLoop(churn, Room(0.18, 0.4)), level::kBed - 1.5));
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
  crone.tiltDbPerOctave = -8.0;
  // The spell goes on: a long run of lines, each its own, some hissed, some
  // hurried, with pauses of every length between them, so nothing comes back
  // within the loop. The loop begins in a pause and ends in the longest, so a
  // late restart falls where she is silent.
  std::vector<std::pair<double, Signal>> phrases;
  double t = 0.7;
  for (int index = 0; t < 31.0; ++index) {
    const std::vector<Syllable> line = SpellLine(rng, rng.Int(3, 8));
    crone.seed = 100 + static_cast<std::uint64_t>(index);
    crone.whisper = rng.Chance(0.25) ? rng.Uniform(0.55, 0.75) : rng.Uniform(0.2, 0.32);
    crone.pitch = 235 * rng.Uniform(0.92, 1.1);
    Signal phrase = Speak(rate, line, crone);
    Scale(phrase, rng.Uniform(0.75, 1.0));
    const double length = phrase.Duration();
    phrases.emplace_back(t, std::move(phrase));
    t += length + (rng.Chance(0.2) ? rng.Uniform(1.2, 2.2) : rng.Uniform(0.3, 0.8));
  }
  t += 1.4;  // the last pause, that runs into the seam
  Signal mutter = Silence(rate, t);
  for (const auto& [at, phrase] : phrases) {
    MixAt(mutter, phrase, at);
    // She draws breath before each line: the pauses are never dead air.
    MixAt(mutter, Inhale(rate, rng), at - 0.47, 0.6);
  }
  // The kitchen's own air under her voice, so a pause is a pause and not a hole.
  Signal air = PinkNoise(rate, t, rng);
  Filter(air, FilterType::BandPass, 500, 0.5);
  MixAt(mutter, air, 0.0, 0.015);
  // She stands a little to the left of the fire; the room is all round.
  Stereo placed = StereoSilence(rate, t);
  MixWrapped(placed, mutter, 0.0, 1.0, -0.3);
  return Encode(MasterLoop(ReverbLoop(placed, Room(0.4, 0.5)), level::kBed));
}

}  // namespace

ARTGEN_ASSET("scene02/boiler.ogg", MakeBoilerLoop);
ARTGEN_ASSET("scene02/witchbla.ogg", MakeWitchMutterLoop);

}  // namespace sound
