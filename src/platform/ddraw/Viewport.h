// IDirect3DViewport3.
// Emulates: SetViewport2/GetViewport2 and Clear2 of the render target and/or
//   the Z-buffer of the device the viewport was added to.
// Leaves out: the version-1 viewport data, lights, backgrounds, picking,
//   transform-and-light helpers, stencil clears (accepted, stencil kept).
#pragma once

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/interfaces.h"

namespace dm::ddraw {

class Device;

class Viewport final : public IDirect3DViewport3, public RefCounted {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT SetViewport2(LPD3DVIEWPORT2 data) override;
  HRESULT GetViewport2(LPD3DVIEWPORT2 data) override;
  HRESULT Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;

  static Viewport* From(IDirect3DViewport3* v) { return v ? dynamic_cast<Viewport*>(v) : nullptr; }
  bool HasData() const { return hasData_; }
  const D3DVIEWPORT2& Data() const { return data_; }
  // The device it was added to (not referenced: the device references it).
  void SetDevice(Device* device) { device_ = device; }
  Device* OwnerDevice() const { return device_; }

 private:
  D3DVIEWPORT2 data_{};
  bool hasData_ = false;
  Device* device_ = nullptr;
};

}  // namespace dm::ddraw
