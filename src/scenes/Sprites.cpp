/*
 * Sets Direct3D texture-stage, blend and addressing state, and draws screen-space quads as
 * four-vertex strips. A caller picks its state, binds its textures and then calls a draw function;
 * the draw functions touch no state, so whatever was set last applies to later quads too. Every
 * quad helper builds its vertices on the stack and hands them to DrawStrip with the matching
 * vertex format.
 */
#include "scenes/Sprites.h"

#include <cmath>

namespace sprite {
namespace {

struct StageOps {
  DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
};

// A disabled colour operation ends the texture cascade, so with this on stage 1 the result of
// stage 0 goes straight to blending.
constexpr StageOps kOff{D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};

// SELECTARG1 passes its first argument through unchanged; the second is filled in only to give the
// stage a complete, known state.
constexpr StageOps Select(DWORD colour, DWORD alpha) {
  return {D3DTOP_SELECTARG1, colour, D3DTA_CURRENT, D3DTOP_SELECTARG1, alpha, D3DTA_CURRENT};
}

void SetStage(IDirect3DDevice3* device, DWORD stage, const StageOps& ops) {
  device->SetTextureStageState(stage, D3DTSS_COLOROP, ops.colourOp);
  device->SetTextureStageState(stage, D3DTSS_COLORARG1, ops.colourArg1);
  device->SetTextureStageState(stage, D3DTSS_COLORARG2, ops.colourArg2);
  device->SetTextureStageState(stage, D3DTSS_ALPHAOP, ops.alphaOp);
  device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, ops.alphaArg1);
  device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, ops.alphaArg2);
}

// The format must describe Vertex exactly, because the device works out the stride and the field
// offsets from it. Four strip vertices give two triangles.
template <typename Vertex>
HRESULT DrawStrip(IDirect3DDevice3* device, DWORD format, Vertex* vertices) {
  return device->DrawPrimitive(D3DPT_TRIANGLESTRIP, format, vertices, 4, D3DDP_WAIT);
}

}  // namespace

// Starts from plain texture colour and alpha with stage 1 off, and each case replaces only the
// stage that differs. Both stages are then written in full, so nothing from an earlier setup leaks
// into this one.
void SetSetup(IDirect3DDevice3* device, Setup setup) {
  StageOps stage0 = Select(D3DTA_TEXTURE, D3DTA_TEXTURE);
  StageOps stage1 = kOff;
  switch (setup) {
    case Setup::Textured: break;
    case Setup::Faded:
      // Only the alpha of the vertex colour counts here: 0x80000000 draws the texture in its own
      // colours at about half its alpha.
      stage0 = {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
      break;
    case Setup::Tinted:
      stage0 = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
      break;
    case Setup::Glow:
      stage0 = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT};
      break;
    case Setup::Solid: stage0 = Select(D3DTA_DIFFUSE, D3DTA_DIFFUSE); break;
    case Setup::Vapour:
      // The reverse of Faded for colour: the vertex supplies it, and the texture only shapes the
      // alpha.
      stage0 = {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
      break;
    case Setup::Masked:
      // Colour comes from the first texture, while the two textures' alphas multiply: 0.5 and 0.5
      // leave 0.25.
      stage1 = {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT};
      break;
    case Setup::MaskedByColour:
      // Here the second texture supplies the colour and the alphas still multiply.
      stage1 = {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE};
      break;
    case Setup::CrossFade:
      // Mixes by the alpha of the device's texture factor, which the caller must set: at 0.25 the
      // result is a quarter second texture and three quarters first.
      stage1 = {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
      break;
    case Setup::SecondAlpha:
      // The first texture's alpha is dropped; the second alone decides the shape.
      stage1 = {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT};
      break;
  }
  SetStage(device, 0, stage0);
  SetStage(device, 1, stage1);
}

// Chooses the factors in source × first + destination × second. They matter only while alpha
// blending is enabled, which is left to the caller.
void SetBlend(IDirect3DDevice3* device, Blend blend) {
  DWORD source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
  switch (blend) {
    case Blend::Alpha: break;
    case Blend::Add:
      source = D3DBLEND_ONE;
      destination = D3DBLEND_ONE;
      break;
    case Blend::AddByAlpha: destination = D3DBLEND_ONE; break;
    case Blend::Brighten:
      // Gives destination × (1 + source), so black leaves the screen alone: source 0.5 over 0.4
      // gives 0.6.
      source = D3DBLEND_DESTCOLOR;
      destination = D3DBLEND_ONE;
      break;
    case Blend::DepthOnly:
      // Keeps the destination colour as it was, so a mesh drawn this way can leave its mark only
      // in the depth buffer.
      source = D3DBLEND_ZERO;
      destination = D3DBLEND_ONE;
      break;
  }
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
}

void SetAddressing(IDirect3DDevice3* device, Addressing addressing, bool bothStages) {
  DWORD mode = addressing == Addressing::Wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
  device->SetTextureStageState(0, D3DTSS_ADDRESS, mode);
  // Without bothStages, stage 1 keeps whatever mode it had.
  if (bothStages) device->SetTextureStageState(1, D3DTSS_ADDRESS, mode);
}

float WrapOffset(double offset) { return static_cast<float>(std::fmod(offset, 1.0)); }

HRESULT DrawPlain(IDirect3DDevice3* device, const Quad& q, const TexRange& t) {
  PlainVertex v[4] = {
      {q.left, q.bottom, 0, 1, t.uLeft, t.vBottom},
      {q.left, q.top, 0, 1, t.uLeft, t.vTop},
      {q.right, q.bottom, 0, 1, t.uRight, t.vBottom},
      {q.right, q.top, 0, 1, t.uRight, t.vTop},
  };
  return DrawStrip(device, kPlainFormat, v);
}

HRESULT DrawColoured(IDirect3DDevice3* device, const Quad& q, D3DCOLOR c, const TexRange& t) {
  ColouredVertex v[4] = {
      {q.left, q.bottom, 0, 1, c, t.uLeft, t.vBottom},
      {q.left, q.top, 0, 1, c, t.uLeft, t.vTop},
      {q.right, q.bottom, 0, 1, c, t.uRight, t.vBottom},
      {q.right, q.top, 0, 1, c, t.uRight, t.vTop},
  };
  return DrawStrip(device, kColouredFormat, v);
}

// The two ranges are independent, so one texture can scroll while the other stays fixed on the
// same quad.
HRESULT DrawDual(IDirect3DDevice3* device, const Quad& q, const TexRange& a, const TexRange& b) {
  DualVertex v[4] = {
      {q.left, q.bottom, 0, 1, a.uLeft, a.vBottom, b.uLeft, b.vBottom},
      {q.left, q.top, 0, 1, a.uLeft, a.vTop, b.uLeft, b.vTop},
      {q.right, q.bottom, 0, 1, a.uRight, a.vBottom, b.uRight, b.vBottom},
      {q.right, q.top, 0, 1, a.uRight, a.vTop, b.uRight, b.vTop},
  };
  return DrawStrip(device, kDualFormat, v);
}

HRESULT DrawUntextured(IDirect3DDevice3* device, const Quad& q, D3DCOLOR c) {
  UntexturedVertex v[4] = {
      {q.left, q.bottom, 0, 1, c},
      {q.left, q.top, 0, 1, c},
      {q.right, q.bottom, 0, 1, c},
      {q.right, q.top, 0, 1, c},
  };
  return DrawStrip(device, kUntexturedFormat, v);
}

// The corners are copied because DrawPrimitive takes a non-const vertex pointer.
HRESULT DrawColouredCorners(IDirect3DDevice3* device, const ColouredVertex corners[4]) {
  ColouredVertex v[4] = {corners[0], corners[1], corners[2], corners[3]};
  return DrawStrip(device, kColouredFormat, v);
}

HRESULT DrawPlainCorners(IDirect3DDevice3* device, const PlainVertex corners[4]) {
  PlainVertex v[4] = {corners[0], corners[1], corners[2], corners[3]};
  return DrawStrip(device, kPlainFormat, v);
}

}  // namespace sprite
