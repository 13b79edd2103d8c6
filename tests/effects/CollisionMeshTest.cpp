// Collision geometry: the helpers, building a mesh, the first hit of a moving
// point and the moment a sliding point leaves its triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <vector>

#include "effects/CollisionMesh.h"

namespace {

D3DVECTOR V(float x, float y, float z) { return MakeVector(x, y, z); }

void ExpectVector(const D3DVECTOR& actual, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

// A right triangle in the plane z = 1: p0 (0,0,1), p1 (2,0,1), p2 (0,2,1).
// Its face normal is +Z; edge 0 lies on y = 0, edge 1 on x + y = 2, edge 2 on x = 0.
const std::vector<D3DVECTOR> kCorners = {V(0, 0, 1), V(2, 0, 1), V(0, 2, 1)};
const std::vector<std::uint16_t> kOneTriangle = {0, 1, 2};

CollisionMesh& AddMesh(std::list<CollisionMesh>& meshes, const std::vector<D3DVECTOR>& positions,
                       const std::vector<std::uint16_t>& indices, D3DVECTOR offset = V(0, 0, 0)) {
  meshes.emplace_back();
  EXPECT_TRUE(meshes.back().Build(IdentityMatrix3(), offset, positions.data(), positions.size(), indices.data(),
                                  indices.size() / 3));
  return meshes.back();
}

TEST(CollisionHelpers, BoxesOverlapInclusively) {
  BoundingBox a{0, 0, 0, 1, 1, 1};
  struct Case {
    BoundingBox b;
    bool overlap;
  } cases[] = {
      {{1, 0, 0, 2, 1, 1}, true},                       // touching faces
      {{1, 1, 1, 2, 2, 2}, true},                       // touching corners
      {{0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f}, true},  // inside
      {{1.0001f, 0, 0, 2, 1, 1}, false},                // just apart on X
      {{0, -2, 0, 1, -0.0001f, 1}, false},              // just apart on Y
      {{0, 0, 1.5f, 1, 1, 2}, false},                   // apart on Z only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesOverlap(a, c.b), c.overlap) << c.b.minX << "," << c.b.minY << "," << c.b.minZ;
    EXPECT_EQ(BoxesOverlap(c.b, a), c.overlap);
  }
}

TEST(CollisionHelpers, VectorHelpers) {
  ExpectVector(Cross(V(1, 0, 0), V(0, 1, 0)), 0, 0, 1);
  ExpectVector(Cross(V(0, 1, 0), V(1, 0, 0)), 0, 0, -1);
  ExpectVector(SetLength(V(3, 0, 4), 10), 6, 0, 8);
  ExpectVector(RemoveComponent(V(1, 2, 3), V(0, 1, 0)), 1, 0, 3);
  // A quarter turn about +Z takes +X to +Y (right-handed formula).
  ExpectVector(RotateAboutAxis(V(1, 0, 0), V(0, 0, 5), 1.5707964f), 0, 1, 0);
  // The part along the axis is kept.
  ExpectVector(RotateAboutAxis(V(1, 0, 2), V(0, 0, 1), 3.1415927f), -1, 0, 2, 1e-5f);

  BoundingBox box = BoxOfPoints(std::vector<D3DVECTOR>{V(1, -2, 3), V(-1, 5, 0), V(0, 0, 7)}.data(), 3);
  EXPECT_EQ(box.minX, -1);
  EXPECT_EQ(box.minY, -2);
  EXPECT_EQ(box.minZ, 0);
  EXPECT_EQ(box.maxX, 1);
  EXPECT_EQ(box.maxY, 5);
  EXPECT_EQ(box.maxZ, 7);

  Plane plane = PlaneFromNormalAndPoint(V(0, 0, 2), V(5, 5, 3));
  EXPECT_EQ(plane.c, 1.0f);
  EXPECT_EQ(plane.d, -3.0f);
  EXPECT_EQ(PlaneDistance(plane, V(9, 9, 5)), 2.0f);
}

TEST(CollisionHelpers, ZeroVectorsStayFinite) {
  // A zero direction has nothing to rescale or to turn about.
  ExpectVector(SetLength(V(0, 0, 0), 1), 0, 0, 0);
  ExpectVector(RotateAboutAxis(V(1, 2, 3), V(0, 0, 0), 1.0f), 1, 2, 3);
  Matrix3 m = RotateRows(IdentityMatrix3(), V(0, 0, 0), 2.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], IdentityMatrix3().m[i]);
}

TEST(CollisionHelpers, MatricesAreRowMajorRowVectors) {
  // Rows (0,1,0), (-1,0,0), (0,0,1): a quarter turn taking X to Y.
  Matrix3 m{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
  ExpectVector(TransformByMatrix3(V(2, 3, 4), m), -3, 2, 4);
  D3DMATRIX w = WorldFromMatrix3(m, V(7, 8, 9));
  EXPECT_EQ(w._12, 1);
  EXPECT_EQ(w._21, -1);
  EXPECT_EQ(w._33, 1);
  EXPECT_EQ(w._14, 0);
  EXPECT_EQ(w._34, 0);
  EXPECT_EQ(w._41, 7);
  EXPECT_EQ(w._42, 8);
  EXPECT_EQ(w._43, 9);
  EXPECT_EQ(w._44, 1);
}

TEST(CollisionMeshBuild, PrecomputesTrianglesInWorldSpace) {
  Matrix3 quarterTurn{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
  CollisionMesh mesh;
  ASSERT_TRUE(mesh.Build(quarterTurn, V(10, 0, 0), kCorners.data(), 3, kOneTriangle.data(), 1));
  ASSERT_EQ(mesh.VertexCount(), 3);
  ASSERT_EQ(mesh.TriangleCount(), 1);
  ExpectVector(mesh.Vertices()[1], 10, 2, 1);  // (2,0,1) turned to (0,2,1), then moved
  ExpectVector(mesh.Vertices()[2], 8, 0, 1);
  EXPECT_EQ(mesh.Bounds().minX, 8);
  EXPECT_EQ(mesh.Bounds().maxX, 10);
  EXPECT_EQ(mesh.Bounds().maxY, 2);

  CollisionMesh flat;
  ASSERT_TRUE(flat.Build(IdentityMatrix3(), V(0, 0, 0), kCorners.data(), 3, kOneTriangle.data(), 1));
  const CollisionTriangle& t = flat.Triangles()[0];
  ExpectVector(t.edgeNormal0, 0, 2, 0);
  ExpectVector(t.edgeNormal1, -1, -1, 0);
  ExpectVector(t.edgeNormal2, 2, 0, 0);
  EXPECT_FLOAT_EQ(t.edgePlane1.a, -0.70710677f);
  EXPECT_FLOAT_EQ(t.edgePlane1.d, 1.4142135f);  // through p1 = (2,0,1)
  EXPECT_EQ(t.facePlane.c, 1.0f);
  EXPECT_EQ(t.facePlane.d, -1.0f);
  EXPECT_EQ(t.bounds.maxX, 2);
  EXPECT_EQ(t.bounds.minZ, 1);
}

TEST(CollisionMeshBuild, RefusesMeshesItCannotIndexSafely) {
  std::vector<D3DVECTOR> many(70000, V(0, 0, 0));
  std::vector<std::uint16_t> badIndex = {0, 1, 3};
  std::vector<std::uint16_t> triangles(3 * 70000, 0);
  struct Case {
    const char* what;
    const D3DVECTOR* positions;
    std::size_t vertexCount;
    const std::uint16_t* indices;
    std::size_t triangleCount;
  } cases[] = {
      {"more vertices than 16 bits count", many.data(), 65536, kOneTriangle.data(), 1},
      {"more triangles than 16 bits count", kCorners.data(), 3, triangles.data(), 65536},
      {"an index past the vertices", kCorners.data(), 3, badIndex.data(), 1},
      {"no positions", nullptr, 3, kOneTriangle.data(), 1},
      {"no indices", kCorners.data(), 3, nullptr, 1},
  };
  for (const Case& c : cases) {
    CollisionMesh mesh;
    ASSERT_TRUE(mesh.Build(IdentityMatrix3(), V(0, 0, 0), kCorners.data(), 3, kOneTriangle.data(), 1));
    EXPECT_FALSE(mesh.Build(IdentityMatrix3(), V(0, 0, 0), c.positions, c.vertexCount, c.indices, c.triangleCount))
        << c.what;
    // Refused means empty, not half-built: nothing can be hit any more.
    EXPECT_EQ(mesh.VertexCount(), 0) << c.what;
    EXPECT_EQ(mesh.TriangleCount(), 0) << c.what;
    EXPECT_TRUE(mesh.Triangles().empty()) << c.what;
  }
  // The largest mesh 16-bit counts can hold is accepted.
  CollisionMesh largest;
  EXPECT_TRUE(largest.Build(IdentityMatrix3(), V(0, 0, 0), many.data(), 65535, triangles.data(), 65535));
  EXPECT_EQ(largest.VertexCount(), 65535);
  EXPECT_EQ(largest.TriangleCount(), 65535);
}

TEST(FindFirstHit, SegmentsAgainstOneTriangle) {
  std::list<CollisionMesh> meshes;
  AddMesh(meshes, kCorners, kOneTriangle);
  struct Case {
    const char* what;
    D3DVECTOR p, v;
    float span, best;
    bool hit;
    float time;
  } cases[] = {
      {"straight through the middle", V(0.5f, 0.5f, 0), V(0, 0, 1), 2, 4, true, 1},
      {"from the normal side", V(0.5f, 0.5f, 3), V(0, 0, -2), 2, 4, true, 1},
      {"exactly on a corner", V(0, 0, 0), V(0, 0, 1), 2, 4, true, 1},
      {"exactly on the long edge", V(1, 1, 0), V(0, 0, 1), 2, 4, true, 1},
      {"at the far corner, boxes only touching", V(2, 0, 0), V(0, 0, 1), 2, 4, true, 1},
      {"slanted", V(0, 0, 0), V(0.5f, 0.5f, 2), 1, 2, true, 0.5f},
      {"just outside the long edge", V(1.25f, 1, 0), V(0, 0, 1), 2, 4, false, 0},
      {"ends exactly on the plane", V(0.5f, 0.5f, 0), V(0, 0, 1), 1, 2, false, 0},
      {"starts exactly on the plane", V(0.5f, 0.5f, 1), V(0, 0, 1), 2, 4, false, 0},
      {"too short to reach", V(0.5f, 0.5f, 0), V(0, 0, 1), 0.5f, 1, false, 0},
      {"moving away", V(0.5f, 0.5f, 0), V(0, 0, -1), 2, 4, false, 0},
      {"parallel to the plane", V(0.5f, 0.5f, 0), V(1, 0, 0), 2, 4, false, 0},
      {"not earlier than best", V(0.5f, 0.5f, 0), V(0, 0, 1), 2, 1, false, 0},
  };
  for (const Case& c : cases) {
    CollisionHit hit;
    bool found = FindFirstHit(meshes, c.p, c.v, c.span, c.best, &hit);
    EXPECT_EQ(found, c.hit) << c.what;
    if (found && c.hit) {
      EXPECT_FLOAT_EQ(hit.time, c.time) << c.what;
      EXPECT_EQ(hit.mesh, &meshes.front()) << c.what;
      EXPECT_EQ(hit.triangle, 0) << c.what;
    }
  }
}

TEST(FindFirstHit, EarliestHitWinsAndTiesGoToTheFirstFound) {
  // Triangle 0 and 2 in z = 1 (the same corners), triangle 1 in z = 0.5.
  std::vector<D3DVECTOR> positions = kCorners;
  positions.push_back(V(0, 0, 0.5f));
  positions.push_back(V(2, 0, 0.5f));
  positions.push_back(V(0, 2, 0.5f));
  std::list<CollisionMesh> meshes;
  AddMesh(meshes, positions, {0, 1, 2, 3, 4, 5, 0, 1, 2});
  AddMesh(meshes, kCorners, kOneTriangle);

  CollisionHit hit;
  ASSERT_TRUE(FindFirstHit(meshes, V(0.5f, 0.5f, 0), V(0, 0, 1), 2, 4, &hit));
  EXPECT_EQ(hit.mesh, &meshes.front());
  EXPECT_EQ(hit.triangle, 1);  // a later triangle that is hit sooner
  EXPECT_FLOAT_EQ(hit.time, 0.5f);

  // From above, z = 1 comes first: three triangles tie; mesh 0, triangle 0 wins.
  ASSERT_TRUE(FindFirstHit(meshes, V(0.5f, 0.5f, 2), V(0, 0, -1), 2, 4, &hit));
  EXPECT_EQ(hit.mesh, &meshes.front());
  EXPECT_EQ(hit.triangle, 0);
  EXPECT_FLOAT_EQ(hit.time, 1.0f);

  // With the first mesh out of the way, the second one's triangle is found.
  std::list<CollisionMesh> shifted;
  AddMesh(shifted, kCorners, kOneTriangle, V(100, 0, 0));
  AddMesh(shifted, kCorners, kOneTriangle);
  ASSERT_TRUE(FindFirstHit(shifted, V(0.5f, 0.5f, 2), V(0, 0, -1), 2, 4, &hit));
  EXPECT_EQ(hit.mesh, &shifted.back());
}

TEST(FindFirstHit, DegenerateTrianglesAreNeverHit) {
  std::list<CollisionMesh> meshes;
  // Corners 0 and 1 coincide: the triangle is the segment x = 0, y 0..2, z = 1.
  AddMesh(meshes, {V(0, 0, 1), V(0, 0, 1), V(0, 2, 1)}, {0, 1, 2});
  // Three corners on one line.
  AddMesh(meshes, {V(0, 0, 1), V(1, 1, 1), V(2, 2, 1)}, {0, 1, 2});
  CollisionHit hit;
  EXPECT_FALSE(FindFirstHit(meshes, V(0, 1, 0), V(0, 0, 1), 2, 4, &hit));
  EXPECT_FALSE(FindFirstHit(meshes, V(0, 0, 0), V(0, 0, 1), 2, 4, &hit));
  EXPECT_FALSE(FindFirstHit(meshes, V(1, 1, 0), V(0, 0, 1), 2, 4, &hit));
  EXPECT_FALSE(FindFirstHit(meshes, V(-1, 1, 1), V(1, 0, 0), 2, 4, &hit));
}

TEST(FindFirstHit, EmptyMeshesHitNothing) {
  std::list<CollisionMesh> meshes(2);  // as appended, never built
  CollisionHit hit;
  EXPECT_FALSE(FindFirstHit(meshes, V(0, 0, -1), V(0, 0, 1), 2, 4, &hit));
}

TEST(EdgeExitTime, Cases) {
  CollisionMesh mesh;
  ASSERT_TRUE(mesh.Build(IdentityMatrix3(), V(0, 0, 0), kCorners.data(), 3, kOneTriangle.data(), 1));
  const CollisionTriangle& t = mesh.Triangles()[0];
  struct Case {
    const char* what;
    D3DVECTOR p, v;
    float span;
    bool exits;
    float time;
  } cases[] = {
      // Outside the long edge, moving down parallel to edge 2: the long edge
      // is crossed at 0.25; the parallel edge neither wins nor blocks it.
      {"parallel edge ignored", V(0.5f, 1.75f, 1), V(0, -1, 0), 1, true, 0.25f},
      {"later than the span", V(0.5f, 1.75f, 1), V(0, -1, 0), 0.2f, false, 0},
      {"no parallel edge", V(0.5f, 1.75f, 1), V(-0.2f, -1, 0), 1, true, 0.17677669f / 0.84852815f},
      // Inside, heading for the long edge but moving away from edge 2: its
      // negative time is the smallest, so no exit although an edge lies ahead.
      {"moving away from one edge", V(0.5f, 0.5f, 1), V(1, 0, 0), 10, false, 0},
      {"two edges at the same smallest time", V(-1, -1, 1), V(1, 1, 0), 10, false, 0},
      {"one of them a little sooner", V(-1, -0.75f, 1), V(1, 1, 0), 10, true, 0.75f},
      {"exactly at the span", V(-1, -0.75f, 1), V(1, 1, 0), 0.75f, true, 0.75f},
      {"just past the span", V(-1, -0.75f, 1), V(1, 1, 0), 0.7499f, false, 0},
      {"on an edge, smallest time zero", V(0, 0.5f, 1), V(1, 0, 0), 10, false, 0},
      {"standing still", V(0.5f, 0.5f, 1), V(0, 0, 0), 10, false, 0},
  };
  for (const Case& c : cases) {
    float time = -1;
    bool exits = EdgeExitTime(t, c.p, c.v, c.span, &time);
    EXPECT_EQ(exits, c.exits) << c.what;
    if (exits && c.exits) {
      EXPECT_NEAR(time, c.time, 1e-6f) << c.what;
    }
  }
}

TEST(CollisionMeshInside, EdgesAndCornersCountAsInside) {
  CollisionMesh mesh;
  ASSERT_TRUE(mesh.Build(IdentityMatrix3(), V(0, 0, 0), kCorners.data(), 3, kOneTriangle.data(), 1));
  const CollisionTriangle& t = mesh.Triangles()[0];
  for (D3DVECTOR q : {V(0, 0, 1), V(2, 0, 1), V(0, 2, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1), V(0.5f, 0.5f, 1)})
    EXPECT_TRUE(mesh.Inside(t, q)) << q.x << "," << q.y;
  for (D3DVECTOR q : {V(-0.001f, 1, 1), V(1, -0.001f, 1), V(1.01f, 1, 1), V(3, 3, 1)})
    EXPECT_FALSE(mesh.Inside(t, q)) << q.x << "," << q.y;
}

}  // namespace
