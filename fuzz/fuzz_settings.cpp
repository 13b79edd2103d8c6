// The settings reader over arbitrary file contents. Whatever the file holds,
// the scene and the bat count come out in range, a file that cannot be used
// says why, and the file is never changed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/Settings.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = "/tmp/dm-fuzz-settings-" + std::to_string(getpid()) + ".xml";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  SaverSettings settings;
  std::string problem;
  LoadSettings(path.c_str(), &settings, &problem);
  if (settings.sceneIndex < 1 || settings.sceneIndex > 3) __builtin_trap();
  if (settings.bats < 0 || settings.bats > kMaxBats) __builtin_trap();
  if (!problem.empty() && !SameSettings(settings, SaverSettings())) __builtin_trap();

  std::vector<std::uint8_t> after(size + 1);
  file = std::fopen(path.c_str(), "rb");
  if (!file) __builtin_trap();
  const std::size_t got = std::fread(after.data(), 1, after.size(), file);
  std::fclose(file);
  if (got != size || (size && std::memcmp(after.data(), data, size) != 0)) __builtin_trap();
  // Removed every time: the fuzzer ends the process without running exit handlers.
  std::remove(path.c_str());
  return 0;
}
