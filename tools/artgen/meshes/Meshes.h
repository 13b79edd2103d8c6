// The 3D objects: the bat in its three wing poses and the kitchen's cauldron.
// Shared with the painters, which draw the bat texture and the cauldron from
// the same geometry.
#pragma once

#include "encode/XFile.h"

namespace artgen {

// pose 0: wings raised, 1: level, 2: lowered. Same vertices, same order.
MeshData BuildBat(int pose);
// Texture coordinates of a point of the spread (level) bat: x forward, z across.
void BatUv(float x, float z, float* u, float* v);

// The cauldron around its own origin; about 1.2 units in radius.
MeshData BuildCauldron();
// The offset at which the program places it.
constexpr float kCauldronX = -2.2f, kCauldronY = -0.2f, kCauldronZ = 10.0f;

}  // namespace artgen
