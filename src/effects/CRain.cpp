/*
 * Keeps a set of points falling through a box and draws each as a translucent streak. The
 * constructor scatters them, and Update lowers them by speed times the elapsed milliseconds,
 * giving those that pass the bottom a fresh x and z. Render builds the vertices anew from the
 * points on each call.
 */
#include "effects/CRain.h"

#include <cmath>

#include "platform/win32/Crt.h"

namespace {

// Alpha 0x40 is about a quarter: over white a channel becomes roughly 64 × 0.25 + 255 × 0.75 =
// 207, over black 16.
constexpr D3DCOLOR kStreakColour = 0x40404040;
constexpr float kStreak[6][3] = {
    {-0.02f, 0.0f, 0.0f}, {0.02f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, -0.02f}, {0.0f, 0.0f, 0.02f}, {0.0f, 1.0f, 0.0f},
};

struct StreakVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};

int R() { return dm::crt::rand() % 1000; }

}  // namespace

CRain::CRain(unsigned count, float speedIn, float centreXIn, float centreZIn, float sizeXIn, float sizeZIn, float topIn,
             float bottomIn)
    : centreX(centreXIn),
      centreZ(centreZIn),
      sizeX(sizeXIn),
      sizeZ(sizeZIn),
      top(topIn),
      bottom(bottomIn),
      speed(speedIn),
      drops(count) {
  for (D3DVECTOR& d : drops) {
    d.x = RandomX();
    d.z = RandomZ();
    d.y = static_cast<float>(R() * (top - bottom) * 0.001 + bottom);
  }
}

// R() stops at 999, so centreX 0 and sizeX 10 give -5 to 4.99, just short of the far edge.
float CRain::RandomX() const { return static_cast<float>(R() * sizeX * 0.001 + centreX - sizeX * 0.5); }
float CRain::RandomZ() const { return static_cast<float>(R() * sizeZ * 0.001 + centreZ - sizeZ * 0.5); }

void CRain::Update(double elapsedMs) {
  for (D3DVECTOR& d : drops) {
    d.y = static_cast<float>(d.y - speed * elapsedMs);
    if (d.y < bottom) {
      d.x = RandomX();
      d.z = RandomZ();
      // The overshoot is carried into the top of the box, whole boxes of it
      // dropped: after a long frame (a suspended machine) the drop is back in
      // the box at once instead of climbing back one box height a frame.
      const float overshoot = bottom - d.y;
      // With top 10, bottom 0 and a drop at -23, the overshoot 23 leaves 3 and the drop lands at
      // 7. A box of no height bypasses fmod, whose zero divisor would give NaN.
      d.y = top - (top > bottom ? std::fmod(overshoot, top - bottom) : overshoot);
    }
  }
}

void CRain::Render(IDirect3DDevice3* device) const {
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // The triangles are flat, so culling would hide those facing away.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  for (const D3DVECTOR& d : drops) {
    StreakVertex v[6];
    for (int i = 0; i < 6; ++i) v[i] = {d.x + kStreak[i][0], d.y + kStreak[i][1], d.z + kStreak[i][2], kStreakColour};
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, v, 6, D3DDP_WAIT);
  }
}
