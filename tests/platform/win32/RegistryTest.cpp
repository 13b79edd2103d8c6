// The registry stand-in: values from the hive files, and the volatile keys the
// platform sets for the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/win32/Registry.h"
#include "tests/data/TempDir.h"

namespace {

// Folds both failures into the returned number, so one comparison tells which step failed: 0xDEAD
// when the key does not open, 0xBEEF when it opens but the value cannot be read. Values the tests
// store must differ from these two.
DWORD ReadNumber(HKEY hive, const char* key, const char* name) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(hive, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return 0xDEAD;
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExA(open, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    value = 0xBEEF;
  RegCloseKey(open);
  return value;
}

TEST(Registry, ReadsStringsAndNumbersCaseInsensitively) {
  TempDir dir;
  setenv("DUSKMOOR_REGISTRY_DIR", dir.path().c_str(), 1);
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and
  // closed before the key is opened.
  std::ofstream(dir / "user.ini") << "; comment\n[Control Panel\\Desktop]\nScreenSaveUsePassword=dword:1\nName=abc\n";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "control panel\\desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "screensaveusepassword", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 1u);
  char small[2];
  size = sizeof small;
  // "abc" takes 4 bytes with its terminating null. The 2-byte buffer is refused, and size changes
  // from the room given (2) to the room needed (4).
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  unsetenv("DUSKMOOR_REGISTRY_DIR");
}

TEST(Registry, MachineHiveLiesInTheInstallationsConfigurationFolder) {
  const struct {
    const char* executable;
    const char* hive;
  } cases[] = {
      // Installed for everyone: configuration lives in /etc, not /usr/etc.
      {"/usr/lib/duskmoor/duskmoor", "/etc/duskmoor/registry.ini"},
      {"/usr/local/lib/duskmoor/duskmoor", "/usr/local/etc/duskmoor/registry.ini"},
      {"/home/ann/.local/lib/duskmoor/duskmoor", "/home/ann/.local/etc/duskmoor/registry.ini"},
      {"/opt/dm/lib/duskmoor/duskmoor", "/opt/dm/etc/duskmoor/registry.ini"},
      {"/lib/duskmoor/duskmoor", "/etc/duskmoor/registry.ini"},
      // A build folder: beside the source tree.
      {"/src/dm/build/duskmoor", "/src/dm/etc/duskmoor/registry.ini"},
  };
  // An executable in <prefix>/lib/duskmoor maps to <prefix>/etc, so /opt/dm gives /opt/dm/etc; the
  // prefix /usr alone drops out.
  for (const auto& c : cases) EXPECT_EQ(dm::win32::MachineRegistryFile(c.executable), c.hive) << c.executable;
}

TEST(Registry, AVolatileKeyHidesTheFilesKeyUntilItIsDeleted) {
  TempDir dir;
  setenv("DUSKMOOR_REGISTRY_DIR", dir.path().c_str(), 1);
  std::ofstream(dir / "user.ini") << "[Software\\Test]\nA=dword:1\nB=dword:2\n";
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "B"), 2u);
  // Slashes, a trailing separator and other case must still name the key that the file spells
  // Software\Test, and "a" must answer for A.
  dm::win32::SetVolatileKey(HKEY_CURRENT_USER, "SOFTWARE/test/", {{"a", 5}});
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "A"), 5u);
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "B"), 0xBEEFu) << "the file's values are hidden";
  EXPECT_EQ(ReadNumber(HKEY_LOCAL_MACHINE, "Software\\Test", "A"), 0xDEADu) << "the other hive has no such key";
  // Setting the key again replaces its values instead of merging them: the 5 is gone, yet the key
  // still opens, hence 0xBEEF and not 0xDEAD.
  dm::win32::SetVolatileKey(HKEY_CURRENT_USER, "Software\\Test", {});
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "A"), 0xBEEFu) << "an empty key hides them too";
  dm::win32::DeleteVolatileKey(HKEY_CURRENT_USER, "software\\test");
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "A"), 1u);
  unsetenv("DUSKMOOR_REGISTRY_DIR");
}

// Files that are no hive are not read: a FIFO would block for ever, a device
// never end, a huge file cost its size in memory.
TEST(Registry, SpecialAndHugeFilesAreNotRead) {
  TempDir dir;
  setenv("DUSKMOOR_REGISTRY_DIR", dir.path().c_str(), 1);
  const std::string hive = dir / "user.ini";
  const std::string key = "[Software\\Test]\nA=dword:1\n";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", hive); }},
      {"a folder", [&] { std::filesystem::create_directory(hive); }},
      {"a file of 2 MiB",
       [&] {
         // The file starts with a valid key and is then extended to 2 << 20 = 2097152 bytes, so a
         // failed open comes from its size and not from a missing key.
         std::ofstream(hive) << key;
         std::filesystem::resize_file(hive, 2 << 20);
       }},
  };
  for (const auto& c : cases) {
    // All cases use the same path. For the link this removes the link itself, not /dev/zero, and a
    // path that does not exist yet is no error.
    std::filesystem::remove_all(hive);
    c.make();
    HKEY open = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &open), ERROR_FILE_NOT_FOUND) << c.what;
  }
  std::filesystem::remove_all(hive);
  // The same text in a small regular file is read, which shows that the key is well formed and
  // that earlier refusals do not stick.
  std::ofstream(hive) << key;
  EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Software\\Test", "A"), 1u);
}

}  // namespace
