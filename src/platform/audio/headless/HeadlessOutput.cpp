// The virtual output of a headless run: mixes exactly the frames that the
// virtual clock's advance covers (counted from the output's opening, so no
// rounding drift accumulates), and appends them to a WAV file when recording.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio/OutputBackend.h"
#include "platform/audio/WavWriter.h"

namespace dm::audio {

namespace {

class HeadlessOutput final : public OutputBackend {
 public:
  HeadlessOutput(Mixer& mixer, SoundListener listener)
      : mixer_(mixer), listener_(std::move(listener)), block_(kBlockFrames * kOutputChannels) {
    mixer_.SetLevel(0.0f);
    mixer_.RampTo(1.0f, Mixer::kEdgeFrames);
  }

  // What still sounds as the run ends dies away into the recording (the last
  // few milliseconds past the clock) instead of stopping dead.
  ~HeadlessOutput() override {
    const bool sounding = !mixer_.Quiet();
    mixer_.RampTo(0.0f, Mixer::kEdgeFrames);
    if (sounding) Mix(Mixer::kEdgeFrames);
    mixer_.SetLevel(1.0f);
  }

  bool StartRecording(const std::string& path) {
    if (wav_.Open(path, kOutputChannels, mixer_.OutputRate())) return true;
    std::fprintf(stderr, "duskmoor: cannot write the sound recording %s\n", path.c_str());
    return false;
  }

  const char* Name() const override { return "headless"; }

  void Advance(std::uint64_t microseconds) override {
    micros_ += microseconds;
    const std::uint64_t rate = static_cast<std::uint64_t>(mixer_.OutputRate());
    // Whole seconds apart, so the product cannot overflow in a long run.
    const std::uint64_t due = (micros_ / 1000000u) * rate + (micros_ % 1000000u) * rate / 1000000u;
    if (mixed_ < due) Mix(due - mixed_);
  }

 private:
  void Mix(std::uint64_t frames) {
    for (std::uint64_t done = 0; done < frames;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, kBlockFrames));
      mixer_.Mix(block_.data(), n);
      if (listener_) listener_(block_.data(), n);
      if (wav_.IsOpen() && !wav_.Append(block_.data(), n)) {
        std::fprintf(stderr, "duskmoor: the sound recording stopped (write failed or 4 GiB reached)\n");
        wav_.Close();
      }
      done += n;
      mixed_ += n;
    }
  }

  static constexpr std::size_t kBlockFrames = 4096;
  Mixer& mixer_;
  SoundListener listener_;
  WavWriter wav_;
  std::vector<std::int16_t> block_;
  std::uint64_t micros_ = 0;
  std::uint64_t mixed_ = 0;
};

}  // namespace

std::unique_ptr<OutputBackend> OpenHeadlessOutput(Mixer& mixer, const std::string& wavPathOrEmpty,
                                                  SoundListener listener) {
  auto output = std::make_unique<HeadlessOutput>(mixer, std::move(listener));
  if (!wavPathOrEmpty.empty()) output->StartRecording(wavPathOrEmpty);
  return output;
}

}  // namespace dm::audio
