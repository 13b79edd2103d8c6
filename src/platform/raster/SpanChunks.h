// What the fast and the plain ways of shading a span chunk by chunk share:
// the chunks, the depth test in any format and comparison, the interpolated
// diffuse colour, each stage's texel positions and the unblended writes.
// Both evaluate every plane at a chunk's first pixel the same way, so their
// pixels can agree to the bit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/raster/ChannelMath.h"
#include "platform/raster/SpanShader.h"
#include "platform/raster/TextureSampler.h"

namespace dm::raster {

// Work goes in chunks so each step is a tight loop over plain arrays.
constexpr int kChunk = kSpanChunk;

inline bool DepthPasses(CompareFunc f, std::uint32_t z, std::uint32_t stored) {
  switch (f) {
    case CompareFunc::Never: return false;
    case CompareFunc::Less: return z < stored;
    case CompareFunc::Equal: return z == stored;
    case CompareFunc::LessEqual: return z <= stored;
    case CompareFunc::Greater: return z > stored;
    case CompareFunc::NotEqual: return z != stored;
    case CompareFunc::GreaterEqual: return z >= stored;
    case CompareFunc::Always: return true;
  }
  return true;
}

// Depth test (and write) of one chunk; returns how many pixels passed.
template <DepthFormat F>
inline int DepthChunk(const DrawJob& job, CompareFunc func, bool write, float z0, float dz, int x, int y, int n,
                      std::uint8_t* mask) {
  int passed = 0;
  std::uint8_t* row = job.depth.data + static_cast<std::size_t>(y) * job.depth.pitch;
  for (int i = 0; i < n; ++i) {
    std::uint32_t z = QuantizeDepth(z0 + dz * static_cast<float>(i), F), stored;
    if constexpr (F == DepthFormat::Z16) {
      stored = reinterpret_cast<std::uint16_t*>(row)[x + i];
    } else if constexpr (F == DepthFormat::Z24S8) {
      stored = reinterpret_cast<std::uint32_t*>(row)[x + i] >> 8;
    } else {
      stored = reinterpret_cast<std::uint32_t*>(row)[x + i];
    }
    bool ok = DepthPasses(func, z, stored);
    mask[i] = ok;
    passed += ok;
    if (ok && write) {
      if constexpr (F == DepthFormat::Z16) {
        reinterpret_cast<std::uint16_t*>(row)[x + i] = static_cast<std::uint16_t>(z);
      } else if constexpr (F == DepthFormat::Z24S8) {
        std::uint32_t& p = reinterpret_cast<std::uint32_t*>(row)[x + i];
        p = (z << 8) | (p & 0xFF);
      } else {
        reinterpret_cast<std::uint32_t*>(row)[x + i] = z;
      }
    }
  }
  return passed;
}

// A chunk's working arrays: the depth mask, the reciprocals of rhw, texel
// positions, each stage's texels, the diffuse colour and the combined colour.
struct ChunkScratch {
  std::uint8_t mask[kChunk];
  float q[kChunk];
  std::int32_t px[kChunk], py[kChunk];
  std::uint32_t tex[kMaxStages][kChunk];
  std::uint32_t diffuse[kChunk];
  std::uint32_t src[kChunk];
};

// The general depth test of one chunk in the job's format.
inline int DepthTestChunk(const DrawJob& job, float z0, float dz, int x, int y, int n, std::uint8_t* mask) {
  const CompareFunc func = job.state->zFunc;
  const bool write = job.plan.depthWrite;
  switch (job.depth.format) {
    case DepthFormat::Z16: return DepthChunk<DepthFormat::Z16>(job, func, write, z0, dz, x, y, n, mask);
    case DepthFormat::Z24S8: return DepthChunk<DepthFormat::Z24S8>(job, func, write, z0, dz, x, y, n, mask);
    default: return DepthChunk<DepthFormat::Z32>(job, func, write, z0, dz, x, y, n, mask);
  }
}

// Writes one chunk without blending. `mask` null means every pixel passes.
inline void WriteUnblended(const DrawJob& job, int x, int y, int n, const std::uint32_t* src,
                           const std::uint8_t* mask) {
  std::uint8_t* row = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
  if (job.color.format == TargetFormat::X8R8G8B8) {
    std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(row) + x;
    for (int i = 0; i < n; ++i)
      if (!mask || mask[i]) dst[i] = src[i] | 0xFF000000u;
    return;
  }
  std::uint16_t* dst = reinterpret_cast<std::uint16_t*>(row) + x;
  for (int i = 0; i < n; ++i)
    if (!mask || mask[i]) dst[i] = NarrowToR5G6B5(src[i]);
}

// The diffuse colour of a chunk's n pixels from (fx, fy); q holds the
// reciprocals of rhw when the triangle is perspective.
inline void DiffuseChunk(const SpanSetup& s, double fx, double fy, const float* q, int n, std::uint32_t* out) {
  if (s.constantColor) {
    std::fill(out, out + n, s.color);
    return;
  }
  float c0[4], dc[4];
  for (int k = 0; k < 4; ++k) {
    c0[k] = static_cast<float>(s.attr[k].At(fx, fy));
    dc[k] = static_cast<float>(s.attr[k].dx);
  }
  for (int i = 0; i < n; ++i) {
    float fi = static_cast<float>(i), w = s.perspective ? q[i] : 1.0f;
    out[i] = Pack(ClampChannel((c0[3] + dc[3] * fi) * w), ClampChannel((c0[0] + dc[0] * fi) * w),
                  ClampChannel((c0[1] + dc[1] * fi) * w), ClampChannel((c0[2] + dc[2] * fi) * w));
  }
}

// A stage's texture coordinates over a chunk from (fx, fy): in float for a
// perspective triangle, else in fine fixed point, stepping by a constant.
struct StageRamp {
  const Stage* stage;
  float u0 = 0, du = 0, v0 = 0, dv = 0;
  std::int64_t fineU0 = 0, fineDu = 0, fineV0 = 0, fineDv = 0;

  StageRamp(const SpanSetup& s, int k, double fx, double fy) : stage(&s.job->state->stages[k]) {
    const int set = std::clamp(stage->texCoordIndex, 0, kMaxTexCoords - 1);
    const Plane& pu = s.attr[4 + 2 * set];
    const Plane& pv = s.attr[5 + 2 * set];
    const Texture& t = *stage->texture;
    if (s.perspective) {
      u0 = static_cast<float>(pu.At(fx, fy));
      du = static_cast<float>(pu.dx);
      v0 = static_cast<float>(pv.At(fx, fy));
      dv = static_cast<float>(pv.dx);
    } else {
      fineU0 = FineTexelPosition(pu.At(fx, fy), t.width);
      fineDu = FineTexelStep(pu.dx, t.width);
      fineV0 = FineTexelPosition(pv.At(fx, fy), t.height);
      fineDv = FineTexelStep(pv.dx, t.height);
    }
  }

  // The texel positions of `lanes` pixels (q: the reciprocals of rhw, for
  // a perspective triangle).
  void Positions(const Kernels& kernels, bool perspective, const float* q, int lanes, std::int32_t* px,
                 std::int32_t* py) const {
    const Texture& t = *stage->texture;
    if (perspective) {
      kernels.perspectivePositions(u0, du, q, t.width, stage->addressU, lanes, px);
      kernels.perspectivePositions(v0, dv, q, t.height, stage->addressV, lanes, py);
    } else {
      kernels.affinePositions(fineU0, fineDu, t.width, stage->addressU, lanes, px);
      kernels.affinePositions(fineV0, fineDv, t.height, stage->addressV, lanes, py);
    }
  }
};

}  // namespace dm::raster
