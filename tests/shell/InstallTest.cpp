// `cmake --install` of this build into a private prefix, and the installed
// program started as a user would: through PREFIX/bin/duskmoor, from
// elsewhere, and by a user who cannot write the installation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/shell/InstalledFixture.h"

namespace {

using dm::test::Installed;
namespace fs = std::filesystem;

TEST_F(Installed, LaidOutWithALinkTheProgramFindsItsFilesThrough) {
  const fs::path lib = prefix / "lib" / "duskmoor";
  for (const char* file : {"duskmoor", "resource.dat", "settings.dat", "settings.xml"})
    EXPECT_TRUE(fs::is_regular_file(lib / file)) << file;
  ASSERT_TRUE(fs::is_symlink(prefix / "bin" / "duskmoor"));
  EXPECT_EQ(fs::read_symlink(prefix / "bin" / "duskmoor"), fs::path("../lib/duskmoor/duskmoor"));
  EXPECT_NE(Read(prefix / "share" / "xscreensaver" / "config" / "duskmoor.xml").find("<command arg=\"-root\"/>"),
            std::string::npos);
  std::string entry = Read(prefix / "share" / "applications" / "duskmoor.desktop");
  EXPECT_NE(entry.find("Exec=\"" + (prefix / "bin" / "duskmoor").string() + "\" /c\n"), std::string::npos) << entry;

  ASSERT_EQ(Run("--headless --seconds=1 --record=frames"), 0) << Read(dir / "out");
  EXPECT_EQ(FrameWidth(dir / "elsewhere" / "frames"), 800);  // the shipped settings' display mode
}

TEST_F(Installed, MachineWideRegistryUnderThePrefixNamesTheInstallation) {
  // The registry value wins over the executable's folder: a second
  // installation with other settings is the one used.
  const fs::path other = dir / "other";
  fs::create_directories(other);
  fs::copy_file(prefix / "lib" / "duskmoor" / "resource.dat", other / "resource.dat");
  std::ofstream(other / "settings.xml") << "<grimvale><videomode value=\"0\"><mode width=\"640\" height=\"480\" "
                                           "colordepth=\"32\" /></videomode></grimvale>\n";
  fs::create_directories(prefix / "etc" / "duskmoor");
  std::ofstream(prefix / "etc" / "duskmoor" / "registry.ini")
      << "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" << other.string() << "\n";
  ASSERT_EQ(Run("--headless --seconds=0 --record=frames"), 0) << Read(dir / "out");
  EXPECT_EQ(FrameWidth(dir / "elsewhere" / "frames"), 640);
}

TEST_F(Installed, AUserWhoCannotWriteItKeepsSettingsInTheirConfigFolder) {
  // Root writes everywhere: the run is then made as nobody.
  std::string as;
  const fs::path config = dir / "config";
  fs::create_directories(config);
  if (geteuid() == 0) {
    if (Shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is needed to run as another user";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    for (const fs::path& p : {dir, dir / "elsewhere", config}) ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    if (Shell(as + " test -w '" + (dir / "elsewhere").string() + "'") != 0)
      GTEST_SKIP() << "nobody cannot reach " << dir << " (a private temporary folder)";
  } else {
    fs::permissions(prefix / "lib" / "duskmoor",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  const std::string environment = "XDG_CONFIG_HOME='" + config.string() + "'";
  const fs::path mine = config / "duskmoor" / "settings.xml";

  // Any start gives the user a copy of the shipped settings; the
  // configuration program "/c" starts works on it (with no display it shows
  // the settings and the file it would save them in)...
  ASSERT_EQ(Run("/c", as, environment), 0) << Read(dir / "out");
  const std::string expected = "Settings in " + mine.string() + "\n";
  bool shown = false;
  for (int i = 0; i < 100 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = Read(dir / "out").find(expected) != std::string::npos;
  }
  EXPECT_TRUE(shown) << Read(dir / "out");
  ASSERT_TRUE(fs::exists(mine));
  EXPECT_EQ(Read(mine), Read(prefix / "lib" / "duskmoor" / "settings.xml"));

  // ...and the screensaver reads it.
  std::ofstream(mine) << "<grimvale><videomode value=\"0\"><mode width=\"640\" height=\"480\" colordepth=\"32\" />"
                         "<mode width=\"800\" height=\"600\" colordepth=\"32\" /></videomode><scene><index value=\"1\" "
                         "/></scene></grimvale>\n";
  ASSERT_EQ(Run("--headless --seconds=0 --record=frames", as, environment), 0) << Read(dir / "out");
  EXPECT_EQ(FrameWidth(dir / "elsewhere" / "frames"), 640);

  // The configuration program on PATH, started by the user, changes that
  // same file, says so, and the next run follows it.
  const std::string tool = "'" + (prefix / "bin" / "duskmoor-settings").string() + "'";
  const std::string settings = "env -u DUSKMOOR_REGISTRY_DIR " + environment + " " + as + " " + tool;
  const std::string out = " >'" + (dir / "out").string() + "' 2>&1";
  ASSERT_EQ(Shell(settings + " --bats=30 --mode=800x600" + out), 0) << Read(dir / "out");
  EXPECT_EQ(Read(dir / "out"), "Saved in " + mine.string() + "\n");
  ASSERT_EQ(Shell(settings + " --show" + out), 0) << Read(dir / "out");
  EXPECT_NE(Read(dir / "out").find("Settings in " + mine.string() + "\n"), std::string::npos) << Read(dir / "out");
  EXPECT_NE(Read(dir / "out").find("  bats          30\n"), std::string::npos) << Read(dir / "out");
  fs::remove_all(dir / "elsewhere" / "frames");
  ASSERT_EQ(Run("--headless --seconds=0 --record=frames", as, environment), 0) << Read(dir / "out");
  EXPECT_EQ(FrameWidth(dir / "elsewhere" / "frames"), 800);

  // Nothing was written into the installation.
  int files = 0;
  for (auto& entry : fs::directory_iterator(prefix / "lib" / "duskmoor")) files += entry.is_regular_file();
  EXPECT_EQ(files, 4);
}

}  // namespace
