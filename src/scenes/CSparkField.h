// Small glowing specks drifting over the scene (scenes 1 and 2). Each pulses
// on a triangle wave and is re-spawned inside the spawn rectangle when its
// life runs out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ddraw/interfaces.h"

struct Spark {
  float x;
  float y;
  double life;  // ms left before re-spawn
  float vx;     // drift factors in [-1, 1)
  float vy;
};

class CSparkField {
 public:
  CSparkField(unsigned count, float halfSize, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
              std::int32_t yMax, float speedX, float speedY);

  void Update(double elapsedMs);
  // Draws every spark as a grey coloured quad with the states the caller set.
  void Render(IDirect3DDevice3* device) const;

  std::vector<Spark> sparks;
  std::int32_t xMin, yMin, xMax, yMax;
  float speedX, speedY;
  float halfSize;

 private:
  void Respawn(Spark& spark) const;
};
