// Arbitrary settings files through the configuration program: loaded, given
// choices from the first bytes, saved. A save that succeeds wrote a file the
// screensaver reads, with those choices; one that fails, and a file the program
// refuses, leave the file byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/Settings.h"
#include "tools/settings/SettingsFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/dm-fuzz-settings-save-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string path = Folder() + "/settings.xml";
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

  settingsapp::SettingsFile file;
  if (file.Load(path) == settingsapp::SettingsFile::State::Unusable) {
    if (file.Save() || Read(path) != text) std::abort();
    return 0;
  }
  settingsapp::Choices wanted = file.current();
  wanted.scene = 1 + data[0] % 3;
  wanted.bats = data[1] % (settingsapp::kMaxBats + 1);
  wanted.clouds = data[2] & 1;
  wanted.sound = data[2] & 2;
  wanted.rain = data[2] & 4;
  if (data[2] & 8) wanted.modeIndex = (data[2] >> 4) % static_cast<int>(wanted.modes.size());
  file.Apply(wanted);
  if (!file.Save()) {
    if (Read(path) != text) std::abort();
    return 0;
  }
  SaverSettings read;
  std::string problem;
  LoadSettings(path.c_str(), &read, &problem);
  const settingsapp::VideoMode mode = wanted.Mode();
  if (!problem.empty() || read.sceneIndex != wanted.scene || read.bats != wanted.bats ||
      (read.clouds != 0) != wanted.clouds || (read.sound != 0) != wanted.sound || (read.rain != 0) != wanted.rain)
    std::abort();
  if (data[2] & 8 && (read.width != mode.width || read.height != mode.height || read.colorDepth != mode.colorDepth))
    std::abort();
  return 0;
}
