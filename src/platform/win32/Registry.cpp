/*
 * Answers registry lookups from text files, one per hive, with an in-memory table of volatile keys
 * consulted first. RegOpenKeyExA copies a key's values into a heap object whose address becomes
 * the HKEY, RegQueryValueExA reads that copy alone, and RegCloseKey frees it. An open that misses
 * the volatile table reads the hive file afresh, so an edit shows at the next open and not through
 * handles already held. Key paths and value names are lower-cased both when stored and when looked
 * up, which makes matching case-insensitive.
 */
#include "platform/win32/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/win32/Process.h"

namespace {

// `number` counts only for REG_DWORD and is 0 for strings. A dword from a file also keeps its raw
// data in `text`; a volatile one leaves `text` empty.
struct Value {
  DWORD type;
  std::string text;
  DWORD number;
};

struct OpenKey {
  std::map<std::string, Value> values;  // lower-cased names
};

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char above 127 may have, hence
  // the unsigned char step.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Section headings, volatile keys and requested paths all pass through here, so they compare as
// plain strings: "/Software/Foo/" becomes "software\foo".
std::string NormaliseKey(std::string key) {
  for (char& c : key)
    if (c == '/') c = '\\';
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(key.begin());
  return Lower(key);
}

std::string HiveFile(HKEY hive) {
  bool machine = hive == HKEY_LOCAL_MACHINE;
  // The override directory serves both hives and wins over everything below; an empty variable
  // counts as unset.
  if (const char* dir = std::getenv("DUSKMOOR_REGISTRY_DIR"); dir && *dir)
    return std::string(dir) + (machine ? "/machine.ini" : "/user.ini");
  if (machine) {
    char exe[1024];
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    return dm::win32::MachineRegistryFile(std::string(exe, n));
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/duskmoor/registry.ini";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.config/duskmoor/registry.ini";
}

// Volatile keys by hive and normalised path.
std::mutex volatileMutex;
std::map<std::pair<HKEY, std::string>, OpenKey> volatileKeys;

// Copies the key while the lock is held, so the caller keeps no reference into a map another
// thread may change.
bool LoadVolatileKey(HKEY hive, const std::string& key, OpenKey* out) {
  std::lock_guard<std::mutex> lock(volatileMutex);
  auto it = volatileKeys.find({hive, key});
  if (it == volatileKeys.end()) return false;
  *out = it->second;
  return true;
}

// A hive is a few lines; far more is not one.
constexpr std::size_t kMaxHiveBytes = 1 << 20;

// Says once per file why it is not read.
void ReportUnreadHive(const std::string& path, const std::string& why) {
  static std::mutex reportedMutex;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(reportedMutex);
  if (reported.insert(path).second)
    std::fprintf(stderr, "%s: the registry file %s is not read: %s\n", program_invocation_short_name, path.c_str(),
                 why.c_str());
}

// The whole hive file, read only when it is a regular file within the limit:
// a FIFO would block the read for ever, a device never end it. Empty when
// there is none.
std::string ReadHive(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could reject it.
  // O_CLOEXEC keeps the descriptor out of programs that CreateProcessA starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is an ordinary empty hive and stays silent.
    if (errno != ENOENT && errno != ENOTDIR) ReportUnreadHive(path, std::strerror(errno));
    return {};
  }
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ReportUnreadHive(path, "not a regular file");
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxHiveBytes) {
    ReportUnreadHive(path, "larger than " + std::to_string(kMaxHiveBytes >> 20) + " MiB");
  } else {
    // One byte of room beyond the limit lets the loop tell a file of exactly 1 MiB from one that
    // outgrew it after fstat.
    text.resize(kMaxHiveBytes + 1);
    std::size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got > kMaxHiveBytes) {  // it grew while being read
      ReportUnreadHive(path, "larger than " + std::to_string(kMaxHiveBytes >> 20) + " MiB");
      text.clear();
    }
  }
  ::close(fd);
  return text;
}

// Reads the values of one key from a hive file; false when the key is absent.
bool LoadKey(HKEY hive, const std::string& key, OpenKey* out) {
  std::istringstream in(ReadHive(HiveFile(hive)));
  std::string line;
  bool inKey = false, found = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A lone "[" fails the second test, so the line has at least two characters when the brackets
    // are cut off.
    if (line.front() == '[' && line.back() == ']') {
      inKey = NormaliseKey(line.substr(1, line.size() - 2)) == key;
      // Stays true once set, so a section without values still opens, and repeated sections of one
      // key merge, the later value winning.
      found = found || inKey;
      continue;
    }
    if (!inKey) continue;
    // Splits at the first '=', so the data may itself contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = Lower(Trim(line.substr(0, eq)));
    std::string data = Trim(line.substr(eq + 1));
    Value v{REG_SZ, data, 0};
    if (data.rfind("dword:", 0) == 0) {
      v.type = REG_DWORD;
      // Skips the six characters of "dword:"; base 0 lets the prefix choose the radix, so
      // "dword:10" is 10 and "dword:0x10" is 16.
      v.number = static_cast<DWORD>(std::strtoul(data.c_str() + 6, nullptr, 0));
    }
    out->values[name] = v;
  }
  return found;
}

}  // namespace

namespace dm::win32 {

// Drops the file name and its directory, then adjusts the prefix: "/usr/lib/duskmoor/x" goes
// through "/usr/lib" and "/usr" to "/etc/duskmoor/registry.ini", while "/opt/app/bin/x" gives
// "/opt/app/etc/duskmoor/registry.ini".
std::string MachineRegistryFile(const std::string& executable) {
  size_t slash = executable.rfind('/');
  std::string dir = slash == std::string::npos ? "." : executable.substr(0, slash);
  slash = dir.rfind('/');
  std::string prefix = slash == std::string::npos ? "." : dir.substr(0, slash);
  // An installed program lives in <prefix>/lib/duskmoor.
  if (prefix.size() >= 4 && prefix.compare(prefix.size() - 4, 4, "/lib") == 0) prefix.resize(prefix.size() - 4);
  // The system's own installation keeps its configuration in /etc.
  if (prefix == "/usr") prefix.clear();
  return prefix + "/etc/duskmoor/registry.ini";
}

// Replaces the whole key: values set by an earlier call and absent from this one are gone.
void SetVolatileKey(HKEY hive, const std::string& key, const std::map<std::string, DWORD>& values) {
  OpenKey stored;
  for (const auto& [name, number] : values) stored.values[Lower(name)] = Value{REG_DWORD, "", number};
  std::lock_guard<std::mutex> lock(volatileMutex);
  volatileKeys[{hive, NormaliseKey(key)}] = std::move(stored);
}

void DeleteVolatileKey(HKEY hive, const std::string& key) {
  std::lock_guard<std::mutex> lock(volatileMutex);
  volatileKeys.erase({hive, NormaliseKey(key)});
}

}  // namespace dm::win32

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, DWORD, PHKEY result) {
  // Only the two root keys are accepted as parents, so a subkey is opened by its full path and not
  // through an opened key.
  if (!result || (key != HKEY_LOCAL_MACHINE && key != HKEY_CURRENT_USER)) return ERROR_INVALID_HANDLE;
  auto open = std::make_unique<OpenKey>();
  const std::string path = NormaliseKey(subKey ? subKey : "");
  // A volatile key hides the file's section of the same path entirely; the two are not merged. On
  // failure `open` frees the copy and *result stays untouched.
  if (!LoadVolatileKey(key, path, open.get()) && !LoadKey(key, path, open.get())) return ERROR_FILE_NOT_FOUND;
  *result = reinterpret_cast<HKEY>(open.release());
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD dataSize) {
  // The roots are fixed tokens, not OpenKey objects, and must be turned away before the cast.
  if (!key || key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  auto* open = reinterpret_cast<OpenKey*>(key);
  auto it = open->values.find(Lower(valueName ? valueName : ""));
  if (it == open->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  // The size of a string includes its terminating NUL, so "abc" needs 4 bytes.
  DWORD needed = v.type == REG_DWORD ? 4 : static_cast<DWORD>(v.text.size() + 1);
  if (!data) {
    if (dataSize) *dataSize = needed;
    return ERROR_SUCCESS;
  }
  // Nothing is copied into a short buffer; the caller learns the needed size and can retry.
  if (!dataSize || *dataSize < needed) {
    if (dataSize) *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (v.type == REG_DWORD)
    std::memcpy(data, &v.number, 4);
  else
    std::memcpy(data, v.text.c_str(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

// Ends the ownership RegOpenKeyExA handed out, so each opened key is closed once and not used
// afterwards.
LONG RegCloseKey(HKEY key) {
  if (!key || key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}
