// One-bit morphology exports: the size queries, the Init functions and the
// dilation and erosion with 32-bit sizes.
#include "frame/check.h"
#include "frame/vector.h"
#include "morphology/morph1u.h"
#include "morphology/morph_element.h"

using namespace oxv;
using namespace oxv::morph1u;
using morph::loadField;
using morph::storeField;

namespace {

StatusCode checkSizes(ImageSize roiSize, ImageSize maskSize) {
  return check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height);
}

// For an even size the anchor is the lower of the two middle cells: width 4 gives 1, width 5 gives
// 2.
ImagePoint centre(ImageSize maskSize) {
  return ImagePoint{(maskSize.width - 1) >> 1, (maskSize.height - 1) >> 1};
}

// Shared body of both exports. The order of the tests decides which status is returned when
// several arguments are wrong, and nothing is written to pDst until all of them have passed.
template <bool kDilate>
StatusCode member(const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset, uint8_t* pDst,
                  int32_t dstStep, int32_t dstBitOffset, ImageSize roiSize, BorderType borderType,
                  uint8_t borderValue, const MorphologyBorder1uSpec* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  const int64_t rowBytes = (int64_t{roiSize.width} + 7) >> 3;
  // The steps are compared as signed numbers, so zero and negative steps are refused too.
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  uint32_t bt = 0;
  uint8_t bv = 0;
  OXV_CHECK(normaliseBorder(kDilate, static_cast<uint32_t>(borderType), borderValue, &bt, &bv));
  if (pSrc == pDst) return StatusInPlaceNotSupported;
  // The spec must pass this test before readSpec takes sizes and pointers from it. A spec that
  // fails is reported with the null pointer status.
  if (!spec1uIntact(pSpec)) return StatusNullPointer;
  const Mask1u m = readSpec(pSpec);
  // Bounds the tallest strip that run builds, 2 * height - 1 rows. A width of 1000000 with a 5 x 5
  // mask needs 9 rows of 125008 bytes, 1125072 in all. A copy uses no buffer and is exempt.
  if (m.kind != kKindCopy &&
      (2 * m.height - 1) * borderedRowStride(roiSize.width, m.width) > kInt32Max)
    return StatusSizeTooLarge;
  // Whole bytes of the offset move into the pointer and 0 to 7 bits remain, as the row kernels
  // require: offset 19 becomes 2 bytes and 3 bits.
  const uint8_t* src = pSrc + (srcBitOffset >> 3);
  uint8_t* dst = pDst + (dstBitOffset >> 3);
  const uint32_t sb = static_cast<uint32_t>(srcBitOffset & 7);
  const uint32_t db = static_cast<uint32_t>(dstBitOffset & 7);
  OXV_CHECK(checkPlanes(src, srcStep, sb, dst, dstStep, db, roiSize.width, roiSize.height, bt, m));
  run(kDilate, src, srcStep, sb, dst, dstStep, db, roiSize.width, roiSize.height, bt, bv, m,
      pBuffer);
  return StatusNoError;
}

}  // namespace

// Both results are stored only after the sizes have passed, so a failing call leaves the caller's
// values as they were.
extern "C" OXV_API StatusCode oxviMorphologyBorderGetSize_1u_C1R(ImageSize roiSize,
                                                                 ImageSize maskSize,
                                                                 int32_t* pSpecSize,
                                                                 int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpecSize, pBufferSize));
  OXV_CHECK(checkSizes(roiSize, maskSize));
  Sizes1u s;
  OXV_CHECK(borderSizes(roiSize.width, maskSize, &s));
  *pSpecSize = static_cast<int32_t>(s.spec);
  *pBufferSize = static_cast<int32_t>(s.buffer);
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviMorphologyBorderInit_1u_C1R(ImageSize roiSize,
                                                              const uint8_t* pMask,
                                                              ImageSize maskSize,
                                                              MorphologyBorder1uSpec* pSpec,
                                                              uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pMask, pSpec, pBuffer));
  OXV_CHECK(checkSizes(roiSize, maskSize));
  Sizes1u s;
  // Called for its status alone: a size that the query refuses is refused here too, before the
  // spec is written.
  OXV_CHECK(borderSizes(roiSize.width, maskSize, &s));
  return morphologyBorderSpecInit_1u(roiSize.width, pMask, maskSize, centre(maskSize), pSpec,
                                     pBuffer);
}

extern "C" OXV_API StatusCode oxviMorphAdvGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize,
                                                         int32_t* pSpecSize,
                                                         int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpecSize, pBufferSize));
  OXV_CHECK(checkSizes(roiSize, maskSize));
  Sizes1u s;
  OXV_CHECK(advSizes(roiSize, maskSize, &s));
  *pSpecSize = static_cast<int32_t>(s.spec);
  *pBufferSize = static_cast<int32_t>(s.buffer);
  return StatusNoError;
}

// Lays out one record as header, first spec, second spec and reflected mask bytes, and one buffer
// as two equal work areas followed by the intermediate image. Both blocks need the sizes that
// oxviMorphAdvGetSize_1u_C1R reports for the same arguments.
extern "C" OXV_API StatusCode oxviMorphAdvInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                      ImageSize maskSize, MorphAdv1uSpec* pSpec,
                                                      uint8_t* pBuffer) {
  using A = Adv1uOffsets;
  OXV_CHECK(check::notNull(pMask, pSpec, pBuffer));
  OXV_CHECK(checkSizes(roiSize, maskSize));
  Sizes1u adv, inner;
  // Both size computations come before the first write, so a refused size leaves the record and
  // the buffer untouched.
  OXV_CHECK(advSizes(roiSize, maskSize, &adv));
  OXV_CHECK(borderSizes(roiSize.width, maskSize, &inner));
  uint8_t* rec = reinterpret_cast<uint8_t*>(pSpec);
  auto* specA = reinterpret_cast<MorphologyBorder1uSpec*>(rec + A::inner);
  auto* specB = reinterpret_cast<MorphologyBorder1uSpec*>(rec + A::inner + inner.spec);
  uint8_t* reflected = rec + A::inner + 2 * inner.spec;
  const ImagePoint a = centre(maskSize);
  // advSizes holds the widened width below 2^31 - 1.
  morphologyBorderSpecInit_1u(roiSize.width + maskSize.width - 1, pMask, maskSize, a, specA,
                              pBuffer);
  const int64_t area = int64_t{maskSize.width} * maskSize.height;
  // The mask bytes are read back from the first spec, so that spec has to be initialised before
  // the reflection is made.
  const uint8_t* bytesA = loadField<const uint8_t*>(specA, Spec1uOffsets::maskBytes);
  // Reversing the row-major bytes turns the mask by 180 degrees: in a 3 x 2 mask element 0 (column
  // 0, row 0) trades places with element 5 (column 2, row 1).
  for (int64_t i = 0; i < area; ++i) reflected[i] = bytesA[area - 1 - i];
  // The anchor is mirrored along with the mask so that it stays on the same element. For width 4
  // it moves from column 1 to column 2.
  morphologyBorderSpecInit_1u(roiSize.width, reflected, maskSize,
                              ImagePoint{maskSize.width - 1 - a.x, maskSize.height - 1 - a.y},
                              specB, pBuffer + inner.buffer);
  // The row length, roi width + mask width - 1, is rounded up to a multiple of 32. A 100 x 50
  // region with a 5 x 5 mask gives 128 * 54 = 6912 bytes.
  const int64_t areaBytes = ((int64_t{roiSize.width} + maskSize.width + 30) & ~int64_t{31}) *
                            (int64_t{roiSize.height} + maskSize.height - 1);
  // The record keeps absolute addresses into pSpec and pBuffer. Moving either block afterwards
  // leaves these fields pointing at the old place, so Init has to be run again.
  storeField<void*>(rec, A::first, specA);
  storeField<void*>(rec, A::second, specB);
  storeField<uint8_t*>(rec, A::intermediate, pBuffer + 2 * inner.buffer);
  storeField<uint32_t>(rec, A::intermediateBytes, static_cast<uint32_t>(areaBytes));
  // Distance from the first work area to the second, the same offset that the second spec was
  // initialised with.
  storeField<uint32_t>(rec, A::passOffset, static_cast<uint32_t>(inner.buffer));
  // Holds the same address as A::second, that is the spec built on the reflected mask, not the
  // mask bytes themselves.
  storeField<void*>(rec, A::reflected, specB);
  storeField<int32_t>(rec, A::mode, 0);
  zeroVector_8u(pBuffer + 2 * inner.buffer, static_cast<int32_t>(areaBytes));
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviDilateBorder_1u_C1R(
    const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
    int32_t dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
    const MorphologyBorder1uSpec* pSpec, uint8_t* pBuffer) {
  return member<true>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roiSize,
                      borderType, borderValue, pSpec, pBuffer);
}

extern "C" OXV_API StatusCode oxviErodeBorder_1u_C1R(
    const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
    int32_t dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
    const MorphologyBorder1uSpec* pSpec, uint8_t* pBuffer) {
  return member<false>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roiSize,
                       borderType, borderValue, pSpec, pBuffer);
}
