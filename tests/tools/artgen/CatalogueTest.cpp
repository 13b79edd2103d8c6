// The generator's table must hold exactly the entries the program loads. What
// the program loads is found by asking it: each scene starts against an
// archive holding only the splash (the one picture that must load for the
// start to go on), so every other load fails and names its entry in the log;
// on a wide screen it also names each optional wide picture it looked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "scenes/CSaverApp.h"
#include "tests/scenes/AppDevice.h"
#include "tools/artgen/Registry.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSplash[] = "splash.jpg";
// The settings dialog's preview shows this picture; the scenes never load it.
constexpr char kPreviewPicture[] = "splash_small.jpg";

// Keeps the log in memory, so the names of the failed loads can be read back.
class ListeningApp : public CSaverApp {
 public:
  void Log(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

struct Loaded {
  std::set<std::string> required, optional;
};

Loaded EntriesLoadedByScene(int scene, const fs::path& dir) {
  dm::win32::ResetWindowState();
  dm::display::HeadlessOptions options;
  options.startMicroseconds = 1'000'000'000;
  dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(options));
  dm::audio::OpenVirtualOutput("");
  // A wide mode, so the scene asks for its wide pictures too.
  std::ofstream(dir / "settings.xml")
      << "<grimvale><videomode><mode width=\"1920\" height=\"1080\" colordepth=\"32\" />"
      << "</videomode><scene><index value=\"" << scene << "\" /><sound value=\"1\" /></scene></grimvale>\n";
  ListeningApp app;
  app.installDir = dir.string();
  EXPECT_EQ(app.OneTimeSceneInit(), 0);
  scenetest::BuildDevice(app);
  scenetest::TearDownDevice(app);
  dm::audio::CloseOutput();
  dm::win32::ResetWindowState();

  Loaded entries{{kSplash}, {}};
  const std::string wide = "no wide picture ";
  for (size_t i = 0; i < app.lines.size(); ++i) {
    const std::string& line = app.lines[i];
    if (line.find("ERROR: Can't load") == 0 && i + 1 < app.lines.size()) entries.required.insert(app.lines[i + 1]);
    if (line.find(wide) == 0)
      entries.optional.insert(line.substr(wide.size(), line.find(' ', wide.size()) - wide.size()));
  }
  return entries;
}

TEST(ArtgenCatalogue, TheTableHoldsExactlyWhatTheProgramLoads) {
  const fs::path dir = fs::temp_directory_path() / ("dm-catalogue-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ifstream splashFile(fs::path(DUSKMOOR_BUILD_DIR) / "assets" / kSplash, std::ios::binary);
  std::vector<BYTE> splash((std::istreambuf_iterator<char>(splashFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(splash.empty()) << "the build makes the assets";
  std::string error;
  ASSERT_TRUE(dm::WriteArchive({{kSplash, splash}}, (dir / "resource.dat").string(), &error)) << error;
  ASSERT_TRUE(TheResourceFile().Open((dir / "resource.dat").c_str()));

  std::set<std::string> loaded{kPreviewPicture}, optional;
  for (int scene = 1; scene <= 3; ++scene) {
    Loaded entries = EntriesLoadedByScene(scene, dir);
    EXPECT_GT(entries.required.size(), 30u) << "scene " << scene << " did not get through its loading";
    EXPECT_GE(entries.optional.size(), 2u) << "scene " << scene << " looked for no wide background and mask";
    loaded.insert(entries.required.begin(), entries.required.end());
    optional.insert(entries.optional.begin(), entries.optional.end());
  }
  TheResourceFile().Close();
  fs::remove_all(dir);

  std::set<std::string> registered;
  for (const auto& a : artgen::AllAssets()) EXPECT_TRUE(registered.insert(a.name).second) << a.name << " twice";
  for (const auto& name : loaded) EXPECT_TRUE(registered.count(name)) << name << " is loaded but never made";
  // A wide picture the pack lacks leaves its layer as on 4:3; one that is
  // made must be one the program looks for.
  for (const auto& name : registered)
    EXPECT_TRUE(loaded.count(name) || optional.count(name)) << name << " is made but never loaded";
}

}  // namespace
