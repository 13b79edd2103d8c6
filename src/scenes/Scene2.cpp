// Scene 2: a crypt among graves — clouds, sparks, the glider, graves and the
// crypt, two windows that light up on their own slow rhythms (one turns blood
// red and fades), a pulsing pumpkin, bats and a phantom revealed by lightning.
#include <cstdint>

#include "scenes/CSaverApp.h"
#include "scenes/Sprites.h"
#include "scenes/StandingLayers.h"
#include "scenes/WidePictures.h"

using sprite::Addressing;
using sprite::Blend;
using sprite::Setup;

namespace {

// The pieces of masonry in front of the background, back to front.
struct Piece {
  const char* texture;
  standing::Rect place, widePlace;  // where the classic and the wide picture stand
};
constexpr Piece kPieces[] = {
    {"02_grave03", standing::kGraveRow, standing::kGraveRow},
    {"02_crypt", standing::kCrypt, wide::kCrypt},
    {"02_grave01", standing::kChestTomb, wide::kChestTomb},
    {"02_grave02", standing::kCornerGraves, wide::kCornerGraves},
};

const char* const kPhantomTextures[2] = {"02_phantom01", "02_phantom02"};

// A window's cycle has no length until its event has fired once (it starts
// with delay 0); until then neither half of it is lit.
bool CycleStarted(const CEventTimer& timer, std::int32_t id) {
  return timer.GetElapsed(id) + timer.GetRemaining(id) > 0;
}

}  // namespace

HRESULT CSaverApp::RenderScene2() {
  using dm::crt::rand;
  Scene2State& s = scene2;
  const float unit = stage.unit;

  HRESULT hr = BeginSceneFrame("02_bg");
  if (FAILED(hr)) return hr;

  DrawCloudLayer("02_clouds", "02_clouds_bg", 0.33f);

  // Sparks.
  DrawSparks("02_spark");

  // The glider of the graveyard, a little taller and higher up here.
  DrawGlider(s.gliderX, s.gliderSpeed, s.gliderDirection, "02_monster02_1", "02_monster02_2", 300, 75, 456);

  // Graves and crypt.
  for (const Piece& piece : kPieces) {
    sprite::SetSetup(device, Setup::Textured);
    sprite::SetAddressing(device, Addressing::Clamp);
    sprite::SetBlend(device, Blend::Alpha);
    DrawStanding(piece.texture, piece.place, piece.widePlace);
  }

  // The first window is lit for the first half of each of its cycles.
  if (CycleStarted(*this, 7) && GetRemainingFraction(7) > 0.5) {
    sprite::SetSetup(device, Setup::Textured);
    sprite::SetAddressing(device, Addressing::Clamp);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("02_window01"));
    sprite::DrawPlain(device, stage.Place({366, 170, 430, 234}));
  }

  // The second window is lit for the second half of its cycle; in its last
  // second it runs from white to blood red, then fades out.
  if (CycleStarted(*this, 8) && GetRemainingFraction(8) < 0.5) {
    D3DCOLOR colour = 0xFFFFFFFFu;
    const double r = GetRemaining(8);
    if (r < 1000) {
      const double x = r * 0.001;
      if (x >= 0.5) {
        bloodWindowSounds[0].Play(0.8f);
        const DWORD a = static_cast<DWORD>((x - 0.5) * 2 * 255);
        colour = 0xFF000000u | 0x00FF0000u | (a << 8) | a;
      } else {
        colour = (static_cast<DWORD>(2 * x * 255) << 24) | 0x00FF0000u;
      }
    }
    sprite::SetSetup(device, Setup::Tinted);
    sprite::SetAddressing(device, Addressing::Clamp);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("02_window02"));
    sprite::DrawColoured(device, stage.Place({135, 228, 335, 398}), colour);
  }

  // The pumpkin glows along a triangle wave of 8192 ms.
  std::int64_t k = static_cast<std::int64_t>(currentTime) & 0x1FFF;
  if (k >= 4096) k = 8191 - k;
  const DWORD glow = static_cast<DWORD>(k >> 4);
  sprite::SetSetup(device, Setup::Faded);
  sprite::SetAddressing(device, Addressing::Clamp);
  sprite::SetBlend(device, Blend::Alpha);
  device->SetTexture(0, textures.GetTexture("02_pumpkin"));
  sprite::DrawColoured(device, stage.Place({832, 475, 1002, 615}), glow << 24);

  sprite::SetBlend(device, Blend::Alpha);
  DrawBatPass();

  // The phantom shows in the lightning and fades with it; the second kind
  // rushes at the viewer while it fades.
  const double flash = GetProgress(4);
  if (flash > 0) {
    const std::int32_t kind = s.phantomKind;
    monsterSounds[2 + kind].Play(0.8f);
    sprite::SetSetup(device, Setup::Faded);
    sprite::SetAddressing(device, Addressing::Wrap);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture(kPhantomTextures[kind]));
    const DWORD alpha = static_cast<DWORD>((1 - flash) * 255);
    const sprite::TexRange facing{0, s.phantomDirection, 0, 1};
    const double half = kind == 0 ? 179 * unit : 179 * unit * (2 * flash);
    const double halfWidth = kind == 0 ? 89 * unit : half;
    const double middle = stage.Y(512);
    sprite::DrawColoured(device,
                         {static_cast<float>(s.phantomX - halfWidth), static_cast<float>(middle - half),
                          static_cast<float>(s.phantomX + halfWidth), static_cast<float>(middle + half)},
                         alpha << 24, facing);
  } else {
    s.phantomX = stage.X(static_cast<float>(200 + (rand() % 600)));
    s.phantomDirection = (rand() % 2) ? 1.0f : -1.0f;
    s.phantomKind = rand() % 2;
  }

  return EndSceneFrame(s.bolt);
}
