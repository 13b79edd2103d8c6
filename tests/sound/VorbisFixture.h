// Ogg Vorbis clips made in the test with libvorbisenc, and page surgery for
// the damaged-stream cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dm::testing {

// A cosine of `hertz` at `amplitude` (0..1 of full scale) on every channel,
// interleaved; the right channel of a stereo tone is inverted so the two can
// be told apart.
std::vector<float> Tone(int channels, long rate, long frames, double hertz, double amplitude);

std::vector<unsigned char> EncodeVorbis(int channels, long rate, const std::vector<float>& interleaved);

struct OggPage {
  std::size_t offset;  // of "OggS"
  std::size_t headerBytes;
  std::size_t bodyBytes;
};
std::vector<OggPage> OggPages(const std::vector<unsigned char>& stream);

// Rewrites a page's granule position and fixes its checksum.
void SetGranule(std::vector<unsigned char>& stream, const OggPage& page, std::int64_t granule);

}  // namespace dm::testing
