/* oxvcv: image pyramids.  Included by oxvcv.h.
 *
 * Level sizes.  Every level of a pyramid is reduced from the finer one by a
 * rate r, an f32 with 1.0 < r <= 10.0 (NaN refused, StatusBadArgument).
 * Each side is treated alone, in single precision under the caller's MXCSR,
 * truncating toward zero:
 *   - oxviGetPyramidUpROI gives the range of finer sides that reduce to n:
 *     lower bound 1 for n = 1, else m = trunc(r * f32(n - 1)) and the bound
 *     n + 1 when m < n, m + 1 otherwise; upper bound x = trunc(r * f32(n))
 *     when x > n, n + 1 otherwise.  The ranges of 1, 2, 3, ... follow each
 *     other without gap or overlap.
 *   - oxviGetPyramidDownROI gives the one coarser side whose up range holds
 *     n (searched from the estimate trunc(fma(f32(n), f32(1 / r), 0.5))).
 *     At rate 2 it is (n + 1) / 2.
 * A side whose bounds do not fit the integer width (32 bits, or 64 in the
 * _L forms) is refused with StatusSizeTooLarge.  The _L forms read the
 * source size before they write, so a destination may be the source record.
 *
 * Pyramid record.  oxviPyramidGetSize reports the bytes of the record and of
 * the Init work buffer; oxviPyramidInit lays a PyramidRecord at the start of
 * the record buffer (the record points into that buffer, which must stay in
 * place) with level sizes and scales filled in, image pointers null and
 * steps 0; the caller then stores each level's image and row step.  The
 * number of levels is min(requested, the steps from level 0 down to 1 x 1).
 *
 * Layer-down spec.  oxviPyramidLayerDownGetSize_<type> reports the bytes of a
 * PyramidLayerDownSpec for a source size, rate and odd kernel size (3 or
 * more) and, when the kernel is smaller than both sides, of the Init work
 * buffer (otherwise that size is left as it was and Init needs no work
 * buffer).  oxviPyramidLayerDownInit_<type> lays a spec into its spec
 * memory (it points into itself: use it where it was laid) with a
 * symmetric copy of the kernel normalised to 2^13 (8u), 2^12 (16u) or 1
 * (32f), built from its first half and centre; mode must be 2.  A kernel
 * that is not symmetric is no failure: Init completes with
 * StatusWarningKernelNotSymmetric.  Integer taps whose normalised values do
 * not fit 16 bits are refused (StatusBadArgument).
 *
 * Layer-up spec.  oxviPyramidLayerUpGetSize_<type> reports the bytes of a
 * PyramidLayerUpSpec for a source size, rate and odd kernel size (3 or
 * more): this spec holds the kernel and the work area of every layer-up run
 * of a source up to that size, at that rate.  oxviPyramidLayerUpInit_<type>
 * lays it (it points into itself: use it where it was laid) with a
 * symmetric copy of the kernel built from its first half and centre,
 * normalised to 2^13 (8u, 16u) or 1 (32f); mode must be 2.  A kernel that
 * is not symmetric is no failure: Init completes with
 * StatusWarningKernelNotSymmetric.  Integer taps whose normalised values do
 * not fit 16 bits are refused (StatusBadArgument).
 *
 * Layer up.  oxviPyramidLayerUp_<type> computes the next finer level: the
 * destination size must lie in the up range of the source size at the
 * spec's rate (oxviGetPyramidUpROI), else StatusSizeError.  Every source
 * sample, placed at (index * rate) on the destination grid, spreads into the
 * destination samples around it through the kernel, shifted to the
 * sample's fractional position by linear interpolation between taps; every
 * destination sample is the sum of what reached it divided by the sum of
 * the weights that reached it (0 where nothing does), along rows, then
 * along columns.  The source is read with a mirrored border.  The 8u and
 * 32f one-channel members with the kernel 1, 4, 6, 4, 1 at rate 2.0 double
 * the image with the fixed weights 1, 6, 1 and 4, 4 (divided by 8 per
 * direction) instead; the 8u member repeats the last row and column beyond
 * the far edges, where the 32f members mirror them.  A spec laid for
 * another member answers StatusBadArgument; a source wider or higher than
 * this spec was laid for, StatusSizeError.  Calls that share a spec must not
 * overlap (its work area is their scratch).  In place, or with a
 * destination that shares bytes with the source, the doubling answers
 * StatusInPlaceNotSupported; every other path gives the bytes it gives out
 * of place.  Sizes are computed in 64 bits: a spec size above what the
 * query's integer holds, an up range beyond it, or a plane that 64-bit
 * offsets cannot walk is StatusSizeTooLarge.
 *
 * Records are laid at the address given, which need not be aligned; 8-byte
 * aligned memory (as malloc returns) lets the fields be read in place.
 */
#ifndef OXVCV_PYRAMID_H
#define OXVCV_PYRAMID_H

#ifdef __cplusplus
extern "C" {
#endif

/* Warning of a layer Init whose kernel is not symmetric about its centre. */
enum { StatusWarningKernelNotSymmetric = 38 };

/* A pyramid with 32-bit sizes and steps, at the start of its record buffer.
 * Every array holds level + 1 entries, level 0 (the full image) first. */
typedef struct PyramidRecord {
  void** pImage;   /* level image pointers: null after Init, stored by the caller */
  ImageSize* pRoi; /* level sizes: [0] the size given to Init, [i + 1] the down size of [i] */
  double* pRate;   /* scale of each level against level 0: 1.0, then times 1 / rate per level */
  int32_t* pStep;  /* level row steps in bytes: 0 after Init, stored by the caller */
  void* pState;    /* null, reserved */
  int32_t level;   /* index of the coarsest level */
} PyramidRecord;

/* The same with 64-bit sizes and steps. */
typedef struct PyramidRecordL {
  void** pImage;    /* level image pointers: null after Init, stored by the caller */
  ImageSizeL* pRoi; /* level sizes: [0] the size given to Init, [i + 1] the down size of [i] */
  double* pRate;    /* scale of each level against level 0: 1.0, then times 1 / rate per level */
  int64_t* pStep;   /* level row steps in bytes: 0 after Init, stored by the caller */
  void* pState;     /* null, reserved */
  int32_t level;    /* index of the coarsest level */
} PyramidRecordL;

/* Layer-down specs: opaque to callers, sized by the queries below. */
typedef struct PyramidLayerDownSpec PyramidLayerDownSpec;
typedef struct PyramidLayerDownSpecL PyramidLayerDownSpecL;
/* Layer-up specs: opaque to callers, sized by the queries below. */
typedef struct PyramidLayerUpSpec PyramidLayerUpSpec;
typedef struct PyramidLayerUpSpecL PyramidLayerUpSpecL;

/* ---- level sizes ---------------------------------------------------------- */
OXV_API StatusCode oxviGetPyramidDownROI(ImageSize srcRoi, ImageSize* pDstRoi, float rate);
OXV_API StatusCode oxviGetPyramidUpROI(ImageSize srcRoi, ImageSize* pDstRoiMin,
                                       ImageSize* pDstRoiMax, float rate);
OXV_API StatusCode oxviGetPyramidDownROI_L(const ImageSizeL* pSrcRoi, ImageSizeL* pDstRoi,
                                           float rate);
OXV_API StatusCode oxviGetPyramidUpROI_L(const ImageSizeL* pSrcRoi, ImageSizeL* pDstRoiMin,
                                         ImageSizeL* pDstRoiMax, float rate);

/* ---- pyramid record ---------------------------------------------------------
 * Record size 52 * levels + 152; work buffer 8 (16 for _L) bytes per pixel of
 * the longer side of level 0. */
OXV_API StatusCode oxviPyramidGetSize(int32_t* pPyrSize, int32_t* pBufSize, int32_t level,
                                      ImageSize roiSize, float rate);
OXV_API StatusCode oxviPyramidInit(PyramidRecord** ppPyr, int32_t level, ImageSize roiSize,
                                   float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidGetSize_L(int64_t* pPyrSize, int64_t* pBufSize, int32_t level,
                                        const ImageSizeL* pRoiSize, float rate);
OXV_API StatusCode oxviPyramidInit_L(PyramidRecordL** ppPyr, int32_t level,
                                     const ImageSizeL* pRoiSize, float rate,
                                     uint8_t* pPyrBuffer, uint8_t* pBuffer);

/* ---- layer-down specs ---------------------------------------------------------
 * One size query and one Init per member <t>_<C>: 8u_C1R, 8u_C3R, 16u_C1R,
 * 16u_C3R (int16_t taps), 32f_C1R, 32f_C3R (float taps); 32f_C1R_L with
 * 64-bit sizes.  pMemInit is a spec's memory, pBuffer the Init work buffer. */
OXV_API StatusCode oxviPyramidLayerDownGetSize_8u_C1R(ImageSize srcRoi, float rate,
                                                      int32_t kernelSize, int32_t* pSpecSize,
                                                      int32_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownGetSize_8u_C3R(ImageSize srcRoi, float rate,
                                                      int32_t kernelSize, int32_t* pSpecSize,
                                                      int32_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownGetSize_16u_C1R(ImageSize srcRoi, float rate,
                                                       int32_t kernelSize, int32_t* pSpecSize,
                                                       int32_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownGetSize_16u_C3R(ImageSize srcRoi, float rate,
                                                       int32_t kernelSize, int32_t* pSpecSize,
                                                       int32_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownGetSize_32f_C1R(ImageSize srcRoi, float rate,
                                                       int32_t kernelSize, int32_t* pSpecSize,
                                                       int32_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownGetSize_32f_C3R(ImageSize srcRoi, float rate,
                                                       int32_t kernelSize, int32_t* pSpecSize,
                                                       int32_t* pBufSize);

OXV_API StatusCode oxviPyramidLayerDownInit_8u_C1R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                   float rate, const int16_t* pKernel,
                                                   int32_t kernelSize, int32_t mode,
                                                   uint8_t* pMemInit, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidLayerDownInit_8u_C3R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                   float rate, const int16_t* pKernel,
                                                   int32_t kernelSize, int32_t mode,
                                                   uint8_t* pMemInit, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidLayerDownInit_16u_C1R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                    float rate, const int16_t* pKernel,
                                                    int32_t kernelSize, int32_t mode,
                                                    uint8_t* pMemInit, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidLayerDownInit_16u_C3R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                    float rate, const int16_t* pKernel,
                                                    int32_t kernelSize, int32_t mode,
                                                    uint8_t* pMemInit, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidLayerDownInit_32f_C1R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                    float rate, const float* pKernel,
                                                    int32_t kernelSize, int32_t mode,
                                                    uint8_t* pMemInit, uint8_t* pBuffer);
OXV_API StatusCode oxviPyramidLayerDownInit_32f_C3R(PyramidLayerDownSpec** ppSpec, ImageSize srcRoi,
                                                    float rate, const float* pKernel,
                                                    int32_t kernelSize, int32_t mode,
                                                    uint8_t* pMemInit, uint8_t* pBuffer);

OXV_API StatusCode oxviPyramidLayerDownGetSize_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                                         int32_t kernelSize,
                                                         int64_t* pSpecSize, int64_t* pBufSize);
OXV_API StatusCode oxviPyramidLayerDownInit_32f_C1R_L(PyramidLayerDownSpecL** ppSpec,
                                                      const ImageSizeL* pSrcRoi, float rate,
                                                      const float* pKernel, int32_t kernelSize,
                                                      int32_t mode, uint8_t* pMemInit,
                                                      uint8_t* pBuffer);

/* ---- layer down ----------------------------------------------------------------
 * oxviPyramidLayerDown_<t>_<C> computes the next coarser level: it smooths
 * the source with its spec's kernel (rows and columns beyond the region
 * mirrored about the edge pixel without repeating it) and resamples it at
 * this spec's rate.  The destination size must be the entry behind the
 * source size in this spec's level table, or else the down size of the
 * source (oxviGetPyramidDownROI at this spec's rate).  At a rate within
 * 1.99998 .. 2.00002 a destination of ceil(w / 2) x ceil(h / 2) takes every
 * second pixel of every second row; other rates and sizes interpolate
 * linearly between the two nearest samples, rows first.  The source may be
 * narrower and lower than the size its spec was laid for, not wider or
 * higher (StatusSizeError).  A spec serves one call at a time (its work area
 * is the call's scratch); source and destination may overlap, except that
 * the 8u one-channel layer at rate 2 with a five-tap kernel (smoothed and
 * halved in one pass, reading the source while it writes) answers
 * StatusInPlaceNotSupported when they do.  Steps are in bytes, multiples of
 * the element size for 16u and 32f. */
OXV_API StatusCode oxviPyramidLayerDown_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                               ImageSize srcRoiSize, uint8_t* pDst, int32_t dstStep,
                                               ImageSize dstRoiSize, PyramidLayerDownSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerDown_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                               ImageSize srcRoiSize, uint8_t* pDst, int32_t dstStep,
                                               ImageSize dstRoiSize, PyramidLayerDownSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerDown_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                ImageSize srcRoiSize, uint16_t* pDst,
                                                int32_t dstStep, ImageSize dstRoiSize,
                                                PyramidLayerDownSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerDown_16u_C3R(const uint16_t* pSrc, int32_t srcStep,
                                                ImageSize srcRoiSize, uint16_t* pDst,
                                                int32_t dstStep, ImageSize dstRoiSize,
                                                PyramidLayerDownSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerDown_32f_C1R(const float* pSrc, int32_t srcStep,
                                                ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                                ImageSize dstRoiSize, PyramidLayerDownSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerDown_32f_C3R(const float* pSrc, int32_t srcStep,
                                                ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                                ImageSize dstRoiSize, PyramidLayerDownSpec* pSpec);
/* The 64-bit form: steps and sizes in 64 bits, the sizes by pointer (a null
 * size pointer: StatusNullPointer). */
OXV_API StatusCode oxviPyramidLayerDown_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                                  const ImageSizeL* pSrcRoiSize, float* pDst,
                                                  int64_t dstStep, const ImageSizeL* pDstRoiSize,
                                                  PyramidLayerDownSpecL* pSpec);
/* ---- layer up ------------------------------------------------------------------
 * One size query, Init and run per member <t>_<C>: 8u_C1R, 8u_C3R (uint8_t
 * pixels, int16_t taps), 16u_C1R, 16u_C3R (uint16_t, int16_t taps), 32f_C1R,
 * 32f_C3R (float, float taps); 32f_C1R_L with 64-bit sizes and steps.
 * pSpecBuf is a spec's memory (any alignment), pSpec this spec Init stored. */
OXV_API StatusCode oxviPyramidLayerUpGetSize_8u_C1R(ImageSize srcRoi, float rate,
                                                    int32_t kernelSize, int32_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpGetSize_8u_C3R(ImageSize srcRoi, float rate,
                                                    int32_t kernelSize, int32_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpGetSize_16u_C1R(ImageSize srcRoi, float rate,
                                                     int32_t kernelSize, int32_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpGetSize_16u_C3R(ImageSize srcRoi, float rate,
                                                     int32_t kernelSize, int32_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpGetSize_32f_C1R(ImageSize srcRoi, float rate,
                                                     int32_t kernelSize, int32_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpGetSize_32f_C3R(ImageSize srcRoi, float rate,
                                                     int32_t kernelSize, int32_t* pSpecSize);

OXV_API StatusCode oxviPyramidLayerUpInit_8u_C1R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                 float rate, const int16_t* pKernel,
                                                 int32_t kernelSize, int32_t mode,
                                                 uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUpInit_8u_C3R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                 float rate, const int16_t* pKernel,
                                                 int32_t kernelSize, int32_t mode,
                                                 uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUpInit_16u_C1R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                  float rate, const int16_t* pKernel,
                                                  int32_t kernelSize, int32_t mode,
                                                  uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUpInit_16u_C3R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                  float rate, const int16_t* pKernel,
                                                  int32_t kernelSize, int32_t mode,
                                                  uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUpInit_32f_C1R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                  float rate, const float* pKernel,
                                                  int32_t kernelSize, int32_t mode,
                                                  uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUpInit_32f_C3R(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi,
                                                  float rate, const float* pKernel,
                                                  int32_t kernelSize, int32_t mode,
                                                  uint8_t* pSpecBuf);

OXV_API StatusCode oxviPyramidLayerUp_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                             ImageSize srcRoiSize, uint8_t* pDst, int32_t dstStep,
                                             ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerUp_8u_C3R(const uint8_t* pSrc, int32_t srcStep,
                                             ImageSize srcRoiSize, uint8_t* pDst, int32_t dstStep,
                                             ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerUp_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                              ImageSize srcRoiSize, uint16_t* pDst, int32_t dstStep,
                                              ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerUp_16u_C3R(const uint16_t* pSrc, int32_t srcStep,
                                              ImageSize srcRoiSize, uint16_t* pDst, int32_t dstStep,
                                              ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerUp_32f_C1R(const float* pSrc, int32_t srcStep,
                                              ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                              ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);
OXV_API StatusCode oxviPyramidLayerUp_32f_C3R(const float* pSrc, int32_t srcStep,
                                              ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                              ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec);

OXV_API StatusCode oxviPyramidLayerUpGetSize_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                                       int32_t kernelSize, int64_t* pSpecSize);
OXV_API StatusCode oxviPyramidLayerUpInit_32f_C1R_L(PyramidLayerUpSpecL** ppSpec,
                                                    const ImageSizeL* pSrcRoi, float rate,
                                                    const float* pKernel, int32_t kernelSize,
                                                    int32_t mode, uint8_t* pSpecBuf);
OXV_API StatusCode oxviPyramidLayerUp_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                                const ImageSizeL* pSrcRoiSize, float* pDst,
                                                int64_t dstStep, const ImageSizeL* pDstRoiSize,
                                                PyramidLayerUpSpecL* pSpec);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_PYRAMID_H */
