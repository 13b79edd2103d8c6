// The contract between the portable mixer and a place the sound goes. A
// backend only moves mixed frames to a device or a file; mixing, volume and
// resampling stay in the mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"

namespace dm::audio {

class OutputBackend {
 public:
  virtual ~OutputBackend() = default;
  virtual const char* Name() const = 0;
  // Called as a virtual clock advances; a device backend runs on its own clock
  // and ignores it.
  virtual void Advance(std::uint64_t microseconds) { (void)microseconds; }
};

// Each returns null when the output cannot be opened (the device's with
// the reason in *why when given).
std::unique_ptr<OutputBackend> OpenSdlOutput(Mixer& mixer, std::string* why);
std::unique_ptr<OutputBackend> OpenHeadlessOutput(Mixer& mixer, const std::string& wavPathOrEmpty,
                                                  SoundListener listener = {});

}  // namespace dm::audio
