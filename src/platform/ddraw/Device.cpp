/*
 * Keeps the Direct3D state of one render target and turns draw and clear calls into work for the
 * rasteriser. The setters mostly just store raw values; each draw converts its vertices and
 * indices, has the stored state translated into a pipeline description, and hands everything to
 * the renderer. Drawing needs an open scene and a current viewport that has been given data, and a
 * scene corresponds to one renderer batch. Many calls are passed to the recorder before they are
 * validated, so it sees refused calls too. The device holds references on its parent, target,
 * bound textures and added viewports until they are replaced, removed or the device dies.
 */
#include "platform/ddraw/Device.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/ddraw/DeviceRecorder.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Surface.h"
#include "platform/ddraw/VertexFormat.h"
#include "platform/ddraw/Viewport.h"
#include "platform/raster/Renderer.h"
#include "platform/raster/VertexProcessing.h"
#include "platform/win32/DebugOutput.h"

namespace dm::ddraw {
namespace {

// The most vertices one DrawPrimitive call may pass.
constexpr DWORD kMaxVertices = 0xFFFF;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// The copy relies on both types storing their cells in the same row order; the assertion checks
// only that the sizes agree.
raster::Matrix ToMatrix(const D3DMATRIX& d) {
  static_assert(sizeof(D3DMATRIX) == sizeof(raster::Matrix), "both hold sixteen floats row by row");
  raster::Matrix m;
  std::memcpy(m.m, &d._11, sizeof m.m);
  return m;
}

// Converts by number alone, so the renderer's enum must keep the numeric values of the Direct3D
// constants it stands for. Outside low..high it returns false and leaves *out untouched, and the
// caller supplies a fallback.
template <typename T, typename Raw>
bool MapEnum(DWORD value, DWORD low, DWORD high, T* out) {
  if (value < low || value > high) return false;
  *out = static_cast<T>(static_cast<Raw>(value));
  return true;
}

raster::TexOp MapOp(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE: return raster::TexOp::Disable;
    case D3DTOP_SELECTARG1: return raster::TexOp::SelectArg1;
    case D3DTOP_SELECTARG2: return raster::TexOp::SelectArg2;
    case D3DTOP_MODULATE: return raster::TexOp::Modulate;
    case D3DTOP_MODULATE2X: return raster::TexOp::Modulate2x;
    case D3DTOP_MODULATE4X: return raster::TexOp::Modulate4x;
    case D3DTOP_ADD: return raster::TexOp::Add;
    case D3DTOP_BLENDDIFFUSEALPHA: return raster::TexOp::BlendDiffuseAlpha;
    case D3DTOP_BLENDTEXTUREALPHA: return raster::TexOp::BlendTextureAlpha;
    case D3DTOP_BLENDFACTORALPHA: return raster::TexOp::BlendFactorAlpha;
    case D3DTOP_BLENDCURRENTALPHA: return raster::TexOp::BlendCurrentAlpha;
    default: return raster::TexOp::Modulate;  // operations this renderer leaves out
  }
}

// MapOp answers Modulate both for a real MODULATE and for everything it does not know, so MODULATE
// has to be tested separately to tell the two apart.
bool SupportedOp(DWORD op) { return op == D3DTOP_MODULATE || MapOp(op) != raster::TexOp::Modulate; }

// Values outside the mapped range get the fallback. That includes the two BOTH... source values,
// which Pipeline resolves itself afterwards.
raster::BlendFactor MapBlend(DWORD b, raster::BlendFactor fallback) {
  raster::BlendFactor f;
  return MapEnum<raster::BlendFactor, std::uint8_t>(b, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, &f) ? f : fallback;
}

}  // namespace

// Takes its own references on the parent and the target, matched by the releases in the
// destructor, and loads the starting values of the render and stage states. The renderer is held
// by reference only and must outlive the device.
Device::Device(IDirect3D3* direct3D, Surface* target, raster::Renderer& renderer)
    : direct3D_(direct3D),
      renderer_(renderer),
      recorder_(this),
      target_(target),
      world_(Identity()),
      view_(Identity()),
      projection_(Identity()) {
  direct3D_->AddRef();
  target_->AddRef();
  DWORD* rs = renderStates_;
  rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
  // Decided once, from the depth surface attached at this moment; attaching one later does not
  // turn depth testing on.
  rs[D3DRENDERSTATE_ZENABLE] = target->AttachedDepth() ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRENDERSTATE_PLANEMASK] = 0xFFFFFFFFu;
  rs[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
  rs[D3DRENDERSTATE_LASTPIXEL] = TRUE;
  rs[D3DRENDERSTATE_TEXTUREMAG] = 1;
  rs[D3DRENDERSTATE_TEXTUREMIN] = 1;
  rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFFu;
  rs[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFFu;
  for (DWORD s = 0; s < D3DMAXTEXTURESTAGES; ++s) {
    DWORD* st = stageStates_[s];
    // Only stage 0 starts active: it multiplies texture colour by the current colour and takes its
    // alpha from the texture. The other stages start disabled.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts out reading the coordinate set of its own number.
    st[D3DTSS_TEXCOORDINDEX] = s;
    st[D3DTSS_ADDRESS] = st[D3DTSS_ADDRESSU] = st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    st[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    st[D3DTSS_MINFILTER] = D3DTFN_POINT;
    st[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    st[D3DTSS_MAXANISOTROPY] = 1;
  }
}

// Ends an open batch before releasing anything, because the batched draws may still need the
// textures and the target that these references keep alive.
Device::~Device() {
  if (inScene_) renderer_.EndBatch();
  for (Surface*& t : textures_)
    if (t) t->Release();
  for (Viewport* v : viewports_) {
    // The viewport can outlive this device through other references, so its link back is cut
    // before ours is dropped.
    v->SetDevice(nullptr);
    v->Release();
  }
  target_->Release();
  direct3D_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DDevice3) {
    *object = static_cast<IDirect3DDevice3*>(this);
    // The returned pointer carries a reference that the caller has to release.
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// A viewport belongs to at most one device at a time. The list owns a reference, and the viewport
// gets a plain link back to the device, which DeleteViewport or the destructor clears.
HRESULT Device::AddViewport(LPDIRECT3DVIEWPORT3 viewport) {
  Viewport* v = Viewport::From(viewport);
  if (!v) return DDERR_INVALIDPARAMS;
  if (v->OwnerDevice()) return DDERR_INVALIDPARAMS;  // already added to a device
  v->AddRef();
  v->SetDevice(this);
  viewports_.push_back(v);
  return D3D_OK;
}

HRESULT Device::DeleteViewport(LPDIRECT3DVIEWPORT3 viewport) {
  Viewport* v = Viewport::From(viewport);
  auto it = std::find(viewports_.begin(), viewports_.end(), v);
  if (!v || it == viewports_.end()) return DDERR_INVALIDPARAMS;
  viewports_.erase(it);
  // current_ borrows the list's reference, so it must be cleared before the Release below, which
  // may delete the viewport. Draws are then refused until another viewport is made current.
  if (current_ == v) current_ = nullptr;
  v->SetDevice(nullptr);
  v->Release();
  return D3D_OK;
}

HRESULT Device::SetCurrentViewport(LPDIRECT3DVIEWPORT3 viewport) {
  Viewport* v = Viewport::From(viewport);
  // Only viewports in the list may become current, since current_ takes no reference of its own
  // and depends on the list to keep the object alive.
  if (!v || std::find(viewports_.begin(), viewports_.end(), v) == viewports_.end()) return DDERR_INVALIDPARAMS;
  current_ = v;
  recorder_.SetCurrentViewport();
  return D3D_OK;
}

HRESULT Device::GetCurrentViewport(LPDIRECT3DVIEWPORT3* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = current_;
  // With no current viewport the caller gets both a null pointer and an error, and no reference is
  // taken.
  if (!current_) return D3DERR_NOCURRENTVIEWPORT;
  current_->AddRef();
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  recorder_.BeginScene();
  if (inScene_) return D3DERR_SCENE_IN_SCENE;
  if (target_->Lost()) return DDERR_SURFACELOST;
  // Checked before any state changes, so a BeginScene that is made to fail leaves the scene closed
  // and no batch open.
  if (HRESULT failure = recorder_.InjectedFailure(TraceKind::BeginScene)) return failure;
  inScene_ = true;
  // The scene's draws are rendered together, band by band on the
  // renderer's threads, when it ends (or earlier, when a surface is read or
  // changed).
  renderer_.BeginBatch();
  return D3D_OK;
}

HRESULT Device::EndScene() {
  recorder_.EndScene();
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  // The scene is closed and its batch finished before the remaining checks. Unlike in BeginScene,
  // an injected failure or a lost target reported below still leaves the device outside the scene,
  // and a second EndScene would be refused.
  inScene_ = false;
  renderer_.EndBatch();
  if (HRESULT failure = recorder_.InjectedFailure(TraceKind::EndScene)) return failure;
  return target_->Lost() ? DDERR_SURFACELOST : D3D_OK;
}

HRESULT Device::GetRenderTarget(LPDIRECTDRAWSURFACE4* target) {
  if (!target) return DDERR_INVALIDPARAMS;
  target_->AddRef();
  *target = target_;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  recorder_.SetRenderState(state, value);
  // Valid states run from 1 to D3DRENDERSTATE_COUNT - 1; this check is what keeps the array write
  // below in bounds.
  if (state == 0 || state >= D3DRENDERSTATE_COUNT) {
    win32::ReportImprobableArgument("SetRenderState", "render state out of range; ignored", state);
    return DDERR_INVALIDPARAMS;
  }
  // Stored raw, without checking the value, so that GetRenderState returns exactly what was set.
  // Pipeline replaces unusable values when it translates the state.
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
  if (!value || state == 0 || state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  D3DMATRIX* slot = state == D3DTRANSFORMSTATE_WORLD        ? &world_
                    : state == D3DTRANSFORMSTATE_VIEW       ? &view_
                    : state == D3DTRANSFORMSTATE_PROJECTION ? &projection_
                                                            : nullptr;
  // Comes after the null check because the matrix is dereferenced here, but before the slot check,
  // so unknown transform states are still recorded.
  recorder_.SetTransform(state, *matrix);
  if (!slot) return DDERR_INVALIDPARAMS;
  *slot = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  if (!matrix) return DDERR_INVALIDPARAMS;
  switch (state) {
    case D3DTRANSFORMSTATE_WORLD: *matrix = world_; return D3D_OK;
    case D3DTRANSFORMSTATE_VIEW: *matrix = view_; return D3D_OK;
    case D3DTRANSFORMSTATE_PROJECTION: *matrix = projection_; return D3D_OK;
  }
  return DDERR_INVALIDPARAMS;
}

HRESULT Device::GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* texture) {
  if (!texture || stage >= D3DMAXTEXTURESTAGES) return DDERR_INVALIDPARAMS;
  *texture = textures_[stage];
  // The caller receives its own reference; an empty stage yields null and still succeeds.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

// Binds a texture to a stage, or unbinds the stage when the texture is null. The stage owns a
// reference until the texture is replaced or the device is destroyed.
HRESULT Device::SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 texture) {
  recorder_.SetTexture(stage, texture);
  if (stage >= D3DMAXTEXTURESTAGES) return DDERR_INVALIDPARAMS;
  Surface* s = Surface::From(texture);
  // Tells a non-null texture that yields no surface, which is an error, from a null one, which is
  // a request to unbind.
  if (texture && !s) return DDERR_INVALIDPARAMS;
  // A recorded draw reads its textures late; only surfaces settled by this
  // device's renderer can be read that way.
  if (s && &s->Renderer() != &renderer_) return DDERR_DEVICEDOESNTOWNSURFACE;
  // The new reference is taken before the old one is dropped. If the same texture is set again and
  // the stage holds its last reference, the opposite order would delete it before it is stored.
  if (s) s->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = s;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
  if (!value || stage >= D3DMAXTEXTURESTAGES || state == 0 || state >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
  *value = stageStates_[stage][state];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  recorder_.SetTextureStageState(stage, state, value);
  if (stage >= D3DMAXTEXTURESTAGES || state == 0 || state >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
  // An unsupported operation is reported but still stored and accepted, so reading it back gives
  // the caller's value; the replacement by Modulate happens in MapOp at draw time.
  if ((state == D3DTSS_COLOROP || state == D3DTSS_ALPHAOP) && !SupportedOp(value))
    win32::ReportImprobableArgument("SetTextureStageState", "texture operation not supported; drawn as MODULATE",
                                    value);
  stageStates_[stage][state] = value;
  // ADDRESS sets both directions.
  if (state == D3DTSS_ADDRESS) stageStates_[stage][D3DTSS_ADDRESSU] = stageStates_[stage][D3DTSS_ADDRESSV] = value;
  return D3D_OK;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  int count = 0;
  const DDPIXELFORMAT* formats = TextureFormats(&count);
  for (int i = 0; i < count; ++i) {
    // The callback gets a non-const pointer, so it is given a copy and cannot alter the format
    // table.
    DDPIXELFORMAT copy = formats[i];
    if (callback(&copy, context) == D3DENUMRET_CANCEL) break;
  }
  return D3D_OK;
}

// Translates the raw state arrays into the renderer's description, afresh for each draw that
// reaches the renderer. Since the setters accept odd values, the fallbacks for blend factors,
// depth comparison, culling and addressing are applied here.
raster::PipelineState Device::Pipeline() {
  raster::PipelineState p;
  const DWORD* rs = renderStates_;
  p.alphaBlend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != FALSE;
  p.srcBlend = MapBlend(rs[D3DRENDERSTATE_SRCBLEND], raster::BlendFactor::One);
  p.destBlend = MapBlend(rs[D3DRENDERSTATE_DESTBLEND], raster::BlendFactor::Zero);
  // These two source values set both factors at once and override whatever DESTBLEND holds.
  // BOTHSRCALPHA, for example, gives source alpha and inverse source alpha.
  if (rs[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
    p.srcBlend = raster::BlendFactor::SrcAlpha;
    p.destBlend = raster::BlendFactor::InvSrcAlpha;
  } else if (rs[D3DRENDERSTATE_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
    p.srcBlend = raster::BlendFactor::InvSrcAlpha;
    p.destBlend = raster::BlendFactor::SrcAlpha;
  }
  p.zEnable = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
  p.zWrite = rs[D3DRENDERSTATE_ZWRITEENABLE] != FALSE;
  if (!MapEnum<raster::CompareFunc, std::uint8_t>(rs[D3DRENDERSTATE_ZFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS, &p.zFunc))
    p.zFunc = raster::CompareFunc::LessEqual;
  if (!MapEnum<raster::CullMode, std::uint8_t>(rs[D3DRENDERSTATE_CULLMODE], D3DCULL_NONE, D3DCULL_CCW, &p.cull))
    p.cull = raster::CullMode::CounterClockwise;
  p.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
  p.perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != FALSE;
  p.flatShade = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  for (int s = 0; s < raster::kMaxStages; ++s) {
    const DWORD* st = stageStates_[s];
    raster::Stage& out = p.stages[s];
    out.colorOp = MapOp(st[D3DTSS_COLOROP]);
    out.alphaOp = MapOp(st[D3DTSS_ALPHAOP]);
    // The mask keeps the argument's source selector together with its complement and
    // alpha-replicate flags, and lets the value fit in a byte.
    out.colorArg1 = static_cast<std::uint8_t>(st[D3DTSS_COLORARG1] & 0x3F);
    out.colorArg2 = static_cast<std::uint8_t>(st[D3DTSS_COLORARG2] & 0x3F);
    out.alphaArg1 = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG1] & 0x3F);
    out.alphaArg2 = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG2] & 0x3F);
    if (!MapEnum<raster::Address, std::uint8_t>(st[D3DTSS_ADDRESSU], 1, 4, &out.addressU))
      out.addressU = raster::Address::Wrap;
    if (!MapEnum<raster::Address, std::uint8_t>(st[D3DTSS_ADDRESSV], 1, 4, &out.addressV))
      out.addressV = raster::Address::Wrap;
    // Any filter value from LINEAR upward is drawn as linear; the renderer is only offered point
    // and linear.
    out.magFilter = st[D3DTSS_MAGFILTER] >= D3DTFG_LINEAR ? raster::Filter::Linear : raster::Filter::Point;
    out.minFilter = st[D3DTSS_MINFILTER] >= D3DTFN_LINEAR ? raster::Filter::Linear : raster::Filter::Point;
    // Only the low 16 bits count as the index, which is then capped at 7: 0x10002 gives 2, and 9
    // gives 7.
    out.texCoordIndex = static_cast<int>(std::min<DWORD>(st[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 7));
    out.texture = textures_[s] ? textures_[s]->SamplingTexture() : nullptr;
  }
  return p;
}

// Copies the state a draw depends on into a trace record, with only the first two texture stages.
// The copy sizes come from the device's arrays, so the arrays in TraceState must be at least as
// large.
void Device::Snapshot(TraceState* state) const {
  std::memcpy(state->renderStates, renderStates_, sizeof renderStates_);
  for (int s = 0; s < 2; ++s) {
    std::memcpy(state->stages[s].states, stageStates_[s], sizeof stageStates_[s]);
    state->stages[s].texture = textures_[s];
  }
  state->world = world_;
  state->view = view_;
  state->projection = projection_;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD) {
  return Draw(type, fvf, vertices, vertexCount, nullptr, 0, false);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                     LPWORD indices, DWORD indexCount, DWORD) {
  return Draw(type, fvf, vertices, vertexCount, indices, indexCount, true);
}

// Shared path of both draw calls: validate, convert vertices, expand the primitive into a triangle
// list, then submit it with the current viewport and pipeline state. The order of the checks
// decides which error a caller sees when several apply; a bad vertex format, for instance, wins
// over a missing vertex array.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount, const WORD* indices,
                     DWORD indexCount, bool indexed) {
  VertexLayout layout;
  bool layoutOk = MakeLayout(fvf, &layout);
  const auto* bytes = static_cast<const std::uint8_t*>(vertices);
  // Indices are limited to three per allowed vertex, 3 * 65535 = 196605.
  bool argsOk = vertices && vertexCount <= kMaxVertices && (!indexed || (indices && indexCount <= 3 * kMaxVertices));

  // Runs before the error returns, so refused draws are recorded with their verdict. The snapshot
  // is passed as a callback, so the state is copied only if the recorder calls it.
  recorder_.Draw({indexed, type, fvf, vertices, vertexCount, indices, indexCount}, argsOk,
                 [this](TraceState* state) { Snapshot(state); });

  if (!layoutOk) return D3DERR_INVALIDVERTEXTYPE;
  if (!argsOk) return DDERR_INVALIDPARAMS;
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) {
    // Points and lines are genuine primitive types that are not drawn here, so they get a
    // different error from values that name no type at all.
    if (type >= D3DPT_POINTLIST && type <= D3DPT_LINESTRIP) return DDERR_UNSUPPORTED;
    return D3DERR_INVALIDPRIMITIVETYPE;
  }
  if (!inScene_) return D3DERR_SCENE_NOT_IN_SCENE;
  if (!current_ || !current_->HasData()) return D3DERR_NOCURRENTVIEWPORT;
  if (target_->Lost()) return DDERR_SURFACELOST;

  // Vertices into the renderer's form.
  const DWORD count = indexed ? indexCount : vertexCount;
  // With row vectors the leftmost matrix applies first: world, then view, then projection. The
  // product is formed once and used for the whole vertex array.
  const raster::Matrix m = raster::Multiply(raster::Multiply(ToMatrix(world_), ToMatrix(view_)), ToMatrix(projection_));
  // The scratch arrays are kept between draws to reuse their memory. The next draw overwrites
  // them, so the pointers given to the renderer below are good only for the duration of that call.
  vertexScratch_.resize(vertexCount);
  for (DWORD i = 0; i < vertexCount; ++i) {
    const std::uint8_t* p = bytes + static_cast<std::size_t>(i) * layout.stride;
    raster::Vertex& v = vertexScratch_[i];
    float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    // Screen-space vertices arrive already transformed, with a fourth float at byte 12 that is
    // taken over as w; they bypass the matrices entirely.
    if (layout.screenSpace) {
      v.x = x;
      v.y = y;
      v.z = z;
      v.w = ReadFloat(p + 12);
    } else {
      raster::TransformPosition(m, x, y, z, &v);
    }
    // No diffuse colour (unlit vertices, lighting not emulated): opaque white.
    DWORD c = layout.diffuse >= 0 ? ReadDword(p + layout.diffuse) : 0xFFFFFFFFu;
    // Splits a packed ARGB value into floats from 0 to 255: 0x80FF4000 becomes a = 128, r = 255, g
    // = 64, b = 0.
    v.a = static_cast<float>(c >> 24);
    v.r = static_cast<float>((c >> 16) & 0xFF);
    v.g = static_cast<float>((c >> 8) & 0xFF);
    v.b = static_cast<float>(c & 0xFF);
    // Each coordinate set is a pair of floats, 8 bytes apart. Sets the format lacks are zeroed
    // explicitly, because a reused scratch vertex may still hold values from an earlier draw.
    for (int k = 0; k < raster::kMaxTexCoords; ++k) {
      if (k < layout.texCount) {
        v.u[k] = ReadFloat(p + layout.tex + 8 * k);
        v.v[k] = ReadFloat(p + layout.tex + 8 * k + 4);
      } else {
        v.u[k] = v.v[k] = 0.0f;
      }
    }
  }

  // Primitive order into triangle indices; strips alternate so every
  // triangle keeps the winding of the first.
  if (indexed) {
    // Finds only the first index out of range, for the report. The index stays in the list passed
    // on below, together with the vertex count that lets the renderer recognise it.
    const WORD* past = std::find_if(indices, indices + indexCount, [&](WORD i) { return i >= vertexCount; });
    if (past != indices + indexCount)
      win32::ReportImprobableArgument("DrawIndexedPrimitive", "index past the vertex array; its triangle is skipped",
                                      *past);
  }
  // Gives both kinds of draw one way to look up a vertex number: through the index array, or the
  // running number itself.
  auto at = [&](DWORD i) -> std::uint32_t { return indexed ? indices[i] : i; };
  indexScratch_.clear();
  if (type == D3DPT_TRIANGLELIST) {
    // Eight vertices, for example, give 8 / 3 * 3 = 6, so two triangles.
    const DWORD whole = count / 3 * 3;  // a last incomplete triangle is dropped
    indexScratch_.resize(whole);
    for (DWORD i = 0; i < whole; ++i) indexScratch_[i] = at(i);
  } else if (type == D3DPT_TRIANGLESTRIP) {
    // Written as i + 2 < count because count is unsigned: count - 2 would wrap round for fewer
    // than two vertices. Four vertices give the triangles (0, 1, 2) and (1, 3, 2), the second with
    // its last two corners swapped.
    for (DWORD i = 0; i + 2 < count; ++i) {
      bool odd = i & 1;
      indexScratch_.push_back(at(i));
      indexScratch_.push_back(at(odd ? i + 2 : i + 1));
      indexScratch_.push_back(at(odd ? i + 1 : i + 2));
    }
  } else {
    // Each triangle shares the first vertex: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3,
    // 4).
    for (DWORD i = 1; i + 1 < count; ++i) {
      indexScratch_.push_back(at(0));
      indexScratch_.push_back(at(i));
      indexScratch_.push_back(at(i + 1));
    }
  }
  // Too few vertices for a single triangle is a success that draws nothing.
  if (indexScratch_.empty()) return D3D_OK;

  const D3DVIEWPORT2& vd = current_->Data();
  raster::Viewport vp;
  vp.x = static_cast<int>(vd.dwX);
  vp.y = static_cast<int>(vd.dwY);
  vp.width = static_cast<int>(vd.dwWidth);
  vp.height = static_cast<int>(vd.dwHeight);
  vp.clipX = vd.dvClipX;
  vp.clipY = vd.dvClipY;
  vp.clipWidth = vd.dvClipWidth;
  vp.clipHeight = vd.dvClipHeight;
  vp.minZ = vd.dvMinZ;
  vp.maxZ = vd.dvMaxZ;
  raster::PipelineState state = Pipeline();
  // Stays a default-constructed target when no depth surface is attached, whatever the ZENABLE
  // state says.
  raster::DepthTarget depth;
  if (Surface* z = target_->AttachedDepth()) depth = z->AsDepthTarget();
  // The division by three is exact, since each branch above stores whole triangles only. The
  // screen-space flag tells the renderer whether the positions have already been through
  // projection.
  renderer_.DrawTriangles(state, vp, target_->AsColorTarget(), depth, vertexScratch_.data(), vertexScratch_.size(),
                          indexScratch_.data(), indexScratch_.size() / 3, layout.screenSpace);
  return D3D_OK;
}

// Fills the given rectangles, cut to the viewport passed in, which need not be the current one. It
// does not require an open scene. With a count of zero the loop has nothing to do and the call
// succeeds without clearing.
HRESULT Device::Clear(const D3DVIEWPORT2& vd, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                      D3DVALUE z) {
  recorder_.Clear(count, rects, flags, color, z);
  if (count && !rects) return DDERR_INVALIDPARAMS;
  if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return DDERR_INVALIDPARAMS;
  Surface* zs = target_->AttachedDepth();
  // A depth clear needs an attached depth surface; past this point zs may be null only when the
  // depth flag is not set.
  if ((flags & D3DCLEAR_ZBUFFER) && !zs) return DDERR_INVALIDPARAMS;
  if (target_->Lost() || ((flags & D3DCLEAR_ZBUFFER) && zs->Lost())) return DDERR_SURFACELOST;
  if (HRESULT failure = recorder_.InjectedFailure(TraceKind::Clear)) return failure;
  raster::Rect view{static_cast<int>(vd.dwX), static_cast<int>(vd.dwY), static_cast<int>(vd.dwX + vd.dwWidth),
                    static_cast<int>(vd.dwY + vd.dwHeight)};
  // Both targets are plain values that the fills below capture by copy, because a deferred fill
  // may run after this call has returned and its locals are gone.
  const raster::ColorTarget colorTarget = target_->AsColorTarget();
  const raster::DepthTarget depthTarget = zs ? zs->AsDepthTarget() : raster::DepthTarget();
  for (DWORD i = 0; i < count; ++i) {
    // Intersects the rectangle with the viewport: with a viewport from x = 0 to 640, a rectangle
    // from 600 to 700 is cut to 600..640.
    raster::Rect r{std::max<int>(rects[i].x1, view.left), std::max<int>(rects[i].y1, view.top),
                   std::min<int>(rects[i].x2, view.right), std::min<int>(rects[i].y2, view.bottom)};
    // A rectangle wholly outside the viewport comes out with its edges crossed or equal and must
    // not be queued.
    if (r.left >= r.right || r.top >= r.bottom) continue;
    // Recorded after the draws before it: the rows are filled band by band
    // with the scene that follows, while they are in cache.
    if (flags & D3DCLEAR_TARGET)
      renderer_.DeferRows(r.top, r.bottom, colorTarget.pitch, nullptr, colorTarget.pixels, [=](int top, int bottom) {
        // The renderer supplies the range of rows for each call, while the left and right edges
        // stay those of the clipped rectangle.
        raster::ClearColor(colorTarget, raster::Rect{r.left, top, r.right, bottom}, color);
      });
    if (flags & D3DCLEAR_ZBUFFER)
      renderer_.DeferRows(r.top, r.bottom, depthTarget.pitch, nullptr, depthTarget.data, [=](int top, int bottom) {
        raster::ClearDepth(depthTarget, raster::Rect{r.left, top, r.right, bottom}, z);
      });
  }
  return D3D_OK;
}

}  // namespace dm::ddraw
