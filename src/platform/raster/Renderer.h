// The renderer's public surface: draw an indexed triangle list with a
// pipeline state into a colour and depth target, clear, and stretch-copy.
// Large draws are split into bands of rows rendered on the renderer's
// threads; each band sees every triangle in order, so the result does not
// depend on the split. In a batch, draws are only recorded and are rendered
// together at Flush band by band: each thread takes the next band of rows
// and draws every recorded triangle that touches it, so the band's pixels
// stay in that core's cache from the first draw to the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/raster/RasterTypes.h"
#include "platform/raster/TriangleSetup.h"
#include "platform/raster/VertexProcessing.h"
#include "platform/raster/WorkerPool.h"

namespace dm::raster {

class Renderer {
 public:
  // `threads` in all, the caller's included: 1 renders on the caller's
  // thread only.
  explicit Renderer(int threads = MachineThreads());
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws triCount triangles, indices[3i..3i+2] into `vertices`. Screen-space
  // vertices carry pixels and rhw (pre-transformed input); otherwise
  // vertices are in clip space and are clipped, divided and mapped onto the
  // viewport. Indices must be below vertexCount (checked: bad ones are skipped).
  void DrawTriangles(const PipelineState& state, const Viewport& viewport, const ColorTarget& color,
                     const DepthTarget& depth, const Vertex* vertices, std::size_t vertexCount,
                     const std::uint32_t* indices, std::size_t triCount, bool screenSpace);

  // From BeginBatch on, DrawTriangles records its draw (the geometry is done
  // at once; the vertices may go) and the pixels are written by Flush or
  // EndBatch. Until then the caller must keep the targets and textures of
  // the recorded draws alive and unchanged, and must not read the targets.
  void BeginBatch() { batching_ = true; }
  void Flush();
  void EndBatch() {
    Flush();
    batching_ = false;
  }

  // Off: every pixel takes the straightforward path (for checking the fast
  // ones), and blits take the generic kernels.
  void SetFastPaths(bool on) { fastPaths_ = on; }
  // The level of the span kernels (the best available by default); levels
  // this build or processor lacks give the generic one.
  void SetKernelLevel(KernelLevel level) { kernels_ = &KernelsAt(level); }
  // The kernels work outside draws takes: the level set, or the generic one
  // while the fast paths are off.
  const Kernels& SpanKernels() const { return fastPaths_ ? *kernels_ : KernelsAt(KernelLevel::Generic); }
  void SetThreads(int threads);
  int Threads() const { return pool_->Threads(); }
  // Rows per band of a batch; 0 (the default) sizes bands by the target's row.
  void SetBandRows(int rows) { bandRows_ = rows; }

  // Runs fn(rowBegin, rowEnd) over [top, bottom), split in bands over the
  // threads as far as the work (`pixels`) is large enough to pay for them.
  // Whatever was deferred is done first.
  void ForRows(int top, int bottom, std::size_t pixels, const std::function<void(int, int)>& fn);

  // Records fn(rowBegin, rowEnd) over the rows [top, bottom) of a surface
  // (rows of `rowBytes`) into the batch, open or not: at the next Flush it
  // runs band by band in order with the draws around it, so a clear or a
  // copy under a scene touches each band's rows while they are in cache.
  // It writes the memory at `writes` and may read any row at `reads` (or
  // null): where the pending work writes what it reads or reads what it
  // writes, that work is done first. The same rules as for draws hold until
  // the Flush.
  void DeferRows(int top, int bottom, int rowBytes, const void* reads, const void* writes,
                 std::function<void(int, int)> fn);

 private:
  // A draw recorded in a batch: its state and job. Its rows and triangles
  // are in batchSpans_, kept apart so a band scans them in few cache lines.
  struct Recorded {
    PipelineState state;
    DrawJob job;
  };
  // Rows [top, bottom) that a draw or a triangle may touch; for a draw also
  // its triangles, batch_.triangles[3·first ..] with their rows in
  // batch_.triangleRows[first ..].
  struct RowSpan {
    int top = 0, bottom = 0;
  };
  struct DrawSpan {
    RowSpan rows;
    std::size_t first = 0, count = 0;
    std::size_t pass = kNoPass;  // or an entry of batch_.passes instead of triangles
  };
  static constexpr std::size_t kNoPass = ~std::size_t{0};

  // How many threads work on `pixels`, each at least its share.
  int ThreadsFor(std::size_t pixels) const;
  // Sets up the recorded triangles [begin, end), setting their rows to
  // those they cover.
  void SetupTriangles(std::size_t begin, std::size_t end);
  // Every recorded triangle's pixels within rows [top, bottom), in order.
  void RenderBand(int top, int bottom) const;

  bool fastPaths_ = true;
  const Kernels* kernels_ = &KernelsAt(BestKernelLevel());
  std::vector<ScreenVertex> triangles_;  // three per surviving triangle
  // Clip-space vertices of the current draw between the near and far planes,
  // projected once however many triangles share them.
  std::vector<ScreenVertex> projected_;
  std::vector<std::uint8_t> projectedState_;  // 0 not yet looked at, 1 projected, 2 outside
  bool batching_ = false;
  // What a batch has recorded until its Flush.
  struct Batch {
    std::vector<Recorded> draws;
    std::vector<DrawSpan> spans;
    std::vector<ScreenVertex> triangles;  // three per triangle
    std::vector<RowSpan> triangleRows;
    std::vector<std::uint32_t> triangleDraw;  // the draw of each triangle
    std::vector<std::function<void(int, int)>> passes;
    // The memory the pending batch writes (targets) and reads (pass sources).
    std::vector<const void*> writes, reads;
    int rowBytes = 0;  // the widest row recorded, for the band size
    std::size_t pixels = 0;
    // Empty again, keeping the vectors' memory for the next frame.
    void Clear();
  } batch_;
  std::vector<TriangleScan> scans_;  // the batch's triangles set up, at Flush
  int bandRows_ = 0;

  std::unique_ptr<WorkerPool> pool_;
};

// Fills a rectangle (clipped to the target) with an A8R8G8B8 colour,
// converted to the target format.
void ClearColor(const ColorTarget& target, Rect rect, std::uint32_t argb);
// Fills a rectangle of the depth buffer with z (0..1); stencil bits kept.
void ClearDepth(const DepthTarget& target, Rect rect, float z);

}  // namespace dm::raster
