// A recording as one WebM file: the frames as VP9 and the sound as Vorbis,
// written with the FFmpeg libraries. Both codecs are free of licence fees,
// which is why WebM is the one video format offered. The picture's size is
// that of the first frame (later frames of another size are scaled to it);
// frames are timed by when they were presented, so a held picture stays on
// screen as long as it did in the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dm::display {

// True for a recording target that names a video file rather than a folder.
bool IsVideoPath(const std::string& path);

class VideoWriter {
 public:
  // Creates `path` (replacing a file there). Null, with the reason in
  // *error, when it cannot be created or the codecs are missing.
  static std::unique_ptr<VideoWriter> Create(const std::string& path, int framesPerSecond, int sampleRate,
                                             std::string* error);
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // X8R8G8B8 pixels presented `microseconds` after the recording began.
  bool AddFrame(const std::uint32_t* pixels, int width, int height, std::uint64_t microseconds);
  // Interleaved 16-bit stereo, following on from the sound before.
  bool AddSound(const std::int16_t* samples, std::size_t frames);
  // Flushes the encoders and completes the file; false (with *error) when
  // it could not be written. Later calls do nothing.
  bool Finish(std::string* error);

  double Seconds() const;            // of picture so far
  std::uint64_t BytesSoFar() const;  // written to the file

  struct State;

 private:
  explicit VideoWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace dm::display
