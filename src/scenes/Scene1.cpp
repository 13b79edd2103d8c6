// Scene 1: a night graveyard under a moving sky — clouds, sparks, a band of
// creeping mist, a gliding creature, a grave, bats, a creature revealed by
// lightning, swelling bulbs and the old tree.
#include "scenes/CSaverApp.h"
#include "scenes/Sprites.h"
#include "scenes/StandingLayers.h"
#include "scenes/WidePictures.h"

using sprite::Addressing;
using sprite::Blend;
using sprite::Setup;

HRESULT CSaverApp::RenderScene1() {
  using dm::crt::rand;
  Scene1State& s = scene1;
  const float w = static_cast<float>(width), unit = stage.unit;

  HRESULT hr = BeginSceneFrame("01_bg");
  if (FAILED(hr)) return hr;

  DrawCloudLayer("01_clouds", "01_clouds_bg", sprite::WrapOffset(sceneClock * -0.000002));

  // Sparks.
  DrawSparks("01_spark");

  // Mist band: the picture in place, its transparency multiplied by a copy of
  // its own alpha that creeps upwards and is shifted half a texture sideways.
  s.mistScroll = sprite::WrapOffset(s.mistScroll + elapsedTime * 0.00002);
  sprite::SetBlend(device, Blend::Alpha);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  sprite::SetAddressing(device, Addressing::Wrap, true);
  sprite::SetSetup(device, Setup::MaskedByColour);
  device->SetTexture(0, textures.GetTexture("01_bg_new"));
  device->SetTexture(1, textures.GetTexture("01_bg_new"));
  const float mist = static_cast<float>(s.mistScroll);
  // It lies over the whole width of the field; its picture wraps.
  sprite::DrawDual(device, {0, stage.Y(426), w, stage.Y(595)},
                   {0.5f + stage.leftUnits / 1024, 0.5f + stage.rightUnits / 1024, mist, mist + 1});

  // The glider crosses the middle distance for the length of a storm cycle.
  DrawGlider(s.gliderX, s.gliderSpeed, s.gliderDirection, "01_monster02_1", "01_monster02_2", 356, 50, 456);

  // Grave.
  sprite::SetSetup(device, Setup::Textured);
  sprite::SetAddressing(device, Addressing::Clamp);
  sprite::SetBlend(device, Blend::Alpha);
  DrawStanding("01_grave", standing::kGrave);

  DrawBatPass();

  // The lurker stands in the lightning and fades with it.
  const double flash = GetProgress(4);
  if (flash > 0) {
    monsterSounds[0].Play(0.8f);
    sprite::SetSetup(device, Setup::Faded);
    sprite::SetAddressing(device, Addressing::Wrap);
    device->SetTexture(0, textures.GetTexture("01_monster01"));
    sprite::SetBlend(device, Blend::Alpha);
    const float left = static_cast<float>(s.lurkerX);
    const DWORD alpha = static_cast<DWORD>((1 - flash) * 255);
    sprite::DrawColoured(device, {left, stage.Y(256), left + 256 * unit, stage.Y(768)}, alpha << 24,
                         {0, static_cast<float>(s.lurkerDirection), 0, 1});
  } else {
    s.lurkerX = static_cast<std::int32_t>(stage.X(static_cast<float>(200 + (rand() % 600))));
    s.lurkerDirection = (rand() % 2) ? 1 : -1;
  }

  // A bulb swells near the ground for five seconds, then another starts elsewhere.
  const double bulb = GetElapsed(6);
  if (bulb < 0) {
    AddEvent(6, 5000, 0);
    s.bulbX = stage.X(static_cast<float>(rand() % 500));
    s.bulbY = stage.Y(static_cast<float>(670 + (rand() % 98)));
  }
  const float half = static_cast<float>(10 * unit * bulb * 0.0002);
  sprite::SetSetup(device, Setup::Faded);
  sprite::SetAddressing(device, Addressing::Clamp);
  device->SetTexture(0, textures.GetTexture("01_bulb"));
  sprite::SetBlend(device, Blend::Alpha);
  sprite::DrawPlain(device, {s.bulbX - half, s.bulbY - half, s.bulbX + half, s.bulbY + half});

  // Old tree.
  sprite::SetSetup(device, Setup::Textured);
  sprite::SetAddressing(device, Addressing::Clamp);
  sprite::SetBlend(device, Blend::Alpha);
  DrawStanding("01_oldtree", standing::kOldTree, wide::kOldTree);

  return EndSceneFrame(s.bolt);
}
