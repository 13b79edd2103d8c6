// The device object and its secondary buffers over the process-wide mixer
// (what is emulated and what is left out: see dsound.h).
// A buffer keeps its own copy of the bytes for Lock; Unlock hands the written
// ranges to the mixer, so the audio thread never reads memory the program is
// writing. Releasing the device silences its buffers; the buffers themselves
// stay valid objects until their own last Release.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/dsound.h"

// Lets a program written for DirectSound play its sounds through the global mixer.
// DirectSoundCreate hands out a device, whose CreateSoundBuffer checks the format, makes a mixer
// voice and wraps it in a buffer object that owns that voice. Sound data goes from Lock through
// the caller's writes to Unlock, which copies it to the voice; Play then starts it, but is refused
// until SetCooperativeLevel has been called on the device. Device and buffers hold no references
// to each other, only to one shared state, so they can be released in either order.
const IID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

using dm::audio::Mixer;

// What the device and its buffers share: the cooperative level, whether the
// device still exists, and the voices to silence when it goes.
struct DeviceState {
  // Zero means that no level has been set. SetCooperativeLevel accepts 1 to 4, so it can never
  // bring this value back.
  DWORD level = 0;
  bool alive = true;
  // Holds the voices of living buffers only: the buffer's constructor adds its id and its
  // destructor removes it.
  std::set<Mixer::VoiceId> voices;
};

class SoundBuffer final : public IDirectSoundBuffer {
 public:
  // Takes over the voice, which the destructor destroys. If the allocation or the insert here
  // throws, that destructor does not run and CreateSoundBuffer destroys the voice instead.
  SoundBuffer(std::shared_ptr<DeviceState> device, Mixer::VoiceId voice, DWORD flags, DWORD bytes)
      : device_(std::move(device)), voice_(voice), flags_(flags), bytes_(bytes, 0) {
    device_->voices.insert(voice_);
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
      *object = static_cast<IDirectSoundBuffer*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1, LPVOID* audioPtr2,
               LPDWORD audioBytes2, DWORD flags) override {
    if (!audioPtr1 || !audioBytes1) return DSERR_INVALIDPARAM;
    const DWORD size = static_cast<DWORD>(bytes_.size());
    // The caller's offset is ignored here. The write cursor is the mixer's current position, the
    // same value GetCurrentPosition reports.
    if (flags & DSBLOCK_FROMWRITECURSOR) offset = static_cast<DWORD>(Mix().PositionBytes(voice_));
    // Tested after the write cursor flag, so with both flags set the whole buffer is locked from
    // offset 0.
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = size;
    }
    // Rejecting offset >= size first keeps size - offset below from wrapping around, as both are
    // unsigned.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // A region running past the end continues at the start: with size 1000, offset 900 and bytes
    // 300, the first part is 100 bytes at 900 and the second is 200 bytes at 0.
    const DWORD first = std::min(bytes, size - offset);
    const DWORD second = bytes - first;
    // A caller that gave no room for the second part gets an error rather than a shortened region,
    // and its outputs are still untouched.
    if (second > 0 && (!audioPtr2 || !audioBytes2)) return DSERR_INVALIDPARAM;
    *audioPtr1 = bytes_.data() + offset;
    *audioBytes1 = first;
    if (audioPtr2) *audioPtr2 = second > 0 ? bytes_.data() : nullptr;
    if (audioBytes2) *audioBytes2 = second;
    return DS_OK;
  }

  HRESULT Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2, DWORD audioBytes2) override {
    std::size_t off1 = 0, off2 = 0;
    // Both regions are checked before either is written, so a bad second region leaves the voice
    // as it was. A null pointer with a count of 0 passes, which is how an unused second part comes
    // back.
    if (!Inside(audioPtr1, audioBytes1, &off1) || !Inside(audioPtr2, audioBytes2, &off2)) return DSERR_INVALIDPARAM;
    if (audioPtr1) Mix().WriteVoice(voice_, off1, bytes_.data() + off1, audioBytes1);
    if (audioPtr2) Mix().WriteVoice(voice_, off2, bytes_.data() + off2, audioBytes2);
    return DS_OK;
  }

  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override {
    if (reserved1 != 0 || priority != 0 || (flags & ~DSBPLAY_LOOPING) != 0) return DSERR_INVALIDPARAM;
    // Buffers outlive their device, so this can be reached after its release; the shared state
    // still answers then.
    if (!device_->alive) return DSERR_UNINITIALIZED;
    if (device_->level == 0) return DSERR_PRIOLEVELNEEDED;
    Mix().Play(voice_, (flags & DSBPLAY_LOOPING) != 0);
    return DS_OK;
  }

  HRESULT Stop() override {
    Mix().Stop(voice_);
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    bool playing = false, looping = false;
    Mix().Status(voice_, &playing, &looping);
    *status = (playing ? DSBSTATUS_PLAYING : 0) | (looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    // Kept here as well so that GetVolume returns exactly what was set, without asking the mixer.
    volume_ = volume;
    Mix().SetVolume(voice_, volume);
    return DS_OK;
  }

  HRESULT GetVolume(LPLONG volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = volume_;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(LPDWORD currentPlayCursor, LPDWORD currentWriteCursor) override {
    // A static buffer has no streaming margin: the write cursor is the play cursor.
    const DWORD position = static_cast<DWORD>(Mix().PositionBytes(voice_));
    if (currentPlayCursor) *currentPlayCursor = position;
    if (currentWriteCursor) *currentWriteCursor = position;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD newPosition) override {
    if (newPosition >= bytes_.size()) return DSERR_INVALIDPARAM;
    Mix().SetPositionBytes(voice_, newPosition);
    return DS_OK;
  }

 private:
  ~SoundBuffer() override {
    // Works after the device has gone too, because this buffer's share keeps the state alive.
    device_->voices.erase(voice_);
    Mix().DestroyVoice(voice_);
  }

  static Mixer& Mix() { return dm::audio::GlobalMixer(); }

  // A region handed back to Unlock must be one Lock gave out: inside the buffer.
  bool Inside(LPVOID p, DWORD n, std::size_t* offset) const {
    if (!p) return n == 0;
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
    // Compares by subtraction so that a huge n cannot overflow a sum. With 1000 bytes and a
    // pointer at offset 900, n may be at most 100; a pointer just past the end passes only with n
    // = 0.
    if (address < base || address - base > bytes_.size() || n > bytes_.size() - (address - base)) return false;
    *offset = address - base;
    return true;
  }

  std::shared_ptr<DeviceState> device_;
  Mixer::VoiceId voice_;
  DWORD flags_;
  LONG volume_ = DSBVOLUME_MAX;
  std::vector<std::uint8_t> bytes_;
  // The creator holds the first reference, so a single Release without any AddRef deletes the
  // object.
  ULONG refs_ = 1;
};

class DirectSoundDevice final : public IDirectSound {
 public:
  DirectSoundDevice() : state_(std::make_shared<DeviceState>()) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSound) {
      *object = static_cast<IDirectSound*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // Stored in the shared state, so buffers created earlier see the new level at their next Play.
    state_->level = level;
    return DS_OK;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer, LPUNKNOWN outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // The older, shorter description (without the 3D algorithm) is accepted too.
    if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != offsetof(DSBUFFERDESC, guid3DAlgorithm)))
      return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_UNSUPPORTED;
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    // The block size must agree with the channels: 2 bytes for mono, 4 for stereo.
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || (f.nChannels != 1 && f.nChannels != 2) ||
        f.nBlockAlign != f.nChannels * 2 || f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
      return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    try {
      Mixer& mixer = dm::audio::GlobalMixer();
      Mixer::VoiceId voice = mixer.CreateVoice(f.nChannels, static_cast<int>(f.nSamplesPerSec), desc->dwBufferBytes);
      // Voice id 0 is the mixer's refusal, not a usable voice.
      if (voice == 0) return DSERR_BADFORMAT;
      // No buffer object owns the voice yet, so it must be destroyed by hand here; the rethrow
      // lets the outer handler turn a failed allocation into a result code.
      try {
        *buffer = new SoundBuffer(state_, voice, desc->dwFlags, desc->dwBufferBytes);
      } catch (...) {
        mixer.DestroyVoice(voice);
        throw;
      }
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
  }

 private:
  ~DirectSoundDevice() override {
    // Like the real device: its sounds end with it.
    state_->alive = false;
    // Stops the voices without destroying them, since each still belongs to a buffer that will
    // destroy it on its last Release.
    for (Mixer::VoiceId voice : state_->voices) dm::audio::GlobalMixer().Stop(voice);
  }

  std::shared_ptr<DeviceState> state_;
  ULONG refs_ = 1;
};

}  // namespace

HRESULT WINAPI DirectSoundCreate(LPGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
  if (!directSound) return DSERR_INVALIDPARAM;
  *directSound = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (device) return DSERR_NODRIVER;  // only the default device exists here
  // Asked at each creation, so a later call can succeed once an output is open.
  if (!dm::audio::OutputReady()) return DSERR_NODRIVER;
  try {
    *directSound = new DirectSoundDevice();
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}
