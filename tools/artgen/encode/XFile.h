// DirectX .x meshes in the text format ("xof 0302txt 0032"): one Mesh with
// normals, texture coordinates and one material naming its texture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Registry.h"

namespace artgen {

struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

struct MeshData {
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<std::array<std::uint16_t, 3>> triangles;  // clockwise seen from the front
  std::string texture;                                  // file named by the material; may be empty
};

Bytes EncodeXFile(const MeshData& mesh);

// Sets every normal to the normalised sum of the faces around the vertex.
void ComputeNormals(MeshData& mesh);

}  // namespace artgen
