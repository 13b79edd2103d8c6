/*
 * Turns the bytes of a .x file into a tree of frames and meshes, then looks up or draws those
 * meshes. LoadFromMemory parses into a temporary document, converts it recursively and stores the
 * result only when all of it succeeded. GetMeshGeometry hands out pointers into that tree, and
 * Render reads the same arrays, so edits show in the next draw. firstMesh_ also points into the
 * tree and must change together with root_.
 */
#include "effects/CMeshFile.h"

#include <cstring>
#include <string>

#include "framework/LogSink.h"
#include "platform/dxfile/XFile.h"

namespace {

// Reads each matrix as 16 consecutive floats, row by row, so row i, column j is at i * 4 + j. With
// translations of x = 2 in a and x = 10 in b, the element at row 3, column 0 becomes 2 * 1 + 1 *
// 10 = 12.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  const float* pa = &a._11;
  const float* pb = &b._11;
  D3DMATRIX r;
  float* pr = &r._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += pa[i * 4 + k] * pb[k * 4 + j];
      pr[i * 4 + j] = sum;
    }
  return r;
}

// Compares bits, so 0.0 and -0.0 count as different. That costs at most a redundant SetTransform
// and never skips a needed one.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof(D3DMATRIX)) == 0; }

void LogFailure(const std::string& reason) {
  dm::LogSinkWrite("ERROR: can't read mesh file (CMeshFile::LoadFromMemory)");
  dm::LogSinkWrite(reason.c_str());
}

}  // namespace

CMeshFile::CMeshFile() = default;
CMeshFile::~CMeshFile() = default;

// Also invalidates the arrays handed out by GetMeshGeometry, since they belong to the tree.
void CMeshFile::Destroy() {
  root_.reset();
  firstMesh_ = nullptr;
  hasTransforms_ = false;
}

HRESULT CMeshFile::LoadFromMemory(const void* bytes, DWORD size) {
  Destroy();
  dm::dxfile::Document document;
  std::string error;
  // A null pointer is passed on with size 0, whatever size the caller gave.
  if (!dm::dxfile::ReadXFile(bytes, bytes ? size : 0, document, error)) {
    LogFailure(error);
    return E_FAIL;
  }
  const dm::dxfile::Mesh* first = dm::dxfile::FirstMesh(document.root);
  auto root = std::make_unique<FramePart>();
  MeshPart* firstPart = nullptr;
  bool hasTransforms = false;

  // Converts a frame of the document; false when a mesh cannot be drawn with
  // 16-bit indices.
  auto convert = [&](auto& self, const dm::dxfile::Frame& from, FramePart& to) -> bool {
    to.name = from.name;
    std::memcpy(&to.transform, from.transform, sizeof(D3DMATRIX));
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The flag lets RenderFrame skip a multiplication, and hasTransforms lets Render leave the
    // world transform alone when no frame has a matrix of its own.
    to.identity = std::memcmp(from.transform, kIdentity, sizeof kIdentity) == 0;
    hasTransforms = hasTransforms || !to.identity;
    to.meshes.reserve(from.meshes.size());  // firstPart points into this vector
    for (const dm::dxfile::Mesh& mesh : from.meshes) {
      // Exactly 65536 vertices still pass, because the highest index is then 65535, the largest
      // WORD.
      if (mesh.positions.size() > 65536) {
        error = "mesh '" + mesh.name + "' has " + std::to_string(mesh.positions.size()) +
                " vertices, more than 16-bit indices reach";
        return false;
      }
      MeshPart part;
      part.name = mesh.name;
      part.vertices.resize(mesh.positions.size());
      for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        D3DVERTEX& v = part.vertices[i];
        // Normals and texture coordinates stay zero when the file has none.
        v = D3DVERTEX{};
        v.x = mesh.positions[i].x;
        v.y = mesh.positions[i].y;
        v.z = mesh.positions[i].z;
        // Normals are indexed by vertex, so a non-empty array needs an entry for every position;
        // the same holds for texCoords below.
        if (!mesh.normals.empty()) {
          v.nx = mesh.normals[i].x;
          v.ny = mesh.normals[i].y;
          v.nz = mesh.normals[i].z;
        }
        if (!mesh.texCoords.empty()) {
          v.tu = mesh.texCoords[i].u;
          v.tv = mesh.texCoords[i].v;
        }
      }
      part.indices.assign(mesh.indices.begin(), mesh.indices.end());  // each below 65536, checked above
      to.meshes.push_back(std::move(part));
      // Matches by address, so the loop must take meshes by reference; a copy would never equal
      // first.
      if (&mesh == first) firstPart = &to.meshes.back();
    }
    for (const dm::dxfile::Frame& child : from.frames) {
      to.frames.push_back(std::make_unique<FramePart>());
      // A failure at any depth ends the whole conversion, with the reason left in error.
      if (!self(self, child, *to.frames.back())) return false;
    }
    return true;
  };
  // The lambda receives itself as an argument because it has no name to recurse by. On failure the
  // partial tree is dropped with the local root, and the object stays empty from the Destroy
  // above.
  if (!convert(convert, document.root, *root)) {
    LogFailure(error);
    return E_FAIL;
  }
  // Moving the unique_ptr leaves the frames where they are, so firstPart remains valid.
  root_ = std::move(root);
  firstMesh_ = firstPart;
  hasTransforms_ = hasTransforms;
  return S_OK;
}

// Searches depth first: a frame's own meshes come before its children's, and the first match wins
// when names repeat.
const CMeshFile::MeshPart* CMeshFile::FindMesh(const FramePart& frame, const std::string& name) {
  for (const MeshPart& mesh : frame.meshes)
    if (mesh.name == name) return &mesh;
  for (const auto& child : frame.frames)
    if (const MeshPart* found = FindMesh(*child, name)) return found;
  return nullptr;
}

HRESULT CMeshFile::GetMeshGeometry(const char* name, D3DVERTEX** vertices, DWORD* vertexCount, WORD** indices,
                                   DWORD* indexCount) {
  if (vertices) *vertices = nullptr;
  if (vertexCount) *vertexCount = 0;
  if (indices) *indices = nullptr;
  if (indexCount) *indexCount = 0;
  if (IsEmpty()) return E_FAIL;
  const MeshPart* mesh = (name == nullptr || *name == '\0') ? firstMesh_ : FindMesh(*root_, name);
  // A named mesh without vertices fails here; the search does not go on to a later mesh of the
  // same name.
  if (!mesh || mesh->vertices.empty()) return E_FAIL;
  // The arrays are the mesh's own: callers morph the positions in place.
  auto* part = const_cast<MeshPart*>(mesh);
  if (vertices) *vertices = part->vertices.data();
  if (vertexCount) *vertexCount = static_cast<DWORD>(part->vertices.size());
  // A mesh with vertices but no indices still succeeds, giving a null index array and a count of
  // 0.
  if (indices) *indices = part->indices.empty() ? nullptr : part->indices.data();
  if (indexCount) *indexCount = static_cast<DWORD>(part->indices.size());
  return S_OK;
}

HRESULT CMeshFile::DrawMeshes(IDirect3DDevice3* device, const FramePart& frame) {
  for (const MeshPart& mesh : frame.meshes) {
    if (mesh.vertices.empty() || mesh.indices.empty()) continue;
    HRESULT hr =
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, const_cast<D3DVERTEX*>(mesh.vertices.data()),
                                     static_cast<DWORD>(mesh.vertices.size()), const_cast<WORD*>(mesh.indices.data()),
                                     static_cast<DWORD>(mesh.indices.size()), D3DDP_WAIT);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CMeshFile::RenderFrame(IDirect3DDevice3* device, const FramePart& frame, const D3DMATRIX& parent,
                               D3DMATRIX* current, bool* changed) {
  // Row vectors: a frame's own matrix applies first, then its parents'.
  D3DMATRIX combined = frame.identity ? parent : Multiply(frame.transform, parent);
  // *current mirrors the matrix the device holds, so meshes sharing one matrix set it once. Frames
  // without meshes set nothing but still pass their combined matrix down.
  if (!frame.meshes.empty() && !SameMatrix(combined, *current)) {
    HRESULT hr = device->SetTransform(D3DTRANSFORMSTATE_WORLD, &combined);
    if (FAILED(hr)) return hr;
    *current = combined;
    *changed = true;
  }
  HRESULT hr = DrawMeshes(device, frame);
  if (FAILED(hr)) return hr;
  for (const auto& child : frame.frames) {
    // Children start from combined, not *current, which may hold the matrix of an earlier
    // sibling's subtree.
    hr = RenderFrame(device, *child, combined, current, changed);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CMeshFile::Render(IDirect3DDevice3* device, IDirect3DMaterial3* material) {
  (void)material;  // see the header: nothing for it to act on
  // Tested before the device, so an empty object succeeds even with a null device.
  if (IsEmpty()) return S_OK;
  if (!device) return E_INVALIDARG;
  if (!hasTransforms_) {
    // Every mesh sits at the caller's world transform: draw without touching it.
    HRESULT hr = S_OK;
    auto walk = [&](auto& self, const FramePart& frame) -> void {
      // After the first failed draw the remaining calls return at once, keeping that error in hr.
      if (FAILED(hr)) return;
      hr = DrawMeshes(device, frame);
      for (const auto& child : frame.frames) self(self, *child);
    };
    walk(walk, *root_);
    return hr;
  }
  D3DMATRIX saved;
  HRESULT hr = device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  if (FAILED(hr)) return hr;
  D3DMATRIX current = saved;
  bool changed = false;
  // The caller's world matrix acts as the root's parent, placing the whole tree relative to it.
  hr = RenderFrame(device, *root_, saved, &current, &changed);
  // Restores even after a failed draw. The draw's error takes precedence; a failed restore is
  // reported only if drawing succeeded.
  if (changed) {
    HRESULT restored = device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    if (SUCCEEDED(hr)) hr = restored;
  }
  return hr;
}
