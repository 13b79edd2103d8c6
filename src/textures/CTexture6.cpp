/*
 * Creates the DirectDraw surface for one picture, copies DevIL's current image into it row by row,
 * and asks it for its Direct3D texture interface unless it is plain. CreateSurface drives the
 * sequence and calls FillSurface when there is an image to copy. A failure part way leaves what
 * was already created in the members, so the caller has to call Release.
 */
#include "textures/CTexture6.h"

#include <IL/il.h>

#include <vector>

#include "framework/LogSink.h"
#include "framework/ResourceBudget.h"

HRESULT CTexture6::FillSurface(PixelType type, LPDIRECTDRAWSURFACE4 target) {
  DDSURFACEDESC2 desc{};
  // DirectDraw uses dwSize to recognise the structure, so it must be set before the call.
  desc.dwSize = 124;
  target->GetSurfaceDesc(&desc);
  HRESULT hr = target->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
  if (FAILED(hr)) {
    dm::LogSinkWrite("ERROR: can't lock surface (CTexture6::FillSurface)");
    return hr;
  }
  // The loop follows the surface's size, not the image's.
  const int width = static_cast<int>(desc.dwWidth);
  const int height = static_cast<int>(desc.dwHeight);
  auto* base = static_cast<std::uint8_t*>(desc.lpSurface);
  // Other layouts take each row from DevIL in A8R8G8B8 and convert it here:
  // one library call per row rather than per pixel.
  std::vector<std::uint8_t> argbRow;
  for (int y = 0; y < height; ++y) {
    // Rows are lPitch bytes apart, which can be more than the pixels of a row occupy.
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * desc.lPitch;
    // DevIL's byte order is the little-endian layout of the pixel: 0xFF102030 in A8R8G8B8 lies in
    // memory as 30 20 10 FF, which is blue, green, red, alpha.
    if (type == PIXEL_X8R8G8B8 || type == PIXEL_A8R8G8B8) {
      ilCopyPixels(0, static_cast<ILuint>(y), 0, static_cast<ILuint>(width), 1, 1, IL_BGRA, IL_UNSIGNED_BYTE, row);
    } else if (type == PIXEL_X8B8G8R8 || type == PIXEL_A8B8G8R8) {
      ilCopyPixels(0, static_cast<ILuint>(y), 0, static_cast<ILuint>(width), 1, 1, IL_RGBA, IL_UNSIGNED_BYTE, row);
    } else {
      // Zeroed for every row, so nothing of the previous row can remain; the storage itself is
      // reused after the first one.
      argbRow.assign(static_cast<std::size_t>(width) * 4, 0);
      ilCopyPixels(0, static_cast<ILuint>(y), 0, static_cast<ILuint>(width), 1, 1, IL_BGRA, IL_UNSIGNED_BYTE,
                   argbRow.data());
      ConvertRow(argbRow.data(), PIXEL_A8R8G8B8, row, type, width);
    }
  }
  hr = target->Unlock(nullptr);
  if (FAILED(hr)) {
    dm::LogSinkWrite("ERROR: can't unlock surface (CTexture6::FillSurface)");
    return hr;
  }
  return 0;
}

HRESULT CTexture6::CreateSurface(IDirectDraw4* directDraw, const std::vector<SupportedFormat>& formats, int image) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // pixelType is below 100, so this asks for exactly that type.
  int index = SelectFormat(formats, pixelType);
  if (index >= 0) desc.ddpfPixelFormat = formats[static_cast<size_t>(index)].format;

  DWORD placementCaps = placement == PLACE_VIDEO    ? DDSCAPS_VIDEOMEMORY
                        : placement == PLACE_SYSTEM ? DDSCAPS_SYSTEMMEMORY
                                                    : 0;
  if (flags & TEX_PLAIN) {
    desc.ddsCaps.dwCaps = placementCaps | DDSCAPS_OFFSCREENPLAIN;
  } else {
    // Texture management is requested only when no memory pool is named, as DirectDraw does not
    // accept it together with video or system memory. PLACE_VIDEO with TEX_RENDER gives texture,
    // video memory and 3D device, with dwCaps2 at 0.
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | placementCaps | ((flags & TEX_RENDER) ? DDSCAPS_3DDEVICE : 0);
    desc.ddsCaps.dwCaps2 = placementCaps == 0 ? DDSCAPS2_TEXTUREMANAGE : 0;
  }
  HRESULT hr = directDraw->CreateSurface(&desc, &surface, nullptr);
  if (FAILED(hr)) {
    dm::LogSinkWrite("ERROR: can't create surface (CTexture6::CreateSurface)");
    return hr;
  }
  if (image != -1) {
    hr = FillSurface(pixelType, surface);
    if (FAILED(hr)) {
      dm::LogSinkWrite("ERROR: while surface filling (CTexture6::CreateSurface)");
      return hr;
    }
  }
  // A plain surface has no texture interface, so `texture` stays null.
  if (flags & TEX_PLAIN) return 0;
  hr = surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture));
  if (FAILED(hr)) {
    dm::LogSinkWrite("ERROR: can't query IDirect3DTexture2 interface (CTexture6::CreateSurface)");
    return hr;
  }
  return 0;
}

// Clearing each member makes a second call give back zero bytes and no interface.
void CTexture6::Release() {
  dm::ReleaseResourceMemory(reservedBytes);
  reservedBytes = 0;
  if (texture) texture->Release();
  texture = nullptr;
  if (surface) surface->Release();
  surface = nullptr;
}
