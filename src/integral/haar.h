// Haar classifier stages: the state layout in caller memory, and the
// evaluation of one stage.
//
// HaarClassifierState, byte offsets from its start (no alignment needed;
// every field is read and written with memcpy):
//    0 i32 classifier count L          4 i32 rectangle count T
//    8 ptr first classifier record (start + 64)
//   16 i32 box x, y, width, height     32 i32 flags (bit 0: tilted classifiers)
//   36, 40, 44 i32: 32f N2 / N23 / T; 32s T / N2 / N23
//   48 8 bytes unused                  56 ptr work area
//   64 L classifier records of 32 bytes, then T rectangle records of 36 bytes,
//   then the work area from the next multiple of 64 (by address).
// Classifier record: 0 i32 rectangle count n, 8 ptr first rectangle record,
// 16 threshold, 20 value below, 24 value above (f32 or i32), 28 i32 id word
// (input index << 8, bit 0 set when tilted).  Rectangle record: corners
// p0 .. p3 as (x, y) pairs of i32 at 0, 8, 16, 24, weight (f32 or i32) at 32.
#pragma once
#include <cstdint>
#include <cstring>

#include "oxvcv.h"

namespace oxv::haar {

inline constexpr int64_t kHeaderBytes = 64;
inline constexpr int64_t kClassifierBytes = 32;
inline constexpr int64_t kRectangleBytes = 36;

namespace off {
inline constexpr int kCount = 0, kRects = 4, kRecords = 8, kBox = 16, kFlags = 32, kWord36 = 36,
                     kWord40 = 40, kWord44 = 44, kWork = 56;
// classifier record
inline constexpr int kN = 0, kFirstRect = 8, kThreshold = 16, kBelow = 20, kAbove = 24, kId = 28;
// rectangle record
inline constexpr int kCorners = 0, kWeight = 32;
}  // namespace off

template <typename T>
inline T load(const void* base, int64_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof(T));
  return v;
}
template <typename T>
inline void store(void* base, int64_t offset, T v) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &v, sizeof(T));
}

struct Point {
  int32_t x, y;
};

// The corners of one rectangle record.
inline void corners(const uint8_t* rect, Point p[4]) { std::memcpy(p, rect, 32); }

// Bytes of a state: base = 64 + 32 L + 36 T, then 16 T for the offset table,
// for 32f two rows of `width` floats and four spare offsets, and 64 for the
// alignment of the work area.  -1 when a count or length is out of range.
int64_t stateBytes(DataType dataType, int64_t width, int64_t length, int64_t rectangles);

// A state with classifiers (count at least 1) laid out as an Init at this
// address leaves it: the record pointer at start + 64, each classifier's
// rectangles following the previous one's, counts of at least 1 adding up
// to the rectangle count, and (withWork) the work area where Init put it.
// Read before any pointer of the state is followed, one classifier record
// at a time, so a state never initialised is refused (-5) at its first
// field that disagrees.
StatusCode checkStateLayout(const uint8_t* s, bool withWork);

}  // namespace oxv::haar
