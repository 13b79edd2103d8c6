/*
 * Builds a speech-like Signal from a list of Syllables in two layers. Speak lays the syllables out
 * in time, then fills a VoiceParams with functions that look up the syllable for a given time, and
 * Voice calls these to render the voiced layer in one go. Fricative then makes the hissed and
 * popped onsets, which are mixed in where the loudness function is zero. OnsetLength is shared by
 * loudness, formants, breath and noise, so that they agree on where the consonant ends.
 */
#include "Speech.h"

#include <algorithm>
#include <cmath>

#include "Biquad.h"
#include "Envelope.h"
#include "Noise.h"
#include "Random.h"
#include "Voice.h"

namespace synth {
namespace {

bool Voiced(const std::string& onset) { return onset == "m" || onset == "n" || onset == "w"; }

double OnsetLength(const Syllable& s) {
  if (s.onset.empty()) return 0.0;
  const double typical = (s.onset == "s" || s.onset == "sh" || s.onset == "f") ? 0.09
                         : (s.onset == "h")                                    ? 0.06
                         : Voiced(s.onset)                                     ? 0.06
                                                                               : 0.025;
  // The cap leaves at least 55% of a short syllable to its vowel: an "s" in a 0.1 s syllable gets
  // 0.045 s instead of 0.09.
  return std::min(typical, s.seconds * 0.45);
}

Formants OnsetFormants(const Syllable& s, double scale) {
  if (s.onset == "m" || s.onset == "n") {
    Formants f = Vowel('u', scale);
    f[0] = {250 * scale, 100 * scale, 1.0};
    for (int i = 1; i < 5; ++i) f[i].gain *= 0.15;  // lips or tongue closed: a hum
    return f;
  }
  if (s.onset == "w") return Vowel('u', scale);
  // Other onsets already take the shape of the coming vowel, so the later glide changes nothing
  // for them.
  return Vowel(s.vowel, scale);
}

// The noise of an unvoiced consonant, starting at 0.
Signal Fricative(int rate, const std::string& onset, double length, Rng& rng) {
  // The extra 20 ms gives the burst of a "k", "t" or "p" time to decay; the other noises have
  // faded to zero by `length`.
  Signal n = WhiteNoise(rate, length + 0.02, rng);
  if (onset == "s") {
    Filter(n, FilterType::HighPass, 4200, 0.7);
    Filter(n, FilterType::Peak, 6500, 1.0, 6.0);
    Scale(n, 0.035);
  } else if (onset == "sh") {
    Filter(n, FilterType::BandPass, 2600, 1.2);
    Scale(n, 0.25);
  } else if (onset == "f") {
    Filter(n, FilterType::HighPass, 1800, 0.7);
    Scale(n, 0.06);
  } else if (onset == "k" || onset == "t" || onset == "p") {
    const double centre = onset == "k" ? 1800 : onset == "t" ? 4000 : 900;
    Filter(n, FilterType::BandPass, centre, 1.5);
    Shape(n, [](double t) { return Strike(t, 0.001, 0.008) * 0.6; });
    // Returns early because the slower swell below would blunt the sharp attack.
    return n;
  } else {
    Scale(n, 0.0);
  }
  Shape(n, [=](double t) { return Adsr(t, length * 0.3, 0.0, 1.0, length * 0.7, length * 0.3); });
  return n;
}

}  // namespace

Signal Speak(int rate, const std::vector<Syllable>& syllables, const Speaker& sp) {
  std::vector<double> starts;
  double total = 0.0;
  for (const Syllable& s : syllables) {
    starts.push_back(total);
    total += s.seconds + s.gapAfter;
  }
  total += 0.1;
  auto find = [&](double t) -> int {  // index of the syllable sounding at t, or -1 in a gap
    for (std::size_t i = 0; i < syllables.size(); ++i)
      if (t >= starts[i] && t < starts[i] + syllables[i].seconds) return static_cast<int>(i);
    return -1;
  };
  // Unlike `find`, this keeps naming the previous syllable during a gap, so the formants hold
  // still while the sound dies away.
  auto last = [&](double t) -> int {  // the syllable at or before t
    int k = 0;
    for (std::size_t i = 0; i < syllables.size(); ++i)
      if (t >= starts[i]) k = static_cast<int>(i);
    return k;
  };

  Curve pitch;
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    const Syllable& s = syllables[i];
    if (s.glide == 0.0) {
      // One point at mid-syllable is enough, as the curve eases from each syllable to the next.
      pitch.Add(starts[i] + s.seconds * 0.5, sp.pitch * s.pitch);
    } else {  // a contour inside the syllable: "ha" thrown up and falling away
      // With a 200 Hz speaker and a glide of -0.2, the pitch falls from 220 Hz to 180 Hz.
      pitch.Add(starts[i] + s.seconds * 0.15, sp.pitch * s.pitch * (1.0 - 0.5 * s.glide));
      pitch.Add(starts[i] + s.seconds * 0.9, sp.pitch * s.pitch * (1.0 + 0.5 * s.glide));
    }
  }

  VoiceParams v;
  v.seconds = total;
  v.pitch = [&](double t) { return pitch(t); };
  v.loudness = [&](double t) {
    const int i = find(t);
    if (i < 0) return 0.0;
    const Syllable& s = syllables[static_cast<std::size_t>(i)];
    const double local = t - starts[static_cast<std::size_t>(i)];
    const double onset = OnsetLength(s);
    if (local < onset) {
      if (Voiced(s.onset)) return 0.35 * s.stress;
      if (s.onset == "h") return 0.3 * s.stress;
      // The voice is silent here because Fricative supplies the sound of these onsets.
      return 0.0;
    }
    // The sustain ends 0.04 s early so that the release reaches zero just as the syllable ends; a
    // 0.2 s syllable with no onset starts to fall at 0.16 s.
    return s.stress * Adsr(local - onset, 0.02, 0.05, 0.85, s.seconds - onset - 0.04, 0.04);
  };
  v.formants = [&](double t) {
    const int i = last(t);
    const Syllable& s = syllables[static_cast<std::size_t>(i)];
    const double local = t - starts[static_cast<std::size_t>(i)];
    const double onset = OnsetLength(s);
    const Formants vowel = Vowel(s.vowel, sp.formantScale);
    if (local < onset) return OnsetFormants(s, sp.formantScale);
    // The formants take 50 ms after the onset to reach the vowel, starting from the onset's shape
    // so there is no jump.
    const double glide = std::clamp((local - onset) / 0.05, 0.0, 1.0);
    return Blend(OnsetFormants(s, sp.formantScale), vowel, glide);
  };
  v.breath = [&](double t) {
    const int i = find(t);
    if (i >= 0) {
      const Syllable& s = syllables[static_cast<std::size_t>(i)];
      // Full breath makes Voice drop its harmonics, leaving noise shaped by the vowel's formants.
      if (s.onset == "h" && t - starts[static_cast<std::size_t>(i)] < OnsetLength(s)) return 1.0;
    }
    return sp.whisper;
  };
  v.tiltDbPerOctave = sp.tiltDbPerOctave;
  v.roughness = sp.roughness;
  v.jitterSemitones = sp.jitterSemitones;
  v.vibratoHz = sp.vibratoHz;
  v.vibratoSemitones = sp.vibratoSemitones;
  v.seed = sp.seed;
  Signal out = Voice(rate, v);

  // The seed differs from the one given to Voice, so the two do not start from the same random
  // sequence. One generator serves all onsets in order, so changing an early one can alter the
  // noise of later ones.
  Rng rng(sp.seed ^ 0xC0FFEEull);
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    const Syllable& s = syllables[i];
    if (s.onset.empty() || Voiced(s.onset) || s.onset == "h") continue;
    MixAt(out, Fricative(rate, s.onset, OnsetLength(s), rng), starts[i], 0.5 * s.stress);
  }
  return out;
}

}  // namespace synth
