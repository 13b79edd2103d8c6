#include "tools/settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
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
    "        <mode width=\"0\" height=\"0\" colordepth=\"32\" />\n"
    "    </videomode>\n"
    "    <scene>\n"
    "        <index value=\"3\" />\n"
    "        <clouds value=\"1\" />\n"
    "        <sound value=\"1\" />\n"
    "        <rain value=\"1\" />\n"
    "        <bats value=\"20\" />\n"
    "        <stage value=\"wide\" />\n"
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

// An exclusive lock on the folder itself, which leaves no file behind; it
// waits a while for another save, never for ever.
class FolderLock {
 public:
  FolderLock(const std::string& folder, std::string* error) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = Describe("cannot lock the folder", folder);
      return;
    }
    for (int waited = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; waited += 10) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kWaitMs) {
        *error = errno == EWOULDBLOCK ? "cannot save: another program kept saving in " + folder + " for " +
                                            std::to_string(kWaitMs / 1000) + " s"
                                      : Describe("cannot lock the folder", folder);
        close(fd_);
        fd_ = -1;
        return;
      }
      usleep(10000);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // and the lock with it
  }
  bool held() const { return fd_ >= 0; }

 private:
  static constexpr int kWaitMs = 10000;
  int fd_ = -1;
};

// Temporaries are ".NAME.XXXXXX" beside the file.
std::string TemporaryPrefix(const std::string& name) { return "." + name + "."; }

// What saves killed before their rename left: none can be in progress while
// the folder is locked.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const std::string prefix = TemporaryPrefix(name);
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat info {};
    if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
      unlink(it->path().c_str());
  }
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `text` as the new `target`, all or nothing. The bytes go first into a
// file with no name (so a save killed while writing leaves nothing), which is
// named only to be renamed over the target; where the folder's file system
// has no unnamed files, into a named temporary.
bool WriteReplacing(const std::string& folder, const std::string& target, const std::string& text, mode_t mode,
                    std::string* error) {
  const std::string base =
      (std::filesystem::path(folder) / TemporaryPrefix(std::filesystem::path(target).filename().string())).string();
  std::string temp = base + "XXXXXX";
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool unnamed = fd >= 0;
  if (!unnamed) fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = Describe("cannot write a file in", folder);
    return false;
  }
  bool written = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (written && unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0;; ++attempt) {
      static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
      temp = base;
      for (int i = 0; i < 6; ++i) temp += kLetters[std::rand() % (sizeof kLetters - 1)];
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt == 100) {
        written = false;
        break;
      }
    }
  }
  const int saved = errno;
  close(fd);
  errno = saved;
  if (!written) {
    *error = Describe("cannot write", unnamed ? folder : temp);
    if (!unnamed) unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    *error = Describe("cannot replace", target);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return id;
  id.exists = true;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.modifiedNs = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return id;
}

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
  edits_ = Edits{};
  identity_ = IdentityOf(path);  // before the read: a change after it shows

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
  if (const TiXmlElement* stage = scene.FirstChild("stage").ToElement()) {
    const char* value = stage->Attribute("value");
    if (value) c.wideStage = std::strcmp(value, "classic") != 0;
  }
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
    edits_.mode = true;
  }

  TiXmlNode* scene = nullptr;
  auto set = [&](const char* name, int value, bool* edited) {
    if (!scene) scene = Element(root, "scene");
    Element(scene, name)->SetAttribute("value", value);
    changed_ = true;
    *edited = true;
  };
  if (wanted.scene != current_.scene && wanted.scene >= 1 && wanted.scene <= 3)
    set("index", wanted.scene, &edits_.scene);
  if (wanted.clouds != current_.clouds) set("clouds", wanted.clouds ? 1 : 0, &edits_.clouds);
  if (wanted.sound != current_.sound) set("sound", wanted.sound ? 1 : 0, &edits_.sound);
  if (wanted.rain != current_.rain) set("rain", wanted.rain ? 1 : 0, &edits_.rain);
  if (wanted.bats != current_.bats && wanted.bats >= kMinBats && wanted.bats <= kMaxBats)
    set("bats", wanted.bats, &edits_.bats);
  if (wanted.wideStage != current_.wideStage) {
    if (!scene) scene = Element(root, "scene");
    Element(scene, "stage")->SetAttribute("value", wanted.wideStage ? "wide" : "classic");
    changed_ = true;
    edits_.stage = true;
  }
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
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // One save at a time in the folder: another that wrote the file since it
  // was read is merged with, not written over.
  FolderLock lock(folder.string(), &error_);
  if (!lock.held()) return false;
  if (IdentityOf(targetName) != identity_ && !MergeWithTheFileOnDisk()) return false;
  if (state_ == State::Loaded && !changed_) return true;  // it holds these choices already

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

  std::string text;
  if (!Render(targetName, &text)) return false;
  RemoveLeftovers(folder.string(), target.filename().string());
  if (!WriteReplacing(folder.string(), targetName, text, mode, &error_)) return false;
  identity_ = IdentityOf(targetName);
  state_ = State::Loaded;
  changed_ = false;
  edits_ = Edits{};
  return true;
}

bool SettingsFile::Render(const std::string& targetName, std::string* text) {
  // As TinyXML writes a file, indented; when that would be past the reader's
  // limit (deep files grow with their indentation), without the indentation.
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&buffer, &length);
  if (!memory) {
    error_ = Describe("cannot write", targetName);
    return false;
  }
  document_->SaveFile(memory);
  std::fclose(memory);
  text->assign(buffer, length);
  std::free(buffer);
  if (text->size() > kMaxSettingsBytes) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document_->Accept(&printer);
    *text = std::string(printer.CStr(), printer.Size()) + "\n";
  }
  // Never a file that its readers refuse: the user's settings would be lost.
  TiXmlDocument check;
  std::string why;
  if (!ParseSettingsText(*text, targetName, &check, &why)) {
    error_ = "not saved: the screensaver would refuse the file written (" + why + ")";
    return false;
  }
  return true;
}

bool SettingsFile::MergeWithTheFileOnDisk() {
  const Choices mine = current_;
  const Edits edits = edits_;
  const std::string path = path_;
  if (Load(path) == State::Unusable) {
    error_ = "not saved: the file changed meanwhile and cannot be read now (" + error_ + ")";
    return false;
  }
  Choices merged = current_;
  if (edits.mode) {
    const auto found = std::find(current_.modes.begin(), current_.modes.end(), mine.Mode());
    if (found != current_.modes.end()) merged.modeIndex = static_cast<int>(found - current_.modes.begin());
  }
  if (edits.scene) merged.scene = mine.scene;
  if (edits.clouds) merged.clouds = mine.clouds;
  if (edits.sound) merged.sound = mine.sound;
  if (edits.rain) merged.rain = mine.rain;
  if (edits.bats) merged.bats = mine.bats;
  if (edits.stage) merged.wideStage = mine.wideStage;
  Apply(merged);
  return true;
}

}  // namespace settingsapp
