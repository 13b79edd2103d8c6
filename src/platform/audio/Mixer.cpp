/*
 * Mixes 16-bit mono and stereo voices into one stereo stream, resampling each to the output rate.
 * Callers create a voice, fill its own buffer and start it; an output then pulls frames through
 * Mix, which adds up the playing voices, applies a master level that can ramp, and clamps the sum.
 * One mutex guards the voices and the level, so control calls and mixing may come from different
 * threads. A voice destroyed while playing moves to a second list, where it fades out before it is
 * dropped.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dm::audio {

// The top of the range returns exactly 1 without going through pow. Below it, -600 for instance
// gives 10^-0.3, about half the amplitude.
float GainOfVolume(std::int32_t hundredthsOfDecibel) {
  std::int32_t v = std::clamp(hundredthsOfDecibel, kVolumeMin, kVolumeMax);
  if (v == kVolumeMax) return 1.0f;
  // Hundredths of a decibel of amplitude: 20 dB per factor of ten.
  return static_cast<float>(std::pow(10.0, v / 2000.0));
}

Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : kOutputRate) {}

// Returns 0 for a format it cannot mix. The step is a 32.32 fixed-point count of source frames per
// output frame: 22050 Hz into 44100 Hz gives 0x80000000, half a frame. The silent buffer is
// allocated before the lock is taken, so mixing need not wait for it.
Mixer::VoiceId Mixer::CreateVoice(int channels, int rate, std::size_t bytes) {
  if ((channels != 1 && channels != 2) || rate <= 0) return 0;
  Voice voice;
  voice.channels = channels;
  voice.frames = bytes / (2u * static_cast<unsigned>(channels));
  voice.step = (static_cast<std::uint64_t>(rate) << 32) / static_cast<std::uint64_t>(outputRate_);
  voice.data.assign(bytes, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  VoiceId id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;  // 0 stays the "no voice" value
  voices_.emplace(id, std::move(voice));
  return id;
}

void Mixer::DestroyVoice(VoiceId voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  // A sound cut while it plays would click (the end of a run releases every
  // clip at once): it goes on for a few milliseconds, fading to nothing.
  if (it->second.playing) {
    // The id stops working at once; the moved voice keeps its samples until the fade is over.
    it->second.dying = kEdgeFrames;
    dying_.push_back(std::move(it->second));
  }
  voices_.erase(it);
}

// The step is worked out from the level reached so far, so a new ramp takes over from an
// unfinished one without a jump. Zero frames sets the level directly.
void Mixer::RampTo(float level, std::size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  levelTarget_ = std::clamp(level, 0.0f, 1.0f);
  if (frames == 0) level_ = levelTarget_;
  levelStep_ = frames == 0 ? 0.0f : std::fabs(levelTarget_ - level_) / static_cast<float>(frames);
}

void Mixer::SetLevel(float level) { RampTo(level, 0); }

// A level settled at 0 counts as quiet even while voices play on unheard.
bool Mixer::Quiet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dying_.empty() || level_ != levelTarget_) return false;
  if (level_ == 0.0f) return true;
  for (const auto& entry : voices_)
    if (entry.second.playing) return false;
  return true;
}

void Mixer::WriteVoice(VoiceId voice, std::size_t offset, const void* data, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(voice);
  if (!v || !data || offset >= v->data.size()) return;
  // The offset was checked above, so this subtraction cannot wrap; data past the end of the voice
  // is dropped.
  bytes = std::min(bytes, v->data.size() - offset);
  std::memcpy(v->data.data() + offset, data, bytes);
}

void Mixer::SetVolume(VoiceId voice, std::int32_t hundredthsOfDecibel) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* v = Find(voice)) v->gain = GainOfVolume(hundredthsOfDecibel);
}

// The position is left alone, so a voice halted by Stop resumes where it was.
void Mixer::Play(VoiceId voice, bool looping) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(voice);
  if (!v) return;
  v->looping = looping;
  // An empty voice has nothing to play: it is through at once.
  v->playing = v->frames > 0;
}

void Mixer::Stop(VoiceId voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* v = Find(voice)) v->playing = false;
}

bool Mixer::IsPlaying(VoiceId voice) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = Find(voice);
  return v && v->playing;
}

void Mixer::Status(VoiceId voice, bool* playing, bool* looping) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = Find(voice);
  *playing = v && v->playing;
  *looping = v && v->playing && v->looping;
}

std::size_t Mixer::PositionBytes(VoiceId voice) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = Find(voice);
  if (!v) return 0;
  return static_cast<std::size_t>(v->position >> 32) * 2u * static_cast<unsigned>(v->channels);
}

// Rounds down to a whole frame: byte 10 of a stereo voice, at 4 bytes a frame, is frame 2. A
// position at or past the end becomes the start, which keeps MixVoice from reading outside the
// data.
void Mixer::SetPositionBytes(VoiceId voice, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(voice);
  if (!v) return;
  std::size_t frame = bytes / (2u * static_cast<unsigned>(v->channels));
  v->position = static_cast<std::uint64_t>(std::min(frame, v->frames)) << 32;
  if ((v->position >> 32) >= v->frames) v->position = 0;
}

std::size_t Mixer::VoiceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return voices_.size();
}

// The caller must hold the mutex for as long as it uses the pointer, since another thread could
// erase the voice.
Mixer::Voice* Mixer::Find(VoiceId voice) {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

const Mixer::Voice* Mixer::Find(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

namespace {

inline float SampleAt(const std::vector<std::uint8_t>& data, std::size_t index) {
  std::int16_t s;
  std::memcpy(&s, data.data() + index * 2, 2);
  return static_cast<float>(s);
}

}  // namespace

// Adds to what is already in out, so the caller clears the buffer first.
void Mixer::MixVoice(Voice& voice, float* out, std::size_t frames) {
  // 1/32768 folds the 16-bit scale into the gain, so full level stays exact.
  const float scale = voice.gain * (1.0f / 32768.0f);
  const auto channels = static_cast<std::size_t>(voice.channels);
  for (std::size_t i = 0; i < frames && voice.playing; ++i) {
    const std::size_t idx = static_cast<std::size_t>(voice.position >> 32);
    // Linear interpolation towards the next frame; the last frame of a
    // one-shot voice holds its value, a looping one leans into the start.
    std::size_t next = idx + 1;
    if (next >= voice.frames) next = voice.looping ? 0 : idx;
    // The low half of the position is the way to the next frame: 0x180000000 is frame 1 and a
    // fraction of 0.5.
    const float frac = static_cast<float>(voice.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    float left, right;
    {
      float a = SampleAt(voice.data, idx * channels);
      float b = SampleAt(voice.data, next * channels);
      left = a + (b - a) * frac;
    }
    if (channels == 2) {
      float a = SampleAt(voice.data, idx * 2 + 1);
      float b = SampleAt(voice.data, next * 2 + 1);
      right = a + (b - a) * frac;
    } else {
      right = left;
    }
    float fade = 1.0f;
    if (voice.dying > 0) {
      // Falls from 1 in equal steps; the end of the count also stops a looping voice.
      fade = static_cast<float>(voice.dying) / static_cast<float>(kEdgeFrames);
      if (--voice.dying == 0) voice.playing = false;
    }
    out[2 * i] += left * scale * fade;
    out[2 * i + 1] += right * scale * fade;

    voice.position += voice.step;
    const std::uint64_t end = static_cast<std::uint64_t>(voice.frames) << 32;
    if (voice.position >= end) {
      if (voice.looping) {
        // The remainder keeps the overshoot, so the loop stays in time: a 100-frame voice at 100.5
        // goes on at 0.5.
        voice.position %= end;
      } else {
        // Played through: stopped, and the next Play starts from the top.
        voice.playing = false;
        voice.position = 0;
      }
    }
  }
}

// The caller must hold the mutex.
void Mixer::MixLocked(float* out, std::size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  for (auto& entry : voices_) {
    if (entry.second.playing) MixVoice(entry.second, out, frames);
  }
  for (Voice& voice : dying_) MixVoice(voice, out, frames);
  dying_.erase(std::remove_if(dying_.begin(), dying_.end(), [](const Voice& v) { return !v.playing; }), dying_.end());
  for (std::size_t i = 0; i < frames; ++i) {
    if (level_ != levelTarget_) {
      // The min and max land exactly on the target, which ends the ramp and lets Quiet compare the
      // two for equality.
      level_ = level_ < levelTarget_ ? std::min(levelTarget_, level_ + levelStep_)
                                     : std::max(levelTarget_, level_ - levelStep_);
    }
    out[2 * i] = std::clamp(out[2 * i] * level_, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(out[2 * i + 1] * level_, -1.0f, 1.0f);
  }
}

void Mixer::Mix(float* out, std::size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  MixLocked(out, frames);
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
  constexpr std::size_t kChunk = 512;
  float block[kChunk * 2];
  std::lock_guard<std::mutex> lock(mutex_);
  while (frames > 0) {
    std::size_t n = std::min(frames, kChunk);
    MixLocked(block, n);
    for (std::size_t i = 0; i < n * 2; ++i) {
      // Full scale 1.0 becomes 32768, one more than 16 bits can hold, hence the clamp before the
      // cast.
      long s = std::lround(block[i] * 32768.0f);
      out[i] = static_cast<std::int16_t>(std::clamp(s, -32768L, 32767L));
    }
    out += n * 2;
    frames -= n;
  }
}

}  // namespace dm::audio
