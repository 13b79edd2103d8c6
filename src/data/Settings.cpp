#include "data/Settings.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32/Registry.h"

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
  if (const TiXmlElement* stage = scene.FirstChild("stage").ToElement()) {
    const char* value = stage->Attribute("value");
    if (value) settings->stage = std::strcmp(value, "classic") == 0 ? kStageClassic : kStageWide;
  }
}

// TinyXML starts an element wherever '<' is followed by one of these.
bool StartsElementName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 127 || std::isalpha(byte) || c == '_';
}

// Every place TinyXML could open an element: a bound on its depth that no
// quoting or comment can hide.
int ElementOpenings(const std::string& text) {
  int count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '<' && StartsElementName(text[i + 1])) ++count;
  return count;
}

// How deep the elements nest, read as markup: comments, character data,
// declarations and quoted attribute values are stepped over.
int NestingDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  std::size_t i = 0;
  auto skipPast = [&](const char* end) {
    const std::size_t at = text.find(end, i);
    i = at == std::string::npos ? text.size() : at + std::strlen(end);
  };
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
    } else if (text.compare(i, 4, "<!--") == 0) {
      i += 4;
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (text.compare(i, 2, "</") == 0) {
      depth = std::max(0, depth - 1);
      skipPast(">");
    } else if (i + 1 < text.size() && StartsElementName(text[i + 1])) {
      char quote = 0;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j < text.size() && text[j - 1] != '/') deepest = std::max(deepest, ++depth);
      i = j + 1;
    } else {
      skipPast(">");
    }
  }
  return deepest;
}

int LineAt(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// TinyXML's own file reading turns CR LF and lone CR into LF.
std::string WithUnixLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// The program writes paths with either separator, as Windows takes them; the
// C library this file is read with takes only '/'.
std::string CLibraryPath(const char* path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}

// UTF-16 text: every other byte of its first characters is zero.
bool LooksLikeUtf16(const std::string& text) {
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return true;
  return text.size() >= 4 && ((text[0] == '<' && text[1] == 0) || (text[0] == 0 && text[1] == '<'));
}

// An attribute that reads as a number ("%d": blanks, a sign, digits) whose
// digits do not fit 32 bits: TinyXML would wrap it into another value.
bool BeyondInt(const char* value) {
  while (std::isspace(static_cast<unsigned char>(*value))) ++value;
  const bool negative = *value == '-';
  if (*value == '-' || *value == '+') ++value;
  while (*value == '0') ++value;
  long long n = 0;
  for (int digits = 0; std::isdigit(static_cast<unsigned char>(*value)); ++value) {
    if (++digits > 10) return true;
    n = n * 10 + (*value - '0');
  }
  return negative ? -n < INT_MIN : n > INT_MAX;
}

const TiXmlAttribute* OutOfRangeNumber(const TiXmlNode* node) {
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    const TiXmlElement* element = child->ToElement();
    if (!element) continue;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
      if (BeyondInt(a->Value())) return a;
    if (const TiXmlAttribute* deeper = OutOfRangeNumber(element)) return deeper;
  }
  return nullptr;
}

}  // namespace

SettingsSource ReadSettingsDocument(const std::string& hostPath, TiXmlDocument* document, std::string* problem) {
  namespace fs = std::filesystem;
  problem->clear();
  std::error_code ec;
  const fs::file_status status = fs::status(hostPath, ec);
  if (status.type() == fs::file_type::not_found) return SettingsSource::Missing;
  if (ec) {
    *problem = "cannot read " + hostPath + ": " + ec.message();
    return SettingsSource::Unusable;
  }
  // A FIFO would block the read, a device never end it.
  if (status.type() == fs::file_type::directory) {
    *problem = hostPath + " is a folder, not a settings file";
    return SettingsSource::Unusable;
  }
  if (status.type() != fs::file_type::regular) {
    *problem = hostPath + " is not a regular file";
    return SettingsSource::Unusable;
  }
  std::FILE* file = std::fopen(hostPath.c_str(), "rb");
  if (!file) {
    *problem = "cannot read " + hostPath + ": " + std::strerror(errno);
    return SettingsSource::Unusable;
  }
  std::string text(kMaxSettingsBytes + 1, '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  text.resize(got);
  if (failed) {
    *problem = "cannot read " + hostPath;
    return SettingsSource::Unusable;
  }
  return ParseSettingsText(text, hostPath, document, problem) ? SettingsSource::Loaded : SettingsSource::Unusable;
}

bool ParseSettingsText(std::string text, const std::string& name, TiXmlDocument* document, std::string* problem) {
  problem->clear();
  if (text.size() > kMaxSettingsBytes) {
    *problem = name + " is larger than " + std::to_string(kMaxSettingsBytes >> 20) + " MiB";
    return false;
  }
  if (NestingDepth(text) > kMaxSettingsDepth) {
    *problem = name + " nests its elements deeper than " + std::to_string(kMaxSettingsDepth) + " levels";
    return false;
  }
  if (ElementOpenings(text) > kMaxSettingsElements) {
    *problem = name + " holds more than " + std::to_string(kMaxSettingsElements) + " elements";
    return false;
  }
  if (text.find('\0') != std::string::npos) {
    *problem = name + " is not a well-formed XML file (it holds a NUL byte" +
               (LooksLikeUtf16(text) ? ": it is written in UTF-16, not UTF-8)" : ")");
    return false;
  }
  text = WithUnixLineEnds(text);
  // TinyXML takes a UTF-8 character's whole length from its first byte, also
  // at the very end: the zeros after the text keep that read inside it.
  const std::size_t length = text.size();
  text.append(4, '\0');
  const char* end = document->Parse(text.c_str());
  if (document->Error()) {
    *problem = name + " is not a well-formed XML file (" + document->ErrorDesc() + ", line " +
               std::to_string(document->ErrorRow()) + ")";
    return false;
  }
  // TinyXML ends without an error where it meets something it cannot place
  // (null: it read to the very end).
  const std::size_t stop = end ? static_cast<std::size_t>(end - text.c_str()) : length;
  const std::size_t rest = text.find_first_not_of(" \t\n\v\f\r", stop);
  if (rest < length) {
    *problem =
        name + " is not a well-formed XML file (unreadable text at line " + std::to_string(LineAt(text, rest)) + ")";
    return false;
  }
  const TiXmlAttribute* wide = OutOfRangeNumber(document);
  if (wide) {
    *problem = name + ": " + wide->Name() + "=\"" + wide->Value() + "\" is beyond the integers a setting may hold (" +
               std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")";
    return false;
  }
  return true;
}

bool SameSettings(const SaverSettings& a, const SaverSettings& b) {
  return a.width == b.width && a.height == b.height && a.colorDepth == b.colorDepth && a.sceneIndex == b.sceneIndex &&
         a.clouds == b.clouds && a.sound == b.sound && a.rain == b.rain && a.bats == b.bats && a.stage == b.stage;
}

void ApplySettingsOverride(SaverSettings* s) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\VarnockDesign\\Duskmoor\\Run", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return;
  auto read = [key](const char* name, LONG* field) {
    DWORD value = 0, size = sizeof value, type = REG_NONE;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      *field = static_cast<LONG>(value);
  };
  read("Width", &s->width);
  read("Height", &s->height);
  read("ColorDepth", &s->colorDepth);
  read("Scene", &s->sceneIndex);
  read("Clouds", &s->clouds);
  read("Sound", &s->sound);
  read("Rain", &s->rain);
  read("Bats", &s->bats);
  read("Stage", &s->stage);
  RegCloseKey(key);
}

void LoadSettings(const char* path, SaverSettings* settings, std::string* problem) {
  if (problem) problem->clear();
  if (!path || !settings) return;
  TiXmlDocument document;
  std::string why;
  if (ReadSettingsDocument(CLibraryPath(path), &document, &why) != SettingsSource::Loaded) {
    if (problem) *problem = why;
    return;
  }
  const TiXmlNode* root = document.FirstChild("grimvale");
  if (!root || !root->ToElement()) {
    if (problem) *problem = CLibraryPath(path) + " is not a settings file (its root element is not <grimvale>)";
    return;
  }
  ReadSettings(document, settings);

  if (settings->sceneIndex < 1 || settings->sceneIndex > 3) settings->sceneIndex = kDefaultScene;
  if (settings->bats < 0) settings->bats = 0;
  if (settings->bats > kMaxBats) settings->bats = kMaxBats;
}
