// Scene 3: the witch's kitchen — a fire of particles hidden behind the
// boiler's invisible shape, clouds through the window, the swaying head, eyes
// glimmering in the dark, the swinging cell, the fireplace with its steam,
// flickering jack-o'-lanterns, bats, a lantern flash at lightning and the
// wavering fire-glow over the whole room.
#include <cmath>
#include <cstdint>

#include "platform/d3dx/d3dx.h"
#include "scenes/CSaverApp.h"
#include "scenes/Sprites.h"

using sprite::Addressing;
using sprite::Blend;
using sprite::Setup;

namespace {

// Places where a pair of eyes may glimmer: x1, y1, x2, y2 in layout units.
constexpr std::int32_t kEyePairs[4][4] = {
    {102, 710, 128, 708},
    {277, 569, 290, 569},
    {506, 558, 519, 558},
    {401, 205, 416, 204},
};

// Jack-o'-lanterns: the light quad's corners in sprite order (left-bottom,
// left-top, right-bottom, right-top; some are slightly skewed) and the flash
// rectangle (left, right, top, bottom), layout units.
struct Lantern {
  float light[4][2];
  float flash[4];
};
constexpr Lantern kLanterns[3] = {
    {{{158, 617}, {158, 554}, {221, 617}, {221, 554}}, {158, 221, 554, 617}},
    {{{835, 546}, {835, 499}, {884, 544}, {884, 497}}, {834, 883, 500, 546}},
    {{{758, 347}, {758, 300}, {807, 345}, {807, 298}}, {757, 806, 300, 346}},
};
// The flash lantern index counts lanterns 1, 3, 2.
constexpr int kFlashLanterns[3] = {0, 2, 1};

// A sprite quad's corners turned by `angle` about (cx, cy), pixels.
void RotatedCorners(const sprite::Quad& q, float uRight, double angle, double cx, double cy,
                    sprite::PlainVertex out[4]) {
  const double c = std::cos(angle), s = std::sin(angle);
  const sprite::PlainVertex corners[4] = {
      {q.left, q.bottom, 0, 1, 0, 1},
      {q.left, q.top, 0, 1, 0, 0},
      {q.right, q.bottom, 0, 1, uRight, 1},
      {q.right, q.top, 0, 1, uRight, 0},
  };
  for (int i = 0; i < 4; ++i) {
    const double dx = corners[i].x - cx, dy = corners[i].y - cy;
    out[i] = corners[i];
    out[i].x = static_cast<float>(cx + dx * c - dy * s);
    out[i].y = static_cast<float>(cy + dx * s + dy * c);
  }
}

}  // namespace

HRESULT CSaverApp::RenderScene3() {
  using dm::crt::rand;
  Scene3State& s = scene3;
  const Stage& at = stage;
  const double t = currentTime;

  HRESULT hr = BeginSceneFrame("03_bg");
  if (FAILED(hr)) return hr;

  // The boiler only fills the depth buffer, so the fire behind it is hidden.
  sprite::SetBlend(device, Blend::DepthOnly);
  D3DMATRIX placed;
  D3DXMatrixTranslation(&placed, -2.2f, -0.2f, 10.0f);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &placed);
  if (boilerMesh) boilerMesh->Render(device, nullptr);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

  // Fire.
  const float seconds = static_cast<float>(elapsedTime * 0.001);
  particleSystem.Update(seconds);
  particleSystem.Render(seconds);

  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  sprite::SetBlend(device, Blend::Alpha);
  sprite::SetSetup(device, Setup::Masked);

  DrawCloudLayer("03_clouds", "03_clouds_bg", 0.33f);

  // The witch's head sways about its neck.
  {
    const double m = std::sin(t * 0.0005) * std::sin(t * 0.005) * 0.15;
    sprite::PlainVertex head[4];
    RotatedCorners(at.Place({470, 341, 598, 469}), 1, -0.25 * m, at.X(564), at.Y(448), head);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    sprite::SetSetup(device, Setup::Textured);
    sprite::SetAddressing(device, Addressing::Clamp);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("03_witch_head"));
    sprite::DrawPlainCorners(device, head);
  }

  // A pair of eyes glimmers in the last two seconds of each cycle; until
  // then its place is picked anew every frame.
  const double blink = GetProgress(9);
  if (blink > 0.8) {
    double g = (blink - 0.8) * 5;
    if (g > 0.5) g = 1 - g;
    const DWORD alpha = static_cast<DWORD>(g * 255);
    sprite::SetSetup(device, Setup::Faded);
    sprite::SetAddressing(device, Addressing::Clamp);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("03_eye"));
    const std::int32_t eyes[2][2] = {{s.eyeX1, s.eyeY1}, {s.eyeX2, s.eyeY2}};
    for (const auto& eye : eyes)
      sprite::DrawColoured(device,
                           at.Place({static_cast<float>(eye[0] - 20), static_cast<float>(eye[1] - 15),
                                     static_cast<float>(eye[0] + 20), static_cast<float>(eye[1] + 15)}),
                           alpha << 24);
  } else {
    const std::int32_t* row = kEyePairs[rand() % 4];
    s.eyeX1 = row[0];
    s.eyeY1 = row[1];
    s.eyeX2 = row[2];
    s.eyeY2 = row[3];
  }

  // The cell swings from the middle of its top edge, drawn mirrored.
  {
    sprite::PlainVertex cell[4];
    RotatedCorners(at.Place({281, 246, 345, 342}), -1, -0.15 * std::sin(t * 0.003), at.X(306), at.Y(246), cell);
    sprite::SetSetup(device, Setup::Textured);
    sprite::SetAddressing(device, Addressing::Wrap);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("03_cell"));
    sprite::DrawPlainCorners(device, cell);
  }

  // Fireplace.
  sprite::SetSetup(device, Setup::Textured);
  sprite::SetAddressing(device, Addressing::Wrap);
  sprite::SetBlend(device, Blend::Alpha);
  device->SetTexture(0, textures.GetTexture("03_fireplace"));
  sprite::DrawPlain(device, at.Place({337, 512, 492, 576}));

  // Steam rises one texture height every two seconds, half transparent at its
  // foot and gone at the top.
  s.steamScroll = sprite::WrapOffset(s.steamScroll + elapsedTime * 0.0005);
  {
    const float left = at.X(376), right = at.X(459), top = at.Y(390), bottom = at.Y(472);
    const float v = s.steamScroll;
    const D3DCOLOR foot = 0x80FFFFFFu, head = 0x00FFFFFFu;
    const sprite::ColouredVertex steam[4] = {
        {left, bottom, 0, 1, foot, 0, v + 1},
        {left, top, 0, 1, head, 0, v},
        {right, bottom, 0, 1, foot, 1, v + 1},
        {right, top, 0, 1, head, 1, v},
    };
    sprite::SetSetup(device, Setup::Vapour);
    sprite::SetAddressing(device, Addressing::Wrap);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("03_steam"));
    sprite::DrawColouredCorners(device, steam);
  }

  // Lantern lights: a quarter of the light picture slides slowly through each
  // lantern's shape.
  s.lanternScroll = sprite::WrapOffset(s.lanternScroll + elapsedTime * 0.00025);
  sprite::SetSetup(device, Setup::SecondAlpha);
  sprite::SetAddressing(device, Addressing::Wrap, true);
  sprite::SetBlend(device, Blend::AddByAlpha);
  device->SetTexture(0, textures.GetTexture("03_pumpkin_light"));
  device->SetTexture(1, textures.GetTexture("03_pumpkin_a"));
  for (const Lantern& lantern : kLanterns) {
    const float v = s.lanternScroll;
    const float uv[4][4] = {{0, v + 0.25f, 0, 1}, {0, v, 0, 0}, {0.25f, v + 0.25f, 1, 1}, {0.25f, v, 1, 0}};
    sprite::DualVertex light[4];
    for (int i = 0; i < 4; ++i)
      light[i] = {at.X(lantern.light[i][0]), at.Y(lantern.light[i][1]), 0, 1, uv[i][0], uv[i][1], uv[i][2], uv[i][3]};
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, sprite::kDualFormat, light, 4, D3DDP_WAIT);
  }

  sprite::SetSetup(device, Setup::Textured);
  sprite::SetBlend(device, Blend::Alpha);
  DrawBatPass();

  // One of the lanterns flares up at the lightning and fades with it.
  const double flash = GetProgress(4);
  if (flash > 0) {
    const float* r = kLanterns[kFlashLanterns[s.flashLantern]].flash;
    sprite::SetSetup(device, Setup::Faded);
    sprite::SetAddressing(device, Addressing::Wrap);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("03_pumpkin_flash"));
    sprite::DrawColoured(device, at.Place({r[0], r[2], r[1], r[3]}), static_cast<DWORD>((1 - flash) * 255) << 24);
  } else {
    s.flashLantern = rand() % 3;
  }

  // The fire's glow over the room, jittering along a slowly turning direction.
  {
    const double j = 2 * std::sin(t * 0.03) - 1;
    const double a = t * 0.0017;
    const float ox = static_cast<float>(std::sin(a) * j + 205);
    const float oy = static_cast<float>(std::cos(a) * j + 222);
    sprite::SetBlend(device, Blend::Add);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTexture(0, textures.GetTexture("03_bg_light"));
    sprite::DrawPlain(device, at.Place({ox, oy, ox + 567, oy + 421}));
  }

  // With no rain the bolt keeps the glow's additive blend.
  return EndSceneFrame(s.bolt);
}
