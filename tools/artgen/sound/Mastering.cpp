#include "Mastering.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "tools/artgen/synth/Dynamics.h"
#include "tools/artgen/synth/VorbisDecoder.h"
#include "tools/artgen/synth/VorbisEncoder.h"

namespace sound {

synth::Stereo MasterOneShot(synth::Stereo s, double loudnessDb) {
  s.Even();
  synth::RemoveDc(s, false);
  synth::Normalise(s, loudnessDb, kCeilingDb, false);
  synth::TrimTail(s, 54.0, 0.05);
  synth::Fade(s, 0.003, 0.05);
  return s;
}

synth::Stereo MasterExit(synth::Stereo s) {
  s = MasterOneShot(std::move(s), level::kExit);
  const std::size_t end = s.left.At(kExitSeconds);
  if (s.size() > end) {
    s.left.data.resize(end);
    s.right.data.resize(end);
    synth::Fade(s, 0.0, kExitFadeSeconds);
  }
  return s;
}

synth::Stereo MasterLoop(synth::Stereo s, double loudnessDb) {
  s.Even();
  synth::RemoveDc(s, true);
  synth::Normalise(s, loudnessDb, kCeilingDb, true);
  synth::Fade(s, kLoopEdgeSeconds, kLoopEdgeSeconds);
  return s;
}

artgen::Bytes Encode(const synth::Stereo& s) {
  // The codec can push sharp peaks up by a dB or two. Measure what a player
  // will decode and, if it went too high, turn the whole clip down and encode
  // again (a plain gain, so loops stay seamless).
  synth::Stereo scaled = s;
  scaled.Even();
  for (int attempt = 0;; ++attempt) {
    artgen::Bytes bytes = synth::EncodeOggVorbis(scaled, kQuality);
    synth::Stereo decoded;
    if (!synth::DecodeOggVorbis(bytes, decoded)) throw std::runtime_error("encoded clip does not decode");
    const double peakDb = 20.0 * std::log10(std::max(1e-10, synth::Peak(decoded)));
    if (peakDb <= kDecodedCeilingDb || attempt == 4) return bytes;
    synth::Scale(scaled, std::pow(10.0, (kDecodedCeilingDb - 0.3 - peakDb) / 20.0));
  }
}

}  // namespace sound
