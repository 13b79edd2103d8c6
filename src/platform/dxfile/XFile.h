// Reading DirectX .x files into a tree of frames and meshes.
//
// Emulates: the header "xof 0302|0303" + "txt |bin |tzip|bzip" + "0032|0064";
// the text and binary encodings and their MSZIP-compressed variants; template
// declarations (stepped over: the standard templates are assumed); the
// standard objects Frame, FrameTransformMatrix, Mesh, MeshNormals,
// MeshTextureCoords, MeshMaterialList, Material (inline or by name),
// TextureFilename (any letter case), MeshVertexColors. Polygons become
// triangle fans. Unknown objects are skipped.
// Leaves out: animation, skinning, and any object outside that list;
// references by GUID only; references inside frames (their objects are
// top-level ones, kept under the root anyway); a second MeshNormals,
// MeshTextureCoords, MeshVertexColors or MeshMaterialList in one mesh.
//
// Bad input never crashes and never allocates beyond a small multiple of the
// file's size: every count is checked against the data actually present. A
// file that fails to read leaves the document empty with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dm::dxfile {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct TexCoord {
  float u = 0, v = 0;
};

struct ColorRGBA {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Material {
  std::string name;
  ColorRGBA faceColor;
  float power = 0;
  Vector3 specular;
  Vector3 emissive;
  std::string textureFilename;  // empty when the material has none
};

struct Mesh {
  std::string name;
  std::size_t fileOrder = 0;           // position among the file's meshes
  std::vector<Vector3> positions;      // the file's vertices, in file order
  std::vector<std::uint32_t> indices;  // triangle list; polygons fanned from their first corner
  // Per vertex, each empty when the file has none. A vertex shared by faces
  // with different normals keeps the last one given for it.
  std::vector<Vector3> normals;
  std::vector<TexCoord> texCoords;
  std::vector<ColorRGBA> vertexColors;  // vertices without a colour stay white
  std::vector<Material> materials;
  std::vector<std::uint32_t> triangleMaterials;  // per triangle; empty without a material list
};

struct Frame {
  std::string name;
  // Row-major 4x4, row vectors, translation in the fourth row.
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<Frame> frames;
  std::vector<Mesh> meshes;
};

enum class Encoding { Text, Binary };

struct Document {
  bool loaded = false;  // false: never read, or the read failed
  Encoding encoding = Encoding::Text;
  bool compressed = false;
  int floatBits = 32;
  // Top-level frames and meshes of the file sit under this frame, named "root".
  Frame root;
};

// Reads a whole .x file from memory. Returns false with a message in `error`
// and an empty document when the data is not a readable .x file.
bool ReadXFile(const void* data, std::size_t size, Document& document, std::string& error);

// The file's first mesh in file order, anywhere in the tree; null if none.
const Mesh* FirstMesh(const Frame& frame);
Mesh* FirstMesh(Frame& frame);

// Number of meshes in the tree.
std::size_t CountMeshes(const Frame& frame);

}  // namespace dm::dxfile
