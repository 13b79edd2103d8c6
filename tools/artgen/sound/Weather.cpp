// Rain, thunder and wind.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Mastering.h"
#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"

using namespace synth;

namespace sound {
namespace {

// One raindrop close by: a tiny splash of noise and the ping of the water skin.
Signal Drop(int rate, Rng& rng, double pitch, double decay) {
  Signal s = Silence(rate, decay * 6 + 0.004);
  const double splash = rng.Uniform(0.3, 1.0);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = pitch * (1.0 + 0.6 * t / (decay * 6));  // drops chirp upwards as the bubble closes
    phase += f / rate;
    const double ping = std::sin(2 * M_PI * phase) * Strike(t, 0.0005, decay);
    const double noise = rng.Bipolar() * splash * Strike(t, 0.0002, 0.0015);
    s.data[i] = static_cast<float>(ping * 0.6 + noise);
  }
  Filter(s, FilterType::HighPass, 900, 0.7);
  return s;
}

// A heavier drip from eaves or leaves into a puddle: lower, rounder.
Signal Plop(int rate, Rng& rng) {
  const double base = rng.Uniform(500, 1100);
  Signal s = Silence(rate, 0.09);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += base * (1.0 + 2.5 * t / 0.09) / rate;
    s.data[i] = static_cast<float>(std::sin(2 * M_PI * phase) * Strike(t, 0.001, 0.018) +
                                   rng.Bipolar() * 0.3 * Strike(t, 0.0003, 0.002));
  }
  return s;
}

artgen::Bytes MakeRainLoop() {
  const int rate = kRateHigh;
  const double loop = 8.0, fade = 1.0;
  Rng rng(0x5241494E);
  // The shower thickens and thins over the loop; the bed and the drops follow it.
  LoopedRandom heavier(0.5, loop, 0x5241494F);
  auto density = [&](double t) { return 0.5 + 0.5 * heavier(t); };  // about 0..1
  // The hiss of rain on everything far off, kept under the drops near by.
  Signal bed = PinkNoise(rate, loop + fade, rng);
  Filter(bed, FilterType::HighPass, 350, 0.6);
  Filter(bed, FilterType::LowPass, 8000, 0.6);
  Filter(bed, FilterType::Peak, 3500, 0.8, 3.0);
  Shape(bed, [&](double t) { return 0.45 + 0.2 * density(t); });
  Signal hiss = WhiteNoise(rate, loop + fade, rng);
  Filter(hiss, FilterType::BandPass, 6000, 0.9);
  MixAt(bed, hiss, 0.0, 0.12);
  LoopCrossfade(bed, fade);
  // Patter: 60 to 180 drops a second, each placed round the loop so none is
  // cut at the seam; most small, some close and bright.
  // A drop that starts right on the seam would be cut in two by a player that
  // restarts the loop a moment late; the few milliseconds either side stay clear.
  const double clear = 0.015;
  for (double t = clear; t < loop - clear;) {
    const double loud = 0.1 + 0.9 * std::pow(rng.Uniform(), 2.0);
    MixWrapped(bed, Drop(rate, rng, rng.Uniform(1800, 5000), rng.Uniform(0.002, 0.006)), t, 1.6 * loud);
    t += -std::log(1.0 - rng.Uniform() * 0.999) / (60.0 + 120.0 * density(t));
  }
  // Drips from the eaves into a puddle, a few close by.
  for (double t = rng.Uniform(0.3, 0.6); t < loop - 0.3; t += rng.Uniform(0.3, 1.2))
    MixWrapped(bed, Plop(rate, rng), t, rng.Chance(0.2) ? rng.Uniform(0.6, 0.9) : rng.Uniform(0.15, 0.35));
  return Encode(MasterLoop(bed));
}

struct ThunderShape {
  std::uint64_t seed;
  double crackLevel;   // the tearing crack at the start: loud near by, a soft crackle far off
  double crackBright;  // Hz the crack reaches up to; air dulls it with distance
  double rumbleLow;    // Hz, the rumble's low-pass: lower is farther
  double seconds;
};

// Peals: the rumble swells and sinks as the sound of further stretches of the
// channel arrives, each one fainter on the whole.
std::vector<std::array<double, 4>> Peals(Rng& rng, double seconds) {
  std::vector<std::array<double, 4>> peals;  // start, attack, decay, level
  double t = 0.0, level = 1.0;
  while (t < seconds * 0.6) {
    peals.push_back({t, rng.Uniform(0.03, 0.15), rng.Uniform(0.12, 0.35), level * rng.Uniform(0.35, 1.0)});
    t += rng.Uniform(0.45, 1.2);
    level *= rng.Uniform(0.72, 0.95);
  }
  return peals;
}

Signal Thunder(const ThunderShape& shape) {
  const int rate = kRate;
  Rng rng(shape.seed);
  const double n = shape.seconds;
  // The rumble: brown noise for weight, pink for the roll's grain. Nothing is
  // left below 35 Hz, where small speakers only distort and it eats headroom.
  Signal rumble = BrownNoise(rate, n, rng);
  Filter(rumble, FilterType::LowPass, shape.rumbleLow, 0.7);
  Signal grain = PinkNoise(rate, n, rng);
  Filter(grain, FilterType::LowPass, shape.rumbleLow * 4.0, 0.6);
  Filter(grain, FilterType::HighPass, 90, 0.7);
  const auto peals = Peals(rng, n);
  auto envelope = [&](double t) {
    double e = 0.0;
    for (const auto& p : peals) e += p[3] * Strike(t - p[0], p[1], p[2]);
    return e;
  };
  Signal out = Silence(rate, n);
  Signal crackle = Silence(rate, n);  // the roll's rattle: air tearing along the channel
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double e = envelope(static_cast<double>(i) / rate);
    out.data[i] = static_cast<float>(e * (rumble.data[i] * 5.0 + grain.data[i] * 4.0));
    if (rng.Chance(0.006 * std::min(e, 1.5))) crackle.data[i] = static_cast<float>(rng.Bipolar() * e);
  }
  Filter(crackle, FilterType::BandPass, shape.rumbleLow * 3.0, 0.6);
  Filter(crackle, FilterType::LowPass, shape.rumbleLow * 8.0, 0.7);
  MixAt(out, crackle, 0.0, 5.0);
  // The crack: a ripping burst of noise and clicks, then the first boom.
  Signal crack = Silence(rate, 0.6);
  for (std::size_t i = 0; i < crack.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double density = Strike(t, 0.004, 0.12);
    const double click = rng.Chance(0.05 + 0.4 * density) ? rng.Bipolar() : 0.0;
    crack.data[i] = static_cast<float>(density * (rng.Bipolar() * 0.6 + click));
  }
  Filter(crack, FilterType::HighPass, 250, 0.7);
  Filter(crack, FilterType::LowPass, shape.crackBright, 0.7);
  Signal boom = BrownNoise(rate, 1.2, rng);
  Filter(boom, FilterType::LowPass, 140, 0.9);
  Shape(boom, [](double t) { return Strike(t, 0.01, 0.45) * 12.0; });
  MixAt(out, crack, 0.0, shape.crackLevel * 3.5);
  MixAt(out, boom, 0.01, shape.crackLevel);
  for (int pass = 0; pass < 3; ++pass) Filter(out, FilterType::HighPass, 38, 0.7);
  ReverbParams hall;
  hall.size = 0.95;
  hall.damping = 0.75;
  hall.wet = 0.3;
  hall.tailSeconds = 1.0;
  Signal wet = Reverb(out, hall);
  Fade(wet, 0.0, 1.8);
  return wet;
}

artgen::Bytes MakeThunderNear() { return Encode(MasterOneShot(Thunder({0x7431, 0.6, 7000, 320, 6.5}))); }
artgen::Bytes MakeThunderFar() { return Encode(MasterOneShot(Thunder({0x7432, 0.3, 2200, 170, 7.0}))); }
artgen::Bytes MakeThunderDouble() {
  Signal a = Thunder({0x7433, 0.6, 5000, 220, 4.0});
  Signal b = Thunder({0x7434, 0.5, 6000, 240, 4.5});
  MixAt(a, b, 1.3, 0.9);
  return Encode(MasterOneShot(a));
}

// Wind: a bed of low-passed noise that gusts every few seconds, brighter as it
// blows, with a faint whistle riding the gusts. It joins end to start, and
// begins and ends in a lull, so played once it rises and sinks softly.
artgen::Bytes MakeWind() {
  const int rate = kRate;
  const double loop = 10.0, fade = 1.5;
  Rng rng(0x57494E44);
  // Gusts: raised-cosine swells placed inside the loop, clear of its ends.
  std::vector<std::array<double, 3>> gusts;  // centre, half-width, strength
  for (double c = 1.9; c < loop - 1.9; c += rng.Uniform(2.6, 4.5))
    gusts.push_back({c, rng.Uniform(1.0, 1.8), rng.Uniform(0.7, 1.0)});
  LoopedRandom flutter(5.0, loop, 0x57494E45), wander(0.8, loop, 0x57494E46);
  auto gust = [&](double t) {  // 0 in a lull, about 1 at the height of a gust
    t = std::fmod(t, loop);
    double g = 0.0;
    for (const auto& k : gusts) {
      const double x = (t - k[0]) / k[1];
      if (std::fabs(x) < 1.0) g = std::max(g, k[2] * (0.5 + 0.5 * std::cos(M_PI * x)));
    }
    return std::clamp(g + 0.06 * flutter(t) * g, 0.0, 1.1);
  };
  auto level = [&](double g) { return std::pow(10.0, (-6.0 + 12.0 * g) / 20.0); };  // +-6 dB round the mean
  Signal bed = PinkNoise(rate, loop + fade, rng);
  FilterSweep(
      bed, FilterType::LowPass, [&](double t) { return 500.0 * std::pow(2.0, 1.6 * gust(t)); }, 0.7);
  Filter(bed, FilterType::LowPass, 3000, 0.7);
  Filter(bed, FilterType::HighPass, 55, 0.7);
  Shape(bed, [&](double t) { return level(gust(t)); });
  // Leaves and grass thrashing in the strongest gusts.
  Signal rustle = PinkNoise(rate, loop + fade, rng);
  Filter(rustle, FilterType::BandPass, 2200, 0.8);
  Shape(rustle, [&](double t) { return level(gust(t)) * gust(t) * gust(t); });
  MixAt(bed, rustle, 0.0, 0.25);
  // The whistle round a corner: two narrow resonances whose pitch rises with the gust.
  for (int voice = 0; voice < 2; ++voice) {
    Signal src = PinkNoise(rate, loop + fade, rng);
    const double base = voice == 0 ? 420.0 : 610.0;
    auto pitch = [&, base](double t) { return base * std::pow(2.0, 0.45 * gust(t) + 0.08 * wander(t)); };
    FilterSweep(src, FilterType::BandPass, pitch, 12.0);
    FilterSweep(src, FilterType::BandPass, pitch, 6.0);
    Shape(src, [&](double t) { return level(gust(t)) * (0.3 + 0.7 * gust(t)); });
    MixAt(bed, src, 0.0, voice == 0 ? 1.6 : 0.9);
  }
  LoopCrossfade(bed, fade);
  return Encode(MasterLoop(bed));
}

}  // namespace

ARTGEN_ASSET("rain.ogg", MakeRainLoop);
ARTGEN_ASSET("thunder01.ogg", MakeThunderNear);
ARTGEN_ASSET("thunder02.ogg", MakeThunderFar);
ARTGEN_ASSET("thunder03.ogg", MakeThunderDouble);
ARTGEN_ASSET("wind.ogg", MakeWind);

}  // namespace sound
