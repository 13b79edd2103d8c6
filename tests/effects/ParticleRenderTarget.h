// An off-screen Direct3D target for the fire's render tests and benchmark.
#pragma once

#include <cstring>

#include "platform/ddraw/interfaces.h"

namespace particle_test {

// Red, green and blue take the low three bytes and the top byte belongs to no channel: 0x00FF8000
// is red 255, green 128, blue 0. The alpha mask stays zero from the memset.
inline DDPIXELFORMAT Xrgb32() {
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
  // Each step needs objects from the steps before it, and && stops at the first failure. Then ok
  // is false and the pointers not yet reached are still null, which the destructor allows for. The
  // viewport is added to the device before it is given its size and made current.
  explicit RenderTarget(DWORD width = 64, DWORD height = 64) {
    ok = DirectDrawCreate(nullptr, &directDraw, nullptr) == DD_OK &&
         directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw4)) == DD_OK &&
         directDraw4->SetCooperativeLevel(nullptr, DDSCL_NORMAL) == DD_OK &&
         Create(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, width, height, &target) &&
         Create(DDSCAPS_TEXTURE, 8, 8, &textureSurface) &&
         textureSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)) == DD_OK &&
         directDraw4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&direct3D)) == DD_OK &&
         direct3D->CreateDevice(IID_IDirect3DRGBDevice, target, &device, nullptr) == D3D_OK &&
         direct3D->CreateViewport(&viewport, nullptr) == D3D_OK && device->AddViewport(viewport) == D3D_OK &&
         SetViewport(width, height) && device->SetCurrentViewport(viewport) == D3D_OK;
  }
  // Releases the objects in roughly the reverse order of creation, users before what they were
  // made from, and skips those never created.
  ~RenderTarget() {
    IUnknown* all[] = {viewport, device, direct3D, texture, textureSurface, target, directDraw4, directDraw};
    for (IUnknown* u : all)
      if (u) u->Release();
  }

  // Check this before using device or texture. Both pointers belong to this object and are
  // released with it, so callers must not release them.
  bool ok = false;
  IDirect3DDevice3* device = nullptr;
  IDirect3DTexture2* texture = nullptr;

 private:
  bool SetViewport(DWORD width, DWORD height) {
    D3DVIEWPORT2 vp;
    std::memset(&vp, 0, sizeof vp);
    vp.dwSize = sizeof vp;
    vp.dwWidth = width;
    vp.dwHeight = height;
    // The clip volume runs from -1 to 1 in x, from 1 down to -1 in y and from 0 to 1 in z, the
    // minimum z coming from the memset.
    vp.dvClipX = -1.0f;
    vp.dvClipY = 1.0f;
    vp.dvClipWidth = vp.dvClipHeight = 2.0f;
    vp.dvMaxZ = 1.0f;
    return viewport->SetViewport2(&vp) == D3D_OK;
  }

  bool Create(DWORD caps, DWORD width, DWORD height, IDirectDrawSurface4** out) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    // The flags name the fields that CreateSurface is to read, so a field filled in below needs
    // its flag here.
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

}  // namespace particle_test
