// The frame skeleton every scene shares: the four checked device calls, the
// ambient loops, a scene number that draws nothing, the bats' wing phase, the
// exact bounds of the bolt and the brightening, and the clip each event plays.
#include <memory>

#include "framework/ErrorText.h"
#include "platform/audio/AudioOutput.h"
#include "platform/win32/Crt.h"
#include "tests/scenes/SceneFixture.h"
#include "tests/scenes/SceneLayers.h"
#include "tests/sound/VorbisFixture.h"

namespace {

using dm::ddraw::TraceCall;
using dm::ddraw::TraceKind;

// 01_bg and 03_bg are both loaded because the ambient-loop test moves an app started for scene 1
// to scene 3, and that frame must still return 0. A missing background makes the blit fail.
const std::vector<std::string> kPictures = {"01_bg", "01_clouds", "01_clouds_bg", "03_bg", "bat", "flash", "witch"};

class FrameComposition : public scenetest::SceneFrame {
 protected:
  void SetUp() override { StartApp(1, kPictures); }
  // One frame with the trace on, its result returned.
  HRESULT TracedFrame(double elapsedMs) {
    app->elapsedTime = elapsedMs;
    app->currentTime += elapsedMs;
    // Clearing here limits the counts to this one frame. A failure armed by FailNext has to
    // survive it, since the first test arms one before calling.
    trace.Clear();
    dm::ddraw::ScopedTrace on(trace);
    return app->ProcessFrame();
  }
  size_t Count(TraceKind kind) const { return trace.OfKind(kind).size(); }
};

TEST_F(FrameComposition, EachCheckedCallStopsTheFrameWithItsMessage) {
  struct Case {
    const char* what;
    TraceKind failing;  // Blt: the background picture is missing
    const char* message;
    // A failing call counts as made: a refused BeginScene gives 1 here, with 0 for the EndScene
    // that must then not follow.
    size_t blits, beginScenes, endScenes;
    bool drawn;
  } const cases[] = {
      {"depth clear", TraceKind::Clear, "ERROR: can't clear viewport", 0, 0, 0, false},
      {"background blit", TraceKind::Blt, "ERROR: can't blit background", 1, 0, 0, false},
      {"BeginScene", TraceKind::BeginScene, "ERROR: can't start scene drawing", 1, 1, 0, false},
      {"EndScene", TraceKind::EndScene, "ERROR: can't end scene redrawing", 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The blit fails from a real cause, an app restarted without 01_bg, so its code is its own and
    // not the injected DDERR_SURFACELOST. That is why hr is compared below for the other cases
    // alone.
    if (c.failing == TraceKind::Blt) {
      TearDown();
      StartApp(1, {"01_clouds", "01_clouds_bg", "bat", "flash", "witch"});
    } else {
      trace.FailNext(c.failing, DDERR_SURFACELOST);
    }
    app->log.clear();
    const HRESULT hr = TracedFrame(16);
    ASSERT_LT(hr, 0);
    if (c.failing != TraceKind::Blt) {
      EXPECT_EQ(hr, DDERR_SURFACELOST);
    }
    // The text goes into a std::string next, which must not be built from a null pointer.
    ASSERT_NE(DirectDrawErrorText(hr), nullptr);
    EXPECT_EQ(app->log, (std::vector<std::string>{c.message, DirectDrawErrorText(hr)}));
    EXPECT_EQ(Count(TraceKind::Clear), 1u);
    EXPECT_EQ(Count(TraceKind::Blt), c.blits);
    EXPECT_EQ(Count(TraceKind::BeginScene), c.beginScenes);
    EXPECT_EQ(Count(TraceKind::EndScene), c.endScenes);
    EXPECT_EQ(!trace.Draws().empty(), c.drawn);
    // The next case needs an undisturbed app. After the last case the fresh one is left for the
    // fixture's own teardown.
    TearDown();
    SetUp();
  }
}

TEST_F(FrameComposition, AnotherSceneNumberOnlyClearsTheDepth) {
  for (int scene : {0, 4, -1}) {
    app->sceneIndex = scene;
    SCOPED_TRACE(scene);
    ASSERT_EQ(TracedFrame(16), 0);
    // The camera's transforms, then the clear, and nothing more.
    ASSERT_EQ(Count(TraceKind::Clear), 1u);
    EXPECT_EQ(trace.Calls().back().kind, TraceKind::Clear) << trace.Dump();
    const TraceCall& clear = trace.Calls().back();
    EXPECT_EQ(clear.arg0, static_cast<DWORD>(D3DCLEAR_ZBUFFER));
    EXPECT_EQ(clear.z, 1.0f);
    EXPECT_EQ(Count(TraceKind::Blt), 0u);
    EXPECT_EQ(Count(TraceKind::BeginScene), 0u);
  }
}

TEST_F(FrameComposition, TheWingPhaseIsASawtoothOf250Ms) {
  // Key frames spread 1, 1.5 and 2 (the fixture's); the drawn bat's second
  // vertex shows the morph.
  struct Case {
    // The fractions check the cut to whole milliseconds: 260.9 has to act as 260 and give 1.06,
    // where the uncut time would give about 1.065, far outside the tolerance.
    double now;
    float x;
  } const cases[] = {
      {0, 1.0f},                                      // phase 0: frame 0
      {100, 1.5f + 0.5f * 3 * (0.4f - 0.33f)},        // phase 0.4: frames 1 to 2
      {260.9, 1.0f + 0.5f * 3 * 0.04f},               // 260 ms: p 0.52 less 0.5, phase 0.04
      {1249.99, 2.0f - 1.0f * 3 * (0.996f - 0.66f)},  // 249 ms: phase 0.996, frame 2 back to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    app->currentTime = c.now;
    ASSERT_EQ(TracedFrame(0), 0);
    auto meshes = trace.OfKind(TraceKind::DrawIndexedPrimitive);
    ASSERT_EQ(meshes.size(), 3u);  // the fixture's three bats
    EXPECT_NEAR(meshes[0]->vertices[1].x, c.x, 1e-5);
  }
}

TEST_F(FrameComposition, BoltUntil100MsAndBrighteningUntil300MsStrictly) {
  struct Case {
    double before, frame;  // ms into the storm step before and in the frame
    bool bolt, brightening;
  } const cases[] = {
      {0.5, 99, true, true},
      {1, 99, false, true},  // 99.5 and exactly 100
      {0.5, 299, false, true},
      {1, 299, false, false},  // 299.5 and exactly 300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.frame);
    app->AddEvent(3, 20000, 0);
    app->Update(c.before);
    ASSERT_EQ(TracedFrame(c.frame), 0);
    EXPECT_EQ(scenetest::DrawsWith(trace, Texture("flash")).size(), c.bolt ? 1u : 0u);
    // The brightening, when present, is the last draw of the frame and is told by its DESTCOLOR
    // source blend. Without it the last draw is some other layer with a different blend.
    const TraceCall& last = *trace.Draws().back();
    EXPECT_EQ(last.state.Render(D3DRENDERSTATE_SRCBLEND) == static_cast<DWORD>(D3DBLEND_DESTCOLOR), c.brightening);
    TearDown();
    SetUp();
  }
}

// Real clips on a virtual sound output, so a play request can be seen.
class FrameSounds : public FrameComposition {
 protected:
  // The base goes first, since the sound device and the clips are stored in the app it makes.
  void SetUp() override {
    FrameComposition::SetUp();
    dm::audio::OpenVirtualOutput("");
    ASSERT_EQ(DirectSoundCreate(nullptr, &app->directSound, nullptr), 0);
    ASSERT_EQ(app->directSound->SetCooperativeLevel(app->window, DSSCL_NORMAL), 0);
    // Encoded once and shared by all the clips. 22050 samples at 22050 Hz last one second, long
    // enough to be still playing when the status is read.
    static const std::vector<unsigned char> clip =
        dm::testing::EncodeVorbis(1, 22050, dm::testing::Tone(1, 22050, 22050, 440.0, 0.5));
    for (CSound6* sound : Clips())
      ASSERT_EQ(sound->Load(app->directSound, clip.data(), static_cast<DWORD>(clip.size()), 1), 0);
    ASSERT_EQ(PlayingNames(), std::vector<std::string>{});
    // Playing reports a clip with no buffer as silent, so without this check an empty load would
    // look like correct silence.
    ASSERT_NE(app->rainSound.Buffer(0), nullptr);
  }
  // Undoes SetUp from the inside out: the clips, then the device that made their buffers, then the
  // app, with the output closed last.
  void TearDown() override {
    for (CSound6* sound : Clips()) sound->Release();
    if (app && app->directSound) app->directSound->Release();
    if (app) app->directSound = nullptr;
    FrameComposition::TearDown();
    dm::audio::CloseOutput();
  }
  // SetUp loads and TearDown releases through this same list, so a clip added to the app belongs
  // here and in PlayingNames. The pointers lead into app and are good only as long as it lives.
  std::vector<CSound6*> Clips() {
    std::vector<CSound6*> clips = {&app->rainSound, &app->windSound, &app->batsSound, &app->boilerSound,
                                   &app->witchSound};
    for (CSound6& s : app->thunderSounds) clips.push_back(&s);
    for (CSound6& s : app->monsterSounds) clips.push_back(&s);
    for (CSound6& s : app->animalSounds) clips.push_back(&s);
    return clips;
  }
  static bool Playing(const CSound6& clip) {
    DWORD status = 0;
    return clip.Buffer(0) && clip.Buffer(0)->GetStatus(&status) == 0 && (status & DSBSTATUS_PLAYING);
  }
  // The clips that play, by name.
  std::vector<std::string> PlayingNames() {
    // Names come out in table order, not in the order the clips were started, so expected lists
    // must follow the table: witch before boiler.
    std::vector<std::string> names;
    const std::pair<const CSound6*, const char*> named[] = {
        {&app->rainSound, "rain"},
        {&app->batsSound, "bats"},
        {&app->witchSound, "witch"},
        {&app->boilerSound, "boiler"},
        {&app->windSound, "wind"},
        {&app->thunderSounds[0], "thunder0"},
        {&app->thunderSounds[1], "thunder1"},
        {&app->thunderSounds[2], "thunder2"},
        {&app->monsterSounds[0], "monster0"},
        {&app->monsterSounds[1], "monster1"},
        {&app->animalSounds[0], "animal0"},
        {&app->animalSounds[1], "animal1"},
        {&app->animalSounds[2], "animal2"},
        {&app->animalSounds[3], "animal3"},
        {&app->animalSounds[4], "animal4"},
    };
    for (auto [clip, name] : named)
      if (Playing(*clip)) names.emplace_back(name);
    return names;
  }
};

TEST_F(FrameSounds, AmbientLoopsFollowTheSettingsAndTheScene) {
  struct Case {
    // The bats values sit on both sides of the limit: 10 stays silent and 11 plays.
    int scene, rain, bats;
    std::vector<std::string> playing;
  } const cases[] = {
      {1, 1, 10, {"rain"}},
      {1, 0, 11, {"bats"}},
      {4, 1, 30, {"rain", "bats"}},  // no scene drawn, the loops still asked for
      {3, 0, 0, {"witch", "boiler"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scene " + std::to_string(c.scene) + " rain " + std::to_string(c.rain) + " bats " +
                 std::to_string(c.bats));
    app->sceneIndex = c.scene;
    app->rain = c.rain;
    app->bats = c.bats;
    ASSERT_EQ(TracedFrame(16), 0);
    EXPECT_EQ(PlayingNames(), c.playing);
    TearDown();
    SetUp();
  }
}

TEST_F(FrameSounds, EachEventPlaysItsClip) {
  // Seed 1 draws 41, 18467, 6334 first; seed 8 draws 64, 28170, 311.
  struct Case {
    int id;
    unsigned seed;
    std::vector<std::string> playing;
  } const cases[] = {
      {13, 1, {"thunder2"}},  // 41 mod 3
      {16, 1, {"animal1"}},   // 41 mod 5
      {14, 1, {"wind"}},
      {3, 1, {"monster1"}},  // 6334 mod 10 > 3: the glider comes, with its call
      {3, 8, {}},            // 311 mod 10 is not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.id) + " seed " + std::to_string(c.seed));
    // Seeding comes after SetUp and directly before the event, so that the event's first draw is
    // the first number of the sequence. For event 3 the third number decides: 6334 leaves 4, above
    // 3, and 311 leaves 1.
    dm::crt::srand(c.seed);
    app->OnEventForTest(c.id);
    EXPECT_EQ(PlayingNames(), c.playing);
    TearDown();
    SetUp();
  }
}

}  // namespace
