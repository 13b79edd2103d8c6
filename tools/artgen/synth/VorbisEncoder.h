// Writes a mono signal or a stereo pair as an Ogg Vorbis stream in memory (libvorbisenc, VBR).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Signal.h"

namespace synth {

struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// quality is libvorbisenc's VBR quality, -0.1 .. 1.0. The serial number is
// fixed so the same signal always gives the same bytes. Samples are clamped
// to -1..1 on the way in. Throws EncodeError when the encoder refuses the setup.
std::vector<std::uint8_t> EncodeOggVorbis(const Signal& s, float quality, int serial = 0x44534B4D);
// Two channels of the same length; EncodeError when they differ.
std::vector<std::uint8_t> EncodeOggVorbis(const Stereo& s, float quality, int serial = 0x44534B4D);

}  // namespace synth
