#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Biquad.h"
#include "Noise.h"
#include "Random.h"

namespace synth {

Formants Vowel(char v, double scale) {
  struct Row {
    char v;
    double f[5];
  };
  static const Row kRows[] = {
      {'a', {730, 1090, 2440, 3400, 4200}}, {'e', {530, 1840, 2480, 3400, 4200}}, {'i', {270, 2290, 3010, 3500, 4300}},
      {'o', {570, 840, 2410, 3300, 4200}},  {'u', {300, 870, 2240, 3300, 4200}},  {'@', {500, 1500, 2500, 3500, 4300}},
      {'A', {660, 1720, 2410, 3400, 4200}},
  };
  static const double kWidth[5] = {90, 110, 150, 200, 250};
  static const double kGain[5] = {1.0, 0.6, 0.3, 0.18, 0.1};
  // An unknown letter falls back to the '@' row.
  const Row* row = &kRows[5];
  for (const Row& r : kRows)
    if (r.v == v) row = &r;
  Formants out;
  // Frequency and width scale together, which keeps each resonance equally sharp: at 1.2 the first
  // one of 'a' moves from 730 to 876 Hz.
  for (int i = 0; i < 5; ++i) out[i] = {row->f[i] * scale, kWidth[i] * scale, kGain[i]};
  return out;
}

Formants Blend(const Formants& a, const Formants& b, double x) {
  Formants out;
  for (int i = 0; i < 5; ++i) {
    out[i].freq = a[i].freq + (b[i].freq - a[i].freq) * x;
    out[i].width = a[i].width + (b[i].width - a[i].width) * x;
    out[i].gain = a[i].gain + (b[i].gain - a[i].gain) * x;
  }
  return out;
}

namespace {

double Envelope(const Formants& fs, double f, double floor) {
  double e = floor;
  for (const Formant& k : fs) {
    // The width is measured at half the peak: with a centre of 730 Hz and a width of 90, the
    // contribution at 775 Hz is half the gain.
    const double d = (f - k.freq) / (0.5 * k.width);
    e += k.gain / (1.0 + d * d);
  }
  // A resonance passes what lies below it at about 1/Q of its peak: without
  // this the partials under the first formant (the fundamental of a low voice)
  // would all but vanish and voices would sound thin.
  const Formant& first = fs[0];
  if (f < first.freq) e = std::max(e, floor + first.gain * first.width / first.freq);
  return e;
}

}  // namespace

Signal Voice(int rate, const VoiceParams& p) {
  Signal out = Silence(rate, p.seconds);
  Rng rng(p.seed);
  SmoothRandom wander(6.0, p.seed * 7919 + 1);
  const int kBlock = 32;
  const int kMaxHarmonics = 160;
  const double nyquistLimit = rate * 0.45;
  std::vector<double> amp(kMaxHarmonics + 1, 0.0), ampNext(kMaxHarmonics + 1, 0.0);
  std::array<Biquad, 5> noiseBands;
  std::array<double, 5> noiseGain{};

  double phase = 0.0;        // in cycles, wraps at 1
  double cycleFactor = 1.0;  // this cycle's pitch irregularity
  double cycleAmp = 1.0;     // and loudness irregularity
  // Each cycle's loudness is reached within half a millisecond rather than at
  // once: a rasp, not a train of corners in the waveform.
  const double ampGlide = 1.0 - std::exp(-1.0 / (0.0005 * rate));
  double ampNow = 1.0;
  auto harmonicWeights = [&](double t, double f0, std::vector<double>& a) {
    const Formants fs = p.formants(t);
    const double tiltExp = p.tiltDbPerOctave / 6.0206;  // dB/octave as a power of k
    for (int k = 1; k <= kMaxHarmonics; ++k) {
      const double f = k * f0;
      a[k] = f < nyquistLimit ? std::pow(static_cast<double>(k), tiltExp) * Envelope(fs, f, p.floor) : 0.0;
    }
  };
  auto pitchAt = [&](double t) {
    double f = p.pitch(t);
    if (p.vibratoSemitones != 0.0) f *= std::pow(2.0, p.vibratoSemitones * std::sin(2 * M_PI * p.vibratoHz * t) / 12.0);
    if (p.jitterSemitones != 0.0) f *= std::pow(2.0, p.jitterSemitones * wander(t) / 12.0);
    return std::max(f, 5.0);
  };

  // Loudness and breath pass through a 4 ms smoother: callers may give curves
  // with steps (a consonant ending), which would otherwise click.
  const double smooth = 1.0 - std::exp(-1.0 / (0.004 * rate));
  double loudness = 0.0, breathLevel = 0.0;

  double f0 = pitchAt(0.0);
  harmonicWeights(0.0, f0, ampNext);
  for (std::size_t start = 0; start < out.size(); start += kBlock) {
    const double t = static_cast<double>(start) / rate;
    amp.swap(ampNext);
    const double tEnd = static_cast<double>(start + kBlock) / rate;
    const double f0Next = pitchAt(tEnd);
    harmonicWeights(tEnd, f0Next, ampNext);
    const Formants fs = p.formants(t);
    for (int i = 0; i < 5; ++i) {
      noiseBands[i].Set(FilterType::BandPass, rate, fs[i].freq, std::max(0.5, fs[i].freq / fs[i].width));
      noiseGain[i] = fs[i].gain * std::sqrt(rate * 0.5 / fs[i].width) * 0.12;
    }
    const std::size_t end = std::min(out.size(), start + kBlock);
    for (std::size_t n = start; n < end; ++n) {
      const double x = static_cast<double>(n - start) / kBlock;
      const double tn = static_cast<double>(n) / rate;
      const double f = (f0 + (f0Next - f0) * x) * cycleFactor;
      phase += f / rate;
      if (phase >= 1.0) {
        phase -= 1.0;
        if (p.roughness > 0.0) {
          cycleFactor = 1.0 + p.roughness * 0.08 * rng.Normal();
          cycleAmp = std::max(0.0, 1.0 + p.roughness * 0.6 * rng.Normal());
        }
      }
      // sin(k*phi) for all k by the Chebyshev recurrence: one sin and cos per sample.
      const double phi = 2 * M_PI * phase;
      const double c2 = 2.0 * std::cos(phi);
      double sPrev = 0.0, s = std::sin(phi), voiced = 0.0;
      for (int k = 1; k <= kMaxHarmonics; ++k) {
        const double a = amp[k] + (ampNext[k] - amp[k]) * x;
        if (a == 0.0) break;
        voiced += a * s;
        const double sNext = c2 * s - sPrev;
        sPrev = s;
        s = sNext;
      }
      ampNow += (cycleAmp - ampNow) * ampGlide;
      voiced *= 0.25 * ampNow;
      double noisy = 0.0;
      loudness += (p.loudness(tn) - loudness) * smooth;
      breathLevel += ((p.breath ? std::clamp(p.breath(tn), 0.0, 1.0) : 0.0) - breathLevel) * smooth;
      const double breath = breathLevel;
      if (breath > 1e-4) {
        const double w = rng.Bipolar() * (0.7 + 0.3 * std::cos(phi));  // breath pulses with the folds
        for (int i = 0; i < 5; ++i) noisy += noiseGain[i] * noiseBands[i].Process(w);
      }
      out.data[n] = static_cast<float>(loudness * (voiced * (1.0 - breath) + noisy * breath));
    }
    f0 = f0Next;
  }
  return out;
}

}  // namespace synth
