// The portable mixer: every playing voice (16-bit PCM, mono or stereo, any
// rate) is resampled to the output rate, scaled by its volume and summed into
// stereo frames. Output backends only pull frames from it; the sound-buffer
// emulation only pushes data and commands into it.
//
// Threading: one mutex guards everything. The audio thread (device callback)
// and the program thread may call any operation at any time; Mix holds the
// lock for one block only, and nothing under the lock allocates except voice
// creation, destruction and data writes, which run on the program thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace dm::audio {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Volume in hundredths of a decibel, the sound-buffer convention: 0 is full
// level, -10000 (100 dB down) is as good as silence.
constexpr std::int32_t kVolumeMin = -10000;
constexpr std::int32_t kVolumeMax = 0;

// Linear gain of a volume in hundredths of a decibel (clamped to the range).
float GainOfVolume(std::int32_t hundredthsOfDecibel);

class Mixer {
 public:
  using VoiceId = std::uint32_t;

  explicit Mixer(int outputRate = kOutputRate);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A silent, stopped voice of `bytes` bytes of 16-bit PCM. A trailing partial
  // frame is kept as data but never played. Returns 0 for an impossible format
  // (channels other than 1 or 2, rate not positive).
  VoiceId CreateVoice(int channels, int rate, std::size_t bytes);
  void DestroyVoice(VoiceId voice);

  // Copies bytes into the voice's data at `offset` (cut at the end of the data).
  void WriteVoice(VoiceId voice, std::size_t offset, const void* data, std::size_t bytes);

  void SetVolume(VoiceId voice, std::int32_t hundredthsOfDecibel);
  // Starts from the current position; playing again only changes `looping`.
  void Play(VoiceId voice, bool looping);
  // Stops where it is; the next Play continues from there.
  void Stop(VoiceId voice);
  bool IsPlaying(VoiceId voice) const;
  // Playing and looping read together, so the pair is always consistent.
  void Status(VoiceId voice, bool* playing, bool* looping) const;
  // Play position in bytes of the voice's data (frame-aligned).
  std::size_t PositionBytes(VoiceId voice) const;
  void SetPositionBytes(VoiceId voice, std::size_t bytes);

  // Produces `frames` stereo frames at the output rate, interleaved L/R. The
  // float form is in [-1, 1] (the sum saturates); the 16-bit form is the same
  // value scaled by 32768, rounded and saturated.
  void Mix(float* out, std::size_t frames);
  void Mix(std::int16_t* out, std::size_t frames);

  // The output's own level, for its edges: an output that opens ramps up from
  // silence and one that closes ramps down to it, so neither edge clicks
  // whatever is playing. RampTo moves linearly over `frames` mixed frames;
  // SetLevel jumps.
  void RampTo(float level, std::size_t frames);
  void SetLevel(float level);
  // Nothing more to hear: no voice playing or dying away, and the level at
  // rest at silence or full.
  bool Quiet() const;

  int OutputRate() const { return outputRate_; }
  std::size_t VoiceCount() const;

  // A voice destroyed while it plays dies away over this many output frames
  // (10 ms) instead of stopping dead; so does the output at its edges.
  static constexpr std::size_t kEdgeFrames = 441;

 private:
  struct Voice {
    int channels = 1;
    std::size_t frames = 0;          // whole frames of data
    std::uint64_t step = 0;          // source frames per output frame, 32.32 fixed point
    std::uint64_t position = 0;      // source frame, 32.32 fixed point
    std::vector<std::uint8_t> data;  // little-endian 16-bit PCM, interleaved
    float gain = 1.0f;
    bool playing = false;
    bool looping = false;
    std::size_t dying = 0;  // frames left of its fade once destroyed while playing
  };

  void MixLocked(float* out, std::size_t frames);
  static void MixVoice(Voice& voice, float* out, std::size_t frames);
  Voice* Find(VoiceId voice);
  const Voice* Find(VoiceId voice) const;

  int outputRate_;
  mutable std::mutex mutex_;
  std::map<VoiceId, Voice> voices_;
  std::vector<Voice> dying_;  // destroyed while playing, fading out
  VoiceId nextId_ = 1;
  float level_ = 1.0f, levelTarget_ = 1.0f, levelStep_ = 0.0f;
};

}  // namespace dm::audio
