/*
 * Grows branching silhouettes as lists of points and strokes them into a mask. Branch picks
 * starting points along a limb, takes each twig's path from Wander, stores the twig in the tree
 * and then calls itself on that twig until the depth runs out. Draw only reads the stored strokes,
 * so growing must come first. The generator is passed by reference through the whole recursion, so
 * one extra draw shifts whatever grows after it.
 */
#include "pictures/Tree.h"

#include <cmath>

namespace artgen {

Mask Tree::Draw(int w, int h, const Frame& f) const {
  Mask m(w, h);
  for (const Stroke& s : strokes) paint::StrokePath(m, f, s.pts, s.r0, s.r1);
  return m;
}

std::vector<Vec2> Wander(Vec2 a, Vec2 b, int steps, float wobble, paint::Random& rng) {
  std::vector<Vec2> pts;
  float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  float nx = -dy / len, ny = dx / len;
  float drift = 0;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / steps;
    // Halving the old drift makes the line sway rather than zigzag and keeps it within twice
    // wobble: 1, 1.5, 1.75 and so on at worst.
    if (i > 0 && i < steps) drift = drift * 0.5f + rng.Range(-wobble, wobble);
    float d = (i == 0 || i == steps) ? 0 : drift;
    pts.push_back({a.x + dx * t + nx * d, a.y + dy * t + ny * d});
  }
  return pts;
}

// The limb itself is not stored here. It must not refer into tree.strokes, because push_back may
// move the elements; the recursion passes its local child instead.
void Branch(Tree& tree, const Stroke& limb, int count, float length, int depth, paint::Random& rng) {
  if (depth <= 0 || limb.pts.size() < 2) return;
  for (int c = 0; c < count; ++c) {
    // Start somewhere along the outer two thirds of the limb.
    float t = rng.Range(0.3f, 0.95f);
    float pos = t * (limb.pts.size() - 1);
    size_t i = static_cast<size_t>(pos);
    if (i + 1 >= limb.pts.size()) i = limb.pts.size() - 2;
    float ft = pos - i;
    Vec2 a = limb.pts[i], b = limb.pts[i + 1];
    Vec2 start{a.x + (b.x - a.x) * ft, a.y + (b.y - a.y) * ft};
    float heading = std::atan2(b.y - a.y, b.x - a.x);
    float side = (c % 2 == 0) ? 1.0f : -1.0f;
    float angle = heading + side * rng.Range(0.35f, 0.95f);
    // Twigs reach up towards the sky more than down; shoots off a hanging twig only up.
    if (std::sin(angle) > 0.3f) angle -= 0.4f;
    if (limb.hangs && std::sin(angle) > 0) angle = -angle;
    float len = length * rng.Range(0.7f, 1.2f);
    Vec2 end{start.x + std::cos(angle) * len, start.y + std::sin(angle) * len};
    float radius = (limb.r0 + (limb.r1 - limb.r0) * t) * 0.7f;
    Stroke child{Wander(start, end, 5, len * 0.06f, rng), radius, std::max(0.35f, radius * 0.18f)};
    if (std::sin(angle) > 0.35f) {
      // Out and over, then down: the wander's jitter kept on the bowed line.
      const float out = std::cos(angle) >= 0 ? 1.0f : -1.0f;
      const size_t n = child.pts.size() - 1;
      for (size_t k = 0; k <= n; ++k) {
        float s = static_cast<float>(k) / n;
        Vec2 straight{start.x + (end.x - start.x) * s, start.y + (end.y - start.y) * s};
        Vec2 jitter{child.pts[k].x - straight.x, child.pts[k].y - straight.y};
        // Measured in len, the twig is 0.41 out and 0.03 down at s = 0.5, then 0.55 out and 0.6
        // down at s = 1. The sine term lifts it slightly at first.
        float across = out * len * 0.55f * (1 - (1 - s) * (1 - s)),
              drop = len * (0.6f * s * s - 0.12f * std::sin(3.14159f * s));
        child.pts[k] = {start.x + across + jitter.x, start.y + drop + jitter.y};
      }
      // The tip turns up again.
      Vec2 tip = child.pts[n];
      child.pts.push_back({tip.x + out * len * 0.1f, tip.y - len * 0.04f});
      child.r0 = std::min(child.r0, std::max(0.8f, radius * 0.4f));
      child.r1 = 0.35f;
      child.hangs = true;
    }
    tree.strokes.push_back(child);
    // Without hanging twigs, count 3 and depth 3 give 3 + 6 + 6 = 15 strokes.
    Branch(tree, child, child.hangs ? 1 : std::max(1, count - 1), length * (child.hangs ? 0.4f : 0.62f), depth - 1,
           rng);
  }
}

}  // namespace artgen
