// The fixed perspective camera and the bat's wing morph.
#include "scenes/Camera.h"

#include <cmath>

#include "platform/d3dx/d3dx.h"
#include "scenes/CSaverApp.h"
#include "scenes/SceneCamera.h"

float CameraAspect(std::int32_t width, std::int32_t height) {
  return static_cast<float>(
      1.0 / (static_cast<double>(static_cast<unsigned>(height)) / static_cast<double>(static_cast<unsigned>(width))));
}

float StageFieldOfViewY(const Stage& stage, float aspect) {
  using scene_camera::FieldOfViewY;
  if (!stage.beyondCanvas) return FieldOfViewY(aspect);
  const float lens = FieldOfViewY(CameraAspect(4, 3));
  if (stage.tallness == 1) return lens;
  // Visible height grows with the tangent of half the angle, so tallness scales the tangent, not
  // the angle: a tallness of 2 shows twice the height at the same distance.
  return static_cast<float>(2 * std::atan(std::tan(lens / 2.0) * stage.tallness));
}

HRESULT CSaverApp::UpdateCamera() {
  // The stage has to be settled first, because the lens below and the passes drawn later in the
  // frame read it.
  stage = StageFor(width, height, wideStage);
  const float aspect = CameraAspect(width, height);
  using namespace scene_camera;
  // DrawFlyingCreature overwrites view and projection and the rain overwrites world, so all three
  // are rebuilt here for the next frame.
  D3DXMatrixPerspectiveFovLH(&projection, StageFieldOfViewY(stage, aspect), aspect, kNear, kFar);
  const D3DVECTOR up = MakeVector(kUp.x, kUp.y, kUp.z);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);
  D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  return 0;
}

// Each third of the phase blends one key frame into the next, the last leading back to frame 0. A
// phase of 0.5 takes frames 1 and 2 with t = 3 * 0.17 = 0.51. Negative phases aren't clamped, so
// callers must pass 0 or more.
void MorphMesh(CMeshFile* target, CMeshFile* const frames[3], float phase) {
  if (phase > 1) phase = 1;
  int from, to;
  float t;
  if (phase < 0.33f) {
    from = 0, to = 1, t = 3 * phase;
  } else if (phase < 0.66f) {
    from = 1, to = 2, t = 3 * (phase - 0.33f);
  } else {
    from = 2, to = 0, t = 3 * (phase - 0.66f);
  }
  if (!target || !frames[from] || !frames[to]) return;
  D3DVERTEX *out = nullptr, *a = nullptr, *b = nullptr;
  DWORD outCount = 0, aCount = 0, bCount = 0, indexCount = 0;
  WORD* indices = nullptr;
  target->GetMeshGeometry("", &out, &outCount, &indices, &indexCount);
  frames[from]->GetMeshGeometry("", &a, &aCount, &indices, &indexCount);
  frames[to]->GetMeshGeometry("", &b, &bCount, &indices, &indexCount);
  // Meshes that disagree in size are morphed only as far as all of them reach.
  DWORD count = bCount;
  if (aCount < count) count = aCount;
  if (outCount < count) count = outCount;
  for (DWORD i = 0; i < count; ++i) {
    // Only positions are written; the target keeps its other vertex data.
    out[i].x = a[i].x + (b[i].x - a[i].x) * t;
    out[i].y = a[i].y + (b[i].y - a[i].y) * t;
    out[i].z = a[i].z + (b[i].z - a[i].z) * t;
  }
}
