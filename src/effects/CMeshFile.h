// One loaded .x mesh file: a tree of frames and meshes under a root frame
// named "root", each mesh held as D3DVERTEX records and a 16-bit triangle
// index list ready for DrawIndexedPrimitive. Holds no device objects, so a
// lost device does not touch it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw/interfaces.h"

struct IDirect3DMaterial3;

class CMeshFile {
 public:
  CMeshFile();
  ~CMeshFile();
  CMeshFile(const CMeshFile&) = delete;
  CMeshFile& operator=(const CMeshFile&) = delete;

  // Parses a whole .x file from memory (an archive entry's bytes). Whatever
  // was loaded before is released first. On a file that cannot be read the
  // object stays empty and the reason goes to the log.
  HRESULT LoadFromMemory(const void* bytes, DWORD size);

  // All outputs are first set to null or 0. Then, unless the object is empty,
  // they receive the first mesh of the file (name null or "") or the first
  // mesh of that name: its own live vertex array and count, its index array
  // and count. Writing positions into the array changes what Render draws.
  // Fails when no vertex array was found. Any output pointer may be null.
  HRESULT GetMeshGeometry(const char* name, D3DVERTEX** vertices, DWORD* vertexCount, WORD** indices,
                          DWORD* indexCount);

  // Draws every mesh as an indexed triangle list under the device's world
  // transform combined with the file's frame transforms, with whatever
  // texture and states the caller has set. The world transform is as it was
  // afterwards; the texture is never touched. `material` may be null (the
  // program always passes null); the device has no lighting, so a material
  // would have nothing to act on and is not applied.
  HRESULT Render(IDirect3DDevice3* device, IDirect3DMaterial3* material);

  // Releases everything; the object is empty again.
  void Destroy();

  bool IsEmpty() const { return root_ == nullptr; }

 private:
  struct MeshPart {
    std::string name;
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
  };
  struct FramePart {
    std::string name;
    D3DMATRIX transform{};
    bool identity = true;
    std::vector<std::unique_ptr<FramePart>> frames;
    std::vector<MeshPart> meshes;
  };

  HRESULT RenderFrame(IDirect3DDevice3* device, const FramePart& frame, const D3DMATRIX& parent, D3DMATRIX* current,
                      bool* changed);
  static HRESULT DrawMeshes(IDirect3DDevice3* device, const FramePart& frame);
  static const MeshPart* FindMesh(const FramePart& frame, const std::string& name);

  std::unique_ptr<FramePart> root_;
  MeshPart* firstMesh_ = nullptr;
  bool hasTransforms_ = false;  // some frame moves its meshes
};
