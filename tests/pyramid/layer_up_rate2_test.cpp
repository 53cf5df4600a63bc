// Layer up, the fixed-weight doubling (kernel 1, 4, 6, 4, 1 at rate 2, 8u and
// 32f one channel): the worked examples, a plain model over many sizes with
// the plain and the vector kernels, the fused 64-bit member, and cv::pyrUp
// as a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "layer_up_test_util.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace uptest;

const std::vector<double> kBinomial{1, 4, 6, 4, 1};

template <typename T>
Image<T> doubleUp(UpForm f, const Image<T>& src, int64_t dw, int64_t dh, int64_t extraStep = 0) {
  GuardedSpec g = makeSpec(f, src.width, src.height, 2.0f, kBinomial);
  EXPECT_EQ(g.status, StatusNoError);
  oxvtest::GuardedPlane<T> s = planeOf(src, extraStep);
  oxvtest::GuardedPlane<T> d(dw, dh, 1, dw * int64_t(sizeof(T)) + extraStep);
  EXPECT_EQ(upRun(f, s.data(), s.step(), src.width, src.height, d.data(), d.step(), dw, dh,
                  g.spec),
            StatusNoError)
      << info(f).name << " " << src.width << "x" << src.height << " -> " << dw << "x" << dh;
  EXPECT_TRUE(d.canariesIntact());
  EXPECT_TRUE(g.slackIntact());
  return imageOf(d);
}

template <typename T>
Image<T> fromRows(const std::vector<std::vector<double>>& rows) {
  Image<T> img(int64_t(rows[0].size()), int64_t(rows.size()), 1);
  for (int64_t y = 0; y < img.height; ++y)
    for (int64_t x = 0; x < img.width; ++x) img.at(x, y) = static_cast<T>(rows[y][x]);
  return img;
}

template <typename T>
void expectRows(const Image<T>& got, const std::vector<std::vector<double>>& rows,
                const std::string& name) {
  ASSERT_EQ(got.height, int64_t(rows.size())) << name;
  for (int64_t y = 0; y < got.height; ++y) {
    ASSERT_EQ(got.width, int64_t(rows[y].size())) << name;
    for (int64_t x = 0; x < got.width; ++x)
      EXPECT_EQ(double(got.at(x, y)), rows[y][x]) << name << " at " << x << "," << y;
  }
}

// ---- the worked examples ----------------------------------------------------------------
TEST(LayerUpRate2, WorkedExamples) {
  for (int64_t dh : {1, 2}) {
    std::vector<std::vector<double>> rows8(size_t(dh), {13, 15, 19, 20});
    expectRows(doubleUp(u8C1, fromRows<uint8_t>({{10, 20}}), 4, dh), rows8, "8u row");
    std::vector<std::vector<double>> rows32(size_t(dh), {2, 4, 7, 8});
    expectRows(doubleUp(f32C1, fromRows<float>({{0, 8}}), 4, dh), rows32, "32f row");
    expectRows(doubleUp(f32C1L, fromRows<float>({{0, 8}}), 4, dh), rows32, "32f_L row");
    // one column: the same down the column, into columns 0 and 1
    for (int64_t dw : {1, 2}) {
      std::vector<std::vector<double>> col8 = {std::vector<double>(size_t(dw), 13),
                                               std::vector<double>(size_t(dw), 15),
                                               std::vector<double>(size_t(dw), 19),
                                               std::vector<double>(size_t(dw), 20)};
      expectRows(doubleUp(u8C1, fromRows<uint8_t>({{10}, {20}}), dw, 4), col8, "8u column");
      std::vector<std::vector<double>> col32 = {std::vector<double>(size_t(dw), 2),
                                                std::vector<double>(size_t(dw), 4),
                                                std::vector<double>(size_t(dw), 7),
                                                std::vector<double>(size_t(dw), 8)};
      expectRows(doubleUp(f32C1, fromRows<float>({{0}, {8}}), dw, 4), col32, "32f column");
      expectRows(doubleUp(f32C1L, fromRows<float>({{0}, {8}}), dw, 4), col32, "32f_L column");
      // a single pixel
      const std::vector<std::vector<double>> seven(size_t(dh), std::vector<double>(size_t(dw), 7));
      expectRows(doubleUp(u8C1, fromRows<uint8_t>({{7}}), dw, dh), seven, "8u pixel");
      expectRows(doubleUp(f32C1, fromRows<float>({{7}}), dw, dh), seven, "32f pixel");
    }
  }
  // Two dimensions, source rows (0, 0) and (0, 64): 32f mirrors the far
  // edges, 8u repeats them.
  const std::vector<std::vector<double>> mirrored = {
      {4, 8, 12, 8}, {8, 16, 24, 16}, {12, 24, 36, 24}, {8, 16, 24, 16}};
  const std::vector<std::vector<double>> repeated = {
      {4, 8, 14, 16}, {8, 16, 28, 32}, {14, 28, 49, 56}, {16, 32, 56, 64}};
  expectRows(doubleUp(f32C1, fromRows<float>({{0, 0}, {0, 64}}), 4, 4), mirrored, "32f 2x2");
  expectRows(doubleUp(f32C1L, fromRows<float>({{0, 0}, {0, 64}}), 4, 4), mirrored, "32f_L 2x2");
  expectRows(doubleUp(u8C1, fromRows<uint8_t>({{0, 0}, {0, 64}}), 4, 4), repeated, "8u 2x2");
  // One column or row fewer: the doubled image without its last column or
  // row, nothing stored behind it (the planes end at guard pages).
  auto cut = [](std::vector<std::vector<double>> rows, int64_t w, int64_t h) {
    rows.resize(size_t(h));
    for (auto& r : rows) r.resize(size_t(w));
    return rows;
  };
  for (auto [w, h] : {std::pair<int64_t, int64_t>{3, 4}, {4, 3}, {3, 3}}) {
    expectRows(doubleUp(f32C1, fromRows<float>({{0, 0}, {0, 64}}), w, h, 4), cut(mirrored, w, h),
               "32f cut");
    expectRows(doubleUp(u8C1, fromRows<uint8_t>({{0, 0}, {0, 64}}), w, h, 1), cut(repeated, w, h),
               "8u cut");
  }
}

// ---- the model ----------------------------------------------------------------------------
// 8u, as the doubling reads: filtered rows F (2w values, u32) with s[-1] = s[1]
// and s[w] = s[w-1], then down the rows with F[-1] = F[1] and F[h] = F[h-1];
// a side of one pixel stands for its own neighbours.
Image<uint8_t> model8u(const Image<uint8_t>& s, int64_t dw, int64_t dh) {
  const int64_t w = s.width, h = s.height;
  std::vector<std::vector<uint32_t>> F(size_t(h), std::vector<uint32_t>(size_t(2 * w)));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t a = s.at(x > 0 ? x - 1 : (w > 1 ? 1 : 0), y), b = s.at(x, y);
      const uint32_t c = s.at(x + 1 < w ? x + 1 : w - 1, y);
      F[y][2 * x] = a + 6 * b + c;
      F[y][2 * x + 1] = 4 * (b + c);
    }
  Image<uint8_t> d(dw, dh, 1);
  for (int64_t Y = 0; Y < dh; ++Y)
    for (int64_t X = 0; X < dw; ++X) {
      const int64_t y = Y / 2;
      const uint32_t up = F[y > 0 ? y - 1 : (h > 1 ? 1 : 0)][X], cur = F[y][X];
      const uint32_t down = F[y + 1 < h ? y + 1 : h - 1][X];
      d.at(X, Y) = uint8_t(((Y % 2 == 0) ? up + 6 * cur + down + 32 : 4 * (cur + down) + 32) >> 6);
    }
  return d;
}

// 32f in the order the doubling fixes: one row or one column with the far
// sample repeated and the first even output (6 s0 + 2 s1) / 8; otherwise rows
// filtered as (6 s + s-) + s+ and 4 (s + s+), mirrored at both edges, then
// columns as ((6 F + F-) + F+) / 64 and (F + F+) / 16.  `fused` forms each
// 6 a + b in one rounding.
Image<float> model32f(const Image<float>& s, int64_t dw, int64_t dh, bool fused) {
  auto six = [fused](float a, float b) { return fused ? std::fma(6.0f, a, b) : 6.0f * a + b; };
  const int64_t w = s.width, h = s.height;
  Image<float> d(dw, dh, 1);
  auto line = [&](int64_t n, auto at, int64_t j) {  // output j of the one-dimensional doubling
    const int64_t i = j / 2;
    const float cur = at(i), next = at(i + 1 < n ? i + 1 : n - 1);
    if (j % 2 == 1) return 0.5f * (cur + next);
    if (i == 0) return six(cur, 2.0f * next) * 0.125f;
    return (six(cur, at(i - 1)) + next) * 0.125f;
  };
  if (h == 1 || w == 1) {
    for (int64_t Y = 0; Y < dh; ++Y)
      for (int64_t X = 0; X < dw; ++X)
        d.at(X, Y) = h == 1 ? line(w, [&](int64_t i) { return s.at(i, 0); }, X)
                            : line(h, [&](int64_t i) { return s.at(0, i); }, Y);
    return d;
  }
  auto mirror = [](int64_t i, int64_t n) { return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i); };
  auto F = [&](int64_t y, int64_t X) {  // filtered row y (mirrored), output column X
    y = mirror(y, h);
    const int64_t x = X / 2;
    const float a = s.at(mirror(x - 1, w), y), b = s.at(x, y), c = s.at(mirror(x + 1, w), y);
    return X % 2 == 0 ? six(b, a) + c : 4.0f * (b + c);
  };
  for (int64_t Y = 0; Y < dh; ++Y)
    for (int64_t X = 0; X < dw; ++X) {
      const int64_t y = Y / 2;
      d.at(X, Y) = Y % 2 == 0 ? (six(F(y, X), F(y - 1, X)) + F(y + 1, X)) * 0.015625f
                              : 0.0625f * (F(y, X) + F(y + 1, X));
    }
  return d;
}

TEST(LayerUpRate2, ModelOverSizesAndKernels) {
  const int64_t widths[] = {1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 64, 100};
  const int64_t heights[] = {1, 2, 3, 4, 7};
  uint32_t seed = 5;
  for (int vector = 0; vector < 2; ++vector) {
    if (vector == 1 && !oxv::simd::enabled()) continue;
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    for (int64_t w : widths)
      for (int64_t h : heights)
        for (int64_t dw : {2 * w - 1, 2 * w})
          for (int64_t dh : {2 * h - 1, 2 * h}) {
            const std::string name = std::to_string(w) + "x" + std::to_string(h) + " -> " +
                                     std::to_string(dw) + "x" + std::to_string(dh) +
                                     (vector ? " vector" : " plain");
            const Image<uint8_t> s8 = randomImage<uint8_t>(w, h, 1, seed++, 0, 256);
            ASSERT_EQ(doubleUp(u8C1, s8, dw, dh, 3).v, model8u(s8, dw, dh).v) << "8u " << name;
            const Image<float> s32 = randomImage<float>(w, h, 1, seed++, -10, 10);
            const Image<float> got = doubleUp(f32C1, s32, dw, dh, 8);
            const Image<float> gotL = doubleUp(f32C1L, s32, dw, dh, 4);
            const Image<float> want = model32f(s32, dw, dh, false);
            const Image<float> wantL = model32f(s32, dw, dh, true);
            for (size_t i = 0; i < want.v.size(); ++i) {
              ASSERT_EQ(got.v[i], want.v[i]) << "32f " << name << " at " << i;
              ASSERT_EQ(gotL.v[i], wantL.v[i]) << "32f_L " << name << " at " << i;
            }
          }
  }
}

// Where no step rounds (small integers) the fused and the unfused members
// agree bit for bit; elsewhere by a rounding.
TEST(LayerUpRate2, FusedMemberMatches) {
  for (auto [w, h] : {std::pair<int64_t, int64_t>{37, 9}, {1, 20}, {20, 1}, {2, 2}}) {
    Image<float> ints = randomImage<float>(w, h, 1, 3, 0, 1000);
    for (float& v : ints.v) v = std::floor(v);
    EXPECT_EQ(doubleUp(f32C1, ints, 2 * w, 2 * h).v, doubleUp(f32C1L, ints, 2 * w, 2 * h).v);
    const Image<float> any = randomImage<float>(w, h, 1, 4, -1, 1);
    const Image<float> a = doubleUp(f32C1, any, 2 * w, 2 * h), b = doubleUp(f32C1L, any, 2 * w, 2 * h);
    for (size_t i = 0; i < a.v.size(); ++i) ASSERT_NEAR(a.v[i], b.v[i], 1e-6) << i;
  }
}

#ifdef OXV_HAVE_OPENCV
// cv::pyrUp doubles with the same weights and repeats the far edge as the 8u
// member does: 8u identical at 2w x 2h; at odd sizes all but the last row and
// column.  32f mirrors the far edge where cv::pyrUp does not: all but the
// last two rows and columns, within float rounding.
TEST(LayerUpRate2, PeerPyrUp) {
  const std::pair<int, int> sizes[] = {{2, 2}, {7, 5}, {16, 9}, {33, 17}, {100, 61}, {320, 240}};
  uint32_t seed = 11;
  for (auto [w, h] : sizes)
    for (bool odd : {false, true}) {
      const int dw = 2 * w - (odd ? 1 : 0), dh = 2 * h - (odd ? 1 : 0);
      const Image<uint8_t> s8 = randomImage<uint8_t>(w, h, 1, seed++, 0, 256);
      const Image<uint8_t> d8 = doubleUp(u8C1, s8, dw, dh);
      cv::Mat m8(h, w, CV_8UC1, const_cast<uint8_t*>(s8.v.data())), p8;
      cv::pyrUp(m8, p8, cv::Size(dw, dh));
      const int lastX = odd ? dw - 1 : dw, lastY = odd ? dh - 1 : dh;
      for (int y = 0; y < lastY; ++y)
        for (int x = 0; x < lastX; ++x)
          ASSERT_EQ(d8.at(x, y), p8.at<uint8_t>(y, x)) << w << "x" << h << " at " << x << "," << y;
      const Image<float> s32 = randomImage<float>(w, h, 1, seed++, 0, 1);
      const Image<float> d32 = doubleUp(f32C1, s32, dw, dh);
      cv::Mat m32(h, w, CV_32FC1, const_cast<float*>(s32.v.data())), p32;
      cv::pyrUp(m32, p32, cv::Size(dw, dh));
      for (int y = 0; y < dh - 2; ++y)
        for (int x = 0; x < dw - 2; ++x)
          ASSERT_NEAR(d32.at(x, y), p32.at<float>(y, x), 1e-6 * std::max(1.0f, std::fabs(p32.at<float>(y, x))))
              << w << "x" << h << " at " << x << "," << y;
    }
}
#endif

}  // namespace
