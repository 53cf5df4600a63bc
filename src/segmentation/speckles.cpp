// Speckle marking: the size query, the checks and the region growing.
#include "segmentation/speckles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include <xmmintrin.h>

#include "frame/check.h"
#include "frame/datatype.h"
#include "frame/extent.h"
#include "frame/simd.h"
#include "frame/vector.h"

namespace oxv::speckles {
namespace {

// The difference test between the pixel a being grown from and its
// neighbour b.
template <typename T>
inline bool near(T a, T b, T maxPixDiff) {
  // A NaN in either pixel makes d a NaN and the comparison false. A NaN pixel therefore joins no
  // neighbour and ends up as a region of one pixel.
  if constexpr (std::is_same_v<T, float>) {
    const float d = a - b;
    return maxPixDiff >= std::fabs(d);
  } else {
    // 8u and 16u: the unsigned difference; 16s: maxPixDiff with its sign.
    return std::abs(int32_t{a} - int32_t{b}) <= int32_t{maxPixDiff};
  }
}

// Coordinates of a pixel whose neighbours are still to be examined; the 8 bytes of an entry fix
// where the map starts behind the stack.
struct Point {
  int32_t x, y;
};

template <typename T>
void mark(T* image, int64_t step, int64_t w, int64_t h, T speckleVal, int32_t maxSpeckleSize,
          T maxPixDiff, uint8_t* pBuffer) {
  const int64_t n = w * h;
  // Skips 0 to 63 bytes: an address ending in 40 modulo 64 skips 24, an aligned one gives 64 & 63
  // = 0. The 64 spare bytes of the buffer size cover the skip.
  uint8_t* p = pBuffer + ((64 - (reinterpret_cast<uintptr_t>(pBuffer) & 63)) & 63);
  Point* const stack = reinterpret_cast<Point*>(p);
  int32_t* const map = reinterpret_cast<int32_t*>(p + 8 * n);
  uint8_t* const speckle = p + 12 * n;
  // Only the map needs clearing. Stack entries are written before they are popped, and a region's
  // speckle byte is written before the scan can reach another of its pixels.
  zeroBytesUnchecked(map, 4 * n);
  const auto rowOf = [&](int64_t y) { return rowAt(image, step, y); };
  // A neighbour joins when it is not reached yet, does not hold speckleVal
  // and passes the difference test against c.
  const auto joins = [&](const int32_t* m, const T* q, T c) {
    return *m == 0 && !(*q == speckleVal) && near(c, *q, maxPixDiff);
  };
  // Regions number at most n, and the buffer size limit keeps n far below the int32 range, so the
  // counter cannot overflow.
  int32_t nextRegion = 1;
  for (int64_t y = 0; y < h; ++y) {
    T* row = rowOf(y);
    int32_t* mapRow = map + y * w;
    for (int64_t x = 0; x < w; ++x) {
      if (row[x] == speckleVal) continue;
      if (mapRow[x] != 0) {
        // The region is already complete, because its growth empties the stack before the scan
        // moves on. Its verdict is final and can be applied pixel by pixel.
        if (speckle[mapRow[x] - 1]) row[x] = speckleVal;
        continue;
      }
      // Numbers start at 1 because 0 in the map means not reached; the speckle bytes are therefore
      // indexed by region - 1.
      const int32_t region = nextRegion++;
      mapRow[x] = region;
      stack[0] = Point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
      int64_t top = 1, count = 1;
      while (top > 0) {
        const Point pt = stack[--top];
        const T* q = rowOf(pt.y) + pt.x;
        int32_t* m = map + pt.y * w + pt.x;
        // Neighbours are compared with the popped pixel, not with the region's first one, so
        // differences may add up along a chain. With maxPixDiff 2, the row 5, 7, 9 is one region
        // although its ends differ by 4.
        const T c = *q;
        const auto push = [&](int32_t* mn, int32_t nx, int32_t ny) {
          *mn = region;
          stack[top++] = Point{nx, ny};
          ++count;
        };
        // The bounds test comes first in each condition, so no pixel outside the image is read.
        // The map is packed with w entries a row, while the image moves by its byte step.
        if (pt.y < h - 1 && joins(m + w, rowAt(q, step, 1), c)) push(m + w, pt.x, pt.y + 1);
        if (pt.y > 0 && joins(m - w, rowAt(q, -step, 1), c)) push(m - w, pt.x, pt.y - 1);
        if (pt.x > 0 && joins(m - 1, q - 1, c)) push(m - 1, pt.x - 1, pt.y);
        if (pt.x < w - 1 && joins(m + 1, q + 1, c)) push(m + 1, pt.x + 1, pt.y);
      }
      // The count includes the starting pixel and is at least 1, so a maxSpeckleSize of zero or
      // less marks nothing. With a limit of 2, a region of 2 is overwritten and one of 3 stays.
      const bool small = count <= maxSpeckleSize;
      speckle[region - 1] = small ? 1 : 0;
      if (small) row[x] = speckleVal;
    }
  }
}

// Whether the difference test gives the same answer both ways round: for
// floats, where a - b is -(b - a), rounding to nearest or toward zero.
template <typename T>
bool symmetricTest() {
  if constexpr (std::is_same_v<T, float>) {
    // Bits 13 and 14 of MXCSR hold the SSE rounding mode: 0 is nearest, 3 toward zero. Under 1
    // (down) or 2 (up), a - b and b - a can round to different magnitudes, and the result would
    // depend on the direction of growth.
    const unsigned rounding = (_mm_getcsr() >> 13) & 3u;
    return rounding == 0 || rounding == 3;
  }
  return true;
}

#define OXV_SPECKLE_RUNS_OF(tn, T) \
  inline bool runs(T* image, int64_t step, int64_t w, int64_t h, T sv, int32_t maxSize, \
                   T maxPixDiff, uint8_t* pBuffer) {                                     \
    return vectorSpeckles_##tn(image, step, w, h, sv, maxSize, maxPixDiff, pBuffer);     \
  }
// Gives one overload per pixel type, so that body<T> reaches the right vector function through its
// argument types alone.
OXV_SPECKLE_TYPES(OXV_SPECKLE_RUNS_OF)
#undef OXV_SPECKLE_RUNS_OF

template <typename T>
StatusCode body(T* pSrcDst, int32_t step, ImageSize roi, T speckleVal, int32_t maxSpeckleSize,
                T maxPixDiff, NormKind norm, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrcDst, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(step, roi.width, sizeof(T)));
  OXV_CHECK(check::stepAligned(step, sizeof(T)));
  if (norm != NormKindL1) return StatusNormError;
  const int64_t bytes = speckleBufferBytes(roi.width, roi.height);
  if (bytes < 0) return StatusSizeTooLarge;
  // Planes and buffers whose last byte would lie past the end of the
  // address space.
  RowSpan span;
  OXV_CHECK(check::planeSpan(pSrcDst, step, 0, roi.height - 1, roi.width, sizeof(T), 0, 0, &span));
  OXV_CHECK(check::planeSpan(pBuffer, 1, 0, 0, bytes, 1, 0, 0, &span));
  // The call to runs stands last because it changes the image. When it declines, the image is
  // still untouched and mark can start from the input values.
  if (simd::enabled() && symmetricTest<T>() &&
      runs(pSrcDst, step, roi.width, roi.height, speckleVal, maxSpeckleSize, maxPixDiff, pBuffer))
    return StatusNoError;
  mark<T>(pSrcDst, step, roi.width, roi.height, speckleVal, maxSpeckleSize, maxPixDiff, pBuffer);
  return StatusNoError;
}

}  // namespace

// The size is stored only after every check has passed; on an error *pBufferSize keeps its old
// value. For 640 x 480 it is 13 * 307200 + 64 = 3993664.
StatusCode markSpecklesGetBufferSize(ImageSize roi, DataType dataType, int32_t numChannels,
                                     int32_t* pBufferSize) {
  constexpr uint32_t kTypes = dataTypeBit(DataType8u) | dataTypeBit(DataType16u) |
                              dataTypeBit(DataType16s) | dataTypeBit(DataType32f);
  // Ties the mask to the numeric values of the four data types: a change to them that alters the
  // mask stops the build.
  static_assert(kTypes == 0x4d);
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width, roi.height));
  if (!dataTypeIn(dataType, kTypes)) return StatusDataTypeError;
  if (numChannels != 1) return StatusChannelsNotSupported;
  const int64_t bytes = speckleBufferBytes(roi.width, roi.height);
  if (bytes < 0) return StatusSizeTooLarge;
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

#define OXV_SPECKLE_DEFINE_BODY(tn, T)                                                        \
  StatusCode markSpeckles_##tn##_C1IR(T* pSrcDst, int32_t srcDstStep, ImageSize roi,          \
                                      T speckleVal, int32_t maxSpeckleSize, T maxPixDiff,     \
                                      NormKind norm, uint8_t* pBuffer) {                      \
    return body<T>(pSrcDst, srcDstStep, roi, speckleVal, maxSpeckleSize, maxPixDiff, norm,    \
                   pBuffer);                                                                  \
  }
OXV_SPECKLE_TYPES(OXV_SPECKLE_DEFINE_BODY)
#undef OXV_SPECKLE_DEFINE_BODY

}  // namespace oxv::speckles
