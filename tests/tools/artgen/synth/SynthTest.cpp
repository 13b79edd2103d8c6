// The synthesis toolkit's promises that the clips rely on: filters that pass
// and stop what they should, levels measured and held, seams that join, a
// voice at the pitch it was asked for, and an encoder whose output decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/artgen/synth/Biquad.h"
#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/Envelope.h"
#include "tools/artgen/synth/Noise.h"
#include "tools/artgen/synth/Random.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Signal.h"
#include "tools/artgen/synth/Speech.h"
#include "tools/artgen/synth/Voice.h"
#include "tools/artgen/synth/VorbisDecoder.h"
#include "tools/artgen/synth/VorbisEncoder.h"

using namespace synth;

namespace {

Signal Sine(int rate, double seconds, double freq, double amplitude) {
  Signal s = Silence(rate, seconds);
  for (std::size_t i = 0; i < s.size(); ++i)
    s.data[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / rate));
  return s;
}

double GainDb(FilterType type, double cutoff, double q, double probe) {
  Signal s = Sine(22050, 0.5, probe, 0.5);
  Filter(s, type, cutoff, q);
  double sum = 0.0;  // skip the filter's settling
  const std::size_t from = s.size() / 2;
  for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s.data[i]) * s.data[i];
  return 20.0 * std::log10(std::sqrt(sum / (s.size() - from)) / (0.5 / std::sqrt(2.0)));
}

TEST(Biquad, PassesAndStopsWhereItShould) {
  struct Case {
    FilterType type;
    double cutoff, probe, minDb, maxDb;
  };
  const Case cases[] = {
      {FilterType::LowPass, 1000, 100, -0.5, 0.5},   {FilterType::LowPass, 1000, 8000, -200, -30},
      {FilterType::HighPass, 1000, 8000, -0.5, 0.5}, {FilterType::HighPass, 1000, 100, -200, -30},
      {FilterType::BandPass, 1000, 1000, -0.5, 0.5}, {FilterType::BandPass, 1000, 6000, -200, -12},
  };
  for (const Case& c : cases) {
    const double g = GainDb(c.type, c.cutoff, 0.707, c.probe);
    EXPECT_GE(g, c.minDb) << static_cast<int>(c.type) << " at " << c.probe;
    EXPECT_LE(g, c.maxDb) << static_cast<int>(c.type) << " at " << c.probe;
  }
}

TEST(Levels, GatedLoudnessIgnoresPausesAndSilence) {
  Signal tone = Sine(22050, 2.0, 440, 0.5);
  EXPECT_NEAR(GatedRmsDb(tone), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
  Signal withPause = tone;
  MixAt(withPause, Silence(22050, 2.0), 2.0);  // as much silence again
  EXPECT_NEAR(GatedRmsDb(withPause), GatedRmsDb(tone), 0.5);
  EXPECT_LE(GatedRmsDb(Silence(22050, 1.0)), -199.0);
}

TEST(Levels, LoudnessWeighsRumbleLessAndPresenceMore) {
  const double rms = 20 * std::log10(0.5 / std::sqrt(2.0));
  EXPECT_NEAR(LoudnessDb(Sine(22050, 2.0, 1000, 0.5)), rms, 0.3);
  EXPECT_LT(LoudnessDb(Sine(22050, 2.0, 25, 0.5)), rms - 3.0);
  EXPECT_GT(LoudnessDb(Sine(22050, 2.0, 6000, 0.5)), rms + 2.0);
}

TEST(Levels, NormaliseHitsTheTargetAndHoldsASpikeUnderTheCeiling) {
  Rng rng(1);
  Signal s = PinkNoise(22050, 3.0, rng);
  s.data[30000] = 5.0f;  // a spike far above everything else
  Normalise(s, -18.0, -2.0, false);
  EXPECT_LE(PeakDb(s), -2.0 + 1e-4);
  EXPECT_NEAR(LoudnessDb(s), -18.0, 0.5);
  // The limiter eases in and out: no step next to the spike is larger than the spike's own.
  EXPECT_LT(std::fabs(s.data[29990] - s.data[29989]), 0.2);
}

// A clip already at its level still has its peaks held under the ceiling
// (once it was passed through untouched, a thunder's crack 13 dB over full
// scale and all); a stereo pair is held by one gain, so a spike on one side
// takes the other side down with it and nothing moves in the field.
TEST(Levels, NormaliseHoldsPeaksAlsoWhenAlreadyAtItsLevelAndOnBothSidesAlike) {
  Rng rng(3);
  Signal s = PinkNoise(22050, 3.0, rng);
  s.data[30000] = 5.0f;
  Scale(s, std::pow(10.0, (-18.0 - LoudnessDb(s)) / 20.0));
  ASSERT_NEAR(LoudnessDb(s), -18.0, 0.05);
  ASSERT_GT(PeakDb(s), 0.0);
  Normalise(s, -18.0, -2.0, false);
  EXPECT_LE(PeakDb(s), -2.0 + 1e-4);

  Stereo pair;
  pair.left = PinkNoise(22050, 3.0, rng);
  pair.right = PinkNoise(22050, 3.0, rng);
  pair.right.data[30000] = 5.0f;
  const Stereo before = pair;
  Normalise(pair, -18.0, -2.0, false);
  EXPECT_LE(20.0 * std::log10(Peak(pair)), -2.0 + 1e-4);
  EXPECT_NEAR(LoudnessDb(pair), -18.0, 0.5);
  // Beside the spike, both sides were turned down by the same factor.
  const std::size_t i = 30000 + 20;
  EXPECT_NEAR(pair.left.data[i] / before.left.data[i], pair.right.data[i] / before.right.data[i], 1e-3);
}

TEST(Levels, LoopLimiterJoinsAtTheSeam) {
  // A loud stretch right at the end of a loop: circular limiting brings the
  // start down with it, so the gain does not jump back up across the seam.
  Rng rng(2);
  Signal s = WhiteNoise(22050, 1.0, rng);
  Scale(s, 0.1);
  for (std::size_t i = s.size() - 50; i < s.size(); ++i) s.data[i] = 0.95f;
  Signal first = s;
  Limit(first, -6.0, true);
  EXPECT_LE(PeakDb(first), -6.0 + 1e-4);
  EXPECT_LT(std::fabs(first.data[0]) / 0.1, 1.01);  // start sample was at most 0.1 before
  double startGain = 0.0;
  for (int i = 0; i < 10; ++i) startGain += std::fabs(first.data[i]) / std::max(1e-6f, std::fabs(s.data[i]));
  EXPECT_LT(startGain / 10, 0.9);  // reduced ahead of the seam, not at full gain
}

TEST(Loops, CrossfadeTurnsAJumpIntoAnOrdinaryStep) {
  // 2.3 cycles of a slow tone: played as a loop it would jump at the seam.
  Signal s = Sine(22050, 1.3, 1.77, 0.8);
  Rng rng(3);
  Signal n = WhiteNoise(22050, 1.3, rng);
  MixAt(s, n, 0.0, 0.01);
  ASSERT_GT(SeamStep(s), 10 * StepPercentile(s, 99.0));
  LoopCrossfade(s, 0.3);
  EXPECT_EQ(s.size(), static_cast<std::size_t>(22050));
  EXPECT_LE(SeamStep(s), StepPercentile(s, 99.0));
}

TEST(Loops, ReverbTailWrapsRoundToTheStart) {
  Signal s = Silence(22050, 1.0);
  s.data[s.size() - 100] = 1.0f;  // a click just before the seam
  ReverbParams p;
  p.dry = 0.0;
  p.wet = 1.0;
  const Signal wet = ReverbLoop(s, p);
  ASSERT_EQ(wet.size(), s.size());
  double startEnergy = 0.0;
  for (std::size_t i = 0; i < 4000; ++i) startEnergy += std::fabs(wet.data[i]);
  EXPECT_GT(startEnergy, 0.1);  // the tail is heard after the loop restarts
}

TEST(Loops, WrappedEventsContinueAtTheStart) {
  Signal loop = Silence(1000, 1.0);
  Signal event(1000, 300);
  for (float& v : event.data) v = 1.0f;
  MixWrapped(loop, event, 0.9);
  EXPECT_EQ(loop.size(), 1000u);
  EXPECT_FLOAT_EQ(loop.data[950], 1.0f);
  EXPECT_FLOAT_EQ(loop.data[150], 1.0f);
  EXPECT_FLOAT_EQ(loop.data[250], 0.0f);
}

TEST(Noise, SmoothRandomIsTheSameCurveInAnyReadingOrder) {
  const SmoothRandom a(3.0, 9), b(3.0, 9);
  std::vector<double> forward, backward;
  for (int i = 0; i <= 100; ++i) forward.push_back(a(i * 0.05));
  for (int i = 100; i >= 0; --i) backward.push_back(b(i * 0.05));
  for (int i = 0; i <= 100; ++i) EXPECT_DOUBLE_EQ(forward[i], backward[100 - i]);
  // Smooth: neighbouring readings 1 ms apart barely differ.
  for (int i = 0; i < 1000; ++i) EXPECT_LT(std::fabs(a(i * 0.001 + 0.001) - a(i * 0.001)), 0.05);
}

TEST(Voice, SoundsAtTheRequestedPitch) {
  for (double pitch : {110.0, 220.0, 440.0}) {
    VoiceParams v;
    v.seconds = 1.0;
    v.pitch = [=](double) { return pitch; };
    v.loudness = [](double) { return 1.0; };
    v.formants = [](double) { return Vowel('a'); };
    const Signal s = Voice(22050, v);
    // The period is the shortest lag (50..1000 Hz) at which the settled middle
    // matches itself as well as at any lag; its multiples match as well.
    const std::size_t from = 5000, n = 8000;
    std::vector<double> score(22050 / 50 + 1, 0.0);
    double bestScore = 0.0;
    for (int lag = 22050 / 1000; lag <= 22050 / 50; ++lag) {
      for (std::size_t i = from; i < from + n; ++i) score[lag] += s.data[i] * s.data[i + lag];
      bestScore = std::max(bestScore, score[lag]);
    }
    int period = 0;
    for (int lag = 22050 / 1000; lag <= 22050 / 50 && period == 0; ++lag)
      if (score[lag] >= 0.9 * bestScore) period = lag;
    ASSERT_GT(period, 0);
    while (period < 22050 / 50 && score[period + 1] > score[period]) ++period;  // to the top of that peak
    EXPECT_NEAR(22050.0 / period, pitch, pitch * 0.02) << "asked for " << pitch;
  }
}

TEST(Envelope, CurvePassesThroughItsPointsAndHoldsBeyondThem) {
  const Curve c({{0.5, 100.0}, {1.0, 200.0}, {2.0, 50.0}});
  EXPECT_DOUBLE_EQ(c(0.0), 100.0);
  EXPECT_DOUBLE_EQ(c(0.5), 100.0);
  EXPECT_NEAR(c(1.0), 200.0, 1e-9);
  EXPECT_NEAR(c(0.75), 150.0, 1e-9);  // halfway in time is halfway in value
  EXPECT_DOUBLE_EQ(c(5.0), 50.0);
  for (double t = 0.5; t < 1.0; t += 0.01) EXPECT_LE(c(t), c(t + 0.01) + 1e-9);  // no overshoot between points
}

TEST(Speech, SyllablesSoundAndTheGapsBetweenThemAreQuiet) {
  std::vector<Syllable> laugh;
  for (int i = 0; i < 3; ++i) laugh.push_back(Syllable{"h", 'a', 0.2, 1.0, 1.0, 0.15});
  Speaker speaker;
  const Signal s = Speak(22050, laugh, speaker);
  EXPECT_NEAR(s.Duration(), 3 * 0.35 + 0.1, 0.01);
  auto rms = [&](double from, double to) {
    double sum = 0.0;
    const std::size_t a = s.At(from), b = s.At(to);
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(s.data[i]) * s.data[i];
    return std::sqrt(sum / (b - a));
  };
  for (int i = 0; i < 3; ++i) {
    const double vowel = rms(i * 0.35 + 0.08, i * 0.35 + 0.16);
    const double gap = rms(i * 0.35 + 0.23, i * 0.35 + 0.33);
    EXPECT_GT(vowel, 0.002) << "syllable " << i;
    EXPECT_LT(gap, vowel * 0.05) << "gap after syllable " << i;
  }
}

TEST(Vorbis, RoundTripKeepsLengthRateAndShape) {
  const Signal tone = Sine(22050, 1.0, 440, 0.5);
  const auto bytes = EncodeOggVorbis(tone, 0.4f);
  Signal back;
  int channels = 0;
  ASSERT_TRUE(DecodeOggVorbis(bytes, back, &channels));
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(back.rate, 22050);
  ASSERT_EQ(back.size(), tone.size());
  double err = 0.0;
  for (std::size_t i = 0; i < tone.size(); ++i) err += std::fabs(back.data[i] - tone.data[i]);
  EXPECT_LT(err / tone.size(), 0.01);
  EXPECT_EQ(bytes, EncodeOggVorbis(tone, 0.4f));  // the same bytes every time
}

TEST(Vorbis, RefusesWhatItCannotEncodeAndRejectsGarbage) {
  EXPECT_THROW(EncodeOggVorbis(Signal(0, 100), 0.4f), EncodeError);
  Signal out;
  EXPECT_FALSE(DecodeOggVorbis({'n', 'o', 't', ' ', 'o', 'g', 'g'}, out));
  EXPECT_FALSE(DecodeOggVorbis({}, out));
}

}  // namespace
