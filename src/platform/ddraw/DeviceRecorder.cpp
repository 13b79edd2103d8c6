/*
 * Turns each call into a TraceCall, a readable line plus typed arguments, and passes it to the
 * trace installed at that moment. The public methods test CurrentTrace() first, build the entry
 * through Call, fill in the fields of their kind and finish in Record; Simple does all of this for
 * calls whose arguments fit in three DWORDs. Draws also decode their vertices and let the caller
 * fill in the device state. A recorder holds nothing but its device pointer, so traces can be
 * swapped between calls.
 */
#include "platform/ddraw/DeviceRecorder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/ddraw/VertexFormat.h"

namespace dm::ddraw {
namespace {

// The position starts at offset 0 and the layout gives the other offsets. Parts the format lacks
// keep the defaults of TraceVertex, and a negative diffuse offset means there is no colour.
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
  // Keeps the full count although at most two sets are decoded: a format with three sets gives 3
  // here and fills only tu[0..1] and tv[0..1].
  v.texCoordSets = l.texCount;
  for (int k = 0; k < std::min(l.texCount, 2); ++k) {
    // A set is two floats, 8 bytes: with l.tex at 20, set 1 has u at 28 and v at 32.
    v.tu[k] = ReadFloat(p + l.tex + 8 * k);
    v.tv[k] = ReadFloat(p + l.tex + 8 * k + 4);
  }
  return v;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 191 characters is cut off by vsnprintf, which still ends the line with a null. The
// return copies the buffer into a string before it goes out of scope.
std::string Format(const char* format, ...) {
  char line[192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// "Call(NAME, value)", or with the number where the state has no name.
std::string StateText(const char* call, const char* prefix, const char* name, DWORD number, DWORD value) {
  // The prefix carries leading arguments: prefix "1, " and name COLOROP with value 4 end as "(1,
  // COLOROP, 4)".
  return name ? Format("%s(%s%s, %u)", call, prefix, name, value) : Format("%s(%s%u, %u)", call, prefix, number, value);
}

}  // namespace

TraceCall DeviceRecorder::Call(TraceKind kind, std::string text) const {
  TraceCall call;
  call.kind = kind;
  call.text = std::move(text);
  call.device = device_;
  return call;
}

// Dereferences the installed trace without a test, so callers must have checked CurrentTrace()
// first.
void DeviceRecorder::Record(TraceCall call) { CurrentTrace()->Record(std::move(call)); }

void DeviceRecorder::Simple(TraceKind kind, std::string text, DWORD a0, DWORD a1, DWORD a2) const {
  if (!CurrentTrace()) return;
  TraceCall call = Call(kind, std::move(text));
  call.arg0 = a0;
  call.arg1 = a1;
  call.arg2 = a2;
  Record(std::move(call));
}

void DeviceRecorder::BeginScene() const { Simple(TraceKind::BeginScene, "BeginScene()"); }

void DeviceRecorder::EndScene() const { Simple(TraceKind::EndScene, "EndScene()"); }

void DeviceRecorder::SetCurrentViewport() const { Simple(TraceKind::SetCurrentViewport, "SetCurrentViewport()"); }

void DeviceRecorder::SetRenderState(DWORD state, DWORD value) const {
  // Simple tests this too, but its text argument would already have been formatted by then.
  if (!CurrentTrace()) return;
  Simple(TraceKind::SetRenderState, StateText("SetRenderState", "", RenderStateName(state), state, value), state,
         value);
}

void DeviceRecorder::SetTextureStageState(DWORD stage, DWORD state, DWORD value) const {
  if (!CurrentTrace()) return;
  // The temporary string from Format lives until the end of the full expression, so its c_str()
  // stays valid inside StateText.
  Simple(TraceKind::SetTextureStageState,
         StateText("SetTextureStageState", Format("%u, ", stage).c_str(), StageStateName(state), state, value), stage,
         state, value);
}

void DeviceRecorder::SetTexture(DWORD stage, IDirect3DTexture2* texture) const {
  if (!CurrentTrace()) return;
  TraceCall call = Call(TraceKind::SetTexture, Format("SetTexture(%u, %s)", stage, texture ? "texture" : "null"));
  call.arg0 = stage;
  call.texture = texture;
  Record(std::move(call));
}

void DeviceRecorder::SetTransform(DWORD state, const D3DMATRIX& matrix) const {
  if (!CurrentTrace()) return;
  static const char* names[] = {"?", "WORLD", "VIEW", "PROJECTION"};
  // A state outside 1 to 3 is shown as "?", while arg0 keeps the number as passed.
  TraceCall call =
      Call(TraceKind::SetTransform, Format("SetTransform(%s)", names[state >= 1 && state <= 3 ? state : 0u]));
  call.arg0 = state;
  call.matrix = matrix;
  Record(std::move(call));
}

void DeviceRecorder::Draw(const PrimitiveCall& p, bool readable, const std::function<void(TraceState*)>& state) const {
  if (!CurrentTrace()) return;
  TraceCall call = Call(p.indexed ? TraceKind::DrawIndexedPrimitive : TraceKind::DrawPrimitive,
                        Format("%s(%u, fvf 0x%X, %u vertices%s)", p.indexed ? "DrawIndexedPrimitive" : "DrawPrimitive",
                               static_cast<unsigned>(p.type), p.vertexFormat, p.vertexCount,
                               p.indexed ? Format(", %u indices", p.indexCount).c_str() : ""));
  call.primitive = p.type;
  call.vertexFormat = p.vertexFormat;
  VertexLayout layout;
  // When the arguments are unreadable or the format has no layout, the draw is still recorded,
  // with its counts in the text but no vertices or indices.
  if (readable && MakeLayout(p.vertexFormat, &layout)) {
    const auto* bytes = static_cast<const std::uint8_t*>(p.vertices);
    for (DWORD i = 0; i < p.vertexCount; ++i)
      call.vertices.push_back(Decode(bytes + static_cast<std::size_t>(i) * layout.stride, layout));
    // Copied, so the trace does not depend on the caller's index buffer after the draw.
    if (p.indexed) call.indices.assign(p.indices, p.indices + p.indexCount);
  }
  // Runs only while a trace is installed, so untraced draws skip the state copy. The function must
  // not be empty.
  state(&call.state);
  Record(std::move(call));
}

void DeviceRecorder::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z) const {
  if (!CurrentTrace()) return;
  TraceCall call = Call(TraceKind::Clear, Format("Clear(%u rects, flags 0x%X, color 0x%08X, z %g)", count, flags, color,
                                                 static_cast<double>(z)));
  call.arg0 = flags;
  call.arg1 = color;
  call.arg2 = count;
  call.z = z;
  // Without rectangles destRect stays all zero; arg2 tells how many were passed.
  if (rects && count) call.destRect = {rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2};
  Record(std::move(call));
}

void DeviceRecorder::Blt(HRESULT result, DWORD flags, const IDirectDrawSurface4* dest, const RECT& dr,
                         const IDirectDrawSurface4* source, const RECT& sr) const {
  if (!CurrentTrace()) return;
  TraceCall call = Call(TraceKind::Blt, Format("Blt(dest %d,%d-%d,%d, source %d,%d-%d,%d, flags 0x%X)", dr.left, dr.top,
                                               dr.right, dr.bottom, sr.left, sr.top, sr.right, sr.bottom, flags));
  call.result = result;
  call.arg0 = flags;
  call.destSurface = dest;
  call.sourceSurface = source;
  call.destRect = dr;
  call.sourceRect = sr;
  Record(std::move(call));
}

void DeviceRecorder::Flip() const { Simple(TraceKind::Flip, "Flip()"); }

// Asking uses the failure up, so call this once per device call.
HRESULT DeviceRecorder::InjectedFailure(TraceKind kind) const {
  DeviceTrace* trace = CurrentTrace();
  return trace ? trace->TakeFailure(kind) : 0;
}

}  // namespace dm::ddraw
