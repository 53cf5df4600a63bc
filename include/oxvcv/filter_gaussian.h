/* oxvcv: filter gaussian family.  Included by oxvcv.h.
 *
 * Smoothing with a separable, symmetric Gaussian kernel of odd size built
 * from a standard deviation sigma.
 *
 * 64-bit interface: oxviFilterGaussianGetSpecSize_L gives the size of a
 * FilterGaussianSpecL and of the Init buffer, oxviFilterGaussianInit_L
 * writes the filter spec, oxviFilterGaussianGetBufferSize_L sizes the work buffer
 * of the _L run functions.
 *
 * 32-bit interface: oxviFilterGaussianGetBufferSize gives the size of a
 * FilterGaussianSpec and one buffer size serving both oxviFilterGaussianInit
 * and the run functions without _L; the oxviFilterGaussianBorder functions
 * filter with the border type that oxviFilterGaussianInit stored.
 *
 * A spec is used at the address where it was initialised (its kernel is
 * aligned inside it), with run functions of the interface and element type
 * it was initialised for.
 *
 * Shared memory: in place needs equal steps.  Source row y is read before
 * destination row y - r is written (r = kernelSize / 2); without
 * BorderInMemBottom the last r destination rows each read again the row the
 * border stands for.  A call that would read a source byte after the
 * destination row holding it is written (a mirrored bottom border in place, a
 * left border in memory in the previous row of a tight plane, planes that
 * overlap at an offset) answers StatusInPlaceNotSupported, after every other
 * check, and writes nothing; others give the out-of-place bytes.  The _L run
 * functions answer StatusSizeTooLarge where their work buffer (as
 * oxviFilterGaussianGetBufferSize_L reports it), a row offset, the bytes
 * beside a row or an address of either plane does not fit 64 bits.
 */
#ifndef OXVCV_FILTER_GAUSSIAN_H
#define OXVCV_FILTER_GAUSSIAN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FilterGaussianSpec FilterGaussianSpec;
typedef struct FilterGaussianSpecL FilterGaussianSpecL;

/* ---- sizes and initialisation ------------------------------------------- */
OXV_API StatusCode oxviFilterGaussianGetSpecSize(int32_t kernelSize, DataType dataType,
                                                 int32_t numChannels, int32_t* pSpecSize,
                                                 int32_t* pInitBufferSize);
OXV_API StatusCode oxviFilterGaussianGetSpecSize_L(int32_t kernelSize, DataType dataType,
                                                   int32_t numChannels, int64_t* pSpecSize,
                                                   int64_t* pInitBufferSize);
OXV_API StatusCode oxviFilterGaussianGetBufferSize(ImageSize roiSize, int32_t kernelSize,
                                                   DataType dataType, int32_t numChannels,
                                                   int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterGaussianGetBufferSize_L(ImageSizeL roiSize, int32_t kernelSize,
                                                     DataType dataType, BorderType borderType,
                                                     int32_t numChannels, int64_t* pBufferSize);
OXV_API StatusCode oxviFilterGaussianInit(ImageSize roiSize, int32_t kernelSize, float sigma,
                                          BorderType borderType, DataType dataType,
                                          int32_t numChannels, FilterGaussianSpec* pSpec,
                                          uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianInit_L(ImageSizeL roiSize, int32_t kernelSize, float sigma,
                                            BorderType borderType, DataType dataType,
                                            int32_t numChannels, FilterGaussianSpecL* pSpec,
                                            uint8_t* pBuffer);

/* ---- run functions ---------------------------------------------------------
 * One set per element type t and layout C (C1, C3):
 *   oxviFilterGaussian_<t>_<C>R        32-bit sizes, spec from oxviFilterGaussianInit
 *   oxviFilterGaussian_<t>_<C>R_L      64-bit sizes, spec from oxviFilterGaussianInit_L
 *   oxviFilterGaussianBorder_<t>_<C>R  the border type stored in the filter spec
 * pBorderValue (one value per channel) is read only for BorderConst. */
OXV_API StatusCode oxviFilterGaussian_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                             int32_t dstStep, ImageSize roiSize,
                                             BorderType borderType, const uint8_t* pBorderValue,
                                             const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                               int64_t dstStep, ImageSizeL roiSize,
                                               BorderType borderType, const uint8_t* pBorderValue,
                                               const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                             int32_t dstStep, ImageSize roiSize,
                                             BorderType borderType, const uint8_t* pBorderValue,
                                             const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst,
                                               int64_t dstStep, ImageSizeL roiSize,
                                               BorderType borderType, const uint8_t* pBorderValue,
                                               const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const int16_t* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                                int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const int16_t* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16s_C3R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const int16_t* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16s_C3R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                                int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const int16_t* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviFilterGaussianBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                   uint8_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, uint8_t borderValue,
                                                   const FilterGaussianSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                                   uint8_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, const uint8_t* pBorderValue,
                                                   const FilterGaussianSpec* pSpec,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                                    int16_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, int16_t borderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_16s_C3R(const int16_t* pSrc, int32_t srcStep,
                                                    int16_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, const int16_t* pBorderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);

/* 16u and 32f run functions: declared here beside their definitions. */

/* ---- 16u and 32f run functions ------------------------------------------ */
OXV_API StatusCode oxviFilterGaussian_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint16_t* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep,
                                                uint16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const uint16_t* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16u_C3R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const uint16_t* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep,
                                                uint16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const uint16_t* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const float* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                                int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const float* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              BorderType borderType, const float* pBorderValue,
                                              const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussian_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                                int64_t dstStep, ImageSizeL roiSize,
                                                BorderType borderType, const float* pBorderValue,
                                                const FilterGaussianSpecL* pSpec, uint8_t* pBuffer);

OXV_API StatusCode oxviFilterGaussianBorder_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                    uint16_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, uint16_t borderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_16u_C3R(const uint16_t* pSrc, int32_t srcStep,
                                                    uint16_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize,
                                                    const uint16_t* pBorderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_32f_C1R(const float* pSrc, int32_t srcStep,
                                                    float* pDst, int32_t dstStep,
                                                    ImageSize roiSize, float borderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFilterGaussianBorder_32f_C3R(const float* pSrc, int32_t srcStep,
                                                    float* pDst, int32_t dstStep,
                                                    ImageSize roiSize, const float* pBorderValue,
                                                    const FilterGaussianSpec* pSpec,
                                                    uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_GAUSSIAN_H */
