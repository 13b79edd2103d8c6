// The fire: emitters, the live particles and the meshes they collide with,
// simulated in fixed sub-steps and drawn additively.
#pragma once

#include <list>

#include "effects/CollisionMesh.h"
#include "effects/Particle.h"
#include "effects/ParticleEmitter.h"
#include "platform/ddraw/interfaces.h"

class CParticleSystem {
 public:
  // The longest sub-step: slow frames are cut into steps of this length.
  static constexpr float kMaxStep = 1.0f / 60.0f;
  static constexpr float kBaseSize = 0.8f;
  // No particle lives this long (lifetimes run from 0.5 s to 0.8996 s); a
  // whole number of sub-steps.
  static constexpr float kLongestLife = 54 * kMaxStep;

  CParticleSystem() = default;
  virtual ~CParticleSystem();
  CParticleSystem(const CParticleSystem&) = delete;
  CParticleSystem& operator=(const CParticleSystem&) = delete;

  // Neither is owned.
  void SetDevice(IDirect3DDevice3* newDevice, IDirect3DTexture2* newTexture);
  // An empty mesh at the end of the list, for the caller to Build.
  CollisionMesh& AddCollisionMesh();
  void AddEmitter(const ParticleEmitter& emitter);
  void Update(float seconds);
  // The argument is not used.
  void Render(float seconds);

  const std::list<ParticleEmitter>& Emitters() const { return emitters; }
  const std::list<Particle>& Particles() const { return particles; }
  std::list<Particle>& Particles() { return particles; }
  const std::list<CollisionMesh>& Meshes() const { return meshes; }

 private:
  IDirect3DDevice3* device = nullptr;
  IDirect3DTexture2* texture = nullptr;
  std::list<ParticleEmitter> emitters;
  std::list<Particle> particles;
  std::list<CollisionMesh> meshes;
};
