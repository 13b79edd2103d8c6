// Writes calls into the installed DeviceTrace: one typed method per kind of
// call, each doing nothing while no trace is installed. A device records with
// its own recorder; surfaces record blits and flips with one of no device.
#pragma once

#include <functional>
#include <string>

#include "platform/ddraw/DeviceTrace.h"
#include "platform/ddraw/interfaces.h"

namespace dm::ddraw {

// The arguments of DrawPrimitive and DrawIndexedPrimitive as passed.
struct PrimitiveCall {
  bool indexed = false;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  DWORD vertexFormat = 0;
  const void* vertices = nullptr;
  DWORD vertexCount = 0;
  const WORD* indices = nullptr;
  DWORD indexCount = 0;
};

class DeviceRecorder {
 public:
  explicit DeviceRecorder(const void* device = nullptr) : device_(device) {}

  void BeginScene() const;
  void EndScene() const;
  void SetCurrentViewport() const;
  void SetRenderState(DWORD state, DWORD value) const;
  void SetTextureStageState(DWORD stage, DWORD state, DWORD value) const;
  void SetTexture(DWORD stage, IDirect3DTexture2* texture) const;
  void SetTransform(DWORD state, const D3DMATRIX& matrix) const;
  // The vertices and indices are decoded only when `readable` (the caller
  // has checked the arguments); `state` fills in the device state in force.
  void Draw(const PrimitiveCall& call, bool readable, const std::function<void(TraceState*)>& state) const;
  void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z) const;
  void Blt(HRESULT result, DWORD flags, const IDirectDrawSurface4* dest, const RECT& destRect,
           const IDirectDrawSurface4* source, const RECT& sourceRect) const;
  void Flip() const;

  // A failure a test has set on the trace for this kind of call
  // (DeviceTrace::FailNext); 0 when none.
  HRESULT InjectedFailure(TraceKind kind) const;

 private:
  // A call from this recorder's device; Record hands it to the installed trace.
  TraceCall Call(TraceKind kind, std::string text) const;
  static void Record(TraceCall call);
  void Simple(TraceKind kind, std::string text, DWORD a0 = 0, DWORD a1 = 0, DWORD a2 = 0) const;

  const void* device_;
};

}  // namespace dm::ddraw
