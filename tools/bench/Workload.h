// The synthetic frame of duskmoor-bench: what one scene frame asks of the
// device, without the scene code. A full-screen stretched background blit,
// a full-width two-texture cloud quad over the top half, a dozen alpha
// sprites of various sizes, a full-screen additive quad, 700 small additive
// 3D triangles, 200 rain streaks and a 200-triangle mesh drawn 20 times.
// Each of these layers can be left out, so the cost of one shows as the
// frame minus the frame without it.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx/d3dx.h"
#include "platform/ddraw/ddraw.h"

namespace dm::bench {

enum class Layer { Background, Clouds, Sprites, Bats, Fire, Rain, Glow, Count };
constexpr unsigned kAllLayers = (1u << static_cast<int>(Layer::Count)) - 1;
const char* LayerName(Layer layer);
// The layer of that name; Layer::Count for none.
Layer LayerNamed(const char* name);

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
  // The last frame shown (the front buffer), row by row; false when it cannot be read.
  bool Shown(std::vector<std::uint32_t>* pixels);
  // Which layers Frame draws: a bit per Layer (all by default).
  void SetLayers(unsigned mask) { layers_ = mask; }

 private:
  bool Drawn(Layer layer) const { return (layers_ >> static_cast<int>(layer)) & 1; }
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
  IDirect3DTexture2 *clouds_ = nullptr, *cloudMask_ = nullptr, *sprite_ = nullptr, *glow_ = nullptr, *fire_ = nullptr,
                    *bat_ = nullptr;
  D3DXMATRIX view_, projection_;
  std::vector<D3DVERTEX> mesh_;
  std::vector<WORD> meshIndices_;
  double clock_ = 0;
  unsigned layers_ = kAllLayers;
};

}  // namespace dm::bench
