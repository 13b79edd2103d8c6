// Builds the display objects the way the framework does: cooperative level,
// mode, primary with back buffer, first qualifying Z-buffer format, device,
// viewport. Releases everything in reverse order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ddraw/ddraw.h"

namespace dm::ddraw::testing {

// Gives a window handle that is not null and is the same on every call, since an inline function
// has one static across all files. There is no window behind it, so it must not reach code that
// uses it as one.
inline HWND FakeWindow() {
  static int anchor;
  return reinterpret_cast<HWND>(&anchor);
}

// Copies the first format with at least 16 bits of depth and no stencil into ctx, which must point
// to a DDPIXELFORMAT, and stops the enumeration. If none fits, ctx stays untouched, and Create
// detects that.
inline HRESULT PickZ(DDPIXELFORMAT* f, void* ctx) {
  if ((f->dwFlags & DDPF_ZBUFFER) && f->dwZBufferBitDepth >= 16 && !(f->dwFlags & DDPF_STENCILBUFFER)) {
    std::memcpy(ctx, f, sizeof *f);
    return D3DENUMRET_CANCEL;
  }
  return D3DENUMRET_OK;
}

// Each pointer that is not null holds one reference, given back by the destructor. Pass it by
// reference: a copy would release the same objects a second time.
struct DisplayChain {
  IDirectDraw* dd = nullptr;
  IDirectDraw4* dd4 = nullptr;
  IDirectDrawSurface4* primary = nullptr;
  IDirectDrawSurface4* back = nullptr;
  IDirectDrawSurface4* z = nullptr;
  IDirect3D3* d3d = nullptr;
  IDirect3DDevice3* device = nullptr;
  IDirect3DViewport3* viewport = nullptr;
  int width = 0, height = 0;

  // Returns the first failing result, 0 when all objects exist.
  HRESULT Create(int w, int h, int bpp) {
    // Meant for an empty chain, since the pointers are overwritten without a release. After a
    // failure the objects made so far stay in the members for Release().
    width = w;
    height = h;
    HRESULT hr = DirectDrawCreate(nullptr, &dd, nullptr);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)))) return hr;
    // Has to come before SetDisplayMode, which is refused as long as no cooperative level is set.
    if (FAILED(hr = dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE))) return hr;
    if (FAILED(hr = dd->SetDisplayMode(w, h, bpp))) return hr;
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    if (FAILED(hr = dd4->CreateSurface(&desc, &primary, nullptr))) return hr;
    // The back buffer was created along with the primary, so it is fetched, not created; the
    // reference gained is released separately.
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (FAILED(hr = primary->GetAttachedSurface(&caps, &back))) return hr;
    if (FAILED(hr = dd4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)))) return hr;
    // Also zeroes the pixel format's dwSize, which is how a search without a match is recognized
    // below.
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, PickZ, &desc.ddpfPixelFormat);
    if (desc.ddpfPixelFormat.dwSize == 0) return DDERR_EXCEPTION;
    if (FAILED(hr = dd4->CreateSurface(&desc, &z, nullptr))) return hr;
    if (FAILED(hr = back->AddAttachedSurface(z))) return hr;
    if (FAILED(hr = d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device, nullptr))) return hr;
    if (FAILED(hr = d3d->CreateViewport(&viewport, nullptr))) return hr;
    if (FAILED(hr = device->AddViewport(viewport))) return hr;
    D3DVIEWPORT2 vp{};
    vp.dwSize = sizeof vp;
    vp.dwWidth = w;
    vp.dwHeight = h;
    vp.dvClipX = -1;
    vp.dvClipY = 1;
    vp.dvClipWidth = 2;
    vp.dvClipHeight = 2;
    vp.dvMinZ = 0;
    vp.dvMaxZ = 1;
    if (FAILED(hr = viewport->SetViewport2(&vp))) return hr;
    return device->SetCurrentViewport(viewport);
  }

  // Can be called at any stage: null members are skipped, and all are null afterwards, so the
  // destructor may follow an explicit call. The mode is restored first, while dd still exists.
  void Release() {
    if (dd) dd->RestoreDisplayMode();
    IUnknown* order[] = {viewport, device, z, back, primary, d3d, dd4, dd};
    for (IUnknown* o : order)
      if (o) o->Release();
    dd = nullptr;
    dd4 = nullptr;
    primary = back = z = nullptr;
    d3d = nullptr;
    device = nullptr;
    viewport = nullptr;
  }
  ~DisplayChain() { Release(); }
};

}  // namespace dm::ddraw::testing
