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

// Loop lengths of the beds, in seconds: long, and with no short common period
// between any two of them, so the night never lines up with itself.
constexpr double kRainSeconds = 47.3;
constexpr double kWindSeconds = 41.7;

artgen::Bytes MakeRainLoop() {
  const int rate = kRateHigh;
  const double loop = kRainSeconds, fade = 1.0;
  Rng rng(0x5241494E);
  // The shower thickens and thins over the loop, from a drizzle to a
  // downpour; the hiss and the drops follow it.
  LoopedRandom heavier(0.1, loop, 0x5241494F);
  auto density = [&](double t) { return std::clamp(0.55 + 0.55 * heavier(t), 0.1, 1.0); };
  // The hiss of rain on everything far off, kept under the drops near by; each
  // side its own noise, so the rain is all round rather than in the middle.
  Stereo bed;
  for (Signal* side : {&bed.left, &bed.right}) {
    *side = PinkNoise(rate, loop + fade, rng);
    Filter(*side, FilterType::HighPass, 350, 0.6);
    Filter(*side, FilterType::LowPass, 8000, 0.6);
    Filter(*side, FilterType::Peak, 3500, 0.8, 3.0);
    Shape(*side, [&](double t) { return 0.3 + 0.35 * density(t); });
    Signal hiss = WhiteNoise(rate, loop + fade, rng);
    Filter(hiss, FilterType::BandPass, 6000, 0.9);
    Shape(hiss, [&](double t) { return density(t); });
    MixAt(*side, hiss, 0.0, 0.12);
  }
  LoopCrossfade(bed, fade);
  // Patter: 40 to 180 drops a second, each placed round the loop so none is
  // cut at the seam, and somewhere across the field; most small, some close
  // and bright.
  for (double t = 0.0; t < loop;) {
    const double loud = 0.1 + 0.9 * std::pow(rng.Uniform(), 2.0);
    const Signal drop = Drop(rate, rng, rng.Uniform(1800, 5000), rng.Uniform(0.002, 0.006));
    MixWrapped(bed, drop, t, 1.6 * loud, rng.Uniform(-1.0, 1.0));
    t += -std::log(1.0 - rng.Uniform() * 0.999) / (20.0 + 160.0 * density(t));
  }
  // Drips from the eaves into a puddle, a few close by, each from its own spot.
  for (double t = rng.Uniform(0.3, 0.6); t < loop; t += rng.Uniform(0.3, 1.6)) {
    const double gain = rng.Chance(0.2) ? rng.Uniform(0.6, 0.9) : rng.Uniform(0.15, 0.35);
    MixWrapped(bed, Plop(rate, rng), t, gain, rng.Uniform(-0.9, 0.9));
  }
  return Encode(MasterLoop(bed));
}

struct ThunderShape {
  std::uint64_t seed;
  double crackLevel;   // the tearing crack at the start: loud near by, a soft crackle far off
  double crackBright;  // Hz the crack reaches up to; air dulls it with distance
  double rumbleLow;    // Hz, the rumble's low-pass: lower is farther
  double seconds;
  double pan;  // where the strike is; the peals roll away across the sky from there
};

struct Peal {
  double start, attack, decay, level, pan;
};

// Peals: the rumble swells and sinks as the sound of further stretches of the
// channel arrives, each one fainter on the whole and from further along it.
std::vector<Peal> Peals(Rng& rng, double seconds, double pan) {
  std::vector<Peal> peals;
  double t = 0.0, level = 1.0;
  const double drift = pan > 0 ? -1.0 : 1.0;
  while (t < seconds * 0.6) {
    const double where = std::clamp(pan + drift * t / seconds * 1.4 + rng.Uniform(-0.25, 0.25), -0.9, 0.9);
    peals.push_back({t, rng.Uniform(0.03, 0.15), rng.Uniform(0.15, 0.45), level * rng.Uniform(0.35, 1.0), where});
    t += rng.Uniform(0.45, 1.2);
    level *= rng.Uniform(0.72, 0.95);
  }
  return peals;
}

// A layer that ends where it must not be cut: it fades out over its last
// quarter, so mixing it anywhere leaves no step.
Signal Faded(Signal s) {
  Fade(s, 0.0, s.Duration() * 0.25);
  return s;
}

Stereo Thunder(const ThunderShape& shape) {
  const int rate = kRate;
  Rng rng(shape.seed);
  const double n = shape.seconds;
  // The rumble: brown noise for weight (the same on both sides: nobody hears
  // where a rumble is), pink for the roll's grain on each side its own. Nothing
  // is left below 35 Hz, where small speakers only distort and it eats
  // headroom; the grain and the rattle carry it above 150 Hz, where they play.
  Signal rumble = BrownNoise(rate, n, rng);
  Filter(rumble, FilterType::LowPass, shape.rumbleLow, 0.7);
  const auto peals = Peals(rng, n, shape.pan);
  Stereo out = StereoSilence(rate, n);
  for (int side = 0; side < 2; ++side) {
    Signal grain = PinkNoise(rate, n, rng);
    Filter(grain, FilterType::LowPass, shape.rumbleLow * 4.0, 0.6);
    Filter(grain, FilterType::HighPass, 110, 0.7);
    Filter(grain, FilterType::Peak, 240, 0.9, 4.0);
    auto envelope = [&](double t) {
      double e = 0.0;
      for (const Peal& p : peals) {
        const double angle = (p.pan + 1.0) * M_PI / 4.0;
        e += p.level * Strike(t - p.start, p.attack, p.decay) * (side == 0 ? std::cos(angle) : std::sin(angle)) *
             std::sqrt(2.0);
      }
      return e;
    };
    Signal& o = side == 0 ? out.left : out.right;
    Signal crackle = Silence(rate, n);  // the roll's rattle: air tearing along the channel
    for (std::size_t i = 0; i < o.size(); ++i) {
      const double e = envelope(static_cast<double>(i) / rate);
      o.data[i] = static_cast<float>(e * (rumble.data[i] * 5.0 + grain.data[i] * 6.0));
      if (rng.Chance(0.006 * std::min(e, 1.5))) crackle.data[i] = static_cast<float>(rng.Bipolar() * e);
    }
    Filter(crackle, FilterType::BandPass, shape.rumbleLow * 3.0, 0.6);
    Filter(crackle, FilterType::LowPass, shape.rumbleLow * 8.0, 0.7);
    MixAt(o, crackle, 0.0, 6.0);
  }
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
  Signal boom = BrownNoise(rate, 3.0, rng);
  Filter(boom, FilterType::LowPass, 160, 0.9);
  Shape(boom, [](double t) { return Strike(t, 0.01, 0.45) * 12.0; });
  MixAt(out, Faded(crack), 0.0, shape.crackLevel * 3.5, shape.pan);
  MixAt(out, Faded(boom), 0.01, shape.crackLevel, shape.pan * 0.5);
  for (Signal* side : {&out.left, &out.right})
    for (int pass = 0; pass < 3; ++pass) Filter(*side, FilterType::HighPass, 38, 0.7);
  ReverbParams hall;
  hall.size = 0.95;
  hall.damping = 0.75;
  hall.wet = 0.3;
  hall.tailSeconds = 1.0;
  Stereo wet = Reverb(out, hall);
  Fade(wet, 0.0, 1.8);
  return wet;
}

artgen::Bytes MakeThunderNear() {
  return Encode(MasterOneShot(Thunder({0x7431, 0.22, 7000, 320, 6.5, -0.4}), level::kNearThunder));
}
artgen::Bytes MakeThunderFar() {
  return Encode(MasterOneShot(Thunder({0x7432, 0.3, 2200, 170, 7.0, 0.6}), level::kFarThunder));
}
artgen::Bytes MakeThunderDouble() {
  Stereo a = Thunder({0x7433, 0.6, 5000, 220, 4.0, 0.3});
  Stereo b = Thunder({0x7434, 0.5, 6000, 240, 4.5, -0.5});
  MixAt(a, b, 1.3, 0.9);
  return Encode(MasterOneShot(a, level::kNearThunder));
}

// Wind: a bed of low-passed noise that gusts now and then, brighter as it
// blows, each gust its own strength, length and way across the field, some
// close together and some after a long lull; a whistle round a corner rides
// the stronger ones, leaves thrash in the strongest. It joins end to start,
// and begins and ends in a lull, so played once it rises and sinks softly.
artgen::Bytes MakeWind() {
  const int rate = kRate;
  const double loop = kWindSeconds, fade = 1.5;
  Rng rng(0x57494E44);
  struct Gust {
    double centre, width, strength, from, to;  // from/to: where it comes from and goes, -1..1
  };
  std::vector<Gust> gusts;
  for (double c = 3.0; c < loop - 3.0; c += rng.Chance(0.3) ? rng.Uniform(6.0, 10.0) : rng.Uniform(2.2, 4.5)) {
    const double from = rng.Uniform(-1.0, 1.0);
    gusts.push_back({c, rng.Uniform(0.8, 2.6), rng.Uniform(0.35, 1.0), from, -from * rng.Uniform(0.3, 1.0)});
  }
  LoopedRandom flutter(5.0, loop, 0x57494E45), wander(0.8, loop, 0x57494E46);
  // Strength, 0 in a lull, about 1 at the height of a gust, and where it is.
  auto gustAt = [&](double t, double* pan) {
    t = std::fmod(t, loop);
    double g = 0.0, weighed = 0.0, weight = 1e-9;
    for (const Gust& k : gusts) {
      const double x = (t - k.centre) / k.width;
      if (std::fabs(x) >= 1.0) continue;
      const double v = k.strength * (0.5 + 0.5 * std::cos(M_PI * x));
      g = std::max(g, v);
      // Where overlapping gusts are heard: between them, by strength, so it glides.
      weighed += v * v * (k.from + (k.to - k.from) * (x + 1.0) * 0.5);
      weight += v * v;
    }
    if (pan) *pan = weighed / weight;
    return std::clamp(g + 0.06 * flutter(t) * g, 0.0, 1.1);
  };
  auto gust = [&](double t) { return gustAt(t, nullptr); };
  auto level = [&](double g) { return std::pow(10.0, (-8.0 + 11.0 * g) / 20.0); };  // a lull 11 dB under a full gust
  // Each side's share of a gust: the far side hears it a little less.
  auto sideGain = [&](double t, int side) {
    double pan = 0.0;
    gustAt(t, &pan);
    const double angle = (pan * 0.8 + 1.0) * M_PI / 4.0;
    return std::sqrt(2.0) * (side == 0 ? std::cos(angle) : std::sin(angle));
  };
  Stereo bed;
  for (int side = 0; side < 2; ++side) {
    Signal& b = side == 0 ? bed.left : bed.right;
    b = PinkNoise(rate, loop + fade, rng);
    FilterSweep(
        b, FilterType::LowPass, [&](double t) { return 450.0 * std::pow(2.0, 1.8 * gust(t)); }, 0.7);
    Filter(b, FilterType::LowPass, 3200, 0.7);
    Filter(b, FilterType::HighPass, 55, 0.7);
    Shape(b, [&](double t) { return level(gust(t)) * (0.6 + 0.4 * sideGain(t, side)); });
    // Leaves and grass thrashing in the strongest gusts.
    Signal rustle = PinkNoise(rate, loop + fade, rng);
    Filter(rustle, FilterType::BandPass, 2400, 0.7);
    Filter(rustle, FilterType::HighShelf, 5000, 0.7, 3.0);
    Shape(rustle, [&](double t) {
      const double g = gust(t);
      return level(g) * g * g * g * sideGain(t, side);
    });
    MixAt(b, rustle, 0.0, 0.35);
  }
  // The whistle round a corner off to one side: narrow resonances whose pitch
  // rises with the gust and wavers, only in the stronger gusts.
  const double whistles[][3] = {{520.0, 1.4, -0.55}, {785.0, 0.8, -0.45}, {1130.0, 0.35, 0.6}};  // Hz, gain, pan
  for (const auto& w : whistles) {
    Signal src = PinkNoise(rate, loop + fade, rng);
    const double base = w[0];
    auto pitch = [&, base](double t) { return base * std::pow(2.0, 0.5 * gust(t) + 0.1 * wander(t)); };
    FilterSweep(src, FilterType::BandPass, pitch, 25.0);
    FilterSweep(src, FilterType::BandPass, pitch, 12.0);
    Shape(src, [&](double t) {
      const double g = std::max(0.0, gust(t) - 0.45) / 0.55;
      return level(gust(t)) * g * g;
    });
    MixAt(bed, src, 0.0, w[1] * 6.0, w[2]);
  }
  LoopCrossfade(bed, fade);
  // Levelled on its gusts, which stand well under the near thunder.
  return Encode(MasterLoop(bed, level::kBed - 4.0));
}

}  // namespace

ARTGEN_ASSET("rain.ogg", MakeRainLoop);
ARTGEN_ASSET("thunder01.ogg", MakeThunderNear);
ARTGEN_ASSET("thunder02.ogg", MakeThunderFar);
ARTGEN_ASSET("thunder03.ogg", MakeThunderDouble);
ARTGEN_ASSET("wind.ogg", MakeWind);

}  // namespace sound
