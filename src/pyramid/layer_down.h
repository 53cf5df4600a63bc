// Pyramids: the layer-down operation, one template over the seven members,
// and the tables of smoothing kernels it reaches through the dispatchers.
//
// A call smooths the source into the plane at the start of its spec's work
// area and resamples the plane into the destination (resample.h):
//   small-image path  k >= w or k >= h: pyramidDownSmoothSmall (every member)
//   halving path      a member with a `halve` kernel, a context halvingMode
//                     other than 0 and a destination of ceil(w / 2) x
//                     ceil(h / 2): the kernel smooths and writes the
//                     destination itself, no resampling follows
//   streaming path    a member with a `stream` kernel: smoothing and
//                     resampling in one pass over the rows
//   otherwise         the dispatcher runs the 3-tap, 5-tap or any-size kernel
//                     of the member, then the resampling.
//
// Checks, in this order (the first failing one decides; nothing is written
// on failure):
//   1. pSrc, pDst or pSpec null                                        -8
//   2. source height, then width below 1                               -6
//   3. srcStep, then dstStep below the row's bytes                     -16
//   4. 16u, 32f: srcStep or dstStep (its low 32 bits) not a multiple of
//      the element size                                                -108
//   5. this spec's rate outside 1.0 < r <= 10.0 (NaN included)          -5
//   6. destination size: the entry behind the first entry of this spec's
//      level table equal to the source size (when that is not the last),
//      else the level-size rule at this spec's rate; height, then width
//      differing (or no size by the rule)                              -6
//   7. only when the size came from the rule: `ready` other than 1     -5
//   8. a spec laid for another data type or channel count, or a record
//      no Init laid at this address (never initialised, overwritten;
//      its level table is not read in 6)                                -5
//   9. a source wider or higher than its spec was laid for            -6
//  10. a source or destination plane 64-bit offsets cannot walk       -232
// A destination sharing bytes with the source gives the out-of-place
// result: the small-image and two-stage paths read the whole source before
// they write a destination byte, and the halving and streaming paths are
// taken only when the destination shares no byte with the source or the
// spec (or else, for a member whose halving kernel does not give the
// resampling's bytes, the call answers -9998 after the checks).
//
// Extension points for the 8u and 32f members:
//   - LayerDownKernels<F> (layer_down_kernels.cpp): the member's 3-tap,
//     5-tap and any-size smoothing kernels (the dispatchers' argument list)
//     and its optional halving kernel; a null smoothing entry makes the
//     normal path answer StatusModeNotSupported (no export reaches it);
//   - the kernels run in runRowWindow (smooth_frame.h) with a policy of
//     their own, as smooth_16u.cpp does;
//   - pyramidLayerDownCore<F> is instantiated for every member: an export
//     is a one-line wrapper (layer_down_exports.cpp).
#pragma once
#include <cstdint>

#include "pyramid/layer_down_traits.h"

namespace oxv::pyramid {

template <LayerDownForm F>
struct LayerDownKernels {
  using T = LayerDownTraits<F>;
  // (pSrc, srcStep in elements (bytes for 8u), pWork, pCtx, workRowLen, roi,
  //  kernelSize, scaleShift, borderFlags, sliceIndex)
  using SmoothKernel = void (*)(const typename T::Src*, typename T::Count, typename T::Work*,
                                typename T::Context*, typename T::Count, typename T::SizeArg,
                                int32_t, int32_t, uint32_t, int32_t);
  // (pSrc, srcStep in bytes, roi, pSpec, workRowLen, pDst, dstStep in bytes,
  //  scaleShift, fracBits, halvingMode): writes ceil(w / 2) x ceil(h / 2)
  // destination pixels; false when it cannot run now (the caller then
  // smooths and resamples).
  using HalveKernel = bool (*)(const typename T::Src*, typename T::Count, typename T::SizeArg,
                               const typename T::Spec*, typename T::Count, typename T::Src*,
                               typename T::Count, int32_t, int32_t, int32_t);
  // (pSrc, srcStep in bytes, roi, pSpec, pDst, dstStep in bytes, dstRoi):
  // smoothing and resampling in one pass over the rows, the bytes of the
  // two stages; false when it cannot run now.
  using StreamKernel = bool (*)(const typename T::Src*, typename T::Count, typename T::SizeArg,
                                const typename T::Spec*, typename T::Src*, typename T::Count,
                                typename T::SizeArg);
  SmoothKernel smooth3;
  SmoothKernel smooth5;
  SmoothKernel smoothAny;
  HalveKernel halve;
  // The halving kernel writes exactly what smoothing and decimation give, so
  // the two-stage path may stand in for it.
  bool halveMatchesResampling;
  StreamKernel stream;
  // Optional: for a halving kernel whose bytes match the two stages for some
  // specs only, true for those (in place of halveMatchesResampling).
  bool (*halveMatchesFor)(const typename T::Spec&) = nullptr;
};

template <LayerDownForm F>
const LayerDownKernels<F>& layerDownKernels();

// The dispatcher: the member's kernel for a spec's kernel size (3, 5,
// other), with the step converted to elements (8u: bytes), border flags 3
// and slice 0.  False when the member has no such kernel.
template <LayerDownForm F>
bool pyramidDownSmoothDispatch(const typename LayerDownTraits<F>::Src* pSrc,
                               typename LayerDownTraits<F>::Count srcStep,
                               typename LayerDownTraits<F>::SizeArg roi,
                               const typename LayerDownTraits<F>::Spec* pSpec,
                               typename LayerDownTraits<F>::Count workRowLen,
                               int32_t scaleShift);

// The operation (checks above, then the paths).  The _L member takes its
// sizes by pointer (copies made by its export).
template <LayerDownForm F>
StatusCode pyramidLayerDownCore(const typename LayerDownTraits<F>::Src* pSrc,
                                typename LayerDownTraits<F>::Count srcStep,
                                const typename LayerDownTraits<F>::Size& srcRoi,
                                typename LayerDownTraits<F>::Src* pDst,
                                typename LayerDownTraits<F>::Count dstStep,
                                const typename LayerDownTraits<F>::Size& dstRoi,
                                typename LayerDownTraits<F>::Spec* pSpec);

}  // namespace oxv::pyramid
