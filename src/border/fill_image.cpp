// Region fills: checked entries and kernels for every element type and
// channel count, 32-bit and 64-bit sizes, from one template.
#include <cstring>

#include "border/border.h"
#include "border/border_fill.h"
#include "frame/check.h"

namespace oxv {

// Each expansion defines three functions that all turn value into per-channel form through
// pixelValues. Only the first returns a StatusCode, the one fill::entry gives; the two kernels
// return nothing, so a caller gets no word of bad arguments from them. The _L form takes a 64-bit
// step and reads roiSize through its pointer untested, so that pointer must be valid.
#define OXV_DEFINE_FILL(tn, T, cn, C)                                                          \
  StatusCode fillImage_##tn##_##cn##R(PixelValueArg<T, C> value, T* pDst, int32_t dstStep,    \
                                      ImageSize roiSize) {                                     \
    return fill::entry<T, C>(pixelValues<T, C>(value), pDst, dstStep, roiSize);               \
  }                                                                                            \
  void fillImageKernel_##tn##_##cn##R(PixelValueArg<T, C> value, T* pDst, int32_t dstStep,    \
                                      ImageSize roiSize) {                                     \
    fill::kernel<T, C, false>(pixelValues<T, C>(value), pDst, dstStep, roiSize.width,         \
                              roiSize.height);                                                 \
  }                                                                                            \
  void fillImageKernel_##tn##_##cn##R_L(PixelValueArg<T, C> value, T* pDst, int64_t dstStep,  \
                                        const ImageSizeL* roiSize) {                           \
    fill::kernel<T, C, true>(pixelValues<T, C>(value), pDst, dstStep, roiSize->width,         \
                             roiSize->height);                                                 \
  }
// The list supplies tn and cn purely as name pieces: a row with 8u and C3 would yield
// fillImage_8u_C3R, fillImageKernel_8u_C3R and fillImageKernel_8u_C3R_L.
OXV_FILL_FORMS(OXV_DEFINE_FILL)
#undef OXV_DEFINE_FILL

}  // namespace oxv
