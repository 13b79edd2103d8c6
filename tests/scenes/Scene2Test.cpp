/*
 * Draws frames of scene 2 through the shared fixture and checks the draw calls they record. A test
 * puts fixed values into the scene's state, starts timed events by number, moves time on, and then
 * picks draws out of the trace by index or by picture. The trace holds just the last frame, so
 * draws are looked up again after each Frame. Several layers depend on how far an event has run,
 * so state and events must be set before the frame that shows them.
 */
#include <set>

#include "tests/scenes/SceneFixture.h"
#include "tests/scenes/SceneLayers.h"

namespace {

using dm::ddraw::TraceCall;
using scenetest::DrawsWith;
using scenetest::ExpectRect;

const std::vector<std::string> kScene2Pictures = {
    "02_bg",      "02_clouds",    "02_clouds_bg", "02_spark", "02_monster02_1", "02_monster02_2",
    "02_grave01", "02_grave02",   "02_grave03",   "02_crypt", "02_window01",    "02_window02",
    "02_pumpkin", "02_phantom01", "02_phantom02", "bat",      "flash",          "witch"};

constexpr DWORD kClamp = D3DTADDRESS_CLAMP, kWrap = D3DTADDRESS_WRAP;

class Scene2Frame : public scenetest::SceneFrame {
 protected:
  void SetUp() override {
    StartApp(2, kScene2Pictures);
    // The 40 given here is the number of spark draws the layer test expects, and it shifts the
    // index of each later draw.
    app->sparkField = std::make_unique<CSparkField>(40, 3.0f, 0, 357, 1024, 550, 1.0f, 0.2f);
  }
  std::vector<const TraceCall*> With(const char* picture) const { return DrawsWith(trace, Texture(picture)); }
  // The second window's colour in the frame just drawn, or 0 with `drawn` false.
  bool Window2(D3DCOLOR* colour) const {
    // The first vertex can stand for the whole quad, because the layer test checks that all its
    // vertices share one colour. When nothing was drawn, the caller's colour is left untouched.
    auto w = With("02_window02");
    if (w.empty()) return false;
    *colour = w[0]->vertices[0].diffuse;
    return true;
  }
};

void ExpectBlend(const TraceCall& draw, DWORD source, DWORD destination, const char* what) {
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_ALPHABLENDENABLE), 1u) << what;
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_SRCBLEND), source) << what;
  EXPECT_EQ(draw.state.Render(D3DRENDERSTATE_DESTBLEND), destination) << what;
}

// One frame of 1000 ms brings all four events to a chosen point: 1000 of 2000 is half way for the
// glider and the phantom, 1000 of 4000 is inside the first half, and 1750 - 1000 leaves 750 for
// the second window.
TEST_F(Scene2Frame, LayersInOrderWithTheirRectanglesColoursAndStates) {
  // While their events run, the glider and the phantom keep the values set here. Without a running
  // event the frame would pick new ones and the rectangles below could not be predicted.
  app->scene2.gliderX = 300;
  app->scene2.gliderSpeed = 100;
  app->scene2.gliderDirection = -1;
  app->scene2.phantomX = 500;
  app->scene2.phantomDirection = -1;
  app->scene2.phantomKind = 1;
  app->AddEvent(5, 2000, 0);  // glider half way
  app->AddEvent(7, 4000, 0);  // first window in its first half
  app->AddEvent(8, 1750, 0);  // second window 750 ms before its end
  app->AddEvent(4, 2000, 0);  // phantom half way
  // Sleep moves the tick count but not currentTime, which is still 1000 when the pumpkin is
  // checked below.
  Sleep(500);                 // tick count ends in 500: the glider shows its second picture
  Frame(1000);

  const std::vector<std::string> expected = {
      "02_clouds",   "02_spark x40", "02_monster02_1", "02_grave03", "02_crypt",     "02_grave01", "02_grave02",
      "02_window01", "02_window02",  "02_pumpkin",     "mesh x3",    "02_phantom02", "rain x200"};
  EXPECT_EQ(scenetest::Layers(trace, *app, kScene2Pictures), expected);

  auto draws = trace.Draws();
  // The terms follow the drawing order: clouds, sparks, glider, four graves and crypt, first
  // window, second window, pumpkin, bats, phantom, rain. This must be an ASSERT, because the fixed
  // indexes below rely on the count.
  ASSERT_EQ(draws.size(), 1u + 40 + 1 + 4 + 1 + 1 + 1 + 3 + 1 + 200);
  const TraceCall& clouds = *draws[0];
  ExpectRect(clouds, 0, 0, 1024, 512, "clouds");
  // Vertices run bottom left, top left, bottom right, top right, so the clouds span exactly one
  // texture height, from 0.33 at the top to 1.33 at the bottom.
  EXPECT_FLOAT_EQ(clouds.vertices[1].tv[0], 0.33f);
  EXPECT_FLOAT_EQ(clouds.vertices[0].tv[0], 1.33f);
  EXPECT_EQ(clouds.state.stages[1].texture, Texture("02_clouds_bg"));

  for (int i = 1; i <= 40; ++i) {
    ExpectBlend(*draws[i], D3DBLEND_ONE, D3DBLEND_ONE, "spark");
    EXPECT_EQ(draws[i]->state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(draws[i]->state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  }

  // Mirrored glider, moving right: 300 + 100 × 0.5.
  const TraceCall& glider = *draws[41];
  ExpectRect(glider, 350, 300, 425, 456, "glider");
  // A right edge at -1 instead of 1 mirrors the picture. That works only with Wrap addressing,
  // checked below, since Clamp would smear the edge column over the whole quad.
  EXPECT_FLOAT_EQ(glider.vertices[2].tu[0], -1.0f);
  EXPECT_FLOAT_EQ(glider.vertices[2].tu[1], -1.0f);
  EXPECT_EQ(glider.state.stages[1].texture, Texture("02_monster02_2"));
  EXPECT_EQ(glider.state.stages[1].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_BLENDFACTORALPHA));
  EXPECT_EQ(glider.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);
  EXPECT_EQ(glider.state.stages[1].Get(D3DTSS_ADDRESS), kWrap);
  // A factor alpha of 255 gives the blend in stage 1 entirely to one of its two inputs, so no
  // mixture of the two pictures is seen.
  EXPECT_EQ(glider.state.Render(D3DRENDERSTATE_TEXTUREFACTOR), 255u << 24);
  ExpectBlend(glider, D3DBLEND_ONE, D3DBLEND_ONE, "glider");

  struct Piece {
    const char* name;
    float left, top, right, bottom;
  };
  const Piece pieces[] = {{"02_grave03", 43, 340, 563, 610},
                          {"02_crypt", 694, 200, 1024, 712},
                          {"02_grave01", 768, 512, 1024, 768},
                          {"02_grave02", 0, 468, 512, 768},
                          {"02_window01", 366, 170, 430, 234}};
  for (int i = 0; i < 5; ++i) {
    // Index 42 follows the glider at 41, so the table must stay in drawing order.
    const TraceCall& d = *draws[42 + i];
    ExpectRect(d, pieces[i].left, pieces[i].top, pieces[i].right, pieces[i].bottom, pieces[i].name);
    // These vertices carry no diffuse colour, so nothing can fade the pieces and their alpha is
    // selected rather than modulated.
    EXPECT_EQ(d.vertexFormat, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1)) << pieces[i].name;
    EXPECT_EQ(d.state.stages[0].Get(D3DTSS_ADDRESS), kClamp) << pieces[i].name;
    EXPECT_EQ(d.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1)) << pieces[i].name;
    // The glider used stage 1 for its second picture. Left on, it would be mixed into these pieces
    // too.
    EXPECT_EQ(d.state.stages[1].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE)) << pieces[i].name;
    ExpectBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, pieces[i].name);
  }

  // 750 ms before its end the second window is opaque, half way from white to red.
  const TraceCall& window2 = *draws[47];
  ExpectRect(window2, 135, 228, 335, 398, "second window");
  // Green and blue fall from 255 to 0 between 1000 and 500 ms before the end: (750 - 500) / 500 ×
  // 255 = 127.5, cut to 0x7F.
  for (const auto& v : window2.vertices) EXPECT_EQ(v.diffuse, 0xFFFF7F7Fu);
  EXPECT_EQ(window2.state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(window2.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(window2.state.stages[0].Get(D3DTSS_ADDRESS), kClamp);

  // currentTime 1000: the pumpkin's alpha is 1000 >> 4.
  const TraceCall& pumpkin = *draws[48];
  ExpectRect(pumpkin, 832, 475, 1002, 615, "pumpkin");
  // 1000 >> 4 is 62. The colour bits are zero, so the vertices carry nothing but the fade.
  EXPECT_EQ(pumpkin.vertices[3].diffuse, 62u << 24);
  EXPECT_EQ(pumpkin.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(pumpkin.state.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));

  // The bats keep the pumpkin's Faded setup and Clamp, under blend Alpha.
  for (int i = 49; i < 52; ++i) {
    EXPECT_EQ(draws[i]->state.stages[0].texture, Texture("bat"));
    EXPECT_EQ(draws[i]->state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(draws[i]->state.stages[0].Get(D3DTSS_ADDRESS), kClamp);
    EXPECT_EQ(draws[i]->state.Render(D3DRENDERSTATE_ZENABLE), 0u);
    ExpectBlend(*draws[i], D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "bat");
  }

  // The rushing phantom half way: a square 358 across, half faded, mirrored.
  const TraceCall& phantom = *draws[52];
  // The half side is 358 × progress, here 358 × 0.5 = 179. The alpha is 255 × (1 - 0.5), cut to
  // 127.
  ExpectRect(phantom, 500 - 179, 512 - 179, 500 + 179, 512 + 179, "phantom");
  for (const auto& v : phantom.vertices) EXPECT_EQ(v.diffuse, 127u << 24);
  EXPECT_FLOAT_EQ(phantom.vertices[2].tu[0], -1.0f);
  EXPECT_EQ(phantom.state.stages[0].Get(D3DTSS_ADDRESS), kWrap);
  EXPECT_EQ(phantom.state.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
  ExpectBlend(phantom, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "phantom");
}

// Both events have the same length and start together, so one remaining time describes both
// windows. The first is lit with more than half remaining, the second with less.
TEST_F(Scene2Frame, WindowsLightInTheirHalvesAndTheSecondBleeds) {
  app->AddEvent(7, 4000, 0);
  app->AddEvent(8, 4000, 0);
  struct Case {
    double remaining;
    bool first;
    bool second;
    D3DCOLOR colour;
  };
  // The second window stays white down to 1000 ms, turns red by 500 and then fades out. At 999
  // green is 499 / 500 × 255 = 254.49, cut to 0xFE; at 250 alpha is 127.5, cut to 0x7F. With
  // exactly 0 remaining the event still counts as running, so a fully transparent window is drawn.
  const Case cases[] = {
      {2001, true, false, 0},           {2000, false, false, 0},  // exactly half: neither
      {1999, false, true, 0xFFFFFFFFu}, {1000, false, true, 0xFFFFFFFFu}, {999, false, true, 0xFFFFFEFEu},
      {750, false, true, 0xFFFF7F7Fu},  {500, false, true, 0xFFFF0000u},  {250, false, true, 0x7FFF0000u},
      {0, false, true, 0x00FF0000u},
  };
  for (const Case& c : cases) {
    // Steps forward from the previous case, so the remaining times in the table must fall from row
    // to row.
    app->Update(app->GetRemaining(8) - c.remaining);
    Frame(0);
    EXPECT_EQ(!With("02_window01").empty(), c.first) << c.remaining;
    D3DCOLOR colour = 0;
    EXPECT_EQ(Window2(&colour), c.second) << c.remaining;
    if (c.second) {
      EXPECT_EQ(colour, c.colour) << c.remaining;
    }
  }
}

TEST_F(Scene2Frame, WindowsStayDarkUntilTheirCyclesHaveStarted) {
  app->AddEvent(7, 0, 0);
  app->AddEvent(8, 0, 0);
  // With no time passed, even events of length zero have not fired yet, so neither window has a
  // cycle to light it.
  Frame(0);
  EXPECT_TRUE(With("02_window01").empty());
  EXPECT_TRUE(With("02_window02").empty());
  Frame(16);  // both fire and start cycles of 40000 to 72767 ms
  for (int id : {7, 8}) {
    // Elapsed plus remaining gives the full length of the new cycle, whatever part of it has
    // already run.
    const double length = app->GetElapsed(id) + app->GetRemaining(id);
    EXPECT_GE(length, 40000) << id;
    EXPECT_LT(length, 72768) << id;
  }
  EXPECT_EQ(With("02_window01").size(), 1u);
  EXPECT_TRUE(With("02_window02").empty());
}

// Alpha is the whole milliseconds within the period, counted down from 8191 in the second half,
// shifted right by 4. The last case lies at 6655 in its period: 8191 - 6655 = 1536, and 1536 >> 4
// = 96. A float would round that time to 1000004096 and give 95, so the case also guards the
// precision of the clock.
TEST_F(Scene2Frame, PumpkinGlowIsATriangleWaveOf8192Ms) {
  const struct {
    double time;
    DWORD alpha;
  } cases[] = {{0, 0},        {2048, 128}, {4080, 255}, {4095, 255},  {4096, 255},
               {4096.9, 255}, {8191, 0},   {8192, 0},   {12288, 255}, {1000004095.5, 96}};
  for (const auto& c : cases) {
    // Frame(0) adds nothing to the time set here, so the pumpkin is drawn at exactly this moment.
    app->currentTime = c.time;
    Frame(0);
    auto pumpkin = With("02_pumpkin");
    ASSERT_EQ(pumpkin.size(), 1u) << c.time;
    EXPECT_EQ(pumpkin[0]->vertices[0].diffuse, c.alpha << 24) << c.time;
  }
}

// Alpha falls as 255 × (1 - progress), cut to a whole number: 191.25 gives 191 and 63.75 gives 63.
// The growing kind has a half side of 358 × progress, so 89.5 at a quarter.
TEST_F(Scene2Frame, PhantomOfEitherKind) {
  const struct {
    int kind;
    double progress;
    const char* picture;
    float halfWidth, halfHeight;
    DWORD alpha;
  } cases[] = {
      {0, 0.25, "02_phantom01", 89, 179, 191},  // a fixed figure fading out
      {0, 0.75, "02_phantom01", 89, 179, 63},
      {1, 0.25, "02_phantom02", 89.5, 89.5, 191},  // the square grows while it fades
      {1, 0.5, "02_phantom02", 179, 179, 127},
  };
  for (const auto& c : cases) {
    app->scene2.phantomKind = c.kind;
    app->scene2.phantomX = 400;
    app->scene2.phantomDirection = 1;
    app->AddEvent(4, 1000, 0);
    app->Update(1000 * c.progress);
    Frame(0);
    auto phantom = With(c.picture);
    ASSERT_EQ(phantom.size(), 1u) << c.kind << " " << c.progress;
    ExpectRect(*phantom[0], 400 - c.halfWidth, 512 - c.halfHeight, 400 + c.halfWidth, 512 + c.halfHeight, c.picture);
    EXPECT_EQ(phantom[0]->vertices[0].diffuse, c.alpha << 24);
    EXPECT_FLOAT_EQ(phantom[0]->vertices[2].tu[0], 1.0f);
    app->Update(1000);  // the flash ends
  }
}

TEST_F(Scene2Frame, PhantomKeepsItsPlaceWhileShownAndIsRedrawnBetweenFlashes) {
  std::set<int> kinds, directions;
  // Between flashes each frame picks again. Forty frames give both kinds and both directions room
  // to turn up.
  for (int i = 0; i < 40; ++i) {
    Frame(16);
    const Scene2State& s = app->scene2;
    EXPECT_GE(s.phantomX, 200);
    EXPECT_LT(s.phantomX, 800);
    kinds.insert(s.phantomKind);
    directions.insert(static_cast<int>(s.phantomDirection));
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1}));
  EXPECT_EQ(directions, (std::set<int>{-1, 1}));
  EXPECT_TRUE(With("02_phantom01").empty() && With("02_phantom02").empty());

  const Scene2State before = app->scene2;
  app->AddEvent(4, 1000, 0);
  // Five frames use 500 of the event's 1000 ms, so the phantom is on show throughout and its last
  // pick must not change.
  for (int i = 0; i < 5; ++i) Frame(100);
  EXPECT_EQ(app->scene2.phantomX, before.phantomX);
  EXPECT_EQ(app->scene2.phantomKind, before.phantomKind);
  EXPECT_EQ(app->scene2.phantomDirection, before.phantomDirection);
}

TEST_F(Scene2Frame, GliderIsDrawnOnlyWhileItsEventRuns) {
  Frame(16);
  EXPECT_TRUE(With("02_monster02_1").empty());
  const Scene2State placed = app->scene2;
  EXPECT_GE(placed.gliderSpeed, 50);
  EXPECT_LT(placed.gliderSpeed, 200);
  app->AddEvent(5, 1000, 0);
  app->Update(250);
  Frame(0);
  auto glider = With("02_monster02_1");
  ASSERT_EQ(glider.size(), 1u);
  // Direction is subtracted, so -1 moves the glider right and 1 moves it left. After 250 of 1000
  // ms it has covered a quarter of its speed value.
  const float left = placed.gliderX - placed.gliderSpeed * placed.gliderDirection * 0.25f;
  float l, t, r, b;
  glider[0]->Bounds(&l, &t, &r, &b);
  EXPECT_NEAR(glider[0]->vertices[0].x, left, 0.01);
  EXPECT_NEAR(r - l, 75, 0.01);
  EXPECT_NEAR(t, 300, 0.01);
  EXPECT_NEAR(b, 456, 0.01);
}

}  // namespace
