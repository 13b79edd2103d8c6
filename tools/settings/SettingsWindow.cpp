/*
 * Shows the settings dialog and edits one private copy of the choices until they are saved or
 * dropped. Open has to succeed before Run, which waits for an event, passes it to Handle and
 * repaints. Handle sends keys and clicks to their own functions, which change the choices mostly
 * through Step and answer with an Action; an Ok ends the loop once the caller's save function has
 * succeeded. Drawing and mouse hits share the same static rectangles, so moving one moves both.
 */
#include "tools/settings/SettingsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/display/sdl/X11HostCheck.h"
#include "tools/settings/Font.h"

namespace settingsapp {

namespace {

constexpr int kConnectTimeoutMs = 5000;  // for the X server's first answer
// Row r starts at 96 + 40 * r, so the buttons (row 7) start at 376 and end at 410, above the
// status text at 428. The 6 pixels between rows belong to no row, and a click there does nothing.
constexpr int kRowTop = 96;
constexpr int kRowPitch = 40;
constexpr int kRowHeight = 34;
constexpr int kValueLeft = 196;
constexpr int kArrowWidth = 24;
constexpr int kRight = 544;
constexpr int kStatusTop = 428;
constexpr int kScale = 2;  // font pixels per screen pixel for the rows

struct Rgb {
  Uint8 r, g, b;
};
// Moonlit night: violet-blue shadows, pale moonlight text, lantern orange
// for what has the focus.
constexpr Rgb kNight{18, 14, 34};
constexpr Rgb kRowShade{30, 24, 52};
constexpr Rgb kFocusShade{48, 36, 78};
constexpr Rgb kMoonlight{204, 204, 228};
constexpr Rgb kDim{118, 108, 150};
constexpr Rgb kLantern{255, 156, 48};
constexpr Rgb kBlood{226, 60, 60};
constexpr Rgb kMoon{236, 230, 196};

// Indexed by Row in Draw, so the order must follow the enum. Buttons has no entry because the loop
// there stops before it.
const char* const kLabels[] = {"Scene", "Display", "Screen", "Clouds", "Sound", "Rain", "Bats"};

// The right and bottom edges lie outside, so rectangles that touch never both claim a pixel.
bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

std::string ModeLabel(const Choices& c) {
  const VideoMode m = c.Mode();
  std::string text = m.ScreenOwnSize() ? "Screen's own size"
                                       : std::to_string(m.width) + "x" + std::to_string(m.height) + " " +
                                             std::to_string(m.colorDepth) + " bit";
  // A negative modeIndex means no mode has been picked from the list; Mode() still supplies one to
  // show.
  return c.modeIndex < 0 ? text + ", default" : text;
}

// Breaks text at spaces into lines of at most width characters.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // With width 5, "ab cdefghij" gives "ab", "cdefg", "hij": the pending line goes out first to
    // keep the order, and the rest of the word starts the next line. width must be at least 1, or
    // erase would never shorten the word.
    while (word.size() > width) {  // a long path is cut where it must be
      if (!line.empty()) lines.push_back(line);
      lines.push_back(word.substr(0, width));
      line.clear();
      word.erase(0, width);
    }
    // The 1 is the space that would join the word to the line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // Empty text leaves line empty and so yields no lines at all.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// The choices are copied, so the caller's object stays untouched whatever happens in the window.
SettingsWindow::SettingsWindow(const Choices& initial, std::string notice, bool noticeIsError)
    : choices_(initial), status_(std::move(notice)), statusIsError_(noticeIsError) {}

// The window goes before the video subsystem it lives in. Video is stopped only if Open started
// it, and SDL as a whole only when no other subsystem is still running.
SettingsWindow::~SettingsWindow() {
  if (window_) SDL_DestroyWindow(window_);
  if (startedVideo_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

bool SettingsWindow::Open(std::string* error) {
  // Xlib waits for ever on a server that takes the connection and says nothing.
  const char* display = std::getenv("DISPLAY");
  // The server is probed when DISPLAY is set and SDL is free to pick a driver or told to use x11.
  // This has to come before SDL_InitSubSystem, which may itself connect.
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (display && *display && (!named || !*named || std::strcmp(named, "x11") == 0) &&
      !dm::display::X11ServerAnswers(kConnectTimeoutMs, error))
    return false;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = SDL_GetError();
      return false;
    }
    // Set only after success, so the destructor undoes exactly what was done here. The later
    // failure returns rely on that for their cleanup.
    startedVideo_ = true;
  }
  // With no display SDL falls back to drawing into memory; a window nobody
  // can see would wait for ever. Only asked for by name (tests) is it fine.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    *error = "no display found";
    return false;
  }
  window_ = SDL_CreateWindow("Duskmoor settings", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  // Asking for the surface now turns a failure into an error message; Draw would just return
  // without painting.
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    *error = SDL_GetError();
    return false;
  }
  // Run paints only after an event, so the first picture has to come from here.
  Draw();
  return true;
}

SettingsWindow::Outcome SettingsWindow::Run(const SaveFunction& save) {
  for (;;) {
    SDL_Event event;
    // A failed wait ends as a cancel, with nothing saved.
    if (!SDL_WaitEvent(&event)) return Outcome::Cancelled;
    switch (Handle(event, save)) {
      case Action::Ok: return Outcome::Saved;
      case Action::Cancel: return Outcome::Cancelled;
      case Action::None: break;
    }
    // While more events are queued the repaint is put off, so a burst of mouse movement costs one
    // Draw.
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) Draw();
  }
}

SettingsWindow::Action SettingsWindow::Handle(const SDL_Event& event, const SaveFunction& save) {
  Action action = Action::None;
  switch (event.type) {
    case SDL_QUIT: return Action::Cancel;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return Action::Cancel;
      // No work is needed for exposure and the like, since Run repaints after any event that
      // doesn't end it.
      return Action::None;
    case SDL_KEYDOWN: action = HandleKey(event.key.keysym.sym, (event.key.keysym.mod & KMOD_SHIFT) != 0); break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT) action = HandleClick(event.button.x, event.button.y);
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0, y = 0;
      // The wheel changes the row under the pointer, not the focused one, and leaves the focus
      // where it is.
      SDL_GetMouseState(&x, &y);
      for (int r = 0; r < static_cast<int>(Row::Buttons); ++r)
        if (Inside(RowRect(static_cast<Row>(r)), x, y)) Step(static_cast<Row>(r), event.wheel.y > 0 ? 1 : -1);
      break;
    }
    default: break;
  }
  // Keys and clicks both pass through here, so neither can close the window on a failed save.
  if (action == Action::Ok && !TrySave(save)) return Action::None;
  return action;
}

SettingsWindow::Action SettingsWindow::HandleKey(SDL_Keycode key, bool shift) {
  const int rows = static_cast<int>(Row::Count);
  // Adding rows keeps the left side of % from going negative: up from Scene is (0 - 1 + 8) % 8 =
  // 7, the Buttons row.
  auto move = [&](int delta) { focus_ = static_cast<Row>((static_cast<int>(focus_) + delta + rows) % rows); };
  switch (key) {
    case SDLK_ESCAPE: return Action::Cancel;
    case SDLK_RETURN:
    // Enter saves from any row, except when Cancel has the focus.
    case SDLK_KP_ENTER: return focus_ == Row::Buttons && !okFocused_ ? Action::Cancel : Action::Ok;
    case SDLK_UP: move(-1); break;
    case SDLK_DOWN: move(1); break;
    case SDLK_TAB: move(shift ? -1 : 1); break;
    case SDLK_LEFT: Step(focus_, -1); break;
    case SDLK_RIGHT: Step(focus_, 1); break;
    case SDLK_SPACE:
      if (focus_ == Row::Buttons) return okFocused_ ? Action::Ok : Action::Cancel;
      Step(focus_, 1);
      break;
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      if (focus_ == Row::Bats) Step(Row::Bats, key == SDLK_PAGEUP ? 10 : -10);
      break;
    case SDLK_HOME:
    case SDLK_END:
      if (focus_ == Row::Bats) choices_.bats = key == SDLK_HOME ? kMinBats : kMaxBats;
      break;
    default: break;
  }
  return Action::None;
}

SettingsWindow::Action SettingsWindow::HandleClick(int x, int y) {
  if (Inside(OkRect(), x, y)) {
    // If the save fails the window stays open, and the focus then shows on OK.
    focus_ = Row::Buttons;
    okFocused_ = true;
    return Action::Ok;
  }
  if (Inside(CancelRect(), x, y)) return Action::Cancel;
  for (int r = 0; r < static_cast<int>(Row::Buttons); ++r) {
    const Row row = static_cast<Row>(r);
    if (!Inside(RowRect(row), x, y)) continue;
    focus_ = row;
    const SDL_Rect bar = BarRect();
    if (Inside(PreviousRect(row), x, y)) {
      Step(row, -1);
    } else if (row == Row::Bats && x >= bar.x && x < bar.x + bar.w) {
      // Tested before the general case below, which would also match. Only x counts, so the full
      // row height responds. Dividing by bar.w - 1 lets the last pixel reach the top: x = 509
      // gives 239 / 239 of kMaxBats, while x = 270 gives 0, raised to kMinBats if that is higher.
      choices_.bats =
          std::clamp(static_cast<int>(std::lround((x - bar.x) * double(kMaxBats) / (bar.w - 1))), kMinBats, kMaxBats);
    } else if (x >= kValueLeft) {
      Step(row, 1);  // the value itself, its ">" or a switch
    }
  }
  return Action::None;
}

// Only the bats use the size of delta; scene and mode look at its sign, and the switches and
// buttons flip either way.
void SettingsWindow::Step(Row row, int delta) {
  switch (row) {
    // Scenes run from 1 to 3 and wrap. Adding 2 modulo 3 is one step back: from 1, (0 + 2) % 3 + 1
    // = 3.
    case Row::Scene: choices_.scene = (choices_.scene - 1 + (delta > 0 ? 1 : 2)) % 3 + 1; break;
    case Row::Mode: {
      const int count = static_cast<int>(choices_.modes.size());
      // An empty list has nothing to choose and would make the % below divide by zero.
      if (count == 0) break;
      // From the default, forward enters the list at its first mode and backward at its last.
      // Further steps stay within the list.
      if (choices_.modeIndex < 0)
        choices_.modeIndex = delta > 0 ? 0 : count - 1;
      else
        choices_.modeIndex = (choices_.modeIndex + (delta > 0 ? 1 : count - 1)) % count;
      break;
    }
    case Row::Stage: choices_.wideStage = !choices_.wideStage; break;
    case Row::Clouds: choices_.clouds = !choices_.clouds; break;
    case Row::Sound: choices_.sound = !choices_.sound; break;
    case Row::Rain: choices_.rain = !choices_.rain; break;
    case Row::Bats: choices_.bats = std::clamp(choices_.bats + delta, kMinBats, kMaxBats); break;
    case Row::Buttons: okFocused_ = !okFocused_; break;
    case Row::Count: break;
  }
}

bool SettingsWindow::TrySave(const SaveFunction& save) {
  std::string error;
  if (save(choices_, &error)) return true;
  // Replaces any opening notice or the key hints, and stays until another failed save overwrites
  // it.
  status_ = "Not saved: " + error;
  statusIsError_ = true;
  Draw();
  return false;
}

SettingsWindow::SaveFunction SaveTo(SettingsFile& file) {
  // The function holds a reference, so file must outlive it. Apply runs on every attempt, so a
  // retry carries the choices as they stand by then.
  return [&file](const Choices& choices, std::string* error) {
    file.Apply(choices);
    if (file.Save()) return true;
    *error = file.error();
    return false;
  };
}

SDL_Rect SettingsWindow::RowRect(Row row) {
  return SDL_Rect{16, kRowTop + static_cast<int>(row) * kRowPitch, kRight - 16, kRowHeight};
}

SDL_Rect SettingsWindow::PreviousRect(Row row) {
  SDL_Rect r = RowRect(row);
  return SDL_Rect{kValueLeft, r.y, kArrowWidth, r.h};
}

// HandleClick has no test for this rectangle, as any click right of kValueLeft that misses "<" and
// the bats bar already steps forward.
SDL_Rect SettingsWindow::NextRect(Row row) {
  SDL_Rect r = RowRect(row);
  return SDL_Rect{kRight - kArrowWidth, r.y, kArrowWidth, r.h};
}

SDL_Rect SettingsWindow::BarRect() {
  SDL_Rect r = RowRect(Row::Bats);
  // Ends at 510, short of the ">" at 520, and 10 + 14 + 10 centres it in the 34 pixel row.
  return SDL_Rect{270, r.y + 10, 240, 14};
}

SDL_Rect SettingsWindow::OkRect() {
  SDL_Rect r = RowRect(Row::Buttons);
  return SDL_Rect{300, r.y + 2, 104, 32};
}

SDL_Rect SettingsWindow::CancelRect() {
  SDL_Rect r = RowRect(Row::Buttons);
  return SDL_Rect{420, r.y + 2, 124, 32};
}

void SettingsWindow::Draw() {
  // Fetched anew for each paint, because SDL may replace the surface when the window changes.
  SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!surface) return;
  auto colour = [&](Rgb c) { return SDL_MapRGB(surface->format, c.r, c.g, c.b); };
  auto fill = [&](SDL_Rect r, Rgb c) { SDL_FillRect(surface, &r, colour(c)); };
  auto text = [&](int x, int y, const std::string& s, Rgb c, int scale = kScale) {
    DrawText(surface, x, y, s, scale, colour(c));
  };
  const int textDrop = (kRowHeight - kGlyphHeight * kScale) / 2;

  SDL_FillRect(surface, nullptr, colour(kNight));
  // A low moon and a few stars behind the title.
  for (int dy = -22; dy <= 22; ++dy) {
    // Half the width of the disc at this height: dy = 0 gives 22 and a strip of 45 pixels, dy = 22
    // gives a single pixel.
    const int half = static_cast<int>(std::sqrt(22.0 * 22.0 - dy * dy));
    fill({490 - half, 46 + dy, 2 * half + 1, 1}, kMoon);
  }
  const int stars[][2] = {{300, 18}, {356, 52}, {410, 24}, {232, 40}, {540, 78}, {452, 70}};
  for (const auto& s : stars) fill({s[0], s[1], 2, 2}, kDim);
  text(24, 20, "Duskmoor", kMoonlight, 4);
  text(26, 60, "Screensaver settings", kDim);

  for (int r = 0; r < static_cast<int>(Row::Buttons); ++r) {
    const Row row = static_cast<Row>(r);
    const bool focused = row == focus_;
    const SDL_Rect box = RowRect(row);
    fill(box, focused ? kFocusShade : kRowShade);
    const int y = box.y + textDrop;
    text(32, y, kLabels[r], focused ? kLantern : kMoonlight);
    const Rgb arrows = focused ? kLantern : kDim;
    switch (row) {
      case Row::Scene:
      case Row::Mode:
      case Row::Stage: {
        const std::string value = row == Row::Scene  ? std::to_string(choices_.scene) + "  " + SceneName(choices_.scene)
                                  : row == Row::Mode ? ModeLabel(choices_)
                                  : choices_.wideStage ? "Fill it, edge to edge"
                                                       : "Classic 4:3";
        text(kValueLeft + 6, y, "<", arrows);
        text(kRight - kArrowWidth + 6, y, ">", arrows);
        const int middle = (kValueLeft + kArrowWidth + kRight - kArrowWidth) / 2;
        text(middle - TextWidth(value, kScale) / 2, y, value, kMoonlight);
        break;
      }
      case Row::Clouds:
      case Row::Sound:
      case Row::Rain: {
        const bool on = row == Row::Clouds ? choices_.clouds : row == Row::Sound ? choices_.sound : choices_.rain;
        // Three squares painted over each other, so their order matters: the frame, its hollow
        // inside, then the mark when on.
        fill({kValueLeft + 4, box.y + 8, 18, 18}, arrows);
        fill({kValueLeft + 6, box.y + 10, 14, 14}, kNight);
        if (on) fill({kValueLeft + 9, box.y + 13, 8, 8}, kLantern);
        text(kValueLeft + 34, y, on ? "On" : "Off", on ? kMoonlight : kDim);
        break;
      }
      case Row::Bats: {
        text(kValueLeft + 6, y, "<", arrows);
        text(kRight - kArrowWidth + 6, y, ">", arrows);
        text(kValueLeft + kArrowWidth + 4, y, std::to_string(choices_.bats), kMoonlight);
        const SDL_Rect bar = BarRect();
        fill(bar, kNight);
        // Multiplying before dividing matters in integers; the other way round the bar would stay
        // empty below kMaxBats.
        fill({bar.x, bar.y, bar.w * choices_.bats / kMaxBats, bar.h}, focused ? kLantern : kDim);
        break;
      }
      default: break;
    }
  }

  const bool buttons = focus_ == Row::Buttons;
  const SDL_Rect ok = OkRect(), cancel = CancelRect();
  fill(ok, buttons && okFocused_ ? kLantern : kFocusShade);
  fill(cancel, buttons && !okFocused_ ? kLantern : kRowShade);
  text(ok.x + (ok.w - TextWidth("OK", kScale)) / 2, ok.y + 9, "OK", buttons && okFocused_ ? kNight : kMoonlight);
  text(cancel.x + (cancel.w - TextWidth("Cancel", kScale)) / 2, cancel.y + 9, "Cancel",
       buttons && !okFocused_ ? kNight : kMoonlight);

  const std::string status = status_.empty() ? "Arrows choose, Enter saves, Escape cancels" : status_;
  int line = 0;
  for (const std::string& piece : Wrap(status, (kWidth - 32) / kGlyphAdvance))
    text(16, kStatusTop + 10 * line++, piece, statusIsError_ ? kBlood : status_.empty() ? kDim : kMoonlight, 1);

  // Everything above went into memory; this call puts it on the screen.
  SDL_UpdateWindowSurface(window_);
}

}  // namespace settingsapp
