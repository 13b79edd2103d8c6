// Drawing the fire through a real device, read back from the device trace.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/CParticleSystem.h"
#include "platform/ddraw/DeviceTrace.h"
#include "platform/ddraw/interfaces.h"
#include "platform/win32/crt.h"

namespace {

// Both the target and the texture use this format: red in bits 16-23, green in 8-15, blue in 0-7.
// The clearing leaves the alpha mask zero, and no alpha flag is set, so the top byte carries
// nothing.
DDPIXELFORMAT Xrgb32() {
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  f.dwSize = sizeof f;
  f.dwFlags = DDPF_RGB;
  f.dwRGBBitCount = 32;
  f.dwRBitMask = 0x00FF0000;
  f.dwGBitMask = 0x0000FF00;
  f.dwBBitMask = 0x000000FF;
  return f;
}

// An off-screen 3D target, a device on it and a small texture.
class RenderTarget {
 public:
  // The && chain stops at the first call that fails, so a step can rely on the objects made before
  // it and later pointers stay null. The order matters: surfaces need the cooperative level, the
  // device needs its target, and the viewport must belong to the device before it is set up and
  // made current. Assert ok before using device or texture.
  RenderTarget() {
    ok = DirectDrawCreate(nullptr, &directDraw, nullptr) == DD_OK &&
         directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw4)) == DD_OK &&
         directDraw4->SetCooperativeLevel(nullptr, DDSCL_NORMAL) == DD_OK &&
         Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 64, 64, &target) &&
         Create(DDSCAPS_TEXTURE, 8, 8, &textureSurface) &&
         textureSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)) == DD_OK &&
         directDraw4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&direct3D)) == DD_OK &&
         direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr) == D3D_OK &&
         direct3D->CreateViewport(&viewport, nullptr) == D3D_OK && device->AddViewport(viewport) == D3D_OK &&
         SetViewport() && device->SetCurrentViewport(viewport) == D3D_OK;
  }
  ~RenderTarget() {
    // Users go before what they were made from, with the first DirectDraw object last. The null
    // check lets a half-built target clean up after itself.
    IUnknown* all[] = {viewport, device, direct3D, texture, textureSurface, target, directDraw4, directDraw};
    for (IUnknown* u : all)
      if (u) u->Release();
  }

  bool ok = false;
  // Lent to the tests without an extra reference. A particle system declared after the
  // RenderTarget is destroyed before these are released.
  IDirect3DDevice3* device = nullptr;
  IDirect3DTexture2* texture = nullptr;

 private:
  bool SetViewport() {
    D3DVIEWPORT2 vp;
    std::memset(&vp, 0, sizeof vp);
    vp.dwSize = sizeof vp;
    vp.dwWidth = vp.dwHeight = 64;
    // The clip rectangle runs from the upper left corner (-1, 1) over 2 units each way, to (1,
    // -1). The near depth stays 0 from the clearing.
    vp.dvClipX = -1.0f;
    vp.dvClipY = 1.0f;
    vp.dvClipWidth = vp.dvClipHeight = 2.0f;
    vp.dvMaxZ = 1.0f;
    return viewport->SetViewport2(&vp) == D3D_OK;
  }

  // On success the caller owns the reference in out; here that is a member the destructor
  // releases. Each flag marks a field of desc as valid, so a new field needs its flag too.
  bool Create(DWORD caps, DWORD width, DWORD height, IDirectDrawSurface4** out) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = Xrgb32();
    return directDraw4->CreateSurface(&desc, out, nullptr) == DD_OK;
  }

  IDirectDraw* directDraw = nullptr;
  IDirectDraw4* directDraw4 = nullptr;
  IDirect3D3* direct3D = nullptr;
  IDirect3DViewport3* viewport = nullptr;
  IDirectDrawSurface4* target = nullptr;
  IDirectDrawSurface4* textureSurface = nullptr;
};

// Forty frames make about 0.67 s. The shortest lives are near 0.5 s and fade from half of that at
// the earliest, so the list holds both full-colour and fading particles.
TEST(ParticleRender, AdditiveTrianglesOnePerParticle) {
  RenderTarget rt;
  ASSERT_TRUE(rt.ok);
  dm::crt::srand(42);
  CParticleSystem fire;
  fire.SetDevice(rt.device, rt.texture);
  ParticleEmitter emitter;
  emitter.position = MakeVector(0, 0, 5);
  emitter.rate = 1000.0f;
  fire.AddEmitter(emitter);
  for (int frame = 0; frame < 40; ++frame) fire.Update(1.0f / 60.0f);  // some are fading by now
  ASSERT_FALSE(fire.Particles().empty());

  // Made after the updates and switched on only for the inner block, so the trace holds this one
  // scene and the checks below add nothing to it.
  dm::ddraw::DeviceTrace trace;
  {
    dm::ddraw::ScopedTrace on(trace);
    ASSERT_EQ(rt.device->BeginScene(), D3D_OK);
    fire.Render(1.0f / 60.0f);
    ASSERT_EQ(rt.device->EndScene(), D3D_OK);
  }

  std::vector<const dm::ddraw::TraceCall*> draws = trace.Draws();
  // Draws are matched to particles by list order. The equal counts must be asserted first, or the
  // iterator could run past the end.
  ASSERT_EQ(draws.size(), fire.Particles().size());
  auto particle = fire.Particles().begin();
  bool sawFading = false;
  for (const dm::ddraw::TraceCall* d : draws) {
    EXPECT_EQ(d->kind, dm::ddraw::TraceKind::DrawPrimitive);
    EXPECT_EQ(d->primitive, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d->vertexFormat, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(d->vertices.size(), 3u);
    EXPECT_EQ(d->result, D3D_OK);
    const dm::ddraw::TraceState& s = d->state;
    // This is the state in force at the draw itself. With ONE and ONE the colour is added to what
    // is there: two full-colour particles over black under a white texel give 0x20 + 0x20 = 0x40
    // per channel. Sums don't depend on order, and with depth writes off no particle hides
    // another.
    EXPECT_EQ(s.Render(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(s.Render(D3DRENDERSTATE_ZWRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(s.Render(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(s.Render(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(s.stages[0].Get(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(s.stages[0].Get(D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(s.stages[0].Get(D3DTSS_ALPHAARG1), D3DTA_DIFFUSE);
    EXPECT_EQ(s.stages[0].texture, rt.texture);
    // Each particle's own place and turn, and its colour in every corner.
    EXPECT_EQ(s.world._41, particle->position.x);
    EXPECT_EQ(s.world._42, particle->position.y);
    EXPECT_EQ(s.world._43, particle->position.z);
    EXPECT_EQ(s.world._11, particle->orientation.m[0]);
    // m is stored row by row, so m[7] is row 3, column 2. A transposed copy would put it in _23
    // instead.
    EXPECT_EQ(s.world._32, particle->orientation.m[7]);
    EXPECT_EQ(s.world._44, 1.0f);
    for (const dm::ddraw::TraceVertex& v : d->vertices) EXPECT_EQ(v.diffuse, particle->Colour());
    // Corner 1 lies at (0, 0, size) before the world transform, so its z shows that the current
    // size reached the vertices.
    EXPECT_EQ(d->vertices[1].z, particle->size);
    EXPECT_EQ(d->vertices[1].tu[0], 0.5f);
    // 0x00202020 is the colour before the fade starts; any other value proves the fading branch of
    // Colour was drawn too.
    if (particle->Colour() != 0x00202020u) sawFading = true;
    ++particle;
  }
  EXPECT_TRUE(sawFading);

  // Afterwards the texture is gone, blending off and depth writes back on.
  const std::vector<dm::ddraw::TraceCall>& calls = trace.Calls();
  ASSERT_GE(calls.size(), 4u);
  // Counted back from the end: unbind, blend off, depth writes on, EndScene. The assert above
  // keeps the unsigned subtraction from wrapping.
  const dm::ddraw::TraceCall& unbind = calls[calls.size() - 4];
  EXPECT_EQ(unbind.kind, dm::ddraw::TraceKind::SetTexture);
  EXPECT_EQ(unbind.texture, nullptr);
  const dm::ddraw::TraceCall& blendOff = calls[calls.size() - 3];
  EXPECT_EQ(blendOff.arg0, static_cast<DWORD>(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(blendOff.arg1, static_cast<DWORD>(FALSE));
  const dm::ddraw::TraceCall& zOn = calls[calls.size() - 2];
  EXPECT_EQ(zOn.arg0, static_cast<DWORD>(D3DRENDERSTATE_ZWRITEENABLE));
  EXPECT_EQ(zOn.arg1, static_cast<DWORD>(TRUE));
  EXPECT_EQ(calls.back().kind, dm::ddraw::TraceKind::EndScene);
  // One world transform per particle.
  EXPECT_EQ(trace.OfKind(dm::ddraw::TraceKind::SetTransform).size(), fire.Particles().size());
}

// With no emitter the update creates nothing, yet Render must still leave the device as it would
// after a full fire.
TEST(ParticleRender, NothingToDrawStillSetsAndResetsStates) {
  RenderTarget rt;
  ASSERT_TRUE(rt.ok);
  CParticleSystem fire;
  fire.SetDevice(rt.device, rt.texture);
  dm::ddraw::DeviceTrace trace;
  {
    dm::ddraw::ScopedTrace on(trace);
    fire.Update(1.0f / 60.0f);
    fire.Render(0.0f);
  }
  EXPECT_TRUE(trace.Draws().empty());
  DWORD value = 0;
  rt.device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  rt.device->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  // Starts out non-null so that the null found below must have been written by GetTexture.
  IDirect3DTexture2* bound = rt.texture;
  rt.device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  // GetTexture hands out a reference of its own, which has to be given back if a texture was still
  // bound.
  if (bound) bound->Release();
}

}  // namespace
