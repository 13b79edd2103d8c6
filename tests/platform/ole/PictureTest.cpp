/*
 * Loads pictures from memory through OleLoadPicture and checks their size, the pixels they draw,
 * their reference counts and the refusal of bad input. Load wraps the bytes in a stream,
 * RenderInto draws the picture over a new window, and the window's pixels are then read back and
 * compared with the colours the picture was made from. A test must call MakeWindow before
 * RenderInto, since that registers the window class. Tests that only load pictures need no window
 * and do without the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ole/ole.h"
#include "tests/platform/ole/PictureFixture.h"
#include "tests/platform/win32/WindowFixture.h"

namespace {

using dm::test::Near;
using dm::test::Quadrant;
using dm::test::WindowTest;

// OleLoadPicture over a stream on a copy of the bytes; *result gets its code.
IPicture* Load(const std::vector<std::uint8_t>& bytes, HRESULT* result = nullptr, LONG size = -1) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, which frees it on its last Release; freeing it here as
  // well would be a double free.
  EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  IPicture* picture = nullptr;
  // A negative size stands for the whole vector. Zero is passed on unchanged, because to
  // OleLoadPicture it means the rest of the stream.
  HRESULT hr = OleLoadPicture(stream, size < 0 ? static_cast<LONG>(bytes.size()) : size, FALSE, IID_IPicture,
                              reinterpret_cast<LPVOID*>(&picture));
  // Callers draw the picture after this point, so it must not count on the caller's reference to
  // the stream.
  stream->Release();
  if (result) *result = hr;
  return picture;
}

// Failure and positions past the right or bottom edge give 0xDEADBEEF. Its top byte is not zero,
// so it can never equal an expected 0xRRGGBB colour.
std::uint32_t Pixel(HWND window, int x, int y) {
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  if (!dm::win32::GetWindowPixels(window, &pixels, &w, &h) || x >= w || y >= h) return 0xDEADBEEF;
  return pixels[static_cast<std::size_t>(y) * w + x];
}

// Renders the whole picture upright over width × height of a fresh window.
HWND RenderInto(WindowTest& test, IPicture* picture, int width, int height, HRESULT* result) {
  (void)test;
  HWND window = CreateWindowExA(0, "PAINTTEST", "", WS_CHILD, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(window);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  // Render takes its source rectangle in these units, with y growing upwards from the bottom edge.
  // Starting at h with height -h therefore reads from the top row down and draws the picture
  // upright.
  picture->get_Width(&w);
  picture->get_Height(&h);
  *result = picture->Render(dc, 0, 0, width, height, 0, h, w, -h, nullptr);
  ReleaseDC(window, dc);
  return window;
}

TEST_F(WindowTest, AHandMadeBmpComesOutPixelForPixelTheRightWayUp) {
  MakeWindow(1, 1);  // registers the class
  // Three columns, two rows, all distinct: any flip or shift shows.
  const std::uint32_t colors[2][3] = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x010203}};
  auto bmp = dm::test::HandMadeBmp(3, 2, [&](int x, int y) { return colors[y][x]; });
  HRESULT hr = 0;
  IPicture* picture = Load(bmp, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(picture, nullptr);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  EXPECT_EQ(w, 79);  // 3 pixels at 96 per inch: 79.375 hundredths of a millimetre
  // Two pixels are 2 * 2540 / 96 = 52.9 hundredths of a millimetre, rounded to the nearest.
  EXPECT_EQ(h, 53);
  short type = 0;
  picture->get_Type(&type);
  EXPECT_EQ(type, PICTYPE_BITMAP);

  // The destination has the picture's own size, so no scaling blends neighbouring pixels and the
  // colours can be compared exactly.
  HWND window = RenderInto(*this, picture, 3, 2, &hr);
  EXPECT_EQ(hr, S_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(window, x, y), colors[y][x]) << x << "," << y;

  // A positive source height starts at the bottom: the picture upside down.
  HDC dc = GetDC(window);
  EXPECT_EQ(picture->Render(dc, 0, 0, 3, 2, 0, 0, w, h, nullptr), S_OK);
  ReleaseDC(window, dc);
  // Only the rows change places: the top left shows the first colour of the lower row, and the
  // bottom right the last colour of the upper one.
  EXPECT_EQ(Pixel(window, 0, 0), colors[1][0]);
  EXPECT_EQ(Pixel(window, 2, 1), colors[0][2]);
  // A count of zero shows that neither loading nor the two Render calls left a reference behind.
  EXPECT_EQ(picture->Release(), 0u);
}

TEST_F(WindowTest, AJpegIsStretchedToExactlyTheDestination) {
  MakeWindow(1, 1);
  auto jpeg = dm::test::EncodePicture(IL_JPG, 64, 48, [](int x, int y) { return Quadrant(x, y, 64, 48); });
  ASSERT_GT(jpeg.size(), 2u);
  ASSERT_EQ(jpeg[0], 0xFF);  // a JPEG start marker
  HRESULT hr = 0;
  IPicture* picture = Load(jpeg, &hr);
  ASSERT_NE(picture, nullptr);
  OLE_XSIZE_HIMETRIC w = 0;
  picture->get_Width(&w);
  EXPECT_EQ(w, MulDiv(64, 2540, 96));

  // 152 / 64 is 2.375 and 112 / 48 is about 2.33, so the two axes scale by different, uneven
  // factors and a shared or whole-number factor would miss the destination's edges.
  HWND window = RenderInto(*this, picture, 152, 112, &hr);
  ASSERT_EQ(hr, S_OK);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(dm::win32::GetWindowPixels(window, &pixels, &width, &height));
  ASSERT_EQ(width, 152);
  ASSERT_EQ(height, 112);
  // Columns 73 to 79 and rows 53 to 59 are left out. The rest may differ by 12 in each channel,
  // because JPEG is lossy even at high quality.
  for (int y = 0; y < 112; ++y)
    for (int x = 0; x < 152; ++x) {
      // Away from the quadrant borders (where JPEG and averaging blend) the colours are the picture's.
      if (std::abs(x - 76) <= 3 || std::abs(y - 56) <= 3) continue;
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * 152 + x];
      ASSERT_TRUE(Near(p, Quadrant(x, y, 152, 112), 12)) << x << "," << y << " " << std::hex << p;
    }
  picture->Release();
}

TEST_F(WindowTest, RenderRefusesWhatItCannotDraw) {
  HWND window = MakeWindow(4, 4);
  IPicture* picture = Load(dm::test::HandMadeBmp(2, 2, [](int, int) { return 0xFFFFFFu; }));
  ASSERT_NE(picture, nullptr);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(picture->Render(screen, 0, 0, 4, 4, 0, 53, 53, -53, nullptr), E_FAIL);  // no pixels behind it
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(picture->Render(nullptr, 0, 0, 4, 4, 0, 53, 53, -53, nullptr), E_INVALIDARG);
  HDC dc = GetDC(window);
  EXPECT_EQ(picture->Render(dc, 0, 0, 4, 4, 0, 53, 0, -53, nullptr), E_INVALIDARG);  // empty source
  EXPECT_EQ(picture->Render(dc, 0, 0, 0, 4, 0, 53, 53, -53, nullptr), S_OK);         // nothing to cover
  // Still black: neither the refused calls nor the one with zero width may have touched the
  // window.
  EXPECT_EQ(Pixel(window, 0, 0), 0u);
  // The destination covers 2 to 5 on both axes but the window ends at 3. Drawing must be clipped,
  // not refused, and must leave (1, 1) just outside it alone.
  EXPECT_EQ(picture->Render(dc, 2, 2, 4, 4, 0, 53, 53, -53, nullptr), S_OK);  // partly outside
  EXPECT_EQ(Pixel(window, 1, 1), 0u);
  EXPECT_EQ(Pixel(window, 3, 3), 0xFFFFFFu);
  ReleaseDC(window, dc);
  picture->Release();
}

TEST(OleLoadPicture, RefusesWhatIsNoPictureItReads) {
  auto jpeg = dm::test::EncodePicture(IL_JPG, 16, 16, [](int, int) { return 0x808080u; });
  auto png = dm::test::EncodePicture(IL_PNG, 16, 16, [](int, int) { return 0x808080u; });
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  std::vector<std::uint8_t> garbage(300);
  // A fixed formula gives the same bytes on every run, beginning 11, 48, 85.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 20);
  std::vector<std::uint8_t> bmpClaimingMore = dm::test::HandMadeBmp(4, 4, [](int, int) { return 0u; });
  bmpClaimingMore[18] = 0xFF;  // width 255 with pixels for 4
  // Bytes 22 and 23 are the low half of the little-endian height, which becomes 65535.
  bmpClaimingMore[22] = 0xFF;
  bmpClaimingMore[23] = 0xFF;
  // Its pixels said to lie 4 GB on: the decoder would seek and read there.
  std::vector<std::uint8_t> bmpFarOffset = dm::test::HandMadeBmp(4, 4, [](int, int) { return 0u; });
  // The offset of the pixels is the little-endian number in bytes 10 to 13. It was 54, or 0x36,
  // and now reads 0xFBFF0036.
  bmpFarOffset[12] = 0xFF;
  bmpFarOffset[13] = 0xFB;
  // A 16 x 16 JPEG claiming 65500 x 65500 in its frame header.
  std::vector<std::uint8_t> jpegClaimingMore = jpeg;
  // Looks for the frame header marker FF C0. The height lies 5 bytes after its start and the width
  // 7, high byte first, so FF DC gives 65500. The bound i + 9 keeps the last write, at i + 8,
  // inside the vector.
  for (std::size_t i = 2; i + 9 < jpegClaimingMore.size(); ++i)
    if (jpegClaimingMore[i] == 0xFF && jpegClaimingMore[i + 1] == 0xC0) {
      for (std::size_t at : {i + 5, i + 7}) {
        jpegClaimingMore[at] = 0xFF;
        jpegClaimingMore[at + 1] = 0xDC;
      }
      break;
    }
  // The 29 bytes of a GIF of 65535 x 65535 pixels.
  const std::vector<std::uint8_t> gifOfTheLargestScreen = {'G',  'I',  'F',  '8',  '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF,
                                                           0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                                                           0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // 64 frames on a 2048 x 2048 screen: each frame is a picture of the screen's size.
  std::vector<std::uint8_t> gifOfManyFrames = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00};
  // A frame takes 15 bytes and describes a 1 x 1 image, so the whole file is 13 + 64 * 15 + 1 =
  // 974 bytes. Expanded to the full screen at four bytes a pixel, the frames would take 1 GiB.
  for (int i = 0; i < 64; ++i)
    gifOfManyFrames.insert(gifOfManyFrames.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00});
  gifOfManyFrames.push_back(0x3B);
  // An icon whose one image's bitmap header says 40000 x 40000.
  std::vector<std::uint8_t> iconClaimingMore = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
  // 0x9C40 is 40000. The height field holds 80000, or 0x13880, because an icon's bitmap header
  // counts the colour rows and the mask rows together.
  iconClaimingMore.insert(iconClaimingMore.end(), {40, 0, 0, 0, 0x40, 0x9C, 0, 0, 0x80, 0x38, 1, 0, 1, 0, 32, 0});
  // Adds the rest of the 40-byte bitmap header as zeros; no pixels follow it.
  iconClaimingMore.resize(iconClaimingMore.size() + 24);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"a JPEG claiming 65500 x 65500", jpegClaimingMore},
      {"a progressive JPEG of 4096 x 4096 in 100 scans", dm::test::ManyScanJpeg(4096, 4096, 100)},
      {"a GIF of 65535 x 65535", gifOfTheLargestScreen},
      {"a GIF of 64 frames of 2048 x 2048", gifOfManyFrames},
      {"an icon claiming 40000 x 40000", iconClaimingMore},
      {"garbage", garbage},
      {"a JPEG header alone", headerOnly},
      {"a PNG (not a format of the picture loader)", png},
      {"a BMP larger than its pixels", bmpClaimingMore},
      {"a BMP whose pixels lie past its end", bmpFarOffset},
  };
  for (const Case& c : cases) {
    HRESULT hr = S_OK;
    IPicture* picture = Load(c.bytes, &hr);
    EXPECT_EQ(picture, nullptr) << c.what;
    EXPECT_TRUE(FAILED(hr)) << c.what;
    // Reached only when a case has already failed; it keeps the unexpected picture from leaking.
    if (picture) picture->Release();
  }
}

TEST(OleLoadPicture, ReadsTheGivenSizeOrTheRestAndChecksItsArguments) {
  auto bmp = dm::test::HandMadeBmp(2, 2, [](int, int) { return 0x123456u; });
  HRESULT hr = E_FAIL;
  IPicture* picture = Load(bmp, &hr, 0);  // 0: up to the stream's end
  ASSERT_NE(picture, nullptr);
  picture->Release();
  // Ten bytes end before the BMP header does, although the stream holds the whole file: the given
  // size is a limit, not a hint.
  picture = Load(bmp, &hr, 10);  // only the first ten bytes
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(hr, CTL_E_INVALIDPICTURE);

  IStream* stream = nullptr;
  // With a null handle the stream allocates its own memory, which grows as it is written.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->Write(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
  LARGE_INTEGER start{};
  // Writing leaves the position at the end. A load with size 0 reads from the current position, so
  // without this seek it would find nothing.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  // A non-null start value, so that the null check after the refused call proves the output was
  // cleared.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IStream, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(OleLoadPicture(nullptr, 0, FALSE, IID_IPicture, &object), E_POINTER);
  // Succeeds without another seek, so the call refused for its interface must not have moved the
  // stream's position.
  EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IUnknown, &object), S_OK);
  IUnknown* unknown = static_cast<IUnknown*>(object);
  IPicture* asPicture = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&asPicture)), S_OK);
  // Both interface pointers share one count: loading made it 1 and QueryInterface 2, so the first
  // Release returns 1 and the second 0.
  EXPECT_EQ(asPicture->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  stream->Release();
}

}  // namespace
