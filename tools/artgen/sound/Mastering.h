// The last steps every clip goes through: its level by role, peaks kept below
// full scale, gentle edges, and the Ogg Vorbis encode. Every clip is stereo.
#pragma once

#include "tools/artgen/Registry.h"
#include "tools/artgen/synth/Signal.h"

namespace sound {

constexpr int kRate = 22050;      // calls, voices, rumbles
constexpr int kRateHigh = 44100;  // rain and bats, whose sparkle lives above 10 kHz
constexpr float kQuality = 0.6f;

// Loudness (the channels' mean, K-weighted and gated) by what a clip does in
// the night. The program plays every clip at a volume factor of 0.8 (-20 dB)
// except the exit clip, which plays at full volume. Beds sit about 8 to 10 dB
// under the calls, so they are heard as the place and the calls stand out of
// it; a near call is louder than a far one; the near thunder is the loudest
// thing in a scene, its peals about 10 dB over the beds. The calls and the
// thunder are as loud as their peaks allow without squashing them; the beds
// are set from there. The exit clips are mastered low enough
// to land some dB above the scene rather than 20 dB over it.
namespace level {
constexpr double kBed = -25.0;
constexpr double kNearCall = -15.0;
constexpr double kCall = -16.0;
constexpr double kFarCall = -17.5;
constexpr double kNearThunder = -13.5;
constexpr double kFarThunder = -15.5;
constexpr double kExit = -30.0;
}  // namespace level

constexpr double kCeilingDb = -2.0;  // leaves room for the codec's overshoot under -1 dBFS
constexpr double kDecodedCeilingDb = -1.2;
// A loop's ends are faded over this much. The program restarts a bed as soon
// as it sees it stopped, a frame later at most: the gap it leaves is then a
// short dip, not a cut from full level to nothing and back.
constexpr double kLoopEdgeSeconds = 0.004;

// One-shots: DC removed, levelled, a few milliseconds of fade at each end so
// they neither click on nor off.
synth::Stereo MasterOneShot(synth::Stereo s, double loudnessDb);
// The exit clips: the program ends 2.8 s after the clip starts (300 ms, then
// 2.5 s more), closing the output; a clip still sounding then would be cut.
// Each is levelled as a one-shot, then ends well within that, its last part
// faded out.
constexpr double kExitSeconds = 2.7;
constexpr double kExitFadeSeconds = 0.4;
synth::Stereo MasterExit(synth::Stereo s);
// Loops must already join seamlessly; everything here keeps them circular.
synth::Stereo MasterLoop(synth::Stereo s, double loudnessDb = level::kBed);

// Encodes, and guarantees the decoded peak stays under kDecodedCeilingDb.
artgen::Bytes Encode(const synth::Stereo& s);

}  // namespace sound
