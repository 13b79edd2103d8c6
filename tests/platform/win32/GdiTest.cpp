/*
 * Checks MulDiv, then painting, stretching and window life on a display that needs no real screen.
 * The window tests draw through a device context and read the result back as 32-bit pixels, from
 * the context, the window or the host's picture. Hosts are windows the backend supplies under
 * plain integer handles; children are created inside them and go when they go. Classes are
 * registered before the windows that name them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/platform/win32/WindowFixture.h"

namespace {

using dm::test::WindowTest;

// The rows give number * numerator / denominator and the expected result. 1693 * 96 / 2540 is
// 63.99 and gives 64; 7 * 1 / -2 is -3.5 and gives -4. Failure is reported as -1, which a caller
// cannot tell from a true quotient of -1.
TEST(MulDiv, RoundsHalfAwayFromZeroAndReportsOverflow) {
  struct Case {
    int number, numerator, denominator, result;
  } cases[] = {
      {1693, 96, 2540, 64},  // HIMETRIC back to pixels
      {64, 2540, 96, 1693},  // 1693.33
      {5, 1, 2, 3},          // 2.5 rounds up
      {-5, 1, 2, -3},        // and away from zero
      {7, 1, -2, -4},
      {1, 1, 0, -1},                                     // no denominator
      {0x40000000, 4, 1, -1},                            // does not fit 32 bits
      {0x40000000, 4, 2, -1},                            // 2^31 is one too many
      {-0x40000000, 4, 2, INT32_MIN},                    // while -2^31 fits
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // the product needs 64 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST_F(WindowTest, BeginPaintErasesWithTheClassBrushAndCoversTheClientArea) {
  HWND window = MakeWindow(7, 5, RGB(10, 20, 30));
  ASSERT_NE(window, nullptr);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(paint.fErase);  // the class brush did it
  EXPECT_EQ(paint.rcPaint.right, 7);
  EXPECT_EQ(paint.rcPaint.bottom, 5);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7);
  EXPECT_TRUE(EndPaint(window, &paint));
  // The first EndPaint ended the context, so a second one with the same PAINTSTRUCT has to fail.
  EXPECT_FALSE(EndPaint(window, &paint));  // that context is gone

  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(dm::win32::GetWindowPixels(window, &pixels, &w, &h));
  ASSERT_EQ(w * h, 35);
  // Pixels hold red in the high byte of the three, while a COLORREF holds it in the low one:
  // RGB(10, 20, 30) is 0x1E140A as a COLORREF and 0x0A141E here.
  for (std::uint32_t p : pixels) EXPECT_EQ(p, 0x0A141Eu);
}

TEST_F(WindowTest, StockBrushesAndFillRect) {
  COLORREF color = 0;
  ASSERT_TRUE(dm::win32::BrushColor(reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), &color));
  EXPECT_EQ(color, RGB(192, 192, 192));
  // The null brush paints nothing, so it has no color to give.
  EXPECT_FALSE(dm::win32::BrushColor(reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), &color));
  EXPECT_EQ(GetStockObject(99), nullptr);

  HWND window = MakeWindow(4, 4);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  RECT r{-3, 1, 2, 99};  // clipped to the window
  EXPECT_EQ(FillRect(dc, &r, CreateSolidBrush(RGB(255, 0, 0))), 1);
  dm::win32::DcPixels px;
  ASSERT_TRUE(dm::win32::GetDcPixels(dc, &px));
  EXPECT_EQ(px.pixels[0], 0u);  // a fresh buffer, never erased
  // Clipped to the 4 by 4 window, the rectangle covers columns 0 and 1 of rows 1 to 3. Index 3 * 4
  // + 1 is its last pixel and 3 * 4 + 2 lies just past the right edge, which is exclusive.
  EXPECT_EQ(px.pixels[1 * 4 + 0], 0xFF0000u);
  EXPECT_EQ(px.pixels[3 * 4 + 1], 0xFF0000u);
  EXPECT_EQ(px.pixels[3 * 4 + 2], 0u);
  EXPECT_EQ(ReleaseDC(window, dc), 1);

  HDC screen = GetDC(nullptr);  // the screen: capabilities, no pixels
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_FALSE(dm::win32::GetDcPixels(screen, &px));
  EXPECT_EQ(FillRect(screen, &r, CreateSolidBrush(0)), 0);
  ReleaseDC(nullptr, screen);
}

TEST_F(WindowTest, StretchAveragesWhenShrinkingTakesNearestWhenGrowingAndMirrors) {
  HWND window = MakeWindow(4, 2);
  HDC dc = GetDC(window);
  dm::win32::DcPixels px;
  ASSERT_TRUE(dm::win32::GetDcPixels(dc, &px));
  // One row of four: 0, 100, 200, 40 in the blue channel.
  const std::uint32_t row[4] = {0, 100, 200, 40};
  dm::win32::SourcePixels source{row, 4, 1};

  // Four source cells go into two pixels, so each pixel averages a pair.
  ASSERT_TRUE(dm::win32::StretchPixels(dc, 0, 0, 2, 1, source, 0, 0, 4, 1));
  EXPECT_EQ(px.pixels[0], 50u);   // (0 + 100) / 2
  EXPECT_EQ(px.pixels[1], 120u);  // (200 + 40) / 2

  // Reads from column 1, so the cells 100 and 200 are each repeated twice, in the window's second
  // row.
  ASSERT_TRUE(dm::win32::StretchPixels(dc, 0, 1, 4, 1, source, 1, 0, 2, 1));  // two cells grow to four
  EXPECT_EQ(px.pixels[4], 100u);
  EXPECT_EQ(px.pixels[5], 100u);
  EXPECT_EQ(px.pixels[6], 200u);
  EXPECT_EQ(px.pixels[7], 200u);

  // A negative width runs leftward from the start: from 4 with -4 it covers columns 3 down to 0,
  // so 40 comes first.
  ASSERT_TRUE(dm::win32::StretchPixels(dc, 0, 0, 4, 1, source, 4, 0, -4, 1));  // mirrored source
  EXPECT_EQ(px.pixels[0], 40u);
  EXPECT_EQ(px.pixels[3], 0u);
  ASSERT_TRUE(dm::win32::StretchPixels(dc, 4, 0, -4, 1, source, 0, 0, 4, 1));  // mirrored destination
  EXPECT_EQ(px.pixels[0], 40u);
  EXPECT_EQ(px.pixels[3], 0u);

  // Off the edges: only the part inside is drawn, nothing outside is touched.
  ASSERT_TRUE(dm::win32::StretchPixels(dc, -2, 1, 4, 1, source, 0, 0, 4, 1));
  // Destination columns -2 to 1 take the four cells, and the first two fall off the left edge.
  // That leaves 200 and 40 for columns 0 and 1, while index 6 keeps the 200 of the earlier growing
  // stretch.
  EXPECT_EQ(px.pixels[4], 200u);
  EXPECT_EQ(px.pixels[5], 40u);
  EXPECT_EQ(px.pixels[6], 200u);
  ReleaseDC(window, dc);
}

TEST_F(WindowTest, HostWindowsComeFromTheBackendAndTakeTheirChildrenWhenTheyGo) {
  // The handle is a bare number, not a pointer; the backend answers for it with a host of 152 by
  // 112.
  HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1234));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(host, &rect));
  EXPECT_EQ(rect.right - rect.left, 152);
  EXPECT_EQ(rect.bottom - rect.top, 112);

  // Static because a window procedure is a plain function pointer, so the lambda cannot capture;
  // it is set to zero separately so that a repeated run starts afresh.
  static int destroyed;
  destroyed = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DESTROY) ++destroyed;
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
  wc.lpszClassName = "HOSTED";
  RegisterClassA(&wc);
  HWND child = CreateWindowExA(0, "HOSTED", "", WS_CHILD, 10, 20, 30, 40, host, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  POINT at{};
  // The point receives the child's place within the host, the same offset at which its pixels are
  // found below.
  EXPECT_EQ(dm::win32::HostOf(child, &at), host);
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 20);

  // What the child paints lands in the host's picture at its place.
  PAINTSTRUCT paint;
  BeginPaint(child, &paint);
  EndPaint(child, &paint);
  std::vector<std::uint32_t> picture = headless->HostPixels(host);
  ASSERT_EQ(picture.size(), 152u * 112u);
  // The child covers columns 10 to 39 and rows 20 to 59 of the host, so these two are its first
  // and last pixels. The next two lie one row below and one row above it and stay 0. The mask
  // ignores the top byte.
  EXPECT_EQ(picture[20 * 152 + 10] & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(picture[59 * 152 + 39] & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(picture[60 * 152 + 39], 0u);
  EXPECT_EQ(picture[19 * 152 + 10], 0u);
  EXPECT_EQ(headless->ChildPaints(), 1);

  dm::win32::DestroyHostWindow(host);
  // Destroying the host sends the child its own WM_DESTROY, exactly once.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(IsWindow(child));

  // An address is ours (a window that went, say), never another program's.
  int local = 0;
  EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(&local), &rect));
}

TEST_F(WindowTest, AHeadlessHostGoesAwayWhenNothingElseIsLeftToWaitFor) {
  HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(77));
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // The exit code 3 comes back as the wParam of the quit message, for which GetMessageA returns
    // 0 and so ends the loop below.
    if (m == WM_DESTROY) PostQuitMessage(3);
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "WAITING";
  RegisterClassA(&wc);
  HWND child = CreateWindowExA(0, "WAITING", "", WS_CHILD, 0, 0, 152, 112, host, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  MSG msg;
  // Counted so that a host that never goes away fails the test after a few messages instead of
  // looping on.
  int messages = 0;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) ASSERT_LT(++messages, 10);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(IsWindow(child));
  RECT rect;
  EXPECT_FALSE(GetWindowRect(host, &rect));  // gone for good
}

TEST_F(WindowTest, AChildOfAWindowThatDoesNotExistIsNotCreated) {
  // Replaces the current backend with one made from default options, to which the number 1234
  // means no window.
  dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
  HWND missing = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1234));
  RECT rect{};
  EXPECT_FALSE(GetWindowRect(missing, &rect));  // no hosts on this backend
  WNDCLASSA wc{};
  wc.lpfnWndProc = dm::test::PlainWndProc;
  wc.lpszClassName = "ORPHAN";
  RegisterClassA(&wc);
  EXPECT_EQ(CreateWindowExA(0, "ORPHAN", "", WS_CHILD, 0, 0, 5, 5, missing, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, ResizingAWindowWithRedrawStylesAsksForAPaint) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = dm::test::PlainWndProc;
  wc.lpszClassName = "REDRAW";
  RegisterClassA(&wc);
  // Created without WS_VISIBLE, so it starts hidden.
  HWND window = CreateWindowExA(0, "REDRAW", "", WS_CHILD, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));  // hidden: nothing yet
  // ShowWindow returns whether the window was visible before, hence false although it now appears.
  EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_TRUE(MoveWindow(window, 0, 0, 5, 5, TRUE));  // same size: no paint
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
  // The width goes from 5 to 9, a change that CS_HREDRAW turns into a paint request.
  EXPECT_TRUE(MoveWindow(window, 0, 0, 9, 5, TRUE));
  EXPECT_TRUE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 9);
}

}  // namespace
