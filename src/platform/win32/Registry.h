// The registry stand-in: a small read-only text store, one file per hive.
// HKEY_LOCAL_MACHINE reads <prefix>/etc/duskmoor/registry.ini (prefix = the
// parent of the executable's folder, or of its "lib" folder when installed in
// <prefix>/lib/duskmoor; /etc/duskmoor for prefix /usr), HKEY_CURRENT_USER reads
// $XDG_CONFIG_HOME/duskmoor/registry.ini (~/.config when unset). With
// DUSKMOOR_REGISTRY_DIR set, both come from machine.ini and user.ini there.
// File format:  [Key\Path]  then  Name=text  or  Name=dword:123 .
// Key and value names compare case-insensitively. A volatile key (one that
// lives in memory for the process's life) is set whole by the platform, and
// hides a key of the same path in the hive's file. Not emulated: writing
// through the API, enumeration, other value types, security.
#pragma once

#include <map>
#include <string>

#include "platform/win32/types.h"

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_READ = 0x20019;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, DWORD access, PHKEY result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD dataSize);
LONG RegCloseKey(HKEY key);

namespace dm::win32 {
// The HKEY_LOCAL_MACHINE file of the program at `executable` (its real path).
std::string MachineRegistryFile(const std::string& executable);
// Makes `key` of `hive` a volatile key holding just these DWORD values (none
// is an empty key); Delete makes it absent again.
void SetVolatileKey(HKEY hive, const std::string& key, const std::map<std::string, DWORD>& values);
void DeleteVolatileKey(HKEY hive, const std::string& key);
}  // namespace dm::win32
