/* oxvcv: filter separable family.  Included by oxvcv.h.
 *
 * A separable filter correlates an image with a row kernel of kernelWidth
 * coefficients and a column kernel of kernelHeight coefficients, anchored at
 * (kernelWidth - 1) / 2 and (kernelHeight - 1) / 2.  The caller sizes and
 * fills a FilterSeparableSpec (GetSpecSize, then Init), sizes a work buffer
 * (GetBufferSize) and passes both to the run functions.  The filter spec holds
 * pointers into its own memory: use it at the address where it was
 * initialised.
 *
 * Integer images (8u, 8u16s, 16s) take a spec from oxviFilterSeparableInit_16s;
 * each pass divides by the filter spec's divisor, so an output is the double sum of
 * column coefficient times row coefficient times pixel over divisor squared.
 * 16u and 32f images take a spec from oxviFilterSeparableInit_32f.
 *
 * Shared memory: the run functions read each source row once, row y before
 * destination row y - (kernelHeight - 1 - anchor) is written, so source and
 * destination may share memory (in place, or planes some rows apart) and
 * give the out-of-place bytes, unless a source byte would be read after the
 * destination row holding it is written (a left border in memory that lies in
 * the previous rows of a tight plane, a destination starting more rows below
 * the source than the kernel reaches below its anchor): then
 * StatusInPlaceNotSupported, after every other check, and
 * nothing is written.  The _L functions answer StatusSizeTooLarge where the
 * work buffer, a row offset, the bytes beside a row or an address of either
 * plane does not fit 64 bits.
 */
#ifndef OXVCV_FILTER_SEPARABLE_H
#define OXVCV_FILTER_SEPARABLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Filters an image with a row kernel and a column kernel, with the prepared kernels held in an
   opaque spec. The type stays incomplete here, so a caller can hold only a pointer to it and must
   get its size at run time. Init ties the spec to a kernel size, image type and channel count, and
   the run function and the work buffer must agree with all three. Run functions take the spec as
   const but write to the work buffer, so calls that overlap in time need a buffer each. */
typedef struct FilterSeparableSpec FilterSeparableSpec;

/* ---- sizes and Init ------------------------------------------------------ */
/* kernelType is the coefficient type: DataType16s or DataType32f. */
OXV_API StatusCode oxviFilterSeparableGetSpecSize(ImageSize kernelSize, DataType kernelType,
                                                  int32_t numChannels, int32_t* pSpecSize);
/* Takes the same parameters as the form without _L, result width included: a spec depends on the
   kernel, not on the image, so nothing here needs 64 bits. */
OXV_API StatusCode oxviFilterSeparableGetSpecSize_L(ImageSize kernelSize, DataType kernelType,
                                                    int32_t numChannels, int32_t* pSpecSize);
/* The size holds for exactly this combination of region, kernel, types and channels; query again
   when one of them changes. kernelType must name the coefficient type of the Init that fills the
   spec: DataType16s for 8u, 8u16s and 16s images, DataType32f for 16u and 32f. */
OXV_API StatusCode oxviFilterSeparableGetBufferSize(ImageSize roiSize, ImageSize kernelSize,
                                                    DataType dataType, DataType kernelType,
                                                    int32_t numChannels, int32_t* pBufferSize);
/* Here the region can be wider or taller than 32 bits allow, so the result is 64-bit as well and
   the region is passed by pointer. The kernel size stays an ordinary ImageSize. Storing the result
   in an int32_t before allocating would lose its upper half. */
OXV_API StatusCode oxviFilterSeparableGetBufferSize_L(const ImageSizeL* roiSize,
                                                      ImageSize kernelSize, DataType dataType,
                                                      DataType kernelType, int32_t numChannels,
                                                      int64_t* pBufferSize);
/* The divisor belongs to one pass, not to the whole filter. With {1, 2, 1} for both kernels and
   divisor 4, a flat area of 100 gives 400 / 4 = 100 after the rows and 400 / 4 = 100 again after
   the columns. Passing 16, the sum of the combined kernel, would divide by 256 in total and turn
   100 into 6.25. */
OXV_API StatusCode oxviFilterSeparableInit_16s(const int16_t* pRowKernel,
                                               const int16_t* pColumnKernel, ImageSize kernelSize,
                                               int32_t divisor, int32_t scaleFactor,
                                               DataType dataType, int32_t numChannels,
                                               FilterSeparableSpec* pSpec);
/* The equivalent two-dimensional coefficient at row i, column j is pColumnKernel[i] *
   pRowKernel[j], so {1, 2, 1} twice gives 4 at the centre and 1 in the corners. A kernel that is
   not such a product cannot be expressed by one spec. Copying a filled spec elsewhere leaves the
   copy's pointers aimed at the old memory, so run Init again at the new address instead. */
OXV_API StatusCode oxviFilterSeparableInit_16s_L(const int16_t* pRowKernel,
                                                 const int16_t* pColumnKernel,
                                                 ImageSize kernelSize, int32_t divisor,
                                                 int32_t scaleFactor, DataType dataType,
                                                 int32_t numChannels, FilterSeparableSpec* pSpec);
/* There is no divisor on this path, so any normalisation must already be in the coefficients:
   {0.25, 0.5, 0.25} here does what {1, 2, 1} with divisor 4 does in the 16s form. dataType is the
   image type, 16u or 32f, and not the coefficient type. */
OXV_API StatusCode oxviFilterSeparableInit_32f(const float* pRowKernel, const float* pColumnKernel,
                                               ImageSize kernelSize, DataType dataType,
                                               int32_t numChannels, FilterSeparableSpec* pSpec);
/* Coefficients are applied in correlation order, first one to the leftmost or topmost pixel,
   without reversal. For an even length the anchor lies left of or above the middle: 4 coefficients
   give (4 - 1) / 2 = 1, so the window reaches one pixel before the anchor and two after it. */
OXV_API StatusCode oxviFilterSeparableInit_32f_L(const float* pRowKernel,
                                                 const float* pColumnKernel, ImageSize kernelSize,
                                                 DataType dataType, int32_t numChannels,
                                                 FilterSeparableSpec* pSpec);

/* ---- run functions: integer path ------------------------------------------- */
/* One channel: the border value by value; three and four channels: a pointer
 * to one value per channel (required whatever the border type). */
OXV_API StatusCode oxviFilterSeparable_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                               int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, int16_t borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* The three channels share the one pair of kernels in the spec and do not mix. With a 3-wide row
   kernel, channel 1 of pixel 2 is built from row elements 4, 7 and 10, one pixel being three
   elements. Kernels that differ by channel need separate specs and runs. */
OXV_API StatusCode oxviFilterSeparable_16s_C3R(const int16_t* pSrc, int32_t srcStep,
                                               int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const int16_t* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* pBorderValue must point to four readable elements; an array made for the three-channel form is
   one short. */
OXV_API StatusCode oxviFilterSeparable_16s_C4R(const int16_t* pSrc, int32_t srcStep,
                                               int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const int16_t* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* The signed output keeps negative responses: row kernel {-1, 0, 1}, column kernel {1} and divisor
   1 over the pixels 200, 90, 50 give -200 + 50 = -150. An 8u destination has no value for that. */
OXV_API StatusCode oxviFilterSeparable_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                 int16_t* pDst, int32_t dstStep,
                                                 ImageSize roiSize, BorderType borderType,
                                                 uint8_t borderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* The border values have the source type, not the destination type: they stand in for pixels
   outside the region before filtering, so their range is 0..255 and they are scaled by the
   coefficients and the divisor like any pixel. */
OXV_API StatusCode oxviFilterSeparable_8u16s_C3R(const uint8_t* pSrc, int32_t srcStep,
                                                 int16_t* pDst, int32_t dstStep,
                                                 ImageSize roiSize, BorderType borderType,
                                                 const uint8_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* Destination elements are twice as wide as source elements, which matters when the planes share
   memory. If both are tightly packed from the same address, destination row 1 covers source rows 2
   and 3; with a kernel one row high, row 2 is not read until after that write, so the call is
   refused. */
OXV_API StatusCode oxviFilterSeparable_8u16s_C4R(const uint8_t* pSrc, int32_t srcStep,
                                                 int16_t* pDst, int32_t dstStep,
                                                 ImageSize roiSize, BorderType borderType,
                                                 const uint8_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* A constant border blends into the edge pixels. With row kernel {1, 2, 1}, column kernel {4},
   divisor 4 and border value 0, the first pixel of a flat row of 100 becomes (0 + 200 + 100) / 4 =
   75, and the column pass keeps it at 75. */
OXV_API StatusCode oxviFilterSeparable_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, uint8_t borderValue,
                                              const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* For a destination below the source in the same memory, the allowed distance follows from the
   kernel height. Height 5 has anchor 2 and reaches two rows down: a shift of two rows works,
   because source row y + 2 is read before destination row y is written, while a shift of three
   would overwrite rows not yet read. */
OXV_API StatusCode oxviFilterSeparable_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u_C4R(const uint8_t* pSrc, int32_t srcStep,
                                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint8_t* pBorderValue,
                                              const FilterSeparableSpec* pSpec, uint8_t* pBuffer);

/* 64-bit sizes and steps. */
OXV_API StatusCode oxviFilterSeparable_16s_C1R_L(const int16_t* pSrc, int64_t srcStep,
                                                 int16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 int16_t borderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* StatusSizeTooLarge can occur although each argument fits on its own: a step of 2^40 over 2^24
   rows gives row offsets close to 2^64. */
OXV_API StatusCode oxviFilterSeparable_16s_C3R_L(const int16_t* pSrc, int64_t srcStep,
                                                 int16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const int16_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* With a left border read from memory, a tight plane supplies the end of the previous row. In
   place, a kernel one row high reads row y after row y - 1 was written, so those bytes would
   already be filtered; a kernel three rows high reads row y before row y - 1 is written and still
   finds the original pixels. */
OXV_API StatusCode oxviFilterSeparable_16s_C4R_L(const int16_t* pSrc, int64_t srcStep,
                                                 int16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const int16_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u16s_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                                   int16_t* pDst, int64_t dstStep,
                                                   const ImageSizeL* roiSize,
                                                   BorderType borderType, uint8_t borderValue,
                                                   const FilterSeparableSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u16s_C3R_L(const uint8_t* pSrc, int64_t srcStep,
                                                   int16_t* pDst, int64_t dstStep,
                                                   const ImageSizeL* roiSize,
                                                   BorderType borderType,
                                                   const uint8_t* pBorderValue,
                                                   const FilterSeparableSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u16s_C4R_L(const uint8_t* pSrc, int64_t srcStep,
                                                   int16_t* pDst, int64_t dstStep,
                                                   const ImageSizeL* roiSize,
                                                   BorderType borderType,
                                                   const uint8_t* pBorderValue,
                                                   const FilterSeparableSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep,
                                                uint8_t* pDst, int64_t dstStep,
                                                const ImageSizeL* roiSize, BorderType borderType,
                                                uint8_t borderValue,
                                                const FilterSeparableSpec* pSpec,
                                                uint8_t* pBuffer);
/* Since a refusal for overlapping planes leaves the destination untouched, a caller can repeat the
   call with a separate destination without restoring the source. */
OXV_API StatusCode oxviFilterSeparable_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep,
                                                uint8_t* pDst, int64_t dstStep,
                                                const ImageSizeL* roiSize, BorderType borderType,
                                                const uint8_t* pBorderValue,
                                                const FilterSeparableSpec* pSpec,
                                                uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep,
                                                uint8_t* pDst, int64_t dstStep,
                                                const ImageSizeL* roiSize, BorderType borderType,
                                                const uint8_t* pBorderValue,
                                                const FilterSeparableSpec* pSpec,
                                                uint8_t* pBuffer);

/* ---- run functions: float path (16u, 32f) ----------------------------------- */
/* Sums and intermediate rows are single precision; 16u results are clamped
 * to 0..65535 (NaN gives 0) and rounded under the caller's rounding mode.
 * A spec from oxviFilterSeparableInit_32f is required. */
OXV_API StatusCode oxviFilterSeparable_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, uint16_t borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* Clamping and rounding apply to the final value: 70000.0 gives 65535 and -3.2 gives 0. A value of
   2.5 becomes 2 under round-to-nearest-even but 3 under upward rounding, so callers that need
   identical bytes must run with the same rounding mode. */
OXV_API StatusCode oxviFilterSeparable_16u_C3R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const uint16_t* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_16u_C4R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const uint16_t* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/* Results are stored as floats without the 16u clamp, so they may be negative or exceed the input
   range. */
OXV_API StatusCode oxviFilterSeparable_32f_C1R(const float* pSrc, int32_t srcStep,
                                               float* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, float borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_32f_C3R(const float* pSrc, int32_t srcStep,
                                               float* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_32f_C4R(const float* pSrc, int32_t srcStep,
                                               float* pDst, int32_t dstStep, ImageSize roiSize,
                                               BorderType borderType, const float* pBorderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);

/* 64-bit sizes and steps. */
OXV_API StatusCode oxviFilterSeparable_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep,
                                                 uint16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 uint16_t borderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* Single precision carries 24 significant bits, so adding 1 to 16777216 changes nothing. Results
   therefore depend on the order of the additions, and reordering the sums or the two passes can
   alter the last bits. */
OXV_API StatusCode oxviFilterSeparable_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep,
                                                 uint16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const uint16_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_16u_C4R_L(const uint16_t* pSrc, int64_t srcStep,
                                                 uint16_t* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const uint16_t* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* An infinite border value spreads to each output whose window meets the border with a non-zero
   coefficient, and a zero coefficient times infinity is NaN. */
OXV_API StatusCode oxviFilterSeparable_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                                 float* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 float borderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSeparable_32f_C3R_L(const float* pSrc, int64_t srcStep,
                                                 float* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const float* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);
/* As in the other _L forms, only the region and the steps widen; the spec type is the same one
   used by the 32-bit calls, while the work buffer size should come from the _L query, which
   accepts this region type. */
OXV_API StatusCode oxviFilterSeparable_32f_C4R_L(const float* pSrc, int64_t srcStep,
                                                 float* pDst, int64_t dstStep,
                                                 const ImageSizeL* roiSize, BorderType borderType,
                                                 const float* pBorderValue,
                                                 const FilterSeparableSpec* pSpec,
                                                 uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_SEPARABLE_H */
