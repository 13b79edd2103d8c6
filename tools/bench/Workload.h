// The synthetic frame of duskmoor-bench: what one scene frame asks of the
// device, without the scene code. A full-screen stretched background blit,
// a full-width two-texture cloud quad over the top half, a dozen alpha
// sprites of various sizes, a full-screen additive quad, 700 small additive
// 3D triangles, 200 rain streaks and a 200-triangle mesh drawn 20 times.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/ddraw.h"

namespace dm::bench {

class Workload {
 public:
  Workload() = default;
  ~Workload();
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;

  // Builds the display chain (32 bits per pixel) and the textures.
  bool Create(int width, int height, std::string* error);
  // Renders and flips one frame; false when a device call failed.
  bool Frame();

 private:
  IDirectDrawSurface4* MakeSurface(int w, int h, bool texture, bool alpha, unsigned seed);
  IDirect3DTexture2* TextureOf(IDirectDrawSurface4* surface);
  void Quad(float l, float t, float r, float b, D3DCOLOR color);

  int width_ = 0, height_ = 0;
  IDirectDraw* dd_ = nullptr;
  IDirectDraw4* dd4_ = nullptr;
  IDirectDrawSurface4 *primary_ = nullptr, *back_ = nullptr, *z_ = nullptr;
  IDirect3D3* d3d_ = nullptr;
  IDirect3DDevice3* device_ = nullptr;
  IDirect3DViewport3* viewport_ = nullptr;
  IDirectDrawSurface4* background_ = nullptr;
  std::vector<IDirectDrawSurface4*> surfaces_;
  std::vector<IDirect3DTexture2*> textures_;
  IDirect3DTexture2 *clouds_ = nullptr, *cloudMask_ = nullptr, *sprite_ = nullptr, *glow_ = nullptr,
                    *fire_ = nullptr, *bat_ = nullptr;
  D3DXMATRIX view_, projection_;
  std::vector<D3DVERTEX> mesh_;
  std::vector<WORD> meshIndices_;
  double clock_ = 0;
};

}  // namespace dm::bench
