#include "data/Settings.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <tinyxml.h>

#include "platform/win32/files.h"

namespace {

void ReadInt(const TiXmlHandle& handle, const char* attribute, LONG* field) {
  TiXmlElement* element = handle.ToElement();
  if (!element) return;
  int value = 0;
  if (element->QueryIntAttribute(attribute, &value) == TIXML_SUCCESS) *field = value;
}

// Every value the document provides, into *settings (the rest kept).
void ReadSettings(TiXmlDocument& document, SaverSettings* settings) {
  // Each value is looked up from the document again; a missing element skips
  // only its own reads.
  TiXmlHandle root = TiXmlHandle(&document).FirstChild("grimvale");
  LONG modeIndex = 0;  // the file gives none: the first listed mode
  ReadInt(root.FirstChild("videomode"), "value", &modeIndex);

  // TinyXML's Child treats a negative index as the first child.
  TiXmlHandle mode = root.FirstChild("videomode").Child("mode", modeIndex);
  ReadInt(mode, "width", &settings->width);
  ReadInt(mode, "height", &settings->height);
  ReadInt(mode, "colordepth", &settings->colorDepth);

  TiXmlHandle scene = root.FirstChild("scene");
  ReadInt(scene.FirstChild("index"), "value", &settings->sceneIndex);
  ReadInt(scene.FirstChild("clouds"), "value", &settings->clouds);
  ReadInt(scene.FirstChild("sound"), "value", &settings->sound);
  ReadInt(scene.FirstChild("rain"), "value", &settings->rain);
  ReadInt(scene.FirstChild("bats"), "value", &settings->bats);
}

// TinyXML writes some malformed input it accepted (stray bytes in names, say)
// in a form it then refuses or reads differently: such a copy must not
// replace the user's file.
bool ReadsTheSame(TiXmlDocument& document, const std::string& copyPath) {
  TiXmlDocument copy(copyPath);
  if (!copy.LoadFile()) return false;
  SaverSettings original, rewritten;
  ReadSettings(document, &original);
  ReadSettings(copy, &rewritten);
  return SameSettings(original, rewritten);
}

// Rewrites path with the document. The original is replaced only by a
// complete copy, and only when it could have been overwritten in place (a
// read-only settings file stays as it is).
void WriteBack(TiXmlDocument& document, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(target, ec);
    if (ec) return;
  }
  if (std::FILE* probe = std::fopen(target.string().c_str(), "r+")) {
    std::fclose(probe);
  } else {
    return;
  }
  const std::string temp = target.string() + ".partial";
  if (!document.SaveFile(temp.c_str()) || !ReadsTheSame(document, temp)) {
    std::remove(temp.c_str());
    return;
  }
  fs::perms perms = fs::status(target, ec).permissions();
  if (!ec) fs::permissions(temp, perms, ec);
  if (std::rename(temp.c_str(), target.string().c_str()) != 0) std::remove(temp.c_str());
}

}  // namespace

bool SameSettings(const SaverSettings& a, const SaverSettings& b) {
  return a.width == b.width && a.height == b.height && a.colorDepth == b.colorDepth && a.sceneIndex == b.sceneIndex &&
         a.clouds == b.clouds && a.sound == b.sound && a.rain == b.rain && a.bats == b.bats;
}

void ApplySettingsOverride(const dm::win32::SettingsOverride& o, SaverSettings* s) {
  if (o.width) s->width = *o.width;
  if (o.height) s->height = *o.height;
  if (o.colorDepth) s->colorDepth = *o.colorDepth;
  if (o.sceneIndex) s->sceneIndex = *o.sceneIndex;
  if (o.clouds) s->clouds = *o.clouds;
  if (o.sound) s->sound = *o.sound;
  if (o.rain) s->rain = *o.rain;
  if (o.bats) s->bats = *o.bats;
}

void LoadSettings(const char* path, SaverSettings* settings) {
  if (!path || !settings) return;
  // The path comes in the program's form; TinyXML opens it with the host's C library.
  const std::string hostPath = dm::win32::HostPath(path);
  TiXmlDocument document(hostPath);
  // TinyXML keeps what it parsed before an error; a file that is not
  // well-formed must give nothing at all.
  if (!document.LoadFile()) return;

  ReadSettings(document, settings);

  if (settings->sceneIndex < 1 || settings->sceneIndex > 3) settings->sceneIndex = kDefaultScene;
  if (settings->bats < 0) settings->bats = 0;
  if (settings->bats > kMaxBats) settings->bats = kMaxBats;

  WriteBack(document, hostPath);
}
