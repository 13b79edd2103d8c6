// Small hand-written files for what the real ones do not show: comments,
// polygons, unnamed and nested objects, frame order, 64-bit floats, padded
// string terminators, multi-block compression.
#include <gtest/gtest.h>

#include "platform/dxfile/XFile.h"
#include "tests/platform/dxfile/XFixtures.h"

using namespace dm::dxfile;
using xfixtures::BinaryWriter;
using xfixtures::Bytes;

namespace {

Document MustRead(const Bytes& bytes) {
  Document doc;
  std::string error;
  EXPECT_TRUE(ReadXFile(bytes.data(), bytes.size(), doc, error)) << error;
  return doc;
}

Document MustRead(const std::string& text) { return MustRead(xfixtures::FromString(text)); }

// A quad and a pentagon with every optional part, no templates, comments of
// both kinds, an unnamed material and an unknown object nested in the mesh.
const char* kPolygons = R"(xof 0302txt 0064
// comment
# another comment
Header { 1; 0; 1; }
Mesh {                       // unnamed
  6;
  0.0; 0.0; 0.0;, 1.0; 0.0; 0.0;, 1.0; 1.0; 0.0;,
  0.0; 1.0; 0.0;, 2.0; 0.5; 0.0;, -1.5e0; +2.5; .5;;
  2;
  4; 0, 1, 2, 3;,
  5; 0, 1, 4, 2, 5;;
  VertexDuplicationIndices { 6; 6; 0, 1, 2, 3, 4, 5; }
  Unknown { 1; 2; Nested { "x"; { SomeRef } } }
  MeshNormals {
    2; 0.0; 0.0; 1.0;, 0.0; 0.0; -1.0;;
    2; 4; 0, 0, 0, 0;, 5; 1, 1, 1, 1, 1;;
  }
  MeshTextureCoords { 6; 0;0;, 1;0;, 1;1;, 0;1;, 2;0.5;, -1;-0.25;; }
  MeshMaterialList {
    2; 1; 1;;
    Material { 1;0;0;1;; 8; 0;0;0;; 0;0;0;; }
    Material Blue { 0;0;1;1;; 4; 1;1;1;; 0;0;0;; TextureFileName { "blue.dds"; } }
  }
}
)";

}  // namespace

TEST(XFileText, PolygonsBecomeFansAndEveryPartIsRead) {
  Document doc = MustRead(kPolygons);
  ASSERT_EQ(doc.root.meshes.size(), 1u);  // a top-level mesh sits under the root
  const Mesh& mesh = doc.root.meshes[0];
  EXPECT_TRUE(mesh.name.empty());
  ASSERT_EQ(mesh.positions.size(), 6u);
  EXPECT_FLOAT_EQ(mesh.positions[5].x, -1.5f);
  EXPECT_FLOAT_EQ(mesh.positions[5].y, 2.5f);
  EXPECT_FLOAT_EQ(mesh.positions[5].z, 0.5f);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 4, 0, 4, 2, 0, 2, 5}));
  // Corner normals land on their vertices; vertex 0 is shared and keeps the last.
  ASSERT_EQ(mesh.normals.size(), 6u);
  EXPECT_FLOAT_EQ(mesh.normals[3].z, 1.0f);
  EXPECT_FLOAT_EQ(mesh.normals[4].z, -1.0f);
  EXPECT_FLOAT_EQ(mesh.normals[0].z, -1.0f);
  EXPECT_FLOAT_EQ(mesh.texCoords[5].v, -0.25f);
  ASSERT_EQ(mesh.materials.size(), 2u);
  EXPECT_FLOAT_EQ(mesh.materials[0].faceColor.r, 1.0f);
  EXPECT_EQ(mesh.materials[1].name, "Blue");
  EXPECT_EQ(mesh.materials[1].textureFilename, "blue.dds");
  // One face index for two faces: the last index carries on.
  EXPECT_EQ(mesh.triangleMaterials, (std::vector<std::uint32_t>(5, 1)));
  EXPECT_TRUE(mesh.vertexColors.empty());
}

TEST(XFileText, FramesNestWithTransformsAndFirstMeshFollowsFileOrder) {
  const char* text = R"(xof 0303txt 0032
template Frame { <3d82ab46-62da-11cf-ab39-0020af71e433> [...] }
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }
  Frame Inner { Mesh First { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; } }
  Mesh Second { 3; 0;0;0;, 2;0;0;, 0;2;0;; 1; 3; 0,2,1;; }
  { First }
}
Mesh Third { 3; 0;0;0;, 3;0;0;, 0;3;0;; 0; }
)";
  Document doc = MustRead(std::string(text));
  ASSERT_EQ(doc.root.frames.size(), 1u);
  const Frame& outer = doc.root.frames[0];
  EXPECT_EQ(outer.name, "Outer");
  EXPECT_FLOAT_EQ(outer.transform[12], 5.0f);
  EXPECT_FLOAT_EQ(outer.transform[14], 7.0f);
  ASSERT_EQ(outer.frames.size(), 1u);
  EXPECT_FLOAT_EQ(outer.frames[0].transform[12], 0.0f);  // identity without a matrix
  ASSERT_EQ(outer.meshes.size(), 1u);
  EXPECT_EQ(CountMeshes(doc.root), 3u);  // the reference to First adds no copy
  ASSERT_NE(FirstMesh(doc.root), nullptr);
  EXPECT_EQ(FirstMesh(doc.root)->name, "First");
  ASSERT_EQ(doc.root.meshes.size(), 1u);
  EXPECT_TRUE(doc.root.meshes[0].indices.empty());  // a mesh without faces is still a mesh
}

TEST(XFileText, NamesAndNumbersThatLookAlike) {
  // Names with digits first, dashes and dots; numbers with exponents.
  const char* text = R"(xof 0303txt 0032
Frame 3ds-Box.001 {
  Mesh m-1 { 3; 1e1;-2E-1;0.;, 0;0;0;, 1;1;1;; 1; 3; 2,1,0;; }
}
)";
  Document doc = MustRead(std::string(text));
  ASSERT_EQ(doc.root.frames.size(), 1u);
  EXPECT_EQ(doc.root.frames[0].name, "3ds-Box.001");
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "m-1");
  EXPECT_FLOAT_EQ(mesh->positions[0].x, 10.0f);
  EXPECT_FLOAT_EQ(mesh->positions[0].y, -0.2f);
}

namespace {

// The same triangle with a texture-named material, in binary.
Bytes BinaryTriangle(const char* header, int floatBytes, bool dwordTerminator) {
  BinaryWriter w(header, floatBytes);
  // A template declaration (TOKEN_TEMPLATE, name, braces, GUID, a member).
  w.Word(31).Name("Thing").Open().Raw({5, 0}).Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  w.Word(41).Name("value").Word(20).Close();
  w.Name("Header").Open().Ints({1, 0, 1}).Close();
  w.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0});
  w.Name("TextureFilename").Open().String("red.bmp", dwordTerminator).Close().Close();
  w.Name("Frame").Name("F").Open();
  w.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25, 0, 0, 1}).Close();
  w.Name("Mesh").Name("Tri").Open().Integer(3).Floats({0, 0, 0, 1, 0, 0, 0, 1.5, 0}).Ints({1, 3, 0, 1, 2});
  w.Name("MeshTextureCoords").Open().Integer(3).Floats({0, 0, 1, 0, 0, 1}).Close();
  w.Name("MeshMaterialList").Open().Ints({1, 1, 0}).Open().Name("Red").Close().Close();
  w.Close().Close();
  return w.bytes();
}

void ExpectTriangle(const Document& doc) {
  ASSERT_TRUE(doc.loaded);
  ASSERT_EQ(doc.root.frames.size(), 1u);
  EXPECT_FLOAT_EQ(doc.root.frames[0].transform[12], 0.25f);
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "Tri");
  ASSERT_EQ(mesh->positions.size(), 3u);
  EXPECT_FLOAT_EQ(mesh->positions[2].y, 1.5f);
  EXPECT_EQ(mesh->indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(mesh->texCoords[2].v, 1.0f);
  ASSERT_EQ(mesh->materials.size(), 1u);
  EXPECT_EQ(mesh->materials[0].name, "Red");
  EXPECT_EQ(mesh->materials[0].textureFilename, "red.bmp");
  EXPECT_FLOAT_EQ(mesh->materials[0].power, 10.0f);
}

}  // namespace

TEST(XFileBinary, TokensListsTemplatesAndReferences) {
  struct Case {
    const char* header;
    int floatBytes;
    bool dwordTerminator;
  } cases[] = {
      {"xof 0303bin 0032", 4, false},
      {"xof 0302bin 0064", 8, false},  // FLOAT_LIST elements are doubles
      {"xof 0303bin 0032", 4, true},   // a writer that padded the string terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + (c.dwordTerminator ? " padded" : ""));
    Document doc = MustRead(BinaryTriangle(c.header, c.floatBytes, c.dwordTerminator));
    EXPECT_EQ(doc.encoding, Encoding::Binary);
    EXPECT_EQ(doc.floatBits, c.floatBytes * 8);
    ExpectTriangle(doc);
  }
}

TEST(XFileCompressed, BlocksReferToThePreviousBlock) {
  // Many similar meshes: the compressor reaches back across block bounds.
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < 300; ++i)
    text += "Mesh M" + std::to_string(i) + " { 3; 0;0;0;, 1;0;0;, 0;" + std::to_string(i) + ";0;; 1; 3; 0,1,2;; }\n";
  Bytes plain = xfixtures::FromString(text);
  Bytes packed = xfixtures::MsZip(plain, "tzip", 4096);
  ASSERT_GT(plain.size(), 3 * 4096u);
  Document doc = MustRead(packed);
  EXPECT_TRUE(doc.compressed);
  EXPECT_EQ(doc.encoding, Encoding::Text);
  ASSERT_EQ(doc.root.meshes.size(), 300u);
  EXPECT_FLOAT_EQ(doc.root.meshes[299].positions[2].y, 299.0f);

  Document binary = MustRead(xfixtures::MsZip(BinaryTriangle("xof 0303bin 0032", 4, false), "bzip", 64));
  EXPECT_TRUE(binary.compressed);
  ExpectTriangle(binary);
}

TEST(XFileText, OneNormalPerVertexReachesVerticesNoFaceUses) {
  // Vertex 3 is in no face; with as many normals as vertices it keeps its own.
  const char* text = R"(xof 0302txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 5;5;5;; 1; 3; 0,1,2;;
  MeshNormals { 4; 0;0;1;, 0;0;1;, 0;0;1;, 0;1;0;; 1; 3; 0,1,2;; } }
)";
  Document doc = MustRead(std::string(text));
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->normals.size(), 4u);
  EXPECT_FLOAT_EQ(mesh->normals[3].y, 1.0f);
  EXPECT_FLOAT_EQ(mesh->normals[0].z, 1.0f);
}
