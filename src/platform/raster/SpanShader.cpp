#include "platform/raster/SpanShader.h"

#include <algorithm>
#include <cstring>

#include "platform/raster/Blending.h"
#include "platform/raster/ChannelMath.h"
#include "platform/raster/TextureSampler.h"

namespace dm::raster {
namespace {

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
int DepthChunk(const DrawJob& job, CompareFunc func, bool write, float z0, float dz, int x, int y, int n,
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
    } else if (job.fastPaths) {
      BlendSpanX8(*job.kernels, st.srcBlend, st.destBlend, src, dst, mask, n);
    } else {
      for (int i = 0; i < n; ++i)
        if (!mask || mask[i])
          dst[i] = BlendPixel(st.srcBlend, st.destBlend, src[i], dst[i] | 0xFF000000u) | 0xFF000000u;
    }
    return;
  }
  std::uint16_t* dst = reinterpret_cast<std::uint16_t*>(row) + x;
  if (blend && job.fastPaths) {
    // Blended as X8R8G8B8 words, the kernels' way, then narrowed again.
    std::uint32_t wide[kChunk];
    for (int i = 0; i < n; ++i) wide[i] = ExpandR5G6B5(dst[i]);
    BlendSpanX8(*job.kernels, st.srcBlend, st.destBlend, src, wide, mask, n);
    for (int i = 0; i < n; ++i) dst[i] = NarrowToR5G6B5(wide[i]);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (mask && !mask[i]) continue;
    std::uint32_t out = blend ? BlendPixel(st.srcBlend, st.destBlend, src[i], ExpandR5G6B5(dst[i])) : src[i];
    dst[i] = NarrowToR5G6B5(out);
  }
}

}  // namespace

SpanPlan PlanSpans(const DrawJob& job) {
  const PipelineState& st = *job.state;
  const StageProgram& prog = job.program;
  SpanPlan p;
  p.depthTest = st.zEnable && job.depth.format != DepthFormat::None && job.depth.data;
  p.depthWrite = p.depthTest && st.zWrite;
  // Blending with ZERO and ONE leaves the colour as it is: only depth changes.
  p.colorWrite =
      !(st.alphaBlend && st.srcBlend == BlendFactor::Zero && st.destBlend == BlendFactor::One && job.fastPaths);
  for (int k = 0; k < kMaxStages; ++k)
    p.sampleStage[k] = p.colorWrite && StageReadsTexture(prog, k) && st.stages[k].texture;
  // The recognised programs assume every texture they read is there; a
  // missing one (white) goes the general way.
  auto texturesThere = [&](Combiner c) {
    return (!CombinerReadsTexture(c, 0) || p.sampleStage[0]) && (!CombinerReadsTexture(c, 1) || p.sampleStage[1]);
  };
  p.kind = job.fastPaths ? Classify(prog) : Combiner::Generic;
  if (!texturesThere(p.kind)) p.kind = Combiner::Generic;
  if (p.kind == Combiner::Generic && job.fastPaths && p.sampleStage[1] && SecondStageMasksAlpha(prog)) {
    // A recognised first stage under the masking second one.
    StageProgram first = prog;
    first.activeStages = 1;
    Combiner k = Classify(first);
    if (k != Combiner::Generic && texturesThere(k)) {
      p.kind = k;
      p.maskAlphaBySecond = true;
    }
  }
  if (p.colorWrite && job.fastPaths) {
    p.kernelBlend = !st.alphaBlend || KernelBlendOf(st.srcBlend, st.destBlend, &p.blend);
    if (!st.alphaBlend) p.blend = SpanBlend::Replace;
  }
  p.texturedSpan = p.kernelBlend && job.color.format == TargetFormat::X8R8G8B8 && p.kind == Combiner::Texture &&
                   !p.maskAlphaBySecond && p.sampleStage[0] && !p.sampleStage[1] && !p.depthTest &&
                   TexturedSpanFits(*st.stages[0].texture, st.stages[0].addressU, st.stages[0].addressV);
  const bool masked = p.kind == Combiner::Masked || p.kind == Combiner::MaskedByColour || p.maskAlphaBySecond;
  const bool fastDepth = !p.depthTest || (job.depth.format == DepthFormat::Z16 && st.zFunc == CompareFunc::LessEqual);
  p.affineSpan = p.kernelBlend && fastDepth && p.sampleStage[0] && p.sampleStage[1] == masked &&
                 (p.kind == Combiner::Texture || p.kind == Combiner::Faded || p.kind == Combiner::Masked ||
                  p.kind == Combiner::MaskedByColour);
  return p;
}

namespace {

// What the textured path's triangles of a draw share.
TexturedDraw TexturedDrawOf(const DrawJob& job) {
  const Stage& stage = job.state->stages[0];
  TexturedDraw draw;
  draw.texels = stage.texture->texels;
  draw.width = stage.texture->width;
  draw.height = stage.texture->height;
  draw.addressU = stage.addressU;
  draw.addressV = stage.addressV;
  draw.pixels = job.color.pixels;
  draw.pitch = job.color.pitch;
  return draw;
}

// A triangle's planes for the textured path, and where its rows are. Written
// in place: a copy of a whole one made field by field stalls on its stores.
void SetTexturedTriangle(const SpanSetup& s, int firstRow, int rowCount, TexturedTriangle* t) {
  const int set = std::clamp(s.job->state->stages[0].texCoordIndex, 0, kMaxTexCoords - 1);
  const Plane* planes[3] = {&s.rhw, &s.attr[4 + 2 * set], &s.attr[5 + 2 * set]};
  for (int k = 0; k < 3; ++k) {
    t->at0[k] = planes[k]->at0;
    t->dx[k] = planes[k]->dx;
    t->dy[k] = planes[k]->dy;
  }
  t->firstRow = firstRow;
  t->rowCount = rowCount;
}

// Perspective rows of the Texture program: all of them to the kernel at once.
void ShadeTexturedRows(const SpanSetup& s, const SpanRow* rows, int count) {
  TexturedTriangle t;
  SetTexturedTriangle(s, 0, count, &t);
  s.job->kernels->shadeTexturedTriangles(TexturedDrawOf(*s.job), s.job->plan.blend, &t, 1, rows);
}

// The general path: chunk by chunk, each stage over the chunk in turn.
void ShadeChunks(const SpanSetup& s, int y, int x0, int x1) {
  const DrawJob& job = *s.job;
  const PipelineState& st = *job.state;
  const StageProgram& prog = job.program;
  const bool depthTest = job.plan.depthTest, depthWrite = job.plan.depthWrite, colorWrite = job.plan.colorWrite;
  const bool* sampleStage = job.plan.sampleStage;
  const Combiner kind = job.plan.kind;
  // Nothing sampled and one colour over the triangle: every pixel combines
  // to the same value, so combine it once.
  const bool constantSource = job.fastPaths && s.constantColor && !sampleStage[0] && !sampleStage[1];
  const bool needDiffuse = CombinerUsesDiffuse(kind) && !constantSource;
  const Kernels& kernels = *job.kernels;

  std::uint8_t mask[kChunk];
  float q[kChunk];
  std::int32_t px[kChunk], py[kChunk];
  std::uint32_t tex[kMaxStages][kChunk];
  std::uint32_t diffuse[kChunk];
  std::uint32_t src[kChunk];
  const double fy = y;
  if (constantSource) {
    std::uint32_t value;
    CombineSpan(*job.kernels, kind, prog, &s.color, nullptr, nullptr, 1, &value);
    std::fill(src, src + std::min(kChunk, x1 - x0), value);
  }

  // The target row is seldom in cache: ask for it now, so it has arrived by
  // the time the chunk is sampled, combined and blended.
  const std::uint8_t* colorRow = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
  const int colorShift = job.color.format == TargetFormat::X8R8G8B8 ? 2 : 1;
  for (int cx = x0; cx < x1; cx += kChunk) {
    const int n = std::min(kChunk, x1 - cx);
    const double fx = cx;
    const std::uint8_t* maskPtr = nullptr;
    if (colorWrite) {
      const std::uint8_t* first = colorRow + (static_cast<std::size_t>(cx) << colorShift);
      const std::uint8_t* last = colorRow + (static_cast<std::size_t>(cx + n - 1) << colorShift);
      for (const std::uint8_t* p = first; p <= last; p += 64) __builtin_prefetch(p, 1);
      __builtin_prefetch(last, 1);
    }

    if (depthTest) {
      float z0 = static_cast<float>(s.z.At(fx, fy)), dz = static_cast<float>(s.z.dx);
      int passed;
      const bool fastDepth = job.fastPaths && st.zFunc == CompareFunc::LessEqual;
      switch (job.depth.format) {
        case DepthFormat::Z16:
          if (fastDepth) {
            auto* row =
                reinterpret_cast<std::uint16_t*>(job.depth.data + static_cast<std::size_t>(y) * job.depth.pitch);
            passed = kernels.depthLessEqual16(z0, dz, row + cx, depthWrite, n, mask);
            break;
          }
          passed = DepthChunk<DepthFormat::Z16>(job, st.zFunc, depthWrite, z0, dz, cx, y, n, mask);
          break;
        case DepthFormat::Z24S8:
          passed = DepthChunk<DepthFormat::Z24S8>(job, st.zFunc, depthWrite, z0, dz, cx, y, n, mask);
          break;
        default: passed = DepthChunk<DepthFormat::Z32>(job, st.zFunc, depthWrite, z0, dz, cx, y, n, mask); break;
      }
      if (passed == 0) continue;
      maskPtr = passed == n ? nullptr : mask;
    }
    if (!colorWrite) continue;

    // The kernels run over whole blocks: lanes past the span's end are worked
    // out like the others (valid positions, never written), so a short span
    // needs no one-at-a-time tail.
    const int lanes = std::min(kChunk, (n + kernels.block - 1) & ~(kernels.block - 1));
    if (s.perspective) {
      float r0 = static_cast<float>(s.rhw.At(fx, fy)), dr = static_cast<float>(s.rhw.dx);
      kernels.reciprocals(r0, dr, lanes, q);
    }

    for (int k = 0; k < kMaxStages; ++k) {
      if (!sampleStage[k]) continue;
      const Stage& stage = st.stages[k];
      int set = std::clamp(stage.texCoordIndex, 0, kMaxTexCoords - 1);
      const Plane& pu = s.attr[4 + 2 * set];
      const Plane& pv = s.attr[5 + 2 * set];
      const Texture& t = *stage.texture;
      SpanRows rows = SpanRows::Varying;
      if (s.perspective) {
        float u0 = static_cast<float>(pu.At(fx, fy)), du = static_cast<float>(pu.dx);
        float v0 = static_cast<float>(pv.At(fx, fy)), dv = static_cast<float>(pv.dx);
        kernels.perspectivePositions(u0, du, q, t.width, stage.addressU, lanes, px);
        kernels.perspectivePositions(v0, dv, q, t.height, stage.addressV, lanes, py);
      } else {
        // Affine: positions step by a constant in fine fixed point.
        std::int64_t u0 = FineTexelPosition(pu.At(fx, fy), t.width), du = FineTexelStep(pu.dx, t.width);
        std::int64_t v0 = FineTexelPosition(pv.At(fx, fy), t.height), dv = FineTexelStep(pv.dx, t.height);
        const bool sameRow = dv == 0;
        rows = sameRow ? SpanRows::Same : SpanRows::Unknown;
        if (job.fastPaths && sameRow && s.filter[k] == Filter::Linear &&
            SampleAffineRow(kernels, t, stage.addressU, stage.addressV, u0, du,
                            NormalizePosition(v0 >> 16, t.height, stage.addressV), lanes, tex[k]))
          continue;  // sampled straight from the span's start and step
        kernels.affinePositions(u0, du, t.width, stage.addressU, lanes, px);
        kernels.affinePositions(v0, dv, t.height, stage.addressV, lanes, py);
      }
      if (job.fastPaths) {
        SamplePositions(kernels, t, stage.addressU, stage.addressV, s.filter[k], px, py, lanes, tex[k], rows);
      } else {
        SamplePositionsPlain(t, stage.addressU, stage.addressV, s.filter[k], px, py, n, tex[k]);
      }
    }

    if (needDiffuse) {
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
    }
    const std::uint32_t* result = src;
    if (constantSource) {
      // src already holds the combined colour.
    } else if (kind == Combiner::Texture) {
      result = tex[0];  // the texture as it is: no copy
    } else {
      CombineSpan(kernels, kind, prog, diffuse, sampleStage[0] ? tex[0] : nullptr, sampleStage[1] ? tex[1] : nullptr, n,
                  src);
    }
    if (job.plan.maskAlphaBySecond) {
      MaskAlpha(kernels, result, tex[1], n, src);
      result = src;
    }
    WriteChunk(job, cx, y, n, result, maskPtr);
  }
}

// The pixels [x0, x1) of row y, at most kAffinePieceChunks chunks of them,
// through shadeAffineRuns; the chunks and their starting values are the
// general path's, so the results are the same to the bit. False, having
// changed nothing, where the spans are not of the kind the kernel handles.
constexpr int kAffinePieceChunks = 8;
bool ShadeAffinePiece(const SpanSetup& s, int y, int x0, int x1) {
  static_assert(4 * kAffinePieceChunks * kChunk + 2 <= kAffineColumns);
  const DrawJob& job = *s.job;
  const PipelineState& st = *job.state;
  const Kernels& kernels = *job.kernels;
  const int layers = job.plan.sampleStage[1] ? 2 : 1;
  const double fy = y;
  // Each texture's row for the piece and its step a pixel. One row for the
  // whole piece, as each chunk would find it: with no change across the row,
  // every chunk evaluates the plane alike.
  const Plane* pu[kMaxStages];
  std::int64_t step[kMaxStages];
  std::int32_t py[kMaxStages];
  bool far = false;
  for (int k = 0; k < layers; ++k) {
    const Stage& stage = st.stages[k];
    const int set = std::clamp(stage.texCoordIndex, 0, kMaxTexCoords - 1);
    const Plane& pv = s.attr[5 + 2 * set];
    if (pv.dx != 0.0) return false;
    pu[k] = &s.attr[4 + 2 * set];
    step[k] = FineTexelStep(pu[k]->dx, stage.texture->width);
    py[k] = NormalizePosition(FineTexelPosition(pv.At(x0, fy), stage.texture->height) >> 16, stage.texture->height,
                              stage.addressV);
    far = far || step[k] > kAffineNearStep || step[k] < -kAffineNearStep;
  }
  // A run a chunk, or two where a texture steps far (shrunk): the positions
  // of the second half then continue from the chunk's start.
  const int runLength = far ? kChunk / 2 : kChunk;
  constexpr int kMaxRuns = 2 * kAffinePieceChunks;
  AffineRun runs[kMaxRuns];
  std::int64_t starts[kMaxStages][kMaxRuns];
  int lanes[kMaxRuns];
  int count = 0;
  // The kernels blend X8R8G8B8 words: a 16-bit row is widened into `wide`
  // first and narrowed again after (the round trip keeps every pixel).
  std::uint8_t* const targetRow = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
  const bool narrow = job.color.format == TargetFormat::R5G6B5;
  std::uint32_t wide[kAffinePieceChunks * kChunk];
  auto* const row16 = reinterpret_cast<std::uint16_t*>(targetRow) + x0;
  std::uint32_t* const colorRow = narrow ? wide : reinterpret_cast<std::uint32_t*>(targetRow) + x0;
  for (int cx = x0; cx < x1; cx += kChunk) {
    std::int64_t chunkStart[kMaxStages];
    for (int k = 0; k < layers; ++k) chunkStart[k] = FineTexelPosition(pu[k]->At(cx, fy), st.stages[k].texture->width);
    const int end = std::min(cx + kChunk, x1);
    for (int rx = cx; rx < end; rx += runLength, ++count) {
      const int n = std::min(runLength, end - rx);
      lanes[count] = std::min(runLength, (n + kernels.block - 1) & ~(kernels.block - 1));
      runs[count] = AffineRun{{0, 0}, n, colorRow + (rx - x0), nullptr};
      for (int k = 0; k < layers; ++k) starts[k][count] = chunkStart[k] + step[k] * (rx - cx);
    }
  }
  AffineSpan span{};
  span.faded = job.plan.kind == Combiner::Faded;
  span.masked = layers == 2;
  span.secondColour = job.plan.kind == Combiner::MaskedByColour;
  span.fade = s.color >> 24;
  span.blend = job.plan.blend;
  std::uint32_t mixed[kMaxStages][kAffineColumns + kRowSlack];
  for (int k = 0; k < layers; ++k) {
    const Stage& stage = st.stages[k];
    if (!MixAffineColumns(kernels, *stage.texture, stage.addressU, stage.addressV, s.filter[k], starts[k], lanes, count,
                          step[k], py[k], kAffineColumns, mixed[k], &span.texture[k]))
      return false;
    for (int r = 0; r < count; ++r) runs[r].start[k] = starts[k][r];
  }
  // The depth test chunk by chunk; runs where nothing passed are dropped.
  std::uint8_t mask[kAffinePieceChunks * kChunk + 8];
  int kept = count;
  if (job.plan.depthTest) {
    auto* depthRow = reinterpret_cast<std::uint16_t*>(job.depth.data + static_cast<std::size_t>(y) * job.depth.pitch);
    kept = 0;
    for (int cx = x0, r = 0; cx < x1; cx += kChunk) {
      const int n = std::min(kChunk, x1 - cx);
      const float z0 = static_cast<float>(s.z.At(cx, fy)), dz = static_cast<float>(s.z.dx);
      const int passed = kernels.depthLessEqual16(z0, dz, depthRow + cx, job.plan.depthWrite, n, mask + (cx - x0));
      for (; r < count && runs[r].dest < colorRow + (cx - x0) + n; ++r) {
        if (passed == 0) continue;
        runs[kept] = runs[r];
        runs[kept++].mask = passed == n ? nullptr : mask + (runs[r].dest - colorRow);
      }
    }
  }
  if (!kept) return true;
  if (narrow) std::transform(row16, row16 + (x1 - x0), wide, ExpandR5G6B5);
  kernels.shadeAffineRuns(span, runs, kept);
  if (narrow) std::transform(wide, wide + (x1 - x0), row16, NarrowToR5G6B5);
  return true;
}

void ShadeAffineRow(const SpanSetup& s, int y, int x0, int x1) {
  constexpr int kPiece = kAffinePieceChunks * kChunk;
  for (int px = x0; px < x1; px += kPiece) {
    const int end = std::min(x1, px + kPiece);
    if (!ShadeAffinePiece(s, y, px, end)) ShadeChunks(s, y, px, end);
  }
}

}  // namespace

SpanPath PathOf(const SpanSetup& s) {
  const SpanPlan& plan = s.job->plan;
  if (plan.texturedSpan && s.perspective && s.filter[0] == Filter::Linear) return SpanPath::Textured;
  if (plan.affineSpan && !s.perspective && (plan.kind != Combiner::Faded || s.constantColor)) return SpanPath::Affine;
  return SpanPath::Chunks;
}

void SpanWriter::Shade(const SpanSetup& s, const SpanRow* rows, int count) {
  Flush();
  switch (PathOf(s)) {
    case SpanPath::Textured: return ShadeTexturedRows(s, rows, count);
    case SpanPath::Affine:
      for (const SpanRow* r = rows; r != rows + count; ++r) ShadeAffineRow(s, r->y, r->x0, r->x1);
      return;
    case SpanPath::Chunks:
      for (const SpanRow* r = rows; r != rows + count; ++r) ShadeChunks(s, r->y, r->x0, r->x1);
      return;
  }
}

SpanRow* SpanWriter::QueueRows(const SpanSetup& setup) {
  if (job_ != setup.job || triangleCount_ == kTriangles || rowCount_ + kSmallTriangleHeight > kRows) {
    Flush();
    if (job_ != setup.job) {
      job_ = setup.job;
      draw_ = TexturedDrawOf(*job_);
    }
  }
  return rows_ + rowCount_;
}

void SpanWriter::Queue(const SpanSetup& setup, int count) {
  if (count == 0) return;
  SetTexturedTriangle(setup, rowCount_, count, &triangles_[triangleCount_++]);
  rowCount_ += count;
}

void SpanWriter::Flush() {
  if (triangleCount_ > 0)
    job_->kernels->shadeTexturedTriangles(draw_, job_->plan.blend, triangles_, triangleCount_, rows_);
  triangleCount_ = rowCount_ = 0;
}

}  // namespace dm::raster
