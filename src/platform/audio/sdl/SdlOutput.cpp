// The desktop output: an SDL audio device at 44100 Hz stereo float whose
// callback pulls straight from the mixer (SDL converts if the hardware wants
// another format). The callback only mixes, under the mixer's lock.
#include <SDL.h>
#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/audio/OutputBackend.h"

namespace dm::audio {

namespace {

class SdlOutput final : public OutputBackend {
 public:
  SdlOutput(SDL_AudioDeviceID device, Mixer& mixer, const SDL_AudioSpec& want)
      : device_(device), mixer_(mixer), want_(want), watch_([this] { Watch(); }) {}
  ~SdlOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watch_.join();
    // Ramp down to silence before the device goes, so what plays does not
    // stop dead: the callback runs the ramp within a buffer or two; give the
    // last one time to reach the speaker. Bounded, so a stalled device cannot
    // hold up the end of a run that a daemon wants gone within a second.
    if (device_) {
      mixer_.RampTo(0.0f, Mixer::kEdgeFrames);
      int waited = 0;
      for (; !mixer_.Quiet() && waited < 100; waited += 2) SDL_Delay(2);
      if (waited < 100) SDL_Delay(30);
      SDL_CloseAudioDevice(device_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer_.SetLevel(1.0f);
  }
  const char* Name() const override { return "sdl"; }

  static void Callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    mixer->Mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / (sizeof(float) * kOutputChannels));
  }

 private:
  // SDL stops a device that went (unplugged, or its sound server restarted)
  // and never starts it again: it is opened anew every two seconds until it
  // opens, and the night goes on with sound.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_; })) {
      if (device_ && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) continue;
      if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        std::fputs("duskmoor: the sound device went; the sound comes back when it can\n", stderr);
      }
      SDL_AudioSpec have{};
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want_, &have, 0);
      if (device_) {
        mixer_.SetLevel(0.0f);
        mixer_.RampTo(1.0f, Mixer::kEdgeFrames);
        SDL_PauseAudioDevice(device_, 0);
        std::fputs("duskmoor: the sound device is back\n", stderr);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  SDL_AudioDeviceID device_;
  Mixer& mixer_;
  const SDL_AudioSpec want_;
  std::thread watch_;  // last: it starts once the rest is made
};

// Without a sound card ALSA prints each failed probe ("cannot find card",
// eight lines) on stderr, which is a screensaver daemon's log; the one line
// that says what happened is the caller's. SDL loads the same libasound, so
// the handler covers its use too.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

std::unique_ptr<OutputBackend> Fail(std::string* why) {
  if (why) *why = SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return nullptr;
}

}  // namespace

std::unique_ptr<OutputBackend> OpenSdlOutput(Mixer& mixer, std::string* why) {
  snd_lib_error_set_handler(&IgnoreAlsaMessage);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(why);
  SDL_AudioSpec want{};
  want.freq = mixer.OutputRate();
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  want.samples = 1024;  // about 23 ms: short enough for a thunderclap to land on its flash
  want.callback = &SdlOutput::Callback;
  want.userdata = &mixer;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return Fail(why);
  mixer.SetLevel(0.0f);  // from silence, whatever already plays
  mixer.RampTo(1.0f, Mixer::kEdgeFrames);
  SDL_PauseAudioDevice(device, 0);
  return std::make_unique<SdlOutput>(device, mixer, want);
}

}  // namespace dm::audio
