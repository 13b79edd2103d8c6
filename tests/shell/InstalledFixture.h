// A test's own installation of this build: `cmake --install` into a scratch
// folder, and ways to run what it installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dm::test {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare();
    if (!IsSkipped()) Install("--prefix '" + prefix.string() + "'");
  }
  // A scratch folder for the test; skips when the build is incomplete.
  void Prepare() {
    if (!fs::exists(fs::path(DUSKMOOR_BUILD_DIR) / "resource.dat") ||
        !fs::exists(fs::path(DUSKMOOR_BUILD_DIR) / "duskmoor-settings"))
      GTEST_SKIP() << "the build directory has not been built completely";
    dir = fs::temp_directory_path() / ("dm-install-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "elsewhere");
    prefix = dir / "prefix";
  }
  // `cmake --install` of this build with `options`, after `environment`
  // (variables for it).
  void Install(const std::string& options, const std::string& environment = "") {
    ASSERT_EQ(Shell(environment + " cmake --install '" DUSKMOOR_BUILD_DIR "' " + options + " >'" +
                    (dir / "install.out").string() + "' 2>&1"),
              0)
        << Read(dir / "install.out");
  }
  void TearDown() override {
    if (dir.empty()) return;
    std::error_code ignored;
    fs::permissions(prefix / "lib" / "duskmoor", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }

 public:
  static int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 protected:
  // Runs the installed program from `elsewhere`, with no display; `as` is a
  // command prefix (another user) and `environment` extra variables.
  int Run(const std::string& args, const std::string& as = "", const std::string& environment = "") {
    return Shell("cd '" + (dir / "elsewhere").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                 "-u DUSKMOOR_REGISTRY_DIR XDG_RUNTIME_DIR='" + (dir / "elsewhere").string() + "' " + environment +
                 " " + as + " '" + (prefix / "bin" / "duskmoor").string() + "' " + args + " >'" +
                 (dir / "out").string() + "' 2>&1");
  }
  // Width of the first recorded frame (from its PNG header), 0 if there is none.
  static int FrameWidth(const fs::path& folder) {
    std::ifstream png(folder / "frame-00000.png", std::ios::binary);
    unsigned char header[24] = {};
    if (!png.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
    return (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
  }

  fs::path dir, prefix;
};

}  // namespace dm::test
