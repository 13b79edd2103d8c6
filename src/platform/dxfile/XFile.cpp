/*
 * Turns the bytes of a .x file into a Document holding a tree of frames and meshes. ReadXFile
 * checks the header, inflates the body if needed, parses it into generic objects and lets
 * Interpreter index the named ones before it reads any frame or mesh. Within a mesh the faces come
 * first, because normals and materials are mapped through them. Values checks the numbers taken
 * from an object, and one copy budget limits how much data references may repeat. The first
 * failure stops the read with a message and leaves the caller's document reset.
 */
#include "platform/dxfile/XFile.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/dxfile/Lexer.h"
#include "platform/dxfile/MsZip.h"
#include "platform/dxfile/ObjectTree.h"

namespace dm::dxfile {

namespace {

// Compares without regard to ASCII case and independently of the locale. It serves template type
// names; object names in references are matched exactly through named_.
bool SameName(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Doubles from text or 64-bit files may lie outside float range; converting
// those directly is undefined, so they saturate to infinity.
float ToFloat(double value) {
  // NaN fails both range comparisons below, so it is dealt with first.
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::string Describe(const DataObject& object) {
  return object.name.empty() ? object.type : object.type + " '" + object.name + "'";
}

// Reads an object's member values in order, with the checks every standard
// template needs: counts are whole and non-negative, and never promise more
// values than the object holds.
class Values {
 public:
  Values(const DataObject& object, std::string& error) : object_(object), error_(error) {}

  // Each read first makes sure that a value is left, so pos_ cannot pass the size and this cannot
  // wrap.
  std::size_t Left() const { return object_.numbers.size() - pos_; }

  bool Count(std::uint32_t& out, const char* what) {
    if (Left() == 0) return Fail(std::string("missing ") + what);
    double v = object_.numbers[pos_++];
    // The range test is negated so that NaN fails it as well. The upper bound keeps the cast below
    // defined, and the floor test refuses a count such as 2.5.
    if (!(v >= 0.0 && v <= 4294967295.0) || v != std::floor(v))
      return Fail(std::string("bad ") + what + " " + std::to_string(v));
    out = static_cast<std::uint32_t>(v);
    return true;
  }

  // `count` items of `width` values each must still be present.
  bool Need(std::uint64_t count, std::size_t width, const char* what) {
    // Dividing avoids overflow in count times width: with 7 values left and a width of 3, 2 items
    // fit and 3 are refused. Callers check this before they size a vector, so a false count cannot
    // force a huge allocation.
    if (count > Left() / width)
      return Fail("declares " + std::to_string(count) + " " + what + " but holds only " + std::to_string(Left()) +
                  " more values");
    return true;
  }

  bool Float(float& out, const char* what) {
    if (Left() == 0) return Fail(std::string("missing ") + what);
    out = ToFloat(object_.numbers[pos_++]);
    return true;
  }

  // The && chain reads x, y and z in file order and stops at the first one missing.
  bool Vec3(Vector3& out, const char* what) { return Float(out.x, what) && Float(out.y, what) && Float(out.z, what); }

  // Call this after the last read. Leftover values mean that the counts and the data disagree, and
  // the object is refused.
  bool Finish() {
    if (Left() != 0) return Fail(std::to_string(Left()) + " values more than its counts declare");
    return true;
  }

  bool Fail(const std::string& what) {
    error_ = Describe(object_) + ": " + what;
    return false;
  }

 private:
  const DataObject& object_;
  std::string& error_;
  std::size_t pos_ = 0;
};

class Interpreter {
 public:
  // The budget grows with the body: 100000 bytes allow 400000 + 1048576 = 1448576 bytes of
  // repeats. The fixed part lets small files share materials freely.
  Interpreter(std::size_t inputBytes, std::string& error) : copyBudget_(4 * inputBytes + (1u << 20)), error_(error) {}

  // Records named objects for references, with what reading each costs.
  std::size_t Index(const DataObject& object) {
    // The flat 64 stands for the object itself, so even an empty one costs something. A mesh with
    // 1000 numbers and no name or children weighs 64 + 8000 = 8064.
    std::size_t weight = 64 + object.numbers.size() * sizeof(double);
    for (const std::string& s : object.strings) weight += s.size();
    // A reference adds only the flat 64 here; what it names is charged when Target follows it.
    for (const DataChild& child : object.children) weight += child.object ? Index(*child.object) : 64;
    // emplace keeps the first entry, so a duplicate name refers to the object indexed first.
    // Children are indexed before their parent and therefore win over a parent of the same name.
    if (!object.name.empty()) named_.emplace(object.name, Named{&object, weight});
    return weight;
  }

  bool ReadTop(const std::vector<std::unique_ptr<DataObject>>& objects, Frame& root) {
    for (const auto& object : objects) {
      if (SameName(object->type, "Frame")) {
        // The new frame is added first and filled in place. The reference stays valid because the
        // recursion grows only lists inside that new element.
        root.frames.emplace_back();
        if (!ReadFrame(*object, root.frames.back())) return false;
      } else if (SameName(object->type, "Mesh")) {
        root.meshes.emplace_back();
        if (!ReadMesh(*object, root.meshes.back())) return false;
      }
    }
    return true;
  }

 private:
  // The object a child stands for: itself, or what its reference names.
  const DataObject* Target(const DataChild& child, const DataObject& parent) {
    // Nested objects occur once in the file, so they are free; only references draw on the budget.
    if (child.object) return child.object.get();
    auto found = named_.find(child.reference);
    if (found == named_.end()) {
      error_ = Describe(parent) + ": reference to unknown object '" + child.reference + "'";
      return nullptr;
    }
    // Each reference re-reads (and may copy) what it names; a small file
    // must not multiply that without bound.
    const DataObject& target = *found->second.object;
    std::size_t cost = found->second.weight;
    // Testing before the subtraction keeps the unsigned budget from wrapping to a huge value.
    if (cost > copyBudget_) {
      error_ = Describe(parent) + ": references repeat more data than the file holds";
      return nullptr;
    }
    copyBudget_ -= cost;
    return &target;
  }

  bool ReadFrame(const DataObject& object, Frame& frame) {
    frame.name = object.name;
    for (const DataChild& child : object.children) {
      // References inside frames are not followed: the objects they name are
      // top-level ones that sit under the root already, and following them
      // would let a small file multiply its meshes without bound.
      if (!child.object) continue;
      const DataObject& c = *child.object;
      if (SameName(c.type, "Frame")) {
        frame.frames.emplace_back();
        if (!ReadFrame(c, frame.frames.back())) return false;
      } else if (SameName(c.type, "Mesh")) {
        frame.meshes.emplace_back();
        if (!ReadMesh(c, frame.meshes.back())) return false;
      } else if (SameName(c.type, "FrameTransformMatrix")) {
        // A frame without this child keeps the transform it was constructed with, and a second
        // matrix overwrites the first.
        Values v(c, error_);
        for (float& m : frame.transform)
          if (!v.Float(m, "matrix element")) return false;
        if (!v.Finish()) return false;
      }
    }
    return true;
  }

  bool ReadMesh(const DataObject& object, Mesh& mesh) {
    mesh.name = object.name;
    // The number runs on across all frames in reading order. FirstIn relies on it to find the
    // earliest mesh.
    mesh.fileOrder = meshCount_++;
    Values v(object, error_);
    std::uint32_t vertexCount = 0, faceCount = 0;
    if (!v.Count(vertexCount, "vertex count") || !v.Need(vertexCount, 3, "vertices")) return false;
    mesh.positions.resize(vertexCount);
    for (Vector3& p : mesh.positions)
      if (!v.Vec3(p, "vertex")) return false;
    if (!v.Count(faceCount, "face count") || !v.Need(faceCount, 1, "faces")) return false;
    // faceStart_ holds one entry more than there are faces: faces of 4 and 3 corners give 0, 4, 7.
    // Both lists are reset here because they are reused for each mesh.
    faceStart_.assign(1, 0);
    faceCorners_.clear();
    for (std::uint32_t f = 0; f < faceCount; ++f) {
      std::uint32_t corners = 0;
      if (!v.Count(corners, "face size") || !v.Need(corners, 1, "face corners")) return false;
      for (std::uint32_t k = 0; k < corners; ++k) {
        std::uint32_t index = 0;
        if (!v.Count(index, "vertex index")) return false;
        // This check also covers ReadNormals, which uses the stored corners to index the
        // per-vertex normals without testing them again.
        if (index >= vertexCount)
          return v.Fail("face " + std::to_string(f) + " uses vertex " + std::to_string(index) + " of only " +
                        std::to_string(vertexCount));
        faceCorners_.push_back(index);
      }
      faceStart_.push_back(faceCorners_.size());
      // Faces with fewer than three corners draw nothing and are dropped.
      for (std::uint32_t k = 1; k + 1 < corners; ++k) {
        // The face becomes a fan around its first corner: corners 5 6 7 8 give the triangles 5 6 7
        // and 5 7 8.
        std::size_t s = faceStart_[f];
        mesh.indices.push_back(faceCorners_[s]);
        mesh.indices.push_back(faceCorners_[s + k]);
        mesh.indices.push_back(faceCorners_[s + k + 1]);
      }
    }
    if (!v.Finish()) return false;

    // Only the first of each kind counts: each one costs work in proportion
    // to the mesh, so repeats would let a small file cost a great deal.
    bool normals = false, texCoords = false, colours = false, materials = false;
    for (const DataChild& child : object.children) {
      // Every child is resolved, even of a type that is ignored below. An unknown reference
      // therefore fails the mesh, and repeated references still use up the budget.
      const DataObject* c = Target(child, object);
      if (!c) return false;
      bool ok = true;
      // The chained assignment marks the kind as done and reports success in one step. A second
      // object of the same kind matches no branch and leaves ok true, so it is skipped without an
      // error.
      if (SameName(c->type, "MeshNormals") && !normals)
        ok = normals = ReadNormals(*c, mesh);
      else if (SameName(c->type, "MeshTextureCoords") && !texCoords)
        ok = texCoords = ReadTexCoords(*c, mesh);
      else if (SameName(c->type, "MeshVertexColors") && !colours)
        ok = colours = ReadVertexColors(*c, mesh);
      else if (SameName(c->type, "MeshMaterialList") && !materials)
        ok = materials = ReadMaterialList(*c, mesh);
      if (!ok) return false;
    }
    return true;
  }

  // Valid once ReadMesh has reset faceStart_, whose leading 0 is not a face.
  std::size_t FaceCount() const { return faceStart_.size() - 1; }
  std::size_t FaceSize(std::size_t f) const { return faceStart_[f + 1] - faceStart_[f]; }

  bool ReadNormals(const DataObject& object, Mesh& mesh) {
    Values v(object, error_);
    std::uint32_t count = 0;
    if (!v.Count(count, "normal count") || !v.Need(count, 3, "normals")) return false;
    std::vector<Vector3> normals(count);
    for (Vector3& n : normals)
      if (!v.Vec3(n, "normal")) return false;
    std::uint32_t faceCount = 0;
    // A list of normals with no face section is accepted; faceCount then stays 0 and the loop
    // below does nothing.
    if (v.Left() > 0 && (!v.Count(faceCount, "face count") || !v.Need(faceCount, 1, "faces"))) return false;
    // One normal per vertex is the usual layout: take it as it stands, so
    // vertices no face uses keep theirs; the corner indices then decide.
    if (count == mesh.positions.size())
      mesh.normals = normals;
    else
      mesh.normals.assign(mesh.positions.size(), Vector3{});
    // Faces and corners beyond those of the mesh are read and checked but not stored. Where
    // several corners share a vertex the last one wins: if vertex 2 gets normal 5 from face 0 and
    // normal 9 from face 4, it ends with 9.
    for (std::uint32_t f = 0; f < faceCount; ++f) {
      std::uint32_t corners = 0;
      if (!v.Count(corners, "face size") || !v.Need(corners, 1, "face corners")) return false;
      for (std::uint32_t k = 0; k < corners; ++k) {
        std::uint32_t index = 0;
        if (!v.Count(index, "normal index")) return false;
        if (index >= count)
          return v.Fail("face " + std::to_string(f) + " uses normal " + std::to_string(index) + " of only " +
                        std::to_string(count));
        // Normals live per face corner in the file; the mesh keeps one per
        // vertex so its vertex order stays the file's.
        if (f < FaceCount() && k < FaceSize(f)) mesh.normals[faceCorners_[faceStart_[f] + k]] = normals[index];
      }
    }
    return v.Finish();
  }

  bool ReadTexCoords(const DataObject& object, Mesh& mesh) {
    Values v(object, error_);
    std::uint32_t count = 0;
    if (!v.Count(count, "coordinate count") || !v.Need(count, 2, "coordinates")) return false;
    // The list is sized by the vertices, not by the count in the file. Vertices without a
    // coordinate keep the default, and surplus coordinates are read so that Finish can pass, then
    // dropped.
    mesh.texCoords.assign(mesh.positions.size(), TexCoord{});
    for (std::uint32_t i = 0; i < count; ++i) {
      TexCoord t;
      if (!v.Float(t.u, "u") || !v.Float(t.v, "v")) return false;
      if (i < mesh.texCoords.size()) mesh.texCoords[i] = t;
    }
    return v.Finish();
  }

  bool ReadVertexColors(const DataObject& object, Mesh& mesh) {
    Values v(object, error_);
    std::uint32_t count = 0;
    // Each entry takes five values: the vertex index and four channels.
    if (!v.Count(count, "colour count") || !v.Need(count, 5, "colours")) return false;
    // Entries name their vertex, so they may come in any order or be missing. Unlisted vertices
    // keep the default colour, and a repeated index overwrites the earlier one.
    mesh.vertexColors.assign(mesh.positions.size(), ColorRGBA{});
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t index = 0;
      ColorRGBA c;
      if (!v.Count(index, "vertex index")) return false;
      if (index >= mesh.positions.size())
        return v.Fail("colour for vertex " + std::to_string(index) + " of only " +
                      std::to_string(mesh.positions.size()));
      if (!v.Float(c.r, "red") || !v.Float(c.g, "green") || !v.Float(c.b, "blue") || !v.Float(c.a, "alpha"))
        return false;
      mesh.vertexColors[index] = c;
    }
    return v.Finish();
  }

  bool ReadMaterialList(const DataObject& object, Mesh& mesh) {
    Values v(object, error_);
    std::uint32_t materialCount = 0, indexCount = 0;
    // Only the index count is held against the values left. The materials are child objects, so
    // their count is checked after those have been read.
    if (!v.Count(materialCount, "material count") || !v.Count(indexCount, "face index count") ||
        !v.Need(indexCount, 1, "face indices"))
      return false;
    std::vector<std::uint32_t> faceMaterial(indexCount);
    for (std::uint32_t& m : faceMaterial) {
      if (!v.Count(m, "material index")) return false;
      // With a material count of 0 any index fails here, so such a list must have no indices.
      if (m >= materialCount)
        return v.Fail("material index " + std::to_string(m) + " of only " + std::to_string(materialCount));
    }
    if (!v.Finish()) return false;
    mesh.materials.clear();
    for (const DataChild& child : object.children) {
      const DataObject* c = Target(child, object);
      if (!c) return false;
      // Material indices refer to positions in this list, and nested and referenced materials
      // share it in file order. Other child types take no position.
      if (!SameName(c->type, "Material")) continue;
      mesh.materials.emplace_back();
      if (!ReadMaterial(*c, mesh.materials.back())) return false;
    }
    // Surplus materials are kept although no index can name them. Too few are refused, so each
    // index checked above has a material behind it.
    if (mesh.materials.size() < materialCount)
      return v.Fail("declares " + std::to_string(materialCount) + " materials but gives " +
                    std::to_string(mesh.materials.size()));
    // Writers may list fewer indices than faces; the last one then carries on.
    mesh.triangleMaterials.clear();
    if (materialCount == 0) return true;
    for (std::size_t f = 0; f < FaceCount(); ++f) {
      // With no indices every face takes material 0. Otherwise indices 0, 1 for five faces give 0,
      // 1, 1, 1, 1.
      std::uint32_t m = indexCount == 0 ? 0 : faceMaterial[f < indexCount ? f : indexCount - 1];
      // A face of n corners adds n - 2 entries, the same number as its triangles in ReadMesh, so
      // entry i belongs to the i-th index triple. Faces with fewer than three corners add none in
      // either place.
      for (std::size_t k = 2; k < FaceSize(f); ++k) mesh.triangleMaterials.push_back(m);
    }
    return true;
  }

  bool ReadMaterial(const DataObject& object, Material& material) {
    material.name = object.name;
    Values v(object, error_);
    // A material is exactly 11 numbers: four for the face colour, one for the power and three each
    // for specular and emissive. Finish refuses more.
    ColorRGBA& c = material.faceColor;
    if (!v.Float(c.r, "face colour") || !v.Float(c.g, "face colour") || !v.Float(c.b, "face colour") ||
        !v.Float(c.a, "face colour") || !v.Float(material.power, "power") ||
        !v.Vec3(material.specular, "specular colour") || !v.Vec3(material.emissive, "emissive colour") || !v.Finish())
      return false;
    for (const DataChild& child : object.children) {
      const DataObject* t = Target(child, object);
      if (!t) return false;
      // If several file names are given the last one wins, and one without a string is passed
      // over.
      if (SameName(t->type, "TextureFilename") && !t->strings.empty()) material.textureFilename = t->strings.front();
    }
    return true;
  }

  struct Named {
    const DataObject* object;
    std::size_t weight;  // bytes of values and strings in its subtree, roughly
  };
  // The pointers lead into the parsed object tree, which must stay alive and unchanged while the
  // interpreter is in use.
  std::unordered_map<std::string, Named> named_;
  std::size_t meshCount_ = 0;
  std::size_t copyBudget_;
  // The current mesh's faces as the file gives them, for mapping the
  // per-face-corner normals and the per-face materials.
  std::vector<std::size_t> faceStart_;
  std::vector<std::uint32_t> faceCorners_;
  std::string& error_;
};

// Checks four 4-byte fields in turn: signature, version, format and float size. Fields of the
// document may already be set when a later check fails, so the caller passes a scratch document.
bool ReadHeader(const std::uint8_t* p, std::size_t size, Document& document, std::string& error) {
  if (size < 16) {
    error = "too short for a .x header";
    return false;
  }
  if (std::memcmp(p, "xof ", 4) != 0) {
    error = "not a .x file (no \"xof \" signature)";
    return false;
  }
  for (int i = 4; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') {
      error = "malformed .x version";
      return false;
    }
  }
  // Only the first two digits matter: "0302" and "0303" both pass.
  if (std::memcmp(p + 4, "03", 2) != 0) {
    error = "unsupported .x version " + std::string(reinterpret_cast<const char*>(p + 4), 4);
    return false;
  }
  if (std::memcmp(p + 8, "txt ", 4) == 0) {
    document.encoding = Encoding::Text;
  } else if (std::memcmp(p + 8, "bin ", 4) == 0) {
    document.encoding = Encoding::Binary;
  } else if (std::memcmp(p + 8, "tzip", 4) == 0) {
    document.encoding = Encoding::Text;
    document.compressed = true;
  } else if (std::memcmp(p + 8, "bzip", 4) == 0) {
    document.encoding = Encoding::Binary;
    document.compressed = true;
  } else {
    error = "unknown .x format '" + std::string(reinterpret_cast<const char*>(p + 8), 4) + "'";
    return false;
  }
  // The float size is required in text files too, although only the binary lexer uses it.
  if (std::memcmp(p + 12, "0032", 4) == 0) {
    document.floatBits = 32;
  } else if (std::memcmp(p + 12, "0064", 4) == 0) {
    document.floatBits = 64;
  } else {
    error = "unknown .x float size '" + std::string(reinterpret_cast<const char*>(p + 12), 4) + "'";
    return false;
  }
  return true;
}

}  // namespace

bool ReadXFile(const void* data, std::size_t size, Document& document, std::string& error) {
  document = Document{};
  error.clear();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A null pointer is treated as empty input, so ReadHeader fails on the length before it touches
  // the bytes.
  if (!bytes) size = 0;
  // Everything is read into this local and moved out at the end, so a failure part way does not
  // hand over half a document.
  Document read;
  if (!ReadHeader(bytes, size, read, error)) return false;

  const std::uint8_t* body = bytes + 16;
  // ReadHeader has refused anything under 16 bytes, so this cannot wrap.
  std::size_t bodySize = size - 16;
  // The lexer keeps a plain pointer into this vector, so it must live until parsing is done.
  std::vector<std::uint8_t> inflated;
  if (read.compressed) {
    if (!InflateMsZip(body, bodySize, inflated, error)) return false;
    body = inflated.data();
    bodySize = inflated.size();
  }

  std::unique_ptr<Lexer> lexer;
  if (read.encoding == Encoding::Text)
    lexer = std::make_unique<TextLexer>(body, bodySize);
  else
    lexer = std::make_unique<BinaryLexer>(body, bodySize, read.floatBits / 8);
  std::vector<std::unique_ptr<DataObject>> objects;
  if (!ParseObjects(*lexer, objects, error)) return false;

  Interpreter interpreter(bodySize, error);
  // All objects are indexed before any is read, so a reference may name an object that comes later
  // in the file.
  for (const auto& object : objects) interpreter.Index(*object);
  read.root.name = "root";
  if (!interpreter.ReadTop(objects, read.root)) return false;
  read.loaded = true;
  document = std::move(read);
  return true;
}

namespace {

const Mesh* FirstIn(const Frame& frame) {
  // Meshes are appended in reading order, so the first in the list has the lowest fileOrder of
  // this frame's own meshes.
  const Mesh* best = frame.meshes.empty() ? nullptr : &frame.meshes.front();
  for (const Frame& child : frame.frames) {
    const Mesh* m = FirstIn(child);
    // A frame stores its meshes and child frames apart, so their order in the file shows only in
    // fileOrder. If a child frame with mesh 0 precedes the frame's own mesh 1, best starts at 1
    // and changes to 0 here.
    if (m && (!best || m->fileOrder < best->fileOrder)) best = m;
  }
  return best;
}

}  // namespace

// Returns null when neither the frame nor any frame below it has a mesh.
const Mesh* FirstMesh(const Frame& frame) { return FirstIn(frame); }
// Casting const away is valid because the caller's frame, and so the mesh inside it, is not const.
Mesh* FirstMesh(Frame& frame) { return const_cast<Mesh*>(FirstIn(frame)); }

// Counts the meshes of this frame and of all frames below it.
std::size_t CountMeshes(const Frame& frame) {
  std::size_t n = frame.meshes.size();
  for (const Frame& child : frame.frames) n += CountMeshes(child);
  return n;
}

}  // namespace dm::dxfile
