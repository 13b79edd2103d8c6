// Span shading: for a run of pixels of one row, the depth test, the
// interpolated colour and texture coordinates, the texture stages, the
// frame-buffer blend and the writes. What every span of a draw does is
// planned once per draw (PlanSpans); triangle setup hands each triangle's
// interpolation planes (SpanSetup) and rows to a SpanWriter.
//
// The paths, each decided once per draw (SpanPlan) and once per triangle
// (PathOf); each gives the pixels of the plain path to the bit, as its test
// checks at every kernel level and without SIMD kernels:
//
//   path     | taken when                                  | test (FastPaths.*)
//   ---------+---------------------------------------------+-----------------------------
//   Textured | plan.texturedSpan (Texture program alone,   | TexturedTrianglesMatch...,
//            | a kernel blend, X8R8G8B8, no depth test,    | PerspectiveTexturedSpans...
//            | TexturedSpanFits); perspective, bilinear    |
//   Affine   | plan.affineSpan (Texture, Faded, Masked,    | AffineQuadSpansMatch...,
//            | MaskedByColour, a kernel blend, no depth or | AffineRowsMatch...
//            | Z16 LESSEQUAL); not perspective, Faded only |
//            | with one colour, each texture on one row    |
//            | along a screen row. A piece the kernel does |
//            | not take (coordinates far out, a texture    |
//            | stepping too far) is shaded as Chunks       |
//   Chunks   | the rest: chunk by chunk, each step by the  | RandomDrawsMatch...,
//            | kernels (sampling, combining, blend, Z16    | SamplingMatch..., BlendsMatch...
//            | LESSEQUAL depth)                            |
//   Plain    | the fast paths off (PlainSpans.cpp): chunk  | the reference
//            | by chunk, pixel by pixel, generic kernels   |
#pragma once

#include <cstdint>

#include "platform/raster/Kernels.h"
#include "platform/raster/RasterTypes.h"
#include "platform/raster/StageCombiner.h"
#include "platform/raster/VertexProcessing.h"

namespace dm::raster {

// What every span of a draw does, decided once per draw (see PlanSpans).
struct SpanPlan {
  bool depthTest = false;
  bool depthWrite = false;
  bool colorWrite = true;
  bool sampleStage[kMaxStages] = {false, false};
  Combiner kind = Combiner::Generic;
  // `kind` stands for the first stage only; the second then multiplies the
  // alpha by its texture's.
  bool maskAlphaBySecond = false;
  // Whether the frame-buffer blend is one of the kernels' (`blend`).
  bool kernelBlend = false;
  SpanBlend blend = SpanBlend::Replace;
  // Perspective spans with a bilinear texture go through one eight-pixel
  // kernel from start to blend (Kernels::shadeTexturedTriangles), on X8R8G8B8
  // targets.
  bool texturedSpan = false;
  // Affine spans of the Texture, Faded, Masked and MaskedByColour programs
  // (the first two also under a masking second stage) go through
  // Kernels::shadeAffineRuns a row at a time, where their triangle suits;
  // a 16-bit target's row is widened for it and narrowed again.
  bool affineSpan = false;
};

// Everything a draw needs that does not change from triangle to triangle.
struct DrawJob {
  const PipelineState* state = nullptr;
  StageProgram program;
  ColorTarget color;
  DepthTarget depth;
  Rect scissor;  // viewport ∩ target, in pixels
  // When false, all pixels go through the straightforward per-pixel path
  // (used to check the fast paths against it).
  bool fastPaths = true;
  const Kernels* kernels = nullptr;  // the renderer's level (generic while fastPaths is off)
  SpanPlan plan;                     // from PlanSpans, once the fields above are set
};

SpanPlan PlanSpans(const DrawJob& job);

// A linear function of the pixel position: value(x, y) = at0 + dx·x + dy·y,
// evaluated in double at the start of each span.
struct Plane {
  double at0 = 0;
  double dx = 0;
  double dy = 0;
  double At(double x, double y) const { return at0 + dx * x + dy * y; }
};

// Per-triangle interpolation setup handed to the span shader. What a bat's
// triangle reads (all but the colours and z) comes first, in few cache lines.
struct SpanSetup {
  const DrawJob* job = nullptr;
  bool perspective = false;
  bool constantColor = false;
  Filter filter[kMaxStages] = {Filter::Point, Filter::Point};
  std::uint32_t color = 0xFFFFFFFFu;  // the colour when constant
  Plane rhw;
  Plane attr[kAttrCount];  // multiplied by rhw when `perspective`
  Plane z;
};

enum class SpanPath : std::uint8_t { Textured, Affine, Chunks, Plain };
SpanPath PathOf(const SpanSetup& setup);
// The plain path's pixels [x0, x1) of row y (PlainSpans.cpp).
void ShadePlainSpan(const SpanSetup& setup, int y, int x0, int x1);

// Writes a band's triangles, in order. Triangles on the Textured path are
// queued so that the kernel takes many at once and their short rows share
// its blocks; they are shaded when the queue is full, when a triangle of
// another draw comes, before any other pixels are written through the writer
// and at its end. Every write of a band goes through it, so nothing lands
// under a triangle still queued.
class SpanWriter {
 public:
  SpanWriter() = default;
  ~SpanWriter() { Flush(); }
  SpanWriter(const SpanWriter&) = delete;
  SpanWriter& operator=(const SpanWriter&) = delete;

  // Whether triangles with this setup are queued.
  static bool Queues(const SpanSetup& setup) { return PathOf(setup) == SpanPath::Textured; }
  // Room for kSmallTriangleHeight rows of a triangle it queues.
  SpanRow* QueueRows(const SpanSetup& setup);
  // Queues the triangle whose `count` rows were just written at QueueRows.
  void Queue(const SpanSetup& setup, int count);
  // Shades rows of the triangle described by `setup` (the whole run goes to
  // its path at once, so a small triangle's short rows cost little each),
  // after what is queued.
  void Shade(const SpanSetup& setup, const SpanRow* rows, int count);
  // Any other write, after what is queued.
  template <typename Write>
  void WriteApart(const Write& write) {
    Flush();
    write();
  }

 private:
  void Flush();

  static constexpr int kTriangles = 64, kRows = 8 * kSmallTriangleHeight;
  const DrawJob* job_ = nullptr;
  TexturedDraw draw_{};
  int triangleCount_ = 0, rowCount_ = 0;
  TexturedTriangle triangles_[kTriangles];
  SpanRow rows_[kRows];
};

// Depth in the buffer's fixed-point form (z clamped to 0..1, rounded).
inline std::uint32_t QuantizeDepth(float z, DepthFormat format) {
  float d = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;  // NaN reads as 0
  switch (format) {
    case DepthFormat::Z16: return static_cast<std::uint32_t>(d * 65535.0f + 0.5f);
    case DepthFormat::Z24S8: return static_cast<std::uint32_t>(static_cast<double>(d) * 16777215.0 + 0.5);
    case DepthFormat::Z32: return static_cast<std::uint32_t>(static_cast<double>(d) * 4294967295.0 + 0.5);
    case DepthFormat::None: break;
  }
  return 0;
}

}  // namespace dm::raster
