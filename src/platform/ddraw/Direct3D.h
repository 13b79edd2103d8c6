// Internal constructors of the Direct3D objects.
#pragma once

#include "platform/ddraw/interfaces.h"

namespace dm::ddraw {

// The IDirect3D3 of a DirectDraw object (which it keeps referenced).
IDirect3D3* CreateDirect3D(IDirectDraw4* directDraw);

// The Z-buffer formats the device offers, in the order it offers them:
// 16-bit Z, 24-bit Z with 8-bit stencil, 32-bit Z.
const DDPIXELFORMAT* ZBufferFormats(int* count);
// The texture formats the device samples, in the order it offers them.
const DDPIXELFORMAT* TextureFormats(int* count);

}  // namespace dm::ddraw
