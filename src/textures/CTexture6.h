// One loaded picture as a DirectDraw surface (and, unless plain, a Direct3D
// texture), in a pixel format the device accepts.
#pragma once

#include <string>
#include <vector>

#include "textures/PixelFormat.h"

enum : std::int32_t { PLACE_MANAGED = 0, PLACE_VIDEO = 1, PLACE_SYSTEM = 2 };
enum : std::int32_t { TEX_PLAIN = 2, TEX_RENDER = 4 };

class CTexture6 {
 public:
  std::string name;
  PixelType pixelType = PIXEL_UNKNOWN;
  std::int32_t placement = PLACE_MANAGED;
  std::int32_t flags = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  LPDIRECTDRAWSURFACE4 surface = nullptr;  // owned reference
  LPDIRECT3DTEXTURE2 texture = nullptr;    // owned reference; null for a plain surface
  std::uint64_t reservedBytes = 0;         // of the pack's resource budget, given back by Release

  // Creates the surface in `formats`' entry for pixelType and fills it from
  // the DevIL image `image` (bound), or leaves it unfilled when image is -1.
  HRESULT CreateSurface(IDirectDraw4* directDraw, const std::vector<SupportedFormat>& formats, int image);
  // Copies DevIL's current image into `target`, converting to `type`.
  static HRESULT FillSurface(PixelType type, LPDIRECTDRAWSURFACE4 target);
  void Release();
};
