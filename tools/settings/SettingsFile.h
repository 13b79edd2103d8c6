// The settings file as the configuration program sees it: the user's choices
// read the way the screensaver reads them, changed one value at a time in the
// loaded document (so everything else in the file stays), and written back
// through a temporary file that replaces the original only when complete.
// Saves in one folder take turns (a lock on the folder); one that finds the
// file written by another since it was read takes that file and puts only its
// own changes in. What is written is read back as the screensaver reads it
// first: a file it would refuse is never written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;

namespace settingsapp {

struct VideoMode {
  int width = 800;
  int height = 600;
  int colorDepth = 32;
  bool operator==(const VideoMode& o) const {
    return width == o.width && height == o.height && colorDepth == o.colorDepth;
  }
  // 0 x 0: drawn at the screen's own size.
  bool ScreenOwnSize() const { return width == 0 && height == 0; }
};

constexpr int kMinBats = 0;
constexpr int kMaxBats = 100;

// What the user chooses. modeIndex counts from 0 into modes; -1 means the file
// picks no listed mode (the screensaver then runs at 800 x 600 x 32).
struct Choices {
  std::vector<VideoMode> modes;
  int modeIndex = -1;
  int scene = 3;  // 1 graveyard, 2 crypt, 3 witch's kitchen
  bool clouds = true;
  bool sound = true;
  bool rain = true;
  int bats = 20;
  // The whole screen filled (wide), or the original 4:3 placement.
  bool wideStage = true;

  // The display mode the screensaver will use.
  VideoMode Mode() const;
};

const char* SceneName(int scene);

// Which file a path names now, and its size and time: changes with every save.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, modifiedNs = 0;
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};
FileIdentity IdentityOf(const std::string& path);

// The settings file shipped with the screensaver, used when the user has none.
const char* DefaultSettingsText();

class SettingsFile {
 public:
  enum class State {
    Loaded,    // read from the file
    Missing,   // no file yet: the defaults, created on the first save
    Unusable,  // unreadable, not well-formed or not ours: never written
  };

  SettingsFile();
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Reads path. Unusable when the file cannot be read or parsed or its root
  // element is not "grimvale"; error() then says why.
  State Load(const std::string& path);
  State state() const { return state_; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // The choices as the file holds them (the screensaver's corrections applied).
  const Choices& current() const { return current_; }

  // Changes in the document exactly the values that differ from current().
  // A mode list the file lacks is written in when a mode is chosen from it.
  void Apply(const Choices& wanted);

  // Writes the document back when Apply changed it, or when there was no
  // file yet; a file whose settings did not change is left alone. False (with error()) when the file is
  // unusable, read-only or cannot be written; the original is then as it was.
  bool Save();

 private:
  // Which values Apply changed since the load or the last save.
  struct Edits {
    bool mode = false, scene = false, clouds = false, sound = false, rain = false, bats = false, stage = false;
  };
  void ReadChoices();
  // The document as it will be written into *text; false (with error()) when
  // the screensaver would not read it.
  bool Render(const std::string& targetName, std::string* text);
  // Loads the file again and applies this program's edits to it.
  bool MergeWithTheFileOnDisk();

  std::string path_;
  std::string error_;
  State state_ = State::Unusable;
  std::unique_ptr<TiXmlDocument> document_;
  Choices current_;
  bool modesFromFile_ = false;
  bool changed_ = false;  // by Apply, since the load or the last save
  Edits edits_;
  FileIdentity identity_;  // of the file as loaded or last saved
};

}  // namespace settingsapp
