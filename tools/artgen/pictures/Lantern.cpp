/*
 * Sculpts the lantern as a height field from its distance functions, then colours each covered
 * pixel from that relief. Both passes run on the sub-canvas and frame that PaintLocal hands over.
 * Lobes feeds both, so the raised ribs and the darker creases line up. The two glow strengths
 * enter only the colour pass, so a dark lantern and its blazing twin share one relief.
 */
#include "pictures/Lantern.h"

#include <algorithm>
#include <cmath>

#include "pictures/ExitArt.h"

namespace artgen {
namespace {

// Where the lobes' creases run: 1 on a lobe's crown, 0 in a crease. The
// creases follow the body's roundness, meeting towards the stem and the base.
float Lobes(const JackOLantern& j, float u, float v) {
  float dy = (v - j.centre.y) / j.radius.y;
  // The floor of 0.05 keeps the half width above zero at and beyond the body's top and base, where
  // the division below would fail.
  float half = j.radius.x * std::sqrt(std::max(0.05f, 1 - dy * dy));
  float s = std::clamp((u - j.centre.x) / half, -0.999f, 0.999f);
  // The first crease falls where asin(s) × 2.5 = π/2, at s about 0.59, so a full middle lobe shows
  // with one at each side.
  return std::fabs(std::cos(std::asin(s) * 2.5f));
}

}  // namespace

// The three shape functions are called unchecked, so they must be set; width scales every
// distance, so height should equal it.
void PaintJackOLantern(Canvas& c, const Frame& f, const JackOLantern& j, const paint::Rig& rig, float lit,
                       float faceGlow) {
  PaintLocal(c, f, j.left, j.top, j.left + j.width, j.top + j.height, [&](Canvas& sub, const Frame& local) {
    const int w = sub.Width(), h = sub.Height();
    const float size = j.width;
    auto uv = [&](float x, float y, float* u, float* v) {
      *u = (x - j.left) / j.width;
      *v = (y - j.top) / j.height;
    };

    paint::Relief r = paint::Sculpt(
        w, h, local,
        [&](float x, float y) {
          float u, v;
          uv(x, y, &u, &v);
          float d = j.body(u, v);
          float lobes = Lobes(j, u, v);
          float hgt = paint::Bulge(d, 0.35f) + 0.05f * std::sqrt(lobes) * Smooth(0.0f, -0.04f, d);
          float st = j.stem(u, v);
          if (st < 0.01f) hgt = std::max(hgt, 0.22f + paint::Bulge(st, 0.03f));
          // The cut holes go into the body: their rims cast occlusion.
          hgt -= 0.08f * Smooth(0.0f, -0.02f, j.face(u, v));
          return paint::ReliefSample{d * size, hgt * size};
        },
        std::max(2.0f, 0.03f * size / f.Pixel()), 0.04f * size);

    sub.PaintFn(r.cover, local, [&](float x, float y) {
      // The relief is indexed by the sub-canvas's pixels, so the local frame must convert here,
      // not f.
      int i = exitart::Index(local.PixelX(x), w), k = exitart::Index(local.PixelY(y), h);
      float u, v;
      uv(x, y, &u, &v);
      paint::Vec3 n = r.Normal(i, k);
      float open = r.open.At(i, k);
      float face = j.face(u, v), stem = j.stem(u, v);
      if (face < 0) {
        // Through a hole: the lit inside, and the cut flesh of the lower wall.
        float px = f.Pixel() / size;
        // Flesh shows where a point 0.025 further down is already outside the hole: above a lower
        // edge at v = 0.60, that is from 0.575 on. The second term adds a thin rim all round.
        float wall = std::max(Smooth(-px, px, j.face(u, v + 0.025f)), Smooth(-0.008f - px, -0.008f + px, face));
        float inner = std::exp(-std::pow(std::hypot(u - j.centre.x, v - j.centre.y) / 0.3f, 2.0f));
        Rgba glow = Mix(Hex(0xffa030), Hex(0xfffae0), Smooth(0.2f, 0.9f, inner));
        Rgba flesh = Mix(Hex(0x3a2008), Hex(0xd86a10), faceGlow);
        flesh = Scale(flesh, 0.8f + 0.2f * paint::Fbm(u * 60, v * 60, 2, 811));
        return Mix(Mix(Hex(0x140604), glow, faceGlow), flesh, wall);
      }
      float lobes = Lobes(j, u, v);
      float du = u * 2 - 1, dv = v * 2 - 1;
      Rgba albedo;
      if (stem < 0) {
        float stripes = 0.5f + 0.5f * std::sin(u * 140 + v * 30);
        albedo = Mix(Hex(0x3a4a1c), Hex(0x6a6030), stripes * paint::Fbm(u * 20, v * 40, 3, 812));
      } else {
        albedo = Mix(Hex(0x8a3a0c), Hex(0xe07a1c), Smooth(0.0f, 0.6f, lobes));
        albedo = Mix(albedo, Hex(0x6a4a18),
                     0.35f * Smooth(0.6f, 0.8f, paint::Fbm(u * 9, v * 9, 3, 813)));  // weathered patches
        albedo = exitart::Painted(albedo, du, dv, 814, 0.12f);
      }
      Rgba col = rig.Light(n, albedo, open, 0.3f);
      col = Add(col, Hex(0xffe0c0), 0.14f * paint::Specular(n, rig.key, 20));
      // The stem gets no inner glow.
      if (stem >= 0) {
        // Light from inside shows through the skin, thinnest near the cuts.
        float inner = std::exp(-std::pow(std::hypot(u - j.centre.x, v - j.centre.y - 0.02f) / 0.32f, 2.0f));
        float near = Smooth(0.06f, 0.0f, face);
        col = Add(col, Hex(0xe86a14), lit * (0.12f + 0.3f * inner + 0.25f * near) * (0.55f + 0.45f * lobes));
      }
      return col;
    });
  });
}

}  // namespace artgen
