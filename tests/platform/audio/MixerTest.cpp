#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/Mixer.h"

namespace dm::audio {
namespace {

// Makes a voice holding `samples` (interleaved) at `rate`, full volume.
Mixer::VoiceId MakeVoice(Mixer& mixer, int channels, int rate, const std::vector<std::int16_t>& samples) {
  Mixer::VoiceId id = mixer.CreateVoice(channels, rate, samples.size() * 2);
  mixer.WriteVoice(id, 0, samples.data(), samples.size() * 2);
  return id;
}

std::vector<std::int16_t> MixS16(Mixer& mixer, std::size_t frames) {
  std::vector<std::int16_t> out(frames * 2, 12345);
  mixer.Mix(out.data(), frames);
  return out;
}

// Left channel of interleaved output.
std::vector<int> Left(const std::vector<std::int16_t>& out) {
  std::vector<int> left;
  for (std::size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  return left;
}

TEST(GainOfVolume, HundredthsOfDecibelToAmplitude) {
  struct Case {
    std::int32_t volume;
    double gain;
  } cases[] = {{0, 1.0},          {-600, 0.501187}, {-2000, 0.1},
               {-1999, 0.100115}, {-10000, 1e-5},   {500, 1.0},  // above the range: full
               {-20000, 1e-5}};
  for (const Case& c : cases) EXPECT_NEAR(GainOfVolume(c.volume), c.gain, c.gain * 1e-5) << c.volume;
}

TEST(Mixer, SameRateFullVolumeIsExactOnBothChannelsAndEndsWhenPlayedThrough) {
  Mixer mixer;
  auto id = MakeVoice(mixer, 1, 44100, {100, -200, 32767, -32768});
  mixer.Play(id, false);
  auto out = MixS16(mixer, 3);
  EXPECT_EQ(out, (std::vector<std::int16_t>{100, 100, -200, -200, 32767, 32767}));
  EXPECT_TRUE(mixer.IsPlaying(id));
  out = MixS16(mixer, 3);
  EXPECT_EQ(out, (std::vector<std::int16_t>{-32768, -32768, 0, 0, 0, 0}));
  EXPECT_FALSE(mixer.IsPlaying(id));
  EXPECT_EQ(mixer.PositionBytes(id), 0u);  // through: the next Play starts from the top
  mixer.Play(id, false);
  EXPECT_EQ(Left(MixS16(mixer, 1)), (std::vector<int>{100}));
}

TEST(Mixer, ResamplesLinearlyToTheOutputRate) {
  struct Case {
    int rate;
    std::vector<std::int16_t> in;
    std::vector<int> out;  // left channel until the voice stops, then one silent frame
  } cases[] = {
      // half rate: every other output frame lies halfway; the last frame holds
      {22050, {0, 1000, 2000}, {0, 500, 1000, 1500, 2000, 2000, 0}},
      // double rate: every other source frame is skipped
      {88200, {0, 100, 200, 300, 400, 500}, {0, 200, 400, 0}},
      // a quarter: steps of 0.25
      {11025, {0, 400}, {0, 100, 200, 300, 400, 400, 400, 400, 0}},
  };
  for (const Case& c : cases) {
    Mixer mixer;
    auto id = MakeVoice(mixer, 1, c.rate, c.in);
    mixer.Play(id, false);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(mixer.IsPlaying(id), i + 1 < c.out.size()) << c.rate << " frame " << i;
      got.push_back(Left(MixS16(mixer, 1))[0]);
    }
    EXPECT_EQ(got, c.out) << c.rate;
  }
}

TEST(Mixer, AppliesVolumeAndKeepsStereoChannelsApart) {
  Mixer mixer;
  auto id = MakeVoice(mixer, 2, 44100, {10000, -20000});
  mixer.SetVolume(id, -600);  // 10^(-0.3) = 0.501187
  mixer.Play(id, false);
  auto out = MixS16(mixer, 1);
  EXPECT_EQ(out[0], 5012);    // 5011.87
  EXPECT_EQ(out[1], -10024);  // -10023.7
}

TEST(Mixer, SumsVoicesAndSaturates) {
  Mixer mixer;
  auto a = MakeVoice(mixer, 2, 44100, {30000, -30000, 1000, 7});
  auto b = MakeVoice(mixer, 2, 44100, {30000, -30000, -300, 8});
  mixer.Play(a, false);
  mixer.Play(b, false);
  EXPECT_EQ(MixS16(mixer, 2), (std::vector<std::int16_t>{32767, -32768, 700, 15}));
}

TEST(Mixer, FloatOutputIsTheSameSignalOverFullScale) {
  Mixer mixer;
  auto id = MakeVoice(mixer, 1, 44100, {16384, -8192});
  mixer.Play(id, false);
  float out[4];
  mixer.Mix(out, 2);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], -0.25f);
}

TEST(Mixer, LoopingWrapsAndStopKeepsThePosition) {
  Mixer mixer;
  auto id = MakeVoice(mixer, 1, 44100, {1, 2, 3});
  mixer.Play(id, true);
  EXPECT_EQ(Left(MixS16(mixer, 7)), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  bool playing = false, looping = false;
  mixer.Status(id, &playing, &looping);
  EXPECT_TRUE(playing);
  EXPECT_TRUE(looping);
  mixer.Stop(id);
  EXPECT_EQ(mixer.PositionBytes(id), 2u);
  EXPECT_EQ(Left(MixS16(mixer, 1)), (std::vector<int>{0}));
  mixer.Play(id, false);  // continues where it stopped, now once
  EXPECT_EQ(Left(MixS16(mixer, 3)), (std::vector<int>{2, 3, 0}));
  EXPECT_FALSE(mixer.IsPlaying(id));
}

TEST(Mixer, RefusesImpossibleFormatsAndIgnoresUnknownVoices) {
  Mixer mixer;
  EXPECT_EQ(mixer.CreateVoice(3, 44100, 12), 0u);
  EXPECT_EQ(mixer.CreateVoice(1, 0, 12), 0u);
  auto empty = mixer.CreateVoice(2, 44100, 3);  // less than one frame
  ASSERT_NE(empty, 0u);
  mixer.Play(empty, false);
  EXPECT_FALSE(mixer.IsPlaying(empty));
  mixer.Play(999, false);
  mixer.WriteVoice(999, 0, "ab", 2);
  EXPECT_FALSE(mixer.IsPlaying(999));
  // Writes past the end are cut, not overflowed.
  auto id = mixer.CreateVoice(1, 44100, 4);
  std::int16_t big[8] = {5, 6, 7, 8, 9, 10, 11, 12};
  mixer.WriteVoice(id, 2, big, sizeof big);
  mixer.Play(id, false);
  EXPECT_EQ(Left(MixS16(mixer, 3)), (std::vector<int>{0, 5, 0}));
}

// A run's end releases every clip while the beds still play: each dies away
// over the edge frames, falling steadily to nothing, instead of cutting off.
TEST(Mixer, AVoiceDestroyedWhilePlayingFadesOutInsteadOfStoppingDead) {
  Mixer mixer;
  auto id = MakeVoice(mixer, 1, 44100, std::vector<std::int16_t>(44100, 20000));
  mixer.Play(id, true);
  MixS16(mixer, 10);
  mixer.DestroyVoice(id);
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  EXPECT_FALSE(mixer.Quiet());
  const std::vector<int> tail = Left(MixS16(mixer, Mixer::kEdgeFrames + 5));
  EXPECT_EQ(tail.front(), 20000);
  for (std::size_t i = 1; i < tail.size(); ++i) {
    EXPECT_LE(tail[i], tail[i - 1]) << i;
    EXPECT_LE(tail[i - 1] - tail[i], 2 * 20000 / int(Mixer::kEdgeFrames)) << i;  // no step: a ramp
  }
  EXPECT_EQ(tail[Mixer::kEdgeFrames], 0);
  EXPECT_TRUE(mixer.Quiet());
  // A voice that was not playing leaves nothing behind.
  auto still = MakeVoice(mixer, 1, 44100, {1000, 1000});
  mixer.DestroyVoice(still);
  EXPECT_EQ(Left(MixS16(mixer, 2)), (std::vector<int>{0, 0}));
}

TEST(Mixer, OutputLevelRampsLinearlyAndQuietSaysWhenNothingMoreIsHeard) {
  Mixer mixer;
  EXPECT_TRUE(mixer.Quiet());
  auto id = MakeVoice(mixer, 1, 44100, std::vector<std::int16_t>(1000, 10000));
  mixer.Play(id, true);
  EXPECT_FALSE(mixer.Quiet());  // playing at full level
  mixer.SetLevel(0.0f);
  EXPECT_TRUE(mixer.Quiet());  // playing, but at silence
  mixer.RampTo(1.0f, 4);
  EXPECT_FALSE(mixer.Quiet());
  EXPECT_EQ(Left(MixS16(mixer, 6)), (std::vector<int>{2500, 5000, 7500, 10000, 10000, 10000}));
  mixer.RampTo(0.0f, 2);
  EXPECT_EQ(Left(MixS16(mixer, 3)), (std::vector<int>{5000, 0, 0}));
  EXPECT_TRUE(mixer.Quiet());
}

// The device callback mixes on its own thread while the program creates,
// plays and destroys voices; the sanitizer build catches any unguarded access.
TEST(Mixer, MixesWhileVoicesComeAndGoOnAnotherThread) {
  Mixer mixer;
  std::atomic<bool> stop{false};
  std::thread device([&] {
    float block[256 * 2];
    while (!stop) mixer.Mix(block, 256);
  });
  std::vector<std::int16_t> tone(64, 1000);
  for (int i = 0; i < 2000; ++i) {
    auto id = MakeVoice(mixer, 1, 22050 + i, tone);
    mixer.SetVolume(id, -i);
    mixer.Play(id, (i & 1) != 0);
    (void)mixer.IsPlaying(id);
    mixer.DestroyVoice(id);
  }
  stop = true;
  device.join();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

}  // namespace
}  // namespace dm::audio
