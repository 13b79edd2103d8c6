// A sound device over the virtual output, as a headless run has it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioOutput.h"
#include "platform/dsound/dsound.h"

namespace dm::testing {

class ClipTest : public ::testing::Test {
 protected:
  void OpenDevice(const std::string& wavPath) {
    dm::audio::OpenVirtualOutput(wavPath);
    ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    ASSERT_EQ(device->SetCooperativeLevel(reinterpret_cast<HWND>(std::uintptr_t{0x10}), DSSCL_NORMAL), DS_OK);
    // Taken after the device is made, so that Voices counts only what a test adds from here on.
    voicesBefore = dm::audio::GlobalMixer().VoiceCount();
  }
  void SetUp() override { OpenDevice(""); }
  void TearDown() override {
    // A failed setup can leave the device null, and TearDown still runs then. The device is
    // released while the output is still open.
    if (device) device->Release();
    device = nullptr;
    dm::audio::CloseOutput();
  }
  std::size_t Voices() const { return dm::audio::GlobalMixer().VoiceCount() - voicesBefore; }

  IDirectSound* device = nullptr;
  std::size_t voicesBefore = 0;
};

}  // namespace dm::testing
