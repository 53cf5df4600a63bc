// Layer-up specs: reported sizes (the size formula up to rate 2, the bytes
// the runs use above it), check orders, -232, the normalised kernel copy,
// the record and its alignment, and runs at the largest destination in
// exactly the reported bytes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "layer_up_test_util.h"

namespace {

using namespace uptest;

// NaN compares false with every number, so a range test written as "rate <= 1 or rate > 10" would
// let it through. The query cases use it to show that it is refused like any other rate outside
// the range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::vector<double> kBinomial{1, 4, 6, 4, 1};

// Rates print with six decimals, so the float just above 1 reads as 1.000000 in a failure message
// and can't be told from the refused rate 1 there.
std::string where(UpForm f, int64_t W, int64_t H, int32_t k, float rate) {
  return std::string(info(f).name) + " " + std::to_string(W) + "x" + std::to_string(H) +
         " k=" + std::to_string(k) + " rate=" + std::to_string(rate);
}

// The size formula, as worked by hand from its statement.
int64_t formula(UpForm f, int64_t W, int64_t H, int64_t k) {
  // A and B are the sides with a border of k / 2 on both ends. k is taken as 64 bits so the
  // products below are formed in 64 bits.
  const int64_t c = info(f).channels, A = W + k - 1, B = H + k - 1, M = std::max(W, H);
  // For 8u C1, 1 x 1, k = 3: A = B = 3, so 10 * 9 + 16 * 3 + 12 + 304 = 454, the first row of
  // ReportedSizes.
  if (integerTaps(f)) return 10 * c * A * B + 16 * c * (M + k - 1) + 4 * k + 304;
  // For 32f C1 at the same geometry: 12 * 9 + 8 * 3 + 24 + 304 = 460. The form with sizesL set
  // adds 16 and gives 476.
  return 12 * c * A * B + 8 * c * (M + k - 1) + 8 * k + (info(f).sizesL ? 320 : 304);
}

// ---- sizes ---------------------------------------------------------------------------
struct SizeCase {
  UpForm form;
  int64_t w, h;
  int32_t k;
  float rate;
  // Expected bytes, compared exactly: a larger answer fails as well as a smaller one.
  int64_t size;
};

TEST(LayerUpSpec, ReportedSizes) {
  const SizeCase cases[] = {
      // the formula: 1 x 1, k = 3
      {u8C1, 1, 1, 3, 2.0f, 454}, {u16C1, 1, 1, 3, 2.0f, 454}, {f32C1, 1, 1, 3, 2.0f, 460},
      {f32C1L, 1, 1, 3, 2.0f, 476}, {u8C3, 1, 1, 3, 2.0f, 730}, {u16C3, 1, 1, 3, 1.5f, 730},
      {f32C3, 1, 1, 3, 1.1f, 724},
      {u8C1, 64, 48, 5, 1.5f, 36772}, {f32C3, 17, 9, 7, 2.0f, 13332},
      {f32C1L, 300, 2, 9, 1.01f, 39816}, {u16C3, 5, 40, 3, 2.0f, 11152},
      // above rate 2 the runs' bytes for the largest destination, the taps 31
      // bytes behind the record at the worst address: 8u C1 100 x 100, k = 5,
      // rate 3: 96 + 10816 + 4 (2 * 300 + 4) + 4 * 104 * 304 at an aligned
      // address, 15 more at the worst; the formula gives 110,148.
      {u8C1, 100, 100, 5, 3.0f, 139807},
      {f32C1, 8, 8, 3, 10.0f, 4135},  {f32C1L, 8, 8, 3, 10.0f, 4143},
      {u16C3, 20, 10, 7, 7.3f, 35319}, {u8C3, 33, 5, 3, 10.0f, 36663},
      {f32C3, 16, 16, 5, 2.5f, 15967},
  };
  for (const SizeCase& c : cases) {
    // Starts at a value no row expects, so a query that succeeds without writing the size is
    // caught.
    int64_t size = -1;
    ASSERT_EQ(upQuery(c.form, c.w, c.h, c.rate, c.k, &size), StatusNoError)
        << where(c.form, c.w, c.h, c.k, c.rate);
    EXPECT_EQ(size, c.size) << where(c.form, c.w, c.h, c.k, c.rate);
  }
}

// Up to rate 2 the formula covers every run: the size is the formula.
TEST(LayerUpSpec, FormulaStandsUpToRate2) {
  // Pairing every side with every other puts the larger one in width and in height, which tests
  // the max(W, H) term both ways. Side 1 with 31 taps covers a border far wider than the image.
  // That makes 1,920 geometries for each form.
  const int64_t sides[] = {1, 2, 3, 5, 8, 13, 31, 100};
  const int32_t kernels[] = {3, 5, 7, 9, 15, 31};
  // Runs from just above the excluded rate 1 up to 2 itself, the last rate at which the plain
  // formula is expected to hold.
  const float rates[] = {1.0001f, 1.1f, 1.5f, 1.99f, 2.0f};
  for (UpForm f : kAllUpForms)
    for (int64_t W : sides)
      for (int64_t H : sides)
        for (int32_t k : kernels)
          for (float rate : rates) {
            int64_t size = -1;
            ASSERT_EQ(upQuery(f, W, H, rate, k, &size), StatusNoError) << where(f, W, H, k, rate);
            ASSERT_EQ(size, formula(f, W, H, k)) << where(f, W, H, k, rate);
          }
}

// ---- check orders ----------------------------------------------------------------------
struct QueryCase {
  int64_t w, h;
  float rate;
  int32_t k;
  // Asks the helper to hand the library a null size pointer in place of the local variable.
  bool nullSize;
  StatusCode expected;
};

TEST(LayerUpSpec, QueryCheckOrder) {
  // The smallest float above 10. Refusing it while accepting 10 pins the upper bound as inclusive,
  // as the pair 1 and nextafter(1, 2) pins the lower one as exclusive.
  const float above10 = std::nextafter(10.0f, 11.0f);
  // Several rows hold more than one fault, and the status returned shows which check came first:
  // sizes, then rate and kernel size, then the size pointer. Rate and kernel size share one
  // status, so their order relative to each other is not tested.
  const QueryCase cases[] = {
      {5, 0, 2.0f, 3, true, StatusSizeError},  // sizes before the size pointer
      {0, 5, 2.0f, 3, true, StatusSizeError},
      {0, 0, kNaN, 2, true, StatusSizeError},
      {-1, 5, 2.0f, 3, false, StatusSizeError},
      {5, 5, 1.0f, 3, false, StatusBadArgument},
      {5, 5, 1.0f, 2, true, StatusBadArgument},
      {5, 5, 0.5f, 3, false, StatusBadArgument},
      {5, 5, above10, 3, false, StatusBadArgument},
      {5, 5, kNaN, 3, false, StatusBadArgument},
      {5, 5, std::numeric_limits<float>::infinity(), 3, false, StatusBadArgument},
      {5, 5, 10.0f, 3, false, StatusNoError},
      {5, 5, std::nextafter(1.0f, 2.0f), 3, false, StatusNoError},
      {5, 5, 2.0f, 1, false, StatusBadArgument},
      {5, 5, 2.0f, 2, false, StatusBadArgument},
      {5, 5, 2.0f, 4, true, StatusBadArgument},  // the kernel size before the size pointer
      {5, 5, 2.0f, -3, false, StatusBadArgument},
      {5, 5, 2.0f, 3, true, StatusNullPointer},
  };
  for (UpForm f : kAllUpForms)
    for (const QueryCase& c : cases) {
      // A recognisable value: after a refused query it must still be there, so callers may rely on
      // the output being left alone.
      int64_t size = 12345;
      EXPECT_EQ(upQuery(f, c.w, c.h, c.rate, c.k, &size, c.nullSize), c.expected)
          << where(f, c.w, c.h, c.k, c.rate);
      if (c.expected != StatusNoError) EXPECT_EQ(size, 12345) << where(f, c.w, c.h, c.k, c.rate);
    }
}

struct InitCase {
  int64_t w, h;
  float rate;
  int32_t k;
  int32_t mode;
  // Which pointers the helper replaces by null. Most null rows set a single flag, so each pointer
  // check is seen on its own.
  InitNulls nulls;
  StatusCode expected;
};

TEST(LayerUpSpec, InitCheckOrder) {
  // The expected order is sizes, rate and kernel size, pointers, then mode. The rows with rate 1
  // or k = 4 also carry a null pointer and still expect the bad argument status.
  const InitCase cases[] = {
      {5, 0, 2.0f, 3, 2, {false, true, false}, StatusSizeError},  // sizes before pointers
      {0, 5, 2.0f, 3, 1, {true, true, true}, StatusSizeError},
      {5, 5, 1.0f, 3, 2, {true, false, false}, StatusBadArgument},
      {5, 5, 2.0f, 4, 2, {false, true, false}, StatusBadArgument},
      {5, 5, 2.0f, 3, 2, {true, false, false}, StatusNullPointer},
      {5, 5, 2.0f, 3, 2, {false, true, false}, StatusNullPointer},
      {5, 5, 2.0f, 3, 2, {false, false, true}, StatusNullPointer},
      {5, 5, 2.0f, 3, 1, {false, true, false}, StatusNullPointer},  // pointers before the mode
      {5, 5, 2.0f, 3, 1, {false, false, false}, StatusBadArgument},
      {5, 5, 2.0f, 3, 0, {false, false, false}, StatusBadArgument},
      {5, 5, 2.0f, 3, 2, {false, false, false}, StatusNoError},
  };
  // Holds three taps although one row passes k = 4. That row must be refused on the kernel size
  // alone, before a fourth tap is read.
  const std::vector<double> taps{1, 2, 1};
  for (UpForm f : kAllUpForms)
    for (const InitCase& c : cases) {
      // Large enough for the accepted row in each form: the greatest need is 32f C3 at 5 x 5, k =
      // 3, with 12 * 3 * 49 + 8 * 3 * 7 + 24 + 304 = 2,260 bytes. The fill makes any write by a
      // refused call visible.
      std::vector<uint8_t> mem(4096, 0x5A);
      // A made-up address that is only compared and never read through. Unlike null, it tells
      // "left alone" from "set to null".
      void* spec = reinterpret_cast<void*>(uintptr_t{0x1234});
      EXPECT_EQ(upInit(f, mem.data(), c.w, c.h, c.rate, taps, c.k, c.mode, &spec, c.nulls),
                c.expected)
          << where(f, c.w, c.h, c.k, c.rate) << " mode " << c.mode;
      if (c.expected != StatusNoError) {
        EXPECT_EQ(spec, reinterpret_cast<void*>(uintptr_t{0x1234}));
        EXPECT_EQ(std::count(mem.begin(), mem.end(), 0x5A), 4096);
      } else {
        // The spec starts at the caller's address itself; init does not move it to an aligned one.
        EXPECT_EQ(spec, mem.data());
      }
    }
}

// ---- sizes above what the integer holds ------------------------------------------------------
struct HugeCase {
  UpForm form;
  int64_t w, h;
  int32_t k;
  float rate;
  int64_t size;  // 0: -232
};

TEST(LayerUpSpec, SizesBeyondTheInteger) {
  // The rows sit on both sides of two limits. The f32C1L form is held to 2^63 - 1 and the others
  // to 2^31 - 1, so 8192 x 8192 at rate 10 is refused for f32C1 and reported for f32C1L. Several
  // rows would overflow 64 bits inside the products, as 36 * 2^59 does for the width 2^59, so a
  // wrapped product must not pass as a valid size.
  const HugeCase cases[] = {
      {u8C1, 20000, 20000, 3, 2.0f, 0},               // the formula alone: 4,001,120,388
      {f32C1, 8192, 8192, 3, 2.0f, 805765512},        // the formula
      {f32C1, 8192, 8192, 3, 10.0f, 0},               // the run: about 2.95e9 bytes
      {f32C1L, 8192, 8192, 3, 10.0f, 2953969839},
      {u16C3, 12000, 6000, 3, 2.0f, 0},  // 10 * 3 * 12002 * 6002 > 2^31 - 1
      {f32C1L, int64_t{1} << 39, int64_t{1} << 20, 3, 2.0f, 6917546619852292504},
      {f32C1L, int64_t{1} << 40, int64_t{1} << 20, 3, 2.0f, 0},
      {f32C1L, int64_t{1} << 59, 1, 3, 2.0f, 0},
      {f32C1L, 1, int64_t{1} << 62, 3, 2.0f, 0},
      {f32C1L, std::numeric_limits<int64_t>::max(), 1, 3, 10.0f, 0},
      {f32C1L, 3, 3, std::numeric_limits<int32_t>::max(), 2.0f, 0},
  };
  for (const HugeCase& c : cases) {
    int64_t size = 777;
    const StatusCode st = upQuery(c.form, c.w, c.h, c.rate, c.k, &size);
    if (c.size == 0) {
      EXPECT_EQ(st, StatusSizeTooLarge) << where(c.form, c.w, c.h, c.k, c.rate);
      EXPECT_EQ(size, 777);
      // Init refuses the same geometry before it writes anything.
      std::vector<uint8_t> mem(256, 0x5A);
      void* spec = nullptr;
      // Capped at 15 so that the row with the largest 32-bit kernel size doesn't allocate billions
      // of taps; the test below then leaves that row to the query alone.
      std::vector<double> taps(static_cast<size_t>(std::min(c.k, 15)), 1.0);
      if (c.k <= 15) {
        // The buffer has only 256 bytes, far below what these geometries need, so this call relies
        // on init refusing before its first write.
        EXPECT_EQ(upInit(c.form, mem.data(), c.w, c.h, c.rate, taps, c.k, 2, &spec),
                  StatusSizeTooLarge);
        EXPECT_EQ(std::count(mem.begin(), mem.end(), 0x5A), 256);
      }
    } else {
      EXPECT_EQ(st, StatusNoError) << where(c.form, c.w, c.h, c.k, c.rate);
      EXPECT_EQ(size, c.size) << where(c.form, c.w, c.h, c.k, c.rate);
    }
  }
}

// ---- the kernel copy ----------------------------------------------------------------------------
struct KernelCase {
  bool integer;  // 16-bit taps (8u, 16u) or float
  std::vector<double> given;
  float rate;
  // Left empty in rows where init must refuse the kernel, since nothing is stored then.
  std::vector<double> stored;
  StatusCode status;
  // Expected binomialRate2 of the record, meaningful for the integer forms only; the check expects
  // 0 for the float forms.
  int binomial;
};

// The float sums worked by hand for the 16-lane order (centre 0, first tap 1,
// small taps behind it that a left-to-right sum would lose):
//   33 taps, 15 taps of 2^-25 in the first block: the folds keep
//     three of their pairs, S = 2 + 3 * 2^-22;
//   11 taps, 4 taps of 2^-24 folded as one group: S = 2 + 2^-22;
//   9 taps, 3 taps of 2^-24 added one by one: S = 2.
std::vector<double> laneKernel(int32_t k, double small, int32_t smallCount) {
  std::vector<double> t(static_cast<size_t>(k), 0.0);
  const int32_t h = k / 2;
  // Needs k of at least 1. The two ends carry nearly the whole sum, so whether the small taps
  // survive depends on the order of addition.
  t[0] = t[k - 1] = 1.0;
  // smallCount must stay below k / 2 for the centre to remain 0. The callers use exactly k / 2 -
  // 1: 15 for 33 taps, 4 for 11 and 3 for 9.
  for (int32_t i = 1; i <= smallCount; ++i) t[i] = t[k - 1 - i] = small;
  (void)h;
  return t;
}
std::vector<double> scaled(const std::vector<double>& t, float S) {
  // Multiplies by a single-precision reciprocal instead of dividing. The two can differ in the
  // last bit, and the stored taps are compared for equality.
  const float r = 1.0f / S;
  std::vector<double> out;
  for (double v : t) out.push_back(static_cast<float>(v) * r);
  return out;
}

TEST(LayerUpSpec, KernelCopy) {
  // The exact sum would be 2 + 30 * 2^-25 = 2 + 3.75 * 2^-22. The expected S of 2 + 3 * 2^-22
  // therefore identifies the summing order and would not match a more accurate sum either.
  const std::vector<double> lane33 = laneKernel(33, std::ldexp(1.0, -25), 15);
  const std::vector<double> lane11 = laneKernel(11, std::ldexp(1.0, -24), 4);
  const std::vector<double> lane9 = laneKernel(9, std::ldexp(1.0, -24), 3);
  // Integer taps are scaled to a sum of 8192 and cut towards zero: -1, 5, 10, 5, -1 sums to 18, so
  // -455.1 becomes -455 and 2275.6 becomes 2275. The first half and the centre decide the result:
  // 1, 2, 3 is stored as 1, 2, 1 scaled, with a warning. The binomial flag follows the taps as
  // given and the rate, since 2, 8, 12, 8, 2 stores the same taps yet expects 0.
  const KernelCase cases[] = {
      {true, {1, 4, 6, 4, 1}, 2.0f, {512, 2048, 3072, 2048, 512}, StatusNoError, 1},
      {true, {1, 4, 6, 4, 1}, 1.5f, {512, 2048, 3072, 2048, 512}, StatusNoError, 0},
      {true, {2, 8, 12, 8, 2}, 2.0f, {512, 2048, 3072, 2048, 512}, StatusNoError, 0},
      {true, {1, 4, 6, 4, 2}, 2.0f, {512, 2048, 3072, 2048, 512}, StatusWarningKernelNotSymmetric, 0},
      {true, {1, 2, 1}, 2.0f, {2048, 4096, 2048}, StatusNoError, 0},
      {true, {1, 1, 1}, 2.0f, {2730, 2730, 2730}, StatusNoError, 0},  // sum 8190
      {true, {-1, 5, 10, 5, -1}, 2.0f, {-455, 2275, 4551, 2275, -455}, StatusNoError, 0},
      {true, {1, 2, 3}, 2.0f, {2048, 4096, 2048}, StatusWarningKernelNotSymmetric, 0},
      {true, {1, -2, 1}, 2.0f, {1, -2, 1}, StatusNoError, 0},  // sums to zero: unscaled
      {true, {0, 1, 0}, 2.0f, {0, 8192, 0}, StatusNoError, 0},
      // the 16-bit limit: the centre of -1, 5, -1 gives 2 x 13653 + 0.5 (fits), of
      // -1, 4, -1 gives 32768.5 (does not); a side tap of 2, -3, 2 gives 32768.5
      {true, {-1, 5, -1}, 2.0f, {-2730, 13653, -2730}, StatusNoError, 0},
      {true, {-2, 10, -2}, 2.0f, {-2730, 13653, -2730}, StatusNoError, 0},
      {true, {-1, 4, -1}, 2.0f, {}, StatusBadArgument, 0},
      {true, {1, -1, 1}, 2.0f, {8192, -8192, 8192}, StatusNoError, 0},
      {true, {2, -3, 2}, 2.0f, {}, StatusBadArgument, 0},
      {true, {-3, 8, -3}, 2.0f, {}, StatusBadArgument, 0},
      {true, {32767, -32768, 32767}, 2.0f, {8192, -8192, 8192}, StatusNoError, 0},
      {false, {0.25, 0.5, 0.25}, 2.0f, {0.25, 0.5, 0.25}, StatusNoError, 0},
      {false, {1, 4, 6, 4, 1}, 2.0f, {0.0625, 0.25, 0.375, 0.25, 0.0625}, StatusNoError, 0},
      {false, {1, 2, 3}, 2.0f, {0.25, 0.5, 0.25}, StatusWarningKernelNotSymmetric, 0},
      {false, {1, -2, 1}, 2.0f, {1, -2, 1}, StatusNoError, 0},
      // differences up to the smallest normal float are no asymmetry
      {false, {2e-38, 0.5, 2.5e-38}, 2.0f, {double(2e-38f) * 2, 1, double(2e-38f) * 2},
       StatusNoError, 0},
      {false, {1e-37, 0.5, 3e-37}, 2.0f, {double(1e-37f) * 2, 1, double(1e-37f) * 2},
       StatusWarningKernelNotSymmetric, 0},
      {false, lane33, 2.0f, scaled(lane33, 2.0f + 3 * 0x1p-22f), StatusNoError, 0},
      {false, lane11, 2.0f, scaled(lane11, 2.0f + 0x1p-22f), StatusNoError, 0},
      {false, lane9, 2.0f, scaled(lane9, 2.0f), StatusNoError, 0},
  };
  for (const KernelCase& c : cases) {
    const UpForm forms16[] = {u8C1, u8C3, u16C1, u16C3};
    const UpForm forms32[] = {f32C1, f32C3, f32C1L};
    const int32_t k = static_cast<int32_t>(c.given.size());
    // A failed ASSERT returns from this lambda only, so the remaining forms and kernels are still
    // checked.
    auto check = [&](UpForm f) {
      const std::string name = std::string(info(f).name) + " taps[0]=" +
                               std::to_string(c.given[0]) + " k=" + std::to_string(k);
      int64_t size = 0;
      ASSERT_EQ(upQuery(f, 6, 5, c.rate, k, &size), StatusNoError);
      // The spare 64 bytes leave room for the offset of 3 below, which places the spec at an
      // address the caller has not aligned.
      std::vector<uint8_t> mem(static_cast<size_t>(size) + 64, 0x5A);
      void* spec = nullptr;
      const StatusCode st = upInit(f, mem.data() + 3, 6, 5, c.rate, c.given, k, 2, &spec);
      ASSERT_EQ(st, c.status) << name;
      // Only negative statuses are refusals. The asymmetry warning passes on to the comparison,
      // because the taps are stored in that case too.
      if (st < 0) {
        EXPECT_EQ(std::count(mem.begin(), mem.end(), 0x5A), static_cast<long>(mem.size()))
            << name;
        return;
      }
      const std::vector<double> t = storedTaps(f, spec);
      ASSERT_EQ(t.size(), c.stored.size()) << name;
      for (size_t i = 0; i < t.size(); ++i) {
        // Integer taps must match as they are. Float taps are narrowed on both sides first,
        // because the table holds doubles such as 0.0625 next to values already rounded to float.
        if (integerTaps(f)) EXPECT_EQ(t[i], c.stored[i]) << name << " tap " << i;
        else EXPECT_EQ(static_cast<float>(t[i]), static_cast<float>(c.stored[i])) << name << " tap " << i;
      }
      EXPECT_EQ(readRecord(f, spec).binomialRate2, integerTaps(f) ? c.binomial : 0) << name;
    };
    if (c.integer)
      for (UpForm f : forms16) check(f);
    else
      for (UpForm f : forms32) check(f);
  }
}

// ---- the record -----------------------------------------------------------------------------------
TEST(LayerUpSpec, RecordAndAlignment) {
  for (UpForm f : kAllUpForms)
    for (int32_t k : {3, 5, 9, 17}) {
      std::vector<double> taps(static_cast<size_t>(k), 1.0);
      // Shifts the spec through 32 successive placements, so the padding before the taps and
      // before the work area takes different lengths.
      for (int64_t slack = 0; slack < 32; ++slack) {
        GuardedSpec g = makeSpec(f, 7, 4, 1.5f, taps, slack);
        ASSERT_EQ(g.status, StatusNoError) << info(f).name << " k=" << k;
        ASSERT_EQ(g.spec, g.bytes());
        const UpRecord r = readRecord(f, g.spec);
        const uintptr_t base = reinterpret_cast<uintptr_t>(g.bytes());
        // Rounds up to a multiple of 32: an end 70 bytes past such a multiple goes to 96 (101 / 32
        // = 3), while 64 stays at 64. Rounding the absolute address, not the offset, is what
        // aligns the taps for an unaligned base.
        const uintptr_t tapsAt = (base + recordBytes(f) + 31) / 32 * 32;
        EXPECT_EQ(r.pTaps, tapsAt);
        EXPECT_EQ(r.pWorkArea, (tapsAt + uintptr_t(k) * info(f).tapBytes + 31) / 32 * 32);
        // The work area may begin right at the end of the reported bytes but not beyond it, even
        // where the padding is longest.
        EXPECT_LE(r.pWorkArea, base + static_cast<uintptr_t>(g.size));
        EXPECT_EQ(r.kernelSize, k);
        EXPECT_EQ(r.dataType, info(f).dataType);
        EXPECT_EQ(r.srcWidth, 7);
        EXPECT_EQ(r.srcHeight, 4);
        EXPECT_EQ(r.mode, 2);
        EXPECT_EQ(r.rate, 1.5f);
        EXPECT_EQ(r.binomialRate2, 0);
        EXPECT_EQ(r.channels, info(f).channels);
        // Init writes the record and the taps, nothing else.
        const uint8_t* m = g.bytes();
        // The padding between record and taps must keep the fill that the guarded buffer was
        // given.
        for (uintptr_t a = base + recordBytes(f); a < tapsAt; ++a)
          ASSERT_EQ(m[a - base], 0xA5) << info(f).name << " slack " << slack;
        // Covers the padding after the taps and the whole work area up to the reported size, so
        // init may not clear or prepare the work area.
        for (uintptr_t a = tapsAt + uintptr_t(k) * info(f).tapBytes; a < base + g.size; ++a)
          ASSERT_EQ(m[a - base], 0xA5) << info(f).name << " slack " << slack;
        EXPECT_TRUE(g.slackIntact());
      }
    }
}

// A spec of exactly the reported size serves the largest and the smallest
// destination of its source's up range at every address modulo 32, and the
// results do not depend on that address.
TEST(LayerUpSpec, ReportedBytesServeTheLargestRun) {
  struct Case {
    UpForm form;
    int64_t w, h;
    // Its length is the kernel size; no separate k is kept.
    std::vector<double> taps;
    float rate;
  };
  const Case cases[] = {
      {u8C1, 9, 6, kBinomial, 3.0f},       {u8C1, 9, 6, kBinomial, 2.0f},
      {u8C1, 1, 5, kBinomial, 2.0f},       {u8C3, 4, 7, {1, 2, 1}, 10.0f},
      {u16C1, 11, 3, {1, 3, 5, 3, 1}, 7.3f}, {u16C3, 2, 2, kBinomial, 1.5f},
      {f32C1, 13, 5, kBinomial, 2.0f},      {f32C1, 5, 13, {1, 1, 1}, 10.0f},
      {f32C3, 3, 8, {1, 2, 3, 2, 1}, 2.5f}, {f32C1L, 10, 4, kBinomial, 2.0f},
      {f32C1L, 4, 10, {1, 2, 1}, 9.9f},
  };
  for (const Case& c : cases) {
    int32_t loW = 0, hiW = 0, loH = 0, hiH = 0;
    {
      ImageSize lo{}, hi{};
      // The library's own bounds are used, so the destinations below are the extremes that it
      // accepts for this source and rate.
      ASSERT_EQ(oxviGetPyramidUpROI({int32_t(c.w), int32_t(c.h)}, &lo, &hi, c.rate), 0);
      loW = lo.width, hiW = hi.width, loH = lo.height, hiH = hi.height;
    }
    const int64_t C = info(c.form).channels, e = info(c.form).elementBytes;
    std::vector<uint8_t> src(size_t(c.w * c.h * C * e));
    // 37 is odd, so the pattern runs through all 256 byte values before it repeats: 11, 48, 85 and
    // so on.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
    // Setting the top byte of each little-endian float to 0x3F keeps the values between 0.5 and 2,
    // so no NaN or infinity can upset the comparison of results.
    if (!integerTaps(c.form))  // finite floats
      for (size_t i = 0; i < src.size(); i += 4) src[i + 3] = 0x3F;
    for (auto [dw, dh] : {std::pair{hiW, hiH}, std::pair{loW, loH}}) {
      // Started afresh for each destination size, since outputs are comparable only between
      // placements of the same run.
      std::vector<uint8_t> reference;
      for (int64_t slack : {0, 1, 5, 13, 31}) {
        GuardedSpec g = makeSpec(c.form, c.w, c.h, c.rate, c.taps, slack);
        ASSERT_EQ(g.status, StatusNoError);
        // Sized to the pixels alone, and the step passed below has no row padding, so the run has
        // no spare destination bytes.
        oxvtest::GuardedBuffer dst(size_t(dw * dh * C * e));
        ASSERT_EQ(upRun(c.form, src.data(), c.w * C * e, c.w, c.h, dst.data(), dw * C * e, dw, dh,
                        g.spec),
                  StatusNoError)
            << info(c.form).name << " " << dw << "x" << dh;
        // Checked after the run as well, because the run, unlike init, uses the work area up to
        // its end.
        EXPECT_TRUE(g.slackIntact());
        std::vector<uint8_t> out(dst.data(), dst.data() + dst.size());
        // The first placement supplies the reference and the later ones must reproduce it byte for
        // byte. A result that changed with the padding would point to a dependence on the spec's
        // address.
        if (reference.empty()) reference = out;
        EXPECT_EQ(out, reference) << info(c.form).name << " slack " << slack;
      }
    }
  }
}

}  // namespace
