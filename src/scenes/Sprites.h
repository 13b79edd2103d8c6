// What every scene shares for drawing in screen space: the vertex formats,
// the four-vertex sprite quad, and the named texture-stage and blend setups
// that the scene layer lists refer to.
#pragma once

#include "platform/ddraw/interfaces.h"

namespace sprite {

struct PlainVertex {
  float x, y, z, rhw, tu, tv;
};
struct ColouredVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float tu, tv;
};
struct DualVertex {
  float x, y, z, rhw, tu, tv, tu2, tv2;
};
struct ColouredDualVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float tu, tv, tu2, tv2;
};
struct UntexturedVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
};

constexpr DWORD kPlainFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;
constexpr DWORD kColouredFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kDualFormat = D3DFVF_XYZRHW | D3DFVF_TEX2;
constexpr DWORD kColouredDualFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
constexpr DWORD kUntexturedFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

enum class Setup { Textured, Faded, Tinted, Glow, Solid, Vapour, Masked, MaskedByColour, CrossFade, SecondAlpha };
enum class Blend { Alpha, Add, AddByAlpha, Brighten, DepthOnly };
enum class Addressing { Wrap, Clamp };

void SetSetup(IDirect3DDevice3* device, Setup setup);
void SetBlend(IDirect3DDevice3* device, Blend blend);
// Addressing of stage 0, or of stages 0 and 1.
void SetAddressing(IDirect3DDevice3* device, Addressing addressing, bool bothStages = false);

// Screen rectangle in pixels.
struct Quad {
  float left, top, right, bottom;
};

// A rectangle given in layout units (left, top, right, bottom members), on a
// display `unit` pixels to the unit.
template <class LayoutRect>
Quad InPixels(const LayoutRect& r, float unit) {
  return {r.left * unit, r.top * unit, r.right * unit, r.bottom * unit};
}

// Texture coordinates of a quad: the left/right u and top/bottom v.
struct TexRange {
  float uLeft = 0, uRight = 1, vTop = 0, vBottom = 1;
};

// A scrolling texture offset with its whole turns taken off: under Wrap
// addressing the same picture, and a float that keeps its precision (and its
// motion) however many days the run lasts.
float WrapOffset(double offset);

// Sprite quads in the fixed vertex order (left-bottom, left-top, right-bottom,
// right-top), z 0, rhw 1, drawn as one triangle strip.
HRESULT DrawPlain(IDirect3DDevice3* device, const Quad& q, const TexRange& t = {});
HRESULT DrawColoured(IDirect3DDevice3* device, const Quad& q, D3DCOLOR colour, const TexRange& t = {});
HRESULT DrawDual(IDirect3DDevice3* device, const Quad& q, const TexRange& first, const TexRange& second = {});
HRESULT DrawUntextured(IDirect3DDevice3* device, const Quad& q, D3DCOLOR colour);
// A quad with its four corners given in vertex order, for rotated layers.
HRESULT DrawColouredCorners(IDirect3DDevice3* device, const ColouredVertex corners[4]);
HRESULT DrawPlainCorners(IDirect3DDevice3* device, const PlainVertex corners[4]);

}  // namespace sprite
