// One fire particle: a small textured triangle that rises, glances off the
// collision meshes, spins, shrinks and fades out.
#pragma once

#include <cstdint>
#include <list>

#include "effects/CollisionMesh.h"
#include "effects/EffectMath.h"
#include "platform/ddraw/interfaces.h"

// A corner as sent to the device: D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct ParticleVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  float tu, tv;
};
static_assert(sizeof(ParticleVertex) == 24, "the vertex layout the device reads");

constexpr DWORD kParticleVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Particle {
  float age = 0.0f;
  float lifetime = 0.0f;
  float fadeStart = 0.0f;
  D3DVECTOR position{};
  Matrix3 orientation{};
  const CollisionMesh* attachedMesh = nullptr;  // into the system's mesh list, whose elements never move
  std::uint16_t attachedTriangle = 0;
  D3DVECTOR velocity{};
  D3DVECTOR spin{};  // axis scaled by the angular speed, radians per second
  float baseSize = 0.0f;
  float size = 0.0f;
  ParticleVertex corners[3] = {};

  // A newborn particle at `at`, with random lifetime, turn, fade, drift and spin.
  void Init(const D3DVECTOR& at, float birthSize);
  void SetSize(float s);
  // Advances by step seconds; false once the particle has reached its lifetime.
  bool Update(const std::list<CollisionMesh>& meshes, float step);
  // Grey, no alpha: drawn additively, so it fades towards black.
  D3DCOLOR Colour() const;
  void Render(IDirect3DDevice3* device);

 private:
  void Move(const std::list<CollisionMesh>& meshes, float step);
};
