// A flock of bats wandering through a large region of world space, each along
// a Catmull-Rom spline through random control points that keeps bending back
// towards the flock's centre.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw/interfaces.h"

class Bat {
 public:
  explicit Bat(const D3DVECTOR& centre);

  // Moves the bat by one frame and gives the matrix that places the bat mesh:
  // +X along the flight, +Y up as far as the flight allows.
  void Update(double elapsedMs, D3DMATRIX* world);

  D3DVECTOR points[4];
  float t = 0.0f;
  const D3DVECTOR& centre;

 private:
  void NextSegment();
};

D3DVECTOR RandomPoint(const D3DVECTOR& centre);

class CBatFlock {
 public:
  // A negative count makes an empty flock.
  CBatFlock(int count, const D3DVECTOR& centre);
  // Its bats hold references to `centre`: the flock stays where it was made.
  CBatFlock(const CBatFlock&) = delete;
  CBatFlock& operator=(const CBatFlock&) = delete;

  int Count() const { return count; }
  Bat& operator[](int i) { return *bats[static_cast<size_t>(i)]; }

  std::vector<std::unique_ptr<Bat>> bats;
  int count;
  D3DVECTOR centre;
};
