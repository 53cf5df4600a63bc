// Gradient flood fill: the region reachable from the seed by steps from a
// pixel of value v to a neighbour of value n with v - lowerDiff <= n <=
// v + upperDiff in every channel, all values as they were before the call.
//
// A filled pixel cannot be told by its value, so a visited mask of one byte
// per pixel, with a one-byte frame around the image (held at 1, so no scan
// needs a bounds test), lies at the start of the work buffer; the span
// stack follows at the next multiple of 8.  A span is marked when it is
// found and written when it is popped, after both its neighbour rows have
// been scanned, so every test sees the values before the call.
//
// Stack room: every entry holds at least one pixel marked when it was
// pushed, and a pixel is marked once, so at most w * h entries are ever
// pushed.  An entry is 16 bytes (row, both ends, direction); behind a mask of
// (w + 2)(h + 2) bytes and at most 7 bytes of alignment, the buffer of
// gradBufferBytes keeps 16wh + 57 bytes, room for wh + 3 entries.  Both
// neighbour rows of a popped span are scanned whole over its columns (one
// column wider on each side for 8 neighbours): the parent's pixels are
// marked and are skipped.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "segmentation/floodfill.h"

namespace oxv::floodfill {

// The directed step test from a reference pixel to a candidate, in every
// channel.
//   8u, 16u: (candidate + lowerDiff - reference), as an unsigned 32-bit
//     number, is at most lowerDiff + upperDiff: reference - lowerDiff <=
//     candidate <= reference + upperDiff, nothing saturated.
//   32f: t = (candidate - reference) + offset and |t| <= half in single
//     precision, with offset = (lowerDiff - upperDiff) * 0.5 and half =
//     (lowerDiff + upperDiff) * 0.5.  A NaN |t| or half fails; in the
//     extension of the seed row from the seed a candidate fails only when
//     |t| > half, so there a NaN passes.
template <typename T, int CH>
struct GradTest {
  T lower[CH], upper[CH];  // 8u, 16u
  uint32_t width[CH];      // lower + upper
  float offset[CH], half[CH];  // 32f

  bool operator()(const T* ref, const T* cand) const {
    for (int c = 0; c < CH; ++c) {
      if constexpr (std::is_floating_point_v<T>) {
        const float t = (cand[c] - ref[c]) + offset[c];
        if (!(std::fabs(t) <= half[c])) return false;
      } else {
        const uint32_t d = static_cast<uint32_t>(int32_t{cand[c]} + int32_t{lower[c]} -
                                                 int32_t{ref[c]});
        if (d > width[c]) return false;
      }
    }
    return true;
  }
  // The rule of the seed row's extension.
  bool seedRow(const T* ref, const T* cand) const {
    if constexpr (std::is_floating_point_v<T>) {
      for (int c = 0; c < CH; ++c) {
        const float t = (cand[c] - ref[c]) + offset[c];
        if (std::fabs(t) > half[c]) return false;
      }
      return true;
    } else {
      return (*this)(ref, cand);
    }
  }
};

// One pending span: row, first and last column, direction (+1 or -1: row
// y + dir is the row it was found from).
struct GradSpan {
  int32_t y, l, r, dir;
};
static_assert(sizeof(GradSpan) == 16, "16-byte stack entries");

// One fill as the body hands it to the engine: the mask is cleared with its
// frame set, the stack has room for w * h entries.
template <typename T, int CH>
struct GradJob {
  T* image;
  int64_t step;
  int64_t width, height;
  int64_t seedX, seedY;
  GradTest<T, CH> test;
  T newVal[CH];
  uint8_t* mask;  // (width + 2) * (height + 2) bytes
  GradSpan* stack;
};

// The plain engine: reference and fallback, every type, channel count and
// connectivity.
template <int kConn, typename T, int CH>
FillOutcome plainGradFill(const GradJob<T, CH>& job);

// The vector engine of the one-channel fills and the three-channel integer
// fills (conn 4 or 8): the same pixels, count and box as plainGradFill.
#define OXV_FLOODFILL_GRAD_VECTOR_TYPES(X) \
  X(8u, uint8_t, 1)                        \
  X(16u, uint16_t, 1)                      \
  X(32f, float, 1)                         \
  X(8uC3, uint8_t, 3)                      \
  X(16uC3, uint16_t, 3)
#define OXV_FLOODFILL_GRAD_DECLARE_VECTOR(tn, T, CH) \
  FillOutcome vectorGradFill(const GradJob<T, CH>& job, int conn);
OXV_FLOODFILL_GRAD_VECTOR_TYPES(OXV_FLOODFILL_GRAD_DECLARE_VECTOR)
#undef OXV_FLOODFILL_GRAD_DECLARE_VECTOR

// Run extensions of the three-channel 32f fills, for a run found in a scan
// at column *pLeft == *pRight (accepted and marked).  maskRow points at the
// mask byte of column 0 of the scanned row, row at its first element; the
// popped span lies refDistance elements away from the scanned row (4
// neighbours: columns up to xRight) or in refRow (8 neighbours: columns
// xLeft .. xLeft + spanDelta).  Extends leftwards (steps within the row),
// then rightwards (steps within the row or from the popped span), marking
// every pixel accepted, and returns the run's ends.
void gradRowSpan4Con_32f_C3(uint8_t* maskRow, const float* row, const float* pOffset,
                            const float* pHalfRange, int32_t* pLeft, int32_t* pRight,
                            int32_t xRight, int64_t refDistance);
void gradRowSpan8Con_32f_C3(uint8_t* maskRow, const float* row, const float* refRow,
                            const float* pOffset, const float* pHalfRange, int32_t* pLeft,
                            int32_t* pRight, int32_t xLeft, uint32_t spanDelta);

// The whole behaviour of an oxviFloodFill_Grad<kConn>Con export: checks
// (-8, -6, -16, -108, -11 for the seed and, 32f, for negative or NaN
// differences, -232), the mask, the fill, the record.
template <int kConn, typename T, int CH>
StatusCode floodFillGrad(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                         const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion,
                         uint8_t* pBuffer);

}  // namespace oxv::floodfill
