// CMeshFile: loading from memory, the live geometry the wing morph and the
// collision mesh read, and drawing through the device with frame transforms.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/CMeshFile.h"

namespace {

// Records what CMeshFile asks of a device; everything else is refused.
class RecordingDevice final : public IDirect3DDevice3 {
 public:
  // One recorded draw call. The world matrix, the indices and the first vertex are copied, so they
  // keep the values of the moment of the call. The vertices pointer is kept raw, so a test can
  // check which array was drawn from.
  struct Draw {
    D3DMATRIX world;
    const void* vertices;
    DWORD vertexCount;
    std::vector<WORD> indices;
    DWORD vertexFormat;
    D3DPRIMITIVETYPE type;
    DWORD flags;
    D3DVERTEX first;
  };
  // Tests write this member directly to play the caller's matrix. That bypasses SetTransform and
  // so leaves setTransforms at zero.
  D3DMATRIX world{};
  std::vector<Draw> draws;
  int setTransforms = 0, textureCalls = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the tests keep the device on the stack: Release must not
  // delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT AddViewport(LPDIRECT3DVIEWPORT3) override { return E_NOTIMPL; }
  HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3) override { return E_NOTIMPL; }
  HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3) override { return E_NOTIMPL; }
  HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3*) override { return E_NOTIMPL; }
  HRESULT BeginScene() override { return E_NOTIMPL; }
  HRESULT EndScene() override { return E_NOTIMPL; }
  HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4*) override { return E_NOTIMPL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return E_NOTIMPL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, LPDWORD) override { return E_NOTIMPL; }
  // The matrix is stored as well as counted, so GetTransform reads back what was last set and
  // nested transforms can build on it.
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override {
    if (state != D3DTRANSFORMSTATE_WORLD) return E_NOTIMPL;
    world = *matrix;
    ++setTransforms;
    return S_OK;
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override {
    if (state != D3DTRANSFORMSTATE_WORLD) return E_NOTIMPL;
    *matrix = world;
    return S_OK;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD format, LPVOID vertices, DWORD vertexCount, LPWORD indices,
                               DWORD indexCount, DWORD flags) override {
    // The world is captured here because a later SetTransform overwrites it. The last field
    // dereferences the vertex pointer, so a call needs at least one vertex laid out as D3DVERTEX.
    draws.push_back({world, vertices, vertexCount, std::vector<WORD>(indices, indices + indexCount), format, type,
                     flags, *static_cast<D3DVERTEX*>(vertices)});
    return S_OK;
  }
  // The comma operator bumps the counter first and then yields E_NOTIMPL, so even a refused
  // texture call leaves a trace.
  HRESULT GetTexture(DWORD, LPDIRECT3DTEXTURE2*) override { return ++textureCalls, E_NOTIMPL; }
  HRESULT SetTexture(DWORD, LPDIRECT3DTEXTURE2) override { return ++textureCalls, E_NOTIMPL; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, LPDWORD) override { return E_NOTIMPL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return E_NOTIMPL; }
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return E_NOTIMPL; }
};

// The translation cells _41 to _43 stay zero, so any offset a test finds there came from a frame
// matrix.
D3DMATRIX Scale(float s) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = s;
  m._44 = 1;
  return m;
}

// The length is passed explicitly, without the string's terminator; an empty text arrives as a
// size of 0.
HRESULT Load(CMeshFile& mesh, const std::string& text) {
  return mesh.LoadFromMemory(text.data(), static_cast<DWORD>(text.size()));
}

// The shape of the meshes the program loads: one top-level mesh with per
// vertex normals and coordinates, a material and a texture name.
const char* kBat = R"(xof 0302txt 0032
Header { 1; 0; 1; }
Mesh bat {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.5;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshNormals { 4; 0;0;-1;, 0;0;-1;, 0;1;0;, 1;0;0;; 2; 3;0,1,2;, 3;0,2,3;; }
 MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;0.5;; }
 MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "bat.dds"; } } }
}
)";

}  // namespace

TEST(CMeshFile, GeometryIsTheFilesVerticesInOrderAndLive) {
  CMeshFile mesh;
  ASSERT_EQ(Load(mesh, kBat), S_OK);
  EXPECT_FALSE(mesh.IsEmpty());
  D3DVERTEX* vertices = nullptr;
  WORD* indices = nullptr;
  DWORD vertexCount = 0, indexCount = 0;
  ASSERT_EQ(mesh.GetMeshGeometry("", &vertices, &vertexCount, &indices, &indexCount), S_OK);
  ASSERT_EQ(vertexCount, 4u);
  ASSERT_EQ(indexCount, 6u);
  // The two faces share corners 0 and 2, and the four vertices stay shared: six indices, but no
  // duplicated vertices.
  EXPECT_EQ(std::vector<WORD>(indices, indices + 6), (std::vector<WORD>{0, 1, 2, 0, 2, 3}));
  EXPECT_FLOAT_EQ(vertices[3].z, 0.5f);
  // The normals of vertices 2 and 3 point along different axes, so a normal assigned to the wrong
  // vertex would show up here.
  EXPECT_FLOAT_EQ(vertices[2].ny, 1.0f);
  EXPECT_FLOAT_EQ(vertices[3].nx, 1.0f);
  EXPECT_FLOAT_EQ(vertices[3].tv, 0.5f);

  // The morph writes positions into the array; the next draw shows them.
  vertices[0].x = 7.0f;
  RecordingDevice device;
  // A scale other than 1 makes a silent reset to the identity visible in the recorded matrix.
  device.world = Scale(3);
  ASSERT_EQ(mesh.Render(&device, nullptr), S_OK);
  ASSERT_EQ(device.draws.size(), 1u);
  const RecordingDevice::Draw& draw = device.draws[0];
  // Pointer equality, not equal contents: the device must be handed the very array GetMeshGeometry
  // returned, or writes through that pointer would not reach the screen.
  EXPECT_EQ(draw.vertices, vertices);
  EXPECT_FLOAT_EQ(draw.first.x, 7.0f);
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(draw.vertexFormat, D3DFVF_VERTEX);
  EXPECT_EQ(draw.flags, D3DDP_WAIT);
  EXPECT_EQ(draw.vertexCount, 4u);
  EXPECT_EQ(draw.indices, (std::vector<WORD>{0, 1, 2, 0, 2, 3}));
  // No frame transforms: the caller's world is used as it is, and neither it
  // nor the texture is touched.
  EXPECT_FLOAT_EQ(draw.world._11, 3.0f);
  EXPECT_EQ(device.setTransforms, 0);
  EXPECT_EQ(device.textureCalls, 0);

  // Outputs may be left out.
  EXPECT_EQ(mesh.GetMeshGeometry(nullptr, nullptr, &vertexCount, nullptr, nullptr), S_OK);
  EXPECT_EQ(vertexCount, 4u);
}

TEST(CMeshFile, AnEmptyObjectGivesNoGeometryAndDrawsNothing) {
  // The third text promises 3 vertices and supplies one, the fourth has one vertex but uses index
  // 9, and the last never closes its Frame.
  const std::string bad[] = {
      "",                                                     // nothing at all
      "not a mesh file at all",                               // no header
      "xof 0302txt 0032\nMesh { 3; 0;0;0;; 0; }",             // counts that lie
      "xof 0302txt 0032\nMesh { 1; 0;0;0;; 1; 3; 0,0,9;; }",  // index out of range
      "xof 0302txt 0032\nFrame { Mesh { 1; 0;0;0;; 0; }",     // cut short
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    CMeshFile mesh;
    ASSERT_EQ(Load(mesh, kBat), S_OK);  // a failed load also drops what was there
    EXPECT_TRUE(FAILED(Load(mesh, text)));
    EXPECT_TRUE(mesh.IsEmpty());
    // The outputs start as non-null pointers and counts of 99, so the checks below fail if the
    // call returns an error without clearing them.
    D3DVERTEX* vertices = reinterpret_cast<D3DVERTEX*>(&mesh);
    WORD* indices = reinterpret_cast<WORD*>(&mesh);
    DWORD vertexCount = 99, indexCount = 99;
    EXPECT_TRUE(FAILED(mesh.GetMeshGeometry("", &vertices, &vertexCount, &indices, &indexCount)));
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(vertexCount, 0u);
    EXPECT_EQ(indexCount, 0u);
    RecordingDevice device;
    // Drawing an empty object counts as success, unlike asking it for geometry.
    EXPECT_EQ(mesh.Render(&device, nullptr), S_OK);
    EXPECT_TRUE(device.draws.empty());
  }
  CMeshFile never;
  EXPECT_TRUE(never.IsEmpty());
  EXPECT_TRUE(FAILED(never.GetMeshGeometry("", nullptr, nullptr, nullptr, nullptr)));
  // A null block is an empty file, not a crash.
  EXPECT_TRUE(FAILED(never.LoadFromMemory(nullptr, 100)));
}

TEST(CMeshFile, FrameTransformsCombineWithTheWorldAndAreUndone) {
  // Each mesh lists its corners in a different order, which lets the recorded indices tell the
  // draws apart. The frame matrices carry their translation in the last row: 5 on X for Outer, 2
  // on Y for Inner.
  const char* text = R"(xof 0303txt 0032
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
  Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }
  Frame Inner {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }
    Mesh B { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,2,1;; }
  }
}
Mesh C { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 1,2,0;; }
)";
  CMeshFile mesh;
  ASSERT_EQ(Load(mesh, text), S_OK);
  RecordingDevice device;
  device.world = Scale(2);
  ASSERT_EQ(mesh.Render(&device, nullptr), S_OK);
  ASSERT_EQ(device.draws.size(), 3u);
  // Root meshes first (C, at the caller's world), then Outer's A, then B.
  EXPECT_EQ(device.draws[0].indices[0], 1);
  EXPECT_FLOAT_EQ(device.draws[0].world._41, 0.0f);
  EXPECT_FLOAT_EQ(device.draws[0].world._11, 2.0f);
  EXPECT_EQ(device.draws[1].indices[1], 1);
  // 5 x 2 = 10; with the scale applied first, the offset would stay 5.
  EXPECT_FLOAT_EQ(device.draws[1].world._41, 10.0f);  // translate, then the caller's scale
  EXPECT_FLOAT_EQ(device.draws[1].world._42, 0.0f);
  EXPECT_EQ(device.draws[2].indices[1], 2);
  // B takes Inner, then Outer, then the caller's world: (0,2,0) plus (5,0,0) gives (5,2,0),
  // doubled to (10,4,0).
  EXPECT_FLOAT_EQ(device.draws[2].world._41, 10.0f);
  EXPECT_FLOAT_EQ(device.draws[2].world._42, 4.0f);
  // Still 2 at the second level of nesting: the caller's scale enters once, not once per frame.
  EXPECT_FLOAT_EQ(device.draws[2].world._11, 2.0f);
  // The caller's world is back.
  const D3DMATRIX callers = Scale(2);
  // The comparison is bit for bit, so a restored copy passes where a matrix undone by arithmetic
  // could differ by rounding.
  EXPECT_EQ(std::memcmp(&device.world, &callers, sizeof(D3DMATRIX)), 0);
  EXPECT_EQ(device.textureCalls, 0);

  // The first mesh is the first in the file; others are found by name.
  D3DVERTEX* vertices = nullptr;
  WORD* indices = nullptr;
  DWORD vertexCount = 0, indexCount = 0;
  // File order and draw order differ: A is returned here although C was drawn first.
  ASSERT_EQ(mesh.GetMeshGeometry("", &vertices, &vertexCount, &indices, &indexCount), S_OK);
  EXPECT_EQ(indices[1], 1);  // A
  // The name search has to descend through Outer into Inner to reach B.
  ASSERT_EQ(mesh.GetMeshGeometry("B", &vertices, &vertexCount, &indices, &indexCount), S_OK);
  EXPECT_EQ(indices[1], 2);
  EXPECT_TRUE(FAILED(mesh.GetMeshGeometry("Nobody", &vertices, &vertexCount, &indices, &indexCount)));
  // The pointer still held B's array from the call before, so a failed lookup must clear it.
  EXPECT_EQ(vertices, nullptr);
}

// Index 65536 does not fit a WORD: cut to 16 bits it becomes 0, and the triangle 0,1,65536 would
// turn into 0,1,0.
TEST(CMeshFile, MoreVerticesThanSixteenBitIndicesReachLeaveItEmpty) {
  std::string text = "xof 0303txt 0032\nMesh Big { 65537;\n";
  for (int i = 0; i < 65537; ++i) text += "0;0;0;,";
  text += "; 1; 3; 0,1,65536;; }";
  CMeshFile mesh;
  EXPECT_TRUE(FAILED(Load(mesh, text)));
  EXPECT_TRUE(mesh.IsEmpty());
}

TEST(CMeshFile, LoadsTheLargeRealBinaryFile) {
  std::ifstream in(std::string(DUSKMOOR_REALDATA_DIR) + "/x/fromtruespace_bin32.x", std::ios::binary);
  // GTEST_SKIP returns from the test, so the lines below run only with an open file.
  if (!in) GTEST_SKIP() << "no real .x files in " DUSKMOOR_REALDATA_DIR "/x";
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CMeshFile mesh;
  ASSERT_EQ(mesh.LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size())), S_OK);
  D3DVERTEX* vertices = nullptr;
  WORD* indices = nullptr;
  DWORD vertexCount = 0, indexCount = 0;
  ASSERT_EQ(mesh.GetMeshGeometry("", &vertices, &vertexCount, &indices, &indexCount), S_OK);
  EXPECT_EQ(vertexCount, 4132u);
  // 6656 triangles of three corners make 19968 indices.
  EXPECT_EQ(indexCount, 6656u * 3);
  // ASSERT stops at the first bad index instead of reporting thousands.
  for (DWORD i = 0; i < indexCount; ++i) ASSERT_LT(indices[i], vertexCount);
}
