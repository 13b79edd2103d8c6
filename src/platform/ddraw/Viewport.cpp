/*
 * Keeps a checked copy of the viewport data and forwards clears to the device the viewport was
 * added to. Clear2 needs both that device and an earlier successful SetViewport2; a rejected
 * SetViewport2 leaves the previous data in force.
 */
#include "platform/ddraw/Viewport.h"

#include "platform/ddraw/Device.h"

namespace dm::ddraw {

HRESULT Viewport::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DViewport3) {
    *object = static_cast<IDirect3DViewport3*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT Viewport::SetViewport2(LPD3DVIEWPORT2 data) {
  if (!data || data->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
  // A clip volume of zero extent would divide by zero when mapping.
  if (data->dvClipWidth == 0.0f || data->dvClipHeight == 0.0f) return DDERR_INVALIDPARAMS;
  // The fields are unsigned, so a negative offset such as -1 arrives as 4294967295 and is refused
  // here too.
  if (data->dwWidth > 16384 || data->dwHeight > 16384 || data->dwX > 16384 || data->dwY > 16384)
    return DDERR_INVALIDPARAMS;
  data_ = *data;
  hasData_ = true;
  return D3D_OK;
}

HRESULT Viewport::GetViewport2(LPD3DVIEWPORT2 data) {
  if (!data || data->dwSize != sizeof(D3DVIEWPORT2)) return DDERR_INVALIDPARAMS;
  *data = data_;
  // Before the first SetViewport2 the stored data is all zero, its size field included.
  data->dwSize = sizeof(D3DVIEWPORT2);
  return D3D_OK;
}

HRESULT Viewport::Clear2(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) {
  if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
  if (!hasData_) return DDERR_INVALIDPARAMS;
  return device_->Clear(data_, count, rects, flags, color, z);
}

}  // namespace dm::ddraw
