/*
 * Builds a mesh as .x text in one string: positions, faces, normals, texture coordinates, then a
 * material list. Normals are written as they stand in the mesh, so a caller without its own runs
 * ComputeNormals before EncodeXFile.
 */
#include "encode/XFile.h"

#include <cmath>
#include <cstdio>

namespace artgen {
namespace {

// Formats one vector line; fmt must take three doubles and then the string end, which carries the
// list separator.
void Append(std::string& s, const char* fmt, double a, double b, double c, const char* end) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, end);
  s += buf;
}

}  // namespace

Bytes EncodeXFile(const MeshData& mesh) {
  const size_t nv = mesh.vertices.size(), nf = mesh.triangles.size();
  std::string s = "xof 0302txt 0032\n";
  s += "Header {\n 1;\n 0;\n 1;\n}\n\n";
  s += "Mesh " + mesh.name + " {\n " + std::to_string(nv) + ";\n";
  for (size_t i = 0; i < nv; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // A comma follows each entry but the last, which gets a second semicolon to close the list:
    // "1.000000;0.000000;0.000000;,", then "...;;".
    Append(s, " %.6f;%.6f;%.6f;%s\n", v.x, v.y, v.z, i + 1 < nv ? "," : ";");
  }
  // Written twice, for the mesh and for its normals: there is one normal per vertex, so both use
  // the same indices.
  auto faces = [&](std::string& out) {
    out += " " + std::to_string(nf) + ";\n";
    for (size_t i = 0; i < nf; ++i) {
      const auto& t = mesh.triangles[i];
      out += " 3;" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ";" +
             (i + 1 < nf ? ",\n" : ";\n");
    }
  };
  faces(s);
  s += "\n MeshNormals {\n  " + std::to_string(nv) + ";\n";
  for (size_t i = 0; i < nv; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    Append(s, "  %.6f;%.6f;%.6f;%s\n", v.nx, v.ny, v.nz, i + 1 < nv ? "," : ";");
  }
  std::string normalFaces;
  faces(normalFaces);
  s += normalFaces + " }\n";
  s += "\n MeshTextureCoords {\n  " + std::to_string(nv) + ";\n";
  for (size_t i = 0; i < nv; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    char buf[96];
    std::snprintf(buf, sizeof buf, "  %.6f;%.6f;%s\n", v.u, v.v, i + 1 < nv ? "," : ";");
    s += buf;
  }
  s += " }\n";
  s += "\n MeshMaterialList {\n  1;\n  " + std::to_string(nf) + ";\n";
  // Assigns each face to material 0, the only one in the list.
  for (size_t i = 0; i < nf; ++i) s += i + 1 < nf ? "  0,\n" : "  0;\n";
  s += "  Material {\n   1.000000;1.000000;1.000000;1.000000;;\n   0.000000;\n   0.000000;0.000000;0.000000;;\n"
       "   0.000000;0.000000;0.000000;;\n";
  if (!mesh.texture.empty()) s += "   TextureFilename {\n    \"" + mesh.texture + "\";\n   }\n";
  s += "  }\n }\n}\n";
  return Bytes(s.begin(), s.end());
}

// Adds each triangle's raw cross product to its three corners, then normalises. The product's
// length is twice the triangle's area, so large faces weigh more.
void ComputeNormals(MeshData& mesh) {
  std::vector<std::array<float, 3>> acc(mesh.vertices.size(), {0, 0, 0});
  for (const auto& t : mesh.triangles) {
    const MeshVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]], &c = mesh.vertices[t[2]];
    float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Points to the side from which the corners run clockwise in left-handed space: (0,0,0),
    // (0,0,1), (1,0,0) gives (0,1,0).
    float n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) acc[t[k]][j] += n[j];
  }
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    float len = std::sqrt(acc[i][0] * acc[i][0] + acc[i][1] * acc[i][1] + acc[i][2] * acc[i][2]);
    MeshVertex& v = mesh.vertices[i];
    // The sum is zero for a vertex in no triangle, or where opposite windings cancel; it then gets
    // straight up instead of a division by zero.
    if (len > 0) {
      v.nx = acc[i][0] / len;
      v.ny = acc[i][1] / len;
      v.nz = acc[i][2] / len;
    } else {
      v.nx = 0;
      v.ny = 1;
      v.nz = 0;
    }
  }
}

}  // namespace artgen
