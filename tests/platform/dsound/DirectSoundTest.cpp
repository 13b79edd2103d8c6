/*
 * Checks the DirectSound device and its buffers against a virtual audio output, so sound is
 * examined as sample values and no sound card takes part. Most tests create a buffer, fill it
 * between Lock and Unlock, start it, and then either pull frames from the global mixer and compare
 * them or move the virtual clock and ask for status and position. The mixer is shared by the whole
 * process, so tests compare its voice count with the one taken during set-up. The output must be
 * open before a device is created, and Play is refused until a cooperative level is set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/dsound.h"

namespace {

// Belongs to no real window; SetCooperativeLevel takes it because it is not null.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }

// The derived fields agree with each other: 2 channels at 44100 Hz give 4 bytes a frame and 176400
// bytes a second. Tests that want a bad format spoil a field afterwards.
WAVEFORMATEX Pcm16(WORD channels, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = 16;
  return f;
}

// Keeps the caller's format pointer, so the format must outlive the description's use. A null
// format is passed on as it is.
DSBUFFERDESC Desc(WAVEFORMATEX* format, DWORD bytes, DWORD flags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME) {
  DSBUFFERDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = flags;
  d.dwBufferBytes = bytes;
  d.lpwfxFormat = format;
  return d;
}

// Output frames the mixer produces next, left channel only.
std::vector<int> MixLeft(std::size_t frames) {
  // Frames are interleaved left and right, so the left samples sit at even indexes. Mixing uses
  // the frames up: the next call goes on where this one ended.
  std::vector<std::int16_t> out(frames * 2);
  dm::audio::GlobalMixer().Mix(out.data(), frames);
  std::vector<int> left;
  for (std::size_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
  return left;
}

class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::audio::OpenVirtualOutput("");
    dm::audio::AdvanceVirtual(10000);  // past the output's opening ramp: samples come out as they are
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_NE(ds, nullptr);
    // Counted after the device exists, so a later difference comes from buffers alone.
    voicesBefore = dm::audio::GlobalMixer().VoiceCount();
  }
  void TearDown() override {
    // Null when creation failed or when the test released the device itself. The device goes
    // before the output it plays on.
    if (ds) ds->Release();
    dm::audio::CloseOutput();
  }

  // A mono 44100 Hz buffer filled with `samples`, cooperative level set.
  IDirectSoundBuffer* MonoBuffer(const std::vector<std::int16_t>& samples) {
    EXPECT_EQ(ds->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX f = Pcm16(1, 44100);
    DSBUFFERDESC d = Desc(&f, static_cast<DWORD>(samples.size() * 2));
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    LPVOID p1, p2;
    DWORD n1, n2;
    // A lock of the whole buffer from offset 0 cannot wrap, so the first part holds every sample
    // and the second needs no copy.
    EXPECT_EQ(b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    // The caller gets the one reference and must release it.
    return b;
  }

  IDirectSound* ds = nullptr;
  std::size_t voicesBefore = 0;
};

TEST(DirectSoundCreate, NeedsAnOpenOutputAndTheDefaultDevice) {
  dm::audio::CloseOutput();
  // Starts out non-null, so the null check below proves that a failed call clears the pointer.
  IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);

  dm::audio::OpenVirtualOutput("");
  GUID other{1, 2, 3, {4}};
  EXPECT_EQ(DirectSoundCreate(&other, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  // Not a real COM object: being non-null is enough, since aggregation is refused.
  IUnknown* outer = reinterpret_cast<IUnknown*>(&other);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, outer), DSERR_NOAGGREGATION);
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->Release(), 0u);
  dm::audio::CloseOutput();
}

TEST_F(DirectSoundTest, CooperativeLevelNeedsAWindowAndAKnownLevel) {
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->SetCooperativeLevel(FakeWindow(), 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->SetCooperativeLevel(FakeWindow(), 5), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL), DS_OK);
}

TEST_F(DirectSoundTest, CreateSoundBufferChecksTheDescription) {
  struct Case {
    const char* what;
    DWORD size;
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX format;
    bool noFormat;
    HRESULT expected;
  };
  // Block alignment is changed along with the bit depth, so the format is consistent and the
  // refusal is due to the 8 bits.
  auto bits8 = Pcm16(1, 22050);
  bits8.wBitsPerSample = 8;
  bits8.nBlockAlign = 1;
  auto adpcm = Pcm16(1, 22050);
  adpcm.wFormatTag = 2;
  // Two 16-bit channels take 4 bytes a frame, so 2 is wrong.
  auto misaligned = Pcm16(2, 22050);
  misaligned.nBlockAlign = 2;
  const DWORD full = sizeof(DSBUFFERDESC);
  // Rows are judged by the result and by the returned pointer, which must be null after a refusal.
  // The rates 99 and 100001 lie one step outside DirectSound's limits of 100 and 100000 Hz.
  const Case cases[] = {
      {"the program's buffer", full, 0xE2, 44100, Pcm16(1, 22050), false, DS_OK},
      {"older short description", offsetof(DSBUFFERDESC, guid3DAlgorithm), 0xE2, 8, Pcm16(2, 44100), false, DS_OK},
      {"bad size", 12, 0xE2, 8, Pcm16(1, 22050), false, DSERR_INVALIDPARAM},
      {"primary buffer", full, DSBCAPS_PRIMARYBUFFER, 0, Pcm16(2, 44100), true, DSERR_UNSUPPORTED},
      {"no format", full, 0xE2, 8, Pcm16(1, 22050), true, DSERR_INVALIDPARAM},
      {"8-bit", full, 0xE2, 8, bits8, false, DSERR_BADFORMAT},
      {"not PCM", full, 0xE2, 8, adpcm, false, DSERR_BADFORMAT},
      {"three channels", full, 0xE2, 12, Pcm16(3, 22050), false, DSERR_BADFORMAT},
      {"block alignment", full, 0xE2, 8, misaligned, false, DSERR_BADFORMAT},
      {"rate too low", full, 0xE2, 8, Pcm16(1, 99), false, DSERR_BADFORMAT},
      {"rate too high", full, 0xE2, 8, Pcm16(1, 100001), false, DSERR_BADFORMAT},
      {"too small", full, 0xE2, 2, Pcm16(1, 22050), false, DSERR_INVALIDPARAM},
      {"too large", full, 0xE2, DSBSIZE_MAX + 1, Pcm16(1, 22050), false, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC d = Desc(c.noFormat ? nullptr : &format, c.bytes, c.flags);
    // Replaces the size Desc filled in, so that the short and bad sizes reach the call.
    d.dwSize = c.size;
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), c.expected) << c.what;
    if (c.expected == DS_OK) {
      ASSERT_NE(b, nullptr) << c.what;
      b->Release();
    } else {
      EXPECT_EQ(b, nullptr) << c.what;
    }
  }
  WAVEFORMATEX f = Pcm16(1, 22050);
  DSBUFFERDESC d = Desc(&f, 8);
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(ds->CreateSoundBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->CreateSoundBuffer(&d, nullptr, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(ds)), DSERR_NOAGGREGATION);
  // Neither the refused descriptions nor the released buffers may leave a voice in the mixer.
  EXPECT_EQ(dm::audio::GlobalMixer().VoiceCount(), voicesBefore);
}

TEST_F(DirectSoundTest, LockWrapsPastTheEndAndDataReachTheSoundAtUnlock) {
  // Four samples are 8 bytes, the size the offsets below are measured against.
  IDirectSoundBuffer* b = MonoBuffer({1, 2, 3, 4});
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(6, 4, &p1, &n1, &p2, &n2, 0), DS_OK);  // last sample, then the first
  EXPECT_EQ(n1, 2u);
  EXPECT_EQ(n2, 2u);
  ASSERT_NE(p2, nullptr);
  // Both parts point into one block: the first at byte 6, the second at byte 0.
  EXPECT_EQ(static_cast<char*>(p1) - static_cast<char*>(p2), 6);
  std::int16_t forty = 40, ten = 10;
  std::memcpy(p1, &forty, 2);
  std::memcpy(p2, &ten, 2);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(MixLeft(1), (std::vector<int>{1}));  // locked, not yet unlocked: the old data play
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // The new last sample is heard, but the 10 written to the first is not, as the play position had
  // already passed it.
  EXPECT_EQ(MixLeft(3), (std::vector<int>{2, 3, 40}));
  b->Stop();

  // Without room for the second part, a wrapping lock is refused; so are
  // regions outside the buffer and pointers it never gave out.
  EXPECT_EQ(b->Lock(6, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // Offset 8 is one past the last byte, and 9 bytes do not fit even from the start.
  EXPECT_EQ(b->Lock(8, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 9, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // With this flag the byte count is ignored: 0 is asked for and 8 are locked.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 8u);
  EXPECT_EQ(p2, nullptr);
  std::int16_t elsewhere[4];
  EXPECT_EQ(b->Unlock(elsewhere, 8, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Unlock(p1, 9, nullptr, 0), DSERR_INVALIDPARAM);
  // The two refused unlocks above left the lock in place, so the right pointer and size still
  // work.
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  b->Release();
}

TEST_F(DirectSoundTest, PositionCanBeSetAndLockedFrom) {
  IDirectSoundBuffer* b = MonoBuffer({1, 2, 3, 4});
  EXPECT_EQ(b->SetCurrentPosition(8), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->SetCurrentPosition(4), DS_OK);
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4u);
  EXPECT_EQ(write, 4u);
  LPVOID p1, p2;
  DWORD n1, n2;
  // The offset of 0 is ignored: the lock starts at the write cursor, byte 4, which is the third
  // sample.
  ASSERT_EQ(b->Lock(0, 2, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  std::int16_t thirty = 30;
  std::memcpy(p1, &thirty, 2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  b->Play(0, 0, 0);
  // Play starts at the third sample, now 30, and silence follows the end of the buffer.
  EXPECT_EQ(MixLeft(3), (std::vector<int>{30, 4, 0}));
  b->Release();
}

TEST_F(DirectSoundTest, PlayOnceUntilTheMixerHasPlayedItThrough) {
  IDirectSoundBuffer* b = MonoBuffer(std::vector<std::int16_t>(4410, 100));  // 100 ms at 44100 Hz
  DWORD status = 99;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);

  // Times are in microseconds: 99 ms at 44100 Hz is 4365.9 frames, rounded down.
  dm::audio::AdvanceVirtual(99000);  // 4365 frames
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 4365u * 2);
  // The fraction has to carry over: 1 ms alone is 44.1 frames, and 4365 + 44 would stop one frame
  // short of the end.
  dm::audio::AdvanceVirtual(1000);  // 4410: through
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);

  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Five times the buffer's length, so a sound that did not loop would have ended.
  dm::audio::AdvanceVirtual(500000);
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  EXPECT_EQ(b->Stop(), DS_OK);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);

  EXPECT_EQ(b->Play(1, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Play(0, 0, 0x10), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->GetStatus(nullptr), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, PlayNeedsTheCooperativeLevel) {
  // Built by hand because MonoBuffer would already set the cooperative level.
  WAVEFORMATEX f = Pcm16(1, 44100);
  DSBUFFERDESC d = Desc(&f, 8);
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_PRIOLEVELNEEDED);
  // Setting the level after the buffer was created is enough.
  ds->SetCooperativeLevel(FakeWindow(), DSSCL_NORMAL);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  b->Release();
}

TEST_F(DirectSoundTest, VolumeIsCheckedAndHeard) {
  IDirectSoundBuffer* b = MonoBuffer({10000, 10000});
  // Volume is in hundredths of a decibel, from -10000 to 0; both values lie one step outside.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->SetVolume(-2000), DS_OK);  // 20 dB down: a tenth
  LONG volume = 0;
  ASSERT_EQ(b->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -2000);
  b->Play(0, 0, 0);
  EXPECT_EQ(MixLeft(2), (std::vector<int>{1000, 1000}));
  b->Release();

  WAVEFORMATEX f = Pcm16(1, 44100);
  // Leaves out DSBCAPS_CTRLVOLUME, so reading the volume is refused as well as setting it.
  DSBUFFERDESC d = Desc(&f, 8, DSBCAPS_STATIC);
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
  b->Release();
}

TEST_F(DirectSoundTest, ReferenceCountsAndInterfaces) {
  IDirectSoundBuffer* b = MonoBuffer({1, 2});
  EXPECT_EQ(b->AddRef(), 2u);
  void* object = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(static_cast<IUnknown*>(b)));
  // A refused query clears the pointer and adds no reference, so the buffer stays at 3: creation,
  // AddRef and the IUnknown query.
  EXPECT_EQ(b->QueryInterface(IID_IDirectSound, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(ds->QueryInterface(IID_IDirectSound, &object), S_OK);
  // Gives back the reference from the query above; the remaining one is for TearDown.
  EXPECT_EQ(ds->Release(), 1u);
  EXPECT_EQ(b->Release(), 2u);
  EXPECT_EQ(b->Release(), 1u);
  // The voice stays in the mixer until the last reference goes.
  EXPECT_EQ(dm::audio::GlobalMixer().VoiceCount(), voicesBefore + 1);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(dm::audio::GlobalMixer().VoiceCount(), voicesBefore);
}

TEST_F(DirectSoundTest, ReleasingTheDeviceSilencesItsBuffers) {
  IDirectSoundBuffer* b = MonoBuffer(std::vector<std::int16_t>(100, 7));
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Reaches 0 although a buffer still exists, so buffers do not count as references to the device.
  EXPECT_EQ(ds->Release(), 0u);
  // Keeps TearDown from releasing the device a second time.
  ds = nullptr;
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  // The buffer object outlives its device and can still be called, but it no longer plays and must
  // still be released.
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_UNINITIALIZED);
  EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
