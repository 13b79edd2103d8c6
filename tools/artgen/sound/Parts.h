// Building blocks shared by several clips: the outdoor space, a call placed in
// the night, and the bat sounds that make both the circling colony and the
// swarm of the exit.
#pragma once

#include "tools/artgen/synth/Random.h"
#include "tools/artgen/synth/Reverb.h"
#include "tools/artgen/synth/Signal.h"

namespace sound {

synth::ReverbParams Outdoors(double wet, double size = 0.85);
synth::ReverbParams Room(double wet, double size);

// A sound heard from a place: pan -1 (left) .. 1 (right) and a distance, 1
// close by to about 4 far off. Farther is quieter against the same reverb
// (which reaches the listener from all round) and duller, as air takes the
// highs. The space's wet level is the reverb's at distance 1.
synth::Stereo Place(const synth::Signal& dry, double pan, double distance, const synth::ReverbParams& space);

synth::Signal BatChirp(int rate, synth::Rng& rng);     // echolocation sweep, 8-25 ms
synth::Signal BatSqueak(int rate, synth::Rng& rng);    // social call, 40-90 ms
synth::Signal WingFlutter(int rate, synth::Rng& rng);  // a bat's wing beats passing, 0.35-0.8 s

}  // namespace sound
