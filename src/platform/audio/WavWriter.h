// A 16-bit PCM WAV file written as it grows. The RIFF and data sizes are
// rewritten after every append, so the file on disk is a complete, valid WAV
// at any moment (a run that is killed leaves a playable recording of what was
// written up to its last append). Sizes are 32-bit: appends stop being stored
// once the data would pass 4 GiB.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dm::audio {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, int channels, int rate);
  // Appends interleaved frames; false when the file cannot take them.
  bool Append(const std::int16_t* samples, std::size_t frames);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  std::uint64_t FramesWritten() const { return dataBytes_ / blockAlign_; }

 private:
  bool WriteSizes();

  std::FILE* file_ = nullptr;
  std::uint32_t dataBytes_ = 0;
  std::uint32_t blockAlign_ = 4;
};

}  // namespace dm::audio
