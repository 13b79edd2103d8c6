/*
 * Takes sound clips from encoded Ogg Vorbis bytes to playing DirectSound buffers and checks each
 * stage. Tests build a tone in memory, encode it, load it into a clip on the fixture's device and
 * compare the decoded samples, format, buffers and problem text with values worked out from the
 * frame count. Playback runs on a virtual clock that the tests advance themselves, so positions
 * come out exact to the frame. Other tests damage or relabel the stream, make the device refuse
 * buffers or fill the shared memory budget, then look at what the clip still holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/ResourceBudget.h"
#include "sound/CSound6.h"
#include "tests/sound/ClipFixture.h"
#include "tests/sound/VorbisFixture.h"

namespace dm::testing {
namespace {

// Takes every step-th 16-bit sample beginning at first, so on interleaved stereo a step of 2
// measures the left channel alone. The mean is over the samples visited, and an empty range gives
// 0 instead of a division by zero. The memcpy is there because a byte pointer need not be aligned
// for a 16-bit read.
double Rms(const BYTE* pcm, std::size_t samples, std::size_t step = 1, std::size_t first = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = first; i < samples; i += step, ++n) {
    std::int16_t s;
    std::memcpy(&s, pcm + 2 * i, 2);
    sum += double(s) * s;
  }
  return n ? std::sqrt(sum / n) : 0;
}

// The length is in frames, not time: 22050 frames last one second at 22050 Hz but half a second at
// 44100 Hz.
std::vector<unsigned char> Clip(int channels, long rate, long frames) {
  return EncodeVorbis(channels, rate, Tone(channels, rate, frames, 440.0, 0.5));
}

HRESULT Load(CSound6& clip, IDirectSound* device, const std::vector<unsigned char>& bytes, int copies = 1) {
  return clip.Load(device, bytes.data(), static_cast<DWORD>(bytes.size()), copies);
}

// Callers compare the whole word, so a looping flag next to DSBSTATUS_PLAYING would fail them too.
DWORD Status(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  buffer->GetStatus(&status);
  return status;
}

// The expected values lie on a straight line, (factor - 1) x 10000 cut toward zero. The float
// nearest 0.8 is slightly above it, so the product is about -1999.9999 and becomes -1999, the
// figure the playback test expects as well. NaN has to end at the minimum volume.
TEST(CSound6Volume, FactorToHundredthsOfDecibel) {
  struct Case {
    float factor;
    LONG hundredths;
  } cases[] = {{1.0f, 0},      {0.8f, -1999},  {0.5f, -5000},
               {0.0f, -10000}, {0.25f, -7500}, {std::numeric_limits<float>::quiet_NaN(), DSBVOLUME_MIN}};
  for (const Case& c : cases) EXPECT_EQ(CSound6::VolumeFromFactor(c.factor), c.hundredths) << c.factor;
}

using CSound6Test = ClipTest;

TEST_F(CSound6Test, DecodesMonoAndStereoToTheExpectedFormat) {
  // The mono clip is 22050 frames x 2 bytes = 44100 bytes; the stereo one is 22050 x 4 = 88200.
  struct Case {
    int channels;
    long rate, frames;
    int sampleBytes, blockAlign;
    DWORD bytesPerSecond;
  } cases[] = {{1, 22050, 22050, 44100, 2, 44100}, {2, 44100, 22050, 88200, 4, 176400}};
  for (const Case& c : cases) {
    auto bytes = Clip(c.channels, c.rate, c.frames);
    ASSERT_FALSE(bytes.empty());
    CSound6 clip;
    ASSERT_EQ(Load(clip, device, bytes), 0) << c.channels;
    EXPECT_EQ(clip.SampleBytes(), c.sampleBytes);
    const WAVEFORMATEX& f = clip.Format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.nSamplesPerSec, DWORD(c.rate));
    EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond);
    EXPECT_EQ(f.nBlockAlign, c.blockAlign);
    EXPECT_EQ(f.wBitsPerSample, 16);
    ASSERT_EQ(clip.BufferCount(), 1);
    ASSERT_NE(clip.Buffer(0), nullptr);

    // The tone survives the codec: a cosine at half scale has an RMS of 0.5/√2.
    const std::size_t samples = std::size_t(c.sampleBytes) / 2;
    // The expected level is about 11585; the margin of 600, some five percent, allows for lossy
    // coding.
    EXPECT_NEAR(Rms(clip.Samples(), samples, c.channels), 0.5 / std::sqrt(2.0) * 32768, 600) << c.channels;
    if (c.channels == 2) {  // the right channel is the left one inverted
      // Byte 4000 is frame 1000 at four bytes a frame. A 440 Hz cosine has run 9.977 cycles there
      // and is near its peak of about 16000, so asking for more than 1000 rules out two silent
      // channels, which would also pass as inverses.
      std::int16_t l, r;
      std::memcpy(&l, clip.Samples() + 4 * 1000, 2);
      std::memcpy(&r, clip.Samples() + 4 * 1000 + 2, 2);
      EXPECT_NEAR(l, -r, 300);
      EXPECT_GT(std::abs(l), 1000);
    }
    // The buffer holds exactly the decoded samples.
    LPVOID p1, p2;
    DWORD n1, n2;
    // Locking the whole buffer from offset 0 needs no wrap-around, so the first region covers
    // everything and the second needs no comparison.
    ASSERT_EQ(clip.Buffer(0)->Lock(0, DWORD(c.sampleBytes), &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, DWORD(c.sampleBytes));
    EXPECT_EQ(std::memcmp(p1, clip.Samples(), n1), 0);
    clip.Buffer(0)->Unlock(p1, n1, p2, n2);
  }
}

TEST_F(CSound6Test, PlayDoesNotRestartASoundingClipButStartsAFinishedOne) {
  CSound6 clip;
  ASSERT_EQ(Load(clip, device, Clip(1, 22050, 22050)), 0);  // one second
  IDirectSoundBuffer* buffer = clip.Buffer(0);
  ASSERT_EQ(clip.Play(0.8f), DS_OK);
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
  LONG volume = 0;
  buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -1999);

  // The argument is in microseconds: half a second at 22050 Hz is 11025 frames of two bytes, which
  // puts the cursor at byte 22050.
  dm::audio::AdvanceVirtual(500000);
  DWORD before = 0, after = 0;
  buffer->GetCurrentPosition(&before, nullptr);
  EXPECT_EQ(before, 11025u * 2);
  // DS_OK is itself 0, so it is the unchanged position and volume that show this call left the
  // sounding buffer alone. The level stays at -1999 although full volume was asked for.
  EXPECT_EQ(clip.Play(1.0f), 0);  // still sounding: nothing happens
  buffer->GetCurrentPosition(&after, nullptr);
  EXPECT_EQ(after, before);
  buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -1999);

  dm::audio::AdvanceVirtual(500000);  // played through
  EXPECT_EQ(Status(buffer), 0u);
  EXPECT_EQ(clip.Play(1.0f), DS_OK);  // asked again, it starts from the top
  EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
  buffer->GetVolume(&volume);
  EXPECT_EQ(volume, 0);
  // A tenth of a second is 2205 frames counted from the top; a start that kept an old cursor would
  // show up here.
  dm::audio::AdvanceVirtual(100000);
  buffer->GetCurrentPosition(&after, nullptr);
  EXPECT_EQ(after, 2205u * 2);
}

TEST_F(CSound6Test, UnreadableStreamsLeaveTheClipEmpty) {
  auto good = Clip(1, 22050, 4000);
  std::vector<unsigned char> garbage(good.size());
  // Neighbouring bytes differ by 7 modulo 256, so the pattern can't contain "OggS" with its
  // doubled g.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 7 + 3);
  // Cut where the second page begins. In Ogg Vorbis the first page carries just the identification
  // header, so the comment and setup headers that decoding needs are absent.
  std::vector<unsigned char> headersOnly(good.begin(), good.begin() + std::ptrdiff_t(OggPages(good)[1].offset));
  struct Case {
    const char* what;
    const BYTE* data;
    DWORD size;
  } cases[] = {
      {"garbage", garbage.data(), DWORD(garbage.size())},
      {"empty", good.data(), 0},
      {"no data pointer", nullptr, 100},
      {"first page only", headersOnly.data(), DWORD(headersOnly.size())},
  };
  for (const Case& c : cases) {
    CSound6 clip;
    // A good clip goes in first, so the checks below show that the failed load cleared it, not
    // merely that a new clip starts empty.
    ASSERT_EQ(Load(clip, device, good), 0);
    EXPECT_EQ(clip.Load(device, c.data, c.size, 1), E_INVALIDARG) << c.what;
    EXPECT_EQ(clip.BufferCount(), 0) << c.what;
    EXPECT_EQ(clip.Buffer(0), nullptr) << c.what;
    EXPECT_EQ(clip.Samples(), nullptr) << c.what;
    EXPECT_EQ(Voices(), 0u) << c.what;  // the earlier load's buffer went too
    EXPECT_EQ(clip.Play(0.8f), 0) << c.what;
  }
}

TEST_F(CSound6Test, ADamagedPageIsLeftOutAndSaidSo) {
  auto bytes = Clip(1, 22050, 22050);
  auto pages = OggPages(bytes);
  ASSERT_GT(pages.size(), 5u);
  // A page from the middle stays clear of the headers at the front and leaves sound on both sides
  // of the gap.
  const OggPage& victim = pages[pages.size() / 2];
  // Only body bytes change, so the page's own header and lengths still lead to the next page.
  for (std::size_t i = 0; i < 16; ++i) bytes[victim.offset + victim.headerBytes + i] ^= 0x5A;  // checksum now wrong

  CSound6 clip;
  ASSERT_EQ(Load(clip, device, bytes), 0);
  // The lost stretch is gone: the clip holds what decoded, no silence for it.
  EXPECT_LT(clip.SampleBytes(), 44100);
  // An intact clip would be 44100 bytes, so less than half may be lost with the one page.
  EXPECT_GT(clip.SampleBytes(), 22050);
  ASSERT_NE(clip.Problem(), nullptr);
  EXPECT_NE(std::string(clip.Problem()).find("damaged"), std::string::npos);
  ASSERT_NE(clip.Buffer(0), nullptr);
  // Reads 1000 samples starting 2000 samples before the end. A level above 5000, against about
  // 11585 for the full tone, shows that sound after the gap was kept.
  EXPECT_GT(Rms(clip.Samples() + clip.SampleBytes() - 4000, 1000), 5000.0);
  EXPECT_EQ(clip.Play(0.8f), DS_OK);

  // An intact stream loaded into the same clip must also clear the earlier problem text.
  ASSERT_EQ(Load(clip, device, Clip(1, 22050, 2000)), 0);
  EXPECT_EQ(clip.Problem(), nullptr);
}

TEST_F(CSound6Test, AClaimedLengthNeverDecidesTheMemory) {
  // The last page's granule claims the length; only what decodes is held (a
  // claim past the end no longer trims the last block's padding, up to 2048
  // frames), and a claim shorter than the stream still ends it there.
  const struct {
    std::int64_t granule;
    // The least size accepted; padding is how far above it the result may go. The 4000 real frames
    // give 8000 bytes plus at most 2048 x 2 = 4096, while the short claim of 3000 frames must give
    // exactly 6000.
    int bytes;
    int padding;
  } cases[] = {
      {std::int64_t(1) << 30, 8000, 4096},  // 2 GiB claimed
      {std::int64_t(1) << 40, 8000, 4096},
      {(std::int64_t(1) << 32) + 100, 8000, 4096},  // would wrap to 200 bytes in 32 bits
      {3000, 6000, 0},
  };
  for (const auto& c : cases) {
    auto bytes = Clip(1, 22050, 4000);
    auto pages = OggPages(bytes);
    SetGranule(bytes, pages.back(), c.granule);
    CSound6 clip;
    ASSERT_EQ(Load(clip, device, bytes), 0) << c.granule;
    EXPECT_GE(clip.SampleBytes(), c.bytes) << c.granule;
    EXPECT_LE(clip.SampleBytes(), c.bytes + c.padding) << c.granule;
    EXPECT_EQ(clip.Problem(), nullptr) << c.granule;
  }
}

TEST_F(CSound6Test, AClipIsCutAtTenMinutes) {
  // Eleven minutes of 8 kHz silence encode small; ten of them are kept.
  const long rate = 8000;
  auto bytes = EncodeVorbis(1, rate, std::vector<float>(static_cast<std::size_t>(rate) * 660, 0.0f));
  CSound6 clip;
  ASSERT_EQ(Load(clip, device, bytes), 0);
  // Of 660 seconds, 600 stay: 8000 x 600 x 2 = 9600000 bytes. The cut counts as a successful load
  // that carries a problem text.
  EXPECT_EQ(clip.SampleBytes(), rate * 600 * 2);
  ASSERT_NE(clip.Problem(), nullptr);
  EXPECT_NE(std::string(clip.Problem()).find("ten minutes"), std::string::npos);
}

TEST_F(CSound6Test, LoadingAgainReleasesTheFirstBuffersBeforeDecoding) {
  CSound6 clip;
  ASSERT_EQ(Load(clip, device, Clip(1, 22050, 2000)), 0);
  IDirectSoundBuffer* first = clip.Buffer(0);
  ASSERT_NE(first, nullptr);
  // Our own reference keeps the pointer valid once the clip drops its buffers; without it the
  // Release below could touch a destroyed object.
  first->AddRef();
  ASSERT_EQ(Load(clip, device, Clip(2, 44100, 3000)), 0);
  EXPECT_EQ(first->Release(), 0u);  // ours was the last reference: the clip let go of it
  EXPECT_EQ(Voices(), 1u);
  EXPECT_EQ(clip.Format().nChannels, 2);
  EXPECT_EQ(clip.SampleBytes(), 12000);
  clip.Release();
  EXPECT_EQ(Voices(), 0u);
  EXPECT_EQ(clip.BufferCount(), 0);
  EXPECT_EQ(clip.Play(1.0f), 0);
}

// A device that hands out real buffers but refuses from a given call on, and
// keeps the last description it was given.
struct RefusingDevice final : IDirectSound {
  IDirectSound* real;
  // Creations still let through. Starting from 2, the first call sees 2 and the second 1; from the
  // third on the count is 0 or less and the call is refused.
  int allowed;
  DSBUFFERDESC seen{};
  WAVEFORMATEX seenFormat{};
  RefusingDevice(IDirectSound* r, int n) : real(r), allowed(n) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so the count is a constant and reaching zero never has
  // to delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer, LPUNKNOWN outer) override {
    // Recorded ahead of the refusal, so a refused request is seen too. The format is copied
    // separately because the description holds just a pointer to it, which need not stay valid
    // after the call.
    seen = *desc;
    seenFormat = *desc->lpwfxFormat;
    if (allowed-- <= 0) return DSERR_OUTOFMEMORY;
    return real->CreateSoundBuffer(desc, buffer, outer);
  }
};

TEST_F(CSound6Test, BuffersAreMadeInOrderUntilTheFirstRefusalAndPlayedInOrder) {
  RefusingDevice refusing(device, 2);
  CSound6 clip;
  ASSERT_EQ(Load(clip, &refusing, Clip(1, 22050, 2205), 4), 0);  // a refusal does not fail the load
  EXPECT_EQ(refusing.seen.dwSize, sizeof(DSBUFFERDESC));
  EXPECT_EQ(refusing.seen.dwFlags, 0xE2u);
  EXPECT_EQ(refusing.seen.dwBufferBytes, 4410u);
  EXPECT_EQ(refusing.seen.guid3DAlgorithm, GUID{});
  EXPECT_EQ(refusing.seenFormat.nSamplesPerSec, 22050u);
  // The count is of the copies asked for, not of those created, so a buffer below it can still be
  // null.
  EXPECT_EQ(clip.BufferCount(), 4);
  ASSERT_NE(clip.Buffer(0), nullptr);
  ASSERT_NE(clip.Buffer(1), nullptr);
  EXPECT_EQ(clip.Buffer(2), nullptr);
  EXPECT_EQ(clip.Buffer(3), nullptr);
  EXPECT_EQ(Voices(), 2u);

  EXPECT_EQ(clip.Play(1.0f), DS_OK);
  EXPECT_EQ(Status(clip.Buffer(1)), 0u);
  EXPECT_EQ(clip.Play(1.0f), DS_OK);  // a second copy sounds alongside
  EXPECT_EQ(Status(clip.Buffer(1)), DSBSTATUS_PLAYING);
  EXPECT_EQ(clip.Play(1.0f), 0);  // both sounding, the null entries skipped
}

// The samples and each buffer's copy count against the pack's budget: a clip
// past it is refused before decoding, and a released clip gives its share back.
TEST_F(CSound6Test, ClipsPastThePacksBudgetAreRefused) {
  // The counter may not start at zero, so the checks are relative to this figure.
  const std::uint64_t before = dm::ReservedResourceMemory();
  CSound6 clip;
  ASSERT_EQ(Load(clip, device, Clip(1, 22050, 2000), 3), 0);
  // 2000 mono frames are 4000 bytes, counted once for the samples and once for each of three
  // buffers: 16000 in all.
  EXPECT_EQ(dm::ReservedResourceMemory(), before + 4000 * 4);
  std::string why;
  // Leaves 4000 bytes free: enough for the next clip's samples, but not for the 16000 it needs
  // with its buffers.
  const std::uint64_t rest = dm::kResourceBudgetBytes - dm::ReservedResourceMemory() - 4000;
  ASSERT_TRUE(dm::ReserveResourceMemory(rest, "the test", &why));
  CSound6 other;
  EXPECT_EQ(Load(other, device, Clip(1, 22050, 2000), 3), E_OUTOFMEMORY);
  EXPECT_EQ(other.SampleBytes(), 0);
  // Gives back 16000 bytes, so 20000 are free and the same load now fits.
  clip.Release();
  EXPECT_EQ(Load(other, device, Clip(1, 22050, 2000), 3), 0);
  other.Release();
  dm::ReleaseResourceMemory(rest);
  EXPECT_EQ(dm::ReservedResourceMemory(), before);
}

TEST_F(CSound6Test, WithoutADeviceTheClipDecodesButPlaysNothing) {
  CSound6 clip;
  ASSERT_EQ(Load(clip, nullptr, Clip(1, 22050, 2000)), 0);
  EXPECT_EQ(clip.SampleBytes(), 4000);
  EXPECT_EQ(clip.Buffer(0), nullptr);
  EXPECT_EQ(clip.Play(0.8f), 0);
}

// A file that can't be opened comes back as an empty vector, which RealFiles takes as a sign to
// pass over that row.
std::vector<unsigned char> ReadRealFile(const char* name) {
  std::ifstream in(std::string(DUSKMOOR_REALDATA_DIR) + "/ogg/" + name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Streams written by other encoders, with what libvorbisfile was seen to make of them.
TEST_F(CSound6Test, RealFiles) {
  struct Case {
    const char* name;
    HRESULT result;
    int channels;
    DWORD rate;
    int sampleBytes;
  } cases[] = {
      {"vorbisjava_testVORBIS.ogg", 0, 2, 44100, 960 * 4},
      {"nvorbis_1test.ogg", 0, 1, 44100, 17318 * 2},
      {"nvorbis_2test.ogg", 0, 1, 44100, 315790 * 2},
      {"vorbisjava_testBoundaries_not_vorbis.ogg", E_INVALIDARG, 0, 0, 0},
  };
  int found = 0;
  for (const Case& c : cases) {
    auto bytes = ReadRealFile(c.name);
    if (bytes.empty()) continue;
    ++found;
    CSound6 clip;
    EXPECT_EQ(Load(clip, device, bytes), c.result) << c.name;
    // These checks also run for the rejected stream, where a failed load must leave a zeroed
    // format and no samples.
    EXPECT_EQ(clip.Format().nChannels, c.channels) << c.name;
    EXPECT_EQ(clip.Format().nSamplesPerSec, c.rate) << c.name;
    EXPECT_EQ(clip.SampleBytes(), c.sampleBytes) << c.name;
    if (c.result == 0) {
      EXPECT_NE(clip.Buffer(0), nullptr) << c.name;
      EXPECT_GT(Rms(clip.Samples(), std::size_t(c.sampleBytes) / 2), 10.0) << c.name;
    }
  }
  if (found == 0) GTEST_SKIP() << "no real Ogg files at " << DUSKMOOR_REALDATA_DIR;
}

}  // namespace
}  // namespace dm::testing
