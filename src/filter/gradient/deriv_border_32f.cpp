// The 32f derivative filters with border: entries and passes, generated from
// one table, and the border pixel fetch.
#include "filter/gradient/deriv_driver_32f.h"
#include "filter/gradient/gradient_core.h"

namespace oxv::gradient {

// pass name, filter traits
#define OXV_DERIV_PASSES_32F(X)             \
  X(sobelXBorder3x3_32f_C1R, SobelX3)       \
  X(sobelNegXBorder3x3_32f_C1R, SobelNegX3) \
  X(sobelYBorder3x3_32f_C1R, SobelY3)       \
  X(sobelXBorder5x5_32f_C1R, SobelX5)       \
  X(sobelNegXBorder5x5_32f_C1R, SobelNegX5) \
  X(sobelYBorder5x5_32f_C1R, SobelY5)       \
  X(scharrXBorderRows_32f_C1R, ScharrX)     \
  X(scharrYBorderRows_32f_C1R, ScharrY)

// entry name, masks taken, pass for mask 33, pass for mask 55
#define OXV_DERIV_ENTRIES_32F(X)                                                             \
  X(sobelXBorder_32f_C1R, kSobel, sobelXBorder3x3_32f_C1R, sobelXBorder5x5_32f_C1R)          \
  X(sobelNegXBorder_32f_C1R, kSobel, sobelNegXBorder3x3_32f_C1R, sobelNegXBorder5x5_32f_C1R) \
  X(sobelYBorder_32f_C1R, kSobel, sobelYBorder3x3_32f_C1R, sobelYBorder5x5_32f_C1R)          \
  X(scharrXBorder_32f_C1R, kScharr, scharrXBorderRows_32f_C1R, scharrXBorderRows_32f_C1R)    \
  X(scharrYBorder_32f_C1R, kScharr, scharrYBorderRows_32f_C1R, scharrYBorderRows_32f_C1R)

// Wraps one instantiation of derivPass in an ordinary function, fixing the filter at compile time.
// Every pass thereby has the same signature, so its address can be handed to derivEntry32f as a
// DerivPass32f.
#define OXV_DERIV_PASS_32F(name, Filter)                                                     \
  void name(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep, ImageSize roi, \
            uint32_t borderType, float borderValue, uint8_t* pBuffer) {                      \
    derivPass<Filter>(pSrc, srcStep, pDst, dstStep, roi, borderType, borderValue, pBuffer);  \
  }
OXV_DERIV_PASSES_32F(OXV_DERIV_PASS_32F)
#undef OXV_DERIV_PASS_32F

namespace {

// Common body of the public entries: validates the arguments, then runs one of the two passes it
// was given. Keeping the checks here means the passes themselves, which return void, have no way
// to report a bad argument and must only be reached after this point.
StatusCode derivEntry32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                         ImageSize roi, int32_t mask, uint32_t borderType, float borderValue,
                         uint8_t* pBuffer, DerivMasks masks, DerivPass32f pass3x3,
                         DerivPass32f pass5x5) {
  // Must come before the pass is chosen, because the choice below tests only for MaskSize3x3 and
  // sends every other mask value to pass5x5.
  OXV_CHECK(checkDerivBorder(pSrc, srcStep, pDst, dstStep, roi, mask, borderType, pBuffer, masks,
                             DerivInPlace::kRowOrdered));
  (mask == MaskSize3x3 ? pass3x3 : pass5x5)(pSrc, srcStep, pDst, dstStep, roi, borderType,
                                            borderValue, pBuffer);
  return StatusNoError;
}

}  // namespace

// The masks argument is pasted after DerivMasks::, so the table lists bare enumerator names such
// as kSobel. The pass names become function addresses, so each must name a function with the
// DerivPass32f signature.
#define OXV_DERIV_ENTRY_32F(name, masks, pass3x3, pass5x5)                                     \
  StatusCode name(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,            \
                  ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,     \
                  uint8_t* pBuffer) {                                                          \
    return derivEntry32f(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue, \
                         pBuffer, DerivMasks::masks, &pass3x3, &pass5x5);                      \
  }
// For example, sobelYBorder_32f_C1R with MaskSize3x3 ends in sobelYBorder3x3_32f_C1R. The Scharr
// rows name the same pass twice, so the mask does not change which pass they run.
OXV_DERIV_ENTRIES_32F(OXV_DERIV_ENTRY_32F)
#undef OXV_DERIV_ENTRY_32F

void fetchBorderPixel_32f(const float* pSrc, int32_t srcStep, ImageSize roiSize, int32_t x,
                          int32_t y, float* pOut, int32_t kind, int32_t flags, float borderValue) {
  // Only the in-memory side bits of flags are passed on; any border kind encoded in its other bits
  // is dropped.
  DerivBorder b = derivBorder(static_cast<uint32_t>(flags & BorderInMem), borderValue);
  // The explicit kind argument replaces whatever derivBorder set, so this has to follow that call
  // and precede the fetch.
  b.kind = kind;
  *pOut = derivFetch(pSrc, srcStep, roiSize.width, roiSize.height, x, y, b);
}

}  // namespace oxv::gradient
