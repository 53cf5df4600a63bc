// Sobel kernel generation: the worked table, the sign (and -0.0 in 32f),
// refusals and their order, and long kernels: the 16-bit form refuses what
// it cannot hold, the 32f form keeps its f32 sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "oxvcv.h"

namespace {

// The coefficients of (t + 1)^(n-1-dx) (t - 1)^dx by polynomial products,
// in exact integers (n small enough for 64 bits).
std::vector<int64_t> polynomial(int n, int dx) {
  std::vector<int64_t> p = {1};
  for (int i = 0; i < n - 1; ++i) {
    const int64_t c = i < n - 1 - dx ? 1 : -1;  // (t + 1) or (t - 1)
    std::vector<int64_t> q(p.size() + 1, 0);
    for (size_t j = 0; j < p.size(); ++j) {
      q[j] += c * p[j];
      q[j + 1] += p[j];
    }
    p = q;
  }
  return p;
}

TEST(SobelKernel, WorkedTable) {
  struct Row {
    int n, dx;
    std::vector<int> want;
  };
  const Row table[] = {
      {1, 0, {1}},
      {3, 0, {1, 2, 1}},
      {3, 1, {-1, 0, 1}},
      {3, 2, {1, -2, 1}},
      {5, 0, {1, 4, 6, 4, 1}},
      {5, 1, {-1, -2, 0, 2, 1}},
      {5, 2, {1, 0, -2, 0, 1}},
      {5, 3, {-1, 2, 0, -2, 1}},
      {5, 4, {1, -4, 6, -4, 1}},
      {7, 1, {-1, -4, -5, 0, 5, 4, 1}},
  };
  for (const auto& r : table)
    for (int sign : {0, 1, 7, -1, -9}) {
      std::vector<int16_t> k16(static_cast<size_t>(r.n) + 1, 99);
      std::vector<float> k32(static_cast<size_t>(r.n) + 1, 99.0f);
      ASSERT_EQ(oxviGenSobelKernel_16s(k16.data(), r.n, r.dx, sign), StatusNoError);
      ASSERT_EQ(oxviGenSobelKernel_32f(k32.data(), r.n, r.dx, sign), StatusNoError);
      for (int i = 0; i < r.n; ++i) {
        const int want = sign < 0 ? -r.want[static_cast<size_t>(i)] : r.want[static_cast<size_t>(i)];
        EXPECT_EQ(k16[static_cast<size_t>(i)], want) << "n " << r.n << " dx " << r.dx << " sign " << sign;
        EXPECT_EQ(k32[static_cast<size_t>(i)], float(want)) << "n " << r.n << " dx " << r.dx << " sign " << sign;
        // A zero coefficient is -0.0 under a negative sign.
        if (want == 0) EXPECT_EQ(std::signbit(k32[static_cast<size_t>(i)]), sign < 0) << "n " << r.n << " i " << i;
      }
      EXPECT_EQ(k16[static_cast<size_t>(r.n)], 99);
      EXPECT_EQ(k32[static_cast<size_t>(r.n)], 99.0f);
    }
}

TEST(SobelKernel, RefusalsAndTheirOrder) {
  struct Row {
    bool null;
    int n, dx;
    StatusCode want;
  };
  const Row table[] = {
      {true, 3, 1, StatusNullPointer},  {true, 4, 9, StatusNullPointer},
      {false, 0, 0, StatusSizeError},   {false, -3, 0, StatusSizeError},
      {false, 4, 1, StatusSizeError},   {false, 3, -1, StatusSizeError},
      {false, 3, 3, StatusSizeError},   {false, 5, 7, StatusSizeError},
      {false, 1, 0, StatusNoError},     {false, 3, 2, StatusNoError},
  };
  for (const auto& r : table) {
    std::vector<int16_t> k16(8, 99);
    std::vector<float> k32(8, 99.0f);
    EXPECT_EQ(oxviGenSobelKernel_16s(r.null ? nullptr : k16.data(), r.n, r.dx, 1), r.want)
        << "n " << r.n << " dx " << r.dx;
    EXPECT_EQ(oxviGenSobelKernel_32f(r.null ? nullptr : k32.data(), r.n, r.dx, 1), r.want)
        << "n " << r.n << " dx " << r.dx;
    if (r.want != StatusNoError) {
      EXPECT_EQ(k16, std::vector<int16_t>(8, 99));
      EXPECT_EQ(k32, std::vector<float>(8, 99.0f));
    }
  }
}

// Every odd n and dx up to 61: the 16-bit form gives the exact coefficients
// when they all fit, else refuses and writes nothing; the 32f form gives
// them exactly while they stay below 2^24.
TEST(SobelKernel, LongKernels) {
  for (int n = 1; n <= 61; n += 2)
    for (int dx = 0; dx < n; ++dx) {
      const std::vector<int64_t> want = polynomial(n, dx);
      bool fits = true;
      int64_t largest = 0;
      for (int64_t c : want) {
        fits = fits && c >= -32768 && c <= 32767;
        largest = std::max(largest, std::abs(c));
      }
      std::vector<int16_t> k16(static_cast<size_t>(n), 99);
      ASSERT_EQ(oxviGenSobelKernel_16s(k16.data(), n, dx, 1), fits ? StatusNoError : StatusSizeError)
          << "n " << n << " dx " << dx;
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(k16[static_cast<size_t>(i)], fits ? want[static_cast<size_t>(i)] : 99) << "n " << n << " dx " << dx << " i " << i;
      if (n <= 27) {
        std::vector<float> k32(static_cast<size_t>(n));
        ASSERT_EQ(oxviGenSobelKernel_32f(k32.data(), n, dx, -1), StatusNoError);
        for (int i = 0; i < n; ++i) ASSERT_EQ(k32[static_cast<size_t>(i)], -float(want[static_cast<size_t>(i)])) << n << " " << dx;
      }
    }
  // Where the 16-bit form starts refusing: n = 19 at dx 0 and 18 only, every
  // dx from n = 37; n = 35 still has kernels.
  auto accepted = [](int n, int dx) {
    std::vector<int16_t> k(static_cast<size_t>(n));
    return oxviGenSobelKernel_16s(k.data(), n, dx, 0) == StatusNoError;
  };
  for (int dx = 0; dx < 19; ++dx) EXPECT_EQ(accepted(19, dx), dx != 0 && dx != 18) << dx;
  for (int dx = 0; dx < 17; ++dx) EXPECT_TRUE(accepted(17, dx)) << dx;
  int some35 = 0;
  for (int dx = 0; dx < 35; ++dx) some35 += accepted(35, dx);
  EXPECT_GT(some35, 0);
  for (int n : {37, 39, 41, 43, 61, 63, 65, 99, 121, 1001})
    for (int dx = 0; dx < n; dx += (n > 100 ? 7 : 1)) EXPECT_FALSE(accepted(n, dx)) << n << " " << dx;
  // Beyond 2^24 the 32f sums round: close to the exact coefficients.
  for (int n = 29; n <= 61; n += 8)
    for (int dx = 0; dx < n; dx += 3) {
      const std::vector<int64_t> want = polynomial(n, dx);
      std::vector<float> k32(static_cast<size_t>(n));
      ASSERT_EQ(oxviGenSobelKernel_32f(k32.data(), n, dx, 1), StatusNoError);
      // The smoothing passes round at the size of the largest binomial
      // coefficient of n-1-dx, which each differencing pass may double.
      const std::vector<int64_t> smooth = polynomial(n - dx, 0);
      const double bound =
          double(*std::max_element(smooth.begin(), smooth.end())) * std::ldexp(1.0, dx) * n * 0x1p-24;
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(k32[static_cast<size_t>(i)], double(want[static_cast<size_t>(i)]), bound)
            << "n " << n << " dx " << dx << " i " << i;
    }
  // The 32f form of n = 19, dx = 0: the centre 48620.
  std::vector<float> k(19);
  ASSERT_EQ(oxviGenSobelKernel_32f(k.data(), 19, 0, 1), StatusNoError);
  EXPECT_EQ(k[9], 48620.0f);
}

}  // namespace
