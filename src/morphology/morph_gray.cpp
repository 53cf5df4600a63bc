// Gray-scale morphology: this spec, its size query and Init, the checks of the
// run functions, the plain row loop and the exports.
#include "morphology/morph_gray.h"

#include <cstring>
#include <type_traits>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_element.h"

namespace oxv::morph {

// Computes dilation and erosion of one-channel images where each mask element adds its own value
// to the pixel beneath it. A caller asks for the byte count, lets Init pack the header and a copy
// of the mask values into its own memory, then passes that spec to a run function. The run
// function reads the header back, checks the arguments against it, and describes the work in one
// MorphGrayRow whose y advances per destination row. Edge columns go through the plain loop, which
// clamps each index, and the columns between them through the vector row when it is enabled.
MorphGrayFields morphGrayFields(const MorphGraySpec* spec) {
  MorphGrayFields f;
  f.values = loadField<const uint8_t*>(spec, MorphGrayOffsets::maskValues);
  f.maskWidth = loadField<int32_t>(spec, MorphGrayOffsets::maskWidth);
  f.maskHeight = loadField<int32_t>(spec, MorphGrayOffsets::maskHeight);
  f.anchorX = loadField<int32_t>(spec, MorphGrayOffsets::anchorX);
  f.anchorY = loadField<int32_t>(spec, MorphGrayOffsets::anchorY);
  f.maxRoiWidth = loadField<int32_t>(spec, MorphGrayOffsets::maxRoiWidth);
  f.maxRoiHeight = loadField<int32_t>(spec, MorphGrayOffsets::maxRoiHeight);
  return f;
}

// The region is only validated and the mask values are not read here: the size follows from
// maskSize alone. *pSize is written only on success.
StatusCode morphGrayGetSize(ImageSize roiSize, const void* pMask, ImageSize maskSize,
                            int32_t* pSize) {
  OXV_CHECK(check::notNull(pMask, pSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  // A 3x3 mask gives 3 * 3 * 4 + 32 = 68 bytes.
  const Int128 bytes = morphGraySpecBytes(maskSize);
  if (bytes > kInt32Max) return StatusSizeTooLarge;
  *pSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

StatusCode morphGrayInit(MorphGraySpec* pState, ImageSize roiSize, const void* pMask,
                         ImageSize maskSize, ImagePoint anchor) {
  OXV_CHECK(check::notNull(pMask, pState));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  // An anchor inside the mask keeps both ax and maskW - 1 - ax at 0 or more, which the column
  // split in morphGrayRun relies on. For a width of 3, x may be 0, 1 or 2.
  if (anchor.x < 0 || anchor.x >= maskSize.width || anchor.y < 0 || anchor.y >= maskSize.height)
    return StatusAnchorError;
  // Formed again because Init is not told how much memory the caller holds; the limit also keeps
  // the cast to size_t below exact.
  const Int128 bytes = morphGraySpecBytes(maskSize);
  if (bytes > kInt32Max) return StatusSizeTooLarge;
  // The values first (memmove: the caller's mask may lie inside this spec),
  // then the header, which the values never reach.
  uint8_t* const values = reinterpret_cast<uint8_t*>(pState) + kMorphGrayHeaderBytes;
  std::memmove(values, pMask, static_cast<size_t>(bytes - kMorphGrayHeaderBytes));
  // This is an absolute address into the spec itself, so a byte copy of the spec placed elsewhere
  // would still point at the values of the first one.
  storeField(pState, MorphGrayOffsets::maskValues, values);
  storeField(pState, MorphGrayOffsets::maskWidth, maskSize.width);
  storeField(pState, MorphGrayOffsets::maskHeight, maskSize.height);
  storeField(pState, MorphGrayOffsets::anchorX, anchor.x);
  storeField(pState, MorphGrayOffsets::anchorY, anchor.y);
  // Kept as upper limits: a run may use a smaller region.
  storeField(pState, MorphGrayOffsets::maxRoiWidth, roiSize.width);
  storeField(pState, MorphGrayOffsets::maxRoiHeight, roiSize.height);
  return StatusNoError;
}

namespace {

// Replicates the border by index: with n = 5, -2 becomes 0 and 7 becomes 4. Needs n >= 1.
constexpr int64_t clampIndex(int64_t v, int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

}  // namespace

namespace plain {

// Accepts columns anywhere in the row, since every index is clamped, so it serves both the edges
// and whole rows.
template <typename T, bool kDilate>
void grayRow(const T* src, const MorphGrayRow& r, T* dst, int64_t x0, int64_t x1) {
  constexpr MorphOp kOp = kDilate ? MorphOpDilate : MorphOpErode;
  for (int64_t x = x0; x < x1; ++x) {
    if constexpr (std::is_same_v<T, uint8_t>) {
      // Exact sums of a pixel and a 32-bit value.
      int64_t acc = kDilate ? 0 : 255;
      for (int64_t j = 0; j < r.maskH; ++j) {
        const T* row = src + clampIndex(r.y + j - r.ay, r.h) * r.srcStep;
        for (int64_t i = 0; i < r.maskW; ++i) {
          // The pixel is widened first, as 255 plus the largest int32 would overflow 32 bits.
          // Values are found by byte offset: with maskW = 3, j = 1, i = 2 is at 4 * 5 = 20.
          const int64_t v = int64_t{row[clampIndex(x + i - r.ax, r.w)]} +
                            loadField<int32_t>(r.values, 4 * (j * r.maskW + i));
          acc = kDilate ? (v > acc ? v : acc) : (v < acc ? v : acc);
        }
      }
      // One limit is enough per operation: the dilation starts at 0 and cannot fall below it, the
      // erosion starts at 255 and cannot rise above it. So 250 + 10 is stored as 255, and 5 - 10
      // as 0.
      dst[x] = static_cast<uint8_t>(kDilate ? (acc > 255 ? 255 : acc) : (acc < 0 ? 0 : acc));
    } else {
      float acc = kMorphStart<float, kOp>;
      for (int64_t j = 0; j < r.maskH; ++j) {
        const T* row = src + clampIndex(r.y + j - r.ay, r.h) * r.srcStep;
        for (int64_t i = 0; i < r.maskW; ++i) {
          const float v = row[clampIndex(x + i - r.ax, r.w)] +
                          loadField<float>(r.values, 4 * (j * r.maskW + i));
          // Keep the accumulator as first operand and the mask order: with NaN or zeros of both
          // signs the result can depend on them, and the vector row folds the same way.
          acc = morphStep<kOp>(acc, v);
        }
      }
      dst[x] = acc;
    }
  }
}

// The header only declares the template, so each pixel type and operation used from another source
// file must be instantiated here.
template void grayRow<uint8_t, true>(const uint8_t*, const MorphGrayRow&, uint8_t*, int64_t, int64_t);
template void grayRow<uint8_t, false>(const uint8_t*, const MorphGrayRow&, uint8_t*, int64_t, int64_t);
template void grayRow<float, true>(const float*, const MorphGrayRow&, float*, int64_t, int64_t);
template void grayRow<float, false>(const float*, const MorphGrayRow&, float*, int64_t, int64_t);

}  // namespace plain

// Checks, in order: -8 null pSrc, pDst or pState; -6 a width or height
// below 1; -16 a step below the row's bytes; -108 (32f) a step that is not a
// multiple of 4; -5 a border other than BorderReplicate; -6 a region wider,
// then higher, than Init's; -232 planes 64-bit offsets cannot reach; -9998
// source and destination rows that share a byte (the rows are read again
// after earlier destination rows are written).
template <typename T, bool kDilate>
StatusCode morphGrayRun(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                        ImageSize roiSize, int32_t borderType, const MorphGraySpec* pState) {
  constexpr int64_t e = sizeof(T);
  OXV_CHECK(check::notNull(pSrc, pDst, pState));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, e));
  OXV_CHECK(check::stepCovers(dstStep, roiSize.width, e));
  // The source step is later divided by e to count elements, which is exact only for a multiple of
  // e.
  OXV_CHECK(check::stepAligned(srcStep, e));
  OXV_CHECK(check::stepAligned(dstStep, e));
  if (borderType != BorderReplicate) return StatusBadArgument;
  const MorphGrayFields f = morphGrayFields(pState);
  if (roiSize.width > f.maxRoiWidth || roiSize.height > f.maxRoiHeight) return StatusSizeError;
  const int64_t W = roiSize.width, H = roiSize.height;
  RowSpan read{}, written{};
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, H - 1, W, e, 0, 0, &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, H - 1, W, e, 0, 0, &written));
  // Working in place is refused too: with a 3x3 mask anchored at its centre, row y + 1 still reads
  // source row y.
  if (rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;

  // Filled by position, so the order must match the fields of MorphGrayRow. The step changes from
  // bytes to elements: 64 bytes of 32f become 16.
  MorphGrayRow r{srcStep / e, W, H, 0, f.maskWidth, f.maskHeight, f.anchorX, f.anchorY, f.values};
  // Columns whose windows lie inside the row: [ax, W - (maskW - 1 - ax)).
  const int64_t lo = r.ax, hi = W - (r.maskW - 1 - r.ax);
  // With W = 10, maskW = 3, ax = 1 the vector range is [1, 9). With W = 1, maskW = 5, ax = 2 it
  // would be [2, -1); without the lo < hi test the left edge call would then write past the row.
  const bool vector = simd::enabled() && lo < hi;
  for (int64_t y = 0; y < H; ++y) {
    r.y = y;
    // dstStep stays in bytes, hence the byte pointer.
    T* out = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y * int64_t{dstStep});
    if (!vector) {
      plain::grayRow<T, kDilate>(pSrc, r, out, 0, W);
      continue;
    }
    plain::grayRow<T, kDilate>(pSrc, r, out, 0, lo);
    // Here only columns need no clamping; the vector row still clamps the source rows at the top
    // and bottom.
    vec::grayRow(kDilate, pSrc, r, out, lo, hi);
    plain::grayRow<T, kDilate>(pSrc, r, out, hi, W);
  }
  return StatusNoError;
}

template StatusCode morphGrayRun<uint8_t, true>(const uint8_t*, int32_t, uint8_t*, int32_t,
                                                ImageSize, int32_t, const MorphGraySpec*);
template StatusCode morphGrayRun<uint8_t, false>(const uint8_t*, int32_t, uint8_t*, int32_t,
                                                 ImageSize, int32_t, const MorphGraySpec*);
template StatusCode morphGrayRun<float, true>(const float*, int32_t, float*, int32_t, ImageSize,
                                              int32_t, const MorphGraySpec*);
template StatusCode morphGrayRun<float, false>(const float*, int32_t, float*, int32_t, ImageSize,
                                               int32_t, const MorphGraySpec*);

}  // namespace oxv::morph

// ---- exports -------------------------------------------------------------------------
using namespace oxv;
using namespace oxv::morph;

// One function under two names: the size depends only on the mask size.
extern "C" OXV_API StatusCode oxviMorphGrayGetSize_8u_C1R(ImageSize roiSize, const void* pMask,
                                                          ImageSize maskSize, int32_t* pSize) {
  return morphGrayGetSize(roiSize, pMask, maskSize, pSize);
}
// The alias names its target by symbol, so that function must be defined in this source file and
// keep its unmangled C name.
extern "C" OXV_API StatusCode oxviMorphGrayGetSize_32f_C1R(ImageSize, const void*, ImageSize,
                                                           int32_t*)
    __attribute__((alias("oxviMorphGrayGetSize_8u_C1R")));

// Values are copied as raw 4-byte units and the spec does not record their type, so a spec filled
// here belongs with the 8u run functions, and one filled by the 32f form with the 32f ones.
extern "C" OXV_API StatusCode oxviMorphGrayInit_8u_C1R(MorphGraySpec* pState, ImageSize roiSize,
                                                       const int32_t* pMask, ImageSize maskSize,
                                                       ImagePoint anchor) {
  return morphGrayInit(pState, roiSize, pMask, maskSize, anchor);
}
extern "C" OXV_API StatusCode oxviMorphGrayInit_32f_C1R(MorphGraySpec* pState, ImageSize roiSize,
                                                        const float* pMask, ImageSize maskSize,
                                                        ImagePoint anchor) {
  return morphGrayInit(pState, roiSize, pMask, maskSize, anchor);
}

#define OXV_MORPH_GRAY_EXPORT(name, suffix, T, kDilate)                                       \
  extern "C" OXV_API StatusCode oxviGray##name##Border_##suffix(                              \
      const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize,            \
      BorderType borderType, const MorphGraySpec* pState) {                                   \
    return morphGrayRun<T, kDilate>(pSrc, srcStep, pDst, dstStep, roiSize, borderType, pState); \
  }
// Defines oxviGrayDilateBorder_8u_C1R, which calls morphGrayRun<uint8_t, true>.
OXV_MORPH_GRAY_EXPORT(Dilate, 8u_C1R, uint8_t, true)
OXV_MORPH_GRAY_EXPORT(Erode, 8u_C1R, uint8_t, false)
OXV_MORPH_GRAY_EXPORT(Dilate, 32f_C1R, float, true)
OXV_MORPH_GRAY_EXPORT(Erode, 32f_C1R, float, false)
#undef OXV_MORPH_GRAY_EXPORT
