#include "effects/CParticleSystem.h"

CParticleSystem::~CParticleSystem() {
  particles.clear();
  emitters.clear();
  meshes.clear();
}

void CParticleSystem::SetDevice(IDirect3DDevice3* newDevice, IDirect3DTexture2* newTexture) {
  device = newDevice;
  texture = newTexture;
}

CollisionMesh& CParticleSystem::AddCollisionMesh() {
  meshes.emplace_back();
  return meshes.back();
}

void CParticleSystem::AddEmitter(const ParticleEmitter& emitter) { emitters.push_back(emitter); }

void CParticleSystem::Update(float seconds) {
  // After a frame longer than any particle's life (a machine waking from
  // suspend) nothing alive before it is left, and only the births of its last
  // stretch are alive: simulating that stretch gives the same fire at a tiny
  // part of the cost.
  if (seconds > kLongestLife) seconds = kLongestLife;
  // Fixed sub-steps keep the motion stable on slow frames; a call with 0
  // still runs one sub-step of length 0.
  for (;;) {
    float step = seconds <= kMaxStep ? seconds : kMaxStep;
    for (ParticleEmitter& emitter : emitters) emitter.Emit(meshes, particles, step);
    for (auto it = particles.begin(); it != particles.end();) {
      if (it->Update(meshes, step))
        ++it;
      else
        it = particles.erase(it);
    }
    seconds -= step;
    if (!(seconds > 0.0f)) break;  // a frame of no number (NaN) runs one sub-step
  }
}

void CParticleSystem::Render(float) {
  if (device == nullptr) return;  // never configured: nothing to draw with
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // Additive: the fire only brightens what lies behind it.
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  device->SetTexture(0, texture);
  for (Particle& particle : particles) particle.Render(device);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
}
