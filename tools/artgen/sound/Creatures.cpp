// The creatures of the graveyard and the crypt, and the blood window.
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

// The tall lurker, seen only in the lightning: a deep, wet growl from a big throat.
artgen::Bytes MakeLurkerGrowl() {
  const int rate = kRate;
  const double n = 2.2;
  auto voice = [&](double octave, std::uint64_t seed) {
    VoiceParams v;
    v.seconds = n;
    v.pitch = [=](double t) { return octave * Curve({{0.0, 62}, {0.35, 88}, {1.2, 80}, {1.9, 58}, {2.2, 50}})(t); };
    v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.15, 0.7}, {0.45, 1.0}, {1.5, 0.85}, {2.2, 0.0}})(t); };
    v.formants = [](double t) {
      return Blend(Vowel('o', 0.75), Vowel('a', 0.8), Curve({{0.0, 0.0}, {0.6, 1.0}, {2.2, 0.3}})(t));
    };
    v.breath = [](double t) { return 0.3 + 0.2 * std::sin(t * 2.0); };
    v.tiltDbPerOctave = -5.0;
    v.roughness = 1.0;  // the growl's rattle
    v.jitterSemitones = 1.5;
    v.floor = 0.05;
    v.seed = seed;
    return Voice(rate, v);
  };
  Signal growl = voice(1.0, 61);
  MixAt(growl, voice(0.5, 62), 0.0, 0.6);  // an undertone an octave down: too big to be an animal
  Filter(growl, FilterType::LowShelf, 150, 0.7, 4.0);
  // Below 45 Hz there is only headroom to lose.
  for (int pass = 0; pass < 2; ++pass) Filter(growl, FilterType::HighPass, 45, 0.7);
  return Encode(MasterOneShot(Reverb(growl, Outdoors(0.3, 0.8))));
}

// The gliding ghost: a hollow, breathy moan that swells and sags, two voices
// drifting against each other, air moving through it, dying away in the dark.
artgen::Bytes MakeGhostMoan() {
  const int rate = kRate;
  const double n = 4.2;
  auto moan = [&](double interval, std::uint64_t seed) {
    VoiceParams v;
    v.seconds = n;
    v.pitch = [=](double t) {
      return interval * Curve({{0.0, 250}, {0.9, 320}, {1.5, 290}, {2.3, 345}, {3.3, 260}, {4.2, 215}})(t);
    };
    v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.9, 0.8}, {2.3, 1.0}, {3.2, 0.55}, {4.2, 0.0}})(t); };
    v.formants = [](double t) { return Blend(Vowel('u', 1.0), Vowel('o', 1.05), 0.5 + 0.5 * std::sin(t * 1.1)); };
    v.breath = [](double t) { return 0.4 + 0.2 * std::sin(t * 0.9); };  // more air than voice
    v.tiltDbPerOctave = -9.0;
    v.vibratoHz = 3.2;  // a slow, uneasy waver, unlike an animal's
    v.vibratoSemitones = 0.9;
    v.jitterSemitones = 0.35;
    v.seed = seed;
    return Voice(rate, v);
  };
  Signal ghost = moan(1.0, 71);
  MixAt(ghost, moan(1.06, 72), 0.35, 0.55);  // a second voice a little sharp: a hollow beating
  Rng rng(73);
  Signal air = PinkNoise(rate, n, rng);
  FilterSweep(
      air, FilterType::BandPass, [](double t) { return 500 + 400 * std::sin(t * 1.3); }, 3.0);
  Shape(air, [=](double t) { return std::sin(M_PI * t / n); });
  MixAt(ghost, air, 0.0, 0.15);
  ReverbParams hall = Outdoors(0.45, 0.95);
  hall.tailSeconds = 3.0;  // room to die away before the clip ends
  return Encode(MasterOneShot(Reverb(ghost, hall)));
}

// The phantom that stands and fades: a long, cold sigh with a whisper of voice.
artgen::Bytes MakePhantomSigh() {
  const int rate = kRate;
  const double n = 2.0;
  VoiceParams v;
  v.seconds = n;
  v.pitch = Curve({{0.0, 190}, {0.5, 175}, {2.0, 140}});
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.25, 1.0}, {1.0, 0.7}, {2.0, 0.0}})(t); };
  v.formants = [](double t) { return Blend(Vowel('a', 1.1), Vowel('@', 1.0), t / 2.0); };  // "haaahh"
  v.breath = [](double t) { return 0.85 - 0.15 * std::sin(M_PI * t / 2.0); };
  v.tiltDbPerOctave = -10.0;
  v.vibratoHz = 5.0;
  v.vibratoSemitones = 0.5;
  v.seed = 81;
  Signal sigh = Voice(rate, v);
  Signal echoed = Echo(sigh, 0.23, 0.35, 0.35, 0.8);  // bouncing between the crypt's walls
  ReverbParams crypt = Room(0.4, 0.8);
  return Encode(MasterOneShot(Reverb(echoed, crypt)));
}

// The phantom that rushes at the viewer: a shriek that climbs and swells, and
// the rush of air it pushes before it.
artgen::Bytes MakePhantomShriek() {
  const int rate = kRate;
  const double n = 1.5;
  VoiceParams v;
  v.seconds = n;
  v.pitch = Curve({{0.0, 420}, {0.9, 980}, {1.15, 1150}, {1.5, 900}});
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.15, 0.3}, {1.0, 1.0}, {1.25, 0.9}, {1.5, 0.0}})(t); };
  v.formants = [](double t) { return Blend(Vowel('a', 1.2), Vowel('i', 1.25), Curve({{0.0, 0.0}, {1.1, 0.7}})(t)); };
  v.breath = [](double) { return 0.12; };
  v.tiltDbPerOctave = -6.0;
  v.vibratoHz = 7.5;
  v.vibratoSemitones = 0.8;
  v.roughness = 0.35;
  v.seed = 91;
  Signal shriek = Voice(rate, v);
  Rng rng(92);
  Signal rush = PinkNoise(rate, n, rng);
  FilterSweep(
      rush, FilterType::BandPass, [](double t) { return 300 * std::pow(2.0, 2.8 * t / 1.5); }, 1.5);
  Shape(rush, [](double t) { return Curve({{0.0, 0.0}, {1.05, 1.0}, {1.5, 0.0}})(t); });
  MixAt(shriek, rush, 0.0, 0.3);
  return Encode(MasterOneShot(Reverb(shriek, Room(0.3, 0.7))));
}

// The window that floods with blood: a woman's scream behind the glass.
artgen::Bytes MakeBloodWindowScream() {
  const int rate = kRate;
  const double n = 1.6;
  VoiceParams v;
  v.seconds = n;
  v.pitch = Curve({{0.0, 700}, {0.12, 1020}, {0.9, 1080}, {1.6, 820}});
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.06, 1.0}, {1.1, 0.85}, {1.6, 0.0}})(t); };
  v.formants = [](double) { return Vowel('A', 1.22); };
  v.breath = [](double t) { return 0.2 + 0.25 * t / 1.6; };
  v.tiltDbPerOctave = -6.0;
  v.vibratoHz = 6.5;
  v.vibratoSemitones = 0.6;
  v.roughness = 0.6;
  v.seed = 101;
  Signal scream = Voice(rate, v);
  Filter(scream, FilterType::LowPass, 3200, 0.9);  // heard through the glass
  Filter(scream, FilterType::Peak, 1200, 1.0, 3.0);
  Signal room = Reverb(scream, Room(0.35, 0.6));
  return Encode(MasterOneShot(room));
}

// One stick-slip creak of an old window frame: a train of tiny slips whose
// rate wanders, ringing the wood's resonances.
Signal Creak(int rate, double length, double slips, std::uint64_t seed) {
  Rng rng(seed);
  SmoothRandom wander(7.0, seed + 1);
  Signal s = Silence(rate, length);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // Stick-slip is irregular: the rate wanders widely and slips skip or double.
    phase += slips * std::max(0.15, 1.0 + 0.8 * wander(t)) / rate;
    if (phase >= 1.0) {
      phase -= 1.0;
      if (rng.Chance(0.85)) s.data[i] = static_cast<float>(0.7 + 0.3 * rng.Uniform());
    }
  }
  Signal grit = WhiteNoise(rate, length, rng);  // the rub of dry wood between slips
  Filter(grit, FilterType::BandPass, 1500, 0.8);
  MixAt(s, grit, 0.0, 0.05);
  Filter(s, FilterType::LowPass, 2800, 0.7);  // each slip is a short scrape, not a click
  Signal body = Silence(rate, length);
  const double resonances[][2] = {
      {310, 9}, {735, 11}, {1380, 12}, {2260, 13}, {3450, 12}};  // wood rings inharmonically
  for (const auto& r : resonances) {
    Signal band = s;
    Filter(band, FilterType::BandPass, r[0], r[1]);
    MixAt(body, band, 0.0, 4.0);
  }
  Shape(body, [=](double t) { return Adsr(t, 0.08, 0.1, 0.8, length - 0.2, 0.2); });
  return body;
}

// The second window clip: the frame creaking open and a drip falling in the quiet.
artgen::Bytes MakeBloodWindowCreak() {
  const int rate = kRate;
  Signal clip = Silence(rate, 2.8);
  MixAt(clip, Creak(rate, 1.2, 55, 111), 0.05, 1.0);
  MixAt(clip, Creak(rate, 0.6, 80, 112), 1.35, 0.7);
  Rng rng(113);
  for (double t : {2.05, 2.45}) {
    Signal drip = Silence(rate, 0.08);
    double phase = 0.0;
    for (std::size_t i = 0; i < drip.size(); ++i) {
      const double x = static_cast<double>(i) / rate;
      phase += 900 * (1.0 + 3.0 * x / 0.08) / rate;
      drip.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(x, 0.001, 0.015));
    }
    MixAt(clip, drip, t, 0.3);
  }
  return Encode(MasterOneShot(Reverb(clip, Room(0.3, 0.6))));
}

}  // namespace

ARTGEN_ASSET("scene01/monster01.ogg", MakeLurkerGrowl);
ARTGEN_ASSET("scene01/monster02.ogg", MakeGhostMoan);
ARTGEN_ASSET("scene03/monster01.ogg", MakePhantomSigh);
ARTGEN_ASSET("scene03/monster02.ogg", MakePhantomShriek);
ARTGEN_ASSET("scene03/bloodwindow01.ogg", MakeBloodWindowScream);
ARTGEN_ASSET("scene03/bloodwindow02.ogg", MakeBloodWindowCreak);

}  // namespace sound
