// The animal calls of the night (one is heard every quarter minute or so) and
// the colony of bats that circles the scene.
#include <cmath>

#include "Mastering.h"
#include "Parts.h"
#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Voice.h"

using namespace synth;

namespace sound {
namespace {

// One hoot: a soft onset, a round tone with a little breath in it, a slight
// rise as it opens and a drop as it closes.
Signal Hoot(int rate, double length, double pitch, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length + 0.05;
  v.pitch = [=](double t) {
    const double rise = 1.0 - 0.05 * std::exp(-t / 0.04);
    const double fall = t > length * 0.6 ? 1.0 - 0.07 * (t - length * 0.6) / (length * 0.4) : 1.0;
    return pitch * rise * fall;
  };
  v.loudness = [=](double t) { return Curve({{0.0, 0.0}, {0.06, 0.8}, {length * 0.35, 1.0}, {length, 0.0}})(t); };
  v.formants = [](double) {
    Formants f = Vowel('u', 0.95);
    f[0].width = 200;
    f[1].gain = 0.9;  // some second harmonic: a hollow "hoo", not a whistle
    return f;
  };
  v.breath = [=](double t) { return t < 0.06 ? 0.6 : 0.32; };  // a breathy onset, then air under the tone
  v.tiltDbPerOctave = -8.0;
  v.jitterSemitones = 0.1;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeOwl() {
  const int rate = kRate;
  Signal call = Silence(rate, 3.6);
  // "Hoo ... hu-hu ... hoooo ... hoo": five short hoots in a rhythm, with silences.
  const double hoots[][3] = {
      {0.05, 0.42, 390}, {0.95, 0.2, 360}, {1.27, 0.22, 362}, {1.75, 0.48, 375}, {2.75, 0.28, 345}};
  std::uint64_t seed = 1;
  for (const auto& h : hoots) MixAt(call, Hoot(rate, h[1], h[2], seed++), h[0], 1.0);
  ReverbParams wood = Outdoors(0.14, 0.7);
  wood.tailSeconds = 0.8;
  return Encode(MasterOneShot(Place(call, -0.6, 2.0, wood), level::kCall));  // in the trees to the left
}

// A meow is a voiced glide from a small, tense throat: the pitch climbs and
// falls while the mouth opens from a closed, nasal "m" to a wide "ia" and
// closes to "ow". Its harmonics are strong far up (a bright, buzzy voice), the
// nose adds a resonance of its own, and the end frays into a creak.
Signal Meow(int rate, double length, double pitch, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length;
  v.pitch = [=](double t) {
    const double x = t / length;
    return pitch * Curve({{0.0, 0.78}, {0.3, 1.15}, {0.55, 1.1}, {0.85, 0.86}, {1.0, 0.7}})(x);
  };
  v.loudness = [=](double t) {
    return Curve({{0.0, 0.0}, {0.05, 0.45}, {0.25, 1.0}, {0.7, 0.9}, {0.9, 0.45}, {1.0, 0.0}})(t / length);
  };
  v.formants = [=](double t) {
    const double x = t / length;
    const Formants m = Blend(Vowel('u', 1.6), Vowel('@', 1.6), 0.3);
    const Formants i = Vowel('i', 1.6), a = Vowel('A', 1.55), o = Vowel('o', 1.6);
    Formants f = x < 0.1   ? Blend(m, i, x / 0.1)
                 : x < 0.3 ? Blend(i, a, (x - 0.1) / 0.2)
                 : x < 0.6 ? a
                           : Blend(a, o, (x - 0.6) / 0.4);
    for (Formant& k : f) {
      k.width *= 1.6;
      k.gain = std::max(k.gain, 0.35);  // the upper formants ring too: a bright voice, not a flute
    }
    f[4] = {2900, 500, 0.5};  // the nasal resonance, where the meow's whine sits
    return f;
  };
  v.breath = [=](double t) { return t < 0.08 * length ? 0.3 : 0.1; };
  v.tiltDbPerOctave = -2.5;
  v.vibratoHz = 6.0;
  v.vibratoSemitones = 0.18;
  v.jitterSemitones = 0.3;
  v.roughness = 0.22;
  v.floor = 0.06;
  v.seed = seed;
  Signal meow = Voice(rate, v);
  Filter(meow, FilterType::Peak, 750, 1.2, 3.0);
  Filter(meow, FilterType::HighPass, 300, 0.7);
  return meow;
}

artgen::Bytes MakeCat() {
  const int rate = kRate;
  Signal call = Silence(rate, 2.4);
  MixAt(call, Meow(rate, 1.05, 620, 11), 0.05, 1.0);
  MixAt(call, Meow(rate, 0.55, 700, 12), 1.4, 0.75);  // and again, shorter and more insistent
  return Encode(MasterOneShot(Place(call, 0.55, 1.3, Outdoors(0.18, 0.5)), level::kNearCall));  // on the wall, right
}

artgen::Bytes MakeHawk() {
  const int rate = kRateHigh;
  // The raptor's scream: "kee-eeee-arr", high, hoarse and falling, held at full
  // strength to its end; the resonance follows the pitch down so it does not fade.
  const Curve pitch({{0.0, 2300}, {0.12, 2950}, {0.4, 2850}, {1.3, 2250}, {1.8, 1800}});
  VoiceParams v;
  v.seconds = 1.9;
  v.pitch = pitch;
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.04, 0.8}, {0.15, 1.0}, {1.45, 0.95}, {1.85, 0.0}})(t); };
  v.formants = [pitch](double t) {
    const double f = pitch(t);
    Formants fs = Vowel('e', 1.0);
    fs[0] = {f * 1.05, 1500, 1.0};
    fs[1] = {f * 2.0, 2000, 0.6};
    fs[2] = {f * 3.0, 2500, 0.35};
    return fs;
  };
  v.breath = [](double t) { return 0.25 + 0.15 * t / 1.9; };
  v.tiltDbPerOctave = -4.0;
  v.roughness = 0.9;
  v.jitterSemitones = 0.6;
  v.floor = 0.1;
  v.seed = 21;
  Signal scream = Voice(rate, v);
  Filter(scream, FilterType::LowPass, 10000, 0.7);
  Filter(scream, FilterType::HighPass, 1100, 0.7);  // a small bird: nothing low in it
  Signal call = Silence(rate, 2.0);
  MixAt(call, scream, 0.05);
  Signal echoed = Echo(call, 0.42, 0.3, 0.25, 1.0);                                             // off the far hillside
  return Encode(MasterOneShot(Place(echoed, 0.35, 3.0, Outdoors(0.3, 0.9)), level::kFarCall));  // high over the right
}

Signal Howl(int rate, double scale, double length, double bend, std::uint64_t seed) {
  VoiceParams v;
  v.seconds = length;
  v.pitch = [=](double t) {
    const double x = t / length;
    return scale *
           Curve({{0.0, 300}, {0.12, 480}, {0.3, 560}, {0.55, 560 + bend}, {0.7, 540}, {0.88, 430}, {1.0, 320}})(x);
  };
  v.loudness = [=](double t) {
    return Curve({{0.0, 0.0}, {0.08, 0.6}, {0.25, 1.0}, {0.8, 0.9}, {1.0, 0.0}})(t / length);
  };
  v.formants = [=](double t) {
    const double x = t / length;
    Formants oo = Vowel('u', 1.15), oh = Vowel('o', 1.1);
    for (Formants* f : {&oo, &oh})
      for (Formant& k : *f) k.width *= 5.0;  // a long muzzle's broad resonances pass the upper harmonics
    if (x < 0.3) return Blend(oo, oh, x / 0.3);
    if (x < 0.7) return oh;
    return Blend(oh, oo, (x - 0.7) / 0.3);
  };
  v.floor = 0.2;
  v.breath = [](double) { return 0.18; };
  v.tiltDbPerOctave = -6.0;  // a full throat: many harmonics, not a flute
  v.roughness = 0.12;
  v.vibratoHz = 5.2;
  v.vibratoSemitones = 0.3;
  v.jitterSemitones = 0.15;
  v.seed = seed;
  return Voice(rate, v);
}

artgen::Bytes MakeWolf() {
  const int rate = kRate;
  Signal pack = Silence(rate, 4.6);
  MixAt(pack, Howl(rate, 1.0, 3.6, 30.0, 31), 0.05, 1.0);
  MixAt(pack, Howl(rate, 1.22, 2.6, -60.0, 32), 1.6, 0.35);  // a second wolf answers higher, bending its own way
  ReverbParams valley = Outdoors(0.45, 0.95);
  valley.tailSeconds = 2.5;  // the howl dies away across the valley
  return Encode(MasterOneShot(Place(pack, -0.3, 3.5, valley), level::kFarCall));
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
  Saturate(call, 0.4 * Peak(call));  // a crow's rasp is a strained throat
  return Encode(MasterOneShot(Place(call, 0.7, 1.6, Outdoors(0.22, 0.7)), level::kCall));  // a tree to the right
}

artgen::Bytes MakeBatsLoop() {
  const int rate = kRateHigh;
  const double loop = 37.9;  // a bed's length apart from the rain's and the wind's
  Rng rng(0x42415453);
  // Cave air under the calls, each side its own, looped by crossfade.
  Stereo air;
  for (Signal* side : {&air.left, &air.right}) {
    *side = PinkNoise(rate, loop + 0.5, rng);
    Filter(*side, FilterType::BandPass, 2500, 0.5);
    Scale(*side, 0.08);
  }
  LoopCrossfade(air, 0.5);
  // The colony comes and goes: busy stretches, a few bats, and stretches of
  // nothing but the air. Every event is placed round the circle, so nothing is
  // cut at the seam; each pass of a bat crosses the field as it calls.
  LoopedRandom busy(0.14, loop, 0x42415454);
  auto activity = [&](double t) { return std::clamp(0.45 + 0.75 * busy(t), 0.0, 1.0); };
  for (double t = 0.0; t < loop;) {
    const double a = activity(t);
    if (a < 0.2) {
      t += 0.25;
      continue;
    }
    const double distance = rng.Uniform(0.25, 1.0);
    const int calls = rng.Int(3, 9);
    const double gap = rng.Uniform(0.045, 0.09);
    const double from = rng.Uniform(-1.0, 1.0), to = std::clamp(from + rng.Uniform(-1.2, 1.2), -1.0, 1.0);
    for (int k = 0; k < calls; ++k) {
      const double pan = from + (to - from) * k / std::max(1, calls - 1);
      MixWrapped(air, BatChirp(rate, rng), t + k * gap, 0.5 * distance, pan);
    }
    t += rng.Uniform(0.12, 0.4) / (0.3 + a);
  }
  for (double t = rng.Uniform(0.0, 0.5); t < loop; t += rng.Uniform(0.35, 1.4))
    if (rng.Chance(activity(t)))
      MixWrapped(air, BatSqueak(rate, rng), t, rng.Uniform(0.2, 0.45), rng.Uniform(-0.9, 0.9));
  for (double t = rng.Uniform(0.0, 1.0); t < loop; t += rng.Uniform(0.8, 2.4))
    if (rng.Chance(0.3 + 0.7 * activity(t)))
      MixWrapped(air, WingFlutter(rate, rng), t, rng.Uniform(0.6, 1.0), rng.Uniform(-0.8, 0.8));
  ReverbParams cave;
  cave.size = 0.55;
  cave.damping = 0.3;
  cave.wet = 0.25;
  return Encode(MasterLoop(ReverbLoop(air, cave), level::kBed - 1.5));  // further off than the rain
}

}  // namespace

ARTGEN_ASSET("owl.ogg", MakeOwl);
ARTGEN_ASSET("cat.ogg", MakeCat);
ARTGEN_ASSET("hawk.ogg", MakeHawk);
ARTGEN_ASSET("wolf.ogg", MakeWolf);
ARTGEN_ASSET("crow.ogg", MakeCrow);
ARTGEN_ASSET("bats.ogg", MakeBatsLoop);

}  // namespace sound
