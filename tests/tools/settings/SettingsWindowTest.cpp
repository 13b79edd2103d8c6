// The settings window on SDL's offscreen driver, driven by pushed events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "data/Settings.h"
#include "tests/data/TempDir.h"
#include "tools/settings/Font.h"
#include "tools/settings/SettingsWindow.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using settingsapp::Choices;
using settingsapp::SettingsFile;
using settingsapp::SettingsWindow;
using Row = SettingsWindow::Row;

namespace {

// Drives a real SettingsWindow without a screen. The fixture writes the default settings to a
// temporary folder and loads them; a test opens the window, pushes all its key presses and clicks
// into SDL's queue, and then calls Run, which works through them in order and returns how the
// window was closed. Open has to come before the events, and the events must end with one that
// closes the window, or Run would go on waiting. Saving goes through a callback handed to Run,
// mostly SaveTo on the loaded file. The last test needs no window and checks the font.
class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before Open starts SDL's video, which picks its driver at that moment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#ifdef __SANITIZE_ADDRESS__
    // The video drivers SDL loads keep (and on unloading, lose) allocations
    // of their own; they are not ours to report.
    __lsan_disable();
#endif
    path_ = dir_ / "settings.xml";
    WriteText(path_, settingsapp::DefaultSettingsText());
    ASSERT_EQ(file_.Load(path_), SettingsFile::State::Loaded);
  }
  void TearDown() override {
#ifdef __SANITIZE_ADDRESS__
    // Has to match the disable in SetUp: the calls are counted, and one left over would switch
    // leak checks off for the tests that follow.
    __lsan_enable();
#endif
  }

  // Pushes a key press without a release and fills in the key symbol but no scancode, so the
  // window must go by the symbol.
  static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    // 1 means the event was queued; 0 would mean that a filter dropped it. A failure leaves this
    // helper but not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  static void Click(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_PRESSED;
    event.button.x = x;
    event.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  // Clicks the middle of the rectangle.
  static void Click(const SDL_Rect& r) { Click(r.x + r.w / 2, r.y + r.h / 2); }

  SaverSettings ReadAsScreensaver() {
    SaverSettings settings;
    LoadSettings(path_.c_str(), &settings);
    return settings;
  }

  TempDir dir_;
  std::string path_;
  SettingsFile file_;
};

}  // namespace

// Walks through all the rows once. Down and Tab both go to the next row, and a switch can be
// turned by Space as well as by an arrow.
TEST_F(SettingsWindowTest, KeyboardChoicesAreSavedByEnter) {
  SettingsWindow window(file_.current());
  std::string error;
  ASSERT_TRUE(window.Open(&error)) << error;
  Key(SDLK_RIGHT);  // scene 3 wraps to 1
  Key(SDLK_DOWN);
  Key(SDLK_LEFT);  // mode 3 -> 2: 800 x 600 x 16
  Key(SDLK_TAB);
  Key(SDLK_SPACE);  // the classic stage
  Key(SDLK_TAB);
  Key(SDLK_SPACE);  // clouds off
  Key(SDLK_TAB);
  // The second Tab passes over the sound row, which therefore stays on.
  Key(SDLK_TAB);
  Key(SDLK_RIGHT);  // rain off
  Key(SDLK_DOWN);
  Key(SDLK_PAGEUP);            // bats 20 -> 30
  Key(SDLK_RIGHT);             // 31
  Key(SDLK_TAB, KMOD_LSHIFT);  // back to rain
  Key(SDLK_DOWN);
  Key(SDLK_DOWN);  // the buttons: OK has the focus
  Key(SDLK_RETURN);
  ASSERT_EQ(window.Run(SaveTo(file_)), SettingsWindow::Outcome::Saved);

  const SaverSettings read = ReadAsScreensaver();
  EXPECT_EQ(read.sceneIndex, 1);
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.colorDepth, 16);
  EXPECT_EQ(read.clouds, 0);
  // The row that was passed over kept its value.
  EXPECT_EQ(read.sound, 1);
  EXPECT_EQ(read.rain, 0);
  EXPECT_EQ(read.bats, 31);
  EXPECT_EQ(read.stage, kStageClassic);
}

TEST_F(SettingsWindowTest, EscapeCancelsWithoutSaving) {
  const std::string before = ReadText(path_);
  SettingsWindow window(file_.current());
  std::string error;
  ASSERT_TRUE(window.Open(&error)) << error;
  // Changes the scene and the mode first, so that a save by mistake would alter the file.
  Key(SDLK_RIGHT);
  Key(SDLK_DOWN);
  Key(SDLK_RIGHT);
  Key(SDLK_ESCAPE);
  int saves = 0;
  // Counts the calls and reports success; the comma makes true the value returned.
  auto counting = [&](const Choices&, std::string*) { return ++saves, true; };
  EXPECT_EQ(window.Run(counting), SettingsWindow::Outcome::Cancelled);
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(ReadText(path_), before);

  // Enter on the Cancel button cancels as well; closing the window too.
  Key(SDLK_UP);
  // The focus was left on the mode row by the run before, so two steps up pass the scene row and
  // wrap to the buttons.
  Key(SDLK_UP);  // past the top: the buttons row
  // From OK to Cancel.
  Key(SDLK_RIGHT);
  Key(SDLK_RETURN);
  EXPECT_EQ(window.Run(counting), SettingsWindow::Outcome::Cancelled);
  SDL_Event close{};
  close.type = SDL_QUIT;
  SDL_PushEvent(&close);
  EXPECT_EQ(window.Run(counting), SettingsWindow::Outcome::Cancelled);
  EXPECT_EQ(saves, 0);
}

TEST_F(SettingsWindowTest, MouseChoicesAreSavedByOk) {
  SettingsWindow window(file_.current());
  std::string error;
  ASSERT_TRUE(window.Open(&error)) << error;
  Click(SettingsWindow::NextRect(Row::Scene));                                                    // 3 -> 1
  Click(SettingsWindow::NextRect(Row::Scene));                                                    // 1 -> 2
  Click(SettingsWindow::PreviousRect(Row::Mode));                                                 // mode 3 -> 2
  // A click on the row itself, away from any arrow, is enough to turn a switch.
  Click(SettingsWindow::RowRect(Row::Sound).x + 250, SettingsWindow::RowRect(Row::Sound).y + 5);  // off
  const SDL_Rect bar = SettingsWindow::BarRect();
  // The last pixel inside the bar, as x + w would already be outside. It has to give the full 100.
  Click(bar.x + bar.w - 1, bar.y + 1);  // the bar's end: 100 bats
  Click(SettingsWindow::OkRect());
  ASSERT_EQ(window.Run(SaveTo(file_)), SettingsWindow::Outcome::Saved);
  const SaverSettings read = ReadAsScreensaver();
  EXPECT_EQ(read.sceneIndex, 2);
  EXPECT_EQ(read.colorDepth, 16);
  EXPECT_EQ(read.sound, 0);
  EXPECT_EQ(read.clouds, 1);
  EXPECT_EQ(read.bats, 100);

  // Bats stop at their ends; the bar's start is none.
  Click(bar.x, bar.y + 1);
  // Bats are at 0 after the click before, so this step down must leave them there.
  Click(SettingsWindow::PreviousRect(Row::Bats));
  Click(SettingsWindow::OkRect());
  ASSERT_EQ(window.Run(SaveTo(file_)), SettingsWindow::Outcome::Saved);
  EXPECT_EQ(ReadAsScreensaver().bats, 0);
}

// A save that fails keeps the window and the choices, and says why.
TEST_F(SettingsWindowTest, AFailedSaveKeepsTheWindowOpen) {
  const std::string broken = "<grimvale><scene>";
  WriteText(path_, broken);
  // A separate SettingsFile, because the one in the fixture had already loaded the good text.
  SettingsFile file;
  ASSERT_EQ(file.Load(path_), SettingsFile::State::Unusable);
  SettingsWindow window(file.current());
  std::string error;
  ASSERT_TRUE(window.Open(&error)) << error;
  Key(SDLK_DOWN);
  Key(SDLK_DOWN);
  Key(SDLK_DOWN);
  // Three rows down from the scene is the clouds row; this turns it off.
  Key(SDLK_SPACE);
  // Enter saves from any row, without going to OK first.
  Key(SDLK_RETURN);
  // Needed to end Run: after the failed save the window stays open and waits for more events.
  Key(SDLK_ESCAPE);
  EXPECT_EQ(window.Run(SaveTo(file)), SettingsWindow::Outcome::Cancelled);
  EXPECT_NE(window.status().find("Not saved"), std::string::npos) << window.status();
  EXPECT_NE(window.status().find("well-formed"), std::string::npos) << window.status();
  // Clouds are on by default, so off shows that the user's choice outlived the failed save.
  EXPECT_FALSE(window.choices().clouds);
  EXPECT_EQ(ReadText(path_), broken);
}

// Every character the window shows has its own, distinct glyph.
TEST(SettingsFont, CoversTheWindowsTextWithDistinctGlyphs) {
  std::string shown =
      "Duskmoor Screensaver settings Scene Display Clouds Sound Rain Bats OK Cancel On Off "
      "<> 0123456789 x bit, default Arrows choose, Enter saves, Escape cancels "
      "Not saved: cannot write /a/b.xml (the file is read-only) line - . ?";
  for (int scene = 1; scene <= 3; ++scene) shown += settingsapp::SceneName(scene);
  for (char c : shown) EXPECT_TRUE(settingsapp::HasGlyph(c)) << "no glyph for '" << c << "'";

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  std::map<std::string, char> seen;
  for (char c : std::string(" !'()+,-./0123456789:<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[]")) {
    // Cleared each time, or the pixels of the glyph before would remain in the picture.
    SDL_FillRect(surface, nullptr, 0);
    // Drawn one pixel in from the corner, so that ink above or to the left of the cell is caught
    // too.
    settingsapp::DrawText(surface, 1, 1, std::string(1, c), 1, 0xFFFFFFFFu);
    std::string bits;
    const auto* pixels = static_cast<const Uint32*>(surface->pixels);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // pitch is in bytes, so it is divided by 4 to step through 32-bit pixels.
        const bool ink = pixels[y * surface->pitch / 4 + x] != 0;
        const bool inBox = x >= 1 && x < 1 + settingsapp::kGlyphWidth && y >= 1 && y < 1 + settingsapp::kGlyphHeight;
        EXPECT_FALSE(ink && !inBox) << "'" << c << "' draws outside its cell";
        bits += ink ? '#' : '.';
      }
    // The space must be blank, and every other character must leave some ink.
    EXPECT_EQ(c == ' ', bits.find('#') == std::string::npos) << "'" << c << "'";
    // The picture is the key, so a second character with the same picture, say 0 drawn like O, is
    // not inserted, and the entry found names the earlier one.
    auto [it, fresh] = seen.emplace(bits, c);
    EXPECT_TRUE(fresh) << "'" << c << "' looks the same as '" << it->second << "'";
  }
  SDL_FreeSurface(surface);
}
