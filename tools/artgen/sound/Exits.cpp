// The five exit sounds, one for each creature thrown at the viewer when the
// screensaver is woken: witch, skull, vampire, mask and the bat swarm. Each
// lasts about as long as the fade-out that follows it.
#include "Mastering.h"
#include "Parts.h"

#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Speech.h"
#include "tools/artgen/synth/Voice.h"

#include <cmath>
#include <vector>

using namespace synth;

namespace sound {
namespace {

// A run of laughing syllables "h" + vowel, falling in pitch, ending on a long one.
std::vector<Syllable> Laugh(int count, char vowel, double syllable, double startPitch, double endPitch,
                            double finalPitch, double finalSeconds) {
  std::vector<Syllable> out;
  for (int i = 0; i < count; ++i) {
    Syllable s;
    s.onset = "h";
    s.vowel = vowel;
    s.seconds = syllable;
    s.pitch = startPitch + (endPitch - startPitch) * i / std::max(1, count - 1);
    s.stress = i == 0 ? 1.0 : 0.8 + 0.2 * ((i + 1) % 2);
    s.gapAfter = syllable * 0.4;  // the catch of breath between "ha"s
    out.push_back(s);
  }
  Syllable last;
  last.onset = "h";
  last.vowel = vowel;
  last.seconds = finalSeconds;
  last.pitch = finalPitch;
  last.stress = 1.0;
  out.push_back(last);
  return out;
}

// The witch: a high, cracked cackle that runs down the scale and shrieks at its end.
artgen::Bytes MakeWitchCackle() {
  const int rate = kRate;
  Speaker witch;
  witch.pitch = 560;
  witch.formantScale = 1.15;
  witch.roughness = 0.55;
  witch.jitterSemitones = 0.6;
  witch.vibratoHz = 7.0;
  witch.vibratoSemitones = 0.5;
  witch.whisper = 0.12;
  witch.tiltDbPerOctave = -6.0;
  witch.seed = 201;
  std::vector<Syllable> cackle = Laugh(9, 'e', 0.115, 1.25, 0.8, 1.5, 0.55);
  cackle.insert(cackle.begin(), Syllable{"", 'a', 0.2, 1.05, 0.8, 0.06});  // "a-"
  return Encode(MasterOneShot(Reverb(Speak(rate, cackle, witch), Room(0.3, 0.7)), kExitLoudnessDb));
}

// One knock of bone on bone: a short click through hollow, woody resonances.
Signal BoneClick(int rate, Rng& rng) {
  Signal s = WhiteNoise(rate, 0.035, rng);
  Shape(s, [](double t) { return Strike(t, 0.0003, 0.003); });
  Signal out = Silence(rate, 0.035);
  const double tone = rng.Uniform(0.85, 1.2);
  for (double f : {1100.0, 2300.0, 3900.0}) {
    Signal band = s;
    Filter(band, FilterType::BandPass, f * tone, 9.0);
    MixAt(out, band, 0.0, 2.5);
  }
  MixAt(out, s, 0.0, 0.3);
  return out;
}

// The skull: teeth chattering, then a hollow "ha-ha-ha" from inside the bone.
artgen::Bytes MakeSkullRattle() {
  const int rate = kRate;
  Rng rng(301);
  Signal clip = Silence(rate, 2.6);
  double t = 0.0;
  while (t < 2.3) {  // the jaw chatters fast at first and keeps clacking under the laugh
    const double level = t < 0.7 ? 1.0 : 0.3;
    MixAt(clip, BoneClick(rate, rng), t, level * rng.Uniform(0.6, 1.0));
    t += rng.Uniform(0.04, 0.065) * (t < 0.7 ? 1.0 : 1.6);
  }
  Speaker skull;
  skull.pitch = 135;
  skull.formantScale = 0.95;
  skull.roughness = 0.5;
  skull.jitterSemitones = 0.4;
  skull.vibratoSemitones = 0.0;
  skull.whisper = 0.2;
  skull.tiltDbPerOctave = -7.0;
  skull.seed = 302;
  Signal laugh = Speak(rate, Laugh(6, 'a', 0.16, 1.2, 0.95, 0.85, 0.45), skull);
  // Hollow: a faint short comb, the cavity of the skull.
  laugh = Echo(laugh, 0.0045, 0.25, 0.4, 0.02);
  MixAt(clip, laugh, 0.55, 2.5);
  return Encode(MasterOneShot(Reverb(clip, Room(0.2, 0.7)), kExitLoudnessDb));
}

// The vampire: a hiss through bared fangs, then a deep theatrical "mwa-ha-ha-haaa".
artgen::Bytes MakeVampireLaugh() {
  const int rate = kRate;
  Rng rng(401);
  Signal hiss = WhiteNoise(rate, 0.7, rng);
  Filter(hiss, FilterType::BandPass, 5200, 1.4);
  Filter(hiss, FilterType::Peak, 3000, 2.0, 5.0);
  Shape(hiss, [](double t) { return Curve({{0.0, 0.0}, {0.12, 0.8}, {0.5, 1.0}, {0.7, 0.0}})(t); });
  Speaker count;
  count.pitch = 108;
  count.formantScale = 0.92;
  count.roughness = 0.3;
  count.jitterSemitones = 0.25;
  count.vibratoHz = 5.0;
  count.vibratoSemitones = 0.3;
  count.whisper = 0.08;
  count.tiltDbPerOctave = -7.0;
  count.seed = 402;
  std::vector<Syllable> laugh = Laugh(4, 'a', 0.19, 1.15, 0.95, 0.9, 0.7);
  laugh.insert(laugh.begin(), Syllable{"m", 'a', 0.32, 1.0, 1.0, 0.05});  // "mwa-"
  laugh[0].onset = "m";
  Signal clip = Silence(rate, 2.8);
  MixAt(clip, hiss, 0.0, 0.04);
  MixAt(clip, Speak(rate, laugh, count), 0.6, 1.0);
  ReverbParams castle = Room(0.28, 0.8);
  castle.tailSeconds = 1.2;
  return Encode(MasterOneShot(Reverb(clip, castle), kExitLoudnessDb));
}

// The mask: a rush of air that comes at the viewer and a low chord of voices
// that swells up behind it, ending on a booming hit.
artgen::Bytes MakeMaskRush() {
  const int rate = kRate;
  Rng rng(501);
  const double n = 2.8;
  Signal rush = PinkNoise(rate, n, rng);
  FilterSweep(rush, FilterType::BandPass, [](double t) { return 250 * std::pow(2.0, 3.0 * std::min(t, 0.9) / 0.9); },
              2.0);
  Shape(rush, [](double t) { return Curve({{0.0, 0.0}, {0.8, 1.0}, {1.0, 0.3}, {2.0, 0.0}})(t); });
  Signal clip = Silence(rate, n);
  MixAt(clip, rush, 0.0, 1.0);
  // A choir on a dark, slightly clashing chord: "aaah".
  const double chord[] = {110.0, 130.8, 164.8, 233.1};
  for (int i = 0; i < 4; ++i) {
    VoiceParams v;
    v.seconds = n - 0.3;
    v.pitch = [=](double t) { return chord[i] * (1.0 + 0.02 * std::exp(-t * 3.0)); };
    v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.9, 0.5}, {1.1, 1.0}, {2.5, 0.0}})(t); };
    v.formants = [](double) { return Vowel('a', 1.0); };
    v.breath = [](double) { return 0.2; };
    v.tiltDbPerOctave = -9.0;
    v.vibratoHz = 4.8 + 0.4 * i;
    v.vibratoSemitones = 0.25;
    v.jitterSemitones = 0.15;
    v.seed = 510 + static_cast<std::uint64_t>(i);
    MixAt(clip, Voice(rate, v), 0.2, 1.0);
  }
  // The hit as the mask fills the screen: a low boom with a bright edge.
  Signal boom = Silence(rate, 1.5);
  double phase = 0.0;
  for (std::size_t i = 0; i < boom.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += (62.0 + 70.0 * std::exp(-t * 12.0)) / rate;
    const double body = std::sin(2 * M_PI * phase) + 0.5 * std::sin(4 * M_PI * phase) + 0.25 * std::sin(6 * M_PI * phase);
    boom.data[i] = static_cast<float>(body * Strike(t, 0.003, 0.4));
  }
  Signal edge = WhiteNoise(rate, 0.2, rng);
  Filter(edge, FilterType::BandPass, 1800, 0.8);
  Shape(edge, [](double t) { return Strike(t, 0.001, 0.03); });
  MixAt(boom, edge, 0.0, 0.6);
  MixAt(clip, boom, 0.95, 0.35);
  ReverbParams hall = Outdoors(0.45, 0.95);
  hall.tailSeconds = 1.0;
  return Encode(MasterOneShot(Reverb(clip, hall), kExitLoudnessDb));
}

// The swarm: a cloud of bats that bursts out, swells past and is gone.
artgen::Bytes MakeBatSwarm() {
  const int rate = kRateHigh;
  Rng rng(601);
  const double n = 2.6;
  auto density = [](double t) { return Curve({{0.0, 0.1}, {0.35, 1.0}, {1.2, 0.8}, {2.3, 0.0}})(t); };
  Signal swarm = Silence(rate, n);
  for (double t = 0.0; t < n - 0.3; t += 0.012) {
    const double d = density(t);
    if (rng.Chance(0.45 * d)) MixAt(swarm, WingFlutter(rate, rng), t, rng.Uniform(0.3, 0.8) * d);
    if (rng.Chance(0.5 * d)) MixAt(swarm, BatChirp(rate, rng), t, rng.Uniform(0.1, 0.4) * d);
    if (rng.Chance(0.12 * d)) MixAt(swarm, BatSqueak(rate, rng), t, rng.Uniform(0.1, 0.3) * d);
  }
  // Passing by: bright as they come, duller as they go.
  Signal passing = swarm;
  FilterSweep(passing, FilterType::LowPass, [](double t) { return t < 0.6 ? 16000.0 : 16000.0 * std::exp(-(t - 0.6) * 1.6); },
              0.7);
  return Encode(MasterOneShot(Reverb(passing, Room(0.2, 0.5)), kExitLoudnessDb));
}

}  // namespace

ARTGEN_ASSET("exit01.ogg", MakeWitchCackle);
ARTGEN_ASSET("exit02.ogg", MakeSkullRattle);
ARTGEN_ASSET("exit03.ogg", MakeVampireLaugh);
ARTGEN_ASSET("exit04.ogg", MakeMaskRush);
ARTGEN_ASSET("exit05.ogg", MakeBatSwarm);

}  // namespace sound
