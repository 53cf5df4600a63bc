// Pyramids, layer up: the mirrored border copy of a source into the packed
// image the generic pass reads.  The border module's mirror copies do the
// work (the same reflection: period 2 (n - 1), a one-pixel run repeated);
// the destination's step is its packed row.
#include "border/border.h"
#include "pyramid/pyramid_up.h"

namespace oxv::pyramid {

#define OXV_DEFINE_PYRAMID_UP_BORDER(tc, T, C)                                                 \
  void pyramidUpCopyBorder_##tc(const T* pSrc, int32_t srcStep, ImageSize srcRoi, T* pDst,    \
                                int32_t /*borderType: mirror*/, int32_t leftBorder,            \
                                int32_t rightBorder, int32_t topBorder, int32_t bottomBorder) { \
    const ImageSize bordered{leftBorder + srcRoi.width + rightBorder,                          \
                             topBorder + srcRoi.height + bottomBorder};                        \
    const int32_t packedStep = bordered.width * (C) * static_cast<int32_t>(sizeof(T));   \
    (void)copyBorderMirror_##tc(pSrc, srcStep, srcRoi, pDst, packedStep, bordered, topBorder,  \
                                leftBorder);                                                   \
  }
OXV_PYRAMID_UP_BORDER_FORMS(OXV_DEFINE_PYRAMID_UP_BORDER)
#undef OXV_DEFINE_PYRAMID_UP_BORDER

void pyramidUpCopyBorder_32f_C1R_L(const float* pSrc, int64_t srcStep, const ImageSizeL* pSrcRoi,
                                   float* pDst, int32_t /*borderType: mirror*/, int32_t leftBorder,
                                   int32_t rightBorder, int32_t topBorder, int32_t bottomBorder) {
  const ImageSizeL bordered{leftBorder + pSrcRoi->width + rightBorder,
                            topBorder + pSrcRoi->height + bottomBorder};
  (void)copyBorderMirror_32f_C1R_L(pSrc, srcStep, pSrcRoi, pDst,
                                   bordered.width * static_cast<int64_t>(sizeof(float)), &bordered,
                                   topBorder, leftBorder);
}

}  // namespace oxv::pyramid
