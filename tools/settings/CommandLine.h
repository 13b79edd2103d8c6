// The command-line form: options that show or change the settings, for use
// without a display or from scripts.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/settings/SettingsFile.h"

namespace settingsapp {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the file could not be read or written
constexpr int kExitBadUsage = 2;  // an unknown option or a bad value

struct Request {
  bool help = false;
  bool show = false;
  std::optional<int> scene;
  std::optional<std::string> mode;  // a number from --show, or WIDTHxHEIGHT[xDEPTH]
  std::optional<bool> clouds, sound, rain;
  std::optional<int> bats;
  std::optional<bool> wideStage;

  bool Changes() const { return scene || mode || clouds || sound || rain || bats || wideStage; }
};

// False with *error (one line, no program name) when the arguments are not
// usable; nothing is read or written then.
bool ParseArguments(const std::vector<std::string>& args, Request* request, std::string* error);

std::string UsageText(const std::string& program);

// The settings as --show prints them.
std::string DescribeSettings(const SettingsFile& file);

// Carries out a parsed request on a loaded file; returns the exit status.
int RunRequest(const Request& request, SettingsFile& file, const std::string& program, std::ostream& out,
               std::ostream& err);

}  // namespace settingsapp
