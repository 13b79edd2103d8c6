#include "platform/raster/SpanShader.h"

#include <algorithm>
#include <cstring>

#include "platform/raster/Blending.h"
#include "platform/raster/ChannelMath.h"
#include "platform/raster/SpanChunks.h"
#include "platform/raster/TextureSampler.h"

namespace dm::raster {
namespace {

// Blends and writes one chunk with the kernels. `mask` null means every
// pixel passes.
void WriteChunk(const DrawJob& job, int x, int y, int n, const std::uint32_t* src, const std::uint8_t* mask) {
  const PipelineState& st = *job.state;
  if (!st.alphaBlend) return WriteUnblended(job, x, y, n, src, mask);
  std::uint8_t* row = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
  if (job.color.format == TargetFormat::X8R8G8B8) {
    BlendSpanX8(*job.kernels, st.srcBlend, st.destBlend, src, reinterpret_cast<std::uint32_t*>(row) + x, mask, n);
    return;
  }
  // Blended as X8R8G8B8 words, the kernels' way, then narrowed again.
  std::uint16_t* dst = reinterpret_cast<std::uint16_t*>(row) + x;
  std::uint32_t wide[kChunk];
  for (int i = 0; i < n; ++i) wide[i] = ExpandR5G6B5(dst[i]);
  BlendSpanX8(*job.kernels, st.srcBlend, st.destBlend, src, wide, mask, n);
  for (int i = 0; i < n; ++i) dst[i] = NarrowToR5G6B5(wide[i]);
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

// The Chunks path: chunk by chunk, each stage over the chunk in turn, every
// step by the kernels.
void ShadeChunks(const SpanSetup& s, int y, int x0, int x1) {
  const DrawJob& job = *s.job;
  const PipelineState& st = *job.state;
  const StageProgram& prog = job.program;
  const bool depthTest = job.plan.depthTest, colorWrite = job.plan.colorWrite;
  const bool* sampleStage = job.plan.sampleStage;
  const Combiner kind = job.plan.kind;
  // Nothing sampled and one colour over the triangle: every pixel combines
  // to the same value, so combine it once.
  const bool constantSource = s.constantColor && !sampleStage[0] && !sampleStage[1];
  const bool needDiffuse = CombinerUsesDiffuse(kind) && !constantSource;
  const bool kernelDepth = job.depth.format == DepthFormat::Z16 && st.zFunc == CompareFunc::LessEqual;
  const Kernels& kernels = *job.kernels;

  ChunkScratch c;
  const double fy = y;
  if (constantSource) {
    std::uint32_t value;
    CombineSpan(kernels, kind, prog, &s.color, nullptr, nullptr, 1, &value);
    std::fill(c.src, c.src + std::min(kChunk, x1 - x0), value);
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
      const float z0 = static_cast<float>(s.z.At(fx, fy)), dz = static_cast<float>(s.z.dx);
      int passed;
      if (kernelDepth) {
        auto* row = reinterpret_cast<std::uint16_t*>(job.depth.data + static_cast<std::size_t>(y) * job.depth.pitch);
        passed = kernels.depthLessEqual16(z0, dz, row + cx, job.plan.depthWrite, n, c.mask);
      } else {
        passed = DepthTestChunk(job, z0, dz, cx, y, n, c.mask);
      }
      if (passed == 0) continue;
      maskPtr = passed == n ? nullptr : c.mask;
    }
    if (!colorWrite) continue;

    // The kernels run over whole blocks: lanes past the span's end are worked
    // out like the others (valid positions, never written), so a short span
    // needs no one-at-a-time tail.
    const int lanes = std::min(kChunk, (n + kernels.block - 1) & ~(kernels.block - 1));
    if (s.perspective) {
      float r0 = static_cast<float>(s.rhw.At(fx, fy)), dr = static_cast<float>(s.rhw.dx);
      kernels.reciprocals(r0, dr, lanes, c.q);
    }

    for (int k = 0; k < kMaxStages; ++k) {
      if (!sampleStage[k]) continue;
      const StageRamp ramp(s, k, fx, fy);
      const Stage& stage = *ramp.stage;
      const Texture& t = *stage.texture;
      SpanRows rows = SpanRows::Varying;
      if (!s.perspective) {
        const bool sameRow = ramp.fineDv == 0;
        rows = sameRow ? SpanRows::Same : SpanRows::Unknown;
        if (sameRow && s.filter[k] == Filter::Linear &&
            SampleAffineRow(kernels, t, stage.addressU, stage.addressV, ramp.fineU0, ramp.fineDu,
                            NormalizePosition(ramp.fineV0 >> 16, t.height, stage.addressV), lanes, c.tex[k]))
          continue;  // sampled straight from the span's start and step
      }
      ramp.Positions(kernels, s.perspective, c.q, lanes, c.px, c.py);
      SamplePositions(kernels, t, stage.addressU, stage.addressV, s.filter[k], c.px, c.py, lanes, c.tex[k], rows);
    }

    if (needDiffuse) DiffuseChunk(s, fx, fy, c.q, n, c.diffuse);
    const std::uint32_t* result = c.src;
    if (constantSource) {
      // c.src already holds the combined colour.
    } else if (kind == Combiner::Texture) {
      result = c.tex[0];  // the texture as it is: no copy
    } else {
      CombineSpan(kernels, kind, prog, c.diffuse, sampleStage[0] ? c.tex[0] : nullptr,
                  sampleStage[1] ? c.tex[1] : nullptr, n, c.src);
    }
    if (job.plan.maskAlphaBySecond) {
      MaskAlpha(kernels, result, c.tex[1], n, c.src);
      result = c.src;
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

// Whether each texture the triangle samples keeps to one texture row along a
// screen row, as the Affine path's pieces need.
bool AlongTextureRows(const SpanSetup& s) {
  for (int k = 0; k < kMaxStages; ++k) {
    if (!s.job->plan.sampleStage[k]) continue;
    const int set = std::clamp(s.job->state->stages[k].texCoordIndex, 0, kMaxTexCoords - 1);
    if (s.attr[5 + 2 * set].dx != 0.0) return false;
  }
  return true;
}

}  // namespace

SpanPath PathOf(const SpanSetup& s) {
  const SpanPlan& plan = s.job->plan;
  if (!s.job->fastPaths) return SpanPath::Plain;
  if (plan.texturedSpan && s.perspective && s.filter[0] == Filter::Linear) return SpanPath::Textured;
  if (plan.affineSpan && !s.perspective && (plan.kind != Combiner::Faded || s.constantColor) && AlongTextureRows(s))
    return SpanPath::Affine;
  return SpanPath::Chunks;
}

void SpanWriter::Shade(const SpanSetup& s, const SpanRow* rows, int count) {
  Flush();
  switch (PathOf(s)) {
    case SpanPath::Plain:
      for (const SpanRow* r = rows; r != rows + count; ++r) ShadePlainSpan(s, r->y, r->x0, r->x1);
      return;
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
