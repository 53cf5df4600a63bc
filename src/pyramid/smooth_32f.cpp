// Pyramids: the nine 32f smoothing kernels and the two one-channel halving
// kernels, one template over the size convention and the channels, run in
// the row-window frame.
#include "pyramid/smooth_32f.h"

#include <immintrin.h>

#include "frame/cache.h"
#include "frame/vector.h"
#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace plainpass {
#include "pyramid/smooth_32f_passes-inl.h"
#include "pyramid/smooth_32f_c3_passes-inl.h"
}  // namespace plainpass

const Smooth32fRowPasses& smooth32fPlainPasses() {
  static constexpr Smooth32fRowPasses kPlain = plainpass::rowPasses32f<plainpass::ScalarOps>();
  return kPlain;
}

const Smooth32fC3RowPasses& smooth32fC3PlainPasses() {
  static constexpr Smooth32fC3RowPasses kPlain = plainpass::rowPasses32fC3<plainpass::ScalarOps>();
  return kPlain;
}

namespace {

const Smooth32fRowPasses& rowPasses() {
  const Smooth32fRowPasses* v = smooth32fVectorPasses();
  return v != nullptr ? *v : smooth32fPlainPasses();
}

const Smooth32fC3RowPasses& rowPassesC3() {
  const Smooth32fC3RowPasses* v = smooth32fC3VectorPasses();
  return v != nullptr ? *v : smooth32fC3PlainPasses();
}

// The two passes of one call.  Output row y goes to out(y); halving: only
// the even rows, to destination row y / 2.
template <class Context, bool kEven>
struct Smooth32fPolicy {
  const Smooth32fRowPasses& passes;
  const Smooth32fC3RowPasses* passesC3;  // three channels: its horizontal passes
  Taps32f taps;
  int32_t cls;
  int64_t w;
  Context* slice;
  uintptr_t out;       // the first output row, as an integer
  int64_t outStepBytes;
  float* scratch;      // three-channel halving of 7 taps and more: a source
                       // row split into its even and odd pixels
  SourceRows rows;
  bool aheadRows;      // one channel: fetch each next source row ahead
  float* streamRow;    // halving past the cache: the output row formed
                       // here, then streamed to the destination

  void enter(int32_t entry, const void* srcRow, void* sumRow) {
    const float* x = static_cast<const float*>(srcRow);
    const float* left = nullptr;
    const float* right = nullptr;
    if (cls == 2) {
      float* l = static_cast<float*>(slice->pLeftStrips[entry]);
      float* r = static_cast<float*>(slice->pRightStrips[entry]);
      if (passesC3 != nullptr)
        plainpass::c3::fillEdgeRows(x, w, taps.r, l, r);
      else
        plainpass::plain32f::fillEdgeRows(x, w, taps.r, l, r);
      left = l;
      right = r;
    }
    const float* next = static_cast<const float*>(rows.next(x));
    if (kEven && passesC3 != nullptr) {
      passesC3->horizontalEven[cls](x, left, right, next, scratch, static_cast<float*>(sumRow), w, taps);
      return;
    }
    // The other passes: the next row into the cache ahead of its turn
    // (one channel: where the source outgrows the cache).  The compact
    // one-channel passes of 5 taps and more request it piece by piece as
    // they read (a whole row requested at once waits for its lines before
    // the pass starts); the others all at once.
    if (passesC3 != nullptr) {
      SourceRows::ahead(next, 12 * w);
      passesC3->horizontal[cls](x, left, right, static_cast<float*>(sumRow), w, taps);
      return;
    }
    Smooth32fRowPasses::HorizontalAhead piecewise = kEven ? passes.horizontalEvenAhead[cls] : nullptr;
    if (aheadRows && piecewise != nullptr) {
      piecewise(x, left, right, static_cast<const float*>(next), static_cast<float*>(sumRow), w, taps);
      return;
    }
    if (aheadRows) SourceRows::ahead(next, 4 * w);
    (kEven ? passes.horizontalEven : passes.horizontal)[cls](x, left, right, static_cast<float*>(sumRow), w,
                                                             taps);
  }
  void emit(int64_t y, void* const* sumRows) {
    if (kEven && (y & 1) != 0) return;
    const int64_t row = kEven ? y / 2 : y;
    float* o = reinterpret_cast<float*>(out + static_cast<uintptr_t>(row * outStepBytes));
    const float* const* f = reinterpret_cast<const float* const*>(sumRows);
    if constexpr (!kEven) {
      passes.vertical[cls](f, o, passesC3 != nullptr ? 3 * w : w, taps);
    } else {
      // Past the cache the row is formed in streamRow, then streamed.
      float* const to = streamRow != nullptr ? streamRow : o;
      if (passesC3 != nullptr) {
        // Compact filtered rows: the even pixels only.
        passesC3->verticalEven[cls](f, to, 3 * w, taps);
      } else {
        passes.verticalEven[cls](f, to, w, taps);
      }
      if (streamRow != nullptr)
        copyBytesStreamed(streamRow, o, (passesC3 != nullptr ? 12 : 4) * ((w + 1) / 2));
    }
  }
};

template <bool kEven, class Context>
void smooth32f(const float* pSrc, int64_t srcStepBytes, float* pOut, int64_t outStepBytes,
               Context* pCtx, int64_t w, int64_t h, int32_t k, uint32_t borderFlags,
               int32_t sliceIndex, int32_t channels = 1, float* scratch = nullptr,
               float* streamRow = nullptr) {
  Context* const slice = pCtx->pSlices[sliceIndex];
  Smooth32fPolicy<Context, kEven> p{rowPasses(),
                                    channels == 3 ? &rowPassesC3() : nullptr,
                                    taps32fOf(pCtx, slice, k),
                                    smooth32fClass(k),
                                    w,
                                    slice,
                                    reinterpret_cast<uintptr_t>(pOut),
                                    outStepBytes,
                                    scratch,
                                    SourceRows(pSrc, srcStepBytes, h),
                                    exceedsCacheShare(4 * w * h, 1),
                                    streamRow};
  runRowWindow(pSrc, srcStepBytes, h, k, borderFlags, pCtx, sliceIndex, p);
  if (streamRow != nullptr) _mm_sfence();
}

// Halving: the destination goes past the cache (non-temporal stores
// through a row of the work area) when the source and destination together
// outgrow half the largest cache; the destination shares no byte with the
// source or the layer structure (PyramidLayerDownSpec and its work area:
// the caller's condition for halving).  One channel: the row at the start
// of the work area; three: after the 3 w floats the three-channel passes
// use there (the work area holds at least 2k rows of 3 w floats).
template <class Spec, class Size>
float* halvingStreamRow(const Spec* pSpec, const Size& roi, int64_t channels = 1) {
  const int64_t w = roi.width, h = roi.height;
  const int64_t bytes = 4 * channels * (w * h + ((w + 1) / 2) * ((h + 1) / 2));
  const int64_t skip = channels == 1 ? 0 : (3 * w + 15) / 16 * 16;
  return exceedsCacheShare(bytes, 1) ? static_cast<float*>(pSpec->pWork) + skip : nullptr;
}

}  // namespace

#define OXV_PYRAMID_SMOOTH_32F_DEFINE(name)                                                     \
  OXV_PYRAMID_SMOOTH_32F_KERNEL(name) {                                                         \
    smooth32f<false>(pSrc, int64_t{srcStep} * 4, pOut, int64_t{outRowLen} * 4, pCtx,           \
                     roiSize.width, roiSize.height, kernelSize, borderFlags, sliceIndex);      \
  }
#define OXV_PYRAMID_SMOOTH_32F_DEFINE_L(name)                                                   \
  OXV_PYRAMID_SMOOTH_32F_KERNEL_L(name) {                                                       \
    smooth32f<false>(pSrc, srcStep * 4, pOut, outRowLen * 4, pCtx, pRoiSize->width,            \
                     pRoiSize->height, kernelSize, borderFlags, sliceIndex);                   \
  }
OXV_PYRAMID_SMOOTH_32F_DEFINE(pyramidDownSmooth3_32f_C1R)
OXV_PYRAMID_SMOOTH_32F_DEFINE(pyramidDownSmooth5_32f_C1R)
OXV_PYRAMID_SMOOTH_32F_DEFINE(pyramidDownSmoothAny_32f_C1R)
#define OXV_PYRAMID_SMOOTH_32F_DEFINE_C3(name)                                                  \
  OXV_PYRAMID_SMOOTH_32F_KERNEL(name) {                                                         \
    smooth32f<false>(pSrc, int64_t{srcStep} * 4, pOut, int64_t{outRowLen} * 4, pCtx,           \
                     roiSize.width, roiSize.height, kernelSize, borderFlags, sliceIndex, 3);   \
  }
OXV_PYRAMID_SMOOTH_32F_DEFINE_C3(pyramidDownSmooth3_32f_C3R)
OXV_PYRAMID_SMOOTH_32F_DEFINE_C3(pyramidDownSmooth5_32f_C3R)
OXV_PYRAMID_SMOOTH_32F_DEFINE_C3(pyramidDownSmoothAny_32f_C3R)
OXV_PYRAMID_SMOOTH_32F_DEFINE_L(pyramidDownSmooth3_32f_C1R_L)
OXV_PYRAMID_SMOOTH_32F_DEFINE_L(pyramidDownSmooth5_32f_C1R_L)
OXV_PYRAMID_SMOOTH_32F_DEFINE_L(pyramidDownSmoothAny_32f_C1R_L)

bool pyramidDownHalve_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t, float* pDst,
                              int32_t dstStep, int32_t, int32_t, int32_t) {
  smooth32f<true>(pSrc, srcStep, pDst, dstStep, pSpec->pContext, roi.width, roi.height,
                  pSpec->kernelSize, kTopIsEdge | kBottomIsEdge, 0, 1, nullptr,
                  halvingStreamRow(pSpec, roi));
  return true;
}

bool pyramidDownHalve_32f_C3R(const float* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t, float* pDst,
                              int32_t dstStep, int32_t, int32_t, int32_t) {
  smooth32f<true>(pSrc, srcStep, pDst, dstStep, pSpec->pContext, roi.width, roi.height,
                  pSpec->kernelSize, kTopIsEdge | kBottomIsEdge, 0, 3, static_cast<float*>(pSpec->pWork),
                  halvingStreamRow(pSpec, roi, 3));
  return true;
}

bool pyramidDownHalve_32f_C1R_L(const float* pSrc, int64_t srcStep, const ImageSizeL* pRoi,
                                const PyramidLayerDownSpecL* pSpec, int64_t, float* pDst,
                                int64_t dstStep, int32_t, int32_t, int32_t) {
  smooth32f<true>(pSrc, srcStep, pDst, dstStep, pSpec->pContext, pRoi->width, pRoi->height,
                  pSpec->kernelSize, kTopIsEdge | kBottomIsEdge, 0, 1, nullptr,
                  halvingStreamRow(pSpec, *pRoi));
  return true;
}

}  // namespace oxv::pyramid
