/*
 * Boils the texture stage state down to a small program, matches that program against common
 * combinations and computes a run of pixels with it. A program from MakeStageProgram goes to
 * Classify, and CombineSpan then runs either the short loop or kernel for the kind found or, for
 * Generic, CombineStages on each pixel. CombineStages works stage by stage, fetching operands
 * through Argument and computing colour and alpha separately through Operate. The query functions
 * tell the span planner and shader which inputs a kind needs, so their answers must stay in step
 * with what CombineSpan dereferences. Nothing is kept between calls.
 */
#include "platform/raster/StageCombiner.h"

#include "platform/raster/ChannelMath.h"

namespace dm::raster {
namespace {

// Selects one operand, then applies the modifiers. With both flags set, an alpha of 0x40 is
// inverted to 0xBF and replicated to 0xBFBFBFBF. An unlisted selector reads as white.
std::uint32_t Argument(std::uint8_t arg, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texel,
                       std::uint32_t factor) {
  std::uint32_t v;
  switch (arg & kArgSelectMask) {
    case kArgDiffuse: v = diffuse; break;
    case kArgCurrent: v = current; break;
    case kArgTexture: v = texel; break;
    case kArgFactor: v = factor; break;
    default: v = 0xFFFFFFFFu; break;
  }
  if (arg & kArgComplement) v = ~v;
  if (arg & kArgAlphaReplicate) {
    std::uint32_t a = v >> 24;
    v = (a << 24) | (a << 16) | (a << 8) | a;
  }
  return v;
}

// One operation on the channels selected by `mask` (0x00FFFFFF colour,
// 0xFF000000 alpha), other channels zero.
std::uint32_t Operate(TexOp op, std::uint32_t a1, std::uint32_t a2, std::uint32_t diffuse, std::uint32_t texel,
                      std::uint32_t current, std::uint32_t factor, std::uint32_t mask) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Unselected channels stay zero so that CombineStages can join the colour and alpha results
    // with a plain OR.
    if (!((mask >> shift) & 0xFF)) continue;
    std::uint32_t x = Channel(a1, shift), y = Channel(a2, shift), r;
    switch (op) {
      case TexOp::SelectArg1: r = x; break;
      case TexOp::SelectArg2: r = y; break;
      case TexOp::Modulate: r = Mul255(x, y); break;
      case TexOp::Modulate2x: r = Mul255(x, y) * 2; break;
      case TexOp::Modulate4x: r = Mul255(x, y) * 4; break;
      case TexOp::Add: r = x + y; break;
      case TexOp::BlendDiffuseAlpha:
      case TexOp::BlendTextureAlpha:
      case TexOp::BlendFactorAlpha:
      case TexOp::BlendCurrentAlpha: {
        // arg1 × A + arg2 × (1 − A), A from the source the operation names.
        std::uint32_t src = op == TexOp::BlendDiffuseAlpha   ? diffuse
                            : op == TexOp::BlendTextureAlpha ? texel
                            : op == TexOp::BlendFactorAlpha  ? factor
                                                             : current;
        std::uint32_t alpha = src >> 24;
        // The weights add up to 255: alpha 255 gives all of arg1, alpha 0 all of arg2.
        r = Mul255(x, alpha) + Mul255(y, 255 - alpha);
        break;
      }
      case TexOp::Disable:
      default: r = y; break;
    }
    // Clamping has to come before the shift: Add of 200 and 100 gives 300, whose ninth bit would
    // otherwise spill into the next channel.
    out |= (r > 255 ? 255 : r) << shift;
  }
  return out;
}

}  // namespace

// Copying stops at the first stage whose colour operation is disabled, so an enabled stage behind
// it has no effect and the active stages have no gaps.
StageProgram MakeStageProgram(const PipelineState& state) {
  StageProgram p;
  p.factor = state.textureFactor;
  for (int s = 0; s < kMaxStages; ++s) {
    const Stage& st = state.stages[s];
    if (st.colorOp == TexOp::Disable) break;
    p.colorOp[s] = st.colorOp;
    p.alphaOp[s] = st.alphaOp;
    p.colorArg1[s] = st.colorArg1;
    p.colorArg2[s] = st.colorArg2;
    p.alphaArg1[s] = st.alphaArg1;
    p.alphaArg2[s] = st.alphaArg2;
    p.activeStages = s + 1;
  }
  return p;
}

bool StageReadsTexture(const StageProgram& p, int s) {
  // Modifier bits are masked off, so a complemented or alpha-replicated texture argument still
  // counts as a read.
  auto isTex = [](std::uint8_t arg) { return (arg & kArgSelectMask) == kArgTexture; };
  if (s >= p.activeStages) return false;
  bool color = isTex(p.colorArg1[s]) || (p.colorOp[s] != TexOp::SelectArg1 && isTex(p.colorArg2[s])) ||
               p.colorOp[s] == TexOp::BlendTextureAlpha;
  // A disabled alpha operation passes on the previous alpha, so its arguments, even texture ones,
  // don't count.
  bool alpha = p.alphaOp[s] != TexOp::Disable &&
               (isTex(p.alphaArg1[s]) || (p.alphaOp[s] != TexOp::SelectArg1 && isTex(p.alphaArg2[s])) ||
                p.alphaOp[s] == TexOp::BlendTextureAlpha);
  return color || alpha;
}

// `tex` needs an entry for each active stage, even one that doesn't read its texture, because the
// entry is loaded regardless.
std::uint32_t CombineStages(const StageProgram& p, std::uint32_t diffuse, const std::uint32_t* tex) {
  // CURRENT on the first stage is the diffuse colour; with no active stage the
  // pixel is the diffuse colour.
  std::uint32_t current = diffuse;
  for (int s = 0; s < p.activeStages; ++s) {
    std::uint32_t t = tex[s];
    std::uint32_t c1 = Argument(p.colorArg1[s], diffuse, current, t, p.factor);
    std::uint32_t c2 = Argument(p.colorArg2[s], diffuse, current, t, p.factor);
    std::uint32_t color = Operate(p.colorOp[s], c1, c2, diffuse, t, current, p.factor, 0x00FFFFFFu);
    std::uint32_t alpha;
    if (p.alphaOp[s] == TexOp::Disable) {
      // A disabled alpha operation under an enabled colour operation passes
      // the alpha of the previous stage through.
      alpha = current & 0xFF000000u;
    } else {
      std::uint32_t a1 = Argument(p.alphaArg1[s], diffuse, current, t, p.factor);
      std::uint32_t a2 = Argument(p.alphaArg2[s], diffuse, current, t, p.factor);
      alpha = Operate(p.alphaOp[s], a1, a2, diffuse, t, current, p.factor, 0xFF000000u);
    }
    // Replaced only once both halves are done, so the alpha operation sees the previous stage's
    // result and not this stage's new colour.
    current = color | alpha;
  }
  return current;
}

// Arguments are compared whole, modifier bits included, so a complemented texture matches no
// pattern. Modulate is listed in both argument orders, but a one-stage program with colour T×D and
// alpha D×T still comes out Generic. That costs only speed, since CombineStages evaluates it
// anyway.
Combiner Classify(const StageProgram& p) {
  auto is = [&](int s, TexOp cop, std::uint8_t c1, std::uint8_t c2, TexOp aop, std::uint8_t a1, std::uint8_t a2) {
    // SELECTARG1 ignores its second argument.
    return p.colorOp[s] == cop && p.colorArg1[s] == c1 && (cop == TexOp::SelectArg1 || p.colorArg2[s] == c2) &&
           p.alphaOp[s] == aop && p.alphaArg1[s] == a1 && (aop == TexOp::SelectArg1 || p.alphaArg2[s] == a2);
  };
  const TexOp S1 = TexOp::SelectArg1, M = TexOp::Modulate;
  const std::uint8_t T = kArgTexture, D = kArgDiffuse, C = kArgCurrent;
  if (p.activeStages == 0) return Combiner::Diffuse;
  if (p.activeStages == 1) {
    if (is(0, S1, T, 0, S1, T, 0)) return Combiner::Texture;
    if (is(0, S1, D, 0, S1, D, 0)) return Combiner::Diffuse;
    if (is(0, S1, T, 0, M, T, D) || is(0, S1, T, 0, M, D, T)) return Combiner::Faded;
    if ((is(0, M, T, D, M, T, D) || is(0, M, D, T, M, D, T))) return Combiner::Tinted;
    if (is(0, M, T, D, S1, T, 0) || is(0, M, D, T, S1, T, 0)) return Combiner::GlowTexture;
    if (is(0, M, T, D, S1, D, 0) || is(0, M, D, T, S1, D, 0)) return Combiner::GlowDiffuse;
    if (is(0, S1, D, 0, M, T, D) || is(0, S1, D, 0, M, D, T)) return Combiner::Vapour;
    return Combiner::Generic;
  }
  // The two-stage kinds need a first stage that passes its texture through unchanged; CURRENT in
  // the second stage is then simply tex0, and CombineSpan can skip the first stage.
  if (!is(0, S1, T, 0, S1, T, 0)) return Combiner::Generic;
  if (SecondStageMasksAlpha(p)) return Combiner::Masked;
  if (is(1, S1, T, 0, M, C, T) || is(1, S1, T, 0, M, T, C)) return Combiner::MaskedByColour;
  if (is(1, S1, C, 0, S1, T, 0)) return Combiner::SecondAlpha;
  if (p.colorOp[1] == TexOp::BlendFactorAlpha && p.colorArg1[1] == T && p.colorArg2[1] == C &&
      p.alphaOp[1] == TexOp::Disable)
    return Combiner::CrossFade;
  return Combiner::Generic;
}

// Says nothing about the first stage, which lets PlanSpans pair this mask with another recognised
// first stage and apply it afterwards through MaskAlpha.
bool SecondStageMasksAlpha(const StageProgram& p) {
  if (p.activeStages != 2 || p.colorOp[1] != TexOp::SelectArg1 || p.colorArg1[1] != kArgCurrent) return false;
  if (p.alphaOp[1] != TexOp::Modulate) return false;
  return (p.alphaArg1[1] == kArgTexture && p.alphaArg2[1] == kArgCurrent) ||
         (p.alphaArg1[1] == kArgCurrent && p.alphaArg2[1] == kArgTexture);
}

// Keeps the colour of `c` and multiplies its alpha by that of `mask`. ShadeChunks may pass the
// same array as `c` and `out`, so alphaProduct must work in place.
void MaskAlpha(const Kernels& k, const std::uint32_t* c, const std::uint32_t* mask, int n, std::uint32_t* out) {
  k.alphaProduct(c, c, mask, n, out);
}

// Where this is false, ShadeChunks leaves its diffuse array unfilled, so a kind whose loop starts
// reading diffuse must be added here.
bool CombinerUsesDiffuse(Combiner c) {
  return c == Combiner::Generic || c == Combiner::Diffuse || c == Combiner::Faded || c == Combiner::Tinted ||
         c == Combiner::GlowTexture || c == Combiner::GlowDiffuse || c == Combiner::Vapour;
}

// Generic answers false for both stages because it needs no texture present: CombineSpan
// substitutes white for a null one.
bool CombinerReadsTexture(Combiner c, int stage) {
  const bool both =
      c == Combiner::Masked || c == Combiner::MaskedByColour || c == Combiner::CrossFade || c == Combiner::SecondAlpha;
  if (stage == 1) return both;
  return both || c == Combiner::Texture || c == Combiner::Faded || c == Combiner::Tinted ||
         c == Combiner::GlowTexture || c == Combiner::GlowDiffuse || c == Combiner::Vapour;
}

// Recognised kinds index their textures without a null check; PlanSpans falls back to Generic when
// one is absent.
void CombineSpan(const Kernels& k, Combiner kind, const StageProgram& p, const std::uint32_t* diffuse,
                 const std::uint32_t* tex0, const std::uint32_t* tex1, int n, std::uint32_t* out) {
  switch (kind) {
    case Combiner::Texture:
      for (int i = 0; i < n; ++i) out[i] = tex0[i];
      return;
    case Combiner::Diffuse:
      for (int i = 0; i < n; ++i) out[i] = diffuse[i];
      return;
    // alphaProduct takes the colour from its first argument and multiplies the alphas of the next
    // two.
    case Combiner::Faded: return k.alphaProduct(tex0, tex0, diffuse, n, out);
    case Combiner::Tinted:
      for (int i = 0; i < n; ++i) {
        std::uint32_t t = tex0[i], d = diffuse[i];
        out[i] = Pack(Mul255(t >> 24, d >> 24), Mul255((t >> 16) & 0xFF, (d >> 16) & 0xFF),
                      Mul255((t >> 8) & 0xFF, (d >> 8) & 0xFF), Mul255(t & 0xFF, d & 0xFF));
      }
      return;
    case Combiner::GlowTexture:
    case Combiner::GlowDiffuse: {
      const bool alphaOfTexture = kind == Combiner::GlowTexture;
      for (int i = 0; i < n; ++i) {
        std::uint32_t t = tex0[i], d = diffuse[i];
        out[i] = Pack((alphaOfTexture ? t : d) >> 24, Mul255((t >> 16) & 0xFF, (d >> 16) & 0xFF),
                      Mul255((t >> 8) & 0xFF, (d >> 8) & 0xFF), Mul255(t & 0xFF, d & 0xFF));
      }
      return;
    }
    case Combiner::Masked: return k.alphaProduct(tex0, tex0, tex1, n, out);
    // Differs from Masked only in taking the colour from the second texture.
    case Combiner::MaskedByColour: return k.alphaProduct(tex1, tex0, tex1, n, out);
    case Combiner::Vapour: return k.alphaProduct(diffuse, tex0, diffuse, n, out);
    case Combiner::SecondAlpha:
      for (int i = 0; i < n; ++i) out[i] = (tex0[i] & 0x00FFFFFFu) | (tex1[i] & 0xFF000000u);
      return;
    case Combiner::CrossFade: {
      // Red and blue in one word, green in another: each lane a × f / 255.
      const std::uint32_t a = p.factor >> 24, rest = 255 - a;
      for (int i = 0; i < n; ++i) {
        const std::uint32_t t0 = tex0[i], t1 = tex1[i];
        // The masks leave eight clear bits above each channel, room for a product of up to 255 ×
        // 255 = 65025. With a factor alpha of 64, `rest` is 191, so 255 in tex1 over 0 in tex0
        // gives 64.
        const std::uint32_t rb = SaturateLanes(Mul255Lanes(t1 & 0x00FF00FFu, a) + Mul255Lanes(t0 & 0x00FF00FFu, rest));
        const std::uint32_t g = SaturateLanes(Mul255Lanes((t1 >> 8) & 0xFFu, a) + Mul255Lanes((t0 >> 8) & 0xFFu, rest));
        // Alpha comes from tex0 unfaded, since this kind requires the second alpha operation to be
        // disabled.
        out[i] = (t0 & 0xFF000000u) | rb | (g << 8);
      }
      return;
    }
    case Combiner::Generic: break;
  }
  std::uint32_t t[kMaxStages];
  for (int i = 0; i < n; ++i) {
    // White is neutral under Modulate: the other argument comes through unchanged.
    t[0] = tex0 ? tex0[i] : 0xFFFFFFFFu;
    t[1] = tex1 ? tex1[i] : 0xFFFFFFFFu;
    out[i] = CombineStages(p, diffuse[i], t);
  }
}

}  // namespace dm::raster
