// Scene 3 (archive folder Scene02): the kitchen's animated layers, drawn
// over its rendered background: the eyes glimmering in the dark, the steam,
// the fire's flame, the lanterns' flicker and the shape it shows through,
// and the fire's glow over the room.
#include <algorithm>
#include <cmath>

#include "pictures/Common.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Fbm;
using paint::FbmTiled;

// A jack-o'-lantern's carved face in its quad (u right, v down); the lanterns'
// faces in the rendered background are cut to this very shape.
float SdLanternFace(float u, float v) {
  float eyeL = paint::SdPolygon(u, v, {{0.26f, 0.56f}, {0.34f, 0.42f}, {0.44f, 0.56f}});
  float eyeR = paint::SdPolygon(u, v, {{0.56f, 0.56f}, {0.66f, 0.42f}, {0.74f, 0.56f}});
  float mouth = paint::SdPolygon(u, v,
                                 {{0.24f, 0.66f},
                                  {0.36f, 0.7f},
                                  {0.42f, 0.66f},
                                  {0.5f, 0.72f},
                                  {0.58f, 0.66f},
                                  {0.64f, 0.7f},
                                  {0.76f, 0.66f},
                                  {0.66f, 0.82f},
                                  {0.5f, 0.85f},
                                  {0.34f, 0.82f}});
  return std::min({eyeL, eyeR, mouth});
}
Bytes MakeEye() {
  const int w = 64, h = 64;
  Frame f = Frame::Of(w, h, -20, -15, 20, 15);
  Canvas c(w, h);
  Mask eye(w, h);
  paint::FillShape(eye, f, -20, -15, 20, 15, [](float x, float y) {
    return std::max(paint::SdCircle(x, y, 0, 5, 9), paint::SdCircle(x, y, 0, -5, 9));
  });
  c.PaintFn(
      paint::Glow(eye, 6), f, [](float, float) { return Hex(0xc8ff40); }, 0.7f);
  c.PaintFn(eye, f, [](float x, float y) { return Mix(Hex(0xfff27a), Hex(0x9adf20), Smooth(0, 5, std::hypot(x, y))); });
  Mask slit(w, h);
  paint::FillShape(slit, f, -3, -6, 3, 6, [](float x, float y) { return paint::SdEllipse(x, y, 0, 0, 1.2f, 3.6f); });
  c.Paint(slit, Hex(0x101008));
  return EncodeDds(c);
}

Bytes MakeSteam() {
  // Vertical wisps; wraps so it can scroll upwards forever. Colour comes from the program.
  const int w = 256, h = 256;
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float warp = FbmTiled(u * 3, v * 2, 3, 2, 3, 571);
      float n = FbmTiled(u * 4 + warp * 1.2f, v * 2, 4, 2, 4, 572);
      float sides = Smooth(0.0f, 0.3f, u) * Smooth(1.0f, 0.7f, u);
      c.At(i, j) = {1, 1, 1, Smooth(0.4f, 0.75f, n) * sides};
    }
  return EncodeDds(c);
}

Bytes MakeFire() {
  // One flame tongue for the particle triangles (corners at uv (0,1), (0.5,0), (1,1)); black shows nothing.
  const int w = 64, h = 64;
  Canvas c(w, h, {0, 0, 0, 1});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float half = 0.5f * v;  // the triangle's half width at this height
      float d = std::fabs(u - 0.5f) / std::max(half, 1e-3f);
      float k = Smooth(1.0f, 0.2f, d) * Smooth(0.0f, 0.6f, v);
      Rgba col = Mix(Hex(0xff4a08), Hex(0xfff0a0), Smooth(0.3f, 0.0f, d) * Smooth(0.3f, 0.9f, v));
      c.At(i, j) = {col.r * k, col.g * k, col.b * k, 1};
    }
  return EncodeDds(c);
}

Bytes MakeLanternLight() {
  // The flicker seen through a lantern's face: a quarter of its width slides through.
  const int w = 512, h = 512;
  Canvas c(w, h, {0, 0, 0, 1});
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float n = FbmTiled(u * 8, v * 8, 8, 8, 5, 581);
      float k = Smooth(0.25f, 0.8f, n);
      Rgba col = Mix(Hex(0x8a2a04), Hex(0xffe890), k);
      c.At(i, j) = {col.r * (0.4f + 0.6f * k), col.g * (0.4f + 0.6f * k), col.b * (0.4f + 0.6f * k), 1};
    }
  return EncodeJpeg(c, 92);
}

Bytes MakeLanternShape() {
  const int w = 128, h = 128;
  Frame f = Frame::Of(w, h, 0, 0, 1, 1);
  Canvas c(w, h, {1, 1, 1, 0});
  Mask face(w, h);
  paint::FillShape(face, f, 0, 0, 1, 1, [](float u, float v) { return SdLanternFace(u, v); });
  Mask glow = paint::Glow(face, 3);
  for (size_t k = 0; k < face.Data().size(); ++k) c.Data()[k].a = std::max(face.Data()[k], glow.Data()[k] * 0.5f);
  return EncodeDds(c);
}

Bytes MakeFireGlow() {
  // Warm light thrown by the fire over the room (added to it); black where none falls.
  const int w = 1024, h = 1024;
  Frame f = Frame::Of(w, h, 205, 222, 772, 643);
  Canvas c(w, h, {0, 0, 0, 1});
  c.Shade(f, [&](float x, float y, Rgba& p) {
    float d = std::hypot((x - 412) / 1.2f, y - 545);
    // The render carries the fire's steady light; this adds its flicker.
    float k = std::exp(-d / 95) * 0.4f + std::exp(-d / 30) * 0.18f;
    k *= 0.8f + 0.2f * Fbm(x / 40, y / 40, 3, 591);
    // Fade to black before the quad's edges.
    k *= Smooth(205, 260, x) * Smooth(772, 717, x) * Smooth(222, 280, y) * Smooth(643, 600, y);
    Rgba col = Mix(Hex(0xff5a10), Hex(0xffc060), Smooth(0.1f, 0.6f, k));
    p = {col.r * k, col.g * k, col.b * k, 1};
  });
  return EncodeJpeg(c, 92);
}

}  // namespace

ARTGEN_ASSET("Scene02/eye.dds", MakeEye);
ARTGEN_ASSET("Scene02/steam.dds", MakeSteam);
ARTGEN_ASSET("Scene02/fire.dds", MakeFire);
ARTGEN_ASSET("Scene02/pumpkin_light.jpg", MakeLanternLight);
ARTGEN_ASSET("Scene02/pumpkin_a.dds", MakeLanternShape);
ARTGEN_ASSET("Scene02/bg_light.jpg", MakeFireGlow);

}  // namespace artgen
