// The preview as a screensaver chooser starts it: the built program with
// "/p N", headless, its installation folder named in the registry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/ArchiveWriter.h"
#include "tests/platform/ole/PictureFixture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch folder with an empty installation and a registry naming it. Pack puts
// an archive there, and Run starts the program with the scratch folder as its working directory,
// so "--record=frames" ends up in dir / "frames".
class PreviewRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dm-preview-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run are removed first. An old
    // frame would spoil the checks that none exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "install");
    fs::create_directories(dir / "registry");
    std::ofstream(dir / "registry" / "machine.ini")
        << "[SOFTWARE\\VarnockDesign\\Duskmoor]\nInstallPath=" << (dir / "install").string() << "\n";
  }
  void TearDown() override { fs::remove_all(dir); }

  void Pack(const std::vector<std::uint8_t>& splash) {
    std::string error;
    ASSERT_TRUE(dm::WriteArchive({{"splash_small.jpg", splash}}, (dir / "install" / "resource.dat").string(), &error))
        << error;
  }

  int Run(const std::string& args) {
    // With the display variables unset and the runtime folder moved to the scratch folder, the
    // program cannot pick up the desktop of whoever runs the tests.
    std::string command = "cd '" + dir.string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR='" + dir.string() +
                          "' DUSKMOOR_REGISTRY_DIR='" + (dir / "registry").string() + "' '" +
                          DUSKMOOR_BUILD_DIR "/duskmoor' " + args + " >'" + (dir / "out").string() + "' 2>&1";
    int status = std::system(command.c_str());
    // A program ended by a signal has no exit status and gives -1, which fails the comparisons
    // with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
};

TEST_F(PreviewRun, PaintsTheParentAndEndsWhenItGoes) {
  Pack(dm::test::EncodePicture(IL_JPG, 64, 48, [](int x, int y) { return dm::test::Quadrant(x, y, 64, 48); }));
  ASSERT_EQ(Run("--headless --seconds=1 --record=frames /p 1234"), 0);
  fs::path frame = dir / "frames" / "frame-00000.png";
  ASSERT_TRUE(fs::exists(frame));

  // The recorded parent: 152 × 112, the splash stretched over all of it.
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  // Makes row 0 the top row whatever the file's own order. The setting is global to the library,
  // so it is switched off again after the copy.
  ilEnable(IL_ORIGIN_SET);
  ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
  ASSERT_TRUE(ilLoad(IL_PNG, frame.string().c_str()));
  ASSERT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 152);
  ASSERT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 112);
  std::vector<std::uint8_t> rgb(152 * 112 * 3);
  ilCopyPixels(0, 0, 0, 152, 112, 1, IL_RGB, IL_UNSIGNED_BYTE, rgb.data());
  ilDeleteImages(1, &image);
  ilDisable(IL_ORIGIN_SET);
  // Four corners and two inner points. The quadrants meet at x = 76 and y = 56, so (40, 30) lies
  // in the upper left one and (110, 80) in the lower right one.
  const struct {
    int x, y;
    std::uint32_t color;
  } samples[] = {{0, 0, 0xFF0000},     {151, 0, 0x00FF00}, {0, 111, 0x0000FF},
                 {151, 111, 0xFFFFFF}, {40, 30, 0xFF0000}, {110, 80, 0xFFFFFF}};
  for (const auto& s : samples) {
    // Rows are packed with 3 bytes a pixel: (151, 111) starts at (111 × 152 + 151) × 3 = 51069,
    // the last pixel of the 51072 bytes.
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(s.y) * 152 + s.x) * 3];
    std::uint32_t color = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    // JPEG is lossy and stretching blends, so colours are compared with a tolerance.
    EXPECT_TRUE(dm::test::Near(color, s.color, 12)) << s.x << "," << s.y << ": " << std::hex << color;
  }
}

// No run here may record a frame, so the same path can be checked after each of them without
// clearing the folder.
TEST_F(PreviewRun, WithoutAPictureNothingIsShownAndTheProgramEnds) {
  ASSERT_EQ(Run("--headless --seconds=1 --record=frames /p 1234"), 0);  // no archive at all
  EXPECT_FALSE(fs::exists(dir / "frames" / "frame-00000.png"));
  Pack(std::vector<std::uint8_t>(100, 0x42));  // not a picture
  ASSERT_EQ(Run("--headless --seconds=1 --record=frames /p 1234"), 0);
  EXPECT_FALSE(fs::exists(dir / "frames" / "frame-00000.png"));
  // This time the picture is good, which leaves the missing window number as the only reason to
  // show nothing.
  Pack(dm::test::EncodePicture(IL_JPG, 16, 16, [](int, int) { return 0x808080u; }));
  ASSERT_EQ(Run("--headless --seconds=1 --record=frames /p"), 0);  // no parent named
  EXPECT_FALSE(fs::exists(dir / "frames" / "frame-00000.png"));
}

}  // namespace
