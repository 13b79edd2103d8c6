// The animal calls of the night (one is heard every quarter minute or so) and
// the colony of bats that circles the scene.
#include "Mastering.h"
#include "Parts.h"

#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Voice.h"

#include <cmath>

using namespace synth;

namespace sound {
namespace {

// One hoot: a soft, nearly pure tone that swells up a little in pitch and sinks at its end.
Signal Hoot(int rate, double length, double pitch, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length + 0.15;
  v.pitch = [=](double t) {
    const double rise = 1.0 - 0.06 * std::exp(-t / 0.05);
    const double fall = t > length - 0.12 ? 1.0 - 0.08 * (t - (length - 0.12)) / 0.12 : 1.0;
    return pitch * rise * fall;
  };
  v.loudness = [=](double t) { return Adsr(t, 0.06, 0.1, 0.85, length - 0.1, 0.12); };
  v.formants = [](double) {
    Formants f = Vowel('u', 0.95);
    f[0].width = 260;  // a broad first formant: the hoot is round, not ringing
    return f;
  };
  v.breath = [](double) { return 0.05; };
  v.tiltDbPerOctave = -20.0;
  v.jitterSemitones = 0.08;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeOwl() {
  const int rate = kRate;
  Signal call = Silence(rate, 3.4);
  // "Hooo ... hoo-hoo ... hoooo-oo": the high first note, then the lower answer.
  MixAt(call, Hoot(rate, 0.5, 410, 1), 0.10, 1.0);
  MixAt(call, Hoot(rate, 0.16, 370, 2), 0.95, 0.75);
  MixAt(call, Hoot(rate, 0.16, 370, 3), 1.20, 0.8);
  MixAt(call, Hoot(rate, 0.85, 385, 4), 1.60, 1.0);
  MixAt(call, Hoot(rate, 0.3, 350, 5), 2.55, 0.6);
  return Encode(MasterOneShot(Reverb(call, Outdoors(0.35))));
}

Signal Meow(int rate, double length, double pitch, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length;
  // m-i-a-o-w: the mouth opens while the pitch climbs, then closes while it falls.
  v.pitch = [=](double t) {
    const double x = t / length;
    return pitch * Curve({{0.0, 0.72}, {0.35, 1.12}, {0.6, 1.05}, {1.0, 0.68}})(x);
  };
  v.loudness = [=](double t) { return Curve({{0.0, 0.0}, {0.06, 0.55}, {0.3, 1.0}, {0.75, 0.85}, {1.0, 0.0}})(t / length); };
  v.formants = [=](double t) {
    const double x = t / length;
    const Formants m = Blend(Vowel('u', 1.5), Vowel('@', 1.5), 0.2);
    const Formants i = Vowel('i', 1.45), a = Vowel('a', 1.45), o = Vowel('o', 1.5);
    if (x < 0.12) return Blend(m, i, x / 0.12);
    if (x < 0.35) return Blend(i, a, (x - 0.12) / 0.23);
    if (x < 0.65) return a;
    return Blend(a, o, (x - 0.65) / 0.35);
  };
  v.breath = [](double) { return 0.12; };
  v.tiltDbPerOctave = -7.0;
  v.vibratoHz = 7.0;
  v.vibratoSemitones = 0.25;
  v.jitterSemitones = 0.3;
  v.roughness = 0.1;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeCat() {
  const int rate = kRate;
  Signal call = Silence(rate, 2.4);
  MixAt(call, Meow(rate, 1.15, 680, 11), 0.05, 1.0);
  MixAt(call, Meow(rate, 0.6, 560, 12), 1.45, 0.7);
  ReverbParams yard = Outdoors(0.2, 0.5);
  return Encode(MasterOneShot(Reverb(call, yard)));
}

artgen::Bytes MakeHawk() {
  const int rate = kRateHigh;
  // The raptor's scream: "kee-eeee-arr", high, hoarse and falling.
  VoiceParams v;
  v.seconds = 1.9;
  v.pitch = Curve({{0.0, 2300}, {0.12, 2950}, {0.4, 2850}, {1.3, 2250}, {1.8, 1800}});
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.04, 0.8}, {0.15, 1.0}, {1.2, 0.8}, {1.8, 0.0}})(t); };
  v.formants = [](double) {
    Formants f = Vowel('e', 1.0);
    f[0] = {2900, 1400, 1.0};
    f[1] = {5800, 2000, 0.6};
    f[2] = {8500, 2500, 0.3};
    return f;
  };
  v.breath = [](double t) { return 0.15 + 0.15 * t / 1.9; };
  v.tiltDbPerOctave = -4.0;
  v.roughness = 0.6;
  v.jitterSemitones = 0.5;
  v.floor = 0.1;
  v.seed = 21;
  Signal scream = Voice(rate, v);
  Filter(scream, FilterType::LowPass, 10000, 0.7);
  Filter(scream, FilterType::HighPass, 1100, 0.7);  // a small bird: nothing low in it
  Signal call = Silence(rate, 2.0);
  MixAt(call, scream, 0.05);
  Signal echoed = Echo(call, 0.42, 0.3, 0.25, 1.0);  // off the far hillside
  return Encode(MasterOneShot(Reverb(echoed, Outdoors(0.3, 0.9))));
}

Signal Howl(int rate, double scale, double length, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length;
  v.pitch = [=](double t) {
    const double x = t / length;
    return scale * Curve({{0.0, 300}, {0.12, 480}, {0.3, 560}, {0.7, 540}, {0.88, 430}, {1.0, 320}})(x);
  };
  v.loudness = [=](double t) { return Curve({{0.0, 0.0}, {0.08, 0.6}, {0.25, 1.0}, {0.8, 0.9}, {1.0, 0.0}})(t / length); };
  v.formants = [=](double t) {
    const double x = t / length;
    const Formants oo = Vowel('u', 1.15), oh = Vowel('o', 1.1);
    if (x < 0.3) return Blend(oo, oh, x / 0.3);
    if (x < 0.7) return oh;
    return Blend(oh, oo, (x - 0.7) / 0.3);
  };
  v.breath = [](double) { return 0.1; };
  v.tiltDbPerOctave = -11.0;
  v.vibratoHz = 5.2;
  v.vibratoSemitones = 0.3;
  v.jitterSemitones = 0.15;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeWolf() {
  const int rate = kRate;
  Signal pack = Silence(rate, 4.6);
  MixAt(pack, Howl(rate, 1.0, 3.6, 31), 0.05, 1.0);
  MixAt(pack, Howl(rate, 1.26, 2.6, 32), 1.6, 0.4);  // a second wolf answers a third higher
  return Encode(MasterOneShot(Reverb(pack, Outdoors(0.45, 0.95))));
}

Signal Caw(int rate, double length, double pitch, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length;
  v.pitch = [=](double t) { return pitch * Curve({{0.0, 0.9}, {0.2, 1.05}, {1.0, 0.8}})(t / length); };
  v.loudness = [=](double t) { return Curve({{0.0, 0.0}, {0.05, 1.0}, {0.6, 0.8}, {1.0, 0.0}})(t / length); };
  v.formants = [=](double t) {
    const double x = t / length;
    return Blend(Vowel('a', 1.35), Vowel('o', 1.3), x);  // "kaaw"
  };
  v.breath = [](double) { return 0.4; };
  v.tiltDbPerOctave = -3.0;
  v.roughness = 1.0;  // the crow's rasp: an irregular, noisy pulse train
  v.jitterSemitones = 0.6;
  v.floor = 0.08;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeCrow() {
  const int rate = kRate;
  Signal call = Silence(rate, 2.3);
  MixAt(call, Caw(rate, 0.32, 560, 41), 0.05, 1.0);
  MixAt(call, Caw(rate, 0.30, 540, 42), 0.62, 0.95);
  MixAt(call, Caw(rate, 0.42, 500, 43), 1.2, 1.0);
  return Encode(MasterOneShot(Reverb(call, Outdoors(0.22, 0.7))));
}

artgen::Bytes MakeBatsLoop() {
  const int rate = kRateHigh;
  const double loop = 6.0;
  Rng rng(0x42415453);
  // Cave air under the calls, looped by crossfade.
  Signal air = PinkNoise(rate, loop + 0.5, rng);
  Filter(air, FilterType::BandPass, 2500, 0.5);
  Scale(air, 0.08);
  LoopCrossfade(air, 0.5);
  // Every event is placed round the circle, so nothing is cut at the seam.
  for (double t = 0.0; t < loop;) {
    const double distance = rng.Uniform(0.25, 1.0);
    const int calls = rng.Int(3, 7);
    const double gap = rng.Uniform(0.045, 0.09);
    for (int k = 0; k < calls; ++k) MixWrapped(air, BatChirp(rate, rng), t + k * gap, 0.5 * distance);
    t += rng.Uniform(0.1, 0.3);
  }
  for (double t = rng.Uniform(0.0, 0.5); t < loop; t += rng.Uniform(0.35, 0.9))
    MixWrapped(air, BatSqueak(rate, rng), t, rng.Uniform(0.2, 0.45));
  for (double t = rng.Uniform(0.0, 1.0); t < loop; t += rng.Uniform(0.8, 1.6))
    MixWrapped(air, WingFlutter(rate, rng), t, rng.Uniform(0.6, 1.0));
  ReverbParams cave;
  cave.size = 0.55;
  cave.damping = 0.3;
  cave.wet = 0.25;
  return Encode(MasterLoop(ReverbLoop(air, cave)));
}

}  // namespace

ARTGEN_ASSET("owl.ogg", MakeOwl);
ARTGEN_ASSET("cat.ogg", MakeCat);
ARTGEN_ASSET("hawk.ogg", MakeHawk);
ARTGEN_ASSET("wolf.ogg", MakeWolf);
ARTGEN_ASSET("crow.ogg", MakeCrow);
ARTGEN_ASSET("bats.ogg", MakeBatsLoop);

}  // namespace sound
