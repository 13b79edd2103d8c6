/*
 * Turns a vertex format code into byte offsets by walking the parts in their fixed order: a part's
 * offset is the stride reached so far, and the stride then grows by that part's size. The caller's
 * layout is written only on success.
 */
#include "platform/ddraw/VertexFormat.h"

namespace dm::ddraw {

bool MakeLayout(DWORD fvf, VertexLayout* out) {
  VertexLayout l;
  DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZ) {
    l.stride = 12;
  } else if (position == D3DFVF_XYZRHW) {
    l.screenSpace = true;
    l.stride = 16;
  } else {
    return false;
  }
  if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
              D3DFVF_TEXCOUNT_MASK))
    return false;
  if (fvf & D3DFVF_NORMAL) {
    if (l.screenSpace) return false;  // transformed vertices carry no normal
    l.normal = l.stride;
    l.stride += 12;
  }
  if (fvf & D3DFVF_RESERVED1) l.stride += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = l.stride;
    l.stride += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = l.stride;
    l.stride += 4;
  }
  l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (l.texCount > 8) return false;
  if (l.texCount) l.tex = l.stride;
  // A coordinate set is two floats. XYZRHW with diffuse, specular and two sets puts tex at 24 and
  // ends with a stride of 40.
  l.stride += 8 * l.texCount;
  *out = l;
  return true;
}

}  // namespace dm::ddraw
