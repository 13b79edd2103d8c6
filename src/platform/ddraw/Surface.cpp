/*
 * Keeps each surface's pixels or depth values in a byte buffer and fills, copies, flips and shows
 * them. Drawing may still be queued in the surface's renderer, so code that touches the buffer
 * directly settles it first, while a blit between off-screen surfaces of one renderer is queued
 * itself. The version counter goes up where the buffer may change, and a dirty mark makes the
 * texel copy for sampling be rebuilt. A registry of live surfaces lets a mode change mark them all
 * lost.
 */
#include "platform/ddraw/Surface.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/ddraw/DeviceRecorder.h"
#include "platform/ddraw/DisplayModes.h"
#include "platform/display/Backend.h"
#include "platform/display/FpsOverlay.h"
#include "platform/raster/Renderer.h"

namespace dm::ddraw {
namespace {

// Holds plain pointers without references: the constructor adds a surface and the destructor
// removes it, so an entry never outlives its object.
std::set<Surface*>& Registry() {
  static std::set<Surface*> surfaces;
  return surfaces;
}

raster::DepthFormat DepthFormatOf(const DDPIXELFORMAT& f) {
  if (!(f.dwFlags & DDPF_ZBUFFER)) return raster::DepthFormat::None;
  if (f.dwZBufferBitDepth == 16) return raster::DepthFormat::Z16;
  // The depth of 32 counts stencil bits too, so the stencil flag alone separates Z24S8 from Z32.
  if (f.dwZBufferBitDepth == 32) {
    return (f.dwFlags & DDPF_STENCILBUFFER) ? raster::DepthFormat::Z24S8 : raster::DepthFormat::Z32;
  }
  return raster::DepthFormat::None;
}

// Validates a rectangle against a surface; null means the whole surface.
bool ResolveRect(const RECT* in, int width, int height, raster::Rect* out) {
  if (!in) {
    *out = {0, 0, width, height};
    return true;
  }
  // Nothing is clipped: an empty rectangle or one reaching outside is refused. On a 640 x 480
  // surface a right edge of 640 is accepted and 641 is not.
  if (in->left < 0 || in->top < 0 || in->right > width || in->bottom > height || in->left >= in->right ||
      in->top >= in->bottom)
    return false;
  *out = {in->left, in->top, in->right, in->bottom};
  return true;
}

}  // namespace

Surface::Surface(SurfaceKind kind, int width, int height, const DDPIXELFORMAT& format, const DDSCAPS2& caps,
                 std::shared_ptr<raster::Renderer> renderer)
    : kind_(kind), width_(width), height_(height), format_(format), caps_(caps), renderer_(std::move(renderer)) {
  if (kind == SurfaceKind::ZBuffer) {
    bytesPerPixel_ = format.dwZBufferBitDepth == 16 ? 2 : 4;
  } else {
    // A format the renderer cannot describe still gets a buffer, at 4 bytes per pixel, but the
    // cleared flag makes blits, loads and sampling refuse it.
    colorFormatValid_ = ToRasterFormat(format, &rasterFormat_);
    bytesPerPixel_ = colorFormatValid_ ? rasterFormat_.bytes : 4;
  }
  // Rows start on 4-byte boundaries, as display memory would have them.
  pitch_ = (width * bytesPerPixel_ + 3) & ~3;
  // A row of 5 pixels at 2 bytes holds 10 bytes and is rounded up to a pitch of 12. The buffer
  // starts zeroed.
  memory_.assign(static_cast<std::size_t>(pitch_) * height, 0);
  Registry().insert(this);
}

Surface::~Surface() {
  // Queued work may still point into this buffer, so it must finish before the memory is freed.
  SettleDrawing();
  Registry().erase(this);
  if (backBuffer_) {
    // The program may hold its own reference to the back buffer, which then lives on; its link to
    // this surface must not dangle.
    backBuffer_->frontOf_ = nullptr;
    backBuffer_->Release();
  }
  for (Surface* s : attached_) s->Release();
  // Allows CreateSurface to make a new primary.
  if (kind_ == SurfaceKind::Primary) Display().primaryExists = false;
}

Surface* Surface::From(IDirectDrawSurface4* s) { return s ? dynamic_cast<Surface*>(s) : nullptr; }
Surface* Surface::From(IDirect3DTexture2* t) { return t ? dynamic_cast<Surface*>(t) : nullptr; }

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
  if (!object) return DDERR_INVALIDPARAMS;
  *object = nullptr;
  // IUnknown is answered with the same pointer as IDirectDrawSurface4, so identity comparisons
  // hold. The texture interface is given only to surfaces created with the texture cap.
  if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface4) {
    *object = static_cast<IDirectDrawSurface4*>(this);
  } else if (riid == IID_IDirect3DTexture2 && (caps_.dwCaps & DDSCAPS_TEXTURE)) {
    *object = static_cast<IDirect3DTexture2*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The link back to the primary takes no reference; two surfaces referencing each other would never
// be freed.
void Surface::SetBackBuffer(Surface* back) {
  backBuffer_ = back;  // the reference from creation passes to the primary
  back->frontOf_ = this;
}

Surface* Surface::AttachedDepth() const {
  for (Surface* s : attached_)
    if (s->kind_ == SurfaceKind::ZBuffer) return s;
  return nullptr;
}

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE4 surface) {
  Surface* other = From(surface);
  if (!other || other == this) return DDERR_INVALIDPARAMS;
  if (std::find(attached_.begin(), attached_.end(), other) != attached_.end()) return DDERR_SURFACEALREADYATTACHED;
  // Only a Z-buffer of the same size attaches to a colour surface.
  if (other->kind_ != SurfaceKind::ZBuffer || kind_ == SurfaceKind::ZBuffer || other->width_ != width_ ||
      other->height_ != height_)
    return DDERR_CANNOTATTACHSURFACE;
  if (AttachedDepth()) return DDERR_CANNOTATTACHSURFACE;
  // The device drawing into this surface writes the Z-buffer with its renderer.
  if (other->renderer_ != renderer_) return DDERR_CANNOTATTACHSURFACE;
  // This reference is held until DeleteAttachedSurface or the destructor releases it.
  other->AddRef();
  attached_.push_back(other);
  return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE4 surface) {
  if (flags) return DDERR_INVALIDPARAMS;
  Surface* other = From(surface);
  // A null or foreign pointer becomes null, which is never in the list, so it ends as not
  // attached. The back buffer is not in this list either and cannot be detached.
  auto it = std::find(attached_.begin(), attached_.end(), other);
  if (it == attached_.end()) return DDERR_SURFACENOTATTACHED;
  attached_.erase(it);
  other->Release();
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE4* surface) {
  if (!caps || !surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  std::vector<Surface*> candidates;
  if (backBuffer_) candidates.push_back(backBuffer_);
  candidates.insert(candidates.end(), attached_.begin(), attached_.end());
  for (Surface* s : candidates) {
    // Every requested cap must be present, and extra ones do no harm. The back buffer is tried
    // first, so an empty request finds it when there is one. The caller receives a reference of
    // its own.
    if ((s->caps_.dwCaps & caps->dwCaps) == caps->dwCaps) {
      s->AddRef();
      *surface = s;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  *caps = caps_;
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
  if (!format) return DDERR_INVALIDPARAMS;
  *format = format_;
  return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  std::memset(desc, 0, sizeof *desc);
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(width_);
  desc->dwHeight = static_cast<DWORD>(height_);
  desc->lPitch = pitch_;
  desc->ddpfPixelFormat = format_;
  desc->ddsCaps = caps_;
  if (kind_ == SurfaceKind::Primary) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = backBuffer_ ? 1 : 0;
  }
  return DD_OK;
}

HRESULT Surface::IsLost() { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
  // A back buffer is restored together with its primary, below.
  if (kind_ == SurfaceKind::BackBuffer) return DDERR_IMPLICITLYCREATED;
  if (!lost_) return DD_OK;
  // After a mode change the primary has the wrong size or format, so it must be created anew
  // rather than restored.
  if (kind_ == SurfaceKind::Primary && modeSerial_ != Display().serial) return DDERR_WRONGMODE;
  SettleDrawing();
  // Restored memory holds nothing of what was there: the owner refills it.
  lost_ = false;
  std::fill(memory_.begin(), memory_.end(), 0);
  samplingDirty_ = true;
  ++version_;
  if (backBuffer_) {
    backBuffer_->lost_ = false;
    std::fill(backBuffer_->memory_.begin(), backBuffer_->memory_.end(), 0);
    ++backBuffer_->version_;
  }
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD, HANDLE) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  if (lost_) return DDERR_SURFACELOST;
  if (locked_) return DDERR_SURFACEBUSY;
  // The caller gets a raw pointer, so queued draws must have written their pixels, and queued
  // reads must have seen the old ones, before it is used.
  SettleDrawing();
  raster::Rect r;
  if (!ResolveRect(rect, width_, height_, &r)) return DDERR_INVALIDRECT;
  // This clears the whole description, so the pointer and its flag can be filled in only
  // afterwards.
  HRESULT hr = GetSurfaceDesc(desc);
  if (FAILED(hr)) return hr;
  desc->dwFlags |= DDSD_LPSURFACE;
  // With a pitch of 1280 and 2 bytes per pixel, a rectangle at left 10, top 2 starts at 2 * 1280 +
  // 10 * 2 = 2580.
  desc->lpSurface =
      memory_.data() + static_cast<std::size_t>(r.top) * pitch_ + static_cast<std::size_t>(r.left) * bytesPerPixel_;
  locked_ = true;
  ++version_;
  return DD_OK;
}

HRESULT Surface::Unlock(LPRECT) {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  samplingDirty_ = true;
  // Raised again after Lock, since the caller may have written at any time in between.
  ++version_;
  return DD_OK;
}

// Goes through the checks as one chain, in which the first match decides the result. Failures do
// not return early but run on to the recorder, so a trace shows refused blits as well.
HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE4 source, LPRECT sourceRect, DWORD flags, LPDDBLTFX effects) {
  Surface* src = From(source);
  // Another renderer's drawing into the source is done first; this one's
  // own pending work is ordered by the renderer (DeferRows).
  if (src && src->renderer_ != renderer_) src->SettleDrawing();
  HRESULT hr = DD_OK;
  raster::Rect dr, sr;
  if (lost_ || (src && src->lost_)) {
    hr = DDERR_SURFACELOST;
  } else if (locked_ || (src && src->locked_)) {
    hr = DDERR_SURFACEBUSY;
  } else if (!ResolveRect(destRect, width_, height_, &dr)) {
    hr = DDERR_INVALIDRECT;
  } else if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
    bool depth = (flags & DDBLT_DEPTHFILL) != 0;
    // A depth fill needs a Z-buffer and a colour fill needs anything else; the comparison refuses
    // both mismatches.
    if (!effects || effects->dwSize != sizeof(DDBLTFX) || depth != (kind_ == SurfaceKind::ZBuffer) ||
        (!depth && !colorFormatValid_)) {
      hr = DDERR_INVALIDPARAMS;
    } else {
      // The fill writes at once, so drawing queued earlier must land first or it would cover the
      // fill.
      SettleDrawing();
      raster::SurfaceView view = AsView();
      // A Z-buffer has no colour format, so the size of its values is supplied here for the fill.
      view.format.bytes = bytesPerPixel_;
      raster::FillRect(view, dr, depth ? effects->dwFillDepth : effects->dwFillColor);
    }
  } else if (!src) {
    hr = DDERR_INVALIDPARAMS;
  } else if (flags & ~(DDBLT_WAIT | DDBLT_DONOTWAIT | DDBLT_ASYNC)) {
    hr = DDERR_UNSUPPORTED;  // colour keys, raster operations, blit effects
  } else if (!colorFormatValid_ || !src->colorFormatValid_) {
    hr = DDERR_INVALIDPIXELFORMAT;
  } else if (!ResolveRect(sourceRect, src->width_, src->height_, &sr)) {
    hr = DDERR_INVALIDRECT;
  } else if (src == this) {
    // Source and destination share memory: copy the source out first.
    SettleDrawing();
    // Without the copy, pixels already written could be read again as source where the rectangles
    // overlap.
    std::vector<std::uint8_t> copy = memory_;
    raster::SurfaceView from = AsView();
    from.pixels = copy.data();
    raster::StretchBlit(from, sr, AsView(), dr, renderer_.get());
  } else if (kind_ == SurfaceKind::Primary || src->renderer_ != renderer_) {
    // Shown at once, or read from memory another renderer may change.
    SettleDrawing();
    raster::StretchBlit(src->ReadView(), sr, AsView(), dr, renderer_.get());
  } else {
    // Written with the scene that follows, band by band (a background under
    // the draws), or by whatever reads or changes the surfaces first.
    raster::DeferStretchBlit(src->ReadView(), sr, AsView(), dr, *renderer_, src->stretchMemo_, src->version_);
  }
  // The texel copy used for sampling is now out of date; SamplingTexture rebuilds it when next
  // asked.
  if (SUCCEEDED(hr)) samplingDirty_ = true;
  DeviceRecorder().Blt(hr, flags, this, {dr.left, dr.top, dr.right, dr.bottom}, src,
                       {sr.left, sr.top, sr.right, sr.bottom});
  // The primary surface is the screen: what is drawn onto it shows at once.
  if (SUCCEEDED(hr) && kind_ == SurfaceKind::Primary) Show(false);
  return hr;
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE4 target, DWORD) {
  if (kind_ != SurfaceKind::Primary || !backBuffer_) return DDERR_NOTFLIPPABLE;
  // A null target means the one back buffer.
  if (target && From(target) != backBuffer_) return DDERR_INVALIDPARAMS;
  if (lost_ || backBuffer_->lost_) return DDERR_SURFACELOST;
  if (locked_ || backBuffer_->locked_) return DDERR_SURFACEBUSY;
  // The back buffer's pending draws must be complete before it is shown. Both surfaces were made
  // with the same renderer, so one flush covers them.
  SettleDrawing();
  // Only the buffers change places, not the objects: the program's pointers keep their roles, and
  // the back buffer now holds the previous frame.
  std::swap(memory_, backBuffer_->memory_);
  ++version_;
  ++backBuffer_->version_;
  DeviceRecorder().Flip();
  Show(true);
  return DD_OK;
}

void Surface::Show(bool flipped) {
  display::FrameView frame;
  frame.pixels = memory_.data();
  frame.width = width_;
  frame.height = height_;
  frame.pitchBytes = pitch_;
  frame.layout = bytesPerPixel_ == 2 ? display::PixelLayout::R5G6B5 : display::PixelLayout::X8R8G8B8;
  frame.flipped = flipped;
  frame.rows = renderer_.get();
  // Only flips count as frames; a blit straight to the screen shows without the overlay.
  display::FpsOverlay* fps = flipped ? display::ActiveFpsOverlay() : nullptr;
  if (fps) {
    fps->Count(display::Current().NowMicroseconds(), display::ProcessCpuMicroseconds());
    fps->Stamp(memory_.data(), width_, height_, pitch_, frame.layout);
  }
  display::Current().Present(frame);
  // The overlay was stamped into the surface's own pixels. It is taken out again after presenting,
  // or it would remain in the buffer that the next flip hands back to the program.
  if (fps) fps->Restore();
}

HRESULT Surface::GetHandle(LPDIRECT3DDEVICE3, DWORD*) { return DDERR_UNSUPPORTED; }

HRESULT Surface::PaletteChanged(DWORD, DWORD) { return DD_OK; }

// Copies a texture of the same size without scaling; the two colour formats need not be equal.
HRESULT Surface::Load(LPDIRECT3DTEXTURE2 source) {
  Surface* src = From(source);
  if (!src) return DDERR_INVALIDPARAMS;
  if (lost_ || src->lost_) return DDERR_SURFACELOST;
  if (src->width_ != width_ || src->height_ != height_ || !colorFormatValid_ || !src->colorFormatValid_)
    return DDERR_INVALIDPARAMS;
  SettleDrawing();
  // The source may belong to another renderer, whose queued drawing the flush above does not
  // reach.
  src->SettleDrawing();
  raster::Rect all{0, 0, width_, height_};
  raster::StretchBlit(src->ReadView(), all, AsView(), all, renderer_.get());
  samplingDirty_ = true;
  return DD_OK;
}

// Raises the version because the caller is about to draw. The target points at the present buffer,
// so it must be taken afresh after a Flip.
raster::ColorTarget Surface::AsColorTarget() {
  ++version_;
  raster::ColorTarget t;
  t.pixels = memory_.data();
  t.width = width_;
  t.height = height_;
  t.pitch = pitch_;
  t.format = bytesPerPixel_ == 2 ? raster::TargetFormat::R5G6B5 : raster::TargetFormat::X8R8G8B8;
  return t;
}

raster::DepthTarget Surface::AsDepthTarget() {
  ++version_;
  raster::DepthTarget t;
  t.data = memory_.data();
  t.width = width_;
  t.height = height_;
  t.pitch = pitch_;
  t.format = DepthFormatOf(format_);
  return t;
}

// For writing: it counts as a change. ReadView gives the same view without raising the version, so
// merely reading leaves it alone.
raster::SurfaceView Surface::AsView() {
  ++version_;
  return ReadView();
}

raster::SurfaceView Surface::ReadView() {
  raster::SurfaceView v;
  v.pixels = memory_.data();
  v.width = width_;
  v.height = height_;
  v.pitch = pitch_;
  v.format = rasterFormat_;
  return v;
}

// Returns the surface's texels converted to ARGB, converting again only after a change. The result
// belongs to the surface and must not be used after it is gone; it is null when the colour format
// is unsupported.
const raster::Texture* Surface::SamplingTexture() {
  if (!colorFormatValid_) return nullptr;
  if (samplingDirty_) {
    SettleDrawing();  // recorded draws may still read the old texels
    sampling_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
      raster::RowToArgb(memory_.data() + static_cast<std::size_t>(y) * pitch_, rasterFormat_, width_,
                        sampling_.data() + static_cast<std::size_t>(y) * width_);
    samplingView_.texels = sampling_.data();
    samplingView_.width = width_;
    samplingView_.height = height_;
    samplingDirty_ = false;
  }
  return &samplingView_;
}

// Flushes everything queued in the renderer, not just the work on this surface.
void Surface::SettleDrawing() { renderer_->Flush(); }

void LoseAllSurfaces() {
  for (Surface* s : Registry()) {
    // Surfaces may belong to different renderers, so each settles its own before it is marked
    // lost.
    s->SettleDrawing();
    s->MarkLost();
  }
}

int LiveSurfaceCount() { return static_cast<int>(Registry().size()); }

}  // namespace dm::ddraw
