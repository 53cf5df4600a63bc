// The structure-tensor engine under the Harris response and line
// suppression: derivatives of one strip or tile, their products, the window
// means and the final step, in the work buffer laid out in harris.h.  One
// template serves the six members (bordered or interior; 32f or 8u source;
// Harris or suppression).
#include <cstring>
#include <type_traits>

#include "feature/eigen.h"
#include "feature/harris.h"
#include "filter/gradient/bordered_rect.h"
#include "filter/gradient/gradient.h"
#include "frame/check.h"
#include "frame/simd.h"

namespace oxv::harris {

namespace {

// Turns source pixels into a Harris response or a filtered feature map, one region per call. The
// entry points at the end pack destination and parameters into a step object and pass it to
// structureTensor, which carves the caller's buffer into planes and fills them stage by stage:
// gradients, products, window means. The step object then reads the three mean planes and writes
// the destination. Later stages overwrite planes that earlier ones have finished with, so the
// order of the stages and of the plane copies matters. The working planes live in the caller's
// buffer, so calls that overlap in time need separate buffers.
constexpr int64_t align32(int64_t n) { return (n + 31) & ~int64_t{31}; }

// Steps count bytes, not elements, so the pointer is moved as a byte pointer and cast back;
// constness is kept. Negative offsets are used to reach rows above.
template <class T>
T* byteOffset(T* p, int64_t bytes) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + bytes);
}

// ---- central differences ---------------------------------------------------------
// D is the derivative element: f32 for a 32f source, i16 (differences of
// the zero-extended bytes) for an 8u one.
template <class T, class D>
inline D difference(T a, T b) {
  // The bytes are widened before subtracting, so 0 - 255 gives -255, which fits the 16-bit result
  // without wrapping.
  if constexpr (std::is_same_v<T, float>)
    return a - b;
  else
    return static_cast<D>(int32_t{a} - int32_t{b});
}

// out = a - b over n elements, either side a constant row when its pointer
// is null.
template <class T, class D>
void differenceRow(const T* a, const T* b, T value, D* out, int64_t n) {
  // A null pointer stands for a row filled with value. centralDifferences passes null when the row
  // lies beyond an edge that uses the border value.
  if (a != nullptr && b != nullptr) {
    for (int64_t x = 0; x < n; ++x) out[x] = difference<T, D>(a[x], b[x]);
  } else if (a != nullptr) {
    for (int64_t x = 0; x < n; ++x) out[x] = difference<T, D>(a[x], value);
  } else if (b != nullptr) {
    for (int64_t x = 0; x < n; ++x) out[x] = difference<T, D>(value, b[x]);
  } else {
    // Both neighbours are the same constant, as for a one-row region with the border value above
    // and below, so the difference is 0.
    for (int64_t x = 0; x < n; ++x) out[x] = D{0};
  }
}

// The rule for the pixel one beyond an edge: from memory when that side is
// flagged; else replicated (the edge pixel), mirrored (the pixel inside the
// edge, or the edge pixel itself for a one-pixel run whose far side is not
// in memory either) or the border value (-1: no pixel, use the value).
// Returns the offset from the edge pixel towards the outside (+1 memory, 0
// replicate, -1 mirror) or kUseValue.
constexpr int kUseValue = 2;
// Each axis is asked twice with the two flags swapped, so the same rule serves near and far edges.
// The memory flag wins over the border kind.
inline int beyondEdge(bool flagged, bool farFlagged, int64_t extent, uint32_t kind) {
  if (flagged) return 1;
  if (kind == BorderReplicate) return 0;
  // With one pixel and the far side in memory, -1 steps onto that far neighbour, which is
  // readable. Without it there is nothing to mirror, so the edge pixel is used.
  if (kind == BorderMirror) return (extent >= 2 || farFlagged) ? -1 : 0;
  return kUseValue;
}

// Reads one pixel beyond each side flagged as in memory, and on the other sides stays within the
// pixels beyondEdge permits. It needs no scratch space.
template <class T, class D>
void centralDifferences(const T* src, int32_t srcStep, D* gx, int32_t gxStep, D* gy,
                        int32_t gyStep, ImageSize region, uint32_t borderType, T value) {
  const int64_t W = region.width, H = region.height;
  const uint32_t flags = borderType & BorderInMem;
  const uint32_t kind = borderType & 15;
  const int left = beyondEdge(flags & BorderInMemLeft, flags & BorderInMemRight, W, kind);
  const int right = beyondEdge(flags & BorderInMemRight, flags & BorderInMemLeft, W, kind);
  const int above = beyondEdge(flags & BorderInMemTop, flags & BorderInMemBottom, H, kind);
  const int below = beyondEdge(flags & BorderInMemBottom, flags & BorderInMemTop, H, kind);
  for (int64_t y = 0; y < H; ++y) {
    const T* row = byteOffset(src, y * srcStep);
    D* ox = byteOffset(gx, y * gxStep);
    // The offset points outwards, so it is negated on the left: 1 reads row[-1], 0 reads row[0],
    // -1 reads row[1]. On the right the same values read row[W], row[W - 1] and row[W - 2].
    const T l = left == kUseValue ? value : row[-left];
    const T r = right == kUseValue ? value : row[W - 1 + right];
    // A single column has both neighbours outside the region, so both come from the edge rule; the
    // general branch would read row[1] regardless of the border type.
    if (W == 1) {
      ox[0] = difference<T, D>(r, l);
    } else {
      ox[0] = difference<T, D>(row[1], l);
      for (int64_t x = 1; x + 1 < W; ++x) ox[x] = difference<T, D>(row[x + 1], row[x - 1]);
      ox[W - 1] = difference<T, D>(r, row[W - 2]);
    }
    // Rows above and below: inside the region, or beyond an edge by the rule.
    const T* up = nullptr;
    // These stay null just where the rule asks for the border value. With mirroring and H of at
    // least 2, the first row takes row 1 as both up and down, so its gy is 0.
    const T* down = nullptr;
    if (y > 0)
      up = byteOffset(row, -int64_t{srcStep});
    else if (above != kUseValue)
      up = byteOffset(row, -int64_t{above} * srcStep);
    if (y + 1 < H)
      down = byteOffset(row, int64_t{srcStep});
    else if (below != kUseValue)
      down = byteOffset(row, int64_t{below} * srcStep);
    // gy is up minus down, the opposite direction to gx, which is right minus left. The sign of gy
    // reaches the mean of gx*gy alone, and both final steps square that.
    differenceRow<T, D>(up, down, value, byteOffset(gy, y * gyStep), W);
  }
}

// ---- the engine --------------------------------------------------------------------
template <class Src>
struct SourceTraits;
template <>
struct SourceTraits<float> {
  using Deriv = float;
  static constexpr int32_t kDataType = DataType32f;
};
// Two-byte derivatives give D0 and D1 rows about half the width of the four-byte product rows,
// which matters when a tile's means are written over them.
template <>
struct SourceTraits<uint8_t> {
  using Deriv = int16_t;
  static constexpr int32_t kDataType = DataType8u;
};

// Single entry to the derivative stage for both source types; the central kind ignores mask and
// pScratch.
template <class Src>
StatusCode derivatives(const Src* pSrc, int32_t srcStep, typename SourceTraits<Src>::Deriv* pGx,
                       int32_t gxStep, typename SourceTraits<Src>::Deriv* pGy, int32_t gyStep,
                       ImageSize region, int32_t kind, int32_t mask, uint32_t borderType,
                       Src borderValue, uint8_t* pScratch) {
  if (kind == DerivCentral) {
    centralDifferences(pSrc, srcStep, pGx, gxStep, pGy, gyStep, region, borderType, borderValue);
    return StatusNoError;
  }
  // Any other kind leaves both planes with whatever they held while still reporting success, so
  // the kind has to be validated before this point.
  if (kind != DerivSobel && kind != DerivScharr) return StatusNoError;
  const bool sobel = kind == DerivSobel;
  if constexpr (std::is_same_v<Src, float>) {
    auto* filter = sobel ? &gradient::gradientVectorSobel_32f_C1R
                         : &gradient::gradientVectorScharr_32f_C1R;
    // The two null planes with step 0 are outputs not wanted here: the products need gx and gy
    // alone.
    return filter(pSrc, srcStep, pGx, gxStep, pGy, gyStep, nullptr, 0, nullptr, 0, region, mask,
                  NormTypeL1, borderType, borderValue, pScratch);
  } else {
    auto* filter = sobel ? &gradient::gradientVectorSobel_8u16s_C1R
                         : &gradient::gradientVectorScharr_8u16s_C1R;
    return filter(pSrc, srcStep, pGx, gxStep, pGy, gyStep, nullptr, 0, nullptr, 0, region, mask,
                  NormTypeL1, borderType, borderValue, pScratch);
  }
}

// Products of one row: gx*gx, gx*gy, gy*gy (the eigenvalue maps' rows).
template <class Deriv>
auto productRow() {
  // Null members stand for absent vector rows, so disabled SIMD and a processor without them both
  // fall through to the plain rows.
  const eigen::VectorRows vec =
      simd::enabled() ? eigen::vectorRows() : eigen::VectorRows{nullptr, nullptr, nullptr, nullptr};
  if constexpr (std::is_same_v<Deriv, float>)
    return vec.covariance32f != nullptr ? vec.covariance32f : &eigen::plain::covarianceRow_32f;
  else
    return vec.covariance8u32f != nullptr ? vec.covariance8u32f
                                          : &eigen::plain::covarianceRow_8u32f;
}

// Final steps: (A, B, C at one step, region size) -> the destination.
struct HarrisStep {
  float* dst;
  int32_t dstStep;
  float k, scale;
  // The window size is needed because the planes hold means, while the scale is meant for window
  // sums.
  int64_t w;
  void operator()(const float* a, const float* b, const float* c, int64_t step,
                  ImageSize size) const {
    const ResponseRow row = chosenResponseRow();
    // Each mean carries a factor 1 / w^2 and the response multiplies two of them, so w^4 turns it
    // back to sums: with w = 3, s is scale * 81. Computed once, since it is the same for the whole
    // region.
    const float s = responseScale(scale, w);
    for (int64_t y = 0; y < size.height; ++y)
      row(byteOffset(a, y * step), byteOffset(b, y * step), byteOffset(c, y * step),
          byteOffset(dst, y * dstStep), size.width, k, s);
  }
};

// No window scale is needed here: both sides of the comparison are products of two means, so the
// factor w^4 cancels.
struct SuppressionStep {
  const uint8_t* feature;
  int32_t featureStep;
  uint8_t* dst;
  int32_t dstStep;
  float threshold;
  void operator()(const float* a, const float* b, const float* c, int64_t step,
                  ImageSize size) const {
    const SuppressionRow row = chosenSuppressionRow();
    for (int64_t y = 0; y < size.height; ++y)
      row(byteOffset(a, y * step), byteOffset(b, y * step), byteOffset(c, y * step),
          feature + y * int64_t{featureStep}, dst + y * int64_t{dstStep}, size.width, threshold);
  }
};

// One strip (bordered: the border type says which sides are in memory) or
// one tile (interior: every side is).
template <class Src, class Final>
StatusCode structureTensor(bool bordered, const Src* pSrc, int32_t srcStep, ImageSize region,
                           int32_t kind, int32_t mask, int32_t w, uint32_t borderType,
                           Src borderValue, uint8_t* pBuffer, const Final& final) {
  using Deriv = typename SourceTraits<Src>::Deriv;
  const Geometry g = geometryOf(w, mask);
  // A tile counts as in memory on all four sides, which lets the growth below serve both cases.
  const uint32_t flags = bordered ? (borderType & BorderInMem) : uint32_t{BorderInMem};
  // Products are computed past the region just where real source pixels exist; the other sides are
  // filled in later from the border kind. For w = 4 an interior 100 x 50 tile grows by 1 before
  // and 2 after, giving DW = 103 and DH = 53.
  const int64_t gl = (flags & BorderInMemLeft) ? g.windowBefore : 0;
  const int64_t gr = (flags & BorderInMemRight) ? g.windowAfter : 0;
  const int64_t gt = (flags & BorderInMemTop) ? g.windowBefore : 0;
  const int64_t gb = (flags & BorderInMemBottom) ? g.windowAfter : 0;
  const int64_t RW = region.width, RH = region.height;
  const int64_t DW = RW + gl + gr, DH = RH + gt + gb;

  // The outer remainder turns 64 into 0 for an already aligned buffer; an address 10 past a
  // boundary skips 54 bytes. The skip is at most 63, covered by the 64 spare bytes in the size
  // rules.
  uint8_t* base = pBuffer + ((64 - reinterpret_cast<uintptr_t>(pBuffer) % 64) % 64);
  // For DW = 103 and an 8u source this gives 224 and 416 bytes. As the base is aligned and steps
  // are multiples of 32, each plane row starts on a 32-byte boundary.
  const int64_t dStep = align32(int64_t{sizeof(Deriv)} * DW), qStep = align32(4 * DW);
  Deriv* d0 = reinterpret_cast<Deriv*>(base);
  Deriv* d1 = byteOffset(d0, dStep * DH);
  float* q0 = reinterpret_cast<float*>(byteOffset(d1, dStep * DH));
  float* q1 = byteOffset(q0, qStep * DH);
  float* q2 = byteOffset(q1, qStep * DH);
  uint8_t* scratch = reinterpret_cast<uint8_t*>(byteOffset(q2, qStep * DH));

  // pSrc is the region's first pixel; this moves back to the first pixel of the grown region, gt
  // rows by bytes and gl columns by elements. The derivative mask reads still further out on
  // in-memory sides.
  const Src* dsrc = byteOffset(pSrc, -gt * srcStep) - gl;
  const ImageSize dsize{static_cast<int32_t>(DW), static_cast<int32_t>(DH)};
  OXV_CHECK(derivatives<Src>(dsrc, srcStep, d0, static_cast<int32_t>(dStep), d1,
                             static_cast<int32_t>(dStep), dsize, kind, mask,
                             bordered ? borderType : uint32_t{BorderInMem},
                             bordered ? borderValue : Src{0}, scratch));

  const auto row = productRow<Deriv>();
  // The row function takes its outputs as gx*gx, gy*gy, gx*gy, so q2 is passed before q1. Swapping
  // them would exchange B and C in the final step.
  for (int64_t y = 0; y < DH; ++y)
    row(byteOffset(d0, y * dStep), byteOffset(d1, y * dStep), byteOffset(q0, y * qStep),
        byteOffset(q2, y * qStep), byteOffset(q1, y * qStep), DW);

  // The mean over one pixel is the product itself, so the box filter is skipped and the planes
  // keep their own step.
  if (w == 1) {
    final(q0, q1, q2, qStep, region);
    return StatusNoError;
  }
  // Means cover the region without its growth, so this step never exceeds qStep and rows written
  // with it fit the product planes.
  const int64_t compact = align32(4 * RW);
  const ImageSize box{w, w};
  static const float kZero = 0.0f;
  if (!bordered) {
    // Q0 -> D0 (A), Q1 -> Q0 (B), Q2 -> Q1 (C), each from the tile's first
    // product with the window read from the grown plane.
    float* const from[3] = {q0, q1, q2};
    // Each result lands in a plane whose contents are no longer needed, so i must run upwards:
    // writing C to Q1 before B is read from it would destroy B's input. For an 8u source A may run
    // past D0 into D1, which is also finished: 416 * 50 = 20800 bytes against 2 * 224 * 53 =
    // 23744.
    float* const to[3] = {reinterpret_cast<float*>(d0), q0, q1};
    for (int i = 0; i < 3; ++i)
      OXV_CHECK(gradient::boxFilterBorder_32f_C1R(
          byteOffset(from[i], g.windowBefore * qStep) + g.windowBefore,
          static_cast<int32_t>(qStep), to[i], static_cast<int32_t>(compact), region, box,
          BorderInMem, &kZero, scratch));
    final(to[0], to[1], to[2], compact, region);
    return StatusNoError;
  }
  // Each product plane bordered by the kind (constant: products of 0), then
  // its means into the plane itself.
  const int64_t bw = RW + g.ov, bh = RH + g.ov;
  const int64_t bStep = align32(4 * bw);
  // The derivative filter is done with scratch by now, so the space is reused. The box filter's
  // buffer follows the bordered plane because both are in use at once.
  float* borderedPlane = reinterpret_cast<float*>(scratch);
  uint8_t* boxBuffer = scratch + bStep * bh;
  // Relative to the region's first pixel: for w = 4 a 100 x 6 region gives origin (-1, -1) and
  // size 103 x 9, exactly what the windows of its pixels touch.
  const gradient::RegionRect rect{-g.windowBefore, -g.windowBefore, bw, bh};
  const int kindOfCopy = static_cast<int>(borderType & 15);
  float* const planes[3] = {q0, q1, q2};
  // One bordered plane serves all three in turn. Since the products are copied out first, the
  // means can overwrite the plane they came from.
  for (float* plane : planes) {
    // The start skips the growth to the region's first product. Flagged sides have computed
    // products in the plane around it; the others get theirs from the border kind.
    gradient::makeBorderedRect<float>(byteOffset(plane, gt * qStep) + gl, qStep, RW, RH,
                                      borderedPlane, bStep, rect, flags, kindOfCopy, 0.0f);
    // The border now exists as data around the region, so the box filter is told that all sides
    // are in memory.
    OXV_CHECK(gradient::boxFilterBorder_32f_C1R(
        byteOffset(borderedPlane, g.windowBefore * bStep) + g.windowBefore,
        static_cast<int32_t>(bStep), plane, static_cast<int32_t>(compact), region, box,
        BorderInMem, &kZero, boxBuffer));
  }
  final(q0, q1, q2, compact, region);
  return StatusNoError;
}

}  // namespace

// Exposes the derivative stage by itself, with the caller supplying the output planes and their
// steps.
StatusCode harrisDerivatives_32f(const float* pSrc, int32_t srcStep, float* pGx, int32_t gxStep,
                                 float* pGy, int32_t gyStep, ImageSize region, int32_t kind,
                                 int32_t mask, uint32_t borderType, float borderValue,
                                 uint8_t* pScratch) {
  return derivatives<float>(pSrc, srcStep, pGx, gxStep, pGy, gyStep, region, kind, mask,
                            borderType, borderValue, pScratch);
}

StatusCode harrisDerivatives_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pGx,
                                   int32_t gxStep, int16_t* pGy, int32_t gyStep,
                                   ImageSize region, int32_t kind, int32_t mask,
                                   uint32_t borderType, uint8_t borderValue, uint8_t* pScratch) {
  return derivatives<uint8_t>(pSrc, srcStep, pGx, gxStep, pGy, gyStep, region, kind, mask,
                              borderType, borderValue, pScratch);
}

StatusCode harrisBordered_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize region, int32_t kind, int32_t mask, int32_t w, float k,
                              float scale, uint32_t borderType, float borderValue,
                              uint8_t* pBuffer) {
  // The step object is filled by position, so its field order must match this list.
  return structureTensor<float>(true, pSrc, srcStep, region, kind, mask, w, borderType,
                                borderValue, pBuffer, HarrisStep{pDst, dstStep, k, scale, w});
}

StatusCode harrisBordered_8u32f(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                int32_t dstStep, ImageSize region, int32_t kind, int32_t mask,
                                int32_t w, float k, float scale, uint32_t borderType,
                                uint8_t borderValue, uint8_t* pBuffer) {
  return structureTensor<uint8_t>(true, pSrc, srcStep, region, kind, mask, w, borderType,
                                  borderValue, pBuffer, HarrisStep{pDst, dstStep, k, scale, w});
}

// The source must be readable around the tile by reachBefore pixels left and above and reachAfter
// right and below: 3 and 4 for w = 4 with the 5x5 mask.
StatusCode harrisInterior_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize tile, int32_t kind, int32_t mask, int32_t w, float k,
                              float scale, uint8_t* pBuffer) {
  return structureTensor<float>(false, pSrc, srcStep, tile, kind, mask, w, BorderInMem, 0.0f,
                                pBuffer, HarrisStep{pDst, dstStep, k, scale, w});
}

StatusCode harrisInterior_8u32f(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                int32_t dstStep, ImageSize tile, int32_t kind, int32_t mask,
                                int32_t w, float k, float scale, uint8_t* pBuffer) {
  return structureTensor<uint8_t>(false, pSrc, srcStep, tile, kind, mask, w, BorderInMem,
                                  uint8_t{0}, pBuffer, HarrisStep{pDst, dstStep, k, scale, w});
}

// The border type and value apply to pSrc; pFeature is read just inside the region, at the same
// positions as pDst.
StatusCode lineSuppressionBordered_8u(const uint8_t* pSrc, int32_t srcStep,
                                      const uint8_t* pFeature, int32_t featureStep,
                                      uint8_t* pDst, int32_t dstStep, ImageSize region,
                                      int32_t kind, int32_t mask, int32_t w, float threshold,
                                      uint32_t borderType, uint8_t borderValue,
                                      uint8_t* pBuffer) {
  return structureTensor<uint8_t>(true, pSrc, srcStep, region, kind, mask, w, borderType,
                                  borderValue, pBuffer,
                                  SuppressionStep{pFeature, featureStep, pDst, dstStep, threshold});
}

StatusCode lineSuppressionInterior_8u(const uint8_t* pSrc, int32_t srcStep,
                                      const uint8_t* pFeature, int32_t featureStep,
                                      uint8_t* pDst, int32_t dstStep, ImageSize tile,
                                      int32_t kind, int32_t mask, int32_t w, float threshold,
                                      uint8_t* pBuffer) {
  // Border value 0 is a placeholder: with all sides in memory, no pixel is made up from it.
  return structureTensor<uint8_t>(false, pSrc, srcStep, tile, kind, mask, w, BorderInMem,
                                  uint8_t{0}, pBuffer,
                                  SuppressionStep{pFeature, featureStep, pDst, dstStep, threshold});
}

}  // namespace oxv::harris
