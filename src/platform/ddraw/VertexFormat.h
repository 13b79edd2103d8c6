// Flexible vertex formats: where each part of a vertex lies in the bytes the
// program passes, and reading them without alignment assumptions.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ddraw/interfaces.h"

namespace dm::ddraw {

// Offsets in bytes; -1 for absent parts.
struct VertexLayout {
  bool screenSpace = false;  // XYZRHW: already transformed
  int normal = -1, diffuse = -1, specular = -1, tex = -1;
  int texCount = 0;
  int stride = 0;
};

// False for formats the device does not draw.
bool MakeLayout(DWORD fvf, VertexLayout* out);

inline float ReadFloat(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline DWORD ReadDword(const std::uint8_t* p) {
  DWORD d;
  std::memcpy(&d, p, 4);
  return d;
}

}  // namespace dm::ddraw
