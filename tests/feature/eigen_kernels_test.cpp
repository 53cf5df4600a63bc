// Eigenvalue maps: the kernels.  Values where fusing shows (a*c - b*b with
// b*b rounded first and a*c fused, the fused squares of q and of the norms),
// worked step by step in double; the vector rows against the plain rows bit
// for bit on random and special values at every length up to 70, writing
// exactly the row's pixels (the last one against a guard page); the 16-bit
// products exact; the region kernels with steps wider than their rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "eigen_support.h"
#include "feature/eigen.h"
#include "frame/simd.h"
#include "guarded.h"

namespace eigentest {
namespace {

using oxvtest::GuardedBuffer;

// Steps in double, each exact there for the values below, rounded once to
// single precision: the fused forms, and the forms that round every product.
float roundF(double v) { return static_cast<float>(v); }
float fusedMulSub(float x, float y, float z) { return roundF(double(x) * y - z); }
float fusedMulAdd(float x, float y, float z) { return roundF(double(x) * y + z); }

struct Fields {
  float f[6];
};

// The six fields worked in double, with fused (true) or separately rounded
// (false) steps.
Fields workedValsVecs(float A, float B, float C, float s, float sign, bool fused) {
  Fields o{};
  const float a = roundF(double(s) * A), b = roundF(double(s) * B), c = roundF(double(s) * C);
  const float t = roundF(0.001f * double(std::max(a, c)));
  const float bb = roundF(double(b) * b);
  const float det = fused ? fusedMulSub(a, c, bb) : roundF(double(roundF(double(a) * c)) - bb);
  if (det < t || std::min(a, c) < t) return o;
  const float amc = roundF(double(a) - c), apc = roundF(double(a) + c);
  const float bb4 = roundF(4.0 * bb);
  const float q = fused ? fusedMulAdd(amc, amc, bb4) : roundF(double(roundF(double(amc) * amc)) + bb4);
  const float d = roundF(std::sqrt(double(q)));
  o.f[0] = roundF((double(apc) + d) * 0.5);
  o.f[1] = roundF((double(apc) - d) * 0.5);
  if (std::fabs(b) < t) {
    o.f[3] = 1, o.f[4] = 1;
    return o;
  }
  const float bs = roundF(double(sign) * b);
  for (int k = 0; k < 2; ++k) {
    const float e = roundF(double(o.f[k]) - a);
    const float sq = fused ? fusedMulAdd(e, e, bb) : roundF(double(roundF(double(e) * e)) + bb);
    const float n = std::max(roundF(std::sqrt(double(sq))), 1.1920929e-07f);
    const float r = roundF(1.0 / n);
    o.f[2 + 2 * k] = roundF(double(bs) * r);
    o.f[3 + 2 * k] = roundF(double(e) * r);
  }
  return o;
}

float workedMinimum(float A, float B, float C, float s, bool fused) {
  const float half = roundF(0.5 * s);
  const float amc = roundF(double(A) - C);
  const float b4 = roundF(4.0 * roundF(double(B) * B));
  const float q = fused ? fusedMulAdd(amc, amc, b4) : roundF(double(roundF(double(amc) * amc)) + b4);
  return roundF(double(half) * roundF(double(roundF(double(A) + C)) - roundF(std::sqrt(double(q)))));
}

// Bit for bit, except that any NaN matches any NaN: which of two NaN
// operands an instruction passes on follows the compiler's operand order.
bool sameFloats(const void* a, const void* b, int64_t n) {
  const auto* x = static_cast<const float*>(a);
  const auto* y = static_cast<const float*>(b);
  for (int64_t i = 0; i < n; ++i)
    if (std::memcmp(x + i, y + i, 4) != 0 && !(std::isnan(x[i]) && std::isnan(y[i]))) return false;
  return true;
}

std::vector<bool> kernelChoices() {
  std::vector<bool> c = {false};
  if (oxv::simd::enabled()) c.push_back(true);
  return c;
}

// Near-degenerate tensors (a*c close to b*b + t, a close to c, b close to the
// threshold), where the rounding of a*c, of (a - c)^2 and of (lambda - a)^2
// decides bits or whole outcomes.  Each must match the fused worked values,
// and enough of them must differ from the separately rounded ones for the
// test to tell the two apart.
TEST(EigenKernels, FusedStepsWorkedInDouble) {
  std::mt19937 g(2024);
  std::uniform_real_distribution<float> unit(0.5f, 2.0f), jitter(-1e-3f, 1e-3f);
  const int n = 4000;
  std::vector<float> A(n), B(n), C(n);
  for (int i = 0; i < n; ++i) {
    const float a = unit(g);
    const int shape = i % 4;
    const float c = shape == 0 ? a * (1 + jitter(g)) : unit(g);
    float b;
    if (shape == 1) {
      b = std::sqrt(std::max(0.0f, a * c - 0.001f * std::max(a, c))) * (1 + jitter(g) * 1e-3f);
    } else if (shape == 2) {
      b = 0.001f * std::max(a, c) * (1 + jitter(g));
    } else {
      b = std::sqrt(a * c) * (0.2f + 0.7f * std::fabs(jitter(g)) * 1000);
    }
    A[i] = a, B[i] = (i % 8 < 4) ? b : -b, C[i] = c;
  }
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (float sign : {-1.0f, 1.0f}) {
      std::vector<float> out(6 * n), mins(n);
      const ImageSize roi{n, 1};
      oxv::eigen::eigenValsVecsKernel(A.data(), C.data(), B.data(), 4 * n, out.data(), 24 * n, roi,
                                      1.0f, static_cast<int32_t>(sign));
      oxv::eigen::minEigenValKernel(A.data(), C.data(), B.data(), 4 * n, mins.data(), 4 * n, roi, 2.0f);
      int differ = 0, differOutcome = 0, differMin = 0;
      for (int i = 0; i < n; ++i) {
        const Fields want = workedValsVecs(A[i], B[i], C[i], 1.0f, sign, true);
        const Fields unfused = workedValsVecs(A[i], B[i], C[i], 1.0f, sign, false);
        ASSERT_EQ(std::memcmp(&out[6 * i], want.f, 24), 0)
            << i << " A " << A[i] << " B " << B[i] << " C " << C[i] << (vector ? " vector" : " plain");
        differ += std::memcmp(want.f, unfused.f, 24) != 0;
        differOutcome += (want.f[0] == 0) != (unfused.f[0] == 0);
        const float m = workedMinimum(A[i], B[i], C[i], 2.0f, true);
        ASSERT_EQ(std::memcmp(&mins[i], &m, 4), 0) << i;
        differMin += m != workedMinimum(A[i], B[i], C[i], 2.0f, false);
      }
      EXPECT_GT(differ, 100);
      EXPECT_GT(differOutcome, 0);
      EXPECT_GT(differMin, 100);
    }
  }
}

// Single pixels worked by hand with scale 1.
TEST(EigenKernels, WorkedPixels) {
  struct Case {
    float A, B, C;
    float want[6];
  };
  const Case cases[] = {
      // a = c = b = 0: not degenerate; lambdas 0, vectors 0 through the floor.
      {0, 0, 0, {0, 0, 0, 0, 0, 0}},
      // b = 0 < t = 0.004: lambdas 4 and 1, fixed vectors.
      {4, 0, 1, {4, 1, 0, 1, 1, 0}},
      {1, 0, 4, {4, 1, 0, 1, 1, 0}},
      // det = 4 - 4 = 0 < t: degenerate.
      {2, 2, 2, {0, 0, 0, 0, 0, 0}},
      // min(a, c) = 0 < t: degenerate.
      {5, 0, 0, {0, 0, 0, 0, 0, 0}},
      // [2 1; 1 2]: lambdas 3, 1; e1 = 1, e2 = -1, norms sqrt(2); sign -1:
      // x = -b / sqrt(2).
      {2, 1, 2, {3, 1, -0.70710677f, 0.70710677f, -0.70710677f, -0.70710677f}},
      // [3 0.002; 0.002 3]: |b| = 0.002 < t = 0.003: fixed.
      {3, 0.002f, 3, {3.002f, 2.998f, 0, 1, 1, 0}},
  };
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases) {
      // Nine copies, so that the vector rows take the pixel in a full vector
      // and in the tail.
      std::vector<float> A(9, c.A), B(9, c.B), C(9, c.C), out(54);
      oxv::eigen::eigenValsVecsKernel(A.data(), C.data(), B.data(), 36, out.data(), 216, {9, 1},
                                      1.0f, -1);
      for (int p = 0; p < 9; ++p)
        for (int i = 0; i < 6; ++i)
          EXPECT_EQ(out[6 * p + i], c.want[i]) << c.A << " " << c.B << " " << c.C << " field " << i;
    }
  }
  // The minimum: [2 1; 1 2] with scale 1 gives 1; a straight edge 0; a
  // constant 0; rounding may leave it below zero, unclamped.
  const float mins[][4] = {{2, 1, 2, 1}, {9, 0, 0, 0}, {0, 0, 0, 0}};
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const auto& m : mins) {
      std::vector<float> A(17, m[0]), B(17, m[1]), C(17, m[2]), out(17);
      oxv::eigen::minEigenValKernel(A.data(), C.data(), B.data(), 68, out.data(), 68, {17, 1}, 1.0f);
      for (float v : out) EXPECT_EQ(v, m[3]);
    }
    // A nearly singular tensor whose rounded root exceeds a + c.
    bool negative = false;
    for (int i = 1; i < 2000 && !negative; ++i) {
      const float a = 1.0f + i * 1.1920929e-07f, c = 3.0f - i * 2.3841858e-07f;
      const float b = std::sqrt(a * c);
      float out = 0;
      oxv::eigen::minEigenValKernel(&a, &c, &b, 4, &out, 4, {1, 1}, 1.0f);
      EXPECT_EQ(out, workedMinimum(a, b, c, 1.0f, true));
      negative = out < 0;
    }
    EXPECT_TRUE(negative);
  }
}

// Random rows plus special values (zeros, infinities, NaN, denormals,
// negative means): vector rows against plain rows, every length 0 .. 70,
// the destination ending at a guard page.
TEST(EigenKernels, VectorRowsMatchPlainRows) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector kernels on this processor";
  const oxv::eigen::VectorRows vec = oxv::eigen::vectorRows();
  ASSERT_NE(vec.valsVecs, nullptr);
  std::mt19937 g(7);
  const float specials[] = {0.0f, -0.0f, 1e-40f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), -3.0f, 1e30f};
  const auto value = [&](int i) {
    const int k = static_cast<int>(g() % 16);
    if (k == 0) return specials[g() % 8];
    if (k < 4) return std::uniform_real_distribution<float>(0, 2e-3f)(g);
    return std::uniform_real_distribution<float>(-50, 5000)(g) * (i % 3 == 0 ? 1.0f : 1e-3f);
  };
  for (int n = 0; n <= 70; ++n)
    for (int round = 0; round < 4; ++round) {
      std::vector<float> A(n + 1), B(n + 1), C(n + 1);
      for (int i = 0; i < n; ++i) A[i] = std::fabs(value(i)), B[i] = value(i), C[i] = std::fabs(value(i));
      if (round == 3)
        for (int i = 0; i < n; ++i) A[i] = -A[i];
      const float scale = round == 0 ? 1.0f : 2.4509805e-4f;
      GuardedBuffer vb(6 * 4 * static_cast<size_t>(n)), pb(6 * 4 * static_cast<size_t>(n));
      auto* vo = reinterpret_cast<float*>(vb.data());
      auto* po = reinterpret_cast<float*>(pb.data());
      for (float sign : {-1.0f, 1.0f}) {
        vec.valsVecs(A.data(), C.data(), B.data(), vo, n, scale, sign);
        oxv::eigen::plain::valsVecsRow(A.data(), C.data(), B.data(), po, n, scale, sign);
        ASSERT_TRUE(sameFloats(vo, po, 6 * n)) << n << " " << round;
        vec.minimum(A.data(), C.data(), B.data(), vo, n, scale);
        oxv::eigen::plain::minimumRow(A.data(), C.data(), B.data(), po, n, scale);
        ASSERT_TRUE(sameFloats(vo, po, n)) << n;
      }
      // Products: the three planes end at guard pages too.
      GuardedBuffer v1(4 * n), v2(4 * n), v3(4 * n), p1(4 * n), p2(4 * n), p3(4 * n);
      auto f = [](GuardedBuffer& b) { return reinterpret_cast<float*>(b.data()); };
      vec.covariance32f(A.data(), B.data(), f(v1), f(v2), f(v3), n);
      oxv::eigen::plain::covarianceRow_32f(A.data(), B.data(), f(p1), f(p2), f(p3), n);
      ASSERT_TRUE(sameFloats(v1.data(), p1.data(), n));
      ASSERT_TRUE(sameFloats(v2.data(), p2.data(), n));
      ASSERT_TRUE(sameFloats(v3.data(), p3.data(), n));
      std::vector<int16_t> dx(n + 1), dy(n + 1);
      for (int i = 0; i < n; ++i)
        dx[i] = static_cast<int16_t>(g() % 24481) - 12240, dy[i] = static_cast<int16_t>(g() % 24481) - 12240;
      vec.covariance8u32f(dx.data(), dy.data(), f(v1), f(v2), f(v3), n);
      oxv::eigen::plain::covarianceRow_8u32f(dx.data(), dy.data(), f(p1), f(p2), f(p3), n);
      ASSERT_EQ(std::memcmp(v1.data(), p1.data(), 4 * n), 0);
      ASSERT_EQ(std::memcmp(v2.data(), p2.data(), 4 * n), 0);
      ASSERT_EQ(std::memcmp(v3.data(), p3.data(), 4 * n), 0);
    }
}

// The 16-bit products are the exact integer products rounded once: beyond
// 2^24 (Sobel 5x5 sums reach 12240) they round to nearest, ties to even.
TEST(EigenKernels, IntegerProducts) {
  const int16_t dx[] = {12240, -12240, 4097, 4097, 4099, 1020, -1, 0, 12239, 8191, 3, -7, 4081, 11, 12, 13, 14};
  const int16_t dy[] = {12240, 12239, 4097, -4095, 4099, -1020, -1, 5, -12239, 8193, 0, 9, 4079, 1, 1, 1, 1};
  const int n = 17;
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    std::vector<float> xx(n), yy(n), xy(n);
    oxv::eigen::eigenCovariance_8u32f(dx, dy, xx.data(), yy.data(), xy.data(), n, {n, 1});
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(xx[i], static_cast<float>(int64_t{dx[i]} * dx[i])) << i;
      EXPECT_EQ(yy[i], static_cast<float>(int64_t{dy[i]} * dy[i])) << i;
      EXPECT_EQ(xy[i], static_cast<float>(int64_t{dx[i]} * dy[i])) << i;
    }
    // 4097 * 4097 = 16785409 = 2^24 + 8193: the nearest float is 16785408.
    EXPECT_EQ(xx[2], 16785408.0f);
  }
}

// The region kernels walk rows at their steps and write only the region's
// pixels: bytes past each row stay as they were.
TEST(EigenKernels, RegionKernelsKeepToTheRegion) {
  const int w = 13, h = 5, planeStep = 16, dstFloats = 6 * w + 3;
  std::vector<float> A(planeStep * h), B(planeStep * h), C(planeStep * h);
  std::mt19937 g(3);
  for (int i = 0; i < planeStep * h; ++i) {
    A[i] = float(g() % 1000), C[i] = float(g() % 1000), B[i] = float(g() % 600) - 300.0f;
  }
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    std::vector<float> out(dstFloats * h, -9.0f), mins(20 * h, -9.0f);
    oxv::eigen::eigenValsVecsKernel(A.data(), C.data(), B.data(), planeStep * 4, out.data(),
                                    dstFloats * 4, {w, h}, 0.01f, 1);
    oxv::eigen::minEigenValKernel(A.data(), C.data(), B.data(), planeStep * 4, mins.data(), 80,
                                  {w, h}, 0.01f);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float want[6];
        const int i = y * planeStep + x;
        valsVecsPixel(A[i], B[i], C[i], 0.01f, 1.0f, want);
        EXPECT_EQ(std::memcmp(&out[y * dstFloats + 6 * x], want, 24), 0) << x << "," << y;
        EXPECT_EQ(mins[y * 20 + x], minimumPixel(A[i], B[i], C[i], 0.01f));
      }
      for (int x = 6 * w; x < dstFloats; ++x) EXPECT_EQ(out[y * dstFloats + x], -9.0f);
      for (int x = w; x < 20; ++x) EXPECT_EQ(mins[y * 20 + x], -9.0f);
    }
    std::vector<float> xx(planeStep * h, -9.0f), yy(planeStep * h, -9.0f), xy(planeStep * h, -9.0f);
    oxv::eigen::eigenCovariance_32f(A.data(), B.data(), xx.data(), yy.data(), xy.data(), planeStep, {w, h});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < planeStep; ++x) {
        const int i = y * planeStep + x;
        EXPECT_EQ(xx[i], x < w ? A[i] * A[i] : -9.0f);
        EXPECT_EQ(yy[i], x < w ? B[i] * B[i] : -9.0f);
        EXPECT_EQ(xy[i], x < w ? A[i] * B[i] : -9.0f);
      }
  }
}

}  // namespace
}  // namespace eigentest
