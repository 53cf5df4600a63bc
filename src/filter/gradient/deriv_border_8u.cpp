// The 8u-to-16s derivative filters with border: entries, engines and
// in-memory kernels generated from one table; the border-column gatherers,
// their tables and the per-pixel border fetch.
#include "filter/gradient/deriv_engine_8u.h"
#include "filter/gradient/gradient_core.h"

namespace oxv::gradient {

// ---- gatherers -------------------------------------------------------------------------------
namespace {

// K border bytes on each side of rowCount consecutive rows: memory on a side
// whose flag (0x40 left, 0x80 right) is set, else by the kind.  Left bytes
// are columns -K .. -1 in that order, right bytes columns w .. w + K - 1.
template <int K, int Kind>
void gatherColumns(const uint8_t* srcRow, int32_t srcStep, int32_t width, uint8_t* leftOut,
                   uint8_t* rightOut, uint8_t borderValue, int32_t borderType, int32_t rowCount) {
  const bool memLeft = borderType & BorderInMemLeft, memRight = borderType & BorderInMemRight;
  for (int32_t r = 0; r < rowCount; ++r) {
    const uint8_t* row = rowAt(srcRow, srcStep, r);
    for (int j = 0; j < K; ++j) {
      const int64_t lc = j - K;              // column -K + j
      const int64_t rc = int64_t{width} + j;  // column w + j
      uint8_t l, rt;
      if constexpr (Kind == BorderConst) {
        l = rt = borderValue;
      } else if constexpr (Kind == BorderReplicate) {
        l = row[0];
        rt = row[width - 1];
      } else {  // mirror: column -c reads c, column w - 1 + c reads w - 1 - c
        l = row[-lc];
        rt = row[2 * (int64_t{width} - 1) - rc];
      }
      leftOut[r * K + j] = memLeft ? row[lc] : l;
      rightOut[r * K + j] = memRight ? row[rc] : rt;
    }
  }
}

}  // namespace

// gatherer, K, kind
#define OXV_BORDER_COLUMN_GATHERERS(X)               \
  X(borderColumnReplicate_8u, 1, BorderReplicate)    \
  X(borderColumnMirror_8u, 1, BorderMirror)          \
  X(borderColumnConst_8u, 1, BorderConst)            \
  X(borderColumnReplicate5x5_8u, 2, BorderReplicate) \
  X(borderColumnMirror5x5_8u, 2, BorderMirror)       \
  X(borderColumnConst5x5_8u, 2, BorderConst)

#define OXV_DEFINE_GATHERER(name, K, Kind)                                                     \
  void name(const uint8_t* srcRow, int32_t srcStep, int32_t width, uint8_t* leftOut,           \
            uint8_t* rightOut, uint8_t borderValue, int32_t borderType, int32_t rowCount) {    \
    gatherColumns<K, Kind>(srcRow, srcStep, width, leftOut, rightOut, borderValue, borderType, \
                           rowCount);                                                          \
  }
OXV_BORDER_COLUMN_GATHERERS(OXV_DEFINE_GATHERER)
#undef OXV_DEFINE_GATHERER
#undef OXV_BORDER_COLUMN_GATHERERS

int32_t pixelWithBorder_8u(const uint8_t* src, int32_t srcStep, ImageSize roiSize, int32_t x,
                           int32_t y, int32_t mode, int32_t flags, uint8_t borderValue) {
  return derivFetch8u(src, srcStep, roiSize.width, roiSize.height, x, y, mode,
                      flags & BorderInMem, borderValue);
}

// ---- engines and in-memory kernels ---------------------------------------------------------
// engine, in-memory kernel, filter traits, gatherer table (by the mask)
#define OXV_DERIV_ENGINES_8U(X)                                                                    \
  X(sobelXBorder3x3_8u16s_C1R, sobelXInMemory3x3_8u16s, SobelX3_8u, kBorderColumnTable3x3)         \
  X(sobelXBorder5x5_8u16s_C1R, sobelXInMemory5x5_8u16s, SobelX5_8u, kBorderColumnTable5x5)         \
  X(sobelNegXBorder3x3_8u16s_C1R, sobelNegXInMemory3x3_8u16s, SobelNegX3_8u,                       \
    kBorderColumnTable3x3)                                                                         \
  X(sobelNegXBorder5x5_8u16s_C1R, sobelNegXInMemory5x5_8u16s, SobelNegX5_8u,                       \
    kBorderColumnTable5x5)                                                                         \
  X(sobelYBorder3x3_8u16s_C1R, sobelYInMemory3x3_8u16s, SobelY3_8u, kBorderColumnTable3x3)         \
  X(sobelYBorder5x5_8u16s_C1R, sobelYInMemory5x5_8u16s, SobelY5_8u, kBorderColumnTable5x5)         \
  X(scharrXBorderRows_8u16s_C1R, scharrXInMemory_8u16s, ScharrX_8u, kBorderColumnTable3x3)         \
  X(scharrYBorderRows_8u16s_C1R, scharrYInMemory_8u16s, ScharrY_8u, kBorderColumnTable3x3)

#define OXV_DERIV_ENGINE_8U(engine, inMemory, Filter, table)                                 \
  void engine(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,          \
              ImageSize roi, uint32_t borderType, uint8_t borderValue) {                     \
    derivEngine8u<Filter>(pSrc, srcStep, pDst, dstStep, roi, borderType, borderValue, table); \
  }                                                                                          \
  void inMemory(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,        \
                ImageSize roi) {                                                             \
    if (roi.width < 1 || roi.height < 1) return;                                             \
    derivInMemory8u<Filter>(gradientKernels8u(), pSrc, srcStep, pDst, dstStep, roi.width,    \
                            roi.height);                                                     \
  }
OXV_DERIV_ENGINES_8U(OXV_DERIV_ENGINE_8U)
#undef OXV_DERIV_ENGINE_8U

// ---- entries ---------------------------------------------------------------------------------
namespace {

StatusCode derivEntry8u(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                        ImageSize roi, int32_t mask, uint32_t borderType, uint8_t borderValue,
                        uint8_t* pBuffer, DerivMasks masks, DerivEngine8u engine3x3,
                        DerivEngine8u engine5x5) {
  OXV_CHECK(checkDerivBorder(pSrc, srcStep, pDst, dstStep, roi, mask, borderType, pBuffer, masks,
                             DerivInPlace::kNone));
  (mask == MaskSize3x3 ? engine3x3 : engine5x5)(pSrc, srcStep, pDst, dstStep, roi, borderType,
                                                borderValue);
  return StatusNoError;
}

}  // namespace

// entry name, masks taken, engine for mask 33, engine for mask 55
#define OXV_DERIV_ENTRIES_8U(X)                                                                \
  X(sobelXBorder_8u16s_C1R, kSobel, sobelXBorder3x3_8u16s_C1R, sobelXBorder5x5_8u16s_C1R)      \
  X(sobelNegXBorder_8u16s_C1R, kSobel, sobelNegXBorder3x3_8u16s_C1R,                           \
    sobelNegXBorder5x5_8u16s_C1R)                                                              \
  X(sobelYBorder_8u16s_C1R, kSobel, sobelYBorder3x3_8u16s_C1R, sobelYBorder5x5_8u16s_C1R)      \
  X(scharrXBorder_8u16s_C1R, kScharr, scharrXBorderRows_8u16s_C1R, scharrXBorderRows_8u16s_C1R) \
  X(scharrYBorder_8u16s_C1R, kScharr, scharrYBorderRows_8u16s_C1R, scharrYBorderRows_8u16s_C1R)

#define OXV_DERIV_ENTRY_8U(name, masks, engine3x3, engine5x5)                                   \
  StatusCode name(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,         \
                  ImageSize roiSize, int32_t mask, uint32_t borderType, uint8_t borderValue,    \
                  uint8_t* pBuffer) {                                                           \
    return derivEntry8u(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue,   \
                        pBuffer, DerivMasks::masks, &engine3x3, &engine5x5);                    \
  }
OXV_DERIV_ENTRIES_8U(OXV_DERIV_ENTRY_8U)
#undef OXV_DERIV_ENTRY_8U

}  // namespace oxv::gradient
