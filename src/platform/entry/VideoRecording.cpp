/*
 * Wraps a video writer for one headless run. Start opens the file, AddFrame and AddSound feed it
 * as the run goes on, and Finish must come last to complete it. The first frame the writer refuses
 * sets a flag that is not reset, and later frames and sound are dropped.
 */
#include "platform/entry/VideoRecording.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/audio/Mixer.h"

namespace dm::entry {

namespace {

double Megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

std::unique_ptr<VideoRecording> VideoRecording::Start(const std::string& path, std::uint64_t frameStepMicroseconds) {
  // Rounding recovers the rate from a truncated step: 16666 microseconds give 60.002, so 60. A
  // zero step counts as 1 to avoid dividing by zero.
  const int fps =
      static_cast<int>(std::lround(1e6 / static_cast<double>(frameStepMicroseconds ? frameStepMicroseconds : 1)));
  std::string error;
  auto writer = display::VideoWriter::Create(path, fps, audio::kOutputRate, &error);
  if (!writer) {
    std::fprintf(stderr, "duskmoor: %s\n", error.c_str());
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<VideoRecording>(new VideoRecording(path, std::move(writer), fps));
}

VideoRecording::VideoRecording(std::string path, std::unique_ptr<display::VideoWriter> writer, int fps)
    : path_(std::move(path)), writer_(std::move(writer)), fps_(fps), terminal_(isatty(STDERR_FILENO) == 1) {}

bool VideoRecording::AddFrame(const std::uint32_t* pixels, int width, int height, std::uint64_t microseconds) {
  if (stopped_) return false;
  if (!writer_->AddFrame(pixels, width, height, microseconds)) {
    stopped_ = true;
    // The line break keeps this message off the progress line, which ends without one.
    std::fprintf(stderr, "%sduskmoor: the recording into %s stopped\n", terminal_ ? "\n" : "", path_.c_str());
    return false;
  }
  ShowProgress(false);
  return true;
}

void VideoRecording::AddSound(const std::int16_t* samples, std::size_t frames) {
  if (!stopped_) writer_->AddSound(samples, frames);
}

// One line, rewritten in place about twice a second of video.
void VideoRecording::ShowProgress(bool last) {
  if (!terminal_) return;
  const double seconds = writer_->Seconds();
  // shownSeconds_ starts at -1, so the first call gets past this test even at 0 seconds.
  if (!last && seconds - shownSeconds_ < 0.5) return;
  shownSeconds_ = seconds;
  std::fprintf(stderr, "\rrecording %s: %.1f s, %.1f MB%s", path_.c_str(), seconds, Megabytes(writer_->BytesSoFar()),
               last ? "\n" : "");
  std::fflush(stderr);
}

bool VideoRecording::Finish() {
  std::string error;
  // Returns true even so, and main leaves the exit code alone.
  if (writer_->Seconds() == 0) {
    // A run that ends before its first frame (one already running, a
    // switch that shows nothing) leaves no empty video behind.
    writer_->Finish(&error);
    std::fprintf(stderr, "duskmoor: no frames were shown, so there is no video %s\n", path_.c_str());
    return true;
  }
  ShowProgress(true);
  if (!writer_->Finish(&error)) {
    std::fprintf(stderr, "duskmoor: %s\n", error.c_str());
    return false;
  }
  std::error_code e;
  // The error code overload does not throw on a file system error; a failed size query just prints
  // 0.0 MB.
  const std::uint64_t bytes = std::filesystem::file_size(path_, e);
  std::fprintf(stderr, "duskmoor: recorded %.1f s at %d frames a second (%.1f MB) into %s\n", writer_->Seconds(), fps_,
               e ? 0.0 : Megabytes(bytes), path_.c_str());
  return true;
}

}  // namespace dm::entry
