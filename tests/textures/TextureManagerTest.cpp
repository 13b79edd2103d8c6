/*
 * Loads pictures from memory through the texture manager and checks the resulting DirectDraw
 * surfaces, lookups by name, memory accounting and refusals. The fixture builds a full DirectDraw
 * and Direct3D chain on a headless display, hands it to a manager, and reads finished surfaces
 * back by locking them. Helper functions build DDS and JPEG bytes by hand, with whole pictures for
 * the loading tests and deliberately wrong headers for the refusal test, which finds the reasons
 * in the debug log. The memory budget is shared state, so the test that fills it must also give
 * its share back.
 */
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/ResourceBudget.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Window.h"
#include "tests/platform/ole/PictureFixture.h"
#include "textures/CTexManager6.h"

namespace {

// An uncompressed A8R8G8B8 DDS picture, pixels given row by row as ARGB.
std::vector<BYTE> Dds(int width, int height, const std::vector<std::uint32_t>& argb) {
  // The header fields and the pixel count are independent: nothing here checks that argb holds
  // width x height entries, and DdsHeader relies on that to claim more than is there.
  std::vector<BYTE> file(128 + argb.size() * 4, 0);
  auto put = [&](size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  std::memcpy(file.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x100F);
  put(12, static_cast<std::uint32_t>(height));
  put(16, static_cast<std::uint32_t>(width));
  // Bytes per row, four for each pixel; a width of 4 gives 16.
  put(20, static_cast<std::uint32_t>(width * 4));
  put(76, 32);
  put(80, 0x41);
  put(88, 32);
  put(92, 0x00FF0000);
  put(96, 0x0000FF00);
  put(100, 0x000000FF);
  put(104, 0xFF000000);
  put(108, 0x1000);
  // The words are copied as they lie in memory. On a little-endian machine 0xFF804020 is stored as
  // 20 40 80 FF, which agrees with the masks above: alpha in the top byte, blue in the lowest.
  std::memcpy(&file[128], argb.data(), argb.size() * 4);
  return file;
}

// A device whose texture formats are the usual ones, on the headless display.
class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display backend has to be in place before DirectDrawCreate, since the objects made below
    // run on it.
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
    ilInit();
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), 0);
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), 0);
    dm::win32::ResetWindowState();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TEXTEST";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "TEXTEST", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    // DirectDraw wants exclusive full-screen mode on a window before the display mode may be
    // changed, so the window and this call come first.
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), 0);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32), 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    ASSERT_EQ(dd4->CreateSurface(&desc, &primary, nullptr), 0);
    // The back buffer was created together with the primary surface, so it is fetched as an
    // attachment, not created. The 3D device then renders into it.
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), 0);
    ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)), 0);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device, nullptr), 0);
    manager = std::make_unique<CTexManager6>();
    manager->Initialize(dd4, device);
  }
  void TearDown() override {
    // The manager goes first because it works with the DirectDraw and Direct3D objects released
    // below.
    manager.reset();
    // Reverse order of creation. The null check matters when an assertion stopped SetUp halfway:
    // TearDown still runs, and the later pointers are then null.
    for (IUnknown* p : std::initializer_list<IUnknown*>{device, d3d, back, primary, dd4, dd})
      if (p) p->Release();
    dm::win32::ResetWindowState();
  }
  // Reads back a surface's pixels as 32-bit words (2-byte formats zero-extended).
  std::vector<std::uint32_t> ReadSurface(LPDIRECTDRAWSURFACE4 surface) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), 0);
    // Bytes per pixel, 4 or 2 for the surfaces read here.
    const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    std::vector<std::uint32_t> out;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
      for (DWORD x = 0; x < desc.dwWidth; ++x) {
        std::uint32_t v = 0;
        // Rows are found by pitch, which may be larger than width x bytes, so padding at the end
        // of a row stays out of the result. Starting v at zero leaves the upper half clear when
        // only two bytes are copied.
        std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
        out.push_back(v);
      }
    surface->Unlock(nullptr);
    return out;
  }

  HWND window = nullptr;
  // Each of these raw interface pointers holds one reference, released in TearDown.
  LPDIRECTDRAW dd = nullptr;
  LPDIRECTDRAW4 dd4 = nullptr;
  LPDIRECTDRAWSURFACE4 primary = nullptr, back = nullptr;
  LPDIRECT3D3 d3d = nullptr;
  LPDIRECT3DDEVICE3 device = nullptr;
  std::unique_ptr<CTexManager6> manager;
};

// Eight pixels, used as 4 x 2. Some have colour under a partial or nearly zero alpha, such as
// 0x01020304, so a load that premultiplied or dropped alpha would not match.
const std::vector<std::uint32_t> kPicture = {0xFFFF8000, 0x80102030, 0x00000000, 0xFFFFFFFF,
                                             0xFF0000FF, 0x7F00FF00, 0xFFFF0000, 0x01020304};

TEST_F(Textures, FillsThirtyTwoAndSixteenBitSurfaces) {
  auto dds = Dds(4, 2, kPicture);
  CTexture6* argb = manager->LoadTextureFromResource("argb", dds.data(), static_cast<DWORD>(dds.size()), PIXEL_A8R8G8B8,
                                                     PLACE_MANAGED, 0);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(argb->width, 4);
  EXPECT_EQ(argb->height, 2);
  EXPECT_EQ(ReadSurface(argb->surface), kPicture);

  CTexture6* rgb565 = manager->LoadTextureFromResource("565", dds.data(), static_cast<DWORD>(dds.size()), PIXEL_R5G6B5,
                                                       PLACE_MANAGED, TEX_PLAIN);
  ASSERT_NE(rgb565, nullptr);
  std::vector<std::uint32_t> expected;
  // The expected words come from ConvertPixel itself, so this comparison ties the surface fill to
  // that function; the fixed value at the end ties the function to a known result.
  for (std::uint32_t p : kPicture) {
    std::uint16_t out = 0;
    ConvertPixel(&p, PIXEL_A8R8G8B8, &out, PIXEL_R5G6B5);
    expected.push_back(out);
  }
  EXPECT_EQ(ReadSurface(rgb565->surface), expected);
  // 0xFFFF8000 has red 255, green 128 and blue 0. Cut to 5, 6 and 5 bits these are 31, 32 and 0,
  // and 31 << 11 | 32 << 5 is 0xFC00.
  EXPECT_EQ(expected[0], 0xFC00u);
}

// Every picture counts against one budget for the whole pack: a picture past
// it is refused before it is decoded, and released pictures give theirs back.
TEST_F(Textures, PicturesPastThePacksBudgetAreRefusedAndReleasedOnesMakeRoom) {
  auto dds = Dds(4, 2, kPicture);
  const std::uint64_t before = dm::ReservedResourceMemory();
  ASSERT_NE(manager->LoadTextureFromResource("one", dds.data(), static_cast<DWORD>(dds.size()), PIXEL_A8R8G8B8,
                                             PLACE_MANAGED, 0),
            nullptr);
  // A 4 x 2 picture at four bytes a pixel counts as 32 bytes.
  EXPECT_EQ(dm::ReservedResourceMemory(), before + 4 * 2 * 4);
  std::string why;
  // Leaves 16 bytes free, half of what the second picture needs.
  const std::uint64_t rest = dm::kResourceBudgetBytes - dm::ReservedResourceMemory() - 16;
  ASSERT_TRUE(dm::ReserveResourceMemory(rest, "the test", &why));
  EXPECT_EQ(manager->LoadTextureFromResource("two", dds.data(), static_cast<DWORD>(dds.size()), PIXEL_A8R8G8B8,
                                             PLACE_MANAGED, 0),
            nullptr);
  // Returns the first picture's 32 bytes, so 48 are free and a load of the same size succeeds.
  manager->ReleaseTextures();
  EXPECT_NE(manager->LoadTextureFromResource("three", dds.data(), static_cast<DWORD>(dds.size()), PIXEL_A8R8G8B8,
                                             PLACE_MANAGED, 0),
            nullptr);
  manager->ReleaseTextures();
  // The test's own reservation must be handed back too, or later tests would find the budget
  // nearly full.
  dm::ReleaseResourceMemory(rest);
  EXPECT_EQ(dm::ReservedResourceMemory(), before);
}

// A JPEG (decoded by DevIL as RGB) filled into a 16-bit surface gives the
// pixels that fetching and converting it one pixel at a time gives.
TEST_F(Textures, SixteenBitFillMatchesThePixelByPixelConversion) {
  // Neither side is a multiple of 8, so the JPEG ends in partial blocks, and neither 37 x 3 nor 37
  // x 2 bytes is a multiple of four, so a fill that mistook the row length would shift the
  // picture.
  const int width = 37, height = 23;
  std::vector<ILubyte> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<ILubyte>((i * 7919u) >> 3);
  ILuint source = 0;
  ilGenImages(1, &source);
  ilBindImage(source);
  ASSERT_TRUE(ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, rgb.data()));
  // Room for the encoded picture, cut to the real length below. ilSaveL returns the number of
  // bytes written, and 0 means it failed.
  std::vector<ILubyte> jpeg(1 << 16);
  const ILuint size = ilSaveL(IL_JPG, jpeg.data(), static_cast<ILuint>(jpeg.size()));
  ilDeleteImages(1, &source);
  ASSERT_GT(size, 0u);
  jpeg.resize(size);

  // JPEG is lossy, so the reference comes from decoding the same file again and not from the rgb
  // values that went in.
  std::vector<std::uint32_t> expected;
  ILuint decoded = 0;
  ilGenImages(1, &decoded);
  ilBindImage(decoded);
  ASSERT_TRUE(ilLoadL(IL_TYPE_UNKNOWN, jpeg.data(), size));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t pixel[4] = {};
      // BGRA byte order is how an A8R8G8B8 word lies in memory on a little-endian machine, so the
      // four bytes can go to ConvertPixel as one such pixel.
      ilCopyPixels(x, y, 0, 1, 1, 1, IL_BGRA, IL_UNSIGNED_BYTE, pixel);
      std::uint16_t out = 0;
      ConvertPixel(pixel, PIXEL_A8R8G8B8, &out, PIXEL_R5G6B5);
      expected.push_back(out);
    }
  ilDeleteImages(1, &decoded);

  CTexture6* t = manager->LoadTextureFromResource("jpeg", jpeg.data(), size, PIXEL_R5G6B5, PLACE_MANAGED, TEX_PLAIN);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ReadSurface(t->surface), expected);
}

TEST_F(Textures, AccessorsAnswerByExactNameAndPlainSurfacesHaveNoTexture) {
  auto dds = Dds(4, 2, kPicture);
  auto load = [&](const char* name, std::int32_t flags) {
    return manager->LoadTextureFromResource(name, dds.data(), static_cast<DWORD>(dds.size()), REQ_LARGEST_ALPHA,
                                            PLACE_MANAGED, flags);
  };
  CTexture6* bg = load("01_bg", TEX_PLAIN);
  CTexture6* first = load("twice", 0);
  CTexture6* second = load("twice", 0);
  ASSERT_TRUE(bg && first && second);
  // A plain load has a surface but no texture interface, so GetTexture gives null while the
  // surface and the size are still answered.
  EXPECT_EQ(manager->GetTexture("01_bg"), nullptr);
  EXPECT_EQ(manager->GetSurface("01_bg"), bg->surface);
  EXPECT_EQ(manager->GetWidth("01_bg"), 4);
  EXPECT_EQ(manager->GetHeight("01_bg"), 2);
  // Names are compared with case, and an unknown name has width 0.
  EXPECT_EQ(manager->GetWidth("01_BG"), 0);
  // Loading a name twice succeeds both times; the lookup answers with the earlier one.
  EXPECT_EQ(manager->GetTexture("twice"), first->texture);
  EXPECT_NE(first->texture, nullptr);
  EXPECT_EQ(manager->GetSurface("nothing"), nullptr);

  manager->ReleaseTextures();
  EXPECT_EQ(manager->TextureCount(), 0u);
  EXPECT_EQ(manager->GetSurface("01_bg"), nullptr);
  EXPECT_EQ(manager->GetWidth("twice"), 0);
}

TEST_F(Textures, RefusedAndUndecodableLoadsLeaveNothingBehind) {
  ILuint before = 0;
  // Takes a free image name and gives it straight back. An image left behind by one of the loads
  // below would hold on to that name, and the second probe would get a different one.
  ilGenImages(1, &before);
  ilDeleteImages(1, &before);

  auto dds = Dds(4, 2, kPicture);
  EXPECT_EQ(manager->LoadTextureFromResource("x", dds.data(), static_cast<DWORD>(dds.size()), 57, PLACE_MANAGED, 0),
            nullptr);  // no such format
  // Ten bytes that begin with neither the DDS nor the JPEG signature.
  const BYTE junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(manager->LoadTextureFromResource("y", junk, sizeof junk, REQ_LARGEST_ALPHA, PLACE_MANAGED, 0), nullptr);
  EXPECT_EQ(manager->TextureCount(), 0u);

  ILuint after = 0;
  ilGenImages(1, &after);
  ilDeleteImages(1, &after);
  EXPECT_EQ(after, before);  // every image made on the way was deleted
}

// A JPEG cut after its frame header: enough for the size, nothing to decode.
std::vector<BYTE> JpegHeader(int width, int height) {
  // JPEG stores 16-bit values high byte first, and height before width: 20000 becomes 4E 20. Both
  // must fit in 16 bits. The segment lengths count their own two bytes, so APP0 with length 4
  // carries two bytes of data.
  return {0xFF,
          0xD8,
          0xFF,
          0xE0,
          0x00,
          0x04,
          0x4A,
          0x46,  // SOI, a short APP0
          0xFF,
          0xC0,
          0x00,
          0x0B,
          0x08,  // SOF0, 8-bit samples
          BYTE(height >> 8),
          BYTE(height),
          BYTE(width >> 8),
          BYTE(width),
          0x01,
          0x01,
          0x11,
          0x00};
}

std::vector<BYTE> DdsHeader(std::uint32_t width, std::uint32_t height) {
  // Only the size fields change. The file keeps its single pixel of four bytes, so a larger size
  // claims data that isn't there.
  auto file = Dds(1, 1, {0});
  std::memcpy(&file[12], &height, 4);
  std::memcpy(&file[16], &width, 4);
  return file;
}

// A 4 x 4 picture with one header field changed.
std::vector<BYTE> DdsWith(std::size_t at, std::uint32_t value) {
  // The offset counts from the start of the file, magic included, and at + 4 must stay within 128
  // + 16 x 4 = 192 bytes.
  auto file = Dds(4, 4, std::vector<std::uint32_t>(16, 0xFF808080));
  std::memcpy(&file[at], &value, 4);
  return file;
}

std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Textures, PicturesOtherThanSaneDdsAndJpegNeverReachTheDecoder) {
  // The crashing sizes a decoder would allocate for, other formats DevIL
  // would decode, and headers cut short: each refused with its reason.
  const BYTE bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0,
                      0,   1,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 8, 0,  0, 0, 0, 0, 0, 0,
                      0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    // Text that must appear in the log entry for this picture, so being refused for another reason
    // fails the test. The sizes also mark the limit: 8193 is refused for its width, while 8192 x
    // 8192 gets as far as the data check.
    const char* reason;
  } cases[] = {
      {"dds-65536", DdsHeader(65536, 65536), "65536 x 65536 pixels is over the limit"},
      {"dds-wide", DdsHeader(8193, 1), "8193 x 1 pixels"},
      {"dds-empty", DdsHeader(0, 16), "no pixels"},
      {"dds-short",
       [] {
         // 100 bytes end inside the 128-byte header.
         auto d = DdsHeader(4, 4);
         d.resize(100);
         return d;
       }(),
       "cut short"},
      {"dds-data-short",
       [] {
         // The word written at 0 is "DDS " again in little-endian order, so the header stays as it
         // was. Dropping one byte leaves 63 of the 64 bytes of pixels.
         auto d = DdsWith(0, 0x20534444);
         d.resize(d.size() - 1);
         return d;
       }(),
       "data cut short"},
      {"dds-8192-square-of-nothing", DdsHeader(8192, 8192), "data cut short"},
      {"dds-header-size", DdsWith(4, 0), "wrong size"},
      {"dds-format-size", DdsWith(76, 0), "wrong size"},
      {"dds-huge-pixels", DdsWith(88, 0x800000), "8388608 bits"},  // read as a megabyte per pixel
      {"dds-8-bit", DdsWith(88, 8), "8 bits"},
      {"dds-ati2",
       [] {
         // Marks the pixel format as a four-character code, which the next line fills in.
         auto d = DdsWith(80, 0x4);
         std::memcpy(&d[84], "ATI2", 4);
         return d;
       }(),
       "DXT1 to DXT5"},
      {"jpeg-65500", JpegHeader(65500, 65500), "65500 x 65500 pixels is over the limit"},
      {"jpeg-20000", JpegHeader(20000, 20000), "20000 x 20000 pixels"},
      {"jpeg-no-frame", {0xFF, 0xD8, 0xFF, 0xD9}, "without a frame header"},
      // Each scan is a pass over the whole picture: 4096 x 4096 in 100 is hours.
      {"jpeg-scans", dm::test::ManyScanJpeg(4096, 4096, 100), "in 100 scans is more work"},
      // A segment ending in FF, then stray bytes that look like a small frame
      // header: the decoder skips them and reads the real one after.
      {"jpeg-stray-frame",
       {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01,
        0x01, 0x11, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x4E, 0x20, 0x4E, 0x20, 0x01, 0x01, 0x11, 0x00},
       "20000 x 20000 pixels"},
      // After the scan, a segment longer than what is left: the decoder would
      // try to skip it for ever.
      {"jpeg-endless-skip",
       {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA,
        0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xED, 0xFF, 0xD9},
       "JPEG segment cut short"},
      {"jpeg-cut", {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x00, 0x4A}, "cut short"},
      {"bmp", std::vector<BYTE>(std::begin(bmp), std::end(bmp)), "neither a DDS nor a JPEG"},
      {"empty", {}, "neither a DDS nor a JPEG"},
  };
  const std::string logPath = ::testing::TempDir() + "textures-refused.log";
  // The manager returns just null for a refusal, so the reasons are collected from the debug
  // output in a file.
  ASSERT_TRUE(dm::win32::RouteDebugOutput(logPath.c_str()));
  for (const auto& c : cases)
    EXPECT_EQ(manager->LoadTextureFromResource(c.what, c.bytes.data(), static_cast<DWORD>(c.bytes.size()),
                                               REQ_LARGEST_ALPHA, PLACE_MANAGED, 0),
              nullptr)
        << c.what;
  dm::win32::RouteDebugOutput("");
  EXPECT_EQ(manager->TextureCount(), 0u);
  // Read after the output has been routed away from the file, and once for all cases.
  const std::string log = ReadLog(logPath);
  for (const auto& c : cases) {
    // The name with its colon and space ties the message to one case, as "dds-8-bit: " can't match
    // another name.
    const std::string line = std::string(c.what) + ": ";
    const std::size_t at = log.find("can't load texture file\n" + line);
    ASSERT_NE(at, std::string::npos) << c.what << "\n" << log;
    // The entry has two lines. "can't load texture file" and its line break take 24 characters, so
    // a search from 26 begins inside the name and finds the end of the second line. Only the text
    // up to there is searched, which keeps a reason from a later entry from counting.
    EXPECT_NE(log.substr(at, log.find('\n', at + 26) - at).find(c.reason), std::string::npos) << c.what << "\n" << log;
  }
}

TEST_F(Textures, ReleaseBeforeInitializeDoesNothing) {
  // A separate manager, because the fixture's own has already been initialised.
  CTexManager6 fresh;
  EXPECT_EQ(fresh.ReleaseTextures(), 0);
  // Without a 3D device the call still returns 0, but the list of formats stays empty.
  EXPECT_EQ(fresh.Initialize(dd4, nullptr), 0);
  EXPECT_TRUE(fresh.SupportedFormats().empty());
}

TEST_F(Textures, RealPicturesDecode) {
  const std::filesystem::path dir = DUSKMOOR_REALDATA_DIR;
  // An absent folder skips the test; once it exists, every file listed below must be there and not
  // be empty.
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no real test pictures in " << dir.string();
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {
      {"dds/imagers_32-bit-uncompressed.dds", 64, 64},
      {"dds/imagers_DX9_B8G8R8A8_UNORM.dds", 129, 66},
      {"dds/imagers_DX9_BC3_UNORM.dds", 129, 66},
      {"dds/pillow_dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", 256, 256},
      {"jpeg/pillow_hopper.jpg", 128, 128},
  };
  for (const Case& c : cases) {
    std::ifstream in(dir / c.file, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << c.file;
    CTexture6* t = manager->LoadTextureFromResource(c.file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                    REQ_LARGEST_ALPHA, PLACE_MANAGED, 0);
    ASSERT_NE(t, nullptr) << c.file;
    // 129 x 66 is neither a power of two nor a multiple of four, so a size rounded up to 256 x
    // 128, or to whole blocks as 132 x 68, would fail here.
    EXPECT_EQ(t->width, c.width) << c.file;
    EXPECT_EQ(t->height, c.height) << c.file;
  }
}

}  // namespace
