// IDirectDrawSurface4 and IDirect3DTexture2 on one object: surface memory in
// its own pixel format.
// Emulates: the primary flipping chain (front + one back buffer, Flip hands
//   the front buffer to the display backend), Z-buffers, off-screen plain
//   surfaces and textures in any channel-mask RGB format; attachment, Blt
//   (copy, stretch with bilinear filtering, colour and depth fill), Lock and
//   Unlock, descriptions, loss and Restore; the texture interface (Load).
// Leaves out: colour keys, clippers, palettes, mipmap chains, overlays, GDI
//   device contexts, blit effects other than fills, asynchronous blits (every
//   operation completes at once, so DDERR_WASSTILLDRAWING never occurs).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/interfaces.h"
#include "platform/raster/PixelFormat.h"
#include "platform/raster/RasterTypes.h"
#include "platform/raster/StretchBlit.h"

namespace dm::ddraw {

enum class SurfaceKind { Primary, BackBuffer, Plain, Texture, ZBuffer };

class Surface final : public IDirectDrawSurface4, public IDirect3DTexture2, public RefCounted {
 public:
  // Size and format must already be validated by the creator; `renderer` is
  // its DirectDraw object's.
  Surface(SurfaceKind kind, int width, int height, const DDPIXELFORMAT& format, const DDSCAPS2& caps,
          std::shared_ptr<raster::Renderer> renderer);
  ~Surface() override;

  // IUnknown (shared by both interfaces)
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // IDirectDrawSurface4
  HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE4 surface) override;
  HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE4 surface) override;
  HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE4 source, LPRECT sourceRect, DWORD flags, LPDDBLTFX effects) override;
  HRESULT Flip(LPDIRECTDRAWSURFACE4 target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE4* surface) override;
  HRESULT GetCaps(LPDDSCAPS2 caps) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
  HRESULT Restore() override;
  HRESULT Unlock(LPRECT rect) override;

  // IDirect3DTexture2
  HRESULT GetHandle(LPDIRECT3DDEVICE3 device, DWORD* handle) override;
  HRESULT PaletteChanged(DWORD start, DWORD count) override;
  HRESULT Load(LPDIRECT3DTEXTURE2 source) override;

  // --- for the rest of the layer ---
  static Surface* From(IDirectDrawSurface4* s);
  static Surface* From(IDirect3DTexture2* t);

  SurfaceKind Kind() const { return kind_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  DWORD Caps() const { return caps_.dwCaps; }
  const DDPIXELFORMAT& Format() const { return format_; }
  bool Lost() const { return lost_; }
  // The renderer of the DirectDraw object that made the surface.
  raster::Renderer& Renderer() const { return *renderer_; }
  // Draws of a scene are recorded and rendered later (see
  // Renderer::BeginBatch): whatever reads or changes surface memory, or
  // frees it, first has them written.
  void SettleDrawing();
  bool Locked() const { return locked_; }
  void MarkLost() { lost_ = true; }
  // The attached Z-buffer, if any (not referenced).
  Surface* AttachedDepth() const;
  // The back buffer of a primary chain (not referenced).
  Surface* BackBuffer() const { return backBuffer_; }
  // Memory views for the renderer, to write through (the content counts as
  // changed), and one only to read from.
  raster::ColorTarget AsColorTarget();
  raster::DepthTarget AsDepthTarget();
  raster::SurfaceView AsView();
  raster::SurfaceView ReadView();
  // The texture as the sampler wants it (A8R8G8B8 words), refreshed after
  // any change of the surface memory.
  const raster::Texture* SamplingTexture();
  void ContentChanged() { samplingDirty_ = true; }
  // The primary's back buffer, created with it; and the primary's display
  // mode serial, for Restore after a mode change.
  void SetBackBuffer(Surface* back);
  void SetModeSerial(std::uint32_t serial) { modeSerial_ = serial; }
  void SetFrontOf(Surface* primary) { frontOf_ = primary; }

 private:
  // Hands the surface's pixels to the display.
  void Show(bool flipped);
  bool HasColorFormat() const { return colorFormatValid_; }

  SurfaceKind kind_;
  int width_, height_;
  DDPIXELFORMAT format_;
  DDSCAPS2 caps_;
  raster::PixelFormat rasterFormat_;
  bool colorFormatValid_ = false;
  int bytesPerPixel_ = 4;
  int pitch_ = 0;
  std::vector<std::uint8_t> memory_;
  bool lost_ = false;
  bool locked_ = false;
  std::uint32_t modeSerial_ = 0;
  Surface* backBuffer_ = nullptr;   // owned reference (primary only)
  Surface* frontOf_ = nullptr;      // the primary of a back buffer (not referenced)
  std::vector<Surface*> attached_;  // owned references (AddAttachedSurface)
  std::shared_ptr<raster::Renderer> renderer_;
  std::vector<std::uint32_t> sampling_;
  raster::Texture samplingView_;
  bool samplingDirty_ = true;
  // Changes whenever the memory may have been written (handed out to write
  // through, locked, swapped, cleared), so what was worked out from the
  // pixels can be kept until then.
  std::uint64_t version_ = 0;
  raster::StretchMemo stretchMemo_;  // of stretches from this surface
};

// Test hook: every live surface becomes lost, as after a mode switch by
// another program.
void LoseAllSurfaces();
// Number of live surfaces (tests check for leaks with it).
int LiveSurfaceCount();

}  // namespace dm::ddraw
