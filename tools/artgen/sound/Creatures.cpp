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
  return Encode(MasterOneShot(Place(growl, -0.25, 1.4, Outdoors(0.3, 0.8)), level::kNearCall));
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
  return Encode(MasterOneShot(Place(ghost, 0.3, 2.2, hall), level::kCall));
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
  return Encode(MasterOneShot(Place(echoed, -0.2, 1.8, crypt), level::kCall));
}

// The phantom that rushes at the viewer: a shriek from two raw throats a
// little apart, climbing and swelling as it comes, harsh with irregular
// cycles, over the rush of air it pushes before it; it opens up (less
// muffled, drier) as it arrives.
artgen::Bytes MakePhantomShriek() {
  const int rate = kRate;
  const double n = 1.5;
  auto throat = [&](double detune, std::uint64_t seed) {
    VoiceParams v;
    v.seconds = n;
    v.pitch = [=](double t) { return detune * Curve({{0.0, 480}, {0.8, 1050}, {1.1, 1320}, {1.5, 980}})(t); };
    v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.12, 0.35}, {0.95, 1.0}, {1.25, 0.95}, {1.5, 0.0}})(t); };
    v.formants = [](double t) {
      Formants f = Blend(Vowel('A', 1.3), Vowel('i', 1.3), Curve({{0.0, 0.0}, {1.1, 0.8}})(t));
      for (Formant& k : f) k.gain = std::max(k.gain, 0.4);
      return f;
    };
    v.breath = [](double) { return 0.15; };
    v.tiltDbPerOctave = -3.0;
    v.vibratoHz = 9.0;
    v.vibratoSemitones = 1.2;
    v.jitterSemitones = 1.0;
    v.roughness = 0.85;
    v.seed = seed;
    return Voice(rate, v);
  };
  Signal shriek = throat(1.0, 91);
  MixAt(shriek, throat(1.065, 93), 0.04, 0.7);
  Saturate(shriek, 0.5 * Peak(shriek));  // strained: the cycles clip
  FilterSweep(
      shriek, FilterType::LowPass, [](double t) { return 2500.0 * std::pow(2.0, 1.8 * std::min(t, 1.1) / 1.1); }, 0.7);
  Rng rng(92);
  Signal rush = PinkNoise(rate, n, rng);
  FilterSweep(
      rush, FilterType::BandPass, [](double t) { return 300 * std::pow(2.0, 2.8 * t / 1.5); }, 1.5);
  Shape(rush, [](double t) { return Curve({{0.0, 0.0}, {1.05, 1.0}, {1.5, 0.0}})(t); });
  MixAt(shriek, rush, 0.0, 0.12);
  return Encode(MasterOneShot(Place(shriek, 0.15, 1.0, Room(0.22, 0.7)), level::kNearCall));
}

// The window that floods with blood: a woman's scream behind the glass. A
// scream is a voice pushed past control: the pitch leaps up, wavers
// irregularly and breaks, the cycles turn chaotic (a rough undertone), the
// vowel opens from "a" to "ah" and closes to "oh" as the breath runs out, and
// it ends in a gasp. The glass takes the top off, not the whole presence.
artgen::Bytes MakeBloodWindowScream() {
  const int rate = kRate;
  const double n = 1.7;
  const Curve pitch(
      {{0.0, 640}, {0.07, 1080}, {0.35, 1190}, {0.55, 1110}, {0.62, 1260}, {1.1, 1180}, {1.45, 930}, {1.7, 720}});
  VoiceParams v;
  v.seconds = n;
  v.pitch = pitch;
  v.loudness = [](double t) { return Curve({{0.0, 0.0}, {0.05, 1.0}, {1.15, 0.85}, {1.5, 0.4}, {1.7, 0.0}})(t); };
  v.formants = [](double t) {
    const double x = Curve({{0.0, 0.0}, {0.5, 0.5}, {1.7, 1.0}})(t);
    Formants f = x < 0.5 ? Blend(Vowel('A', 1.22), Vowel('a', 1.2), x * 2.0)
                         : Blend(Vowel('a', 1.2), Vowel('o', 1.18), (x - 0.5) * 2.0);
    for (Formant& k : f) k.gain = std::max(k.gain, 0.3);
    return f;
  };
  v.breath = [](double t) { return 0.2 + 0.35 * std::max(0.0, t - 1.2) / 0.5; };
  v.tiltDbPerOctave = -4.0;
  v.vibratoHz = 6.5;
  v.vibratoSemitones = 0.9;
  v.jitterSemitones = 0.9;
  v.roughness = 0.75;
  v.seed = 101;
  Signal scream = Voice(rate, v);
  VoiceParams under = v;  // the chaotic undertone: the folds flapping at half the rate
  under.pitch = [pitch](double t) { return pitch(t) * 0.5; };
  under.loudness = [](double t) {
    return Curve({{0.0, 0.0}, {0.1, 0.5}, {0.5, 0.2}, {0.62, 0.6}, {0.9, 0.15}, {1.7, 0.0}})(t);
  };
  under.roughness = 1.0;
  under.seed = 102;
  MixAt(scream, Voice(rate, under), 0.0, 0.35);
  Saturate(scream, 0.6 * Peak(scream));
  Filter(scream, FilterType::LowPass, 5200, 0.8);  // heard through the glass
  Filter(scream, FilterType::Peak, 1800, 1.0, 3.0);
  return Encode(MasterOneShot(Place(scream, -0.35, 1.6, Room(0.35, 0.6)), level::kCall));
}

// One creak of an old window frame: stick-slip friction. The frame sticks,
// strain builds, it slips: each slip is a tiny impulse that rings the wood's
// body, whose modes are many, inharmonic and damped within tens of
// milliseconds. The slips come at a rate that follows the push (slower under
// more pressure), each a little early or late and stronger or weaker, so
// what is heard is a rough, grainy groan whose pitch drifts, not a tone.
Signal Creak(int rate, double length, double slips, std::uint64_t seed) {
  Rng rng(seed);
  SmoothRandom push(2.5, seed + 1);
  Signal s = Silence(rate, length);
  double next = 0.0;
  while (next < length) {
    const double t = next;
    const double pressure = 0.5 + 0.5 * push(t);
    const std::size_t i = s.At(t);
    if (i < s.size()) s.data[i] = static_cast<float>((0.5 + 0.5 * rng.Uniform()) * (0.6 + 0.4 * pressure));
    const double rateNow = slips * (0.6 + 0.8 * (1.0 - pressure));
    next += (1.0 / rateNow) * rng.Uniform(0.8, 1.2) * (rng.Chance(0.08) ? 2.0 : 1.0);  // now and then one sticks longer
  }
  Signal grit = WhiteNoise(rate, length, rng);  // the rub of dry wood between slips
  Filter(grit, FilterType::BandPass, 1800, 0.7);
  MixAt(s, grit, 0.0, 0.03);
  Filter(s, FilterType::LowPass, 4500, 0.7);
  Signal body = Silence(rate, length);
  const double modes[][3] = {{190, 14, 1.0},   {347, 18, 0.8},  {612, 20, 0.9}, {955, 22, 0.7},
                             {1420, 25, 0.55}, {2080, 25, 0.4}, {2890, 28, 0.3}};  // Hz, Q, gain
  for (const auto& m : modes) {
    Signal band = s;
    Filter(band, FilterType::BandPass, m[0] * rng.Uniform(0.97, 1.03), m[1]);
    MixAt(body, band, 0.0, 3.0 * m[2]);
  }
  MixAt(body, s, 0.0, 0.15);         // the click of the slip itself
  Saturate(body, 0.4 * Peak(body));  // the strongest slips do not ring any louder
  Shape(body, [=](double t) { return Adsr(t, 0.06, 0.1, 0.85, length - 0.15, 0.15); });
  return body;
}

// The second window clip: the frame creaking open and a drip falling in the quiet.
artgen::Bytes MakeBloodWindowCreak() {
  const int rate = kRate;
  Signal clip = Silence(rate, 2.8);
  MixAt(clip, Creak(rate, 1.25, 38, 111), 0.05, 1.0);
  MixAt(clip, Creak(rate, 0.6, 60, 112), 1.4, 0.7);
  Rng rng(113);
  for (double t : {2.05, 2.45}) {
    // A drop into a pool of blood: the tick of the impact, then the short
    // ring of the bubble it traps, rising a little as the bubble closes.
    Signal drip = Silence(rate, 0.05);
    const double pitch = t < 2.2 ? 1350.0 : 1180.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < drip.size(); ++i) {
      const double x = static_cast<double>(i) / rate;
      phase += pitch * (1.0 + 0.35 * std::min(x, 0.012) / 0.012) / rate;
      drip.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(x, 0.0008, 0.007) +
                                        rng.Bipolar() * 0.25 * Strike(x, 0.0001, 0.0006));
    }
    MixAt(clip, drip, t, 0.3);
  }
  ReverbParams room = Room(0.3, 0.6);
  room.tailSeconds = 1.3;  // the last drip rings out in the quiet
  return Encode(MasterOneShot(Place(clip, -0.35, 1.5, room), level::kCall));
}

}  // namespace

ARTGEN_ASSET("scene01/monster01.ogg", MakeLurkerGrowl);
ARTGEN_ASSET("scene01/monster02.ogg", MakeGhostMoan);
ARTGEN_ASSET("scene03/monster01.ogg", MakePhantomSigh);
ARTGEN_ASSET("scene03/monster02.ogg", MakePhantomShriek);
ARTGEN_ASSET("scene03/bloodwindow01.ogg", MakeBloodWindowScream);
ARTGEN_ASSET("scene03/bloodwindow02.ogg", MakeBloodWindowCreak);

}  // namespace sound
