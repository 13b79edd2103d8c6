/*
 * Checks how a file name is joined to the installation folder, and how that folder is found: from
 * InstallPath in machine.ini, else from the running executable's location. The fixture points
 * DUSKMOOR_REGISTRY_DIR at a scratch folder, which has no machine.ini until a test writes one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/InstallDir.h"

namespace {

TEST(InstallPath, JoinsWithExactlyOneSeparator) {
  EXPECT_EQ(InstallPath("/opt/saver/", "resource.dat"), "/opt/saver/resource.dat");
  EXPECT_EQ(InstallPath("/opt/saver", "resource.dat"), "/opt/saver/resource.dat");
  EXPECT_EQ(InstallPath("/", "settings.dat"), "/settings.dat");
  // An unknown folder: no file at all, never one at the root.
  EXPECT_EQ(InstallPath("", "settings.xml"), "");
}

class RegistryDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart; tests within one process share
    // the path, so TearDown must empty it.
    dir_ = std::filesystem::temp_directory_path() / ("dm-registry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    setenv("DUSKMOOR_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("DUSKMOOR_REGISTRY_DIR");
    std::filesystem::remove_all(dir_);
  }
  // The temporary stream closes as the statement ends, so the text is written out before
  // GetInstallDir() runs; each call replaces the previous content.
  void WriteMachine(const std::string& text) { std::ofstream(dir_ / "machine.ini") << text; }
  std::filesystem::path dir_;
};

TEST_F(RegistryDir, InstallPathValueWins) {
  WriteMachine("[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=/srv/duskmoor\n");
  EXPECT_EQ(GetInstallDir(), "/srv/duskmoor");
}

TEST_F(RegistryDir, FallsBackToTheExecutablesFolder) {
  // The link names the test binary, since GetInstallDir() runs inside this process.
  std::string exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(GetInstallDir(), exeDir);  // no file at all
  WriteMachine("[SOFTWARE\\VarnockDesign\\Duskmoor]\nOther=1\n");
  EXPECT_EQ(GetInstallDir(), exeDir);  // key without the value
  WriteMachine("[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=\n");
  EXPECT_EQ(GetInstallDir(), exeDir);  // empty value
}

}  // namespace
