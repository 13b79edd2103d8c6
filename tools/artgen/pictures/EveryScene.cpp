// The pictures every scene shares: title, bat textures, lightning, the exit
// creatures.
#include <algorithm>
#include <cmath>

#include "meshes/Meshes.h"
#include "pictures/GraveyardModel.h"

namespace artgen {
namespace {

using namespace palette;
using paint::Fbm;

// --- title ---------------------------------------------------------------

// "DUSKMOOR" as strokes in 50 x 80 letter boxes.
std::vector<std::vector<Vec2>> Letter(char ch) {
  switch (ch) {
    case 'D': return {{{0, 0}, {0, 80}}, {{0, 0}, {28, 0}, {48, 18}, {50, 40}, {48, 62}, {28, 80}, {0, 80}}};
    case 'U': return {{{0, 0}, {0, 58}, {10, 78}, {40, 78}, {50, 58}, {50, 0}}};
    case 'S': return {{{48, 10}, {36, 0}, {12, 0}, {0, 12}, {4, 30}, {46, 48}, {50, 66}, {38, 80}, {12, 80}, {0, 70}}};
    case 'K': return {{{0, 0}, {0, 80}}, {{48, 0}, {4, 44}}, {{16, 32}, {50, 80}}};
    case 'M': return {{{0, 80}, {0, 0}, {30, 48}, {60, 0}, {60, 80}}};
    case 'O': {
      std::vector<Vec2> ring;
      for (int k = 0; k <= 32; ++k) ring.push_back({25 + 25 * std::sin(k * 0.19635f), 40 - 40 * std::cos(k * 0.19635f)});
      return {ring};
    }
    case 'R': return {{{0, 80}, {0, 0}, {34, 0}, {48, 12}, {48, 28}, {34, 40}, {0, 40}}, {{22, 40}, {50, 80}}};
  }
  return {};
}

Mask Title(int w, int h, const Frame& f, float left, float top, float scale, float thickness) {
  Mask m(w, h);
  float x = left;
  paint::Random rng(599);
  for (char ch : std::string("DUSKMOOR")) {
    for (const auto& stroke : Letter(ch)) {
      // Lettered by hand: every point a little off, strokes swelling and thinning.
      std::vector<Vec2> pts;
      for (const Vec2& p : stroke) pts.push_back({x + p.x * scale + rng.Range(-1.6f, 1.6f), top + p.y * scale + rng.Range(-1.6f, 1.6f)});
      paint::StrokePath(m, f, pts, thickness * rng.Range(0.85f, 1.2f), thickness * rng.Range(0.6f, 0.95f));
    }
    x += ((ch == 'M') ? 78 : 66) * scale;
  }
  return m;
}

Canvas PaintSplash(int w, int h) {
  Frame f = Frame::Of(w, h, 0, 0, 1024, 768);
  Canvas c(w, h, {0, 0, 0, 1});
  graveyard::PaintPlace(c, f, true);
  // Darken the lower part for the title.
  c.Shade(f, [](float, float y, Rgba& p) { p = Scale(p, 1 - 0.45f * Smooth(420, 640, y)); });
  const float scale = 1.15f, total = (66 * 7 + 78) * scale - 16 * scale;
  float left = 512 - total / 2, top = 560;
  Mask title = Title(w, h, f, left, top, scale, 6.5f);
  Mask shadow = title;
  paint::Blur(shadow, 10);
  c.Paint(shadow, Hex(0x000000), 0.8f);
  c.AddLight(paint::Glow(title, 16), Hex(0xff7a1e), 0.9f);
  c.PaintFn(title, f, [](float, float y) { return Mix(Hex(0xffe08a), Hex(0xff8a1e), Smooth(560, 660, y)); });
  paint::Vignette(c, 0.35f, 0.5f);
  return c;
}

Bytes MakeSplash() { return EncodeJpeg(PaintSplash(1024, 768), 95); }
Bytes MakeSplashSmall() { return EncodeJpeg(paint::Resize(PaintSplash(640, 480), 320, 240), 90); }

// --- bats ----------------------------------------------------------------

Bytes MakeBatTexture() {
  // Painted in the mesh's texture space: the spread bat seen from above.
  const int w = 256, h = 256;
  Canvas c(w, h);
  MeshData bat = BuildBat(1);
  // Body and wings from the spread mesh, drawn through its texture coordinates.
  Frame f = Frame::Of(w, h, 0, 0, 1, 1);
  Mask wing(w, h), body(w, h), bones(w, h);
  for (const auto& t : bat.triangles) {
    std::vector<Vec2> tri;
    for (auto i : t) tri.push_back({bat.vertices[i].u, bat.vertices[i].v});
    paint::FillShape(wing, f, std::min({tri[0].x, tri[1].x, tri[2].x}), std::min({tri[0].y, tri[1].y, tri[2].y}),
                     std::max({tri[0].x, tri[1].x, tri[2].x}), std::max({tri[0].y, tri[1].y, tri[2].y}),
                     [&](float x, float y) { return paint::SdPolygon(x, y, tri); });
  }
  // Scalloped trailing edge: bite arcs out between the finger ends.
  for (int side = 0; side < 2; ++side) {
    const int b = 10 + side * 5;
    const int chain[] = {b + 2, b + 3, b + 4, side == 0 ? 8 : 9};
    for (int k = 0; k + 1 < 4; ++k) {
      Vec2 p{bat.vertices[chain[k]].u, bat.vertices[chain[k]].v}, q{bat.vertices[chain[k + 1]].u, bat.vertices[chain[k + 1]].v};
      Vec2 mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
      float r = std::hypot(q.x - p.x, q.y - p.y) * 0.38f;
      // Push the bite's centre outwards (away from the body's centre line along v).
      Vec2 out{mid.x, mid.y + r * 0.9f};
      paint::FillShape(wing, f, out.x - r, out.y - r, out.x + r, out.y + r, [&](float x, float y) { return paint::SdCircle(x, y, out.x, out.y, r); },
                       paint::Combine::Subtract);
      paint::StrokePath(bones, f, {{bat.vertices[b + 1].u, bat.vertices[b + 1].v}, p}, 0.006f, 0.003f);
    }
    paint::StrokePath(bones, f, {{bat.vertices[side == 0 ? 5 : 6].u, bat.vertices[side == 0 ? 5 : 6].v}, {bat.vertices[b].u, bat.vertices[b].v},
                                 {bat.vertices[b + 1].u, bat.vertices[b + 1].v}},
                      0.01f, 0.007f);
  }
  float bu, bv;
  BatUv(0.02f, 0, &bu, &bv);
  paint::FillShape(body, f, bu - 0.1f, bv - 0.3f, bu + 0.1f, bv + 0.3f, [&](float x, float y) { return paint::SdEllipse(x, y, bu, bv, 0.055f, 0.2f); });
  c.PaintFn(wing, f, [](float x, float y) { return Textured(Hex(0x2a1a2a), x * 200, y * 200, 8, 601, 0.25f); });
  c.Paint(bones, Hex(0x140c14));
  c.PaintFn(body, f, [](float x, float y) { return Textured(Hex(0x3a2a26), x * 300, y * 300, 3, 602, 0.4f); });
  return EncodeDds(c);
}

// --- lightning -----------------------------------------------------------

void Bolt(Mask& m, const Frame& f, Vec2 a, float angle, float length, float width, int depth, paint::Random& rng) {
  std::vector<Vec2> pts{a};
  Vec2 p = a;
  int steps = 9;
  for (int k = 0; k < steps; ++k) {
    float ang = angle + rng.Range(-0.7f, 0.7f);
    p = {p.x + std::cos(ang) * length / steps, p.y + std::sin(ang) * length / steps};
    pts.push_back(p);
    if (depth > 0 && rng.Unit() < 0.28f) Bolt(m, f, p, angle + rng.Range(-0.9f, 0.9f), length * 0.45f, width * 0.55f, depth - 1, rng);
  }
  paint::StrokePath(m, f, pts, width, width * 0.35f);
}

Bytes MakeFlash() {
  const int w = 512, h = 512;
  Frame f = Frame::Of(w, h, 0, 0, 200, 200);
  paint::Random rng(621);
  Mask core(w, h);
  Bolt(core, f, {110, -4}, 1.75f, 215, 2.2f, 2, rng);
  Mask glow = paint::Glow(core, 14);
  Canvas c(w, h);
  for (size_t k = 0; k < core.Data().size(); ++k) {
    float a = std::min(1.0f, core.Data()[k] + glow.Data()[k] * 1.6f);
    Rgba col = Mix(Hex(0x8aa8ff), Hex(0xffffff), core.Data()[k]);
    c.Data()[k] = {col.r, col.g, col.b, a};
  }
  return EncodeDds(c);
}

}  // namespace

ARTGEN_ASSET("splash.jpg", MakeSplash);
ARTGEN_ASSET("splash_small.jpg", MakeSplashSmall);
ARTGEN_ASSET("bat.dds", MakeBatTexture);
ARTGEN_ASSET("flash.dds", MakeFlash);

}  // namespace artgen
