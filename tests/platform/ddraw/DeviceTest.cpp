// The Direct3D device through its interface: defaults, states reaching the
// renderer, vertex formats, transforms, textures from surfaces, scenes, the
// trace.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/DeviceTrace.h"
#include "platform/ddraw/DirectDrawRenderer.h"
#include "platform/win32/DebugOutput.h"
#include "tests/platform/ddraw/DisplayChain.h"

namespace dm::ddraw {
namespace {

// Arguments passed wrong on purpose: reported, not stopped at in a debug build.
struct ImprobableArgumentsExpected {
  ImprobableArgumentsExpected() { win32::SetImprobableArgumentStops(false); }
  // The destructor sets the stops to true instead of putting back an earlier value, so when two of
  // these overlap, the end of the inner one also ends the effect of the outer one.
  ~ImprobableArgumentsExpected() { win32::SetImprobableArgumentStops(true); }
};

// A device on a small 3D-capable off-screen surface with a Z-buffer.
class Device : public ::testing::Test {
 protected:
  // Side of the square target and Z-buffer in pixels. Some tests write 16 straight into their
  // vertices and expected bounds, so a change here has to be carried over to them.
  static constexpr int kSize = 16;

  // An ASSERT that fails here leaves SetUp at once; gtest then skips the test body but still runs
  // TearDown, which is why that checks its pointers for null.
  void SetUp() override {
    // The chain brings a device and viewport of its own on its 640×480 back buffer. The fixture
    // borrows only its DirectDraw and Direct3D objects and draws through dev and vp below.
    ASSERT_EQ(chain.Create(640, 480, 32), DD_OK);
    target = MakeSurface(kSize, kSize, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, nullptr);
    // Plain 16-bit depth without stencil: the mask 0xFFFF covers all the bits that the depth
    // announces.
    DDPIXELFORMAT z{};
    z.dwSize = sizeof z;
    z.dwFlags = DDPF_ZBUFFER;
    z.dwZBufferBitDepth = 16;
    z.dwZBitMask = 0xFFFF;
    zbuf = MakeSurface(kSize, kSize, DDSCAPS_ZBUFFER, &z);
    // The Z-buffer is attached before CreateDevice because Direct3D of this generation takes the
    // depth buffer from the target the device is created on.
    ASSERT_EQ(target->AddAttachedSurface(zbuf), DD_OK);
    ASSERT_EQ(chain.d3d->CreateDevice(IID_IDirect3DHALDevice, target, &dev, nullptr), DD_OK);
    ASSERT_EQ(chain.d3d->CreateViewport(&vp, nullptr), DD_OK);
    // A viewport can become the current one only after it has been added to the device, so this
    // comes before SetCurrentViewport.
    ASSERT_EQ(dev->AddViewport(vp), DD_OK);
    D3DVIEWPORT2 data{};
    data.dwSize = sizeof data;
    data.dwWidth = data.dwHeight = kSize;
    // The clip volume runs from x = -1 to -1 + 2 = 1 and from y = 1 at the top down to 1 - 2 = -1.
    // dvMinZ stays 0 from the initializer, so depth covers 0 to 1.
    data.dvClipX = -1;
    data.dvClipY = 1;
    data.dvClipWidth = data.dvClipHeight = 2;
    data.dvMaxZ = 1;
    ASSERT_EQ(vp->SetViewport2(&data), DD_OK);
    ASSERT_EQ(dev->SetCurrentViewport(vp), DD_OK);
    // Every test starts from black and the farthest depth. Tests rely on both: an untouched pixel
    // reads 0, and a first draw at any z up to 1 passes the LESSEQUAL test.
    D3DRECT all{0, 0, kSize, kSize};
    ASSERT_EQ(vp->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), DD_OK);
  }
  // Runs before the members are destroyed, so everything made here is gone by the time the chain's
  // destructor releases the DirectDraw objects it came from.
  void TearDown() override {
    // These are the extra references from QueryInterface. The surface behind a texture has a
    // second one in surfaces, released in the last loop.
    for (IUnknown* o : textures) o->Release();
    if (vp) vp->Release();
    if (dev) dev->Release();
    for (IUnknown* o : surfaces) o->Release();
  }

  // Creates a surface and keeps its reference in surfaces, so the caller must not release it
  // without also taking the entry out. A null format leaves DDSD_PIXELFORMAT unset and the surface
  // follows the 32-bit display mode, which Pixel counts on. Without directDraw the chain's object
  // creates it.
  IDirectDrawSurface4* MakeSurface(int w, int h, DWORD caps, const DDPIXELFORMAT* format,
                                   IDirectDraw4* directDraw = nullptr) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = caps;
    if (format) desc.ddpfPixelFormat = *format;
    IDirectDrawSurface4* s = nullptr;
    // EXPECT, since gtest's ASSERT macros return void and cannot be used in a function with a
    // result. On failure the caller gets null and nothing is stored.
    EXPECT_EQ((directDraw ? directDraw : chain.dd4)->CreateSurface(&desc, &s, nullptr), DD_OK);
    if (s) surfaces.push_back(s);
    return s;
  }

  // A 1×1 A8R8G8B8 texture holding one texel.
  IDirect3DTexture2* Texel(std::uint32_t argb) {
    // The masks put alpha in the top byte, then red, green and blue, so the argb word can be
    // copied in unchanged: 0x80FF0000 is red with alpha 0x80.
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    f.dwRGBBitCount = 32;
    f.dwRBitMask = 0xFF0000;
    f.dwGBitMask = 0xFF00;
    f.dwBBitMask = 0xFF;
    f.dwRGBAlphaBitMask = 0xFF000000u;
    IDirectDrawSurface4* s = MakeSurface(1, 1, DDSCAPS_TEXTURE, &f);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // With a single texel there is no second row, so the pitch plays no part.
    std::memcpy(d.lpSurface, &argb, 4);
    s->Unlock(nullptr);
    IDirect3DTexture2* t = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t)), S_OK);
    // The texture's surface was already stored by MakeSurface, so right after this call
    // surfaces.back() and textures.back() belong to the same texel.
    textures.push_back(t);
    return t;
  }

  // Reads one target pixel through a lock and drops the alpha byte, so tests compare RRGGBB only.
  // It may be called inside a scene: the lock has to show the draws made so far.
  std::uint32_t Pixel(int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::uint32_t v;
    // The pitch is in bytes and may be larger than 16 × 4, so rows are stepped with it and not
    // with the width.
    std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, 4);
    target->Unlock(nullptr);
    return v & 0xFFFFFFu;
  }

  // The member order is dictated by XYZRHW | DIFFUSE | TEX1: 16 bytes of position, 4 of colour, 8
  // of texture coordinates, 28 in all. Moving a member would make the device read the wrong
  // values.
  struct Tl {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float tu, tv;
  };
  // A sprite quad over the whole target in the strip order of the scenes.
  HRESULT Sprite(D3DCOLOR color, DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1) {
    const float s = kSize;
    // Bottom left, top left, bottom right, top right. The first triangle runs clockwise on the
    // screen, so the default CCW culling keeps the quad.
    Tl v[4] = {
        {0, s, 0, 1, color, 0, 1}, {0, 0, 0, 1, color, 0, 0}, {s, s, 0, 1, color, 1, 1}, {s, 0, 0, 1, color, 1, 0}};
    return dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, v, 4, D3DDP_WAIT);
  }

  // Destroyed with the fixture, after TearDown, and releases the display objects itself.
  testing::DisplayChain chain;
  IDirectDrawSurface4 *target = nullptr, *zbuf = nullptr;
  IDirect3DDevice3* dev = nullptr;
  IDirect3DViewport3* vp = nullptr;
  // Each entry stands for one reference that TearDown gives back. A test that releases an object
  // itself has to remove its entry first.
  std::vector<IUnknown*> surfaces, textures;
};

TEST_F(Device, DocumentedDefaults) {
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderDefaults[] = {
      {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},  {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}, {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
      {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},      {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
      {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},  {D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu},
      {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
  };
  for (const auto& d : renderDefaults) {
    // A value none of the states has by default, so a call that answers DD_OK without writing its
    // result fails the comparison, even where FALSE is expected.
    DWORD v = 0xDEAD;
    EXPECT_EQ(dev->GetRenderState(d.state, &v), DD_OK);
    EXPECT_EQ(v, d.value) << RenderStateName(d.state);
  }
  DWORD v = 0;
  dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
  dev->GetTextureStageState(0, D3DTSS_COLORARG1, &v);
  EXPECT_EQ(v, D3DTA_TEXTURE);
  dev->GetTextureStageState(0, D3DTSS_COLORARG2, &v);
  EXPECT_EQ(v, D3DTA_CURRENT);
  dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));
  // Each stage reads the coordinate set of its own number by default; the two-texture test depends
  // on this for its mask.
  dev->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 1u);
}

TEST_F(Device, DrawsOnlyInsideAScene) {
  // The same call succeeds once BeginScene has run, so the missing scene is the only reason for
  // this refusal.
  EXPECT_EQ(Sprite(0xFFFFFFFFu), D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  EXPECT_EQ(dev->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(Sprite(0xFF336699u), DD_OK);
  // Two vertices are promised but the pointer is null.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_LINELIST, D3DFVF_XYZRHW, nullptr, 2, 0), DDERR_INVALIDPARAMS);
  // The pointer is null and the count 0 here as well, yet the vertex type is the error expected,
  // so the format check must win over the others.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0x6 /* blended positions */, nullptr, 0, 0),
            D3DERR_INVALIDVERTEXTYPE);
  // The second BeginScene and the two refused draws must have left the scene open, or this would
  // fail.
  EXPECT_EQ(dev->EndScene(), DD_OK);
  EXPECT_EQ(dev->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  // Default stage 0 is MODULATE(TEXTURE, CURRENT) with no texture: the diffuse colour.
  EXPECT_EQ(Pixel(3, 3), 0x336699u);
}

// Stage 0 passes on the picture's colour and alpha; stage 1 keeps that colour and multiplies the
// alpha by the mask's. The blend then weighs the result against the cleared black.
TEST_F(Device, MaskedSetupWithTwoTexturesAndAlphaBlend) {
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  dev->SetTexture(0, Texel(0x80FF0000u));  // red, alpha 128
  dev->SetTexture(1, Texel(0x80FFFFFFu));  // mask alpha 128
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Eight floats, 32 bytes, in the order of XYZRHW | TEX2. There is no diffuse colour, and the
  // second coordinate pair feeds stage 1.
  struct Dual {
    float x, y, z, rhw, tu, tv, tu2, tv2;
  } v[4] = {{0, 16, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 0}, {16, 16, 0, 1, 1, 1, 1, 1}, {16, 0, 0, 1, 1, 0, 1, 0}};
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX2, v, 4, D3DDP_WAIT), DD_OK);
  dev->EndScene();
  // Alpha 128 × 128 / 255 = 64 of red over black.
  EXPECT_NEAR(static_cast<int>(Pixel(5, 5) >> 16), 64, 1);
  // Green and blue are 0 in both the texture and the target, so they must come out exact, while
  // red is allowed one step of rounding.
  EXPECT_EQ(Pixel(5, 5) & 0xFFFF, 0u);
}

// The draws of a scene are rendered later, together: reading the target,
// changing a texture or freeing it in the middle of the scene still sees
// every draw made before, with the texels it was made with.
TEST_F(Device, SceneDrawsKeepTheirOrderAroundSurfaceAccess) {
  IDirect3DTexture2* tex = Texel(0xFF0000FFu);  // blue
  // Texel has just pushed this surface last. The entry was stored from an IDirectDrawSurface4
  // pointer, so the cast back is valid.
  auto* texSurface = static_cast<IDirectDrawSurface4*>(surfaces.back());
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  dev->SetTexture(0, tex);
  ASSERT_EQ(Sprite(0xFFFFFFFFu), DD_OK);
  EXPECT_EQ(Pixel(3, 12), 0x0000FFu);  // read before the scene ends
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  // Overwrites the blue texel with red between two draws. The draw before must keep blue and the
  // one after must get red.
  ASSERT_EQ(texSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  const std::uint32_t red = 0xFFFF0000u;
  std::memcpy(d.lpSurface, &red, 4);
  texSurface->Unlock(nullptr);
  const float s = kSize;
  // Covers only rows 0 to 7, so at the end row 3 shows this second draw and row 12 still shows the
  // first.
  Tl top[4] = {{0, s / 2, 0, 1, 0xFFFFFFFFu, 0, 1},
               {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
               {s, s / 2, 0, 1, 0xFFFFFFFFu, 1, 1},
               {s, 0, 0, 1, 0xFFFFFFFFu, 1, 0}};
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, top, 4, 0), DD_OK);
  // The last references go while the draw is still recorded.
  dev->SetTexture(0, nullptr);
  // Both entries go before the releases by hand; otherwise TearDown would release the same objects
  // again.
  textures.pop_back();
  surfaces.pop_back();
  tex->Release();
  texSurface->Release();
  EXPECT_EQ(dev->EndScene(), DD_OK);
  EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
  EXPECT_EQ(Pixel(3, 12), 0x0000FFu);
}

// Each DirectDraw object draws with a renderer of its own, which its
// surfaces keep alive; a device settles only its own renderer's draws, so it
// refuses another object's surfaces.
TEST_F(Device, SurfacesOfAnotherDirectDrawObjectAreRefused) {
  IDirectDraw* otherDd = nullptr;
  IDirectDraw4* other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &otherDd, nullptr), DD_OK);
  ASSERT_EQ(otherDd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&other)), S_OK);
  // A normal level needs no window and does not compete with the chain, which already holds
  // exclusive mode.
  ASSERT_EQ(otherDd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  ASSERT_NE(RendererOf(other), nullptr);
  EXPECT_NE(RendererOf(other), RendererOf(chain.dd4));
  // Both interfaces belong to one DirectDraw object and therefore lead to one renderer.
  EXPECT_EQ(RendererOf(otherDd), RendererOf(other));

  IDirectDrawSurface4* foreignTarget =
      MakeSurface(kSize, kSize, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, nullptr, other);
  // Twice the target's size, so the blit further down has to shrink 32×32 to 16×16 and takes the
  // stretching path.
  IDirectDrawSurface4* foreignPicture = MakeSurface(2 * kSize, 2 * kSize, DDSCAPS_OFFSCREENPLAIN, nullptr, other);
  IDirectDrawSurface4* foreignTexture = MakeSurface(kSize, kSize, DDSCAPS_TEXTURE, nullptr, other);
  IDirect3DTexture2* tex = nullptr;
  ASSERT_EQ(foreignTexture->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&tex)), S_OK);
  // Stored before the refusal is tested, so TearDown frees it whatever SetTexture answers.
  textures.push_back(tex);
  EXPECT_EQ(dev->SetTexture(0, tex), DDERR_DEVICEDOESNTOWNSURFACE);
  IDirect3DDevice3* foreignDevice = nullptr;
  EXPECT_EQ(chain.d3d->CreateDevice(IID_IDirect3DHALDevice, foreignTarget, &foreignDevice, nullptr),
            DDERR_DEVICEDOESNTOWNSURFACE);
  // A refused CreateDevice has to leave the result null; nothing in the fixture would release a
  // device returned here.
  EXPECT_EQ(foreignDevice, nullptr);
  // The same rule the other way round: zbuf comes from the chain's object and the target from the
  // other one.
  EXPECT_EQ(foreignTarget->AddAttachedSurface(zbuf), DDERR_CANNOTATTACHSURFACE);

  // The surfaces outlive their DirectDraw object and still blit (stretched,
  // on its renderer's threads).
  other->Release();
  // other and otherDd are two references to the same object, so it takes both releases to let go
  // of it.
  otherDd->Release();
  DDBLTFX fill{};
  fill.dwSize = sizeof fill;
  fill.dwFillColor = 0x00336699u;
  ASSERT_EQ(foreignPicture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill), DD_OK);
  // Null rectangles stand for the whole of each surface.
  ASSERT_EQ(foreignTarget->Blt(nullptr, foreignPicture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(foreignTarget->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  std::uint32_t corner;
  // The last pixel, (15, 15), lies 15 rows and 60 bytes in. It has the fill colour only if the
  // stretch reached the far corner.
  std::memcpy(&corner, static_cast<std::uint8_t*>(d.lpSurface) + (kSize - 1) * d.lPitch + (kSize - 1) * 4, 4);
  foreignTarget->Unlock(nullptr);
  EXPECT_EQ(corner & 0xFFFFFFu, 0x336699u);
}

TEST_F(Device, UnlitModelVerticesAreOpaqueWhiteUnderTheTransforms) {
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  // Shows the diffuse colour directly. D3DVERTEX carries a normal but no colour, so what appears
  // is the white the device fills in.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // With culling off the result does not hang on the triangle's winding.
  dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // Camera at the origin looking along +z; a triangle at z = 5 in front of it.
  D3DXMATRIX world, view, proj;
  D3DXMatrixIdentity(&world);
  D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
  dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
  D3DMATRIX back;
  dev->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &back);
  // In a left-handed perspective matrix _34 is 1: it copies z into w for the divide. Reading it
  // back shows that the matrix was stored as given.
  EXPECT_EQ(back._34, 1.0f);
  // The apex lands at the top centre and the base along the bottom edge. Pixel (8, 12) is
  // therefore inside, while (1, 1) in the upper left corner stays black.
  D3DVERTEX tri[3] = {{-5, -5, 5, 0, 0, -1, 0, 0}, {0, 5, 5, 0, 0, -1, 0, 0}, {5, -5, 5, 0, 0, -1, 0, 0}};
  WORD idx[3] = {0, 1, 2};
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, tri, 3, idx, 3, D3DDP_WAIT), DD_OK);
  dev->EndScene();
  // x = ±5 at z = 5 with a 90° field of view spans the whole target.
  EXPECT_EQ(Pixel(8, 12), 0xFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), 0u);
  // An index past the vertex array is skipped, not read.
  ImprobableArgumentsExpected expected;
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  // Index 7 with only three vertices. The call still reports DD_OK; just the triangle that uses
  // the index is dropped.
  WORD bad[3] = {0, 1, 7};
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, tri, 3, bad, 3, 0), DD_OK);
  dev->EndScene();
}

// An indexed list draws each whole triangle, the last one too; indices
// left over past the last whole triangle are ignored.
TEST_F(Device, IndexedListsDrawEveryWholeTriangle) {
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  const float s = kSize;
  const D3DCOLOR c = 0xFF3070B0u;
  // Top left, top right, bottom left, bottom right.
  Tl v[4] = {{0, 0, 0.5f, 1, c, 0, 0}, {s, 0, 0.5f, 1, c, 0, 0}, {0, s, 0.5f, 1, c, 0, 0}, {s, s, 0.5f, 1, c, 0, 0}};
  // Eight indices make 8 / 3 = 2 whole triangles, (0, 1, 2) and (1, 3, 2); the trailing 0 and 3
  // are the leftovers. The shared diagonal is x + y = 16, so pixel (2, 2) belongs to the first
  // triangle only and (14, 14) to the second only.
  WORD idx[8] = {0, 1, 2, 1, 3, 2, 0, 3};
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, v, 4, idx, 8,
                                      D3DDP_WAIT),
            DD_OK);
  dev->EndScene();
  EXPECT_EQ(Pixel(2, 2), 0x3070B0u);                  // the first triangle's corner
  EXPECT_EQ(Pixel(kSize - 2, kSize - 2), 0x3070B0u);  // the last one's
}

TEST_F(Device, DepthSwitchesThroughRenderStates) {
  ASSERT_EQ(dev->BeginScene(), DD_OK);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // Draws a quad over the whole target at one depth, in the same strip order as Sprite.
  auto quad = [&](float z, D3DCOLOR c) {
    Tl v[4] = {{0, 16, z, 1, c, 0, 0}, {0, 0, z, 1, c, 0, 0}, {16, 16, z, 1, c, 0, 0}, {16, 0, z, 1, c, 0, 0}};
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, v, 4, 0);
  };
  quad(0.5f, 0xFFFF0000u);
  // Farther than the red quad: 0.5 passed against the cleared 1.0, but 0.6 is not less than or
  // equal to 0.5, so red must remain.
  quad(0.6f, 0xFF00FF00u);
  EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
  // Set in the middle of the scene: the draws before it keep the depth test, and the same green
  // quad now covers the red one.
  dev->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  quad(0.6f, 0xFF00FF00u);
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  dev->EndScene();
}

TEST(DeviceTarget, SixteenBitModeRendersIntoR5G6B5) {
  struct Tl {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float tu, tv;
  };
  // Uses the chain's own device, whose target is the 16-bit back buffer, instead of the fixture's
  // 32-bit surface.
  testing::DisplayChain c16;
  ASSERT_EQ(c16.Create(640, 480, 16), DD_OK);
  D3DRECT all{0, 0, 640, 480};
  ASSERT_EQ(c16.viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), DD_OK);
  ASSERT_EQ(c16.device->BeginScene(), DD_OK);
  c16.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  c16.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  // A 10×10 red quad in the top left corner. The depth was not cleared, but z = 0 passes LESSEQUAL
  // against any stored depth.
  Tl v[4] = {{0, 10, 0, 1, 0xFFFF0000u, 0, 0},
             {0, 0, 0, 1, 0xFFFF0000u, 0, 0},
             {10, 10, 0, 1, 0xFFFF0000u, 0, 0},
             {10, 0, 0, 1, 0xFFFF0000u, 0, 0}};
  ASSERT_EQ(c16.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, v, 4, 0),
            DD_OK);
  c16.device->EndScene();
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(c16.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Reads through d.lpSurface, so it may be used only while the back buffer is locked; hence the
  // Unlock after the last check.
  auto at = [&](int x, int y) {
    std::uint16_t p;
    std::memcpy(&p, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
    return p;
  };
  // In 5-6-5 full red is 31 << 11 = 0xF800 and full green is 63 << 5 = 0x07E0.
  EXPECT_EQ(at(5, 5), 0xF800);
  EXPECT_EQ(at(20, 20), 0x07E0);
  EXPECT_EQ(at(639, 479), 0x07E0);  // the clear's lower rows are the second thread's
  c16.back->Unlock(nullptr);
}

TEST_F(Device, TraceListsCallsInOrderWithTheirState) {
  DeviceTrace trace;
  ScopedTrace on(trace);
  // Made while the trace is already on, yet the dump has no line for it: creating and locking a
  // surface is not recorded.
  IDirect3DTexture2* tex = Texel(0xFFFFFFFFu);
  D3DRECT all{0, 0, kSize, kSize};
  vp->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  dev->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  dev->SetTexture(0, tex);
  Sprite(0x80402010u);
  dev->SetTexture(0, nullptr);
  // Without DIFFUSE the format is 0x144 - 0x40 = 0x104, as the dump shows, and the colour passed
  // in is not used.
  Sprite(0xFF000000u, D3DFVF_XYZRHW | D3DFVF_TEX1);
  dev->EndScene();

  // States are printed by name and values as numbers: 2 is D3DBLEND_ONE, 3 is D3DTADDRESS_CLAMP
  // and primitive 5 is the triangle strip. A call that is added, lost or moved changes the text.
  EXPECT_EQ(trace.Dump(),
            "Clear(1 rects, flags 0x2, color 0x00000000, z 1)\n"
            "BeginScene()\n"
            "SetRenderState(ALPHABLENDENABLE, 1)\n"
            "SetRenderState(SRCBLEND, 2)\n"
            "SetRenderState(DESTBLEND, 2)\n"
            "SetTextureStageState(0, ADDRESS, 3)\n"
            "SetTexture(0, texture)\n"
            "DrawPrimitive(5, fvf 0x144, 4 vertices)\n"
            "SetTexture(0, null)\n"
            "DrawPrimitive(5, fvf 0x104, 4 vertices)\n"
            "EndScene()\n");
  std::vector<const TraceCall*> draws = trace.Draws();
  ASSERT_EQ(draws.size(), 2u);
  const TraceCall& first = *draws[0];
  EXPECT_EQ(first.primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(first.state.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(first.state.Render(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
  // The test sets ADDRESS, which stands for both directions, and expects to find it under
  // ADDRESSU.
  EXPECT_EQ(first.state.stages[0].Get(D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  // SetTexture(0, nullptr) came later, so the texture is still here only because each call keeps
  // the state as it was at that moment.
  EXPECT_EQ(first.state.stages[0].texture, tex);
  ASSERT_EQ(first.vertices.size(), 4u);
  EXPECT_EQ(first.vertices[0].diffuse, 0x80402010u);
  EXPECT_TRUE(first.vertices[0].hasDiffuse);
  EXPECT_FLOAT_EQ(first.vertices[2].tu[0], 1.0f);
  float l, t, r, b;
  // The sprite covers the whole target, so its bounds start at 0 on the left and end at 16 at the
  // bottom.
  first.Bounds(&l, &t, &r, &b);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(b, 16.0f);
  const TraceCall& second = *draws[1];
  EXPECT_EQ(second.state.stages[0].texture, nullptr);
  EXPECT_FALSE(second.vertices[0].hasDiffuse);
  EXPECT_EQ(second.vertices[0].diffuse, 0xFFFFFFFFu);  // no diffuse: opaque white
  // Nothing is recorded once the trace is removed.
  SetTrace(nullptr);
  dev->BeginScene();
  dev->EndScene();
  // Puts the trace back as ScopedTrace had set it before that object is destroyed.
  SetTrace(&trace);
  // Still the eleven calls of the dump; the scene in between added none.
  EXPECT_EQ(trace.Calls().size(), 11u);
}

TEST_F(Device, ImprobableArgumentsAreLoggedOnceEachWithTheCallsName) {
  ImprobableArgumentsExpected expected;
  // Reports already made are remembered, and another test passes the same bad index. Without this
  // the expected lines could be missing, depending on which tests ran before.
  win32::ForgetImprobableArgumentReports();
  const std::string log = ::testing::TempDir() + "device-improbable.log";
  ASSERT_TRUE(win32::RouteDebugOutput(log.c_str()));
  D3DVERTEX tri[3] = {{-5, -5, 5, 0, 0, -1, 0, 0}, {0, 5, 5, 0, 0, -1, 0, 0}, {5, -5, 5, 0, 0, -1, 0, 0}};
  WORD bad[3] = {0, 1, 7};
  // The wrong values change from frame to frame (200, 201, 202), but the log must hold only the
  // first of each kind. A report is thus counted by its kind and not by its value.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(dev->BeginScene(), DD_OK);
    EXPECT_EQ(dev->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRENDERSTATE_COUNT + frame), 1),
              DDERR_INVALIDPARAMS);
    // Unlike the render state above, an unknown operation is accepted; the stage is drawn as
    // MODULATE.
    EXPECT_EQ(dev->SetTextureStageState(frame & 1, D3DTSS_COLOROP, 200 + frame), DD_OK);
    EXPECT_EQ(Sprite(0xFFFFFFFFu), DD_OK);
    // Both stages go back to their defaults, so the indexed draw and the next frame start without
    // an unsupported operation.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, tri, 3, bad, 3, 0), DD_OK);
    dev->EndScene();
  }
  win32::RouteDebugOutput("");
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole file, so a repeated report or a stray line fails too. The numbers in
  // brackets are those of the first frame.
  EXPECT_EQ(text, "SetRenderState: render state out of range; ignored (" + std::to_string(D3DRENDERSTATE_COUNT) +
                      ")\n"
                      "SetTextureStageState: texture operation not supported; drawn as MODULATE (200)\n"
                      "DrawIndexedPrimitive: index past the vertex array; its triangle is skipped (7)\n");
}

}  // namespace
}  // namespace dm::ddraw
