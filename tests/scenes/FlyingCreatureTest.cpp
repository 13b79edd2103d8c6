// The creature thrown at the viewer in the exit sequence: its growth, its
// alpha, its size once event 10 has fired, and variant 4's swarm (its own
// camera, pose and motion) with the big bat's tilt and shift. The display is
// 1024 x 768, so a layout unit is one pixel.
#include "tests/scenes/SceneFixture.h"

namespace {

using dm::ddraw::TraceCall;
using dm::ddraw::TraceKind;
using scenetest::ExpectRect;

class FlyingCreature : public scenetest::SceneFrame {
 protected:
  void SetUp() override { StartApp(1, {"01_bg", "bat", "bat_full", "witch", "skull", "vampire", "mask"}); }
  // The creature of `variant` drawn alone, `ms` into event 10's 500 (past it:
  // fired), in a frame of `elapsedMs`.
  void Draw(int variant, double ms, double elapsedMs = 16) {
    app->exitVariant = variant;
    app->AddEvent(10, 500, 0);
    app->Update(ms);
    app->elapsedTime = elapsedMs;
    trace.Clear();
    dm::ddraw::ScopedTrace on(trace);
    ASSERT_EQ(app->device->BeginScene(), 0);
    EXPECT_EQ(app->DrawFlyingCreature(), 0);
    ASSERT_EQ(app->device->EndScene(), 0);
  }
  const TraceCall& Picture() const { return *trace.OfKind(TraceKind::DrawPrimitive).back(); }
};

TEST_F(FlyingCreature, SwellsFromTheCentreAndFadesIn) {
  struct Case {
    int variant;
    double ms;
    const char* texture;
    float halfSize;  // (1 - (1 - h)^2) x 384
    DWORD alpha;
  } const cases[] = {
      {0, 100, "witch", 138.24f, 51},      // h 0.2: 0.36 x 384, 0.2 x 255
      {2, 250, "vampire", 288.0f, 127},    // h 0.5: 127.5 truncated
      {3, 450, "mask", 380.16f, 229},      // h 0.9: 229.5 truncated
      {1, 501, "skull", 384.0f, 255},      // event 10 fired: h 1, full size and opaque
      {4, 100, "bat_full", 138.24f, 63},   // h 0.2: 0.2 x 1.25 x 255 = 63.75
      {4, 450, "bat_full", 380.16f, 127},  // h 0.9: (1 - 0.9) x 5 x 255 = 127.5 less a rounding
      {4, 501, "bat_full", 384.0f, 0},     // gone at h 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + " at " + std::to_string(c.ms));
    Draw(c.variant, c.ms);
    const TraceCall& picture = Picture();
    EXPECT_EQ(picture.state.stages[0].texture, Texture(c.texture));
    EXPECT_EQ(picture.vertexFormat, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(picture.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(picture.state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    for (const auto& v : picture.vertices) EXPECT_EQ(v.diffuse, c.alpha << 24);
    if (c.variant < 4)
      ExpectRect(picture, 512 - c.halfSize, 384 - c.halfSize, 512 + c.halfSize, 384 + c.halfSize, "square");
    TearDown();
    SetUp();
  }
}

TEST_F(FlyingCreature, TheBigBatTiltsAndSlidesRightAsItSwells) {
  // Turned by -0.785375 h about (512, 384) and pushed right by 150 h.
  struct Case {
    double ms;
    float corners[4][2];  // left-bottom, left-top, right-bottom, right-top
  } const cases[] = {
      // h 1: the 768 square stands on a corner 384 x sqrt 2 below the pivot, 150 to the right.
      {501, {{661.987f, 927.058f}, {118.942f, 383.987f}, {1205.058f, 384.013f}, {662.013f, -159.058f}}},
      // h 0.5: half size 288, turned by 0.3926875, pushed by 75.
      {250, {{431.131f, 760.288f}, {210.712f, 228.131f}, {963.288f, 539.869f}, {742.869f, 7.712f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    Draw(4, c.ms);
    const TraceCall& picture = Picture();
    ASSERT_EQ(picture.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(picture.vertices[i].x, c.corners[i][0], 2e-3) << i;
      EXPECT_NEAR(picture.vertices[i].y, c.corners[i][1], 2e-3) << i;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(FlyingCreature, TheSwarmRushesAtItsOwnCamera) {
  for (int i = 0; i < 20; ++i) app->flyerPositions[i] = MakeVector(0.01f * i, -0.01f * i, 1.0f + 0.25f * i);
  Draw(4, 100, 100);  // ten units a second: one unit closer
  auto bats = trace.OfKind(TraceKind::DrawIndexedPrimitive);
  ASSERT_EQ(bats.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const D3DMATRIX& world = bats[i]->state.world;
    // Turned by 1.57075 about Y, then tilted by 1.0471667 about X.
    const float pose[3][3] = {
        {4.6327e-5f, 0.866010f, -0.500027f}, {0.0f, 0.500027f, 0.866010f}, {1.0f, -4.0119e-5f, 2.3165e-5f}};
    const float rows[3][3] = {
        {world._11, world._12, world._13}, {world._21, world._22, world._23}, {world._31, world._32, world._33}};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(rows[r][k], pose[r][k], 2e-6) << r << k;
    EXPECT_FLOAT_EQ(world._41, 0.01f * i);
    EXPECT_FLOAT_EQ(world._42, -0.01f * i);
    EXPECT_FLOAT_EQ(world._43, static_cast<float>((1.0f + 0.25f * i) - 100 * 0.01));
    EXPECT_EQ(app->flyerPositions[i].z, world._43);
    EXPECT_EQ(bats[i]->state.stages[0].texture, Texture("bat"));
    EXPECT_EQ(bats[i]->state.Render(D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(bats[i]->state.Render(D3DRENDERSTATE_ZWRITEENABLE), 0u);
    // The camera at the origin looking along +Z: the identity view; the
    // scene's field of view (pi / 4 on 4:3) with the near plane at 0.01.
    const D3DMATRIX& view = bats[i]->state.view;
    const D3DMATRIX& projection = bats[i]->state.projection;
    EXPECT_EQ(view._11, 1.0f);
    EXPECT_EQ(view._22, 1.0f);
    EXPECT_EQ(view._33, 1.0f);
    EXPECT_EQ(view._43, 0.0f);
    EXPECT_NEAR(projection._11, 1.810661f, 1e-5);
    EXPECT_NEAR(projection._22, 2.414214f, 1e-5);
    EXPECT_NEAR(projection._33, 1.00001f, 1e-6);
    EXPECT_NEAR(projection._43, -0.0100001f, 1e-7);
    EXPECT_EQ(projection._34, 1.0f);
  }
  // The depth switches come back on for the picture.
  EXPECT_EQ(Picture().state.Render(D3DRENDERSTATE_ZENABLE), 1u);
  EXPECT_EQ(Picture().state.Render(D3DRENDERSTATE_ZWRITEENABLE), 1u);
}

TEST_F(FlyingCreature, AStillFrameLeavesTheSwarmWhereItIs) {
  for (int i = 0; i < 20; ++i) app->flyerPositions[i] = MakeVector(0, 0, 2.0f + i);
  Draw(4, 100, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(app->flyerPositions[i].z, 2.0f + i);
  // Other creatures leave it alone, however long the frame.
  TearDown();
  SetUp();
  for (int i = 0; i < 20; ++i) app->flyerPositions[i] = MakeVector(0, 0, 2.0f + i);
  Draw(0, 100, 100);
  EXPECT_EQ(trace.OfKind(TraceKind::DrawIndexedPrimitive).size(), 0u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(app->flyerPositions[i].z, 2.0f + i);
}

}  // namespace
