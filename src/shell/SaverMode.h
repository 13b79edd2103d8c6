#pragma once

#include <cstdint>

// What the command line asks the screensaver to do.
enum SaverMode : std::int32_t {
  Configure = 0,
  Preview = 1,
  FullScreen = 2,
  ModeT = 3,
  ChangePassword = 4,
  ModeM = 5,
};
