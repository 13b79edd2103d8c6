// The display device of the full-screen run: window, display mode, flipping
// chain, Z-buffer, Direct3D device and viewport; presenting, restoring and
// releasing them.
#include <cstring>
#include <string>

#include "framework/CDX6App.h"
#include "framework/UserMessage.h"

namespace {

// Takes the first Z-buffer format of at least 16 bits without stencil.
HRESULT SelectZBufferFormat(DDPIXELFORMAT* format, LPVOID context) {
  // A deeper format passes too, since the test sets only a minimum; the device's enumeration order
  // decides which one wins.
  if ((format->dwFlags & DDPF_ZBUFFER) && format->dwZBufferBitDepth >= 16 && !(format->dwFlags & DDPF_STENCILBUFFER)) {
    // The copy fills in dwSize, which InitDevice reads as the sign that a format was found;
    // cancelling then keeps a later format from overwriting it.
    std::memcpy(context, format, sizeof(DDPIXELFORMAT));
    return DDENUMRET_CANCEL;
  }
  return DDENUMRET_OK;
}

struct ModeQuery {
  DWORD bitsPerPixel;
  bool found;
};

// Returning OK asks for the next mode, so found stays false unless one of the enumerated modes has
// the wanted depth.
HRESULT MatchDepth(LPDDSURFACEDESC2 desc, LPVOID context) {
  auto* query = static_cast<ModeQuery*>(context);
  if (desc->ddpfPixelFormat.dwRGBBitCount != query->bitsPerPixel) return DDENUMRET_OK;
  query->found = true;
  return DDENUMRET_CANCEL;
}

// DirectDraw filters by size here and MatchDepth checks the depth. A zero or negative value is
// refused before the cast to DWORD could turn it into a huge number or a zero size. An enumeration
// that fails leaves found false, so the mode counts as not offered.
bool ModeOffered(IDirectDraw4* directDraw, std::int32_t width, std::int32_t height, std::int32_t depth) {
  if (width <= 0 || height <= 0 || depth <= 0) return false;
  DDSURFACEDESC2 filter{};
  filter.dwSize = 124;
  filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  filter.dwWidth = static_cast<DWORD>(width);
  filter.dwHeight = static_cast<DWORD>(height);
  ModeQuery query{static_cast<DWORD>(depth), false};
  directDraw->EnumDisplayModes(0, &filter, &query, MatchDepth);
  return query.found;
}

}  // namespace

// The settings may name a mode the display cannot set; the run would end
// before showing anything. The mode the program ships with works everywhere.
void CDX6App::FallBackToAnOfferedMode() {
  // Also catches a size still at 0 x 0 because the screen's mode could not be read: ModeOffered
  // refuses it and the default is used.
  if (ModeOffered(directDraw4, width, height, colorDepth)) return;
  const std::string wanted = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(colorDepth);
  width = kDefaultWidth;
  height = kDefaultHeight;
  colorDepth = kDefaultColorDepth;
  const std::string used = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(colorDepth);
  const std::string text = "display mode " + wanted + " is not available; using " + used;
  Log(text.c_str());
  dm::TellUser(text);
}

// The mode is a size to draw at, scaled to the screen: a 4:3 mode on a wide
// screen would leave bars, so it keeps its height (on a taller screen its
// width) and takes the screen's shape. The screen's own size is drawn 1:1.
void CDX6App::ChooseModeForScreen() {
  DDSURFACEDESC2 screen{};
  screen.dwSize = 124;
  if (FAILED(directDraw4->GetDisplayMode(&screen)) || screen.dwWidth == 0 || screen.dwHeight == 0) return;
  const std::int64_t w = screen.dwWidth, h = screen.dwHeight;
  if (width == 0 && height == 0) {
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    if (ModeOffered(directDraw4, width, height, colorDepth)) return;
    // Smaller than any mode (a preview pane): the default mode, shaped to it.
    width = kDefaultWidth;
    height = kDefaultHeight;
  } else if (!fitModeToScreen) {
    return;
  }
  // Ratios are compared by cross-multiplying in 64 bits, which avoids rounding. Only a 4:3 mode on
  // a screen of another shape gets past this line.
  if (std::int64_t(width) * 3 != std::int64_t(height) * 4 || w * 3 == h * 4) return;
  // Half the divisor is added to round to the nearest pixel. On a 1920 x 1080 screen 800 x 600
  // becomes (600 * 1920 + 540) / 1080 = 1067 wide; on 1280 x 1024 it keeps its width and becomes
  // 640 high.
  if (w * 3 > h * 4)
    width = static_cast<std::int32_t>((height * w + h / 2) / h);
  else
    height = static_cast<std::int32_t>((width * h + w / 2) / w);
}

HRESULT CDX6App::FailStep(const char* text, HRESULT code) {
  Log(text);
  DescribeError(code);
  return code;
}

// Each step builds on the ones before it, so the first failed DirectDraw or Direct3D call returns
// at once. What was already created stays in the members, where DeleteDevice finds and releases
// it.
HRESULT CDX6App::InitDevice() {
  Log("> Device initializing...");
  deviceReady = false;
  // The shape is chosen first so that the fallback tests the size that will really be set.
  ChooseModeForScreen();
  FallBackToAnOfferedMode();

  window = CreateWindowExA(WS_EX_TOPMOST, "DX6APP", "DirectX6 Application", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0,
                           width, height, nullptr, nullptr, instance, this);

  // Exclusive full-screen access has to be granted before the display mode is set and a flipping
  // chain created.
  HRESULT hr = directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
  if (FAILED(hr)) return FailStep("ERROR: can't set cooperative level", hr);
  hr =
      directDraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(colorDepth));
  if (FAILED(hr)) return FailStep("ERROR: can't set display mode", hr);

  DDSURFACEDESC2 primaryDesc{};
  primaryDesc.dwSize = 124;
  primaryDesc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  primaryDesc.dwBackBufferCount = 1;
  primaryDesc.ddsCaps.dwCaps =
      DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  hr = directDraw4->CreateSurface(&primaryDesc, &primary, nullptr);
  if (FAILED(hr)) return FailStep("ERROR: while primary device creating", hr);

  DDSCAPS2 backCaps{};
  backCaps.dwCaps = DDSCAPS_BACKBUFFER;
  hr = primary->GetAttachedSurface(&backCaps, &backBuffer);
  if (FAILED(hr)) return FailStep("ERROR: can't get attached surface", hr);

  hr = directDraw4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&direct3D));
  if (FAILED(hr)) return FailStep("ERROR: can't query IDirect3D2 interface", hr);

  DDSURFACEDESC2 zDesc{};
  zDesc.dwSize = 124;
  zDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  zDesc.dwWidth = static_cast<DWORD>(width);
  zDesc.dwHeight = static_cast<DWORD>(height);
  zDesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
  // zDesc was zeroed, so dwSize is still 0 afterwards if the callback accepted no format.
  direct3D->EnumZBufferFormats(IID_IDirect3DHALDevice, SelectZBufferFormat, &zDesc.ddpfPixelFormat);
  if (zDesc.ddpfPixelFormat.dwSize == 0) {
    Log("ERROR: can't enumerate Z-Buffer formats");
    return DDERR_EXCEPTION;
  }
  hr = directDraw4->CreateSurface(&zDesc, &zBuffer, nullptr);
  if (FAILED(hr)) return FailStep("ERROR: while creating Z-Buffer surface", hr);
  // The Z-buffer must be attached to the render target before the device is created on it.
  hr = backBuffer->AddAttachedSurface(zBuffer);
  if (FAILED(hr)) return FailStep("ERROR: can't add attached surface (Z-Buffer)", hr);

  hr = direct3D->CreateDevice(IID_IDirect3DHALDevice, backBuffer, &device, nullptr);
  if (FAILED(hr)) return FailStep("ERROR: while creating Direct3D device", hr);
  hr = direct3D->CreateViewport(&viewport, nullptr);
  if (FAILED(hr)) return FailStep("ERROR: while creating viewport", hr);
  hr = device->AddViewport(viewport);
  if (FAILED(hr)) return FailStep("ERROR: can't add viewport", hr);

  D3DVIEWPORT2 view{};
  view.dwSize = 44;
  view.dwX = 0;
  view.dwY = 0;
  view.dwWidth = static_cast<DWORD>(width);
  view.dwHeight = static_cast<DWORD>(height);
  view.dvClipX = -1.0f;
  view.dvClipY = 1.0f;
  view.dvClipWidth = 2.0f;
  view.dvClipHeight = 2.0f;
  view.dvMinZ = 0.0f;
  view.dvMaxZ = 1.0f;
  hr = viewport->SetViewport2(&view);
  if (FAILED(hr)) return FailStep("ERROR: can't set viewport (Viewport)", hr);
  hr = device->SetCurrentViewport(viewport);
  if (FAILED(hr)) return FailStep("ERROR: can't set current viewport (D3D device)", hr);

  // Set before InitDeviceObjects runs, so that DeleteDevice calls DeleteDeviceObjects even when
  // that setup fails halfway.
  deviceReady = true;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  mouseX = cursor.x - windowRect.left;
  mouseY = cursor.y - windowRect.top;
  Log("> Device initializing... done");

  HRESULT result;
  try {
    result = InitDeviceObjects();
  } catch (...) {
    Log("EXCEPTION WHILE DEVICE OBJECTS INIT");
    result = E_OUTOFMEMORY;
  }
  timerStarted = false;
  return result;
}

HRESULT CDX6App::FinalizeFrame() {
  // Waits while the hardware is still busy instead of failing with a busy code; a lost surface
  // still comes back as an error.
  HRESULT hr = primary->Flip(nullptr, DDFLIP_WAIT);
  if (FAILED(hr)) return FailStep("ERROR: can't flip surfaces", hr);
  return 0;
}

HRESULT CDX6App::RestoreDevice() {
  Log("> Device restoring...");
  // Restoring the primary brings back its attached back buffer too; the Z-buffer was created on
  // its own and needs its own call.
  if (primary && primary->IsLost() != DD_OK) {
    HRESULT hr = primary->Restore();
    if (FAILED(hr)) return FailStep("ERROR: can't restore Primary surface", hr);
  }
  if (zBuffer) {
    HRESULT hr = zBuffer->Restore();
    if (FAILED(hr)) return FailStep("ERROR: can't restore Z-Buffer surface", hr);
  }
  Log("> Device restoring... done");
  HRESULT result;
  try {
    result = RestoreDeviceObjects();
  } catch (...) {
    Log("EXCEPTION WHILE DEVICE OBJECTS RESTORING");
    result = E_OUTOFMEMORY;
  }
  timerStarted = false;
  return result;
}

// Copes with a device that InitDevice left half built, because each object is checked for null. A
// failure on the way is logged and the teardown goes on.
HRESULT CDX6App::DeleteDevice() {
  Log("> Device deleting...");
  if (deviceReady) {
    try {
      DeleteDeviceObjects();
    } catch (...) {
      Log("EXCEPTION WHILE DEVICE OBJECTS DELETING");
    }
  } else {
    Log("WARNING: Device not initialized. Trying to delete.");
  }
  if (directDraw) {
    HRESULT hr = directDraw->RestoreDisplayMode();
    if (FAILED(hr)) {
      Log("WARNING: can't restore display mode");
      DescribeError(hr);
    }
  }
  // Clearing the pointer lets DeleteDevice run again without releasing twice.
  auto release = [](auto*& object) {
    if (object) object->Release();
    object = nullptr;
  };
  // Users go before what they use: viewport and device before the surfaces, and the window after
  // them all. directDraw and directDraw4 are not released here.
  release(viewport);
  release(device);
  release(zBuffer);
  release(backBuffer);
  release(primary);
  release(direct3D);
  if (window) DestroyWindow(window);
  window = nullptr;
  deviceReady = false;
  Log("> Device deleting... done");
  return 0;
}
