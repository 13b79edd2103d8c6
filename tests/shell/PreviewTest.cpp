/*
 * Runs the preview inside the test process, on a headless backend with a virtual clock and an
 * archive held in memory. OpenArchive has to come before RunPreview or MakePreviewWindow, because
 * the window takes its splash from the open archive and keeps it in g_previewPicture until it is
 * destroyed. The splash has a red, green, blue and white quadrant, so the painted pixels show both
 * its position and its stretching. Some tests call SetUp again midway to get a fresh backend.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/ArchiveWriter.h"
#include "data/CResourceFile.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/Gdi.h"
#include "shell/Preview.h"
#include "tests/platform/ole/PictureFixture.h"

namespace {

using dm::test::Near;
using dm::test::Quadrant;

const HWND kParent = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1234));

// A headless desktop whose preview area is 152 × 112 and closes a second
// after it was first painted, and an archive image built from `files`.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm::display::HeadlessOptions options;
    options.hostWidth = 152;
    options.hostHeight = 112;
    options.hostLifetimeMicroseconds = 1000000;
    auto backend = std::make_unique<dm::display::HeadlessBackend>(options);
    // Ownership moves to the display layer on the next line. This plain pointer is kept for the
    // checks and is replaced whenever SetUp runs again.
    headless = backend.get();
    dm::display::SetCurrent(std::move(backend));
    dm::win32::ResetWindowState();
  }
  void TearDown() override {
    // The archive is closed while the image it was opened from still exists, and the windows are
    // reset while their backend is still the current one.
    TheResourceFile().Close();
    dm::win32::ResetWindowState();
    dm::display::SetCurrent(nullptr);
  }

  void OpenArchive(const std::vector<dm::ArchiveFile>& files) {
    std::string error;
    ASSERT_TRUE(dm::BuildArchive(files, &image, &error)) << error;
    ASSERT_TRUE(TheResourceFile().OpenMemory(image.data(), static_cast<DWORD>(image.size())));
  }

  static std::vector<std::uint8_t> Splash(int width, int height) {
    return dm::test::EncodePicture(IL_JPG, width, height, [=](int x, int y) { return Quadrant(x, y, width, height); });
  }

  // The preview window made by hand, as RunPreview makes it, for the tests
  // that need its handle.
  HWND MakePreviewWindow(HWND parent, int width, int height) {
    WNDCLASSA wc{};
    // With these styles a change of width or height invalidates the whole client area, not just
    // newly uncovered parts, so the splash is stretched afresh after a resize.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PreviewWndProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "VARNOCKSAVER";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "VARNOCKSAVER", "", WS_CHILD, 0, 0, width, height, parent, nullptr, nullptr, nullptr);
  }

  // Checks every pixel of a width × height picture against the splash's
  // quadrants stretched to that size, except next to the quadrant borders.
  static void ExpectStretchedSplash(const std::vector<std::uint32_t>& pixels, int width, int height) {
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    int checked = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Stretching and JPEG blur the colours where quadrants meet, so a band of 7 columns and 7
        // rows is left out.
        if (std::abs(x - width / 2) <= 3 || std::abs(y - height / 2) <= 3) continue;
        std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        ASSERT_TRUE(Near(p, Quadrant(x, y, width, height), 12)) << x << "," << y << ": " << std::hex << p;
        ++checked;
      }
    // Guards against a size at which the band swallows nearly everything. At 152 × 112 there are
    // 145 × 105 = 15225 pixels checked, against a floor of 8512; at 100 × 30 there are 93 × 23 =
    // 2139, against 1500.
    EXPECT_GT(checked, width * height / 2);
  }

  dm::display::HeadlessBackend* headless = nullptr;
  std::vector<std::uint8_t> image;
};

TEST_F(PreviewTest, PaintsTheSplashStretchedOverTheWholeParentUntilTheParentGoes) {
  OpenArchive({{"splash_small.jpg", Splash(64, 48)}, {"Scene01/bg.jpg", Splash(16, 16)}});
  std::uint64_t start = headless->NowMicroseconds();
  RunPreview(nullptr, kParent);  // returns once the preview area has closed

  EXPECT_GE(headless->ChildPaints(), 1);
  ExpectStretchedSplash(headless->HostPixels(kParent), 152, 112);
  // The corners too: the child covers the parent exactly, from (0, 0).
  std::vector<std::uint32_t> host = headless->HostPixels(kParent);
  // Pixels are stored row by row from the top, so 111 * 152 is the first pixel of the last row.
  // ExpectStretchedSplash has passed these corners already if the layout is right.
  EXPECT_TRUE(Near(host[0], 0xFF0000u, 12));
  EXPECT_TRUE(Near(host[151], 0x00FF00u, 12));
  EXPECT_TRUE(Near(host[111 * 152], 0x0000FFu, 12));
  EXPECT_TRUE(Near(host[111 * 152 + 151], 0xFFFFFFu, 12));
  // The exact match works because the clock is virtual: painting takes no time on it, and the wait
  // is precisely hostLifetimeMicroseconds.
  EXPECT_EQ(headless->NowMicroseconds() - start, 1000000u);  // the area's second, on the virtual clock
  EXPECT_EQ(g_previewPicture, nullptr);                      // released with the window
}

TEST_F(PreviewTest, NoPictureMeansNoWindowAndAnImmediateReturn) {
  std::vector<std::uint8_t> notAPicture(200, 0x5A);
  std::vector<std::uint8_t> cutShort = Splash(64, 48);
  // Forty bytes keep the beginning of a real JPEG but not a whole picture, unlike the filler bytes
  // above, which never look like one.
  cutShort.resize(40);
  struct Case {
    const char* what;
    std::vector<dm::ArchiveFile> files;
  } cases[] = {
      {"entry missing", {{"splash_large.jpg", Splash(16, 16)}}},
      {"picture undecodable", {{"splash_small.jpg", notAPicture}}},
      {"picture cut short", {{"splash_small.jpg", cutShort}}},
  };
  for (const Case& c : cases) {
    // A new backend for each row starts the paint count afresh, so a paint in one row cannot show
    // up in the next.
    SetUp();
    OpenArchive(c.files);
    std::uint64_t start = headless->NowMicroseconds();
    RunPreview(nullptr, kParent);
    EXPECT_EQ(headless->ChildPaints(), 0) << c.what;
    EXPECT_EQ(headless->NowMicroseconds(), start) << c.what;  // no waiting
    EXPECT_EQ(g_previewPicture, nullptr) << c.what;
    // Makes room for the next row's archive. After the last row it also leaves no archive open,
    // which the check after the loop depends on.
    TheResourceFile().Close();
  }
  // No archive open at all, and a parent that does not exist.
  SetUp();
  RunPreview(nullptr, kParent);
  EXPECT_EQ(headless->ChildPaints(), 0);
  // The archive is good here, so only the null parent can keep the window from appearing. The
  // paint count still covers the run before it, as both use one backend.
  OpenArchive({{"splash_small.jpg", Splash(16, 16)}});
  RunPreview(nullptr, nullptr);
  EXPECT_EQ(headless->ChildPaints(), 0);
}

TEST_F(PreviewTest, ItsWindowHasTheParentsSizeAndRepaintsWhenResized) {
  OpenArchive({{"splash_small.jpg", Splash(64, 48)}});
  RECT parent{};
  ASSERT_TRUE(GetWindowRect(kParent, &parent));
  HWND window = MakePreviewWindow(kParent, parent.right - parent.left, parent.bottom - parent.top);
  ASSERT_NE(window, nullptr);
  // MakePreviewWindow loads nothing itself: the picture is there because PreviewWndProc handled
  // the window's creation.
  ASSERT_NE(g_previewPicture, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(dm::win32::GetWindowPixels(window, &pixels, &w, &h));
  EXPECT_EQ(w, 152);
  EXPECT_EQ(h, 112);
  ExpectStretchedSplash(pixels, w, h);

  // The new size has other proportions than the old one, so the splash must be scaled separately
  // in each direction to pass.
  MoveWindow(window, 0, 0, 100, 30, TRUE);
  // The filter takes just the paint message of this window. If the resize had not invalidated it,
  // there would be nothing to fetch and the test would stop here.
  ASSERT_TRUE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageA(&msg);
  ASSERT_TRUE(dm::win32::GetWindowPixels(window, &pixels, &w, &h));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 30);
  ExpectStretchedSplash(pixels, w, h);
  DestroyWindow(window);
}

TEST_F(PreviewTest, WmDestroyReleasesThePictureAndEndsTheLoop) {
  OpenArchive({{"splash_small.jpg", Splash(16, 16)}});
  HWND window = MakePreviewWindow(kParent, 152, 112);
  ASSERT_NE(g_previewPicture, nullptr);
  // A termination request closes windows placed in a host; WM_CLOSE destroys.
  dm::win32::CloseHostedWindows();
  MSG msg;
  int dispatched = 0;
  // GetMessageA returns 0 on WM_QUIT but still fills msg, so the checks after the loop can read
  // the message and its exit code.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageA(&msg);
    // Fails the test at the tenth message instead of looping on if WM_QUIT never comes.
    ASSERT_LT(++dispatched, 10);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_previewPicture, nullptr);
}

TEST_F(PreviewTest, RenderDrawsOnlyWithAPictureAndAContextWithPixels) {
  CPicture empty;
  // The value 1 is not a real context; an empty picture has to be refused whatever context is
  // given.
  EXPECT_FALSE(empty.Render(reinterpret_cast<HDC>(1), 0, 0, 10, 10, 0, 0));
  CPicture picture;
  auto splash = Splash(32, 32);
  ASSERT_TRUE(picture.Load(splash.data(), static_cast<DWORD>(splash.size())));
  EXPECT_FALSE(picture.Render(nullptr, 0, 0, 10, 10, 0, 0));

  // A context without pixels cannot be drawn on: the message box, and false.
  HDC screen = GetDC(nullptr);
  // The message box has no display to appear on and is written to stderr, where its title and text
  // can be read.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(picture.Render(screen, 0, 0, 10, 10, 0, 0));
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("CPicture Error"), std::string::npos);
  EXPECT_NE(shown.find("Can not allocate enough memory\t"), std::string::npos);
  ReleaseDC(nullptr, screen);

  // Factors add the picture's own pixel size: 0 + 32 × 1 wide, 8 + 32 × 0 high.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "CANVAS";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "CANVAS", "", WS_CHILD, 0, 0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(window);
  RECT all{0, 0, 40, 40};
  // Black is none of the quadrant colours, so a pixel that still reads 0 was not drawn on.
  FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(picture.Render(dc, 0, 0, 0, 8, 1, 0));
  ReleaseDC(window, dc);
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(dm::win32::GetWindowPixels(window, &pixels, &w, &h));
  EXPECT_TRUE(Near(pixels[0], 0xFF0000u, 12));
  EXPECT_TRUE(Near(pixels[31], 0x00FF00u, 12));
  // Row 7 is the last one drawn and row 8 must still be black. In the same way column 31 is drawn
  // and column 32 is not, which fixes the size at exactly 32 × 8.
  EXPECT_TRUE(Near(pixels[7 * 40], 0x0000FFu, 12));
  EXPECT_TRUE(Near(pixels[7 * 40 + 31], 0xFFFFFFu, 12));
  EXPECT_EQ(pixels[7 * 40 + 32], 0u);  // 32 wide
  EXPECT_EQ(pixels[8 * 40], 0u);       // 8 high
}

}  // namespace
