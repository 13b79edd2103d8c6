// A headless run recorded as a video: feeds the writer the frames the PNG
// path would write and the sound the WAV path would, shows how far it got
// on a terminal, and says where the file is when it is done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/VideoWriter.h"

namespace dm::entry {

class VideoRecording {
 public:
  // Null, after saying why on stderr, when the file cannot be made.
  static std::unique_ptr<VideoRecording> Start(const std::string& path, std::uint64_t frameStepMicroseconds);

  bool AddFrame(const std::uint32_t* pixels, int width, int height, std::uint64_t microseconds);
  void AddSound(const std::int16_t* samples, std::size_t frames);
  // Completes the file and reports it; false when it could not be written.
  // A run without frames leaves no file.
  bool Finish();

 private:
  VideoRecording(std::string path, std::unique_ptr<display::VideoWriter> writer, int fps);
  void ShowProgress(bool last);

  std::string path_;
  std::unique_ptr<display::VideoWriter> writer_;
  int fps_;
  bool terminal_;
  double shownSeconds_ = -1;
  bool stopped_ = false;
};

}  // namespace dm::entry
