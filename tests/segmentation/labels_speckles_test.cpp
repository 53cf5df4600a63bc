// Speckle marking: the size query and its data-type table, the checks in
// their order, worked examples of every element type (NaN and infinity
// included), random images against a plain reference through the region
// growing and the marking by runs, and rounding modes in which the 32f
// difference test is not symmetric.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "labels_calls.h"
#include "labels_test_util.h"
#include "mxcsr.h"

namespace {

using lbtest::Plane;
using lbtest::WorkBuffer;

TEST(MarkSpecklesSize, ValuesAndDataTypes) {
  struct Row {
    ImageSize roi;
    DataType type;
    int32_t channels;
    StatusCode status;
    int32_t size;
  };
  // The size is 13 bytes a pixel plus 64 for each supported type: 10x10 gives 13 * 100 + 64 =
  // 1364. Rows with two errors fix the order of the checks: region size, data type, channels, then
  // the total. The 41297762x4 row is also too large, with 165191048 pixels, but reports its
  // channels. 65536x65536 has 2^32 pixels, a product that would wrap to 0 in 32 bits.
  const Row rows[] = {
      {{1, 1}, DataType8u, 1, StatusNoError, 77},
      {{10, 10}, DataType8u, 1, StatusNoError, 1364},
      {{10, 10}, DataType16u, 1, StatusNoError, 1364},
      {{10, 10}, DataType16s, 1, StatusNoError, 1364},
      {{10, 10}, DataType32f, 1, StatusNoError, 1364},
      {{10, 10}, DataType32s, 1, StatusDataTypeError, 0},
      {{10, 10}, DataType64f, 1, StatusDataTypeError, 0},
      {{10, 10}, DataType1u, 1, StatusDataTypeError, 0},
      {{10, 10}, 2, 1, StatusDataTypeError, 0},
      {{10, 10}, 3, 1, StatusDataTypeError, 0},
      {{10, 10}, -1, 1, StatusDataTypeError, 0},
      {{10, 10}, 0x7FFFFFFF, 1, StatusDataTypeError, 0},
      {{10, 10}, int32_t(0x80000001), 1, StatusDataTypeError, 0},
      {{10, 10}, DataType8u, 3, StatusChannelsNotSupported, 0},
      {{10, 10}, DataType8u, 0, StatusChannelsNotSupported, 0},
      {{10, 10}, DataType32s, 3, StatusDataTypeError, 0},
      {{0, 10}, 2, 3, StatusSizeError, 0},
      // 13n + 64 stays at most 2^31 - 1 up to n = 165191044.
      {{165191044, 1}, DataType8u, 1, StatusNoError, 2147483636},
      {{165191045, 1}, DataType8u, 1, StatusSizeTooLarge, 0},
      {{41297762, 4}, DataType32f, 3, StatusChannelsNotSupported, 0},
      {{65536, 65536}, DataType16s, 1, StatusSizeTooLarge, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.roi.width << "x" << r.roi.height << " type " << r.type
                                    << " channels " << r.channels);
    // The value -7 is no possible size, so finding it after an error shows that the output was not
    // written.
    int32_t n = -7;
    EXPECT_EQ(oxviMarkSpecklesGetBufferSize(r.roi, r.type, r.channels, &n), r.status);
    EXPECT_EQ(n, r.status == StatusNoError ? r.size : -7);
    // A null output pointer comes before each other error in the table, the bad region included.
    EXPECT_EQ(oxviMarkSpecklesGetBufferSize(r.roi, r.type, r.channels, nullptr),
              StatusNullPointer);
  }
}

// ---- every export behind one call ---------------------------------------------------------

using labelcall::markSpeckles;

// Marks in a plane behind a guard page (`pad` elements more per row) with a
// buffer of exactly the reported size; returns the image after the call.
template <typename T>
std::vector<T> runSpeckles(const std::vector<T>& image, int w, int h, T sv, int32_t maxSize,
                           T maxDiff, int pad = 0, int misalign = -1,
                           StatusCode want = StatusNoError) {
  // The query uses 8u whatever T is. That works because the size does not depend on the element
  // type, as the size table above checks.
  int32_t bytes = 0;
  EXPECT_EQ(oxviMarkSpecklesGetBufferSize({w, h}, DataType8u, 1, &bytes), StatusNoError);
  WorkBuffer buffer(bytes, misalign);
  // The step is in bytes: w = 3 and pad = 1 give 16 for float. With pad 0 the rows follow each
  // other without a gap.
  Plane<T> p(w, h, int64_t(w + pad) * int64_t(sizeof(T)));
  p.set(image);
  EXPECT_EQ(markSpeckles<T>(p.data(), p.step(), {w, h}, sv, maxSize, maxDiff, NormKindL1,
                            buffer.data()),
            want);
  EXPECT_TRUE(p.canariesIntact());
  EXPECT_TRUE(buffer.tailIntact());
  return p.get();
}

// ---- checks -----------------------------------------------------------------------------

template <typename T>
void checksInOrder() {
  struct Row {
    const char* what;
    bool nullImage, nullBuffer;
    ImageSize roi;
    int32_t step;  // bytes
    NormKind norm;
    StatusCode want;
  };
  // Steps in the table are multiples of the element size, so that one table serves the four types.
  const int32_t e = int32_t(sizeof(T));
  const ImageSize r{5, 3};
  // Rows that hold two errors fix the order: null pointers, region size, step, step alignment,
  // norm. For example, step 0 with norm 0 must report the step. A new check in the function needs
  // a row that pairs it with its neighbours in this order.
  std::vector<Row> rows = {
      {"null image, bad size", true, false, {0, 3}, 5 * e, 1, StatusNullPointer},
      {"null buffer, norm 0", false, true, r, 5 * e, 0, StatusNullPointer},
      {"width 0, step 0", false, false, {0, 3}, 0, 1, StatusSizeError},
      {"height -2", false, false, {5, -2}, 5 * e, 1, StatusSizeError},
      {"step 0, norm 0", false, false, r, 0, 0, StatusStepError},
      {"step -5", false, false, r, -5 * e, 1, StatusStepError},
      {"step a row minus one byte", false, false, r, 5 * e - 1, 1, StatusStepError},
      {"norm 0", false, false, r, 5 * e, 0, StatusNormError},
      {"norm 2", false, false, r, 5 * e, 2, StatusNormError},
      {"norm -1", false, false, r, 6 * e, -1, StatusNormError},
      {"step = row", false, false, r, 5 * e, 1, StatusNoError},
      {"step wider than the row", false, false, r, 7 * e, 1, StatusNoError},
  };
  // A step of 5 elements plus one byte is long enough for the row but no multiple of a 16- or
  // 32-bit element, for example 11 bytes for 16u. With one-byte elements it is simply 6 and the
  // call succeeds.
  if (e > 1) {
    rows.push_back({"misaligned step, norm 0", false, false, r, 5 * e + 1, 0,
                    StatusStepAlignmentError});
  } else {
    rows.push_back({"8u: any step from the row on", false, false, r, 5 * e + 1, 1, StatusNoError});
  }
  for (const Row& c : rows) {
    SCOPED_TRACE(c.what);
    // The 200 bytes cover the widest accepted layout, 3 rows of 7 floats or 84 bytes. Size 100 is
    // above the 15 pixels and the new value is 1, so a call that succeeds must change the image.
    std::vector<uint8_t> bytes(200, 0);  // zeros: one region of 15 pixels of value 0
    std::vector<uint8_t> buffer(13 * 15 + 64, 0xEE);
    T* image = reinterpret_cast<T*>(bytes.data());
    EXPECT_EQ(markSpeckles<T>(c.nullImage ? nullptr : image, c.step, c.roi, T(1), 100, T(0),
                              c.norm, c.nullBuffer ? nullptr : buffer.data()),
              c.want);
    // Compares all 200 bytes, so a failed call that writes even one pixel, inside the region or
    // not, is noticed.
    const bool changed = bytes != std::vector<uint8_t>(200, 0);
    if (c.want == StatusNoError) {
      EXPECT_TRUE(changed);
    } else {
      EXPECT_FALSE(changed);
      EXPECT_EQ(buffer, std::vector<uint8_t>(13 * 15 + 64, 0xEE));  // buffer untouched
    }
  }
  // A region too large for a buffer, after the norm check.
  T one = T(1);
  // The buffer for 165191045 pixels would need 13 * 165191045 + 64 = 2147483649 bytes, two more
  // than an int32_t holds. Image and buffer here are tiny, so the call has to return before it
  // reads a pixel or writes to the buffer.
  uint8_t small[64];
  EXPECT_EQ(markSpeckles<T>(&one, 165191045 * e, {165191045, 1}, T(0), 1, T(0), 1, small),
            StatusSizeTooLarge);
  EXPECT_EQ(markSpeckles<T>(&one, 165191045 * e, {165191045, 1}, T(0), 1, T(0), 0, small),
            StatusNormError);
  // Planes and buffers that would run past the end of the address space.
  T* const top = reinterpret_cast<T*>(~uintptr_t{0} - 4095);
  std::vector<uint8_t> buffer(13 * 5000 + 64);
  EXPECT_EQ(markSpeckles<T>(top, 100 * e, {100, 50}, T(0), 1, T(0), 1, buffer.data()),
            StatusSizeTooLarge);
  // The same plane with norm 0: the norm is reported before the address range.
  EXPECT_EQ(markSpeckles<T>(top, 100 * e, {100, 50}, T(0), 1, T(0), 0, buffer.data()),
            StatusNormError);
  EXPECT_EQ(markSpeckles<T>(&one, e, {1, 1}, T(0), 1, T(0), 1,
                            reinterpret_cast<uint8_t*>(top) + 4090),
            StatusSizeTooLarge);  // 77 buffer bytes from 6 below the end
}

TEST(MarkSpeckles, ChecksInOrder8u) { checksInOrder<uint8_t>(); }
TEST(MarkSpeckles, ChecksInOrder16u) { checksInOrder<uint16_t>(); }
TEST(MarkSpeckles, ChecksInOrder16s) { checksInOrder<int16_t>(); }
TEST(MarkSpeckles, ChecksInOrder32f) { checksInOrder<float>(); }

// ---- worked examples ------------------------------------------------------------------------

struct Worked {
  const char* what;
  int w, h;
  // Pixels row by row, as doubles, so that one example can be converted to each element type. An
  // example run for several types must keep to values that all of them can hold.
  std::vector<double> image;
  double sv;
  int32_t maxSize;
  double maxDiff;
  std::vector<double> want;
};

template <typename T>
void expectWorked(const Worked& c) {
  SCOPED_TRACE(c.what);
  std::vector<T> image;
  for (double v : c.image) image.push_back(T(v));
  // Each example runs with both kernel choices and four buffer placements, and all eight runs must
  // give the same image.
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector targets" : "plain");
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int misalign : {-1, 0, 1, 63}) {
      // The expression misalign & 1 is the row padding: -1, 1 and 63 give one extra element, 0
      // gives rows without a gap.
      const std::vector<T> got = runSpeckles<T>(image, c.w, c.h, T(c.sv), c.maxSize,
                                                T(c.maxDiff), misalign & 1, misalign);
      ASSERT_EQ(got.size(), c.want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // NaN compares unequal to itself, so it is tested on its own. Other expected values go
        // through T as the input did. The comparison takes -0 and +0 as equal, so the sign of a
        // zero is not checked.
        if (std::isnan(c.want[i]))
          EXPECT_TRUE(std::isnan(double(got[i]))) << "pixel " << i;
        else
          EXPECT_EQ(double(got[i]), double(T(c.want[i]))) << "pixel " << i;
      }
    }
  }
}

TEST(MarkSpeckles, WorkedExamples) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> fives(9, 5.0), zeros(9, 0.0);
  // A region is marked when it has at most maxSize pixels: nine fives change at size 9 and stay at
  // size 8. Only the four direct neighbours join. Pixels that already hold speckleVal belong to no
  // region and split others: in 4, 9, 4 with value 9 the two fours are regions of one, although 9
  // is within the difference of 10.
  const std::vector<Worked> every = {
      {"3x3 of 5, size 9", 3, 3, fives, 0, 9, 0, zeros},
      {"3x3 of 5, size 8", 3, 3, fives, 0, 8, 0, fives},
      {"ramp, difference 2: one region of 4", 4, 1, {10, 12, 14, 16}, 0, 3, 2, {10, 12, 14, 16}},
      {"ramp, difference 2, size 4", 4, 1, {10, 12, 14, 16}, 0, 4, 2, {0, 0, 0, 0}},
      {"ramp, difference 1: four regions", 4, 1, {10, 12, 14, 16}, 0, 1, 1, {0, 0, 0, 0}},
      {"diagonal equal pixels are two regions",
       2,
       2,
       {7, 1, 1, 7},
       0,
       1,
       0,
       {0, 0, 0, 0}},
      {"diagonal equal pixels stay apart",
       3,
       2,
       {7, 3, 3, 3, 7, 3},
       0,
       1,
       0,
       {0, 3, 3, 0, 0, 3}},
      {"speckleVal separates", 3, 1, {4, 9, 4}, 9, 1, 10, {9, 9, 9}},
      {"speckleVal separates, size 2", 5, 1, {4, 4, 9, 4, 6}, 9, 2, 10, {9, 9, 9, 9, 9}},
      {"speckleVal pixels never change", 4, 1, {9, 9, 9, 9}, 9, 100, 10, {9, 9, 9, 9}},
      {"size 0 leaves the image", 3, 1, {1, 50, 1}, 0, 0, 1, {1, 50, 1}},
      {"negative size leaves the image", 3, 1, {1, 50, 1}, 0, -5, 1, {1, 50, 1}},
      // A region holds its first pixel's neighbours by steps, not by the
      // distance to the first pixel.
      {"chain of small steps",
       4,
       2,
       {1, 2, 3, 4, 40, 40, 40, 5},
       0,
       5,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"chain of small steps, size 4",
       4,
       2,
       {1, 2, 3, 4, 40, 40, 40, 5},
       0,
       4,
       1,
       {1, 2, 3, 4, 0, 0, 0, 5}},
  };
  for (const Worked& c : every) {
    expectWorked<uint8_t>(c);
    expectWorked<uint16_t>(c);
    expectWorked<int16_t>(c);
    expectWorked<float>(c);
  }
  // No absolute difference is at most -1, so even equal pixels stay alone. The difference of
  // -30000 and 30000 is 60000, which does not fit 16 bits: wrapped, it would be -5536 and pass the
  // limit of 32767, so it must be taken in a wider type.
  const std::vector<Worked> signed16 = {
      {"16s difference -1: every pixel alone", 3, 2, {5, 5, 5, -5, 5, 5}, 0, 1, -1,
       {0, 0, 0, 0, 0, 0}},
      {"16s difference -1 keeps speckleVal", 3, 1, {5, 7, 5}, 7, 1, -1, {7, 7, 7}},
      {"16s -30000 beside 30000 never joins", 2, 1, {-30000, 30000}, 0, 1, 32767, {0, 0}},
      {"16s -30000 beside -20000 joins", 2, 1, {-30000, -20000}, 0, 1, 10000, {-30000, -20000}},
      {"16s difference 0", 3, 1, {-7, -7, -8}, 0, 1, 0, {-7, -7, 0}},
  };
  for (const Worked& c : signed16) expectWorked<int16_t>(c);
  // The difference spans the whole unsigned range. Read as signed 16-bit values, 0 and 65535 would
  // be only 1 apart and would join at 65534 as well.
  const std::vector<Worked> unsigned16 = {
      {"16u 0 beside 65535 joins at 65535", 2, 1, {0, 65535}, 1, 1, 65535, {0, 65535}},
      {"16u 0 beside 65535 at 65534", 2, 1, {0, 65535}, 1, 1, 65534, {1, 1}},
  };
  for (const Worked& c : unsigned16) expectWorked<uint16_t>(c);
  // Comparisons with NaN are false, so a NaN pixel is a region of one, and a NaN limit joins
  // nothing. Infinity minus infinity is NaN, but infinity minus 1 is infinity, which is within an
  // infinite limit: in inf, inf, 1 the first stays alone and is marked, while the other two form a
  // region of two and stay.
  const std::vector<Worked> floats = {
      {"NaN alone", 3, 1, {2, nan, 2}, 0, 1, 100, {0, 0, 0}},
      {"NaN alone, size 1 keeps the others", 3, 2, {2, nan, 2, 2, 2, 2}, 0, 1, 100,
       {2, 0, 2, 2, 2, 2}},
      {"NaN never equals a NaN speckleVal", 2, 1, {nan, nan}, nan, 1, 100, {nan, nan}},
      {"infinities do not join", 2, 1, {inf, inf}, 0, 1, inf, {0, 0}},
      {"infinity joins a finite pixel, not another infinity", 3, 1, {inf, inf, 1}, 0, 1, inf,
       {0, inf, 1}},
      {"-0 is +0", 3, 1, {-0.0, 1, 1}, 0, 9, 0, {-0.0, 0, 0}},
      {"difference NaN joins nothing", 2, 1, {1, 1}, 0, 1, nan, {0, 0}},
      {"difference infinity joins finite pixels", 2, 1, {-1e30, 1e30}, 0, 1, inf, {-1e30, 1e30}},
      {"fractions", 3, 1, {0.25, 0.5, 0.875}, 0, 2, 0.25, {0, 0, 0}},
  };
  for (const Worked& c : floats) expectWorked<float>(c);
}

// In rounding modes toward an infinity, a - b is not -(b - a): the region
// grown from b may take a although a would not take b.  The difference is
// taken as the pixel grown from minus its neighbour.
TEST(MarkSpeckles, DirectedRoundingIsNotSymmetric) {
  const float a = 1.0f, b = std::ldexp(1.0f, -30);
  // This is the largest float below 1. The exact difference 1 - 2^-30 lies between it and 1, so
  // the rounding mode alone decides whether the pair joins.
  const float maxDiff = 1.0f - std::ldexp(1.0f, -24);
  struct Row {
    oxvtest::RoundingMode mode;
    std::vector<float> image;
    std::vector<float> want;
  };
  // The region grows from the left pixel, so {a, b} tests a - b and {b, a} tests b - a. With size
  // 1, a pair that joins is kept and a pair that does not is marked as two single pixels.
  const Row rows[] = {
      // 1 - 2^-30 rounds to 1 both ways round: nothing joins.
      {oxvtest::kRoundNearest, {a, b}, {0, 0}},
      {oxvtest::kRoundNearest, {b, a}, {0, 0}},
      // Rounding up: b - a is -(1 - 2^-24), within reach; a - b is 1, not.
      {oxvtest::kRoundUp, {a, b}, {0, 0}},
      {oxvtest::kRoundUp, {b, a}, {b, a}},
      // Rounding down: the other way round.
      {oxvtest::kRoundDown, {a, b}, {a, b}},
      {oxvtest::kRoundDown, {b, a}, {0, 0}},
      // Toward zero is symmetric again: |a - b| = 1 - 2^-24.
      {oxvtest::kRoundTowardZero, {a, b}, {a, b}},
      {oxvtest::kRoundTowardZero, {b, a}, {b, a}},
  };
  for (const Row& r : rows)
    for (bool vector : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << r.mode << (vector ? " vector" : " plain"));
      oxv::simd::ScopedKernelChoice choice(vector);
      std::vector<float> got;
      {
        // The inner block limits the rounding mode to the marking call; the comparison comes after
        // the scoped object is gone.
        auto scoped = oxvtest::ScopedMxcsr::rounding(r.mode);
        got = runSpeckles<float>(r.image, 2, 1, 0.0f, 1, maxDiff);
      }
      EXPECT_EQ(got, r.want);
      // The same pair in a larger image that takes the marking by runs.
      std::vector<float> big(64, 500.0f), wantBig(64, 500.0f);
      // Index 20 in a 16 wide image is row 1, column 4, so 20 and 21 are neighbours in one row.
      // The 500s around them are far out of reach and form one region of 62 pixels, which stays at
      // size 1.
      big[20] = r.image[0];
      big[21] = r.image[1];
      wantBig[20] = r.want[0];
      wantBig[21] = r.want[1];
      {
        auto scoped = oxvtest::ScopedMxcsr::rounding(r.mode);
        got = runSpeckles<float>(big, 16, 4, 0.0f, 1, maxDiff);
      }
      EXPECT_EQ(got, wantBig);
    }
}

// ---- random images against the reference ---------------------------------------------------

// Values in few levels with small steps between them (regions that spread
// over many values), some speckleVal pixels and isolated outliers.
template <typename T>
std::vector<T> speckleImage(std::mt19937& rng, int w, int h, T sv) {
  std::vector<T> img(size_t(w) * h);
  const int levels = 1 + int(rng() % 6);
  for (auto& v : img) {
    // Of 100 pixels about 8 hold speckleVal, 8 are outliers from 200 to 249, and the rest lie 0 to
    // 2 above a multiple of 20. Limits up to 2 therefore join within a level only, while 25 also
    // joins adjacent levels, whose values differ by at most 22. The largest value, 249, still fits
    // 8u.
    const int r = int(rng() % 100);
    double x;
    if (r < 8)
      x = double(sv);
    else if (r < 16)
      x = 200.0 + double(rng() % 50);
    else
      x = 20.0 * double(rng() % levels) + double(rng() % 3);
    // Shifts 16s images to the range -100 to 149, so that they hold negative values. The integral
    // test keeps float out, since is_signed_v is true for it too.
    if constexpr (std::is_signed_v<T> && std::is_integral_v<T>) x -= 100;
    img[&v - img.data()] = T(x);
  }
  // One NaN for each 50 pixels, none in images smaller than that: 65x4 gets 260 / 50 = 5 draws,
  // fewer NaNs if a position repeats.
  if constexpr (std::is_same_v<T, float>)
    for (int i = 0; i < w * h / 50; ++i) img[rng() % img.size()] = std::numeric_limits<float>::quiet_NaN();
  return img;
}

template <typename T>
void randomAgainstReference() {
  std::mt19937 rng(31);
  struct Shape {
    int w, h;
  };
  // Single rows, single columns and widths on both sides of 64 and just above 128 are included.
  std::vector<Shape> shapes = {{1, 1},  {2, 1},  {1, 3},  {3, 3},   {9, 1},   {1, 10},
                               {4, 4},  {63, 2}, {64, 3}, {65, 4},  {66, 1},  {129, 5},
                               {17, 33}, {200, 9}};
#ifndef OXV_SANITIZE_BUILD
  shapes.push_back({640, 48});
#endif
  int round = 0;
  for (const Shape& s : shapes)
    for (int trial = 0; trial < 3; ++trial) {
      const T sv = T(rng() % 2 == 0 ? 0 : 7);
      const std::vector<T> img = speckleImage<T>(rng, s.w, s.h, sv);
      const int32_t sizes[] = {0, 1, 3, 12, 1000};
      // The size cycles with period 5 and the difference with period 4, so 20 rounds go through
      // each pairing. The 14 shapes with 3 trials give 42 rounds; removing shapes until fewer than
      // 20 rounds are left would lose pairings.
      const int32_t maxSize = sizes[round % 5];
      const T maxDiff = T(round % 4 == 0 ? 0 : round % 4 == 1 ? 1 : round % 4 == 2 ? 2 : 25);
      // Computed once, before a kernel is chosen, so both kernels are held to the same result.
      const std::vector<T> want = lbtest::referenceSpeckles<T>(img, s.w, s.h, sv, maxSize, maxDiff);
      for (bool vector : {false, true}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " trial " << trial << " size "
                                        << maxSize << " diff " << double(maxDiff)
                                        << (vector ? " vector" : " plain"));
        oxv::simd::ScopedKernelChoice choice(vector);
        // Padding runs from 0 to 2 elements and the buffer placement from -1 to 5, both driven by
        // round.
        const std::vector<T> got =
            runSpeckles<T>(img, s.w, s.h, sv, maxSize, maxDiff, round % 3, round % 7 - 1);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
          if constexpr (std::is_same_v<T, float>) {
            // A NaN pixel is a region of one, so it is still there only when maxSize is 0.
            // ASSERT_EQ would fail on it even when the result is right.
            if (std::isnan(want[i])) {
              ASSERT_TRUE(std::isnan(got[i])) << "pixel " << i;
              continue;
            }
          }
          ASSERT_EQ(got[i], want[i]) << "pixel " << i;
        }
      }
      ++round;
    }
}

TEST(MarkSpeckles, RandomAgainstReference8u) { randomAgainstReference<uint8_t>(); }
TEST(MarkSpeckles, RandomAgainstReference16u) { randomAgainstReference<uint16_t>(); }
TEST(MarkSpeckles, RandomAgainstReference16s) { randomAgainstReference<int16_t>(); }
TEST(MarkSpeckles, RandomAgainstReference32f) { randomAgainstReference<float>(); }

// 32f under every rounding mode, the reference under the same mode.
TEST(MarkSpeckles, RandomFloatsInEveryRoundingMode) {
  std::mt19937 rng(8);
  for (oxvtest::RoundingMode mode : oxvtest::kAllRoundingModes) {
    for (int trial = 0; trial < 4; ++trial) {
      const int w = 70, h = 6;
      // The image is built before a rounding mode is set, so each kernel and the reference see the
      // same pixels. Floats just above 1 are 2^-23 apart: under rounding to nearest, 1 + k * 2^-26
      // becomes 1 for k up to 4 and 1 + 2^-23 for 5 to 7.
      std::vector<float> img(size_t(w) * h);
      // Values whose differences round: 1 + small fractions and tiny values.
      for (auto& v : img)
        v = rng() % 2 ? 1.0f + std::ldexp(float(rng() % 8), -26) : std::ldexp(float(rng() % 8), -30);
      // The limits are 1, 1 - 2^-24, 1 - 2^-23 and 1 - 3 * 2^-24, all exact floats. They lie where
      // the difference of a value near 1 and a tiny one can round to either side.
      const float maxDiff = 1.0f - std::ldexp(1.0f, -24) * float(trial);
      std::vector<float> want, got;
      for (bool vector : {false, true}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " trial " << trial
                                        << (vector ? " vector" : " plain"));
        oxv::simd::ScopedKernelChoice choice(vector);
        // The mode has to be in force for the reference as well, because rounding decides which
        // pixels join. That is why want is computed inside this loop and not once before it.
        auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
        // No pixel equals the speckle value 5, so the whole image takes part in regions. It holds
        // no NaN either, so whole vectors can be compared.
        want = lbtest::referenceSpeckles<float>(img, w, h, 5.0f, 3, maxDiff);
        got = runSpeckles<float>(img, w, h, 5.0f, 3, maxDiff);
        EXPECT_EQ(got, want);
      }
    }
  }
}

}  // namespace
