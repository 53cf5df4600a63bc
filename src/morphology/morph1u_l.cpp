// One-bit dilation and erosion with 64-bit sizes: the mask from the
// kernel-data block of a DilateErodeSpecL, the cores and their exports.
#include "frame/check.h"
#include "morphology/morph1u.h"
#include "morphology/morph_element.h"
#include "morphology/morph_l_record.h"

namespace oxv::morph1u {

using morph::loadField;

// Gathers the block's fields into the same Mask1u that the 32-bit path gets from readSpec, so both
// share checkPlanes and run. The mask and flag arrays are not copied: the returned pointers are
// those stored in the block, and the arrays must outlive the result.
Mask1u readKernelDataL(const uint8_t* block) {
  using K = morph::DilateErodeKernelDataLOffsets;
  Mask1u m;
  m.maskBytes = loadField<const uint8_t*>(block, K::maskBytes);
  // The clear flags drive erosion and the set flags drive dilation. Exchanging these two loads
  // would make the kernels treat the elements outside the mask as the mask.
  m.clearFlags = loadField<const uint8_t*>(block, K::zeroMask);
  m.setFlags = loadField<const uint8_t*>(block, K::nonzeroMask);
  m.width = loadField<int64_t>(block, K::maskWidth);
  m.height = loadField<int64_t>(block, K::maskHeight);
  // Anchors and reaches are stored as 32-bit fields while the mask sizes are 64-bit. Each load
  // must name the stored type, or it would take in bytes of a neighbouring field.
  m.anchorX = loadField<int32_t>(block, K::anchorX);
  m.anchorY = loadField<int32_t>(block, K::anchorY);
  m.rightReach = loadField<int32_t>(block, K::reachRight);
  m.bottomReach = loadField<int32_t>(block, K::reachBottom);
  m.kind = loadField<uint32_t>(block, K::kind);
  return m;
}

#define OXV_MORPH1U_EDGE_MEMBER_L(name, dilate, inMem)                                          \
  void name(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset, uint8_t* dst,          \
            int64_t dstStep, uint32_t dstBitOffset, int64_t width, const uint8_t* kernelData,  \
            int64_t rows, uint32_t borderType, uint8_t borderValue) {                          \
    edgeColumns<dilate, inMem>(src, srcStep, srcBitOffset, dst, dstStep, dstBitOffset, width,  \
                               readKernelDataL(kernelData), rows, borderType, borderValue);    \
  }
// Each of these reads the kernel-data block afresh on every call and passes the result to
// edgeColumns; they differ only in operation and in whether side pixels may come from memory.
OXV_MORPH1U_EDGE_MEMBER_L(dilateEdgeColumns_1u_C1R_L, true, false)
OXV_MORPH1U_EDGE_MEMBER_L(dilateEdgeColumnsInMem_1u_C1R_L, true, true)
OXV_MORPH1U_EDGE_MEMBER_L(erodeEdgeColumns_1u_C1R_L, false, false)
OXV_MORPH1U_EDGE_MEMBER_L(erodeEdgeColumnsInMem_1u_C1R_L, false, true)
#undef OXV_MORPH1U_EDGE_MEMBER_L

namespace {

// Shared body of both cores. It checks everything before the first write to pDst, and the order of
// the checks fixes the status returned when several arguments are wrong.
template <bool kDilate>
StatusCode core(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset, uint8_t* pDst,
                int64_t dstStep, int32_t dstBitOffset, const ImageSizeL* pRoiSize,
                int32_t borderType, const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                uint8_t* pBuffer) {
  // pBorderValue is left out on purpose: it may be null unless the border type calls for a value.
  OXV_CHECK(check::notNull(pSrc, pDst, pRoiSize, pSpec, pBuffer));
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  const int64_t w = pRoiSize->width, h = pRoiSize->height;
  OXV_CHECK(check::size(w, h));
  // The sizes arrive as 64-bit numbers, but a side longer than the 32-bit maximum is still
  // refused.
  if (w > kInt32Max || h > kInt32Max) return StatusSizeTooLarge;
  const int64_t rowBytes = (w + 7) >> 3;
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  const uint32_t raw = static_cast<uint32_t>(borderType);
  uint32_t bt = 0;
  uint8_t bv = 0;
  // The value is read only for BorderConst, after the null test below.
  OXV_CHECK(normaliseBorder(kDilate, raw, 0, &bt, &bv));
  // Tests the raw type, not bt: normaliseBorder also turns BorderDefault into BorderConst, and
  // that case must keep the neutral value already in bv rather than ask the caller for one.
  const bool needsValue = raw != BorderInMem && (raw & 0xFu) == BorderConst;
  const bool missingValue = needsValue && pBorderValue == nullptr;
  // Both branches make the same two tests in opposite order. The difference shows only when both
  // conditions hold: dilation then reports the in-place status and erosion the null pointer
  // status.
  if (kDilate) {
    if (pSrc == pDst) return StatusInPlaceNotSupported;
    if (missingValue) return StatusNullPointer;
  } else {
    if (missingValue) return StatusNullPointer;
    if (pSrc == pDst) return StatusInPlaceNotSupported;
  }
  // Replaces the 0 passed to normaliseBorder. Any nonzero byte counts as 1, so a border value of
  // 255 and one of 1 give the same result.
  if (needsValue) bv = *pBorderValue != 0 ? 1 : 0;
  // Must come before the kernel-data pointer is loaded, since readKernelDataL follows that pointer
  // straight away.
  if (!morph::dilateErodeSpecLIntact(pSpec)) return StatusNullPointer;
  const Mask1u m =
      readKernelDataL(loadField<const uint8_t*>(pSpec, morph::DilateErodeSpecLOffsets::kernelData));
  // The same split as in the 32-bit path: offset 19 moves the pointer by 2 bytes and leaves bit 3.
  // checkPlanes and run get these reduced values.
  const uint8_t* src = pSrc + (srcBitOffset >> 3);
  uint8_t* dst = pDst + (dstBitOffset >> 3);
  const uint32_t sb = static_cast<uint32_t>(srcBitOffset & 7);
  const uint32_t db = static_cast<uint32_t>(dstBitOffset & 7);
  OXV_CHECK(checkPlanes(src, srcStep, sb, dst, dstStep, db, w, h, bt, m));
  // The copy takes the original pointers and full offsets, because copyRegion_1u_C1R_L splits them
  // itself. It needs no work buffer, although a null pBuffer has already been refused above.
  if (m.kind == kKindCopy) {
    copyRegion_1u_C1R_L(pSrc, srcStep, static_cast<uint32_t>(srcBitOffset), pDst, dstStep,
                        static_cast<uint32_t>(dstBitOffset), w, h);
    return StatusNoError;
  }
  // pBuffer has to hold the tallest strip, (2 * mask height - 1) * borderedRowStride(w, mask
  // width) bytes. A width of 1000 with a 3 x 3 mask takes 5 rows of 128 bytes, 640 in all.
  run(kDilate, src, srcStep, sb, dst, dstStep, db, w, h, bt, bv, m, pBuffer);
  return StatusNoError;
}

}  // namespace

StatusCode dilateCore_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                               uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                               const ImageSizeL* pRoiSize, int32_t borderType,
                               const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                               uint8_t* pBuffer) {
  return core<true>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, pRoiSize,
                    borderType, pBorderValue, pSpec, pBuffer);
}

StatusCode erodeCore_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                              uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                              const ImageSizeL* pRoiSize, int32_t borderType,
                              const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                              uint8_t* pBuffer) {
  return core<false>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, pRoiSize,
                     borderType, pBorderValue, pSpec, pBuffer);
}

}  // namespace oxv::morph1u

// Each export runs its core on its own copy of the size record.
#define OXV_MORPH1U_L_EXPORT(name, coreFn)                                                    \
  extern "C" OXV_API StatusCode name(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset, \
                                     uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,     \
                                     const ImageSizeL* pRoiSize, BorderType borderType,        \
                                     const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec, \
                                     uint8_t* pBuffer) {                                       \
    if (pRoiSize == nullptr) return StatusNullPointer;                                         \
    const ImageSizeL roi = *pRoiSize;                                                          \
    return oxv::morph1u::coreFn(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, &roi, \
                                borderType, pBorderValue, pSpec, pBuffer);                     \
  }
// The null test on pRoiSize stands in the export because the record is read there, before the core
// runs its own checks. A null size record is therefore reported ahead of any other wrong argument.
OXV_MORPH1U_L_EXPORT(oxviDilate_1u_C1R_L, dilateCore_1u_C1R_L)
OXV_MORPH1U_L_EXPORT(oxviErode_1u_C1R_L, erodeCore_1u_C1R_L)
#undef OXV_MORPH1U_L_EXPORT
