#include "effects/Particle.h"

#include "platform/win32/Crt.h"

namespace {

int Rand100() { return dm::crt::rand() % 100; }
int Rand1000() { return dm::crt::rand() % 1000; }

constexpr float kCos30 = 0.8660254f;
constexpr float kSin30 = 0.5f;
constexpr float kThirtyDegrees = 0.5235988f;
constexpr float kFullCircle = 6.2831855f;
constexpr float kMaxSpeed = 10.0f;
constexpr float kBuoyancy = 6.0f;

}  // namespace

void Particle::Init(const D3DVECTOR& at, float birthSize) {
  age = 0.0f;
  attachedMesh = nullptr;
  attachedTriangle = 0;
  baseSize = birthSize;
  position = at;
  orientation = IdentityMatrix3();

  lifetime = Rand1000() * 0.001f * 0.4f + 0.5f;

  D3DVECTOR axis;
  axis.x = (Rand100() - 50) * 0.01f;
  axis.y = (Rand100() - 50) * 0.01f;
  axis.z = (Rand100() - 50) * 0.01f;
  orientation = RotateRows(orientation, axis, Rand100() * 0.06283185f);

  fadeStart = Rand100() * (lifetime * 0.25f) * 0.01f + lifetime * 0.5f;

  velocity.x = (Rand100() - 50) / 300.0f;
  velocity.y = 1.0f;
  velocity.z = (Rand100() - 50) / 300.0f;

  spin.x = (Rand1000() - 500) * 0.002f;
  spin.y = (Rand1000() - 500) * 0.002f;
  spin.z = (Rand1000() - 500) * 0.002f;

  SetSize(baseSize);
  corners[0].tu = 1.0f, corners[0].tv = 1.0f;
  corners[1].tu = 0.5f, corners[1].tv = 0.0f;
  corners[2].tu = 0.0f, corners[2].tv = 1.0f;
}

void Particle::SetSize(float s) {
  size = s;
  corners[0].x = kCos30 * s, corners[0].y = 0.0f, corners[0].z = kSin30 * s;
  corners[1].x = 0.0f, corners[1].y = 0.0f, corners[1].z = s;
  corners[2].x = -kCos30 * s, corners[2].y = 0.0f, corners[2].z = kSin30 * s;
}

bool Particle::Update(const std::list<CollisionMesh>& meshes, float step) {
  // A zero spin turns nothing: the rotation helper leaves a zero axis alone
  // and SetLength keeps a zero vector zero, so the particle just stops spinning.
  float angularSpeed = Length(spin);
  orientation = RotateRows(orientation, spin, angularSpeed * step);

  // The axis wanders while the angular speed stays.
  D3DVECTOR wobble;
  wobble.x = (Rand100() - 50) * 0.02f;
  wobble.y = (Rand100() - 50) * 0.02f;
  wobble.z = (Rand100() - 50) * 0.02f;
  spin = SetLength(Add(spin, wobble), angularSpeed);

  if (step > 0.0f) Move(meshes, step);

  velocity.y = velocity.y + kBuoyancy * step;
  if (Length(velocity) > kMaxSpeed) velocity = SetLength(velocity, kMaxSpeed);

  SetSize((lifetime - age) / lifetime * baseSize);
  age = age + step;
  return age < lifetime;
}

void Particle::Move(const std::list<CollisionMesh>& meshes, float step) {
  // A mesh rebuilt smaller under a sliding particle no longer has its triangle.
  if (attachedMesh != nullptr && attachedTriangle >= attachedMesh->TriangleCount()) attachedMesh = nullptr;
  float remaining = step;
  while (remaining > 0.0f) {
    float best = 2.0f * remaining;
    bool hit = false;
    bool exit = false;
    CollisionHit found;
    if (attachedMesh == nullptr) {
      if (FindFirstHit(meshes, position, velocity, remaining, best, &found)) {
        best = found.time;
        hit = true;
      }
    } else {
      // While sliding, only the way off the triangle matters.
      float exitTime;
      if (EdgeExitTime(attachedMesh->Triangles()[attachedTriangle], position, velocity, remaining, &exitTime)) {
        best = exitTime;
        exit = true;
      }
    }

    if (best > remaining) {
      position = Add(position, Scale(velocity, remaining));
      return;
    }

    if (hit) {
      position = Add(position, Scale(velocity, best));
      const CollisionTriangle& tri = found.mesh->Triangles()[found.triangle];
      D3DVECTOR n = PlaneNormal(tri.facePlane);
      D3DVECTOR tangent = RemoveComponent(velocity, n);
      D3DVECTOR a;
      float lo, hi;
      if (Length(tangent) > 0.01f) {
        // Glancing: keep sliding roughly the way it was going.
        a = SetLength(tangent, 1.0f);
        lo = -kThirtyDegrees;
        hi = kThirtyDegrees;
      } else {
        // Head-on: any direction in the plane, measured from the first edge.
        const std::vector<D3DVECTOR>& vertices = found.mesh->Vertices();
        a = SetLength(Subtract(vertices[tri.index0], vertices[tri.index1]), 1.0f);
        lo = 0.0f;
        hi = kFullCircle;
      }
      D3DVECTOR b = SetLength(Cross(a, n), 1.0f);
      float angle = lo + (hi - lo) * static_cast<float>(dm::crt::rand() % 1001) * 0.001f;
      velocity = SetLength(Add(Scale(a, std::cos(angle)), Scale(b, std::sin(angle))), Length(velocity));
      attachedMesh = found.mesh;
      attachedTriangle = found.triangle;
    } else if (exit) {
      // A thousandth of a second further on, clear of the edge.
      position = Add(Add(position, Scale(velocity, best)), Scale(velocity, 0.001f));
      attachedMesh = nullptr;
      attachedTriangle = 0;
    }
    remaining = remaining - best;
  }
}

D3DCOLOR Particle::Colour() const {
  if (age < fadeStart) return 0x00202020u;
  int level = static_cast<int>((lifetime - age) / (lifetime - fadeStart) * 32.0f);
  // Only reachable with a clock that ran backwards or a particle past its end.
  if (level < 0) level = 0;
  if (level > 32) level = 32;
  return static_cast<D3DCOLOR>(level) * 0x010101u;
}

void Particle::Render(IDirect3DDevice3* device) {
  D3DMATRIX world = WorldFromMatrix3(orientation, position);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  D3DCOLOR colour = Colour();
  for (ParticleVertex& corner : corners) corner.diffuse = colour;
  device->DrawPrimitive(D3DPT_TRIANGLELIST, kParticleVertexFormat, corners, 3, 0);
}
