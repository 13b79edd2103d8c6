// The last steps every clip goes through: the same loudness for all, peaks kept
// below full scale, gentle edges, and the Ogg Vorbis encode.
#pragma once

#include "tools/artgen/Registry.h"
#include "tools/artgen/synth/Signal.h"

namespace sound {

constexpr int kRate = 22050;      // calls, voices, rumbles
constexpr int kRateHigh = 44100;  // rain and bats, whose sparkle lives above 10 kHz
constexpr float kQuality = 0.4f;
// Gated RMS of the sounding part. The program plays every clip at a volume
// factor of 0.8 (-20 dB) except the exit clip, which plays at full volume; so
// the scene's clips are mastered hot and the exit clips low enough to land a
// few dB above the scene rather than 20 dB over it.
constexpr double kLoudnessDb = -17.0;
constexpr double kExitLoudnessDb = -27.0;
constexpr double kCeilingDb = -2.0;  // leaves room for the codec's overshoot under -1 dBFS
constexpr double kDecodedCeilingDb = -1.2;

// One-shots: DC removed, levelled, a few milliseconds of fade at each end so
// they neither click on nor off.
synth::Signal MasterOneShot(synth::Signal s, double loudnessDb = kLoudnessDb);
// Loops must already join seamlessly; everything here keeps them circular.
synth::Signal MasterLoop(synth::Signal s);

// Encodes, and guarantees the decoded peak stays under kDecodedCeilingDb.
artgen::Bytes Encode(const synth::Signal& s);

}  // namespace sound
