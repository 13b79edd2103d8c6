// The made pack as the program reads it: every picture decodes through DevIL
// at its size with or without alpha, the archive holds every catalogue entry
// byte for byte, and making an asset again gives the same bytes.
#include <IL/il.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/CResourceFile.h"
#include "scenes/StandingLayers.h"
#include "scenes/WidePictures.h"
#include "tools/artgen/Registry.h"
#include "tools/artgen/meshes/Meshes.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = DUSKMOOR_BUILD_DIR;

artgen::Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return artgen::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Decoded {
  bool ok = false;
  int w = 0, h = 0;
  bool alphaFormat = false;
  std::vector<ILubyte> bgra;
  float Alpha(int x, int y) const { return bgra[(static_cast<size_t>(y) * w + x) * 4 + 3] / 255.0f; }
  float Bright(int x, int y) const {
    const ILubyte* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
    return (p[0] + p[1] + p[2]) / 765.0f;
  }
};

// Decodes the way the program's texture manager does.
Decoded Decode(const artgen::Bytes& bytes) {
  static bool init = (ilInit(), true);
  (void)init;
  Decoded d;
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  if (ilLoadL(IL_TYPE_UNKNOWN, bytes.data(), static_cast<ILuint>(bytes.size()))) {
    d.ok = true;
    d.w = ilGetInteger(IL_IMAGE_WIDTH);
    d.h = ilGetInteger(IL_IMAGE_HEIGHT);
    ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    d.alphaFormat = format == IL_RGBA || format == IL_BGRA;
    d.bgra.resize(static_cast<size_t>(d.w) * d.h * 4);
    ilCopyPixels(0, 0, 0, d.w, d.h, 1, IL_BGRA, IL_UNSIGNED_BYTE, d.bgra.data());
  }
  ilDeleteImages(1, &image);
  return d;
}

enum Kind {
  kOpaque,    // JPEG, no alpha
  kSprite,    // alpha: clear around the shape, solid inside
  kAdditive,  // drawn added: black at the corners
  kAlphaMap,  // alpha only matters (masks, mist, clouds, steam)
};

struct Expect {
  const char* name;
  int w, h;
  Kind kind;
};

const Expect kPictures[] = {
    {"splash.jpg", 1024, 768, kOpaque},
    {"splash_small.jpg", 320, 240, kOpaque},
    {"Scene01/bg.jpg", 2048, 1536, kOpaque},
    {"Scene01/bg_wide.jpg", 5472, 1664, kOpaque},
    {"Scene01/bg_new.dds", 1024, 256, kAlphaMap},
    {"Scene01/clouds.dds", 1024, 512, kAlphaMap},
    {"Scene01/clouds_bg.dds", 512, 256, kAlphaMap},
    {"Scene01/clouds_bg_wide.dds", 1024, 256, kAlphaMap},
    {"Scene01/grave.dds", 512, 512, kSprite},
    {"Scene01/oldtree.dds", 2048, 1024, kSprite},
    {"Scene01/oldtree_wide.dds", 4096, 1024, kSprite},
    {"Scene01/monster01.dds", 512, 1024, kSprite},
    {"Scene01/monster02_1.dds", 256, 512, kAdditive},
    {"Scene01/monster02_2.dds", 256, 512, kAdditive},
    {"Scene01/bulb.dds", 64, 64, kSprite},
    {"Scene01/spark.dds", 32, 32, kAdditive},
    {"Scene03/bg.jpg", 2048, 1536, kOpaque},
    {"Scene03/bg_wide.jpg", 5472, 1664, kOpaque},
    {"Scene03/clouds_bg.dds", 512, 256, kAlphaMap},
    {"Scene03/clouds_bg_wide.dds", 1024, 256, kAlphaMap},
    {"Scene03/grave01.dds", 512, 512, kSprite},
    {"Scene03/grave01_wide.dds", 2048, 512, kSprite},
    {"Scene03/grave02.dds", 1024, 512, kSprite},
    {"Scene03/grave02_wide.dds", 2048, 512, kSprite},
    {"Scene03/grave03.dds", 1024, 512, kSprite},
    {"Scene03/crypt.dds", 1024, 2048, kSprite},
    {"Scene03/crypt_wide.dds", 2048, 1024, kSprite},
    {"Scene03/phantom01.dds", 256, 512, kSprite},
    {"Scene03/phantom02.dds", 512, 512, kSprite},
    {"Scene03/window01.dds", 128, 128, kSprite},
    {"Scene03/window02.dds", 512, 512, kSprite},
    {"Scene03/pumpkin.dds", 512, 512, kSprite},
    {"Scene02/bg.jpg", 2048, 1536, kOpaque},
    {"Scene02/bg_wide.jpg", 5472, 1664, kOpaque},
    {"Scene02/clouds_bg_wide.dds", 1024, 256, kAlphaMap},
    {"Scene02/clouds_bg.dds", 512, 256, kAlphaMap},
    {"Scene02/witch_head.dds", 256, 256, kSprite},
    {"Scene02/eye.dds", 64, 64, kSprite},
    {"Scene02/cell.dds", 128, 256, kSprite},
    {"Scene02/pumpkin_light.jpg", 512, 512, kOpaque},
    {"Scene02/pumpkin_a.dds", 128, 128, kAlphaMap},
    {"Scene02/pumpkin_flash.dds", 128, 128, kSprite},
    {"Scene02/fireplace.dds", 512, 256, kSprite},
    {"Scene02/steam.dds", 256, 256, kAlphaMap},
    {"Scene02/fire.dds", 64, 64, kAdditive},
    {"Scene02/bg_light.jpg", 1024, 1024, kOpaque},
    {"bat.dds", 128, 64, kSprite},
    {"bat_full.dds", 1024, 1024, kSprite},
    {"flash.dds", 512, 512, kSprite},
    {"witch.dds", 1024, 1024, kSprite},
    {"skull.dds", 1024, 1024, kSprite},
    {"mask.dds", 1024, 1024, kSprite},
    {"vampire.dds", 1024, 1024, kSprite},
};

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST(ArtgenPictures, EveryPictureDecodesAtItsSizeWithTheRightAlpha) {
  std::map<std::string, bool> listed;
  for (const Expect& e : kPictures) listed[e.name] = true;
  for (const auto& a : artgen::AllAssets()) {
    const std::string& n = a.name;
    if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".dds") == 0 || n.compare(n.size() - 4, 4, ".jpg") == 0)) {
      EXPECT_TRUE(listed.count(n)) << n << " has no expectation here";
    }
  }
  for (const Expect& e : kPictures) {
    SCOPED_TRACE(e.name);
    artgen::Bytes bytes = ReadFile(kBuild / "assets" / e.name);
    ASSERT_FALSE(bytes.empty()) << "not made";
    Decoded d = Decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, e.w);
    EXPECT_EQ(d.h, e.h);
    bool jpeg = std::string(e.name).find(".jpg") != std::string::npos;
    EXPECT_EQ(d.alphaFormat, !jpeg);
    if (!jpeg) {
      EXPECT_TRUE(IsPowerOfTwo(d.w) && IsPowerOfTwo(d.h)) << "textures wrap or tile: power-of-two sizes";
    }
    float minA = 1, maxA = 0, cornerBright = 0;
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        minA = std::min(minA, d.Alpha(x, y));
        maxA = std::max(maxA, d.Alpha(x, y));
      }
    for (int k = 0; k < 4; ++k)
      cornerBright = std::max(cornerBright, d.Bright((k & 1) * (d.w - 1), (k >> 1) * (d.h - 1)));
    switch (e.kind) {
      case kOpaque: EXPECT_EQ(minA, 1.0f); break;
      case kSprite:
        EXPECT_LT(minA, 0.02f) << "nothing around the shape";
        EXPECT_GT(maxA, 0.9f) << "a solid shape";
        break;
      case kAdditive: EXPECT_LT(cornerBright, 0.02f) << "added pictures are black where nothing shows"; break;
      case kAlphaMap: EXPECT_GT(maxA - minA, 0.5f) << "the alpha carries the picture"; break;
    }
  }
}

TEST(ArtgenPictures, BackgroundsAreFourByThreeAndLargeEnough) {
  for (const char* bg : {"Scene01/bg.jpg", "Scene02/bg.jpg", "Scene03/bg.jpg", "splash.jpg"}) {
    Decoded d = Decode(ReadFile(kBuild / "assets" / bg));
    ASSERT_TRUE(d.ok) << bg;
    EXPECT_GE(d.w, 1024) << bg;
    EXPECT_EQ(d.w * 3, d.h * 4) << bg;
  }
}

TEST(ArtgenPictures, SceneOneCloudMaskIsOpenSkyAboveAndClosedAtTheHorizon) {
  Decoded d = Decode(ReadFile(kBuild / "assets" / "Scene01/clouds_bg.dds"));
  ASSERT_TRUE(d.ok);
  // The mask spans layout 0..1024 x 0..512: the sky left of the moon is open,
  // the ground at the bottom edge is closed, and so is the old tree's trunk.
  EXPECT_GT(d.Alpha(d.w / 16, d.h / 8), 0.9f);
  EXPECT_LT(d.Alpha(d.w / 8, d.h - 1), 0.05f);
  EXPECT_LT(d.Alpha(d.w * 842 / 1024, d.h * 440 / 512), 0.05f);
}

TEST(ArtgenPictures, KitchenIsOpenToTheStormWhereTheBoltStrikes) {
  // The program strikes its bolt in the top 200 units between x 200 and 1000
  // and rains over the whole kitchen: the sky there must be open (clouds
  // show), the room's walls, stack and pot closed, its window open.
  Decoded d = Decode(ReadFile(kBuild / "assets" / "Scene02/clouds_bg.dds"));
  ASSERT_TRUE(d.ok);
  auto alpha = [&](float x, float y) {
    return d.Alpha(static_cast<int>(x / 1024 * d.w), static_cast<int>(y / 512 * d.h));
  };
  double open = 0;
  int n = 0;
  for (float y = 2; y < 200; y += 4)
    for (float x = 200; x < 1000; x += 4) open += alpha(x, y), ++n;
  EXPECT_GT(open / n, 0.9) << "the bolt's band is mostly sky";
  const struct {
    float x, y;
    bool open;
  } kPlaces[] = {{412, 484, false}, {600, 400, false}, {100, 480, false}, {408, 230, false},
                 {130, 340, true},  {600, 40, true},   {900, 100, true}};
  for (const auto& p : kPlaces) EXPECT_EQ(alpha(p.x, p.y) > 0.5f, p.open) << p.x << ", " << p.y;
}

TEST(ArtgenPictures, PicturesDrawnWrappedShowNothingAlongTheirWholeBorder) {
  // Mirrored creatures are drawn with wrapping coordinates: anything on one
  // edge would be filtered in at the opposite one.
  const struct {
    const char* name;
    bool additive;
  } wrapped[] = {{"Scene03/phantom01.dds", false},  {"Scene03/phantom02.dds", false},  {"Scene01/monster01.dds", false},
                 {"Scene01/monster02_1.dds", true}, {"Scene01/monster02_2.dds", true}, {"Scene02/cell.dds", false}};
  for (const auto& w : wrapped) {
    SCOPED_TRACE(w.name);
    Decoded d = Decode(ReadFile(kBuild / "assets" / w.name));
    ASSERT_TRUE(d.ok);
    float worst = 0;
    auto check = [&](int x, int y) { worst = std::max(worst, w.additive ? d.Bright(x, y) : d.Alpha(x, y)); };
    for (int x = 0; x < d.w; ++x) check(x, 0), check(x, d.h - 1);
    for (int y = 0; y < d.h; ++y) check(0, y), check(d.w - 1, y);
    EXPECT_LT(worst, 0.02f);
  }
}

TEST(ArtgenPictures, LightningBoltEndsAndFadesOutInsideItsSquare) {
  // The bolt hangs in a 200-unit square: a channel running into an edge, or
  // glow reaching one, shows as a hard straight cut in the sky.
  Decoded d = Decode(ReadFile(kBuild / "assets" / "flash.dds"));
  ASSERT_TRUE(d.ok);
  float border = 0, nearBorder = 0, strongest = 0;
  const int margin = d.w / 10;  // 20 units
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x) {
      float a = d.Alpha(x, y);
      int edge = std::min({x, y, d.w - 1 - x, d.h - 1 - y});
      strongest = std::max(strongest, a);
      if (edge == 0) border = std::max(border, a);
      if (edge < margin) nearBorder = std::max(nearBorder, a);
    }
  EXPECT_GT(strongest, 0.95f) << "a bright bolt";
  EXPECT_EQ(border, 0.0f) << "the glow is cut by the square's edge";
  EXPECT_LT(nearBorder, 0.5f) << "a channel runs out of the square";
}

TEST(ArtgenPictures, ExitCreaturesSpanDeepShadowsToBrightLights) {
  // They show for a moment under a thickening red veil, which keeps only
  // differences of value: a creature painted in middle tones vanishes in it.
  for (const char* name : {"witch.dds", "skull.dds", "vampire.dds", "mask.dds", "bat_full.dds"}) {
    SCOPED_TRACE(name);
    Decoded d = Decode(ReadFile(kBuild / "assets" / name));
    ASSERT_TRUE(d.ok);
    std::vector<float> values;
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x)
        if (d.Alpha(x, y) > 0.95f) values.push_back(d.Bright(x, y));
    ASSERT_GT(values.size(), static_cast<size_t>(d.w * d.h / 20)) << "a solid figure";
    std::sort(values.begin(), values.end());
    EXPECT_LT(values[values.size() / 20], 0.05f) << "deep shadows";
    EXPECT_GT(values[values.size() * 19 / 20], 0.5f) << "bright lights";
  }
}

TEST(ArtgenPictures, ExitCreaturesFillTheirSquareAndFadeToNothingAtItsEdges) {
  // Each grows from the middle of the screen to a 768-unit square: a figure
  // that leaves most of it empty looks lost, one cut by the square's edge
  // shows a hard line (the big bat turns as it grows: it too must be clear).
  struct Case {
    const char* name;
    bool fills;
  };
  for (const Case& k : {Case{"witch.dds", true}, Case{"skull.dds", true}, Case{"vampire.dds", true},
                        Case{"mask.dds", true}, Case{"bat_full.dds", false}}) {
    SCOPED_TRACE(k.name);
    Decoded d = Decode(ReadFile(kBuild / "assets" / k.name));
    ASSERT_TRUE(d.ok);
    float border = 0;
    double solid = 0, middle = 0;
    int middleCount = 0;
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        const float a = d.Alpha(x, y);
        if (std::min({x, y, d.w - 1 - x, d.h - 1 - y}) < 3) border = std::max(border, a);
        if (a > 0.95f) ++solid;
        if (std::abs(x - d.w / 2) < d.w / 5 && std::abs(y - d.h / 2) < d.h / 5) middle += a, ++middleCount;
      }
    EXPECT_LT(border, 0.03f) << "cut by the square's edge";
    EXPECT_GT(middle / middleCount, 0.9) << "the middle of the square is the figure";
    if (k.fills) {
      EXPECT_GT(solid / (d.w * d.h), 0.3) << "a figure filling its square";
    }
  }
}

TEST(ArtgenPictures, TheBatsOutlineIsItsTexturesSoftAlphaInsideTheFaces) {
  // The program draws the flock without mipmaps, a bat mostly 10 to 70
  // pixels across: its outline must be the texture's alpha (a polygon edge
  // stair-steps), and that alpha must cross the edge slowly enough that a
  // bat 30 pixels across still gets half a pixel of it, not a hard step.
  Decoded d = Decode(ReadFile(kBuild / "assets" / "bat.dds"));
  ASSERT_TRUE(d.ok);
  const artgen::MeshData bat = artgen::BuildBat(1);
  auto inside = [&](float u, float v) {
    for (const auto& t : bat.triangles) {
      const artgen::MeshVertex &a = bat.vertices[t[0]], &b = bat.vertices[t[1]], &c = bat.vertices[t[2]];
      auto side = [&](const artgen::MeshVertex& p, const artgen::MeshVertex& q) {
        return (q.u - p.u) * (v - p.v) - (q.v - p.v) * (u - p.u);
      };
      float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
      if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
  };
  int outside = 0;
  float steepest = 0, left = 1, right = 0;
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x) {
      const float a = d.Alpha(x, y);
      if (x + 1 < d.w) steepest = std::max(steepest, std::fabs(d.Alpha(x + 1, y) - a));
      if (y + 1 < d.h) steepest = std::max(steepest, std::fabs(d.Alpha(x, y + 1) - a));
      if (a < 0.02f) continue;
      left = std::min(left, (x + 0.5f) / d.w), right = std::max(right, (x + 0.5f) / d.w);
      // A bilinear read reaches a texel further: that reach must lie on a face too.
      for (int dy = -1; dy <= 1; dy += 2)
        for (int dx = -1; dx <= 1; dx += 2)
          if (!inside((x + 0.5f + dx) / d.w, (y + 0.5f + dy) / d.h)) ++outside;
    }
  EXPECT_EQ(outside, 0) << "painted texels the faces cut off";
  ASSERT_GT(steepest, 0.0f);
  const float span = (right - left) * d.w;  // texels across the spread wings
  EXPECT_GT(1 / steepest / span * 30, 0.5f) << "pixels a 30-pixel bat's edge takes";
}

TEST(ArtgenPictures, GliderFramesDifferInPoseButCarryTheSameLight) {
  // The program swings between the two frames once a second: they must
  // differ, yet not pulse brighter and dimmer as a whole.
  Decoded a = Decode(ReadFile(kBuild / "assets" / "Scene01/monster02_1.dds"));
  Decoded b = Decode(ReadFile(kBuild / "assets" / "Scene01/monster02_2.dds"));
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.w * a.h, b.w * b.h);
  double lightA = 0, lightB = 0, changed = 0, lit = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      float pa = a.Bright(x, y), pb = b.Bright(x, y);
      lightA += pa, lightB += pb;
      if (std::max(pa, pb) > 0.1f) ++lit;
      if (std::fabs(pa - pb) > 0.1f) ++changed;
    }
  EXPECT_GT(lightA, 0.03 * a.w * a.h) << "a glowing creature, not a faint smudge";
  EXPECT_NEAR(lightA / lightB, 1.0, 0.15);
  EXPECT_GT(changed / lit, 0.1) << "the pose changes between the frames";
}

TEST(ArtgenPictures, SheetPhantomsAreSeeThroughAroundSolidEyeHoles) {
  for (const char* name : {"Scene03/phantom01.dds", "Scene03/phantom02.dds"}) {
    SCOPED_TRACE(name);
    Decoded d = Decode(ReadFile(kBuild / "assets" / name));
    ASSERT_TRUE(d.ok);
    double shown = 0, thin = 0;
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        float a = d.Alpha(x, y);
        if (a < 0.05f) continue;
        ++shown;
        if (a < 0.85f) ++thin;
      }
    EXPECT_GT(shown, 0.15 * d.w * d.h) << "a figure filling much of its rectangle";
    EXPECT_GT(thin / shown, 0.6) << "most of the sheet lets the scene through";
  }
}

TEST(ArtgenPictures, KitchenWitchHeadIsSolidAtHerPivotAndClearAtTheSpriteEdges) {
  // She sways about her neck (564, 448) in a sprite over 470..598 x 341..469:
  // solid there, so head and painted robe stay joined, and nothing cut off
  // by the sprite's edges.
  Decoded d = Decode(ReadFile(kBuild / "assets" / "Scene02/witch_head.dds"));
  ASSERT_TRUE(d.ok);
  auto px = [&](float layoutX, float layoutY, int* x, int* y) {
    *x = static_cast<int>((layoutX - 470) / 128 * d.w);
    *y = static_cast<int>((layoutY - 341) / 128 * d.h);
  };
  int x, y;
  px(564, 448, &x, &y);
  EXPECT_GT(d.Alpha(x, y), 0.9f);
  px(556, 425, &x, &y);  // her cheek, under the brim
  EXPECT_GT(d.Alpha(x, y), 0.9f);
  float edge = 0;
  for (int k = 0; k < d.w; ++k)
    edge = std::max({edge, d.Alpha(k, 0), d.Alpha(k, d.h - 1), d.Alpha(0, k), d.Alpha(d.w - 1, k)});
  EXPECT_LT(edge, 0.05f);
}

// A layer the program stands on a background, with the rectangle it sets it
// in; some are painted into the background as well (the old tree), so that
// the layer drawn over it changes nothing until something passes between.
struct Standing {
  const char* sprite;
  const char* background;
  standing::Rect place;
  bool inBackgroundToo;
};
const Standing kStanding[] = {
    {"Scene01/grave.dds", "Scene01/bg.jpg", standing::kGrave, false},
    {"Scene01/oldtree.dds", "Scene01/bg.jpg", standing::kOldTree, true},
    {"Scene03/grave03.dds", "Scene03/bg.jpg", standing::kGraveRow, false},
    {"Scene03/crypt.dds", "Scene03/bg.jpg", standing::kCrypt, false},
    {"Scene03/grave01.dds", "Scene03/bg.jpg", standing::kChestTomb, false},
    {"Scene03/grave02.dds", "Scene03/bg.jpg", standing::kCornerGraves, false},
};

// A standing layer over its background, both decoded as the program reads
// them, looked at in layout units.
struct OnStage {
  Decoded sprite, background;
  standing::Rect r;
  static float Value(const ILubyte* p) { return (p[0] + p[1] + p[2]) / 765.0f; }
  const ILubyte* SpriteAt(float x, float y) const {
    int i = std::clamp(static_cast<int>((x - r.left) / (r.right - r.left) * sprite.w), 0, sprite.w - 1);
    int j = std::clamp(static_cast<int>((y - r.top) / (r.bottom - r.top) * sprite.h), 0, sprite.h - 1);
    return &sprite.bgra[(static_cast<size_t>(j) * sprite.w + i) * 4];
  }
  float Alpha(float x, float y) const { return SpriteAt(x, y)[3] / 255.0f; }
  float Ground(float x, float y) const {
    int i = std::clamp(static_cast<int>(x / 1024 * background.w), 0, background.w - 1);
    int j = std::clamp(static_cast<int>(y / 768 * background.h), 0, background.h - 1);
    return Value(&background.bgra[(static_cast<size_t>(j) * background.w + i) * 4]);
  }
  // What the display shows: the layer blended over the background.
  float Shown(float x, float y) const { return Alpha(x, y) * Value(SpriteAt(x, y)) + (1 - Alpha(x, y)) * Ground(x, y); }
};

OnStage Load(const Standing& s) {
  return {Decode(ReadFile(kBuild / "assets" / s.sprite)), Decode(ReadFile(kBuild / "assets" / s.background)), s.place};
}

TEST(ArtgenStanding, NoLayerIsCutByTheEdgeOfItsRectangle) {
  // Where a rectangle's edge lies inside the display, the layer must have
  // faded out there, or show what the background paints there anyway: else a
  // straight cut runs through the scene.
  for (const Standing& s : kStanding) {
    SCOPED_TRACE(s.sprite);
    OnStage o = Load(s);
    ASSERT_TRUE(o.sprite.ok && o.background.ok);
    const standing::Rect& r = s.place;
    const float inX = 0.5f * (r.right - r.left) / o.sprite.w, inY = 0.5f * (r.bottom - r.top) / o.sprite.h;
    // The worst sample along an edge, each averaged over a unit along it (a
    // twig drawn a texel apart in the two pictures is the same twig).
    auto worstAlong = [&](float x0, float y0, float x1, float y1) {
      const float length = std::hypot(x1 - x0, y1 - y0), dx = (x1 - x0) / length, dy = (y1 - y0) / length;
      float worst = 0;
      for (float t = 0.5f; t < length - 0.5f; t += 0.5f) {
        float step = 0;
        for (float a : {-0.5f, 0.0f, 0.5f}) {
          float x = x0 + dx * (t + a), y = y0 + dy * (t + a);
          step += (s.inBackgroundToo ? o.Shown(x, y) - o.Ground(x, y) : o.Alpha(x, y)) / 3;
        }
        worst = std::max(worst, std::fabs(step));
      }
      return worst;
    };
    const float allowed = s.inBackgroundToo ? 0.15f : 0.05f;
    if (r.top > 0) {
      EXPECT_LT(worstAlong(r.left, r.top + inY, r.right, r.top + inY), allowed) << "top edge";
    }
    if (r.bottom < 768) {
      EXPECT_LT(worstAlong(r.left, r.bottom - inY, r.right, r.bottom - inY), allowed) << "bottom edge";
    }
    if (r.left > 0) {
      EXPECT_LT(worstAlong(r.left + inX, r.top, r.left + inX, r.bottom), allowed) << "left edge";
    }
    if (r.right < 1024) {
      EXPECT_LT(worstAlong(r.right - inX, r.top, r.right - inX, r.bottom), allowed) << "right edge";
    }
  }
}

TEST(ArtgenStanding, WhatStandsOnTheFieldIsSeatedInAShadow) {
  // Right under the foot of a grave or the crypt out on the field the ground
  // is darker than a little way in front of it; without that contact it
  // floats. (The tree's twigs end in the air; the layers down to the
  // display's foot have no field in front of them.)
  for (const Standing& s : kStanding) {
    if (s.inBackgroundToo || s.place.bottom >= 768) continue;
    SCOPED_TRACE(s.sprite);
    OnStage o = Load(s);
    ASSERT_TRUE(o.sprite.ok && o.background.ok);
    const standing::Rect& r = s.place;
    double contact = 0, ground = 0;
    int feet = 0;
    for (float x = r.left + 0.5f; x < r.right; x += 1) {
      float foot = -1;
      for (float y = r.bottom - 0.25f; y > r.top && foot < 0; y -= 0.5f)
        if (o.Alpha(x, y) >= 0.9f) foot = y;
      if (foot < 0) continue;
      for (float d : {1.0f, 2.0f, 3.0f, 4.0f}) contact += o.Shown(x, foot + d) / 4;
      for (float d : {12.0f, 16.0f, 20.0f}) ground += o.Ground(x, foot + d) / 3;
      ++feet;
    }
    ASSERT_GT(feet, 0) << "nothing stands in the layer";
    EXPECT_LT(contact / feet, 0.9 * ground / feet) << feet << " columns of feet";
  }
}

TEST(ArtgenWide, AWidePictureShowsItsClassicOneWhereTheStageLies) {
  // On a wide screen the stage's sprites stand on the wide picture where
  // they stood on the classic one: the two must agree there.
  const struct {
    const char *wide, *classic;
    standing::Rect wideCovers, classicCovers;
  } kPairs[] = {
      {"Scene01/bg_wide.jpg", "Scene01/bg.jpg", wide::kBackground, {0, 0, 1024, 768}},
      {"Scene01/clouds_bg_wide.dds", "Scene01/clouds_bg.dds", wide::kCloudMask, {0, 0, 1024, 512}},
      {"Scene01/oldtree_wide.dds", "Scene01/oldtree.dds", wide::kOldTree, standing::kOldTree},
      {"Scene02/bg_wide.jpg", "Scene02/bg.jpg", wide::kBackground, {0, 0, 1024, 768}},
      {"Scene02/clouds_bg_wide.dds", "Scene02/clouds_bg.dds", wide::kCloudMask, {0, 0, 1024, 512}},
      {"Scene03/bg_wide.jpg", "Scene03/bg.jpg", wide::kBackground, {0, 0, 1024, 768}},
      {"Scene03/clouds_bg_wide.dds", "Scene03/clouds_bg.dds", wide::kCloudMask, {0, 0, 1024, 512}},
      {"Scene03/crypt_wide.dds", "Scene03/crypt.dds", wide::kCrypt, standing::kCrypt},
      {"Scene03/grave01_wide.dds", "Scene03/grave01.dds", wide::kChestTomb, standing::kChestTomb},
      {"Scene03/grave02_wide.dds", "Scene03/grave02.dds", wide::kCornerGraves, standing::kCornerGraves},
  };
  for (const auto& p : kPairs) {
    SCOPED_TRACE(p.wide);
    Decoded w = Decode(ReadFile(kBuild / "assets" / p.wide)), c = Decode(ReadFile(kBuild / "assets" / p.classic));
    ASSERT_TRUE(w.ok && c.ok);
    auto at = [](const Decoded& d, const standing::Rect& r, float x, float y) {
      int i = std::clamp(static_cast<int>((x - r.left) / (r.right - r.left) * d.w), 0, d.w - 1);
      int j = std::clamp(static_cast<int>((y - r.top) / (r.bottom - r.top) * d.h), 0, d.h - 1);
      const ILubyte* q = &d.bgra[(static_cast<size_t>(j) * d.w + i) * 4];
      return std::array<float, 2>{(q[0] + q[1] + q[2]) / 765.0f, q[3] / 255.0f};
    };
    const standing::Rect& r = p.classicCovers;
    double diff = 0;
    int n = 0;
    for (float y = r.top + 2; y < r.bottom - 2; y += 3)
      for (float x = r.left + 2; x < r.right - 2; x += 3) {
        auto a = at(w, p.wideCovers, x, y), b = at(c, r, x, y);
        // Colour counts as far as it shows: where a mask is clear its colour is anything.
        diff += std::fabs(a[0] * a[1] - b[0] * b[1]) + std::fabs(a[1] - b[1]);
        ++n;
      }
    // Shrunk to different sizes, fine twigs differ a little; a picture cut a few units off differs far more.
    EXPECT_LT(diff / n, 0.05);
  }
}

TEST(ArtgenPack, TheArchiveHoldsEveryMadeFileByteForByte) {
  artgen::Bytes image = ReadFile(kBuild / "resource.dat");
  ASSERT_FALSE(image.empty()) << "the build leaves resource.dat";
  CResourceFile archive;
  ASSERT_TRUE(archive.OpenMemory(image.data(), static_cast<DWORD>(image.size())));
  for (const auto& a : artgen::AllAssets()) {
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(archive.FindEntry(a.name.c_str(), &data, &size)) << a.name;
    artgen::Bytes file = ReadFile(kBuild / "assets" / a.name);
    ASSERT_EQ(size, file.size()) << a.name;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), data)) << a.name;
  }
  archive.Close();
}

TEST(ArtgenPack, MakingAnAssetAgainGivesTheSameBytesAsTheBuildsRun) {
  // The build made these in another process on other threads; the slow
  // paintings are left out only to keep the test quick.
  int checked = 0;
  for (const auto& a : artgen::AllAssets()) {
    const std::string& n = a.name;
    if (n.find(".ogg") != std::string::npos || a.cost == artgen::Cost::Slow) continue;
    EXPECT_EQ(a.make(), ReadFile(kBuild / "assets" / n)) << n;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

}  // namespace
