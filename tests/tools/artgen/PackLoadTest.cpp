// The generated pack as the program itself loads it: each scene starts on the
// headless backend with the built resource.dat, decodes every picture through
// its texture manager and every clip through CSound6, draws a few seconds of
// frames, and must log no error on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/CResourceFile.h"
#include "platform/audio/AudioOutput.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/DebugOutput.h"
#include "scenes/CSaverApp.h"
#include "tests/scenes/AppDevice.h"

namespace fs = std::filesystem;

namespace {

// Runs the program's own start-up, loading and frame code against a real pack. One copy of the
// pack is opened for the whole suite, while window state, display backend, audio output, log and
// settings are set up again for each scene. The test body calls Start first and ErrorLines last,
// because ErrorLines ends the logging it reads back.
class PackScene : public ::testing::TestWithParam<int> {
 protected:
  // Runs once before the scenes. The process id in the directory name keeps test processes running
  // at the same time apart.
  static void SetUpTestSuite() {
    dir = fs::temp_directory_path() / ("dm-pack-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path pack = fs::path(DUSKMOOR_BUILD_DIR) / "resource.dat";
    // A copy: a rebuild of the pack must not change it under this test.
    if (fs::exists(pack)) fs::copy_file(pack, dir / "resource.dat", fs::copy_options::overwrite_existing);
    // A missing pack skips the copy above, so the result is kept here and SetUp turns it into a
    // failure with a message.
    opened = TheResourceFile().Open((dir / "resource.dat").c_str());
  }
  static void TearDownTestSuite() {
    // The open archive lives in the directory removed next, so it is closed first.
    TheResourceFile().Close();
    fs::remove_all(dir);
  }

  void SetUp() override {
    ASSERT_TRUE(opened) << "no pack at " << DUSKMOOR_BUILD_DIR << "/resource.dat (the default build target makes it)";
    dm::win32::ResetWindowState();
    dm::display::HeadlessOptions options;
    options.startMicroseconds = 1'000'000'000;
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(options));
    dm::audio::OpenVirtualOutput("");
    logPath = dir / ("log-" + std::to_string(GetParam()) + ".txt");
    // Routed before the app exists, so errors logged while loading are caught as well as those
    // from drawing.
    ASSERT_TRUE(dm::win32::RouteDebugOutput(logPath.c_str()));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Start has the app read it.
    std::ofstream(dir / "settings.xml") << "<grimvale><videomode value=\"0\"><mode width=\"800\" height=\"600\" "
                                           "colordepth=\"32\" /></videomode><scene><index value=\""
                                        << GetParam() << "\" /><sound value=\"1\" /></scene></grimvale>\n";
  }
  void TearDown() override {
    // app is still null when SetUp failed, as TearDown runs even then. The device and the app go
    // before the audio output they were using.
    if (app) scenetest::TearDownDevice(*app);
    app.reset();
    dm::win32::RouteDebugOutput("");
    dm::audio::CloseOutput();
    dm::win32::ResetWindowState();
  }

  // A failed ASSERT returns from this function alone, so the caller must check HasFatalFailure
  // before touching app. The same holds for BuildDevice below.
  void Start() {
    app = std::make_unique<CSaverApp>();
    app->installDir = dir.string();
    ASSERT_EQ(app->OneTimeSceneInit(), 0);
    // Shows that settings.xml was really read; otherwise another scene could be tested under this
    // one's name.
    ASSERT_EQ(app->sceneIndex, GetParam());
    ASSERT_EQ(app->sound, 1);
    scenetest::BuildDevice(*app);
    if (HasFatalFailure()) return;
    ASSERT_NE(app->directSound, nullptr);
  }

  std::vector<std::string> ErrorLines() {
    dm::win32::RouteDebugOutput("");
    std::ifstream in(logPath);
    std::vector<std::string> errors;
    for (std::string line; std::getline(in, line);)
      if (line.find("ERROR") != std::string::npos) errors.push_back(line);
    return errors;
  }

  // The buffer count is asserted first, so Buffer(0) is not asked for on an empty clip. A failure
  // ends this call, and the test goes on to the next clip.
  static void ExpectClip(const CSound6& clip, const char* what) {
    ASSERT_EQ(clip.BufferCount(), 1) << what;
    EXPECT_NE(clip.Buffer(0), nullptr) << what;
    const WAVEFORMATEX& f = clip.Format();
    EXPECT_EQ(f.nChannels, 2) << what;  // every clip is stereo
    EXPECT_TRUE(f.nSamplesPerSec == 22050 || f.nSamplesPerSec == 44100) << what << " at " << f.nSamplesPerSec;
    EXPECT_EQ(f.wBitsPerSample, 16) << what;
    // For 16-bit stereo at 22050 Hz the rate is 22050 * 4 = 88200 bytes a second, so the clip must
    // exceed 8820 bytes.
    EXPECT_GT(clip.SampleBytes(), static_cast<int>(f.nAvgBytesPerSec / 10)) << what << " is shorter than 0.1 s";
  }

  static fs::path dir;
  static bool opened;
  fs::path logPath;
  std::unique_ptr<CSaverApp> app;
};

fs::path PackScene::dir;
bool PackScene::opened = false;

TEST_P(PackScene, LoadsEveryPictureClipAndMeshAndRunsWithoutAnError) {
  Start();
  if (HasFatalFailure()) return;
  const int scene = GetParam();
  // Scene 2, for example, looks up its background as "02_bg".
  const char* prefix = scene == 1 ? "01_" : scene == 2 ? "02_" : "03_";

  // Pictures that fill the screen must hold up when stretched.
  const std::string bg = std::string(prefix) + "bg";
  EXPECT_GE(app->textures.GetWidth(bg.c_str()), 1024);
  EXPECT_GE(app->textures.GetHeight(bg.c_str()), 768);
  for (const char* exitCreature : {"witch", "skull", "vampire", "mask", "bat_full"}) {
    EXPECT_NE(app->textures.GetTexture(exitCreature), nullptr) << exitCreature;
    EXPECT_GE(app->textures.GetWidth(exitCreature), 512) << exitCreature;
  }
  EXPECT_NE(app->textures.GetSurface("splash"), nullptr);

  // Clips every scene plays, then the scene's own.
  ExpectClip(app->rainSound, "rain");
  ExpectClip(app->windSound, "wind");
  ExpectClip(app->batsSound, "bats");
  for (int i = 0; i < 3; ++i) ExpectClip(app->thunderSounds[i], "thunder");
  for (int i = 0; i < 5; ++i) ExpectClip(app->exitSounds[i], "exit");
  for (int i = 0; i < 5; ++i) ExpectClip(app->animalSounds[i], "animal");
  // The slots checked depend on the scene: 0 and 1 in scene 1, 1 to 3 in scene 2, none in scene 3.
  if (scene == 1) ExpectClip(app->monsterSounds[0], "scene 1 lurker");
  if (scene != 3) ExpectClip(app->monsterSounds[1], "glider");
  if (scene == 2) {
    ExpectClip(app->monsterSounds[2], "scene 2 creature 1");
    ExpectClip(app->monsterSounds[3], "scene 2 creature 2");
    ExpectClip(app->bloodWindowSounds[0], "blood window 1");
    ExpectClip(app->bloodWindowSounds[1], "blood window 2");
  }
  if (scene == 3) {
    ExpectClip(app->boilerSound, "boiler");
    ExpectClip(app->witchSound, "witch");
  }

  // The three wing poses morph into each other: same vertex count.
  DWORD counts[3] = {};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(app->batFrames[i], nullptr);
    D3DVERTEX* v = nullptr;
    WORD* idx = nullptr;
    DWORD indexCount = 0;
    app->batFrames[i]->GetMeshGeometry("", &v, &counts[i], &idx, &indexCount);
    EXPECT_GT(indexCount, 0u);
  }
  // Without this, three empty meshes would pass as equal.
  EXPECT_GT(counts[0], 0u);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[0], counts[2]);
  if (scene == 3) {
    ASSERT_NE(app->boilerMesh, nullptr);
    D3DVERTEX* v = nullptr;
    WORD* idx = nullptr;
    DWORD vertexCount = 0, indexCount = 0;
    app->boilerMesh->GetMeshGeometry("", &v, &vertexCount, &idx, &indexCount);
    EXPECT_GT(indexCount, 0u);
  }

  // Ten seconds of scene time, through storms, creatures and the fire.
  for (int frame = 0; frame < 100; ++frame) {
    app->elapsedTime = 100.0;
    // Moves by the same step as elapsedTime, so the two clocks agree: 100 frames of 100 ms.
    app->currentTime += 100.0;
    ASSERT_EQ(app->ProcessFrame(), 0) << "frame " << frame;
  }
  // Comparing with an empty list, rather than checking a count, prints the offending lines on
  // failure.
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachScene, PackScene, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Gives readable test names such as Scene2; gtest needs them unique and
                           // made of letters, digits or underscores.
                           return "Scene" + std::to_string(info.param);
                         });

}  // namespace
