// Settings for each user of a shared installation.
//
// The screensaver reads, and its configuration program writes, settings.xml
// in the installation directory (the registry's InstallPath, else the
// program's own folder). A system-wide installation is not writable by its
// users, so nobody could save settings. Then this program gives the user a
// folder of their own, $XDG_CONFIG_HOME/duskmoor (~/.config/duskmoor), that
// looks like an installation: settings.xml (first a copy of the shipped
// one) plus links to the pack and the configuration program, and names it as
// InstallPath in a registry of its own, $XDG_CONFIG_HOME/duskmoor/registry
// (through DUSKMOOR_REGISTRY_DIR, which the configuration program started
// by "/c" inherits).
#pragma once

namespace dm::entry {

// Does nothing when the program's folder is writable, when a registry is
// already chosen (DUSKMOOR_REGISTRY_DIR) or installed machine-wide, or when
// the user's folder cannot be made; says why on stderr only for the last.
void UsePerUserSettingsWhenNeeded();

}  // namespace dm::entry
