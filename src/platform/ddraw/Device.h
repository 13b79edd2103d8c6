// IDirect3DDevice3 over the software renderer.
// Emulates: scenes, render states and texture-stage states with the
//   documented defaults, textures on two stages, world/view/projection
//   transforms, DrawPrimitive (triangle list, strip, fan) and
//   DrawIndexedPrimitive with the flexible vertex formats (XYZ or XYZRHW,
//   optional normal, diffuse, specular, up to eight coordinate sets of which
//   the first two are used), viewports, texture format enumeration, the trace.
// Leaves out: lighting and materials (unlit vertices without a diffuse colour
//   are opaque white, as with lighting off), fog, specular, alpha test,
//   stencil, dithering, wireframe and point fill, points and lines, mipmaps,
//   stages beyond the second (their states are kept but not drawn).
//
// A stage whose texture is null: its TEXTURE argument reads opaque white, so
// the draw proceeds untextured (MODULATE(TEXTURE, DIFFUSE) gives the diffuse
// colour, SELECTARG1(TEXTURE) gives white) and nothing else about the stage
// changes.
#pragma once

#include <vector>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DeviceRecorder.h"
#include "platform/ddraw/interfaces.h"
#include "platform/raster/RasterTypes.h"

namespace dm::raster {
class Renderer;
}

namespace dm::ddraw {

class Surface;
class Viewport;

class Device final : public IDirect3DDevice3, public RefCounted {
 public:
  // `target` must be a 3D-capable colour surface (checked by the creator);
  // `renderer` is the one of the DirectDraw object behind `direct3D`, which
  // the device keeps alive through it.
  Device(IDirect3D3* direct3D, Surface* target, raster::Renderer& renderer);
  ~Device() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT AddViewport(LPDIRECT3DVIEWPORT3 viewport) override;
  HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3 viewport) override;
  HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3 viewport) override;
  HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3* viewport) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4* target) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD vertexCount,
                        DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, LPVOID vertices, DWORD vertexCount,
                               LPWORD indices, DWORD indexCount, DWORD flags) override;
  HRESULT GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* texture) override;
  HRESULT SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override;

  Surface* Target() const { return target_; }
  // Clears for a viewport of this device (rectangles already in pixels).
  HRESULT Clear(const D3DVIEWPORT2& viewport, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                D3DVALUE z);

 private:
  HRESULT Draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount, const WORD* indices,
               DWORD indexCount, bool indexed);
  raster::PipelineState Pipeline();
  void Snapshot(TraceState* state) const;

  IDirect3D3* direct3D_;  // referenced
  raster::Renderer& renderer_;
  DeviceRecorder recorder_;
  Surface* target_;                   // referenced
  std::vector<Viewport*> viewports_;  // referenced
  Viewport* current_ = nullptr;
  bool inScene_ = false;
  DWORD renderStates_[D3DRENDERSTATE_COUNT] = {};
  DWORD stageStates_[D3DMAXTEXTURESTAGES][D3DTSS_COUNT] = {};
  Surface* textures_[D3DMAXTEXTURESTAGES] = {};  // referenced
  D3DMATRIX world_, view_, projection_;
  std::vector<raster::Vertex> vertexScratch_;
  std::vector<std::uint32_t> indexScratch_;
};

}  // namespace dm::ddraw
