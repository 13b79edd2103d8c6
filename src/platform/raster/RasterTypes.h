// Plain types of the software renderer: targets, textures, pipeline state and
// vertices. No platform type appears here; the Direct3D device translates its
// states into these. Enum values follow the numbering of the matching
// Direct3D constants so the translation is a checked cast.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dm::raster {

enum class TargetFormat : std::uint8_t { X8R8G8B8, R5G6B5 };

// A colour target in memory. The renderer never owns the pixels.
struct ColorTarget {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per row
  TargetFormat format = TargetFormat::X8R8G8B8;
};

// Depth storage: 16-bit, 24-bit Z over 8-bit stencil in 32 bits, or 32-bit Z.
// Depth values are fixed point, 0 = near, all ones = far.
enum class DepthFormat : std::uint8_t { None, Z16, Z24S8, Z32 };

struct DepthTarget {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  DepthFormat format = DepthFormat::None;
};

// A texture as the sampler sees it: A8R8G8B8 words, rows packed. The owner
// keeps it alive while draws reference it.
struct Texture {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
};

enum class TexOp : std::uint8_t {
  Disable = 1,
  SelectArg1 = 2,
  SelectArg2 = 3,
  Modulate = 4,
  Modulate2x = 5,
  Modulate4x = 6,
  Add = 7,
  BlendDiffuseAlpha = 12,
  BlendTextureAlpha = 13,
  BlendFactorAlpha = 14,
  BlendCurrentAlpha = 16,
};

// Stage argument selectors (low bits) with the complement and alpha-replicate
// modifiers as bit flags.
enum TexArg : std::uint8_t {
  kArgDiffuse = 0,
  kArgCurrent = 1,
  kArgTexture = 2,
  kArgFactor = 3,
  kArgSelectMask = 0x0F,
  kArgComplement = 0x10,
  kArgAlphaReplicate = 0x20,
};

enum class Address : std::uint8_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
// Whether a side clamps its texel positions (a border takes the edge texels).
inline bool Clamps(Address mode) { return mode == Address::Clamp || mode == Address::Border; }
enum class Filter : std::uint8_t { Point, Linear };

enum class BlendFactor : std::uint8_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
};

enum class CompareFunc : std::uint8_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

enum class CullMode : std::uint8_t { None = 1, Clockwise = 2, CounterClockwise = 3 };

struct Stage {
  TexOp colorOp = TexOp::Disable;
  TexOp alphaOp = TexOp::Disable;
  std::uint8_t colorArg1 = kArgTexture;
  std::uint8_t colorArg2 = kArgCurrent;
  std::uint8_t alphaArg1 = kArgTexture;
  std::uint8_t alphaArg2 = kArgCurrent;
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;
  Filter magFilter = Filter::Point;
  Filter minFilter = Filter::Point;
  int texCoordIndex = 0;
  // Null texture: a TEXTURE argument of this stage reads opaque white, so the
  // draw proceeds as if untextured.
  const Texture* texture = nullptr;
};

constexpr int kMaxStages = 2;

struct PipelineState {
  Stage stages[kMaxStages];
  bool alphaBlend = false;
  BlendFactor srcBlend = BlendFactor::One;
  BlendFactor destBlend = BlendFactor::Zero;
  bool zEnable = false;
  bool zWrite = true;
  CompareFunc zFunc = CompareFunc::LessEqual;
  CullMode cull = CullMode::CounterClockwise;
  std::uint32_t textureFactor = 0xFFFFFFFFu;
  bool perspective = true;  // perspective-correct colour and texture coordinates
  bool flatShade = false;   // colour of the first vertex over the whole triangle
};

constexpr int kMaxTexCoords = 2;

// One vertex entering the pipeline. For clip-space input, (x, y, z, w) are
// homogeneous clip coordinates; for screen-space input, x and y are pixels,
// z the depth (0..1) and w holds rhw. Colour channels are 0..255.
struct Vertex {
  float x = 0, y = 0, z = 0, w = 1;
  float r = 255, g = 255, b = 255, a = 255;
  float u[kMaxTexCoords] = {0, 0};
  float v[kMaxTexCoords] = {0, 0};
};

// The viewport: where clip space lands on the target, and the depth range.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float clipX = -1, clipY = 1, clipWidth = 2, clipHeight = 2;
  float minZ = 0, maxZ = 1;
};

// An integer rectangle, right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace dm::raster
