// Canny with its own derivative pass: the size query, the checks and their
// order, worked edges of both paths, a table of images, sizes, masks, norms
// and border types against a plain reference written here (plain and vector
// kernels), the vector row stages and suppression rows against the plain
// ones in guarded rows, the bordered copy against an explicit embedding,
// buffers of exactly the reported size behind a guard page, both seed-pair
// formats, shared memory, and OpenCV where it is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "canny_reference.h"
#include "edge/canny.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using cannyref::picture;
using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

// ---- images with memory around the region ------------------------------------------

struct Source {
  // The members are initialized in declaration order, and data is sized from step, h and margin,
  // so it must stay last. The default margin of 3 exceeds the 2 pixels a 5x5 window reaches
  // outside, and the 5 extra bytes in step keep a row's right margin apart from the next row's
  // left one.
  int64_t w = 0, h = 0, margin = 0, step = 0;
  std::vector<uint8_t> data;
  Source(int64_t w_, int64_t h_, int64_t margin_ = 3)
      : w(w_), h(h_), margin(margin_), step(w_ + 2 * margin_ + 5),
        data(static_cast<size_t>(step * (h_ + 2 * margin_)), 0) {}
  // Any pixel of the plane, region coordinates.
  uint8_t& at(int64_t x, int64_t y) { return data[(y + margin) * step + x + margin]; }
  // Negative coordinates down to -margin are valid and land in the surrounding memory; there is no
  // range check.
  uint8_t at(int64_t x, int64_t y) const { return data[(y + margin) * step + x + margin]; }
  uint8_t* region() { return &at(0, 0); }
};

// Pattern of the region (and, from `seed`, random memory around it).
enum Pattern { kNoise, kChecker2, kScene, kFlat, kStripes, kDenseSobel3, kDenseScharr, kDenseSobel5 };

// 4 x 4 tiles whose filters' local maxima cover about three quarters of
// the pixels (found by a search over tiles of a few grays).
constexpr uint8_t kDenseTiles[3][16] = {
    {200, 255, 200, 0, 60, 255, 60, 60, 255, 200, 255, 0, 128, 200, 128, 255},
    {128, 128, 200, 200, 255, 128, 128, 60, 128, 128, 200, 200, 128, 0, 60, 200},
    {255, 128, 60, 200, 0, 0, 0, 60, 200, 200, 0, 255, 60, 200, 128, 200}};

Source makeSource(int64_t w, int64_t h, Pattern p, uint32_t seed) {
  Source s(w, h);
  std::mt19937 rng(seed);
  // The whole plane is randomized first, margins included, so a border wrongly taken from memory,
  // or wrongly made up, gives different derivatives from the right one.
  for (auto& v : s.data) v = static_cast<uint8_t>(rng());
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      uint8_t v = 0;
      switch (p) {
        case kNoise: v = static_cast<uint8_t>(rng()); break;
        // Blocks of 2 x 2 pixels: the halved coordinates are added and the lowest bit picks the
        // gray.
        case kChecker2: v = (((x >> 1) + (y >> 1)) & 1) ? 255 : 0; break;
        case kScene: {
          // A bright disc on a dark ground with a ramp and slight noise. The largest sum is 180 +
          // 29 + 5 = 214, so the cast to 8 bits never wraps.
          const double d = std::hypot(x - w * 0.4, y - h * 0.6);
          v = static_cast<uint8_t>((d < 0.3 * std::max(w, h) ? 180 : 40) + (x * 30) / w + rng() % 6);
          break;
        }
        case kFlat: v = 100; break;
        case kStripes: v = static_cast<uint8_t>((x % 3) * 100 + (y % 2) * 30); break;
        case kDenseSobel3:
        case kDenseScharr:
        // The tile is picked by distance from kDenseSobel3, so the three dense patterns must stay
        // last, adjacent and in the order of kDenseTiles.
        case kDenseSobel5: v = kDenseTiles[p - kDenseSobel3][(y % 4) * 4 + x % 4]; break;
      }
      s.at(x, y) = v;
    }
  return s;
}

// The border rule: a coordinate beyond a side whose flag is clear is
// clamped (replicate) or gives the value (constant); beyond a side whose
// flag is set it is read from memory.
int padPixel(const Source& s, int64_t r, int64_t c, uint32_t bt, uint8_t value) {
  // The low four bits hold the border kind and the higher ones the flags for each side. Whatever
  // is not replicate acts as constant, but only beyond a side whose flag is clear.
  const bool replicate = (bt & 0xF) == BorderReplicate;
  bool constant = false;
  if ((r < 0 && !(bt & BorderInMemTop)) || (r >= s.h && !(bt & BorderInMemBottom))) {
    if (replicate)
      r = r < 0 ? 0 : s.h - 1;
    else
      constant = true;
  }
  // Rows and columns are settled independently, which decides the corners. With replicate, the top
  // flag clear and the left flag set, (-1, -1) becomes row 0, column -1 and is read from the left
  // margin. With a constant kind, one clear side is enough to give the value.
  if ((c < 0 && !(bt & BorderInMemLeft)) || (c >= s.w && !(bt & BorderInMemRight))) {
    if (replicate)
      c = c < 0 ? 0 : s.w - 1;
    else
      constant = true;
  }
  return constant ? value : s.at(c, r);
}

struct Derivatives {
  std::vector<int32_t> gx, gy;
};

// Right minus left, below minus above, straight from the window sums.
Derivatives derivatives(const Source& s, int32_t filterType, int32_t mask, uint32_t bt,
                        uint8_t value) {
  // The window radius, which is also how far outside the region padPixel is asked for pixels.
  const int r = mask == MaskSize5x5 ? 2 : 1;
  std::vector<int32_t> smooth, diff;
  if (r == 2) {
    // The weights bound the derivatives: a full 0 to 255 step gives 4 * 255 = 1020 for the 3x3
    // Sobel, 16 * 255 = 4080 for Scharr and 16 * 3 * 255 = 12240 here. These ratios of 1, 4 and 12
    // are the threshold scales in kFilters.
    smooth = {1, 4, 6, 4, 1};
    diff = {-1, -2, 0, 2, 1};
  } else if (filterType == CannyFilterSobel) {
    smooth = {1, 2, 1};
    diff = {-1, 0, 1};
  } else {
    smooth = {3, 10, 3};
    diff = {-1, 0, 1};
  }
  Derivatives d;
  d.gx.assign(s.w * s.h, 0);
  d.gy.assign(s.w * s.h, 0);
  for (int64_t y = 0; y < s.h; ++y)
    for (int64_t x = 0; x < s.w; ++x)
      for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j) {
          const int p = padPixel(s, y + i, x + j, bt, value);
          // The two sums use the same weights with rows and columns exchanged: gx smooths down the
          // rows and differences across the columns, gy the reverse.
          d.gx[y * s.w + x] += smooth[i + r] * diff[j + r] * p;
          d.gy[y * s.w + x] += diff[i + r] * smooth[j + r] * p;
        }
  return d;
}

std::vector<uint8_t> reference(const Source& s, int32_t filterType, int32_t mask, uint32_t bt,
                               uint8_t value, float lo, float hi, int32_t norm,
                               int64_t* candidates = nullptr) {
  const Derivatives d = derivatives(s, filterType, mask, bt, value);
  std::vector<double> m(s.w * s.h);
  std::vector<uint8_t> dir(s.w * s.h);
  for (int64_t i = 0; i < s.w * s.h; ++i) {
    // Both derivatives stay within 12240 in size, so the squares and their sum below, at most
    // about 300 million, fit an int32_t.
    const int32_t gx = d.gx[i], gy = d.gy[i];
    const float ax = static_cast<float>(std::abs(gx)), ay = static_cast<float>(std::abs(gy));
    float v;
    // The two L2 forms are not interchangeable. Squares summed can pass 2^24, beyond which float
    // no longer holds every integer, so one rounding of the integer sum and a rounded ax * ax
    // followed by fma can differ in the last bit, and the results are compared exactly.
    if (norm == NormTypeL1)
      v = ax + ay;
    else if (mask == MaskSize3x3)
      v = std::sqrt(static_cast<float>(gx * gx + gy * gy));  // the exact sum rounded once
    else
      v = std::sqrt(std::fma(ay, ay, ax * ax));
    // The comparison is strict: a magnitude equal to lo is zeroed like a smaller one. With lo = 0
    // this still drops pixels without a gradient, which the flat images depend on.
    m[i] = v > lo ? v : 0.0;
    // The direction rule changes at 4 rows, in step with the change of path in the export. The
    // exclusive or is negative when exactly one derivative is negative, so a zero counts as
    // positive.
    dir[i] = s.h >= 4 ? cannyref::tangentDirection(ax, ay, (gx ^ gy) < 0)
                      : cannyref::angleDirection(gx, gy);
  }
  return cannyref::edges(m, dir, s.w, s.h, hi, candidates);
}

// Serves Scharr as well, since the query ignores the filter kind. It returns a value, so it has to
// use EXPECT rather than ASSERT, and a failed query leaves the -1 in place.
int32_t borderSize(int64_t w, int64_t h, int32_t mask) {
  int32_t size = -1;
  EXPECT_EQ(oxviCannyBorderGetSize({int32_t(w), int32_t(h)}, CannyFilterSobel, mask, 0, &size),
            StatusNoError);
  return size;
}

// Runs the export on the source with a guarded destination (canaries after
// each row) and a buffer of exactly the reported size at a guard page.
std::vector<uint8_t> run(Source& s, int32_t filterType, int32_t mask, uint32_t bt, uint8_t value,
                         float lo, float hi, int32_t norm, int64_t bufferOffset = 0) {
  GuardedPlane<uint8_t> dst(s.w, s.h, 1, s.w + 3);
  // A varying fill rather than a constant one, so pixels the call skips are unlikely to pass for a
  // proper edge map of 0 and 255.
  dst.fill([](int64_t x, int64_t y, int) { return 17 + x * y; });
  const int32_t size = borderSize(s.w, s.h, mask);
  // The offset is added to the allocation and to the pointer, so exactly size bytes remain up to
  // the end whatever the offset. Callers use it to vary the buffer's alignment.
  GuardedBuffer buffer(static_cast<size_t>(size + bufferOffset));
  // The buffer starts out dirty, so a stage that counts on zeroed working memory gives a wrong
  // result.
  std::memset(buffer.data(), 0xA7, buffer.size());
  const StatusCode status =
      oxviCannyBorder_8u_C1R(s.region(), static_cast<int32_t>(s.step), dst.data(), dst.step32(),
                             {int32_t(s.w), int32_t(s.h)}, filterType, mask, static_cast<int32_t>(bt),
                             value, lo, hi, norm, buffer.data() + bufferOffset);
  EXPECT_EQ(status, StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  // On failure the empty vector cannot equal a reference of at least one pixel, so comparing
  // callers fail as well.
  return status == StatusNoError ? dst.pixels() : std::vector<uint8_t>{};
}

// One threshold pair serves the three filters: tests choose lo and hi for the 3x3 Sobel and
// multiply them by scale.
struct Filter {
  const char* name;
  int32_t type, mask;
  float scale;  // of the thresholds
};
// The order matches the dense patterns, as DenseCandidates pairs kFilters[i] with kDenseSobel3 +
// i.
constexpr Filter kFilters[] = {{"sobel3", CannyFilterSobel, MaskSize3x3, 1.0f},
                               {"scharr", CannyFilterScharr, MaskSize3x3, 4.0f},
                               {"sobel5", CannyFilterSobel, MaskSize5x5, 12.0f}};

// ---- sizes ---------------------------------------------------------------------------

int64_t a32(int64_t v) { return (v + 31) / 32 * 32; }

// The size for the fused paths, and for fewer than 4 rows the generic
// path's need beside it.
int64_t expectedSize(int64_t w, int64_t h, int32_t mask) {
  const int64_t k = mask == MaskSize5x5 ? 5 : 3, r = k / 2;
  // W and H are the sides with the border added, and P is the number of cells in that larger
  // image.
  const int64_t W = w + k - 1, H = h + k - 1, P = W * H;
  const int64_t cell = (w <= 65532 && h <= 65532) ? 4 : 8;
  // For 1 x 1 with a 3x3 mask, W = H = 3 and P = 9: 32 + 64 + 64 + 64 = 224, and the bordered copy
  // added below brings it to 256.
  int64_t s = a32(P) + a32(16 * W) + a32(cell * P) + 64;
  // The copy is counted only where a side is shorter than the mask: 100 x 3 needs it for 5x5 but
  // not for 3x3.
  if (std::min(w, h) < k) s += a32(P);
  if (h >= 4) return s;
  // For 100 x 3 with a 3x3 mask, t = 3 and g = 400 + 102 * 5 = 910. The other need, 2040 + 2700 =
  // 4740, is larger, so n = 1200 + 4740 = 5940, which beats the fused size of 4256.
  const int64_t t = std::min(w, h) >= 4 * r ? r : std::min(w, h);
  const int64_t g = 4 * w + (std::max(w, h) + 2 * r) * (t + 2 * r);
  const int64_t n = 4 * w * h + std::max(g, 4 * (w + 2) * (h + 2) + 9 * w * h);
  return std::max(s, n);
}

TEST(CannyBorderSize, WorkedAndFormula) {
  // Literal sizes tie down the formula itself; the loop after them only shows that the export and
  // expectedSize agree.
  EXPECT_EQ(borderSize(1, 1, MaskSize3x3), 256);
  EXPECT_EQ(borderSize(100, 3, MaskSize3x3), 5940);  // the generic path's need
  EXPECT_EQ(borderSize(100, 4, MaskSize3x3), 4800);
  EXPECT_EQ(borderSize(100, 3, MaskSize5x5), 6112);  // with the bordered copy
  EXPECT_EQ(borderSize(640, 480, MaskSize3x3), 1557600);
  for (int32_t mask : {MaskSize3x3, MaskSize5x5})
    for (int64_t w : {1, 2, 3, 4, 5, 7, 8, 31, 100, 1000})
      for (int64_t h : {1, 2, 3, 4, 5, 6, 50})
        EXPECT_EQ(borderSize(w, h, mask), expectedSize(w, h, mask)) << w << "x" << h << " " << mask;
  // From 65533 a side, 8 bytes of stack a cell.
  EXPECT_EQ(borderSize(65533, 4, MaskSize3x3), expectedSize(65533, 4, MaskSize3x3));
  EXPECT_EQ(borderSize(65532, 4, MaskSize3x3), expectedSize(65532, 4, MaskSize3x3));
  // This compares two results of the formula, so that it cannot lose the jump in cell size
  // unnoticed: going from 4 to 8 bytes over 6 bordered rows adds more than 4 * 65534 * 6 = 1572816
  // bytes.
  EXPECT_GT(expectedSize(65533, 4, MaskSize3x3) - expectedSize(65532, 4, MaskSize3x3),
            4 * 65534 * 6);
  // The height alone also switches to the wider cells.
  EXPECT_EQ(borderSize(4, 65533, MaskSize5x5), expectedSize(4, 65533, MaskSize5x5));
  EXPECT_EQ(borderSize(200000, 2, MaskSize3x3), expectedSize(200000, 2, MaskSize3x3));
}

TEST(CannyBorderSize, ChecksAndLimit) {
  int32_t size = 0;
  // Each call carries more than one fault, so the code returned shows which check runs first:
  // pointer, then size, then mask.
  EXPECT_EQ(oxviCannyBorderGetSize({0, 0}, 0, 77, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviCannyBorderGetSize({0, 1}, 0, 77, 0, &size), StatusSizeError);
  EXPECT_EQ(oxviCannyBorderGetSize({1, -1}, 0, 77, 0, &size), StatusSizeError);
  EXPECT_EQ(oxviCannyBorderGetSize({1, 1}, 0, 77, 0, &size), StatusMaskSizeError);
  // The filter kind and the fourth argument are not examined.
  ASSERT_EQ(oxviCannyBorderGetSize({9, 9}, 12345, MaskSize5x5, -7, &size), StatusNoError);
  EXPECT_EQ(size, expectedSize(9, 9, MaskSize5x5));
  // -232 once the size passes 2^31 - 1.
  int64_t h = 4;
  while (expectedSize(20000, h + 1, MaskSize3x3) <= INT32_MAX) ++h;
  // The loop stops at 21467 rows, the last height whose size fits an int32_t. One more row adds 5
  // * 20002 bytes and passes the limit, so both sides of the boundary are tested.
  ASSERT_EQ(oxviCannyBorderGetSize({20000, int32_t(h)}, 2, MaskSize3x3, 0, &size), StatusNoError);
  EXPECT_EQ(size, expectedSize(20000, h, MaskSize3x3));
  EXPECT_EQ(oxviCannyBorderGetSize({20000, int32_t(h + 1)}, 2, MaskSize3x3, 0, &size),
            StatusSizeTooLarge);
  // Eight bytes for each of about 2^62 cells pass even a 64-bit integer, so a plain product would
  // wrap; the error is still expected.
  EXPECT_EQ(oxviCannyBorderGetSize({INT32_MAX, INT32_MAX}, 2, MaskSize5x5, 0, &size),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviCannyBorderGetSize({INT32_MAX, 1}, 2, MaskSize3x3, 0, &size), StatusSizeTooLarge);
}

// ---- checks ----------------------------------------------------------------------------

TEST(CannyBorderChecks, OrderAndCodes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // srcDelta 0 means the plane's own step and another value means w plus that delta, so -30 gives
  // a step of -24. dstDelta is always added to w, so 0 is the tight step. Most rows hold a single
  // fault, and the ones named "before" hold two to fix the order. Unlike in the size query, the
  // mask is checked before the pointers.
  struct Case {
    const char* what;
    bool nullSrc, nullDst, nullBuffer;
    int32_t w, h, srcDelta, dstDelta, filter, mask;
    int32_t border;
    float lo, hi;
    int32_t norm;
    StatusCode expected;
  } cases[] = {
      {"valid", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusNoError},
      {"valid scharr L2", 0, 0, 0, 6, 5, 0, 0, 5, 33, 6, 1, 2, 4, StatusNoError},
      {"scharr with 55 before null", 1, 0, 0, 6, 5, 0, 0, 5, 55, 1, 1, 2, 2, StatusMaskSizeError},
      {"mask 44", 1, 1, 1, 0, 0, 0, 0, 2, 44, 1, 1, 2, 2, StatusMaskSizeError},
      {"null source", 1, 0, 0, 6, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusNullPointer},
      {"null destination", 0, 1, 0, 6, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusNullPointer},
      {"null buffer", 0, 0, 1, 6, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusNullPointer},
      {"null before size", 0, 0, 1, 0, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusNullPointer},
      {"width 0", 0, 0, 0, 0, 5, 0, 0, 2, 33, 1, 1, 2, 2, StatusSizeError},
      {"size before filter", 0, 0, 0, 6, 0, 0, 0, 3, 33, 1, 1, 2, 2, StatusSizeError},
      {"filter 3", 0, 0, 0, 6, 5, 0, 0, 3, 33, 1, 1, 2, 2, StatusBadArgument},
      {"norm 3", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, 1, 2, 3, StatusBadArgument},
      {"low negative", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, -1, 2, 2, StatusBadArgument},
      {"low above high", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, 2, 1, 2, StatusBadArgument},
      {"NaN low", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, nan, 1, 2, StatusBadArgument},
      {"NaN high", 0, 0, 0, 6, 5, 0, 0, 2, 33, 1, 1, nan, 2, StatusBadArgument},
      {"thresholds before border", 0, 0, 0, 6, 5, 0, 0, 2, 33, 3, 2, 1, 2, StatusBadArgument},
      {"mirror", 0, 0, 0, 6, 5, 0, 0, 2, 33, 3, 1, 2, 2, StatusBorderError},
      {"mirror 0x13", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0x13, 1, 2, 2, StatusBorderError},
      {"mirror 0xF3", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0xF3, 1, 2, 2, StatusBorderError},
      {"default kind", 0, 0, 0, 6, 5, 0, 0, 2, 33, 5, 1, 2, 2, StatusBorderError},
      {"kind 0", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0x10, 1, 2, 2, StatusBorderError},
      {"above 255", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0x101, 1, 2, 2, StatusBorderError},
      {"negative", 0, 0, 0, 6, 5, 0, 0, 2, 33, -1, 1, 2, 2, StatusBorderError},
      {"in memory", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0xF0, 1, 2, 2, StatusNoError},
      {"0x41", 0, 0, 0, 6, 5, 0, 0, 2, 33, 0x41, 1, 2, 2, StatusNoError},
      {"0xF6", 0, 0, 0, 6, 5, 0, 0, 2, 55, 0xF6, 1, 2, 2, StatusNoError},
      {"border before step", 0, 0, 0, 6, 5, -1, 0, 2, 33, 3, 1, 2, 2, StatusBorderError},
      {"source step short", 0, 0, 0, 6, 5, -1, 0, 2, 33, 1, 1, 2, 2, StatusStepError},
      {"destination step short", 0, 0, 0, 6, 5, 0, -1, 2, 33, 1, 1, 2, 2, StatusStepError},
      {"negative step", 0, 0, 0, 6, 5, -30, 0, 2, 33, 1, 1, 2, 2, StatusStepError},
      {"destination step equal width", 0, 0, 0, 6, 5, 0, 0, 2, 55, 6, 1, 2, 4, StatusNoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Source s = makeSource(8, 8, kNoise, 5);
    const int32_t w = c.w, h = c.h;
    std::vector<uint8_t> dst(256, 9);
    // borderSize expects its query to succeed, so it is asked only for valid sizes and masks. The
    // 16 bytes are enough elsewhere because those calls must return before using the buffer.
    std::vector<uint8_t> buffer(static_cast<size_t>(w > 0 && h > 0 && (c.mask == 33 || c.mask == 55)
                                                        ? borderSize(w, h, c.mask)
                                                        : 16));
    // Steps: the source plane's own, or w plus the delta.
    const int32_t srcStep = c.srcDelta == 0 ? int32_t(s.step) : w + c.srcDelta;
    const StatusCode status = oxviCannyBorder_8u_C1R(
        c.nullSrc ? nullptr : s.region(), srcStep, c.nullDst ? nullptr : dst.data(),
        w + c.dstDelta, {w, h}, c.filter, c.mask, c.border, 50, c.lo, c.hi, c.norm,
        c.nullBuffer ? nullptr : buffer.data());
    EXPECT_EQ(status, c.expected);
    // A rejected call may not touch the destination, so the fill of 9 has to survive.
    if (status != StatusNoError)
      for (uint8_t v : dst) EXPECT_EQ(v, 9);
  }
}

TEST(CannyBorderChecks, LimitsAndSharedBuffers) {
  Source s = makeSource(8, 6, kNoise, 3);
  std::vector<uint8_t> dst(64);
  const int32_t size = borderSize(8, 6, MaskSize3x3);
  // The 2048 spare bytes on each side of the buffer let the calls below place a source just before
  // it or a destination just after it within one allocation.
  std::vector<uint8_t> block(static_cast<size_t>(size) + 4096);
  uint8_t* buffer = block.data() + 2048;
  // The lambda keeps the buffer fixed and varies only the planes, border and region. The
  // destination step equals the width, so an 8 x 6 destination covers exactly 48 bytes.
  auto call = [&](const uint8_t* src, int32_t step, uint8_t* out, int32_t border, int32_t h = 6,
                  int32_t w = 8) {
    return oxviCannyBorder_8u_C1R(src, step, out, w, {w, h}, 2, 33, border, 0, 1, 2, 2, buffer);
  };
  EXPECT_EQ(call(s.region(), int32_t(s.step), dst.data(), 1), StatusNoError);
  // A region whose buffer passes 2^31 - 1 bytes.
  EXPECT_EQ(call(s.region(), 25000, dst.data(), 1, 25000, 25000), StatusSizeTooLarge);
  // A source whose rows pass the end of the address space.
  EXPECT_EQ(call(reinterpret_cast<const uint8_t*>(uintptr_t{0} - 64), 1 << 20, dst.data(), 1),
            StatusSizeTooLarge);
  // The buffer may share no byte with the source pixels read, the border
  // rows and columns in memory included, nor with the destination.
  uint8_t* plane = buffer - 8 * 6;  // a tight 8 x 6 region just before the buffer
  std::memset(plane, 90, 8 * 6);
  // The last source pixel is buffer - 1, and touching is not overlapping. With the bottom flag the
  // row after the region is read too, and that row is the buffer's first 8 bytes.
  EXPECT_EQ(call(plane, 8, dst.data(), BorderReplicate), StatusNoError);
  EXPECT_EQ(call(plane, 8, dst.data(), BorderReplicate | BorderInMemBottom),
            StatusInPlaceNotSupported);
  EXPECT_EQ(call(plane, 8, dst.data(), BorderReplicate | BorderInMemRight),
            StatusInPlaceNotSupported);  // column 8 of the last row is the buffer's first byte
  // Five rows starting one byte in: the furthest pixel read is column 8 of row 4, at plane + 1 +
  // 32 + 8 = plane + 41, short of the buffer at plane + 48.
  EXPECT_EQ(call(plane + 1, 8, dst.data(), BorderReplicate | BorderInMemRight | BorderInMemLeft, 5),
            StatusNoError);
  // The last byte of the buffer is shared here, while one byte further on nothing is, so this pair
  // pins the end of the range to the reported size.
  EXPECT_EQ(call(s.region(), int32_t(s.step), buffer + size - 1, 1), StatusInPlaceNotSupported);
  EXPECT_EQ(call(s.region(), int32_t(s.step), buffer + size, 1), StatusNoError);
  EXPECT_EQ(call(buffer + 40, 8, dst.data(), 1), StatusInPlaceNotSupported);
}

// ---- worked edges ------------------------------------------------------------------

// A vertical step from 0 to 255 between columns 49 and 50: equal magnitudes
// on both sides (1020, 4080, 12240), the left one kept; on the generic path
// (3 rows) as on the fused ones (4 rows).
TEST(CannyBorderWorked, VerticalStep) {
  for (int64_t h : {1, 2, 3, 4, 5, 9})
    for (const Filter& f : kFilters)
      for (int32_t norm : {NormTypeL1, NormTypeL2}) {
        SCOPED_TRACE(testing::Message() << f.name << " h " << h << " norm " << norm);
        Source s(100, h);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < 100; ++x) s.at(x, y) = x < 50 ? 0 : 255;
        // Identical rows with a replicated border have no vertical derivative, so both norms give
        // the same magnitudes. For the 5x5 mask, columns 48 and 51 reach 16 * 255 = 4080, above
        // the low threshold of 1200, and it is suppression against their stronger neighbours that
        // removes them.
        const auto got = run(s, f.type, f.mask, BorderReplicate, 0, 100 * f.scale, 500 * f.scale, norm);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < 100; ++x)
            ASSERT_EQ(got[y * 100 + x], x == 49 ? 255 : 0) << x << "," << y;
      }
}

TEST(CannyBorderWorked, FlatImages) {
  for (const Filter& f : kFilters)
    for (int64_t w : {1, 2, 5, 12})
      for (int64_t h : {1, 3, 4, 12}) {
        Source s = makeSource(w, h, kFlat, 1);
        // A flat image with a replicated border, or a constant border of its
        // own value, has no gradient at all.
        for (uint8_t v : run(s, f.type, f.mask, BorderReplicate, 0, 0, 0, 2)) ASSERT_EQ(v, 0);
        // Both thresholds are 0, so the slightest derivative would turn into an edge.
        for (uint8_t v : run(s, f.type, f.mask, BorderConst, 100, 0, 0, 4)) ASSERT_EQ(v, 0);
        // With a constant border far from it, edges run along the sides.
        if (w >= 5 && h >= 5) {
          // Against a border of 0 the gray of 100 gives a top-row derivative of 400 for the 3x3
          // Sobel, far above the high threshold of 20.
          const auto got = run(s, f.type, f.mask, BorderConst, 0, 10, 20, 2);
          EXPECT_EQ(got, reference(s, f.type, f.mask, BorderConst, 0, 10, 20, 2));
          EXPECT_EQ(got[w / 2], 255);
          const int64_t r = f.mask == MaskSize5x5 ? 2 : 1;
          // From r pixels inside, the window no longer meets the border and the derivative is
          // zero; the loop starts one pixel further in. At 12 x 12 with a 5x5 mask it covers 3 to
          // 8, and at width 5 with that mask it is empty.
          for (int64_t y = r + 1; y < h - r - 1; ++y)
            for (int64_t x = r + 1; x < w - r - 1; ++x) EXPECT_EQ(got[y * w + x], 0);
        }
      }
}

// ---- a table of images against the reference -------------------------------------

struct SizeCase {
  int64_t w, h;
};

void sweep(const std::vector<SizeCase>& sizes, const std::vector<uint32_t>& borders,
           const std::vector<Pattern>& patterns) {
  int failures = 0;
  for (const SizeCase& sz : sizes)
    for (const Filter& f : kFilters)
      for (int32_t norm : {NormTypeL1, NormTypeL2})
        for (uint32_t bt : borders)
          for (Pattern p : patterns) {
            // The seed is built from the case, so a failing combination gives the same image when
            // run alone.
            Source s = makeSource(sz.w, sz.h, p, static_cast<uint32_t>(sz.w * 31 + sz.h * 7 + bt + p));
            // Noise has strong derivatives almost everywhere, so it gets higher thresholds than
            // the smoother patterns.
            const float lo = (p == kNoise ? 300 : 60) * f.scale, hi = (p == kNoise ? 600 : 200) * f.scale;
            // The constant border value depends on the pattern, 11 for noise and 85 for the scene,
            // so a fixed value inside the code would not match.
            const uint8_t value = static_cast<uint8_t>(37 * p + 11);
            const auto want = reference(s, f.type, f.mask, bt, value, lo, hi, norm);
            const auto got = run(s, f.type, f.mask, bt, value, lo, hi, norm, (sz.w + bt) % 32);
            // The count goes up only on a mismatch, and just the first four are printed as
            // pictures. The check after the loops fails the test in any case.
            if (got != want && ++failures <= 4)
              ADD_FAILURE() << f.name << " " << sz.w << "x" << sz.h << " border 0x" << std::hex << bt
                            << std::dec << " pattern " << p << " norm " << norm << "\ngot\n"
                            << picture(got, sz.w) << "want\n"
                            << picture(want, sz.w);
          }
  EXPECT_EQ(failures, 0);
}

// Plain kinds, flags on some sides and flags on all sides are mixed, because each side and corner
// has to follow its own flag.
const std::vector<uint32_t> kBorders = {BorderReplicate,
                                        BorderConst,
                                        BorderInMem,
                                        BorderReplicate | BorderInMemLeft,
                                        BorderConst | BorderInMemTop | BorderInMemRight,
                                        BorderReplicate | BorderInMemBottom | BorderInMemLeft,
                                        BorderConst | BorderInMem,
                                        BorderReplicate | BorderInMemTop};

TEST(CannyBorderTable, SmallAndOddSizes) {
  const std::vector<SizeCase> sizes = {{1, 1}, {2, 10}, {10, 2}, {3, 3},  {4, 4},  {5, 5},
                                       {1, 7}, {7, 4},  {8, 5},  {9, 6},  {3, 1},  {6, 3}};
  // Both kernel choices run over the same cases against the same reference, so a fault in one
  // cannot hide behind the other.
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    sweep(sizes, kBorders, {kNoise, kChecker2, kScene});
  }
}

TEST(CannyBorderTable, RowsAcrossVectorWidths) {
  // The widths lie on and around 16 and 32, where full vectors give way to a remainder, and the
  // heights lie on both sides of the change of path at 4 rows.
  std::vector<SizeCase> sizes = {{15, 4}, {16, 5}, {17, 7}, {31, 6}, {33, 9}, {100, 3}, {100, 4}};
#ifndef OXV_SANITIZE_BUILD
  sizes.push_back({257, 11});
  sizes.push_back({300, 2});
#endif
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    sweep(sizes, {BorderReplicate, BorderConst, BorderInMem, BorderConst | BorderInMemLeft,
                  BorderReplicate | BorderInMemRight | BorderInMemTop},
          {kNoise, kScene, kStripes});
  }
}

// The bordered copy of small images gives the bytes of an explicit
// embedding of the region in its border, read with BorderInMem.
TEST(CannyBorderTable, BorderedCopyAgainstEmbedding) {
  const uint32_t flagSets[] = {0, BorderInMemTop, BorderInMemLeft | BorderInMemBottom,
                               BorderInMemRight, BorderInMemTop | BorderInMemBottom | BorderInMemLeft};
  for (const Filter& f : kFilters) {
    const int64_t k = f.mask == MaskSize5x5 ? 5 : 3, b = k / 2;
    for (int64_t w : {1, 2, 4, 6})
      for (int64_t h : {1, 2, 4, 5})
        for (uint32_t kind : {BorderReplicate, BorderConst})
          for (uint32_t flags : flagSets) {
            const uint32_t bt = kind | flags;
            Source s = makeSource(w, h, kNoise, static_cast<uint32_t>(w * 13 + h + bt));
            // The embedding has the same region size, so both runs take the same path and differ
            // only in where the border comes from. Writing b pixels beyond the region stays inside
            // the margin of 3.
            Source e(w, h);
            for (int64_t y = -b; y < h + b; ++y)
              for (int64_t x = -b; x < w + b; ++x) e.at(x, y) = static_cast<uint8_t>(padPixel(s, y, x, bt, 201));
            const auto direct = run(s, f.type, f.mask, bt, 201, 40 * f.scale, 90 * f.scale, 2);
            // The border value is 7 here and 201 in the direct call: with the border read from
            // memory the argument must have no effect.
            const auto embedded = run(e, f.type, f.mask, BorderInMem, 7, 40 * f.scale, 90 * f.scale, 2);
            EXPECT_EQ(direct, embedded) << f.name << " " << w << "x" << h << " 0x" << std::hex << bt;
          }
  }
}

// Sources holding exactly the pixels the flags declare, ending at a guard
// page; noise and a fine checkerboard with every candidate a seed in
// buffers of exactly the reported size behind a guard page.
TEST(CannyBorderTable, ExactMemory) {
  for (const Filter& f : kFilters) {
    const int64_t b = f.mask == MaskSize5x5 ? 2 : 1;
    for (uint32_t bt : {uint32_t(BorderReplicate), uint32_t(BorderInMem),
                        uint32_t(BorderConst | BorderInMemRight | BorderInMemBottom)})
      for (Pattern p : {kNoise, kChecker2})
        for (int64_t w : {3, 9, 40})
          for (int64_t h : {2, 4, 23}) {
            // Only sides flagged as in memory get extra columns or rows, so a read beyond an
            // unflagged side leaves the declared pixels.
            const int64_t left = bt & BorderInMemLeft ? b : 0, right = bt & BorderInMemRight ? b : 0;
            const int64_t top = bt & BorderInMemTop ? b : 0, bottom = bt & BorderInMemBottom ? b : 0;
            Source s = makeSource(w, h, p, static_cast<uint32_t>(w + h + p));
            // The step equals the full width, so the rows have no padding that could hide a read
            // past their end.
            GuardedPlane<uint8_t> plane(w + left + right, h + top + bottom, 1, w + left + right);
            plane.fill([&](int64_t x, int64_t y, int) { return s.at(x - left, y - top); });
            GuardedPlane<uint8_t> dst(w, h);
            const int32_t size = borderSize(w, h, f.mask);
            GuardedBuffer buffer(static_cast<size_t>(size));
            // The pointer passed is the region's first pixel, top rows down and left columns in,
            // as the export expects border pixels at negative offsets from it.
            ASSERT_EQ(oxviCannyBorder_8u_C1R(plane.row(top) + left, plane.step32(), dst.data(),
                                             dst.step32(), {int32_t(w), int32_t(h)}, f.type, f.mask,
                                             static_cast<int32_t>(bt), 3, 0, 0, 2, buffer.data()),
                      StatusNoError);
            // The reference reads s, whose random margins supplied the plane's border pixels, so
            // both see the same values.
            EXPECT_EQ(dst.pixels(), reference(s, f.type, f.mask, bt, 3, 0, 0, 2))
                << f.name << " " << w << "x" << h << " 0x" << std::hex << bt;
          }
  }
}

// Patterns with more candidates than half the cells of the bordered image
// (the room the stack would have with a pair of 32-bit integers per two
// cells), every candidate a seed, in a buffer of exactly the reported size.
TEST(CannyBorderTable, DenseCandidates) {
  for (int i = 0; i < 3; ++i) {
    const Filter& f = kFilters[i];
    for (Pattern p : {Pattern(kDenseSobel3 + i), kChecker2, kNoise})
      for (int64_t h : {int64_t{47}, int64_t{3}}) {
        // With a 3x3 mask and 47 rows the bordered image has 63 * 49 = 3087 cells, so more than
        // 1543 candidates are required below.
        const int64_t w = 61, k = f.mask == MaskSize5x5 ? 5 : 3;
        Source s = makeSource(w, h, p, 77);
        int64_t candidates = 0;
        const auto want = reference(s, f.type, f.mask, BorderReplicate, 0, 0, 0, 2, &candidates);
        EXPECT_EQ(run(s, f.type, f.mask, BorderReplicate, 0, 0, 0, 2), want) << f.name << " " << p;
        EXPECT_EQ(run(s, f.type, f.mask, BorderReplicate, 0, 0, 0, 4), reference(s, f.type, f.mask, BorderReplicate, 0, 0, 0, 4));
        // The count is required only of the tile made for this filter, and only at 47 rows; the
        // other patterns are there for their results. If it failed, the test would no longer be
        // filling the stack as intended.
        if (p != kChecker2 && p != kNoise && h > 3)
          EXPECT_GT(candidates, (w + k - 1) * (h + k - 1) / 2) << f.name;
      }
  }
}

// Both seed-pair formats: 65532 columns (u16 pairs) and 65533 (i32 pairs),
// on the fused paths and the generic one.
TEST(CannyBorderTable, BothPairFormats) {
  for (int64_t w : {int64_t{65532}, int64_t{65533}})
    for (int64_t h : {2, 4}) {
      Source s = makeSource(w, h, kScene, 3);
      // Bright dots along the middle row up to column 65530 bring gradients to the far right,
      // where column numbers come close to the limit of 16 bits.
      for (int64_t x = 0; x < w; x += 5) s.at(x, h / 2) = 255;
      const auto got = run(s, CannyFilterSobel, MaskSize3x3, BorderReplicate, 0, 100, 300, 2);
      EXPECT_EQ(got, reference(s, CannyFilterSobel, MaskSize3x3, BorderReplicate, 0, 100, 300, 2))
          << w << "x" << h;
    }
}

// ---- the row kernels against the plain stages ---------------------------------------

// A window row in its own guarded memory: exactly the columns the flags
// declare, the last byte right before a guard page.
struct GuardedRow {
  GuardedBuffer buf;
  oxv::edge::CannyWindowRow row;
  // The pixels come with r columns on each side, and those not declared are cut off. For w = 7, r
  // = 2, left = 0 and right = 2, the 11 bytes shrink to 9, copied from index 2 on.
  GuardedRow(const std::vector<uint8_t>& pixels, int64_t left, int64_t right, int64_t r)
      : buf(pixels.size() - (r - left) - (r - right)) {
    std::memcpy(buf.data(), pixels.data() + (r - left), buf.size());
    // The pointer is to column 0 rather than to the first byte kept. The second field is all ones
    // for a row in memory; the test uses 0 for the constant block.
    row = {buf.data() + left, ~intptr_t{0}};
  }
};

TEST(CannyBorderKernels, RowStagesAgainstPlainStages) {
  // The vector kernels may merely be switched off, so they are asked for once before the test is
  // skipped.
  if (!oxv::edge::cannyFusedVectors()) {
    oxv::simd::ScopedKernelChoice choice(true);
    if (!oxv::edge::cannyFusedVectors()) GTEST_SKIP() << "no vector kernels on this processor";
  }
  using namespace oxv::edge;
  std::mt19937 rng(11);
  uint8_t constBlock[kCannyConstBlock];
  // The block holds 99, the same value that is passed as the border value to both implementations.
  std::memset(constBlock, 99, sizeof constBlock);
  int checked = 0;
  for (int kind = 0; kind < 3; ++kind) {
    const int r = kind == 2 ? 2 : 1;
    for (int64_t w : {7, 8, 9, 10, 15, 16, 17, 31, 32, 33, 64, 255, 256, 257, 300, 513})
      for (uint32_t bt : {0x01u, 0x06u, 0x41u, 0x86u, 0xC1u, 0xC6u})
        for (bool l2 : {false, true})
          for (int constantRow = -1; constantRow < 2 * r + 1; constantRow += 2 * r + 1 > 3 ? 2 : 3) {
            // constantRow is -1 for no constant row, then 2 for windows of three rows, or 1 and 3
            // for windows of five. Only the left and right flags are used here, since the rows
            // above and below are handed over ready-made.
            const int64_t left = bt & 0x40 ? r : 0, right = bt & 0x80 ? r : 0;
            std::vector<GuardedRow> rows;
            std::vector<CannyWindowRow> window;
            for (int i = 0; i < 2 * r + 1; ++i) {
              std::vector<uint8_t> pixels(static_cast<size_t>(w + 2 * r));
              for (auto& v : pixels) v = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
              rows.emplace_back(pixels, left, right, r);
            }
            // The window is filled in a second loop, once rows has stopped growing and its
            // elements no longer move. A constant row is put in only when the border kind is 6.
            for (int i = 0; i < 2 * r + 1; ++i)
              window.push_back(i == constantRow && (bt & 0xF) == 6 ? CannyWindowRow{constBlock, 0}
                                                                   : rows[i].row);
            const int32_t filterType = kind == 1 ? CannyFilterScharr : CannyFilterSobel;
            const float low = static_cast<float>(rng() % 200);
            // The vector outputs have exactly the row's size in guarded memory, so a store of a
            // full vector past the last column is caught.
            GuardedBuffer magV(static_cast<size_t>(4 * w)), codeV(static_cast<size_t>(w));
            std::vector<float> magP(static_cast<size_t>(w));
            std::vector<uint8_t> codeP(static_cast<size_t>(w));
            float* mv = reinterpret_cast<float*>(magV.data());
            {
              oxv::simd::ScopedKernelChoice choice(true);
              if (kind < 2)
                cannyFusedRow3x3(window.data(), w, filterType, l2 ? NormTypeL2 : NormTypeL1, bt, 99,
                                 low, mv, codeV.data());
              else
                cannyFusedRow5x5(window.data(), w, l2 ? NormTypeL2 : NormTypeL1, bt, 99, low, mv,
                                 codeV.data());
            }
            if (kind < 2)
              cannyBorderStage3x3(window.data(), w, filterType, l2 ? 4 : 2, bt, 99, low,
                                  magP.data(), codeP.data());
            else
              cannyBorderStage5x5(window.data(), w, l2 ? 4 : 2, bt, 99, low, magP.data(),
                                  codeP.data());
            // The magnitudes are compared by their bytes, without a tolerance: the kernels must
            // round exactly as the plain code does.
            ASSERT_EQ(std::memcmp(mv, magP.data(), 4 * w), 0)
                << "kind " << kind << " w " << w << " 0x" << std::hex << bt << " l2 " << l2;
            ASSERT_EQ(std::memcmp(codeV.data(), codeP.data(), w), 0);
            ++checked;
          }
  }
  // The loops make 1344 combinations; this keeps the test from passing after an edit that empties
  // one of them.
  EXPECT_GT(checked, 500);
}

TEST(CannyBorderKernels, SuppressRowAgainstPlain) {
  using namespace oxv::edge;
  std::mt19937 rng(5);
  for (int64_t w = 1; w <= 70; ++w)
    for (int trial = 0; trial < 6; ++trial) {
      // Three framed magnitude rows of few levels (ties, zeros) and codes.
      std::vector<float> rows(static_cast<size_t>(3 * (w + 2)), 0.0f);
      for (int i = 0; i < 3; ++i)
        for (int64_t x = 0; x < w; ++x)
          rows[i * (w + 2) + x + 1] = rng() % 3 == 0 ? 0.0f : static_cast<float>(rng() % 5);
      std::vector<uint8_t> codes(static_cast<size_t>(w));
      for (auto& c : codes) c = static_cast<uint8_t>(1 + rng() % 4);
      // Row i starts at i * (w + 2), and its column 0 is one entry later: 1, w + 3 and 2 * w + 5.
      const float* const window[3] = {&rows[1], &rows[w + 3], &rows[2 * w + 5]};
      const float high = static_cast<float>(rng() % 4);
      std::vector<uint8_t> codesV(codes), codesP(codes);
      // There is room for the entry at index 0 and one pair for each column, the most a single row
      // can push.
      std::vector<CannySeedPair32> stackV(static_cast<size_t>(w + 1)), stackP(static_cast<size_t>(w + 1));
      // Index 0 is taken by the pair {-1, -1}, so both counts start at 1.
      stackV[0] = stackP[0] = {-1, -1};
      int64_t countV = 1, countP = 1;
      {
        oxv::simd::ScopedKernelChoice choice(true);
        cannyFusedSuppressRow<CannySeedPair32>(window, codesV.data(), w, stackV.data(), &countV,
                                               high, 1234567);
      }
      // The plain version returns the new count where the vector one updates it through a pointer.
      // Both rewrite the codes in place, hence the separate copies. The last argument, 1234567,
      // needs more than 16 bits, so a row number cut short would show.
      countP = plain::fusedSuppressRow<CannySeedPair32>(window[0], window[1], window[2],
                                                        codesP.data(), stackP.data(), countP,
                                                        high, 0, w, 1234567);
      ASSERT_EQ(codesV, codesP) << w;
      ASSERT_EQ(countV, countP) << w;
      for (int64_t i = 0; i < countP; ++i) {
        EXPECT_EQ(stackV[i].row, stackP[i].row);
        EXPECT_EQ(stackV[i].column, stackP[i].column);
      }
    }
}

// ---- shared memory ----------------------------------------------------------------

// The destination over the source (same pointer and step) gives the bytes
// of separate planes, with borders in memory or built, on both paths.
TEST(CannyBorderSharedMemory, InPlace) {
  for (const Filter& f : kFilters)
    for (uint32_t bt : {uint32_t(BorderReplicate), uint32_t(BorderInMem), uint32_t(BorderConst | BorderInMemTop)})
      for (int64_t h : {2, 3, 4, 9}) {
        Source s = makeSource(21, h, kScene, 8);
        const float lo = 30 * f.scale, hi = 80 * f.scale;
        // The copy is made before the call overwrites s. It supplies the expected bytes and,
        // later, the original surroundings.
        Source copy = s;
        const auto want = run(copy, f.type, f.mask, bt, 5, lo, hi, 2);
        const int32_t size = borderSize(21, h, f.mask);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        ASSERT_EQ(oxviCannyBorder_8u_C1R(s.region(), int32_t(s.step), s.region(), int32_t(s.step),
                                         {21, int32_t(h)}, f.type, f.mask, int32_t(bt), 5, lo, hi,
                                         2, buffer.data()),
                  StatusNoError);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < 21; ++x) EXPECT_EQ(s.at(x, y), want[y * 21 + x]) << f.name << " " << h;
        // The memory around the region is not written.
        for (int64_t x = -3; x < 24; ++x) EXPECT_EQ(s.at(x, -1), copy.at(x, -1));
      }
}

// ---- OpenCV -------------------------------------------------------------------------

#ifdef OXV_HAVE_OPENCV
using cannyref::scene;

TEST(CannyBorderPeer, OpenCvCanny) {
  const int w = 320, h = 240;
  for (const Filter& f : kFilters)
    for (bool l2 : {false, true}) {
      const cv::Mat img = scene(w, h, 3);
      const float lo = 40 * f.scale, hi = 100 * f.scale;
      cv::Mat edges;
      // OpenCV's Canny computes only Sobel derivatives itself, so the Scharr ones are made
      // beforehand, with the replicated border used on our side, and passed to the overload that
      // takes them.
      if (f.type == CannyFilterScharr) {
        cv::Mat dx, dy;
        cv::Scharr(img, dx, CV_16S, 1, 0, 1, 0, cv::BORDER_REPLICATE);
        cv::Scharr(img, dy, CV_16S, 0, 1, 1, 0, cv::BORDER_REPLICATE);
        cv::Canny(dx, dy, edges, lo, hi, l2);
      } else {
        cv::Canny(img, edges, lo, hi, f.mask == MaskSize5x5 ? 5 : 3, l2);
      }
      Source s(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.at(x, y) = img.at<uint8_t>(y, x);
      const auto ours = run(s, f.type, f.mask, BorderReplicate, 0, lo, hi, l2 ? 4 : 2);
      int64_t differ = 0, on = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          differ += edges.at<uint8_t>(y, x) != ours[y * w + x];
          on += ours[y * w + x] != 0;
        }
      // Exact agreement is not asked for: 0.1 percent of 320 x 240 allows 76 differing pixels.
      EXPECT_LE(double(differ) / (w * h), 0.001) << f.name << (l2 ? " L2" : " L1");
      // Two blank maps would agree perfectly, so a real number of edge pixels is required too.
      EXPECT_GT(on, 500);
    }
}
#endif

}  // namespace
