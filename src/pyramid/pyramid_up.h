// Pyramids, layer up: this spec record, the members, the layout of a spec's
// memory and the internal functions behind the layer-up exports.
//
// Memory of a spec (c channels, e bytes per element, k taps, h = k >> 1):
//   the record                at the memory's address as given (its sizeof:
//                             48 bytes, 56 in the _L form)
//   the taps (pTaps)          at the first 32-byte boundary behind the record:
//                             k taps, i16 (8u, 16u) or f32 (32f)
//   the work area (pWorkArea) at the first 32-byte boundary behind the taps,
//                             to the end of the reported size
// The work area of one run, for a source w x h and a destination W x H:
//   generic path   the bordered copy of the source, packed, (w + 2h) x (h + 2h)
//                  pixels, at the work area's start; then, at the first 32-byte
//                  boundary behind it, pWork1: 4 (F max(W, H) + 2h) bytes (the
//                  weight table); then pWork2, unaligned: 4 c (h + 2h)(W + 2h)
//                  bytes (the row pass's results).  F = 2c for 8u and 16u, c
//                  for 32f.
//   rate-2 path    at the first 64-byte boundary of the work area: 8u, two rows
//                  of w + 2 u16 values (the vertical sums of one destination row
//                  pair, each with its edge neighbours); 32f, three rows of
//                  (2w + 3) & ~3 floats (the ring of horizontally filtered rows).
//                  The one-row and one-column sources need no work area.
// The reported size covers, at any address of the memory, the larger of the
// size formula and what the paths use for the largest source (the one given to
// Init) and its largest destination at this spec's rate.
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

// ---- this spec records (opaque in the public header) ----------------------------------
struct PyramidLayerUpSpec {
  void* pTaps;            // k taps, symmetric, normalised: i16 summing to about 8192, or f32 to 1
  void* pWorkArea;        // the runs' scratch
  int32_t kernelSize;     // k, odd, at least 3
  int32_t dataType;       // DataType8u, DataType16u or DataType32f
  int32_t srcWidth;       // the largest source this spec serves
  int32_t srcHeight;
  int32_t mode;           // 2
  float rate;             // 1.0 < rate <= 10.0
  uint8_t binomialRate2;  // 1: integer taps exactly 1, 4, 6, 4, 1 and rate exactly 2.0
                          // (the three padding bytes behind it: Init's check of the record)
  int32_t channels;       // 1 or 3: the member this spec was laid for
};

struct PyramidLayerUpSpecL {
  void* pTaps;            // k f32 taps
  void* pWorkArea;
  int32_t kernelSize;
  int32_t dataType;       // DataType32f
  int64_t srcWidth;
  int64_t srcHeight;
  int32_t mode;           // 2
  float rate;
  uint8_t binomialRate2;  // 0
  int32_t channels;       // 1
};

static_assert(offsetof(PyramidLayerUpSpec, kernelSize) == 16 &&
              offsetof(PyramidLayerUpSpec, rate) == 36 &&
              offsetof(PyramidLayerUpSpec, binomialRate2) == 40 &&
              offsetof(PyramidLayerUpSpec, channels) == 44 && sizeof(PyramidLayerUpSpec) == 48);
static_assert(offsetof(PyramidLayerUpSpecL, srcWidth) == 24 &&
              offsetof(PyramidLayerUpSpecL, mode) == 40 &&
              offsetof(PyramidLayerUpSpecL, rate) == 44 &&
              offsetof(PyramidLayerUpSpecL, binomialRate2) == 48 &&
              offsetof(PyramidLayerUpSpecL, channels) == 52 && sizeof(PyramidLayerUpSpecL) == 56);

namespace oxv::pyramid {

// The seven members, in the order of the export table.
enum class LayerUpForm : int32_t { k8uC1, k8uC3, k16uC1, k16uC3, k32fC1, k32fC3, k32fC1L };

struct LayerUpMember {
  LayerUpForm form;
  int32_t dataType;  // DataType8u, DataType16u, DataType32f
  int32_t channels;  // 1 or 3
  bool sizesL;       // 64-bit sizes and steps
  constexpr int32_t elementBytes() const {
    return dataType == DataType8u ? 1 : dataType == DataType16u ? 2 : 4;
  }
  constexpr int32_t tapBytes() const { return dataType == DataType32f ? 4 : 2; }
  constexpr int64_t pixelBytes() const { return int64_t{elementBytes()} * channels; }
  // F of the weight-table area
  constexpr int64_t tableFactor() const {
    return dataType == DataType32f ? channels : 2 * int64_t{channels};
  }
  constexpr int64_t recordBytes() const {
    return sizesL ? int64_t{sizeof(PyramidLayerUpSpecL)} : int64_t{sizeof(PyramidLayerUpSpec)};
  }
  // Whether the member has the fixed-weight doubling.
  constexpr bool hasRate2() const {
    return channels == 1 && (dataType == DataType8u || dataType == DataType32f);
  }
};

const LayerUpMember& layerUpMember(LayerUpForm form);

// ---- layout -------------------------------------------------------------------------------
constexpr int64_t alignUp(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

// The generic path's areas, as byte offsets from the work area's start (which
// is 32-byte aligned).  The bordered copy starts at 0.
struct LayerUpGenericLayout {
  int64_t half;
  int64_t borderedWidth, borderedHeight;  // w + 2 half, h + 2 half
  int64_t borderedBytes;
  int64_t work1;  // the weight table
  int64_t work2;  // the row pass's results
  int64_t end;
};
// Source w x h, destination W x H (no checks; sizes as a run accepts them).
LayerUpGenericLayout layerUpGenericLayout(const LayerUpMember& m, int64_t w, int64_t h, int32_t k,
                                          int64_t W, int64_t H);

// The rate-2 path's rows: bytes from the first 64-byte boundary of the work
// area for a source w wide (w >= 2, h >= 2).
int64_t layerUpRate2Bytes(const LayerUpMember& m, int64_t w);
// Elements of one 32f ring row: 2w rounded up to a multiple of 4.
constexpr int64_t rate2RingRowFloats(int64_t w) { return (2 * w + 3) / 4 * 4; }

// The reported spec size for a source W x H (W, H >= 1, rate accepted, k odd
// >= 3): -1 when a bound of the up range does not fit the member's integer
// width or the size exceeds 2^63 - 1.
int64_t layerUpSpecSize(const LayerUpMember& m, int64_t W, int64_t H, int32_t k, float rate);
// The size formula alone (for the tests of the memory it covers).
int64_t layerUpFormulaSize(const LayerUpMember& m, int64_t W, int64_t H, int32_t k);

// Whether a record is what Init lays at its own address: a member of its data
// type and channel count, mode 2, a size its query accepts, Init's check of
// its fields, and its taps and work area where Init puts them behind the
// record.  False for memory no Init
// wrote, a spec moved since, or a record overwritten: the runs then refuse it
// before they follow a pointer out of it.
bool layerUpSpecIntact(const PyramidLayerUpSpec& rec, const void* pSpec);
bool layerUpSpecIntact(const PyramidLayerUpSpecL& rec, const void* pSpec);

// ---- spec builders ----------------------------------------------------------------------
// isInit 0: size query, writes *pSpecSize; otherwise Init: lays this spec in
// pSpecBuf and stores its address through ppSpec.  pKernel: int16_t taps for
// DataType8u and DataType16u, float for DataType32f.
StatusCode pyramidLayerUpSpecBuild(PyramidLayerUpSpec** ppSpec, ImageSize srcRoi, float rate,
                                   int32_t dataType, int32_t channels, const void* pKernel,
                                   int32_t kernelSize, int32_t mode, int32_t* pSpecSize,
                                   uint8_t* pSpecBuf, int32_t isInit);
StatusCode pyramidLayerUpSpecBuild_L(PyramidLayerUpSpecL** ppSpec, const ImageSizeL* pSrcRoi,
                                     float rate, int32_t dataType, int32_t channels,
                                     const float* pKernel, int32_t kernelSize, int32_t mode,
                                     int64_t* pSpecSize, uint8_t* pSpecBuf, int32_t isInit);

// ---- border copies ----------------------------------------------------------------------
// The source region into a packed image of (left + w + right) x (top + h +
// bottom) pixels, the source at (left, top), the frame mirrored about the
// edge pixels without repeating them, periodically where it is deeper than
// the region; a region one pixel wide (high) repeats it.  borderType is
// BorderMirror.  No checks: the callers have checked pointers, sizes (at
// least 1) and steps; the packed row must fit the step's integer type.
#define OXV_PYRAMID_UP_BORDER_FORMS(X) \
  X(8u_C1R, uint8_t, 1)                \
  X(8u_C3R, uint8_t, 3)                \
  X(16u_C1R, uint16_t, 1)              \
  X(16u_C3R, uint16_t, 3)              \
  X(32f_C1R, float, 1)                 \
  X(32f_C3R, float, 3)
#define OXV_DECLARE_PYRAMID_UP_BORDER(tc, T, C)                                             \
  void pyramidUpCopyBorder_##tc(const T* pSrc, int32_t srcStep, ImageSize srcRoi, T* pDst, \
                                int32_t borderType, int32_t leftBorder, int32_t rightBorder,  \
                                int32_t topBorder, int32_t bottomBorder);
OXV_PYRAMID_UP_BORDER_FORMS(OXV_DECLARE_PYRAMID_UP_BORDER)
#undef OXV_DECLARE_PYRAMID_UP_BORDER
void pyramidUpCopyBorder_32f_C1R_L(const float* pSrc, int64_t srcStep, const ImageSizeL* pSrcRoi,
                                   float* pDst, int32_t borderType, int32_t leftBorder,
                                   int32_t rightBorder, int32_t topBorder, int32_t bottomBorder);

// ---- the generic pass -------------------------------------------------------------------
// (pBordered, borderedSize, half, pDst, dstStep, dstRoiSize, rate, pKernel,
// kernelSize, pWork1, pWork2): the bordered copy enlarged to the destination,
// rows first, then columns.  No checks (the run has checked everything and
// provides work areas of the sizes in layerUpGenericLayout).
#define OXV_PYRAMID_UP_INTERPOLATE_FORMS(X) \
  X(8u_C1R, uint8_t, int16_t)               \
  X(8u_C3R, uint8_t, int16_t)               \
  X(16u_C1R, uint16_t, int16_t)             \
  X(16u_C3R, uint16_t, int16_t)             \
  X(32f_C1R, float, float)                  \
  X(32f_C3R, float, float)
#define OXV_DECLARE_PYRAMID_UP_INTERPOLATE(tc, T, Tap)                                         \
  void pyramidUpInterpolate_##tc(const T* pBordered, ImageSize borderedSize, int64_t half,     \
                                 T* pDst, int32_t dstStep, ImageSize dstRoiSize, float rate,    \
                                 const Tap* pKernel, int32_t kernelSize, void* pWork1,          \
                                 void* pWork2);
OXV_PYRAMID_UP_INTERPOLATE_FORMS(OXV_DECLARE_PYRAMID_UP_INTERPOLATE)
#undef OXV_DECLARE_PYRAMID_UP_INTERPOLATE
void pyramidUpInterpolate_32f_C1R_L(const float* pBordered, const ImageSizeL* pBorderedSize,
                                    int64_t half, float* pDst, int64_t dstStep,
                                    const ImageSizeL* pDstRoiSize, float rate,
                                    const float* pKernel, int32_t kernelSize, void* pWork1,
                                    void* pWork2);

// ---- the rate-2 path --------------------------------------------------------------------
// Every member stores only the pixels inside the destination dstW x dstH
// (2n or 2n - 1 per side of n source pixels).  Steps in bytes.
//   Row     source one row high, srcW pixels: destination rows 0 and 1.
//   Column  source one pixel wide, srcH rows: destination columns 0 and 1.
//   general source at least 2 x 2, read straight from the caller's plane;
//           pWork this spec's work area (32-byte aligned).
void pyramidUpRate2Row_8u_C1R(const uint8_t* pSrc, uint8_t* pDst, ImageSize dstRoiSize,
                              int32_t dstStep, int32_t srcWidth);
void pyramidUpRate2Row_32f_C1R(const float* pSrc, float* pDst, ImageSize dstRoiSize,
                               int32_t dstStep, int32_t srcWidth);
void pyramidUpRate2Row_32f_C1R_L(const float* pSrc, float* pDst, int64_t dstHeight,
                                 int64_t dstStep, int64_t srcWidth, int64_t dstWidth);
void pyramidUpRate2Column_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                 int32_t dstStep, int32_t srcHeight, ImageSize dstRoiSize);
void pyramidUpRate2Column_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                  int32_t dstStep, int32_t srcHeight, ImageSize dstRoiSize);
void pyramidUpRate2Column_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                    int64_t dstStep, int64_t srcHeight, int64_t dstWidth,
                                    int64_t dstHeight);
void pyramidUpRate2_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                           ImageSize srcRoiSize, void* pWork, ImageSize dstRoiSize);
void pyramidUpRate2_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                            ImageSize dstRoiSize, ImageSize srcRoiSize, void* pWork);
void pyramidUpRate2_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                              int64_t dstHeight, int64_t srcWidth, int64_t srcHeight,
                              int64_t dstWidth, void* pWork);

// ---- cores ----------------------------------------------------------------------------------
StatusCode pyramidLayerUpGetSizeCore_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                               int32_t kernelSize, int64_t* pSpecSize);
StatusCode pyramidLayerUpInitCore_32f_C1R_L(PyramidLayerUpSpecL** ppSpec,
                                            const ImageSizeL* pSrcRoi, float rate,
                                            const float* pKernel, int32_t kernelSize,
                                            int32_t mode, uint8_t* pSpecBuf);
// The run of a member with 32-bit sizes (pSrc, pDst: its element type).
StatusCode pyramidLayerUpCore(LayerUpForm form, const void* pSrc, int32_t srcStep,
                              ImageSize srcRoi, void* pDst, int32_t dstStep, ImageSize dstRoi,
                              PyramidLayerUpSpec* pSpec);
StatusCode pyramidLayerUpCore_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                        const ImageSizeL* pSrcRoi, float* pDst, int64_t dstStep,
                                        const ImageSizeL* pDstRoi, PyramidLayerUpSpecL* pSpec);

}  // namespace oxv::pyramid
