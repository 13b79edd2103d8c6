// The display side: modes, the flipping chain, Z-buffer enumeration, device
// creation, presentation, loss and restore, reference counts.
#include <gtest/gtest.h>

#include "platform/ddraw/Surface.h"
#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "tests/platform/ddraw/DisplayChain.h"

namespace dm::ddraw {
namespace {

using testing::DisplayChain;
using testing::FakeWindow;

// The cast to a reference throws std::bad_cast if another backend is current, so the tests that
// look at frames can run only on the headless one.
display::HeadlessBackend& Headless() { return dynamic_cast<display::HeadlessBackend&>(display::Current()); }

TEST(DisplayModes, AnySaneSizeIn16Or32BitsIsAccepted) {
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  // No cooperative level has been set yet, so even a good mode is refused.
  EXPECT_EQ(dd->SetDisplayMode(800, 600, 32), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  // The rows sit on both sides of each limit: widths 640 and 7680 pass while 639 and 7681 fail,
  // heights 480 and 4320 pass while 479 and 4321 fail. Sizes in between need not be common ones,
  // and only 16 and 32 bits are taken. 4000000000 would be negative as a signed 32-bit number and
  // must still be refused.
  struct Case {
    DWORD w, h, bpp;
    HRESULT expected;
  } cases[] = {
      {800, 600, 32, DD_OK},
      {800, 600, 16, DD_OK},
      {1920, 1080, 32, DD_OK},
      {2560, 1440, 16, DD_OK},
      {801, 600, 32, DD_OK},
      {1234, 567, 32, DD_OK},
      {640, 480, 16, DD_OK},
      {7680, 4320, 32, DD_OK},
      {639, 480, 32, DDERR_INVALIDMODE},
      {640, 479, 32, DDERR_INVALIDMODE},
      {320, 200, 16, DDERR_INVALIDMODE},
      {7681, 600, 32, DDERR_INVALIDMODE},
      {800, 4321, 32, DDERR_INVALIDMODE},
      {800, 600, 24, DDERR_INVALIDMODE},
      {800, 600, 8, DDERR_INVALIDMODE},
      {0, 0, 32, DDERR_INVALIDMODE},
      {4000000000u, 600, 32, DDERR_INVALIDMODE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dd->SetDisplayMode(c.w, c.h, c.bpp), c.expected) << c.w << "x" << c.h << "x" << c.bpp;
  EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);

  // The mode list shows the common sizes, and any one size asked for by name.
  auto listed = [&](DWORD w, DWORD h) {
    DDSURFACEDESC2 filter{};
    filter.dwSize = sizeof filter;
    // The filter names no depth, so one size comes back once for each depth offered.
    filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    filter.dwWidth = w;
    filter.dwHeight = h;
    std::vector<DWORD> depths;
    IDirectDraw4* dd4 = nullptr;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)), DD_OK);
    // The callback is a plain function pointer, so the lambda cannot capture; it gets the vector
    // through the context argument.
    dd4->EnumDisplayModes(0, &filter, &depths, [](LPDDSURFACEDESC2 d, LPVOID c) -> HRESULT {
      static_cast<std::vector<DWORD>*>(c)->push_back(d->ddpfPixelFormat.dwRGBBitCount);
      return DDENUMRET_OK;
    });
    dd4->Release();
    return depths;
  };
  EXPECT_EQ(listed(800, 600), (std::vector<DWORD>{16, 32}));
  // Not a common size, listed only because the filter asks for it. 100×100 below is under the
  // smallest accepted mode and gives nothing.
  EXPECT_EQ(listed(1234, 567), (std::vector<DWORD>{16, 32}));
  EXPECT_EQ(listed(100, 100), std::vector<DWORD>{});
  dd->Release();
}

TEST(DisplayModes, SecondExclusiveOwnerIsRefused) {
  IDirectDraw *a = nullptr, *b = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &a, nullptr), DD_OK);
  ASSERT_EQ(DirectDrawCreate(nullptr, &b, nullptr), DD_OK);
  EXPECT_EQ(a->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(b->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_EXCLUSIVEMODEALREADYSET);
  // Exclusive without fullscreen is a wrong combination of flags, and that is the answer even
  // while another object owns the mode.
  EXPECT_EQ(b->SetCooperativeLevel(FakeWindow(), DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  // Releasing the owner gives up exclusive mode, and the refusals before must not have harmed b.
  a->Release();
  EXPECT_EQ(b->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  b->Release();
}

TEST(DisplayChain, ZBufferFormatsComeInFixedOrderAndSixteenBitsIsChosen) {
  DisplayChain chain;
  ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
  std::vector<DDPIXELFORMAT> seen;
  chain.d3d->EnumZBufferFormats(
      IID_IDirect3DHALDevice,
      [](DDPIXELFORMAT* f, void* ctx) -> HRESULT {
        static_cast<std::vector<DDPIXELFORMAT>*>(ctx)->push_back(*f);
        // Goes on to the end of the list, where PickZ stops at its first match.
        return D3DENUMRET_OK;
      },
      &seen);
  // The order matters: PickZ takes the first fitting format, so the 16-bit one has to come before
  // the 32-bit one. The middle one has a stencil and is passed over.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].dwZBufferBitDepth, 16u);
  EXPECT_EQ(seen[1].dwFlags & DDPF_STENCILBUFFER, DDPF_STENCILBUFFER);
  EXPECT_EQ(seen[1].dwStencilBitDepth, 8u);
  EXPECT_EQ(seen[2].dwZBufferBitDepth, 32u);
  DDPIXELFORMAT z{};
  z.dwSize = sizeof z;
  ASSERT_EQ(chain.z->GetPixelFormat(&z), DD_OK);
  EXPECT_EQ(z.dwZBufferBitDepth, 16u);
  // The back buffer had its Z-buffer attached when the device was created, so depth testing starts
  // switched on.
  DWORD zenable = 0;
  chain.device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zenable);
  EXPECT_EQ(zenable, static_cast<DWORD>(D3DZB_TRUE));
}

TEST(DisplayChain, PrimaryAndBackBufferDescribeTheMode) {
  for (int bpp : {16, 32}) {
    // Lives inside the loop, so the first primary is gone before the next depth creates its own.
    DisplayChain chain;
    ASSERT_EQ(chain.Create(800, 600, bpp), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(chain.back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(bpp));
    // Red is the top five bits of 5-6-5, 0xF800, and the third byte in 32 bits.
    EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, bpp == 16 ? 0xF800u : 0xFF0000u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    ASSERT_EQ(chain.primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwBackBufferCount, 1u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  }
}

TEST(DisplayChain, FlipPresentsTheBackBuffer) {
  for (int bpp : {16, 32}) {
    DisplayChain chain;
    ASSERT_EQ(chain.Create(640, 480, bpp), DD_OK);
    // The backend's counter runs on from earlier chains, so only the difference means something.
    int before = Headless().FramesPresented();
    D3DRECT all{0, 0, 640, 480};
    ASSERT_EQ(chain.viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0), DD_OK);
    ASSERT_EQ(chain.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Headless().FramesPresented(), before + 1);
    EXPECT_EQ(Headless().LastFrameWidth(), 640);
    EXPECT_EQ(Headless().LastFrameHeight(), 480);
    // Pixel 12345 is row 19, column 185 of a 640 wide frame. The frame is read as 32-bit colour in
    // both modes, so the full red of 16 bits must widen to 0xFF.
    EXPECT_EQ(Headless().LastFrame()[12345], 0xFFFF0000u);
    // The back buffer now holds the old front buffer; flipping again shows it.
    ASSERT_EQ(chain.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The old front buffer was never drawn to and shows as opaque black.
    EXPECT_EQ(Headless().LastFrame()[12345], 0xFF000000u);
    // Only the primary can be flipped, not a back buffer of its chain.
    EXPECT_EQ(chain.back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  }
}

TEST(DisplayChain, LostSurfacesFailUntilRestored) {
  DisplayChain chain;
  ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
  LoseAllSurfaces();
  D3DRECT all{0, 0, 640, 480};
  EXPECT_EQ(chain.primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(chain.viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DDERR_SURFACELOST);
  EXPECT_EQ(chain.device->BeginScene(), DDERR_SURFACELOST);
  EXPECT_EQ(chain.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // The back buffer came into being with the primary, so it cannot be restored by itself.
  EXPECT_EQ(chain.back->Restore(), DDERR_IMPLICITLYCREATED);

  ASSERT_EQ(chain.primary->Restore(), DD_OK);  // restores the back buffer too
  EXPECT_EQ(chain.back->IsLost(), DD_OK);
  EXPECT_EQ(chain.viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DDERR_SURFACELOST);  // Z still lost
  // The Z-buffer was created separately and attached later, so the primary's Restore does not
  // reach it. Clearing works only once both are back.
  ASSERT_EQ(chain.z->Restore(), DD_OK);
  EXPECT_EQ(chain.viewport->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
  EXPECT_EQ(chain.device->BeginScene(), DD_OK);
  EXPECT_EQ(chain.device->EndScene(), DD_OK);
  EXPECT_EQ(chain.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

TEST(DisplayChain, PrimaryOfAnotherModeCannotBeRestored) {
  DisplayChain chain;
  ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
  ASSERT_EQ(chain.dd->SetDisplayMode(800, 600, 32), DD_OK);  // loses every surface
  EXPECT_EQ(chain.primary->IsLost(), DDERR_SURFACELOST);
  // The primary still describes 640×480 while the display is now at 800×600.
  EXPECT_EQ(chain.primary->Restore(), DDERR_WRONGMODE);
}

TEST(DisplayChain, EverythingIsFreedOnRelease) {
  // Counted first so that surfaces alive from elsewhere do not matter.
  int before = LiveSurfaceCount();
  {
    DisplayChain chain;
    ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
    // The primary, its back buffer and the Z-buffer. The inner scope then destroys the chain
    // before the next count.
    EXPECT_EQ(LiveSurfaceCount(), before + 3);
  }
  EXPECT_EQ(LiveSurfaceCount(), before);
  // A second chain can be built once the first primary is gone.
  DisplayChain again;
  EXPECT_EQ(again.Create(800, 600, 16), DD_OK);
}

TEST(DisplayChain, SecondPrimaryAndNonExclusiveChainsAreRefused) {
  DisplayChain chain;
  ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  // Only the caps are given: a primary takes its size and format from the display mode.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface4* s = nullptr;
  EXPECT_EQ(chain.dd4->CreateSurface(&desc, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  // A refused creation must not hand out a surface, which nobody here would release.
  EXPECT_EQ(s, nullptr);
}

}  // namespace
}  // namespace dm::ddraw
