// The settings window: one small SDL window, driven by keyboard or mouse.
// Up/Down or Tab move between rows, Left/Right (or a click) change the value,
// Space toggles, Page Up/Down step the bats by ten; Enter saves, Escape or
// closing the window cancels.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "tools/settings/SettingsFile.h"

namespace settingsapp {

class SettingsWindow {
 public:
  enum class Row { Scene, Mode, Stage, Clouds, Sound, Rain, Bats, Buttons, Count };
  enum class Outcome { Saved, Cancelled };

  // Saves the choices; false with *error keeps the window open with the
  // message shown, so nothing the user chose is lost.
  using SaveFunction = std::function<bool(const Choices&, std::string* error)>;

  static constexpr int kWidth = 560;
  static constexpr int kHeight = 460;

  // notice, when given, takes the place of the key hints at the bottom.
  explicit SettingsWindow(const Choices& initial, std::string notice = std::string(), bool noticeIsError = false);
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Starts SDL's video and shows the window; false with *error when there is
  // no display to show it on.
  bool Open(std::string* error);

  // Handles events until the user saves or cancels.
  Outcome Run(const SaveFunction& save);

  const Choices& choices() const { return choices_; }
  Row focus() const { return focus_; }
  const std::string& status() const { return status_; }

  // Where things are, in window pixels (for the mouse, and for tests).
  static SDL_Rect RowRect(Row row);
  static SDL_Rect PreviousRect(Row row);  // the "<" of a row with choices
  static SDL_Rect NextRect(Row row);      // the ">"
  static SDL_Rect BarRect();              // the bats bar
  static SDL_Rect OkRect();
  static SDL_Rect CancelRect();

 private:
  enum class Action { None, Ok, Cancel };

  Action Handle(const SDL_Event& event, const SaveFunction& save);
  Action HandleKey(SDL_Keycode key, bool shift);
  Action HandleClick(int x, int y);
  void Step(Row row, int delta);
  bool TrySave(const SaveFunction& save);
  void Draw();

  Choices choices_;
  Row focus_ = Row::Scene;
  bool okFocused_ = true;  // which button the Buttons row means
  std::string status_;
  bool statusIsError_ = false;
  SDL_Window* window_ = nullptr;
  bool startedVideo_ = false;
};

// Saving into a settings file: its changes applied, then written back.
SettingsWindow::SaveFunction SaveTo(SettingsFile& file);

}  // namespace settingsapp
