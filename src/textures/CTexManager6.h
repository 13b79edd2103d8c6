// Every picture of the run as a named texture or plain surface: decoded with
// DevIL from archive bytes, converted to the device's best matching format,
// found by exact name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "textures/CTexture6.h"

// Owns the loaded pictures and hands out borrowed pointers to them. Initialize must come before
// loading, since it supplies the formats and the DirectDraw object that surfaces are made with.
// Pointers from a load or lookup last until ReleaseTextures, which a repeated Initialize and the
// destructor also call.
class CTexManager6 {
 public:
  CTexManager6() = default;
  ~CTexManager6();
  CTexManager6(const CTexManager6&) = delete;
  CTexManager6& operator=(const CTexManager6&) = delete;

  HRESULT Initialize(IDirectDraw4* directDraw, IDirect3DDevice3* device);
  CTexture6* LoadTextureFromResource(const char* name, const void* data, DWORD size, std::int32_t request,
                                     std::int32_t placement, std::int32_t flags);
  CTexture6* FindTexture(const char* name) const;
  LPDIRECT3DTEXTURE2 GetTexture(const char* name) const;
  LPDIRECTDRAWSURFACE4 GetSurface(const char* name) const;
  std::int32_t GetWidth(const char* name) const;
  std::int32_t GetHeight(const char* name) const;
  HRESULT RestoreSurfaces();
  HRESULT ReleaseTextures();

  // The leading :: reaches the free function; without it the method would call itself.
  PixelType IdentifyPixelFormat(const DDPIXELFORMAT* format) const { return ::IdentifyPixelFormat(format); }
  int SelectFormat(std::int32_t request) const { return ::SelectFormat(formats, request); }
  const char* PixelTypeName(PixelType type) const { return ::PixelTypeName(type); }

  const std::vector<SupportedFormat>& SupportedFormats() const { return formats; }
  size_t TextureCount() const { return textures.size(); }

 private:
  std::vector<SupportedFormat> formats;
  // Held by pointer so that a CTexture6 keeps its address when the vector grows.
  std::vector<std::unique_ptr<CTexture6>> textures;
  // Stored without AddRef, so the manager never releases it.
  IDirect3DDevice3* device = nullptr;
  IDirectDraw4* directDraw = nullptr;
  bool initialized = false;
};
