#include "platform/ddraw/DeviceRecorder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ddraw/VertexFormat.h"

namespace dm::ddraw {
namespace {

TraceVertex Decode(const std::uint8_t* p, const VertexLayout& l) {
  TraceVertex v;
  v.x = ReadFloat(p);
  v.y = ReadFloat(p + 4);
  v.z = ReadFloat(p + 8);
  v.rhw = l.screenSpace ? ReadFloat(p + 12) : 1.0f;
  if (l.diffuse >= 0) {
    v.diffuse = ReadDword(p + l.diffuse);
    v.hasDiffuse = true;
  }
  v.texCoordSets = l.texCount;
  for (int k = 0; k < std::min(l.texCount, 2); ++k) {
    v.tu[k] = ReadFloat(p + l.tex + 8 * k);
    v.tv[k] = ReadFloat(p + l.tex + 8 * k + 4);
  }
  return v;
}

// "Call(NAME, value)", or with the number where the state has no name.
std::string StateText(const char* call, const char* prefix, const char* name, DWORD number, DWORD value) {
  char line[128];
  if (name) {
    std::snprintf(line, sizeof line, "%s(%s%s, %u)", call, prefix, name, value);
  } else {
    std::snprintf(line, sizeof line, "%s(%s%u, %u)", call, prefix, number, value);
  }
  return line;
}

}  // namespace

void DeviceRecorder::Simple(TraceKind kind, const char* text, DWORD a0, DWORD a1, DWORD a2) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  TraceCall call;
  call.kind = kind;
  call.text = text;
  call.device = device_;
  call.arg0 = a0;
  call.arg1 = a1;
  call.arg2 = a2;
  trace->Record(std::move(call));
}

void DeviceRecorder::BeginScene() const { Simple(TraceKind::BeginScene, "BeginScene()"); }

void DeviceRecorder::EndScene() const { Simple(TraceKind::EndScene, "EndScene()"); }

void DeviceRecorder::SetCurrentViewport() const { Simple(TraceKind::SetCurrentViewport, "SetCurrentViewport()"); }

void DeviceRecorder::SetRenderState(DWORD state, DWORD value) const {
  if (!CurrentTrace()) return;
  Simple(TraceKind::SetRenderState, StateText("SetRenderState", "", RenderStateName(state), state, value).c_str(),
         state, value);
}

void DeviceRecorder::SetTextureStageState(DWORD stage, DWORD state, DWORD value) const {
  if (!CurrentTrace()) return;
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%u, ", stage);
  Simple(TraceKind::SetTextureStageState,
         StateText("SetTextureStageState", prefix, StageStateName(state), state, value).c_str(), stage, state, value);
}

void DeviceRecorder::SetTexture(DWORD stage, IDirect3DTexture2* texture) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  TraceCall call;
  call.kind = TraceKind::SetTexture;
  call.device = device_;
  call.arg0 = stage;
  call.texture = texture;
  char line[64];
  std::snprintf(line, sizeof line, "SetTexture(%u, %s)", stage, texture ? "texture" : "null");
  call.text = line;
  trace->Record(std::move(call));
}

void DeviceRecorder::SetTransform(DWORD state, const D3DMATRIX& matrix) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  static const char* names[] = {"?", "WORLD", "VIEW", "PROJECTION"};
  TraceCall call;
  call.kind = TraceKind::SetTransform;
  call.device = device_;
  call.arg0 = state;
  call.matrix = matrix;
  call.text = std::string("SetTransform(") + names[state >= 1 && state <= 3 ? state : 0u] + ")";
  trace->Record(std::move(call));
}

void DeviceRecorder::Draw(const PrimitiveCall& p, bool readable,
                          const std::function<void(TraceState*)>& state) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  TraceCall call;
  call.kind = p.indexed ? TraceKind::DrawIndexedPrimitive : TraceKind::DrawPrimitive;
  call.device = device_;
  call.primitive = p.type;
  call.vertexFormat = p.vertexFormat;
  VertexLayout layout;
  if (readable && MakeLayout(p.vertexFormat, &layout)) {
    const auto* bytes = static_cast<const std::uint8_t*>(p.vertices);
    for (DWORD i = 0; i < p.vertexCount; ++i)
      call.vertices.push_back(Decode(bytes + static_cast<std::size_t>(i) * layout.stride, layout));
    if (p.indexed) call.indices.assign(p.indices, p.indices + p.indexCount);
  }
  state(&call.state);
  char line[96];
  std::snprintf(line, sizeof line, "%s(%u, fvf 0x%X, %u vertices%s)",
                p.indexed ? "DrawIndexedPrimitive" : "DrawPrimitive", static_cast<unsigned>(p.type), p.vertexFormat,
                p.vertexCount, p.indexed ? (", " + std::to_string(p.indexCount) + " indices").c_str() : "");
  call.text = line;
  trace->Record(std::move(call));
}

void DeviceRecorder::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  TraceCall call;
  call.kind = TraceKind::Clear;
  call.device = device_;
  call.arg0 = flags;
  call.arg1 = color;
  call.arg2 = count;
  call.z = z;
  if (rects && count) call.destRect = {rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2};
  char line[96];
  std::snprintf(line, sizeof line, "Clear(%u rects, flags 0x%X, color 0x%08X, z %g)", count, flags, color,
                static_cast<double>(z));
  call.text = line;
  trace->Record(std::move(call));
}

void DeviceRecorder::Blt(HRESULT result, DWORD flags, const IDirectDrawSurface4* dest, const RECT& dr,
                         const IDirectDrawSurface4* source, const RECT& sr) const {
  DeviceTrace* trace = CurrentTrace();
  if (!trace) return;
  TraceCall call;
  call.kind = TraceKind::Blt;
  call.device = device_;
  call.result = result;
  call.arg0 = flags;
  call.destSurface = dest;
  call.sourceSurface = source;
  call.destRect = dr;
  call.sourceRect = sr;
  char line[160];
  std::snprintf(line, sizeof line, "Blt(dest %d,%d-%d,%d, source %d,%d-%d,%d, flags 0x%X)", dr.left, dr.top,
                dr.right, dr.bottom, sr.left, sr.top, sr.right, sr.bottom, flags);
  call.text = line;
  trace->Record(std::move(call));
}

void DeviceRecorder::Flip() const { Simple(TraceKind::Flip, "Flip()"); }

HRESULT DeviceRecorder::InjectedFailure(TraceKind kind) const {
  DeviceTrace* trace = CurrentTrace();
  return trace ? trace->TakeFailure(kind) : 0;
}

}  // namespace dm::ddraw
