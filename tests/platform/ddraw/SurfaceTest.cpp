// Off-screen surfaces and textures: creation in each texture format, Lock and
// Unlock, Blt (copy, stretch, fill), the texture interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ddraw/Surface.h"
#include "tests/platform/ddraw/DisplayChain.h"

namespace dm::ddraw {
namespace {

using testing::DisplayChain;

// Every test gets its own 640 x 480 x 32 chain. Surfaces made through Make are collected in owned
// and released in TearDown, which gtest runs before the members are destroyed, so the surfaces go
// while chain still exists. Tests must not release what Make returns.
class Surfaces : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chain.Create(640, 480, 32), DD_OK); }

  // Returns null when creation fails, with the reason in result if the caller asked for it.
  // Without a format DDSD_PIXELFORMAT stays off and the surface gets the default format, which the
  // tests then read as 32-bit pixels.
  IDirectDrawSurface4* Make(int w, int h, DWORD caps, const DDPIXELFORMAT* format, HRESULT* result = nullptr) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = caps;
    if (format) desc.ddpfPixelFormat = *format;
    IDirectDrawSurface4* s = nullptr;
    HRESULT hr = chain.dd4->CreateSurface(&desc, &s, nullptr);
    if (result) *result = hr;
    // Only surfaces that exist are kept, so TearDown can release them without a null check.
    if (s) owned.push_back(s);
    return s;
  }

  void TearDown() override {
    for (auto* s : owned) s->Release();
  }

  // Writes 32-bit pixels row by row through Lock.
  void Fill32(IDirectDrawSurface4* s, const std::vector<std::uint32_t>& px, int w, int h) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    // Rows are placed by lPitch, which may be larger than w * 4. In px they are packed: with w =
    // 5, row 2 starts at px[10].
    for (int y = 0; y < h; ++y) std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, &px[y * w], w * 4);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }
  // For 32-bit surfaces only. Each call locks the whole surface and unlocks it again, so the
  // surface must not be locked already. The check on Lock is an EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::uint32_t Read32(IDirectDrawSurface4* s, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::uint32_t v;
    std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, 4);
    s->Unlock(nullptr);
    return v;
  }

  DisplayChain chain;
  std::vector<IDirectDrawSurface4*> owned;
};

TEST_F(Surfaces, EveryEnumeratedTextureFormatCanBeCreatedAndQueried) {
  std::vector<DDPIXELFORMAT> formats;
  // The lambda captures nothing, so it can serve as the plain callback pointer; the vector travels
  // through the context argument instead.
  chain.device->EnumTextureFormats(
      [](DDPIXELFORMAT* f, void* ctx) -> HRESULT {
        static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(*f);
        return D3DENUMRET_OK;
      },
      &formats);
  // Fatal, because formats[0] is read next.
  ASSERT_EQ(formats.size(), 11u);
  EXPECT_EQ(formats[0].dwRBitMask, 0xF800u);  // R5G6B5 first
  bool sawArgb = false, sawXrgb = false;
  for (const DDPIXELFORMAT& f : formats) {
    bool alpha = (f.dwFlags & DDPF_ALPHAPIXELS) != 0;
    // The conditional picks which of the two flags is assigned, so both a 32-bit format with alpha
    // and one without must turn up.
    if (f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000u) (alpha ? sawArgb : sawXrgb) = true;
    IDirectDrawSurface4* s = Make(16, 8, DDSCAPS_TEXTURE, &f);
    ASSERT_NE(s, nullptr);
    IDirect3DTexture2* tex = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&tex)), S_OK);
    ASSERT_NE(tex, nullptr);
    // Gives back the reference QueryInterface added; the surface's own is released in TearDown.
    tex->Release();
  }
  EXPECT_TRUE(sawArgb && sawXrgb);
}

TEST_F(Surfaces, BadDescriptionsAreRefused) {
  // Red 0xFF00 and green 0x0FF0 share the bits 0x0F00, so a pixel could not be split into
  // channels.
  DDPIXELFORMAT overlapping{};
  overlapping.dwSize = sizeof overlapping;
  overlapping.dwFlags = DDPF_RGB;
  overlapping.dwRGBBitCount = 16;
  overlapping.dwRBitMask = 0xFF00;
  overlapping.dwGBitMask = 0x0FF0;
  overlapping.dwBBitMask = 0x000F;
  HRESULT hr;
  // Make sets hr before it returns, so each check of hr below belongs to the call just above it.
  EXPECT_EQ(Make(8, 8, DDSCAPS_TEXTURE, &overlapping, &hr), nullptr);
  EXPECT_EQ(hr, DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(Make(0, 8, DDSCAPS_OFFSCREENPLAIN, nullptr, &hr), nullptr);
  EXPECT_EQ(hr, DDERR_INVALIDPARAMS);
  EXPECT_EQ(Make(100000, 8, DDSCAPS_OFFSCREENPLAIN, nullptr, &hr), nullptr);
  EXPECT_EQ(hr, DDERR_INVALIDPARAMS);
  // A plain surface has no texture interface.
  IDirectDrawSurface4* plain = Make(4, 4, DDSCAPS_OFFSCREENPLAIN, nullptr);
  IDirect3DTexture2* tex = nullptr;
  EXPECT_EQ(plain->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&tex)), E_NOINTERFACE);
}

TEST_F(Surfaces, LockRules) {
  IDirectDrawSurface4* s = Make(4, 4, DDSCAPS_OFFSCREENPLAIN, nullptr);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // Right and bottom are exclusive: 5 reaches one column past a surface 4 wide.
  RECT outside{2, 2, 5, 3};
  EXPECT_EQ(s->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  // The refused Lock must not have left the surface locked.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  // Bottom 4 equals the height and is still inside. lpSurface then points at the rectangle's
  // top-left pixel, not at the surface's.
  RECT inner{1, 2, 3, 4};
  ASSERT_EQ(s->Lock(&inner, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // The refused Lock gets the same d, so it must leave lpSurface alone for the marker below to
  // land in the right pixel.
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // A locked surface cannot be the source of a Blt either.
  EXPECT_EQ(chain.back->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  std::uint32_t marker = 0x12345678;
  std::memcpy(d.lpSurface, &marker, 4);  // pixel (1, 2)
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(Read32(s, 1, 2), marker);
  // The caller must fill in dwSize; a zero size is refused even though the surface is free.
  d.dwSize = 0;
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, BltCopiesAndStretchesBilinearly) {
  IDirectDrawSurface4* src = Make(2, 1, DDSCAPS_OFFSCREENPLAIN, nullptr);
  Fill32(src, {0xFF000000u, 0xFFFFFFFFu}, 2, 1);
  IDirectDrawSurface4* dst = Make(8, 2, DDSCAPS_OFFSCREENPLAIN, nullptr);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Centre-to-centre mapping: destination x samples source (x + 0.5) / 4 − 0.5.
  const int expected[8] = {0, 0, 32, 96, 159, 223, 255, 255};
  for (int x = 0; x < 8; ++x) {
    // The source has one row, so row 1 must match row 0. For x = 3 the sample lies at 3.5 / 4 -
    // 0.5 = 0.375 between black and white, and 0.375 * 255 is about 96; x = 0 falls at -0.375 and
    // is held at the edge pixel. The tolerance of 1 leaves room for rounding.
    std::uint32_t p = Read32(dst, x, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), expected[x], 1) << x;
  }
  // Same size: an exact copy into a sub-rectangle.
  RECT to{5, 0, 7, 1};
  ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Read32(dst, 5, 0) & 0xFFFFFFu, 0u);
  EXPECT_EQ(Read32(dst, 6, 0) & 0xFFFFFFu, 0xFFFFFFu);
  RECT bad{0, 0, 9, 1};
  EXPECT_EQ(dst->Blt(&bad, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  // With neither a source nor DDBLT_COLORFILL there is nothing to draw.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, BltConvertsBetweenFormatsAndFills) {
  DDPIXELFORMAT rgb565{};
  rgb565.dwSize = sizeof rgb565;
  rgb565.dwFlags = DDPF_RGB;
  rgb565.dwRGBBitCount = 16;
  rgb565.dwRBitMask = 0xF800;
  rgb565.dwGBitMask = 0x07E0;
  rgb565.dwBBitMask = 0x001F;
  IDirectDrawSurface4* small = Make(2, 2, DDSCAPS_OFFSCREENPLAIN, &rgb565);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  // The fill colour is a raw pixel in the destination's own format, not 0xRRGGBB.
  fx.dwFillColor = 0xF81F;  // magenta in R5G6B5
  ASSERT_EQ(small->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  IDirectDrawSurface4* wide = Make(2, 2, DDSCAPS_OFFSCREENPLAIN, nullptr);
  ASSERT_EQ(wide->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Full 5-bit red and blue, 0x1F, must widen to 0xFF and not to 0xF8.
  EXPECT_EQ(Read32(wide, 1, 1) & 0xFFFFFFu, 0xFF00FFu);
  // A colour fill takes its colour from the DDBLTFX, so a null one is refused.
  EXPECT_EQ(small->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Surfaces, LostTextureRefusesLockUntilRestored) {
  IDirectDrawSurface4* tex = Make(4, 4, DDSCAPS_TEXTURE, nullptr);
  LoseAllSurfaces();
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(tex->Restore(), DD_OK);
  EXPECT_EQ(tex->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  tex->Unlock(nullptr);
}

// A stretch repeated from an unchanged source is worked out once; whatever
// changes the source (a lock, a fill or a copy into it, a restore) shows in
// the next one, which then is remembered anew. The source is never read
// back: the test keeps what it holds.
TEST_F(Surfaces, RepeatedStretchesFollowTheirSource) {
  const int sw = 5, sh = 3, dw = 11, dh = 7;
  // Meant for destinations only: Read32 locks the surface, which on src would itself count as a
  // change.
  auto readAll = [&](IDirectDrawSurface4* s, int w, int h) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px.push_back(Read32(s, x, y));
    return px;
  };
  IDirectDrawSurface4* src = Make(sw, sh, DDSCAPS_TEXTURE, nullptr);
  IDirectDrawSurface4* dst = Make(dw, dh, DDSCAPS_OFFSCREENPLAIN, nullptr);
  std::vector<std::uint32_t> held(sw * sh);
  // Three stretches each time: the first as ever, the second remembered, the
  // third a copy; all as from a source of the same pixels stretched once.
  auto expectStretches = [&](const char* after) {
    // A new source and destination each time, so the expected pixels cannot come from an earlier
    // stretch.
    IDirectDrawSurface4* fresh = Make(sw, sh, DDSCAPS_TEXTURE, nullptr);
    Fill32(fresh, held, sw, sh);
    IDirectDrawSurface4* to = Make(dw, dh, DDSCAPS_OFFSCREENPLAIN, nullptr);
    ASSERT_EQ(to->Blt(nullptr, fresh, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const std::vector<std::uint32_t> expected = readAll(to, dw, dh);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
      ASSERT_EQ(readAll(dst, dw, dh), expected) << "after " << after << ", stretch " << i;
    }
  };
  // From i = 6 on the product runs past 24 bits, but the OR sets the whole top byte anyway, so
  // alpha stays 0xFF.
  for (int i = 0; i < sw * sh; ++i) held[i] = 0xFF000000u | (0x10305u * (i + 1) * 37);
  Fill32(src, held, sw, sh);
  expectStretches("a lock");
  // Flips every red and green bit, so no pixel keeps its old value and a stale stretch would show.
  for (auto& p : held) p ^= 0x00FFFF00u;
  Fill32(src, held, sw, sh);
  expectStretches("another lock");
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFF00FF00u;
  RECT part{1, 1, 3, 2};
  ASSERT_EQ(src->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // The rectangle covers x = 1 and 2 in row 1, which are held[6] and held[7].
  held[1 * sw + 1] = held[1 * sw + 2] = fx.dwFillColor;
  expectStretches("a fill");
  IDirectDrawSurface4* other = Make(2, 2, DDSCAPS_OFFSCREENPLAIN, nullptr);
  const std::vector<std::uint32_t> square = {0xFF0000FFu, 0xFF00FFFFu, 0xFFFF0000u, 0xFFFFFFFFu};
  Fill32(other, square, 2, 2);
  // 2 x 2 like other, so the pixels are copied unscaled into the last two columns and rows. For
  // instance, square[2] lands in held[13].
  RECT corner{3, 1, 5, 3};
  ASSERT_EQ(src->Blt(&corner, other, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) held[(1 + y) * sw + 3 + x] = square[y * 2 + x];
  expectStretches("a copy");
  LoseAllSurfaces();
  ASSERT_EQ(src->Restore(), DD_OK);
  // dst was lost as well and must be restored before it can be drawn to; the surfaces
  // expectStretches makes come after the loss.
  ASSERT_EQ(dst->Restore(), DD_OK);
  // A restored source is expected to hold zeros, not its former pixels.
  std::fill(held.begin(), held.end(), 0u);
  expectStretches("a restore");
}

}  // namespace
}  // namespace dm::ddraw
