// The specialised paths (recognised stage programs, two-channel blends,
// eight-pixel kernels, masked addressing) against the straightforward ones,
// on random inputs with odd counts, at every kernel level this machine runs:
// the kernels of the faster levels against the reference functions, whole
// draws at every level (the generic one included) against the plain path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "platform/raster/Blending.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/SpanShader.h"
#include "platform/raster/TextureSampler.h"
#include "tests/platform/raster/Canvas.h"

namespace dm::raster {
namespace {

using testing::Canvas;

// Every kernel level this build and processor run.
std::vector<const Kernels*> Levels() {
  std::vector<const Kernels*> levels;
  for (KernelLevel l : {KernelLevel::Generic, KernelLevel::Avx2, KernelLevel::Avx512})
    if (KernelLevelAvailable(l)) levels.push_back(&KernelsAt(l));
  return levels;
}
// The levels besides the generic one, whose kernels are the reference functions.
std::vector<const Kernels*> FastLevels() {
  std::vector<const Kernels*> levels = Levels();
  levels.erase(levels.begin());
  return levels;
}

// Why kernels beyond the generic ones are missing: a build may leave them out
// on a processor that has the instructions.
std::string WhyMissing(const char* kernels) {
#ifdef DM_GENERIC_KERNELS_ONLY
  return std::string("this build has only the generic kernels (no ") + kernels + " ones)";
#else
  return std::string("no ") + kernels + " kernels for this processor";
#endif
}

std::vector<std::uint32_t> RandomTexels(std::mt19937& rng, int count) {
  std::vector<std::uint32_t> t(static_cast<std::size_t>(count));
  for (auto& p : t) {
    p = rng();
    // Plenty of fully opaque and fully clear texels, as real pictures have.
    int kind = static_cast<int>(rng() % 4);
    if (kind == 0) p |= 0xFF000000u;
    if (kind == 1) p &= 0x00FFFFFFu;
  }
  return t;
}

TEST(FastPaths, SamplingMatchesThePlainPath) {
  std::mt19937 rng(1234);
  const int sizes[][2] = {{64, 32}, {1, 1}, {3, 5}, {256, 1}, {16, 16}};
  const Address modes[] = {Address::Wrap, Address::Clamp, Address::Mirror, Address::Border};
  for (const auto& size : sizes) {
    std::vector<std::uint32_t> texels = RandomTexels(rng, size[0] * size[1]);
    Texture t{texels.data(), size[0], size[1]};
    for (Address au : modes)
      for (Address av : modes)
        for (Filter f : {Filter::Point, Filter::Linear})
          for (int round = 0; round < 4; ++round) {
            const int n = 61;  // odd, not a multiple of eight
            std::int32_t px[n], py[n];
            std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
            bool sameRow = round % 2 == 0;
            float v = coord(rng);
            for (int i = 0; i < n; ++i) {
              px[i] = NormalizePosition(TexelPosition(coord(rng), t.width), t.width, au);
              py[i] = NormalizePosition(TexelPosition(sameRow ? v : coord(rng), t.height), t.height, av);
            }
            std::uint32_t fast[n], plain[n];
            SamplePositionsPlain(t, au, av, f, px, py, n, plain);
            for (const Kernels* k : Levels()) {
              SamplePositions(*k, t, au, av, f, px, py, n, fast, sameRow ? SpanRows::Same : SpanRows::Unknown);
              for (int i = 0; i < n; ++i) ASSERT_EQ(fast[i], plain[i]) << size[0] << "x" << size[1] << " pixel " << i;
            }
          }
  }
}

// Screen-aligned spans sampled from their start and step, positions never
// stored, against positions made one by one and sampled the plain way.
TEST(FastPaths, AffineRowsMatchThePlainPath) {
  for (const Kernels* k : Levels()) {
    std::mt19937_64 rng(808);
    const int sizes[][2] = {{64, 32}, {16, 16}, {256, 4}, {1, 1}, {5, 3}};
    int taken = 0;
    for (const auto& size : sizes) {
      std::mt19937 texRng(static_cast<unsigned>(size[0] * 31 + size[1]));
      std::vector<std::uint32_t> texels = RandomTexels(texRng, size[0] * size[1]);
      Texture t{texels.data(), size[0], size[1]};
      for (int round = 0; round < 400; ++round) {
        const Address au = rng() % 2 ? Address::Wrap : Address::Clamp, av = rng() % 2 ? Address::Wrap : Address::Clamp;
        const int n = 1 + static_cast<int>(rng() % 64);
        // Coordinates from well before to well after the texture; steps from
        // strong magnification to minification, either way.
        std::uniform_real_distribution<double> coord(-2.5, 3.5), texelsPerPixel(-2.2, 2.2);
        const std::int64_t start = FineTexelPosition(coord(rng), t.width);
        const std::int64_t step = FineTexelStep(texelsPerPixel(rng) / t.width / (1 + rng() % 8), t.width);
        const std::int32_t py =
            NormalizePosition(TexelPosition(static_cast<float>(coord(rng)), t.height), t.height, av);
        std::int32_t px[64], pys[64];
        reference::AffinePositions(start, step, t.width, au, n, px);
        std::fill(pys, pys + n, py);
        std::uint32_t fast[64], plain[64];
        SamplePositionsPlain(t, au, av, Filter::Linear, px, pys, n, plain);
        if (!SampleAffineRow(*k, t, au, av, start, step, py, n, fast)) continue;
        ++taken;
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(fast[i], plain[i]) << size[0] << "x" << size[1] << " round " << round << " pixel " << i;
      }
    }
    EXPECT_GT(taken, 500);  // the comparison must have happened often
  }
}

// Perspective spans: the reciprocals of rhw and the positions through them,
// including coordinates far outside, infinite or not a number.
TEST(FastPaths, PerspectivePositionsMatchThePlainPath) {
  if (FastLevels().empty()) GTEST_SKIP() << WhyMissing("SIMD");
  for (const Kernels* k : FastLevels()) {
    std::mt19937 rng(919);
    const Address modes[] = {Address::Wrap, Address::Clamp, Address::Mirror, Address::Border};
    const float odd[] = {0.0f,
                         -0.0f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         1e30f,
                         -1e30f,
                         1e-20f,
                         -1e-20f,
                         -0x1p-50f,
                         -0x1p-60f};
    std::uniform_real_distribution<float> rhw(-0.5f, 2.0f), coord(-4.0f, 5.0f), slope(-0.2f, 0.2f);
    for (int round = 0; round < 2000; ++round) {
      const int size = round % 3 == 0 ? 3 + static_cast<int>(rng() % 60) : 1 << (rng() % 11);
      const Address mode = modes[rng() % 4];
      const int n = 1 + static_cast<int>(rng() % 64);
      float r0 = rhw(rng), dr = slope(rng) * 0.1f, c0 = coord(rng), dc = slope(rng);
      if (round % 10 == 0) r0 = odd[rng() % 6];
      if (round % 10 == 1) c0 = odd[rng() % 10];
      if (round % 10 == 2) {
        // Coordinates about where the positions leave 32 bits or are clamped.
        const float edge = std::min(65536.0f, 1073741824.0f / (static_cast<float>(size) * 256.0f));
        c0 = (rng() % 2 ? edge : -edge) * (1.0f + coord(rng) * 1e-6f);
        r0 = 1.0f;
        dr = 0.0f;
        dc = slope(rng) * edge * 1e-5f;
      }
      float q[64], plainQ[64];
      k->reciprocals(r0, dr, n, q);
      reference::Reciprocals(r0, dr, n, plainQ);
      for (int i = 0; i < n; ++i)
        ASSERT_TRUE(std::memcmp(&q[i], &plainQ[i], 4) == 0) << "round " << round << " pixel " << i;
      std::int32_t fast[64], plain[64];
      k->perspectivePositions(c0, dc, q, size, mode, n, fast);
      reference::PerspectivePositions(c0, dc, q, size, mode, n, plain);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(fast[i], plain[i]) << "round " << round << " size " << size << " pixel " << i;
    }
  }
}

TEST(FastPaths, AffinePositionsMatchThePlainPath) {
  if (FastLevels().empty()) GTEST_SKIP() << WhyMissing("SIMD");
  for (const Kernels* k : FastLevels()) {
    std::mt19937_64 rng(77);
    const Address modes[] = {Address::Wrap, Address::Clamp, Address::Mirror, Address::Border};
    for (int round = 0; round < 2000; ++round) {
      int size = (round % 3 == 0) ? 3 + static_cast<int>(rng() % 100) : 1 << (rng() % 12);
      Address mode = modes[rng() % 4];
      // Starts and steps from tiny to far beyond the texture, either sign.
      int shift = static_cast<int>(rng() % 48);
      std::int64_t start = static_cast<std::int64_t>(rng() >> (16 + shift)) * (rng() % 2 ? 1 : -1);
      std::int64_t step = static_cast<std::int64_t>(rng() >> (20 + rng() % 40)) * (rng() % 2 ? 1 : -1);
      const int n = 1 + static_cast<int>(rng() % 64);
      std::int32_t fast[64], plain[64];
      k->affinePositions(start, step, size, mode, n, fast);
      reference::AffinePositions(start, step, size, mode, n, plain);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(fast[i], plain[i]) << "round " << round << " size " << size << " pixel " << i;
    }
  }
}

// The horizontal step of stretching, from a plan of its columns: pairs
// fetched by one permute where a block of eight reaches at most eight
// columns (magnifying), by two and a blend within sixteen (slightly
// shrinking), else gathered; pixels made opaque or left as they are.
TEST(FastPaths, ColumnLerpsMatchThePlainPath) {
  std::mt19937 rng(404);
  std::vector<std::uint32_t> row = RandomTexels(rng, 300 + kColumnSlack);
  int reaches[3] = {};
  for (int round = 0; round < 600; ++round) {
    const int n = 1 + static_cast<int>(rng() % 120);
    // Per round, steps of at most one column, at most two, or big jumps; and
    // the odd step backwards.
    const int widest = round % 3 == 0 ? 1 : (round % 3 == 1 ? 2 : 9);
    std::vector<std::int32_t> x0(n), fx(n);
    std::int32_t x = static_cast<std::int32_t>(rng() % 100);
    for (int i = 0; i < n; ++i) {
      x += rng() % 16 == 0 ? -3 : static_cast<std::int32_t>(rng() % (widest + 1));
      x = std::clamp(x, 0, 298);
      x0[i] = x;
      fx[i] = static_cast<std::int32_t>(rng() % 256);
    }
    const std::uint32_t set = round % 2 ? 0xFF000000u : 0u;
    std::vector<std::uint32_t> plain(n);
    for (int i = 0; i < n; ++i) plain[i] = LerpTexel(row[x0[i]], row[x0[i] + 1], fx[i]) | set;
    const ColumnPlan plan = PlanColumns(x0.data(), fx.data(), n);
    ++reaches[plan.reach <= 7 ? 0 : (plan.reach <= 15 ? 1 : 2)];
    for (const Kernels* k : Levels()) {
      std::vector<std::uint32_t> out(n);
      k->lerpColumns(row.data(), plan, set, out.data());
      ASSERT_EQ(out, plain) << "round " << round << " level " << static_cast<int>(k->level);
    }
  }
  for (int r : reaches) EXPECT_GT(r, 50);  // every way of fetching was taken often
}

TEST(FastPaths, BlendsMatchThePlainPath) {
  std::mt19937 rng(99);
  const BlendFactor all[] = {BlendFactor::Zero,     BlendFactor::One,         BlendFactor::SrcColor,
                             BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, BlendFactor::DestColor};
  for (BlendFactor sf : all)
    for (BlendFactor df : all) {
      const int n = 77;
      std::vector<std::uint32_t> src = RandomTexels(rng, n), dst = RandomTexels(rng, n);
      for (int i = 8; i < 40; ++i) src[i] |= 0xFF000000u;  // whole blocks of opaque source, as sprites have
      std::vector<std::uint8_t> mask(n);
      for (auto& m : mask) m = rng() % 3 != 0;
      const std::uint8_t* masks[] = {nullptr, mask.data()};
      for (const std::uint8_t* mk : masks) {
        std::vector<std::uint32_t> plain = dst;
        for (int i = 0; i < n; ++i)
          if (!mk || mk[i]) plain[i] = BlendPixel(sf, df, src[i], plain[i] | 0xFF000000u) | 0xFF000000u;
        for (const Kernels* k : Levels()) {
          std::vector<std::uint32_t> fast = dst;
          BlendSpanX8(*k, sf, df, src.data(), fast.data(), mk, n);
          ASSERT_EQ(fast, plain) << static_cast<int>(sf) << "/" << static_cast<int>(df);
        }
      }
    }
}

// The one-kernel textured triangles straight: each triangle's rows (one to
// more than a chunk, the last row ending at the buffer's last pixel) in
// random order, so short rows share blocks; several triangles a call, now
// spread over the target, now piled on a few pixels so that the lanes of one
// block meet on a pixel and the later triangle must blend over the earlier;
// every blend.
TEST(FastPaths, TexturedTrianglesMatchThePlainPath) {
  if (FastLevels().empty()) GTEST_SKIP() << WhyMissing("SIMD");
  std::mt19937 rng(1717);
  std::vector<std::uint32_t> wide = RandomTexels(rng, 64 * 32), odd = RandomTexels(rng, 5 * 3);
  const SpanBlend blends[] = {SpanBlend::Replace, SpanBlend::Alpha, SpanBlend::Add, SpanBlend::AddByAlpha,
                              SpanBlend::Brighten};
  std::uniform_real_distribution<double> rhw(0.2, 3.0), uv(-2.0, 3.0), slope(-0.02, 0.02);
  constexpr int kWidth = 150, kHeight = 40;
  for (const Kernels* k : FastLevels())
    for (int round = 0; round < 150; ++round) {
      const bool pow2 = round % 3 != 0, piled = round % 2 == 1;
      const Address edge = rng() % 2 ? Address::Clamp : Address::Border;
      TexturedDraw draw;
      draw.texels = pow2 ? wide.data() : odd.data();
      draw.width = pow2 ? 64 : 5;
      draw.height = pow2 ? 32 : 3;
      draw.addressU = pow2 && rng() % 2 ? Address::Wrap : edge;
      draw.addressV = pow2 && rng() % 2 ? Address::Wrap : edge;
      draw.pitch = kWidth * 4;
      std::vector<TexturedTriangle> triangles(1 + rng() % (piled ? 12 : 4));
      std::vector<SpanRow> rows;
      for (TexturedTriangle& t : triangles) {
        for (int p = 0; p < 3; ++p) {
          t.at0[p] = p == 0 ? rhw(rng) : uv(rng);
          t.dx[p] = p == 0 ? slope(rng) * 0.1 : slope(rng);
          t.dy[p] = p == 0 ? slope(rng) * 0.1 : slope(rng);
        }
        t.firstRow = static_cast<int>(rows.size());
        // Mostly a bat's rows (one to seven pixels), now and then a long one;
        // piled triangles have one to four rows of one to three pixels.
        const int top = piled ? static_cast<int>(rng() % 3) : 0;
        const int height = piled ? 1 + static_cast<int>(rng() % 4) : kHeight;
        for (int y = top; y < top + height && y < kHeight; ++y) {
          int count = rng() % 5 ? 1 + static_cast<int>(rng() % 7) : 1 + static_cast<int>(rng() % kWidth);
          if (piled) count = rng() % 12 ? 1 + static_cast<int>(rng() % 3) : 8 + static_cast<int>(rng() % 9);
          int x = y == kHeight - 1 ? kWidth - count : static_cast<int>(rng() % (kWidth - count + 1));
          if (piled) x = static_cast<int>(rng() % 3);
          rows.push_back(SpanRow{y, x, x + count});
        }
        t.rowCount = static_cast<int>(rows.size()) - t.firstRow;
        std::shuffle(rows.begin() + t.firstRow, rows.end(), rng);
      }
      const SpanBlend blend = blends[round % 5];
      const std::vector<std::uint32_t> start = RandomTexels(rng, kWidth * kHeight);
      std::vector<std::uint32_t> fast = start, plain = start;
      const int n = static_cast<int>(triangles.size());
      draw.pixels = reinterpret_cast<std::uint8_t*>(fast.data());
      k->shadeTexturedTriangles(draw, blend, triangles.data(), n, rows.data());
      draw.pixels = reinterpret_cast<std::uint8_t*>(plain.data());
      reference::ShadeTexturedTriangles(draw, blend, triangles.data(), n, rows.data());
      ASSERT_EQ(fast, plain) << "round " << round;
    }
}

// Small triangles' rows from random edges: boxes of every width up to the
// limit (lanes past the box's side ignored), edge values that are exactly 0
// on some pixels (those are covered), steps of zero (horizontal and vertical
// edges) and edges that leave rows or the whole box empty.
TEST(FastPaths, SmallTriangleRowsMatchTheReference) {
  if (FastLevels().empty()) GTEST_SKIP() << WhyMissing("SIMD");
  std::mt19937 rng(2718);
  std::uniform_int_distribution<std::int32_t> step(-8192, 8192);
  int rowsSeen = 0;
  for (const Kernels* k : FastLevels())
    for (int round = 0; round < 3000; ++round) {
      SmallTriangle t;
      t.left = static_cast<int>(rng() % 100) - 50;
      t.top = static_cast<int>(rng() % 100);
      t.width = 1 + static_cast<int>(rng() % kSmallTriangleWidth);
      t.height = 1 + static_cast<int>(rng() % (round % 4 == 0 ? kSmallTriangleHeight : 20));
      for (int e = 0; e < 3; ++e) {
        t.stepX[e] = rng() % 6 == 0 ? 0 : step(rng);
        t.stepY[e] = rng() % 6 == 0 ? 0 : step(rng);
        // Through a pixel of the box (exactly 0 there), nudged now and then.
        const int x = static_cast<int>(rng() % 32), y = static_cast<int>(rng() % 40);
        t.at[e] =
            -t.stepX[e] * x - t.stepY[e] * y + (rng() % 3 == 0 ? static_cast<std::int32_t>(rng() % 512) - 256 : 0);
        if (round % 50 == 0) {  // near the 32-bit limit with the smallest steps: far-off bounds
          t.stepX[e] = static_cast<std::int32_t>(rng() % 5) - 2;
          t.stepY[e] = static_cast<std::int32_t>(rng() % 5) - 2;
          t.at[e] = (rng() % 2 ? 1 : -1) * static_cast<std::int32_t>((1u << 30) + rng() % (1u << 29));
        }
      }
      if (round % 50 == 25) {  // the lowest value there is: its bound lies 2^31 pixels off
        t.at[0] = std::numeric_limits<std::int32_t>::min();
        t.stepX[0] = 1;
        t.stepY[0] = 0;
      }
      SpanRow fast[kSmallTriangleHeight], plain[kSmallTriangleHeight];
      const int n = k->smallTriangleRows(t, fast), expected = reference::SmallTriangleRows(t, plain);
      ASSERT_EQ(n, expected) << "round " << round;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(fast[i].y, plain[i].y) << "round " << round << " row " << i;
        ASSERT_EQ(fast[i].x0, plain[i].x0) << "round " << round << " row " << i;
        ASSERT_EQ(fast[i].x1, plain[i].x1) << "round " << round << " row " << i;
      }
      rowsSeen += n;
    }
  EXPECT_GT(rowsSeen, 10000);  // not all empty
}

// Small triangles (the box test) against the edge walk of the plain path:
// sizes from a pixel to beyond the small limit, corners on pixel centres,
// half pixels and 1/256 steps (so centres fall exactly on edges: the
// top-left rule), horizontal and vertical edges, both windings, triangles
// over the target's sides; drawn at once and in batches of bands three rows
// high (each triangle scanned in pieces), untextured and through the
// textured span kernel.
TEST(FastPaths, SmallTrianglesCoverAsTheEdgeWalk) {
  std::mt19937 rng(1618);
  std::vector<std::uint32_t> texels = RandomTexels(rng, 32 * 32);
  const Texture texture{texels.data(), 32, 32};
  PipelineState gouraud = testing::Solid();
  gouraud.alphaBlend = true;
  gouraud.srcBlend = BlendFactor::One;
  gouraud.destBlend = BlendFactor::One;  // a pixel drawn twice would show
  PipelineState textured;
  textured.stages[0] = {TexOp::SelectArg1, TexOp::SelectArg1, kArgTexture, kArgCurrent, kArgTexture, kArgCurrent};
  textured.stages[0].texture = &texture;
  textured.stages[0].magFilter = textured.stages[0].minFilter = Filter::Linear;
  textured.alphaBlend = true;
  textured.srcBlend = BlendFactor::SrcAlpha;
  textured.destBlend = BlendFactor::InvSrcAlpha;
  textured.cull = CullMode::None;
  const float sizes[] = {1.5f, 4.0f, 12.0f, 31.9f, 40.0f};
  const float grids[] = {1.0f, 0.5f, 1.0f / 256};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), uv(-1.0f, 2.0f), w(0.3f, 2.0f);
  for (int round = 0; round < 200; ++round) {
    const float size = sizes[round % 5], grid = grids[(round / 5) % 3];
    auto snap = [&](float v) { return std::round(v / grid) * grid; };
    std::vector<Vertex> tris;
    for (int k = 0; k < 8; ++k) {
      const float cx = unit(rng) * 52.0f - 6.0f, cy = unit(rng) * 44.0f - 6.0f;
      Vertex v[3];
      for (Vertex& p : v)
        p = testing::V(snap(cx + (unit(rng) - 0.5f) * size), snap(cy + (unit(rng) - 0.5f) * size), 0.5f,
                       static_cast<std::uint32_t>(rng()) & 0xFF3F3F3Fu, uv(rng), uv(rng), w(rng));
      if (k % 4 == 1) v[1].y = v[0].y;  // a horizontal edge
      if (k % 4 == 2) v[2].x = v[1].x;  // a vertical one
      tris.insert(tris.end(), v, v + 3);
      if (k % 4 == 3) {  // and its neighbour across an edge
        const Vertex far = testing::V(snap(cx + (unit(rng) - 0.5f) * size), snap(cy + (unit(rng) - 0.5f) * size), 0.5f,
                                      0xFF202020u, uv(rng), uv(rng), w(rng));
        tris.insert(tris.end(), {v[0], v[1], far});
      }
    }
    const PipelineState& s = round % 2 ? textured : gouraud;
    Canvas start(40, 32);
    for (std::size_t i = 0; i < start.color.size(); ++i)
      start.color[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFF7F7F7Fu;
    Canvas plain = start;
    Renderer r(1);
    r.SetFastPaths(false);
    plain.Draw(r, s, tris);
    r.SetFastPaths(true);
    r.SetBandRows(3);
    for (const Kernels* k : Levels()) {
      r.SetKernelLevel(k->level);
      for (bool batch : {false, true}) {
        Canvas fast = start;
        if (batch) r.BeginBatch();
        fast.Draw(r, s, tris);
        if (batch) r.EndBatch();
        ASSERT_EQ(fast.color, plain.color)
            << "round " << round << " level " << static_cast<int>(k->level) << (batch ? " in bands" : "");
      }
    }
  }
}

// A table left short by its initialiser would have null entries at its end.
TEST(FastPaths, EveryLevelFillsEveryEntry) {
  for (const Kernels* k : Levels()) {
#define DM_ENTRY(field, function) reinterpret_cast<const void*>(k->field),
    const void* entries[] = {DM_KERNEL_ENTRIES(DM_ENTRY)};
#undef DM_ENTRY
    static_assert(sizeof entries == sizeof(Kernels) - offsetof(Kernels, affinePositions),
                  "an entry is missing from the list");
    for (std::size_t i = 0; i < std::size(entries); ++i)
      EXPECT_NE(entries[i], nullptr) << "level " << static_cast<int>(k->level) << " entry " << i;
    EXPECT_GT(k->block, 0);
    EXPECT_EQ(k->block & (k->block - 1), 0) << "a power of two";
  }
}

TEST(FastPaths, RendererTakesTheBestLevelUnlessFastPathsAreOff) {
  Renderer r(1);
  EXPECT_EQ(r.SpanKernels().level, BestKernelLevel());
  r.SetFastPaths(false);  // blits too take the plain kernels then
  EXPECT_EQ(r.SpanKernels().level, KernelLevel::Generic);
  r.SetFastPaths(true);
  r.SetKernelLevel(KernelLevel::Generic);
  EXPECT_EQ(r.SpanKernels().level, KernelLevel::Generic);
  // Not a requirement of the renderer, but the comparisons above only check
  // the eight-pixel kernels where the processor has them.
  if (!KernelLevelAvailable(KernelLevel::Avx2)) GTEST_SKIP() << WhyMissing("AVX2");
  r.SetKernelLevel(KernelLevel::Avx2);
  EXPECT_EQ(r.SpanKernels().level, KernelLevel::Avx2);
}

// Draws `tris` onto copies of `start` the plain way and with the fast paths
// at every kernel level; the frames and depths must agree.
void ExpectEveryLevelDrawsAsPlain(const Canvas& start, const PipelineState& s, const std::vector<Vertex>& tris,
                                  int round) {
  Canvas plain = start;
  Renderer r(1);
  r.SetFastPaths(false);
  plain.Draw(r, s, tris);
  r.SetFastPaths(true);
  for (const Kernels* k : Levels()) {
    Canvas fast = start;
    r.SetKernelLevel(k->level);
    fast.Draw(r, s, tris);
    ASSERT_EQ(fast.color, plain.color) << "round " << round << " level " << static_cast<int>(k->level);
    ASSERT_EQ(fast.color16, plain.color16) << "round " << round << " level " << static_cast<int>(k->level);
    ASSERT_EQ(fast.depth, plain.depth) << "round " << round << " level " << static_cast<int>(k->level);
  }
}

// Whole draws with random states, geometry and textures, fast against plain.
TEST(FastPaths, RandomDrawsMatchThePlainPath) {
  std::mt19937 rng(2024);
  std::vector<std::uint32_t> tex0 = RandomTexels(rng, 32 * 16), tex1 = RandomTexels(rng, 8 * 8),
                             tex2 = RandomTexels(rng, 5 * 3);
  Texture t0{tex0.data(), 32, 16}, t1{tex1.data(), 8, 8}, t2{tex2.data(), 5, 3};
  const Texture* textures[] = {&t0, &t1, &t2, nullptr};
  const std::uint8_t args[] = {kArgTexture, kArgDiffuse, kArgCurrent, kArgFactor};
  const TexOp ops[] = {TexOp::SelectArg1, TexOp::Modulate, TexOp::BlendFactorAlpha, TexOp::Disable};
  const BlendFactor blends[] = {BlendFactor::Zero, BlendFactor::One, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha,
                                BlendFactor::DestColor};
  // The programs of the scenes, so the recognised ones are hit often.
  const std::uint8_t T = kArgTexture, D = kArgDiffuse, C = kArgCurrent;
  const TexOp S1 = TexOp::SelectArg1, M = TexOp::Modulate, Off = TexOp::Disable;
  const Stage known[][2] = {
      {{S1, S1, T, C, T, C}, {Off, Off, T, C, T, C}},
      {{S1, M, T, C, T, D}, {Off, Off, T, C, T, C}},
      {{M, M, T, D, T, D}, {Off, Off, T, C, T, C}},
      {{S1, S1, D, C, D, C}, {Off, Off, T, C, T, C}},
      {{S1, S1, T, C, T, C}, {S1, M, C, C, T, C}},
      {{S1, S1, T, C, T, C}, {S1, M, T, C, C, T}},
      {{M, S1, T, D, T, C}, {Off, Off, T, C, T, C}},
      {{M, S1, D, T, D, C}, {Off, Off, T, C, T, C}},
      {{M, S1, T, D, D, C}, {S1, M, C, C, T, C}},
      {{S1, M, T, C, T, D}, {S1, M, C, C, C, T}},
      {{S1, S1, D, C, D, C}, {S1, M, C, C, T, C}},
      {{S1, S1, T, C, T, C}, {TexOp::BlendFactorAlpha, Off, T, C, T, C}},
      {{S1, M, D, C, T, D}, {Off, Off, T, C, T, C}},
      {{S1, M, D, C, D, T}, {S1, M, C, C, T, C}},
      {{S1, S1, T, C, T, C}, {S1, S1, C, C, T, C}},
  };
  auto pick = [&](auto& array) { return array[rng() % (sizeof(array) / sizeof(array[0]))]; };
  std::uniform_real_distribution<float> pos(-6.0f, 38.0f), uv(-2.0f, 3.0f), z(0.0f, 1.0f), w(0.2f, 2.0f);
  for (int round = 0; round < 300; ++round) {
    PipelineState s;
    if (rng() % 2) {
      const auto& k = known[rng() % (sizeof known / sizeof known[0])];
      s.stages[0] = k[0];
      s.stages[1] = k[1];
    } else {
      for (Stage& st : s.stages) {
        st.colorOp = pick(ops);
        st.alphaOp = pick(ops);
        st.colorArg1 = pick(args);
        st.colorArg2 = pick(args);
        st.alphaArg1 = pick(args);
        st.alphaArg2 = pick(args);
      }
    }
    for (Stage& st : s.stages) {
      st.texture = pick(textures);
      st.addressU = rng() % 2 ? Address::Wrap : Address::Clamp;
      st.addressV = rng() % 3 ? st.addressU : Address::Mirror;
      st.magFilter = st.minFilter = rng() % 4 ? Filter::Linear : Filter::Point;
      st.texCoordIndex = static_cast<int>(rng() % 2);
    }
    s.alphaBlend = rng() % 4 != 0;
    s.srcBlend = pick(blends);
    s.destBlend = pick(blends);
    s.zEnable = rng() % 2;
    s.zWrite = rng() % 2;
    s.cull = CullMode::None;
    s.textureFactor = rng();
    s.perspective = rng() % 2;
    // Screen-aligned quads (row-constant texture rows) and free triangles.
    std::vector<Vertex> tris;
    for (int k = 0; k < 3; ++k) {
      Vertex v[3];
      for (Vertex& p : v) {
        p = testing::V(pos(rng), pos(rng), z(rng), static_cast<std::uint32_t>(rng()), uv(rng), uv(rng), w(rng));
        p.u[1] = uv(rng);
        p.v[1] = uv(rng);
      }
      if (k == 0) {  // an axis-aligned quad with constant rhw
        float l = pos(rng), t = pos(rng);
        std::vector<Vertex> q = testing::Quad(l, t, l + 20.5f, t + 9.25f, static_cast<std::uint32_t>(rng()), z(rng));
        tris.insert(tris.end(), q.begin(), q.end());
      } else {
        tris.insert(tris.end(), v, v + 3);
      }
    }
    std::uint32_t background = static_cast<std::uint32_t>(rng()) | 0xFF000000u;  // X8 targets hold opaque pixels
    // Every third frame is a 16-bit one, its pixels all different.
    Canvas start(33, 27, round % 3 == 2 ? TargetFormat::R5G6B5 : TargetFormat::X8R8G8B8, background);
    for (std::size_t i = 0; i < start.depth.size(); ++i) start.depth[i] = static_cast<std::uint16_t>(i * 2654435761u);
    for (std::size_t i = 0; i < start.color16.size(); ++i) start.color16[i] = static_cast<std::uint16_t>(i * 40503u);
    ExpectEveryLevelDrawsAsPlain(start, s, tris, round);
    if (HasFatalFailure()) return;
  }
}

// Perspective triangles of the Texture program, small and wide (spans of
// one pixel to beyond a chunk), under every blend the one-kernel span path
// takes and both addressings, fast against plain.
TEST(FastPaths, PerspectiveTexturedSpansMatchThePlainPath) {
  std::mt19937 rng(31337);
  std::vector<std::uint32_t> wide = RandomTexels(rng, 64 * 32), odd = RandomTexels(rng, 5 * 3);
  const Texture textures[] = {{wide.data(), 64, 32}, {odd.data(), 5, 3}};
  const BlendFactor pairs[][2] = {{BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                  {BlendFactor::One, BlendFactor::One},
                                  {BlendFactor::SrcAlpha, BlendFactor::One},
                                  {BlendFactor::DestColor, BlendFactor::One},
                                  {BlendFactor::One, BlendFactor::Zero}};
  std::uniform_real_distribution<float> uv(-2.0f, 3.0f), w(0.2f, 3.0f), unit(0.0f, 1.0f);
  for (int round = 0; round < 200; ++round) {
    PipelineState s;
    s.stages[0] = {TexOp::SelectArg1, TexOp::SelectArg1, kArgTexture, kArgCurrent, kArgTexture, kArgCurrent};
    const Texture& t = textures[round % 2 == 0 || round % 7 == 0 ? 0 : 1];
    s.stages[0].texture = &t;
    // Wrapping needs a power-of-two side; BORDER reads as CLAMP.
    const Address edge = rng() % 2 ? Address::Clamp : Address::Border;
    s.stages[0].addressU = &t == &textures[1] || rng() % 2 ? edge : Address::Wrap;
    s.stages[0].addressV = &t == &textures[1] || rng() % 2 ? edge : Address::Wrap;
    s.stages[0].magFilter = s.stages[0].minFilter = Filter::Linear;
    s.alphaBlend = round % 5 != 4;
    s.srcBlend = pairs[round % 5][0];
    s.destBlend = pairs[round % 5][1];
    s.cull = CullMode::None;
    // Wide spans, a bat's small triangles, and triangles whose rows hold
    // more chunks than the span path hands over at once.
    struct Size {
      float scale;
      int width, height;
    };
    const Size sizes[] = {{150.0f, 140, 60}, {12.0f, 140, 60}, {12.0f, 140, 60}, {900.0f, 400, 90}};
    const Size size = sizes[round % 4];
    std::vector<Vertex> tris;
    for (int k = 0; k < 6; ++k) {
      const float cx = unit(rng) * size.width, cy = unit(rng) * size.height;
      for (int c = 0; c < 3; ++c)
        tris.push_back(testing::V(cx + (unit(rng) - 0.5f) * size.scale, cy + (unit(rng) - 0.5f) * size.scale, 0.5f,
                                  0xFFFFFFFFu, uv(rng), uv(rng), w(rng)));
    }
    Canvas start(size.width, size.height);
    for (std::size_t i = 0; i < start.color.size(); ++i)
      start.color[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
    DrawJob job;
    job.state = &s;
    job.program = MakeStageProgram(s);
    job.color = start.Target();
    job.fastPaths = true;
    ASSERT_TRUE(PlanSpans(job).texturedSpan) << "round " << round;
    ExpectEveryLevelDrawsAsPlain(start, s, tris, round);
    if (HasFatalFailure()) return;
  }
}

// Screen-aligned quads of the programs the row-at-a-time affine path takes
// (Texture, Faded, Masked, MaskedByColour, and the first two under a masking
// second stage), from a few pixels to rows of several pieces, magnified and
// shrunk (up to several texels a pixel), wrapped and clamped, bilinear and
// point filtered, under every blend it takes, with and without a depth test
// that some pixels fail, fast against plain.
TEST(FastPaths, AffineQuadSpansMatchThePlainPath) {
  std::mt19937 rng(4711);
  std::vector<std::uint32_t> wide = RandomTexels(rng, 64 * 32), mask = RandomTexels(rng, 16 * 16),
                             odd = RandomTexels(rng, 5 * 3);
  const Texture textures[] = {{wide.data(), 64, 32}, {mask.data(), 16, 16}, {odd.data(), 5, 3}};
  const std::uint8_t T = kArgTexture, D = kArgDiffuse, C = kArgCurrent;
  const TexOp S1 = TexOp::SelectArg1, M = TexOp::Modulate, Off = TexOp::Disable;
  const Stage programs[][2] = {
      {{S1, S1, T, C, T, C}, {Off, Off, T, C, T, C}},  // Texture
      {{S1, M, T, C, T, D}, {Off, Off, T, C, T, C}},   // Faded
      {{S1, S1, T, C, T, C}, {S1, M, C, C, T, C}},     // Masked
      {{S1, M, T, C, D, T}, {S1, M, C, C, C, T}},      // Faded, masked by the second stage
      {{S1, S1, T, C, T, C}, {S1, M, T, C, C, T}},     // MaskedByColour
  };
  const BlendFactor pairs[][2] = {{BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                  {BlendFactor::One, BlendFactor::One},
                                  {BlendFactor::SrcAlpha, BlendFactor::One},
                                  {BlendFactor::DestColor, BlendFactor::One},
                                  {BlendFactor::One, BlendFactor::Zero}};
  const float widths[] = {6.5f, 70.25f, 600.0f, 1150.0f};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), uv(-2.0f, 3.0f), span(0.05f, 40.0f);
  for (int round = 0; round < 250; ++round) {
    PipelineState s;
    const auto& program = programs[round % 5];
    s.stages[0] = program[0];
    s.stages[1] = program[1];
    for (int k = 0; k < 2; ++k) {
      Stage& st = s.stages[k];
      const Texture& t = textures[k == 1 ? 1 : (round % 3 == 2 ? 2 : 0)];
      st.texture = &t;
      // Wrapping needs a power-of-two side; BORDER reads as CLAMP.
      const Address edge = rng() % 2 ? Address::Clamp : Address::Border;
      st.addressU = t.width == 5 || rng() % 2 ? edge : Address::Wrap;
      st.addressV = t.width == 5 || rng() % 2 ? edge : Address::Wrap;
      st.magFilter = st.minFilter = rng() % 3 ? Filter::Linear : Filter::Point;
      st.texCoordIndex = k;
    }
    const int blend = round / 5 % 5;
    s.alphaBlend = blend != 4;
    s.srcBlend = pairs[blend][0];
    s.destBlend = pairs[blend][1];
    s.zEnable = rng() % 2;
    s.zWrite = rng() % 2;
    s.cull = CullMode::None;
    const float width = widths[round % 4], left = unit(rng) * 20.0f - 8.0f, top = unit(rng) * 6.0f - 2.0f;
    const int canvasWidth = static_cast<int>(width) + 24;
    // Texture coordinates across the quad: from a fraction of the texture
    // (strongly magnified) to many repeats (minified), either way.
    std::vector<Vertex> quad =
        testing::Quad(left, top, left + width, top + 9.5f,
                      (static_cast<std::uint32_t>(rng()) & 0xFF000000u) | 0x00FFFFFFu, unit(rng));
    float u0[2], u1[2], v0[2], v1[2];
    for (int k = 0; k < 2; ++k) {
      u0[k] = uv(rng);
      u1[k] = u0[k] + (rng() % 2 ? 1.0f : -1.0f) * span(rng) * (width / 600.0f);
      v0[k] = uv(rng);
      v1[k] = v0[k] + uv(rng);
    }
    for (Vertex& p : quad) {
      const bool right = p.x > left, bottom = p.y > top;
      for (int k = 0; k < 2; ++k) {
        p.u[k] = right ? u1[k] : u0[k];
        p.v[k] = bottom ? v1[k] : v0[k];
      }
    }
    // Some frames are 16-bit ones: their rows are widened for the kernels.
    Canvas start(canvasWidth, 12, round % 7 == 3 ? TargetFormat::R5G6B5 : TargetFormat::X8R8G8B8);
    for (std::size_t i = 0; i < start.color.size(); ++i)
      start.color[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xFF000000u;
    for (std::size_t i = 0; i < start.color16.size(); ++i)
      start.color16[i] = static_cast<std::uint16_t>(i * 2654435761u);
    for (std::size_t i = 0; i < start.depth.size(); ++i) start.depth[i] = static_cast<std::uint16_t>(i * 40503u);
    DrawJob job;
    job.state = &s;
    job.program = MakeStageProgram(s);
    job.color = start.Target();
    job.depth = start.Depth();
    job.fastPaths = true;
    ASSERT_TRUE(PlanSpans(job).affineSpan) << "round " << round;
    ExpectEveryLevelDrawsAsPlain(start, s, quad, round);
    if (HasFatalFailure()) return;
  }
}

// One thread, two threads, and several threads over a recorded batch
// (rendered band by band) give the same frame. The draws overlap with blends
// whose order matters.
TEST(FastPaths, ThreadsAndBatchesGiveTheSameFrame) {
  std::mt19937 rng(5);
  std::vector<std::uint32_t> texels = RandomTexels(rng, 64 * 64);
  Texture t{texels.data(), 64, 64};
  PipelineState s;
  s.stages[0] = {TexOp::Modulate, TexOp::Modulate, kArgTexture, kArgDiffuse, kArgTexture, kArgDiffuse};
  s.stages[0].texture = &t;
  s.stages[0].magFilter = s.stages[0].minFilter = Filter::Linear;
  s.alphaBlend = true;
  s.zEnable = true;
  s.cull = CullMode::None;
  const BlendFactor pairs[][2] = {{BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                  {BlendFactor::One, BlendFactor::One},
                                  {BlendFactor::DestColor, BlendFactor::One}};
  std::vector<std::vector<Vertex>> draws;
  std::uniform_real_distribution<float> pos(-50.0f, 350.0f), uv(-1.0f, 2.0f), z(0.0f, 1.0f);
  for (int d = 0; d < 9; ++d) {
    std::vector<Vertex> tris;
    for (int i = 0; i < 3 * (1 + d % 4); ++i)
      tris.push_back(testing::V(pos(rng), pos(rng), z(rng), static_cast<std::uint32_t>(rng()), uv(rng), uv(rng)));
    draws.push_back(tris);
  }
  auto render = [&](Renderer& r, bool batch) {
    Canvas c(300, 300, TargetFormat::X8R8G8B8, 0xFF203040u);
    if (batch) r.BeginBatch();
    for (std::size_t d = 0; d < draws.size(); ++d) {
      s.srcBlend = pairs[d % 3][0];
      s.destBlend = pairs[d % 3][1];
      c.Draw(r, s, draws[d]);
    }
    if (batch) r.EndBatch();
    return c;
  };
  Renderer single(1), dual(2), plainKernels(2), many(4);
  plainKernels.SetKernelLevel(KernelLevel::Generic);
  many.SetBandRows(5);
  Canvas one = render(single, false), two = render(dual, false), batched = render(dual, true),
         generic = render(plainKernels, true), thinBands = render(many, true);
  EXPECT_EQ(one.color, two.color);
  EXPECT_EQ(one.depth, two.depth);
  EXPECT_EQ(one.color, batched.color);
  EXPECT_EQ(one.depth, batched.depth);
  EXPECT_EQ(one.color, generic.color);
  EXPECT_EQ(one.color, thinBands.color);
  EXPECT_EQ(one.depth, thinBands.depth);
  EXPECT_GT(one.Covered(0xFF203040u), 20000);
}

}  // namespace
}  // namespace dm::raster
