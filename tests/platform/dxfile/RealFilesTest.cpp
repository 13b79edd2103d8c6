// .x files written by other programs (see the README beside them). Each test
// skips when its file is absent.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dxfile/XFile.h"
#include "tests/platform/dxfile/XFixtures.h"

using namespace dm::dxfile;
using xfixtures::Bytes;

namespace {

// The trailing slash matters, because Load appends the bare file name straight to it.
const std::string kDir = std::string(DUSKMOOR_REALDATA_DIR) + "/x/";

// A false result is what the tests turn into a skip, so an absent sample file never counts as a
// failure.
bool Load(const char* name, Bytes& bytes) { return xfixtures::ReadFile(kDir + name, bytes); }

// Returns void because the ASSERT macros leave a function with a plain return. That return ends
// this helper only, so a caller carries on with doc as the read left it. The root frame is named
// "root" by the reader; frames from the file hang below it in root.frames.
void ExpectReads(const Bytes& bytes, Document& doc) {
  std::string error;
  ASSERT_TRUE(ReadXFile(bytes.data(), bytes.size(), doc, error)) << error;
  ASSERT_TRUE(doc.loaded);
  EXPECT_EQ(doc.root.name, "root");
}

// Indices come in threes, one triangle each, and must point into positions. The loop asserts
// rather than expects, so a badly read mesh gives one message instead of thousands.
void ExpectIndicesInRange(const Mesh& mesh) {
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.positions.size());
}

}  // namespace

// Pins exact values read from a small text file. The 24 positions are four for each of the cube's
// six sides, and the 36 indices are two triangles of three for each side.
TEST(RealXFiles, TextCubeWithVertexColoursNamedObjectsAndThreeMaterials) {
  Bytes bytes;
  if (!Load("kwxport_test_cubewithvcolors.x", bytes)) GTEST_SKIP() << "no " << kDir;
  Document doc;
  ExpectReads(bytes, doc);
  EXPECT_EQ(doc.encoding, Encoding::Text);
  // KeyValuePair objects at the top are unknown and skipped.
  ASSERT_EQ(doc.root.frames.size(), 1u);
  ASSERT_TRUE(doc.root.meshes.empty());
  const Frame& box = doc.root.frames[0];
  EXPECT_EQ(box.name, "Box01");
  // The named "FrameTransformMatrix relative" sets the frame's transform;
  // the ObjectMatrixComment beside it (identity) must not.
  EXPECT_FLOAT_EQ(box.transform[13], -0.492126f);
  // In an identity matrix element 13 is 0 and element 0 is 1. The offset at 13 therefore tells the
  // frame's own matrix from the comment object's, while this line shows that the diagonal was not
  // disturbed.
  EXPECT_FLOAT_EQ(box.transform[0], 1.0f);
  ASSERT_EQ(box.meshes.size(), 1u);
  const Mesh& mesh = box.meshes[0];
  EXPECT_EQ(mesh.name, "mesh_Box01");
  ASSERT_EQ(mesh.positions.size(), 24u);
  EXPECT_FLOAT_EQ(mesh.positions[0].x, -0.492126f);
  EXPECT_FLOAT_EQ(mesh.positions[4].y, 0.984252f);
  ASSERT_EQ(mesh.indices.size(), 36u);
  // Both triangles use the edge between vertices 0 and 2, so vertices 0 to 3 form one side.
  // Comparing the exact order also pins the winding, which a mere range check would let through
  // reversed.
  EXPECT_EQ((std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6)),
            (std::vector<std::uint32_t>{0, 2, 1, 2, 0, 3}));
  ExpectIndicesInRange(mesh);
  // Normals, texture coordinates and colours have the same count as positions, so one index serves
  // all four lists.
  ASSERT_EQ(mesh.normals.size(), 24u);
  EXPECT_FLOAT_EQ(mesh.normals[23].x, -1.0f);
  ASSERT_EQ(mesh.texCoords.size(), 24u);
  EXPECT_FLOAT_EQ(mesh.texCoords[1].v, 1.0f);
  EXPECT_FLOAT_EQ(mesh.texCoords[2].u, 1.0f);
  ASSERT_EQ(mesh.vertexColors.size(), 24u);
  // Vertex 0 is red and vertex 6 is green: checking both channels on both shows swapped channels
  // as well as colours given to the wrong vertex.
  EXPECT_FLOAT_EQ(mesh.vertexColors[0].r, 1.0f);
  EXPECT_FLOAT_EQ(mesh.vertexColors[0].g, 0.0f);
  EXPECT_FLOAT_EQ(mesh.vertexColors[6].g, 1.0f);
  EXPECT_FLOAT_EQ(mesh.vertexColors[6].r, 0.0f);
  ASSERT_EQ(mesh.materials.size(), 3u);
  EXPECT_EQ(mesh.materials[0].name, "bottom");
  EXPECT_EQ(mesh.materials[2].name, "side");
  EXPECT_FLOAT_EQ(mesh.materials[0].power, 31.0f);
  EXPECT_FLOAT_EQ(mesh.materials[1].specular.x, 0.78f);
  // Four backslashes in this literal are two in the string, so the name is expected with its
  // separators still doubled.
  EXPECT_EQ(mesh.materials[1].textureFilename,
            "C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\top.tga");
  // One entry per triangle, 36 / 3 = 12, each an index into materials: two triangles use "bottom",
  // two use material 1 and the remaining eight, four sides of two, use "side".
  EXPECT_EQ(mesh.triangleMaterials, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST(RealXFiles, LargeBinaryFileWithoutTemplates) {
  Bytes bytes;
  if (!Load("fromtruespace_bin32.x", bytes)) GTEST_SKIP() << "no " << kDir;
  Document doc;
  ExpectReads(bytes, doc);
  EXPECT_EQ(doc.encoding, Encoding::Binary);
  EXPECT_FALSE(doc.compressed);
  ASSERT_EQ(doc.root.frames.size(), 1u);
  const Frame& frame = doc.root.frames[0];
  EXPECT_EQ(frame.name, "FeedTheDinoGPU-0");
  EXPECT_FLOAT_EQ(frame.transform[0], 1.0f);
  EXPECT_FLOAT_EQ(frame.transform[15], 1.0f);
  ASSERT_EQ(CountMeshes(doc.root), 1u);
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "FeedTheDinoGPUMesh");
  EXPECT_EQ(mesh->positions.size(), 4132u);
  // 6656 triangles of three corners make 19968 indices, while triangleMaterials below has one
  // entry per triangle and so stays at 6656.
  EXPECT_EQ(mesh->indices.size(), 6656u * 3);
  ExpectIndicesInRange(*mesh);
  EXPECT_EQ(mesh->normals.size(), 4132u);
  EXPECT_EQ(mesh->texCoords.size(), 4132u);
  ASSERT_FALSE(mesh->materials.empty());
  EXPECT_EQ(mesh->triangleMaterials.size(), 6656u);
  // Floats read from a wrong offset in binary data can turn into NaN or infinity, which the count
  // checks above would not notice.
  for (const Vector3& p : mesh->positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// The buffer stays whole and only the length passed to ReadXFile shrinks. Lengths 0 and 15 end
// inside the 16-byte header and 17 just after it; the last three remove one to three bytes from
// the end, where even a single lost byte must be an error.
TEST(RealXFiles, EveryTruncationOfTheLargeBinaryFileFailsCleanly) {
  Bytes bytes;
  if (!Load("fromtruespace_bin32.x", bytes)) GTEST_SKIP() << "no " << kDir;
  // Cuts inside the header, names, lists and the closing braces.
  for (std::size_t cut : {std::size_t{0}, std::size_t{15}, std::size_t{17}, std::size_t{40}, std::size_t{200},
                          bytes.size() / 3, bytes.size() / 2, bytes.size() - 3, bytes.size() - 2, bytes.size() - 1}) {
    // A new document and error string for each cut, so nothing left from an earlier round can
    // satisfy the checks.
    Document doc;
    std::string error;
    EXPECT_FALSE(ReadXFile(bytes.data(), cut, doc, error)) << "cut at " << cut;
    EXPECT_FALSE(doc.loaded);
    EXPECT_FALSE(error.empty());
    // A failed read must not hand over meshes it had gathered before the data ran out.
    EXPECT_EQ(CountMeshes(doc.root), 0u);
  }
}

// The files below are described in the README; they are checked where present.

TEST(RealXFiles, BinaryCubeWithTwoByteStringTerminatorsMatchesTheTextCube) {
  Bytes binary, text;
  if (!Load("test_cube_binary.x", binary) || !Load("test_cube_text.x", text))
    GTEST_SKIP() << "no test_cube_binary.x / test_cube_text.x in " << kDir;
  Document b, t;
  ExpectReads(binary, b);
  ExpectReads(text, t);
  EXPECT_EQ(b.encoding, Encoding::Binary);
  const Mesh* mb = FirstMesh(b.root);
  const Mesh* mt = FirstMesh(t.root);
  ASSERT_TRUE(mb && mt);
  ExpectIndicesInRange(*mb);
  // Indices are integers and must agree exactly. The coordinates below are compared with
  // EXPECT_FLOAT_EQ, which allows a few units in the last place, because decimal text need not
  // give the very same float as the binary file.
  EXPECT_EQ(mb->indices, mt->indices);
  ASSERT_EQ(mb->positions.size(), mt->positions.size());
  for (std::size_t i = 0; i < mb->positions.size(); ++i) {
    EXPECT_FLOAT_EQ(mb->positions[i].x, mt->positions[i].x);
    EXPECT_FLOAT_EQ(mb->positions[i].z, mt->positions[i].z);
  }
  EXPECT_EQ(mb->texCoords.size(), mt->texCoords.size());
  EXPECT_EQ(mb->materials.size(), mt->materials.size());
}

TEST(RealXFiles, CompressedCubeInflatesToTheBinaryCube) {
  Bytes packed, plain;
  if (!Load("test_cube_compressed.x", packed) || !Load("test_cube_binary.x", plain))
    GTEST_SKIP() << "no test_cube_compressed.x / test_cube_binary.x in " << kDir;
  Document a, b;
  ExpectReads(packed, a);
  ExpectReads(plain, b);
  EXPECT_TRUE(a.compressed);
  const Mesh* ma = FirstMesh(a.root);
  const Mesh* mb = FirstMesh(b.root);
  ASSERT_TRUE(ma && mb);
  EXPECT_EQ(ma->indices, mb->indices);
  ASSERT_EQ(ma->positions.size(), mb->positions.size());
  // Exact equality is right here, unlike in the comparison with the text file: inflating is
  // lossless, so both documents come from the same float bits.
  for (std::size_t i = 0; i < ma->positions.size(); ++i) EXPECT_EQ(ma->positions[i].x, mb->positions[i].x);
}

TEST(RealXFiles, TextCubeWithByNameMaterialAndSkinObjects) {
  Bytes bytes;
  if (!Load("test_cube_text.x", bytes)) GTEST_SKIP() << "no test_cube_text.x in " << kDir;
  Document doc;
  ExpectReads(bytes, doc);
  ASSERT_EQ(doc.root.frames.size(), 1u);
  const Frame& root = doc.root.frames[0];
  EXPECT_EQ(root.name, "Root");
  // Its matrix swaps Y and Z.
  EXPECT_FLOAT_EQ(root.transform[5], 0.0f);
  // An identity has 1 at element 5 and 0 at element 6. Finding them the other way round shows that
  // the matrix was read and not left at a default.
  EXPECT_FLOAT_EQ(root.transform[6], 1.0f);
  // The nesting is checked level by level: "Cube" must be a child of "Root", not a second frame
  // beside it.
  ASSERT_EQ(root.frames.size(), 1u);
  EXPECT_EQ(root.frames[0].name, "Cube");
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "Cube");
  ASSERT_EQ(mesh->positions.size(), 24u);
  EXPECT_FLOAT_EQ(mesh->positions[0].z, 1.0f);
  ExpectIndicesInRange(*mesh);
  // "{ Material }" resolves to the top-level material of that name.
  ASSERT_EQ(mesh->materials.size(), 1u);
  EXPECT_EQ(mesh->materials[0].name, "Material");
  EXPECT_FLOAT_EQ(mesh->materials[0].power, 96.07843f);
  EXPECT_FLOAT_EQ(mesh->materials[0].faceColor.r, 0.639216f);
}

TEST(RealXFiles, MayaExportWithCapitalTextureFileName) {
  Bytes bytes;
  if (!Load("test.x", bytes)) GTEST_SKIP() << "no test.x in " << kDir;
  Document doc;
  ExpectReads(bytes, doc);
  const Mesh* mesh = FirstMesh(doc.root);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->positions.size(), 24u);
  EXPECT_EQ(mesh->indices.size(), 36u);
  EXPECT_FLOAT_EQ(mesh->positions[0].y, -0.680440f);
  ASSERT_EQ(mesh->materials.size(), 1u);
  EXPECT_EQ(mesh->materials[0].textureFilename, ".\\\\test.png");
  // One negative v is enough to show that texture coordinates are passed on as stored, not clamped
  // to the range 0 to 1.
  bool negativeV = false;
  for (const TexCoord& t : mesh->texCoords) negativeV = negativeV || t.v < 0;
  EXPECT_TRUE(negativeV);
}
