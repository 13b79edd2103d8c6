#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/CSound6.h"
#include "tests/sound/ClipFixture.h"
#include "tests/sound/VorbisFixture.h"

namespace dm::testing {
namespace {

class RecordingTest : public ClipTest {
 protected:
  void SetUp() override {
    // In this build's own folder: other builds may run the same test at once.
    path = std::string(DUSKMOOR_BUILD_DIR) + "/tests/recording-test.wav";
    OpenDevice(path);
  }
  void TearDown() override {
    ClipTest::TearDown();
    std::remove(path.c_str());
  }
  std::string path;
};

// A headless run's clock moves the recording: a clip played at 100 ms at full
// level appears in the file from frame 4410 on, sample for sample, on both
// channels; played again at 0.8 it comes 20 dB down.
TEST_F(RecordingTest, AClipLandsInTheWavAtItsMomentAndLevel) {
  const long frames = 22050;  // half a second at 44100 Hz
  auto bytes = EncodeVorbis(1, 44100, Tone(1, 44100, frames, 440.0, 0.5));
  CSound6 clip;
  ASSERT_EQ(clip.Load(device, bytes.data(), DWORD(bytes.size()), 1), 0);
  ASSERT_EQ(clip.SampleBytes(), frames * 2);
  std::vector<std::int16_t> decoded(static_cast<std::size_t>(frames));
  std::memcpy(decoded.data(), clip.Samples(), decoded.size() * 2);

  dm::audio::AdvanceVirtual(100000);
  ASSERT_EQ(clip.Play(1.0f), DS_OK);
  dm::audio::AdvanceVirtual(900000);  // to 1 s
  ASSERT_EQ(clip.Play(0.8f), DS_OK);
  dm::audio::AdvanceVirtual(600000);  // to 1.6 s
  dm::audio::CloseOutput();

  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> wav((std::istreambuf_iterator<char>(in)), {});
  const std::size_t total = 44100 * 16 / 10;
  ASSERT_EQ(wav.size(), 44 + total * 4);
  auto sample = [&](std::size_t frame, int channel) {
    std::int16_t s;
    std::memcpy(&s, &wav[44 + frame * 4 + std::size_t(channel) * 2], 2);
    return s;
  };
  auto silent = [&](std::size_t from, std::size_t to) {
    for (std::size_t f = from; f < to; ++f)
      if (sample(f, 0) != 0 || sample(f, 1) != 0) return false;
    return true;
  };

  EXPECT_TRUE(silent(0, 4410));
  int mismatches = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    mismatches += sample(4410 + i, 0) != decoded[i] || sample(4410 + i, 1) != decoded[i];
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_NE(sample(4410, 0), 0);
  EXPECT_TRUE(silent(4410 + frames, 44100));

  double full = 0, quiet = 0;
  int off = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const std::int16_t s = sample(44100 + i, 0);
    off += std::abs(s - decoded[i] * 0.100115) > 1.0;  // -1999 hundredths of a decibel
    full += double(decoded[i]) * decoded[i];
    quiet += double(s) * s;
  }
  EXPECT_EQ(off, 0);
  EXPECT_NEAR(std::sqrt(quiet / full), 0.100115, 0.0005);
  EXPECT_TRUE(silent(44100 + frames, total));
}

}  // namespace
}  // namespace dm::testing
