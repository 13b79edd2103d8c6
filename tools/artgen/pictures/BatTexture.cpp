// The flock's bat, painted in its mesh's texture space (the spread bat seen
// from above, also seen from below through the same faces): a furry body with
// ears, wing membranes stretched between dark finger bones and scalloped
// between the finger ends. Everything is clear well inside the faces' edges,
// so the silhouette is this picture's alpha, never a polygon edge.
// The program draws the bats without mipmaps, mostly 10 to 70 pixels across:
// a finely painted edge, minified ten times, samples as a hard step that the
// scaled-up screen shows stair-stepped. So the picture is its own
// prefiltered level: painted large with an edge a few hundredths of the
// wingspan wide, then averaged down to a small texture whose texels are near
// the pixels a typical bat covers. Near bats magnify it into soft shapes.
#include <algorithm>
#include <cmath>

#include "meshes/Meshes.h"
#include "paint/Relief.h"
#include "pictures/Common.h"

namespace artgen {
namespace {

using paint::SdEllipse;
using paint::SdPolygon;
using paint::SdTaper;

struct Segment {
  Vec2 a, b;
  float ra, rb;
};

Vec2 Of(BatPoint p) { return {p.x, p.z}; }

// Distance to the wing's membrane (negative inside), scalloped between the
// finger ends and along the tail's edge.
float Membrane(float x, float z, const BatWingPoints& w) {
  std::vector<Vec2> poly{Of(w.shoulder), Of(w.elbow), Of(w.wrist),          Of(w.tip),        Of(w.finger4),
                         Of(w.finger5),  Of(w.hip),   {w.hip.x + 0.02f, 0}, {w.shoulder.x, 0}};
  float d = SdPolygon(x, z, poly);
  // The tail's membrane between the hips, its edge drawn in.
  Vec2 bite{(w.hip.x + kBatTail.x) / 2 - 0.017f, w.hip.z * 1.35f};
  d = std::min(
      d, std::max(SdPolygon(x, z, {Of(w.hip), {kBatTail.x, 0}, {0, 0}}), 0.043f - std::hypot(x - bite.x, z - bite.y)));
  const Vec2 ends[] = {Of(w.tip), Of(w.finger4), Of(w.finger5), Of(w.hip)};
  for (int k = 0; k + 1 < 4; ++k) {
    Vec2 p = ends[k], q = ends[k + 1], mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    float len = std::hypot(q.x - p.x, q.y - p.y), r = len * 0.62f;
    // The bite's centre lies beyond the trailing edge (away from the wrist),
    // so the edge curves in between the finger ends.
    Vec2 n{(q.y - p.y) / len, -(q.x - p.x) / len};
    if (n.x * (mid.x - w.wrist.x) + n.y * (mid.y - w.wrist.z) < 0) n = {-n.x, -n.y};
    Vec2 c{mid.x + n.x * r * 0.82f, mid.y + n.y * r * 0.82f};
    d = std::max(d, -(std::hypot(x - c.x, z - c.y) - r));
  }
  return d;
}

float Body(float x, float z) {
  float az = std::fabs(z);
  float trunk = SdEllipse(x, z, 0.0f, 0, 0.085f, 0.058f);
  float head = SdEllipse(x, z, 0.1f, 0, 0.04f, 0.042f);
  float snout = SdEllipse(x, z, 0.135f, 0, 0.024f, 0.02f);
  float ear = SdTaper(x, az, {0.1f, 0.024f}, {0.138f, 0.05f}, 0.016f, 0.003f);
  float tail = SdTaper(x, az, {-0.06f, 0.0f}, {kBatTail.x + 0.02f, 0.0f}, 0.01f, 0.003f);
  return std::min({paint::SMin(paint::SMin(trunk, head, 0.025f), snout, 0.02f), ear, tail});
}

// The bones: arm to the wrist, three fingers from it, the thumb's claw, the legs.
std::vector<Segment> Bones(const BatWingPoints& w) {
  Vec2 wrist = Of(w.wrist);
  Vec2 thumb{wrist.x + 0.018f, wrist.y + (wrist.y < 0 ? 0.008f : -0.008f)};
  Vec2 foot{w.hip.x - 0.02f, w.hip.z * 1.1f};
  return {{Of(w.shoulder), Of(w.elbow), 0.012f, 0.009f},
          {Of(w.elbow), wrist, 0.009f, 0.007f},
          {wrist, Of(w.tip), 0.0055f, 0.0025f},
          {wrist, Of(w.finger4), 0.005f, 0.0022f},
          {wrist, Of(w.finger5), 0.005f, 0.0022f},
          {wrist, thumb, 0.005f, 0.002f},
          {Of(w.hip), foot, 0.007f, 0.004f}};
}

// The soft edge's width, model units (the wingspan is about 1.05).
constexpr float kEdge = 0.035f;
// Painted at kOversample times the stored size, then averaged down.
constexpr int kStoredW = 128, kStoredH = 64, kOversample = 4;

Bytes MakeBatTexture() {
  const int w = kStoredW * kOversample, h = kStoredH * kOversample;
  Canvas c(w, h);
  const BatWingPoints wings[2] = {BatWing(0), BatWing(1)};
  std::vector<Segment> bones;
  for (const auto& wing : wings)
    for (const Segment& s : Bones(wing)) bones.push_back(s);
  float u0, v0, u1, v1;
  BatUv(0, 0, &u0, &v0);
  BatUv(1, 1, &u1, &v1);
  // Model units per painted pixel along each axis; inner detail is softened
  // to a stored texel.
  const float perU = 1 / ((u1 - u0) * w), perV = 1 / ((v0 - v1) * h);
  const float soft = kOversample * 1.2f * std::max(perU, perV);
  // Where the spread mesh's faces lie, shrunk by a few pixels.
  Mask faces(w, h);
  const Frame f = Frame::Of(w, h, 0, 0, 1, 1);
  MeshData mesh = BuildBat(1);
  for (const auto& t : mesh.triangles) {
    std::vector<Vec2> tri;
    for (auto k : t) tri.push_back({mesh.vertices[k].u, mesh.vertices[k].v});
    paint::FillShape(
        faces, f, std::min({tri[0].x, tri[1].x, tri[2].x}), std::min({tri[0].y, tri[1].y, tri[2].y}),
        std::max({tri[0].x, tri[1].x, tri[2].x}), std::max({tri[0].y, tri[1].y, tri[2].y}),
        [&](float x, float y) { return SdPolygon(x, y, tri) - f.Pixel(); });  // grown: no seams between faces
  }
  paint::Blur(faces, 2.5f);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // Back from texture to model: z from u, x from v.
      float u = (i + 0.5f) / w, v = (j + 0.5f) / h;
      float z = (u - u0) / (u1 - u0), x = (v - v0) / (v1 - v0);
      float membrane = std::min(Membrane(x, z, wings[0]), Membrane(x, z, wings[1]));
      float body = Body(x, z);
      float bone = 1e9f;
      for (const Segment& s : bones) bone = std::min(bone, SdTaper(x, z, s.a, s.b, s.ra, s.rb));
      float outline = std::min({membrane, body, bone});
      float a = paint::Coverage(outline, kEdge) * Smooth(0.8f, 0.99f, faces.At(i, j));
      if (a <= 0) continue;
      // Membrane: thin skin, a touch lighter and warmer where it stretches
      // widest between the bones, with fine creases running along them.
      float slack = Smooth(0.0f, 0.05f, bone);
      float crease = 0.5f + 0.5f * std::sin((bone * 260) + 3 * paint::ValueNoise(x * 30, z * 30, 611));
      Rgba col = Mix(Hex(0x120e16), Hex(0x2a2030), 0.75f * slack);
      col = Scale(col, 1 - 0.05f * crease * slack);
      // Bones darker, fur dark brown, lighter down the back, the head darkest:
      // a night creature reads as a dark shape against the sky.
      col = Mix(col, Hex(0x07050a), paint::Coverage(bone, soft));
      float fur = paint::Coverage(body, soft);
      Rgba furCol = Mix(Hex(0x2e2224), Hex(0x161016), Smooth(0.0f, 0.05f, std::fabs(z)) + Smooth(0.08f, 0.15f, x));
      furCol = Scale(furCol, 0.94f + 0.12f * paint::Fbm(x * 60, z * 60, 2, 612));
      col = Mix(col, furCol, fur);
      // The skin lets a little of the sky through; fur and bone do not.
      col.a = a * (0.93f + 0.07f * std::max(fur, paint::Coverage(bone, soft)));
      c.At(i, j) = col;
    }
  return EncodeDds(paint::Resize(c, kStoredW, kStoredH));
}

}  // namespace

ARTGEN_ASSET("bat.dds", MakeBatTexture);

}  // namespace artgen
