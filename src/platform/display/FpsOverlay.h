// -fps: frames a second and the processor load of this process, in the
// bottom-left corner of each shown frame, as XScreenSaver's own hacks show
// them. The figures change once a second. The text is stamped onto the frame
// only while it is presented and the pixels under it are put back afterwards,
// so the program never finds it in its surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/Backend.h"

namespace dm::display {

class FpsOverlay {
 public:
  // A frame shown at `nowMicroseconds`, the process having used
  // `cpuMicroseconds` of processor time (all threads) so far.
  void Count(std::uint64_t nowMicroseconds, std::uint64_t cpuMicroseconds);
  // Two lines, "FPS: 59.9" and "Load: 23.4%" (load: processor time over
  // elapsed time; above 100 % with several cores busy). Empty until a second
  // has been counted.
  const std::string& Text() const { return text_; }

  // Stamps Text() onto the frame (pixels in the given layout) and keeps
  // what it covered; Restore puts that back.
  void Stamp(std::uint8_t* pixels, int width, int height, int pitchBytes, PixelLayout layout);
  void Restore();

 private:
  std::uint64_t periodStart_ = 0, periodCpu_ = 0;
  int frames_ = -1;  // -1: no frame counted yet
  std::string text_;

  // Rows of the stamped rectangle as they were.
  std::vector<std::uint8_t> saved_;
  std::uint8_t* savedAt_ = nullptr;
  int savedRows_ = 0, savedRowBytes_ = 0, savedPitch_ = 0;
};

// The process's overlay: null unless -fps turned it on.
FpsOverlay* ActiveFpsOverlay();
void EnableFpsOverlay();

// Processor time this process has used so far, every thread counted.
std::uint64_t ProcessCpuMicroseconds();

}  // namespace dm::display
