// The pictures every scene shares: the title and the lightning.
#include <algorithm>
#include <cmath>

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
      for (int k = 0; k <= 32; ++k)
        ring.push_back({25 + 25 * std::sin(k * 0.19635f), 40 - 40 * std::cos(k * 0.19635f)});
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
      for (const Vec2& p : stroke)
        pts.push_back({x + p.x * scale + rng.Range(-1.6f, 1.6f), top + p.y * scale + rng.Range(-1.6f, 1.6f)});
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

// --- lightning -----------------------------------------------------------

// The bolt is drawn in a 200-unit square hanging from the top of the screen:
// every channel ends this far inside it, and its glow has faded out by the
// border, so no edge of the square ever shows.
constexpr float kBoltSquare = 200, kBoltMargin = 26, kGlowFade = 22;

Vec2 InsideBolt(Vec2 p) {
  return {std::clamp(p.x, kBoltMargin, kBoltSquare - kBoltMargin),
          std::clamp(p.y, kBoltMargin * 0.7f, kBoltSquare - kBoltMargin)};
}

// A jagged channel from a to b: midpoint displacement keeps both ends in place.
std::vector<Vec2> Channel(Vec2 a, Vec2 b, float jag, int levels, paint::Random& rng) {
  std::vector<Vec2> pts{a, b};
  for (int l = 0; l < levels; ++l) {
    std::vector<Vec2> next{pts[0]};
    for (size_t k = 1; k < pts.size(); ++k) {
      Vec2 p = pts[k - 1], q = pts[k];
      float dx = q.x - p.x, dy = q.y - p.y, len = std::max(1e-3f, std::hypot(dx, dy));
      float off = rng.Range(-jag, jag) * len;
      next.push_back(InsideBolt({(p.x + q.x) / 2 - dy / len * off, (p.y + q.y) / 2 + dx / len * off}));
      next.push_back(q);
    }
    pts = next;
  }
  return pts;
}

// Forks leave the channel downwards and sideways, thinning to nothing at their
// ends; the longer ones fork again.
void Forks(Mask& m, const Frame& f, const std::vector<Vec2>& channel, float width, int depth, int count,
           paint::Random& rng) {
  for (int n = 0; n < count; ++n) {
    size_t from = static_cast<size_t>(rng.Range(0.12f, 0.7f) * (channel.size() - 1));
    Vec2 a = channel[from];
    float side = (n & 1) ? 1.0f : -1.0f;
    float angle = 1.5708f + side * rng.Range(0.35f, 0.95f),
          length = rng.Range(0.45f, 0.8f) * (kBoltSquare - kBoltMargin - a.y);
    Vec2 b = InsideBolt({a.x + std::cos(angle) * length, a.y + std::sin(angle) * length});
    std::vector<Vec2> fork = Channel(a, b, 0.22f, 4, rng);
    paint::StrokePath(m, f, fork, width, width * 0.12f);
    if (depth > 0) Forks(m, f, fork, width * 0.6f, depth - 1, 1, rng);
  }
}

Bytes MakeFlash() {
  const int w = 512, h = 512;
  Frame f = Frame::Of(w, h, 0, 0, kBoltSquare, kBoltSquare);
  paint::Random rng(621);
  Mask core(w, h), source(w, h);
  const Vec2 top{106, 22}, end{90, 170};
  std::vector<Vec2> channel = Channel(top, end, 0.26f, 5, rng);
  paint::StrokePath(core, f, channel, 1.9f, 0.8f);
  Forks(core, f, channel, 1.3f, 1, 4, rng);
  // Where it leaves the cloud, the cloud base is lit.
  paint::FillShape(source, f, top.x - 14, top.y - 8, top.x + 14, top.y + 8,
                   [&](float x, float y) { return paint::SdEllipse(x, y, top.x, top.y - 2, 12, 5); });
  Mask glow = paint::Glow(core, 12), halo = paint::Glow(core, 36), cloudLight = paint::Glow(source, 18);
  Canvas c(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      size_t k = static_cast<size_t>(j) * w + i;
      float x = f.X(i), y = f.Y(j);
      float border = std::min({x, y, kBoltSquare - x, kBoltSquare - y});
      float a =
          std::min(1.0f, core.Data()[k] + glow.Data()[k] * 1.5f + halo.Data()[k] * 0.9f + cloudLight.Data()[k] * 0.7f);
      a *= Smooth(f.Pixel(), kGlowFade, border);  // the outermost pixels exactly clear
      Rgba col = Mix(Mix(Hex(0x6a80e8), Hex(0xb8c8ff), glow.Data()[k]), Hex(0xffffff), core.Data()[k]);
      c.Data()[k] = {col.r, col.g, col.b, a};
    }
  return EncodeDds(c);
}

}  // namespace

ARTGEN_SLOW_ASSET("splash.jpg", MakeSplash);
ARTGEN_SLOW_ASSET("splash_small.jpg", MakeSplashSmall);
ARTGEN_ASSET("flash.dds", MakeFlash);

}  // namespace artgen
