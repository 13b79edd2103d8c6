// The creature thrown at the viewer during the exit sequence: a witch, skull,
// vampire or mask swelling from the centre, or a swarm of 3D bats rushing at
// the camera while a big bat picture flashes up, turns and drifts aside.
#include <cmath>

#include "platform/d3dx/d3dx.h"
#include "scenes/CSaverApp.h"
#include "scenes/Camera.h"
#include "scenes/SceneCamera.h"
#include "scenes/Sprites.h"

using sprite::Blend;
using sprite::Setup;

namespace {
const char* const kCreatureTextures[5] = {"witch", "skull", "vampire", "mask", "bat_full"};
}

HRESULT CSaverApp::DrawFlyingCreature() {
  // The creature swells in the canvas' middle, the screen's middle too.
  const float w = stage.CanvasWidth(), x0 = stage.left, y0 = stage.top;
  if (exitVariant == 4) {
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    sprite::SetSetup(device, Setup::Textured);
    sprite::SetBlend(device, Blend::Alpha);
    device->SetTexture(0, textures.GetTexture("bat"));
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);

    // A camera of its own, at the origin, with a near plane close enough for
    // the swarm to fly right up to the glass.
    const D3DVECTOR origin = MakeVector(0, 0, 0), ahead = MakeVector(0, 0, 1), up = MakeVector(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &origin, &ahead, &up);
    const float aspect = CameraAspect(width, height);
    D3DXMatrixPerspectiveFovLH(&projection, StageFieldOfViewY(stage, aspect), aspect, 0.01f, scene_camera::kFar);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    const D3DVECTOR yAxis = MakeVector(0, 1, 0), xAxis = MakeVector(1, 0, 0);
    D3DMATRIX turn, tilt, pose;
    D3DXMatrixRotationAxis(&turn, &yAxis, 1.57075f);
    D3DXMatrixRotationAxis(&tilt, &xAxis, 1.0471667f);
    D3DXMatrixMultiply(&pose, &turn, &tilt);
    for (D3DVECTOR& p : flyerPositions) {
      p.z = static_cast<float>(p.z - elapsedTime * 0.01);
      D3DMATRIX matrix = pose;
      matrix._41 = p.x;
      matrix._42 = p.y;
      matrix._43 = p.z;
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
      if (batMesh) batMesh->Render(device, nullptr);
    }
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  }

  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  sprite::SetSetup(device, Setup::Faded);
  sprite::SetBlend(device, Blend::Alpha);
  const int variant = exitVariant >= 0 && exitVariant < 5 ? exitVariant : 0;
  device->SetTexture(0, textures.GetTexture(kCreatureTextures[variant]));

  double h = GetProgress(10);
  if (h < 0) h = 1;
  const double m = (1 - (1 - h) * (1 - h)) * 384;
  DWORD alpha;
  if (variant < 4)
    alpha = static_cast<DWORD>(h * 255);
  else
    alpha = h < 0.8 ? static_cast<DWORD>(h * 1.25 * 255) : static_cast<DWORD>((1 - h) * 5 * 255);
  const D3DCOLOR colour = alpha << 24;
  const float left = static_cast<float>(x0 + (512 - m) * w * 0.0009765625);
  const float right = static_cast<float>(x0 + (512 + m) * w * 0.0009765625);
  const float top = static_cast<float>(y0 + (384 - m) * w * 0.0009765625);
  const float bottom = static_cast<float>(y0 + (384 + m) * w * 0.0009765625);
  sprite::ColouredVertex corners[4] = {
      {left, bottom, 0, 1, colour, 0, 1},
      {left, top, 0, 1, colour, 0, 0},
      {right, bottom, 0, 1, colour, 1, 1},
      {right, top, 0, 1, colour, 1, 0},
  };
  if (variant == 4) {
    // The big bat tilts by up to 45 degrees and slides right while it swells.
    const float cx = x0 + 0.5f * w, cy = y0 + 0.375f * w;
    const double theta = -0.785375 * h;
    const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
    const float shift = static_cast<float>(0.146484375 * w * h);
    for (sprite::ColouredVertex& v : corners) {
      const float dx = v.x - cx, dy = v.y - cy;
      v.x = cx + dx * c - dy * s + shift;
      v.y = cy + dx * s + dy * c;
    }
  }
  sprite::DrawColouredCorners(device, corners);
  return 0;
}
