/*
 * Draws single frames of scene 1 with fixed events and times and checks the recorded device calls:
 * which layers appear, in what order, with which rectangles, textures and blend states. The tests
 * find a layer by its index in the draw list, counted from the front or the back, so a layer that
 * comes or goes shifts the others. Events are added before the frame that is to show them. Further
 * tests cover a clock that has run for a month, the clouds setting, the storm step and the exit
 * sequence.
 */
#include "tests/scenes/SceneFixture.h"

namespace {

using dm::ddraw::TraceCall;
using scenetest::ExpectRect;

const std::vector<std::string> kScene1Pictures = {
    "01_bg",          "01_bg_new",      "01_clouds", "01_clouds_bg", "01_grave", "01_oldtree", "01_monster01",
    "01_monster02_1", "01_monster02_2", "01_bulb",   "01_spark",     "bat",      "flash",      "witch"};

class Scene1Frame : public scenetest::SceneFrame {
 protected:
  void SetUp() override {
    StartApp(1, kScene1Pictures);
    // Put in by hand with a fixed count, since the draw indices in the tests below rely on 20
    // spark draws.
    app->sparkField = std::make_unique<CSparkField>(20, 3.0f, 0, 380, 1024, 500, 1.0f, 0.2f);
  }
};

TEST_F(Scene1Frame, LayersInOrderWithTheirRectanglesAndStates) {
  app->AddEvent(5, 10000, 0);  // the glider's appearance
  app->AddEvent(4, 1000, 0);   // the lightning flash
  Frame(0);                    // progress 0: both places are drawn anew
  // Copied by value, as the expected positions below are worked out from the places chosen in the
  // first frame.
  const Scene1State placed = app->scene1;
  Sleep(500);  // tick count ends in 500: the glider's mix is all second frame
  // 500 ms is 0.05 of the glider's 10000 and 0.5 of the flash's 1000, the two progress values used
  // below.
  Frame(500);

  auto draws = trace.Draws();
  // The sum follows the drawing order: clouds 0, sparks 1 to 20, mist 21, glider 22, grave 23,
  // bats 24 to 26, lurker 27, bulb 28, tree 29 and 200 raindrops from 30. A new layer shifts the
  // indices after it.
  ASSERT_EQ(draws.size(), 1u + 20 + 1 + 1 + 1 + 3 + 1 + 1 + 1 + 200);
  const TraceCall& clouds = *draws[0];
  const TraceCall& mist = *draws[21];
  const TraceCall& glider = *draws[22];
  const TraceCall& grave = *draws[23];
  const TraceCall& lurker = *draws[27];
  const TraceCall& bulb = *draws[28];
  const TraceCall& tree = *draws[29];

  // The background goes first, stretched over the screen.
  auto blits = trace.OfKind(dm::ddraw::TraceKind::Blt);
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0]->destRect.right, 1024);
  EXPECT_EQ(blits[0]->destRect.bottom, 768);

  // Guards the comparisons that follow: if a picture were not loaded, two null pointers would
  // compare equal and prove nothing.
  ASSERT_NE(Texture("01_clouds"), nullptr);
  ASSERT_NE(Texture("witch"), nullptr);
  ExpectRect(clouds, 0, 0, 1024, 512, "clouds");
  EXPECT_EQ(clouds.state.stages[0].texture, Texture("01_clouds"));
  EXPECT_EQ(clouds.state.stages[1].texture, Texture("01_clouds_bg"));
  EXPECT_EQ(clouds.state.stages[1].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(clouds.state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));

  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(draws[i]->state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(draws[i]->state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(draws[i]->state.stages[0].texture, Texture("01_spark"));
  }

  ExpectRect(mist, 0, 426, 1024, 595, "mist");
  EXPECT_FLOAT_EQ(mist.vertices[1].tu[0], 0.5f);
  EXPECT_EQ(mist.state.stages[1].texture, Texture("01_bg_new"));
  EXPECT_EQ(mist.state.stages[1].Get(D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));

  // Glider at progress 0.05 of its appearance.
  const float left = placed.gliderX - placed.gliderSpeed * 1.0f * placed.gliderDirection * 0.05f;
  ExpectRect(glider, std::min(left, left + 50), 356, std::max(left, left + 50), 456, "glider");
  EXPECT_EQ(glider.state.stages[1].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_BLENDFACTORALPHA));
  EXPECT_EQ(glider.state.Render(D3DRENDERSTATE_TEXTUREFACTOR), 255u << 24);
  EXPECT_EQ(glider.state.Render(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_FLOAT_EQ(glider.vertices[2].tu[0], placed.gliderDirection);

  ExpectRect(grave, 275, 440, 475, 640, "grave");
  EXPECT_EQ(grave.state.stages[0].Get(D3DTSS_ADDRESS), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(grave.state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));

  for (int i = 24; i < 27; ++i) {
    EXPECT_EQ(draws[i]->kind, dm::ddraw::TraceKind::DrawIndexedPrimitive);
    // No depth test, so a bat covers the layers drawn before it whatever its distance.
    EXPECT_EQ(draws[i]->state.Render(D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(draws[i]->state.stages[0].texture, Texture("bat"));
  }

  // Lurker half faded at progress 0.5.
  ExpectRect(lurker, static_cast<float>(placed.lurkerX), 256, static_cast<float>(placed.lurkerX) + 256, 768, "lurker");
  // 0.5 * 255 is 127.5, cut to 127 in the alpha byte.
  EXPECT_EQ(lurker.vertices[0].diffuse, 127u << 24);
  EXPECT_EQ(lurker.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));

  // A bulb 500 ms into its cycle is 2 units across.
  ExpectRect(bulb, app->scene1.bulbX - 1, app->scene1.bulbY - 1, app->scene1.bulbX + 1, app->scene1.bulbY + 1, "bulb");
  ExpectRect(tree, 274, 408, 1024, 758, "tree");
  EXPECT_EQ(tree.state.stages[0].texture, Texture("01_oldtree"));

  const TraceCall& drop = *draws[30];
  EXPECT_EQ(drop.vertexFormat, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
  EXPECT_EQ(drop.state.Render(D3DRENDERSTATE_ZWRITEENABLE), 0u);
  EXPECT_EQ(drop.vertices[0].diffuse, 0x40404040u);
  EXPECT_NEAR(drop.state.world._12, -std::sin(0.25f), 1e-6);  // rotated -0.25 about Z
}

// A change of a wrapped texture offset, in (-0.5, 0.5].
double Turned(double change) { return change - std::round(change); }

TEST_F(Scene1Frame, AMonthAt144FramesASecondStillMovesCloudsAndMist) {
  const double frame = 1000.0 / 144;
  // Thirty days are 2,592,000,000 ms, which at 0.00002 per ms makes an offset of 51840. Floats of
  // that size lie 1/256 apart, while a frame of 6.94 ms moves the texture by 0.00014, so an offset
  // left that large would stand still. It has to be wrapped before it becomes a float.
  app->sceneClock = 30 * 86'400'000.0;
  app->scene1.mistScroll = app->sceneClock * 0.00002;  // where an offset that only grows would stand
  float cloudU = 0, cloudV = 0, mist = 0;
  for (int i = 0; i < 3; ++i) {
    Frame(frame);
    auto draws = trace.Draws();
    ASSERT_GT(draws.size(), 21u);
    const TraceCall& clouds = *draws[0];
    const TraceCall& band = *draws[21];
    ASSERT_EQ(band.state.stages[1].texture, Texture("01_bg_new"));
    const float u = clouds.vertices[1].tu[0], v = clouds.vertices[1].tv[0], m = band.vertices[1].tv[0];
    for (float offset : {u, v, m}) EXPECT_LT(std::abs(offset), 1.0f);
    EXPECT_FLOAT_EQ(clouds.vertices[3].tu[0], u + 1);
    // The first frame has nothing to be compared with. Turned takes out the whole turn when an
    // offset wraps between two frames.
    if (i > 0) {
      EXPECT_NEAR(Turned(u - cloudU), frame * 0.00002, 1e-6) << "clouds drift";
      EXPECT_NEAR(Turned(v - cloudV), frame * -0.000002, 1e-7) << "clouds sink";
      EXPECT_NEAR(Turned(m - mist), frame * 0.00002, 1e-6) << "mist creeps";
    }
    cloudU = u, cloudV = v, mist = m;
  }
}

TEST_F(Scene1Frame, WithoutCloudsOnlyTheCloudLayerGoes) {
  app->clouds = 0;
  Frame(16);
  auto draws = trace.Draws();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0]->state.stages[0].texture, Texture("01_spark"));  // sparks come first now
  float l, t, r, b;
  // With the cloud draw gone the indices after it drop by one, so the mist is at 20.
  draws[20]->Bounds(&l, &t, &r, &b);
  EXPECT_NEAR(t, 426, 0.01);  // the mist is still there
}

TEST_F(Scene1Frame, StormStepShowsTheBoltAndBrightens) {
  app->AddEvent(3, 20000, 0);
  app->Update(1);
  Frame(49);  // 50 ms into the storm step
  auto draws = trace.Draws();
  const TraceCall& brighten = *draws.back();
  const TraceCall& bolt = *draws[draws.size() - 2];
  EXPECT_EQ(bolt.state.stages[0].texture, Texture("flash"));
  float l, t, r, b;
  bolt.Bounds(&l, &t, &r, &b);
  EXPECT_NEAR(r - l, 200, 0.01);
  EXPECT_NEAR(b, 200, 0.01);
  EXPECT_EQ(brighten.state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR));
  // 50 of 300 ms is 1/6, so c is (1 - 1/36) * 255 = 247.9, cut to 247. The square makes the light
  // fade slowly at first and faster towards the end.
  const DWORD c = static_cast<DWORD>((1 - (50.0 / 300) * (50.0 / 300)) * 255);
  EXPECT_EQ(brighten.vertices[0].diffuse & 0xFFFFFFu, (c << 16) | (c << 8) | c);
  ExpectRect(brighten, 0, 0, 1024, 768, "brightening");
}

TEST_F(Scene1Frame, ExitSequenceDrawsCreatureAndFade) {
  // Fixes the creature to the one drawn with the witch texture, which the last check looks for.
  app->exitVariant = 0;
  app->AddEvent(10, 500, 0);
  app->AddEvent(11, 2500, 0);
  app->Update(250);  // creature half way, fade at progress 0.1
  Frame(1250);       // fade at progress 0.6: the veil's last fade-in step
  auto draws = trace.Draws();
  const TraceCall& fade = *draws.back();
  EXPECT_EQ(fade.vertices[0].diffuse, 0xFEB00000u);
  // No texture: the veil is plain vertex colour.
  EXPECT_EQ(fade.state.stages[0].texture, nullptr);
  ExpectRect(fade, 0, 0, 1024, 768, "fade");
  const TraceCall& creature = *draws[draws.size() - 2];
  EXPECT_EQ(creature.state.stages[0].texture, Texture("witch"));
}

}  // namespace
