/*
 * Flies each bat along a curve through four control points. Bat::Update advances t from points[1]
 * towards points[2]; once t passes 1, NextSegment shifts the points down and makes a new last one.
 * The position and a second sample of the same curve then give the world matrix. Random choices
 * draw on dm::crt::rand, so adding or reordering calls changes the flight.
 */
#include "effects/CBatFlock.h"

#include <cmath>

#include "platform/d3dx/d3dx.h"
#include "platform/win32/Crt.h"

namespace {

D3DVECTOR Vec(float x, float y, float z) {
  D3DVECTOR v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}
D3DVECTOR Add(const D3DVECTOR& a, const D3DVECTOR& b) { return Vec(a.x + b.x, a.y + b.y, a.z + b.z); }
D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }
D3DVECTOR Normalized(const D3DVECTOR& v) {
  D3DVECTOR out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

}  // namespace

D3DVECTOR RandomPoint(const D3DVECTOR& centre) {
  using dm::crt::rand;
  D3DVECTOR p;
  // The Z draw is offset by the centre's Y and the Y draw by its Z: that is
  // where the flocks have always flown.
  p.x = static_cast<float>((rand() % 3000) * 0.1 - 150 + centre.x);
  p.z = static_cast<float>(((rand() * 11) % 3000) * 0.1 - 150 + centre.y);
  p.y = static_cast<float>(((rand() * 13) % 500) * 0.1 - 25 + centre.z);
  return p;
}

Bat::Bat(const D3DVECTOR& centreIn) : centre(centreIn) {
  for (D3DVECTOR& p : points) p = RandomPoint(centre);
  t = static_cast<float>((dm::crt::rand() % 100) * 0.01);
  // Two calls bring random points 2 and 3 down to 0 and 1, so the first stretch flown ends 5 units
  // away horizontally, not at another far random point.
  NextSegment();
  NextSegment();
}

void Bat::NextSegment() {
  using dm::crt::rand;
  points[0] = points[1];
  points[1] = points[2];
  points[2] = points[3];
  const D3DVECTOR heading = Normalized(Sub(points[2], points[1]));
  const D3DVECTOR toCentre = Normalized(Sub(centre, points[2]));
  const double a = (rand() % 1000) * 0.001;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  const D3DVECTOR turnPlus = Vec(heading.x * c - heading.z * s, 0, heading.x * s + heading.z * c);
  const D3DVECTOR turnMinus = Vec(heading.x * c + heading.z * s, 0, -heading.x * s + heading.z * c);
  const D3DVECTOR towardsMinus = Add(toCentre, turnMinus);
  const D3DVECTOR towardsPlus = Add(toCentre, turnPlus);
  // Both turns have the same length, so the longer sum with toCentre marks the one heading more
  // nearly to the centre.
  const D3DVECTOR chosen = D3DXVec3Length(&towardsMinus) < D3DXVec3Length(&towardsPlus) ? turnPlus : turnMinus;
  D3DVECTOR step = Normalized(chosen);
  step.x = 5 * step.x;
  step.z = 5 * step.z;
  step.y = static_cast<float>((rand() % 1000) * 0.005 - 2.5);
  D3DVECTOR next = Add(points[2], step);
  if (next.y < 5) next.y = 5;
  // A dip to 0.7 lasts one point: the next height is at most 0.7 + 2.495 = 3.195, which the line
  // above lifts to 5, and exactly 5 fails this test.
  if (next.y > 5 && next.y < 15 && rand() % 10 > 4) next.y = 0.7f;
  if (next.y > 40) next.y = 40;
  points[3] = next;
}

void Bat::Update(double elapsedMs, D3DMATRIX* world) {
  // The divisor is redrawn per call from 1500 to 2499, so 20 ms adds about 0.008 to 0.013.
  t = static_cast<float>(t + elapsedMs / ((dm::crt::rand() % 1000 - 500) + 2000));
  if (t > 1) {
    t = 0;
    NextSegment();
  }
  D3DVECTOR position, ahead, direction;
  D3DXVec3CatmullRom(&position, &points[0], &points[1], &points[2], &points[3], t);
  // Near the end the second sample is taken behind, keeping it within the segment; the swapped
  // subtraction still points forward.
  if (t + 0.005f <= 1) {
    D3DXVec3CatmullRom(&ahead, &points[0], &points[1], &points[2], &points[3], t + 0.005f);
    direction = Sub(ahead, position);
  } else {
    D3DXVec3CatmullRom(&ahead, &points[0], &points[1], &points[2], &points[3], t - 0.005f);
    direction = Sub(position, ahead);
  }
  const D3DVECTOR up = Vec(0, 1, 0);
  D3DVECTOR side, lift;
  D3DXVec3Cross(&side, &direction, &up);
  side = Normalized(side);
  const D3DVECTOR forward = Normalized(direction);
  D3DXVec3Cross(&lift, &side, &forward);
  lift = Normalized(lift);
  D3DXMatrixIdentity(world);
  world->_11 = forward.x;
  world->_12 = forward.y;
  world->_13 = forward.z;
  world->_21 = lift.x;
  world->_22 = lift.y;
  world->_23 = lift.z;
  world->_31 = side.x;
  world->_32 = side.y;
  world->_33 = side.z;
  world->_41 = position.x;
  world->_42 = position.y;
  world->_43 = position.z;
}

CBatFlock::CBatFlock(int countIn, const D3DVECTOR& centreIn) : count(countIn < 0 ? 0 : countIn), centre(centreIn) {
  bats.reserve(static_cast<size_t>(count));
  // Passes the member, not centreIn, because the bat keeps a reference that must live as long as
  // the flock.
  for (int i = 0; i < count; ++i) bats.push_back(std::make_unique<Bat>(centre));
}
