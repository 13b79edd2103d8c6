#include "Mastering.h"

#include <cmath>
#include <stdexcept>

#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/VorbisDecoder.h"
#include "tools/artgen/synth/VorbisEncoder.h"

namespace sound {

synth::Signal MasterOneShot(synth::Signal s, double loudnessDb) {
  synth::RemoveDc(s, false);
  synth::Normalise(s, loudnessDb, kCeilingDb, false);
  synth::TrimTail(s, 54.0, 0.05);
  synth::Fade(s, 0.003, 0.05);
  return s;
}

synth::Signal MasterLoop(synth::Signal s) {
  synth::RemoveDc(s, true);
  synth::Normalise(s, kLoudnessDb, kCeilingDb, true);
  return s;
}

artgen::Bytes Encode(const synth::Signal& s) {
  // The codec can push sharp peaks up by a dB or two. Measure what a player
  // will decode and, if it went too high, turn the whole clip down and encode
  // again (a plain gain, so loops stay seamless).
  synth::Signal scaled = s;
  for (int attempt = 0;; ++attempt) {
    artgen::Bytes bytes = synth::EncodeOggVorbis(scaled, kQuality);
    synth::Signal decoded;
    if (!synth::DecodeOggVorbis(bytes, decoded)) throw std::runtime_error("encoded clip does not decode");
    const double peakDb = synth::PeakDb(decoded);
    if (peakDb <= kDecodedCeilingDb || attempt == 4) return bytes;
    synth::Scale(scaled, std::pow(10.0, (kDecodedCeilingDb - 0.3 - peakDb) / 20.0));
  }
}

}  // namespace sound
