// Rain, thunder and wind.
#include "Mastering.h"

#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Reverb.h"

#include <array>
#include <cmath>
#include <vector>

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
  const double loop = 8.0, fade = 1.0, length = loop + fade;
  Rng rng(0x5241494E);
  // The hiss of rain on everything far and near.
  Signal bed = PinkNoise(rate, length, rng);
  Filter(bed, FilterType::HighPass, 350, 0.6);
  Filter(bed, FilterType::LowPass, 9000, 0.6);
  Filter(bed, FilterType::Peak, 3500, 0.8, 3.0);
  SmoothRandom swell(0.7, 11);
  Shape(bed, [&](double t) { return 0.85 + 0.15 * swell(t); });
  Signal hiss = WhiteNoise(rate, length, rng);
  Filter(hiss, FilterType::BandPass, 6000, 0.9);
  MixAt(bed, hiss, 0.0, 0.25);
  // Patter: many small drops, some close and bright.
  for (double t = 0.0; t < length;) {
    t += -std::log(1.0 - rng.Uniform() * 0.999) / 90.0;  // about 90 drops a second, at random
    const double loud = std::pow(rng.Uniform(), 2.5);
    MixAt(bed, Drop(rate, rng, rng.Uniform(1800, 5000), rng.Uniform(0.002, 0.006)), t, 0.5 * loud);
  }
  for (double t = 0.0; t < length;) {
    t += rng.Uniform(0.25, 1.1);
    MixAt(bed, Plop(rate, rng), t, rng.Uniform(0.15, 0.35));
  }
  bed.data.resize(static_cast<std::size_t>(length * rate));
  LoopCrossfade(bed, fade);
  return Encode(MasterLoop(bed));
}

struct ThunderShape {
  std::uint64_t seed;
  double crackAt;     // seconds, < 0 for a far storm without a crack
  double crackLevel;
  int rolls;          // separate rumbles rolling in
  double rollSpread;  // seconds over which they arrive
  double lowpass;     // Hz, lower is farther
  double seconds;
};

Signal Thunder(const ThunderShape& shape) {
  const int rate = kRate;
  Rng rng(shape.seed);
  const double n = shape.seconds;
  // The rumble: brown noise for weight, pink for the roll's grain.
  Signal rumble = BrownNoise(rate, n, rng);
  Filter(rumble, FilterType::LowPass, shape.lowpass, 0.7);
  // Brown noise piles its energy below hearing; that would only eat headroom.
  Filter(rumble, FilterType::HighPass, 35, 0.7);
  Filter(rumble, FilterType::HighPass, 35, 0.7);
  Signal grain = PinkNoise(rate, n, rng);
  Filter(grain, FilterType::LowPass, shape.lowpass * 3.0, 0.6);
  Filter(grain, FilterType::HighPass, 60, 0.7);
  std::vector<std::array<double, 4>> rolls;  // start, attack, decay, level
  for (int i = 0; i < shape.rolls; ++i) {
    const double start = (shape.crackAt > 0 ? shape.crackAt : 0.1) + shape.rollSpread * i / shape.rolls +
                         rng.Uniform(0.0, 0.3);
    rolls.push_back({start, rng.Uniform(0.08, 0.5), rng.Uniform(0.5, 1.6), rng.Uniform(0.5, 1.0) * (1.0 - 0.12 * i)});
  }
  SmoothRandom roll(9.0, shape.seed + 3);
  auto envelope = [&](double t) {
    double e = 0.0;
    for (const auto& r : rolls) e += r[3] * Strike(t - r[0], r[1], r[2]);
    return e * (0.75 + 0.35 * roll(t));
  };
  Signal out = Silence(rate, n);
  Signal crackle = Silence(rate, n);  // the roll's rattle: air tearing along the channel
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double e = envelope(static_cast<double>(i) / rate);
    out.data[i] = static_cast<float>(e * (rumble.data[i] * 7.0 + grain.data[i] * 3.0));
    if (rng.Chance(0.004 * std::min(e, 1.5))) crackle.data[i] = static_cast<float>(rng.Bipolar() * e);
  }
  Filter(crackle, FilterType::BandPass, shape.lowpass * 4.0, 0.6);
  Filter(crackle, FilterType::LowPass, shape.lowpass * 8.0, 0.7);
  MixAt(out, crackle, 0.0, 4.0);
  // The crack: a ripping burst of bright noise, then the first boom.
  if (shape.crackAt >= 0.0) {
    Signal crack = Silence(rate, 0.6);
    double density = 0.0;
    for (std::size_t i = 0; i < crack.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      density = Strike(t, 0.004, 0.12);
      const double click = rng.Chance(0.05 + 0.4 * density) ? rng.Bipolar() : 0.0;
      crack.data[i] = static_cast<float>(density * (rng.Bipolar() * 0.6 + click));
    }
    Filter(crack, FilterType::HighPass, 250, 0.7);
    Filter(crack, FilterType::LowPass, 7000, 0.7);
    Signal boom = BrownNoise(rate, 1.2, rng);
    Filter(boom, FilterType::LowPass, 90, 0.9);
    Filter(boom, FilterType::HighPass, 35, 0.7);
    Shape(boom, [](double t) { return Strike(t, 0.01, 0.45) * 14.0; });
    MixAt(out, crack, shape.crackAt, shape.crackLevel * 3.5);
    MixAt(out, boom, shape.crackAt + 0.01, shape.crackLevel);
  }
  ReverbParams hall;
  hall.size = 0.95;
  hall.damping = 0.75;
  hall.wet = 0.45;
  hall.tailSeconds = 1.0;
  Signal wet = Reverb(out, hall);
  Fade(wet, 0.0, 1.8);
  return wet;
}

artgen::Bytes MakeThunderNear() {
  return Encode(MasterOneShot(Thunder({0x7431, 0.05, 1.0, 5, 2.0, 220, 6.5})));
}
artgen::Bytes MakeThunderFar() {
  return Encode(MasterOneShot(Thunder({0x7432, -1.0, 0.0, 4, 2.8, 120, 7.0})));
}
artgen::Bytes MakeThunderDouble() {
  Signal a = Thunder({0x7433, 0.25, 0.6, 3, 1.2, 170, 4.0});
  Signal b = Thunder({0x7434, 0.02, 0.5, 4, 1.5, 200, 4.5});
  MixAt(a, b, 1.3, 0.9);
  return Encode(MasterOneShot(a));
}

artgen::Bytes MakeWind() {
  const int rate = kRate;
  const double n = 7.0;
  Rng rng(0x57494E44);
  SmoothRandom gust(0.8, 21), whistle(1.3, 22), flutter(6.0, 23);
  auto envelope = [&](double t) { return Adsr(t, 1.8, 0.1, 1.0, n - 2.4, 2.4) * (0.75 + 0.3 * gust(t)); };
  // Two resonances give the howl its pitch; it rises as the gust strengthens.
  Signal howl = Silence(rate, n);
  for (int voice = 0; voice < 2; ++voice) {
    Signal src = PinkNoise(rate, n, rng);
    const double base = voice == 0 ? 330.0 : 560.0;
    FilterSweep(src, FilterType::BandPass,
                [&, base](double t) { return base * std::pow(2.0, 0.55 * gust(t) + 0.25 * whistle(t)); }, 14.0);
    FilterSweep(src, FilterType::BandPass,
                [&, base](double t) { return base * std::pow(2.0, 0.55 * gust(t) + 0.25 * whistle(t)); }, 6.0);
    MixAt(howl, src, 0.0, voice == 0 ? 6.0 : 3.5);
  }
  // Broadband rush through branches.
  Signal rush = PinkNoise(rate, n, rng);
  FilterSweep(rush, FilterType::LowPass, [&](double t) { return 900.0 * std::pow(2.0, gust(t)); }, 0.7);
  Filter(rush, FilterType::HighPass, 120, 0.7);
  Shape(rush, [&](double t) { return 0.8 + 0.2 * flutter(t); });
  MixAt(howl, rush, 0.0, 0.6);
  Shape(howl, envelope);
  return Encode(MasterOneShot(howl));
}

}  // namespace

ARTGEN_ASSET("rain.ogg", MakeRainLoop);
ARTGEN_ASSET("thunder01.ogg", MakeThunderNear);
ARTGEN_ASSET("thunder02.ogg", MakeThunderFar);
ARTGEN_ASSET("thunder03.ogg", MakeThunderDouble);
ARTGEN_ASSET("wind.ogg", MakeWind);

}  // namespace sound

