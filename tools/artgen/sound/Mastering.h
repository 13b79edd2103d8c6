// The last steps every clip goes through: the same loudness for all, peaks kept
// below full scale, gentle edges, and the Ogg Vorbis encode.
#pragma once

#include "tools/artgen/synth/Signal.h"
#include "tools/artgen/registry.h"

namespace sound {

constexpr int kRate = 22050;      // calls, voices, rumbles
constexpr int kRateHigh = 44100;  // rain and bats, whose sparkle lives above 10 kHz
constexpr float kQuality = 0.4f;
constexpr double kLoudnessDb = -18.0;  // gated RMS of the sounding part
constexpr double kCeilingDb = -2.0;    // leaves room for the codec's overshoot under -1 dBFS
constexpr double kDecodedCeilingDb = -1.2;

// One-shots: DC removed, levelled, a few milliseconds of fade at each end so
// they neither click on nor off.
synth::Signal MasterOneShot(synth::Signal s);
// Loops must already join seamlessly; everything here keeps them circular.
synth::Signal MasterLoop(synth::Signal s);

// Encodes, and guarantees the decoded peak stays under kDecodedCeilingDb.
artgen::Bytes Encode(const synth::Signal& s);

}  // namespace sound
