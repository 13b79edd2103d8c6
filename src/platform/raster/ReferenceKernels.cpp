// The generic kernels: one pixel at a time, written for clarity. They define
// the results every faster level must give.
#include "platform/raster/Blending.h"
#include "platform/raster/Kernels.h"
#include "platform/raster/SpanShader.h"
#include "platform/raster/TextureSampler.h"

namespace dm::raster {

// Holds when both axes can be addressed from size - 1 and a single clamp flag, which is all that
// SampleLinear and SamplePoint hand to AddressedIndex.
bool TexturedSpanFits(const Texture& t, Address au, Address av) {
  auto fits = [](int size, Address mode) {
    // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 48 & 47 is
    // 32 and fails. The size matters only when wrapping; a clamping axis may have any size.
    return Clamps(mode) || (mode == Address::Wrap && (size & (size - 1)) == 0);
  };
  return fits(t.width, au) && fits(t.height, av);
}

namespace reference {
namespace {

template <std::uint32_t (*Pixel)(std::uint32_t, std::uint32_t)>
void BlendWith(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  // A null mask means every pixel is drawn. The destination's alpha is forced to 255 before Pixel
  // sees it, so whatever the target's top byte holds cannot change the result.
  for (int i = 0; i < count; ++i)
    if (!mask || mask[i]) dest[i] = Pixel(src[i], dest[i] | 0xFF000000u);
}

}  // namespace

void AffinePositions(std::int64_t start, std::int64_t step, int size, Address mode, int n, std::int32_t* out) {
  // Positions count 1/256 texels, and start and step carry 16 more fraction bits. A sum of
  // 25165824 shifts down to 384, which is texel 1 with weight 128. Multiplying by i in 64 bits
  // keeps each position independent of the ones before it.
  for (int i = 0; i < n; ++i) out[i] = NormalizePosition((start + step * i) >> 16, size, mode);
}

void Reciprocals(float r0, float dr, int n, float* q) {
  for (int i = 0; i < n; ++i) {
    float w = r0 + dr * static_cast<float>(i);
    // A zero divisor yields 0 instead of infinity, so the coordinate multiplied by it in
    // PerspectivePositions stays finite.
    q[i] = w != 0.0f ? 1.0f / w : 0.0f;
  }
}

void PerspectivePositions(float c0, float dc, const float* q, int size, Address mode, int n, std::int32_t* out) {
  // The coordinate is linear across the span only before the division, so it is stepped first and
  // then multiplied by that pixel's reciprocal from Reciprocals. Another order of float operations
  // could round differently.
  for (int i = 0; i < n; ++i)
    out[i] = NormalizePosition(TexelPosition((c0 + dc * static_cast<float>(i)) * q[i], size), size, mode);
}

void SampleLinear(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV, const std::int32_t* px,
                  const std::int32_t* py, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    std::int32_t x0 = px[i] >> 8, y0 = py[i] >> 8;
    // The right neighbour is addressed on its own, not taken as xa + 1, because x0 + 1 can lie one
    // past the last column.
    std::size_t xa = AddressedIndex(x0, width - 1, clampU), xb = AddressedIndex(x0 + 1, width - 1, clampU);
    // Rows are packed: the stride is the width in texels, with no padding.
    std::size_t ya = AddressedIndex(y0, height - 1, clampV) * width;
    std::size_t yb = AddressedIndex(y0 + 1, height - 1, clampV) * width;
    out[i] = Bilerp(texels[ya + xa], texels[ya + xb], texels[yb + xa], texels[yb + xb],
                    static_cast<std::uint32_t>(px[i] & 255), static_cast<std::uint32_t>(py[i] & 255));
  }
}

void SamplePoint(const std::uint32_t* texels, int width, int height, bool clampU, bool clampV, const std::int32_t* px,
                 const std::int32_t* py, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i)
    out[i] = texels[AddressedIndex(PointIndex(py[i]), height - 1, clampV) * width +
                    AddressedIndex(PointIndex(px[i]), width - 1, clampU)];
}

void LerpRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f, int count, std::uint32_t* out) {
  // One weight serves the whole row, so this does the vertical half of a bilinear sample;
  // LerpPositions or LerpAffine can do the horizontal half on the result.
  for (int i = 0; i < count; ++i) out[i] = LerpTexel(a[i], b[i], f);
}

void LerpColumns(const std::uint32_t* row, const ColumnPlan& plan, std::uint32_t set, std::uint32_t* out) {
  for (int i = 0; i < plan.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // The column is the block's first plus the pixel's own offset: 40 and 3 blend row[43] with
    // row[44], so the row must extend one texel past the largest column. Bits in set are forced on
    // in the output, whatever the blend gave.
    const std::int32_t c = plan.first[at / ColumnPlan::kBlock] + plan.offset[at];
    out[i] = LerpTexel(row[c], row[c + 1], static_cast<std::uint32_t>(plan.weight[at])) | set;
  }
}

void LerpPositions(const std::uint32_t* row, const std::int32_t* px, std::int32_t first, int count,
                   std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    // row[0] holds column first, so position 2688 with first 8 reads row[2] and row[3] at weight
    // 128. Nothing wraps or clamps here: the row must already hold the neighbour of its last
    // column.
    std::int32_t x = (px[i] >> 8) - first;
    out[i] = LerpTexel(row[x], row[x + 1], static_cast<std::uint32_t>(px[i] & 255));
  }
}

namespace {

// Position i of an affine span along a mixed row (see lerpAffine).
inline std::int32_t AffinePosition(std::int64_t start, std::int64_t step, int i, std::int64_t base, bool clamp,
                                   std::int32_t span) {
  // The shift comes before the subtraction, so base is in 1/256 texels, like the result.
  const std::int64_t q = ((start + step * i) >> 16) - base;
  // The lower limit of -256 is column -1 with weight 0: a q of -700 ends there, so a clamped row
  // may be read from column -1 on. Limiting happens in 64 bits, before the narrowing; without
  // clamp, q itself must fit in 32 bits.
  return static_cast<std::int32_t>(clamp ? (q < -256 ? -256 : (q > span ? span : q)) : q);
}

}  // namespace

void LerpAffine(const std::uint32_t* row, std::int32_t first, std::int64_t start, std::int64_t step, std::int64_t base,
                bool clamp, std::int32_t span, int count, std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    std::int32_t p = AffinePosition(start, step, i, base, clamp, span);
    std::int32_t x = (p >> 8) - first;
    out[i] = LerpTexel(row[x], row[x + 1], static_cast<std::uint32_t>(p & 255));
  }
}

// Tells whether a span samples a single row and finds its leftmost and rightmost columns. lo and
// hi are written only on success.
bool RowRange(const std::int32_t* px, const std::int32_t* py, int count, std::int32_t* lo, std::int32_t* hi) {
  if (count <= 0) return false;
  std::int32_t mn = px[0] >> 8, mx = mn;
  for (int i = 0; i < count; ++i) {
    // The whole position is compared, fraction included, since one mixed row can serve only one
    // vertical weight. A null py skips the test.
    if (py && py[i] != py[0]) return false;
    // Only the left column of each pair is tracked: positions 300, 900 and 520 give lo 1 and hi 3,
    // while bilinear sampling also reads column 4.
    std::int32_t x0 = px[i] >> 8;
    mn = x0 < mn ? x0 : mn;
    mx = x0 > mx ? x0 : mx;
  }
  *lo = mn;
  *hi = mx;
  return true;
}

void AlphaProduct(const std::uint32_t* colour, const std::uint32_t* a, const std::uint32_t* b, int count,
                  std::uint32_t* out) {
  // The alpha of colour is dropped; only the alphas of a and b make the new one.
  for (int i = 0; i < count; ++i) out[i] = (colour[i] & 0x00FFFFFFu) | (Mul255(a[i] >> 24, b[i] >> 24) << 24);
}

int DepthLessEqual16(float z0, float dz, std::uint16_t* depth, bool write, int count, std::uint8_t* mask) {
  int passed = 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t z = QuantizeDepth(z0 + dz * static_cast<float>(i), DepthFormat::Z16);
    // Smaller is nearer and a tie passes: against a stored 500, 500 is drawn and 501 is not.
    bool ok = z <= depth[i];
    // The mask is written for failed pixels too, so it needs no clearing beforehand and can go
    // straight to a blend.
    mask[i] = ok;
    passed += ok;
    if (ok && write) depth[i] = static_cast<std::uint16_t>(z);
  }
  return passed;
}

void BlendAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendWith<BlendAlphaPixel>(src, dest, mask, count);
}
void BlendAdd(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendWith<BlendAddPixel>(src, dest, mask, count);
}
void BlendAddByAlpha(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendWith<BlendAddByAlphaPixel>(src, dest, mask, count);
}
void BlendBrighten(const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int count) {
  BlendWith<BlendBrightenPixel>(src, dest, mask, count);
}

namespace {

// Replace stores opaque pixels; the other modes leave the output alpha to their pixel function. As
// in BlendWith, a null mask draws the whole run.
void BlendRun(SpanBlend blend, const std::uint32_t* src, std::uint32_t* dest, const std::uint8_t* mask, int n) {
  switch (blend) {
    case SpanBlend::Replace:
      for (int i = 0; i < n; ++i)
        if (!mask || mask[i]) dest[i] = src[i] | 0xFF000000u;
      break;
    case SpanBlend::Alpha: BlendAlpha(src, dest, mask, n); break;
    case SpanBlend::Add: BlendAdd(src, dest, mask, n); break;
    case SpanBlend::AddByAlpha: BlendAddByAlpha(src, dest, mask, n); break;
    case SpanBlend::Brighten: BlendBrighten(src, dest, mask, n); break;
  }
}

// A chunk's pixels: its values at the first, and where it starts.
struct TexturedRun {
  // u0 and v0 are still undivided: they become texture coordinates only once multiplied by the
  // reciprocal of r at the same pixel.
  float r0, u0, v0;
  int count;
  std::uint32_t* dest;
};

// At most kSpanChunk pixels.
void ShadeTexturedRun(const TexturedDraw& draw, const TexturedTriangle& tri, SpanBlend blend, const TexturedRun& run) {
  const float dr = static_cast<float>(tri.dx[0]), du = static_cast<float>(tri.dx[1]),
              dv = static_cast<float>(tri.dx[2]);
  // These buffers hold one chunk and the count is not checked, so the caller must split longer
  // spans.
  float q[kSpanChunk];
  std::int32_t px[kSpanChunk], py[kSpanChunk];
  std::uint32_t texel[kSpanChunk];
  const int n = run.count;
  // Does the work of Reciprocals and PerspectivePositions in one loop, with the same arithmetic
  // per pixel.
  for (int i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i);
    const float w = run.r0 + dr * fi;
    q[i] = w != 0.0f ? 1.0f / w : 0.0f;
    px[i] = NormalizePosition(TexelPosition((run.u0 + du * fi) * q[i], draw.width), draw.width, draw.addressU);
    py[i] = NormalizePosition(TexelPosition((run.v0 + dv * fi) * q[i], draw.height), draw.height, draw.addressV);
  }
  SampleLinear(draw.texels, draw.width, draw.height, Clamps(draw.addressU), Clamps(draw.addressV), px, py, n, texel);
  BlendRun(blend, texel, run.dest, nullptr, n);
}

}  // namespace

void ShadeTexturedTriangles(const TexturedDraw& draw, SpanBlend blend, const TexturedTriangle* triangles, int count,
                            const SpanRow* rows) {
  // Triangles are drawn in list order, each over its own slice of rows, so later ones blend over
  // earlier ones.
  for (const TexturedTriangle* t = triangles; t != triangles + count; ++t)
    for (const SpanRow* r = rows + t->firstRow; r != rows + t->firstRow + t->rowCount; ++r) {
      auto* row = reinterpret_cast<std::uint32_t*>(draw.pixels + static_cast<std::size_t>(r->y) * draw.pitch);
      const double fy = r->y;
      for (int cx = r->x0; cx < r->x1; cx += kSpanChunk) {
        const double fx = cx;
        float at[3];
        // Each chunk starts afresh from the plane equation in double, so float error cannot build
        // up along a wide span. The pixel coordinates are whole numbers; any offset to the pixel's
        // centre must already be in at0.
        for (int k = 0; k < 3; ++k) at[k] = static_cast<float>(t->at0[k] + t->dx[k] * fx + t->dy[k] * fy);
        const int n = r->x1 - cx < kSpanChunk ? r->x1 - cx : kSpanChunk;
        ShadeTexturedRun(draw, *t, blend, TexturedRun{at[0], at[1], at[2], n, row + cx});
      }
    }
}

namespace {

// The samples of one texture of an affine span: bilinear as lerpAffine
// takes them, or the nearest column at the same positions.
void AffineSamples(const AffineTexture& t, std::int64_t start, int n, std::uint32_t* out) {
  if (!t.point) return LerpAffine(t.mixed, t.first, start, t.step, t.base, t.clamp, t.span, n, out);
  for (int i = 0; i < n; ++i)
    out[i] = t.mixed[PointIndex(AffinePosition(start, t.step, i, t.base, t.clamp, t.span)) - t.first];
}

}  // namespace

void ShadeAffineRuns(const AffineSpan& sp, const AffineRun* runs, int runCount) {
  // No run may exceed 64 pixels: the count is not checked against these buffers.
  constexpr int kMaxRun = 64;
  std::uint32_t colour[kMaxRun], second[kMaxRun];
  for (const AffineRun* run = runs; run != runs + runCount; ++run) {
    const int n = run->count;
    AffineSamples(sp.texture[0], run->start[0], n, colour);
    // second is filled only for masked spans, so secondColour requires masked as well.
    if (sp.masked) AffineSamples(sp.texture[1], run->start[1], n, second);
    for (int i = 0; i < n; ++i) {
      std::uint32_t alpha = colour[i] >> 24;
      // Fade comes before the mask's alpha; each product is brought back to 8 bits, so swapping
      // them could change the rounding.
      if (sp.faded) alpha = Mul255(alpha, sp.fade);
      if (sp.masked) alpha = Mul255(alpha, second[i] >> 24);
      colour[i] = ((sp.secondColour ? second[i] : colour[i]) & 0x00FFFFFFu) | (alpha << 24);
    }
    BlendRun(sp.blend, colour, run->dest, run->mask, n);
  }
}

// Tests every pixel of the bounding box against three edges. Rows without pixels are left out, so
// the result may be below t.height, but the caller needs room for that many.
int SmallTriangleRows(const SmallTriangle& t, SpanRow* rows) {
  int count = 0;
  for (int y = 0; y < t.height; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < t.width; ++x) {
      bool covered = true;
      // An edge value of zero counts as inside. With at 5 and stepX -2, columns 0 to 2 give 5, 3
      // and 1 and are covered, while column 3 gives -1. The sums are 64-bit so that large steps
      // cannot overflow.
      for (int k = 0; k < 3; ++k)
        covered = covered && std::int64_t{t.at[k]} + std::int64_t{t.stepX[k]} * x + std::int64_t{t.stepY[k]} * y >= 0;
      if (!covered) continue;
      // The stored end is exclusive: left 100 with first 2 and last 4 gives the run from 102 up
      // to, but not including, 105.
      if (first < 0) first = x;
      last = x;
    }
    // A triangle's pixels on a row are one run.
    if (first >= 0) rows[count++] = SpanRow{t.top + y, t.left + first, t.left + last + 1};
  }
  return count;
}

}  // namespace reference
}  // namespace dm::raster
