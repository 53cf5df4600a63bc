/* oxvcv: flat and gray-scale morphology.  Included by oxvcv.h.
 *
 * Dilation (the maximum) and erosion (the minimum) of an image region under a
 * flat structuring element, channel by channel, with the pixels beyond the
 * region taken from a border kind or, on sides the caller marks, from memory:
 * 8u with one, three or four channels, 16u and 16s with one, 32f with one,
 * three or four.
 *
 * A structuring element is a byte mask, row after row without a step; a
 * nonzero byte selects an element.  oxviMorphologyBorderGetSize_<t> reports
 * the size of a MorphologyBorderSpec for the mask and the size of the work
 * buffer that one dilation or erosion of roiSize needs; any of the
 * oxviMorphologyBorderInit_<t> functions (one function under eight names; a
 * spec does not depend on the element type) writes it.  A mask with an
 * even width or height is padded to the next odd size by a zero column at its
 * left or a zero row at its top, and the centre of the padded mask lies on
 * the pixel being computed: for an even size the lower of the two middle
 * indices of the caller's mask.
 *
 * A spec holds pointers into itself: it is used at the address where it was
 * initialised.  Every run function of this header compares a spec's
 * pointers, sizes and mask analysis with what Init stores for a record at
 * that address before it follows anything in it (and, for the flat masks,
 * that every count, column and run of the mask's column lists and run pairs
 * lies within the padded mask), and refuses a spec no Init wrote there
 * (never initialised, moved since, or overwritten) with -8 at the place its
 * check list names.  It is only read by the run functions, so one spec may serve
 * concurrent calls, each with its own work buffer of at least the reported
 * size.  Masks are at most 65535 columns wide.
 *
 * Border argument: kind in the low four bits, BorderReplicate, BorderMirror,
 * BorderDefault (a constant: the type's smallest value for dilation, its
 * largest for erosion) or BorderConst (the caller's value, one per channel),
 * with any of the in-memory flags 0x10 (top), 0x20 (bottom), 0x40 (left) and
 * 0x80 (right), or exactly BorderInMem.  Bits 0x100 to 0x800 are accepted; in
 * oxviDilateBorder_8u_C1R they mark the top, bottom, left and right side as
 * in memory as well.  On a side in memory the pixels beyond the region are
 * read from around it: (mask width | 1) / 2 columns to the left or right,
 * (mask height | 1) / 2 rows above or below.  Elsewhere the border kind
 * applies along each axis on its own, within the run of pixels readable
 * along that axis (the region and any memory side opposite); a constant
 * border fills every pixel outside that either axis does not reach.
 *
 * Source and destination must not overlap (-9998).  A mask of one element, or
 * one without any nonzero element, copies the region.
 *
 * 32f elements are only compared: every result is one of the window's
 * elements or the start value (-FLT_MAX for dilation, FLT_MAX for erosion),
 * bit for bit.  A comparison step (a, b) yields a when a > b (a < b for
 * erosion), else b, so a NaN or an equal operand (+0 against -0) yields the
 * later one.  The window is folded in a fixed order that depends only on the
 * mask, never on the pixel's position, the row addresses or the region:
 *   full 3x3          each column of three rows top to bottom without a start
 *                     value, then the three columns right to left: the
 *                     result of step(v[x + 2], step(v[x + 1], v[x]))
 *   other full masks  each row of the window over the mask width, then those
 *                     rows top to bottom; each of the two folds starts from
 *                     the start value, except a fold of three, which has none
 *   other masks       every selected element from the start value, rows top
 *                     to bottom, each row left to right
 * With finite values and no zeros of both signs in a window this is simply
 * its maximum or minimum (for a constant border: at least -FLT_MAX, at most
 * FLT_MAX).
 */
#ifndef OXVCV_MORPHOLOGY_H
#define OXVCV_MORPHOLOGY_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MorphologyBorderSpec MorphologyBorderSpec;

/* ---- spec and work-buffer sizes, Init ------------------------------------ *
 * GetSize: -8 for a null pSpecSize or pBufferSize; -6 for a width or height
 * of roiSize or maskSize below 1; -33 for a mask wider than 65535; -232 when
 * a size exceeds 2^31 - 1.
 * Init: -8 for a null pMask, pSpec or pBuffer; -6 as above; -33 as above;
 * -232 when its spec size exceeds 2^31 - 1.  roiSize and pBuffer are only
 * checked. */
OXV_API StatusCode oxviMorphologyBorderGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize,
                                                      int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize,
                                                      int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize,
                                                      int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize,
                                                       int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize,
                                                       int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize,
                                                       int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize,
                                                       int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize,
                                                       int32_t* pSpecSize, int32_t* pBufferSize);

OXV_API StatusCode oxviMorphologyBorderInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                   ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask,
                                                   ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask,
                                                   ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                    ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                    ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                    ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask,
                                                    ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviMorphologyBorderInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask,
                                                    ImageSize maskSize, MorphologyBorderSpec* pSpec,
                                                    uint8_t* pBuffer);

/* ---- dilation and erosion with border ------------------------------------ *
 * Checks, first failure returned, nothing written:
 *   -8    null pSrc, pDst, pSpec or pBuffer; for three and four channels also
 *         a null pBorderValue with BorderConst
 *   -6    a width or height below 1
 *   -16   a step below width x channels x element size
 *   -108  a step that is not a multiple of the element size (16- and 32-bit)
 *   -225  a border argument that is not accepted (see above)
 *   -8    a spec no Init wrote at this address
 *   -232  a work buffer the size query cannot report (above 2^31 - 1)
 *   -9998 source and destination overlap */
OXV_API StatusCode oxviDilateBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, uint8_t borderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            BorderType borderType, uint16_t borderValue,
                                            const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            BorderType borderType, int16_t borderValue,
                                            const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            BorderType borderType, float borderValue,
                                            const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            BorderType borderType, const float* pBorderValue,
                                            const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            BorderType borderType, const float* pBorderValue,
                                            const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviErodeBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, BorderType borderType,
                                          uint8_t borderValue, const MorphologyBorderSpec* pSpec,
                                          uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, BorderType borderType,
                                          const uint8_t* pBorderValue,
                                          const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, BorderType borderType,
                                          const uint8_t* pBorderValue,
                                          const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, uint16_t borderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, int16_t borderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, float borderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, const float* pBorderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           BorderType borderType, const float* pBorderValue,
                                           const MorphologyBorderSpec* pSpec, uint8_t* pBuffer);

/* ---- dilation and erosion with 64-bit sizes ------------------------------ *
 * The same operations with 64-bit sizes and steps and one spec,
 * DilateErodeSpecL, for every element type and both operations.  The Dilate
 * and Erode names of each spec function are one function.  A mask with an
 * even width or height is padded as above (a zero column at its left, a zero
 * row at its top); masks are at most 65535 columns wide.
 * GetBufferSize: -8 null pBufferSize, roiSize or maskSize; -232 a region
 * width, then height, above 2^31 - 1; -6 a region, then mask width or
 * height below 1; -232 a mask width or height above 2^31 - 1; -33 a mask
 * wider than 65535; -59 a dataType other than DataType1u, 8u, 16u, 16s, 32f;
 * -47 numChannels not 1, 3 or 4; -232 a size that does not fit.
 * GetSpecSize: -8 null pSpecSize, roiSize or maskSize; then as GetBufferSize
 * without the type and channel tests.  Init: -8 null pMask, pSpec, roiSize or
 * maskSize; -6 a region, then mask width or height below 1; -232 a region
 * width or height above 2^31 - 1; -232 a mask extent above 2^31 - 1; -33 as
 * above; -232 a spec size that does not fit.  The record is at least the
 * size GetSpecSize reports, used where it was initialised.
 * Run functions, first failure returned, nothing written:
 *   -8    null pSrc, pDst, pSpec or pBuffer; for three and four channels also
 *         a null pBorderValue with BorderConst (one channel: after the range
 *         tests below)
 *   -6    a width or height below 1
 *   -232  a width or height above 2^31 - 1
 *   -16   a step below width x channels x element size
 *   -108  a step that is not a multiple of the element size (16- and 32-bit)
 *   -225  a border argument that is not accepted: exactly BorderInMem, or
 *         kind 1, 3, 5 or 6 with any flags; bits 0x100 to 0x800 mark the top,
 *         bottom, left and right side as in memory, higher bits are ignored
 *   -9998 source and destination overlap (pSrc == pDst first)
 *   then a width or height above 2^31 - 2: -6 (8u C1, 16u, 16s and 32f C1
 *   dilation, 8u C1 and C3 erosion) or -232 (the others); a step above
 *   2^31 - 2: -16 or -232 likewise; -8 a spec no Init wrote at this address;
 *   planes 64-bit offsets cannot reach: -232.
 * The work buffer holds at least what GetBufferSize reports for the region,
 * the mask, the type and the channel count. */
typedef struct DilateErodeSpecL DilateErodeSpecL;

OXV_API StatusCode oxviErodeGetBufferSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                            DataType dataType, int32_t numChannels,
                                            int64_t* pBufferSize);
OXV_API StatusCode oxviErodeGetSpecSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                          int64_t* pSpecSize);
OXV_API StatusCode oxviErodeInit_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                                   const ImageSizeL* maskSize, DilateErodeSpecL* pSpec);
OXV_API StatusCode oxviDilateGetBufferSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                             DataType dataType, int32_t numChannels,
                                             int64_t* pBufferSize);
OXV_API StatusCode oxviDilateGetSpecSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                           int64_t* pSpecSize);
OXV_API StatusCode oxviDilateInit_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                                    const ImageSizeL* maskSize, DilateErodeSpecL* pSpec);

OXV_API StatusCode oxviDilate_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const uint8_t* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const uint8_t* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const uint8_t* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst,
                                        int64_t dstStep, const ImageSizeL* roiSize,
                                        BorderType borderType, const uint16_t* pBorderValue,
                                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                        int64_t dstStep, const ImageSizeL* roiSize,
                                        BorderType borderType, const int16_t* pBorderValue,
                                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                        int64_t dstStep, const ImageSizeL* roiSize,
                                        BorderType borderType, const float* pBorderValue,
                                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                        int64_t dstStep, const ImageSizeL* roiSize,
                                        BorderType borderType, const float* pBorderValue,
                                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviDilate_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                        int64_t dstStep, const ImageSizeL* roiSize,
                                        BorderType borderType, const float* pBorderValue,
                                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviErode_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                      int64_t dstStep, const ImageSizeL* roiSize,
                                      BorderType borderType, const uint8_t* pBorderValue,
                                      const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                      int64_t dstStep, const ImageSizeL* roiSize,
                                      BorderType borderType, const uint8_t* pBorderValue,
                                      const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                      int64_t dstStep, const ImageSizeL* roiSize,
                                      BorderType borderType, const uint8_t* pBorderValue,
                                      const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const uint16_t* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const int16_t* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const float* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const float* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErode_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                       int64_t dstStep, const ImageSizeL* roiSize,
                                       BorderType borderType, const float* pBorderValue,
                                       const DilateErodeSpecL* pSpec, uint8_t* pBuffer);

/* ---- one-bit morphology ----------------------------------------------------- *
 * Dilation and erosion of one-bit images: eight pixels a byte, the least
 * significant bit first.  Pixel x of a row whose first pixel has bit offset o
 * lies in byte (o + x) >> 3 of the row, in the bit of value 1 << ((o + x) & 7);
 * a set bit is the value 1.  Bit offsets are 0 or above; an offset of 8 or
 * more advances the row by whole bytes.  Writing a pixel leaves every other
 * bit of its byte as it was, so regions may start and end inside a byte.
 *
 * The mask is a byte plane without a step, maskSize.width bytes a row; a
 * nonzero byte is a set element.  Its anchor is ((width - 1) >> 1,
 * (height - 1) >> 1), the centre for odd sizes.  Destination pixel (X, Y) of a
 * dilation is the OR, of an erosion the AND, over the set elements (i, j) of
 * the source pixel (X + i - anchor.x, Y + j - anchor.y); the mask is never
 * reflected.  A mask without a set element copies the region.
 *
 * Border argument: exactly BorderInMem, or BorderReplicate, BorderDefault
 * (the constant 0 for dilation, 1 for erosion) or BorderConst (1 for any
 * nonzero borderValue byte, else 0) with any of the in-memory flags 0x10 to
 * 0x80; bits 0x100 to 0x800 are ignored; BorderMirror and every other value
 * are refused (-225).  A side in memory reads the pixels beyond the region
 * there: anchor.x columns to the left, width - 1 - anchor.x to the right,
 * anchor.y rows above, height - 1 - anchor.y below.
 *
 * oxviMorphologyBorderGetSize_1u_C1R reports the size of a
 * MorphologyBorder1uSpec for the mask, 144 + 3 x ((w x h + 15) & ~15) bytes,
 * and the work buffer one call for a region up to roiSize wide needs; the
 * roi height is only checked.  Init writes the record (at any address; it holds
 * pointers into itself, so it stays where it was written).  A spec serves
 * regions of any width and concurrent calls, each with its own work buffer
 * sized for its region.
 * oxviMorphAdvGetSize_1u_C1R and oxviMorphAdvInit_1u_C1R size and write the
 * spec of the one-bit composite operations: two inner specs, A from the mask
 * as given and B from the mask turned by 180 degrees with the mirrored
 * anchor, and an intermediate image in the work buffer, 2 x b bytes in (b the
 * work-buffer size of one dilation for roiSize), which Init zeroes; the
 * buffer then belongs to the record.
 *
 * Size queries and Init: -8 for a null output or pMask, pSpec, pBuffer;
 * -6 for a width or height of roiSize or maskSize below 1; -232 when a size of
 * the record or the buffer exceeds 2^31 - 1.
 * Run functions, first failure returned, nothing written:
 *   -8    null pSrc, pDst, pSpec or pBuffer
 *   -6    a negative bit offset, then a width or height below 1
 *   -16   a step below (width + 7) >> 3 bytes (the bit offset does not count)
 *   -225  a border argument that is not accepted
 *   -9998 pSrc equal to pDst, whatever the bit offsets
 *   -8    a spec no Init wrote at this address
 *   -232  a work buffer above 2^31 - 1, or planes 64-bit offsets cannot reach
 *   -9998 source bytes read (the region and its in-memory sides) that share a
 *         byte with the destination rows */
typedef struct MorphologyBorder1uSpec MorphologyBorder1uSpec;
typedef struct MorphAdv1uSpec MorphAdv1uSpec;

OXV_API StatusCode oxviMorphologyBorderGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize,
                                                      int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphologyBorderInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                                   ImageSize maskSize,
                                                   MorphologyBorder1uSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize,
                                              int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                           ImageSize maskSize, MorphAdv1uSpec* pSpec,
                                           uint8_t* pBuffer);
OXV_API StatusCode oxviDilateBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                           int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
                                           int32_t dstBitOffset, ImageSize roiSize,
                                           BorderType borderType, uint8_t borderValue,
                                           const MorphologyBorder1uSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviErodeBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                          int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
                                          int32_t dstBitOffset, ImageSize roiSize,
                                          BorderType borderType, uint8_t borderValue,
                                          const MorphologyBorder1uSpec* pSpec, uint8_t* pBuffer);

/* The same with 64-bit sizes and steps, with the mask of a DilateErodeSpecL
 * (its Init builds the one-bit mask data for every mask; the work buffer is
 * what oxviErodeGetBufferSize_L reports for DataType1u and one channel).
 * pBorderValue is read only for BorderConst.  Checks, in order:
 *   -8    null pSrc, pDst, pRoiSize, pSpec or pBuffer
 *   -6    a negative bit offset, then a width or height below 1
 *   -232  a width or height above 2^31 - 1
 *   -16   a step below (width + 7) >> 3 bytes
 *   -225  a border argument that is not accepted
 *   dilation: -9998 pSrc equal to pDst, then -8 BorderConst with a null
 *   pBorderValue; erosion: those two the other way round
 *   -8    a spec no Init wrote at this address
 *   -232  planes 64-bit offsets cannot reach
 *   -9998 source bytes read that share a byte with the destination rows */
OXV_API StatusCode oxviDilate_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                                       uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                                       const ImageSizeL* pRoiSize, BorderType borderType,
                                       const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                                       uint8_t* pBuffer);
OXV_API StatusCode oxviErode_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                                      uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                                      const ImageSizeL* pRoiSize, BorderType borderType,
                                      const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                                      uint8_t* pBuffer);

/* ---- opening, closing, top-hat, black-hat, gradient ------------------------ *
 * Composite operations of two flat passes with the structuring element of a
 * MorphAdvSpec (one-bit images: a MorphAdv1uSpec):
 *   opening   erosion, then dilation        top-hat    source - opening
 *   closing   dilation, then erosion        black-hat  closing - source
 *   gradient  dilation - erosion (both passes with the mask as given)
 * The first pass of opening and closing uses the mask as given, the second
 * the mask turned by 180 degrees about its centre (an even dimension is
 * padded before the mask for the first and after it for the second, so both
 * place the same elements around the pixel).  The first pass writes an
 * intermediate image into the work buffer, 2P bytes in (P the work buffer of
 * one flat pass; 16u, 16s, 32f: then up to a 64-byte boundary), rows (row
 * bytes + 31) & ~31 apart; both passes use the start of the buffer.
 * Differences: 8u and 16u saturate at 0; 16s keeps negative values
 * (saturating at -32768 and 32767); 32f raises values below 0 to 0 (NaN and
 * -0.0 stay); one-bit: a AND NOT b.
 *
 * oxviMorphAdvGetSize_<t>: spec size (W1 x H1 + 2 S + 64, W1 = width | 1,
 * H1 = height | 1, S the flat spec size) and buffer size ((H + 2 (h >> 1)) x
 * align32((W + 2 (w >> 1)) x pixel bytes) + 2 P [+ 64: 16u, 16s, 32f]).  -8 null output; -6 a width
 * or height of roiSize or maskSize below 1; -33 a mask wider than 65535;
 * -232 a size above 2^31 - 1.
 * oxviMorphAdvInit_<t>: -8 null pMask, pSpec or pBuffer; -6 as above; -33;
 * -232 a spec above 2^31 - 1.  The record points into itself (used where it
 * was written); it depends only on the mask; pBuffer and roiSize are only
 * checked.
 * oxviMorphSetMode (one-bit composite record): -8 null pSpec; -14 a mode
 * other than 0, 1, 4, 5.  Odd modes make the second pass of opening and
 * closing use the mask as given, even ones the turned mask; 4 and 5 set the
 * record's flag.  The gradient always uses the mask as given.
 *
 * Run functions, first failure returned, nothing written:
 *   -8    null pSrc, pDst, pSpec or pBuffer; three and four channels also a
 *         null pBorderValue with BorderConst (before every other test)
 *   -6    a width or height below 1 (one-bit: and a negative bit offset;
 *         opening, top-hat and gradient test the offsets first, closing and
 *         black-hat after -16)
 *   -16   a step below the row's bytes ((width + 7) / 8 for one-bit)
 *   -108  a step that is not a multiple of the element size (16- and 32-bit)
 *   -225  opening, closing, top-hat, black-hat: borderType above 4095, or
 *         neither exactly BorderInMem nor of kind 1, 3, 5 or 6 (one-bit: 1, 5
 *         or 6); the in-memory flags hold for the first pass only, the second
 *         builds its borders by the kind (BorderInMem alone: BorderDefault).
 *         gradient: borderType above 255, or neither exactly BorderInMem nor
 *         of kind 1, 3 or 6 (one-bit: 1 or 6); BorderDefault is refused; both
 *         passes read the flagged sides.
 *   -8    a spec no Init wrote at this address (its inner records too)
 *   -232  a pass's work buffer above 2^31 - 1, or planes 64-bit offsets
 *         cannot reach
 *   -9998 top-hat, black-hat and gradient: pSrc equal to pDst, or source
 *         bytes read that share a byte with the destination; opening and
 *         closing run in place (the passes never meet). */
typedef struct MorphAdvSpec MorphAdvSpec;

/* Modes of oxviMorphSetMode (and of its 64-bit twin). */
typedef enum {
  MorphModeReflected = 0,
  MorphModeAsGiven = 1,
  MorphModeReflectedFlagged = 4,
  MorphModeAsGivenFlagged = 5
} MorphMode;

OXV_API StatusCode oxviMorphAdvGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize,
                                              int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize,
                                              int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize,
                                              int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize,
                                               int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize,
                                               int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize,
                                               int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize,
                                               int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphAdvGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize,
                                               int32_t* pSpecSize, int32_t* pBufferSize);

OXV_API StatusCode oxviMorphAdvInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                           ImageSize maskSize, MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask,
                                           ImageSize maskSize, MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask,
                                           ImageSize maskSize, MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask,
                                            ImageSize maskSize, MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask,
                                            ImageSize maskSize, MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask,
                                            ImageSize maskSize, MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask,
                                            ImageSize maskSize, MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviMorphAdvInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask,
                                            ImageSize maskSize, MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);

OXV_API StatusCode oxviMorphSetMode(int32_t mode, MorphAdv1uSpec* pSpec);

OXV_API StatusCode oxviMorphOpenBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, uint8_t borderValue,
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, uint16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, int16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, float borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpenBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                              int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
                                              int32_t dstBitOffset, ImageSize roiSize,
                                              BorderType borderType, uint8_t borderValue,
                                              const MorphAdv1uSpec* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphCloseBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, uint8_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const uint8_t* pBorderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const uint8_t* pBorderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, uint16_t borderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, int16_t borderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, float borderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, const float* pBorderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, const float* pBorderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphCloseBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                               int32_t srcBitOffset, uint8_t* pDst, int32_t dstStep,
                                               int32_t dstBitOffset, ImageSize roiSize,
                                               BorderType borderType, uint8_t borderValue,
                                               const MorphAdv1uSpec* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphTophatBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, uint8_t borderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, const uint8_t* pBorderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType, const uint8_t* pBorderValue,
                                                const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                 uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                 BorderType borderType, uint16_t borderValue,
                                                 const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                                 int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                 BorderType borderType, int16_t borderValue,
                                                 const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                 int32_t dstStep, ImageSize roiSize,
                                                 BorderType borderType, float borderValue,
                                                 const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                                 int32_t dstStep, ImageSize roiSize,
                                                 BorderType borderType, const float* pBorderValue,
                                                 const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                                 int32_t dstStep, ImageSize roiSize,
                                                 BorderType borderType, const float* pBorderValue,
                                                 const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophatBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                int32_t srcBitOffset, uint8_t* pDst,
                                                int32_t dstStep, int32_t dstBitOffset,
                                                ImageSize roiSize, BorderType borderType,
                                                uint8_t borderValue, const MorphAdv1uSpec* pSpec,
                                                uint8_t* pBuffer);

OXV_API StatusCode oxviMorphBlackhatBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType, uint8_t borderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType,
                                                  const uint8_t* pBorderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType,
                                                  const uint8_t* pBorderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                   uint16_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, BorderType borderType,
                                                   uint16_t borderValue, const MorphAdvSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                                   int16_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, BorderType borderType,
                                                   int16_t borderValue, const MorphAdvSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, float borderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, const float* pBorderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, const float* pBorderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhatBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  int32_t srcBitOffset, uint8_t* pDst,
                                                  int32_t dstStep, int32_t dstBitOffset,
                                                  ImageSize roiSize, BorderType borderType,
                                                  uint8_t borderValue, const MorphAdv1uSpec* pSpec,
                                                  uint8_t* pBuffer);

OXV_API StatusCode oxviMorphGradientBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType, uint8_t borderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType,
                                                  const uint8_t* pBorderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_8u_C4R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                  BorderType borderType,
                                                  const uint8_t* pBorderValue,
                                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                   uint16_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, BorderType borderType,
                                                   uint16_t borderValue, const MorphAdvSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                                   int16_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, BorderType borderType,
                                                   int16_t borderValue, const MorphAdvSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, float borderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, const float* pBorderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_32f_C4R(const float* pSrc, int32_t srcStep, float* pDst,
                                                   int32_t dstStep, ImageSize roiSize,
                                                   BorderType borderType, const float* pBorderValue,
                                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradientBorder_1u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  int32_t srcBitOffset, uint8_t* pDst,
                                                  int32_t dstStep, int32_t dstBitOffset,
                                                  ImageSize roiSize, BorderType borderType,
                                                  uint8_t borderValue, const MorphAdv1uSpec* pSpec,
                                                  uint8_t* pBuffer);
/* ---- composite morphology with 64-bit sizes ---------------------------------- *
 * Opening (erosion, then dilation), closing (dilation, then erosion), top-hat
 * (source minus opening), black-hat (closing minus source) and the
 * morphological gradient (dilation minus erosion) of 8u C1/C3/C4, 16u, 16s,
 * 32f C1/C3/C4 and one-bit images, with 64-bit sizes and steps.
 *
 * A MorphSpecL holds two flat records: A from the caller's mask and B from
 * the mask turned by 180 degrees about its anchor.  A mask of even width or
 * height is first padded to odd sizes with a zero first column or row (the
 * mask in the bottom-right corner, as the flat operations apply it), so that
 * B is A turned about the common centre.  The first pass of every composite
 * places A, the second pass the record oxviMorphSetMode_L chose (B after
 * Init; A after modes 1 and 5, B after modes 0 and 4); the gradient dilates
 * with A and erodes with the second-pass record.  Modes 4 and 5 keep the
 * negative differences of the 16s and 32f top-hat and black-hat; modes 0 and
 * 1 raise them to 0 (the default after Init).
 *
 * Size queries: -8 null output; -6 a region or mask extent below 1; -232 a
 * region extent above 2^31 - 1; -59 a dataType other than DataType1u, 8u,
 * 16u, 16s, 32f; -47 numChannels not 1, 3 or 4; then a flat record status, or
 * -232 for a size that does not fit.
 * Init: -232 a region extent above 2^31 - 1 (first); -8 null pMask or pSpec;
 * -6; -59; -47; -232 when the region widened by twice the even part of the
 * mask exceeds 2^31 - 1; then the flat record's status (-33 a mask wider than
 * 65535).  Init reads maskSize.width x maskSize.height bytes of pMask.
 * SetMode: -8 null pSpec; -14 a mode other than 0, 1, 4 or 5.
 *
 * Border argument: 0 to 4095; kind 1, 3, 5 or 6 with any of the in-memory
 * flags 0x10 (top), 0x20 (bottom), 0x40 (left), 0x80 (right), or any kind
 * with exactly those four flags and no bit of 0x100 to 0x800 (run as
 * BorderDefault with every side in memory); else -225.  Bits 0x100 (top),
 * 0x200, 0x400, 0x800 whose in-memory partner is clear let only the first
 * pass read beyond the region on that side.  On a side in memory the opening
 * and closing read the source as far as both passes reach together.
 * BorderDefault: the smallest value of the type for a dilation, the largest
 * for an erosion (one-bit: 0 and 1); the one-bit forms refuse BorderMirror.
 *
 * Opening and closing, first failure returned, nothing written:
 *   -8    null roiSize, pSrc, pDst, pSpec or pBuffer; BorderConst with a null
 *         pBorderValue
 *   -6    a width or height below 1
 *   -232  a width or height above 2^31 - 1
 *   -16   a step below the row's bytes (one-bit: below the width in pixels)
 *   -108  a step that is not a multiple of the element size
 *   -225  the border argument
 *   -232  a height or width above 2^31 - 2
 *   -8    a spec no Init wrote at this address (its inner records too)
 *   -232  an intermediate image whose rows do not fit 2^31 - 2 bytes
 *   then what the flat passes return (one-bit: -6 a negative bit offset).
 * pSrc may equal pDst.
 * Top-hat and black-hat: -232 a height, then a width above 2^31 - 2 (before
 * the pointers); the tests of the opening or closing; -9998 when source and
 * destination share a byte.  Gradient: the checks of the opening (the 32f C3
 * and C4 forms test the border before the sizes; the one-bit form refuses
 * BorderMirror), then -9998 when the source bytes read share a byte with the
 * destination.  The work buffer holds at least what oxviMorphGetBufferSize_L
 * reports for the region, mask, type and channel count. */
typedef struct MorphSpecL MorphSpecL;

OXV_API StatusCode oxviMorphGetSpecSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                          DataType dataType, int32_t numChannels,
                                          int64_t* pSpecSize);
OXV_API StatusCode oxviMorphGetBufferSize_L(const ImageSizeL* roiSize,
                                            const ImageSizeL* maskSize, DataType dataType,
                                            int32_t numChannels, int64_t* pBufferSize);
OXV_API StatusCode oxviMorphInit_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                                   const ImageSizeL* maskSize, DataType dataType,
                                   int32_t numChannels, MorphSpecL* pSpec);
OXV_API StatusCode oxviMorphSetMode_L(int32_t mode, MorphSpecL* pSpec);

OXV_API StatusCode oxviMorphOpen_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                          int64_t dstStep, const ImageSizeL* roiSize,
                                          BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                          int64_t dstStep, const ImageSizeL* roiSize,
                                          BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                          int64_t dstStep, const ImageSizeL* roiSize,
                                          BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const uint16_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const int16_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const float* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const float* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const float* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphOpen_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                          int32_t srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                          int32_t dstBitOffset, const ImageSizeL* roiSize,
                                          BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphClose_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const uint16_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const int16_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const float* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const float* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const float* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphClose_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                           int32_t srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                           int32_t dstBitOffset, const ImageSizeL* roiSize,
                                           BorderType borderType, const uint8_t* pBorderValue,
                                           const MorphSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphTophat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const uint8_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const uint8_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                            int64_t dstStep, const ImageSizeL* roiSize,
                                            BorderType borderType, const uint8_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst,
                                             int64_t dstStep, const ImageSizeL* roiSize,
                                             BorderType borderType, const uint16_t* pBorderValue,
                                             const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                             int64_t dstStep, const ImageSizeL* roiSize,
                                             BorderType borderType, const int16_t* pBorderValue,
                                             const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                             int64_t dstStep, const ImageSizeL* roiSize,
                                             BorderType borderType, const float* pBorderValue,
                                             const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                             int64_t dstStep, const ImageSizeL* roiSize,
                                             BorderType borderType, const float* pBorderValue,
                                             const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                             int64_t dstStep, const ImageSizeL* roiSize,
                                             BorderType borderType, const float* pBorderValue,
                                             const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphTophat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                            int32_t srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                            int32_t dstBitOffset, const ImageSizeL* roiSize,
                                            BorderType borderType, const uint8_t* pBorderValue,
                                            const MorphSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphBlackhat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep,
                                               uint16_t* pDst, int64_t dstStep,
                                               const ImageSizeL* roiSize, BorderType borderType,
                                               const uint16_t* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const int16_t* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphBlackhat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                              int32_t srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                              int32_t dstBitOffset, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviMorphGradient_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                              int64_t dstStep, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep,
                                               uint16_t* pDst, int64_t dstStep,
                                               const ImageSizeL* roiSize, BorderType borderType,
                                               const uint16_t* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const int16_t* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                               int64_t dstStep, const ImageSizeL* roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const MorphSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviMorphGradient_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                              int32_t srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                              int32_t dstBitOffset, const ImageSizeL* roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const MorphSpecL* pSpec, uint8_t* pBuffer);

/* ---- gray-scale morphology ------------------------------------------------- *
 * Dilation and erosion of 8u and 32f one-channel images with a non-flat
 * structuring element: every mask element carries a value (i32 for 8u, f32
 * for 32f) that is added to the source pixel it covers, and every element
 * takes part, whatever its value.  For the pixel (x, y):
 *   dilation  the maximum over the mask elements (i, j) of
 *             S(x + i - anchor.x, y + j - anchor.y) + value(i, j)
 *   erosion   the minimum of the same sums (the value is added, not
 *             subtracted, and the mask is not reflected)
 * where S takes the column and row clamped into the region (a replicated
 * border; no pixel outside the region is read).  8u: exact integer sums; a
 * dilation starts from 0 and stores at most 255, an erosion starts from 255
 * and stores at least 0.  32f: f32 sums, folded from -FLT_MAX (dilation) or
 * FLT_MAX (erosion), stored as they are.
 *
 * oxviMorphGrayGetSize_8u_C1R (also named oxviMorphGrayGetSize_32f_C1R)
 * reports this spec size, maskSize.width x maskSize.height x 4 + 32 bytes:
 * -8 for a null pMask or pSize, -6 for a width or height of roiSize or
 * maskSize below 1, -232 for a size above 2^31 - 1.  pMask is only tested.
 * oxviMorphGrayInit_<t> writes this spec (the mask values copied; the mask may
 * lie in this spec's memory): -8 for a null pMask or pState, -6 as above, -34
 * for an anchor outside the mask, -232 as above.  This spec is used at the
 * address where it was initialised, for regions up to Init's roiSize, and
 * serves both run functions of its type.
 * Run functions, first failure returned, nothing written: -8 null pSrc, pDst
 * or pState; -6 a width or height below 1; -16 a step below the row's bytes;
 * -108 (32f) a step that is not a multiple of 4; -5 a border other than
 * BorderReplicate (no flags); -8 a spec no Init wrote at this address; -6 a
 * region wider or higher than Init's; -232
 * planes 64-bit offsets cannot reach; -9998 source and destination rows that
 * share a byte. */
typedef struct MorphGraySpec MorphGraySpec;

OXV_API StatusCode oxviMorphGrayGetSize_8u_C1R(ImageSize roiSize, const void* pMask,
                                               ImageSize maskSize, int32_t* pSize);
OXV_API StatusCode oxviMorphGrayGetSize_32f_C1R(ImageSize roiSize, const void* pMask,
                                                ImageSize maskSize, int32_t* pSize);
OXV_API StatusCode oxviMorphGrayInit_8u_C1R(MorphGraySpec* pState, ImageSize roiSize,
                                            const int32_t* pMask, ImageSize maskSize,
                                            ImagePoint anchor);
OXV_API StatusCode oxviMorphGrayInit_32f_C1R(MorphGraySpec* pState, ImageSize roiSize,
                                             const float* pMask, ImageSize maskSize,
                                             ImagePoint anchor);
OXV_API StatusCode oxviGrayDilateBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                               uint8_t* pDst, int32_t dstStep,
                                               ImageSize roiSize, BorderType borderType,
                                               const MorphGraySpec* pState);
OXV_API StatusCode oxviGrayErodeBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType,
                                              const MorphGraySpec* pState);
OXV_API StatusCode oxviGrayDilateBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                BorderType borderType,
                                                const MorphGraySpec* pState);
OXV_API StatusCode oxviGrayErodeBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType,
                                               const MorphGraySpec* pState);

/* ---- Morphological reconstruction ----------------------------------------
 * Reconstruction of a marker image under a limiting image, in place:
 * by dilation, every marker pixel is first limited from above by the limit
 * pixel, then repeatedly replaced by the largest value among itself and its
 * neighbours, limited by the limit pixel, until nothing changes; by erosion
 * the same with smallest values, limited from below.  norm NormKindL1 (1)
 * gives the 4-connected, NormKindInf (0) the 8-connected neighbourhood.
 * Float maxima and minima keep their operand order (the marker's value
 * wins ties of signed zeros; a NaN limit pixel limits nothing).  A NaN
 * marker pixel that starts a run along a row spreads along it; a NaN
 * written over a NaN is no change, so every call ends.
 *
 * oxviMorphReconstructGetBufferSize: -8 null pBufferSize; -6 a width or
 * height below 1; -59 a data type other than DataType8u, DataType16u,
 * DataType32f, DataType64f; -53 numChannels other than 1; -232 a size above
 * 2^31 - 1.  Reports 4w + h + 161 (8u), 8w + 2h + 322 (16u), 16w + h + 164
 * (32f), 32w + h + 168 (64f) bytes.
 *
 * Run functions (pSrc the limiting image, pSrcDst the marker and result,
 * steps in bytes, pBuffer at least the reported size), first failure
 * returned, nothing written: -8 a null pointer; -6 a width, then a height,
 * below 1; -16 the limit's, then the marker's step below the row's bytes;
 * -108 (16u, 32f, 64f) a step that is not a multiple of the element size;
 * -5 a norm other than 0 and 1; -232 planes 64-bit offsets cannot reach;
 * -9998 a limiting plane or work buffer that shares a byte with the marker
 * plane, or a work buffer sharing one with the limiting plane. */
OXV_API StatusCode oxviMorphReconstructGetBufferSize(ImageSize roiSize, int32_t dataType,
                                                     int32_t numChannels, int32_t* pBufferSize);
OXV_API StatusCode oxviMorphReconstructDilate_8u_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                                      uint8_t* pSrcDst, int32_t srcDstStep,
                                                      ImageSize roiSize, uint8_t* pBuffer,
                                                      NormKind norm);
OXV_API StatusCode oxviMorphReconstructDilate_16u_C1IR(const uint16_t* pSrc, int32_t srcStep,
                                                       uint16_t* pSrcDst, int32_t srcDstStep,
                                                       ImageSize roiSize, uint8_t* pBuffer,
                                                       NormKind norm);
OXV_API StatusCode oxviMorphReconstructDilate_32f_C1IR(const float* pSrc, int32_t srcStep,
                                                       float* pSrcDst, int32_t srcDstStep,
                                                       ImageSize roiSize, uint8_t* pBuffer,
                                                       NormKind norm);
OXV_API StatusCode oxviMorphReconstructDilate_64f_C1IR(const double* pSrc, int32_t srcStep,
                                                       double* pSrcDst, int32_t srcDstStep,
                                                       ImageSize roiSize, uint8_t* pBuffer,
                                                       NormKind norm);
OXV_API StatusCode oxviMorphReconstructErode_8u_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                                     uint8_t* pSrcDst, int32_t srcDstStep,
                                                     ImageSize roiSize, uint8_t* pBuffer,
                                                     NormKind norm);
OXV_API StatusCode oxviMorphReconstructErode_16u_C1IR(const uint16_t* pSrc, int32_t srcStep,
                                                      uint16_t* pSrcDst, int32_t srcDstStep,
                                                      ImageSize roiSize, uint8_t* pBuffer,
                                                      NormKind norm);
OXV_API StatusCode oxviMorphReconstructErode_32f_C1IR(const float* pSrc, int32_t srcStep,
                                                      float* pSrcDst, int32_t srcDstStep,
                                                      ImageSize roiSize, uint8_t* pBuffer,
                                                      NormKind norm);
OXV_API StatusCode oxviMorphReconstructErode_64f_C1IR(const double* pSrc, int32_t srcStep,
                                                      double* pSrcDst, int32_t srcDstStep,
                                                      ImageSize roiSize, uint8_t* pBuffer,
                                                      NormKind norm);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_MORPHOLOGY_H */
