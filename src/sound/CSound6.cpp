#include "sound/CSound6.h"

#include <algorithm>
#include <cstring>
#include <new>

// The static callback tables of the header would be unused here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "framework/ResourceBudget.h"
#include "framework/UserMessage.h"
#include "sound/DecodeAll.h"
#include "sound/MemoryStream.h"

namespace {

// libvorbisfile's flavour of the callbacks; the stream functions match it.
ov_callbacks MemoryCallbacks() {
  ov_callbacks callbacks;
  callbacks.read_func = &dm::sound::MemRead;
  callbacks.seek_func = &dm::sound::MemSeek;
  callbacks.close_func = &dm::sound::MemClose;
  callbacks.tell_func = &dm::sound::MemTell;
  return callbacks;
}

}  // namespace

CSound6::~CSound6() { Release(); }

HRESULT CSound6::Load(IDirectSound* device, const BYTE* data, DWORD size, int copies) {
  Release();
  if (copies < 0 || (!data && size > 0)) return E_INVALIDARG;
  bufferCount = copies;

  dm::sound::MemoryStream stream;
  stream.base = data;
  stream.position = 0;
  stream.size = size;
  OggVorbis_File file;
  if (ov_open_callbacks(&stream, &file, nullptr, 0, MemoryCallbacks()) < 0) {
    bufferCount = 0;
    return E_INVALIDARG;
  }

  const vorbis_info* info = ov_info(&file, -1);
  const ogg_int64_t frames = ov_pcm_total(&file, -1);
  if (!info || info->channels <= 0 || info->rate <= 0 || frames <= 0) {
    ov_clear(&file);
    Release();
    return E_INVALIDARG;
  }
  // The frame count comes from the stream's last page and may be anything:
  // it only bounds the decoding, and memory grows with what actually decodes.
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(info->channels) * 2;
  std::uint64_t limit = kMaxClipBytes;
  limit = std::min(limit, static_cast<std::uint64_t>(info->rate) * kMaxClipSeconds * frameBytes);
  const bool claimedLonger = static_cast<std::uint64_t>(frames) > limit / frameBytes;
  if (!claimedLonger) limit = static_cast<std::uint64_t>(frames) * frameBytes;
  limit -= limit % frameBytes;
  // The samples and every buffer's copy of them count against the pack's
  // budget, at the most they can come to; what did not decode is given back.
  const std::uint64_t copiesHeld = 1 + static_cast<std::uint64_t>(copies);
  std::string why;
  if (!dm::ReserveResourceMemory(limit * copiesHeld, "a clip", &why)) {
    ov_clear(&file);
    Release();
    dm::TellUser("a sound is left out: " + why);
    return E_OUTOFMEMORY;
  }
  reservedBytes = limit * copiesHeld;

  int section = 0;
  const dm::sound::DecodeOutcome outcome =
      dm::sound::DecodeAll(&samples, static_cast<std::size_t>(limit), [&](unsigned char* to, std::size_t room) -> long {
        return ov_read(&file, reinterpret_cast<char*>(to), static_cast<int>(room), 0, 2, 1, &section);
      });
  // A stream that changes its channel count midway may leave part of a frame.
  samples.resize(samples.size() - samples.size() % frameBytes);
  samples.shrink_to_fit();
  if (samples.empty()) {
    ov_clear(&file);
    Release();
    return E_INVALIDARG;
  }
  dm::ReleaseResourceMemory(reservedBytes - samples.size() * copiesHeld);
  reservedBytes = samples.size() * copiesHeld;
  sampleBytes = static_cast<std::int32_t>(samples.size());
  if (outcome.broken)
    problem = "ends early: the decoder failed 64 times in a row";
  else if (outcome.failedReads > 0)
    problem = "has damaged stretches, left out";
  else if (claimedLonger && samples.size() == limit)
    problem = "is cut at ten minutes";

  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(info->channels);
  format.nSamplesPerSec = static_cast<DWORD>(info->rate);
  format.nAvgBytesPerSec = static_cast<DWORD>(info->rate) * static_cast<DWORD>(info->channels) * 2;
  format.nBlockAlign = static_cast<WORD>(info->channels * 2);
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  ov_clear(&file);

  CreateBuffers(device);
  FillBuffers();
  return 0;
}

void CSound6::CreateBuffers(IDirectSound* device) {
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = static_cast<DWORD>(sampleBytes);
  desc.lpwfxFormat = &format;
  buffers.reset(new (std::nothrow) IDirectSoundBuffer*[static_cast<std::size_t>(bufferCount)]());
  if (!buffers) return;  // no room for the array: a clip without buffers, as a refusing device leaves it
  for (int i = 0; i < bufferCount; ++i) {
    // Without a device no buffer can be made, as with a device that refuses.
    if (!device || device->CreateSoundBuffer(&desc, &buffers[i], nullptr) < 0) {
      buffers[i] = nullptr;
      // Without a device the run is silent by choice; a device that refuses
      // even the first buffer (a format it does not play, such as eight
      // channels) is a fault to tell.
      if (device && i == 0 && !problem) problem = "cannot be played: the sound device refuses it";
      break;
    }
  }
}

void CSound6::FillBuffers() {
  for (int i = 0; buffers && i < bufferCount; ++i) {
    IDirectSoundBuffer* buffer = buffers[i];
    if (!buffer) break;
    LPVOID p1 = nullptr, p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (buffer->Lock(0, static_cast<DWORD>(sampleBytes), &p1, &n1, &p2, &n2, 0) < 0) break;
    // A lock from offset 0 over the whole buffer does not wrap; the second
    // part is honoured anyway, within the samples.
    const DWORD total = static_cast<DWORD>(sampleBytes);
    const DWORD first = n1 < total ? n1 : total;
    std::memcpy(p1, samples.data(), first);
    if (p2 && n2 > 0) std::memcpy(p2, samples.data() + first, n2 < total - first ? n2 : total - first);
    if (buffer->Unlock(p1, n1, p2, n2) < 0) break;
  }
}

LONG CSound6::VolumeFromFactor(float volume) {
  const float hundredths = (1.0f - volume) * -10000.0f;
  // Only factors far outside 0..1 (or not a number) could leave LONG's range.
  if (!(hundredths > -2147483648.0f && hundredths < 2147483648.0f)) return DSBVOLUME_MIN;
  return static_cast<LONG>(hundredths);
}

HRESULT CSound6::Play(float volume) {
  const LONG hundredths = VolumeFromFactor(volume);
  if (!buffers) return 0;
  for (int i = 0; i < bufferCount; ++i) {
    IDirectSoundBuffer* buffer = buffers[i];
    if (!buffer) continue;
    DWORD status = 0;
    buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) {
      buffer->SetVolume(hundredths);
      return buffer->Play(0, 0, 0);
    }
  }
  return 0;
}

void CSound6::Release() {
  if (buffers) {
    for (int i = 0; i < bufferCount; ++i) {
      if (buffers[i]) {
        buffers[i]->Release();
        buffers[i] = nullptr;
      }
    }
  }
  buffers.reset();
  dm::ReleaseResourceMemory(reservedBytes);
  reservedBytes = 0;
  std::vector<BYTE>().swap(samples);
  sampleBytes = 0;
  problem = nullptr;
  bufferCount = 0;
  format = WAVEFORMATEX{};
}
