// Builds a collision mesh from arbitrary bytes (small coordinates so that the
// fire really meets it) and burns the fire into it for a few frames: the build
// must refuse what it cannot index, and every particle must stay finite, in
// its lifetime and attached only to a triangle that exists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/CParticleSystem.h"
#include "platform/win32/Crt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  dm::crt::srand(data[0] | (data[1] << 8));
  std::size_t vertexCount = data[2] % 32;
  std::size_t triangleCount = data[3] % 32;
  std::size_t at = 4;
  std::vector<D3DVECTOR> positions;
  for (std::size_t i = 0; i < vertexCount && at + 3 <= size; ++i, at += 3)
    positions.push_back(MakeVector(static_cast<std::int8_t>(data[at]) / 32.0f,
                                   static_cast<std::int8_t>(data[at + 1]) / 32.0f,
                                   static_cast<std::int8_t>(data[at + 2]) / 32.0f));
  std::vector<std::uint16_t> indices;
  for (std::size_t i = 0; i < triangleCount * 3 && at < size; ++i, ++at) indices.push_back(data[at] % 40);
  triangleCount = indices.size() / 3;

  CParticleSystem fire;
  CollisionMesh& mesh = fire.AddCollisionMesh();
  bool built = mesh.Build(IdentityMatrix3(), MakeVector(0, 0.5f, 0), positions.data(), positions.size(), indices.data(),
                          triangleCount);
  bool indexable = true;
  for (std::size_t i = 0; i < triangleCount * 3; ++i) indexable = indexable && indices[i] < positions.size();
  if (built != indexable) std::abort();
  if (!built && (mesh.TriangleCount() != 0 || mesh.VertexCount() != 0)) std::abort();

  ParticleEmitter emitter;
  emitter.position = MakeVector(0, 0, 0);
  emitter.rate = 300.0f;
  fire.AddEmitter(emitter);
  float frame = at < size ? (data[at] % 64) / 1000.0f : 1.0f / 60.0f;
  for (int i = 0; i < 20; ++i) {
    fire.Update(frame);
    for (const Particle& p : fire.Particles()) {
      if (!(p.age < p.lifetime)) std::abort();
      if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z)) std::abort();
      if (!std::isfinite(p.velocity.x) || !std::isfinite(p.velocity.y) || !std::isfinite(p.velocity.z)) std::abort();
      for (float m : p.orientation.m)
        if (!std::isfinite(m)) std::abort();
      if (p.attachedMesh && (p.attachedMesh != &mesh || p.attachedTriangle >= mesh.TriangleCount())) std::abort();
      (void)p.Colour();
    }
  }
  return 0;
}
