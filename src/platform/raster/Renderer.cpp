#include "platform/raster/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/raster/Blending.h"
#include "platform/raster/StageCombiner.h"
#include "platform/raster/TriangleSetup.h"

namespace dm::raster {
namespace {

// Beyond this many pixels from the origin, positions are clipped in screen
// space before snapping so the fixed-point edge arithmetic cannot overflow.
constexpr float kGuardBand = 16384.0f;
// Each thread beyond the first must have at least this many pixels to
// draw: below that, waking it costs more than it saves.
constexpr std::size_t kPixelsPerThread = 24 * 1024;
// A band of a batch holds about this many bytes of colour rows, so its
// colour and depth stay in a core's cache while every draw passes over it,
// yet large triangles are not set up again for too many bands.
constexpr int kBandBytes = 192 * 1024;
constexpr int kMinBandRows = 4, kMaxBandRows = 128;

bool InsideGuardBand(const ScreenVertex& v) {
  return std::fabs(v.x) <= kGuardBand && std::fabs(v.y) <= kGuardBand && v.x == v.x && v.y == v.y;
}

}  // namespace

Renderer::Renderer(int threads) { SetThreads(threads); }

Renderer::~Renderer() = default;

void Renderer::SetThreads(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  if (!pool_ || pool_->Threads() != threads) pool_ = std::make_unique<WorkerPool>(threads);
}

int Renderer::ThreadsFor(std::size_t pixels) const {
  return static_cast<int>(std::min<std::size_t>(pool_->Threads(), 1 + pixels / kPixelsPerThread));
}

namespace {

bool Holds(const std::vector<const void*>& set, const void* p) {
  return p && std::find(set.begin(), set.end(), p) != set.end();
}
void Note(std::vector<const void*>* set, const void* p) {
  if (p && !Holds(*set, p)) set->push_back(p);
}

}  // namespace

void Renderer::ForRows(int top, int bottom, std::size_t pixels, const std::function<void(int, int)>& fn) {
  if (!batch_.spans.empty()) Flush();
  if (bottom <= top) return;
  const int parts = std::min(ThreadsFor(pixels), bottom - top);
  if (parts == 1) {
    fn(top, bottom);
    return;
  }
  const int rows = bottom - top;
  pool_->Run(parts, [&](int part) { fn(top + rows * part / parts, top + rows * (part + 1) / parts); });
}

void Renderer::SetupTriangles(std::size_t begin, std::size_t end) {
  for (std::size_t t = begin; t < end; ++t) {
    const ScreenVertex* v = &batch_.triangles[3 * t];
    TriangleScan& scan = scans_[t];
    if (SetupTriangle(v[0], v[1], v[2], batch_.draws[batch_.triangleDraw[t]].job, &scan)) {
      batch_.triangleRows[t] = RowSpan{scan.top, scan.bottom + 1};
    } else {
      batch_.triangleRows[t] = RowSpan{};  // meets no band
    }
  }
}

void Renderer::DeferRows(int top, int bottom, int rowBytes, const void* reads, const void* writes,
                         std::function<void(int, int)> fn) {
  if (bottom <= top) return;
  if (Holds(batch_.writes, reads) || Holds(batch_.reads, writes)) Flush();
  batch_.spans.push_back(DrawSpan{RowSpan{top, bottom}, 0, 0, batch_.passes.size()});
  batch_.passes.push_back(std::move(fn));
  Note(&batch_.reads, reads);
  Note(&batch_.writes, writes);
  batch_.rowBytes = std::max(batch_.rowBytes, rowBytes);
  batch_.pixels += static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(std::max(rowBytes / 4, 1));
}

void Renderer::RenderBand(int top, int bottom) const {
  SpanWriter writer;
  for (const DrawSpan& span : batch_.spans) {
    if (span.rows.bottom <= top || span.rows.top >= bottom) continue;
    if (span.pass != kNoPass) {
      writer.WriteApart(
          [&] { batch_.passes[span.pass](std::max(top, span.rows.top), std::min(bottom, span.rows.bottom)); });
      continue;
    }
    for (std::size_t t = span.first; t < span.first + span.count; ++t) {
      const RowSpan& rows = batch_.triangleRows[t];
      if (rows.bottom <= top || rows.top >= bottom) continue;
      ScanTriangle(scans_[t], top, bottom, writer);
    }
  }
}

void Renderer::Flush() {
  if (batch_.spans.empty()) return;
  // The jobs point at their own recorded state; the vector no longer grows.
  for (Recorded& r : batch_.draws) r.job.state = &r.state;
  int top = batch_.spans[0].rows.top, bottom = batch_.spans[0].rows.bottom;
  for (const DrawSpan& span : batch_.spans) {
    top = std::min(top, span.rows.top);
    bottom = std::max(bottom, span.rows.bottom);
  }
  const int pitch = std::max(batch_.rowBytes, 1);
  const int bandRows = bandRows_ > 0 ? bandRows_ : std::clamp(kBandBytes / pitch, kMinBandRows, kMaxBandRows);
  const int bands = (bottom - top + bandRows - 1) / bandRows;
  const int threads = std::min(ThreadsFor(batch_.pixels), bands);

  // Each triangle is set up once, whatever number of bands it crosses.
  const std::size_t triangles = batch_.triangleRows.size();
  scans_.resize(triangles);
  if (threads <= 1) {
    SetupTriangles(0, triangles);
    for (int b = 0; b < bands; ++b) RenderBand(top + b * bandRows, std::min(bottom, top + (b + 1) * bandRows));
  } else {
    if (triangles > 0)
      pool_->Run(threads,
                 [&](int part) { SetupTriangles(triangles * part / threads, triangles * (part + 1) / threads); });
    // Bands go to whichever thread is free, top to bottom.
    std::atomic<int> next{0};
    pool_->Run(threads, [&](int) {
      for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
        RenderBand(top + b * bandRows, std::min(bottom, top + (b + 1) * bandRows));
    });
  }
  batch_.Clear();
}

void Renderer::Batch::Clear() {
  draws.clear();
  spans.clear();
  triangles.clear();
  triangleRows.clear();
  triangleDraw.clear();
  passes.clear();
  writes.clear();
  reads.clear();
  rowBytes = 0;
  pixels = 0;
}

void Renderer::DrawTriangles(const PipelineState& state, const Viewport& viewport, const ColorTarget& color,
                             const DepthTarget& depth, const Vertex* vertices, std::size_t vertexCount,
                             const std::uint32_t* indices, std::size_t triCount, bool screenSpace) {
  DrawJob job;
  job.state = &state;
  job.program = MakeStageProgram(state);
  job.color = color;
  job.depth = depth;
  job.fastPaths = fastPaths_;
  job.kernels = &SpanKernels();
  job.scissor.left = std::max(0, viewport.x);
  job.scissor.top = std::max(0, viewport.y);
  job.scissor.right = std::min(color.width, viewport.x + viewport.width);
  job.scissor.bottom = std::min(color.height, viewport.y + viewport.height);
  if (depth.data && (depth.width < job.scissor.right || depth.height < job.scissor.bottom)) {
    // A depth buffer smaller than the target only covers its own area.
    job.scissor.right = std::min(job.scissor.right, depth.width);
    job.scissor.bottom = std::min(job.scissor.bottom, depth.height);
  }
  if (job.scissor.left >= job.scissor.right || job.scissor.top >= job.scissor.bottom) return;
  // Over memory a pending copy still reads: the pending work first (a draw
  // outside a batch does it in ForRows).
  if (Holds(batch_.reads, color.pixels) || Holds(batch_.reads, depth.data)) Flush();
  job.plan = PlanSpans(job);
  const float gl = static_cast<float>(job.scissor.left) - 1, gt = static_cast<float>(job.scissor.top) - 1;
  const float gr = static_cast<float>(job.scissor.right) + 1, gb = static_cast<float>(job.scissor.bottom) + 1;

  // Geometry first: transform, clip, cull; the surviving triangles are kept
  // so both bands can walk them (a batch's go straight into the batch).
  triangles_.clear();
  std::vector<ScreenVertex>& kept = batching_ ? batch_.triangles : triangles_;
  const std::size_t firstKept = kept.size();
  if (!screenSpace) {
    projected_.resize(vertexCount);
    projectedState_.assign(vertexCount, 0);
  }
  // Whether vertex i lies between the near and far planes (so clipping keeps
  // it as it is), and if so its projection.
  auto unclipped = [&](std::uint32_t i) {
    std::uint8_t& state = projectedState_[i];
    if (state == 0) {
      const Vertex& v = vertices[i];
      state = v.z >= 0 && v.w - v.z >= 0 ? 1 : 2;  // ClipNearFar's own tests
      if (state == 1) projected_[i] = ProjectToScreen(v, viewport);
    }
    return state == 1;
  };
  double minY = 1e30, maxY = -1e30, area = 0;
  for (std::size_t t = 0; t < triCount; ++t) {
    std::uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    ScreenVertex poly[kMaxClipVertices];
    int n = 0;
    if (screenSpace) {
      poly[0] = FromScreenSpace(vertices[i0]);
      poly[1] = FromScreenSpace(vertices[i1]);
      poly[2] = FromScreenSpace(vertices[i2]);
      n = 3;
    } else if (unclipped(i0) && unclipped(i1) && unclipped(i2)) {
      poly[0] = projected_[i0];
      poly[1] = projected_[i1];
      poly[2] = projected_[i2];
      n = 3;
    } else {
      Vertex in[3] = {vertices[i0], vertices[i1], vertices[i2]};
      Vertex clipped[kMaxClipVertices];
      n = ClipNearFar(in, 3, clipped);
      for (int k = 0; k < n; ++k) poly[k] = ProjectToScreen(clipped[k], viewport);
    }
    if (n < 3) continue;
    double signedArea = SignedArea2(poly, n);
    if (signedArea == 0 || signedArea != signedArea || IsCulled(signedArea, state.cull)) continue;
    bool inside = true;
    for (int k = 0; k < n; ++k) inside = inside && InsideGuardBand(poly[k]);
    if (!inside) {
      ScreenVertex cut[kMaxClipVertices];
      n = ClipToRect(poly, n, gl, gt, gr, gb, cut);
      std::copy(cut, cut + n, poly);
      // Infinite input clips to NaN: nothing sensible to draw.
      bool usable = true;
      for (int k = 0; k < n; ++k) usable = usable && InsideGuardBand(poly[k]);
      if (!usable) continue;
    }
    for (int k = 1; k + 1 < n; ++k) {
      kept.push_back(poly[0]);
      kept.push_back(poly[k]);
      kept.push_back(poly[k + 1]);
    }
    for (int k = 0; k < n; ++k) {
      minY = std::min<double>(minY, poly[k].y);
      maxY = std::max<double>(maxY, poly[k].y);
    }
    area += std::fabs(signedArea) * 0.5;
  }
  if (kept.size() == firstKept) return;

  int top = std::max(job.scissor.top, static_cast<int>(std::floor(std::max(minY, -1.0))));
  int bottom = std::min(job.scissor.bottom, static_cast<int>(std::ceil(std::min(maxY, 1e6))) + 1);
  std::size_t pixels = static_cast<std::size_t>(std::min(area, 1e12));
  if (batching_) {
    batch_.draws.push_back(Recorded{state, job});
    const std::size_t count = (kept.size() - firstKept) / 3;
    batch_.spans.push_back(DrawSpan{RowSpan{top, bottom}, batch_.triangleRows.size(), count});
    batch_.triangleDraw.resize(batch_.triangleDraw.size() + count, static_cast<std::uint32_t>(batch_.draws.size() - 1));
    // Each triangle's rows are known once it is set up (SetupTriangles, at
    // the flush, before any band is drawn).
    batch_.triangleRows.resize(batch_.triangleRows.size() + count);
    batch_.pixels += pixels;
    Note(&batch_.writes, color.pixels);
    Note(&batch_.writes, depth.data);
    batch_.rowBytes = std::max(batch_.rowBytes, color.pitch);
    return;
  }
  const std::vector<ScreenVertex>& tris = triangles_;
  std::function<void(int, int)> band = [&](int rowBegin, int rowEnd) {
    SpanWriter writer;
    for (std::size_t k = 0; k + 2 < tris.size(); k += 3)
      RasterizeTriangle(tris[k], tris[k + 1], tris[k + 2], job, rowBegin, rowEnd, writer);
  };
  ForRows(top, bottom, pixels, band);
}

void ClearColor(const ColorTarget& target, Rect r, std::uint32_t argb) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, target.width);
  r.bottom = std::min(r.bottom, target.height);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = target.pixels + static_cast<std::size_t>(y) * target.pitch;
    if (target.format == TargetFormat::X8R8G8B8) {
      std::fill(reinterpret_cast<std::uint32_t*>(row) + r.left, reinterpret_cast<std::uint32_t*>(row) + r.right, argb);
    } else {
      std::fill(reinterpret_cast<std::uint16_t*>(row) + r.left, reinterpret_cast<std::uint16_t*>(row) + r.right,
                NarrowToR5G6B5(argb));
    }
  }
}

void ClearDepth(const DepthTarget& target, Rect r, float z) {
  if (target.format == DepthFormat::None || !target.data) return;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, target.width);
  r.bottom = std::min(r.bottom, target.height);
  std::uint32_t q = QuantizeDepth(z, target.format);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = target.data + static_cast<std::size_t>(y) * target.pitch;
    if (target.format == DepthFormat::Z16) {
      std::fill(reinterpret_cast<std::uint16_t*>(row) + r.left, reinterpret_cast<std::uint16_t*>(row) + r.right,
                static_cast<std::uint16_t>(q));
    } else if (target.format == DepthFormat::Z32) {
      std::fill(reinterpret_cast<std::uint32_t*>(row) + r.left, reinterpret_cast<std::uint32_t*>(row) + r.right, q);
    } else {
      std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row);
      for (int x = r.left; x < r.right; ++x) p[x] = (q << 8) | (p[x] & 0xFF);
    }
  }
}

}  // namespace dm::raster
