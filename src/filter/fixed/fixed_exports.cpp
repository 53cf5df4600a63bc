// Fixed-kernel filters: the exported functions, one row of the table per
// filter: (name, type suffix, source, destination and border-value types,
// variant, work after the checks).
#include "filter/fixed/fixed_core.h"
#include "filter/fixed/fixed_driver.h"

using namespace oxv::fixed;

// The 8u low-pass and the 8u16s Sobel cross size their buffers by one rule:
// their two size queries are one query under two names.
#define OXV_FIXED_FILTERS(X)                                                                 \
  X(Lowpass, 32f, float, float, float, kLowpass32f, lowpassWork_32f)                         \
  X(SobelCross, 32f, float, float, float, kSobelCross32f, sobelCrossWork_32f)                \
  X(Laplacian, 32f, float, float, float, kLaplacian32f, laplacianWork_32f)                   \
  X(Laplacian, 8u16s, uint8_t, int16_t, uint8_t, kLaplacian8u16s, laplacianWork_8u16s)       \
  X(Lowpass, 8u, uint8_t, uint8_t, uint8_t, kLowpass8u, lowpassWork_8u)                      \
  X(SobelCross, 8u16s, uint8_t, int16_t, uint8_t, kSobelCross8u16s, sobelCrossWork_8u16s)

#define OXV_FIXED_EXPORTS(name, tn, S, D, V, variant, work)                                  \
  extern "C" OXV_API StatusCode oxviFilter##name##GetBufferSize_##tn##_C1R(                  \
      ImageSize roiSize, MaskSize mask, int32_t* pBufferSize) {                              \
    return fixedBufferSizeQuery(variant.bufferSize, roiSize, mask, pBufferSize);             \
  }                                                                                          \
  extern "C" OXV_API StatusCode oxviFilter##name##Border_##tn##_C1R(                         \
      const S* pSrc, int32_t srcStep, D* pDst, int32_t dstStep, ImageSize roiSize,           \
      MaskSize mask, BorderType borderType, V borderValue, uint8_t* pBuffer) {               \
    const uint32_t border = static_cast<uint32_t>(borderType);                               \
    OXV_CHECK(checkFixedArgs(variant, pSrc, srcStep, pDst, dstStep, roiSize, mask, border,   \
                             pBuffer));                                                      \
    work(pSrc, srcStep, pDst, dstStep, roiSize, mask, border, borderValue, pBuffer);         \
    return StatusNoError;                                                                    \
  }

OXV_FIXED_FILTERS(OXV_FIXED_EXPORTS)
