// Separable filter, floating-point path: the six 16u and 32f drivers, one
// template (separable_driver_float.h) with the passes of each variant.
#include "filter/separable/separable_driver_float.h"

#include "filter/separable/separable_passes_float.h"

namespace oxv::separable {

// Each expansion defines one driver that forwards its arguments unchanged to floatDriver, which
// does all the work. The types and ch tokens only build the name, so 16u with C3 gives
// separableDriver_16u_C3R, while T and nch select the template instance; nch must therefore match
// the digit in ch. The variadic tail carries the column passes, letting a variant name one or two.
#define OXV_SEPARABLE_FLOAT_DRIVER(types, ch, T, nch, ...)                                      \
  StatusCode separableDriver_##types##_##ch##R(                                                 \
      const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep, const ImageSizeL* roiSize,      \
      BorderType borderType, BorderArg<T, nch> borderValue, const FilterSeparableSpec* pSpec,   \
      uint8_t* pBuffer) {                                                                       \
    return floatDriver<T, nch, __VA_ARGS__>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,  \
                                            borderValue, pSpec, pBuffer);                       \
  }

// With no second pass named, LargeColumnPass stays nullptr and these drivers skip the overlap and
// size test; the 32f ones switch passes when it succeeds.
OXV_SEPARABLE_FLOAT_DRIVER(16u, C1, uint16_t, 1, &separableColumnPass_16u)
OXV_SEPARABLE_FLOAT_DRIVER(16u, C3, uint16_t, 3, &separableColumnPass_16u)
OXV_SEPARABLE_FLOAT_DRIVER(16u, C4, uint16_t, 4, &separableColumnPass_16u)
OXV_SEPARABLE_FLOAT_DRIVER(32f, C1, float, 1, &separableColumnPass_32f,
                           &separableColumnPassToMemory_32f)
OXV_SEPARABLE_FLOAT_DRIVER(32f, C3, float, 3, &separableColumnPass_32f,
                           &separableColumnPassToMemory_32f)
OXV_SEPARABLE_FLOAT_DRIVER(32f, C4, float, 4, &separableColumnPass_32f,
                           &separableColumnPassToMemory_32f)

#undef OXV_SEPARABLE_FLOAT_DRIVER

}  // namespace oxv::separable
