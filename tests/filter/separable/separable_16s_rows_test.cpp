// One-channel 16s rows whose sums leave f32's exact range (the pairwise
// vector blocks) against the plain kernels: every width around the kernel
// radius and the block length, kernels of odd and even length, every border
// kind with and without in-memory sides, sums up to the int32 limit, every
// rounding mode; the source, ring rows and scratch end at guard pages.  Then
// whole filter calls, out of place and in place, against the plain path.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "filter/separable/separable_kernels.h"
#include "frame/simd.h"
#include "mxcsr.h"
#include "separable_test_util.h"

namespace septest {
namespace {

using namespace oxv::separable;

constexpr int32_t kBorders[] = {BorderReplicate,
                                BorderMirror,
                                BorderConst,
                                BorderMirror | BorderInMemLeft,
                                BorderReplicate | BorderInMemRight,
                                BorderConst | BorderInMemLeft | BorderInMemRight,
                                BorderMirror | BorderInMemLeft | BorderInMemRight};

// Coefficients whose magnitudes sum to at most `budget`, beyond 512 so that
// the sums leave f32's exact range.
std::vector<int16_t> coefficients(std::mt19937& rng, int32_t kw, int32_t budget) {
  std::vector<int16_t> k(static_cast<size_t>(kw));
  const int32_t range = budget / kw;
  for (auto& c : k) c = static_cast<int16_t>(int32_t(rng() % (2 * range + 1)) - range);
  k[static_cast<size_t>(kw / 2)] = static_cast<int16_t>(range);  // sum beyond 512 for sure
  return k;
}

int16_t pixel(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return -32768;
    case 1: return 32767;
    case 2: return 0;
    default: return static_cast<int16_t>(int32_t(rng() & 0xFFFF) - 32768);
  }
}

// The row scratch the driver leaves, rowScratchBytes(kw), starting `pad`
// bytes before a 64-byte boundary (pad 0: on one): pass `at`, then
// intact() tells whether the bytes behind it were left alone.
struct RowScratchArea {
  static constexpr int64_t kTail = 256;
  GuardedBuffer memory;
  uint8_t* at = nullptr;
  int64_t bytes = 0;
  RowScratchArea(int32_t kw, int64_t pad)
      : memory(static_cast<size_t>(rowScratchBytes(kw) + 128 + kTail)),
        bytes(rowScratchBytes(kw)) {
    uint8_t* base = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64);
    at = base + (64 - pad) % 64;
    std::memset(at + bytes, 0x5A, kTail);
  }
  bool intact() const {
    for (int64_t i = 0; i < kTail; ++i)
      if (at[bytes + i] != 0x5A) return false;
    return true;
  }
};

// Rows of one pass call (`rows` rows, step wider than the row) through the
// vector and the plain kernels; each ring row ends at a guard page, and the
// scratch is the least the driver leaves, at every distance from a 64-byte
// boundary the test picks (pad), with nothing written behind it.
void compareRows(std::mt19937& rng, int32_t kw, int64_t w, int32_t bt, int32_t budget,
                 int32_t divisor, int64_t pad) {
  const int64_t a = (kw - 1) / 2, r = kw - 1 - a;
  const int64_t left = (bt & BorderInMemLeft) ? a : 0, right = (bt & BorderInMemRight) ? r : 0;
  constexpr int64_t kRows = 3;
  const int64_t step = (left + w + right + 5) * 2;
  GuardedPlane<int16_t> plane(left + w + right, kRows, 1, step);
  for (int64_t y = 0; y < kRows; ++y)
    for (int64_t x = 0; x < left + w + right; ++x) plane.at(x, y) = pixel(rng);
  const std::vector<int16_t> k = coefficients(rng, kw, budget);
  const int16_t border = pixel(rng);
  const ImageSizeL size{w, kRows};
  std::vector<float> want[kRows];
  for (bool vector : {false, true}) {
    RowScratchArea scratch(kw, pad);
    std::vector<GuardedBuffer> ring;
    float* rows[kRows];
    for (int64_t y = 0; y < kRows; ++y) {
      ring.emplace_back(static_cast<size_t>(w) * 4);
      rows[y] = reinterpret_cast<float*>(ring.back().data());
    }
    ASSERT_EQ(separableRowPass_16s_C1(&plane.at(left, 0), step, rows, &size, k.data(), kw, bt,
                                      border, divisor, scratch.at, vector),
              StatusNoError);
    ASSERT_TRUE(scratch.intact()) << "written behind the row scratch, kw " << kw << " pad " << pad;
    for (int64_t y = 0; y < kRows; ++y) {
      std::vector<float> got(rows[y], rows[y] + w);
      if (!vector) {
        want[y] = got;
        continue;
      }
      ASSERT_EQ(std::memcmp(got.data(), want[y].data(), static_cast<size_t>(w) * 4), 0)
          << "kw " << kw << " w " << w << " border " << bt << " budget " << budget << " row " << y;
    }
  }
}

TEST(SeparableRows16s, PairBlocksMatchPlainAtEveryWidth) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(1616);
  // Budgets: the int32 limit (sum |c| * 32768 <= 2^31 - 1) and a middling one.
  const int32_t limit = int32_t((int64_t(1) << 31) - 1) / 32768;
  for (int32_t kw : {3, 4, 5, 6, 7, 8, 15, 16, 17, 31, 32, 33})
    for (int64_t w = 1; w <= kw + 70; ++w)
      for (int32_t bt : kBorders) {
        compareRows(rng, kw, w, bt, (w & 1) ? limit : 5000, (w & 2) ? 7 : -300, (w * 13) % 64);
        if (::testing::Test::HasFatalFailure()) return;
      }
  // f32(S) rounds under the caller's mode.
  for (auto mode : oxvtest::kAllRoundingModes) {
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
    for (int32_t kw : {5, 31})
      for (int64_t w : {int64_t(3), int64_t(kw + 14), int64_t(kw + 47), int64_t(640)}) {
        compareRows(rng, kw, w, BorderMirror, limit, 3, 0);
        if (::testing::Test::HasFatalFailure()) return;
      }
  }
}

// Whole calls through the vector and the plain path: exact work buffers,
// regions narrower and wider than the kernel, in-memory margins only where
// the flags allow reading; in place, -9998 or the out-of-place bytes.
TEST(SeparableRows16s, FilterCallsMatchPlainPathInPlaceToo) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(54);
  const int32_t limit = int32_t((int64_t(1) << 31) - 1) / 32768;
  struct Case { int32_t kw, kh; int64_t w, h; };
  const Case cases[] = {{3, 3, 1, 1},   {5, 3, 4, 7},    {5, 5, 21, 6},  {7, 3, 37, 5},
                        {16, 4, 15, 9}, {17, 5, 50, 8},  {31, 3, 29, 4}, {31, 31, 97, 33},
                        {4, 2, 70, 3},  {33, 1, 200, 2}};
  using V = Variant<int16_t, int16_t, 1>;
  for (const Case& c : cases)
    for (int32_t bt : kBorders) {
      const int32_t vbt = bt | ((rng() & 1) ? BorderInMemTop : 0);
      const int64_t a = (c.kw - 1) / 2, r = c.kw - 1 - a, A = (c.kh - 1) / 2;
      const int64_t ml = (vbt & BorderInMemLeft) ? a : 0, mr = (vbt & BorderInMemRight) ? r : 0;
      const int64_t mt = (vbt & BorderInMemTop) ? A : 0;
      Source<int16_t> src(c.w, c.h, 1, ml, mt, mr, 0);
      src.fill([&](int64_t, int64_t, int) { return pixel(rng); });
      Spec16s spec = makeSpec16s(coefficients(rng, c.kw, limit), coefficients(rng, c.kh, 9),
                                 (rng() & 1) ? 5 : -9);
      GuardedBuffer buffer = makeBuffer(c.w, c.kw, c.kh, 1);
      const int16_t border = pixel(rng);
      std::vector<int16_t> out[2];
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        GuardedPlane<int16_t> dst(c.w, c.h, 1);
        // Both size forms: the 32-bit one on the plain path, _L on the vector one.
        ASSERT_EQ(runVariant<V>(vector, src.region(), src.step(), dst.data(), dst.step(), c.w,
                                c.h, vbt, &border, spec.get(), buffer.data()),
                  StatusNoError);
        for (int64_t y = 0; y < c.h; ++y)
          out[vector].insert(out[vector].end(), dst.row(y), dst.row(y) + c.w);
      }
      ASSERT_EQ(out[1], out[0]) << "kw " << c.kw << " kh " << c.kh << " w " << c.w << " h "
                                << c.h << " border " << vbt;
      // In place: the region filtered over itself.
      Source<int16_t> same(c.w, c.h, 1, ml, mt, mr, 0);
      for (int64_t y = -mt; y < c.h; ++y)
        for (int64_t x = -ml; x < c.w + mr; ++x) same.plane.at(x + ml, y + mt) = src.at(x, y, 0);
      int16_t* region = const_cast<int16_t*>(same.region());
      const StatusCode st = runVariant<V>(false, region, same.step(), region, same.step(), c.w,
                                          c.h, vbt, &border, spec.get(), buffer.data());
      if (st == -9998) {
        for (int64_t y = 0; y < c.h; ++y)
          for (int64_t x = 0; x < c.w; ++x) ASSERT_EQ(same.at(x, y, 0), src.at(x, y, 0));
        continue;
      }
      ASSERT_EQ(st, StatusNoError);
      for (int64_t y = 0; y < c.h; ++y)
        for (int64_t x = 0; x < c.w; ++x)
          ASSERT_EQ(same.at(x, y, 0), out[1][static_cast<size_t>(y * c.w + x)])
              << "in place kw " << c.kw << " w " << c.w << " border " << vbt << " at " << x << ","
              << y;
    }
}

// Destination planes of 8 MiB and more that share no byte with the source
// are written past the cache where a vector is aligned: rows whose step puts
// their vectors at every alignment, the same bytes as the plain path.
TEST(SeparableRows16s, LargePlanesMatchPlainPath) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(55);
  const int64_t w = 2055, h = 2050;  // 2 w h > 8 MiB
  using V = Variant<int16_t, int16_t, 1>;
  Source<int16_t> src(w, h, 1, 0, 0, 0, 0);
  src.fill([&](int64_t, int64_t, int) { return pixel(rng); });
  Spec16s spec = makeSpec16s(coefficients(rng, 3, 60), coefficients(rng, 3, 9), 7);
  GuardedBuffer buffer = makeBuffer(w, 3, 3, 1);
  const int16_t border = pixel(rng);
  std::vector<int16_t> out[2];
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    GuardedPlane<int16_t> dst(w, h, 1);
    ASSERT_EQ(runVariant<V>(vector, src.region(), src.step(), dst.data(), dst.step(), w, h,
                            BorderMirror, &border, spec.get(), buffer.data()),
              StatusNoError);
    for (int64_t y = 0; y < h; ++y) out[vector].insert(out[vector].end(), dst.row(y), dst.row(y) + w);
  }
  ASSERT_EQ(out[1], out[0]);
}

}  // namespace
}  // namespace septest
