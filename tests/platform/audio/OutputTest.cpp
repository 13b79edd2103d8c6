#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/WavWriter.h"

namespace dm::audio {
namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, which the callers' size checks then catch.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  // Lowest byte first: 70 03 00 00 gives 0x370 = 880. The top byte is made unsigned before the
  // shift so that it cannot run into an int's sign bit. The caller must ensure that at + 3 is
  // inside the vector.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }
std::int16_t S16(const std::vector<unsigned char>& b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }

// The running test's name is part of the path, so call this only from within a test.
std::string TempPath(const char* name) {
  // In this build's own folder: other builds may run the same test at once.
  return std::string(DUSKMOOR_BUILD_DIR) + "/tests/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
         "_" + name;
}

class OutputTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so no open output reaches the next test. Closing one that
  // is already closed is fine.
  void TearDown() override { CloseOutput(); }
};

TEST_F(OutputTest, VirtualOutputOpensAndCloses) {
  CloseOutput();
  EXPECT_FALSE(OutputOpen());
  OpenVirtualOutput("");
  EXPECT_TRUE(OutputOpen());
  AdvanceVirtual(1000000);
  CloseOutput();
  EXPECT_FALSE(OutputOpen());
  AdvanceVirtual(1000);  // nothing open: nothing happens
}

TEST_F(OutputTest, RecordingIsAValidWavAtEveryStepAndFollowsTheClockWithoutDrift) {
  const std::string path = TempPath("audio.wav");
  OpenVirtualOutput(path);
  Mixer& mixer = GlobalMixer();
  std::vector<std::int16_t> tone(441, 1000);
  auto id = mixer.CreateVoice(1, 44100, tone.size() * 2);
  mixer.WriteVoice(id, 0, tone.data(), tone.size() * 2);
  mixer.Play(id, false);

  AdvanceVirtual(5000);  // 220.5 frames due: 220 mixed
  auto wav = ReadFile(path);
  ASSERT_EQ(wav.size(), 44u + 220 * 4);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(U32(wav, 4), 36u + 220 * 4);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(U16(wav, 20), 1);  // PCM
  EXPECT_EQ(U16(wav, 22), 2);  // stereo
  EXPECT_EQ(U32(wav, 24), 44100u);
  EXPECT_EQ(U32(wav, 28), 44100u * 4);
  EXPECT_EQ(U16(wav, 32), 4);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(U32(wav, 40), 220u * 4);

  // Sixty frames at 1/60 s each (16667 µs, 1.00002 s in all) after the first 5 ms.
  for (int i = 0; i < 60; ++i) AdvanceVirtual(16667);
  const std::uint64_t frames = (5000 + 60 * 16667ull) * 44100 / 1000000;  // 44320
  CloseOutput();
  wav = ReadFile(path);
  ASSERT_EQ(wav.size(), 44 + frames * 4);
  EXPECT_EQ(U32(wav, 40), frames * 4);
  EXPECT_EQ(U32(wav, 4), 36 + frames * 4);
  // The tone fills the first 441 frames on both channels, then silence; the
  // output opened from silence, so it rises over those frames to full level.
  for (std::size_t f : {0u, 220u, 440u}) {
    const int expected = int(std::lround(1000.0 * double(f + 1) / double(Mixer::kEdgeFrames)));
    EXPECT_NEAR(S16(wav, 44 + f * 4), expected, 1) << f;
    EXPECT_NEAR(S16(wav, 44 + f * 4 + 2), expected, 1) << f;
  }
  EXPECT_EQ(S16(wav, 44 + 441 * 4), 0);
  EXPECT_FALSE(mixer.IsPlaying(id));
  mixer.DestroyVoice(id);
  std::remove(path.c_str());
}

// Closing while something sounds does not stop it dead: the recording goes on
// for the edge frames past the clock, ramping down to silence.
TEST_F(OutputTest, ClosingWhileSoundingRampsTheRecordingDownToSilence) {
  const std::string path = TempPath("audio.wav");
  OpenVirtualOutput(path);
  Mixer& mixer = GlobalMixer();
  std::vector<std::int16_t> hum(44100, 8000);
  auto id = mixer.CreateVoice(1, 44100, hum.size() * 2);
  mixer.WriteVoice(id, 0, hum.data(), hum.size() * 2);
  mixer.Play(id, true);
  AdvanceVirtual(100000);  // 4410 frames
  mixer.DestroyVoice(id);  // as the program releases its clips before the output closes
  CloseOutput();
  const auto wav = ReadFile(path);
  const std::size_t frames = 4410 + Mixer::kEdgeFrames;
  ASSERT_EQ(wav.size(), 44 + frames * 4);
  EXPECT_EQ(S16(wav, 44 + 4409 * 4), 8000);
  int previous = 8000;
  for (std::size_t f = 4410; f < frames; ++f) {
    const int v = S16(wav, 44 + f * 4);
    EXPECT_LE(v, previous) << f;
    EXPECT_LE(previous - v, 2 * 2 * 8000 / int(Mixer::kEdgeFrames)) << f;
    previous = v;
  }
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(mixer.Quiet());
  std::remove(path.c_str());
}

TEST_F(OutputTest, AnUnwritableRecordingStillGivesAVirtualOutput) {
  // Only the recording is given up; the clock can still be advanced.
  OpenVirtualOutput("/nonexistent-dir/for/sure/audio.wav");
  EXPECT_TRUE(OutputOpen());
  AdvanceVirtual(100000);
}

// No usable device: false, nothing left open, and the run can go on silently.
TEST_F(OutputTest, NoDeviceMeansNoOutput) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the pointer from getenv. A variable that was not
  // set is removed again afterwards, not left empty.
  const std::string restore = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(OpenDeviceOutput());
  EXPECT_FALSE(OutputOpen());
  if (saved)
    setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

// SDL's dummy driver stands in for a sound card: its thread pulls from the
// mixer in real time, so a short voice gets played through.
TEST_F(OutputTest, DeviceOutputPullsFromTheMixer) {
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(OpenDeviceOutput());
  EXPECT_TRUE(OutputOpen());
  Mixer& mixer = GlobalMixer();
  std::vector<std::int16_t> tone(2205, 500);  // 50 ms
  auto id = mixer.CreateVoice(1, 44100, tone.size() * 2);
  mixer.WriteVoice(id, 0, tone.data(), tone.size() * 2);
  mixer.Play(id, false);
  // Turns a device that never pulls into a failed check instead of an endless wait; 5 s is a
  // hundred times the tone's length.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (mixer.IsPlaying(id) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(mixer.IsPlaying(id));
  CloseOutput();
  EXPECT_FALSE(OutputOpen());
  mixer.DestroyVoice(id);
}

}  // namespace
}  // namespace dm::audio

namespace {

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Without the cast, a byte of 0x80 or more could be sign-extended over the bytes already
  // gathered.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

TEST(WavWriter, AFullDiskLeavesAHeaderThatMatchesItsData) {
  // A file size limit stands in for the full disk: writes stop part way.
  const std::string path = ::testing::TempDir() + "full-disk.wav";
  // The size limit and the ignored signal hold for a whole process, so a child takes them and
  // later tests are not affected.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process at the limit; ignored, the write fails and Append can
    // report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{50003, 50003};
    setrlimit(RLIMIT_FSIZE, &limit);
    dm::audio::WavWriter wav;
    // _exit skips the exit handlers and stream buffers copied from the parent. Code 2 means the
    // file did not open, 3 that the limit was never met.
    if (!wav.Open(path, 2, 44100)) _exit(2);
    // 1000 stereo frames make 4000 bytes, so 100 blocks would go far past the limit.
    std::vector<std::int16_t> block(2 * 1000, 7);
    int appended = 0;
    while (appended < 100 && wav.Append(block.data(), 1000)) ++appended;
    // Needed explicitly, since _exit runs no destructors.
    wav.Close();
    _exit(appended < 100 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the limit was never reached";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(Le32At(bytes, 40), bytes.size() - 44);
  EXPECT_EQ(Le32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ((bytes.size() - 44) % 4, 0u);
  // (50003 - 44) / 4000 is 12.49: twelve blocks fit, and nothing of the thirteenth may remain.
  EXPECT_EQ(bytes.size(), 44u + 12u * 4000u) << "every whole block that fitted is kept";
  std::remove(path.c_str());
}
