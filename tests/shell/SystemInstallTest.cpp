// The install for everyone (`scripts/install --system`, a distribution's
// package): prefix /usr into a DESTDIR, with each file where the screensaver
// daemons look; its uninstall; a user's install, which leaves out what only
// serves under /usr; and the Debian package made from the same rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/shell/InstalledFixture.h"

namespace {

using dm::test::Installed;
namespace fs = std::filesystem;

enum class Kind { File, Program, Link };
struct Expected {
  const char* path;
  Kind kind;
  const char* linkTarget;
};
// Every file a system install makes, and nothing else.
const Expected kSystemFiles[] = {
    {"usr/lib/duskmoor/duskmoor", Kind::Program, nullptr},
    {"usr/lib/duskmoor/settings.dat", Kind::Program, nullptr},
    {"usr/lib/duskmoor/resource.dat", Kind::File, nullptr},
    {"usr/lib/duskmoor/settings.xml", Kind::File, nullptr},
    {"usr/bin/duskmoor", Kind::Link, "../lib/duskmoor/duskmoor"},
    {"usr/bin/duskmoor-settings", Kind::Link, "../lib/duskmoor/settings.dat"},
    {"usr/libexec/xscreensaver/duskmoor", Kind::Link, "../../lib/duskmoor/duskmoor"},
    {"usr/libexec/xsecurelock/saver_duskmoor", Kind::Program, nullptr},
    {"usr/share/xscreensaver/config/duskmoor.xml", Kind::File, nullptr},
    {"usr/share/applications/screensavers/duskmoor.desktop", Kind::File, nullptr},
    {"usr/share/applications/duskmoor.desktop", Kind::File, nullptr},
    {"usr/share/man/man6/duskmoor.6.gz", Kind::File, nullptr},
    {"usr/share/man/man6/duskmoor-settings.6.gz", Kind::File, nullptr},
    {"usr/share/doc/duskmoor/copyright", Kind::File, nullptr},
    {"usr/share/doc/duskmoor/changelog.gz", Kind::File, nullptr},
};

// Files and links under `root`, relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory() || entry.is_symlink()) files.insert(entry.path().lexically_relative(root).string());
  return files;
}

bool Executable(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::others_exec) != fs::perms::none;
}

class SystemInstall : public Installed {
 protected:
  void SetUp() override {
    Prepare();
    if (IsSkipped()) return;
    dest = dir / "dest";
    Install("--prefix /usr", "DESTDIR='" + dest.string() + "'");
  }
  // Output of running `command` (a path under dest and its arguments).
  std::string Output(const std::string& command) {
    Shell("'" + dest.string() + "/" + command + " >'" + (dir / "out").string() + "' 2>&1");
    return Read(dir / "out");
  }
  fs::path dest;
};

TEST_F(SystemInstall, PutsEachFileWhereTheDaemonsLook) {
  std::set<std::string> expected;
  for (const Expected& e : kSystemFiles) {
    SCOPED_TRACE(e.path);
    expected.insert(e.path);
    const fs::path path = dest / e.path;
    if (e.kind == Kind::Link) {
      ASSERT_TRUE(fs::is_symlink(path));
      EXPECT_EQ(fs::read_symlink(path), fs::path(e.linkTarget));
    } else {
      ASSERT_TRUE(fs::is_regular_file(path));
      EXPECT_EQ(Executable(path), e.kind == Kind::Program);
    }
  }
  EXPECT_EQ(FilesUnder(dest), expected);

  // MATE's saver runs only programs in its hack directories, and needs -root
  // so the program draws into its window.
  const std::string saver = Read(dest / "usr/share/applications/screensavers/duskmoor.desktop");
  EXPECT_NE(saver.find("\nExec=/usr/libexec/xscreensaver/duskmoor -root\n"), std::string::npos) << saver;
  EXPECT_NE(saver.find("\nTryExec=/usr/libexec/xscreensaver/duskmoor\n"), std::string::npos) << saver;
  EXPECT_NE(saver.find("\nCategories=Screensaver;\n"), std::string::npos) << saver;
  // The launcher is no screensaver entry: MATE would list it too, without -root.
  const std::string launcher = Read(dest / "usr/share/applications/duskmoor.desktop");
  EXPECT_NE(launcher.find("\nCategories=Settings;DesktopSettings;\n"), std::string::npos) << launcher;
  EXPECT_NE(Read(dest / "usr/share/xscreensaver/config/duskmoor.xml").find("<screensaver name=\"duskmoor\""),
            std::string::npos);

  // The daemons' ways in reach the program: the hack link, and xsecurelock's
  // module, which finds it from its own folder (so also below DESTDIR).
  EXPECT_EQ(Output("usr/libexec/xscreensaver/duskmoor' --version"), "duskmoor 0.1.0\n");
  EXPECT_EQ(Output("usr/libexec/xsecurelock/saver_duskmoor' --version"), "duskmoor 0.1.0\n");
}

TEST_F(SystemInstall, UninstallRemovesItsFilesAndNothingElse) {
  // Another saver in the shared hack directory, and a user's settings there.
  std::ofstream(dest / "usr/libexec/xscreensaver/other") << "#!/bin/sh\n";
  // A user's settings folder as a run makes it: links into the installation
  // beside the user's own files, one of them a link of their own.
  const fs::path user = dir / "config" / "duskmoor";
  fs::create_directories(user / "registry");
  std::ofstream(user / "settings.xml") << "<grimvale />\n";
  std::ofstream(user / "registry" / "machine.ini") << "[x]\n";
  const fs::path installed = dest / "usr/lib/duskmoor";
  fs::create_symlink(installed / "resource.dat", user / "resource.dat");
  fs::create_symlink(installed / "settings.dat", user / "settings.dat");
  fs::create_symlink(user / "settings.xml", user / "mine.xml");
  ASSERT_EQ(Shell("XDG_CONFIG_HOME='" + (dir / "config").string() + "' DESTDIR='" + dest.string() +
                  "' cmake -DDM_BUILD_DIR='" DUSKMOOR_BUILD_DIR "' -DDM_PREFIX=/usr -P '" DUSKMOOR_SOURCE_DIR
                  "/cmake/Uninstall.cmake' >'" +
                  (dir / "out").string() + "' 2>&1"),
            0)
      << Read(dir / "out");
  EXPECT_EQ(FilesUnder(dest), std::set<std::string>{"usr/libexec/xscreensaver/other"});
  EXPECT_FALSE(fs::exists(dest / "usr/lib/duskmoor"));
  EXPECT_EQ(FilesUnder(user), (std::set<std::string>{"settings.xml", "mine.xml", "registry/machine.ini"}));
}

TEST_F(Installed, AUsersInstallLeavesOutWhatOnlyDaemonsUnderUsrRead) {
  const fs::path mine = dir / "mine";
  Install("--prefix '" + mine.string() + "' --component program");
  EXPECT_TRUE(fs::is_symlink(mine / "bin/duskmoor"));
  EXPECT_TRUE(fs::is_regular_file(mine / "libexec/xsecurelock/saver_duskmoor"));
  EXPECT_FALSE(fs::exists(mine / "libexec/xscreensaver"));
  EXPECT_FALSE(fs::exists(mine / "share/applications/screensavers"));
}

TEST(DebianPackage, HoldsTheSystemInstallAndItsDependencies) {
  if (std::system("command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && "
                  "command -v dpkg-shlibdeps >/dev/null") != 0)
    GTEST_SKIP() << "cpack, dpkg-deb and dpkg-shlibdeps (dpkg-dev) are needed";
  const fs::path dir = fs::temp_directory_path() / ("dm-package-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};
  auto shell = [&](const std::string& command) {
    return Installed::Shell(command + " >'" + (dir / "out").string() + "' 2>&1");
  };
  ASSERT_EQ(shell("cd '" DUSKMOOR_BUILD_DIR "' && cpack -G DEB -B '" + dir.string() + "'"), 0)
      << Installed::Read(dir / "out");
  fs::path deb;
  for (auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty());
  EXPECT_EQ(deb.filename().string().rfind("duskmoor_0.1.0_", 0), 0u) << deb;

  ASSERT_EQ(shell("dpkg-deb -f '" + deb.string() + "' Depends"), 0);
  const std::string depends = Installed::Read(dir / "out");
  for (const char* library : {"libsdl2", "libdevil", "libtinyxml", "libvorbisfile", "libpng", "libavformat"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;

  ASSERT_EQ(shell("dpkg-deb -x '" + deb.string() + "' '" + (dir / "root").string() + "'"), 0);
  std::set<std::string> expected;
  for (const Expected& e : kSystemFiles) expected.insert(e.path);
  EXPECT_EQ(FilesUnder(dir / "root"), expected);
  EXPECT_EQ(fs::read_symlink(dir / "root/usr/libexec/xscreensaver/duskmoor"), fs::path("../../lib/duskmoor/duskmoor"));
  EXPECT_NE(Installed::Read(dir / "root/usr/share/applications/screensavers/duskmoor.desktop")
                .find("\nExec=/usr/libexec/xscreensaver/duskmoor -root\n"),
            std::string::npos);

  // The manual shows the line to paste into ~/.xscreensaver as it is to be typed.
  ASSERT_EQ(shell("MANWIDTH=100 man -l '" + (dir / "root/usr/share/man/man6/duskmoor.6.gz").string() + "'"), 0);
  EXPECT_NE(Installed::Read(dir / "out").find("\"Duskmoor\" duskmoor -root \\n\\\n"), std::string::npos)
      << Installed::Read(dir / "out");

  // Debian's checker finds no error (nor warning) in it.
  if (std::system("command -v lintian >/dev/null") != 0) GTEST_SKIP() << "lintian is needed to check the package";
  ASSERT_EQ(shell("lintian --tag-display-limit 0 '" + deb.string() + "'"), 0) << Installed::Read(dir / "out");
  const std::string findings = Installed::Read(dir / "out");
  EXPECT_EQ(findings.find("E: "), std::string::npos) << findings;
  EXPECT_EQ(findings.find("W: "), std::string::npos) << findings;
}

}  // namespace
