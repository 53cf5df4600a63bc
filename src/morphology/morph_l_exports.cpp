// Flat dilation and erosion with 64-bit sizes: the exported spec functions
// and the sixteen members.
#include "morphology/morph_l_member.h"

using namespace oxv;
using namespace oxv::morph;

// ---- spec functions: the Erode names, the Dilate names are the same functions -----
extern "C" OXV_API StatusCode oxviErodeGetBufferSize_L(const ImageSizeL* roiSize,
                                                       const ImageSizeL* maskSize,
                                                       DataType dataType, int32_t numChannels,
                                                       int64_t* pBufferSize) {
  // The answer goes to pBufferSize only on success; after a failed check the caller's variable
  // keeps its old value.
  return erodeBufferSizeCore_L(roiSize, maskSize, dataType, numChannels, pBufferSize);
}
// The region height is range-checked but does not enter the result: the record's size follows from
// the region width and the mask extents.
extern "C" OXV_API StatusCode oxviErodeGetSpecSize_L(const ImageSizeL* roiSize,
                                                     const ImageSizeL* maskSize,
                                                     int64_t* pSpecSize) {
  return erodeSpecSizeCore_L(roiSize, maskSize, pSpecSize);
}
// pSpec must point to at least the bytes oxviErodeGetSpecSize_L reports for the same region width
// and mask; there is no size argument, so a short record cannot be noticed here. The finished
// record holds absolute addresses into itself and has to stay where it was built: after a byte
// copy elsewhere, dilateErodeSpecLIntact fails and the members return the null-pointer status.
extern "C" OXV_API StatusCode oxviErodeInit_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                                              const ImageSizeL* maskSize,
                                              DilateErodeSpecL* pSpec) {
  return erodeInitCore_L(roiSize, pMask, maskSize, pSpec);
}
// An alias gives a second symbol for the same address, and its target has to be defined in this
// same translation unit. The string must match the symbol name exactly, which works here because
// extern "C" leaves the Erode names unmangled.
extern "C" OXV_API StatusCode oxviDilateGetBufferSize_L(const ImageSizeL*, const ImageSizeL*,
                                                        DataType, int32_t, int64_t*)
    __attribute__((alias("oxviErodeGetBufferSize_L")));
extern "C" OXV_API StatusCode oxviDilateGetSpecSize_L(const ImageSizeL*, const ImageSizeL*,
                                                      int64_t*)
    __attribute__((alias("oxviErodeGetSpecSize_L")));
// The record stores no operation, so a spec built under either name serves dilation and erosion
// members alike; the operation comes from the member's template argument.
extern "C" OXV_API StatusCode oxviDilateInit_L(const ImageSizeL*, const uint8_t*,
                                               const ImageSizeL*, DilateErodeSpecL*)
    __attribute__((alias("oxviErodeInit_L")));

// ---- the members ----------------------------------------------------------------------
// One row per member: (name, MorphOp, suffix, element type, channels, status
// of a height or width above 2^31 - 2, status of a step above 2^31 - 2).
// Type code, default border value, step-multiple test and the place of the
// null border-value test (three and four channels early, one channel late)
// follow from the type and channels (morph_l_member.h).
#define OXV_MORPHOLOGY_L_MEMBERS(X)                                                              \
  X(Dilate, MorphOpDilate, 8u_C1R, uint8_t, 1, StatusSizeError, StatusStepError)                 \
  X(Dilate, MorphOpDilate, 8u_C3R, uint8_t, 3, StatusSizeTooLarge, StatusSizeTooLarge)           \
  X(Dilate, MorphOpDilate, 8u_C4R, uint8_t, 4, StatusSizeTooLarge, StatusSizeTooLarge)           \
  X(Dilate, MorphOpDilate, 16u_C1R, uint16_t, 1, StatusSizeError, StatusStepError)               \
  X(Dilate, MorphOpDilate, 16s_C1R, int16_t, 1, StatusSizeError, StatusStepError)                \
  X(Dilate, MorphOpDilate, 32f_C1R, float, 1, StatusSizeError, StatusStepError)                  \
  X(Dilate, MorphOpDilate, 32f_C3R, float, 3, StatusSizeTooLarge, StatusSizeTooLarge)            \
  X(Dilate, MorphOpDilate, 32f_C4R, float, 4, StatusSizeTooLarge, StatusSizeTooLarge)            \
  X(Erode, MorphOpErode, 8u_C1R, uint8_t, 1, StatusSizeError, StatusStepError)                   \
  X(Erode, MorphOpErode, 8u_C3R, uint8_t, 3, StatusSizeError, StatusStepError)                   \
  X(Erode, MorphOpErode, 8u_C4R, uint8_t, 4, StatusSizeTooLarge, StatusSizeTooLarge)             \
  X(Erode, MorphOpErode, 16u_C1R, uint16_t, 1, StatusSizeTooLarge, StatusSizeTooLarge)           \
  X(Erode, MorphOpErode, 16s_C1R, int16_t, 1, StatusSizeTooLarge, StatusSizeTooLarge)            \
  X(Erode, MorphOpErode, 32f_C1R, float, 1, StatusSizeTooLarge, StatusSizeTooLarge)              \
  X(Erode, MorphOpErode, 32f_C3R, float, 3, StatusSizeTooLarge, StatusSizeTooLarge)              \
  X(Erode, MorphOpErode, 32f_C4R, float, 4, StatusSizeTooLarge, StatusSizeTooLarge)

// Turns one row into one exported C function; the row with Erode and 16s_C1R becomes
// oxviErode_16s_C1R_L. The border type is cast to a plain 32-bit word because morphMemberL works
// on its bits, and the entry table is left to that template's default argument.
#define OXV_MORPHOLOGY_L_EXPORT(name, Op, suffix, T, ch, sizeStatus, stepStatus)                \
  extern "C" OXV_API StatusCode oxvi##name##_##suffix##_L(                                      \
      const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep, const ImageSizeL* roiSize,      \
      BorderType borderType, const T* pBorderValue, const DilateErodeSpecL* pSpec,              \
      uint8_t* pBuffer) {                                                                       \
    return morphMemberL<T, ch, Op, sizeStatus, stepStatus>(pSrc, srcStep, pDst, dstStep,        \
                                                           roiSize,                             \
                                                           static_cast<uint32_t>(borderType),   \
                                                           pBorderValue, pSpec, pBuffer);       \
  }
// Defines all the members at once. The two status columns make rows answer differently: with
// covering steps and otherwise valid arguments, a region 2^31 - 1 wide gets -6 from
// oxviErode_8u_C3R_L but -232 from oxviErode_8u_C4R_L.
OXV_MORPHOLOGY_L_MEMBERS(OXV_MORPHOLOGY_L_EXPORT)
#undef OXV_MORPHOLOGY_L_EXPORT
