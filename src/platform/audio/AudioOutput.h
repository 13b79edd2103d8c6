// Where the mixed sound goes. One output at a time per process: the SDL audio
// device on a desktop, or the virtual output of a headless run, which mixes
// exactly as much as the virtual clock moved and can record it as a WAV file.
// The sound-buffer emulation refuses to start without an open output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/Mixer.h"

namespace dm::audio {

// The process-wide mixer every output pulls from.
Mixer& GlobalMixer();

// Opens the default SDL audio device (44100 Hz stereo float). False when
// there is none, with the reason in *why; nothing is left open then. Closes
// any output open before. The sound library's own complaints are not
// printed: stderr is a screensaver daemon's log.
bool OpenDeviceOutput(std::string* why = nullptr);
// The device is opened when the program first asks for sound (OutputReady),
// not before: a run that ends at once (a second one, already running) never
// claims it. A device that cannot be opened then is said on stderr.
void OpenDeviceOutputWhenFirstUsed();
// Opens a device output still waiting to be opened; true when an output is open.
bool OutputReady();

// Headless: the mixer advances only through AdvanceVirtual. With a path, the
// output is written there as a 16-bit stereo 44100 Hz WAV file; a file that
// cannot be created is reported on stderr and the run goes on unrecorded.
// A listener, when given, is handed every mixed block (interleaved stereo).
using SoundListener = std::function<void(const std::int16_t* samples, std::size_t frames)>;
void OpenVirtualOutput(const std::string& wavPathOrEmpty, SoundListener listener = {});

// The virtual clock moved on: mix (and record) the matching number of frames.
// Does nothing unless the virtual output is open.
void AdvanceVirtual(std::uint64_t microseconds);

// Stops the device, or finalises the WAV file.
void CloseOutput();

bool OutputOpen();

}  // namespace dm::audio
