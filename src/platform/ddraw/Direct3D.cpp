// IDirect3D3: device and viewport creation, Z-buffer format enumeration.
// Emulates: one device type (the HAL and RGB ids both give the software
//   device), CreateDevice on a 3D-capable X8R8G8B8 or R5G6B5 surface,
//   CreateViewport, EnumZBufferFormats.
// Leaves out: device enumeration, lights, materials, vertex buffers.
#include "platform/ddraw/Direct3D.h"

#include <cstring>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/Device.h"
#include "platform/ddraw/DirectDrawRenderer.h"
#include "platform/ddraw/DisplayModes.h"
#include "platform/ddraw/Surface.h"
#include "platform/ddraw/Viewport.h"
#include "platform/raster/PixelFormat.h"

namespace dm::ddraw {
namespace {

// Describes one Z-buffer layout. The bit depth covers the whole pixel, stencil included: 32 bits
// with mask 0xFFFFFF00 and 8 stencil bits leave 24 bits for depth. The stencil flag follows from
// stencilBits being non-zero.
DDPIXELFORMAT ZFormat(DWORD bits, DWORD zMask, DWORD stencilBits, DWORD stencilMask) {
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  f.dwSize = sizeof f;
  f.dwFlags = DDPF_ZBUFFER | (stencilBits ? DDPF_STENCILBUFFER : 0);
  f.dwZBufferBitDepth = bits;
  f.dwStencilBitDepth = stencilBits;
  f.dwZBitMask = zMask;
  f.dwStencilBitMask = stencilMask;
  return f;
}

bool IsKnownDevice(REFCLSID id) { return id == IID_IDirect3DHALDevice || id == IID_IDirect3DRGBDevice; }

// Keeps its DirectDraw object referenced from constructor to destructor, so the renderer that
// CreateDevice fetches from it is still there for as long as this object lives.
class Direct3D final : public IDirect3D3, public RefCounted {
 public:
  explicit Direct3D(IDirectDraw4* directDraw) : directDraw_(directDraw) { directDraw_->AddRef(); }
  ~Direct3D() override { directDraw_->Release(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3D3) {
      *object = static_cast<IDirect3D3*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // Tests run from arguments through capability, format and owner to lost memory, and the first
  // failure picks the error code. Once device itself is known to be non-null, *device is null on
  // every failure.
  HRESULT CreateDevice(REFCLSID deviceType, LPDIRECTDRAWSURFACE4 target, LPDIRECT3DDEVICE3* device,
                       LPUNKNOWN outer) override {
    if (!device) return DDERR_INVALIDPARAMS;
    *device = nullptr;
    if (outer || !IsKnownDevice(deviceType)) return DDERR_INVALIDPARAMS;
    Surface* surface = Surface::From(target);
    if (!surface) return DDERR_INVALIDPARAMS;
    // A surface keeps the caps its creator passed in, so a Z-buffer may carry the 3D-device bit
    // too; its kind has to be tested separately.
    if (!(surface->Caps() & DDSCAPS_3DDEVICE) || surface->Kind() == SurfaceKind::ZBuffer) return DDERR_INVALIDCAPS;
    raster::PixelFormat f;
    if (!ToRasterFormatChecked(surface->Format(), &f)) return DDERR_INVALIDPIXELFORMAT;
    // RendererOf gives null for a foreign DirectDraw object. The address of a surface's renderer
    // can't equal null, so the comparison below also keeps *renderer from dereferencing a null
    // pointer.
    raster::Renderer* renderer = RendererOf(directDraw_);
    if (&surface->Renderer() != renderer) return DDERR_DEVICEDOESNTOWNSURFACE;  // another DirectDraw object's
    if (surface->Lost()) return DDERR_SURFACELOST;
    *device = new Device(this, surface, *renderer);
    return D3D_OK;
  }

  HRESULT CreateViewport(LPDIRECT3DVIEWPORT3* viewport, LPUNKNOWN outer) override {
    if (!viewport) return DDERR_INVALIDPARAMS;
    *viewport = nullptr;
    if (outer) return DDERR_INVALIDPARAMS;
    *viewport = new Viewport();
    return D3D_OK;
  }

  HRESULT EnumZBufferFormats(REFCLSID deviceType, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override {
    if (!callback || !IsKnownDevice(deviceType)) return DDERR_INVALIDPARAMS;
    int count = 0;
    const DDPIXELFORMAT* formats = ZBufferFormats(&count);
    for (int i = 0; i < count; ++i) {
      // The callback gets a copy, so whatever it writes there can't reach the table shared by
      // later calls. Cancelling ends the loop early but still counts as success.
      DDPIXELFORMAT copy = formats[i];
      if (callback(&copy, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
  }

 private:
  // Render targets: the two display-mode layouts only.
  static bool ToRasterFormatChecked(const DDPIXELFORMAT& format, raster::PixelFormat* out) {
    if (!ToRasterFormat(format, out)) return false;
    // The masks are compared as well as the size, because Surface::AsColorTarget picks the target
    // layout from the bytes per pixel alone; another channel order let through here would be drawn
    // with its colours in the wrong places. An alpha mask is ignored for 32-bit targets but rules
    // out 16-bit ones.
    raster::PixelFormat x = raster::X8R8G8B8Format(), r = raster::R5G6B5Format();
    bool isX8 = out->bytes == 4 && out->red == x.red && out->green == x.green && out->blue == x.blue;
    bool is565 = out->bytes == 2 && out->red == r.red && out->green == r.green && out->blue == r.blue && !out->alpha;
    return isX8 || is565;
  }

  IDirectDraw4* directDraw_;
};

}  // namespace

// The object comes with its creation reference, which belongs to the caller.
IDirect3D3* CreateDirect3D(IDirectDraw4* directDraw) { return new Direct3D(directDraw); }

// The table is built on the first call and lasts for the rest of the process, so callers may keep
// the pointer and must not free it.
const DDPIXELFORMAT* ZBufferFormats(int* count) {
  static const DDPIXELFORMAT formats[] = {
      ZFormat(16, 0x0000FFFFu, 0, 0),
      ZFormat(32, 0xFFFFFF00u, 8, 0x000000FFu),
      ZFormat(32, 0xFFFFFFFFu, 0, 0),
  };
  *count = static_cast<int>(sizeof formats / sizeof formats[0]);
  return formats;
}

// Each entry gives bytes per pixel, then the red, green, blue and alpha masks. An alpha mask of 0
// leaves DDPF_ALPHAPIXELS unset, which is what tells R5G5B5 from A1R5G5B5, whose colour masks are
// the same. The table is static, as in ZBufferFormats.
const DDPIXELFORMAT* TextureFormats(int* count) {
  // 16-bit layouts first, as display drivers list them; every layout the
  // sampler reads (any channel-mask RGB layout of 2, 3 or 4 bytes).
  static const DDPIXELFORMAT formats[] = {
      FromRasterFormat({2, 0xF800u, 0x07E0u, 0x001Fu, 0}),                        // R5G6B5
      FromRasterFormat({2, 0x7C00u, 0x03E0u, 0x001Fu, 0}),                        // R5G5B5
      FromRasterFormat({2, 0x7C00u, 0x03E0u, 0x001Fu, 0x8000u}),                  // A1R5G5B5
      FromRasterFormat({2, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u}),                  // A4R4G4B4
      FromRasterFormat({2, 0x001Fu, 0x07E0u, 0xF800u, 0}),                        // B5G6R5
      FromRasterFormat({3, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0}),                  // R8G8B8
      FromRasterFormat({3, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0}),                  // B8G8R8
      FromRasterFormat({4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0}),            // X8R8G8B8
      FromRasterFormat({4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}),  // A8R8G8B8
      FromRasterFormat({4, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0}),            // X8B8G8R8
      FromRasterFormat({4, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u}),  // A8B8G8R8
  };
  *count = static_cast<int>(sizeof formats / sizeof formats[0]);
  return formats;
}

}  // namespace dm::ddraw
