// A point that gives birth to particles at a steady rate.
#pragma once

#include <list>

#include "effects/CollisionMesh.h"
#include "effects/Particle.h"

struct ParticleEmitter {
  D3DVECTOR position{};
  float rate = 0.0f;   // particles per second
  float carry = 0.0f;  // fraction of a particle left over from earlier sub-steps

  // Appends the particles due in this sub-step, each already advanced by its
  // share of the step so that births spread evenly over it.
  void Emit(const std::list<CollisionMesh>& meshes, std::list<Particle>& particles, float step);
};
