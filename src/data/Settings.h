// The user's choices from "settings.xml" (root element "grimvale"), written by
// the configuration program and read once per full-screen run.
#pragma once

#include "platform/win32/settings_override.h"
#include "platform/win32/types.h"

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
};

// A flock larger than this only costs frame time; larger requests are capped.
constexpr LONG kMaxBats = 100;
constexpr LONG kDefaultScene = 3;

// Reads the settings the file provides into *settings (every other field keeps
// what it holds), then brings a scene outside 1-3 back to the default scene and
// the bat count into 0..kMaxBats. A file that loads is written back unchanged
// in TinyXML's layout; the write goes through a temporary file beside it so a
// failed write never costs the user the original. A missing, unreadable or
// malformed file is read as nothing and is never created or touched.
void LoadSettings(const char* path, SaverSettings* settings);

// Puts the settings given for this run (command-line options) over those
// read; the file is not touched.
void ApplySettingsOverride(const dm::win32::SettingsOverride& override, SaverSettings* settings);

bool SameSettings(const SaverSettings& a, const SaverSettings& b);
