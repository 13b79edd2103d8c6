// The renderer's public surface: draw an indexed triangle list with a
// pipeline state into a colour and depth target, clear, and stretch-copy.
// Large draws are split into two bands of rows rendered on two threads; each
// band sees every triangle in order, so the result does not depend on the
// split. In a batch, draws are only recorded and are rendered together at
// Flush, the two threads taking alternate blocks of rows, so small draws
// share the work too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/raster/RasterTypes.h"
#include "platform/raster/TriangleSetup.h"
#include "platform/raster/VertexProcessing.h"

namespace dm::raster {

class Renderer {
 public:
  // `threads` 1 renders on the caller's thread only; 2 adds one worker.
  explicit Renderer(int threads = 2);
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

  // Off: every pixel takes the straightforward path (for checking the fast ones).
  void SetFastPaths(bool on) { fastPaths_ = on; }
  // The level of the span kernels (the best available by default); levels
  // this build or processor lacks give the generic one.
  void SetKernelLevel(KernelLevel level) { kernels_ = &KernelsAt(level); }
  const Kernels& SpanKernels() const { return *kernels_; }
  void SetThreads(int threads);
  int Threads() const { return worker_.joinable() ? 2 : 1; }

  // Runs fn(rowBegin, rowEnd) over [top, bottom), split in two bands when a
  // worker exists and the work is large enough.
  void ForRows(int top, int bottom, std::size_t pixels, const std::function<void(int, int)>& fn);

 private:
  // A draw recorded in a batch: its state, its rows and its triangles
  // (a range of batchTriangles_).
  struct Recorded {
    PipelineState state;
    DrawJob job;
    int top = 0, bottom = 0;
    std::size_t first = 0, count = 0;
  };

  void StartWorker();
  void StopWorker();
  void WorkerLoop();
  // fn(a0, a1) here and fn(b0, b1) on the worker, returning when both ended.
  void RunOnBoth(const std::function<void(int, int)>& fn, int a0, int a1, int b0, int b1);

  bool fastPaths_ = true;
  const Kernels* kernels_ = &KernelsAt(BestKernelLevel());
  std::vector<ScreenVertex> triangles_;  // three per surviving triangle
  bool batching_ = false;
  std::vector<Recorded> batch_;
  std::vector<ScreenVertex> batchTriangles_;
  std::size_t batchPixels_ = 0;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int, int)>* task_ = nullptr;
  int taskBegin_ = 0, taskEnd_ = 0;
  bool taskPending_ = false;
  bool stopping_ = false;
};

// Fills a rectangle (clipped to the target) with an A8R8G8B8 colour,
// converted to the target format.
void ClearColor(const ColorTarget& target, Rect rect, std::uint32_t argb);
// Fills a rectangle of the depth buffer with z (0..1); stencil bits kept.
void ClearDepth(const DepthTarget& target, Rect rect, float z);

}  // namespace dm::raster
