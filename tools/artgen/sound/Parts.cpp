#include "Parts.h"

#include <algorithm>
#include <cmath>

#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Voice.h"

using namespace synth;

namespace sound {

ReverbParams Outdoors(double wet, double size) {
  ReverbParams r;
  r.size = size;
  r.damping = 0.6;
  r.wet = wet;
  r.tailSeconds = 1.2;
  return r;
}

ReverbParams Room(double wet, double size) {
  ReverbParams r;
  r.size = size;
  r.damping = 0.45;
  r.wet = wet;
  r.tailSeconds = 0.8;
  return r;
}

Stereo Place(const Signal& dry, double pan, double distance, const ReverbParams& space) {
  distance = std::max(1.0, distance);
  Signal direct = dry;
  Filter(direct, FilterType::LowPass, std::min(0.45 * dry.rate, 16000.0 / std::pow(distance, 1.3)), 0.7);
  // The reverb's input leans the source's way, and its level stays as the
  // direct sound falls off: the dry-to-wet balance is the distance cue.
  Stereo source = StereoSilence(dry.rate, dry.Duration());
  MixAt(source, direct, 0.0, 1.0, pan * 0.5);
  ReverbParams wetOnly = space;
  wetOnly.dry = 0.0;
  Stereo out = Reverb(source, wetOnly);
  MixAt(out, direct, 0.0, 1.0 / distance, pan);
  return out;
}

// One echolocation chirp: a fast downward sweep, as a bat's calls sound when
// they are just within hearing.
Signal BatChirp(int rate, Rng& rng) {
  const double length = rng.Uniform(0.008, 0.022);
  const double high = rng.Uniform(8000, 12500), low = high * rng.Uniform(0.45, 0.6);
  Signal s = Silence(rate, length);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double x = static_cast<double>(i) / s.size();
    const double f = std::min(high + (low - high) * std::sqrt(x), 0.45 * rate);
    phase += f / rate;
    const double env = std::sin(M_PI * x);
    const double overtone =
        2 * f < 0.45 * rate ? 0.25 * std::sin(4 * M_PI * phase) : 0.0;  // only where it cannot alias
    s.data[i] = static_cast<float>(env * env * (std::sin(2 * M_PI * phase) + overtone));
  }
  return s;
}

// A social squeak: short, higher in the middle, with a rough edge.
Signal BatSqueak(int rate, Rng& rng) {
  VoiceParams v;
  const double length = rng.Uniform(0.04, 0.09);
  const double pitch = rng.Uniform(3800, 5200);
  v.seconds = length;
  v.pitch = [=](double t) { return pitch * (1.0 + 0.25 * std::sin(M_PI * t / length)); };
  v.loudness = [=](double t) { return std::sin(M_PI * t / length); };
  v.formants = [](double) {
    Formants f = Vowel('i', 1.0);
    f[0] = {5000, 3000, 1.0};
    f[1] = {9000, 3000, 0.4};
    return f;
  };
  v.tiltDbPerOctave = -6.0;
  v.roughness = 0.4;
  v.seed = rng.Next();
  return Voice(rate, v);
}

// Wings beating past: soft thuds of air at the wing-beat rate.
Signal WingFlutter(int rate, Rng& rng) {
  const double length = rng.Uniform(0.35, 0.8);
  const double beat = rng.Uniform(9.0, 14.0);
  Signal s = PinkNoise(rate, length, rng);
  Filter(s, FilterType::LowPass, 1400, 0.7);
  Filter(s, FilterType::HighPass, 150, 0.7);
  Shape(s, [=](double t) {
    const double wing = std::pow(0.5 + 0.5 * std::sin(2 * M_PI * beat * t), 3.0);
    return wing * std::sin(M_PI * t / length);
  });
  return s;
}

}  // namespace sound
