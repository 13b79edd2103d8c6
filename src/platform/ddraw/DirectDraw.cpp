// DirectDrawCreate and the DirectDraw object (IDirectDraw and IDirectDraw4 on
// one object), with IDirect3D3 reached through QueryInterface.
// Emulates: cooperative levels (one exclusive owner per process), display
//   modes from a fixed table in 16 and 32 bits (no real mode switch: the
//   backend scales the frames), mode enumeration, surface creation for the
//   primary chain, Z-buffers, plain surfaces and textures.
// Leaves out: clippers, palettes, GDI surfaces, vertical-blank waits, video
//   memory accounting (memory never runs out short of the process's own).
#include <algorithm>
#include <cstring>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/DirectDrawRenderer.h"
#include "platform/ddraw/DisplayModes.h"
#include "platform/ddraw/Surface.h"

namespace dm::ddraw {
namespace {

// Surfaces larger than this are refused: no picture of the program comes close.
constexpr DWORD kMaxSurfaceSide = 16384;

class DirectDrawObject final : public IDirectDraw, public IDirectDraw4, public RefCounted {
 public:
  // The reference is borrowed: it stays valid only while this object or one of its surfaces still
  // holds the renderer.
  raster::Renderer& Renderer() const { return *renderer_; }

  // The process-wide owner pointer is cleared here. Otherwise it would point at a destroyed
  // object, and every later request for exclusive mode would be refused.
  ~DirectDrawObject() override {
    DisplayState& d = Display();
    if (d.exclusiveOwner == this) d.exclusiveOwner = nullptr;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // Both interfaces derive from IUnknown, so the object has two such bases. Answering IUnknown
    // through the IDirectDraw side each time gives callers one stable pointer to compare for
    // identity.
    if (riid == IID_IUnknown || riid == IID_IDirectDraw) {
      *object = static_cast<IDirectDraw*>(this);
    } else if (riid == IID_IDirectDraw4) {
      *object = static_cast<IDirectDraw4*>(this);
    } else if (riid == IID_IDirect3D3) {
      *object = CreateDirect3D(static_cast<IDirectDraw4*>(this));
      // Returns before the AddRef below, because the reference handed out belongs to the new
      // Direct3D object, which keeps this one referenced itself.
      return *object ? S_OK : DDERR_OUTOFMEMORY;
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // Takes or gives up exclusive ownership of the display. All checks come before the first change,
  // so a refused call leaves the earlier level in force. Flags of 0, or DDSCL_EXCLUSIVE without
  // DDSCL_FULLSCREEN, are refused.
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    DisplayState& d = Display();
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    bool normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and full screen go together; normal excludes both.
    if (exclusive != fullScreen || (normal && exclusive) || (!normal && !exclusive)) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_INVALIDPARAMS;
    // The present owner may ask again; only a different object is turned away.
    if (exclusive && d.exclusiveOwner && d.exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    if (exclusive) {
      d.exclusiveOwner = this;
    } else if (d.exclusiveOwner == this) {
      // Going back to the normal level frees the display, but only if this object held it.
      d.exclusiveOwner = nullptr;
    }
    levelSet_ = true;
    window_ = window;
    return DD_OK;
  }

  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
    return SetDisplayMode(width, height, bpp, 0, 0);
  }

  // The refresh rate and the flags are accepted and ignored. Exclusive access is not required, but
  // another object holding it blocks the change.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) override {
    if (!levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
    DisplayState& d = Display();
    if (d.exclusiveOwner && d.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
    // Width and height are compared as DWORDs first, so the casts to int cannot turn a huge value
    // into a negative one.
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        !IsOffered(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)))
      return DDERR_INVALIDMODE;
    ChangeMode({static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)});
    // Set even when the requested mode equals the current one; RestoreDisplayMode acts only for an
    // object that has this mark.
    modeChanged_ = true;
    return DD_OK;
  }

  // Succeeds without effect for an object that set no mode, so it cannot undo a mode set by
  // another one.
  HRESULT RestoreDisplayMode() override {
    if (modeChanged_) ChangeMode(Display().desktop);
    modeChanged_ = false;
    return DD_OK;
  }

  HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    // Picks up a resized host window before reporting, as long as the display is idle at its
    // desktop mode.
    FollowDesktop();
    FillModeDesc(Display().current, desc);
    return DD_OK;
  }

  // Lists the common modes, narrowed by the filter's width and height, each of which counts only
  // if its flag is set. Other filter fields are not looked at, so 800 x 600 yields both a 16-bit
  // and a 32-bit mode.
  HRESULT EnumDisplayModes(DWORD, LPDDSURFACEDESC2 filter, LPVOID context, LPDDENUMMODESCALLBACK2 callback) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    // A copy, because the requested size may be appended and the shared table must stay as it is.
    std::vector<DisplayMode> modes = OfferedModes();
    // Asked for one size, the list holds it whenever it can be set.
    const DWORD both = DDSD_WIDTH | DDSD_HEIGHT;
    if (filter && (filter->dwFlags & both) == both && filter->dwWidth <= kMaxSurfaceSide &&
        filter->dwHeight <= kMaxSurfaceSide) {
      const int w = static_cast<int>(filter->dwWidth), h = static_cast<int>(filter->dwHeight);
      // A filter of 1000 x 700 is in range but not in the table, so two entries are added, one per
      // depth. For 640 x 480 both entries already exist and nothing is added.
      for (int bpp : {16, 32})
        if (IsOffered(w, h, bpp) && std::none_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
              return m.width == w && m.height == h && m.bitsPerPixel == bpp;
            }))
          modes.push_back({w, h, bpp});
    }
    for (const DisplayMode& m : modes) {
      if (filter && (filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != static_cast<DWORD>(m.width)) continue;
      if (filter && (filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != static_cast<DWORD>(m.height)) continue;
      DDSURFACEDESC2 desc;
      FillModeDesc(m, &desc);
      // A callback that cancels ends the listing early, and the call still succeeds.
      if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
  }

  // Sorts the request into primary, Z-buffer or colour surface, in that order. The output is null
  // on every failure after the first check; on success the caller owns the new surface's first
  // reference.
  HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE4* out, IUnknown* outer) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2) || outer) return DDERR_INVALIDPARAMS;
    if (!levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
    DDSCAPS2 caps{};
    if (desc->dwFlags & DDSD_CAPS) caps = desc->ddsCaps;
    // A request that names no kind of surface becomes a plain off-screen one.
    if (!(caps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER | DDSCAPS_OFFSCREENPLAIN)))
      caps.dwCaps |= DDSCAPS_OFFSCREENPLAIN;
    // Handled before the size checks, since a primary takes its size from the mode and must not be
    // given one.
    if (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) return CreatePrimary(desc, caps, out);

    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide ||
        desc->dwHeight > kMaxSurfaceSide)
      return DDERR_INVALIDPARAMS;
    int w = static_cast<int>(desc->dwWidth), h = static_cast<int>(desc->dwHeight);

    if (caps.dwCaps & DDSCAPS_ZBUFFER) {
      DDPIXELFORMAT f{};
      if (desc->dwFlags & DDSD_PIXELFORMAT) {
        f = desc->ddpfPixelFormat;
      } else if (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) {
        // The older way: only a depth in bits (held in the mipmap-count slot).
        f.dwSize = sizeof f;
        f.dwFlags = DDPF_ZBUFFER;
        // A depth of 24 gets this far but fails the check below, which takes only 16 and 32 on
        // this path.
        f.dwZBufferBitDepth = desc->dwMipMapCount;
        f.dwZBitMask = desc->dwMipMapCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
      }
      bool stencil = (f.dwFlags & DDPF_STENCILBUFFER) != 0;
      // The bit depth includes the stencil bits: 24-bit Z with 8-bit stencil arrives as 32 with a
      // stencil depth of 8. With neither a format nor a depth given, the flags are still 0 and the
      // request fails here.
      bool ok = (f.dwFlags & DDPF_ZBUFFER) &&
                ((f.dwZBufferBitDepth == 16 && !stencil) || (f.dwZBufferBitDepth == 32 && !stencil) ||
                 (f.dwZBufferBitDepth == 32 && stencil && f.dwStencilBitDepth == 8));
      if (!ok) return DDERR_INVALIDPIXELFORMAT;
      *out = new Surface(SurfaceKind::ZBuffer, w, h, f, caps, renderer_);
      return DD_OK;
    }

    // Without a format of its own, a colour surface takes that of the current display mode.
    DDPIXELFORMAT f = ModePixelFormat(Display().current.bitsPerPixel);
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
      raster::PixelFormat check;
      if (!ToRasterFormat(desc->ddpfPixelFormat, &check)) return DDERR_INVALIDPIXELFORMAT;
      f = desc->ddpfPixelFormat;
      // The caller's size field was not checked, so the stored copy gets the right one.
      f.dwSize = sizeof f;
    }
    bool texture = (caps.dwCaps & DDSCAPS_TEXTURE) != 0;
    *out = new Surface(texture ? SurfaceKind::Texture : SurfaceKind::Plain, w, h, f, caps, renderer_);
    return DD_OK;
  }

 private:
  // Makes the screen surface and, for a flipping chain, its back buffer, both in the size and
  // format of the current mode. Equal sizes matter because Flip simply swaps their memory.
  HRESULT CreatePrimary(LPDDSURFACEDESC2 desc, DDSCAPS2 caps, LPDIRECTDRAWSURFACE4* out) {
    DisplayState& d = Display();
    if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    // One primary may exist in the process, whichever object made it.
    if (d.primaryExists) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bool chain = (caps.dwCaps & DDSCAPS_FLIP) != 0;
    if (chain) {
      if (d.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
      if (!(caps.dwCaps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;
      // One back buffer: front and back are all the program flips between.
      if (desc->dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
    }
    const DisplayMode& m = d.current;
    DDPIXELFORMAT f = ModePixelFormat(m.bitsPerPixel);
    DDSCAPS2 frontCaps = caps;
    frontCaps.dwCaps |= DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE | DDSCAPS_LOCALVIDMEM;
    Surface* primary = new Surface(SurfaceKind::Primary, m.width, m.height, f, frontCaps, renderer_);
    // Remembers which mode change this surface belongs to. Restore compares it with the display's
    // serial and refuses a primary from an earlier mode, even if the size is the same again.
    primary->SetModeSerial(d.serial);
    if (chain) {
      DDSCAPS2 backCaps = caps;
      // The back buffer keeps the caller's other caps but loses those that mark the screen, so a
      // search by caps can tell the two apart.
      backCaps.dwCaps &= ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE);
      backCaps.dwCaps |= DDSCAPS_BACKBUFFER | DDSCAPS_LOCALVIDMEM;
      Surface* back = new Surface(SurfaceKind::BackBuffer, m.width, m.height, f, backCaps, renderer_);
      primary->SetBackBuffer(back);
    }
    // The destructor of the primary clears this again.
    d.primaryExists = true;
    *out = primary;
    return DD_OK;
  }

  // Setting the mode already in force returns early: surfaces keep their contents and the serial
  // stays the same.
  static void ChangeMode(const DisplayMode& mode) {
    DisplayState& d = Display();
    if (mode.width == d.current.width && mode.height == d.current.height && mode.bitsPerPixel == d.current.bitsPerPixel)
      return;
    d.current = mode;
    ++d.serial;
    // Every surface of the old mode loses its memory.
    LoseAllSurfaces();
  }

  static void FillModeDesc(const DisplayMode& m, LPDDSURFACEDESC2 desc) {
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->dwWidth = static_cast<DWORD>(m.width);
    desc->dwHeight = static_cast<DWORD>(m.height);
    // Bytes per row without padding: 1366 pixels at 16 bits give 1366 * 2 = 2732.
    desc->lPitch = m.width * (m.bitsPerPixel / 8);
    // A fixed figure, not read from the screen.
    desc->dwRefreshRate = 60;
    desc->ddpfPixelFormat = ModePixelFormat(m.bitsPerPixel);
  }

  bool levelSet_ = false;
  bool modeChanged_ = false;
  HWND window_ = nullptr;
  std::shared_ptr<raster::Renderer> renderer_ = MakeRenderer();
};

}  // namespace

// The cast yields null for another implementation of the interface. The result is borrowed, so the
// caller must not delete it.
raster::Renderer* RendererOf(IDirectDraw* directDraw) {
  auto* object = directDraw ? dynamic_cast<DirectDrawObject*>(directDraw) : nullptr;
  return object ? &object->Renderer() : nullptr;
}

raster::Renderer* RendererOf(IDirectDraw4* directDraw) {
  auto* object = directDraw ? dynamic_cast<DirectDrawObject*>(directDraw) : nullptr;
  return object ? &object->Renderer() : nullptr;
}

}  // namespace dm::ddraw

// Hands out the object through its IDirectDraw side; the newer interfaces are reached from there
// by QueryInterface. Choosing a driver and aggregation are both refused.
HRESULT DirectDrawCreate(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  if (driver || outer) return DDERR_INVALIDPARAMS;
  *directDraw = new dm::ddraw::DirectDrawObject();
  return DD_OK;
}
