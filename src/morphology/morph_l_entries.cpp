// Flat dilation and erosion with 64-bit sizes: MorphEntryTable_L.  Every
// entry is the 32-bit family's body with the sizes read from the records.
#include "morphology/morph_body.h"
#include "morphology/morph_kernels_16.h"
#include "morphology/morph_kernels_32f.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_l_engine.h"

namespace oxv::morph {
namespace {

template <typename T, int Ch, MorphOp Op>
void morphEntryL(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                 const ImageSizeL* pRoi, const ImageSizeL* pMaskSize, const uint8_t* pMask,
                 uint32_t maskFlags, uint8_t* pBodyArea) {
  morphBody<T, Op>(static_cast<const T*>(pSrc), elementStep<T>(srcStep), static_cast<T*>(pDst),
                   elementStep<T>(dstStep), pRoi->width, pRoi->height, pMaskSize->width,
                   pMaskSize->height, Ch, pMask, maskFlags, pBodyArea);
}

// One operation's 16 slots: 8u C1, C4, C3, spare; 16s; 16u; 32f C1, C4, C3, spare.
#define OXV_MORPH_L_GROUP(Op)                                                                  \
  morphEntryL<uint8_t, 1, Op>, morphEntryL<uint8_t, 4, Op>, morphEntryL<uint8_t, 3, Op>,       \
      morphEntryL<uint8_t, 3, Op>, morphEntryL<int16_t, 1, Op>, morphEntryL<int16_t, 1, Op>,   \
      morphEntryL<int16_t, 1, Op>, morphEntryL<int16_t, 1, Op>, morphEntryL<uint16_t, 1, Op>,  \
      morphEntryL<uint16_t, 1, Op>, morphEntryL<uint16_t, 1, Op>, morphEntryL<uint16_t, 1, Op>, \
      morphEntryL<float, 1, Op>, morphEntryL<float, 4, Op>, morphEntryL<float, 3, Op>,         \
      morphEntryL<float, 3, Op>

}  // namespace

const MorphEntryTableL& morphEntryTable_L() {
  static constexpr MorphEntryTableL kTable{{OXV_MORPH_L_GROUP(MorphOpDilate),
                                            OXV_MORPH_L_GROUP(MorphOpErode)},
                                           morphClampedSideFn};
  return kTable;
}
#undef OXV_MORPH_L_GROUP

}  // namespace oxv::morph
