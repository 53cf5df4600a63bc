// Canny from given derivatives: sizes and their 32-bit limit, the checks and
// their order, worked cases (ties, thresholds, sector boundaries, saturated
// and clamped magnitudes), a table of synthetic derivative fields of every
// small shape against a plain reference written here, both seed-pair
// formats, vector kernels against plain ones, buffers of exactly the
// reported size behind a guard page, shared memory, and OpenCV where found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "canny_reference.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

using cannyref::kT22;
using cannyref::kT67;

// ---- the calls ---------------------------------------------------------------

StatusCode call(bool wide, const int16_t* dx, int64_t dxs, const int16_t* dy, int64_t dys,
                uint8_t* dst, int64_t ds, int64_t w, int64_t h, float lo, float hi, int32_t norm,
                uint8_t* buf) {
  if (wide) return oxviCanny_16s8u_C1R_L(dx, dxs, dy, dys, dst, ds, {w, h}, lo, hi, norm, buf);
  return oxviCanny_16s8u_C1R(dx, static_cast<int32_t>(dxs), dy, static_cast<int32_t>(dys), dst,
                             static_cast<int32_t>(ds),
                             {static_cast<int32_t>(w), static_cast<int32_t>(h)}, lo, hi, buf);
}
StatusCode call(bool wide, const float* dx, int64_t dxs, const float* dy, int64_t dys,
                uint8_t* dst, int64_t ds, int64_t w, int64_t h, float lo, float hi, int32_t norm,
                uint8_t* buf) {
  if (wide) return oxviCanny_32f8u_C1R_L(dx, dxs, dy, dys, dst, ds, {w, h}, lo, hi, norm, buf);
  return oxviCanny_32f8u_C1R(dx, static_cast<int32_t>(dxs), dy, static_cast<int32_t>(dys), dst,
                             static_cast<int32_t>(ds),
                             {static_cast<int32_t>(w), static_cast<int32_t>(h)}, lo, hi, buf);
}

int64_t bufferSize(int64_t w, int64_t h) {
  int64_t size = 0;
  EXPECT_EQ(oxviCannyGetSize_L({w, h}, &size), StatusNoError);
  return size;
}

// ---- a plain reference -------------------------------------------------------------
// Magnitudes as doubles (exact for both types); the thresholds compared as
// real numbers; sectors from single-precision products; growth by a queue.

template <class D>
struct Field {
  int64_t w = 0, h = 0;
  std::vector<D> dx, dy;
  D& x(int64_t c, int64_t r) { return dx[r * w + c]; }
  D& y(int64_t c, int64_t r) { return dy[r * w + c]; }
};

template <class D>
Field<D> makeField(int64_t w, int64_t h) {
  Field<D> f;
  f.w = w;
  f.h = h;
  f.dx.assign(w * h, D(0));
  f.dy.assign(w * h, D(0));
  return f;
}

double magnitudeOf(int16_t dx, int16_t dy, int32_t norm) {
  if (norm == NormTypeL1) return std::min(std::abs(int{dx}) + std::abs(int{dy}), 65535);
  const double a = std::max(int{dx}, -32767), b = std::max(int{dy}, -32767);
  return a * a + b * b;
}
double magnitudeOf(float dx, float dy, int32_t norm) {
  if (norm == NormTypeL1) return std::fabs(dx) + std::fabs(dy);
  return std::fma(dx, dx, dy * dy);
}

template <class D>
std::vector<uint8_t> reference(const Field<D>& f, float lo, float hi, int32_t norm, bool wide) {
  const int64_t w = f.w, h = f.h;
  const double low = norm == NormTypeL2 ? double(lo * lo) : lo;
  const double high = norm == NormTypeL2 ? double(hi * hi) : hi;
  std::vector<double> m(w * h, 0.0);
  std::vector<uint8_t> dir(w * h);
  for (int64_t i = 0; i < w * h; ++i) {
    const double v = magnitudeOf(f.dx[i], f.dy[i], norm);
    bool pass = v > low;
    if (std::is_same_v<D, float> && !wide) pass = v >= low;
    m[i] = pass ? v : 0.0;
    const float gx = static_cast<float>(f.dx[i]), gy = static_cast<float>(f.dy[i]);
    dir[i] = cannyref::tangentDirection(std::fabs(gx), std::fabs(gy),
                                        std::signbit(gx) != std::signbit(gy));
  }
  return cannyref::edges(m, dir, w, h, high);
}

// Runs one export on guarded copies of the field (steps padded by `pad`
// bytes, canaries between rows) with a buffer of exactly the reported size
// at a guard page; returns the edge map, or an empty vector on failure.
template <class D>
std::vector<uint8_t> runField(const Field<D>& f, float lo, float hi, int32_t norm, bool wide,
                              int64_t pad = 0, int64_t bufferOffset = 0) {
  const int64_t w = f.w, h = f.h, e = sizeof(D);
  GuardedPlane<D> dx(w, h, 1, w * e + pad * e), dy(w, h, 1, w * e + pad * e);
  GuardedPlane<uint8_t> dst(w, h, 1, w + pad + 3);
  dx.fill([&](int64_t x, int64_t y, int) { return f.dx[y * w + x]; });
  dy.fill([&](int64_t x, int64_t y, int) { return f.dy[y * w + x]; });
  dst.fill([](int64_t x, int64_t y, int) { return 77 + x + y; });
  const int64_t size = bufferSize(w, h);
  GuardedBuffer buffer(static_cast<size_t>(size + bufferOffset));
  std::memset(buffer.data(), 0xEE, buffer.size());
  const StatusCode s = call(wide, dx.data(), dx.step(), dy.data(), dy.step(), dst.data(),
                            dst.step(), w, h, lo, hi, norm, buffer.data() + bufferOffset);
  EXPECT_EQ(s, StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  if (s != StatusNoError) return {};
  return dst.pixels();
}

using cannyref::picture;

// ---- sizes ---------------------------------------------------------------------------

TEST(CannySize, WorkedSizes) {
  struct Case {
    int64_t w, h, expected;
  } cases[] = {
      {1, 1, 16 + 5 * 9 + 160},                           // 221
      {65532, 1, 16 * 65532 + 5 * 65534 * 3 + 160},        // u16 pairs
      {65533, 1, 16 * 65533 + 9 * 65535 * 3 + 160},        // i32 pairs from 65533
      {1, 65533, 16 + 9 * 3 * 65535 + 160},
      {1, 65532, 16 + 5 * 3 * 65534 + 160},
      {640, 480, 16 * 640 + 5 * 642 * 482 + 160},
  };
  for (const Case& c : cases) {
    int32_t s32 = 0;
    ASSERT_EQ(oxviCannyGetSize({int32_t(c.w), int32_t(c.h)}, &s32), StatusNoError) << c.w;
    EXPECT_EQ(s32, c.expected) << c.w << "x" << c.h;
    int64_t s64 = 0;
    ASSERT_EQ(oxviCannyGetSize_L({c.w, c.h}, &s64), StatusNoError);
    EXPECT_EQ(s64, c.expected);
  }
  EXPECT_EQ(bufferSize(1, 1), 221);
}

TEST(CannySize, LimitsAndChecks) {
  int32_t s32 = 0;
  // 65532 x 65532 needs 21474574452 bytes: beyond the 32-bit query.
  EXPECT_EQ(oxviCannyGetSize({65532, 65532}, &s32), StatusSizeTooLarge);
  int64_t s64 = 0;
  ASSERT_EQ(oxviCannyGetSize_L({65532, 65532}, &s64), StatusNoError);
  EXPECT_EQ(s64, 21474574452);
  // The largest answer of the 32-bit query and the first one beyond it.
  auto size64 = [](int64_t w, int64_t h) { return 16 * w + 5 * (w + 2) * (h + 2) + 160; };
  int32_t h = 1;
  while (size64(20000, h + 1) <= INT32_MAX) ++h;
  EXPECT_EQ(oxviCannyGetSize({20000, h}, &s32), StatusNoError);
  EXPECT_EQ(s32, size64(20000, h));
  EXPECT_EQ(oxviCannyGetSize({20000, h + 1}, &s32), StatusSizeTooLarge);

  EXPECT_EQ(oxviCannyGetSize({1, 1}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviCannyGetSize({0, 1}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviCannyGetSize({0, 1}, &s32), StatusSizeError);
  EXPECT_EQ(oxviCannyGetSize({1, -1}, &s32), StatusSizeError);
  EXPECT_EQ(oxviCannyGetSize_L({1, 1}, nullptr), StatusNullPointer);
  // -232 comes before -6, width before height.
  EXPECT_EQ(oxviCannyGetSize_L({int64_t{1} << 31, 0}, &s64), StatusSizeTooLarge);
  EXPECT_EQ(oxviCannyGetSize_L({0, int64_t{1} << 31}, &s64), StatusSizeTooLarge);
  EXPECT_EQ(oxviCannyGetSize_L({0, 5}, &s64), StatusSizeError);
  // Widths and heights are tested as 64-bit values: -2^32 + 5 is not 5.
  EXPECT_EQ(oxviCannyGetSize_L({-(int64_t{1} << 32) + 5, 5}, &s64), StatusSizeError);
  // The largest sides fit 32 bits, but the size leaves 64 bits.
  EXPECT_EQ(oxviCannyGetSize_L({INT32_MAX, INT32_MAX}, &s64), StatusSizeTooLarge);
  ASSERT_EQ(oxviCannyGetSize_L({INT32_MAX, 1}, &s64), StatusNoError);
  EXPECT_EQ(s64, 16 * int64_t{INT32_MAX} + 9 * (int64_t{INT32_MAX} + 2) * 3 + 160);
  // 9 (w + 2)(h + 2) + 16 w + 160 just below and just above 2^63 - 1.
  const int64_t w = INT32_MAX;
  int64_t hMax = (INT64_MAX - 160 - 16 * w) / (9 * (w + 2)) - 2;
  ASSERT_EQ(oxviCannyGetSize_L({w, hMax}, &s64), StatusNoError);
  EXPECT_EQ(s64, 16 * w + 9 * (w + 2) * (hMax + 2) + 160);
  EXPECT_EQ(oxviCannyGetSize_L({w, hMax + 1}, &s64), StatusSizeTooLarge);
}

// ---- checks ----------------------------------------------------------------------------

struct CheckCase {
  const char* what;
  int nullArg;  // 0 none, 1 dx, 2 dy, 3 dst, 4 buffer
  int64_t w, h;
  int64_t dxDelta, dyDelta, dstDelta;  // added to the tight steps (in bytes)
  float lo, hi;
  int32_t norm;
  StatusCode narrow, wide;  // 32-bit form, _L form
};

template <class D>
void runChecks() {
  constexpr int64_t e = sizeof(D);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t big = int64_t{1} << 31;
  const CheckCase cases[] = {
      {"valid", 0, 4, 3, 0, 0, 0, 1, 2, NormTypeL1, StatusNoError, StatusNoError},
      {"valid L2", 0, 4, 3, 0, 0, 0, 1, 2, NormTypeL2, StatusNoError, StatusNoError},
      {"null dx", 1, 4, 3, 0, 0, 0, 1, 2, 2, StatusNullPointer, StatusNullPointer},
      {"null dy", 2, 4, 3, 0, 0, 0, 1, 2, 2, StatusNullPointer, StatusNullPointer},
      {"null dst", 3, 4, 3, 0, 0, 0, 1, 2, 2, StatusNullPointer, StatusNullPointer},
      {"null buffer", 4, 4, 3, 0, 0, 0, 1, 2, 2, StatusNullPointer, StatusNullPointer},
      {"null before size", 1, 0, 3, 0, 0, 0, 1, 2, 2, StatusNullPointer, StatusNullPointer},
      {"width 0", 0, 0, 3, 0, 0, 0, 1, 2, 2, StatusSizeError, StatusSizeError},
      {"height -1", 0, 4, -1, 0, 0, 0, 1, 2, 2, StatusSizeError, StatusSizeError},
      {"size before step", 0, 0, 3, -100, 0, 0, 1, 2, 2, StatusSizeError, StatusSizeError},
      {"dx step short", 0, 4, 3, -e, 0, 0, 1, 2, 2, StatusStepError, StatusStepError},
      {"dy step short", 0, 4, 3, 0, -e, 0, 1, 2, 2, StatusStepError, StatusStepError},
      {"dst step short", 0, 4, 3, 0, 0, -1, 1, 2, 2, StatusStepError, StatusStepError},
      {"negative dst step", 0, 4, 3, 0, 0, -9, 1, 2, 2, StatusStepError, StatusStepError},
      {"step before alignment", 0, 4, 3, 1, -e, 0, 1, 2, 2, StatusStepError, StatusStepError},
      {"odd dst step runs", 0, 4, 3, 0, 0, 1, 1, 2, 2, StatusNoError, StatusNoError},
      {"alignment before thresholds", 0, 4, 3, 0, 1, 0, -1, 2, 2, StatusStepAlignmentError,
       StatusStepAlignmentError},
      {"dx step 2w + 1", 0, 4, 3, 1, 0, 0, 1, 2, 2, StatusStepAlignmentError,
       StatusStepAlignmentError},
      {"low negative", 0, 4, 3, 0, 0, 0, -1, 2, 2, StatusBadArgument, StatusBadArgument},
      {"low negative L2", 0, 4, 3, 0, 0, 0, -1, 2, NormTypeL2, StatusBadArgument,
       StatusBadArgument},
      {"low above high", 0, 4, 3, 0, 0, 0, 1, 0.5f, 2, StatusBadArgument, StatusBadArgument},
      {"low -0 accepted", 0, 4, 3, 0, 0, 0, -0.0f, 0, 2, StatusNoError, StatusNoError},
      {"low = high = 0", 0, 4, 3, 0, 0, 0, 0, 0, 2, StatusNoError, StatusNoError},
      {"NaN low", 0, 4, 3, 0, 0, 0, nan, 2, 2, StatusBadArgument, StatusBadArgument},
      {"NaN high", 0, 4, 3, 0, 0, 0, 1, nan, 2, StatusBadArgument, StatusBadArgument},
      {"infinite high", 0, 4, 3, 0, 0, 0, 1, INFINITY, 2, StatusNoError, StatusNoError},
      {"thresholds before norm", 0, 4, 3, 0, 0, 0, 2, 1, 3, StatusBadArgument, StatusBadArgument},
      {"norm 3 last", 0, 4, 3, 0, 0, 0, 1, 2, 3, StatusNoError, StatusNormError},
      {"norm 0", 0, 4, 3, 0, 0, 0, 1, 2, 0, StatusNoError, StatusNormError},
  };
  for (const CheckCase& c : cases) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (wide ? " _L" : ""));
      const StatusCode expected = wide ? c.wide : c.narrow;
      const int64_t w = c.w > 0 ? c.w : 4, h = c.h > 0 ? c.h : 3;
      std::vector<D> dx(64, D(1)), dy(64, D(2));
      std::vector<uint8_t> dst(64, 9), buffer(static_cast<size_t>(bufferSize(w, h)), 0);
      const StatusCode s =
          call(wide, c.nullArg == 1 ? nullptr : dx.data(), e * c.w + c.dxDelta,
               c.nullArg == 2 ? nullptr : dy.data(), e * c.w + c.dyDelta,
               c.nullArg == 3 ? nullptr : dst.data(), c.w + c.dstDelta, c.w, c.h, c.lo, c.hi,
               c.norm, c.nullArg == 4 ? nullptr : buffer.data());
      EXPECT_EQ(s, expected);
      if (s != StatusNoError) {
        for (uint8_t v : dst) EXPECT_EQ(v, 9);
      }
    }
  }
  // The _L forms: -232 for sides and steps above 2^31 - 1 (width, height,
  // steps), before -6 and -16.
  std::vector<D> plane(64, D(1));
  std::vector<uint8_t> dst(64), buffer(4096);
  auto wideCall = [&](int64_t w, int64_t h, int64_t dxs, int64_t dys, int64_t ds) {
    return call(true, plane.data(), dxs, plane.data(), dys, dst.data(), ds, w, h, 1, 2, 9,
                buffer.data());
  };
  EXPECT_EQ(wideCall(big, 0, 0, 0, 0), StatusSizeTooLarge);
  EXPECT_EQ(wideCall(0, big, 0, 0, 0), StatusSizeTooLarge);
  EXPECT_EQ(wideCall(0, 1, big, 0, 0), StatusSizeTooLarge);
  EXPECT_EQ(wideCall(0, 1, 0, big, 0), StatusSizeTooLarge);
  EXPECT_EQ(wideCall(0, 1, 0, 0, big), StatusSizeTooLarge);
  EXPECT_EQ(wideCall(0, 1, 0, 0, big - 1), StatusSizeError);
  // Negative sides are tested as 64-bit values.
  EXPECT_EQ(wideCall(-(int64_t{1} << 32) + 4, 1, 64, 64, 64), StatusSizeError);
  // The 32-bit forms refuse regions whose buffer their query cannot report.
  const int32_t w32 = 65532;
  EXPECT_EQ(call(false, plane.data(), e * w32, plane.data(), e * w32, dst.data(), w32, w32, w32,
                 1, 2, 2, buffer.data()),
            StatusSizeTooLarge);
  // A plane beyond 64-bit addresses is -232 before memory is touched.
  EXPECT_EQ(call(true, reinterpret_cast<const D*>(uintptr_t{0} - 4096), INT32_MAX - 3, plane.data(),
                 e * 4, dst.data(), 4, 4, 3, 1, 2, 2, buffer.data()),
            StatusSizeTooLarge);
}

TEST(CannyChecks, OrderAndCodes16s) { runChecks<int16_t>(); }
TEST(CannyChecks, OrderAndCodes32f) { runChecks<float>(); }

// ---- worked cases ----------------------------------------------------------------

// A field from rows of (dx, dy) pairs.
Field<float> fieldOf(int64_t w, int64_t h, std::initializer_list<std::pair<float, float>> v) {
  Field<float> f = makeField<float>(w, h);
  size_t i = 0;
  for (const auto& p : v) {
    f.dx[i] = p.first;
    f.dy[i] = p.second;
    ++i;
  }
  return f;
}

template <class D>
Field<D> convert(const Field<float>& f) {
  Field<D> g = makeField<D>(f.w, f.h);
  for (size_t i = 0; i < f.dx.size(); ++i) {
    g.dx[i] = static_cast<D>(f.dx[i]);
    g.dy[i] = static_cast<D>(f.dy[i]);
  }
  return g;
}

struct Worked {
  const char* what;
  Field<float> field;
  float lo, hi;
  // Expected maps ('#' 255, '.' 0) for the 16s forms, the 32f 32-bit form
  // and the 32f _L form (L1).
  const char *expect16s, *expect32f, *expect32fL;
};

TEST(CannyWorked, SmallFields) {
  const Worked cases[] = {
      {"1x1 edge", fieldOf(1, 1, {{3, 4}}), 6, 6.5f, "#\n", "#\n", "#\n"},
      {"1x1 at low", fieldOf(1, 1, {{3, 4}}), 7, 7, ".\n", ".\n", ".\n"},
      {"1x1 just above both", fieldOf(1, 1, {{3, 4}}), 6.9f, 6.9f, "#\n", "#\n", "#\n"},
      {"1x1 zero", fieldOf(1, 1, {{0, 0}}), 0, 0, ".\n", ".\n", ".\n"},
      // Horizontal tie: the left one of two equal maxima.
      {"horizontal tie", fieldOf(4, 1, {{0, 0}, {5, 0}, {5, 0}, {0, 0}}), 1, 1, ".#..\n",
       ".#..\n", ".#..\n"},
      // Vertical tie: the upper one.
      {"vertical tie", fieldOf(1, 4, {{0, 0}, {0, 5}, {0, 5}, {0, 0}}), 1, 1, ".\n#\n.\n.\n",
       ".\n#\n.\n.\n", ".\n#\n.\n.\n"},
      // Diagonal ties keep neither.
      {"diagonal tie", fieldOf(2, 2, {{5, 5}, {0, 0}, {0, 0}, {5, 5}}), 1, 1, "..\n..\n",
       "..\n..\n", "..\n..\n"},
      {"anti-diagonal tie", fieldOf(2, 2, {{0, 0}, {5, -5}, {-5, 5}, {0, 0}}), 1, 1, "..\n..\n",
       "..\n..\n", "..\n..\n"},
      {"anti-diagonal pair", fieldOf(2, 2, {{0, 0}, {5, -5}, {-4, 4}, {0, 0}}), 1, 1,
       ".#\n..\n", ".#\n..\n", ".#\n..\n"},
      // m = low: 16s drops it, 32f keeps it (32-bit) or drops it (_L); a
      // weaker candidate next to a seed is grown.
      {"magnitude at low", fieldOf(3, 1, {{9, 0}, {0, 0}, {4, 0}}), 4, 5, "#..\n", "#..\n",
       "#..\n"},
      {"chain through low", fieldOf(3, 1, {{0, 9}, {0, 4}, {0, 0}}), 4, 5, "#..\n", "##.\n",
       "#..\n"},
      // m = high: a candidate, not a seed.
      {"magnitude at high", fieldOf(3, 1, {{5, 0}, {0, 0}, {0, 5}}), 1, 5, "...\n", "...\n",
       "...\n"},
      {"grown from a seed", fieldOf(3, 1, {{0, 6}, {0, 5}, {0, 0}}), 1, 5, "##.\n", "##.\n",
       "##.\n"},
      // low = high: every candidate above it is a seed.
      {"low equal high", fieldOf(3, 1, {{0, 6}, {0, 0}, {0, 6}}), 6, 6, "...\n", "...\n",
       "...\n"},
      {"low equal high below", fieldOf(3, 1, {{0, 7}, {0, 0}, {0, 6}}), 6, 6, "#..\n", "#..\n",
       "#..\n"},
      // A chain along the border is followed, 8-connected.
      {"border chain", fieldOf(3, 3, {{0, 9}, {0, 0}, {0, 0}, {0, 0}, {0, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 3}}),
       2, 8, "#..\n.#.\n..#\n", "#..\n.#.\n..#\n", "#..\n.#.\n..#\n"},
  };
  for (const Worked& c : cases) {
    const int64_t w = c.field.w;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(picture(runField(convert<int16_t>(c.field), c.lo, c.hi, 2, false), w), c.expect16s);
    EXPECT_EQ(picture(runField(convert<int16_t>(c.field), c.lo, c.hi, 2, true), w), c.expect16s);
    EXPECT_EQ(picture(runField(c.field, c.lo, c.hi, 2, false), w), c.expect32f);
    EXPECT_EQ(picture(runField(c.field, c.lo, c.hi, 2, true), w), c.expect32fL);
    // The reference agrees with the worked maps.
    EXPECT_EQ(picture(reference(convert<int16_t>(c.field), c.lo, c.hi, 2, false), w), c.expect16s);
    EXPECT_EQ(picture(reference(c.field, c.lo, c.hi, 2, false), w), c.expect32f);
    EXPECT_EQ(picture(reference(c.field, c.lo, c.hi, 2, true), w), c.expect32fL);
  }
}

// The sector boundaries ay = ax * tan belong to the diagonals.  The centre
// of a 3 x 3 field lies between two strong pixels of magnitude 4 along the
// direction that the boundary would otherwise choose.
TEST(CannyWorked, SectorBoundariesAreDiagonal) {
  struct Case {
    const char* what;
    float dy;
    bool vertical;  // the neighbours lie above and below (else left and right)
    const char* expect;
  } cases[] = {
      {"ay = ax * tan67", kT67, true, ".#.\n.#.\n.#.\n"},
      {"ay just above ax * tan67", std::nextafter(kT67, 10.0f), true, ".#.\n...\n.#.\n"},
      {"ay = ax * tan22", kT22, false, "...\n###\n...\n"},
      {"ay just below ax * tan22", std::nextafter(kT22, 0.0f), false, "...\n#.#\n...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Field<float> f = makeField<float>(3, 3);
    f.x(1, 1) = 1.0f;
    f.y(1, 1) = c.dy;
    if (c.vertical) {
      f.x(1, 0) = f.x(1, 2) = 4.0f;  // horizontal gradients, maxima of their rows
    } else {
      f.y(0, 1) = f.y(2, 1) = 4.0f;
    }
    EXPECT_EQ(picture(runField(f, 0.5f, 1.0f, 2, false), 3), c.expect);
    EXPECT_EQ(picture(runField(f, 0.5f, 1.0f, 2, true), 3), c.expect);
    EXPECT_EQ(picture(reference(f, 0.5f, 1.0f, 2, false), 3), c.expect);
  }
}

// Extreme 16s derivatives decide alike in every column: L1 saturates at
// 65535 (not above a high threshold of 65535), L2 takes -32768 as -32767
// (2 * 32767^2 = 2147352578, between the squares of 46339.5 and 46339.6).
TEST(CannyWorked, Extreme16sDerivativesInEveryColumn) {
  for (int64_t w = 1; w <= 19; ++w) {
    for (int64_t h : {1, 2, 5}) {
      Field<int16_t> f = makeField<int16_t>(w, h);
      for (auto& v : f.dx) v = -32768;
      for (auto& v : f.dy) v = -32768;
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      // Every pixel is a diagonal tie with its neighbours except along the
      // corners' free sides; what matters is seeds or none.
      const auto l1None = runField(f, 65534.5f, 65535.0f, NormTypeL1, true);
      for (uint8_t v : l1None) EXPECT_EQ(v, 0);
      EXPECT_EQ(runField(f, 65534.5f, 65535.0f, NormTypeL1, false), l1None);
      const auto l1Some = runField(f, 65534.0f, 65534.5f, NormTypeL1, true);
      EXPECT_EQ(l1Some, reference(f, 65534.0f, 65534.5f, NormTypeL1, true));
      // Equal diagonal magnitudes: the top-right pixel has both diagonal
      // neighbours outside, so it is a candidate and a seed.
      EXPECT_EQ(l1Some[w - 1], 255);
      const auto l2Some = runField(f, 1.0f, 46339.5f, NormTypeL2, true);
      EXPECT_EQ(l2Some[w - 1], 255);
      EXPECT_EQ(l2Some, reference(f, 1.0f, 46339.5f, NormTypeL2, true));
      for (uint8_t v : runField(f, 1.0f, 46339.6f, NormTypeL2, true)) EXPECT_EQ(v, 0);
      // A low threshold whose square is 2^31 or more admits nothing.
      for (uint8_t v : runField(f, 46341.0f, 46341.0f, NormTypeL2, true)) EXPECT_EQ(v, 0);
    }
  }
}

// ---- synthetic fields of every small shape against the reference -----------------

template <class D>
Field<D> randomField(int64_t w, int64_t h, uint32_t seed, int kind) {
  std::mt19937 rng(seed);
  Field<D> f = makeField<D>(w, h);
  for (int64_t i = 0; i < w * h; ++i) {
    if constexpr (std::is_same_v<D, int16_t>) {
      switch (kind) {
        case 0: {  // small values: many ties and plateaus
          f.dx[i] = static_cast<int16_t>(int(rng() % 7) - 3);
          f.dy[i] = static_cast<int16_t>(int(rng() % 7) - 3);
          break;
        }
        case 1: {  // full range, with the extremes
          const int16_t ext[] = {-32768, 32767, 0, 1, -1};
          f.dx[i] = rng() % 4 == 0 ? ext[rng() % 5] : static_cast<int16_t>(rng());
          f.dy[i] = rng() % 4 == 0 ? ext[rng() % 5] : static_cast<int16_t>(rng());
          break;
        }
        default: {  // a smooth ramp with noise
          f.dx[i] = static_cast<int16_t>(40 * std::sin(0.3 * (i % w)) + int(rng() % 9) - 4);
          f.dy[i] = static_cast<int16_t>(40 * std::cos(0.2 * (i / w)) + int(rng() % 9) - 4);
        }
      }
    } else {
      switch (kind) {
        case 0: {
          f.dx[i] = static_cast<float>(int(rng() % 7) - 3) * 0.5f;
          f.dy[i] = static_cast<float>(int(rng() % 7) - 3) * 0.5f;
          break;
        }
        case 1: {
          std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
          f.dx[i] = u(rng);
          f.dy[i] = rng() % 5 == 0 ? -0.0f : u(rng);
          break;
        }
        default: {
          f.dx[i] = static_cast<float>(40 * std::sin(0.3 * (i % w))) + static_cast<float>(rng() % 9) * 0.25f;
          f.dy[i] = static_cast<float>(40 * std::cos(0.2 * (i / w))) - static_cast<float>(rng() % 9) * 0.25f;
        }
      }
    }
  }
  return f;
}

template <class D>
void sweepShapes(int64_t maxW) {
  int failures = 0;
  for (int64_t h = 1; h <= 6; ++h)
    for (int64_t w = 1; w <= maxW; ++w)
      for (int kind = 0; kind < 3; ++kind) {
        const Field<D> f = randomField<D>(w, h, static_cast<uint32_t>(1000 * w + 10 * h + kind), kind);
        float lo, hi;
        if (kind == 1) {
          lo = std::is_same_v<D, int16_t> ? 20000.0f : 600.0f;
          hi = std::is_same_v<D, int16_t> ? 40000.0f : 1200.0f;
        } else if (kind == 0) {
          lo = 2.0f, hi = 4.0f;
        } else {
          lo = 30.0f, hi = 55.5f;
        }
        for (int32_t norm : {NormTypeL1, NormTypeL2})
          for (bool wide : {false, true}) {
            if (!wide && norm == NormTypeL2) continue;
            const auto got = runField(f, lo, hi, norm, wide, (w + h) % 3);
            const auto want = reference(f, lo, hi, norm, wide);
            if (got != want && ++failures < 5)
              ADD_FAILURE() << w << "x" << h << " kind " << kind << " norm " << norm
                            << (wide ? " _L" : "") << "\n got\n"
                            << picture(got, w) << "want\n"
                            << picture(want, w);
          }
      }
  EXPECT_EQ(failures, 0);
}

TEST(CannyFields, EveryShape16s) {
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    sweepShapes<int16_t>(19);
  }
}
TEST(CannyFields, EveryShape32f) {
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    sweepShapes<float>(19);
  }
}

// Larger fields: vector kernels against the plain ones and the reference,
// with the buffer at every start offset mod 32.
TEST(CannyFields, VectorAgainstPlain) {
  const int64_t widths[] = {31, 64, 100, 257};
  for (int64_t w : widths)
    for (int kind = 0; kind < 3; ++kind) {
      const int64_t h = 9 + kind;
      const auto f16 = randomField<int16_t>(w, h, static_cast<uint32_t>(w * 7 + kind), kind);
      const auto f32 = randomField<float>(w, h, static_cast<uint32_t>(w * 5 + kind), kind);
      const float lo16 = kind == 1 ? 20000 : kind == 0 ? 2 : 30, hi16 = kind == 1 ? 40000 : kind == 0 ? 4 : 55;
      const float lo32 = kind == 1 ? 600 : kind == 0 ? 2 : 30, hi32 = kind == 1 ? 1200 : kind == 0 ? 4 : 55;
      for (int32_t norm : {NormTypeL1, NormTypeL2}) {
        std::vector<uint8_t> plain16, plain32;
        {
          oxv::simd::ScopedKernelChoice choice(false);
          plain16 = runField(f16, lo16, hi16, norm, true);
          plain32 = runField(f32, lo32, hi32, norm, true);
        }
        oxv::simd::ScopedKernelChoice choice(true);
        EXPECT_EQ(runField(f16, lo16, hi16, norm, true, 0, w % 32), plain16) << w;
        EXPECT_EQ(runField(f32, lo32, hi32, norm, true, 0, (w + 7) % 32), plain32) << w;
        EXPECT_EQ(plain16, reference(f16, lo16, hi16, norm, true)) << w;
        EXPECT_EQ(plain32, reference(f32, lo32, hi32, norm, true)) << w;
      }
    }
}

// All-zero derivatives: an all-zero map, also with low = high = 0.
TEST(CannyFields, ZeroDerivatives) {
  for (int64_t w : {1, 8, 33})
    for (int64_t h : {1, 4}) {
      for (uint8_t v : runField(makeField<int16_t>(w, h), 0, 0, 2, false)) EXPECT_EQ(v, 0);
      for (uint8_t v : runField(makeField<float>(w, h), 0, 0, 4, true)) EXPECT_EQ(v, 0);
    }
}

// Both seed-pair formats: 65532 columns use u16 pairs, 65533 i32 pairs;
// the maps equal the reference either way.  A long horizontal edge along
// row 0 grows from one seed over the whole width.
TEST(CannyFields, BothPairFormats) {
  for (int64_t w : {int64_t{65532}, int64_t{65533}}) {
    for (int64_t h : {1, 3}) {
      Field<int16_t> f = makeField<int16_t>(w, h);
      for (int64_t x = 0; x < w; ++x) f.y(x, 0) = static_cast<int16_t>(x == w - 1 ? 50 : 10);
      for (int64_t x = 0; x < w; x += 97) f.x(x, h - 1) = 30;
      const auto got = runField(f, 5, 40, NormTypeL1, false);
      ASSERT_EQ(got, reference(f, 5, 40, NormTypeL1, false)) << w;
      EXPECT_EQ(got[0], 255);
      EXPECT_EQ(got[w - 1], 255);
      // 1 x w: the tall form.
      Field<float> g = makeField<float>(1, w);
      for (int64_t y = 0; y < w; ++y) g.dx[y] = y == 0 ? 50.0f : 10.0f;
      const auto tall = runField(g, 5, 40, NormTypeL1, true);
      EXPECT_EQ(tall, reference(g, 5, 40, NormTypeL1, true));
      EXPECT_EQ(tall[w - 1], 255);
    }
  }
}

// ---- shared memory ------------------------------------------------------------------

// A destination over either derivative's own rows gives the bytes of
// separate planes: the derivatives are read before the map is written.
// Both types, the 32-bit forms and the _L forms with either norm.
template <class D>
void destinationOverDerivatives() {
  const int64_t w = 23, h = 7, e = sizeof(D);
  const auto f = randomField<D>(w, h, 99, 2);
  struct Form {
    bool wide;
    int32_t norm;
  };
  for (const Form form : {Form{false, NormTypeL1}, Form{true, NormTypeL1}, Form{true, NormTypeL2}}) {
    const auto want = reference(f, 30, 55, form.norm, form.wide);
    const auto edges = std::count(want.begin(), want.end(), uint8_t{255});
    ASSERT_GT(edges, 0);
    ASSERT_LT(edges, w * h);
    for (int which = 0; which < 2; ++which) {
      std::vector<D> dx(f.dx), dy(f.dy);
      D* over = which == 0 ? dx.data() : dy.data();
      uint8_t* dst = reinterpret_cast<uint8_t*>(over);
      std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize(w, h)));
      ASSERT_EQ(call(form.wide, dx.data(), e * w, dy.data(), e * w, dst, e * w, w, h, 30, 55,
                     form.norm, buffer.data()),
                StatusNoError);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
          EXPECT_EQ(dst[y * e * w + x], want[y * w + x])
              << x << "," << y << " wide " << form.wide << " norm " << form.norm << " over "
              << which;
    }
  }
}

TEST(CannySharedMemory, DestinationOverDerivatives16s) { destinationOverDerivatives<int16_t>(); }
TEST(CannySharedMemory, DestinationOverDerivatives32f) { destinationOverDerivatives<float>(); }

// A buffer that shares bytes with a plane is refused, last.
TEST(CannySharedMemory, BufferOverAPlane) {
  const int64_t w = 8, h = 4;
  const int64_t size = bufferSize(w, h);
  std::vector<uint8_t> block(static_cast<size_t>(size + 4096));
  uint8_t* buffer = block.data() + 1024;
  std::vector<float> d(static_cast<size_t>(w * h), 1.0f);
  std::vector<uint8_t> dst(static_cast<size_t>(w * h));
  auto run = [&](const void* dx, const void* dy, uint8_t* out, float lo) {
    return call(true, static_cast<const float*>(dx), 4 * w, static_cast<const float*>(dy), 4 * w,
                out, w, w, h, lo, 2, 2, buffer);
  };
  EXPECT_EQ(run(d.data(), d.data(), dst.data(), 1), StatusNoError);
  EXPECT_EQ(run(buffer + size - 4, d.data(), dst.data(), 1), StatusInPlaceNotSupported);
  EXPECT_EQ(run(d.data(), buffer - 4 * w * h + 4, dst.data(), 1), StatusInPlaceNotSupported);
  EXPECT_EQ(run(d.data(), d.data(), buffer + 3, 1), StatusInPlaceNotSupported);
  EXPECT_EQ(run(d.data(), d.data(), buffer - w * h, 1), StatusNoError);  // just before it
  EXPECT_EQ(run(d.data(), d.data(), buffer + size, 1), StatusNoError);   // just after it
  EXPECT_EQ(run(d.data(), d.data(), buffer + 3, -1), StatusBadArgument);  // -5 first
}

// ---- OpenCV ------------------------------------------------------------------------

#ifdef OXV_HAVE_OPENCV
using cannyref::scene;

double mismatch(const cv::Mat& a, const std::vector<uint8_t>& b) {
  int64_t n = 0;
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x) n += a.at<uint8_t>(y, x) != b[y * a.cols + x];
  return double(n) / double(a.total());
}

TEST(CannyPeer, OpenCvFromSobelDerivatives) {
  for (int aperture : {3, 5}) {
    const cv::Mat img = scene(320, 240, 7 + aperture);
    cv::Mat dx, dy;
    cv::Sobel(img, dx, CV_16S, 1, 0, aperture, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(img, dy, CV_16S, 0, 1, aperture, 1, 0, cv::BORDER_REPLICATE);
    Field<int16_t> f = makeField<int16_t>(img.cols, img.rows);
    Field<float> g = makeField<float>(img.cols, img.rows);
    for (int y = 0; y < img.rows; ++y)
      for (int x = 0; x < img.cols; ++x) {
        f.x(x, y) = dx.at<int16_t>(y, x);
        f.y(x, y) = dy.at<int16_t>(y, x);
        g.x(x, y) = dx.at<int16_t>(y, x);
        g.y(x, y) = dy.at<int16_t>(y, x);
      }
    const float scale = aperture == 3 ? 1.0f : 6.0f;
    for (bool l2 : {false, true}) {
      const float lo = 40 * scale, hi = 100 * scale;
      cv::Mat edges;
      cv::Canny(dx, dy, edges, lo, hi, l2);
      const int32_t norm = l2 ? NormTypeL2 : NormTypeL1;
      const auto ours16 = runField(f, lo, hi, norm, true);
      const auto ours32 = runField(g, lo, hi, norm, true);
      SCOPED_TRACE(testing::Message() << "aperture " << aperture << (l2 ? " L2" : " L1"));
      EXPECT_LE(mismatch(edges, ours16), 0.001);
      EXPECT_LE(mismatch(edges, ours32), 0.001);
      if (!l2) EXPECT_EQ(runField(f, lo, hi, norm, false), ours16);
      int64_t edgesOn = 0;
      for (uint8_t v : ours16) edgesOn += v != 0;
      EXPECT_GT(edgesOn, 500);  // the scene has edges to compare
    }
  }
}
#endif

}  // namespace
