// Texture sampling, the stage setups, blending, depth and the 16-bit target.
#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/Blending.h"
#include "platform/raster/PixelFormat.h"
#include "platform/raster/StageCombiner.h"
#include "platform/raster/TextureSampler.h"
#include "tests/platform/raster/Canvas.h"

namespace dm::raster {
namespace {

using testing::Canvas;
using testing::Quad;
using testing::Solid;
using testing::V;

int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

TEST(Sampling, BilinearWithWrapAndClamp) {
  const std::uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};  // black, white
  Texture t{texels, 2, 1};
  struct Case {
    float u;
    Address mode;
    int expected;  // blue channel
  } cases[] = {
      {0.25f, Address::Wrap, 0},    // exactly on the first texel centre
      {0.75f, Address::Wrap, 255},  // on the second
      {0.5f, Address::Wrap, 128},   // half way
      {0.0f, Address::Wrap, 128},   // between the last texel (wrapped) and the first
      {0.0f, Address::Clamp, 0},    // the edge texel only
      {1.0f, Address::Wrap, 128},   // between the last and the first again
      {1.0f, Address::Clamp, 255},  //
      {-3.0f, Address::Wrap, 128},  // whole numbers repeat
      {-3.0f, Address::Clamp, 0},   //
      {2.75f, Address::Wrap, 255},  //
      {0.375f, Address::Wrap, 64},  // a quarter of the way
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Blue(SampleTexel(t, c.mode, Address::Clamp, Filter::Linear, c.u, 0.5f)), c.expected, 1)
        << "u " << c.u << " mode " << static_cast<int>(c.mode);
  // Point sampling takes the texel whose area holds u × width.
  EXPECT_EQ(SampleTexel(t, Address::Wrap, Address::Wrap, Filter::Point, 0.49f, 0), texels[0]);
  EXPECT_EQ(SampleTexel(t, Address::Wrap, Address::Wrap, Filter::Point, 0.5f, 0), texels[1]);
  EXPECT_EQ(SampleTexel(t, Address::Wrap, Address::Wrap, Filter::Point, 1.2f, 0), texels[0]);
  // V works the same way.
  const std::uint32_t column[2] = {0xFF000000u, 0xFF0000FFu};
  Texture tv{column, 1, 2};
  EXPECT_NEAR(Blue(SampleTexel(tv, Address::Clamp, Address::Wrap, Filter::Linear, 0.5f, 0.0f)), 128, 1);
  EXPECT_NEAR(Blue(SampleTexel(tv, Address::Clamp, Address::Clamp, Filter::Linear, 0.5f, 1.0f)), 255, 1);
}

TEST(Sampling, MirroredCoordinatesFlipTheTexture) {
  // uR = −1 with Wrap shows the picture mirrored: u and −u sample mirrored texels.
  const std::uint32_t texels[4] = {1, 2, 3, 4};
  Texture t{texels, 4, 1};
  EXPECT_EQ(SampleTexel(t, Address::Wrap, Address::Wrap, Filter::Point, -0.1f, 0), 4u);
  EXPECT_EQ(SampleTexel(t, Address::Wrap, Address::Wrap, Filter::Point, 0.1f, 0), 1u);
}

// The texture-stage setups the scenes use, on known texels and colours.
TEST(Stages, SceneSetups) {
  const std::uint32_t t0 = 0x80C08040u, t1 = 0x40FF2000u, diffuse = 0xC0204080u;
  struct Setup {
    const char* name;
    TexOp c0;
    std::uint8_t c0a1, c0a2;
    TexOp a0;
    std::uint8_t a0a1, a0a2;
    TexOp c1;
    std::uint8_t c1a1, c1a2;
    TexOp a1;
    std::uint8_t a1a1, a1a2;
    std::uint32_t factor;
    std::uint32_t expected;
  };
  const auto T = kArgTexture, D = kArgDiffuse, C = kArgCurrent;
  const TexOp S1 = TexOp::SelectArg1, M = TexOp::Modulate, Off = TexOp::Disable, BF = TexOp::BlendFactorAlpha;
  const Setup setups[] = {
      {"Textured", S1, T, C, S1, T, C, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0x80C08040u},
      {"Faded", S1, T, C, M, T, D, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0x60C08040u},
      {"Tinted", M, T, D, M, T, D, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0x60182020u},
      {"Glow", M, T, D, S1, T, C, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0x80182020u},
      {"Solid", S1, D, C, S1, D, C, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0xC0204080u},
      {"Vapour", S1, D, C, M, T, D, Off, T, C, Off, T, C, 0xFFFFFFFFu, 0x60204080u},
      {"Masked", S1, T, C, S1, T, C, S1, C, C, M, T, C, 0xFFFFFFFFu, 0x20C08040u},
      {"Masked by colour", S1, T, C, S1, T, C, S1, T, C, M, C, T, 0xFFFFFFFFu, 0x20FF2000u},
      // Texture factor alpha 0x40: a quarter of texture 1, three quarters of texture 0.
      {"Cross-fade", S1, T, C, S1, T, C, BF, T, C, Off, T, C, 0x40000000u, 0x80D06830u},
      {"Second alpha", S1, T, C, S1, T, C, S1, C, C, S1, T, C, 0xFFFFFFFFu, 0x40C08040u},
  };
  for (const Setup& s : setups) {
    PipelineState p;
    p.stages[0] = {s.c0, s.a0, s.c0a1, s.c0a2, s.a0a1, s.a0a2};
    p.stages[1] = {s.c1, s.a1, s.c1a1, s.c1a2, s.a1a1, s.a1a2};
    p.textureFactor = s.factor;
    const std::uint32_t tex[2] = {t0, t1};
    std::uint32_t got = CombineStages(MakeStageProgram(p), diffuse, tex);
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((s.expected >> shift) & 0xFF), 1)
          << s.name << " channel " << shift << " got " << std::hex << got;
  }
}

TEST(Stages, DisabledFirstStageMeansUntexturedDiffuse) {
  PipelineState p;
  p.stages[0].colorOp = TexOp::Disable;
  const std::uint32_t tex[2] = {0x11223344u, 0x55667788u};
  EXPECT_EQ(CombineStages(MakeStageProgram(p), 0x80402010u, tex), 0x80402010u);
}

TEST(Stages, NullTextureReadsOpaqueWhite) {
  // MODULATE(TEXTURE, DIFFUSE) without a texture draws the diffuse colour.
  Renderer r(1);
  Canvas c(4, 4);
  PipelineState p;
  p.stages[0] = {TexOp::Modulate, TexOp::Modulate, kArgTexture, kArgDiffuse, kArgTexture, kArgDiffuse};
  p.stages[0].texture = nullptr;
  p.cull = CullMode::None;
  c.Draw(r, p, Quad(0, 0, 4, 4, 0xFF336699u));
  EXPECT_EQ(c.At(2, 2), 0xFF336699u);
}

TEST(Blending, SceneBlendsOnAKnownBackground) {
  struct Case {
    const char* name;
    BlendFactor src, dest;
    std::uint32_t dst, color, expected;
  } cases[] = {
      {"Alpha", BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF404040u, 0x80FF0000u, 0xFFA02020u},
      {"Add", BlendFactor::One, BlendFactor::One, 0xFF404040u, 0x80FF0000u, 0xFFFF4040u},
      {"Add by alpha", BlendFactor::SrcAlpha, BlendFactor::One, 0xFF404040u, 0x80FF0000u, 0xFFC04040u},
      {"Brighten", BlendFactor::DestColor, BlendFactor::One, 0xFF404040u, 0x00C0C0C0u, 0xFF707070u},
      {"Brighten saturates", BlendFactor::DestColor, BlendFactor::One, 0xFFC08020u, 0x00C0C0C0u, 0xFFFFE038u},
      {"Depth only", BlendFactor::Zero, BlendFactor::One, 0xFF404040u, 0xFFFFFFFFu, 0xFF404040u},
      {"Zero", BlendFactor::Zero, BlendFactor::Zero, 0xFF404040u, 0xFFFFFFFFu, 0xFF000000u},
  };
  Renderer r(1);
  for (const Case& k : cases) {
    Canvas c(4, 4, TargetFormat::X8R8G8B8, k.dst);
    PipelineState p = Solid();
    p.alphaBlend = true;
    p.srcBlend = k.src;
    p.destBlend = k.dest;
    c.Draw(r, p, Quad(0, 0, 4, 4, k.color));
    std::uint32_t got = c.At(1, 1);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((k.expected >> shift) & 0xFF), 1)
          << k.name << " got " << std::hex << got;
  }
}

TEST(Depth, TestAndWriteSwitches) {
  Renderer r(1);
  Canvas c(4, 4);
  PipelineState p = Solid();
  p.zEnable = true;
  auto draw = [&](float z, std::uint32_t color) { c.Draw(r, p, Quad(0, 0, 4, 4, color, z)); };
  draw(0.5f, 0xFFFF0000u);  // writes depth 0.5
  draw(0.7f, 0xFF00FF00u);  // behind: hidden
  EXPECT_EQ(c.At(0, 0), 0xFFFF0000u);
  p.zWrite = false;
  draw(0.3f, 0xFF0000FFu);  // in front, depth left at 0.5
  EXPECT_EQ(c.At(0, 0), 0xFF0000FFu);
  p.zWrite = true;
  draw(0.4f, 0xFFFFFFFFu);  // passes only if 0.3 was not written; writes 0.4
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
  draw(0.4f, 0xFF123456u);  // equal depth passes LESSEQUAL
  EXPECT_EQ(c.At(0, 0), 0xFF123456u);
  p.zEnable = false;
  draw(0.9f, 0xFF000000u);  // no test and no write without Z
  EXPECT_EQ(c.At(0, 0), 0xFF000000u);
  p.zEnable = true;
  draw(0.45f, 0xFFFFFF00u);  // still behind the 0.4 written before
  EXPECT_EQ(c.At(0, 0), 0xFF000000u);
  ClearDepth(c.Depth(), {0, 0, 4, 4}, 1.0f);
  draw(0.99f, 0xFFFFFF00u);
  EXPECT_EQ(c.At(3, 3), 0xFFFFFF00u);
}

TEST(Targets, R5G6B5StoresAndBlends) {
  Renderer r(1);
  Canvas c(4, 4, TargetFormat::R5G6B5);
  c.Draw(r, Solid(), Quad(0, 0, 4, 4, 0xFF8040C0u));
  EXPECT_EQ(c.color16[5], (16 << 11) | (16 << 5) | 24);
  // Half-transparent white over it: each channel moves half way to white.
  PipelineState p = Solid();
  p.alphaBlend = true;
  p.srcBlend = BlendFactor::SrcAlpha;
  p.destBlend = BlendFactor::InvSrcAlpha;
  c.Draw(r, p, Quad(0, 0, 4, 4, 0x80FFFFFFu));
  std::uint32_t back = ExpandR5G6B5(c.color16[5]);
  EXPECT_NEAR(static_cast<int>((back >> 16) & 0xFF), (132 + 255) / 2, 8);
  EXPECT_NEAR(static_cast<int>((back >> 8) & 0xFF), (65 + 255) / 2, 4);
  EXPECT_NEAR(static_cast<int>(back & 0xFF), (198 + 255) / 2, 8);
  ClearColor(c.Target(), {0, 0, 4, 4}, 0xFFFFFFFFu);
  EXPECT_EQ(c.color16[0], 0xFFFF);
}

TEST(PixelFormats, WideningRepeatsTopBits) {
  PixelFormat argb4444{2, 0x0F00, 0x00F0, 0x000F, 0xF000};
  EXPECT_EQ(ToArgb(0xF0F0, argb4444), 0xFF00FF00u);
  EXPECT_EQ(ToArgb(0x7FFF, PixelFormat{2, 0x7C00, 0x03E0, 0x001F, 0x8000}), 0x00FFFFFFu);
  EXPECT_EQ(ToArgb(0xFFFF, R5G6B5Format()), 0xFFFFFFFFu);
  EXPECT_EQ(FromArgb(0xFFFF8000u, R5G6B5Format()), 0xFC00u);
  PixelFormat bgr24{3, 0x0000FF, 0x00FF00, 0xFF0000, 0};
  std::uint8_t px[3] = {0x10, 0x20, 0x30};
  EXPECT_EQ(ToArgb(ReadPixel(px, 3), bgr24), 0xFF102030u);
  EXPECT_FALSE(IsValidFormat(PixelFormat{2, 0xFF00, 0x0FF0, 0x000F, 0}));    // overlapping
  EXPECT_FALSE(IsValidFormat(PixelFormat{2, 0x1F0000, 0x07E0, 0x001F, 0}));  // beyond 16 bits
}

// Whole rows give what converting each pixel on its own gives: every 16-bit
// value of the 2-byte layouts, and a spread of values for the wider ones.
TEST(PixelFormats, RowsConvertAsSinglePixels) {
  const PixelFormat formats[] = {R5G6B5Format(),
                                 {2, 0x7C00, 0x03E0, 0x001F, 0x8000},
                                 {2, 0x0F00, 0x00F0, 0x000F, 0xF000},
                                 {2, 0x00E0, 0x001C, 0x0003, 0xFF00},
                                 {3, 0x0000FF, 0x00FF00, 0xFF0000, 0},
                                 {4, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                                 A8R8G8B8Format()};
  for (const PixelFormat& f : formats) {
    const int count = 65536;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * f.bytes);
    for (int i = 0; i < count; ++i)
      WritePixel(&row[static_cast<std::size_t>(i) * f.bytes], f.bytes,
                 f.bytes == 2 ? static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i) * 2654435761u);
    std::vector<std::uint32_t> argb(count);
    RowToArgb(row.data(), f, count, argb.data());
    std::vector<std::uint8_t> back(row.size());
    RowFromArgb(argb.data(), f, count, back.data());
    for (int i = 0; i < count; ++i) {
      const std::uint32_t pixel = ReadPixel(&row[static_cast<std::size_t>(i) * f.bytes], f.bytes);
      ASSERT_EQ(argb[i], ToArgb(pixel, f)) << std::hex << f.red << " pixel " << pixel;
      ASSERT_EQ(ReadPixel(&back[static_cast<std::size_t>(i) * f.bytes], f.bytes), FromArgb(argb[i], f))
          << std::hex << f.red << " pixel " << pixel;
    }
  }
}

TEST(Interpolation, TextureCoordinatesArePerspectiveCorrect) {
  // A quad whose right edge is twice as far (rhw halved): the texture's
  // middle column lands a third of the way across, not half way.
  std::uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  Texture t{texels, 2, 1};
  PipelineState p;
  p.stages[0] = {TexOp::SelectArg1, TexOp::SelectArg1, kArgTexture, kArgCurrent, kArgTexture, kArgCurrent};
  p.stages[0].texture = &t;
  p.stages[0].addressU = Address::Clamp;
  p.cull = CullMode::None;
  Renderer r(1);
  Canvas c(31, 1);
  Vertex lt = V(0, 0, 0, 0xFFFFFFFFu, 0, 0, 1), lb = V(0, 1, 0, 0xFFFFFFFFu, 0, 1, 1);
  Vertex rt = V(30, 0, 0, 0xFFFFFFFFu, 1, 0, 0.5f), rb = V(30, 1, 0, 0xFFFFFFFFu, 1, 1, 0.5f);
  c.Draw(r, p, {lb, lt, rb, lt, rt, rb});
  // With t = x / 30, u = 0.5t / (1 − 0.5t) reaches 0.5 at x = 20 (affine
  // interpolation would reach it at x = 15).
  for (int x = 0; x < 30; ++x) {
    if (x == 20) continue;  // exactly on the texel boundary
    std::uint32_t expected = x < 20 ? 0xFF000000u : 0xFFFFFFFFu;
    EXPECT_EQ(c.At(x, 0), expected) << x;
  }
}

// Each stage reads the coordinate set it names, and a colour varying over
// the triangle still reaches the pixels when the texture comes from the
// second set.
TEST(Interpolation, StagesReadTheCoordinateSetTheyName) {
  std::uint32_t texels[2] = {0xFFFF0000u, 0xFF0000FFu};  // red | blue
  Texture t{texels, 2, 1};
  PipelineState p;
  p.stages[0] = {TexOp::Modulate, TexOp::SelectArg1, kArgTexture, kArgDiffuse, kArgTexture, kArgCurrent};
  p.stages[0].texture = &t;
  p.stages[0].addressU = p.stages[0].addressV = Address::Clamp;
  p.cull = CullMode::None;
  Renderer r(1);
  for (int set = 0; set < 2; ++set) {
    p.stages[0].texCoordIndex = set;
    Canvas c(8, 8);
    std::vector<Vertex> quad = Quad(0, 0, 8, 8);
    for (Vertex& v : quad) {
      v.u[0] = 0.25f;  // red
      v.u[1] = 0.75f;  // blue
      v.v[0] = v.v[1] = 0.5f;
      v.r = v.g = v.b = v.y == 0 ? 255.0f : 0.0f;  // white at the top, black at the bottom
    }
    c.Draw(r, p, quad);
    const std::uint32_t texel = texels[set];
    EXPECT_EQ(c.At(3, 0), texel) << "set " << set;  // white × texel
    EXPECT_LT(c.At(3, 7) & 0xFFFFFFu, texel & 0xFFFFFFu) << "set " << set;
    EXPECT_NE(c.At(3, 7) & 0xFFFFFFu, 0u) << "set " << set;
  }
}

}  // namespace
}  // namespace dm::raster
