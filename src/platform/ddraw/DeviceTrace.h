// The device trace: while a DeviceTrace is installed, every call the
// Direct3D devices receive is recorded in order — state changes with their
// arguments, and draws with their vertices (decoded) and the effective state
// at the moment of the draw — together with viewport clears, blits and flips.
// Scene tests read it to check the order of layers and their states.
//
//   dm::ddraw::DeviceTrace trace;
//   dm::ddraw::ScopedTrace on(trace);
//   ... run a frame ...
//   for (const TraceCall* d : trace.Draws()) { d->state.Render(D3DRENDERSTATE_SRCBLEND) ... }
#pragma once

#include <string>
#include <vector>

#include "platform/ddraw/interfaces.h"

namespace dm::ddraw {

enum class TraceKind {
  BeginScene,
  EndScene,
  SetRenderState,
  SetTextureStageState,
  SetTexture,
  SetTransform,
  SetCurrentViewport,
  DrawPrimitive,
  DrawIndexedPrimitive,
  Clear,
  Blt,
  Flip,
};

// A vertex as sent, decoded from its flexible vertex format. Missing parts
// read as: rhw 1, diffuse opaque white (hasDiffuse false), coordinates 0.
struct TraceVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  D3DCOLOR diffuse = 0xFFFFFFFFu;
  bool hasDiffuse = false;
  int texCoordSets = 0;
  float tu[2] = {0, 0}, tv[2] = {0, 0};
};

struct TraceStage {
  DWORD states[D3DTSS_COUNT] = {};  // indexed by D3DTEXTURESTAGESTATETYPE
  IDirect3DTexture2* texture = nullptr;
  DWORD Get(D3DTEXTURESTAGESTATETYPE s) const { return states[s]; }
};

// The device state in force at a draw.
struct TraceState {
  DWORD renderStates[D3DRENDERSTATE_COUNT] = {};
  TraceStage stages[2];
  D3DMATRIX world{}, view{}, projection{};
  DWORD Render(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
};

struct TraceCall {
  TraceKind kind = TraceKind::BeginScene;
  std::string text;  // one readable line, e.g. "SetRenderState(SRCBLEND, 5)"
  const void* device = nullptr;
  HRESULT result = 0;
  // SetRenderState: state, value. SetTextureStageState: stage, state, value.
  // SetTexture: stage. SetTransform: state. Clear: flags, colour, rect count.
  // Blt: flags.
  DWORD arg0 = 0, arg1 = 0, arg2 = 0;
  float z = 0;                           // Clear
  D3DMATRIX matrix{};                    // SetTransform
  IDirect3DTexture2* texture = nullptr;  // SetTexture
  // Draws
  D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
  DWORD vertexFormat = 0;
  std::vector<TraceVertex> vertices;
  std::vector<WORD> indices;
  TraceState state;
  // Blt and Clear: rectangles (Clear: the first rectangle); Blt: the surfaces.
  RECT destRect{}, sourceRect{};
  const IDirectDrawSurface4* destSurface = nullptr;
  const IDirectDrawSurface4* sourceSurface = nullptr;

  bool IsDraw() const { return kind == TraceKind::DrawPrimitive || kind == TraceKind::DrawIndexedPrimitive; }
  // Smallest screen rectangle holding every vertex (x, y as sent).
  void Bounds(float* left, float* top, float* right, float* bottom) const;
};

class DeviceTrace {
 public:
  const std::vector<TraceCall>& Calls() const { return calls_; }
  std::vector<const TraceCall*> Draws() const;
  std::vector<const TraceCall*> OfKind(TraceKind kind) const;
  // One line per call.
  std::string Dump() const;
  void Clear() { calls_.clear(); }
  void Record(TraceCall call) { calls_.push_back(std::move(call)); }

  // Test hook: the next BeginScene, EndScene or Clear of a traced device
  // fails with `result` (EndScene still ends the scene, as when its target
  // was lost meanwhile).
  void FailNext(TraceKind kind, HRESULT result) { failures_.push_back({kind, result}); }
  // The failure set for `kind`, taken once; 0 when none is set.
  HRESULT TakeFailure(TraceKind kind);

 private:
  struct Failure {
    TraceKind kind;
    HRESULT result;
  };
  std::vector<TraceCall> calls_;
  std::vector<Failure> failures_;
};

// Installs a trace for every device (null removes it).
void SetTrace(DeviceTrace* trace);
DeviceTrace* CurrentTrace();

class ScopedTrace {
 public:
  explicit ScopedTrace(DeviceTrace& trace) : previous_(CurrentTrace()) { SetTrace(&trace); }
  ~ScopedTrace() { SetTrace(previous_); }
  ScopedTrace(const ScopedTrace&) = delete;
  ScopedTrace& operator=(const ScopedTrace&) = delete;

 private:
  DeviceTrace* previous_;
};

// Readable names used in trace lines ("ALPHABLENDENABLE", "COLOROP").
const char* RenderStateName(DWORD state);
const char* StageStateName(DWORD state);

}  // namespace dm::ddraw
