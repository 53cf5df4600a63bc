// Whole images against a plain double-precision reference: every variant of
// the integer path, every border kind and in-memory flag, narrow and short
// images, kernel lengths 1 ... 31.  Sources carry readable margins only where
// a flag allows reading beyond the region; the plane ends at a guard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "separable_test_util.h"

namespace septest {
namespace {

// Lengths on both sides of powers of two, odd and even. The first test also pairs each entry with
// the one four places on, wrapping at the end, so 31 (index 10) meets index 14 % 11 = 3, length 4.
constexpr int32_t kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31};

// Gives 31 entries: three kinds times ten flag sets, plus BorderInMem alone. The count is prime,
// which lets the first test step through the list by 7 and still reach every entry.
std::vector<int32_t> borderConfigs() {
  std::vector<int32_t> v;
  for (int32_t kind : {BorderReplicate, BorderMirror, BorderConst})
    for (int32_t flags : {0x00, 0x10, 0x20, 0x40, 0x80, 0x30, 0xC0, 0xF0, 0x50, 0xA0})
      v.push_back(kind | flags);
  v.push_back(BorderInMem);
  return v;
}

// The set drops duplicates and sorts: k = 3 with large = 40 gives 1, 2, 3, 40, while k = 1 gives
// 1, 2, 38.
std::vector<int64_t> extents(int32_t k, int64_t large) {
  std::set<int64_t> s{1, 2, k, large};
  // For k = 1 this would add an extent of 0, which the run functions refuse with a size error.
  if (k > 1) s.insert(k - 1);
  return {s.begin(), s.end()};
}

template <typename Src>
Src randomPixel(std::mt19937& rng, bool narrow) {
  // 8-bit sources use their whole range and ignore narrow.
  if constexpr (sizeof(Src) == 1) {
    return static_cast<Src>(rng() & 0xFF);
  } else {
    // The remainder is cast to signed before the subtraction, which would otherwise wrap as
    // unsigned. Narrow pixels span -1000 ... 1000, the others the full 16-bit range.
    if (narrow) return static_cast<Src>(static_cast<int32_t>(rng() % 2001) - 1000);
    return static_cast<Src>(static_cast<int32_t>(rng() & 0xFFFF) - 32768);
  }
}

std::vector<int16_t> randomKernel(std::mt19937& rng, int32_t n) {
  std::vector<int16_t> k(static_cast<size_t>(n));
  // Coefficients run from -3 to 9, so most kernels mix signs but lean positive.
  for (auto& c : k) c = static_cast<int16_t>(static_cast<int32_t>(rng() % 13) - 3);
  // An all-zero kernel would give zero for every pixel and hide a wrong read, so one tap is forced
  // to 1.
  if (std::all_of(k.begin(), k.end(), [](int16_t c) { return c == 0; })) k[0] = 1;
  return k;
}

template <typename V>
class SeparableReference : public ::testing::Test {};

using Variants =
    ::testing::Types<Variant<int16_t, int16_t, 1>, Variant<int16_t, int16_t, 3>,
                     Variant<int16_t, int16_t, 4>, Variant<uint8_t, int16_t, 1>,
                     Variant<uint8_t, int16_t, 3>, Variant<uint8_t, int16_t, 4>,
                     Variant<uint8_t, uint8_t, 1>, Variant<uint8_t, uint8_t, 3>,
                     Variant<uint8_t, uint8_t, 4>>;
TYPED_TEST_SUITE(SeparableReference, Variants);

// Runs one case in both size conventions; checks the results against the
// reference within the float tolerance, the two forms bit for bit, and that
// no byte beside the destination region changed.
template <typename V>
void runCase(std::mt19937& rng, int64_t W, int64_t H, int32_t kw, int32_t kh, int32_t bt,
             bool bothForms) {
  using Src = typename V::Src;
  using Dst = typename V::Dst;
  constexpr int CH = V::kChannels;
  const bool narrow = (rng() & 1) != 0;
  // The longer kernel side is at least the reach in either direction, so one margin size serves
  // all four sides.
  const int64_t mx = std::max(kw, kh);
  Source<Src> src(W, H, CH, (bt & 0x40) ? mx : 0, (bt & 0x10) ? mx : 0, (bt & 0x80) ? mx : 0,
                  (bt & 0x20) ? mx : 0);
  src.fill([&](int64_t, int64_t, int) { return randomPixel<Src>(rng, narrow); });
  Src border[4];
  for (auto& b : border) b = randomPixel<Src>(rng, narrow);

  std::vector<int16_t> row = randomKernel(rng, kw), col = randomKernel(rng, kh);
  double sr = 0, sc = 0;
  for (int16_t c : row) sr += std::abs(c);
  for (int16_t c : col) sc += std::abs(c);
  // A divisor that keeps most outputs in range, sometimes not a power of two
  // and sometimes negative.
  int32_t divisor = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(sr * sc) / 2));
  // The divisor divides once in each pass, hence the square root above. Absolute sums 16 and 9
  // give sqrt(144) / 2 = 6; case 0 lowers that to the power of two 4, case 1 makes it -6.
  switch (rng() % 4) {
    case 0: divisor = 1 << static_cast<int>(std::log2(divisor)); break;
    case 1: divisor = -divisor; break;
    default: break;
  }
  Spec16s spec = makeSpec16s(row, col, divisor, CH);
  GuardedBuffer buffer = makeBuffer(W, kw, kh, CH);
  // Three spare elements follow each row, where a write past the row end can be noticed. Counting
  // them in elements keeps the step a multiple of the pixel size, as the 16-bit step check
  // demands.
  const int64_t dstStep = (W * CH + 3) * int64_t(sizeof(Dst));
  GuardedPlane<Dst> dst(W, H, CH, dstStep);

  const StatusCode st = runVariant<V>(false, src.region(), src.step(), dst.data(), dst.step(), W, H,
                                      bt, border, spec.get(), buffer.data());
  ASSERT_EQ(st, StatusNoError);
  ASSERT_TRUE(dst.canariesIntact());

  const std::vector<double> ref = reference(src, row, col, divisor, bt, border);
  // Half a unit covers the final rounding to an integer; the rest bounds the float error for the
  // largest pixel magnitude of the source type.
  const double tol = 0.5 + tolerance(row, col, divisor, sizeof(Src) == 1 ? 255 : 32768);
  const std::vector<Dst> got = dst.pixels();
  for (size_t i = 0; i < got.size(); ++i) {
    const double want = clampTo<Dst>(ref[i]);
    ASSERT_LE(std::abs(double(got[i]) - want), tol)
        << V::kName << " W=" << W << " H=" << H << " kw=" << kw << " kh=" << kh << " border=0x"
        << std::hex << bt << std::dec << " element " << i << " (x=" << (i / CH) % W
        << ", y=" << i / (CH * W) << ") ref " << ref[i];
  }

  if (bothForms) {
    // The second run reuses the spec and the work buffer as the first left them, so leftovers
    // there must not influence the result.
    GuardedPlane<Dst> dstL(W, H, CH, dstStep);
    ASSERT_EQ(runVariant<V>(true, src.region(), src.step(), dstL.data(), dstL.step(), W, H, bt,
                            border, spec.get(), buffer.data()),
              StatusNoError);
    ASSERT_EQ(dstL.pixels(), got);
  }
}

TYPED_TEST(SeparableReference, BordersSizesAndKernelLengths) {
  const std::vector<int32_t> configs = borderConfigs();
  // A fixed seed, different for each of the nine variants, makes a failing case repeatable.
  std::mt19937 rng(12345 + TypeParam::kChannels * 7 + sizeof(typename TypeParam::Src) * 3 +
                   sizeof(typename TypeParam::Dst));
  int64_t caseIndex = 0;
  const int32_t n = static_cast<int32_t>(std::size(kLengths));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t kw = kLengths[i];
    for (int32_t kh : {kLengths[i], kLengths[(i + 4) % n]}) {
      for (int64_t W : extents(kw, kw + 37)) {
        for (int64_t H : extents(kh, kh + 5)) {
          for (int t = 0; t < 2; ++t) {
            // Case 0 takes entries 0 and 11, case 1 takes 7 and 18. Since 7 and 31 share no
            // factor, 31 consecutive sizes visit every configuration once for each t.
            const int32_t bt = configs[static_cast<size_t>((caseIndex * 7 + t * 11) %
                                                           int64_t(configs.size()))];
            runCase<TypeParam>(rng, W, H, kw, kh, bt, t == 0);
            // A failed ASSERT only leaves runCase, so the loops must stop here themselves.
            if (this->HasFatalFailure()) return;
          }
          ++caseIndex;
        }
      }
    }
  }
}

// Every border configuration on short and narrow images with a few kernels.
TYPED_TEST(SeparableReference, EveryBorderOnSmallImages) {
  std::mt19937 rng(777 + TypeParam::kChannels);
  for (int32_t bt : borderConfigs())
    for (int32_t k : {2, 3, 4, 5, 9})
      for (int64_t W : {1, 2, 3, 6})
        for (int64_t H : {1, 2, 3, 6}) {
          // With k = 9 and W = 1 the window passes the image on both sides at once, so left and
          // right borders meet in one pixel.
          runCase<TypeParam>(rng, W, H, k, k, bt, false);
          if (this->HasFatalFailure()) return;
        }
}

}  // namespace
}  // namespace septest
