// Layer-down specs: reported sizes, the kernel copy and its tap tables,
// halving modes, check orders, and every member laid into exactly the
// reported bytes (behind a guard page and at every alignment) with its
// regions aligned, disjoint and filled as the smoothing kernels read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "guarded.h"
#include "layer_down_test_util.h"
#include "oxvcv.h"

namespace {

using namespace pyrtest;

// A rate that is never valid. The check-order tables pair it with other bad arguments, so the
// returned status shows which check runs first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The taps sum to 16, a power of two, so the float copies in the tables (1 / 16 = 0.0625, 6 / 16 =
// 0.375) are exact and can be compared with ==.
const std::vector<double> kBinomial{1, 4, 6, 4, 1};

// Fills from both ends toward the centre with rising weights: k = 5 gives 1, 2, 3, 2, 1. For odd k
// the sum is (k / 2 + 1)^2, here 9, so it is never zero and the kernel is always normalised. An
// even k stays in bounds too, which the refusal cases with k = 6 rely on.
std::vector<double> symmetricKernel(int32_t k) {
  std::vector<double> t(static_cast<size_t>(k));
  for (int32_t i = 0; i <= k / 2; ++i) t[i] = t[k - 1 - i] = i + 1;
  return t;
}

// ---- sizes ---------------------------------------------------------------------------
struct SizeCase {
  Form form;
  int32_t w, h, k;
  int64_t spec;  // worked from the size tables
  int64_t work;  // -1: left as it was (small case)
};

// The expected numbers are literals, not a formula repeated in the test, so a changed layout has
// to be worked out again by hand. The work size is 8 bytes times the longer side, 16 in the _L
// form: 37 x 23 gives 8 * 37 = 296 and 16 * 37 = 592.
TEST(LayerDownSpec, ReportedSizes) {
  const SizeCase cases[] = {
      // normal case, 64 x 64, k = 5, rate 2: n = 6, work 8 * 64
      {k8uC1, 64, 64, 5, 11326, 512},  {k8uC3, 64, 64, 5, 30902, 512},
      {k16uC1, 64, 64, 5, 19578, 512}, {k16uC3, 64, 64, 5, 55658, 512},
      {k32fC1, 64, 64, 5, 19836, 512}, {k32fC3, 64, 64, 5, 56156, 512},
      {k32fC1L, 64, 64, 5, 19900, 1024},
      // 37 x 23, k = 7 (Wm = 37, Hm = 23): n = 6
      {k8uC1, 37, 23, 7, 5236, 296},   {k8uC3, 37, 23, 7, 11104, 296},
      {k16uC1, 37, 23, 7, 7202, 296},  {k16uC3, 37, 23, 7, 16634, 296},
      {k32fC1, 37, 23, 7, 7644, 296},  {k32fC3, 37, 23, 7, 17580, 296},
      {k32fC1L, 37, 23, 7, 7708, 592},
      // 6 x 100, k = 5: Wm = 2k = 10; n = 7
      {k8uC1, 6, 100, 5, 5446, 800},   {k16uC3, 6, 100, 5, 15746, 800},
      {k32fC1L, 6, 100, 5, 7436, 1600},
      // 1000 x 9, k = 3: n = 10
      {k8uC3, 1000, 9, 3, 103172, 8000}, {k32fC3, 1000, 9, 3, 157420, 8000},
      // small case: k not below both sides
      {k8uC1, 4, 4, 5, 1372, -1},      {k8uC3, 4, 4, 5, 2120, -1},
      {k16uC1, 4, 4, 5, 1442, -1},     {k16uC3, 4, 4, 5, 2330, -1},
      {k32fC1, 4, 4, 5, 1352, -1},     {k32fC3, 4, 4, 5, 2488, -1},
      {k32fC1L, 4, 4, 5, 1360, -1},
      {k8uC1, 5, 40, 5, 3372, -1},     {k16uC3, 5, 40, 5, 5642, -1},
      {k32fC1, 5, 40, 5, 3592, -1},    {k32fC1L, 5, 40, 5, 3600, -1},
      {k8uC3, 40, 3, 3, 6398, -1},     {k16uC1, 40, 3, 3, 2214, -1},
      {k32fC3, 40, 3, 3, 6620, -1},
      {k8uC1, 1, 1, 3, 822, -1},       {k16uC3, 1, 1, 3, 1006, -1},
      {k32fC3, 1, 1, 3, 996, -1},      {k32fC1L, 1, 1, 3, 780, -1},
      {k8uC3, 9, 9, 9, 6128, -1},      {k16uC1, 9, 9, 9, 3846, -1},
      {k32fC1, 9, 9, 9, 3884, -1},
  };
  for (const SizeCase& c : cases) {
    // Both outputs start at -1. A small-case row expects work to be -1 still, which shows that the
    // query left that output alone.
    int64_t spec = -1, work = -1;
    ASSERT_EQ(querySizes(c.form, c.w, c.h, 2.0f, c.k, &spec, &work), StatusNoError);
    EXPECT_EQ(spec, c.spec) << info(c.form).name << " " << c.w << "x" << c.h << " k=" << c.k;
    EXPECT_EQ(work, c.work) << info(c.form).name << " " << c.w << "x" << c.h << " k=" << c.k;
  }
}

// n enters as 8 bytes per level (16 in the _L form): the same source at a
// rate with more levels reports more.
TEST(LayerDownSpec, LevelCountInTheSize) {
  // Comparing two rates for one source cancels the parts of the size that do not depend on the
  // level count. At rate 2 the 64 x 64 source takes 6 steps (32, 16, 8, 4, 2, 1), hence the n - 6
  // in the expected difference.
  for (Form f : kAllForms) {
    int64_t s2 = 0, s11 = 0, w = 0;
    ASSERT_EQ(querySizes(f, 64, 64, 2.0f, 5, &s2, &w), StatusNoError);
    ASSERT_EQ(querySizes(f, 64, 64, 1.1f, 5, &s11, &w), StatusNoError);
    // 64 at rate 1.1: one per step below 11 and larger steps above.
    ImageSize s{64, 64};
    int64_t n = 0;
    // Testing the width alone is enough because the source is square and both sides shrink alike.
    while (s.width > 1) {
      ASSERT_EQ(oxviGetPyramidDownROI(s, &s, 1.1f), StatusNoError);
      ++n;
    }
    EXPECT_EQ(s11 - s2, (n - 6) * (info(f).sizesL ? 16 : 8)) << info(f).name;
  }
}

// ---- kernel copy ----------------------------------------------------------------------
struct KernelCase {
  Form form;
  std::vector<double> taps;
  float rate;
  // Held as double for both families of forms: 16-bit integers and floats convert to double
  // exactly, so the comparison below needs no tolerance.
  std::vector<double> copy;
  // In the table this is 0 for a rate outside the band around 2 and 1 inside it. It is 11 for an
  // integer form inside the band with exactly five taps beginning 1, 4, 6 as passed in. The scaled
  // kernel 2, 8, 12, 8, 2 yields the same copy but stays at 1, so the test is made on the raw
  // taps.
  int32_t halvingMode;
  StatusCode status;
};

// The fixed-point copy mirrors the first half of the taps, multiplies each by 2^14, divides by the
// sum of the mirrored taps and shifts right by 2 for 16u or by 1 for 8u. For -1, 7, -1 the sum is
// 5: 7 * 16384 / 5 = 22937, then 5734 or 11468. For 1, 2, 3 the sum is that of 1, 2, 1, so the
// first tap becomes 16384 / 4 >> 2 = 1024.
TEST(LayerDownSpec, KernelCopyAndHalvingMode) {
  const KernelCase cases[] = {
      {k16uC1, kBinomial, 2.0f, {256, 1024, 1536, 1024, 256}, 11, StatusNoError},
      {k16uC3, kBinomial, 2.0f, {256, 1024, 1536, 1024, 256}, 11, StatusNoError},
      {k8uC1, kBinomial, 2.0f, {512, 2048, 3072, 2048, 512}, 11, StatusNoError},
      {k8uC3, kBinomial, 2.0f, {512, 2048, 3072, 2048, 512}, 11, StatusNoError},
      {k32fC1, kBinomial, 2.0f, {0.0625, 0.25, 0.375, 0.25, 0.0625}, 1, StatusNoError},
      {k32fC3, kBinomial, 2.0f, {0.0625, 0.25, 0.375, 0.25, 0.0625}, 1, StatusNoError},
      {k32fC1L, kBinomial, 2.0f, {0.0625, 0.25, 0.375, 0.25, 0.0625}, 1, StatusNoError},
      {k16uC1, kBinomial, 2.5f, {256, 1024, 1536, 1024, 256}, 0, StatusNoError},
      {k16uC1, {2, 8, 12, 8, 2}, 2.0f, {256, 1024, 1536, 1024, 256}, 1, StatusNoError},
      // the last two taps enter only the symmetry test
      {k16uC1, {1, 4, 6, 9, 9}, 2.0f, {256, 1024, 1536, 1024, 256}, 11,
       StatusWarningKernelNotSymmetric},
      {k16uC1, {1, 2, 3}, 2.0f, {1024, 2048, 1024}, 1, StatusWarningKernelNotSymmetric},
      {k8uC1, {1, 2, 3}, 2.0f, {2048, 4096, 2048}, 1, StatusWarningKernelNotSymmetric},
      {k32fC1, {1, 2, 3}, 2.0f, {0.25, 0.5, 0.25}, 1, StatusWarningKernelNotSymmetric},
      {k16uC1, {1, 1, 1}, 2.0f, {1365, 1365, 1365}, 1, StatusNoError},  // sum 4095
      {k8uC1, {1, 1, 1}, 2.0f, {2730, 2730, 2730}, 1, StatusNoError},
      {k16uC1, {-1, 3, -1}, 2.0f, {-4096, 12288, -4096}, 1, StatusNoError},
      {k8uC1, {-1, 3, -1}, 2.0f, {-8192, 24576, -8192}, 1, StatusNoError},
      // sum 0: the taps as given
      {k16uC1, {1, -2, 1}, 2.0f, {1, -2, 1}, 1, StatusNoError},
      {k8uC3, {1, -2, 1}, 3.0f, {1, -2, 1}, 0, StatusNoError},
      {k32fC1, {1, -2, 1}, 2.0f, {1, -2, 1}, 1, StatusNoError},
      // truncating division, then a shift toward minus infinity: -16384 / 5 = -3276
      // (not -3277), -16384 / 3 = -5461 >> 2 = -1366 (not -1365)
      {k16uC1, {-1, 7, -1}, 2.0f, {-819, 5734, -819}, 1, StatusNoError},
      {k8uC1, {-1, 7, -1}, 2.0f, {-1638, 11468, -1638}, 1, StatusNoError},
      {k16uC3, {-1, 5, -1}, 2.0f, {-1366, 6826, -1366}, 1, StatusNoError},
      {k8uC3, {-1, 5, -1}, 2.0f, {-2731, 13653, -2731}, 1, StatusNoError},
      // near the 16-bit limit: 32763 * 2^14 / 8191 = 65533, -12286 * 2^14 / 8191 = -24574
      {k8uC1, {-12286, 32763, -12286}, 2.0f, {-12287, 32766, -12287}, 1, StatusNoError},
      {k16uC1, {-12286, 32763, -12286}, 2.0f, {-6144, 16383, -6144}, 1, StatusNoError},
      // the most negative 16-bit tap still fits (sum 4)
      {k16uC1, {-32, 30, 8, 30, -32}, 2.0f, {-32768, 30720, 8192, 30720, -32768}, 1,
       StatusNoError},
      // rate band: strict comparisons with 1.99998 and 2.00002 in double
      {k16uC1, kBinomial, 1.99998f, {256, 1024, 1536, 1024, 256}, 0, StatusNoError},
      {k16uC1, kBinomial, 1.99999f, {256, 1024, 1536, 1024, 256}, 11, StatusNoError},
      {k16uC1, kBinomial, 2.00001f, {256, 1024, 1536, 1024, 256}, 11, StatusNoError},
      {k16uC1, kBinomial, 2.00002f, {256, 1024, 1536, 1024, 256}, 0, StatusNoError},
      {k32fC3, kBinomial, 2.00001f, {0.0625, 0.25, 0.375, 0.25, 0.0625}, 1, StatusNoError},
      // seven taps beginning 1, 4, 6: halving mode 1; the copy from 1, 4, 6 and centre 4
      {k8uC1, {1, 4, 6, 4, 1, 0, 0}, 2.0f, {315, 1260, 1890, 1260, 1890, 1260, 315}, 1,
       StatusWarningKernelNotSymmetric},
  };
  for (const KernelCase& c : cases) {
    const int32_t k = static_cast<int32_t>(c.taps.size());
    // Both sides exceed k, which selects the normal case, and they differ from each other: k = 5
    // gives 13 x 11.
    const int64_t W = 2 * k + 3, H = 2 * k + 1;  // normal case
    int64_t specSize = 0, workSize = 0;
    ASSERT_EQ(querySizes(c.form, W, H, c.rate, k, &specSize, &workSize), StatusNoError);
    std::vector<uint8_t> mem(static_cast<size_t>(specSize)), work(static_cast<size_t>(workSize));
    void* spec = nullptr;
    const std::string what = std::string(info(c.form).name) + " kernel of " + std::to_string(k) +
                             " at " + std::to_string(c.rate);
    ASSERT_EQ(initSpec(c.form, &spec, W, H, c.rate, c.taps, k, 2, mem.data(), work.data()),
              c.status)
        << what;
    // The fields hold absolute addresses into mem, so the buffer has to stay alive and in place
    // while the copy and the context are read through them. A warning status still leaves a
    // complete spec, so these reads also run for the asymmetric kernels.
    const SpecFields s = readSpec(c.form, mem.data());
    const std::vector<double> copy = kernelCopy(c.form, s);
    EXPECT_EQ(copy, c.copy) << what;
    // Checked for the normal case alone, since a small-case spec leaves its context unfilled.
    EXPECT_EQ(readContext(c.form, s.context).halvingMode, c.halvingMode) << what;

    // The small case builds the same copy.
    ASSERT_EQ(querySizes(c.form, k, k, c.rate, k, &specSize, &workSize), StatusNoError);
    // A k x k region is small because k must be strictly below both sides for the normal case. The
    // work pointer can therefore be null in the call that follows.
    std::vector<uint8_t> small(static_cast<size_t>(specSize));
    ASSERT_EQ(initSpec(c.form, &spec, k, k, c.rate, c.taps, k, 2, small.data(), nullptr), c.status)
        << what;
    EXPECT_EQ(kernelCopy(c.form, readSpec(c.form, small.data())), c.copy) << what << " (small)";
  }
}

// Float kernels: the symmetry tolerance is the smallest normal float, and
// the sum is applied as one rounded reciprocal.
TEST(LayerDownSpec, FloatKernelCopy) {
  const float tiny = 1e-39f;  // subnormal: below the tolerance
  // Multiplying by a rounded reciprocal rounds twice and may differ in the last bit from dividing
  // by the sum. The expected values are therefore formed the same way, as tap * (1 / sum), and
  // compared exactly.
  const float r3 = 1.0f / 3e-30f;
  const struct {
    std::vector<float> taps;
    std::vector<float> copy;
    StatusCode status;
  } cases[] = {
      {{tiny, 1.0f, 0.0f}, {tiny, 1.0f, tiny}, StatusNoError},
      {{2e-38f, 1.0f, 0.0f}, {2e-38f, 1.0f, 2e-38f}, StatusWarningKernelNotSymmetric},
      {{1e-30f, 1e-30f, 1e-30f}, {1e-30f * r3, 1e-30f * r3, 1e-30f * r3}, StatusNoError},
      {{0.1f, 0.2f, 0.1f}, {0.1f * (1.0f / 0.4f), 0.2f * (1.0f / 0.4f), 0.1f * (1.0f / 0.4f)},
       StatusNoError},
      // |sum| not above the tolerance: copied as given
      {{tiny, -2 * tiny, tiny}, {tiny, -2 * tiny, tiny}, StatusNoError},
      {{1e-38f, -1e-38f, 1e-38f}, {1e-38f, -1e-38f, 1e-38f}, StatusNoError},
  };
  for (Form f : {k32fC1, k32fC3, k32fC1L}) {
    for (const auto& c : cases) {
      int64_t specSize = 0, workSize = 0;
      ASSERT_EQ(querySizes(f, 9, 9, 2.0f, 3, &specSize, &workSize), StatusNoError);
      std::vector<uint8_t> mem(static_cast<size_t>(specSize)), work(static_cast<size_t>(workSize));
      // The helper takes doubles. Widening a float is exact, subnormals included, so the taps keep
      // their values on this step.
      std::vector<double> taps(c.taps.begin(), c.taps.end());
      void* spec = nullptr;
      ASSERT_EQ(initSpec(f, &spec, 9, 9, 2.0f, taps, 3, 2, mem.data(), work.data()), c.status)
          << c.taps[0];
      const SpecFields s = readSpec(f, mem.data());
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loadAt<float>(reinterpret_cast<void*>(s.kernelCopy), 4 * i), c.copy[i])
            << info(f).name << " tap " << i << " of " << c.taps[0];
    }
  }
}

// Normalised taps beyond 16 bits are refused before anything is written.
TEST(LayerDownSpec, FixedPointTapsBeyondSixteenBits) {
  // The copy has to fit int16_t after the shift. The case -3, 8, -3 sits right at the edge: 8 *
  // 16384 / 2 >> 1 = 32768, one more than the largest 16-bit value. The kernel -32, 30, 8, 30, -32
  // is refused here for 8u, though 16u accepts it because its extra shift halves -65536 to -32768.
  const struct {
    Form form;
    std::vector<double> taps;
  } cases[] = {
      {k16uC1, {-100, 201, -100}},  // sum 1: 201 * 2^12 = 823296
      {k16uC3, {-100, 201, -100}},
      {k8uC1, {-3, 8, -3}},  // sum 2: 8 * 2^13 = 65536 >> 1 = 32768
      {k8uC3, {-100, 201, -100}},
      {k8uC1, {-5, 9, -5}},                 // sum -1: both taps beyond, of either sign
      {k8uC1, {-32, 30, 8, 30, -32}},       // sum 4: -32 * 2^14 / 4 >> 1 = -65536
  };
  for (const auto& c : cases) {
    const int32_t k = static_cast<int32_t>(c.taps.size());
    // Both layouts must refuse the kernel, so the range check cannot sit in the normal path alone.
    for (bool normal : {true, false}) {
      const int64_t W = normal ? 2 * k + 1 : k, H = normal ? 2 * k + 2 : k;
      int64_t specSize = 0, workSize = 0;
      ASSERT_EQ(querySizes(c.form, W, H, 2.0f, k, &specSize, &workSize), StatusNoError);
      // Memory is filled with a known byte and the out pointer set to an address that is never
      // dereferenced. After a refusal both must be unchanged, so the taps have to be judged before
      // the first write. The fixed 512 bytes of work exceed what the largest case here needs: k =
      // 5 gives a height of 12, so 8 * 12 = 96.
      std::vector<uint8_t> mem(static_cast<size_t>(specSize), 0x3C), work(64 * 8, 0x3C);
      void* spec = reinterpret_cast<void*>(uintptr_t{0x99});
      const StatusCode st =
          initSpec(c.form, &spec, W, H, 2.0f, c.taps, k, 2, mem.data(), work.data());
      EXPECT_EQ(st, StatusBadArgument) << info(c.form).name << " normal " << normal;
      EXPECT_EQ(spec, reinterpret_cast<void*>(uintptr_t{0x99}));
      for (uint8_t v : mem) ASSERT_EQ(v, 0x3C);
      for (uint8_t v : work) ASSERT_EQ(v, 0x3C);
    }
  }
}

// ---- check orders ------------------------------------------------------------------------
TEST(LayerDownSpec, SizeQueryCheckOrder) {
  const struct {
    bool nullSpec, nullWork;
    int64_t w, h;
    float rate;
    int32_t k;
    StatusCode status;
  } cases[] = {
      {true, false, 0, 0, kNaN, 2, StatusNullPointer},
      {false, true, 0, 0, kNaN, 2, StatusNullPointer},
      {false, true, 3, 3, 2.0f, 5, StatusNullPointer},  // small case too
      {false, false, 5, 0, kNaN, 2, StatusSizeError},
      {false, false, 0, 5, kNaN, 2, StatusSizeError},
      {false, false, 5, 5, kNaN, 2, StatusBadArgument},
      {false, false, 5, 5, 1.0f, 3, StatusBadArgument},
      {false, false, 5, 5, 2.0f, 1, StatusBadArgument},
      {false, false, 5, 5, 2.0f, -3, StatusBadArgument},
      {false, false, 5, 5, 2.0f, 4, StatusBadArgument},
      {false, false, 5, 5, 10.0f, 3, StatusNoError},
  };
  for (Form f : kAllForms) {
    for (const auto& c : cases) {
      int64_t spec = -7, work = -7;
      EXPECT_EQ(querySizes(f, c.w, c.h, c.rate, c.k, &spec, &work, c.nullSpec, c.nullWork),
                c.status)
          << info(f).name;
      // A refused query must leave both outputs at their starting value, so a caller never sees
      // one size updated without the other.
      if (c.status != StatusNoError) EXPECT_TRUE(spec == -7 && work == -7) << info(f).name;
    }
  }
  // The _L query takes its source size by pointer, which adds one more argument that can be null.
  // It is called directly here because the helper takes width and height as numbers.
  int64_t spec = 0, work = 0;
  EXPECT_EQ(oxviPyramidLayerDownGetSize_32f_C1R_L(nullptr, 2.0f, 3, &spec, &work),
            StatusNullPointer);
}

// The expected order is mode, pointers, sizes, then rate and kernel size. Rows with several faults
// pin the precedence, and the two successful rows at the end show that the surrounding arguments
// are valid by themselves. Mode 2 is the value used for every accepted call in these tests.
TEST(LayerDownSpec, InitCheckOrder) {
  struct Case {
    int32_t mode;
    InitArgs args;
    bool nullMem, nullWork;
    int64_t w, h;
    float rate;
    int32_t k;
    StatusCode status;
  };
  const Case cases[] = {
      // the mode comes first, even with every pointer null
      {3, {true, true, true}, true, true, 0, 0, kNaN, 2, StatusBadArgument},
      {0, {}, false, false, 9, 9, 2.0f, 3, StatusBadArgument},
      {2, {true, false, false}, false, false, 0, 0, kNaN, 2, StatusNullPointer},
      {2, {false, true, false}, false, false, 0, 0, kNaN, 2, StatusNullPointer},
      {2, {}, true, false, 0, 0, kNaN, 2, StatusNullPointer},
      // a null work buffer only matters in the normal case ...
      {2, {}, false, true, 9, 9, kNaN, 3, StatusNullPointer},
      {2, {}, false, true, 9, 9, 2.0f, 3, StatusNullPointer},
      // ... and is judged before the sizes
      {2, {}, false, true, 0, 9, 2.0f, 3, StatusSizeError},
      {2, {}, false, false, 9, 0, kNaN, 2, StatusSizeError},
      {2, {}, false, false, 0, 9, kNaN, 2, StatusSizeError},
      {2, {}, false, false, 9, 9, kNaN, 2, StatusBadArgument},
      {2, {}, false, false, 9, 9, 1.0f, 3, StatusBadArgument},
      {2, {}, false, false, 9, 9, 2.0f, 1, StatusBadArgument},
      {2, {}, false, false, 9, 9, 2.0f, 6, StatusBadArgument},
      {2, {}, false, true, 3, 9, 2.0f, 3, StatusNoError},  // small: no work buffer needed
      {2, {}, false, false, 9, 9, 2.0f, 3, StatusNoError},
  };
  for (Form f : kAllForms) {
    for (const Case& c : cases) {
      std::vector<uint8_t> mem(4096, 0x3C), work(4096, 0x3C);
      // The tap array gets at least three entries even where the kernel size passed in is 1 or 2.
      // The status then depends on c.k, not on the length of the array behind it.
      const int32_t k = c.k > 0 ? c.k : 3;
      void* spec = reinterpret_cast<void*>(uintptr_t{0x99});
      const StatusCode st =
          initSpec(f, &spec, c.w, c.h, c.rate, symmetricKernel(std::max(k, 3)), c.k, c.mode,
                   c.nullMem ? nullptr : mem.data(), c.nullWork ? nullptr : work.data(), c.args);
      EXPECT_EQ(st, c.status) << info(f).name << " mode " << c.mode << " " << c.w << "x" << c.h;
      if (c.status != StatusNoError) {
        EXPECT_EQ(spec, reinterpret_cast<void*>(uintptr_t{0x99}));
        for (uint8_t v : mem) ASSERT_EQ(v, 0x3C);
        for (uint8_t v : work) ASSERT_EQ(v, 0x3C);
      } else {
        // On success the spec pointer is the start of the caller's memory. Init does not move it
        // to an aligned address, so the padding has to lie inside the spec.
        EXPECT_EQ(spec, mem.data());
      }
    }
  }
  // The _L form refuses a null size record, after the mode.
  std::vector<uint8_t> mem(4096), work(4096);
  void* spec = nullptr;
  InitArgs noSize;
  noSize.nullSizeRecord = true;
  EXPECT_EQ(initSpec(k32fC1L, &spec, 9, 9, 2.0f, kBinomial, 5, 2, mem.data(), work.data(), noSize),
            StatusNullPointer);
  EXPECT_EQ(initSpec(k32fC1L, &spec, 9, 9, 2.0f, kBinomial, 5, 7, mem.data(), work.data(), noSize),
            StatusBadArgument);
}

// Sizes beyond the result's width: -232 from the query and from Init,
// nothing written.
TEST(LayerDownSpec, SizesBeyondTheResultWidth) {
  const struct {
    Form form;
    int64_t w, h;
    int32_t k;
    StatusCode status;
  } cases[] = {
      {k8uC1, 50000, 50000, 3, StatusSizeTooLarge},   // work area 2 * 50000^2
      {k16uC1, 30000, 20000, 5, StatusSizeTooLarge},
      {k8uC1, 1 << 28, 4, 3, StatusSizeTooLarge},     // 8 * max(W, H) = 2^31
      {k32fC3, 20000, 10000, 3, StatusSizeTooLarge},
      {k32fC3, 10000, 10000, 3, StatusNoError},       // 1.2e9 bytes
      {k8uC1, 2, 1 << 28, 3, StatusSizeTooLarge},     // small case, bordered copy
      {k32fC1, INT32_MAX, INT32_MAX, 3, StatusSizeTooLarge},
      {k8uC1, 20000, 20000, 3, StatusNoError},         // about 800 MB
      {k32fC1L, int64_t{1} << 62, 8, 3, StatusSizeTooLarge},
      {k32fC1L, 8, INT64_MAX, 3, StatusSizeTooLarge},
      {k32fC1L, INT64_MAX, 2, 3, StatusSizeTooLarge},  // small case
      {k32fC1L, int64_t{1} << 40, int64_t{1} << 21, 3, StatusSizeTooLarge},
      {k32fC1L, int64_t{1} << 30, int64_t{1} << 20, 3, StatusNoError},
  };
  for (const auto& c : cases) {
    int64_t spec = -7, work = -7;
    EXPECT_EQ(querySizes(c.form, c.w, c.h, 2.0f, c.k, &spec, &work), c.status)
        << info(c.form).name << " " << c.w << "x" << c.h;
    if (c.status != StatusNoError) {
      EXPECT_TRUE(spec == -7 && work == -7);
      // The buffers are tiny compared with the sizes asked for, so Init has to recognise the
      // overflow before it touches them. Accepted sizes are only queried, since laying them would
      // need up to gigabytes or more.
      std::vector<uint8_t> mem(256, 0x3C), buf(256, 0x3C);
      void* out = nullptr;
      EXPECT_EQ(initSpec(c.form, &out, c.w, c.h, 2.0f, symmetricKernel(c.k), c.k, 2, mem.data(),
                         buf.data()),
                c.status);
      EXPECT_EQ(out, nullptr);
      for (uint8_t v : mem) ASSERT_EQ(v, 0x3C);
      for (uint8_t v : buf) ASSERT_EQ(v, 0x3C);
    } else {
      // A sum that wrapped would often come out negative, so a positive result is asked for even
      // where the exact number is not listed.
      EXPECT_GT(spec, 0);
    }
  }
}

// ---- the laid spec ---------------------------------------------------------------------------
struct Interval {
  // Half-open, [begin, end): two regions may touch, with the end of one equal to the begin of the
  // next, without counting as an overlap.
  uintptr_t begin, end;
  std::string name;
};

// Verifies one laid spec: record fields, kernel copy, regions aligned, inside
// [base, base + size) and disjoint, context tables and tap tables.
void verifyLaidSpec(Form f, const uint8_t* base, int64_t size, int64_t W, int64_t H, int32_t k,
                    float rate, const uint8_t* initWork, uint8_t pattern) {
  const FormInfo& fi = info(f);
  const std::string what = std::string(fi.name) + " " + std::to_string(W) + "x" +
                           std::to_string(H) + " k=" + std::to_string(k) + " at " +
                           std::to_string(pyrtest::addressOf(base) % 64);
  const SpecFields s = readSpec(f, base);
  const uintptr_t b = pyrtest::addressOf(base), e = b + static_cast<uintptr_t>(size);
  const int64_t c = fi.channels, h = k / 2;
  // The comparison is strict on both sides. With k = 5, a 6 x 6 region is normal while 5 x 6 and 6
  // x 5 are small. This choice decides which of the two branches below applies.
  const bool normal = k < W && k < H;
  EXPECT_EQ(s.kernelSize, k) << what;
  EXPECT_EQ(s.dataType, fi.dataType) << what;
  EXPECT_EQ(s.srcWidth, W) << what;
  EXPECT_EQ(s.srcHeight, H) << what;
  EXPECT_EQ(s.mode, 2) << what;
  EXPECT_EQ(s.rate, rate) << what;
  EXPECT_EQ(s.ready, 1) << what;
  EXPECT_EQ(s.channels, c) << what;

  const int64_t recordBytes = fi.sizesL ? 80 : 72;
  // Narrow regions are laid out as if they were 2k wide or high: a 6 x 100 source with k = 5 has
  // Wm = 10. W4 and W8 then round the elements of a row up to multiples of 4 and 8, so 37 elements
  // become 40 in both.
  const int64_t Wm = std::max<int64_t>(2 * k, W), Hm = std::max<int64_t>(2 * k, H);
  const int64_t W4 = (c * Wm + 3) / 4 * 4, W8 = (c * Wm + 7) / 8 * 8;
  // Recomputes the room that the work area must own, so the overlap check covers its full extent
  // and not just its start. For 64 x 64 in one channel this is 2 * 64 * 64 + 256 = 8448 bytes for
  // 8u and 4 * 64 * 64 + 256 + 32 = 16672 for the other types. The small 4 x 4 case with k = 5
  // needs 4 * (9 * 9 + 4) + 32 = 372.
  const int64_t workRoom =
      normal ? (fi.dataType == DataType8u ? 2 * W8 * Hm + 4 * std::max(W4, Hm)
                                          : 4 * W4 * Hm + 4 * std::max(W4, Hm) + 32)
             : 4 * ((c * W + k) * (H + k) + std::max((c * W + 3) / 4 * 4, H)) + 32;
  std::vector<Interval> iv = {{b, b + recordBytes, "record"},
                              {s.kernelCopy, s.kernelCopy + k * fi.tapBytes, "kernel copy"},
                              {s.work, s.work + workRoom, "work area"}};
  EXPECT_EQ(s.kernelCopy % 32, 0u) << what;
  EXPECT_EQ(s.work % 32, 0u) << what;
  EXPECT_EQ(s.context % 32, 0u) << what;

  if (!normal) {
    EXPECT_EQ(s.levelSizes, 0u) << what;
    // lastLevel is not written; pContext lies behind the work area and holds nothing.
    uint32_t untouched;
    std::memset(&untouched, pattern, 4);
    EXPECT_EQ(static_cast<uint32_t>(s.lastLevel), untouched) << what;
    EXPECT_GE(s.context, s.work + workRoom + 1) << what;
    EXPECT_LE(s.context, s.work + workRoom + 64) << what;
    // The 80 bytes after the context address may reach past the reported size, so the scan is cut
    // at e. Without the cut it could read into a guard page. For the same reason the context is
    // not added to the interval list in this branch.
    for (uintptr_t p = s.context; p < std::min<uintptr_t>(s.context + 80, e); ++p)
      ASSERT_EQ(*reinterpret_cast<const uint8_t*>(p), pattern) << what;
  } else {
    const ContextFields cx = readContext(f, s.context);
    // Level sizes: the chain from W x H to 1 x 1, as in the Init work buffer.
    int64_t n = 0;
    // Counts the steps until both sides are 1, so the longer side decides. At rate 2, 37 x 23 goes
    // through widths 19, 10, 5, 3, 2, 1, giving n = 6. Since n is also the index of the last
    // level, the table holds n + 1 entries.
    for (ImageSizeL l{W, H}; l.width > 1 || l.height > 1; ++n)
      ASSERT_EQ(oxviGetPyramidDownROI_L(&l, &l, rate), StatusNoError);
    EXPECT_EQ(s.lastLevel, n) << what;
    const int64_t entry = fi.sizesL ? 16 : 8;
    ImageSizeL l{W, H};
    for (int64_t i = 0; i <= n; ++i) {
      int64_t lw, lh, cw, ch;
      if (fi.sizesL) {
        const auto v = loadAt<ImageSizeL>(reinterpret_cast<void*>(s.levelSizes), entry * i);
        // Init leaves the same chain in the caller's work buffer, so that buffer must still be
        // untouched since the Init call when it is passed in here.
        const auto u = loadAt<ImageSizeL>(initWork, entry * i);
        lw = v.width, lh = v.height, cw = u.width, ch = u.height;
      } else {
        const auto v = loadAt<ImageSize>(reinterpret_cast<void*>(s.levelSizes), entry * i);
        const auto u = loadAt<ImageSize>(initWork, entry * i);
        lw = v.width, lh = v.height, cw = u.width, ch = u.height;
      }
      EXPECT_EQ(lw, l.width) << what << " level " << i;
      EXPECT_EQ(lh, l.height) << what << " level " << i;
      EXPECT_EQ(cw, l.width) << what << " chain " << i;
      EXPECT_EQ(ch, l.height) << what << " chain " << i;
      // Advances the reference chain in step with the table. The final call starts from the 1 x 1
      // level and its result is not used; the earlier steps had their status checked in the
      // counting loop.
      oxviGetPyramidDownROI_L(&l, &l, rate);
    }
    EXPECT_EQ(s.levelSizes % 8, 0u) << what;
    iv.push_back({s.levelSizes, s.levelSizes + entry * (n + 1), "level sizes"});

    // The slice table: one entry, the context.
    EXPECT_EQ(cx.slices % 8, 0u) << what;
    EXPECT_EQ(loadAt<uintptr_t>(reinterpret_cast<void*>(cx.slices), 0), s.context) << what;
    iv.push_back({cx.slices, cx.slices + 8, "slice table"});
    iv.push_back({s.context, s.context + (fi.sizesL ? 80u : 72u), "context"});
    EXPECT_EQ(cx.extraRows, 0) << what;

    // The four pointer tables right behind the context, k entries each.
    const uintptr_t tables = s.context + (fi.sizesL ? 80 : 72);
    EXPECT_EQ(cx.srcRows, tables) << what;
    EXPECT_EQ(cx.leftStrips, tables + 8 * k) << what;
    EXPECT_EQ(cx.rightStrips, tables + 16 * k) << what;
    EXPECT_EQ(cx.ringRows, tables + 24 * k) << what;
    iv.push_back({tables, tables + 32 * k, "pointer tables"});
    // Since k = 2h + 1, k + h - 1 equals 3h pixels. For k = 5 and 32f C3 that is 6 * 3 * 4 = 72
    // bytes, which the stride rounds up to 96 so that each strip starts on a 32-byte boundary.
    const int64_t stripBytes = (k + h - 1) * c * fi.elementBytes;
    const int64_t stripStride = (stripBytes + 31) / 32 * 32;
    const auto entryOf = [&](uintptr_t table, int i) {
      return loadAt<uintptr_t>(reinterpret_cast<void*>(table), 8 * i);
    };
    for (int i = 0; i < k; ++i) {
      const uintptr_t ring = entryOf(cx.ringRows, i), left = entryOf(cx.leftStrips, i),
                      right = entryOf(cx.rightStrips, i);
      // Ring rows are packed at 4 * W4 bytes, which is a multiple of 16 but not always of 32. With
      // 6 pixels and k = 5, W4 is 12 and the stride 48, so alignment to 32 is asserted for row 0
      // only.
      EXPECT_EQ(ring, entryOf(cx.ringRows, 0) + i * 4 * W4) << what;
      EXPECT_EQ(left, entryOf(cx.leftStrips, 0) + i * stripStride) << what;
      EXPECT_EQ(right, entryOf(cx.rightStrips, 0) + i * stripStride) << what;
      iv.push_back({ring, ring + 4 * W4, "ring row " + std::to_string(i)});
      iv.push_back({left, left + stripBytes, "left strip " + std::to_string(i)});
      iv.push_back({right, right + stripBytes, "right strip " + std::to_string(i)});
    }
    EXPECT_EQ(entryOf(cx.ringRows, 0) % 32, 0u) << what;
    EXPECT_EQ(entryOf(cx.leftStrips, 0) % 32, 0u) << what;
    EXPECT_EQ(entryOf(cx.rightStrips, 0) % 32, 0u) << what;

    // Tap tables: centre first, each tap repeated.
    const std::vector<double> copy = kernelCopy(f, s);
    EXPECT_EQ(cx.halfTaps % 32, 0u) << what;
    iv.push_back({cx.halfTaps, cx.halfTaps + 16 * (h + 1), "half taps"});
    const void* half = reinterpret_cast<void*>(cx.halfTaps);
    // Because the kernel is symmetric, the centre and one side are enough: entry j holds copy[h +
    // j]. The 16u binomial kernel becomes 1536, 1024, 256, each filling 16 bytes, as eight 16-bit
    // integers or four floats. Integer forms keep a second table with the same taps as floats.
    for (int j = 0; j <= h; ++j) {
      if (integerTaps(f)) {
        for (int r = 0; r < 8; ++r)
          ASSERT_EQ(loadAt<int16_t>(half, 16 * j + 2 * r), copy[h + j]) << what << " tap " << j;
        const void* hf = reinterpret_cast<void*>(cx.halfTapsF32);
        for (int r = 0; r < 4; ++r)
          ASSERT_EQ(loadAt<float>(hf, 16 * j + 4 * r), float(copy[h + j])) << what << " tap " << j;
      } else {
        for (int r = 0; r < 4; ++r)
          ASSERT_EQ(loadAt<float>(half, 16 * j + 4 * r), copy[h + j]) << what << " tap " << j;
      }
    }
    if (integerTaps(f)) {
      EXPECT_EQ(cx.halfTapsF32 % 32, 0u) << what;
      iv.push_back({cx.halfTapsF32, cx.halfTapsF32 + 16 * (h + 1), "half taps f32"});
    } else {
      // The float forms have no separate f32 half table, because their half taps are floats
      // already. They carry a full table instead, in kernel order and not centre first, with 32
      // bytes per tap.
      EXPECT_EQ(cx.halfTapsF32, 0u) << what;
      EXPECT_EQ(cx.allTapsF32x8 % 32, 0u) << what;
      iv.push_back({cx.allTapsF32x8, cx.allTapsF32x8 + 32 * k, "all taps x 8"});
      const void* all = reinterpret_cast<void*>(cx.allTapsF32x8);
      for (int j = 0; j < k; ++j)
        for (int r = 0; r < 8; ++r)
          ASSERT_EQ(loadAt<float>(all, 32 * j + 4 * r), copy[j]) << what << " tap " << j;
    }
  }
  // Once the regions are sorted by start, comparing neighbours is enough: if each one ends before
  // the next begins, no two of them can overlap.
  std::sort(iv.begin(), iv.end(), [](const Interval& x, const Interval& y) { return x.begin < y.begin; });
  for (size_t i = 0; i < iv.size(); ++i) {
    EXPECT_GE(iv[i].begin, b) << what << ": " << iv[i].name;
    EXPECT_LE(iv[i].end, e) << what << ": " << iv[i].name << " ends past its spec memory";
    if (i > 0)
      EXPECT_LE(iv[i - 1].end, iv[i].begin) << what << ": " << iv[i - 1].name << " overlaps "
                                            << iv[i].name;
  }
}

struct Geometry {
  int64_t w, h;
  int32_t k;
};

// Normal and small cases around the kernel size: k = W - 1, W, W + 1 (and
// the same for H), wide, tall and one-pixel regions.
const Geometry kGeometries[] = {
    {4, 4, 3},   {3, 4, 3},   {2, 9, 3},   {4, 3, 3},   {9, 2, 3},   {1, 1, 3},
    {6, 6, 5},   {5, 6, 5},   {4, 6, 5},   {6, 5, 5},   {6, 4, 5},   {11, 10, 9},
    {10, 10, 9}, {9, 12, 9},  {8, 30, 9},  {37, 23, 7}, {64, 64, 5}, {200, 9, 3},
    {7, 300, 5}, {33, 1, 3},  {1, 33, 3},  {100, 50, 31},
};

// The buffers have exactly the reported sizes, so a layout that needs one more byte fails here
// even if it would go unnoticed in a larger allocation.
TEST(LayerDownSpec, EveryFormInExactMemoryBehindAGuardPage) {
  const uint8_t pattern = 0xA5;  // what GuardedBuffer fills memory with
  for (Form f : kAllForms) {
    for (const Geometry& g : kGeometries) {
      // Rate 2 lies in the halving band and 1.37 outside it. The slower rate also gives a longer
      // level chain, which moves the regions behind the level table.
      for (float rate : {2.0f, 1.37f}) {
        int64_t specSize = 0, workSize = 0;
        ASSERT_EQ(querySizes(f, g.w, g.h, rate, g.k, &specSize, &workSize), StatusNoError);
        const bool normal = g.k < g.w && g.k < g.h;
        oxvtest::GuardedBuffer mem(static_cast<size_t>(specSize));
        // In the small case the query leaves workSize at 0, so a one-byte buffer stands in. Init
        // gets null there, and the checker does not read the buffer in that branch.
        oxvtest::GuardedBuffer work(normal ? static_cast<size_t>(workSize) : 1);
        void* spec = nullptr;
        const auto taps = symmetricKernel(g.k);
        ASSERT_EQ(initSpec(f, &spec, g.w, g.h, rate, taps, g.k, 2, mem.data(),
                           normal ? work.data() : nullptr),
                  StatusNoError)
            << info(f).name << " " << g.w << "x" << g.h << " k=" << g.k;
        ASSERT_EQ(spec, mem.data());
        verifyLaidSpec(f, mem.data(), specSize, g.w, g.h, g.k, rate, work.data(), pattern);
        // Most checks in the verifier do not stop the test, so this ends it after the first bad
        // spec and keeps one fault from being reported for each later geometry.
        if (HasFailure()) return;
      }
    }
  }
}

// A spec's memory at every address modulo 32, with canaries behind exactly
// the reported bytes; laying the same spec twice gives the same bytes.
TEST(LayerDownSpec, EveryAlignment) {
  const uint8_t pattern = 0x6B;
  for (Form f : kAllForms) {
    for (const Geometry& g : {Geometry{6, 6, 5}, Geometry{4, 6, 5}, Geometry{37, 23, 7},
                              Geometry{9, 12, 9}}) {
      int64_t specSize = 0, workSize = 0;
      ASSERT_EQ(querySizes(f, g.w, g.h, 2.0f, g.k, &specSize, &workSize), StatusNoError);
      // Aligning the start takes up to 31 bytes and the offset up to 31 more, so at least 66 of
      // the 128 extra bytes remain behind the spec as canaries.
      std::vector<uint8_t> mem(static_cast<size_t>(specSize) + 128);
      std::vector<uint8_t> work(static_cast<size_t>(std::max<int64_t>(workSize, 1)));
      for (int offset = 0; offset < 32; ++offset) {
        // Refilled for every offset. Bytes left over from the previous position would otherwise
        // look like stray writes, or like an unwritten field that had been written.
        std::fill(mem.begin(), mem.end(), pattern);
        // Rounds the start up to a multiple of 32, then adds the offset, so the loop covers each
        // residue once whatever address the allocator returned. The reported size has to include
        // enough padding for the worst of them.
        uint8_t* base = mem.data() + (32 - pyrtest::addressOf(mem.data()) % 32) % 32 + offset;
        void* spec = nullptr;
        ASSERT_EQ(initSpec(f, &spec, g.w, g.h, 2.0f, kBinomial.size() == size_t(g.k)
                                                           ? kBinomial
                                                           : symmetricKernel(g.k),
                           g.k, 2, base, work.data()),
                  StatusNoError);
        verifyLaidSpec(f, base, specSize, g.w, g.h, g.k, 2.0f, work.data(), pattern);
        for (uint8_t* p = base + specSize; p < mem.data() + mem.size(); ++p)
          ASSERT_EQ(*p, pattern) << info(f).name << " offset " << offset;
        for (uint8_t* p = mem.data(); p < base; ++p) ASSERT_EQ(*p, pattern);
        if (HasFailure()) return;
      }
    }
  }
}

// The small case leaves the work-buffer size as it was and needs no work
// buffer; 16u C1 4 x 4, k = 5 is the worked case.
TEST(LayerDownSpec, SmallCaseWorkedExample) {
  // The start value is arbitrary but not zero, so a query that cleared the work size in the small
  // case would be noticed.
  int32_t spec = 0, work = 12345;
  ASSERT_EQ(oxviPyramidLayerDownGetSize_16u_C1R(ImageSize{4, 4}, 2.0f, 5, &spec, &work),
            StatusNoError);
  EXPECT_EQ(spec, 1442);
  EXPECT_EQ(work, 12345);
  oxvtest::GuardedBuffer mem(1442);
  PyramidLayerDownSpec* p = nullptr;
  const int16_t taps[] = {1, 4, 6, 4, 1};
  ASSERT_EQ(oxviPyramidLayerDownInit_16u_C1R(&p, ImageSize{4, 4}, 2.0f, taps, 5, 2, mem.data(),
                                             nullptr),
            StatusNoError);
  const SpecFields s = readSpec(k16uC1, mem.data());
  EXPECT_EQ(s.levelSizes, 0u);
  // The taps sum to 16, so the first one becomes 1 * 16384 / 16 = 1024, then 1024 >> 2 = 256, the
  // same as in the normal case.
  EXPECT_EQ(kernelCopy(k16uC1, s), (std::vector<double>{256, 1024, 1536, 1024, 256}));
}

}  // namespace
