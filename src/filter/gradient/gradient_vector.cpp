// The gradient-vector filters: argument check, buffer size, the four
// entries, the pipelines that split a region into border strips and an
// interior, the bordered rows of the strips, and the row stages.
#include <hwy/cache_control.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "filter/gradient/bordered_rect.h"
#include "filter/gradient/gradient_core.h"
#include "filter/gradient/gradient_kernels.h"
#include "filter/gradient/gradient_kernels_8u.h"
#include "filter/gradient/gradient_ops.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/request_ahead.h"
#include "frame/vector_math.h"

namespace oxv::gradient {

// ---- checks and sizes ------------------------------------------------------------------------
namespace {

// The step-alignment mask of a type code: indexed by (code - 1) rotated right
// by one bit; codes outside the table fail every step.
constexpr uint32_t stepMask(int32_t dataType) {
  const uint32_t i = static_cast<uint32_t>(dataType) - 1u;
  const uint32_t index = (i >> 1) | (i << 31);
  constexpr uint32_t kMasks[7] = {0, ~0u, 1, 1, ~0u, ~0u, 3};  // 8u, 3, 16u, 16s, 9, 32s, 32f
  return index < 7 ? kMasks[index] : ~0u;
}

constexpr StatusCode checkStep(int32_t step, uint32_t mask) {
  if (step < 1) return StatusStepError;
  return (static_cast<uint32_t>(step) & mask) != 0 ? StatusStepAlignmentError : StatusNoError;
}

constexpr int64_t elementBytes(int32_t dataType) {
  return dataType == DataType8u ? 1 : dataType == DataType32f ? 4 : 2;
}

// The radius, the rows of the largest strip and its bytes (64-bit).
int64_t gradientVectorBytes(int64_t w, int64_t h, int32_t mask, int32_t dataType,
                            int64_t channels) {
  const int64_t r = mask == MaskSize5x5 ? 2 : 1;
  const int64_t lo = std::min(w, h);
  const int64_t rows = lo >= 4 * r ? r : lo;
  const int64_t scratch = (dataType == DataType8u ? 4 : 8) * w;
  return scratch + (std::max(w, h) + 2 * r) * channels * (rows + 2 * r) * elementBytes(dataType);
}

}  // namespace

StatusCode checkGradientVectorArgs(int32_t srcType, int32_t dstType, const void* pSrc,
                                   int32_t srcStep, const void* pGx, int32_t gxStep,
                                   const void* pGy, int32_t gyStep, const void* pMag,
                                   int32_t magStep, const float* pAngle, int32_t angleStep,
                                   ImageSize roiSize, int32_t normType, uint32_t borderType,
                                   const void* pBuffer) {
  if (borderType > 255 || !border::filterAccepts(static_cast<int32_t>(borderType)))
    return StatusBorderError;
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(checkStep(srcStep, stepMask(srcType)));
  OXV_CHECK(check::notNull(pBuffer));
  const uint32_t dstMask = stepMask(dstType);
  if (pGx != nullptr) OXV_CHECK(checkStep(gxStep, dstMask));
  if (pGy != nullptr) OXV_CHECK(checkStep(gyStep, dstMask));
  if (pMag != nullptr) {
    OXV_CHECK(checkStep(magStep, dstMask));
    if (normType != NormTypeL2 && normType != NormTypeL1) return StatusBadArgument;
  }
  if (pAngle != nullptr) OXV_CHECK(checkStep(angleStep, 3));
  return check::size(roiSize.width, roiSize.height);
}

StatusCode gradientVectorGetBufferSize(ImageSize roiSize, int32_t mask, int32_t dataType,
                                       int32_t channels, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (mask != MaskSize5x5 && mask != MaskSize3x3) return StatusMaskSizeError;
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType16s &&
      dataType != DataType32f)
    return StatusDataTypeError;
  if (channels != 1 && channels != 3) return StatusChannelsNotSupported;
  const int64_t bytes = gradientVectorBytes(roiSize.width, roiSize.height, mask, dataType, channels);
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

// ---- row kernels of the stages ---------------------------------------------------------------
void magnitudeL1Row_16s(const int16_t* gx, const int16_t* gy, int16_t* mag, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    mag[i] = static_cast<int16_t>(std::abs(int32_t{gx[i]}) + std::abs(int32_t{gy[i]}));
}

void magnitudeL1Row_32f(const float* gx, const float* gy, float* mag, int32_t n) {
  for (int32_t i = 0; i < n; ++i) mag[i] = std::fabs(gx[i]) + std::fabs(gy[i]);
}

void gradientAngleRow_16s32f(const int16_t* gy, const int16_t* gx, float* angle, int32_t n) {
  constexpr int32_t kChunk = 64;
  float fy[kChunk], fx[kChunk];
  for (int32_t i0 = 0; i0 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - i0);
    for (int32_t i = 0; i < m; ++i) {
      fy[i] = static_cast<float>(gy[i0 + i]);
      fx[i] = static_cast<float>(gx[i0 + i]);
    }
    atan2Dispatch_32f(fy, fx, angle + i0, m);
  }
}

// ---- row stages ------------------------------------------------------------------------------
namespace scalarformulas {
#include "filter/gradient/gradient_formulas-inl.h"
}  // namespace scalarformulas

namespace {

// The outputs of one piece: pointers at the piece's first pixel, strides in
// elements; gx and gy are computed whether wanted or not.
template <class D>
struct Outputs {
  int32_t mask;
  D* gx;
  int64_t gxStride;
  D* gy;
  int64_t gyStride;
  D* mag;
  int64_t magStride;
  float* angle;
  int64_t angleStride;

  Outputs at(int64_t x, int64_t y) const {
    Outputs o = *this;
    if (mask & 1) o.gx = gx + y * gxStride + x;
    if (mask & 2) o.gy = gy + y * gyStride + x;
    if (mask & 4) o.mag = mag + y * magStride + x;
    if (mask & 8) o.angle = angle + y * angleStride + x;
    return o;
  }
};

constexpr int64_t kStageStrip = 1024;

// The formulas of one filter: gx = the row formula GxRow over the column
// formula GxColumn, gy likewise; R the radius of all four.  The 8u stages
// run them through one pair kernel (gradient_kernels_8u.h).
template <int R, int GxColumn, int GxRow, int GyColumn, int GyRow, int Pair = -1>
struct Stage {
  static constexpr int kRadius = R;
  static constexpr int kGxColumn = GxColumn, kGxRow = GxRow;
  static constexpr int kGyColumn = GyColumn, kGyRow = GyRow;
  static constexpr int kPair = Pair;
};

template <int P>
using PairStage = Stage<formulaRadius(kPairFormulas[P].gxColumn), kPairFormulas[P].gxColumn,
                        kPairFormulas[P].gxRow, kPairFormulas[P].gyColumn,
                        kPairFormulas[P].gyRow, P>;
using SobelStage3 = PairStage<kPairSobel3>;
using SobelStage5 = PairStage<kPairSobel5>;
using ScharrStage = PairStage<kPairScharr>;
using SobelStage3_32f = Stage<1, kPairSum121, kNegDiff3, kDiff3, kPairSum121>;
using SobelStage5_32f = Stage<2, kSmooth14641, kNegDiff5Doubled, kDiff5Doubled, kSmooth14641>;

// The pair kernel of column formulas gx, gy (gradient_kernels.h), or -1.
constexpr int columnPairOf(int gx, int gy) {
  for (int p = 0; p < kColumnPairCount; ++p)
    if (kColumnPairFormulas[p][0] == gx && kColumnPairFormulas[p][1] == gy) return p;
  return -1;
}

// The magnitude and the angle of n pixels of output row y from column x0
// (16s: the exact L1 sum or the rounded root, the angle of the converted
// derivatives; 32f: the same on floats).
template <class D>
void finishRow(const D* gx, const D* gy, const Outputs<D>& out, int64_t y, int64_t x0, int32_t n,
               int32_t normType) {
  constexpr bool k16s = std::is_same_v<D, int16_t>;
  if (out.mask & 4) {
    D* mag = out.mag + y * out.magStride + x0;
    if (normType == NormTypeL1) {
      if constexpr (k16s)
        magnitudeL1Row_16s(gx, gy, mag, n);
      else
        magnitudeL1Row_32f(gx, gy, mag, n);
    } else {
      if constexpr (k16s)
        magnitude_16s(gx, gy, mag, n, 0);
      else
        magnitude_32f(gx, gy, mag, n);
    }
  }
  if (out.mask & 8) {
    float* angle = out.angle + y * out.angleStride + x0;
    if constexpr (k16s)
      gradientAngleRow_16s32f(gy, gx, angle, n);
    else
      atan2Dispatch_32f(gy, gx, angle, n);
  }
}

template <class T>
using KernelTableOf =
    std::conditional_t<std::is_same_v<T, uint8_t>, GradientKernelTable8u, GradientKernelTable>;

template <class T>
const KernelTableOf<T>& kernelsOf() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return gradientKernels8u();
  else
    return gradientKernels();
}

// A piece narrower than kNarrow columns (the left and right strips), pixel
// by pixel with the same formulas, without the per-row kernel calls.
constexpr int64_t kNarrow = 8;

template <class S, class T, class D>
void stageNarrow(const T* src, int64_t srcStride, const Outputs<D>& out, int64_t w, int64_t h,
                 int32_t normType) {
  constexpr int R = S::kRadius;
  using Ops = std::conditional_t<std::is_same_v<T, uint8_t>, GradientIntOps, GradientFloatOps>;
  using V = typename Ops::V;
  D tx[kNarrow], ty[kNarrow];
  for (int64_t y = 0; y < h; ++y) {
    D* gx = (out.mask & 1) ? out.gx + y * out.gxStride : tx;
    D* gy = (out.mask & 2) ? out.gy + y * out.gyStride : ty;
    for (int64_t x = 0; x < w; ++x) {
      const T* c = src + y * srcStride + x;
      auto v = [c, srcStride](int i, int k) -> V { return c[i + k * srcStride]; };
      gx[x] = static_cast<D>(scalarformulas::separableValue<S::kGxColumn, S::kGxRow, R, Ops>(v));
      gy[x] = static_cast<D>(scalarformulas::separableValue<S::kGyColumn, S::kGyRow, R, Ops>(v));
    }
    finishRow(gx, gy, out, y, 0, static_cast<int32_t>(w), normType);
  }
}

// The left and right sides of a piece whose columns beyond them follow a
// border rule rather than memory (32f stages): the column formulas of the
// columns beyond come from those of the columns they copy (the same pixels,
// so the same values), or from the constant, and the row formulas run over
// the whole row in one pass.  The rows the piece reads are all available.
struct SideFill {
  bool left = false, right = false;
  int kind = BorderReplicate;
  float value = 0.0f;
};

// The column a column beyond the region copies (replicate or mirror).
inline int64_t copiedColumn(int64_t c, int64_t w, int kind) {
  if (c < 0) return kind == BorderMirror ? -c : 0;
  return kind == BorderMirror ? 2 * (w - 1) - c : w - 1;
}

// One piece: the column formulas over column strips on the stack, then the
// row formulas into the outputs (or the stack for gx and gy not wanted).
// `fill` (32f, at least kNarrow columns): the columns beyond its sides by
// their rule.
template <class S, class T, class D>
void stageRows(const T* src, int64_t srcStride, const Outputs<D>& out, int64_t w, int64_t h,
               int32_t normType, const SideFill& fill = SideFill{}) {
  if (w < kNarrow) {
    stageNarrow<S>(src, srcStride, out, w, h, normType);
    return;
  }
  constexpr int R = S::kRadius;
  const auto& k = kernelsOf<T>();
  if constexpr (S::kPair >= 0 && R == 1 && std::is_same_v<T, uint8_t>) {
    D tx[kStageStrip], ty[kStageStrip];
    const T* window[2 * R + 1];
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x0 = 0; x0 < w; x0 += kStageStrip) {
        const int64_t n = std::min(kStageStrip, w - x0);
        for (int j = 0; j <= 2 * R; ++j) window[j] = src + (y - R + j) * srcStride + x0;
        D* gx = (out.mask & 1) ? out.gx + y * out.gxStride + x0 : tx;
        D* gy = (out.mask & 2) ? out.gy + y * out.gyStride + x0 : ty;
        k.pair[S::kPair](window, gx, gy, n);
        finishRow(gx, gy, out, y, x0, static_cast<int32_t>(n), normType);
      }
    return;
  }
  // 32f: where the source, gx and gy bytes together are at least the cache
  // size (the library's cache query), gx and gy, neither read back (no
  // magnitude, no angle) and sharing no byte, are written past the cache;
  // sources of half the cache and more have the strip's columns of the next
  // source row requested as each strip runs.  The same values.
  bool stream = false, ahead = false;
  auto gxRow = k.row[S::kGxRow];
  auto gyRow = k.row[S::kGyRow];
  if constexpr (std::is_same_v<T, float>) {
    const int64_t rowBytes = w * int64_t{sizeof(D)};
    stream = out.mask == 3 && exceedsCacheShare((3 * h + 2 * R) * rowBytes, 0) &&
             !rowSpansOverlap(RowSpan{out.gx, out.gxStride * int64_t{sizeof(D)}, 0, h, 0, rowBytes},
                              RowSpan{out.gy, out.gyStride * int64_t{sizeof(D)}, 0, h, 0, rowBytes});
    ahead = exceedsCacheShare((h + 2 * R) * w * int64_t{sizeof(T)}, 1);
    if (stream) {
      gxRow = k.rowStream[S::kGxRow];
      gyRow = k.rowStream[S::kGyRow];
    }
  }
  D va[kStageStrip + 2 * R], vb[kStageStrip + 2 * R];
  D tx[kStageStrip], ty[kStageStrip];
  const T* window[2 * R + 1];
  // 32f: both column formulas in one pass where a pair kernel has them.
  constexpr int kColumns = std::is_same_v<T, float> ? columnPairOf(S::kGxColumn, S::kGyColumn) : -1;
  // The column formulas over the constant (a constant side).
  D constX = 0, constY = 0;
  if constexpr (std::is_same_v<T, float>) {
    if (fill.kind == BorderConst) {
      const auto v = [&fill](int) { return fill.value; };
      constX = scalarformulas::Formula<S::kGxColumn>::template eval<GradientFloatOps>(v);
      constY = scalarformulas::Formula<S::kGyColumn>::template eval<GradientFloatOps>(v);
    }
  }
  for (int64_t y = 0; y < h; ++y) {
    const T* next = ahead && y + 1 < h ? src + (y + 1 + R) * srcStride : nullptr;
    for (int64_t x0 = 0; x0 < w; x0 += kStageStrip) {
      const int64_t n = std::min(kStageStrip, w - x0);
      if (next != nullptr) requestAhead(next + x0 - R, (n + 2 * R) * int64_t{sizeof(T)});
      // Columns c0 .. c1 - 1 from memory; va[i] holds column x0 - R + i.
      const int64_t c0 = fill.left ? std::max<int64_t>(x0 - R, 0) : x0 - R;
      const int64_t c1 = fill.right ? std::min<int64_t>(x0 + n + R, w) : x0 + n + R;
      for (int j = 0; j <= 2 * R; ++j) window[j] = src + (y - R + j) * srcStride + c0;
      if constexpr (kColumns >= 0) {
        k.columnPair[kColumns](window, va + (c0 - x0 + R), vb + (c0 - x0 + R), c1 - c0);
      } else {
        k.column[S::kGxColumn](window, va + (c0 - x0 + R), c1 - c0);
        k.column[S::kGyColumn](window, vb + (c0 - x0 + R), c1 - c0);
      }
      const auto beyond = [&](int64_t c) {
        const int64_t i = c - x0 + R;
        if (fill.kind == BorderConst) {
          va[i] = constX;
          vb[i] = constY;
        } else {
          const int64_t m = copiedColumn(c, w, fill.kind) - x0 + R;
          va[i] = va[m];
          vb[i] = vb[m];
        }
      };
      for (int64_t c = x0 - R; c < c0; ++c) beyond(c);
      for (int64_t c = c1; c < x0 + n + R; ++c) beyond(c);
      D* gx = (out.mask & 1) ? out.gx + y * out.gxStride + x0 : tx;
      D* gy = (out.mask & 2) ? out.gy + y * out.gyStride + x0 : ty;
      gxRow(va + R, gx, n);
      gyRow(vb + R, gy, n);
      finishRow(gx, gy, out, y, x0, static_cast<int32_t>(n), normType);
      if (stream && y + 1 < h) {
        // The strip's first and last lines in the next rows, which take
        // ordinary stores: asked for now, so those stores do not wait.
        for (D* next : {gx + out.gxStride, gy + out.gyStride}) {
          requestAhead(next, 1);
          requestAhead(next + n - 1, 1);
        }
      }
    }
  }
  if (stream) hwy::FlushStream();
}

template <class D>
Outputs<D> outputsOf(int32_t mask, D* gx, int64_t gxStride, D* gy, int64_t gyStride, D* mag,
                     int64_t magStride, float* angle, int64_t angleStride) {
  return Outputs<D>{mask, gx, gxStride, gy, gyStride, mag, magStride, angle, angleStride};
}

// ---- the pipeline ----------------------------------------------------------------------------
// Border strips of r rows at the top and bottom and r columns at the left and
// right (a side whose flag is set has none), each copied with its border
// into `bordered`, then the interior straight from the source; regions with
// a side below 4r bordered whole.  All four flags: the whole region from the
// source.  `stage(src, stride, outputs, w, h, side)` computes one piece;
// `side` marks the left and right strips.  `wide(src, stride, outputs, w,
// h, fill)`, where given, computes the rows between the top and bottom
// strips whole, their sides by the rule (SideFill), in place of the left,
// right and interior pieces, and returns false where it does not serve.
template <class T, class D, class StageFn, class WideFn = std::nullptr_t>
void gradientPipeline(const T* src, int64_t srcStride, const Outputs<D>& out, int64_t w,
                      int64_t h, int r, uint32_t borderType, T value, T* bordered,
                      StageFn stage, WideFn wide = nullptr) {
  const uint32_t flags = borderType & BorderInMem;
  if (flags == BorderInMem) {
    stage(src, srcStride, out, w, h, false);
    return;
  }
  const int kind = static_cast<int>(borderType & 7);
  auto border = [&](RegionRect rect, int64_t stride) {
    makeBorderedRect(src, srcStride * int64_t{sizeof(T)}, w, h, bordered,
                     stride * int64_t{sizeof(T)}, rect, flags, kind, value);
    return bordered + r * stride + r;
  };
  if (std::min(w, h) < 4 * r) {
    const int64_t stride = w + 2 * r;
    stage(border({-r, -r, w + 2 * r, h + 2 * r}, stride), stride, out, w, h, false);
    return;
  }
  int64_t top = 0, bottom = 0, left = 0, right = 0;
  if (!(flags & BorderInMemTop)) {
    const int64_t stride = w + 2 * r;
    stage(border({-r, -r, w + 2 * r, 3 * r}, stride), stride, out, w, r, false);
    top = r;
  }
  if (!(flags & BorderInMemBottom)) {
    const int64_t stride = w + 2 * r;
    stage(border({-r, h - 2 * r, w + 2 * r, 3 * r}, stride), stride, out.at(0, h - r), w, r,
          false);
    bottom = r;
  }
  const int64_t rows = h - top - bottom;
  if constexpr (!std::is_null_pointer_v<WideFn>) {
    const SideFill fill{!(flags & BorderInMemLeft), !(flags & BorderInMemRight), kind,
                        static_cast<float>(value)};
    if (wide(src + top * srcStride, srcStride, out.at(0, top), w, rows, fill)) return;
  }
  if (!(flags & BorderInMemLeft)) {
    stage(border({-r, top - r, 3 * r, rows + 2 * r}, 3 * r), 3 * r, out.at(0, top), r, rows,
          true);
    left = r;
  }
  if (!(flags & BorderInMemRight)) {
    stage(border({w - 2 * r, top - r, 3 * r, rows + 2 * r}, 3 * r), 3 * r, out.at(w - r, top), r,
          rows, true);
    right = r;
  }
  stage(src + top * srcStride + left, srcStride, out.at(left, top), w - left - right, rows,
        false);
}

int32_t outputMask(const void* gx, const void* gy, const void* mag, const float* angle) {
  return (gx != nullptr ? 1 : 0) | (gy != nullptr ? 2 : 0) | (mag != nullptr ? 4 : 0) |
         (angle != nullptr ? 8 : 0);
}

// The 32f bordered area: after the two scratch rows the stages do not use,
// moved down to a float boundary (the scratch rows leave room for it).
float* borderedArea32f(uint8_t* pBuffer, int64_t w) {
  uint8_t* p = pBuffer + 8 * w;
  return reinterpret_cast<float*>(p - (reinterpret_cast<uintptr_t>(p) & 3));
}

}  // namespace

// ---- pipelines and stages under their names ---------------------------------------------------
// name, source element, output element, buffer element, stage of mask 33, of mask 55
#define OXV_GRADIENT_STAGES(X)                                                                \
  X(gradientVectorSobelRows_8u16s, uint8_t, int16_t, uint8_t, SobelStage3, SobelStage5)       \
  X(gradientVectorScharrRows_8u16s, uint8_t, int16_t, uint8_t, ScharrStage, ScharrStage)      \
  X(gradientVectorScharrRows_32f, float, float, float, ScharrStage, ScharrStage)              \
  X(gradientVectorSobelRows_32f, float, float, float, SobelStage3_32f, SobelStage5_32f)

#define OXV_GRADIENT_STAGE(name, T, D, B, Stage3, Stage5)                                      \
  void name(int32_t outputMask, const T* pSrc, int32_t srcStride, D* pGx, int32_t gxStride,    \
            D* pGy, int32_t gyStride, D* pMag, int32_t magStride, float* pAngle,               \
            int32_t angleStride, ImageSize size, int32_t mask, int32_t normType, B*) {         \
    const auto out = outputsOf<D>(outputMask, pGx, gxStride, pGy, gyStride, pMag, magStride,   \
                                  pAngle, angleStride);                                        \
    if (mask == MaskSize5x5)                                                                   \
      stageRows<Stage5>(pSrc, srcStride, out, size.width, size.height, normType);              \
    else                                                                                       \
      stageRows<Stage3>(pSrc, srcStride, out, size.width, size.height, normType);              \
  }
OXV_GRADIENT_STAGES(OXV_GRADIENT_STAGE)
#undef OXV_GRADIENT_STAGE
#undef OXV_GRADIENT_STAGES

// The side bands read only the band's own rows and columns, as every stage
// here does.
void gradientVectorSobelSideRows_32f(int32_t outputMask, const float* pSrc, int32_t srcStride,
                                     float* pGx, int32_t gxStride, float* pGy, int32_t gyStride,
                                     float* pMag, int32_t magStride, float* pAngle,
                                     int32_t angleStride, ImageSize size, int32_t mask,
                                     int32_t normType, float* pBuffer) {
  gradientVectorSobelRows_32f(outputMask, pSrc, srcStride, pGx, gxStride, pGy, gyStride, pMag,
                              magStride, pAngle, angleStride, size, mask, normType, pBuffer);
}

void makeBorderedRows_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize, uint8_t* pDst,
                         int32_t dstStride, const ImageRect* rect, uint32_t borderType,
                         uint8_t borderValue, int32_t) {
  makeBorderedRect(pSrc, srcStep, roiSize.width, roiSize.height, pDst, dstStride,
                   RegionRect{rect->x, rect->y, rect->width, rect->height},
                   borderType & BorderInMem, static_cast<int>(borderType & 7), borderValue);
}

void makeBorderedRows_32f(const float* pSrc, int32_t srcStride, ImageSize roiSize, float* pDst,
                          int32_t dstStride, const ImageRect* rect, uint32_t borderType,
                          float borderValue, int32_t) {
  makeBorderedRect(pSrc, int64_t{srcStride} * 4, roiSize.width, roiSize.height, pDst,
                   int64_t{dstStride} * 4, RegionRect{rect->x, rect->y, rect->width, rect->height},
                   borderType & BorderInMem, static_cast<int>(borderType & 7), borderValue);
}

StatusCode gradientVectorPipeline_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pGx,
                                        int32_t gxStep, int16_t* pGy, int32_t gyStep,
                                        int16_t* pMag, int32_t magStep, float* pAngle,
                                        int32_t angleStep, ImageSize roiSize, int32_t mask,
                                        int32_t normType, uint32_t borderType,
                                        uint8_t borderValue, uint8_t* pBuffer,
                                        GradientVectorRows8u rowStage) {
  const int32_t outMask = outputMask(pGx, pGy, pMag, pAngle);
  const auto out = outputsOf<int16_t>(outMask, pGx, pGx ? gxStep >> 1 : 0, pGy,
                                      pGy ? gyStep >> 1 : 0, pMag, magStep >> 1, pAngle,
                                      angleStep >> 2);
  const int r = mask == MaskSize5x5 ? 2 : 1;
  gradientPipeline<uint8_t, int16_t>(
      pSrc, srcStep, out, roiSize.width, roiSize.height, r, borderType, borderValue,
      pBuffer + 4 * int64_t{roiSize.width},
      [&](const uint8_t* s, int64_t stride, const Outputs<int16_t>& o, int64_t w, int64_t h,
          bool) {
        rowStage(o.mask, s, static_cast<int32_t>(stride), o.gx, static_cast<int32_t>(o.gxStride),
                 o.gy, static_cast<int32_t>(o.gyStride), o.mag, static_cast<int32_t>(o.magStride),
                 o.angle, static_cast<int32_t>(o.angleStride),
                 ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)}, mask, normType,
                 pBuffer);
      });
  return StatusNoError;
}

namespace {

StatusCode gradientVectorPipeline32f(const float* pSrc, int32_t srcStep, float* pGx,
                                     int32_t gxStep, float* pGy, int32_t gyStep, float* pMag,
                                     int32_t magStep, float* pAngle, int32_t angleStep,
                                     ImageSize roiSize, int32_t mask, int32_t normType,
                                     uint32_t borderType, float borderValue, uint8_t* pBuffer,
                                     GradientVectorRows32f rowStage,
                                     GradientVectorRows32f sideStage) {
  const int32_t outMask = outputMask(pGx, pGy, pMag, pAngle);
  const auto out = outputsOf<float>(outMask, pGx, pGx ? gxStep >> 2 : 0, pGy,
                                    pGy ? gyStep >> 2 : 0, pMag, magStep >> 2, pAngle,
                                    angleStep >> 2);
  const int r = mask == MaskSize5x5 ? 2 : 1;
  float* scratch = reinterpret_cast<float*>(pBuffer);
  gradientPipeline<float, float>(
      pSrc, srcStep >> 2, out, roiSize.width, roiSize.height, r, borderType, borderValue,
      borderedArea32f(pBuffer, roiSize.width),
      [&](const float* s, int64_t stride, const Outputs<float>& o, int64_t w, int64_t h,
          bool side) {
        const GradientVectorRows32f fn = side ? sideStage : rowStage;
        fn(o.mask, s, static_cast<int32_t>(stride), o.gx, static_cast<int32_t>(o.gxStride), o.gy,
           static_cast<int32_t>(o.gyStride), o.mag, static_cast<int32_t>(o.magStride), o.angle,
           static_cast<int32_t>(o.angleStride),
           ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)}, mask, normType, scratch);
      },
      [&](const float* s, int64_t stride, const Outputs<float>& o, int64_t w, int64_t h,
          const SideFill& fill) {
        // The library's own stages, on rows wide enough for their vectors.
        if (w < kNarrow) return false;
        if (rowStage == &gradientVectorScharrRows_32f)
          stageRows<ScharrStage>(s, stride, o, w, h, normType, fill);
        else if (rowStage != &gradientVectorSobelRows_32f)
          return false;
        else if (mask == MaskSize5x5)
          stageRows<SobelStage5_32f>(s, stride, o, w, h, normType, fill);
        else
          stageRows<SobelStage3_32f>(s, stride, o, w, h, normType, fill);
        return true;
      });
  return StatusNoError;
}

}  // namespace

// name, the stage of the left and right strips
#define OXV_GRADIENT_PIPELINES_32F(X)                                                          \
  X(gradientVectorScharrPipeline_32f, rowStage)                                                \
  X(gradientVectorSobelPipeline_32f, rowStage == &gradientVectorSobelRows_32f                  \
                                         ? &gradientVectorSobelSideRows_32f                    \
                                         : rowStage)

#define OXV_GRADIENT_PIPELINE_32F(name, sideStage)                                             \
  StatusCode name(const float* pSrc, int32_t srcStep, float* pGx, int32_t gxStep, float* pGy,  \
                  int32_t gyStep, float* pMag, int32_t magStep, float* pAngle,                 \
                  int32_t angleStep, ImageSize roiSize, int32_t mask, int32_t normType,        \
                  uint32_t borderType, float borderValue, uint8_t* pBuffer,                    \
                  GradientVectorRows32f rowStage) {                                            \
    return gradientVectorPipeline32f(pSrc, srcStep, pGx, gxStep, pGy, gyStep, pMag, magStep,   \
                                     pAngle, angleStep, roiSize, mask, normType, borderType,   \
                                     borderValue, pBuffer, rowStage, sideStage);               \
  }
OXV_GRADIENT_PIPELINES_32F(OXV_GRADIENT_PIPELINE_32F)
#undef OXV_GRADIENT_PIPELINE_32F
#undef OXV_GRADIENT_PIPELINES_32F

// ---- entries ---------------------------------------------------------------------------------
namespace {

// After the checks: -232 for a region whose work buffer the size query
// cannot report, or planes 64-bit offsets cannot reach; then -9998 for an
// output that shares bytes with the source pixels read (r rows and columns
// beyond each side whose flag is set).
StatusCode checkGradientVectorLimits(const void* pSrc, int32_t srcStep, int64_t srcBytes,
                                     const void* const outputs[4], const int32_t steps[4],
                                     const int64_t bytes[4], ImageSize roi, int32_t mask,
                                     int32_t dataType, uint32_t borderType) {
  OXV_CHECK(check::fitsInt32(gradientVectorBytes(roi.width, roi.height, mask, dataType, 1)));
  const int64_t r = mask == MaskSize5x5 ? 2 : 1;
  const uint32_t flags = borderType & BorderInMem;
  const int64_t top = (flags & BorderInMemTop) ? r : 0, bottom = (flags & BorderInMemBottom) ? r : 0;
  const int64_t left = (flags & BorderInMemLeft) ? r : 0, right = (flags & BorderInMemRight) ? r : 0;
  const int64_t w = roi.width, h = roi.height;
  RowSpan read, written[4];
  OXV_CHECK(check::planeSpan(pSrc, srcStep, -top, h - 1 + bottom, w, srcBytes, left, right, &read));
  for (int i = 0; i < 4; ++i)
    if (outputs[i] != nullptr)
      OXV_CHECK(check::planeSpan(outputs[i], steps[i], 0, h - 1, w, bytes[i], 0, 0, &written[i]));
  for (int i = 0; i < 4; ++i)
    if (outputs[i] != nullptr && rowSpansOverlap(read, written[i])) return StatusInPlaceNotSupported;
  return StatusNoError;
}

template <class T, class D>
StatusCode gradientVectorChecks(int32_t dataType, const T* pSrc, int32_t srcStep, D* pGx,
                                int32_t gxStep, D* pGy, int32_t gyStep, D* pMag, int32_t magStep,
                                float* pAngle, int32_t angleStep, ImageSize roiSize, int32_t mask,
                                int32_t normType, uint32_t borderType, uint8_t* pBuffer,
                                bool sobel) {
  const int32_t dstType = dataType == DataType8u ? DataType16s : DataType32f;
  OXV_CHECK(checkGradientVectorArgs(dataType, dstType, pSrc, srcStep, pGx, gxStep, pGy, gyStep,
                                    pMag, magStep, pAngle, angleStep, roiSize, normType,
                                    borderType, pBuffer));
  if (mask != MaskSize3x3 && !(sobel && mask == MaskSize5x5)) return StatusMaskSizeError;
  const void* const outputs[4] = {pGx, pGy, pMag, pAngle};
  const int32_t steps[4] = {gxStep, gyStep, magStep, angleStep};
  const int64_t bytes[4] = {sizeof(D), sizeof(D), sizeof(D), 4};
  return checkGradientVectorLimits(pSrc, srcStep, sizeof(T), outputs, steps, bytes, roiSize,
                                   mask, dataType, borderType);
}

}  // namespace

// name, source element (and border value), output element, Sobel (masks 33
// and 55) or Scharr (33), pipeline, row stage
#define OXV_GRADIENT_VECTOR_ENTRIES(X)                                                         \
  X(gradientVectorSobel_8u16s_C1R, uint8_t, int16_t, true, gradientVectorPipeline_8u16s,       \
    gradientVectorSobelRows_8u16s)                                                             \
  X(gradientVectorScharr_8u16s_C1R, uint8_t, int16_t, false, gradientVectorPipeline_8u16s,     \
    gradientVectorScharrRows_8u16s)                                                            \
  X(gradientVectorSobel_32f_C1R, float, float, true, gradientVectorSobelPipeline_32f,          \
    gradientVectorSobelRows_32f)                                                               \
  X(gradientVectorScharr_32f_C1R, float, float, false, gradientVectorScharrPipeline_32f,       \
    gradientVectorScharrRows_32f)

// The checks, then the pipeline (a Scharr filter's with mask 33).
#define OXV_GRADIENT_VECTOR_ENTRY(name, T, D, sobel, pipeline, stage)                          \
  StatusCode name(const T* pSrc, int32_t srcStep, D* pGx, int32_t gxStep, D* pGy,              \
                  int32_t gyStep, D* pMag, int32_t magStep, float* pAngle, int32_t angleStep,  \
                  ImageSize roiSize, int32_t mask, int32_t normType, uint32_t borderType,      \
                  T borderValue, uint8_t* pBuffer) {                                           \
    constexpr int32_t kType = std::is_same_v<T, uint8_t> ? DataType8u : DataType32f;           \
    OXV_CHECK(gradientVectorChecks(kType, pSrc, srcStep, pGx, gxStep, pGy, gyStep, pMag,       \
                                   magStep, pAngle, angleStep, roiSize, mask, normType,        \
                                   borderType, pBuffer, sobel));                               \
    return pipeline(pSrc, srcStep, pGx, gxStep, pGy, gyStep, pMag, magStep, pAngle, angleStep, \
                    roiSize, sobel ? mask : MaskSize3x3, normType, borderType, borderValue,    \
                    pBuffer, &stage);                                                          \
  }
OXV_GRADIENT_VECTOR_ENTRIES(OXV_GRADIENT_VECTOR_ENTRY)
#undef OXV_GRADIENT_VECTOR_ENTRY
#undef OXV_GRADIENT_VECTOR_ENTRIES

}  // namespace oxv::gradient
