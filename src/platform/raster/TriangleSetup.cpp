#include "platform/raster/TriangleSetup.h"

#include <algorithm>
#include <cmath>

#include "platform/raster/ChannelMath.h"
#include "platform/raster/StageCombiner.h"

namespace dm::raster {
namespace {

constexpr int kSubPixelBits = 8;
constexpr std::int64_t kSubPixel = 1 << kSubPixelBits;

// llround(v × 256) without the library call: the guard band keeps |v × 256|
// far below 2^52, so truncation and the remainder are exact.
inline std::int64_t Snap(float v) {
  const double x = static_cast<double>(v) * kSubPixel;
  std::int64_t t = static_cast<std::int64_t>(x);
  const double rest = x - static_cast<double>(t);
  if (rest >= 0.5) ++t;
  if (rest <= -0.5) --t;
  return t;
}

// Floor and ceiling of a / b for b > 0.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// What every plane of a triangle shares: its first corner, the edges from
// it and their determinant.
struct PlaneBasis {
  double x0, y0, ex1, ey1, ex2, ey2, det;
  PlaneBasis(const double* x, const double* y)
      : x0(x[0]),
        y0(y[0]),
        ex1(x[1] - x[0]),
        ey1(y[1] - y[0]),
        ex2(x[2] - x[0]),
        ey2(y[2] - y[0]),
        det(ex1 * ey2 - ex2 * ey1) {}
};

Plane MakePlane(const PlaneBasis& b, double a0, double a1, double a2) {
  double d1 = a1 - a0, d2 = a2 - a0;
  Plane p;
  p.dx = (d1 * b.ey2 - d2 * b.ey1) / b.det;
  p.dy = (d2 * b.ex1 - d1 * b.ex2) / b.det;
  p.at0 = a0 - p.dx * b.x0 - p.dy * b.y0;
  return p;
}

// Texels per pixel for a stage at the triangle's centre: above one the
// texture is minified.
float TexelsPerPixel(const SpanSetup& s, int coordSet, const Texture& tex, double cx, double cy) {
  const Plane& pu = s.attr[4 + 2 * coordSet];
  const Plane& pv = s.attr[5 + 2 * coordSet];
  double dudx = pu.dx, dudy = pu.dy, dvdx = pv.dx, dvdy = pv.dy;
  if (s.perspective) {
    double q = s.rhw.At(cx, cy);
    if (q == 0) return 1.0f;
    double u = pu.At(cx, cy) / q, v = pv.At(cx, cy) / q;
    dudx = (pu.dx - u * s.rhw.dx) / q;
    dudy = (pu.dy - u * s.rhw.dy) / q;
    dvdx = (pv.dx - v * s.rhw.dx) / q;
    dvdy = (pv.dy - v * s.rhw.dy) / q;
  }
  double w = tex.width, h = tex.height;
  double rx = std::hypot(dudx * w, dvdx * h), ry = std::hypot(dudy * w, dvdy * h);
  return static_cast<float>(std::max(rx, ry));
}

}  // namespace

void EdgeWalk::Start(const Edge& e, std::int64_t sy) {
  m = e.dx * (sy - e.ay) + e.dy * e.ax - e.threshold;
  if (d == 0) return;
  q = FloorDiv(m, d);
  r = m - q * d;
}

bool SetupTriangle(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc, const DrawJob& job,
                   TriangleScan* out) {
  TriangleScan& t = *out;
  const ScreenVertex* v[3] = {&va, &vb, &vc};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->x);
    Y[i] = Snap(v[i]->y);
  }
  std::int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area2 == 0) return false;
  if (area2 < 0) {  // make the winding clockwise so the interior is E > 0
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }

  std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  t.top = static_cast<int>(std::max<std::int64_t>(CeilDiv(minY, kSubPixel), job.scissor.top));
  t.bottom = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxY, kSubPixel), job.scissor.bottom - 1));
  if (t.top > t.bottom) return false;

  Edge* edges = t.edges;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    Edge& e = edges[i];
    e.dx = X[j] - X[i];
    e.dy = Y[j] - Y[i];
    e.ax = X[i];
    e.ay = Y[i];
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.threshold = topLeft ? 0 : 1;
  }

  // Interpolation planes from the snapped positions.
  // Every field set below (no zeroing of the whole: it costs as much as the
  // planes).
  SpanSetup& s = t.span;
  s.job = &job;
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(X[i]) / kSubPixel;
    py[i] = static_cast<double>(Y[i]) / kSubPixel;
  }
  const PipelineState& st = *job.state;
  const SpanPlan& plan = job.plan;
  const PlaneBasis basis(px, py);
  s.z = plan.depthTest ? MakePlane(basis, v[0]->z, v[1]->z, v[2]->z) : Plane{};
  s.rhw = MakePlane(basis, v[0]->rhw, v[1]->rhw, v[2]->rhw);
  s.perspective = st.perspective && !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw) && v[0]->rhw > 0 &&
                  v[1]->rhw > 0 && v[2]->rhw > 0;
  bool sameColor = true;
  for (int k = 0; k < 4; ++k)
    if (v[0]->attr[k] != v[1]->attr[k] || v[0]->attr[k] != v[2]->attr[k]) sameColor = false;
  s.constantColor = st.flatShade || sameColor;
  s.color = 0xFFFFFFFFu;
  if (s.constantColor) {
    // Flat shading takes the first vertex as given, before the winding swap.
    const ScreenVertex& f = st.flatShade ? va : *v[0];
    s.color = Pack(ClampChannel(f.attr[3]), ClampChannel(f.attr[0]), ClampChannel(f.attr[1]), ClampChannel(f.attr[2]));
  }
  // Planes only for what the spans read: depth when tested, colours that
  // vary when the program reads them, and the coordinate sets of the stages
  // sampled.
  bool used[kAttrCount] = {};
  const bool diffuse = !s.constantColor && CombinerUsesDiffuse(plan.kind);
  for (int k = 0; k < 4; ++k) used[k] = diffuse;
  for (int k = 0; k < kMaxStages; ++k)
    if (plan.sampleStage[k]) {
      int set = std::clamp(st.stages[k].texCoordIndex, 0, kMaxTexCoords - 1);
      used[4 + 2 * set] = used[5 + 2 * set] = true;
    }
  for (int k = 0; k < kAttrCount; ++k) {
    if (!used[k]) {
      s.attr[k] = Plane{};
      continue;
    }
    if (s.perspective) {
      s.attr[k] =
          MakePlane(basis, static_cast<double>(v[0]->attr[k]) * v[0]->rhw,
                    static_cast<double>(v[1]->attr[k]) * v[1]->rhw, static_cast<double>(v[2]->attr[k]) * v[2]->rhw);
    } else {
      s.attr[k] = MakePlane(basis, v[0]->attr[k], v[1]->attr[k], v[2]->attr[k]);
    }
  }
  for (int k = 0; k < kMaxStages; ++k) {
    const Stage& stage = st.stages[k];
    s.filter[k] = Filter::Point;
    if (!plan.sampleStage[k]) continue;
    if (stage.minFilter == stage.magFilter) {
      s.filter[k] = stage.magFilter;  // no need to know which applies
      continue;
    }
    int set = std::clamp(stage.texCoordIndex, 0, kMaxTexCoords - 1);
    const double cx = (px[0] + px[1] + px[2]) / 3, cy = (py[0] + py[1] + py[2]) / 3;
    s.filter[k] = TexelsPerPixel(s, set, *stage.texture, cx, cy) > 1.0f ? stage.minFilter : stage.magFilter;
  }

  // E(X, Y) = dx·(Y·256 − ay) − dy·(X·256 − ax): a pixel is covered when
  // E >= threshold for all three edges.
  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  t.small =
      job.fastPaths && maxX - minX < kSmallTriangleWidth * kSubPixel && maxY - minY < kSmallTriangleHeight * kSubPixel;
  if (t.small) {
    // Each pixel of the box tested: no division, no walk.
    SmallTriangle& c = t.cover;
    c.left = static_cast<int>(std::max<std::int64_t>(CeilDiv(minX, kSubPixel), job.scissor.left));
    c.width = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxX, kSubPixel), job.scissor.right - 1)) - c.left + 1;
    if (c.width <= 0) return false;
    c.top = t.top;
    c.height = t.bottom - t.top + 1;
    for (int i = 0; i < 3; ++i) {
      const Edge& e = edges[i];
      c.at[i] = static_cast<std::int32_t>(e.dx * (c.top * kSubPixel - e.ay) - e.dy * (c.left * kSubPixel - e.ax) -
                                          e.threshold);
      c.stepX[i] = static_cast<std::int32_t>(-e.dy * kSubPixel);
      c.stepY[i] = static_cast<std::int32_t>(e.dx * kSubPixel);
    }
    return true;
  }
  // Walking an edge: a pixel X of row y is covered when X >= ceil(−m / |dy|·256)
  // for edges going up (dy < 0) and X <= floor(m / dy·256) going down.
  for (int i = 0; i < 3; ++i) {
    EdgeWalk& w = t.walks[i];
    const std::int64_t step = edges[i].dx * kSubPixel;
    w.d = (edges[i].dy < 0 ? -edges[i].dy : edges[i].dy) * kSubPixel;
    if (w.d == 0) {
      w.qs = step;
    } else {
      w.qs = FloorDiv(step, w.d);
      w.rs = step - w.qs * w.d;
    }
  }
  return true;
}

namespace {

// Rows gathered and shaded a batch at a time.
class RowBatch {
 public:
  RowBatch(const SpanSetup& span, SpanWriter& writer) : span_(span), writer_(writer) {}
  ~RowBatch() {
    if (n_) writer_.Shade(span_, rows_, n_);
  }
  void Add(int y, std::int64_t left, std::int64_t right) {
    rows_[n_++] = SpanRow{y, static_cast<int>(left), static_cast<int>(right) + 1};
    if (n_ == kRows) {
      writer_.Shade(span_, rows_, n_);
      n_ = 0;
    }
  }

 private:
  static constexpr int kRows = 32;
  const SpanSetup& span_;
  SpanWriter& writer_;
  SpanRow rows_[kRows];
  int n_ = 0;
};

// The rows of a triangle without a horizontal edge: `lefts` of the walks
// (first) limit its left side, the others its right.
template <int Lefts>
void WalkRows(EdgeWalk (&w)[3], const Rect& scissor, int top, int bottom, RowBatch* batch) {
  for (int y = top;; ++y) {
    std::int64_t left = std::max<std::int64_t>(scissor.left, -w[0].q);
    std::int64_t right = std::min<std::int64_t>(scissor.right - 1, w[2].q);
    if constexpr (Lefts == 2) {
      left = std::max(left, -w[1].q);
    } else {
      right = std::min(right, w[1].q);
    }
    if (left <= right) batch->Add(y, left, right);
    if (y == bottom) break;
    for (EdgeWalk& e : w) e.Step();
  }
}

}  // namespace

void ScanTriangle(const TriangleScan& t, int rowBegin, int rowEnd, SpanWriter& writer) {
  const int top = std::max(t.top, rowBegin), bottom = std::min(t.bottom, rowEnd - 1);
  if (top > bottom) return;
  if (t.small) {
    SmallTriangle c = t.cover;
    for (int i = 0; i < 3; ++i) c.at[i] += c.stepY[i] * (top - c.top);
    c.top = top;
    c.height = bottom - top + 1;
    const Kernels& kernels = *t.span.job->kernels;
    if (SpanWriter::Queues(t.span)) {
      writer.Queue(t.span, kernels.smallTriangleRows(c, writer.QueueRows(t.span)));
      return;
    }
    SpanRow rows[kSmallTriangleHeight];
    const int count = kernels.smallTriangleRows(c, rows);
    if (count) writer.Shade(t.span, rows, count);
    return;
  }
  const DrawJob& job = *t.span.job;
  const Edge* edges = t.edges;
  EdgeWalk walks[3] = {t.walks[0], t.walks[1], t.walks[2]};
  const std::int64_t firstRow = static_cast<std::int64_t>(top) * kSubPixel;
  for (int i = 0; i < 3; ++i) walks[i].Start(edges[i], firstRow);
  RowBatch batch(t.span, writer);
  const int lefts = (edges[0].dy < 0) + (edges[1].dy < 0) + (edges[2].dy < 0);
  const int rights = (edges[0].dy > 0) + (edges[1].dy > 0) + (edges[2].dy > 0);
  if (lefts + rights == 3) {
    // Edges going up limit the left side: those first.
    EdgeWalk ordered[3];
    int k = 0;
    for (int i = 0; i < 3; ++i)
      if (edges[i].dy < 0) ordered[k++] = walks[i];
    for (int i = 0; i < 3; ++i)
      if (edges[i].dy > 0) ordered[k++] = walks[i];
    if (lefts == 2) {
      WalkRows<2>(ordered, job.scissor, top, bottom, &batch);
    } else {
      WalkRows<1>(ordered, job.scissor, top, bottom, &batch);
    }
    return;
  }
  for (int y = top;; ++y) {
    std::int64_t left = job.scissor.left, right = job.scissor.right - 1;
    bool empty = false;
    for (int i = 0; i < 3; ++i) {
      const EdgeWalk& w = walks[i];
      if (edges[i].dy < 0) {
        left = std::max(left, -w.q);
      } else if (edges[i].dy > 0) {
        right = std::min(right, w.q);
      } else if (w.m < 0) {
        empty = true;
      }
    }
    if (!empty && left <= right) batch.Add(y, left, right);
    if (y == bottom) break;
    for (EdgeWalk& w : walks) w.Next();
  }
}

void RasterizeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const DrawJob& job,
                       int rowBegin, int rowEnd, SpanWriter& writer) {
  // Rows outside [rowBegin, rowEnd) need no setup at all.
  const float lo = std::min({a.y, b.y, c.y}), hi = std::max({a.y, b.y, c.y});
  if (hi < static_cast<float>(rowBegin) - 1 || lo > static_cast<float>(rowEnd) + 1) return;
  TriangleScan t;
  if (SetupTriangle(a, b, c, job, &t)) ScanTriangle(t, rowBegin, rowEnd, writer);
}

}  // namespace dm::raster
