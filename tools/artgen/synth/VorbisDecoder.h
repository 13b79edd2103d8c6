// Reads an Ogg Vorbis stream from memory back into a signal (libvorbisfile),
// so the encoder's output can be measured as the program will hear it.
#pragma once

#include <cstdint>
#include <vector>

#include "Signal.h"

namespace synth {

// Mixes the channels to mono. Returns false for bytes that are not Ogg Vorbis.
bool DecodeOggVorbis(const std::vector<std::uint8_t>& bytes, Signal& out, int* channels = nullptr);
// Keeps the first two channels apart (a mono stream leaves the right empty).
bool DecodeOggVorbis(const std::vector<std::uint8_t>& bytes, Stereo& out, int* channels = nullptr);

}  // namespace synth
