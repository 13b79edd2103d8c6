// The gliding spirit of scenes 1 and 2: a luminous wisp with a hollow-eyed
// head, arms trailing streamers and a long tail that curls away behind it,
// painted facing left (the program mirrors it when it glides right). Both
// frames are added to the screen, so black shows nothing and the light is
// the picture; they differ in the arms' and the tail's pose, and the program
// swings between them once a second so the spirit seems to breathe.
#include <algorithm>
#include <cmath>

#include "paint/Relief.h"
#include "paint/Strokes.h"
#include "pictures/Common.h"

namespace artgen {
namespace {

constexpr int kW = 256, kH = 512;
constexpr float kUnitsW = 100, kUnitsH = 200;

// The pose of one frame: where the tail swings and the arms reach.
struct Pose {
  float sway;   // the tail's sideways swing, units
  float reach;  // 0: arms swept back along the body, 1: reaching forward
};

std::vector<Vec2> Spine(const Pose& p) {
  float s = p.sway;
  return paint::Curve({{41, 46},
                       {45, 70},
                       {52 + s * 0.3f, 100},
                       {62 + s * 0.8f, 130},
                       {72 + s * 1.2f, 155},
                       {80 + s * 0.6f, 176},
                       {88 - s * 0.6f, 190},
                       {80 - s, 196}},
                      8);
}

std::vector<Vec2> Arm(const Pose& p, bool front) {
  // The front arm reaches ahead (left) or hangs; the far one trails behind.
  Vec2 shoulder = front ? Vec2{33, 62} : Vec2{50, 60};
  float a = front ? paint::Lerp(2.0f, 2.85f, p.reach) : paint::Lerp(0.4f, 0.85f, p.reach);  // angle, y down
  float len = front ? 29 : 23;
  Vec2 elbow{shoulder.x + std::cos(a) * len * 0.55f, shoulder.y + std::sin(a) * len * 0.55f};
  Vec2 hand{shoulder.x + std::cos(a + 0.35f) * len, shoulder.y + std::sin(a + 0.35f) * len};
  return paint::Curve({shoulder, elbow, hand}, 8);
}

// Distance to a polyline, and how far along it (0..1) the nearest point lies.
float AlongPath(const std::vector<Vec2>& pts, float x, float y, float* along) {
  float best = 1e9f, total = 0, at = 0;
  std::vector<float> run(pts.size(), 0);
  for (size_t k = 1; k < pts.size(); ++k)
    run[k] = run[k - 1] + std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
  total = std::max(run.back(), 1e-3f);
  for (size_t k = 1; k < pts.size(); ++k) {
    Vec2 a = pts[k - 1], b = pts[k];
    float bx = b.x - a.x, by = b.y - a.y, l2 = bx * bx + by * by;
    float h = l2 > 0 ? Clamp01(((x - a.x) * bx + (y - a.y) * by) / l2) : 0;
    float d = std::hypot(x - a.x - bx * h, y - a.y - by * h);
    if (d < best) {
      best = d;
      at = (run[k - 1] + (run[k] - run[k - 1]) * h) / total;
    }
  }
  *along = at;
  return best;
}

Canvas PaintGlider(const Pose& pose, float phase) {
  Frame f = Frame::Of(kW, kH, 0, 0, kUnitsW, kUnitsH);
  std::vector<Vec2> spine = Spine(pose);
  std::vector<Vec2> arms[2] = {Arm(pose, true), Arm(pose, false)};

  // The body's thickness: a round head and a body tapering along the spine
  // into the tail; the light is strongest at its edges, as in a thin shell.
  Mask body(kW, kH), rim(kW, kH);
  for (int j = 0; j < kH; ++j)
    for (int i = 0; i < kW; ++i) {
      float x = f.X(i), y = f.Y(j), t;
      float dSpine = AlongPath(spine, x, y, &t) - paint::Lerp(15, 1.2f, std::pow(t, 0.7f));
      float dHead = paint::SdEllipse(x, y, 40, 38, 16, 18);
      float d = paint::SMin(dHead, dSpine, 6);
      for (const auto& a : arms) {
        float ta, da = AlongPath(a, x, y, &ta) - paint::Lerp(4.5f, 1.8f, ta);
        d = paint::SMin(d, da, 3);
      }
      float inside = Clamp01(-d / 8);
      body.At(i, j) = paint::Coverage(d, f.Pixel());
      // The crown catches more of it.
      float crown = 0.3f * std::exp(-(std::pow(x - 37, 2.0f) + std::pow(y - 31, 2.0f)) / 90);
      rim.At(i, j) = body.At(i, j) * (0.35f + 0.65f * std::pow(1 - inside, 2.0f) + crown);
    }

  // Streamers: thin wisps combed along the tail and trailing from the hands.
  Mask wisps(kW, kH);
  paint::Random rng(741);
  for (int k = 0; k < 46; ++k) {
    float start = rng.Range(0.12f, 0.5f), length = rng.Range(0.3f, 0.7f), side = rng.Range(-1, 1);
    float wave = rng.Range(0, 6.28f);
    std::vector<Vec2> ctrl;
    for (int s = 0; s <= 5; ++s) {
      float t = std::min(1.0f, start + length * s / 5.0f);
      size_t idx = std::min(spine.size() - 1, static_cast<size_t>(t * (spine.size() - 1)));
      float width = paint::Lerp(13, 2, t);
      ctrl.push_back({spine[idx].x + side * width + 2.5f * std::sin(wave + s * 1.3f + phase), spine[idx].y});
    }
    paint::StampStroke(wisps, f, paint::Curve(ctrl, 6), rng.Range(0.5f, 1.1f), 0.15f, rng.Range(0.4f, 0.9f));
  }
  for (const auto& a : arms) {
    Vec2 hand = a.back();
    for (int k = 0; k < 4; ++k) {
      float dx = rng.Range(6, 14), dy = rng.Range(10, 26);
      paint::StampStroke(
          wisps, f,
          paint::Curve({hand, {hand.x + dx * 0.3f + rng.Range(-2, 2), hand.y + dy * 0.5f}, {hand.x + dx, hand.y + dy}},
                       6),
          rng.Range(0.6f, 1.0f), 0.15f, rng.Range(0.5f, 0.9f));
    }
  }

  // Dark hollows for the eyes and the wailing mouth; their rims glow.
  Mask holes(kW, kH);
  for (Vec2 e : {Vec2{31, 36}, Vec2{45, 35}})
    paint::FillShape(holes, f, e.x - 6, e.y - 8, e.x + 6, e.y + 8,
                     [e](float x, float y) { return paint::SdEllipse(x, y + 0.3f * (x - e.x), e.x, e.y, 3.4f, 4.8f); });
  paint::FillShape(holes, f, 30, 44, 44, 60,
                   [](float x, float y) { return paint::SdEllipse(x, y, 37, 51, 3.4f, 5.5f); });
  paint::Blur(holes, 1.2f);

  Mask light(kW, kH);
  for (size_t k = 0; k < light.Data().size(); ++k) light.Data()[k] = rim.Data()[k] + 0.4f * wisps.Data()[k];
  Mask near = light, far = light;
  paint::Blur(near, 7);
  paint::Blur(far, 26);

  Canvas c(kW, kH, {0, 0, 0, 1});
  c.Shade(f, [&](float x, float y, Rgba& p) {
    int i = f.Column(x, kW), j = f.Row(y, kH);
    // Smoke drifting through the light, drawn out along the glide.
    float smoke = paint::Fbm(x / 7, y / 16 - phase * 0.3f, 4, 742);
    float hole = holes.At(i, j);
    float core = light.At(i, j) * (0.6f + 0.55f * smoke) * (1 - 0.92f * hole);
    float glow = near.At(i, j) * 0.45f + far.At(i, j) * 0.45f;
    float k = core * 0.7f + glow;
    k *= 0.35f + 0.65f * Smooth(198, 110, y);  // dimmer down the tail
    // Deep teal where faint, cyan, then nearly white where the light is thick.
    Rgba col = Mix(Hex(0x0c4a58), Hex(0x5fe8d0), Smooth(0.0f, 0.5f, k));
    col = Mix(col, Hex(0xe8fff8), Smooth(0.7f, 1.2f, k));
    float v = std::min(k, 1.0f);
    // Black at the borders: the program samples the picture wrapped.
    float e = std::min({x, kUnitsW - x, y, kUnitsH - y});
    v *= Smooth(1, 4, e);
    p = {Clamp01(col.r * v), Clamp01(col.g * v), Clamp01(col.b * v), 1};
  });
  return c;
}

Bytes MakeGlider1() { return EncodeDds(PaintGlider({7, 1}, 0.0f)); }
Bytes MakeGlider2() { return EncodeDds(PaintGlider({-7, 0}, 2.6f)); }

}  // namespace

ARTGEN_ASSET("Scene01/monster02_1.dds", MakeGlider1);
ARTGEN_ASSET("Scene01/monster02_2.dds", MakeGlider2);

}  // namespace artgen
