// One sound clip: an Ogg Vorbis archive entry decoded whole into 16-bit PCM
// at load time and copied into static sound buffers. Playing starts a buffer
// that is silent, once; a clip is never restarted while it sounds, so asking
// again every frame is how ambient sounds keep going.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/win32/types.h"

class CSound6 {
 public:
  CSound6() = default;
  ~CSound6();
  CSound6(const CSound6&) = delete;
  CSound6& operator=(const CSound6&) = delete;

  // Decodes the entry (borrowed, read only during the call) into `copies`
  // buffers of `device`. E_INVALIDARG when the bytes are no readable Ogg
  // Vorbis stream or yield no sound; the clip is then empty. The clip holds
  // what actually decodes, up to the stream's claimed length and at most
  // kMaxClipSeconds (and kMaxClipBytes); a damaged stretch is left out, and
  // a stream that only fails ends there. Missing or unfilled buffers do not
  // fail the load. Whatever the clip held before is released first.
  HRESULT Load(IDirectSound* device, const BYTE* data, DWORD size, int copies);

  // Starts the first silent buffer at `volume` (0 silent … 1 full). The
  // buffer's Play result, or 0 when nothing was started.
  HRESULT Play(float volume);

  void Release();

  // The factor as hundredths of a decibel: (1 − volume) × −10000 in single
  // precision, truncated (0.8 gives −1999).
  static LONG VolumeFromFactor(float volume);

  int BufferCount() const { return bufferCount; }
  IDirectSoundBuffer* Buffer(int index) const {
    return buffers && index >= 0 && index < bufferCount ? buffers[index] : nullptr;
  }
  const WAVEFORMATEX& Format() const { return format; }
  const BYTE* Samples() const { return samples.empty() ? nullptr : samples.data(); }
  int SampleBytes() const { return sampleBytes; }
  // What went wrong in the last load that still gave a clip, for the log
  // ("has damaged stretches, left out"); null when nothing did.
  const char* Problem() const { return problem; }

  static constexpr std::uint64_t kMaxClipSeconds = 600;
  // Ten minutes of 44.1 kHz stereo: a stream claiming more channels or a
  // higher rate gets less time, never more memory.
  static constexpr std::uint64_t kMaxClipBytes = kMaxClipSeconds * 44100 * 2 * 2;

 private:
  void CreateBuffers(IDirectSound* device);
  void FillBuffers();

  std::unique_ptr<IDirectSoundBuffer*[]> buffers;  // null entries for buffers that could not be made
  std::uint64_t reservedBytes = 0;                 // of the pack's resource budget
  std::int32_t bufferCount = 0;
  WAVEFORMATEX format{};
  std::vector<BYTE> samples;  // interleaved 16-bit signed little-endian
  std::int32_t sampleBytes = 0;
  const char* problem = nullptr;
};
