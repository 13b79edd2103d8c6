/*
 * Turns an indexed triangle list into world-space triangles with ready-made planes, then answers
 * motion queries against them. Build does the costly work once: vertices first, then each
 * triangle's box, edge normals, edge planes and face plane, which the queries only read.
 * FindFirstHit narrows the search by boxes before it solves for a crossing time and asks Inside
 * whether the point lies within the edges. EdgeExitTime works from the edge planes alone, for a
 * point already on a triangle.
 */
#include "effects/CollisionMesh.h"

#include <limits>

#include "framework/LogSink.h"

void CollisionMesh::Clear() {
  vertices.clear();
  vertices.shrink_to_fit();
  triangles.clear();
  triangles.shrink_to_fit();
  vertexCount = 0;
  triangleCount = 0;
  // An empty mesh keeps a box at the origin; a segment passing there may get through the box test
  // but then finds no triangles.
  bounds = BoundingBox{0, 0, 0, 0, 0, 0};
}

bool CollisionMesh::Build(const Matrix3& rotation, const D3DVECTOR& offset, const D3DVECTOR* positions,
                          std::size_t newVertexCount, const std::uint16_t* indices, std::size_t newTriangleCount) {
  // The old contents go before the arguments are checked, so a refused call also loses the
  // previous mesh, and positions must not point into this mesh's own vertices.
  Clear();
  // Counts beyond 16 bits would wrap and let indices point past the vertices,
  // so such a mesh is refused rather than cut short.
  bool valid = newVertexCount <= kMaxCount && newTriangleCount <= kMaxCount &&
               (newVertexCount == 0 || positions != nullptr) && (newTriangleCount == 0 || indices != nullptr);
  // The valid test comes first in the condition, so a missing index array is never read. With no
  // vertices, any index at all is out of range.
  for (std::size_t i = 0; valid && i < newTriangleCount * 3; ++i) {
    if (indices[i] >= newVertexCount) valid = false;
  }
  if (!valid) {
    dm::LogSinkWrite("ERROR: collision mesh too large or its indices out of range (CollisionMesh::Build)");
    return false;
  }

  vertexCount = static_cast<std::uint16_t>(newVertexCount);
  triangleCount = static_cast<std::uint16_t>(newTriangleCount);
  vertices.resize(vertexCount);
  triangles.resize(triangleCount);

  for (std::size_t i = 0; i < vertexCount; ++i) vertices[i] = Add(TransformByMatrix3(positions[i], rotation), offset);

  for (std::size_t t = 0; t < triangleCount; ++t) {
    CollisionTriangle& tri = triangles[t];
    tri.index0 = indices[3 * t];
    tri.index1 = indices[3 * t + 1];
    tri.index2 = indices[3 * t + 2];
    const D3DVECTOR corners[3] = {vertices[tri.index0], vertices[tri.index1], vertices[tri.index2]};
    tri.bounds = BoxOfPoints(corners, 3);

    D3DVECTOR* edgeNormals[3] = {&tri.edgeNormal0, &tri.edgeNormal1, &tri.edgeNormal2};
    Plane* edgePlanes[3] = {&tri.edgePlane0, &tri.edgePlane1, &tri.edgePlane2};
    for (int k = 0; k < 3; ++k) {
      const D3DVECTOR& a = corners[k];
      const D3DVECTOR& b = corners[(k + 1) % 3];
      const D3DVECTOR& c = corners[(k + 2) % 3];
      // Subtracting the part of w that runs along e leaves the inward perpendicular: a (0,0,0), b
      // (4,0,0), c (1,3,0) give a factor of 4/16 and the normal (0,3,0). Coinciding a and b divide
      // zero by zero, and the resulting NaNs make Inside false.
      D3DVECTOR e = Subtract(b, a);
      D3DVECTOR w = Subtract(c, a);
      *edgeNormals[k] = Subtract(w, Scale(e, Dot(w, e) / LengthSquared(e)));
      *edgePlanes[k] = PlaneFromNormalAndPoint(*edgeNormals[k], a);
    }
    tri.facePlane =
        PlaneFromNormalAndPoint(Cross(Subtract(corners[0], corners[2]), Subtract(corners[1], corners[2])), corners[0]);
  }

  // Covers all vertices, even those no triangle uses.
  if (vertexCount > 0) bounds = BoxOfPoints(vertices.data(), vertexCount);
  return true;
}

// The edge normals lie in the triangle's plane, so a q slightly above or below it through rounding
// is judged the same.
bool CollisionMesh::Inside(const CollisionTriangle& tri, const D3DVECTOR& q) const {
  return Dot(tri.edgeNormal0, Subtract(q, vertices[tri.index0])) >= 0.0f &&
         Dot(tri.edgeNormal1, Subtract(q, vertices[tri.index1])) >= 0.0f &&
         Dot(tri.edgeNormal2, Subtract(q, vertices[tri.index2])) >= 0.0f;
}

bool FindFirstHit(const std::list<CollisionMesh>& meshes, const D3DVECTOR& p, const D3DVECTOR& v, float span,
                  float best, CollisionHit* hit) {
  D3DVECTOR ends[2] = {p, Add(p, Scale(v, span))};
  const D3DVECTOR& target = ends[1];
  BoundingBox segment = BoxOfPoints(ends, 2);
  bool found = false;
  for (const CollisionMesh& mesh : meshes) {
    if (!BoxesOverlap(mesh.Bounds(), segment)) continue;
    const std::vector<CollisionTriangle>& triangles = mesh.Triangles();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const CollisionTriangle& tri = triangles[i];
      if (!BoxesOverlap(tri.bounds, segment)) continue;
      float s0 = PlaneDistance(tri.facePlane, p);
      float s1 = PlaneDistance(tri.facePlane, target);
      // Only a move from strictly one side to the other counts, in either direction; starting or
      // ending exactly on the plane is no hit. The negated test also rejects NaN.
      if (!(s0 * s1 < 0.0f)) continue;
      // Starting 2 above the plane and moving at -4 along its normal gives t = 0.5.
      float t = -s0 / Dot(PlaneNormal(tri.facePlane), v);
      if (!(t >= 0.0f && t <= span && t < best)) continue;
      if (!mesh.Inside(tri, Add(p, Scale(v, t)))) continue;
      // Lowering best makes later triangles beat this hit; until a first one is found, *hit stays
      // untouched.
      best = t;
      hit->time = t;
      hit->mesh = &mesh;
      hit->triangle = static_cast<std::uint16_t>(i);
      found = true;
    }
  }
  return found;
}

bool EdgeExitTime(const CollisionTriangle& tri, const D3DVECTOR& p, const D3DVECTOR& v, float span, float* time) {
  const Plane* planes[3] = {&tri.edgePlane0, &tri.edgePlane1, &tri.edgePlane2};
  float times[3];
  for (int k = 0; k < 3; ++k) {
    // The planes face inward, so a negative approach means heading outwards: at distance 3 and
    // approach -2 the edge is reached after 1.5 seconds.
    float approach = Dot(PlaneNormal(*planes[k]), v);
    // Moving parallel to an edge never crosses it. Dividing by a zero of
    // either sign would give +inf or -inf (or NaN on the edge), and a -inf or
    // NaN would wrongly block the other edges; the time is +inf instead.
    times[k] = approach == 0.0f ? std::numeric_limits<float>::infinity() : -PlaneDistance(*planes[k], p) / approach;
  }
  for (int k = 0; k < 3; ++k) {
    float candidate = times[k];
    if (candidate < times[(k + 1) % 3] && candidate < times[(k + 2) % 3] && candidate >= 0.0f) {
      // *time is written only when true is returned, so callers must not read it otherwise.
      if (candidate > 0.0f && candidate <= span) {
        *time = candidate;
        return true;
      }
      return false;
    }
  }
  return false;
}
