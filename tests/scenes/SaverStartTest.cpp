// The application's start: settings, random choices and start-up events, the
// flock and the rain, then the device objects — the splash, the sound device
// and the whole asset catalogue of the chosen scene, read from an archive built
// here with stand-in pictures, meshes and clips.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "framework/ErrorText.h"
#include "platform/audio/AudioOutput.h"
#include "tests/scenes/SceneFixture.h"
#include "tests/sound/VorbisFixture.h"

namespace fs = std::filesystem;

namespace {

// The catalogue: each entry and the scenes that load it (none named: every
// scene).
struct Entry {
  const char* path;
  std::set<int> scenes;
};
// Folder numbers and scene numbers differ: scene 2 reads from Scene03 and scene 3 from Scene02. A
// scene that starts to load another entry needs it listed here, or the start tests will find it
// logged as missing.
const Entry kCatalogue[] = {
    {"splash.jpg", {}},
    {"bat_frame00.x", {}},
    {"bat_frame01.x", {}},
    {"bat_frame02.x", {}},
    {"bat.dds", {}},
    {"bat_full.dds", {}},
    {"flash.dds", {}},
    {"witch.dds", {}},
    {"skull.dds", {}},
    {"mask.dds", {}},
    {"vampire.dds", {}},
    {"Scene01/bg.jpg", {1}},
    {"Scene01/bg_new.dds", {1}},
    {"Scene01/clouds.dds", {1, 2, 3}},
    {"Scene01/clouds_bg.dds", {1}},
    {"Scene01/grave.dds", {1}},
    {"Scene01/oldtree.dds", {1}},
    {"Scene01/monster01.dds", {1}},
    {"Scene01/monster02_1.dds", {1, 2}},
    {"Scene01/monster02_2.dds", {1, 2}},
    {"Scene01/bulb.dds", {1}},
    {"Scene01/spark.dds", {1, 2}},
    {"Scene03/bg.jpg", {2}},
    {"Scene03/clouds_bg.dds", {2}},
    {"Scene03/grave01.dds", {2}},
    {"Scene03/grave02.dds", {2}},
    {"Scene03/grave03.dds", {2}},
    {"Scene03/crypt.dds", {2}},
    {"Scene03/phantom01.dds", {2}},
    {"Scene03/phantom02.dds", {2}},
    {"Scene03/window01.dds", {2}},
    {"Scene03/window02.dds", {2}},
    {"Scene03/pumpkin.dds", {2}},
    {"Scene02/bg.jpg", {3}},
    {"Scene02/clouds_bg.dds", {3}},
    {"Scene02/witch_head.dds", {3}},
    {"Scene02/eye.dds", {3}},
    {"Scene02/cell.dds", {3}},
    {"Scene02/pumpkin_light.jpg", {3}},
    {"Scene02/pumpkin_a.dds", {3}},
    {"Scene02/pumpkin_flash.dds", {3}},
    {"Scene02/fireplace.dds", {3}},
    {"Scene02/steam.dds", {3}},
    {"Scene02/fire.dds", {3}},
    {"Scene02/bg_light.jpg", {3}},
    {"Scene02/boiler.x", {3}},
    {"rain.ogg", {}},
    {"thunder01.ogg", {}},
    {"thunder02.ogg", {}},
    {"thunder03.ogg", {}},
    {"wind.ogg", {}},
    {"exit01.ogg", {}},
    {"exit02.ogg", {}},
    {"exit03.ogg", {}},
    {"exit04.ogg", {}},
    {"exit05.ogg", {}},
    {"cat.ogg", {}},
    {"owl.ogg", {}},
    {"hawk.ogg", {}},
    {"wolf.ogg", {}},
    {"crow.ogg", {}},
    {"bats.ogg", {}},
    {"scene01/monster01.ogg", {1}},
    {"scene01/monster02.ogg", {1, 2}},
    {"scene03/monster01.ogg", {2}},
    {"scene03/monster02.ogg", {2}},
    {"scene03/bloodwindow01.ogg", {2}},
    {"scene03/bloodwindow02.ogg", {2}},
    {"scene02/boiler.ogg", {3}},
    {"scene02/witchbla.ogg", {3}},
};

// The length is checked first: with a shorter s the subtraction would wrap round to a huge size_t
// and compare would throw.
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Stand-in bytes: every picture an 8 x 8 DDS (the decoder goes by content),
// every mesh one triangle, every clip a twentieth of a second of tone.
std::vector<std::uint8_t> StandIn(const std::string& path) {
  // The name picks the kind, so whatever is neither a mesh nor a clip gets the picture, the .jpg
  // entries included.
  if (EndsWith(path, ".x")) {
    const std::string mesh = scenetest::TriangleMesh(1.0f);
    return {mesh.begin(), mesh.end()};
  }
  if (EndsWith(path, ".ogg")) {
    static const std::vector<unsigned char> clip =
        dm::testing::EncodeVorbis(1, 22050, dm::testing::Tone(1, 22050, 1102, 440.0, 0.5));
    return {clip.begin(), clip.end()};
  }
  return scenetest::MakeDds(8, 8, 0x80FFFFFF);
}

class StartingApp : public CSaverApp {
 public:
  std::vector<std::string> log;
  void Log(const char* text) override { log.emplace_back(text); }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  // The app logs an error's subject as a line of its own, so an ERROR line is joined to the one
  // after it: "ERROR: Can't load mesh:" and "bat_frame01.x" become one string. An ERROR on the
  // last line stands alone.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind("ERROR", 0) == 0) errors.push_back(log[i] + (i + 1 < log.size() ? " " + log[i + 1] : ""));
    return errors;
  }
};

// Runs the real start-up on a headless display and a virtual sound output. A test prepares an
// archive and a settings file and then calls Start, which needs both. Tests with several cases
// call TearDown and SetUp in between, so that a case begins with no app, archive or directory left
// over.
class SaverStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory.
    dir = fs::temp_directory_path() / ("dm-start-" + std::to_string(getpid()));
    fs::create_directories(dir);
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
    dm::audio::OpenVirtualOutput("");
  }
  void TearDown() override {
    // A test can end before Start has made an app. The device objects go first, while the app that
    // holds them still exists, and the archive is closed after both.
    if (app) scenetest::TearDownDevice(*app);
    app.reset();
    TheResourceFile().Close();
    dm::audio::CloseOutput();
    dm::win32::ResetWindowState();
    fs::remove_all(dir);
  }
  // An archive with the entries of `scene` (all of them for 0), less `missing`.
  void Archive(int scene, const std::string& missing = "") {
    // Builds into image, a member, so that the bytes given to OpenMemory stay in place until
    // TearDown closes the archive. Leaving out one path is how a test brings about a load error.
    std::vector<dm::ArchiveFile> files;
    for (const Entry& e : kCatalogue)
      if ((scene == 0 || e.scenes.empty() || e.scenes.count(scene)) && e.path != missing)
        files.push_back({e.path, StandIn(e.path)});
    std::string error;
    ASSERT_TRUE(dm::BuildArchive(files, &image, &error)) << error;
    ASSERT_TRUE(TheResourceFile().OpenMemory(image.data(), static_cast<DWORD>(image.size())));
  }
  // The height follows from the width at 4:3, so 800 gives 600 and 1024 gives 768. Clouds and rain
  // are always on. The stream is a temporary, closed at the end of the statement, so the file is
  // complete before Start reads it.
  void Settings(int scene, int width, int sound, int bats) {
    std::ofstream(dir / "settings.xml") << "<grimvale><videomode value=\"0\"><mode width=\"" << width << "\" height=\""
                                        << width * 3 / 4 << "\" colordepth=\"32\" /></videomode><scene><index value=\""
                                        << scene << "\" /><clouds value=\"1\" /><sound value=\"" << sound
                                        << "\" /><rain value=\"1\" /><bats value=\"" << bats
                                        << "\" /></scene></grimvale>\n";
  }
  // OneTimeSceneInit, then the device with its objects, as a run makes them.
  void Start() {
    app = std::make_unique<StartingApp>();
    // Has to precede OneTimeSceneInit, which takes settings.xml from this directory.
    app->installDir = dir.string();
    ASSERT_EQ(app->OneTimeSceneInit(), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = CDX6App::WndProc;
    wc.lpszClassName = "DX6APP";
    RegisterClassA(&wc);
    ASSERT_EQ(DirectDrawCreate(nullptr, &app->directDraw, nullptr), 0);
    ASSERT_EQ(app->directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&app->directDraw4)), 0);
    // Kept for the test to judge instead of asserted, since a start without a splash is meant to
    // fail here.
    initResult = app->InitDevice();
  }
  std::vector<std::int32_t> PendingIds() const {
    std::vector<std::int32_t> ids;
    for (const TimedEvent& e : app->PendingEvents()) ids.push_back(e.id);
    return ids;
  }

  fs::path dir;
  std::vector<std::uint8_t> image;
  std::unique_ptr<StartingApp> app;
  HRESULT initResult = E_FAIL;
};

TEST_F(SaverStart, EachSceneLoadsItsCatalogueAndNothingElse) {
  // The archive holds only what the scene needs: a look-up of anything else
  // would be logged as missing.
  struct Case {
    int scene;
    // The scenes share 3 and 16 at the front and 14 at the end; what a scene adds stands between
    // them, 7 and 8 for scene 2 and 9 for scene 3.
    std::vector<std::int32_t> events;  // pending after start-up, in order
    // The settings ask for 30 bats. Scenes 1 and 2 take them all, scene 3 a third of them, centred
    // at z -10.
    int flock;
    float flockZ;
    const char* firstPicture;
  } const cases[] = {
      {1, {3, 16, 14}, 30, 0, "01_bg"},
      {2, {3, 16, 7, 8, 14}, 30, 0, "02_bg"},
      {3, {3, 16, 9, 14}, 10, -10, "03_bg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene));
    Archive(c.scene);
    Settings(c.scene, 800, 1, 30);
    Start();
    EXPECT_EQ(initResult, 0);
    EXPECT_EQ(app->Errors(), std::vector<std::string>{});
    EXPECT_FALSE(app->failed);
    ASSERT_NE(app->directSound, nullptr);
    EXPECT_EQ(PendingIds(), c.events);
    ASSERT_NE(app->batFlock, nullptr);
    EXPECT_EQ(app->batFlock->Count(), c.flock);
    EXPECT_EQ(app->batFlock->centre.x, 0.0f);
    EXPECT_EQ(app->batFlock->centre.y, 0.0f);
    EXPECT_EQ(app->batFlock->centre.z, c.flockZ);
    EXPECT_NE(app->textures.GetSurface(c.firstPicture), nullptr);
    for (const char* common : {"splash", "bat", "bat_full", "flash", "witch", "skull", "mask", "vampire"})
      EXPECT_NE(app->textures.GetSurface(common), nullptr) << common;
    // Only scenes 1 and 2 have sparks, only scene 3 a fire.
    EXPECT_EQ(app->sparkField != nullptr, c.scene == 1 || c.scene == 2);
    EXPECT_EQ(app->particleSystem.Emitters().size(), c.scene == 3 ? 1u : 0u);
    TearDown();
    SetUp();
  }
}

TEST_F(SaverStart, TheRainAndTheFireHaveTheirFixedValues) {
  Archive(3);
  Settings(3, 800, 0, 2);
  Start();
  ASSERT_EQ(initResult, 0);
  // Scene 3 takes its third in whole numbers, so 2 bats become none. The flock object is made all
  // the same.
  EXPECT_EQ(app->batFlock->Count(), 0);  // 2 / 3 bats
  ASSERT_NE(app->rainEffect, nullptr);
  const CRain& rain = *app->rainEffect;
  EXPECT_EQ(rain.drops.size(), 200u);
  EXPECT_FLOAT_EQ(rain.speed, 0.02f);
  EXPECT_EQ(rain.centreX, 0.0f);
  EXPECT_EQ(rain.centreZ, 10.0f);
  EXPECT_EQ(rain.sizeX, 20.0f);
  EXPECT_EQ(rain.sizeZ, 20.0f);
  EXPECT_EQ(rain.top, 10.0f);
  EXPECT_EQ(rain.bottom, -10.0f);
  const ParticleEmitter& emitter = app->particleSystem.Emitters().front();
  EXPECT_FLOAT_EQ(emitter.position.x, -2.2f);
  EXPECT_FLOAT_EQ(emitter.position.y, -1.5f);
  EXPECT_FLOAT_EQ(emitter.position.z, 10.0f);
  EXPECT_EQ(emitter.rate, 1000.0f);
  ASSERT_EQ(app->particleSystem.Meshes().size(), 1u);
  EXPECT_EQ(app->eye.y, 4.0f);
  EXPECT_EQ(app->eye.z, -10.0f);
  EXPECT_EQ(app->target.y, 3.0f);
}

TEST_F(SaverStart, SparksSpawnInARectangleTakenFromTheDisplayWidth) {
  struct Case {
    int scene, width;
    size_t count;
    // Scene 1's band is laid out for a width of 1024 and scaled by width / 1024. At 800 the factor
    // is 0.78125: 380 becomes 296.875 and 500 becomes 390.625, both cut to whole pixels, while the
    // half size 3 becomes 2.34375 and keeps its fraction.
    std::int32_t yMin, yMax;
    float halfSize;
  } const cases[] = {
      {1, 1024, 20, 380, 500, 3.0f},
      {1, 800, 20, 296, 390, 2.34375f},  // 296.875 and 390.625 truncated
      {2, 800, 40, 278, 429, 2.34375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene) + " at " + std::to_string(c.width));
    Archive(c.scene);
    Settings(c.scene, c.width, 0, 0);
    Start();
    ASSERT_EQ(initResult, 0);
    ASSERT_NE(app->sparkField, nullptr);
    const CSparkField& f = *app->sparkField;
    EXPECT_EQ(f.sparks.size(), c.count);
    EXPECT_EQ(f.xMin, 0);
    EXPECT_EQ(f.xMax, c.width);
    EXPECT_EQ(f.yMin, c.yMin);
    EXPECT_EQ(f.yMax, c.yMax);
    // Exact comparison holds because 0.78125 is 25/32, which a float stores without rounding.
    EXPECT_EQ(f.halfSize, c.halfSize);
    EXPECT_EQ(f.speedX, 1.0f);
    EXPECT_EQ(f.speedY, 0.2f);
    TearDown();
    SetUp();
  }
}

TEST_F(SaverStart, SoundOffMakesNoSoundDeviceAndLoadsNoClip) {
  // No clip in the archive at all: none is looked up.
  std::vector<dm::ArchiveFile> files;
  // Archive is not used here because it would add the clips. Leaving them out turns a stray
  // look-up into a logged error, which the empty error list below rules out.
  for (const Entry& e : kCatalogue)
    if (!EndsWith(e.path, ".ogg") && (e.scenes.empty() || e.scenes.count(1)))
      files.push_back({e.path, StandIn(e.path)});
  std::string error;
  ASSERT_TRUE(dm::BuildArchive(files, &image, &error)) << error;
  ASSERT_TRUE(TheResourceFile().OpenMemory(image.data(), static_cast<DWORD>(image.size())));
  Settings(1, 800, 0, 30);
  Start();
  EXPECT_EQ(initResult, 0);
  EXPECT_EQ(app->directSound, nullptr);
  EXPECT_EQ(app->Errors(), std::vector<std::string>{});
  EXPECT_EQ(app->rainSound.BufferCount(), 0);
}

TEST_F(SaverStart, AMissingEntryIsLoggedFailsTheRunAndLoadingGoesOn) {
  // One entry of each kind, picture, mesh and clip, as each has its own message.
  struct Case {
    const char* entry;
    const char* text;
  } const cases[] = {
      {"Scene01/grave.dds", "ERROR: Can't load texture:"},
      {"bat_frame01.x", "ERROR: Can't load mesh:"},
      {"owl.ogg", "ERROR: Can't load sound:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Archive(1, c.entry);
    Settings(1, 800, 1, 30);
    Start();
    // A failed load does not stop the device objects: InitDevice still returns 0, and the failure
    // is carried by the separate failed flag.
    EXPECT_EQ(initResult, 0);
    EXPECT_TRUE(app->failed);
    EXPECT_EQ(app->Errors(), std::vector<std::string>{std::string(c.text) + " " + c.entry});
    // What comes after it in the catalogue is still there.
    EXPECT_NE(app->textures.GetTexture("vampire"), nullptr);
    // One case leaves out frame 1, so frame 2 being there shows that a gap does not end the mesh
    // loading.
    EXPECT_NE(app->batFrames[2], nullptr);
    EXPECT_TRUE(app->Logged(">> Init Device Objects...done"));
    TearDown();
    SetUp();
  }
}

// Here the start does stop. The missing texture is logged as usual, and it is the blit from it
// that returns an error and ends the work, so two errors appear.
TEST_F(SaverStart, WithoutASplashTheBlitFailsAndEndsTheDeviceObjects) {
  Archive(1, "splash.jpg");
  Settings(1, 800, 1, 30);
  Start();
  ASSERT_LT(initResult, 0);  // the blit's own code
  ASSERT_NE(DirectDrawErrorText(initResult), nullptr);
  const std::vector<std::string> errors = {"ERROR: Can't load texture: splash.jpg",
                                           "ERROR: can't blit splash " + std::string(DirectDrawErrorText(initResult))};
  EXPECT_EQ(app->Errors(), errors);
  EXPECT_FALSE(app->Logged("-- Loading Sounds"));  // nothing after the splash
  // Sound is on in the settings, so a null device shows that the start ended before the sound
  // step.
  EXPECT_EQ(app->directSound, nullptr);
}

TEST_F(SaverStart, AnUnknownScreenFormatIsRefused) {
  Archive(1);
  Settings(1, 800, 1, 30);
  Start();
  ASSERT_EQ(initResult, 0);
  // The Z-buffer stands in for a screen in a format no picture can be made in.
  IDirectDrawSurface4* screen = app->primary;
  app->primary = app->zBuffer;
  // The full start has filled the log; the comparison below is for the second run alone.
  app->log.clear();
  EXPECT_EQ(app->InitDeviceObjects(), E_FAIL);
  app->primary = screen;
  EXPECT_EQ(app->log,
            (std::vector<std::string>{">> Init Device Objects...", "ERROR: while Primary surface format recognizing"}));
}

}  // namespace
