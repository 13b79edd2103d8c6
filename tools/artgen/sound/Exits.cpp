// The five exit sounds, one for each creature thrown at the viewer when the
// screensaver is woken: witch, skull, vampire, mask and the bat swarm. Each
// lasts about as long as the fade-out that follows it.
#include <cmath>
#include <vector>

#include "Mastering.h"
#include "Parts.h"
#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Speech.h"
#include "tools/artgen/synth/Voice.h"

using namespace synth;

namespace sound {
namespace {

// A run of laughing syllables "h" + vowel, falling in pitch, ending on a long
// one. Each syllable is thrown up and falls away by `glide`; between them the
// breath catches for `gap` of a syllable.
std::vector<Syllable> Laugh(int count, char vowel, double syllable, double startPitch, double endPitch,
                            double finalPitch, double finalSeconds, double glide = 0.0, double gap = 0.4) {
  std::vector<Syllable> out;
  for (int i = 0; i < count; ++i) {
    Syllable s;
    s.onset = "h";
    s.vowel = vowel;
    s.seconds = syllable;
    s.pitch = startPitch + (endPitch - startPitch) * i / std::max(1, count - 1);
    s.stress = i == 0 ? 1.0 : 0.8 + 0.2 * ((i + 1) % 2);
    s.gapAfter = syllable * gap;
    s.glide = glide;
    out.push_back(s);
  }
  Syllable last;
  last.onset = "h";
  last.vowel = vowel;
  last.seconds = finalSeconds;
  last.pitch = finalPitch;
  last.stress = 1.0;
  last.glide = glide;
  out.push_back(last);
  return out;
}

// The witch: a cracked, nasal cackle that runs down the scale in short bursts
// with the breath catching between them, and shrieks at its end.
artgen::Bytes MakeWitchCackle() {
  const int rate = kRate;
  Speaker witch;
  witch.pitch = 390;
  witch.formantScale = 1.18;
  witch.roughness = 0.75;
  witch.jitterSemitones = 0.5;
  witch.vibratoHz = 8.0;
  witch.vibratoSemitones = 0.4;
  witch.whisper = 0.18;
  witch.tiltDbPerOctave = -3.5;  // bright and buzzy: the harmonics carry the voice, not the fundamental
  witch.seed = 201;
  std::vector<Syllable> cackle = Laugh(9, 'A', 0.1, 1.35, 0.85, 1.55, 0.5, -0.18, 0.7);
  cackle.back().vowel = 'e';
  cackle.back().glide = -0.3;                                                    // the shriek falls away
  cackle.insert(cackle.begin(), Syllable{"", 'a', 0.18, 1.1, 0.8, 0.12, 0.15});  // "a-"
  Signal voice = Speak(rate, cackle, witch);
  Filter(voice, FilterType::Peak, 2600, 1.2, 6.0);  // the nasal edge
  Filter(voice, FilterType::HighPass, 180, 0.7);
  return Encode(MasterExit(Place(voice, 0.0, 1.0, Room(0.18, 0.6))));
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
  return Encode(MasterExit(Place(clip, 0.0, 1.0, Room(0.2, 0.7))));
}

// The vampire: a hiss through bared fangs, then a deep theatrical
// "mwa-ha-ha-haaa": each "ha" thrown up and falling, the run climbing, the
// last one held with a tremble and sinking to the bottom of his voice.
artgen::Bytes MakeVampireLaugh() {
  const int rate = kRate;
  Rng rng(401);
  Signal hiss = WhiteNoise(rate, 0.5, rng);
  Filter(hiss, FilterType::BandPass, 5200, 1.4);
  Filter(hiss, FilterType::Peak, 3000, 2.0, 5.0);
  Shape(hiss, [](double t) { return Curve({{0.0, 0.0}, {0.1, 0.8}, {0.35, 1.0}, {0.5, 0.0}})(t); });
  Speaker count;
  count.pitch = 118;
  count.formantScale = 0.95;
  count.roughness = 0.35;
  count.jitterSemitones = 0.3;
  count.vibratoHz = 5.5;
  count.vibratoSemitones = 0.45;
  count.whisper = 0.1;
  count.tiltDbPerOctave = -5.0;
  count.seed = 402;
  std::vector<Syllable> laugh = Laugh(4, 'a', 0.15, 1.05, 1.35, 1.55, 0.6, -0.22, 0.45);
  laugh.back().glide = -0.55;  // "haaa-a": from the top of the run down to his lowest
  laugh.back().vowel = 'o';
  laugh.insert(laugh.begin(), Syllable{"m", 'a', 0.34, 0.95, 1.0, 0.06, 0.25});  // "mwa-", rising
  Signal clip = Silence(rate, 2.5);
  MixAt(clip, hiss, 0.0, 0.04);
  Signal voice = Speak(rate, laugh, count);
  Filter(voice, FilterType::HighPass, 75, 0.7);
  MixAt(clip, voice, 0.3, 1.0);
  ReverbParams castle = Room(0.28, 0.75);
  castle.tailSeconds = 0.5;  // the exit's time is short: the hall rings briefly
  return Encode(MasterExit(Place(clip, 0.0, 1.0, castle)));
}

// The mask: a rush of air that comes at the viewer and a low chord of voices
// that swells up behind it, ending on a booming hit.
artgen::Bytes MakeMaskRush() {
  const int rate = kRate;
  Rng rng(501);
  const double n = 2.4;
  Signal rush = PinkNoise(rate, n, rng);
  FilterSweep(
      rush, FilterType::BandPass, [](double t) { return 250 * std::pow(2.0, 3.0 * std::min(t, 0.9) / 0.9); }, 2.0);
  Shape(rush, [](double t) { return Curve({{0.0, 0.0}, {0.8, 1.0}, {1.0, 0.3}, {1.8, 0.0}})(t); });
  Signal clip = Silence(rate, n);
  MixAt(clip, rush, 0.0, 1.0);
  // A choir on a dark, slightly clashing chord: "aaah".
  const double chord[] = {110.0, 130.8, 164.8, 233.1};
  for (int i = 0; i < 4; ++i) {
    VoiceParams v;
    v.seconds = 2.0;
    v.pitch = [=](double t) { return chord[i] * (1.0 + 0.02 * std::exp(-t * 3.0)); };
    v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.9, 0.5}, {1.1, 1.0}, {1.9, 0.0}})(t); };
    v.formants = [](double) { return Vowel('a', 1.0); };
    v.breath = [](double) { return 0.2; };
    v.tiltDbPerOctave = -9.0;
    v.vibratoHz = 4.8 + 0.4 * i;
    v.vibratoSemitones = 0.25;
    v.jitterSemitones = 0.15;
    v.seed = 510 + static_cast<std::uint64_t>(i);
    MixAt(clip, Voice(rate, v), 0.2, 1.0);
  }
  // As the mask fills the screen it roars: a rough, open-throated growl whose
  // body sits where small speakers still play it, over a short thump.
  VoiceParams r;
  r.seconds = 1.25;
  r.pitch = Curve({{0.0, 120}, {0.15, 150}, {0.6, 125}, {1.25, 80}});
  r.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.04, 1.0}, {0.5, 0.8}, {1.25, 0.0}})(t); };
  r.formants = [](double t) { return Blend(Vowel('a', 0.85), Vowel('o', 0.8), std::min(1.0, t / 1.2)); };
  r.breath = [](double) { return 0.35; };
  r.tiltDbPerOctave = -4.0;
  r.roughness = 1.0;
  r.jitterSemitones = 1.2;
  r.floor = 0.05;
  r.seed = 520;
  Signal growl = Voice(rate, r);
  Signal thump = Silence(rate, 0.5);
  double phase = 0.0;
  for (std::size_t i = 0; i < thump.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += (75.0 + 60.0 * std::exp(-t * 14.0)) / rate;
    thump.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(t, 0.003, 0.12));
  }
  MixAt(growl, thump, 0.0, 0.5);
  Filter(growl, FilterType::HighPass, 60, 0.7);
  MixAt(clip, growl, 0.95, 0.6);
  ReverbParams hall = Outdoors(0.4, 0.8);
  hall.tailSeconds = 0.5;
  return Encode(MasterExit(Place(clip, 0.0, 1.0, hall)));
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
  FilterSweep(
      passing, FilterType::LowPass, [](double t) { return t < 0.6 ? 16000.0 : 16000.0 * std::exp(-(t - 0.6) * 1.6); },
      0.7);
  return Encode(MasterExit(Place(passing, 0.0, 1.0, Room(0.2, 0.5))));
}

}  // namespace

ARTGEN_ASSET("exit01.ogg", MakeWitchCackle);
ARTGEN_ASSET("exit02.ogg", MakeSkullRattle);
ARTGEN_ASSET("exit03.ogg", MakeVampireLaugh);
ARTGEN_ASSET("exit04.ogg", MakeMaskRush);
ARTGEN_ASSET("exit05.ogg", MakeBatSwarm);

}  // namespace sound
