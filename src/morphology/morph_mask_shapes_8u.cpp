// 8u kernels for the mask shapes morphologyBorderSpecInit recognises: the stored
// patterns (cross, diamond, disk), the whole-mask plus sign, and one run per
// row.  Each gives the bytes of the generic kernel for its masks; until
// kernels of their own stand here, each is the generic kernel.
#include "morphology/morph_kernels_8u.h"

namespace oxv::morph {

void dilateMaskPattern_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                          int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                          const uint8_t* mask, uint32_t /*flags*/, int32_t channels) {
  dilateMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void erodeMaskPattern_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                         int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                         const uint8_t* mask, uint32_t /*flags*/, int32_t channels) {
  erodeMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void dilateMaskRowColumn_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                            int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                            const uint8_t* mask, int32_t channels) {
  dilateMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void erodeMaskRowColumn_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                           int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                           const uint8_t* mask, int32_t channels) {
  erodeMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void dilateMaskRowRuns_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                          int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                          const uint8_t* mask, int32_t channels) {
  dilateMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void erodeMaskRowRuns_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                         int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                         const uint8_t* mask, int32_t channels) {
  erodeMaskGeneric_8u(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}

}  // namespace oxv::morph
