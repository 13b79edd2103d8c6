/*
 * Holds the pointer to the installed trace and the queries over what it has recorded. Recorders
 * fetch the trace through CurrentTrace() and append to its call list; Draws, OfKind and Dump then
 * walk that list in recording order. Failures set in advance wait in a separate list until
 * TakeFailure removes them. The name tables serve the text of state changes.
 */
#include "platform/ddraw/DeviceTrace.h"

#include <algorithm>
#include <cstdio>

namespace dm::ddraw {
namespace {
// Not owned: whoever installs a trace must keep it alive until it is replaced or removed.
DeviceTrace* g_trace = nullptr;
}

void SetTrace(DeviceTrace* trace) { g_trace = trace; }
DeviceTrace* CurrentTrace() { return g_trace; }

// The first vertex seeds all four edges, so the initial zeros never count: x values 100 and 200
// give left 100, not 0. Without vertices the result is all zeros.
void TraceCall::Bounds(float* left, float* top, float* right, float* bottom) const {
  float l = 0, t = 0, r = 0, b = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const TraceVertex& v = vertices[i];
    if (i == 0) {
      l = r = v.x;
      t = b = v.y;
    }
    l = std::min(l, v.x);
    r = std::max(r, v.x);
    t = std::min(t, v.y);
    b = std::max(b, v.y);
  }
  *left = l;
  *top = t;
  *right = r;
  *bottom = b;
}

// The pointers lead into calls_, so a later Record, which may reallocate it, or Clear leaves them
// dangling.
std::vector<const TraceCall*> DeviceTrace::Draws() const {
  std::vector<const TraceCall*> out;
  for (const TraceCall& c : calls_)
    if (c.IsDraw()) out.push_back(&c);
  return out;
}

std::vector<const TraceCall*> DeviceTrace::OfKind(TraceKind kind) const {
  std::vector<const TraceCall*> out;
  for (const TraceCall& c : calls_)
    if (c.kind == kind) out.push_back(&c);
  return out;
}

// Takes the oldest failure of this kind and leaves other kinds in place: two set for BeginScene
// come out in the order they were set, one per call.
HRESULT DeviceTrace::TakeFailure(TraceKind kind) {
  auto it = std::find_if(failures_.begin(), failures_.end(), [&](const Failure& f) { return f.kind == kind; });
  if (it == failures_.end()) return 0;
  // Copied before the erase, which invalidates the iterator.
  const HRESULT result = it->result;
  failures_.erase(it);
  return result;
}

std::string DeviceTrace::Dump() const {
  std::string out;
  for (const TraceCall& c : calls_) {
    out += c.text;
    out += '\n';
  }
  return out;
}

// Null for a state not listed, which makes the trace line show its number.
const char* RenderStateName(DWORD s) {
  switch (s) {
    case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return "TEXTUREPERSPECTIVE";
    case D3DRENDERSTATE_ZENABLE: return "ZENABLE";
    case D3DRENDERSTATE_FILLMODE: return "FILLMODE";
    case D3DRENDERSTATE_SHADEMODE: return "SHADEMODE";
    case D3DRENDERSTATE_ZWRITEENABLE: return "ZWRITEENABLE";
    case D3DRENDERSTATE_ALPHATESTENABLE: return "ALPHATESTENABLE";
    case D3DRENDERSTATE_SRCBLEND: return "SRCBLEND";
    case D3DRENDERSTATE_DESTBLEND: return "DESTBLEND";
    case D3DRENDERSTATE_CULLMODE: return "CULLMODE";
    case D3DRENDERSTATE_ZFUNC: return "ZFUNC";
    case D3DRENDERSTATE_DITHERENABLE: return "DITHERENABLE";
    case D3DRENDERSTATE_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
    case D3DRENDERSTATE_FOGENABLE: return "FOGENABLE";
    case D3DRENDERSTATE_SPECULARENABLE: return "SPECULARENABLE";
    case D3DRENDERSTATE_TEXTUREFACTOR: return "TEXTUREFACTOR";
    default: return nullptr;
  }
}

const char* StageStateName(DWORD s) {
  switch (s) {
    case D3DTSS_COLOROP: return "COLOROP";
    case D3DTSS_COLORARG1: return "COLORARG1";
    case D3DTSS_COLORARG2: return "COLORARG2";
    case D3DTSS_ALPHAOP: return "ALPHAOP";
    case D3DTSS_ALPHAARG1: return "ALPHAARG1";
    case D3DTSS_ALPHAARG2: return "ALPHAARG2";
    case D3DTSS_TEXCOORDINDEX: return "TEXCOORDINDEX";
    case D3DTSS_ADDRESS: return "ADDRESS";
    case D3DTSS_ADDRESSU: return "ADDRESSU";
    case D3DTSS_ADDRESSV: return "ADDRESSV";
    case D3DTSS_MAGFILTER: return "MAGFILTER";
    case D3DTSS_MINFILTER: return "MINFILTER";
    case D3DTSS_MIPFILTER: return "MIPFILTER";
    default: return nullptr;
  }
}

}  // namespace dm::ddraw
