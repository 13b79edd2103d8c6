// Levels and seams: measuring loudness, bringing every clip to the same level
// without clipping, and making loops join without a click.
#pragma once

#include "Signal.h"

namespace synth {

double Peak(const Signal& s);
double Peak(const Stereo& s);  // of either channel
double PeakDb(const Signal& s);
// Loudness in dBFS of the sounding part: RMS over 400 ms blocks (100 ms hop),
// keeping blocks above -70 dBFS and within 10 dB of their mean power. Quiet
// pauses between calls do not pull it down. -200 for silence.
double GatedRmsDb(const Signal& s);

// Loudness as a listener weighs it: the same gating over a K-weighted copy
// (the broadcast loudness filter: rumble below 40 Hz counts for little, the
// presence range above 2 kHz for a little more), reading a 1 kHz tone at its
// RMS. This is what clips are levelled to.
double LoudnessDb(const Signal& s);
// Of a stereo pair: the channels' mean power, so a sound panned anywhere
// reads as it does in the middle.
double LoudnessDb(const Stereo& s);

// Scales to the target loudness (LoudnessDb), then holds peaks under the ceiling with a
// look-ahead limiter (smooth gain, no clipping). `loop` treats the signal as
// circular so the limiter's gain also joins at the seam.
void Normalise(Signal& s, double targetDb, double ceilingDb, bool loop);
void Limit(Signal& s, double ceilingDb, bool loop);
// Stereo: one gain for both channels, so nothing moves in the field.
void Normalise(Stereo& s, double targetDb, double ceilingDb, bool loop);
void Limit(Stereo& s, double ceilingDb, bool loop);

// Cuts a one-shot after its last sample louder than `belowPeakDb` under its
// peak (reverb tails fade into nothing long before they end), keeping `keepSeconds`.
void TrimTail(Signal& s, double belowPeakDb, double keepSeconds);
void TrimTail(Stereo& s, double belowPeakDb, double keepSeconds);

// Removes DC and sub-audio drift (a 20 Hz high-pass; circular for loops).
void RemoveDc(Signal& s, bool loop);
void RemoveDc(Stereo& s, bool loop);

// Folds the last `fadeSeconds` of s over its start with an equal-power
// crossfade and drops them: the result loops seamlessly and is that much shorter.
void LoopCrossfade(Signal& s, double fadeSeconds);
void LoopCrossfade(Stereo& s, double fadeSeconds);

// Largest sample-to-sample step across the seam (last sample to first),
// and a high percentile of the steps inside the signal, for checking loops.
double SeamStep(const Signal& s);
double StepPercentile(const Signal& s, double percentile);

}  // namespace synth
