// A clean window system on a headless backend whose host windows are
// 152 × 112, and a plain window to paint into.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

namespace dm::test {

inline LRESULT PlainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::display::HeadlessOptions options;
    options.hostWidth = 152;
    options.hostHeight = 112;
    auto backend = std::make_unique<dm::display::HeadlessBackend>(options);
    headless = backend.get();
    dm::display::SetCurrent(std::move(backend));
    dm::win32::ResetWindowState();
  }
  void TearDown() override {
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(nullptr);
  }

  // A window of the given client size with a class brush of `background`.
  HWND MakeWindow(int width, int height, COLORREF background = RGB(192, 192, 192)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWndProc;
    wc.hbrBackground = CreateSolidBrush(background);
    wc.lpszClassName = "PAINTTEST";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "PAINTTEST", "", WS_CHILD, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  }

  dm::display::HeadlessBackend* headless = nullptr;
};

}  // namespace dm::test
