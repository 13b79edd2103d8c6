// Rain: thin grey streaks (two crossed triangles each) falling through a box
// of world space in front of the camera, recycled at the top when they leave
// the bottom. No texture, no device resources.
#pragma once

#include <vector>

#include "platform/ddraw/interfaces.h"

class CRain {
 public:
  CRain(unsigned count, float speed, float centreX, float centreZ, float sizeX, float sizeZ, float top, float bottom);

  void Update(double elapsedMs);
  // Sets its own blend, stage and cull states (and leaves them) and draws every drop.
  void Render(IDirect3DDevice3* device) const;

  float centreX, centreZ, sizeX, sizeZ, top, bottom, speed;
  std::vector<D3DVECTOR> drops;  // bottom end of each streak

 private:
  float RandomX() const;
  float RandomZ() const;
};
