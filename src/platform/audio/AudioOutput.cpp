#include "platform/audio/AudioOutput.h"

#include <cstdio>
#include <memory>

#include "platform/audio/OutputBackend.h"

namespace dm::audio {

Mixer& GlobalMixer() {
  static Mixer mixer;
  return mixer;
}

namespace {

// Outputs are opened and closed by the program thread only; the device's own
// thread touches just the mixer.
// The mixer is made first so that it outlives the output at exit.
std::unique_ptr<OutputBackend>& Current() {
  GlobalMixer();
  static std::unique_ptr<OutputBackend> output;
  return output;
}

bool g_devicePending = false;

}  // namespace

bool OpenDeviceOutput(std::string* why) {
  CloseOutput();
  Current() = OpenSdlOutput(GlobalMixer(), why);
  return Current() != nullptr;
}

void OpenDeviceOutputWhenFirstUsed() {
  CloseOutput();
  g_devicePending = true;
}

bool OutputReady() {
  if (g_devicePending) {
    g_devicePending = false;
    std::string why;
    if (!OpenDeviceOutput(&why)) std::fprintf(stderr, "duskmoor: no sound device (%s); running silent\n", why.c_str());
  }
  return OutputOpen();
}

void OpenVirtualOutput(const std::string& wavPathOrEmpty, SoundListener listener) {
  CloseOutput();
  Current() = OpenHeadlessOutput(GlobalMixer(), wavPathOrEmpty, std::move(listener));
}

void AdvanceVirtual(std::uint64_t microseconds) {
  if (Current()) Current()->Advance(microseconds);
}

void CloseOutput() {
  g_devicePending = false;
  Current().reset();
}

bool OutputOpen() { return Current() != nullptr; }

}  // namespace dm::audio
