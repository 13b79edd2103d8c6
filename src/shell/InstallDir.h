// Where the screensaver's files live: the registry's install path, else the
// executable's own folder.
#pragma once

#include <string>

// Empty when neither is known.
std::string GetInstallDir();

// The installation directory joined with a file name by exactly one separator;
// empty (no file) when the directory is unknown.
std::string InstallPath(const std::string& installDir, const char* fileName);
