#include "tools/settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/Settings.h"
#include "platform/ddraw/DisplayModes.h"

namespace settingsapp {

namespace {

// Kept identical to data/settings.xml (a test compares what both read as).
const char kDefaultSettings[] =
    "<?xml version=\"1.0\" ?>\n"
    "<grimvale>\n"
    "    <videomode value=\"2\">\n"
    "        <mode width=\"640\" height=\"480\" colordepth=\"16\" />\n"
    "        <mode width=\"800\" height=\"600\" colordepth=\"16\" />\n"
    "        <mode width=\"800\" height=\"600\" colordepth=\"32\" />\n"
    "        <mode width=\"1024\" height=\"768\" colordepth=\"16\" />\n"
    "        <mode width=\"1024\" height=\"768\" colordepth=\"32\" />\n"
    "        <mode width=\"1152\" height=\"864\" colordepth=\"32\" />\n"
    "        <mode width=\"1280\" height=\"960\" colordepth=\"32\" />\n"
    "        <mode width=\"1280\" height=\"1024\" colordepth=\"32\" />\n"
    "        <mode width=\"1600\" height=\"1200\" colordepth=\"32\" />\n"
    "    </videomode>\n"
    "    <scene>\n"
    "        <index value=\"3\" />\n"
    "        <clouds value=\"1\" />\n"
    "        <sound value=\"1\" />\n"
    "        <rain value=\"1\" />\n"
    "        <bats value=\"20\" />\n"
    "    </scene>\n"
    "</grimvale>\n";

// An integer attribute the way the screensaver reads it: "%d", and a value
// that does not start with a number leaves *field alone.
void ReadInt(const TiXmlHandle& handle, const char* attribute, int* field) {
  TiXmlElement* element = handle.ToElement();
  if (!element) return;
  int value = 0;
  if (element->QueryIntAttribute(attribute, &value) == TIXML_SUCCESS) *field = value;
}

// The first child element called name, made when there is none. The reader
// takes the first node of that name, so a new element goes before any
// non-element node that carries the name.
TiXmlElement* Element(TiXmlNode* parent, const char* name) {
  TiXmlNode* node = parent->FirstChild(name);
  if (node && node->ToElement()) return node->ToElement();
  TiXmlElement element(name);
  TiXmlNode* added = node ? parent->InsertBeforeChild(node, element) : parent->InsertEndChild(element);
  return added ? added->ToElement() : nullptr;
}

std::string Describe(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

VideoMode Choices::Mode() const {
  if (modeIndex >= 0 && modeIndex < static_cast<int>(modes.size())) return modes[modeIndex];
  return VideoMode{};
}

const char* SceneName(int scene) {
  switch (scene) {
    case 1: return "Graveyard";
    case 2: return "Crypt";
    case 3: return "Witch's kitchen";
    default: return "?";
  }
}

const char* DefaultSettingsText() { return kDefaultSettings; }

SettingsFile::SettingsFile() = default;
SettingsFile::~SettingsFile() = default;

SettingsFile::State SettingsFile::Load(const std::string& path) {
  path_ = path;
  error_.clear();
  document_ = std::make_unique<TiXmlDocument>();
  current_ = Choices{};
  changed_ = false;

  // Read exactly as the screensaver reads it, limits included.
  switch (ReadSettingsDocument(path, document_.get(), &error_)) {
    case SettingsSource::Missing:
      document_->Parse(kDefaultSettings);
      state_ = State::Missing;
      ReadChoices();
      return state_;
    case SettingsSource::Unusable: state_ = State::Unusable; return state_;
    case SettingsSource::Loaded: break;
  }
  TiXmlNode* root = document_->FirstChild("grimvale");
  if (!root || !root->ToElement()) {
    state_ = State::Unusable;
    error_ = path + " is not a settings file (its root element is not <grimvale>)";
    return state_;
  }
  state_ = State::Loaded;
  ReadChoices();
  return state_;
}

void SettingsFile::ReadChoices() {
  Choices c;
  TiXmlHandle root = TiXmlHandle(document_.get()).FirstChild("grimvale");
  TiXmlHandle videomode = root.FirstChild("videomode");

  // Every node the reader would count as a "mode", in its order; one that is
  // not an element, or lacks an attribute, gives the reader's defaults.
  for (int i = 0; videomode.Child("mode", i).ToNode(); ++i) {
    VideoMode mode;
    TiXmlHandle entry = videomode.Child("mode", i);
    ReadInt(entry, "width", &mode.width);
    ReadInt(entry, "height", &mode.height);
    ReadInt(entry, "colordepth", &mode.colorDepth);
    c.modes.push_back(mode);
  }
  modesFromFile_ = !c.modes.empty();
  int modeIndex = 0;
  ReadInt(videomode, "value", &modeIndex);
  if (modeIndex < 0) modeIndex = 0;  // the reader takes the first mode then
  c.modeIndex = modeIndex < static_cast<int>(c.modes.size()) ? modeIndex : -1;
  if (!modesFromFile_) {
    // Nothing to choose from in the file: offer what the display offers.
    for (const auto& m : dm::ddraw::OfferedModes()) c.modes.push_back({m.width, m.height, m.bitsPerPixel});
  }

  TiXmlHandle scene = root.FirstChild("scene");
  int clouds = 1, sound = 1, rain = 1;
  ReadInt(scene.FirstChild("index"), "value", &c.scene);
  ReadInt(scene.FirstChild("clouds"), "value", &clouds);
  ReadInt(scene.FirstChild("sound"), "value", &sound);
  ReadInt(scene.FirstChild("rain"), "value", &rain);
  ReadInt(scene.FirstChild("bats"), "value", &c.bats);
  c.clouds = clouds != 0;
  c.sound = sound != 0;
  c.rain = rain != 0;
  // The screensaver's own corrections, so the user sees what will run.
  if (c.scene < 1 || c.scene > 3) c.scene = 3;
  if (c.bats < kMinBats) c.bats = kMinBats;
  if (c.bats > kMaxBats) c.bats = kMaxBats;
  current_ = c;
}

void SettingsFile::Apply(const Choices& wanted) {
  if (state_ == State::Unusable) return;
  TiXmlNode* root = document_->FirstChild("grimvale");
  if (!root) return;

  // The index refers to the list this file offers (current().modes).
  if (wanted.modeIndex >= 0 && wanted.modeIndex != current_.modeIndex &&
      wanted.modeIndex < static_cast<int>(current_.modes.size())) {
    TiXmlElement* videomode = Element(root, "videomode");
    if (!modesFromFile_) {
      for (const VideoMode& m : current_.modes) {
        TiXmlElement mode("mode");
        mode.SetAttribute("width", m.width);
        mode.SetAttribute("height", m.height);
        mode.SetAttribute("colordepth", m.colorDepth);
        videomode->InsertEndChild(mode);
      }
    }
    videomode->SetAttribute("value", wanted.modeIndex);
    changed_ = true;
  }

  TiXmlNode* scene = nullptr;
  auto set = [&](const char* name, int value) {
    if (!scene) scene = Element(root, "scene");
    Element(scene, name)->SetAttribute("value", value);
    changed_ = true;
  };
  if (wanted.scene != current_.scene && wanted.scene >= 1 && wanted.scene <= 3) set("index", wanted.scene);
  if (wanted.clouds != current_.clouds) set("clouds", wanted.clouds ? 1 : 0);
  if (wanted.sound != current_.sound) set("sound", wanted.sound ? 1 : 0);
  if (wanted.rain != current_.rain) set("rain", wanted.rain ? 1 : 0);
  if (wanted.bats != current_.bats && wanted.bats >= kMinBats && wanted.bats <= kMaxBats) set("bats", wanted.bats);
  ReadChoices();
}

bool SettingsFile::Save() {
  namespace fs = std::filesystem;
  if (state_ == State::Unusable) {
    if (error_.empty()) error_ = "no settings file loaded";
    return false;
  }
  error_.clear();
  // Nothing changed: the user's file stays exactly as it is.
  if (state_ == State::Loaded && !changed_) return true;

  // A link to the settings stays a link: the file it points at is replaced.
  std::error_code ec;
  fs::path target = path_;
  if (fs::is_symlink(target, ec)) {
    target = fs::weakly_canonical(target, ec);
    if (ec) {
      error_ = "cannot follow the link " + path_ + ": " + ec.message();
      return false;
    }
  }
  const std::string targetName = target.string();

  // The new file takes the old one's permissions; a read-only file stays as
  // the user made it.
  mode_t mode = 0644;
  struct stat info {};
  if (stat(targetName.c_str(), &info) == 0) {
    // No write bit at all means "leave it", even for a user who could.
    if (access(targetName.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) {
      if ((info.st_mode & 0222) == 0) errno = EACCES;
      error_ = Describe("cannot write", targetName) + " (the file is read-only)";
      return false;
    }
    mode = info.st_mode & 07777;
  }

  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error_ = Describe("cannot write a file in", folder.string());
    return false;
  }
  std::FILE* out = fdopen(fd, "w");
  if (!out) {
    error_ = Describe("cannot write", temp);
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  bool written = document_->SaveFile(out);
  written = std::fflush(out) == 0 && written;
  written = written && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (std::fclose(out) != 0) written = false;
  if (!written) {
    error_ = Describe("cannot write", temp);
    unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), targetName.c_str()) != 0) {
    error_ = Describe("cannot replace", targetName);
    unlink(temp.c_str());
    return false;
  }
  state_ = State::Loaded;
  changed_ = false;
  return true;
}

}  // namespace settingsapp
