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

// Rewrites path with the document. The original is replaced only by a
// complete copy, and only when it could have been overwritten in place (a
// read-only settings file stays as it is).
void WriteBack(const TiXmlDocument& document, const std::string& path) {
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
  if (!document.SaveFile(temp.c_str())) {
    std::remove(temp.c_str());
    return;
  }
  fs::perms perms = fs::status(target, ec).permissions();
  if (!ec) fs::permissions(temp, perms, ec);
  if (std::rename(temp.c_str(), target.string().c_str()) != 0) std::remove(temp.c_str());
}

}  // namespace

void LoadSettings(const char* path, SaverSettings* settings) {
  if (!path || !settings) return;
  // The path comes in the program's form; TinyXML opens it with the host's C library.
  const std::string hostPath = dm::win32::HostPath(path);
  TiXmlDocument document(hostPath);
  // TinyXML keeps what it parsed before an error; a file that is not
  // well-formed must give nothing at all.
  if (!document.LoadFile()) return;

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

  if (settings->sceneIndex < 1 || settings->sceneIndex > 3) settings->sceneIndex = kDefaultScene;
  if (settings->bats < 0) settings->bats = 0;
  if (settings->bats > kMaxBats) settings->bats = kMaxBats;

  WriteBack(document, hostPath);
}
