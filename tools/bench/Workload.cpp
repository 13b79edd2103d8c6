/*
 * Draws a synthetic scene through DirectDraw and Direct3D 6 with layers that can be switched
 * individually. Create must succeed first: it sets the display mode and builds the flip chain,
 * Z-buffer, device, generated textures, camera matrices and mesh. Each Frame then advances a
 * simulated clock, draws the layers from back to front and flips, after which Shown can copy the
 * visible pixels. Surfaces and textures are recorded in lists as they are made, so the destructor
 * can release them even after a Create that stopped halfway.
 */
#include "tools/bench/Workload.h"

#include <cmath>
#include <cstring>

#include "scenes/SceneCamera.h"

namespace dm::bench {
namespace {

// The address of a static serves as a unique, non-null window handle; no window is created behind
// it.
HWND BenchWindow() {
  static int anchor;
  return reinterpret_cast<HWND>(&anchor);
}

// Copies the first Z format of at least 16 bits without stencil into ctx, which must point to a
// DDPIXELFORMAT, and then stops the enumeration. If nothing matches, ctx keeps its former
// contents.
HRESULT PickZ(DDPIXELFORMAT* f, void* ctx) {
  if ((f->dwFlags & DDPF_ZBUFFER) && f->dwZBufferBitDepth >= 16 && !(f->dwFlags & DDPF_STENCILBUFFER)) {
    std::memcpy(ctx, f, sizeof *f);
    return D3DENUMRET_CANCEL;
  }
  return D3DENUMRET_OK;
}

// A small deterministic generator for texels and positions.
struct Lcg {
  unsigned state;
  // The state wraps modulo 2^32 and the result is 15 bits, 0 to 32767. From state 1 the next state
  // is 2745024, which gives 41. Equal seeds repeat the same sequence, so runs draw the same
  // content.
  unsigned Next() {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
  }
  float Unit() { return static_cast<float>(Next()) / 32767.0f; }
};

// The field order of these vertex structs is fixed by Direct3D and has to match the D3DFVF flags
// passed with them: position, then diffuse colour, then texture coordinates. A changed field needs
// changed flags at the draw call.
struct TlVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float tu, tv;
};
struct TlVertex2 {
  float x, y, z, rhw;
  float tu, tv, tu2, tv2;
};
struct ColorVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  float tu, tv;
};
struct RainVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};

void Stage(IDirect3DDevice3* d, DWORD stage, DWORD cop, DWORD c1, DWORD c2, DWORD aop, DWORD a1, DWORD a2) {
  d->SetTextureStageState(stage, D3DTSS_COLOROP, cop);
  d->SetTextureStageState(stage, D3DTSS_COLORARG1, c1);
  d->SetTextureStageState(stage, D3DTSS_COLORARG2, c2);
  d->SetTextureStageState(stage, D3DTSS_ALPHAOP, aop);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, a1);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, a2);
}

// Indexed by the numeric value of Layer, so the order must follow the enum. The assertion below
// checks only the count, not the order.
constexpr const char* kLayerNames[] = {"background", "clouds", "sprites", "bats", "fire", "rain", "glow"};
static_assert(sizeof kLayerNames / sizeof *kLayerNames == static_cast<int>(Layer::Count));

}  // namespace

const char* LayerName(Layer layer) { return kLayerNames[static_cast<int>(layer)]; }

// An unknown name gives Layer::Count, which callers must test for before using the result as a
// layer.
Layer LayerNamed(const char* name) {
  for (int i = 0; i < static_cast<int>(Layer::Count); ++i)
    if (std::strcmp(name, kLayerNames[i]) == 0) return static_cast<Layer>(i);
  return Layer::Count;
}

// Textures go before the surfaces they came from, and the display mode is restored while dd_ is
// still alive. The remaining objects are released from dependants to parents, with null entries
// skipped.
Workload::~Workload() {
  for (IDirect3DTexture2* t : textures_) t->Release();
  for (IDirectDrawSurface4* s : surfaces_) s->Release();
  if (dd_) dd_->RestoreDisplayMode();
  IUnknown* order[] = {viewport_, device_, z_, back_, primary_, d3d_, dd4_, dd_};
  for (IUnknown* o : order)
    if (o) o->Release();
}

// Creates a 32-bit surface and fills it with a pattern that depends on the seed. The returned
// pointer is borrowed: surfaces_ keeps the reference and the destructor releases it. Returns null
// if creation or locking fails.
IDirectDrawSurface4* Workload::MakeSurface(int w, int h, bool texture, bool alpha, unsigned seed) {
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = w;
  desc.dwHeight = h;
  desc.ddsCaps.dwCaps = texture ? DDSCAPS_TEXTURE : DDSCAPS_OFFSCREENPLAIN;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = DDPF_RGB | (alpha ? DDPF_ALPHAPIXELS : 0);
  desc.ddpfPixelFormat.dwRGBBitCount = 32;
  desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
  desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
  desc.ddpfPixelFormat.dwBBitMask = 0xFF;
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = alpha ? 0xFF000000u : 0;
  IDirectDrawSurface4* s = nullptr;
  if (FAILED(dd4_->CreateSurface(&desc, &s, nullptr))) return nullptr;
  // Recorded before the lock, so a surface that cannot be locked is still released.
  surfaces_.push_back(s);
  DDSURFACEDESC2 lock{};
  lock.dwSize = sizeof lock;
  if (FAILED(s->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return nullptr;
  Lcg rng{seed};
  for (int y = 0; y < h; ++y) {
    // Rows are lPitch bytes apart, which may be more than w * 4, so each row start is computed
    // from the pitch.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lock.lpSurface) + y * lock.lPitch);
    for (int x = 0; x < w; ++x) {
      // Smooth shapes with a little noise, alpha fading towards the edges.
      float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
      float shade = 0.5f + 0.5f * std::sin(fx * 12.0f + seed) * std::cos(fy * 9.0f);
      unsigned n = rng.Next() & 31;
      // shade lies in 0..1 and the noise in 0..31, so red reaches at most 231 and no channel
      // spills into its neighbour when packed.
      unsigned r = static_cast<unsigned>(shade * 200) + n, g = static_cast<unsigned>(shade * 150) + n,
               b = static_cast<unsigned>(shade * 120) + n;
      // Alpha climbs from 0 at the border to full a quarter of the way in. At fx = 0.125 and fy =
      // 0.5, edge is 0.5 and alpha 127.
      float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy)) * 4;
      unsigned a = alpha ? static_cast<unsigned>(std::min(1.0f, edge) * 255) : 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  s->Unlock(nullptr);
  return s;
}

// Copies the primary surface as tightly packed rows of width_ pixels, dropping any pitch padding.
// If the lock fails, the caller's vector is left unchanged.
bool Workload::Shown(std::vector<std::uint32_t>* pixels) {
  DDSURFACEDESC2 lock{};
  lock.dwSize = sizeof lock;
  if (FAILED(primary_->Lock(nullptr, &lock, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return false;
  pixels->clear();
  for (int y = 0; y < height_; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lock.lpSurface) + y * lock.lPitch);
    pixels->insert(pixels->end(), row, row + width_);
  }
  primary_->Unlock(nullptr);
  return true;
}

// Accepts null, so a failed MakeSurface can be passed straight in. The queried interface is a
// reference of its own, kept in textures_ for release.
IDirect3DTexture2* Workload::TextureOf(IDirectDrawSurface4* surface) {
  IDirect3DTexture2* t = nullptr;
  if (!surface || FAILED(surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t)))) return nullptr;
  textures_.push_back(t);
  return t;
}

bool Workload::Create(int width, int height, std::string* error) {
  width_ = width;
  height_ = height;
  // Failing only records the step's name; whatever was created by then stays in the members for
  // the destructor.
  auto fail = [&](const char* what) {
    *error = what;
    return false;
  };
  if (FAILED(DirectDrawCreate(nullptr, &dd_, nullptr))) return fail("DirectDrawCreate");
  if (FAILED(dd_->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4_)))) return fail("IDirectDraw4");
  // Exclusive full-screen mode has to be granted before the display mode is changed and the
  // flipping primary surface is created.
  if (FAILED(dd_->SetCooperativeLevel(BenchWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)))
    return fail("SetCooperativeLevel");
  if (FAILED(dd_->SetDisplayMode(width, height, 32))) return fail("SetDisplayMode (mode not offered)");
  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps =
      DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  if (FAILED(dd4_->CreateSurface(&desc, &primary_, nullptr))) return fail("primary");
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  if (FAILED(primary_->GetAttachedSurface(&caps, &back_))) return fail("back buffer");
  if (FAILED(dd4_->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d_)))) return fail("IDirect3D3");
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  // PickZ writes straight into the descriptor that the next call uses to create the Z-buffer.
  d3d_->EnumZBufferFormats(IID_IDirect3DHALDevice, PickZ, &desc.ddpfPixelFormat);
  if (FAILED(dd4_->CreateSurface(&desc, &z_, nullptr))) return fail("Z-buffer");
  // The Z-buffer must hang on the back buffer before the device is created on it, otherwise the
  // device has no depth buffer.
  if (FAILED(back_->AddAttachedSurface(z_))) return fail("attach Z-buffer");
  if (FAILED(d3d_->CreateDevice(IID_IDirect3DHALDevice, back_, &device_, nullptr))) return fail("device");
  if (FAILED(d3d_->CreateViewport(&viewport_, nullptr))) return fail("viewport");
  // A viewport must belong to the device before its data can be set or it can be made current.
  device_->AddViewport(viewport_);
  D3DVIEWPORT2 vp{};
  vp.dwSize = sizeof vp;
  vp.dwWidth = width;
  vp.dwHeight = height;
  vp.dvClipX = -1;
  vp.dvClipY = 1;
  vp.dvClipWidth = 2;
  vp.dvClipHeight = 2;
  vp.dvMaxZ = 1;
  viewport_->SetViewport2(&vp);
  device_->SetCurrentViewport(viewport_);

  // The background is a plain surface because it is blitted, not textured. The differing seeds
  // give each picture its own pattern and noise.
  background_ = MakeSurface(1024, 768, false, false, 1);
  clouds_ = TextureOf(MakeSurface(512, 512, true, true, 2));
  cloudMask_ = TextureOf(MakeSurface(256, 256, true, true, 3));
  sprite_ = TextureOf(MakeSurface(256, 256, true, true, 4));
  glow_ = TextureOf(MakeSurface(512, 512, true, true, 5));
  fire_ = TextureOf(MakeSurface(64, 64, true, true, 6));
  bat_ = TextureOf(MakeSurface(128, 128, true, true, 7));
  if (!background_ || !clouds_ || !cloudMask_ || !sprite_ || !glow_ || !fire_ || !bat_) return fail("textures");

  // The scene camera.
  using namespace scene_camera;
  float aspect = static_cast<float>(width) / height;
  D3DXMatrixPerspectiveFovLH(&projection_, FieldOfViewY(aspect), aspect, kNear, kFar);
  D3DXVECTOR3 eye(kEye.x, kEye.y, kEye.z), at(kTarget.x, kTarget.y, kTarget.z), up(kUp.x, kUp.y, kUp.z);
  D3DXMatrixLookAtLH(&view_, &eye, &at, &up);

  // A closed 200-triangle band mesh, about one unit across.
  const int segments = 50;
  for (int ring = 0; ring < 3; ++ring)
    for (int s = 0; s < segments; ++s) {
      // The three rings have radii 0.35, 0.5 and 0.35 at heights -0.3, 0 and 0.3, with depth
      // squeezed to 40 percent. That makes 3 x 50 = 150 vertices.
      float a = 6.2831853f * s / segments, r = 0.5f - 0.15f * std::abs(ring - 1);
      D3DVERTEX v{};
      v.x = r * std::cos(a);
      v.y = 0.3f * (ring - 1);
      v.z = r * std::sin(a) * 0.4f;
      v.nx = std::cos(a);
      v.nz = std::sin(a);
      v.tu = static_cast<float>(s) / segments;
      v.tv = ring * 0.5f;
      mesh_.push_back(v);
    }
  for (int ring = 0; ring < 2; ++ring)
    for (int s = 0; s < segments; ++s) {
      // Each step joins two neighbours on one ring to the two on the next. The modulo closes the
      // band: for ring 0 and s = 49, a, b, c and d are 49, 0, 99 and 50. Two bands of 50 steps
      // give 200 triangles and 600 indices.
      WORD a = static_cast<WORD>(ring * segments + s), b = static_cast<WORD>(ring * segments + (s + 1) % segments);
      WORD c = static_cast<WORD>(a + segments), d = static_cast<WORD>(b + segments);
      meshIndices_.insert(meshIndices_.end(), {a, c, b, b, c, d});
    }
  return true;
}

// Corners are in screen pixels and go bottom left, top left, bottom right, top right, the order a
// two-triangle strip needs. Blending, stages and texture must be set beforehand.
void Workload::Quad(float l, float t, float r, float b, D3DCOLOR color) {
  // The vertices always carry a diffuse colour, so the format must say so.
  TlVertex v[4] = {
      {l, b, 0, 1, color, 0, 1}, {l, t, 0, 1, color, 0, 0}, {r, b, 0, 1, color, 1, 1}, {r, t, 0, 1, color, 1, 0}};
  device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, v, 4, D3DDP_WAIT);
}

// Draws and flips one frame; false means a clear, blit, scene or flip call failed. Switching a
// layer off skips just its draw calls or blit, while the render states are still set, so the
// layers after it look the same.
bool Workload::Frame() {
  // U scales a layout made for a width of 1024: at 1920 it is 1.875, so the 512-high clouds cover
  // 960 rows.
  const float W = static_cast<float>(width_), H = static_cast<float>(height_), U = W / 1024.0f;
  // Time moves by a fixed 60 Hz step whatever the real speed, so the nth frame has the same
  // content in every run.
  clock_ += 16.6667;
  D3DRECT all{0, 0, width_, height_};
  // Only depth is cleared, since the background blit covers the whole colour buffer. The blit
  // comes before BeginScene because DirectDraw blits are not allowed inside a scene.
  if (FAILED(viewport_->Clear2(1, &all, D3DCLEAR_ZBUFFER, 0, 1.0f, 0))) return false;
  RECT src{0, 0, 1024, 768}, dst{0, 0, width_, height_};
  if (Drawn(Layer::Background) && FAILED(back_->Blt(&dst, background_, &src, DDBLT_WAIT, nullptr))) return false;
  if (FAILED(device_->BeginScene())) return false;
  IDirect3DDevice3* d = device_;
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  d->SetTransform(D3DTRANSFORMSTATE_VIEW, &view_);
  d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection_);
  d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  for (DWORD s = 0; s < 2; ++s) {
    d->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    d->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    d->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTFP_NONE);
    d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
  }
  d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // Clouds: Masked setup, two textures, scrolling first pair.
  Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
  // Stage 1 passes the cloud colour on unchanged and multiplies the cloud's alpha by the mask's.
  Stage(d, 1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
  d->SetTexture(0, clouds_);
  d->SetTexture(1, cloudMask_);
  // The offset grows by 1 in 50000 ms horizontally and runs ten times slower the other way
  // vertically. Wrapped addressing makes the scroll seamless, while the mask's coordinates stay
  // still.
  float su = static_cast<float>(clock_ * 0.00002), sv = static_cast<float>(clock_ * -0.000002);
  TlVertex2 cloud[4] = {{0, 512 * U, 0, 1, su, sv + 1, 0, 1},
                        {0, 0, 0, 1, su, sv, 0, 0},
                        {W, 512 * U, 0, 1, su + 1, sv + 1, 1, 1},
                        {W, 0, 0, 1, su + 1, sv, 1, 0}};
  if (Drawn(Layer::Clouds)) d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX2, cloud, 4, D3DDP_WAIT);
  // Ends two-texture blending; without it the mask would also be applied to the single-texture
  // layers that follow.
  Stage(d, 1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);

  // A dozen alpha sprites, Textured and Faded, clamped.
  d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  d->SetTexture(0, sprite_);
  for (int i = 0; i < 12 && Drawn(Layer::Sprites); ++i) {
    // Before scaling, sizes run from 40 to 370 and left edges from 60 to 885, so the later sprites
    // are large and overlap.
    float size = (40.0f + 30.0f * i) * U, x = (60.0f + 75.0f * i) * U, y = (300.0f + 20.0f * (i % 5)) * U;
    if (i % 2) {
      Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
      Quad(x, y, x + size, y + size, 0xFFFFFFFFu);
    } else {
      // Colour comes from the texture alone, so the black diffuse does not show; its alpha of 0xC0
      // fades the sprite to about 75 percent.
      Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
      Quad(x, y, x + size, y + size, 0xC0000000u);
    }
  }

  // 200-triangle mesh drawn 20 times (the bats), no depth test.
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
  d->SetTexture(0, bat_);
  for (int i = 0; i < 20 && Drawn(Layer::Bats); ++i) {
    D3DXMATRIX m;
    // The bats spread from x = -6 to 5.4 at depths 4, 7, 10 and 13. Each bobs by one unit around y
    // = 2, with a phase of its own.
    D3DXMatrixTranslation(&m, -6.0f + 0.6f * i, 2.0f + std::sin(i * 1.3f + clock_ * 0.001f), 4.0f + (i % 4) * 3.0f);
    d->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh_.data(), static_cast<DWORD>(mesh_.size()),
                            meshIndices_.data(), static_cast<DWORD>(meshIndices_.size()), D3DDP_WAIT);
  }
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);

  // 700 small additive triangles (the fire), depth tested, no depth writes.
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  Stage(d, 0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  d->SetTexture(0, fire_);
  // The seed follows the clock, so the fire changes from frame to frame yet repeats between runs.
  // The first frame, at 16.6667 ms, uses 42 + 16 = 58.
  Lcg rng{42u + static_cast<unsigned>(clock_)};
  for (int i = 0; i < 700 && Drawn(Layer::Fire); ++i) {
    D3DXMATRIX m;
    D3DXVECTOR3 axis(rng.Unit() - 0.5f, rng.Unit() - 0.5f, rng.Unit() - 0.5f);
    D3DXMatrixRotationAxis(&m, &axis, rng.Unit() * 6.28f);
    // The rotation call fills the whole matrix, so the position is written into the translation
    // row afterwards.
    m._41 = -2.2f + (rng.Unit() - 0.5f) * 1.5f;
    m._42 = -0.2f + rng.Unit() * 1.5f;
    m._43 = 10.0f + (rng.Unit() - 0.5f);
    d->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    // The diffuse value 0x20 dims the texture to about an eighth, so the glow builds up where
    // triangles overlap. The zero alpha has no effect because both blend factors are one.
    ColorVertex tri[3] = {{0.15f, -0.1f, 0, 0x00202020u, 1, 1},
                          {0, 0.2f, 0, 0x00202020u, 0.5f, 0},
                          {-0.15f, -0.1f, 0, 0x00202020u, 0, 1}};
    d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, tri, 3, 0);
  }
  d->SetTexture(0, nullptr);

  // 200 rain streaks: untextured, alpha blended, no depth.
  D3DXVECTOR3 zAxis(0, 0, 1);
  D3DXMatrixRotationAxis(&world, &zAxis, -0.25f);
  d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // A constant seed gives every streak the same start each frame; only the fall below moves it.
  Lcg drops{7u};
  for (int i = 0; i < 200 && Drawn(Layer::Rain); ++i) {
    float x = (drops.Unit() - 0.5f) * 20, y = drops.Unit() * 12 - 2, z = drops.Unit() * 15;
    // All streaks sink by 0 to 10 units and jump back together once per 1000 ms of simulated time.
    y -= static_cast<float>(std::fmod(clock_ * 0.01, 10.0));
    RainVertex v[6] = {{x, y, z, 0x40404040u},         {x + 0.02f, y, z, 0x40404040u},     {x, y + 1, z, 0x40404040u},
                       {x + 0.02f, y, z, 0x40404040u}, {x + 0.02f, y + 1, z, 0x40404040u}, {x, y + 1, z, 0x40404040u}};
    d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, v, 6, D3DDP_WAIT);
  }
  // Render states outlast the frame, and the start of Frame does not set these three, so they are
  // put back here for the layers of the next one.
  d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);

  // Full-screen additive glow.
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  Stage(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
  d->SetTexture(0, glow_);
  if (Drawn(Layer::Glow)) Quad(0, 0, W, H, 0xFFFFFFFFu);
  d->SetTexture(0, nullptr);

  if (FAILED(device_->EndScene())) return false;
  // The flip makes the finished back buffer visible, and the primary surface then holds the
  // picture that Shown reads.
  return SUCCEEDED(primary_->Flip(nullptr, DDFLIP_WAIT));
}

}  // namespace dm::bench
