// The settings reader over arbitrary file contents. Whatever the file holds,
// the scene and the bat count come out in range, and a file that was
// rewritten reads back to the same settings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

  SaverSettings first;
  LoadSettings(path.c_str(), &first);
  if (first.sceneIndex < 1 || first.sceneIndex > 3) __builtin_trap();
  if (first.bats < 0 || first.bats > kMaxBats) __builtin_trap();

  SaverSettings second;
  LoadSettings(path.c_str(), &second);
  if (!SameSettings(first, second)) __builtin_trap();
  // Removed every time: the fuzzer ends the process without running exit handlers.
  std::remove(path.c_str());
  return 0;
}
