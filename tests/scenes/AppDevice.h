// The display device of a screensaver application on the current backend:
// its window class, DirectDraw objects and device, built and torn down the
// way a run does, for tests that draw real frames.
#pragma once

#include <gtest/gtest.h>

#include "scenes/CSaverApp.h"

namespace scenetest {

inline void BuildDevice(CSaverApp& app) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CDX6App::WndProc;
  wc.lpszClassName = "DX6APP";
  RegisterClassA(&wc);
  ASSERT_EQ(DirectDrawCreate(nullptr, &app.directDraw, nullptr), 0);
  ASSERT_EQ(app.directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&app.directDraw4)), 0);
  ASSERT_EQ(app.InitDevice(), 0);
}

inline void TearDownDevice(CSaverApp& app) {
  app.DeleteDevice();
  if (app.directDraw4) app.directDraw4->Release();
  if (app.directDraw) app.directDraw->Release();
  app.directDraw4 = nullptr;
  app.directDraw = nullptr;
}

}  // namespace scenetest
