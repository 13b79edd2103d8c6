// Pictures from arbitrary bytes through the texture manager's load path, as
// the application loads them. Only a DDS or JPEG of a sane size may become a
// texture, of the size its header gave; anything else is refused and leaves
// nothing behind.
#include <IL/il.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/display/Backend.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/Window.h"
#include "textures/CTexManager6.h"
#include "textures/PictureHeader.h"

namespace {

CTexManager6& Manager() {
  static CTexManager6* manager = [] {
    dm::display::SetCurrent(std::make_unique<dm::display::HeadlessBackend>(dm::display::HeadlessOptions{}));
    ilInit();
    IDirectDraw* dd = nullptr;
    IDirectDraw4* dd4 = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != 0 ||
        dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)) != 0)
      std::abort();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FUZZPICTURE";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "FUZZPICTURE", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    IDirectDrawSurface4 *primary = nullptr, *back = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirect3DDevice3* device = nullptr;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != 0 ||
        dd->SetDisplayMode(640, 480, 32) != 0 || dd4->CreateSurface(&desc, &primary, nullptr) != 0 ||
        primary->GetAttachedSurface(&caps, &back) != 0 ||
        dd4->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)) != 0 ||
        d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device, nullptr) != 0)
      std::abort();
    auto* m = new CTexManager6;
    m->Initialize(dd4, device);
    return m;
  }();
  return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CTexManager6& manager = Manager();
  // Backgrounds come as plain surfaces in the screen's format, the rest as
  // textures with alpha.
  const bool background = size % 2 == 1;
  CTexture6* texture = manager.LoadTextureFromResource("picture", data, static_cast<DWORD>(size),
                                                       background ? PIXEL_X8R8G8B8 : REQ_LARGEST_ALPHA, PLACE_MANAGED,
                                                       background ? TEX_PLAIN : 0);
  PictureHeader header;
  std::string problem;
  const bool sane = ReadPictureHeader(data, size, &header, &problem);
  if (texture) {
    if (!sane || texture->width != static_cast<std::int32_t>(header.width) ||
        texture->height != static_cast<std::int32_t>(header.height) || !manager.GetSurface("picture"))
      std::abort();
  } else if (manager.TextureCount() != 0) {
    std::abort();
  }
  manager.ReleaseTextures();
  return 0;
}
