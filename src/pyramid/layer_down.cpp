// Pyramids: the layer-down operation and its dispatchers, one template over
// the seven members.
#include "pyramid/layer_down.h"

#include <cstring>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "pyramid/pyramid_sizes.h"
#include "pyramid/resample.h"
#include "pyramid/smooth_small.h"

namespace oxv::pyramid {
namespace {

// Copying the bytes reads a V from an address of any alignment, so a caller's spec or level table
// need not be aligned for its type.
template <typename V>
V loadField(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The expected destination size: a spec's level table, else the rule.
template <class Size>
bool expectedSize(const Size* table, int32_t lastLevel, const Size& src, float rate,
                  Size* expect, bool* fromTable) {
  *fromTable = false;
  if (table != nullptr) {
    // A negative lastLevel still has the first entry compared, but i < lastLevel then fails, so
    // the size comes from the rule.
    const int64_t count = lastLevel < 0 ? 1 : int64_t{lastLevel} + 1;
    for (int64_t i = 0; i < count; ++i) {
      const Size e = loadField<Size>(table + i);
      if (e.width != src.width || e.height != src.height) continue;
      // With levels 100 x 80, 50 x 40, 25 x 20 and lastLevel 2, a 50 x 40 source expects 25 x 20
      // from the table. A 25 x 20 source matches the last entry, which has no successor, so the
      // loop ends and the rule decides. Only the first match counts, even when a size is repeated.
      if (i < lastLevel) {
        *expect = loadField<Size>(table + i + 1);
        *fromTable = true;
        return true;
      }
      break;
    }
  }
  return downSize(src, rate, expect);
}

// For the member that takes sizes by pointer this is the address of the argument itself, so s must
// outlive the kernel call; a temporary would not do beyond the full expression.
template <LayerDownForm F>
typename LayerDownTraits<F>::SizeArg sizeArg(const typename LayerDownTraits<F>::Size& s) {
  if constexpr (LayerDownTraits<F>::kSizesL) {
    return &s;
  } else {
    return s;
  }
}

}  // namespace

template <LayerDownForm F>
bool pyramidDownSmoothDispatch(const typename LayerDownTraits<F>::Src* pSrc,
                               typename LayerDownTraits<F>::Count srcStep,
                               typename LayerDownTraits<F>::SizeArg roi,
                               const typename LayerDownTraits<F>::Spec* pSpec,
                               typename LayerDownTraits<F>::Count workRowLen,
                               int32_t scaleShift) {
  using T = LayerDownTraits<F>;
  const LayerDownKernels<F>& K = layerDownKernels<F>();
  const int32_t k = pSpec->kernelSize;
  typename LayerDownKernels<F>::SmoothKernel kernel = k == 3 ? K.smooth3 : k == 5 ? K.smooth5
                                                                                 : K.smoothAny;
  // Reported before anything is run, so the work plane is untouched and the caller can turn it
  // into a status.
  if (kernel == nullptr) return false;
  // Steps in elements: the element size divides them (checked by the caller).
  const typename T::Count step = static_cast<typename T::Count>(srcStep / T::kElementBytes);
  // The kernel writes its smoothed plane to the start of the work area with workRowLen elements
  // per row. The resampling must be given the same row length to find the rows again.
  kernel(pSrc, step, static_cast<typename T::Work*>(pSpec->pWork), pSpec->pContext, workRowLen,
         roi, k, scaleShift, 3, 0);
  return true;
}

template <LayerDownForm F>
StatusCode pyramidLayerDownCore(const typename LayerDownTraits<F>::Src* pSrc,
                                typename LayerDownTraits<F>::Count srcStep,
                                const typename LayerDownTraits<F>::Size& srcRoi,
                                typename LayerDownTraits<F>::Src* pDst,
                                typename LayerDownTraits<F>::Count dstStep,
                                const typename LayerDownTraits<F>::Size& dstRoi,
                                typename LayerDownTraits<F>::Spec* pSpec) {
  using T = LayerDownTraits<F>;
  using Size = typename T::Size;
  using Spec = typename T::Spec;
  using Work = typename T::Work;
  using Count = typename T::Count;

  // The order of the checks from here on is part of the contract: when several arguments are bad,
  // the first failing check decides the status. The null check must lead, since the spec is read
  // further down.
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec));
  // Sizes are widened to 64 bits here, so that products such as rowLen * H below are formed in 64
  // bits.
  const int64_t W = srcRoi.width, H = srcRoi.height;
  const int64_t DW = dstRoi.width, DH = dstRoi.height;
  OXV_CHECK(check::size(H, W));
  OXV_CHECK(check::stepCovers(srcStep, W, T::kPixelBytes));
  OXV_CHECK(check::stepCovers(dstStep, DW, T::kPixelBytes));
  OXV_CHECK(check::stepAligned(static_cast<int32_t>(srcStep), T::kElementBytes));
  OXV_CHECK(check::stepAligned(static_cast<int32_t>(dstStep), T::kElementBytes));

  // The checks and kernels below use this local copy, while pSpec keeps the caller's address,
  // which the intact check and the overlap test need. Passing &s to either would test the wrong
  // place.
  const Spec s = loadField<Spec>(pSpec);
  if (!rateAccepted(s.rate)) return StatusBadArgument;
  Size expect{};
  bool fromTable = false;
  // A record no Init laid at this address is refused below; its level table
  // is never read.
  const bool intact = layerDownSpecIntact(s, pSpec);
  if (!expectedSize(intact ? s.pLevelSizes : nullptr, s.lastLevel, srcRoi, s.rate, &expect,
                    &fromTable))
    return StatusSizeError;
  if (expect.height != DH) return StatusSizeError;
  if (expect.width != DW) return StatusSizeError;
  if (!fromTable && s.ready != 1) return StatusBadArgument;
  // A spec laid for another member, or for a smaller source.
  if (!intact || s.dataType != T::kDataType || s.channels != T::kChannels)
    return StatusBadArgument;
  // The work area was laid out for srcWidth x srcHeight, so a larger source would not fit it.
  // Smaller sources may share the spec. The comparison comes after the intact check because the
  // two fields mean nothing in a record that failed it.
  if (W > s.srcWidth || H > s.srcHeight) return StatusSizeError;
  // Planes 64-bit offsets cannot walk.
  RowSpan srcRows{}, dstRows{};
  // Besides rejecting planes that cannot be walked, these calls fill the two row spans that the
  // overlap test below compares.
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, H - 1, W, T::kPixelBytes, 0, 0, &srcRows));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, DH - 1, DW, T::kPixelBytes, 0, 0, &dstRows));

  const int32_t k = s.kernelSize;
  Work* const work = static_cast<Work*>(s.pWork);
  // A kernel as long as a side goes to the small-image path; k = 5 takes it for a 5 x 40 source,
  // but not for 6 x 40. Its rows are packed at kChannels * W elements, while the other kernels use
  // the member's own row length.
  const bool small = k >= W || k >= H;
  const int64_t rowLen = small ? T::kChannels * W : T::rowLen(W);

  if (small) {
    // The room follows from the size the spec was laid for, not from this call's W and H, which
    // may be smaller.
    const int64_t room = layerDownWorkRoom(layerDownMember(F), s.srcWidth, s.srcHeight, k);
    pyramidDownSmoothSmall<F>(pSrc, srcStep, W, H, static_cast<const typename T::Tap*>(s.pKernelCopy),
                              k, work, rowLen, T::kScaleShift, k / 2, room);
  } else {
    const LayerDownKernels<F>& K = layerDownKernels<F>();
    // The halving and streaming kernels write the destination while they
    // still read the source and this spec: only where it shares no byte
    // with them.
    auto apart = [&] {
      // The layout is recomputed with the caller's address and the laid sizes, and its end serves
      // as the byte length of one single row starting at pSpec. The destination is thus tested
      // against the whole laid area and not just the record.
      const int64_t specBytes =
          layerDownLayout(layerDownMember(F), s.srcWidth, s.srcHeight, k, s.lastLevel,
                          reinterpret_cast<uintptr_t>(pSpec))
              .end;
      return !rowSpansOverlap(srcRows, dstRows) &&
             !rowSpansOverlap(RowSpan{pSpec, specBytes, 0, 1, 0, specBytes}, dstRows);
    };
    // The context is dereferenced only here, after the record has been found intact. Both sides
    // must be the rounded-up half: a 7 x 6 source needs a 4 x 3 destination, and a 3 x 3 one from
    // a level table goes on to the streaming or two-stage path.
    const bool halving = K.halve != nullptr && s.pContext->halvingMode != 0 &&
                         DW == (W + 1) / 2 && DH == (H + 1) / 2;
    // Halving wins over streaming when both apply. A kernel that returns false falls through to
    // the two stages below, as does a streaming member whose destination overlaps.
    if (halving || K.stream != nullptr) {
      if (apart()) {
        if (halving ? K.halve(pSrc, srcStep, sizeArg<F>(srcRoi), &s, static_cast<Count>(rowLen),
                              pDst, dstStep, T::kScaleShift, T::kFracBits, s.pContext->halvingMode)
                    : K.stream(pSrc, srcStep, sizeArg<F>(srcRoi), &s, pDst, dstStep,
                               sizeArg<F>(dstRoi)))
          return StatusNoError;
      } else if (halving && !(K.halveMatchesFor != nullptr ? K.halveMatchesFor(s)
                                                            : K.halveMatchesResampling)) {
        // The two stages could serve an overlapping destination, but for this spec they would give
        // other bytes than the halving kernel. The call refuses rather than let the result depend
        // on where the destination lies. A per-spec answer, when the member has one, takes
        // precedence over the fixed flag.
        return StatusInPlaceNotSupported;
      }
    }
    if (!pyramidDownSmoothDispatch<F>(pSrc, srcStep, sizeArg<F>(srcRoi), &s,
                                      static_cast<Count>(rowLen), T::kScaleShift))
      return StatusModeNotSupported;
  }
  // Both smoothing paths meet here with the plane in the first rowLen * H elements of the work
  // area; the elements after it are handed over as a separate area. For three channels, W = 10, H
  // = 8 and k = 9, rowLen is 30 and that area starts at element 240.
  pyramidDownResample(work, rowLen, W, H, pDst, int64_t{dstStep}, DW, DH, s.rate, T::kChannels,
                      work + rowLen * H, T::kFracBits);
  return StatusNoError;
}

// The template bodies live in this source file, so other units can link only to the forms
// instantiated here. The parameter lists must repeat the definitions exactly.
#define OXV_PYRAMID_LAYER_DOWN_INSTANCE(form)                                                    \
  template bool pyramidDownSmoothDispatch<LayerDownForm::form>(                                 \
      const LayerDownTraits<LayerDownForm::form>::Src*, LayerDownTraits<LayerDownForm::form>::Count, \
      LayerDownTraits<LayerDownForm::form>::SizeArg, const LayerDownTraits<LayerDownForm::form>::Spec*, \
      LayerDownTraits<LayerDownForm::form>::Count, int32_t);                                     \
  template StatusCode pyramidLayerDownCore<LayerDownForm::form>(                                 \
      const LayerDownTraits<LayerDownForm::form>::Src*, LayerDownTraits<LayerDownForm::form>::Count, \
      const LayerDownTraits<LayerDownForm::form>::Size&, LayerDownTraits<LayerDownForm::form>::Src*, \
      LayerDownTraits<LayerDownForm::form>::Count, const LayerDownTraits<LayerDownForm::form>::Size&, \
      LayerDownTraits<LayerDownForm::form>::Spec*);
// A new form needs its own line in this list.
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k8uC1)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k8uC3)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k16uC1)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k16uC3)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k32fC1)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k32fC3)
OXV_PYRAMID_LAYER_DOWN_INSTANCE(k32fC1L)

}  // namespace oxv::pyramid
