/*
 * Draws frames of scene 3 and checks them in two ways. Most tests set scene state and events,
 * draw, and compare the recorded draw calls with positions, colours and render states worked out
 * from the time or the event's progress. The occluder tests read the back buffer instead and
 * compare two frames, with and without particles, to see where the boiler's depth hides the fire.
 * In both, Update moves only the events, while Frame also moves currentTime and draws.
 */
#include <cmath>
#include <cstring>
#include <set>

#include "platform/d3dx/d3dx.h"
#include "tests/scenes/SceneFixture.h"
#include "tests/scenes/SceneLayers.h"

namespace {

using dm::ddraw::TraceCall;
using scenetest::DrawsWith;
using scenetest::ExpectRect;

const std::vector<std::string> kScene3Pictures = {"03_bg",
                                                  "03_clouds",
                                                  "03_clouds_bg",
                                                  "03_witch_head",
                                                  "03_eye",
                                                  "03_cell",
                                                  "03_fireplace",
                                                  "03_steam",
                                                  "03_pumpkin_light",
                                                  "03_pumpkin_a",
                                                  "03_pumpkin_flash",
                                                  "03_bg_light",
                                                  "03_fire",
                                                  "bat",
                                                  "flash",
                                                  "witch"};

constexpr DWORD kClamp = D3DTADDRESS_CLAMP, kWrap = D3DTADDRESS_WRAP;

class Scene3Frame : public scenetest::SceneFrame {
 protected:
  void SetUp() override {
    StartApp(3, kScene3Pictures);
    // A single triangle is enough for the trace tests, which look at the boiler's states and
    // matrix and not at its shape. The occluder tests load a real wall instead.
    LoadMeshText(scenetest::TriangleMesh(1.0f), &app->boilerMesh);
    // The fire texture must exist before it is handed to the particle system, so this follows
    // StartApp.
    app->particleSystem.SetDevice(app->device, Texture("03_fire"));
    ParticleEmitter emitter;
    // Same x and z as the place where the scene puts the boiler, but 1.3 lower, so the fire starts
    // beneath it.
    emitter.position = MakeVector(-2.2f, -1.5f, 10.0f);
    emitter.rate = 1000.0f;
    app->particleSystem.AddEmitter(emitter);
  }
  std::vector<const TraceCall*> With(const char* picture) const { return DrawsWith(trace, Texture(picture)); }
  void ExpectBoltBlend(DWORD source, DWORD destination);
};

void ExpectBlend(const TraceCall& draw, DWORD source, DWORD destination, const char* what) {
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_ALPHABLENDENABLE), 1u) << what;
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_SRCBLEND), source) << what;
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_DESTBLEND), destination) << what;
}

// The caller sets the rain first, since that decides which blend is in force when the bolt is
// drawn. The ASSERT leaves only this helper, not the calling test.
void Scene3Frame::ExpectBoltBlend(DWORD source, DWORD destination) {
  app->AddEvent(3, 20000, 0);
  app->Update(1);
  Frame(49);  // 50 ms into the storm step
  auto bolt = With("flash");
  ASSERT_EQ(bolt.size(), 1u);
  ExpectBlend(*bolt[0], source, destination, "bolt");
  EXPECT_EQ(bolt[0]->state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  float l, t, r, b;
  bolt[0]->Bounds(&l, &t, &r, &b);
  EXPECT_NEAR(r - l, 200, 0.01);
  EXPECT_NEAR(b, 200, 0.01);
}

// A corner turned by `angle` about (cx, cy).
void ExpectTurned(const dm::ddraw::TraceVertex& v, float x, float y, double angle, double cx, double cy,
                  const char* what) {
  // Plain rotation about the centre. Screen y points down, so a positive angle turns clockwise as
  // seen. The tolerance absorbs the difference between the double sums here and the float
  // vertices.
  EXPECT_NEAR(v.x, cx + (x - cx) * std::cos(angle) - (y - cy) * std::sin(angle), 1e-3) << what;
  EXPECT_NEAR(v.y, cy + (x - cx) * std::sin(angle) + (y - cy) * std::cos(angle), 1e-3) << what;
}

TEST_F(Scene3Frame, LayersInOrderWithTheirRectanglesColoursAndStates) {
  // Particles need time to be emitted. Without this frame there might be none to check behind the
  // boiler.
  Frame(100);  // the fire gets going
  app->AddEvent(9, 10000, 0);
  // The steps add up with the last frame: 8500 + 484 + 16 = 9000 of 10000 ms for the eyes, and 484
  // + 16 = 500 of 1000 ms for the lantern flash.
  app->Update(8500);
  app->AddEvent(4, 1000, 0);
  app->Update(484);
  // Both events are already running, so the frame keeps these values instead of picking others.
  app->scene3.eyeX1 = 277;
  app->scene3.eyeY1 = 569;
  app->scene3.eyeX2 = 290;
  app->scene3.eyeY2 = 570;
  app->scene3.flashLantern = 1;  // lantern 3
  Frame(16);                     // eyes at progress 0.9, lantern flash at 0.5
  const double t = app->currentTime;
  // 100 + 16: the two Update calls moved the events but not this clock, on which the swings and
  // scrolls below depend.
  ASSERT_EQ(t, 116);

  // The number of live particles is read after the frame, because it sets the layer list and the
  // index of everything drawn after the fire.
  const size_t particles = app->particleSystem.Particles().size();
  ASSERT_GT(particles, 0u);
  const std::vector<std::string> expected = {"mesh",
                                             "particle x" + std::to_string(particles),
                                             "03_clouds",
                                             "03_witch_head",
                                             "03_eye x2",
                                             "03_cell",
                                             "03_fireplace",
                                             "03_steam",
                                             "03_pumpkin_light x3",
                                             "mesh x3",
                                             "03_pumpkin_flash",
                                             "03_bg_light",
                                             "rain x200"};
  EXPECT_EQ(scenetest::Layers(trace, *app, kScene3Pictures), expected);
  auto draws = trace.Draws();
  ASSERT_EQ(draws.size(), 1 + particles + 1 + 1 + 2 + 1 + 1 + 1 + 3 + 3 + 1 + 1 + 200);

  // The boiler fills only the depth buffer, in its place behind the table.
  const TraceCall& boiler = *draws[0];
  // Zero times the new colour plus one times the old leaves each pixel as it was, while the depth
  // write below still takes effect.
  ExpectBlend(boiler, D3DBLEND_ZERO, D3DBLEND_ONE, "boiler");
  EXPECT_EQ(boiler.state.Render(D3DRENDERSTATE_ZENABLE), 1u);
  EXPECT_EQ(boiler.state.Render(D3DRENDERSTATE_ZWRITEENABLE), 1u);
  EXPECT_FLOAT_EQ(boiler.state.world._41, -2.2f);
  EXPECT_FLOAT_EQ(boiler.state.world._42, -0.2f);
  EXPECT_FLOAT_EQ(boiler.state.world._43, 10.0f);
  EXPECT_FLOAT_EQ(boiler.state.world._11, 1.0f);
  // ... and the world goes back to the application's identity right after.
  bool restored = false, boilerDrawn = false;
  // Walks the calls in order and accepts an identity world only after the boiler's indexed draw.
  // Reaching the first particle ends the search, because a reset after that would come too late
  // and the fire would be shifted by the boiler's offset.
  for (const TraceCall& call : trace.Calls()) {
    boilerDrawn = boilerDrawn || call.kind == dm::ddraw::TraceKind::DrawIndexedPrimitive;
    if (boilerDrawn && call.kind == dm::ddraw::TraceKind::SetTransform && call.arg0 == D3DTRANSFORMSTATE_WORLD &&
        call.matrix._41 == 0 && call.matrix._43 == 0 && call.matrix._11 == 1) {
      restored = true;
      break;
    }
    if (call.kind == dm::ddraw::TraceKind::DrawPrimitive) break;  // the first particle
  }
  EXPECT_TRUE(restored);

  // The fire: additive, tested against the boiler's depth, writing none.
  const TraceCall& particle = *draws[1];
  EXPECT_EQ(particle.state.stages[0].texture, Texture("03_fire"));
  ExpectBlend(particle, D3DBLEND_ONE, D3DBLEND_ONE, "particle");
  // Testing depth lets the boiler hide particles behind it. Not writing it keeps particles from
  // hiding one another, so their light adds up.
  EXPECT_EQ(particle.state.Render(D3DRENDERSTATE_ZENABLE), 1u);
  EXPECT_EQ(particle.state.Render(D3DRENDERSTATE_ZWRITEENABLE), 0u);

  // A cursor over the draws, moved on by each layer below. The blocks must therefore stay in
  // drawing order.
  size_t at = 1 + particles;
  const TraceCall& clouds = *draws[at++];
  ExpectRect(clouds, 0, 0, 1024, 512, "clouds");
  ExpectBlend(clouds, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "clouds");
  EXPECT_EQ(clouds.state.stages[1].texture, Texture("03_clouds_bg"));
  EXPECT_EQ(clouds.state.stages[1].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_FLOAT_EQ(clouds.vertices[1].tv[0], 0.33f);

  // The head swings about (564, 448).
  const TraceCall& head = *draws[at++];
  // At 116 ms this is about -0.0012 radians, which moves the corners by roughly a tenth of a
  // pixel. That is small but far above the tolerance of 0.001.
  const double headAngle = -0.25 * (std::sin(t * 0.0005) * std::sin(t * 0.005) * 0.15);
  // At an angle of zero a head that never swings would pass as well.
  ASSERT_NE(headAngle, 0.0);
  const float headCorners[4][2] = {{470, 469}, {470, 341}, {598, 469}, {598, 341}};
  for (int i = 0; i < 4; ++i)
    ExpectTurned(head.vertices[i], headCorners[i][0], headCorners[i][1], headAngle, 564, 448, "head");
  EXPECT_EQ(head.state.stages[0].Get(D3DTSS_ADDRESS), kClamp);
  EXPECT_EQ(head.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(head.state.stages[1].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  ExpectBlend(head, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "head");

  // Eyes at progress 0.9: half lit.
  const TraceCall& eye1 = *draws[at++];
  const TraceCall& eye2 = *draws[at++];
  // Each eye is 40 by 30 around its stored centre: 277 ± 20 and 569 ± 15.
  ExpectRect(eye1, 257, 554, 297, 584, "first eye");
  ExpectRect(eye2, 270, 555, 310, 585, "second eye");
  // The glimmer peaks at 127, half of full alpha, at progress 0.9.
  EXPECT_EQ(eye1.vertices[0].diffuse, 127u << 24);
  EXPECT_EQ(eye2.vertices[3].diffuse, 127u << 24);
  EXPECT_EQ(eye1.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(eye1.state.stages[0].Get(D3DTSS_ADDRESS), kClamp);

  // The cell hangs mirrored from the middle of its top edge.
  const TraceCall& cell = *draws[at++];
  // About -0.051 radians at 116 ms, so the cell swings much further than the head in this frame.
  const double cellAngle = -0.15 * std::sin(t * 0.003);
  const float cellCorners[4][2] = {{281, 342}, {281, 246}, {345, 342}, {345, 246}};
  for (int i = 0; i < 4; ++i)
    ExpectTurned(cell.vertices[i], cellCorners[i][0], cellCorners[i][1], cellAngle, 306, 246, "cell");
  // The texture runs from 0 to -1 across the cell, which mirrors it and needs the Wrap addressing
  // checked below.
  EXPECT_FLOAT_EQ(cell.vertices[2].tu[0], -1.0f);
  EXPECT_FLOAT_EQ(cell.vertices[0].tu[0], 0.0f);
  EXPECT_EQ(cell.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);

  const TraceCall& fireplace = *draws[at++];
  ExpectRect(fireplace, 337, 512, 492, 576, "fireplace");
  EXPECT_EQ(fireplace.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);
  ExpectBlend(fireplace, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "fireplace");

  // Steam: half transparent at its foot, clear at the top, scrolled by 116 ms.
  const TraceCall& steam = *draws[at++];
  ExpectRect(steam, 376, 390, 459, 472, "steam");
  EXPECT_EQ(steam.vertices[0].diffuse, 0x80FFFFFFu);
  EXPECT_EQ(steam.vertices[2].diffuse, 0x80FFFFFFu);
  EXPECT_EQ(steam.vertices[1].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(steam.vertices[3].diffuse, 0x00FFFFFFu);
  // 116 ms × 0.0005 = 0.058. The bottom edge lies one whole texture height further on.
  EXPECT_NEAR(steam.vertices[1].tv[0], 0.058, 1e-6);
  EXPECT_NEAR(steam.vertices[0].tv[0], 1.058, 1e-6);
  EXPECT_FLOAT_EQ(steam.vertices[2].tu[0], 1.0f);
  // The colour comes from the white vertices alone, so the steam picture contributes only its
  // alpha, multiplied by the vertex fade.
  EXPECT_EQ(steam.state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(steam.state.stages[0].Get(D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(steam.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));

  // The lantern lights, with their skewed corners as given.
  const float lights[3][4][2] = {{{158, 617}, {158, 554}, {221, 617}, {221, 554}},
                                 {{835, 546}, {835, 499}, {884, 544}, {884, 497}},
                                 {{758, 347}, {758, 300}, {807, 345}, {807, 298}}};
  // The offset builds up over the frames, so it is read after drawing: 116 ms × 0.00025 = 0.029.
  const float scroll = app->scene3.lanternScroll;
  EXPECT_NEAR(scroll, 0.029, 1e-6);
  for (int l = 0; l < 3; ++l) {
    // The corners are compared one by one because the last two lights are not upright rectangles:
    // their right side sits 2 pixels higher than their left.
    const TraceCall& light = *draws[at++];
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(light.vertices[i].x, lights[l][i][0]) << l;
      EXPECT_FLOAT_EQ(light.vertices[i].y, lights[l][i][1]) << l;
    }
    EXPECT_FLOAT_EQ(light.vertices[1].tv[0], scroll);
    // The light shows a quarter of its texture and scrolls, while the second texture is laid once
    // over the whole quad and stays still. Alpha is taken from that second texture alone, so the
    // light moves inside a fixed outline.
    EXPECT_FLOAT_EQ(light.vertices[0].tv[0], scroll + 0.25f);
    EXPECT_FLOAT_EQ(light.vertices[2].tu[0], 0.25f);
    EXPECT_FLOAT_EQ(light.vertices[2].tu[1], 1.0f);
    EXPECT_FLOAT_EQ(light.vertices[0].tv[1], 1.0f);
    EXPECT_EQ(light.state.stages[1].texture, Texture("03_pumpkin_a"));
    EXPECT_EQ(light.state.stages[1].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(light.state.stages[1].Get(D3DTSS_ALPHAARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(light.state.stages[1].Get(D3DTSS_ADDRESS), kWrap);
    ExpectBlend(light, D3DBLEND_SRCALPHA, D3DBLEND_ONE, "lantern light");
  }

  // Bats: stage 1 off again, blend Alpha, Wrap left by the lanterns.
  for (int i = 0; i < 3; ++i) {
    const TraceCall& bat = *draws[at++];
    // With stage 1 still on, the lanterns' outline texture would cut into the bats.
    EXPECT_EQ(bat.state.stages[1].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(bat.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);
    EXPECT_EQ(bat.state.Render(D3DRENDERSTATE_ZENABLE), 0u);
    ExpectBlend(bat, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "bat");
  }

  // Lantern 3 flashes, half faded.
  const TraceCall& flash = *draws[at++];
  // Flash index 1 belongs to the third light above and index 2 to the second, so the two orders
  // must not be mixed up.
  ExpectRect(flash, 757, 300, 806, 346, "lantern flash");
  EXPECT_EQ(flash.vertices[0].diffuse, 127u << 24);
  EXPECT_EQ(flash.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(flash.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);

  // The fire's glow, added over the room.
  const TraceCall& glow = *draws[at++];
  // The glow jitters on a small circle around (205, 222) whose signed radius runs between -3 and
  // 1. At 116 ms j is about -1.66, which puts the corner near (204.67, 220.37).
  const double j = 2 * std::sin(t * 0.03) - 1, a = t * 0.0017;
  const float ox = static_cast<float>(std::sin(a) * j + 205), oy = static_cast<float>(std::cos(a) * j + 222);
  ExpectRect(glow, ox, oy, ox + 567, oy + 421, "glow");
  ExpectBlend(glow, D3DBLEND_ONE, D3DBLEND_ONE, "glow");
  EXPECT_EQ(glow.state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(glow.state.stages[0].Get(D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
}

// Both angles are products of sines of the time, so at zero they vanish and the corners must match
// the unturned ones without the tolerance used for the swing.
TEST_F(Scene3Frame, AtTimeZeroHeadAndCellHangStraight) {
  app->currentTime = 0;
  Frame(0);
  auto head = With("03_witch_head");
  auto cell = With("03_cell");
  ASSERT_EQ(head.size(), 1u);
  ASSERT_EQ(cell.size(), 1u);
  const float headCorners[4][2] = {{470, 469}, {470, 341}, {598, 469}, {598, 341}};
  const float cellCorners[4][2] = {{281, 342}, {281, 246}, {345, 342}, {345, 246}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(head[0]->vertices[i].x, headCorners[i][0]);
    EXPECT_FLOAT_EQ(head[0]->vertices[i].y, headCorners[i][1]);
    EXPECT_FLOAT_EQ(cell[0]->vertices[i].x, cellCorners[i][0]);
    EXPECT_FLOAT_EQ(cell[0]->vertices[i].y, cellCorners[i][1]);
  }
}

TEST_F(Scene3Frame, EyesGlimmerInTheLastTwoSecondsAtAPlaceKeptThroughTheBlink) {
  app->AddEvent(9, 10000, 0);
  // Before the blink the pair is picked anew every frame, among the four places.
  std::set<int> places;
  for (int i = 0; i < 40; ++i) {
    Frame(0);
    // The first eye's x differs between the four places, so it is enough to tell them apart.
    places.insert(app->scene3.eyeX1);
    EXPECT_TRUE(With("03_eye").empty());
  }
  EXPECT_EQ(places, (std::set<int>{102, 277, 506, 401}));

  const struct {
    double progress;
    bool drawn;
    DWORD alpha;
  } cases[] = {{0.8, false, 0}, {0.85, true, 63}, {0.9, true, 127}, {0.95, true, 63}, {0.99, true, 12}};
  Scene3State picked{};
  for (const auto& c : cases) {
    // Moves the event on to the wanted progress, so the progress values must rise from row to row.
    app->Update(10000 * c.progress - app->GetElapsed(9));
    Frame(0);
    auto eyes = With("03_eye");
    if (!c.drawn) {
      EXPECT_TRUE(eyes.empty()) << c.progress;
      picked = app->scene3;  // the last pick before the blink
      continue;
    }
    ASSERT_EQ(eyes.size(), 2u) << c.progress;
    EXPECT_EQ(eyes[0]->vertices[0].diffuse, c.alpha << 24) << c.progress;
    EXPECT_EQ(eyes[1]->vertices[0].diffuse, c.alpha << 24) << c.progress;
    ExpectRect(*eyes[0], picked.eyeX1 - 20.0f, picked.eyeY1 - 15.0f, picked.eyeX1 + 20.0f, picked.eyeY1 + 15.0f,
               "first eye");
    ExpectRect(*eyes[1], picked.eyeX2 - 20.0f, picked.eyeY2 - 15.0f, picked.eyeX2 + 20.0f, picked.eyeY2 + 15.0f,
               "second eye");
  }
}

TEST_F(Scene3Frame, LanternFlashOnTheChosenLantern) {
  const struct {
    int lantern;
    float left, top, right, bottom;
  } cases[] = {{0, 158, 554, 221, 617}, {1, 757, 300, 806, 346}, {2, 834, 500, 883, 546}};
  for (const auto& c : cases) {
    app->AddEvent(4, 1000, 0);
    app->Update(500);
    // Set after the event has started and before the frame, which then leaves the choice alone.
    app->scene3.flashLantern = c.lantern;
    Frame(0);
    auto flash = With("03_pumpkin_flash");
    ASSERT_EQ(flash.size(), 1u) << c.lantern;
    ExpectRect(*flash[0], c.left, c.top, c.right, c.bottom, "flash");
    EXPECT_EQ(flash[0]->vertices[0].diffuse, 127u << 24);
    // Takes the event past its end, so the next case starts a fresh flash and not a second one on
    // top.
    app->Update(1000);
  }
  // Between flashes the lantern is chosen anew every frame.
  std::set<int> chosen;
  for (int i = 0; i < 30; ++i) {
    Frame(0);
    EXPECT_TRUE(With("03_pumpkin_flash").empty());
    chosen.insert(app->scene3.flashLantern);
  }
  EXPECT_EQ(chosen, (std::set<int>{0, 1, 2}));
}

// The bolt takes whatever blend the frame left: the glow's Add without rain,
// the rain's Alpha with it.
TEST_F(Scene3Frame, BoltIsAdditiveWithoutRain) {
  // Without rain the glow is the last layer before the bolt, and its One and One blend stays in
  // force.
  app->rain = 0;
  ExpectBoltBlend(D3DBLEND_ONE, D3DBLEND_ONE);
}

TEST_F(Scene3Frame, BoltIsAlphaBlendedWithRain) {
  // The drops are drawn after the glow and set their own blend, which the bolt then inherits.
  app->rain = 1;
  ExpectBoltBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
}

TEST_F(Scene3Frame, ScrollsMoveEveryFrameWithinTheirFirstTurn) {
  // Steam rises a texture height every 2 s, the lantern light every 4 s. Whole
  // turns come off (the same picture under Wrap), so the offsets keep their
  // precision and move in every frame of a run of any length.
  app->scene3.steamScroll = 0.999f;
  app->scene3.lanternScroll = 0.9995f;
  // The steps build on one another. The last is a day and one second: the day makes 43200 whole
  // turns of steam and 21600 of lantern light, which vanish, and the second adds 0.5 and 0.25. A
  // float near 43200 could only move in steps of about 0.004, more than the 0.0035 of one frame at
  // 144 per second.
  struct Step {
    double ms;
    double steam, lantern;  // expected offsets after the frame
  } const steps[] = {
      {1000.0 / 144, 0.999 + 0.0005 * 1000 / 144 - 1, 0.9995 + 0.00025 * 1000 / 144 - 1},
      {1000.0 / 144, 0.999 + 0.001 * 1000 / 144 - 1, 0.9995 + 0.0005 * 1000 / 144 - 1},
      {86'400'000.0 + 1000, 0.999 + 0.001 * 1000 / 144 - 1 + 0.5, 0.9995 + 0.0005 * 1000 / 144 - 1 + 0.25},
  };
  for (const Step& step : steps) {
    Frame(step.ms);
    auto steam = With("03_steam");
    auto lanterns = With("03_pumpkin_light");
    ASSERT_EQ(steam.size(), 1u);
    ASSERT_EQ(lanterns.size(), 3u);
    EXPECT_NEAR(steam[0]->vertices[1].tv[0], step.steam, 1e-6) << step.ms;  // top
    EXPECT_NEAR(steam[0]->vertices[0].tv[0], step.steam + 1, 1e-6);         // bottom
    for (const TraceCall* lantern : lanterns) {
      EXPECT_NEAR(lantern->vertices[1].tv[0], step.lantern, 1e-6) << step.ms;
      EXPECT_NEAR(lantern->vertices[0].tv[0], step.lantern + 0.25, 1e-6);
    }
  }
}

// The fire behind the boiler, in pixels: every picture but the background and
// the fire is transparent black, so a frame shows the particles on black and
// nothing else. The same frame is drawn with and without the live particles.
class Scene3Occluder : public Scene3Frame {
 protected:
  // Does not call the base SetUp, because the pictures here are made by hand and StartApp must not
  // load the usual ones.
  void SetUp() override {
    StartApp(3, {});
    app->rain = 0;  // drops and bats would draw different random pictures in the two frames
    app->clouds = 0;
    // A flock of zero bats, so nothing random is drawn from it.
    app->batFlock = std::make_unique<CBatFlock>(0, MakeVector(0, 0, 0));
    for (const std::string& name : kScene3Pictures) {
      const bool background = name == "03_bg";
      // Zero in both colour and alpha disappears under either kind of blending: added it
      // contributes nothing, and blended by alpha it leaves the old pixel. Only the white fire can
      // then change the black background.
      std::vector<BYTE> dds = scenetest::MakeDds(8, 8, background ? 0xFF000000u : name == "03_fire" ? 0xFFFFFFFFu : 0u);
      app->textures.LoadTextureFromResource(name.c_str(), dds.data(), static_cast<DWORD>(dds.size()), REQ_LARGEST_ALPHA,
                                            0, background ? TEX_PLAIN : 0);
    }
    // A wall 2 wide and 1.2 high, one unit in front of the rising fire.
    const std::string wall =
        "xof 0303txt 0032\nMesh boiler {\n 4;\n -1.0;-0.6;-1.0;,\n -1.0;0.6;-1.0;,\n 1.0;-0.6;-1.0;,\n "
        "1.0;0.6;-1.0;;\n 2;\n 3;0,1,2;,\n 3;2,1,3;;\n}\n";
    // With the boiler's offset of (-2.2, -0.2, 10) the wall covers x from -3.2 to -1.2 and y from
    // -0.8 to 0.4 at z 9. The fire starts at z 10, below the wall's lower edge.
    LoadMeshText(wall, &app->boilerMesh);
    app->particleSystem.SetDevice(app->device, Texture("03_fire"));
    ParticleEmitter emitter;
    emitter.position = MakeVector(-2.2f, -1.5f, 10.0f);
    emitter.rate = 1000.0f;
    app->particleSystem.AddEmitter(emitter);
  }
  // Copies the picture row by row, as the pitch is in bytes and may exceed the visible width. It
  // assumes 32-bit pixels. A failed lock gives an empty vector, which the size check in
  // CountChanges catches.
  std::vector<std::uint32_t> BackBuffer() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    std::vector<std::uint32_t> pixels;
    if (FAILED(app->backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return pixels;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch);
      pixels.insert(pixels.end(), row, row + desc.dwWidth);
    }
    app->backBuffer->Unlock(nullptr);
    return pixels;
  }
  // The pixel where a world point is seen.
  POINT Seen(float x, float y, float z) const {
    D3DMATRIX both;
    // Points count as row vectors, so the view comes first in the product. Dividing by cw gives -1
    // to 1 across the screen; 0 lands at half the width. The y axis is flipped because pixel rows
    // count downwards.
    D3DXMatrixMultiply(&both, &app->view, &app->projection);
    const float cx = x * both._11 + y * both._21 + z * both._31 + both._41;
    const float cy = x * both._12 + y * both._22 + z * both._32 + both._42;
    const float cw = x * both._14 + y * both._24 + z * both._34 + both._44;
    return {static_cast<LONG>((cx / cw + 1) * 0.5f * app->width),
            static_cast<LONG>((1 - cy / cw) * 0.5f * app->height)};
  }
  // Pixels in the wall's picture, and pixels of the fire below it, that differ
  // between a frame with the particles and the same frame without them.
  void CountChanges(int* behind, int* below) {
    for (int i = 0; i < 20; ++i) Frame(25);  // half a second of fire
    // Both compared frames advance no time, so everything but the fire is drawn in the same state.
    Frame(0);
    const std::vector<std::uint32_t> withFire = BackBuffer();
    // Removing the live particles is the only change between the two pictures.
    app->particleSystem.Particles().clear();
    Frame(0);
    const std::vector<std::uint32_t> without = BackBuffer();
    // The sizes must match before any pixel is indexed. A failure here returns with both counts
    // still at the caller's zero.
    ASSERT_EQ(withFire.size(), static_cast<size_t>(app->width * app->height));
    ASSERT_EQ(without.size(), withFire.size());
    *behind = *below = 0;
    // Pixels lie row after row, so the index is y times the width plus x. The point must be on the
    // screen.
    auto differs = [&](POINT p) { return withFire[p.y * app->width + p.x] != without[p.y * app->width + p.x]; };
    // The first grid stays just inside the wall's edges in its own plane at z 9, the second lies
    // below it in the plane of the fire. The result counts sample points, and neighbouring ones
    // may fall on the same pixel.
    for (float x = -3.1f; x <= -1.3f; x += 0.05f) {
      for (float y = -0.75f; y <= 0.35f; y += 0.05f) *behind += differs(Seen(x, y, 9.0f));
      for (float y = -1.5f; y <= -0.9f; y += 0.05f) *below += differs(Seen(x, y, 10.0f));
    }
  }
};

TEST_F(Scene3Occluder, BoilerHidesTheFireBehindItAndLeavesThePictureAlone) {
  int behind = 0, below = 0;
  CountChanges(&behind, &below);
  EXPECT_EQ(behind, 0);
  // Shows that the fire really was burning, without which the zero above would prove nothing.
  EXPECT_GT(below, 50);
  // The wall itself painted nothing: the picture is black where it stands.
  const std::vector<std::uint32_t> picture = BackBuffer();
  const POINT middle = Seen(-2.2f, -0.2f, 9.0f);
  // The back buffer now holds the frame without particles. The mask drops the top byte, so only
  // the colour is compared.
  EXPECT_EQ(picture[middle.y * app->width + middle.x] & 0xFFFFFFu, 0u);
}

TEST_F(Scene3Occluder, WithoutTheBoilerTheFireShowsThere) {
  // The counterpart to the test above: with the mesh gone, the same sample points must change, so
  // it is the boiler that hides the fire there.
  app->boilerMesh.reset();
  int behind = 0, below = 0;
  CountChanges(&behind, &below);
  EXPECT_GT(behind, 50);
  EXPECT_GT(below, 50);
}

}  // namespace
