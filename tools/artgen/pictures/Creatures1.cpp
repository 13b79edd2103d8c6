// Scene 1's living things: the lurker revealed by lightning, the gliding
// spirit (drawn additively: black shows nothing), the wisp bulbs and sparks.
#include <cmath>

#include "pictures/Common.h"

namespace artgen {
namespace {

using namespace palette;

// A soft glowing dot: core plus halo, for additive or alpha use.
Canvas Orb(int size, Rgba core, Rgba halo, bool additive) {
  Canvas c(size, size);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      float dx = (i + 0.5f) / size * 2 - 1, dy = (j + 0.5f) / size * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      float coreK = std::exp(-d * d * 30), haloK = std::exp(-d * d * 5) * Smooth(1.0f, 0.7f, d);
      Rgba col = Add(Scale(halo, haloK), core, coreK);
      if (additive) {
        c.At(i, j) = {col.r, col.g, col.b, 1};
      } else {
        float a = Clamp01(coreK + haloK * 0.8f);
        float k = a > 0 ? 1 / std::max(a, 0.3f) : 0;
        c.At(i, j) = {Clamp01(col.r * k), Clamp01(col.g * k), Clamp01(col.b * k), a};
      }
    }
  return c;
}

Bytes MakeBulb() { return EncodeDds(Orb(64, Hex(0xfaffd8), Hex(0x7fe0a8), false)); }
Bytes MakeSpark() { return EncodeDds(Orb(32, Hex(0xfff4d0), Hex(0x8a6a40), true)); }

// The lurker: a tall hooded thing with long arms and lamp eyes, standing in
// its 256 x 512 rectangle with its hem dissolving at the foot.
Bytes MakeLurker() {
  const int w = 512, h = 1024;
  Frame f = Frame::Of(w, h, 0, 0, 256, 512);
  paint::Random rng(211);
  Mask body(w, h);
  paint::FillShape(body, f, 0, 0, 256, 512, [](float x, float y) {
    float hood = paint::SdEllipse(x, y, 128, 128, 44, 58);
    float tip = paint::SdPolygon(x, y, {{104, 96}, {132, 22}, {160, 8}, {150, 40}, {154, 100}});
    float hem = 470 + 22 * paint::Fbm(x / 14, 0.5f, 3, 212);
    float robe = paint::SdPolygon(x, y, {{82, 168}, {174, 168}, {214, 300}, {232, 520}, {24, 520}, {48, 300}});
    robe = std::max(robe, y - hem);
    return std::min(std::min(hood, tip), robe);
  });
  // Long arms: one hanging, one raised with clawed fingers.
  paint::StrokePath(body, f, {{86, 188}, {52, 236}, {28, 300}, {34, 352}}, 13, 7);
  paint::StrokePath(body, f, {{172, 188}, {214, 216}, {236, 170}, {240, 128}}, 13, 7);
  const Vec2 claws[][2] = {{{240, 128}, {226, 84}}, {{240, 128}, {240, 80}}, {{240, 128}, {252, 88}},
                           {{34, 352}, {18, 392}}, {{34, 352}, {32, 398}}, {{34, 352}, {46, 392}}};
  for (const auto& cl : claws) paint::StrokePath(body, f, {cl[0], cl[1]}, 4, 0.6f);
  paint::Blur(body, 0.8f);
  Mask rim = RimLight(body, -0.7f, -0.7f, 6);
  Canvas c(w, h);
  c.PaintFn(body, f, [&](float x, float y) {
    int i = static_cast<int>(f.PixelX(x) + 0.5f), j = static_cast<int>(f.PixelY(y) + 0.5f);
    Rgba col = Textured(Hex(0x17132a), x, y, 26, 213, 0.35f);
    // Folds in the robe.
    float fold = paint::Ridged(x / 18, y / 120, 2, 214);
    col = Scale(col, 0.8f + 0.5f * fold);
    col = Add(col, Hex(0x7d8fd0), 0.55f * rim.At(i, j));
    // The hem fades into mist.
    col.a = Smooth(512, 400, y + 30 * paint::Fbm(x / 20, y / 20, 3, 215));
    return col;
  });
  // The dark of the hood and the eyes in it.
  Mask face(w, h);
  paint::FillShape(face, f, 90, 90, 166, 180, [](float x, float y) { return paint::SdEllipse(x, y, 128, 136, 28, 36); });
  paint::Blur(face, 4);
  c.PaintFn(face, f, [](float, float) { return Hex(0x05040a); }, 0.9f);
  Mask eyes(w, h);
  for (float ex : {114.0f, 142.0f})
    paint::FillShape(eyes, f, ex - 10, 112, ex + 10, 136, [ex](float x, float y) {
      return paint::SdEllipse(x, y, ex, 124 + (ex > 128 ? -1.5f : 1.5f), 7.5f, 5.5f);
    });
  c.AddLight(paint::Glow(eyes, 10), Hex(0xd6ff5a), 1.2f);
  c.Paint(eyes, Hex(0xf6ffb0));
  Mask pupils(w, h);
  for (float ex : {114.0f, 142.0f})
    paint::FillShape(pupils, f, ex - 3, 116, ex + 3, 132,
                     [ex](float x, float y) { return paint::SdEllipse(x, y, ex + 1, 124, 1.6f, 5); });
  c.Paint(pupils, Hex(0x20200a));
  // A crooked grin.
  Mask grin(w, h);
  paint::StrokePath(grin, f, {{112, 150}, {122, 156}, {134, 156}, {146, 148}}, 1.6f, 1.0f);
  c.AddLight(grin, Hex(0x9fbf40), 0.5f);
  (void)rng;
  return EncodeDds(c);
}

// The gliding spirit, two frames of its flutter; painted facing left
// (the program mirrors it when it glides right). Black shows nothing.
Canvas PaintGlider(float phase) {
  const int w = 256, h = 512;
  Frame f = Frame::Of(w, h, 0, 0, 100, 200);
  Mask shape(w, h);
  float sway = std::sin(phase) * 6;
  // Head, a trailing body that narrows into a curling tail, swept arms.
  paint::FillShape(shape, f, 0, 0, 100, 200, [&](float x, float y) {
    float head = paint::SdCircle(x, y, 44, 42, 20);
    return head;
  });
  std::vector<Vec2> spine = {{46, 50}, {50, 80}, {56 + sway * 0.3f, 110}, {64 + sway, 140}, {72 + sway * 1.5f, 165}, {86 + sway, 188}};
  paint::StrokePath(shape, f, spine, 19, 2);
  paint::StrokePath(shape, f, {{40, 70}, {22, 86 + sway}, {8, 96 + sway * 1.5f}}, 6, 1.5f);
  paint::StrokePath(shape, f, {{56, 72}, {74, 90 - sway}, {92, 104 - sway * 1.2f}}, 6, 1.5f);
  Mask soft = shape;
  paint::Blur(soft, 10);
  Mask halo = shape;
  paint::Blur(halo, 28);
  Canvas c(w, h, {0, 0, 0, 1});
  c.Shade(f, [&](float x, float y, Rgba& p) {
    int i = static_cast<int>(f.PixelX(x) + 0.5f), j = static_cast<int>(f.PixelY(y) + 0.5f);
    float wisp = paint::Fbm(x / 9, y / 14 - phase, 4, 231);
    float core = shape.At(i, j) * (0.55f + 0.45f * wisp);
    float k = core * 0.75f + soft.At(i, j) * 0.5f + halo.At(i, j) * 0.45f;
    // Fades towards the tail.
    k *= Smooth(200, 120, y) * 0.8f + 0.2f;
    Rgba col = Add(Scale(Hex(0x5fe8d0), k), Hex(0xe8fff8), core * 0.45f);
    p = {col.r, col.g, col.b, 1};
  });
  // Hollow eyes and an open mouth: darker holes in the glow.
  Mask holes(w, h);
  for (float ex : {36.0f, 50.0f})
    paint::FillShape(holes, f, ex - 6, 32, ex + 6, 46, [ex](float x, float y) { return paint::SdEllipse(x, y, ex, 39, 3.6f, 5); });
  paint::FillShape(holes, f, 36, 46, 52, 62, [](float x, float y) { return paint::SdEllipse(x, y, 43, 53, 4, 6); });
  paint::Blur(holes, 1.5f);
  c.Paint(holes, {0.02f, 0.05f, 0.06f, 1}, 0.9f);
  return c;
}

Bytes MakeGlider1() { return EncodeDds(PaintGlider(0.0f)); }
Bytes MakeGlider2() { return EncodeDds(PaintGlider(2.6f)); }

}  // namespace

ARTGEN_ASSET("Scene01/bulb.dds", MakeBulb);
ARTGEN_ASSET("Scene01/spark.dds", MakeSpark);
ARTGEN_ASSET("Scene01/monster01.dds", MakeLurker);
ARTGEN_ASSET("Scene01/monster02_1.dds", MakeGlider1);
ARTGEN_ASSET("Scene01/monster02_2.dds", MakeGlider2);

}  // namespace artgen
