// Feeds arbitrary bytes to the .x reader: it must fail cleanly or produce a
// document whose meshes only index their own vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dxfile/XFile.h"

namespace {

// Walks the whole frame tree, parent before children, and aborts on the first broken relation.
// Empty normals, texCoords or triangleMaterials count as absent and pass.
void Check(const dm::dxfile::Frame& frame) {
  for (const dm::dxfile::Mesh& mesh : frame.meshes) {
    if (mesh.indices.size() % 3 != 0) std::abort();
    for (std::uint32_t i : mesh.indices)
      if (i >= mesh.positions.size()) std::abort();
    if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size()) std::abort();
    if (!mesh.texCoords.empty() && mesh.texCoords.size() != mesh.positions.size()) std::abort();
    // Materials go by triangle, not by vertex: 12 indices make 4 triangles and so need exactly 4
    // entries.
    if (!mesh.triangleMaterials.empty() && mesh.triangleMaterials.size() * 3 != mesh.indices.size()) std::abort();
    for (std::uint32_t m : mesh.triangleMaterials)
      if (m >= mesh.materials.size()) std::abort();
  }
  for (const dm::dxfile::Frame& child : frame.frames) Check(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dm::dxfile::Document doc;
  std::string error;
  // Both outcomes carry a promise: success sets doc.loaded, while failure leaves it false, gives a
  // message and leaves no mesh behind.
  if (dm::dxfile::ReadXFile(data, size, doc, error)) {
    if (!doc.loaded) std::abort();
    Check(doc.root);
  } else if (doc.loaded || error.empty() || dm::dxfile::CountMeshes(doc.root) != 0) {
    std::abort();
  }
  return 0;
}
