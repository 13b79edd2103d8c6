// The plain path: what every fast path is checked against. Chunk by chunk
// as the fast paths go (so the planes are evaluated alike), but each step
// pixel by pixel: the general depth test, point-by-point sampling, the
// general stage program and the blend of each pixel.
#include "platform/raster/Blending.h"
#include "platform/raster/SpanChunks.h"

namespace dm::raster {

void ShadePlainSpan(const SpanSetup& s, int y, int x0, int x1) {
  const DrawJob& job = *s.job;
  const PipelineState& st = *job.state;
  const bool* sampleStage = job.plan.sampleStage;
  const Kernels& generic = KernelsAt(KernelLevel::Generic);
  ChunkScratch c;
  const double fy = y;
  for (int cx = x0; cx < x1; cx += kChunk) {
    const int n = std::min(kChunk, x1 - cx);
    const double fx = cx;
    const std::uint8_t* maskPtr = nullptr;
    if (job.plan.depthTest) {
      const int passed =
          DepthTestChunk(job, static_cast<float>(s.z.At(fx, fy)), static_cast<float>(s.z.dx), cx, y, n, c.mask);
      if (passed == 0) continue;
      maskPtr = passed == n ? nullptr : c.mask;
    }
    if (!job.plan.colorWrite) continue;
    if (s.perspective) generic.reciprocals(static_cast<float>(s.rhw.At(fx, fy)), static_cast<float>(s.rhw.dx), n, c.q);
    for (int k = 0; k < kMaxStages; ++k) {
      if (!sampleStage[k]) continue;
      const StageRamp ramp(s, k, fx, fy);
      ramp.Positions(generic, s.perspective, c.q, n, c.px, c.py);
      SamplePositionsPlain(*ramp.stage->texture, ramp.stage->addressU, ramp.stage->addressV, s.filter[k], c.px, c.py, n,
                           c.tex[k]);
    }
    if (CombinerUsesDiffuse(job.plan.kind)) DiffuseChunk(s, fx, fy, c.q, n, c.diffuse);
    CombineSpan(generic, job.plan.kind, job.program, c.diffuse, sampleStage[0] ? c.tex[0] : nullptr,
                sampleStage[1] ? c.tex[1] : nullptr, n, c.src);
    if (!st.alphaBlend) {
      WriteUnblended(job, cx, y, n, c.src, maskPtr);
      continue;
    }
    std::uint8_t* row = job.color.pixels + static_cast<std::size_t>(y) * job.color.pitch;
    for (int i = 0; i < n; ++i) {
      if (maskPtr && !maskPtr[i]) continue;
      if (job.color.format == TargetFormat::X8R8G8B8) {
        std::uint32_t& d = reinterpret_cast<std::uint32_t*>(row)[cx + i];
        d = BlendPixel(st.srcBlend, st.destBlend, c.src[i], d | 0xFF000000u) | 0xFF000000u;
      } else {
        std::uint16_t& d = reinterpret_cast<std::uint16_t*>(row)[cx + i];
        d = NarrowToR5G6B5(BlendPixel(st.srcBlend, st.destBlend, c.src[i], ExpandR5G6B5(d)));
      }
    }
  }
}

}  // namespace dm::raster
