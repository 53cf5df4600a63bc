// FAST-N keypoints: the ring tables, the size queries and Init, and the
// per-pixel segment test, score and orientation rules.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "feature/fast.h"
#include "frame/check.h"
#include "frame/vector_math.h"

namespace oxv::fast {
namespace {

// Validates a detector configuration, stores it as a record in the caller's memory, and supplies
// the arithmetic that judges and orients single pixels. The size query and Init run the same
// configuration checks, and detection later reads the record Init wrote. The order of points in a
// ring table is shared knowledge: an entry's index stands for its angle, so the segment test, both
// orientation rules and the sine and cosine tables all depend on it. Nothing is kept between calls
// except what lies in the caller's record and batch.
constexpr RingPoint kRing1[8] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
constexpr RingPoint kRing2[12] = {{0, 2},  {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-1, -2},
                                  {0, -2}, {1, -2}, {2, -1}, {2, 0},  {2, 1},   {1, 2}};
// Entries half a ring apart are opposite points, here 1 (-1, 3) and 9 (1, -3). The quick rejection
// in Detector::test and the weights in flushOrientation index the ring on that basis, so
// reordering entries breaks both.
constexpr RingPoint kRing3[16] = {{0, 3},  {-1, 3}, {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1},
                                  {-2, -2}, {-1, -3}, {0, -3}, {1, -3}, {2, -2}, {3, -1},
                                  {3, 0},  {3, 1},  {2, 2},  {1, 3}};
constexpr RingPoint kRing5[28] = {{0, 5},   {-1, 5},  {-2, 5},  {-3, 4},  {-4, 3},  {-5, 2},  {-5, 1},
                                  {-5, 0},  {-5, -1}, {-5, -2}, {-4, -3}, {-3, -4}, {-2, -5}, {-1, -5},
                                  {0, -5},  {1, -5},  {2, -5},  {3, -4},  {4, -3},  {5, -2},  {5, -1},
                                  {5, 0},   {5, 1},   {5, 2},   {4, 3},   {3, 4},   {2, 5},   {1, 5}};
constexpr RingPoint kRing7[40] = {
    {0, 7},   {-1, 7},  {-2, 7},  {-3, 6},  {-4, 6},  {-5, 5},  {-6, 4},  {-6, 3},  {-7, 2},  {-7, 1},
    {-7, 0},  {-7, -1}, {-7, -2}, {-6, -3}, {-6, -4}, {-5, -5}, {-4, -6}, {-3, -6}, {-2, -7}, {-1, -7},
    {0, -7},  {1, -7},  {2, -7},  {3, -6},  {4, -6},  {5, -5},  {6, -4},  {6, -3},  {7, -2},  {7, -1},
    {7, 0},   {7, 1},   {7, 2},   {6, 3},   {6, 4},   {5, 5},   {4, 6},   {3, 6},   {2, 7},   {1, 7}};
constexpr RingPoint kRing9[52] = {
    {0, 9},   {-1, 9},  {-2, 9},  {-3, 9},  {-4, 8},  {-5, 8},  {-6, 7},  {-7, 6},  {-8, 5},  {-8, 4},
    {-9, 3},  {-9, 2},  {-9, 1},  {-9, 0},  {-9, -1}, {-9, -2}, {-9, -3}, {-8, -4}, {-8, -5}, {-7, -6},
    {-6, -7}, {-5, -8}, {-4, -8}, {-3, -9}, {-2, -9}, {-1, -9}, {0, -9},  {1, -9},  {2, -9},  {3, -9},
    {4, -8},  {5, -8},  {6, -7},  {7, -6},  {8, -5},  {8, -4},  {9, -3},  {9, -2},  {9, -1},  {9, 0},
    {9, 1},   {9, 2},   {9, 3},   {8, 4},   {8, 5},   {7, 6},   {6, 7},   {5, 8},   {4, 8},   {3, 9},
    {2, 9},   {1, 9}};

// The checks GetSize and Init share after their own first ones.
StatusCode checkConfig(DataType dataType, int32_t channels, int32_t options, int32_t bins,
                       int32_t radius, int32_t N) {
  // The order of the checks decides which status a configuration with several faults gets.
  if (dataType != DataType8u) return StatusDataTypeError;
  if (channels != 1) return StatusChannelsNotSupported;
  if (!optionsValid(options)) return StatusBadArgument;
  // At most 64 bins, because a bin shares its output byte with the two corner bits 0x40 and 0x80.
  // Without the orientation flag the bin count is ignored.
  if ((options & FastNOrientationFlag) != 0 && (bins < 1 || bins > 64)) return StatusOutOfRange;
  int32_t len = 0;
  if (ringOf(radius, &len) == nullptr) return StatusBadArgument;
  // The lower limit is just over half the ring: 8 | 1 = 9 for 16 points, 6 | 1 = 7 for 12.
  // Detection's test of opposite points is valid only for such arcs.
  if (N < ((len >> 1) | 1) || N > len) return StatusOutOfRange;
  return StatusNoError;
}

template <typename T>
void put(uint8_t* rec, int off, T v) {
  std::memcpy(rec + off, &v, sizeof(T));
}

}  // namespace

// len must not be null and is written even for an unknown radius, as 0. The longest ring, 52
// points, sets the size of the fixed arrays here and in the detector.
const RingPoint* ringOf(int32_t radius, int32_t* len) {
  switch (radius) {
    case 1: *len = 8; return kRing1;
    case 2: *len = 12; return kRing2;
    case 3: *len = 16; return kRing3;
    case 5: *len = 28; return kRing5;
    case 7: *len = 40; return kRing7;
    case 9: *len = 52; return kRing9;
    default: *len = 0; return nullptr;
  }
}

namespace {

// The score of a corner of the given kind (0x40, 0x80) from its ring values.
int32_t cornerScore(const int32_t* v, int32_t c, int32_t len, int32_t N, int32_t t, int kind) {
  // D: the point's difference when it is of this kind, else 0; the score is
  // the largest, over the arcs of N points whose D all exceed t, of the
  // arc's smallest D (0 when there is no such arc).
  int32_t D[52];
  for (int32_t k = 0; k < len; ++k) {
    const int32_t d = v[k] - c;
    D[k] = kind == FastNCornerBright ? (d > t ? d : 0) : (d < -t ? -d : 0);
  }
  int32_t best = 0;
  for (int32_t s = 0; s < len; ++s) {
    int32_t m = D[s];
    // Once the minimum is down to t the arc cannot count, so the rest of it is skipped.
    for (int32_t i = 1; i < N && m > t; ++i) {
      // Arcs wrap past the end of the table: with 16 points, s = 12 and i = 7 read entry 3.
      const int32_t x = D[(s + i) % len];
      m = x < m ? x : m;
    }
    if (m > t && m > best) best = m;
  }
  return best;
}

}  // namespace

int segmentTest(const int32_t* v, int32_t c, int32_t len, int32_t N, int32_t t, int32_t* score) {
  for (int kind : {FastNCornerBright, FastNCornerDark}) {
    const int32_t best = cornerScore(v, c, len, N, t, kind);
    // A corner cannot be of both kinds, since two arcs of more than half the ring would share a
    // point. With centre 100, t = 10 and an arc of nine points at 130 except one at 118, the score
    // is 18. When no arc qualifies, *score is left untouched.
    if (best > t) {
      if (score != nullptr) *score = best;
      return kind;
    }
  }
  return 0;
}

// Sums the differences weighted by the cosine and sine of each point's angle, then passes the
// cosine sum as the first argument of atan2. A lone positive difference at entry 0, straight below
// the centre, therefore gives a quarter turn, which is bin 2 of 10.
int32_t orientationGeneral(const int32_t* d, int32_t len, int32_t bins, float binScale) {
  const float q = 6.2831855f / static_cast<float>(len);
  float c = 0.0f, s = 0.0f;
  for (int32_t k = 0; k < len; ++k) {
    const double theta = static_cast<float>(k) * q;
    c = c + static_cast<float>(static_cast<double>(d[k]) * std::cos(theta));
    s = s + static_cast<float>(static_cast<double>(d[k]) * std::sin(theta));
  }
  float alpha = static_cast<float>(std::atan2(static_cast<double>(c), static_cast<double>(s)));
  // atan2 returns -pi to pi; negative angles move up a full turn so that the bin is not negative.
  if (alpha < 0.0f) alpha = static_cast<float>(static_cast<double>(alpha) + 6.283185307179586);
  int32_t bin = static_cast<int32_t>(alpha * binScale);
  if (bin == bins) bin = 0;  // an angle that rounds up to a full turn
  return bin & 63;
}

// Each out byte must already hold its corner code, because the bin is ORed into it. A partly
// filled batch is allowed, and an empty one does nothing.
void flushOrientation(OrientationBatch& b, int64_t srcStep, int32_t bins, float binScale) {
  if (b.count == 0) return;
  int32_t len = 0;
  const RingPoint* ring = ringOf(3, &len);
  float cs[8], ss[8], alpha[8];
  for (int k = 0; k < 8; ++k) {
    // Unused lanes repeat corner 0, so the arctangent call gets eight defined inputs.
    const uint8_t* p = b.centre[k < b.count ? k : 0];
    float I[16];
    for (int i = 0; i < 16; ++i) I[i] = p[ring[i].dy * srcStep + ring[i].dx];
    // Points with the same cosine magnitude (22.5, 45 and 67.5 degrees) share one multiplication.
    // The centre value is not subtracted because it cancels in each difference. Regrouping the
    // sums can change the rounding and so the bin.
    const float c = (((I[0] - I[8]) + 0.9238795f * (I[1] + I[15] - I[7] - I[9])) +
                     0.70710677f * (I[2] + I[14] - I[6] - I[10])) +
                    0.38268343f * (I[3] + I[13] - I[5] - I[11]);
    // The small constant makes the second argument positive when the other terms cancel, so a ring
    // without direction gets angle 0.
    const float s = ((((I[4] - I[12]) + 0.9238795f * (I[3] + I[5] - I[11] - I[13])) +
                      0.70710677f * (I[2] + I[6] - I[10] - I[14])) +
                     0.38268343f * (I[1] + I[7] - I[9] - I[15])) +
                    0.000001f;
    cs[k] = c;
    ss[k] = s;
  }
  atan2Vector_32f(cs, ss, alpha, 8);
  for (int k = 0; k < b.count; ++k) {
    float a = alpha[k];
    if (a < 0.0f) a = a + 6.2831855f;
    int32_t bin = static_cast<int32_t>(a * binScale);
    if (bin == bins) bin = 0;
    *b.out[k] |= static_cast<uint8_t>(bin & 63);
  }
  // Leaves the batch ready to be filled again from index 0.
  b.count = 0;
}

}  // namespace oxv::fast

using namespace oxv;
using namespace oxv::fast;

extern "C" {

OXV_API StatusCode oxviFastNGetSize(ImageSize srcSize, int32_t radius, int32_t N,
                                    int32_t orientationBins, int32_t options, DataType dataType,
                                    int32_t channels, int32_t* pSpecSize) {
  OXV_CHECK(check::notNull(pSpecSize));
  OXV_CHECK(check::size(srcSize.width, srcSize.height));
  OXV_CHECK(checkConfig(dataType, channels, options, orientationBins, radius, N));
  int32_t len = 0;
  // The size is up to 8 bytes of placement, 56 of fixed fields, two tables of len floats and one
  // float of bin scale: 196 for radius 3. It does not shrink without orientation, as fastN reads
  // the bin scale slot whatever the options.
  ringOf(radius, &len);
  *pSpecSize = len * 8 + 68;
  return StatusNoError;
}

OXV_API StatusCode oxviFastNInit(ImageSize srcSize, int32_t radius, int32_t N,
                                 int32_t orientationBins, int32_t options, float threshold,
                                 DataType dataType, int32_t channels, uint8_t* pSpec) {
  OXV_CHECK(check::notNull(pSpec));
  OXV_CHECK(check::size(srcSize.width, srcSize.height));
  if (!(threshold >= 0.0f)) return StatusThresholdError;  // NaN too
  OXV_CHECK(checkConfig(dataType, channels, options, orientationBins, radius, N));
  int32_t len = 0;
  const RingPoint* ring = ringOf(radius, &len);
  // Ranges over 1 .. 8, never 0, so byte 0 stays free for the offset and the record is 8-byte
  // aligned: an address with remainder 5 gives 3, remainder 0 gives 8.
  const uint8_t o = static_cast<uint8_t>(8 - reinterpret_cast<uintptr_t>(pSpec) % 8);
  pSpec[0] = o;
  uint8_t* rec = pSpec + o;
  put<uint32_t>(rec, field::kId, kSpecId);
  put<uint32_t>(rec, field::kDataType, 1);
  put<uint32_t>(rec, field::kChannels, 1);
  put<int32_t>(rec, field::kWidth, srcSize.width);
  put<int32_t>(rec, field::kHeight, srcSize.height);
  put<int32_t>(rec, field::kRadius, radius);
  put<int32_t>(rec, field::kN, N);
  put<int32_t>(rec, field::kBins, orientationBins);
  put<int32_t>(rec, field::kOptions, options);
  put<float>(rec, field::kThreshold, threshold);
  // Truncated toward zero; from 2^31 on the largest i32 (no pixel passes).
  const int32_t ti = threshold < 2147483648.0f ? static_cast<int32_t>(threshold) : INT32_MAX;
  // Truncation does not change the test, since pixel differences are integers: against 10.7 or 10
  // alike, 11 passes and 10 fails.
  put<int32_t>(rec, field::kThresholdInt, ti);
  put<const RingPoint*>(rec, field::kRing, ring);
  if ((options & FastNOrientationFlag) != 0) {
    const float twoPi = 6.2831855f, invLen = 1.0f / static_cast<float>(len);
    for (int32_t i = 0; i < len; ++i) {
      const float angle = (static_cast<float>(i) * twoPi) * invLen;
      put<float>(rec, field::kSin + 4 * i, static_cast<float>(std::sin(static_cast<double>(angle))));
      put<float>(rec, field::kSin + 4 * (len + i), static_cast<float>(std::cos(static_cast<double>(angle))));
    }
    // Bins per radian, stored behind both tables; 36 bins give about 5.73.
    put<float>(rec, field::kSin + 8 * len,
               static_cast<float>(static_cast<double>(orientationBins) * 0.15915494309189535));
  }
  return StatusNoError;
}

OXV_API StatusCode oxviFastNGetBufferSize(const uint8_t* pSpec, ImageSize dstRoiSize,
                                          int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpec, pBufferSize));
  OXV_CHECK(check::size(dstRoiSize.width, dstRoiSize.height));
  // Room for 12 bytes per ring point at the longest ring (624) plus six rows of width + 2 bytes,
  // so 1236 for width 100. Height does not matter because detection reuses its three row slots.
  // The sum is 64-bit so that a huge width is caught before narrowing.
  const int64_t bytes = 6 * int64_t{dstRoiSize.width} + 636;
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

}  // extern "C"
