// The wide stage: where the canvas stands on screens of every shape, and that
// a scene drawn on one stands where it stands on 4:3, moved and scaled by the
// stage; the 3D world projects onto the same canvas points.
#include <cmath>

#include "platform/d3dx/d3dx.h"
#include "platform/win32/Crt.h"
#include "tests/scenes/SceneFixture.h"

namespace {

using dm::ddraw::TraceCall;

TEST(Stage, TheCanvasOnEveryShapeOfScreen) {
  struct Case {
    int width, height;
    bool wide;
    float unit, left, top;
    bool beyond;
  } const cases[] = {
      {1024, 768, true, 1, 0, 0, false},  // 4:3: the classic stage itself
      {800, 600, true, 0.78125f, 0, 0, false},
      {1280, 1024, true, 1.25f, 0, 32, true},        // 5:4: bands above and below
      {1920, 1200, true, 1.5625f, 160, 0, true},     // 16:10
      {1920, 1080, true, 1.40625f, 240, 0, true},    // 16:9
      {2560, 1080, true, 1.40625f, 560, 0, true},    // 21:9
      {3840, 1080, true, 1.40625f, 1200, 0, true},   // 32:9
      {1080, 1920, true, 1.0546875f, 0, 555, true},  // 9:16, portrait
      {1920, 1080, false, 1.875f, 0, 0, false},      // classic: W / 1024 from the top-left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.wide ? " wide" : " classic"));
    const Stage s = StageFor(c.width, c.height, c.wide);
    EXPECT_FLOAT_EQ(s.unit, c.unit);
    EXPECT_FLOAT_EQ(s.left, c.left);
    EXPECT_FLOAT_EQ(s.top, c.top);
    EXPECT_EQ(s.beyondCanvas, c.beyond);
    // The screen's edges, in units, are where the canvas' placement puts them.
    EXPECT_NEAR(s.X(s.leftUnits), 0, 1e-3);
    EXPECT_NEAR(s.X(s.rightUnits), c.width, 1e-3);
    EXPECT_NEAR(s.Y(s.topUnits), 0, 1e-3);
    EXPECT_NEAR(s.Y(s.bottomUnits), c.height, 1e-3);
    // Wherever the screen shows beyond the canvas, the canvas is whole on it.
    if (c.beyond) {
      EXPECT_LE(s.leftUnits, 0);
      EXPECT_GE(s.rightUnits, 1024);
      EXPECT_LE(s.topUnits, 0);
      EXPECT_GE(s.bottomUnits, 768 - 1e-3);
    }
  }
}

// Where a world point lands, in layout units, through the application's camera.
void CanvasPoint(const CSaverApp& app, float x, float y, float z, float* u, float* v) {
  D3DMATRIX both;
  D3DXMatrixMultiply(&both, &app.view, &app.projection);
  const float cx = x * both._11 + y * both._21 + z * both._31 + both._41;
  const float cy = x * both._12 + y * both._22 + z * both._32 + both._42;
  const float cw = x * both._14 + y * both._24 + z * both._34 + both._44;
  const float px = (cx / cw + 1) * 0.5f * app.width, py = (1 - cy / cw) * 0.5f * app.height;
  *u = (px - app.stage.left) / app.stage.unit;
  *v = (py - app.stage.top) / app.stage.unit;
}

class StageFrame : public scenetest::SceneFrame {};

TEST_F(StageFrame, TheWorldProjectsOntoTheSameCanvasPointsOnEveryShape) {
  StartApp(3, {"03_bg"});
  // The origin, the boiler's and the fire's, and a bat high up to one side.
  const float points[][3] = {{0, 0, 0}, {-2.2f, -0.2f, 10}, {-2.2f, -1.5f, 10}, {30, 25, 60}};
  app->UpdateCamera();
  float expected[4][2];
  for (int i = 0; i < 4; ++i)
    CanvasPoint(*app, points[i][0], points[i][1], points[i][2], &expected[i][0], &expected[i][1]);
  EXPECT_NEAR(expected[1][0], 412, 1);  // where the kitchen's cauldron is painted
  EXPECT_NEAR(expected[1][1], 484, 1);
  for (auto size : {std::pair{1920, 1080}, {2560, 1080}, {3840, 1080}, {1280, 1024}, {1080, 1920}}) {
    SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
    app->width = size.first;
    app->height = size.second;
    app->UpdateCamera();
    for (int i = 0; i < 4; ++i) {
      float u, v;
      CanvasPoint(*app, points[i][0], points[i][1], points[i][2], &u, &v);
      EXPECT_NEAR(u, expected[i][0], 0.01) << "point " << i;
      EXPECT_NEAR(v, expected[i][1], 0.01) << "point " << i;
    }
  }
}

// The screen-space draws of one frame of a scene on a screen of that size,
// with lightning, a storm step's glider and fixed random draws.
struct SceneDraws {
  Stage stage;
  std::vector<TraceCall> draws, blits;
};

class StageScenes : public scenetest::SceneFrame {
 protected:
  SceneDraws Draw(int scene, const std::vector<std::string>& pictures, int width, int height) {
    StartApp(scene, pictures, width, height);
    if (scene == 3) app->batFlock = std::make_unique<CBatFlock>(0, MakeVector(0, 0, 0));
    app->AddEvent(5, 10000, 0);
    app->AddEvent(4, 1000, 0);
    app->AddEvent(9, 1000, 0);
    dm::crt::srand(11);
    Frame(0);
    Frame(500);
    SceneDraws out{app->stage, {}, {}};
    for (const TraceCall* d : trace.Draws())
      if (d->vertexFormat & D3DFVF_XYZRHW) out.draws.push_back(*d);
    for (const TraceCall* d : trace.OfKind(dm::ddraw::TraceKind::Blt)) out.blits.push_back(*d);
    TearDown();
    return out;
  }
};

TEST_F(StageScenes, EveryLayerStandsWhereItStandsOn43MovedAndScaledByTheStage) {
  const std::vector<std::string> pictures[3] = {
      {"01_bg", "01_bg_new", "01_clouds", "01_clouds_bg", "01_grave", "01_oldtree", "01_monster01", "01_monster02_1",
       "01_monster02_2", "01_bulb", "bat", "flash", "witch"},
      {"02_bg", "02_clouds", "02_clouds_bg", "02_grave01", "02_grave02", "02_grave03", "02_crypt", "02_window01",
       "02_window02", "02_pumpkin", "02_phantom01", "02_phantom02", "02_monster02_1", "02_monster02_2", "bat", "flash"},
      {"03_bg", "03_clouds", "03_clouds_bg", "03_witch_head", "03_eye", "03_cell", "03_pumpkin_light", "03_pumpkin_a",
       "03_pumpkin_flash", "03_fireplace", "03_steam", "03_bg_light", "bat", "flash"},
  };
  for (int scene = 1; scene <= 3; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    const std::string prefix = "0" + std::to_string(scene) + "_";
    std::vector<std::string> withWide = pictures[scene - 1];
    withWide.push_back(prefix + "bg_wide");
    withWide.push_back(prefix + "clouds_bg_wide");
    const SceneDraws classic = Draw(scene, pictures[scene - 1], 1024, 768);
    const SceneDraws wide = Draw(scene, withWide, 1920, 1080);
    // The wide background fills the screen with the part of it the screen shows.
    ASSERT_EQ(wide.blits.size(), 1u);
    EXPECT_EQ(wide.blits[0].destRect.left, 0);
    EXPECT_EQ(wide.blits[0].destRect.right, 1920);
    EXPECT_EQ(wide.blits[0].destRect.bottom, 1080);
    ASSERT_EQ(classic.draws.size(), wide.draws.size());
    int compared = 0;
    for (size_t i = 0; i < classic.draws.size(); ++i) {
      float l, t, r, b, wl, wt, wr, wb;
      classic.draws[i].Bounds(&l, &t, &r, &b);
      wide.draws[i].Bounds(&wl, &wt, &wr, &wb);
      if (l <= 0.5f && r >= 1023.5f) {
        // A layer over the whole width covers the whole width of the wide screen too.
        EXPECT_LE(wl, 0.5f) << "draw " << i;
        EXPECT_GE(wr, 1919.5f) << "draw " << i;
        continue;
      }
      // Pixels of 4:3 (one unit each) to pixels of the wide stage; what was
      // placed at a whole pixel may lie up to one off.
      const Stage& s = wide.stage;
      EXPECT_NEAR(wl, s.X(l), 1.5) << "draw " << i;
      EXPECT_NEAR(wt, s.Y(t), 1.5) << "draw " << i;
      EXPECT_NEAR(wr, s.X(r), 1.5) << "draw " << i;
      EXPECT_NEAR(wb, s.Y(b), 1.5) << "draw " << i;
      ++compared;
    }
    EXPECT_GT(compared, 3);

    // Without wide pictures the background stands on the canvas, black
    // beyond it, and the clouds stay over the canvas.
    const SceneDraws bare = Draw(scene, pictures[scene - 1], 1920, 1080);
    ASSERT_EQ(bare.blits.size(), 2u);
    EXPECT_EQ(bare.blits[0].arg0 & DDBLT_COLORFILL, static_cast<DWORD>(DDBLT_COLORFILL));
    EXPECT_EQ(bare.blits[1].destRect.left, 240);
    EXPECT_EQ(bare.blits[1].destRect.right, 1680);
    float l, t, r, b;
    bare.draws[0].Bounds(&l, &t, &r, &b);
    EXPECT_FLOAT_EQ(l, 240);
    EXPECT_FLOAT_EQ(r, 1680);
  }
}

}  // namespace
