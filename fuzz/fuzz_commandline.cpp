// The command line from arbitrary bytes, both halves: the platform's options
// (the arguments are the input split at NUL bytes) and the Windows-style
// switch the program parses from what the options leave, and from the raw
// text. Whatever comes, a refusal says why, every number taken is in range,
// and the mode is one of the six.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry/LaunchOptions.h"
#include "shell/CSaverShell.h"

namespace {

void CheckMode(const std::string& text) {
  CSaverShell shell;
  const SaverMode mode = shell.ParseCommandLine(text.c_str());
  if (mode < Configure || mode > ModeM) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  dm::entry::LaunchOptions options;
  std::string error;
  if (!dm::entry::ParseLaunchOptions(args, &options, &error)) {
    if (error.empty()) std::abort();
  } else {
    if (options.seconds != -1.0 && !(options.seconds >= 0 && options.seconds <= 1e7)) std::abort();
    if (options.commandLine.compare(0, 8, "duskmoor") != 0) std::abort();
    dm::entry::ChooseHost(options, args.empty() ? nullptr : args.back().c_str());
    CheckMode(options.commandLine);
  }
  CheckMode(text.c_str());
  return 0;
}
