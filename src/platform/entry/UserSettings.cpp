#include "platform/entry/UserSettings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace dm::entry {
namespace {

// $XDG_CONFIG_HOME/duskmoor; a relative XDG_CONFIG_HOME is ignored, as the
// base directory rules say.
fs::path UserFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return fs::path(config) / "duskmoor";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".config" / "duskmoor";
  return fs::path();
}

// `link` points at `target` afterwards, unless something other than a link
// is in its place (the user's own file stays).
bool LinkTo(const fs::path& link, const fs::path& target) {
  std::error_code e;
  if (fs::is_symlink(link, e)) {
    if (fs::read_symlink(link, e) == target) return true;
    fs::remove(link, e);
  } else if (fs::exists(link, e)) {
    return true;
  }
  fs::create_symlink(target, link, e);
  return !e;
}

bool WriteIfDifferent(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream current;
  current << in.rdbuf();
  if (in && current.str() == text) return true;
  fs::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code e;
  fs::rename(temporary, path, e);
  return !e;
}

}  // namespace

void UsePerUserSettingsWhenNeeded() {
  const char* chosen = std::getenv("DUSKMOOR_REGISTRY_DIR");
  if (chosen && *chosen) return;
  std::error_code e;
  const fs::path program = fs::read_symlink("/proc/self/exe", e);
  if (e) return;
  const fs::path install = program.parent_path();
  // Only an installation (the pack beside the program) that cannot be written.
  if (!fs::exists(install / "resource.dat", e) || ::access(install.c_str(), W_OK) == 0) return;

  const fs::path user = UserFolder();
  const std::string userText = user.string();
  if (user.empty() || userText.find_first_of("\r\n") != std::string::npos) return;
  const fs::path registry = user / "registry";
  fs::create_directories(registry, e);
  bool ready = !e;
  ready = ready && LinkTo(user / "resource.dat", install / "resource.dat");
  ready = ready && LinkTo(user / "settings.dat", install / "settings.dat");
  // The per-user hive stays where it would be without the override.
  ready = ready && LinkTo(registry / "user.ini", user / "registry.ini");
  if (ready && !fs::exists(user / "settings.xml", e) && fs::exists(install / "settings.xml", e)) {
    fs::copy_file(install / "settings.xml", user / "settings.xml", e);
    ready = !e;
  }
  ready = ready && WriteIfDifferent(registry / "machine.ini",
                                    "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" + userText + "\n");
  if (!ready) {
    std::fprintf(stderr, "duskmoor: cannot set up %s for settings; they cannot be saved\n", userText.c_str());
    return;
  }
  setenv("DUSKMOOR_REGISTRY_DIR", registry.c_str(), 1);
}

}  // namespace dm::entry
