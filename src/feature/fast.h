// FAST-N keypoints: this spec record, the ring tables, the segment test and
// score of one pixel, and the orientation rules.
//
// FastNSpec lies at p + o in the caller's memory p, o = 8 - (p mod 8) stored
// in the byte at p.  Fields (offsets from the record): 0 id, 4 data type,
// 8 channels, 12 width, 16 height, 20 radius, 24 N, 28 orientation bins,
// 32 options, 40 threshold (f32), 44 threshold truncated (i32), 48 pointer to
// the ring table, 56 sin table, 56 + 4 len cos table, 56 + 8 len bin scale
// (the last three only with FastNOrientationFlag).
#pragma once
#include <cstdint>
#include <cstring>

#include "oxvcv.h"

namespace oxv::fast {

inline constexpr uint32_t kSpecId = 0x4B617390;

namespace field {
inline constexpr int kId = 0, kDataType = 4, kChannels = 8, kWidth = 12, kHeight = 16, kRadius = 20,
                     kN = 24, kBins = 28, kOptions = 32, kThreshold = 40, kThresholdInt = 44,
                     kRing = 48, kSin = 56;
}

struct RingPoint {
  int32_t dx, dy;
};

// The ring of a radius (1, 2, 3, 5, 7, 9), or null; its length in *len.
const RingPoint* ringOf(int32_t radius, int32_t* len);

// Options: (options & ~0x23) == 4 and suppression only with scores.
inline bool optionsValid(int32_t options) {
  return (options & ~0x23) == 4 && (options & 0x22) != 2;
}

template <typename T>
inline T get(const uint8_t* rec, int off) {
  T v;
  std::memcpy(&v, rec + off, sizeof(T));
  return v;
}

// The record behind the caller's pointer, or null when the placement byte is
// not one Init stores (1 .. 8): a record never initialised is refused before
// anything past that byte is read.
inline const uint8_t* recordOf(const uint8_t* p) {
  return p[0] >= 1 && p[0] <= 8 ? p + p[0] : nullptr;
}

// The parameters of a spec as detection reads them.
struct Params {
  int32_t width, height, radius, N, bins, options, threshold, len;
  float binScale;
  const RingPoint* ring;
};

// Segment test and score of one pixel whose ring values are v[0 .. len-1]
// and centre value c: returns 0x40 (bright), 0x80 (dark) or 0, and the score
// in *score when asked.
int segmentTest(const int32_t* v, int32_t c, int32_t len, int32_t N, int32_t t, int32_t* score);

// Orientation bin of a corner by the general rule (differences d_k) and by
// the radius-3 rule (ring values I_k); before the AND with 63, a bin equal
// to the bin count is 0.
int32_t orientationGeneral(const int32_t* d, int32_t len, int32_t bins, float binScale);

// The radius-3 rule for up to eight corners: C and S of each, then one
// arctangent call over the batch.
struct OrientationBatch {
  const uint8_t* centre[8];
  uint8_t* out[8];
  int count = 0;
};
void flushOrientation(OrientationBatch& b, int64_t srcStep, int32_t bins, float binScale);

}  // namespace oxv::fast

namespace oxv::fast {
// Segment tests of the n centres p[0 .. n - 1] (n >= kRowCornersMin), radius
// 3 and N = 9, each centre's whole ring inside the image, threshold t < 255:
// bit i % 64 of bright[i / 64] (dark) set when centre i is a bright (dark)
// corner, (n + 63) / 64 words each, written whole; when score is not null,
// score[i] the score of centre i where it is a corner (the other bytes of
// score[0 .. n - 1] undefined).  off holds the sixteen ring offsets.
using RowCornersFn = void (*)(const uint8_t* p, int64_t n, const int64_t* off, int32_t t,
                              uint64_t* bright, uint64_t* dark, uint8_t* score);
inline constexpr int64_t kRowCornersMin = 32;
// Null where the processor has no vector form.
RowCornersFn vectorCorners();

// Index of the first non-zero byte of p[0 .. n - 1] at or after i, or n.
inline int64_t nextCorner(const uint8_t* p, int64_t i, int64_t n) {
  while (i + 32 <= n) {
    uint64_t v[4];
    std::memcpy(v, p + i, 32);
    if ((v[0] | v[1] | v[2] | v[3]) != 0) break;
    i += 32;
  }
  while (i + 8 <= n) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    if (v != 0) return i + (__builtin_ctzll(v) >> 3);
    i += 8;
  }
  while (i < n && p[i] == 0) ++i;
  return i;
}
}  // namespace oxv::fast
