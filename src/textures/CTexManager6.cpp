/*
 * Loads DDS and JPEG bytes into DirectDraw surfaces and keeps them in a list that is searched by
 * name. Initialize has to run first, because a load picks its pixel format from the list collected
 * there and creates its surface through the DirectDraw object stored there. Each load goes through
 * header check, memory reservation, DevIL decoding and surface creation, and a failing step gives
 * back what the earlier ones took. The pointers handed out are borrowed and end with
 * ReleaseTextures.
 */
#include "textures/CTexManager6.h"

#include <IL/il.h>

#include <cstring>
#include <string>

#include "framework/LogSink.h"
#include "framework/ResourceBudget.h"
#include "framework/UserMessage.h"
#include "textures/PictureHeader.h"

namespace {

// Stores a copy, since the enumerated description belongs to the caller. Unrecognised formats are
// kept too, with type 0, and returning DDENUMRET_OK asks for the next one.
HRESULT CollectFormat(DDPIXELFORMAT* format, LPVOID context) {
  auto* list = static_cast<std::vector<SupportedFormat>*>(context);
  list->push_back(SupportedFormat{IdentifyPixelFormat(format), *format});
  return DDENUMRET_OK;
}

}  // namespace

CTexManager6::~CTexManager6() { ReleaseTextures(); }

// A null device changes nothing and still returns 0. On a repeated call the old textures go first,
// as they were made for the previous device, and the format list is emptied so that entries do not
// pile up.
HRESULT CTexManager6::Initialize(IDirectDraw4* newDirectDraw, IDirect3DDevice3* newDevice) {
  if (!newDevice) return 0;
  if (initialized) ReleaseTextures();
  device = newDevice;
  directDraw = newDirectDraw;
  formats.clear();
  device->EnumTextureFormats(CollectFormat, &formats);
  dm::LogSinkWrite("CTexManager6 : supported types :");
  for (const SupportedFormat& f : formats)
    if (const char* name = ::PixelTypeName(f.type)) dm::LogSinkWrite(name);
  initialized = true;
  return 0;
}

CTexture6* CTexManager6::LoadTextureFromResource(const char* name, const void* data, DWORD size, std::int32_t request,
                                                 std::int32_t placement, std::int32_t flags) {
  int index = ::SelectFormat(formats, request);
  if (index < 0) {
    dm::LogSinkWrite("ERROR (CTexManager6::LoadTextureFromResource) : texture type not supported");
    return nullptr;
  }
  // Only the DDS and JPEG decoders may see the bytes, and only once their
  // header is known to be sane: DevIL trusts it for its allocations and reads.
  PictureHeader header;
  std::string problem;
  bool known = ReadPictureHeader(data, size, &header, &problem);
  // Its surface, at most four bytes a pixel, counts against the whole pack's.
  const std::uint64_t surfaceBytes = header.pixels * 4;
  // Only a header that passed its checks gets here, so the product stays within 8192 x 8192 x 4
  // bytes. A 1024 x 512 picture reserves 2,097,152.
  if (known && !dm::ReserveResourceMemory(surfaceBytes, "the picture", &problem)) known = false;
  ILuint image = 0;
  if (known) {
    ilGenImages(1, &image);
    ilBindImage(image);
  }
  bool loaded = false;
  if (known && header.kind == PictureKind::Dds) {
    const std::vector<unsigned char> flat = FlattenDds(data, header);
    loaded = ilLoadL(IL_DDS, flat.data(), static_cast<ILuint>(flat.size()));
  } else if (known) {
    loaded = ilLoadL(IL_JPG, data, size);
  }
  if (!loaded) {
    dm::LogSinkWrite("DevIL ERROR (CTexManager6::LoadTextureFromResource) : can't load texture file");
    // An image name and a reservation exist only when `known` is still true; otherwise `problem`
    // keeps the reason from the earlier step.
    if (known) {
      problem = "the decoder refused it";
      ilDeleteImages(1, &image);
      dm::ReleaseResourceMemory(surfaceBytes);
    }
    const std::string line = std::string(name ? name : "") + ": " + problem;
    dm::LogSinkWrite(line.c_str());
    // The scene goes on without it, or cannot start: either way, it is said.
    dm::TellUser("the picture " + line);
    return nullptr;
  }
  auto record = std::make_unique<CTexture6>();
  record->width = ilGetInteger(IL_IMAGE_WIDTH);
  record->height = ilGetInteger(IL_IMAGE_HEIGHT);
  // The concrete type is recorded, not the request: REQ_OPAQUE_16 may end up as PIXEL_R5G6B5,
  // which CreateSurface can then ask for as an exact type.
  record->pixelType = formats[static_cast<size_t>(index)].type;
  record->placement = placement;
  record->flags = flags;
  record->name = name ? name : "";
  // From here the record owns the reservation, so the failure path below returns it through
  // Release.
  record->reservedBytes = surfaceBytes;
  if (FAILED(record->CreateSurface(directDraw, formats, static_cast<int>(image)))) {
    dm::LogSinkWrite("ERROR (CTexManager6::LoadTextureFromResource) : while texture surface creating");
    record->Release();
    ilDeleteImages(1, &image);
    return nullptr;
  }
  ilDeleteImages(1, &image);
  textures.push_back(std::move(record));
  std::string line = "CTexManager6 : texture loaded : " + textures.back()->name;
  dm::LogSinkWrite(line.c_str());
  return textures.back().get();
}

// Compares names exactly, case included. With duplicates the one loaded first is returned.
CTexture6* CTexManager6::FindTexture(const char* name) const {
  if (!name) return nullptr;
  for (const auto& t : textures)
    if (t->name == name) return t.get();
  return nullptr;
}

LPDIRECT3DTEXTURE2 CTexManager6::GetTexture(const char* name) const {
  CTexture6* t = FindTexture(name);
  return t ? t->texture : nullptr;
}

LPDIRECTDRAWSURFACE4 CTexManager6::GetSurface(const char* name) const {
  CTexture6* t = FindTexture(name);
  return t ? t->surface : nullptr;
}

std::int32_t CTexManager6::GetWidth(const char* name) const {
  CTexture6* t = FindTexture(name);
  return t ? t->width : 0;
}

std::int32_t CTexManager6::GetHeight(const char* name) const {
  CTexture6* t = FindTexture(name);
  return t ? t->height : 0;
}

HRESULT CTexManager6::RestoreSurfaces() {
  for (const auto& t : textures)
    if (t->surface && t->surface->IsLost() != DD_OK) t->surface->Restore();
  return 0;
}

// Release must come before clear, because CTexture6 has no destructor that would drop its
// interfaces. The formats and `initialized` stay, so loading can continue afterwards.
HRESULT CTexManager6::ReleaseTextures() {
  if (!initialized) return 0;
  for (const auto& t : textures) t->Release();
  textures.clear();
  return 0;
}
