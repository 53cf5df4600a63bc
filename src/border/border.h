// Border extension and region copy: two-dimensional copies and fills, and
// copies of a region into a larger image with a constant, replicated or
// mirrored border.  Internal: nothing here is exported; the filter,
// morphology, edge, corner, tracking, segmentation and distance families call
// these functions.
//
// Every checked function tests its arguments before it touches memory and
// returns the first failing code; nothing is written then.  All offsets, row
// byte counts and sizes are computed in 64 bits, in the forms with 32-bit
// sizes too.  Pixels move as bit patterns: the 16u forms serve 16u and 16s
// images, and 32f NaN payloads and -0.0 pass unchanged.  Large copies and
// fills may take non-temporal stores; the bytes written never depend on it.
#pragma once
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

namespace oxv {

// ===========================================================================
// Region copy
// ===========================================================================
// (pSrc, srcStep, pDst, dstStep, roi): -8 for a null pSrc, then a null pDst;
// -6 for a width, then a height, below 1.  Copies width x pixel bytes of each
// row; the steps are used as they are (not compared with the row, any sign).
// Source and destination do not overlap (a plane copied onto itself, same
// pointer and step, is left as it is).
#define OXV_COPY_REGION_FORMS(X) \
  X(8u_C1R, 1)                   \
  X(8u_C3R, 3)                   \
  X(16u_C1R, 2)                  \
  X(32f_C1R, 4)                  \
  X(32f_C3R, 12)                 \
  X(32f_C4R, 16)

#define OXV_DECLARE_COPY_REGION(name, pixelBytes)                                   \
  StatusCode copyRegion_##name(const void* pSrc, int32_t srcStep, void* pDst, \
                               int32_t dstStep, ImageSize roiSize);
OXV_COPY_REGION_FORMS(OXV_DECLARE_COPY_REGION)
#undef OXV_DECLARE_COPY_REGION
// copyRegion_8u_C1R  copyRegion_8u_C3R  copyRegion_16u_C1R (16u and 16s)
// copyRegion_32f_C1R (also 8u C4)  copyRegion_32f_C3R  copyRegion_32f_C4R

// 64-bit sizes; pSize->width counts bytes.  -8 for a null pSrc, pDst or
// pSize (in that order), -6 for a width, then a height, below 1.
StatusCode copyRegion_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                        const ImageSizeL* pSize);

// Four-channel copies that keep channel 3 of the destination; checks as the
// region copies above.
StatusCode copyRegion_8u_AC4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                              int32_t dstStep, ImageSize roiSize);
StatusCode copyRegion_16u_AC4R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                               int32_t dstStep, ImageSize roiSize);

// Unchecked: height rows of widthBytes bytes (both at least 1), each plane at
// its own signed step.  Chooses the row kernel and the store kind by width,
// total size, alignment and the cache size.
void copyByteRows(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                  int64_t widthBytes, int64_t height);

// ===========================================================================
// Region fill
// ===========================================================================
// Every pixel of the width x height region at pDst (rows dstStep bytes apart)
// takes one value: for one channel passed by value, for three or four
// channels a pointer to one element per channel (read before anything is
// written).  Only the width x channels elements of each row are written.
//
// Checked entries: -8 for a null pDst, then (three and four channels) a null
// pValue; -6 for a width, then a height, below 1.  The step is not tested.
// Kernels: no checks; width at least 1; a height below 1 writes nothing.
#define OXV_FILL_FORMS(X)         \
  X(8u, uint8_t, C1, 1)           \
  X(8u, uint8_t, C3, 3)           \
  X(8u, uint8_t, C4, 4)           \
  X(16u, uint16_t, C1, 1)         \
  X(16u, uint16_t, C3, 3)         \
  X(16u, uint16_t, C4, 4)         \
  X(32f, float, C1, 1)            \
  X(32f, float, C3, 3)            \
  X(32f, float, C4, 4)

// The value argument: the element itself for one channel, a pointer to the
// channels otherwise.
template <typename T, int kChannels>
using PixelValueArg = std::conditional_t<kChannels == 1, T, const T*>;
// The kChannels values behind a value argument.
template <typename T, int kChannels>
inline const T* pixelValues(const PixelValueArg<T, kChannels>& value) {
  if constexpr (kChannels == 1)
    return &value;
  else
    return value;
}

#define OXV_DECLARE_FILL(tn, T, cn, C)                                                       \
  StatusCode fillImage_##tn##_##cn##R(PixelValueArg<T, C> value, T* pDst, int32_t dstStep,  \
                                      ImageSize roiSize);                                    \
  void fillImageKernel_##tn##_##cn##R(PixelValueArg<T, C> value, T* pDst, int32_t dstStep,  \
                                      ImageSize roiSize);                                    \
  void fillImageKernel_##tn##_##cn##R_L(PixelValueArg<T, C> value, T* pDst, int64_t dstStep, \
                                        const ImageSizeL* roiSize);
OXV_FILL_FORMS(OXV_DECLARE_FILL)
#undef OXV_DECLARE_FILL
// fillImage_8u_C1R(u8 value, ...)   fillImage_16u_C3R(const u16* pValue, ...)
// fillImageKernel_32f_C3R_L(const f32* pValue, f32* pDst, i64 dstStep, const ImageSizeL*)

// ===========================================================================
// Border copies
// ===========================================================================
// copyBorder{Replicate,Const,Mirror}_{8u,16u,32f}_{C1,C3,C4}{R,IR}[_L]
//
// Copying members: (pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize,
// topBorderHeight, leftBorderWidth[, border value]).  The source lands at
// column leftBorderWidth and row topBorderHeight of the destination image
// (dstRoiSize, pDst its top-left pixel); the right and bottom borders are what
// the destination size leaves over.  The border value of the constant kind is
// the element itself for C1 and a pointer to one element per channel for C3
// and C4.  The _L members take i64 steps and borders and the sizes by pointer.
//
// In-place members (replicate and mirror): (pSrcDst, dstStep, srcRoiSize,
// dstRoiSize, topBorderHeight, leftBorderWidth); pSrcDst is the region's
// first pixel, already inside the larger image, and only the frame around it
// is written.
//
// Checks, first failure returned, nothing written:
//   replicate and mirror copying members: pSrc == pDst runs the in-place
//   member with (pDst, dstStep, srcRoiSize, dstRoiSize, top, left) and
//   returns its status; otherwise null pointers -8; srcStep or dstStep below 1
//   -16; a width or height below 1 (source first) -6; a negative border -6; a
//   destination smaller than source plus top or left border -6.
//   constant members: the same without the in-place routing, then for C3 and
//   C4 a null pValue -8, then pSrc == pDst -9998 (no in-place form).
//   in-place members: null pSrcDst -8, dstStep below 1 -16, then the size
//   tests above.
//   _L members also refuse null size records (-8, in argument order) and
//   planes whose byte extent does not fit in 64 bits (-232).
// Steps are compared with zero only: the caller keeps rows from overlapping.
//
// Replicate: the nearest edge pixel.  Mirror: reflection about the edge pixel
// without repeating it, folding with period 2n-2 for borders of any width; a
// run of one pixel repeats that pixel.  Constant: the border value.
//
// The forms are those of the fills.
#define OXV_BORDER_COPY_FORMS(X) OXV_FILL_FORMS(X)

#define OXV_DECLARE_BORDER_KIND(kind, tn, T, cn)                                              \
  StatusCode copyBorder##kind##_##tn##_##cn##R(                                               \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,         \
      ImageSize dstRoiSize, int32_t topBorderHeight, int32_t leftBorderWidth);                \
  StatusCode copyBorder##kind##_##tn##_##cn##R_L(                                             \
      const T* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, T* pDst, int64_t dstStep, \
      const ImageSizeL* dstRoiSize, int64_t topBorderHeight, int64_t leftBorderWidth);        \
  StatusCode copyBorder##kind##_##tn##_##cn##IR(T* pSrcDst, int32_t dstStep,                  \
                                                ImageSize srcRoiSize, ImageSize dstRoiSize,   \
                                                int32_t topBorderHeight,                      \
                                                int32_t leftBorderWidth);                     \
  StatusCode copyBorder##kind##_##tn##_##cn##IR_L(                                            \
      T* pSrcDst, int64_t dstStep, const ImageSizeL* srcRoiSize, const ImageSizeL* dstRoiSize, \
      int64_t topBorderHeight, int64_t leftBorderWidth);

#define OXV_DECLARE_BORDER_CONST(tn, T, cn, C)                                               \
  StatusCode copyBorderConst_##tn##_##cn##R(                                                 \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,        \
      ImageSize dstRoiSize, int32_t topBorderHeight, int32_t leftBorderWidth,                \
      PixelValueArg<T, C> value);                                                            \
  StatusCode copyBorderConst_##tn##_##cn##R_L(                                               \
      const T* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, T* pDst, int64_t dstStep, \
      const ImageSizeL* dstRoiSize, int64_t topBorderHeight, int64_t leftBorderWidth,        \
      PixelValueArg<T, C> value);

#define OXV_DECLARE_BORDER_COPIES(tn, T, cn, C)   \
  OXV_DECLARE_BORDER_KIND(Replicate, tn, T, cn) \
  OXV_DECLARE_BORDER_KIND(Mirror, tn, T, cn)    \
  OXV_DECLARE_BORDER_CONST(tn, T, cn, C)
OXV_BORDER_COPY_FORMS(OXV_DECLARE_BORDER_COPIES)
#undef OXV_DECLARE_BORDER_COPIES
#undef OXV_DECLARE_BORDER_CONST
#undef OXV_DECLARE_BORDER_KIND

// ---- choosing a member at run time ----------------------------------------
// BorderCopyForm = 3 x type group (8u 0, 16u/16s 1, 32f 2) + channel slot
// (C1 0, C3 1, C4 2).
enum BorderCopyForm : int32_t {
  BorderCopyForm8uC1 = 0,
  BorderCopyForm8uC3 = 1,
  BorderCopyForm8uC4 = 2,
  BorderCopyForm16uC1 = 3,
  BorderCopyForm16uC3 = 4,
  BorderCopyForm16uC4 = 5,
  BorderCopyForm32fC1 = 6,
  BorderCopyForm32fC3 = 7,
  BorderCopyForm32fC4 = 8,
  BorderCopyFormCount = 9
};

constexpr int32_t borderCopyForm(int32_t typeGroup, int32_t channelSlot) {
  return 3 * typeGroup + channelSlot;
}

// Uniform signatures over the nine forms.  The constant kind takes the border
// value by pointer for every channel count (C1 reads one element); a null
// pValue is refused with -8 after the size checks, as the C3 and C4 members do.
using BorderCopyFn = StatusCode (*)(const void* pSrc, int32_t srcStep, ImageSize srcRoiSize,
                                    void* pDst, int32_t dstStep, ImageSize dstRoiSize,
                                    int32_t topBorderHeight, int32_t leftBorderWidth);
using BorderCopyFnL = StatusCode (*)(const void* pSrc, int64_t srcStep,
                                     const ImageSizeL* srcRoiSize, void* pDst, int64_t dstStep,
                                     const ImageSizeL* dstRoiSize, int64_t topBorderHeight,
                                     int64_t leftBorderWidth);
using BorderCopyConstFn = StatusCode (*)(const void* pSrc, int32_t srcStep,
                                         ImageSize srcRoiSize, void* pDst, int32_t dstStep,
                                         ImageSize dstRoiSize, int32_t topBorderHeight,
                                         int32_t leftBorderWidth, const void* pValue);
using BorderCopyConstFnL = StatusCode (*)(const void* pSrc, int64_t srcStep,
                                          const ImageSizeL* srcRoiSize, void* pDst,
                                          int64_t dstStep, const ImageSizeL* dstRoiSize,
                                          int64_t topBorderHeight, int64_t leftBorderWidth,
                                          const void* pValue);

// The member of one kind for a form 0..8; nullptr for any other number.
BorderCopyFn borderCopyReplicateMember(int32_t form);
BorderCopyFn borderCopyMirrorMember(int32_t form);
BorderCopyConstFn borderCopyConstMember(int32_t form);
BorderCopyFnL borderCopyReplicateMemberL(int32_t form);
BorderCopyFnL borderCopyMirrorMemberL(int32_t form);
BorderCopyConstFnL borderCopyConstMemberL(int32_t form);

}  // namespace oxv
