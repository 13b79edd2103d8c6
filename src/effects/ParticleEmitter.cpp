#include "effects/ParticleEmitter.h"

#include <cmath>

#include "effects/CParticleSystem.h"

void ParticleEmitter::Emit(const std::list<CollisionMesh>& meshes, std::list<Particle>& particles, float step) {
  float total = step * rate + carry;
  float whole = std::floor(total);
  carry = total - whole;
  // A step that is negative (a clock that ran back) gives no particles.
  int n = whole > 0.0f ? static_cast<int>(whole) : 0;
  for (int i = 0; i < n; ++i) {
    particles.emplace_back();
    Particle& particle = particles.back();
    particle.Init(position, CParticleSystem::kBaseSize);
    particle.Update(meshes, step * static_cast<float>(i) / static_cast<float>(n));
  }
}
