// Clears and copies recorded into a batch (Renderer::DeferRows) give the
// pixels of the same calls made one after another, whichever way the batch
// is cut in bands: a copy reads its source as it was when it was asked for,
// and a draw never lands on rows a pending copy has yet to read.
#include <gtest/gtest.h>

#include <random>

#include "platform/raster/StretchBlit.h"
#include "tests/platform/raster/Canvas.h"

namespace dm::raster {
namespace {

using testing::Canvas;
using testing::Solid;
using testing::V;

SurfaceView ViewOf(Canvas& c) {
  return SurfaceView{reinterpret_cast<std::uint8_t*>(c.color.data()), c.width, c.height, c.width * 4, X8R8G8B8Format()};
}

std::vector<Vertex> RandomTriangles(std::mt19937& rng, int count, float w, float h) {
  std::uniform_real_distribution<float> x(-5.0f, w + 5.0f), y(-5.0f, h + 5.0f), z(0.0f, 1.0f);
  std::vector<Vertex> tris;
  for (int i = 0; i < 3 * count; ++i)
    tris.push_back(V(x(rng), y(rng), z(rng), static_cast<std::uint32_t>(rng()) | 0xFF000000u));
  return tris;
}

struct Frames {
  Canvas a{48, 40}, b{64, 52}, c{32, 36};
};

// Draw into a, copy a to b, draw into a again, clear part of b's depth and
// draw into b depth-tested, copy a onto c and b back onto part of a. The
// copies read rows other than those they write, so a band done too early or
// too late shows. Deferred, each copy and clear waits for the bands;
// otherwise each is done as it comes.
Frames Render(Renderer& r, bool defer) {
  std::mt19937 rng(99);
  const std::vector<Vertex> first = RandomTriangles(rng, 6, 48, 40), second = RandomTriangles(rng, 6, 48, 40),
                            third = RandomTriangles(rng, 8, 64, 52);
  PipelineState depthTested = Solid();
  depthTested.zEnable = depthTested.zWrite = true;
  Frames f;
  auto copy = [&](Canvas& from, Rect sr, Canvas& to, Rect dr) {
    if (defer) {
      DeferStretchBlit(ViewOf(from), sr, ViewOf(to), dr, r);
    } else {
      StretchBlit(ViewOf(from), sr, ViewOf(to), dr, &r);
    }
  };
  r.BeginBatch();
  f.a.Draw(r, Solid(), first);
  copy(f.a, Rect{0, 20, 48, 40}, f.b, Rect{0, 0, 64, 52});  // reads what the batch writes
  f.a.Draw(r, Solid(), second);                             // writes what a pending copy reads
  const DepthTarget depth = f.b.Depth();
  const Rect cleared{4, 10, 60, 40};
  auto clear = [depth, cleared](int top, int bottom) {
    ClearDepth(depth, Rect{cleared.left, top, cleared.right, bottom}, 0.25f);
  };
  if (defer) {
    r.DeferRows(cleared.top, cleared.bottom, depth.pitch, nullptr, depth.data, clear);
  } else {
    r.Flush();
    clear(cleared.top, cleared.bottom);
  }
  f.b.Draw(r, depthTested, third);
  copy(f.a, Rect{0, 0, 48, 12}, f.c, Rect{0, 0, 32, 36});
  copy(f.b, Rect{8, 6, 40, 30}, f.a, Rect{0, 0, 30, 37});  // writes what a pending copy reads
  r.EndBatch();
  // Outside a batch a draw comes after the deferred work before it.
  copy(f.a, Rect{0, 0, 48, 40}, f.b, Rect{32, 26, 64, 52});
  f.b.Draw(r, Solid(), RandomTriangles(rng, 3, 64, 52));
  r.Flush();
  return f;
}

TEST(DeferredRows, CopiesAndClearsInABatchGiveThePixelsOfTheCallsInTurn) {
  Renderer plain(1);
  const Frames expected = Render(plain, false);
  for (int bandRows : {1, 3, 7, 0}) {
    for (int threads : {1, 2}) {
      Renderer r(threads);
      r.SetBandRows(bandRows);
      const Frames got = Render(r, true);
      EXPECT_EQ(got.a.color, expected.a.color) << "bands of " << bandRows << ", " << threads << " threads";
      EXPECT_EQ(got.b.color, expected.b.color) << "bands of " << bandRows << ", " << threads << " threads";
      EXPECT_EQ(got.b.depth, expected.b.depth) << "bands of " << bandRows << ", " << threads << " threads";
      EXPECT_EQ(got.c.color, expected.c.color) << "bands of " << bandRows << ", " << threads << " threads";
    }
  }
  // The frames have something to compare: the copies and draws all landed.
  EXPECT_GT(expected.a.Covered(), 48 * 40 / 2);
  EXPECT_GT(expected.b.Covered(), 64 * 52 / 2);
}

// A copy asked for again from the same source at the same version is
// remembered: the pixels of stretching anew, under draws in a batch, whatever
// the bands; the source's pixels are not read again until its version changes.
TEST(DeferredRows, RepeatedCopiesFromAnUnchangedSourceAreRemembered) {
  std::mt19937 rng(7);
  Canvas from(40, 30);
  for (auto& p : from.color) p = static_cast<std::uint32_t>(rng());
  const Rect sr{3, 2, 40, 27}, dr{5, 4, 66, 47};
  const std::vector<Vertex> over = RandomTriangles(rng, 4, 70, 50);
  // The copy, then triangles over it, with the copy made anew.
  auto plain = [&] {
    Renderer r(1);
    Canvas c(70, 50, TargetFormat::X8R8G8B8, 0xFF102030u);
    StretchBlit(ViewOf(from), sr, ViewOf(c), dr, &r);
    c.Draw(r, Solid(), over);
    r.Flush();
    return c.color;
  };
  for (int bandRows : {1, 5, 0}) {
    Renderer r(2);
    r.SetBandRows(bandRows);
    StretchMemo memo;
    auto remembered = [&](std::uint64_t version) {
      Canvas c(70, 50, TargetFormat::X8R8G8B8, 0xFF102030u);
      r.BeginBatch();
      DeferStretchBlit(ViewOf(from), sr, ViewOf(c), dr, r, memo, version);
      c.Draw(r, Solid(), over);
      r.EndBatch();
      r.Flush();
      return c.color;
    };
    const std::vector<std::uint32_t> first = plain();
    for (int round = 0; round < 3; ++round) ASSERT_EQ(remembered(1), first) << "bands of " << bandRows;
    // Changed behind the memo's back: the remembered pixels still come.
    from.color[static_cast<std::size_t>(10 * 40 + 20)] ^= 0x00FFFFFFu;
    EXPECT_EQ(remembered(1), first) << "bands of " << bandRows;
    const std::vector<std::uint32_t> second = plain();
    ASSERT_NE(second, first);
    EXPECT_EQ(remembered(2), second) << "bands of " << bandRows;
    EXPECT_EQ(remembered(2), second) << "bands of " << bandRows;
    EXPECT_EQ(remembered(2), second) << "bands of " << bandRows;
    from.color[static_cast<std::size_t>(10 * 40 + 20)] ^= 0x00FFFFFFu;
  }
}

}  // namespace
}  // namespace dm::raster
