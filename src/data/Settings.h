// The user's choices from "settings.xml" (root element "grimvale"), written by
// the configuration program and read once per full-screen run.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/types.h"

class TiXmlDocument;

constexpr LONG kStageClassic = 0, kStageWide = 1;

// A display mode of 0 x 0 is the screen's own size: drawn at the screen's
// resolution and never scaled.
constexpr LONG kScreenOwnSize = 0;

struct SaverSettings {
  LONG width = 800;
  LONG height = 600;
  LONG colorDepth = 32;
  LONG sceneIndex = 3;  // 1, 2 or 3
  // The file format defines no defaults for these; a new user gets every
  // effect and a good-sized flock.
  LONG clouds = 1;
  LONG sound = 1;
  LONG rain = 1;
  LONG bats = 20;  // scene 3 uses a third; above 10 the flock is heard
  // How the scenes meet a screen that is not 4:3 (element "stage", "wide" or
  // "classic"): wide fills it edge to edge; classic places the canvas as the
  // original did, one unit W / 1024 from the top-left corner.
  LONG stage = kStageWide;
};

// A flock larger than this only costs frame time; larger requests are capped.
constexpr LONG kMaxBats = 100;
constexpr LONG kDefaultScene = 3;

// A settings file is a few hundred bytes, three levels deep. TinyXML reads
// the whole file into memory and recurses once per level, so anything far
// beyond this is refused before it sees a byte.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;
constexpr int kMaxSettingsDepth = 64;
constexpr int kMaxSettingsElements = 4096;

enum class SettingsSource {
  Loaded,    // a regular file, parsed by TinyXML to its end
  Missing,   // no file at that path
  Unusable,  // anything else: never to be written over
};

// Reads the file at hostPath (the host's form) into *document. Unusable when
// it is not a regular file, cannot be read, exceeds the limits above, or is not
// well-formed to its last byte (TinyXML stops quietly at some malformed
// input and would keep only what came before); *problem then says why.
SettingsSource ReadSettingsDocument(const std::string& hostPath, TiXmlDocument* document, std::string* problem);
// The same for text already read (`name` for the messages): false, with
// *problem, where ReadSettingsDocument would say Unusable. A number beyond 32
// bits in any attribute is refused too: it would wrap into another value.
bool ParseSettingsText(std::string text, const std::string& name, TiXmlDocument* document, std::string* problem);

// Reads the settings the file provides into *settings (every other field keeps
// what it holds), then brings a scene outside 1-3 back to the default scene and
// the bat count into 0..kMaxBats. The file is only read: the run changes no
// setting, so it is never rewritten. A file that cannot be used is read as
// nothing; *problem (when given) then says why, and is empty otherwise.
void LoadSettings(const char* path, SaverSettings* settings, std::string* problem = nullptr);

// Puts the settings given for this run (command-line options, which the
// platform hands over as the user's volatile registry key
// "SOFTWARE\VarnockDesign\Duskmoor\Run", one DWORD value each: Scene,
// Clouds, Sound, Rain, Bats, Width, Height, ColorDepth) over those read; the
// file is not touched.
void ApplySettingsOverride(SaverSettings* settings);

bool SameSettings(const SaverSettings& a, const SaverSettings& b);
