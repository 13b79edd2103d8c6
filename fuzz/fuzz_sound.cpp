// Sound clips from arbitrary bytes, through a sound device on the virtual
// output. Whatever the bytes, a load either fails and leaves the clip empty,
// or yields a consistent 16-bit clip whose buffers play and mix.
#include <cstdint>
#include <cstdlib>

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/dsound.h"
#include "sound/CSound6.h"

namespace {

IDirectSound* Device() {
  static IDirectSound* device = [] {
    dm::audio::OpenVirtualOutput("");
    IDirectSound* ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) std::abort();
    ds->SetCooperativeLevel(reinterpret_cast<HWND>(std::uintptr_t{1}), DSSCL_NORMAL);
    return ds;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  CSound6 clip;
  HRESULT hr = clip.Load(Device(), data, static_cast<DWORD>(size), 1);
  if (hr != 0) {
    if (clip.Samples() || clip.BufferCount() != 0 || clip.SampleBytes() != 0) std::abort();
    return 0;
  }
  const WAVEFORMATEX& f = clip.Format();
  if (f.nChannels == 0 || f.nBlockAlign != f.nChannels * 2 || clip.SampleBytes() <= 0 ||
      clip.SampleBytes() % f.nBlockAlign != 0 || !clip.Samples())
    std::abort();
  clip.Play(0.8f);
  dm::audio::AdvanceVirtual(20000);
  return 0;
}
