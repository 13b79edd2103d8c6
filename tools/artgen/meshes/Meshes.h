// The 3D objects: the bat in its three wing poses and the kitchen's cauldron.
// Shared with the painters, which draw the bat texture and the cauldron from
// the same geometry.
#pragma once

#include "encode/XFile.h"

namespace artgen {

// pose 0: wings raised, 1: level, 2: lowered. Same vertices, same order.
MeshData BuildBat(int pose);
// The bat is modelled one unit across (x forward, z across, the spread pose)
// and drawn this many times larger, so it reads at the flock's distance.
constexpr float kBatScale = 2.0f;
// Texture coordinates of a point of the spread (level) bat, in model units.
void BatUv(float x, float z, float* u, float* v);
// The spread bat's key points in model units (x forward, z across; left wing z < 0),
// for the painter of its texture.
struct BatPoint {
  float x, z;
};
struct BatWingPoints {
  BatPoint shoulder, elbow, wrist, tip, finger4, finger5, hip;
};
BatWingPoints BatWing(int side);  // 0 left, 1 right
constexpr BatPoint kBatNose{0.17f, 0}, kBatTail{-0.15f, 0};

// The cauldron around its own origin; about 1.2 units in radius.
MeshData BuildCauldron();
// The offset at which the program places it.
constexpr float kCauldronX = -2.2f, kCauldronY = -0.2f, kCauldronZ = 10.0f;

}  // namespace artgen
