// Span shading: for a run of pixels of one row, the depth test, the
// interpolated colour and texture coordinates, the texture stages, the
// frame-buffer blend and the writes. Work goes in chunks so each step is a
// tight loop over plain arrays.
#include <algorithm>
#include <cstring>

#include "platform/raster/Blending.h"
#include "platform/raster/TextureSampler.h"
#include "platform/raster/TriangleSetup.h"

namespace dm::raster {
namespace {

constexpr int kChunk = 64;

inline bool DepthPasses(CompareFunc f, std::uint32_t z, std::uint32_t stored) {
  switch (f) {
    case CompareFunc::Never:
      return false;
    case CompareFunc::Less:
      return z < stored;
    case CompareFunc::Equal:
      return z == stored;
    case CompareFunc::LessEqual:
      return z <= stored;
    case CompareFunc::Greater:
      return z > stored;
    case CompareFunc::NotEqual:
      return z != stored;
    case CompareFunc::GreaterEqual:
      return z >= stored;
    case CompareFunc::Always:
      return true;
  }
  return true;
}

inline std::uint32_t ReadDepth(const DepthTarget& d, int x, int y) {
  const std::uint8_t* row = d.data + static_cast<std::size_t>(y) * d.pitch;
  switch (d.format) {
    case DepthFormat::Z16:
      return reinterpret_cast<const std::uint16_t*>(row)[x];
    case DepthFormat::Z24S8:
      return reinterpret_cast<const std::uint32_t*>(row)[x] >> 8;
    case DepthFormat::Z32:
      return reinterpret_cast<const std::uint32_t*>(row)[x];
    case DepthFormat::None:
      break;
  }
  return 0;
}

inline void WriteDepth(const DepthTarget& d, int x, int y, std::uint32_t z) {
  std::uint8_t* row = d.data + static_cast<std::size_t>(y) * d.pitch;
  switch (d.format) {
    case DepthFormat::Z16:
      reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(z);
      break;
    case DepthFormat::Z24S8: {
      std::uint32_t& p = reinterpret_cast<std::uint32_t*>(row)[x];
      p = (z << 8) | (p & 0xFF);
      break;
    }
    case DepthFormat::Z32:
      reinterpret_cast<std::uint32_t*>(row)[x] = z;
      break;
    case DepthFormat::None:
      break;
  }
}

inline std::uint32_t ClampChannel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint32_t>(v + 0.5f);
}

// Whether a stage reads its texture at all.
bool StageSamples(const StageProgram& p, int s) {
  auto isTex = [](std::uint8_t arg) { return (arg & kArgSelectMask) == kArgTexture; };
  if (s >= p.activeStages) return false;
  bool color = isTex(p.colorArg1[s]) || (p.colorOp[s] != TexOp::SelectArg1 && isTex(p.colorArg2[s])) ||
               p.colorOp[s] == TexOp::BlendTextureAlpha;
  bool alpha = p.alphaOp[s] != TexOp::Disable &&
               (isTex(p.alphaArg1[s]) || (p.alphaOp[s] != TexOp::SelectArg1 && isTex(p.alphaArg2[s])) ||
                p.alphaOp[s] == TexOp::BlendTextureAlpha);
  return color || alpha;
}

// The common "texture as it is" program: one stage selecting the texture for
// colour and alpha.
bool IsPlainTexture(const StageProgram& p) {
  return p.activeStages == 1 && p.colorOp[0] == TexOp::SelectArg1 && p.colorArg1[0] == kArgTexture &&
         p.alphaOp[0] == TexOp::SelectArg1 && p.alphaArg1[0] == kArgTexture;
}

// Blends and writes one chunk. `mask` null means every pixel passes.
void WriteChunk(const DrawJob& job, int x, int y, int n, const std::uint32_t* src, const std::uint8_t* mask) {
  const PipelineState& st = *job.state;
  std::uint8_t* row = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
  const bool blend = st.alphaBlend;
  if (job.color.format == TargetFormat::X8R8G8B8) {
    std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(row) + x;
    if (!blend) {
      for (int i = 0; i < n; ++i)
        if (!mask || mask[i]) dst[i] = src[i] | 0xFF000000u;
      return;
    }
    if (job.fastPaths && st.srcBlend == BlendFactor::SrcAlpha && st.destBlend == BlendFactor::InvSrcAlpha) {
      for (int i = 0; i < n; ++i) {
        if (mask && !mask[i]) continue;
        std::uint32_t s = src[i], a = s >> 24;
        if (a == 255) {
          dst[i] = s | 0xFF000000u;
        } else if (a != 0) {
          dst[i] = BlendPixel(BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, s, dst[i] | 0xFF000000u) | 0xFF000000u;
        }
      }
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (mask && !mask[i]) continue;
      dst[i] = BlendPixel(st.srcBlend, st.destBlend, src[i], dst[i] | 0xFF000000u) | 0xFF000000u;
    }
    return;
  }
  std::uint16_t* dst = reinterpret_cast<std::uint16_t*>(row) + x;
  for (int i = 0; i < n; ++i) {
    if (mask && !mask[i]) continue;
    std::uint32_t out = blend ? BlendPixel(st.srcBlend, st.destBlend, src[i], ExpandR5G6B5(dst[i])) : src[i];
    dst[i] = NarrowToR5G6B5(out);
  }
}

}  // namespace

void ShadeSpan(const SpanSetup& s, int y, int x0, int x1) {
  const DrawJob& job = *s.job;
  const PipelineState& st = *job.state;
  const StageProgram& prog = job.program;
  const bool depthTest = st.zEnable && job.depth.format != DepthFormat::None && job.depth.data;
  const bool depthWrite = depthTest && st.zWrite;
  // Blending with ZERO and ONE leaves the colour as it is: only depth changes.
  const bool colorWrite =
      !(st.alphaBlend && st.srcBlend == BlendFactor::Zero && st.destBlend == BlendFactor::One && job.fastPaths);
  bool sampleStage[kMaxStages];
  for (int k = 0; k < kMaxStages; ++k) sampleStage[k] = colorWrite && StageSamples(prog, k) && st.stages[k].texture;
  const bool plainTexture = job.fastPaths && IsPlainTexture(prog) && sampleStage[0];

  std::uint32_t zq[kChunk];
  std::uint8_t mask[kChunk];
  float q[kChunk];
  float u[kChunk], v[kChunk];
  std::uint32_t tex[kMaxStages][kChunk];
  std::uint32_t diffuse[kChunk];
  std::uint32_t src[kChunk];
  const double fy = y;

  for (int cx = x0; cx < x1; cx += kChunk) {
    const int n = std::min(kChunk, x1 - cx);
    const double fx = cx;
    const std::uint8_t* maskPtr = nullptr;

    if (depthTest) {
      float z0 = static_cast<float>(s.z.At(fx, fy)), dz = static_cast<float>(s.z.dx);
      int passed = 0;
      for (int i = 0; i < n; ++i) {
        zq[i] = QuantizeDepth(z0 + dz * static_cast<float>(i), job.depth.format);
        bool ok = DepthPasses(st.zFunc, zq[i], ReadDepth(job.depth, cx + i, y));
        mask[i] = ok;
        passed += ok;
      }
      if (passed == 0) continue;
      maskPtr = passed == n ? nullptr : mask;
      if (depthWrite)
        for (int i = 0; i < n; ++i)
          if (mask[i]) WriteDepth(job.depth, cx + i, y, zq[i]);
    }
    if (!colorWrite) continue;

    if (s.perspective) {
      float r0 = static_cast<float>(s.rhw.At(fx, fy)), dr = static_cast<float>(s.rhw.dx);
      for (int i = 0; i < n; ++i) {
        float w = r0 + dr * static_cast<float>(i);
        q[i] = w != 0.0f ? 1.0f / w : 0.0f;
      }
    }

    for (int k = 0; k < kMaxStages; ++k) {
      if (!sampleStage[k]) continue;
      const Stage& stage = st.stages[k];
      int set = std::clamp(stage.texCoordIndex, 0, kMaxTexCoords - 1);
      const Plane& pu = s.attr[4 + 2 * set];
      const Plane& pv = s.attr[5 + 2 * set];
      float u0 = static_cast<float>(pu.At(fx, fy)), du = static_cast<float>(pu.dx);
      float v0 = static_cast<float>(pv.At(fx, fy)), dv = static_cast<float>(pv.dx);
      if (s.perspective) {
        for (int i = 0; i < n; ++i) {
          u[i] = (u0 + du * static_cast<float>(i)) * q[i];
          v[i] = (v0 + dv * static_cast<float>(i)) * q[i];
        }
      } else {
        for (int i = 0; i < n; ++i) {
          u[i] = u0 + du * static_cast<float>(i);
          v[i] = v0 + dv * static_cast<float>(i);
        }
      }
      SampleSpan(*stage.texture, stage.addressU, stage.addressV, s.filter[k], u, v, n, tex[k]);
    }

    const std::uint32_t* out = src;
    if (plainTexture) {
      out = tex[0];
    } else {
      if (s.constantColor) {
        for (int i = 0; i < n; ++i) diffuse[i] = s.color;
      } else {
        float c0[4], dc[4];
        for (int k = 0; k < 4; ++k) {
          c0[k] = static_cast<float>(s.attr[k].At(fx, fy));
          dc[k] = static_cast<float>(s.attr[k].dx);
        }
        for (int i = 0; i < n; ++i) {
          float fi = static_cast<float>(i), w = s.perspective ? q[i] : 1.0f;
          diffuse[i] = Pack(ClampChannel((c0[3] + dc[3] * fi) * w), ClampChannel((c0[0] + dc[0] * fi) * w),
                            ClampChannel((c0[1] + dc[1] * fi) * w), ClampChannel((c0[2] + dc[2] * fi) * w));
        }
      }
      std::uint32_t t[kMaxStages];
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kMaxStages; ++k) t[k] = sampleStage[k] ? tex[k][i] : 0xFFFFFFFFu;
        src[i] = CombineStages(prog, diffuse[i], t);
      }
    }
    WriteChunk(job, cx, y, n, out, maskPtr);
  }
}

}  // namespace dm::raster
