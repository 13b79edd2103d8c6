// A static triangle mesh that particles bounce off and slide along, with the
// two queries the particle update needs: the earliest hit of a moving point,
// and the moment a sliding point leaves its triangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "effects/EffectMath.h"

struct CollisionTriangle {
  std::uint16_t index0, index1, index2;
  BoundingBox bounds;
  // Inward, not normalised: the part of the opposite corner's offset that is
  // perpendicular to the edge p0→p1, p1→p2, p2→p0 respectively.
  D3DVECTOR edgeNormal0, edgeNormal1, edgeNormal2;
  Plane edgePlane0, edgePlane1, edgePlane2;
  Plane facePlane;
};

class CollisionMesh {
 public:
  // Counts are 16-bit, so the mesh holds at most this many of each.
  static constexpr std::size_t kMaxCount = 65535;

  // Places the mesh in the world (each position × rotation + offset) and
  // precomputes every triangle. Replaces any previous contents. A mesh too
  // large for 16-bit counts, an index naming no vertex, or missing arrays are
  // refused: the mesh is left empty and false comes back.
  bool Build(const Matrix3& rotation, const D3DVECTOR& offset, const D3DVECTOR* positions, std::size_t vertexCount,
             const std::uint16_t* indices, std::size_t triangleCount);

  // Edges included.
  bool Inside(const CollisionTriangle& triangle, const D3DVECTOR& q) const;

  const std::vector<D3DVECTOR>& Vertices() const { return vertices; }
  const std::vector<CollisionTriangle>& Triangles() const { return triangles; }
  std::uint16_t VertexCount() const { return vertexCount; }
  std::uint16_t TriangleCount() const { return triangleCount; }
  const BoundingBox& Bounds() const { return bounds; }

 private:
  void Clear();

  std::vector<D3DVECTOR> vertices;
  std::uint16_t vertexCount = 0;
  std::vector<CollisionTriangle> triangles;
  std::uint16_t triangleCount = 0;
  BoundingBox bounds{0, 0, 0, 0, 0, 0};
};

struct CollisionHit {
  float time = 0.0f;
  const CollisionMesh* mesh = nullptr;
  std::uint16_t triangle = 0;
};

// The earliest hit of the point p moving with velocity v within span seconds
// that beats best (the caller passes twice the span). Of hits at the same
// time the first in mesh and triangle order wins. False when nothing is hit.
bool FindFirstHit(const std::list<CollisionMesh>& meshes, const D3DVECTOR& p, const D3DVECTOR& v, float span,
                  float best, CollisionHit* hit);

// When the point p, sliding with velocity v, leaves the triangle within span
// seconds. False when it does not.
bool EdgeExitTime(const CollisionTriangle& triangle, const D3DVECTOR& p, const D3DVECTOR& v, float span, float* time);
