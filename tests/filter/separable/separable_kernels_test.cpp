// Row and column passes bit for bit: the worked values, which outputs take the
// block form and which the exact form at every width, the tree order of the
// any-width 8u kernels, and the vector kernels against the plain ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "filter/separable/separable_kernels.h"
#include "frame/simd.h"
#include "mxcsr.h"
#include "separable_test_util.h"

namespace septest {
namespace {

using namespace oxv::separable;

// ---- calling a row pass -----------------------------------------------------------------
template <typename Src, int CH>
StatusCode callRowPass(const Src* src, int64_t step, float** rows, int64_t w, int64_t count,
                       const std::vector<int16_t>& k, int32_t bt, const Src* bv, int32_t d,
                       uint8_t* scratch) {
  // The size pairs the width in pixels with the number of rows, and the type and channel count
  // pick the pass at compile time. The one-channel passes take the border value itself, so bv[0]
  // is read for them, while the others take the pointer; bv must therefore point at one value at
  // least in every case.
  const ImageSizeL size{w, count};
  const int32_t kw = static_cast<int32_t>(k.size());
  if constexpr (sizeof(Src) == 2 && CH == 1)
    return separableRowPass_16s_C1(src, step, rows, &size, k.data(), kw, bt, bv[0], d, scratch);
  else if constexpr (sizeof(Src) == 2 && CH == 3)
    return separableRowPass_16s_C3(src, step, rows, &size, k.data(), kw, bt, bv, d, scratch);
  else if constexpr (sizeof(Src) == 2 && CH == 4)
    return separableRowPass_16s_C4(src, step, rows, &size, k.data(), kw, bt, bv, d, scratch);
  else if constexpr (CH == 1)
    return separableRowPass_8u_C1(src, step, rows, &size, k.data(), kw, bt, bv[0], d, scratch);
  else if constexpr (CH == 3)
    return separableRowPass_8u_C3(src, step, rows, &size, k.data(), kw, bt, bv, d, scratch);
  else
    return separableRowPass_8u_C4(src, step, rows, &size, k.data(), kw, bt, bv, d, scratch);
}

// The half makes this value exact in f32 (12345.5 needs 15 significant bits), so a plain equality
// test can tell whether a float was written.
constexpr float kUntouched = -12345.5f;

// One row through a pass; the ring row has the driver's room (w + kw - 1
// pixels) and the scratch exactly the size the buffer query leaves.
template <typename Src, int CH>
std::vector<float> ringOf(const Src* row, int64_t w, const std::vector<int16_t>& k, int32_t bt,
                          const Src* bv, int32_t d) {
  // The width is in pixels and the ring in floats. For w = 5, kw = 3 and four channels the row
  // owns (5 + 2) * 4 = 28 floats, of which the pass may fill the first 20.
  const int64_t kw = static_cast<int64_t>(k.size());
  std::vector<float> ring(static_cast<size_t>((w + kw - 1) * CH), kUntouched);
  float* rows[1] = {ring.data()};
  GuardedBuffer scratch(static_cast<size_t>(256 * kw + 8 * CH * kw));
  // With a row count of 1 there is no second row to step to, so the step is passed as 0.
  EXPECT_EQ((callRowPass<Src, CH>(row, 0, rows, w, 1, k, bt, bv, d, scratch.data())),
            StatusNoError);
  // The spare (kw - 1) * CH floats after the outputs must keep the marker. For kw = 1 there are
  // none and the loop does not run.
  for (size_t i = static_cast<size_t>(w * CH); i < ring.size(); ++i)
    EXPECT_EQ(ring[i], kUntouched) << "written past the row";
  // The spare floats are dropped after the check, so callers can compare the result directly with
  // a vector of w * CH expected values.
  ring.resize(static_cast<size_t>(w * CH));
  return ring;
}

// The width follows from the vector's length. Nothing lies beside such a row in memory, so tests
// that set the in-memory border flags must use the pointer form above instead.
template <typename Src, int CH>
std::vector<float> ringOf(const std::vector<Src>& row, const std::vector<int16_t>& k, int32_t bt,
                          std::vector<Src> bv, int32_t d) {
  // Padding with zeros lets a caller pass {} or {0} for any channel count, and keeps bv[0]
  // readable for the one-channel passes. The vector is taken by value because of this change.
  bv.resize(4);
  return ringOf<Src, CH>(row.data(), static_cast<int64_t>(row.size() / CH), k, bt, bv.data(), d);
}

// n counts floats, not pixels: a three-channel row of 20 pixels needs flat(60, v).
std::vector<float> flat(int64_t n, float v) { return std::vector<float>(static_cast<size_t>(n), v); }

TEST(SeparableRowKernels, WorkedValues16s) {
  // One pixel, kernel (1, 2, 3).
  EXPECT_EQ((ringOf<int16_t, 1>({10}, {1, 2, 3}, BorderReplicate, {0}, 1)), flat(1, 60));
  // A mirror on a row of one pixel has nothing to reflect into but that pixel, so it gives the
  // replicate result, 10 * (1 + 2 + 3) = 60.
  EXPECT_EQ((ringOf<int16_t, 1>({10}, {1, 2, 3}, BorderMirror, {0}, 1)), flat(1, 60));
  // Both neighbours are the border value: 1 * -4 + 2 * 10 + 3 * -4 = 4.
  EXPECT_EQ((ringOf<int16_t, 1>({10}, {1, 2, 3}, BorderConst, {-4}, 1)), flat(1, 4));
  // Each channel is filtered apart from the others: 6 * 10, 6 * 20 and 6 * 30.
  EXPECT_EQ((ringOf<int16_t, 3>({10, 20, 30}, {1, 2, 3}, BorderMirror, {0, 0, 0}, 1)),
            (std::vector<float>{60, 120, 180}));
  EXPECT_EQ((ringOf<int16_t, 3>({10, 20, 30}, {1, 2, 3}, BorderConst, {-4, 0, 5}, 1)),
            (std::vector<float>{4, 40, 80}));
  // Two pixels, mirror: p(-1) = S[1], p(2) = S[0].
  EXPECT_EQ((ringOf<int16_t, 1>({5, 9}, {1, 0, 0}, BorderMirror, {0}, 1)),
            (std::vector<float>{9, 5}));
  // The kernel picks p(x + 1), so output 0 is pixel 1 and output 1 is p(2), which reflects to
  // pixel 0. Whole pixels change places and the channel order stays.
  EXPECT_EQ((ringOf<int16_t, 3>({5, 6, 7, 9, 10, 11}, {0, 0, 1}, BorderMirror, {0}, 1)),
            (std::vector<float>{9, 10, 11, 5, 6, 7}));
  // Divisor 7, exact sum 21: 21 * f32(1/7).
  EXPECT_EQ((ringOf<int16_t, 1>({7, 7, 7, 7}, {1, 1, 1}, BorderReplicate, {0}, 7)),
            flat(4, 3.0000002f));
  // The divisor enters as the factor 1 / -1, so a negative divisor flips the sign of the sum 21.
  EXPECT_EQ((ringOf<int16_t, 1>({7, 7, 7, 7}, {1, 1, 1}, BorderReplicate, {0}, -1)),
            flat(4, -21));
  // Every coefficient and pixel -32768: 3 * 2^30 exactly.
  EXPECT_EQ((ringOf<int16_t, 1>(std::vector<int16_t>(20, -32768), {-32768, -32768, -32768},
                                BorderReplicate, {0}, 1)),
            flat(20, 3221225472.0f));
  // Each product is 2^30, so the sum 3221225472 is above the int32 maximum 2147483647; a 32-bit
  // accumulator would wrap here. The value is 3 * 2^30 and hence exact in f32.
  EXPECT_EQ((ringOf<int16_t, 3>(std::vector<int16_t>(60, -32768), {-32768, -32768, -32768},
                                BorderReplicate, {0}, 1)),
            flat(60, 3221225472.0f));
  // Four channels, constant border (1, 2, 3, 4): channel c of the border is c + 1.
  EXPECT_EQ((ringOf<int16_t, 4>({0, 0, 0, 0}, {1, 0, 1}, BorderConst, {1, 2, 3, 4}, 1)),
            (std::vector<float>{2, 4, 6, 8}));
  // Kernel width 2: output x = c0 S[x] + c1 p(x + 1); width 4 reaches x-1 ... x+2.
  EXPECT_EQ((ringOf<int16_t, 1>({1, 2, 3}, {10, 1}, BorderConst, {100}, 1)),
            (std::vector<float>{12, 23, 130}));
  // With width 4 the left reach is (4 - 1) / 2 = 1, and the decimal weights show which pixel met
  // which tap. Output 0 reads 1, 1, 2, 3: 1000 + 100 + 20 + 3 = 1123.
  EXPECT_EQ((ringOf<int16_t, 1>({1, 2, 3}, {1000, 100, 10, 1}, BorderReplicate, {0}, 1)),
            (std::vector<float>{1123, 1233, 2333}));
}

// These inputs are picked so that the two evaluations differ in their last bits. The block form
// scales each coefficient by the reciprocal and accumulates with fused steps; the exact form sums
// in integers and multiplies once. The output value therefore reveals which form produced it.
TEST(SeparableRowKernels, ThreeChannel16sBlockForm) {
  // f32(1/3) is 11184811 / 2^25, so three times it is 1 + 2^-25. The block form rounds the first
  // product to -1, and the fused last step adds the unrounded 1 + 2^-25, leaving 2^-25. The exact
  // form has the integer sum 0 and gives 0.
  const float tiny = std::ldexp(1.0f, -25);
  {
    // (-1, 0, 1) / 3 on a flat row of 3, w = 11: outputs 1 ... 8 are a block.
    std::vector<int16_t> row(33, 3);
    // Replicate on a flat row makes the border pixels 3 as well, so any difference between outputs
    // comes from the form and not from the border.
    const std::vector<float> got = ringOf<int16_t, 3>(row, {-1, 0, 1}, BorderReplicate, {}, 3);
    for (int x = 0; x < 11; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(got[3 * x + c], (x >= 1 && x <= 8) ? tiny : 0.0f) << x;
  }
  {
    // In the block form 7 * f32(1/7) rounds to 1 and the running sum goes 1, 2, 3 exactly. The
    // exact form computes 21 * f32(1/7), about 3.00000013, which rounds up to the next float above
    // 3.
    std::vector<int16_t> row(33, 7);
    const std::vector<float> got = ringOf<int16_t, 3>(row, {1, 1, 1}, BorderReplicate, {}, 7);
    for (int x = 0; x < 11; ++x)
      EXPECT_EQ(got[3 * x], (x >= 1 && x <= 8) ? 3.0f : 3.0000002f) << x;
  }
  {
    // (-1, 0, 0, 0, 1) / 3, w = 13: outputs 2 ... 9.
    std::vector<int16_t> row(39, 3);
    // The left reach is now 2, which moves the first block output from 1 to 2. The zero taps in
    // the middle leave the fused sum unchanged, so the marker value 2^-25 still holds.
    const std::vector<float> got =
        ringOf<int16_t, 3>(row, {-1, 0, 0, 0, 1}, BorderReplicate, {}, 3);
    for (int x = 0; x < 13; ++x) EXPECT_EQ(got[3 * x + 2], (x >= 2 && x <= 9) ? tiny : 0.0f) << x;
  }
  // Block ranges: kw 5, w 21 -> 2 ... 17; kw 7, w 15 -> 3 ... 10; kw 3, w 7 -> 1 ... 4 (a block
  // of four); kw 1, w 17 -> 0 ... 15.
  struct Range {
    // first and last are inclusive output indices. The pair -1, -2 is an empty range, for a row
    // too short for any block: with kw 3, a width of 6 has none and a width of 7 has a block of
    // four.
    int32_t kw;
    int64_t w, first, last;
  } ranges[] = {{5, 21, 2, 17}, {7, 15, 3, 10}, {3, 7, 1, 4}, {3, 6, -1, -2}, {3, 11, 1, 8},
                {3, 15, 1, 12}, {4, 13, 1, 8}, {2, 10, 0, 7}};
  for (const Range& r : ranges) {
    std::vector<int16_t> k(static_cast<size_t>(r.kw), 0);
    // Only the two end taps are set, so the sum on a flat row is 0 for every length in the table.
    // The lengths must be 2 or more, because for kw = 1 the second store would replace the first.
    k[0] = -1;
    k[r.kw - 1] = 1;
    std::vector<int16_t> row(static_cast<size_t>(3 * r.w), 3);
    const std::vector<float> got = ringOf<int16_t, 3>(row, k, BorderReplicate, {}, 3);
    for (int64_t x = 0; x < r.w; ++x) {
      const bool block = x >= r.first && x <= r.last;
      const float want = block ? tiny : 0.0f;
      EXPECT_EQ(got[3 * x], want) << "kw " << r.kw << " w " << r.w << " x " << x;
    }
  }
}

TEST(SeparableRowKernels, WorkedValues8u) {
  EXPECT_EQ((ringOf<uint8_t, 1>({10}, {1, 2, 3}, BorderMirror, {0}, 1)), flat(1, 60));
  // The two neighbours are the border 4: 1 * 4 + 2 * 10 + 3 * 4 = 36.
  EXPECT_EQ((ringOf<uint8_t, 1>({10}, {1, 2, 3}, BorderConst, {4}, 1)), flat(1, 36));
  // 3 * 32767 * 255 = 25066755 is odd and above 2^24: rounded once, up to even.
  EXPECT_EQ((ringOf<uint8_t, 1>(std::vector<uint8_t>(40, 255), {32767, 32767, 32767},
                                BorderReplicate, {0}, 1)),
            flat(40, 25066756.0f));
  // Output 0 already has a border pixel in its window, and replicate makes that 255 too, so the
  // sum is the same 25066755. Above 2^24 the floats are 2 apart, which forces the rounding.
  EXPECT_EQ((ringOf<uint8_t, 4>(std::vector<uint8_t>(160, 255), {32767, 32767, 32767},
                                BorderReplicate, {0}, 1))[0],
            25066756.0f);
  // Width 40, kernel width 7: output 35 is sum c_i S[32 + i] times r, like the others.
  {
    std::vector<uint8_t> row(40);
    for (int i = 0; i < 40; ++i) row[i] = static_cast<uint8_t>(i * 37 % 251);
    const std::vector<int16_t> k = {3, -1, 4, 1, -5, 9, 2};
    const std::vector<float> got = ringOf<uint8_t, 1>(row, k, BorderReplicate, {0}, 7);
    // Outputs 3 to 36 are those whose seven-pixel window lies inside the row, so the plain index x
    // - 3 + i needs no border rule.
    for (int x = 3; x <= 36; ++x) {
      int32_t s = 0;
      for (int i = 0; i < 7; ++i) s += k[i] * row[x - 3 + i];
      // The coefficients' magnitudes add up to 25 and pixels are at most 250, so |s| stays below
      // 6251 and converts to f32 exactly; the multiplication is the one rounding step.
      EXPECT_EQ(got[x], static_cast<float>(s) * (1.0f / 7.0f)) << x;
    }
  }
  // Three channels, (1, 1, 1) / 3, w = 40: the neighbourhood 0, 50, 1 gives the
  // next float above 17 centred on pixel 5 (a block) and 17 on pixel 35.
  {
    std::vector<uint8_t> row(120, 0);
    // Only channel 0 is filled. With w = 40 and kw = 3 the blocks cover outputs 1 to 32, so the
    // same neighbourhood is evaluated once in a block and once behind them.
    for (int centre : {5, 35}) {
      row[3 * (centre - 1)] = 0;
      row[3 * centre] = 50;
      row[3 * (centre + 1)] = 1;
    }
    const std::vector<float> got = ringOf<uint8_t, 3>(row, {1, 1, 1}, BorderReplicate, {}, 3);
    // In the block, 50 * f32(1/3) rounds up to about 16.666668, and adding the last third lands
    // just over half a step above 17, so it rounds up. The exact form has 51 * f32(1/3), about
    // 17.0000005, which rounds to 17.
    EXPECT_EQ(got[3 * 5], std::nextafter(17.0f, 100.0f));
    EXPECT_EQ(got[3 * 35], 17.0f);
  }
  // Four channels, (1, 2, 1) / 3 on the window 0, 34, 85: exact 51, block 51.000004.
  for (int64_t w : {18, 19}) {
    std::vector<uint8_t> row(static_cast<size_t>(4 * w), 0);
    // Pixel 4 of channel 1 then sees 0, 34, 85: 2 * 34 + 85 = 153, and 153 / 3 = 51.
    row[4 * 4 + 1] = 34;
    row[4 * 5 + 1] = 85;
    const std::vector<float> got = ringOf<uint8_t, 4>(row, {1, 2, 1}, BorderReplicate, {}, 3);
    // A row of 18 pixels has 16 complete windows and no block, as a block of 16 needs at least one
    // more window after it. With 19 pixels there are 17 windows and outputs 1 to 16 form a block,
    // so one extra pixel changes the last bit at pixel 4.
    EXPECT_EQ(got[4 * 4 + 1], w == 18 ? 51.0f : 51.000003814697266f) << w;
  }
  // Mirror on short rows: w = 2, kw 5 extends as p0 p1 p0 p1 p0 p1.
  {
    // Powers of ten keep the taps apart in the decimal result, so a wrong reflection shows up in
    // the digit group of its tap.
    const std::vector<int16_t> k = {1, 10, 100, 1000, 10000};
    const int p0[3] = {1, 2, 3}, p1[3] = {10, 20, 30};
    std::vector<float> want(6);
    for (int c = 0; c < 3; ++c) {
      const int e0[5] = {p0[c], p1[c], p0[c], p1[c], p0[c]};  // e(-2) ... e(2)
      const int e1[5] = {p1[c], p0[c], p1[c], p0[c], p1[c]};  // e(-1) ... e(3)
      // All sums are integers far below 2^24, so adding in floats is exact and the order does not
      // matter.
      for (int i = 0; i < 5; ++i) want[c] += float(k[i] * e0[i]), want[3 + c] += float(k[i] * e1[i]);
    }
    EXPECT_EQ((ringOf<uint8_t, 3>({1, 2, 3, 10, 20, 30}, k, BorderMirror, {}, 1)), want);
    EXPECT_EQ((ringOf<uint8_t, 1>({7, 9}, {1, 10, 100, 1000, 10000}, BorderMirror, {0}, 1)),
              (std::vector<float>{7 + 90 + 700 + 9000 + 70000, 9 + 70 + 900 + 7000 + 90000}));
  }
}

// The pointer handed to the pass lies in the middle of a longer line, so a side whose flag is set
// can read real neighbours. A side without its flag follows the border kind, and a mirror reflects
// into whatever the other side supplies, including its memory pixels.
TEST(SeparableRowKernels, SideFlagsReadMemory) {
  // Memory pixels beside a row: [m-3 m-2 m-1 | S0 S1 | m2 m3 m4].
  const uint8_t line[8] = {101, 102, 103, 1, 2, 104, 105, 106};
  // Three pixels stand on each side of the two-pixel row, which is exactly the reach of the widest
  // kernel here, kw = 7.
  const uint8_t* s = line + 3;
  auto one = [&](int64_t w, std::vector<int16_t> k, int32_t bt) {
    // 50 occurs nowhere in the line, so a result that contains it must have used the constant
    // border. The other three values are zero and a one-channel pass does not receive them.
    const uint8_t bv[4] = {50, 0, 0, 0};
    return ringOf<uint8_t, 1>(s, w, k, bt, bv, 1);
  };
  // w = 1, kw 3, mirror with the left flag: both borders are memory pixel -1.
  EXPECT_EQ(one(1, {1, 0, 0}, BorderMirror | BorderInMemLeft), flat(1, 103));
  // The right neighbour p(1) reflects about pixel 0 to p(-1), which the left flag has turned into
  // memory pixel 103.
  EXPECT_EQ(one(1, {0, 0, 1}, BorderMirror | BorderInMemLeft), flat(1, 103));
  // With the right flag instead: both are memory pixel 1 (here S1 = 2).
  EXPECT_EQ(one(1, {1, 0, 0}, BorderMirror | BorderInMemRight), flat(1, 2));
  // The right flag makes p(1) the memory pixel 2, which tap 2 reads directly. In the case before,
  // tap 0 reached the same pixel by reflecting p(-1).
  EXPECT_EQ(one(1, {0, 0, 1}, BorderMirror | BorderInMemRight), flat(1, 2));
  // BorderInMem reads S[-a] ... S[w - 1 + r] whatever the kind.
  for (int32_t bt : {int32_t(BorderInMem), BorderConst | 0xC0, BorderReplicate | 0xF0, BorderMirror | 0xC0})
  {
    // The distinct powers of three weigh each window position differently, so swapped or shifted
    // pixels change the sum.
    const std::vector<int16_t> k = {1, 3, 9, 27, 81, 243, 729};
    // The windows are line[0] to line[6] and line[1] to line[7], so the two outputs together touch
    // both ends of the array.
    const int w0[7] = {101, 102, 103, 1, 2, 104, 105}, w1[7] = {102, 103, 1, 2, 104, 105, 106};
    float e0 = 0, e1 = 0;
    for (int i = 0; i < 7; ++i) e0 += float(k[i] * w0[i]), e1 += float(k[i] * w1[i]);
    EXPECT_EQ(one(2, k, bt), (std::vector<float>{e0, e1})) << std::hex << bt;
  }
  // Constant with the left flag: left from memory, right the border value.
  EXPECT_EQ(one(2, {1, 0, 1}, BorderConst | BorderInMemLeft), (std::vector<float>{103 + 2, 1 + 50}));
  // Mirror, right flag only, kw 7, w 2: the left zone reflects into the right memory.
  EXPECT_EQ(one(2, {1, 10, 100, 0, 0, 0, 0}, BorderMirror | BorderInMemRight),
            (std::vector<float>{105 + 1040 + 200, 104 + 20 + 100}));
  // Top and bottom flags change nothing in a row pass.
  EXPECT_EQ(one(2, {1, 1, 1}, BorderReplicate | 0x30), one(2, {1, 1, 1}, BorderReplicate));
}

// Covers how the pass walks rows: the row count, the byte step between source rows, one ring entry
// per row, and the stop at a null ring entry.
TEST(SeparableRowKernels, RowCountsAndNullRing) {
  const int16_t src[2][5] = {{1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}};
  std::vector<float> a(9 * 4, kUntouched), b(9 * 4, kUntouched);
  float* rows[2] = {a.data(), b.data()};
  // Sized for kw = 3 and four channels, so the one buffer serves the one-channel calls and the
  // four-channel call.
  GuardedBuffer scratch(256 * 3 + 8 * 4 * 3);
  const int16_t bv[4] = {};
  const std::vector<int16_t> k = {1, 1, 1};
  // rowCount 0 writes nothing.
  EXPECT_EQ((callRowPass<int16_t, 1>(src[0], 10, rows, 5, 0, k, BorderReplicate, bv, 1,
                                     scratch.data())),
            StatusNoError);
  EXPECT_EQ(a[0], kUntouched);
  // Two rows, step 10 bytes apart, into consecutive ring entries.
  EXPECT_EQ((callRowPass<int16_t, 1>(src[0], 10, rows, 5, 2, k, BorderReplicate, bv, 1,
                                     scratch.data())),
            StatusNoError);
  // Replicate at the left end gives 1 + 1 + 2 = 4 in the first row, and at the right end of the
  // second row 40 + 50 + 50 = 140.
  EXPECT_EQ(a[0], 4.0f);
  EXPECT_EQ(b[4], 140.0f);
  // Four channels: a null ring entry stops the pass after the rows before it.
  std::vector<float> c(4 * 4, kUntouched);
  float* rows4[2] = {c.data(), nullptr};
  // One pixel of four int16 values per row, hence the step of 8 bytes in the call.
  const int16_t src4[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  EXPECT_EQ((callRowPass<int16_t, 4>(src4[0], 8, rows4, 1, 2, k, BorderReplicate, bv, 1,
                                     scratch.data())),
            StatusNullPointer);
  // The first row was finished before the null entry was met: 1 + 1 + 1 = 3. An error status
  // therefore does not mean that nothing was written.
  EXPECT_EQ(c[0], 3.0f);
}

// ---- which outputs take which form, at every width -------------------------------------------
// The extended pixel m of channel c (test-side border rule).
template <typename Src, int CH>
double extended(const std::vector<Src>& row, int64_t w, int64_t kw, int64_t m, int c, int32_t bt) {
  // Column numbers may run outside 0 ... w - 1. The optional is dereferenced without a test, which
  // suits the mirror border that checkForms passes; using a border kind without a source column
  // would need a branch here.
  const std::optional<int64_t> i = columnOf(m, w, kw, bt);
  // Returned as a double so that products with a coefficient, and sums of hundreds of them, stay
  // exact in the callers.
  return static_cast<double>(row[static_cast<size_t>(*i * CH + c)]);
}

// Which outputs are in blocks, as the row kernels' descriptions put it.
template <typename Src, int CH>
bool inBlock(int64_t x, int64_t w, int64_t kw) {
  // a is the kernel's reach to the left, i the first column of the window and n the number of
  // outputs whose window lies inside the row. Types and channel counts without a branch below
  // leave done at 0, so all their outputs take the exact form.
  const int64_t a = (kw - 1) / 2;
  if (w < kw || x < a) return false;
  const int64_t i = x - a, n = w - kw + 1;
  int64_t done = 0;
  if (sizeof(Src) == 2 && CH == 3) {
    // A step of eight needs j + kw + 7 < w. For kw 5 and w 21, j = 0 gives 12 < 21 and j = 8 gives
    // 20 < 21, so done is 16 and the blocks are outputs 2 to 17.
    for (int64_t j = 0; j + kw + 7 < w; j += 8) done = j + 8;
    // Only width 3 has a further step of four: at w = 15 the loop leaves done = 8, then 8 + 6 < 15
    // raises it to 12.
    if (kw == 3 && done + 6 < w) done += 4;
  } else if (sizeof(Src) == 1 && CH == 3) {
    int64_t b = 0;
    while (b < w - kw - 15) b += 16;
    while (b < w - kw - 7) b += 8;
    // Both loops compare strictly with w - kw, so b never exceeds w - kw and the last complete
    // window stays outside the blocks. For w = 40 and kw = 3, b goes 0, 16, 32 and stops.
    done = b;
  } else if (sizeof(Src) == 1 && CH == 4) {
    int64_t j = 0;
    while (j < n - 16) j += 16;
    // Width 3 has no step of eight here. With kw = 5 and w = 30 there are n = 26 windows: one step
    // of 16 (0 < 10), then one of 8 (16 < 18), so done is 24.
    if (kw != 3)
      while (j < n - 8) j += 8;
    done = j;
  }
  // No separate test is needed at the right end, because done stays below the number of complete
  // windows in every branch.
  return i < done;
}

template <typename Src, int CH>
void checkForms(std::mt19937& rng, int64_t kw, int64_t w, int32_t divisor, int16_t coefRange) {
  // checkForms draws a kernel and a row, runs one pass and recomputes each output in the form that
  // inBlock and the tree test assign to it. The comparison is for equal floats, so a different
  // order of operations would fail it.
  std::vector<int16_t> k(static_cast<size_t>(kw));
  // The remainder is made signed before the range is subtracted; in unsigned arithmetic a small
  // draw would wrap instead of turning negative.
  for (auto& c : k)
    c = static_cast<int16_t>(static_cast<int32_t>(rng() % (2 * coefRange + 1)) - coefRange);
  std::vector<Src> row(static_cast<size_t>(w * CH));
  for (auto& p : row)
    p = sizeof(Src) == 1 ? Src(rng() & 0xFF) : Src(int32_t(rng() & 0xFFFF) - 32768);
  const int32_t bt = BorderMirror;
  const std::vector<float> got = ringOf<Src, CH>(row, k, bt, {}, divisor);
  const float r = 1.0f / static_cast<float>(divisor);
  const int64_t a = (kw - 1) / 2;
  double magnitude = 0;
  for (int16_t c : k) magnitude += std::abs(c);
  // Below 2^24 every partial sum of byte products is an integer that f32 holds exactly, so the
  // order of addition cannot show and the integer formula also describes the tree. The tree has to
  // be modelled only when 255 times the coefficients' magnitude can reach that limit.
  const bool tree = sizeof(Src) == 1 && CH > 1 && kw != 3 && kw != 5 && 255 * magnitude >= (1 << 24);
  for (int64_t x = 0; x < w; ++x)
    for (int c = 0; c < CH; ++c) {
      float want;
      if (inBlock<Src, CH>(x, w, kw)) {
        // The coefficient is scaled and rounded first, then the product with the leftmost pixel is
        // rounded. Later taps are fused, so the order of taps and the rounded k[i] * r are both
        // part of the result.
        want = (static_cast<float>(k[0]) * r) * static_cast<float>(extended<Src, CH>(row, w, kw, x - a, c, bt));
        for (int64_t i = 1; i < kw; ++i)
          want = std::fma(static_cast<float>(k[i]) * r,
                          static_cast<float>(extended<Src, CH>(row, w, kw, x - a + i, c, bt)), want);
      } else if (tree) {
        // Sixteen lanes, folded to four, four lanes, folded to one, then singles.
        auto prod = [&](int64_t i) {
          // A product is at most 32767 * 255, below 2^24, so the conversion is exact and rounding
          // enters only in the additions.
          return static_cast<float>(k[i] * extended<Src, CH>(row, w, kw, x - a + i, c, bt));
        };
        // For kw = 31, t16 is 16 and t4 is 28: taps 0 to 15 go to sixteen lanes, 16 to 27 to four
        // lanes, and 28 to 30 are added singly. For kw = 7 the sixteen-lane part is empty.
        const int64_t t16 = kw / 16 * 16, t4 = kw / 4 * 4;
        float s[16] = {}, u[4] = {};
        for (int64_t i = 0; i < t16; ++i) s[i % 16] = s[i % 16] + prod(i);
        if (kw >= 16)
          for (int j = 0; j < 4; ++j) u[j] = (s[j] + s[j + 8]) + (s[j + 4] + s[j + 12]);
        float sum = 0;
        if (kw >= 4) {
          // These taps are added on top of the folded sums in u, not into fresh lanes, and that
          // changes the rounding.
          for (int64_t i = t16; i < t4; ++i) u[i % 4] = u[i % 4] + prod(i);
          // Lanes 0 and 2 are paired, then 1 and 3. Pairing 0 with 1 could round differently once
          // the sums pass 2^24.
          sum = (u[0] + u[2]) + (u[1] + u[3]);
        }
        for (int64_t i = t4; i < kw; ++i) sum = sum + prod(i);
        // The tree sum is in raw coefficient units, so the reciprocal is applied once at the end,
        // as in the exact form.
        want = sum * r;
      } else {
        double s = 0;
        // The largest case, 270 taps with products up to 2^30, stays under 2^39 and is exact in a
        // double. The result is then rounded once in the conversion to f32 and once in the
        // multiplication by r.
        for (int64_t i = 0; i < kw; ++i) s += k[i] * extended<Src, CH>(row, w, kw, x - a + i, c, bt);
        want = static_cast<float>(static_cast<int64_t>(s)) * r;
      }
      ASSERT_EQ(got[static_cast<size_t>(x * CH + c)], want)
          << "kw " << kw << " w " << w << " x " << x << " c " << c << " d " << divisor;
    }
}

template <typename Src, int CH>
void checkFormsAllWidths(uint32_t seed) {
  // A fixed seed for each instantiation makes a failing case repeat on the next run.
  std::mt19937 rng(seed);
  for (int64_t kw : {1, 2, 3, 4, 5, 7, 9, 16, 17, 20, 31})
    for (int64_t w = 1; w <= kw + 45; ++w) {
      // Starting at width 1 covers rows narrower than the kernel, where no window is complete and
      // mirroring may reflect more than once.
      checkForms<Src, CH>(rng, kw, w, 3, 9);
      checkForms<Src, CH>(rng, kw, w, -7, 200);
      // An ASSERT inside checkForms returns from that function alone, so the loop has to look for
      // the failure itself.
      if (::testing::Test::HasFatalFailure()) return;
    }
  // Sums far beyond 2^24: the exact form stays f32(S) * r (the tree for the
  // any-width 8u kernels of three and four channels).
  for (int64_t kw : {3, 5, 7, 16, 17, 20, 31})
    for (int64_t w : {int64_t(1), int64_t(5), kw + 20, kw + 40}) {
      // With divisor 1 the reciprocal is exact and only the rounding of the sum shows; divisor 3
      // adds the rounding of the multiplication.
      checkForms<Src, CH>(rng, kw, w, 1, 32767);
      checkForms<Src, CH>(rng, kw, w, 3, 32767);
    }
  // Wide kernels whose sums leave int32.
  for (int64_t w : {1, 7, 290})
    checkForms<Src, CH>(rng, 270, w, 5, 32767);
}

TEST(SeparableRowKernels, FormsAtEveryWidth_16s_C1) { checkFormsAllWidths<int16_t, 1>(1); }
TEST(SeparableRowKernels, FormsAtEveryWidth_16s_C3) { checkFormsAllWidths<int16_t, 3>(2); }
TEST(SeparableRowKernels, FormsAtEveryWidth_16s_C4) { checkFormsAllWidths<int16_t, 4>(3); }
TEST(SeparableRowKernels, FormsAtEveryWidth_8u_C1) { checkFormsAllWidths<uint8_t, 1>(4); }
TEST(SeparableRowKernels, FormsAtEveryWidth_8u_C3) { checkFormsAllWidths<uint8_t, 3>(5); }
TEST(SeparableRowKernels, FormsAtEveryWidth_8u_C4) { checkFormsAllWidths<uint8_t, 4>(6); }

// ---- column passes -----------------------------------------------------------------------------
template <typename Dst>
std::vector<Dst> columnRow(const std::vector<std::vector<float>>& ring, const std::vector<int16_t>& k,
                          int32_t d, int32_t ringStart) {
  // n is a number of elements, since a column pass knows no channels. All ring rows must be as
  // long as the first.
  const int64_t n = static_cast<int64_t>(ring[0].size());
  std::vector<float*> rows;
  // The pass takes pointers to non-const floats, while the tests hold their ring as const.
  for (const auto& r : ring) rows.push_back(const_cast<float*>(r.data()));
  // Room for exactly one output row of n elements, although the second field of the size passed
  // below is the number of taps.
  GuardedBuffer out(static_cast<size_t>(n) * sizeof(Dst));
  const ImageSizeL size{n, static_cast<int64_t>(k.size())};
  const int32_t kh = static_cast<int32_t>(k.size());
  StatusCode st;
  if constexpr (sizeof(Dst) == 1)
    st = separableColumnPass_8u(rows.data(), out.data(), size, k.data(), kh, d, ringStart);
  else
    st = separableColumnPass_16s(rows.data(), reinterpret_cast<int16_t*>(out.data()), size,
                                 k.data(), kh, d, ringStart);
  EXPECT_EQ(st, StatusNoError);
  // The buffer holds raw bytes, so the elements are copied into a typed vector instead of being
  // read through a cast pointer.
  std::vector<Dst> v(static_cast<size_t>(n));
  std::memcpy(v.data(), out.data(), v.size() * sizeof(Dst));
  return v;
}

TEST(SeparableColumnKernels, WorkedValues) {
  // One tap of 1 with divisor 1 passes the ring value through unchanged, so these checks concern
  // the final clamp and conversion to integer alone.
  auto one16 = [](float v) { return columnRow<int16_t>({{v}}, {1}, 1, 0)[0]; };
  auto one8 = [](float v) { return columnRow<uint8_t>({{v}}, {1}, 1, 0)[0]; };
  EXPECT_EQ(one16(40000.7f), 32767);
  EXPECT_EQ(one16(-40000.2f), -32768);
  // Halves go to the even neighbour in the default mode: 0.5 to 0, but 1.5 and 2.5 both to 2.
  EXPECT_EQ(one16(0.5f), 0);
  EXPECT_EQ(one16(1.5f), 2);
  EXPECT_EQ(one16(2.5f), 2);
  EXPECT_EQ(one16(-0.5f), 0);
  EXPECT_EQ(one16(-2.5f), -2);
  EXPECT_EQ(one8(2.5f), 2);
  EXPECT_EQ(one8(3.5f), 4);
  EXPECT_EQ(one8(-0.6f), 0);
  EXPECT_EQ(one8(255.4f), 255);
  // Rounding alone would give 256, which does not fit a byte; the upper limit brings it to 255.
  EXPECT_EQ(one8(255.5f), 255);
  EXPECT_EQ(one8(300.0f), 255);
  // NaN must come out as the lower limit, so the order and direction of the clamp's comparisons
  // matter and cannot be swapped freely.
  EXPECT_EQ(one8(NAN), 0);
  EXPECT_EQ(one8(INFINITY), 255);
  EXPECT_EQ(one8(-INFINITY), 0);
  // (2 + 3 + 0) / 2 = 2.5, a tie that goes to the even 2.
  EXPECT_EQ((columnRow<int16_t>({{2.0f}, {3.0f}, {0.0f}}, {1, 1, 1}, 2, 0)[0]), 2);
  // Fused steps with f32(1/3) each round up a little and end at 12.5 + 2^-20, which converts to
  // 13. Adding first and multiplying 37.5 by f32(1/3) once would round to 12.5 and give 12.
  EXPECT_EQ((columnRow<int16_t>({{12.5f}, {12.5f}, {12.5f}}, {1, 1, 1}, 3, 0)[0]), 13);
  EXPECT_EQ((columnRow<uint8_t>({{12.5f}, {12.5f}, {12.5f}}, {1, 1, 1}, 3, 1)[0]), 13);
  EXPECT_EQ((columnRow<int16_t>({{5.0f}}, {1}, -1, 0)[0]), -5);
  {
    // The conversion follows the rounding mode in force and not a fixed half-to-even rule. The
    // braces end this object's life before the next mode is set.
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(oxvtest::kRoundTowardZero);
    EXPECT_EQ(one16(2.7f), 2);
    EXPECT_EQ(one16(-2.7f), -2);
  }
  {
    // Only rounding down turns -2.3 into -3; to nearest or toward zero it would be -2.
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(oxvtest::kRoundDown);
    EXPECT_EQ(one16(-2.3f), -3);
  }
  // Tap k weighs ring row (ringStart + k) mod kh, for 3, 5 and other heights.
  for (int32_t kh : {2, 3, 4, 5, 7}) {
    std::vector<std::vector<float>> ring;
    // Row i is filled with i + 1, so the output names the ring row that was read. Forty elements
    // are enough for several groups of eight or sixteen and a remainder.
    for (int32_t i = 0; i < kh; ++i) ring.push_back(std::vector<float>(40, float(i + 1)));
    std::vector<int16_t> k(static_cast<size_t>(kh), 0);
    for (int32_t s = 0; s < kh; ++s) {
      k.assign(static_cast<size_t>(kh), 0);
      // Tap 0 must read slot s. For kh = 5 and s = 3 the output is 4.
      k[0] = 1;
      EXPECT_EQ((columnRow<uint8_t>(ring, k, 1, s)), std::vector<uint8_t>(40, uint8_t(s + 1)));
      EXPECT_EQ((columnRow<int16_t>(ring, k, 1, s)), std::vector<int16_t>(40, int16_t(s + 1)));
    }
  }
}

// Every element of a row, inside a vector group or in the tail, takes the
// same fused evaluation.
TEST(SeparableColumnKernels, EveryElementAlike) {
  std::mt19937 rng(9);
  // The range goes well past 0 and 255 on both sides, so the 8-bit results include clamped
  // elements.
  std::uniform_real_distribution<float> u(-300.0f, 600.0f);
  for (int32_t kh : {1, 2, 3, 4, 5, 6, 7, 9, 17, 300})
    for (int64_t n : {1, 7, 15, 16, 17, 31, 32, 33, 48, 52, 63, 64, 100}) {
      if (kh == 300 && n > 33) continue;
      std::vector<std::vector<float>> ring(static_cast<size_t>(kh), std::vector<float>(n));
      for (auto& r : ring)
        for (auto& v : r) v = u(rng);
      std::vector<int16_t> k(static_cast<size_t>(kh));
      // Taps lie in -2 ... 6, so terms of both signs meet in the sum.
      for (auto& c : k) c = static_cast<int16_t>(int32_t(rng() % 9) - 2);
      const int32_t d = 3, start = static_cast<int32_t>(rng() % kh);
      const std::vector<uint8_t> got8 = columnRow<uint8_t>(ring, k, d, start);
      const std::vector<int16_t> got16 = columnRow<int16_t>(ring, k, d, start);
      const float r = 1.0f / 3.0f;
      for (int64_t x = 0; x < n; ++x) {
        // The accumulation starts at the oldest slot and wraps: with kh = 5 and start = 3 the rows
        // are read as 3, 4, 0, 1, 2. Starting elsewhere would change the rounding even with the
        // right weights.
        float acc = (static_cast<float>(k[0]) * r) * ring[start][x];
        for (int32_t j = 1; j < kh; ++j)
          acc = std::fma(static_cast<float>(k[j]) * r, ring[(start + j) % kh][x], acc);
        // The clamp comes before the rounding, so the casts below receive a value their type can
        // hold.
        const float c8 = std::fmin(std::fmax(acc, 0.0f), 255.0f);
        const float c16 = std::fmin(std::fmax(acc, -32768.0f), 32767.0f);
        ASSERT_EQ(got8[x], static_cast<uint8_t>(std::nearbyint(c8))) << kh << " " << n << " " << x;
        ASSERT_EQ(got16[x], static_cast<int16_t>(std::nearbyint(c16))) << kh << " " << n << " " << x;
      }
    }
}

// ---- vector kernels against the plain ones -------------------------------------------------------
template <typename Src>
void compareStreams(std::mt19937& rng, int64_t n, int64_t stride, int32_t kw, int16_t range,
                    int32_t divisor) {
  // n counts outputs in elements, and stride is the distance between neighbouring taps, which is
  // the channel count for interleaved pixels. The last output reads element n - 1 + (kw - 1) *
  // stride, and the vector ends exactly there.
  std::vector<Src> p(static_cast<size_t>(n + (kw - 1) * stride));
  for (auto& v : p) v = sizeof(Src) == 1 ? Src(rng() & 0xFF) : Src(int32_t(rng() & 0xFFFF) - 32768);
  std::vector<int32_t> coef(static_cast<size_t>(kw));
  std::vector<float> scaled(static_cast<size_t>(kw)), coefFloat(static_cast<size_t>(kw));
  const float r = 1.0f / static_cast<float>(divisor);
  int64_t magnitude = 0;
  for (int32_t k = 0; k < kw; ++k) {
    coef[k] = static_cast<int32_t>(rng() % (2 * range + 1)) - range;
    scaled[k] = static_cast<float>(coef[k]) * r;
    coefFloat[k] = static_cast<float>(coef[k]);
    magnitude += std::abs(coef[k]);
  }
  // The struct holds plain pointers into the three vectors above, so they must stay alive and keep
  // their size until the last stream call.
  RowConstants rc;
  rc.reciprocal = r;
  rc.coef = coef.data();
  rc.scaled = scaled.data();
  rc.coefFloat = coefFloat.data();
  // The largest absolute sum that any pixels could give with these coefficients. Three taps of
  // 32767 on 16s pixels already reach 3221127168, too much for int32, whereas 17 such taps on
  // bytes reach only about 142 million.
  const int64_t bound = magnitude * (sizeof(Src) == 1 ? 255 : 32768);
  rc.sumFitsInt32 = bound <= 0x7FFFFFFF;
  std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  blockStreamPlain(p.data(), n, stride, rc, kw, a.data());
  blockStreamVector(p.data(), n, stride, rc, kw, b.data());
  // Comparing bytes is stricter than comparing floats: +0 and -0 count as different.
  ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0) << "block n " << n << " kw " << kw;
  exactStreamPlain(p.data(), n, stride, rc, kw, a.data());
  // Integer sums, and (where every partial sum is exact in f32) float sums.
  for (bool inFloat : {false, true}) {
    // The vector form is run only where its sums are valid: integer sums need the bound to fit
    // int32, and float sums need it to be at most 2^24, so that no partial sum rounds.
    if (!rc.sumFitsInt32 || (inFloat && bound > (1 << 24))) continue;
    rc.sumExactInFloat = inFloat;
    exactStreamVector(p.data(), n, stride, rc, kw, b.data());
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
        << "exact n " << n << " kw " << kw << " float " << inFloat;
  }
}

TEST(SeparableVectorKernels, MatchPlainBitForBit) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(2024);
  // Both versions run under the same mode, so an extra or missing rounding step, hidden in one
  // mode, can show in another.
  for (auto mode : oxvtest::kAllRoundingModes) {
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
    for (int32_t kw : {1, 2, 3, 5, 8, 17})
      for (int64_t stride : {1, 3, 4})
        for (int64_t n = 1; n <= 70; n += (n < 40 ? 1 : 7)) {
          // The ranges choose the route in compareStreams. 17 * 300 * 255 and 17 * 20 * 32768 stay
          // below 2^24, so these first two calls also run the float sums; the full-range 16s call
          // can exceed int32, and then its exact vector comparison is skipped.
          compareStreams<uint8_t>(rng, n, stride, kw, 300, 7);
          compareStreams<int16_t>(rng, n, stride, kw, 20, -3);
          compareStreams<int16_t>(rng, n, stride, kw, 1000, 9);
          compareStreams<uint8_t>(rng, n, stride, kw, 32767, 1);
          compareStreams<int16_t>(rng, n, stride, kw, 32767, 1);
        }
    // Columns: against the plain element loop.
    for (int32_t kh : {1, 3, 5, 8})
      for (int64_t n = 1; n <= 70; n += 3) {
        // The window is filled by hand with rows already in tap order and weights already scaled,
        // which tests the column kernels without the ring rotation done by the passes.
        ColumnWindow win;
        win.taps = kh;
        std::vector<std::vector<float>> rows(static_cast<size_t>(kh), std::vector<float>(n));
        for (int32_t k = 0; k < kh; ++k) {
          // Values run from about -5714 to 8571. Eight taps with weights up to 5/3 can pass the
          // int16 limits, so both clamps are exercised.
          for (auto& v : rows[k]) v = static_cast<float>(int32_t(rng() % 100000) - 40000) / 7.0f;
          win.rows[k] = rows[k].data();
          win.weights[k] = static_cast<float>(int32_t(rng() % 11) - 5) / 3.0f;
        }
        std::vector<int16_t> v16(n), p16(n);
        std::vector<uint8_t> v8(n), p8(n);
        columnVector16s(win, n, v16.data());
        columnVector8u(win, n, v8.data());
        for (int64_t x = 0; x < n; ++x) {
          float acc = win.weights[0] * win.rows[0][x];
          for (int32_t k = 1; k < kh; ++k) acc = std::fma(win.weights[k], win.rows[k][x], acc);
          // Written as comparisons that pick the limit when they fail, so the clamp itself does no
          // rounding in any mode.
          const float a16 = acc > -32768.0f ? (acc < 32767.0f ? acc : 32767.0f) : -32768.0f;
          const float a8 = acc > 0.0f ? (acc < 255.0f ? acc : 255.0f) : 0.0f;
          // lrintf rounds in the current mode, as the vector conversion must; a plain cast would
          // truncate.
          p16[x] = static_cast<int16_t>(std::lrintf(a16));
          p8[x] = static_cast<uint8_t>(std::lrintf(a8));
        }
        ASSERT_EQ(v16, p16) << "kh " << kh << " n " << n;
        ASSERT_EQ(v8, p8) << "kh " << kh << " n " << n;
      }
  }
}

// The passes with their vector kernels and with the plain ones only, on
// random rows of many widths, every border and several kernel lengths.
template <typename Src, int CH>
void comparePasses(std::mt19937& rng) {
  const int32_t borders[] = {BorderReplicate, BorderMirror, BorderConst, BorderMirror | 0xC0};
  for (int32_t kw : {1, 2, 3, 4, 5, 7, 16, 17})
    for (int64_t w = 1; w <= 90; w += (w < 50 ? 1 : 9)) {
      // The border with 0xC0 reads pixels beside the row. The reach on either side is less than
      // kw, so a margin of kw pixels keeps these reads inside line.
      const int64_t margin = kw;
      std::vector<Src> line(static_cast<size_t>((w + 2 * margin) * CH));
      for (auto& p : line)
        p = sizeof(Src) == 1 ? Src(rng() & 0xFF) : Src(int32_t(rng() & 0xFFFF) - 32768);
      std::vector<int16_t> k(static_cast<size_t>(kw));
      // The small range keeps the sums small, while the large one can push them past 2^24, where
      // the order of float additions starts to matter.
      const int32_t range = (rng() & 1) ? 9 : 3000;
      for (auto& c : k) c = static_cast<int16_t>(int32_t(rng() % (2 * range + 1)) - range);
      const int32_t bt = borders[rng() % 4];
      const int32_t d = (rng() & 1) ? 3 : -16;
      const Src bv[4] = {Src(7), Src(1), Src(2), Src(3)};
      std::vector<float> fast(static_cast<size_t>((w + kw) * CH)), plain(fast.size());
      GuardedBuffer scratch(static_cast<size_t>(256 * kw + 8 * CH * kw));
      const ImageSizeL size{w, 1};
      // The kernel as drawn, then mirrored (symmetric rows add the pixels of
      // equal coefficients first).
      for (bool mirrored : {false, true})
      for (bool vector : {true, false}) {
        // The kernel is changed in place, so the unmirrored round has to come first. Repeating the
        // copy for the plain run changes nothing: (a, b, c) becomes (a, b, a) and stays so.
        if (mirrored)
          for (int32_t i = 0; i < kw / 2; ++i) k[static_cast<size_t>(kw - 1 - i)] = k[static_cast<size_t>(i)];
        // The vector run comes first and fills fast, then the plain run fills plain; the
        // comparison waits for the second run.
        float* rows[1] = {vector ? fast.data() : plain.data()};
        const Src* src = line.data() + margin * CH;
        if constexpr (sizeof(Src) == 2 && CH == 1)
          separableRowPass_16s_C1(src, 0, rows, &size, k.data(), kw, bt, bv[0], d, scratch.data(), vector);
        else if constexpr (sizeof(Src) == 2 && CH == 3)
          separableRowPass_16s_C3(src, 0, rows, &size, k.data(), kw, bt, bv, d, scratch.data(), vector);
        else if constexpr (sizeof(Src) == 2)
          separableRowPass_16s_C4(src, 0, rows, &size, k.data(), kw, bt, bv, d, scratch.data(), vector);
        else if constexpr (CH == 1)
          separableRowPass_8u_C1(src, 0, rows, &size, k.data(), kw, bt, bv[0], d, scratch.data(), vector);
        else if constexpr (CH == 3)
          separableRowPass_8u_C3(src, 0, rows, &size, k.data(), kw, bt, bv, d, scratch.data(), vector);
        else
          separableRowPass_8u_C4(src, 0, rows, &size, k.data(), kw, bt, bv, d, scratch.data(), vector);
        // Only the w * CH outputs are compared. The spare floats behind them are not part of the
        // result.
        if (!vector)
          ASSERT_EQ(std::memcmp(fast.data(), plain.data(), static_cast<size_t>(w * CH) * 4), 0)
              << "Src " << sizeof(Src) << " CH " << CH << " kw " << kw << " w " << w
              << (mirrored ? " mirrored" : "");
      }
    }
}

// The vector column passes (told `bound` on the ring values) against the
// plain ones: a ring of kh rows of n values drawn by value(), taps drawn in
// -3 .. 5, a random first slot, divisor d.
template <class Value>
void compareColumnPasses(std::mt19937& rng, int32_t kh, int64_t n, int32_t d, Value value,
                         float bound = kUnknownRingBound) {
  std::vector<std::vector<float>> ring(static_cast<size_t>(kh), std::vector<float>(n));
  std::vector<float*> rows;
  for (auto& r : ring) {
    for (auto& v : r) v = value();
    rows.push_back(r.data());
  }
  std::vector<int16_t> k(static_cast<size_t>(kh));
  for (auto& c : k) c = static_cast<int16_t>(int32_t(rng() % 9) - 3);
  const int32_t start = static_cast<int32_t>(rng() % kh);
  const ImageSizeL size{n, kh};
  std::vector<int16_t> f16(n), p16(n);
  std::vector<uint8_t> f8(n), p8(n);
  // Only the vector runs receive the bound, and the plain runs serve as the reference. With the
  // default argument the vector passes are told that the range of the ring is unknown.
  separableColumnPass_16s(rows.data(), f16.data(), size, k.data(), kh, d, start, true, bound);
  separableColumnPass_16s(rows.data(), p16.data(), size, k.data(), kh, d, start, false);
  separableColumnPass_8u(rows.data(), f8.data(), size, k.data(), kh, d, start, true, bound);
  separableColumnPass_8u(rows.data(), p8.data(), size, k.data(), kh, d, start, false);
  ASSERT_EQ(f16, p16) << "kh " << kh << " n " << n << " bound " << bound;
  ASSERT_EQ(f8, p8) << "kh " << kh << " n " << n << " bound " << bound;
}

TEST(SeparableVectorKernels, PassesMatchPlainPath) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(31);
  comparePasses<uint8_t, 1>(rng);
  comparePasses<uint8_t, 3>(rng);
  comparePasses<uint8_t, 4>(rng);
  comparePasses<int16_t, 1>(rng);
  comparePasses<int16_t, 3>(rng);
  comparePasses<int16_t, 4>(rng);
  // Column passes.
  std::uniform_real_distribution<float> u(-500.0f, 800.0f);
  // Stepping n by one up to 70 meets every remainder after groups of 16, 32 or 64 elements; the
  // wider steps after that reach longer rows.
  for (int32_t kh : {1, 2, 3, 5, 8})
    for (int64_t n = 1; n <= 120; n += (n < 70 ? 1 : 13))
      ASSERT_NO_FATAL_FAILURE(compareColumnPasses(rng, kh, n, 5, [&] { return u(rng); }));
}

// Long rows (several chunks of the widened row), coefficients of one sign
// with zeros among them and rows with runs of zero pixels, under every
// rounding mode: the vector passes against the plain ones.
template <typename Src>
void compareLongRows(std::mt19937& rng) {
  const int32_t borders[] = {BorderReplicate, BorderMirror, BorderConst, BorderMirror | 0xC0};
  for (int32_t kw : {1, 3, 5, 31})
    for (int64_t w : {int64_t(2047), int64_t(2048 - kw + 2), int64_t(4500)})
      for (int sign : {1, -1}) {
        const int64_t margin = kw;
        std::vector<Src> line(static_cast<size_t>(w + 2 * margin));
        for (size_t i = 0; i < line.size(); ++i) {
          // Pixels 0 to 36 are zero, 37 to 110 random, 111 to 147 zero again. With kw up to 31,
          // some windows see nothing but zeros.
          const bool zeroRun = (i / 37) % 3 == 0;
          line[i] = zeroRun ? Src(0)
                            : sizeof(Src) == 1 ? Src(rng() & 0xFF)
                                               : Src(int32_t(rng() & 0x3FF) - 512);
        }
        std::vector<int16_t> k(static_cast<size_t>(kw));
        // Taps are 0, 60, 120 or 180, all with the given sign. In floats -60 * 0 is -0, whereas an
        // integer sum of zeros converts to +0, so negative taps over zero runs expose a wrong sign
        // of zero.
        for (auto& c : k) c = static_cast<int16_t>(sign * int32_t(rng() % 4) * 60);
        const int32_t bt = borders[rng() % 4];
        const Src bv[1] = {Src(0)};
        std::vector<float> fast(static_cast<size_t>(w + kw)), plain(fast.size());
        GuardedBuffer scratch(static_cast<size_t>(256 * kw + 8 * kw));
        const ImageSizeL size{w, 1};
        for (bool vector : {true, false}) {
          float* rows[1] = {vector ? fast.data() : plain.data()};
          const Src* src = line.data() + margin;
          if constexpr (sizeof(Src) == 1)
            separableRowPass_8u_C1(src, 0, rows, &size, k.data(), kw, bt, bv[0], 3, scratch.data(),
                                   vector);
          else
            separableRowPass_16s_C1(src, 0, rows, &size, k.data(), kw, bt, bv[0], 3,
                                    scratch.data(), vector);
        }
        // The byte comparison is essential here, because == would accept -0 for +0.
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), static_cast<size_t>(w) * 4), 0)
            << "Src " << sizeof(Src) << " kw " << kw << " w " << w << " sign " << sign;
      }
}

TEST(SeparableVectorKernels, LongRowsAndSignedZeros) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(77);
  for (auto mode : oxvtest::kAllRoundingModes) {
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
    compareLongRows<uint8_t>(rng);
    compareLongRows<int16_t>(rng);
  }
}

// A column pass told a bound on its ring values narrows by saturation
// instead of clamping in float: the same elements, sums far out of range
// included, under every rounding mode.
TEST(SeparableVectorKernels, ColumnWithRingBound) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(5);
  for (auto mode : oxvtest::kAllRoundingModes) {
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
    // The bounds range from sums that often fit the output types to ring values of millions, far
    // outside int16, so the saturating route is tried both with and without overflow.
    for (int32_t kh : {1, 3, 5, 8})
      for (float bound : {300.0f, 70000.0f, 3.0e6f})
        for (int64_t n : {int64_t(31), int64_t(64), int64_t(200)}) {
          std::uniform_real_distribution<float> u(-bound, bound);
          // About one value in five ends in a half. With divisor 2 and a tap of 2 the weight is
          // exactly 1, so with a single tap such a tie reaches the final rounding intact.
          ASSERT_NO_FATAL_FAILURE(compareColumnPasses(
              rng, kh, n, 2,
              [&] { return (rng() % 5 == 0) ? std::nearbyint(u(rng)) + 0.5f : u(rng); }, bound));
        }
  }
}

// ---- ring layout --------------------------------------------------------------------------
// The integer drivers place every ring slot on a 64-byte boundary when the
// buffer the size query reports holds that layout and the row scratch; then
// the slots, pointers and scratch lie inside the buffer, apart, and every slot
// holds a whole row.  Otherwise the packed layout is used.
TEST(SeparableRing, AlignedSlotsStayInsideTheReportedBuffer) {
  struct Case {
    int64_t width;
    int32_t kw, kh, channels;
  };
  // Counts how often each layout was seen, so that the test fails if the table stops covering one
  // of them.
  int aligned = 0, packed = 0;
  for (const Case c : {Case{1, 1, 1, 1}, Case{1, 1, 31, 1}, Case{5, 1, 9, 4}, Case{640, 5, 5, 1},
                       Case{641, 3, 3, 3}, Case{17, 31, 2, 4}, Case{2, 2, 31, 3},
                       Case{1920, 7, 7, 1}, Case{33, 1, 64, 1}, Case{100, 9, 1, 1}}) {
    // Sixteen consecutive widths move the length of a one-channel row through every multiple of 4
    // bytes modulo 64.
    for (int64_t dw = 0; dw < 16; ++dw) {
      const int64_t w = c.width + dw;
      const int64_t bytes = separableBufferBytes(w, c.kw, c.kh, c.channels, 2);
      for (uintptr_t shift : {uintptr_t{0}, uintptr_t{8}, uintptr_t{63}}) {
        std::vector<uint8_t> storage(static_cast<size_t>(bytes) + 128);
        // Moves up to the next 64-byte boundary, by 1 to 64 bytes: an address that is 16 modulo 64
        // moves by 48. With a shift of at most 63 that makes 127, which the 128 extra bytes cover.
        uint8_t* base = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64);
        uint8_t* buffer = base + shift;
        const RingLayout ring = layoutAlignedRing(buffer, bytes, w, c.kw, c.kh, c.channels,
                                                  rowScratchBytes(c.kw));
        const int64_t rowBytes = (w + c.kw - 1) * c.channels * 4;
        bool allAligned = true;
        // The slots must start behind the table of kh row pointers. From here on, end marks the
        // first byte not yet taken, so each slot is checked against everything before it.
        const uint8_t* end = reinterpret_cast<const uint8_t*>(ring.rows + c.kh);
        for (int32_t s = 0; s < c.kh; ++s) {
          const uint8_t* slot = reinterpret_cast<const uint8_t*>(ring.rows[s]);
          allAligned = allAligned && reinterpret_cast<uintptr_t>(slot) % 64 == 0;
          ASSERT_GE(slot, end) << "slot " << s << " overlaps what precedes it";
          end = slot + rowBytes;
        }
        ASSERT_LE(end, ring.scratch);
        // The outputs of a row take w * channels floats; the room for the other kw - 1 pixels is
        // not counted, though the slot must hold it.
        ASSERT_EQ(ring.usedElements, w * c.channels);
        const int64_t scratchLeft = (buffer + bytes) - ring.scratch;
        ASSERT_GE(scratchLeft, rowScratchBytes(c.kw))
            << "w=" << w << " kw=" << c.kw << " kh=" << c.kh << " ch=" << c.channels;
        // The layout is recognised by its addresses alone, so a packed ring whose slots all happen
        // to fall on 64-byte boundaries counts as aligned.
        if (allAligned) {
          ++aligned;
        } else {
          ++packed;
          const RingLayout plain = layoutRing(buffer, w, c.kw, c.kh, c.channels);
          ASSERT_EQ(ring.rows[0], plain.rows[0]);
          ASSERT_EQ(ring.scratch, plain.scratch);
        }
      }
    }
  }
  // Both layouts occur in the table.
  EXPECT_GT(aligned, 0);
  EXPECT_GT(packed, 0);
}

// The float drivers keep the packed layout's pointers and scratch and move
// each slot inside its own L = (W + kw - 1) ch floats to a cache-line (else
// a 32-byte) boundary where the (kw - 1) ch spare floats allow it: slots
// never meet, every one keeps its W ch floats inside the reported buffer.
TEST(SeparableRing, SlotsAlignedInsideTheirOwnRows) {
  struct Case {
    int64_t width;
    int32_t kw, kh, channels;
  };
  for (const Case c : {Case{1, 1, 1, 1}, Case{1, 1, 31, 1}, Case{640, 15, 15, 1}, Case{7, 3, 5, 3},
                       Case{641, 9, 9, 1}, Case{33, 17, 3, 4}, Case{2, 31, 31, 3}, Case{100, 2, 7, 1}}) {
    for (int64_t dw = 0; dw < 16; ++dw) {
      const int64_t w = c.width + dw;
      for (const int64_t coefBytes : {int64_t{2}, int64_t{4}}) {
        const int64_t bytes = separableBufferBytes(w, c.kw, c.kh, c.channels, coefBytes);
        // Shifts are multiples of four, so the floats keep their natural alignment while the start
        // moves within a cache line.
        for (uintptr_t shift : {uintptr_t{0}, uintptr_t{4}, uintptr_t{60}}) {
          std::vector<uint8_t> storage(static_cast<size_t>(bytes) + 128);
          uint8_t* base = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64);
          uint8_t* buffer = base + shift;
          const RingLayout plain = layoutRing(buffer, w, c.kw, c.kh, c.channels);
          // This call comes second on purpose: both layouts put their pointer table at the same
          // address, so ring.rows[s] must be read after the aligned layout has written it.
          const RingLayout ring = layoutRingAlignedInSlots(buffer, w, c.kw, c.kh, c.channels);
          ASSERT_EQ(ring.rows, plain.rows);
          ASSERT_EQ(ring.scratch, plain.scratch);
          ASSERT_EQ(ring.usedElements, w * c.channels);
          const int64_t pitch = (w + c.kw - 1) * c.channels * 4;
          const int64_t spare = int64_t{c.kw - 1} * c.channels * 4;
          const uint8_t* first = reinterpret_cast<const uint8_t*>(ring.rows + c.kh);
          for (int32_t s = 0; s < c.kh; ++s) {
            // The packed address is computed from the pitch, because plain.rows shares its table
            // with ring.rows and now yields the moved pointers.
            const uint8_t* own = first + int64_t{s} * pitch;  // the packed slot s
            const uint8_t* slot = reinterpret_cast<const uint8_t*>(ring.rows[s]);
            ASSERT_GE(slot, own) << "slot " << s;
            // Only the w * channels floats in use must fit. A slot may move right by at most the
            // spare bytes, or its end would run into the next slot.
            ASSERT_LE(slot + w * c.channels * 4, own + pitch) << "slot " << s;
            ASSERT_LE(slot + w * c.channels * 4, buffer + bytes) << "slot " << s;
            const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
            // From an address that is a multiple of 4, the next 64-byte boundary is at most 60
            // bytes away and the next 32-byte one at most 28. With kw = 15 and one channel the
            // spare is 56 bytes, so only the 32-byte boundary is guaranteed.
            if (spare >= 60) EXPECT_EQ(at % 64, 0u) << "slot " << s;
            if (spare >= 28) EXPECT_EQ(at % 32, 0u) << "slot " << s;
            // A slot either stays at its packed address or moves to a boundary; a move that gains
            // no alignment is an error.
            if (slot != own) EXPECT_EQ(at % 32, 0u) << "slot " << s << " moved off a boundary";
          }
          // The scratch still begins behind the last full pitch, so moving the slots takes nothing
          // from it.
          ASSERT_LE(first + int64_t{c.kh} * pitch, ring.scratch);
        }
      }
    }
  }
}

}  // namespace
}  // namespace septest
