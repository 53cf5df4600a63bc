// Exact Euclidean distance transform: worked examples, squared distances
// against a brute-force reference (plain and vector column passes), the
// square roots, size queries, check order, shared memory, huge geometries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "distance/edt.h"
#include "euclid_test_util.h"
#include "frame/simd.h"
#include "frame/vector_math.h"
#include "mxcsr.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace euclidtest;
using oxv::simd::ScopedKernelChoice;

// The squared distances, before the square roots, through the internal
// passes: the column pass (plain or vector groups) and the row pass.
std::vector<float> squared(const Image& im, bool vector) {
  const int64_t w = im.w, h = im.h;
  std::vector<uint8_t> src(im.px);
  std::vector<float> dst(size_t(w * h), -1.0f);
  const oxv::distance::EdtPlane p{src.data(), w, dst.data(), w * 4, w, h};
  ScopedKernelChoice choice(vector);
  // Whole passes as the transform runs them, minus the roots.
  // The vector kernel's scratch is 64-byte aligned, as the transform gives it.
  std::vector<int32_t> raw(size_t(h * oxv::distance::kEdtGroup) + 16);
  int32_t* b = raw.data() + (16 - (reinterpret_cast<uintptr_t>(raw.data()) % 64) / 4) % 16;
  int64_t x = 0;
  if (const auto group = oxv::distance::edtColumnGroupKernel())
    for (; x + oxv::distance::kEdtGroup <= w; x += oxv::distance::kEdtGroup) group(p, x, b);
  oxv::distance::edtColumnsPlain(p, x, w, b);
  const size_t n = size_t(w + 1);
  std::vector<float> sq(n), half(n), f(n), g(n), z(n + 1);
  std::vector<int32_t> v(n), u(n);
  oxv::distance::EdtRowScratch s{sq.data(), half.data(), f.data(), g.data(),
                                 z.data(),  v.data(),    u.data()};
  oxv::distance::edtTables(w, s);
  for (int64_t y = 0; y < h; ++y) oxv::distance::edtRow(dst.data() + y * w, w, s);
  return dst;
}

// What the squared pass should hold: the exact square rounded once, FLT_MAX
// where no zero pixel exists.
float expectedSquare(int64_t d) { return d < 0 ? FLT_MAX : static_cast<float>(d); }

void expectSquaredMatch(const Image& im, const char* what) {
  const std::vector<int64_t> ref = bruteSquared(im);
  for (bool vector : {false, true}) {
    const std::vector<float> got = squared(im, vector);
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) {
        const size_t i = size_t(y) * im.w + x;
        ASSERT_EQ(bitsOf(got[i]), bitsOf(expectedSquare(ref[i])))
            << what << " " << im.w << "x" << im.h << " at (" << x << ", " << y << ")"
            << (vector ? " vector" : " plain") << ": " << got[i] << " vs " << ref[i];
      }
  }
}

// The export's results are the square-root kernel's roots of the exact
// squares, within 2 ulp of the correctly rounded root.
void expectRootsMatch(const Image& im, const Output& out, const char* what) {
  ASSERT_EQ(out.status, StatusNoError) << what;
  const std::vector<int64_t> ref = bruteSquared(im);
  std::vector<float> sq(ref.size());
  for (size_t i = 0; i < ref.size(); ++i) sq[i] = expectedSquare(ref[i]);
  std::vector<float> roots(sq.size());
  oxv::sqrtKernel_32f(sq.data(), roots.data(), int32_t(sq.size()));
  for (size_t i = 0; i < sq.size(); ++i) {
    ASSERT_EQ(bitsOf(out.values[i]), bitsOf(roots[i]))
        << what << " " << im.w << "x" << im.h << " at " << i % im.w << ", " << i / im.w;
    const float exact = std::sqrt(sq[i]);
    ASSERT_LE(std::fabs(out.values[i] - exact), 2 * (std::nextafter(exact, FLT_MAX) - exact))
        << what << " at " << i;
  }
}

// ---- worked examples ---------------------------------------------------------

TEST(TrueDistanceTransform, WorkedExamples) {
  const float noSeed = std::sqrt(FLT_MAX);
  struct Case {
    const char* name;
    Image im;
    std::vector<float> squares;  // expected before the roots, row-major
  };
  const float M = FLT_MAX;
  const std::vector<Case> cases = {
      {"5x1 tie", Image{5, 1, {0, 9, 9, 9, 0}}, {0, 1, 4, 1, 0}},
      {"1x1 zero", Image{1, 1, {0}}, {0}},
      {"1x1 seven", Image{1, 1, {7}}, {M}},
      {"one row", Image{7, 1, {5, 5, 0, 5, 5, 5, 0}}, {4, 1, 0, 1, 4, 1, 0}},
      {"one column", Image{1, 6, {5, 0, 5, 5, 5, 5}}, {1, 0, 1, 4, 9, 16}},
      {"3x2 no seed", Image{3, 2, {1, 2, 3, 4, 5, 6}}, {M, M, M, M, M, M}},
      {"4x5 seed at origin", seeded(4, 5, {{0, 0}}),
       {0, 1, 4, 9, 1, 2, 5, 10, 4, 5, 8, 13, 9, 10, 13, 18, 16, 17, 20, 25}},
      // Columns 1 and 2 hold no zero pixel; the row pass crosses them.
      {"empty columns", Image{4, 3, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0}},
       {0, 1, 4, 4, 1, 2, 2, 1, 4, 4, 1, 0}},
  };
  for (const Case& c : cases) {
    for (bool vector : {false, true}) {
      const std::vector<float> got = squared(c.im, vector);
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(bitsOf(got[i]), bitsOf(c.squares[i])) << c.name << " at " << i;
    }
    const Output out = edt(c.im, Layout{3, 5});
    ASSERT_EQ(out.status, StatusNoError) << c.name;
    for (size_t i = 0; i < out.values.size(); ++i) {
      const float want = c.squares[i] == M ? noSeed : std::sqrt(c.squares[i]);
      EXPECT_NEAR(out.values[i], want, 2.5e-7 * want) << c.name << " at " << i;
    }
  }
  // The worked values: (3, 4) about 5, (1, 1) about 1.4142135, no seed about
  // 1.8446743e19.
  const Output origin = edt(seeded(4, 5, {{0, 0}}));
  EXPECT_NEAR(origin.at(3, 4, 4), 5.0f, 1e-6);
  EXPECT_NEAR(origin.at(1, 1, 4), 1.4142135f, 2e-7);
  const Output none = edt(Image{1, 1, {7}});
  EXPECT_NEAR(none.values[0], 1.8446743e19f, 2e12);
}

// ---- brute force ---------------------------------------------------------------

TEST(TrueDistanceTransform, MatchesBruteForce) {
  std::mt19937 rng(46);
  struct Shape {
    int w, h;
  };
  std::vector<Shape> shapes;
  for (int w : {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 48}) shapes.push_back({w, 1 + int(rng() % 20)});
  for (int h : {1, 2, 5, 40}) shapes.push_back({1 + int(rng() % 40), h});
  shapes.push_back({70, 60});
  for (const Shape& s : shapes)
    for (double share : {0.0, 0.002, 0.03, 0.3, 0.9}) {
      const Image im = randomImage(rng, s.w, s.h, share);
      expectSquaredMatch(im, "random");
      for (bool vector : {false, true}) {
        ScopedKernelChoice choice(vector);
        expectRootsMatch(im, edt(im, Layout{int(rng() % 3), int(rng() % 3)}), "random");
      }
    }
}

// Long rows and columns: squares beyond 2^32 stay exact products (a 32-bit
// product would wrap at 65536), rounded once to float.
TEST(TrueDistanceTransform, SquaresOfLongDistances) {
  struct Case {
    int w, h;
  };
  for (Case c : {Case{70001, 1}, Case{1, 70001}, Case{17, 66000}}) {
    Image im{c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h, 1)};
    im.px[0] = 0;
    for (bool vector : {false, true}) {
      const std::vector<float> got = squared(im, vector);
      // The column's square, then the row's, each rounded once, then their
      // float sum.
      const float last = float(int64_t(c.h - 1) * (c.h - 1)) + float(int64_t(c.w - 1) * (c.w - 1));
      EXPECT_EQ(bitsOf(got.back()), bitsOf(last)) << c.w << "x" << c.h;
      const int64_t mid = c.w > c.h ? 65537 : 0;
      if (c.w > c.h) EXPECT_EQ(got[mid], float(mid * mid));
    }
    const Output out = edt(im);
    ASSERT_EQ(out.status, StatusNoError);
    EXPECT_NEAR(out.values.back(), std::hypot(double(c.w - 1), double(c.h - 1)), 0.01);
  }
}

// Plain and vector passes give the same bits for every width around the
// vector group, with gaps after the rows.
TEST(TrueDistanceTransform, PlainAndVectorAgree) {
  std::mt19937 rng(7);
  for (int w = 1; w <= 50; ++w)
    for (int h : {1, 3, 9}) {
      const Image im = randomImage(rng, w, h, 0.05);
      const Layout g{int(rng() % 9), int(rng() % 5)};
      ScopedKernelChoice plain(false);
      const Output a = edt(im, g);
      ScopedKernelChoice vector(true);
      const Output b = edt(im, g);
      ASSERT_EQ(a.values.size(), b.values.size());
      for (size_t i = 0; i < a.values.size(); ++i)
        ASSERT_EQ(bitsOf(a.values[i]), bitsOf(b.values[i])) << w << "x" << h << " at " << i;
    }
}

// Integer squares below 2^24 are exact under any rounding direction.
TEST(TrueDistanceTransform, RoundingModesKeepExactSquares) {
  std::mt19937 rng(3);
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (int i = 0; i < 6; ++i) {
      Image im = randomImage(rng, 5 + int(rng() % 40), 1 + int(rng() % 30), 0.05);
      for (int x = 0; x < im.w; ++x) im.px[size_t(rng() % im.h) * im.w + x] = 0;  // every column
      expectSquaredMatch(im, "rounding");
      EXPECT_EQ(edt(im).status, StatusNoError);
    }
  }
}

// ---- square roots of rows ---------------------------------------------------------

TEST(TrueDistanceTransform, SqrtRowWithStatus) {
  using oxv::distance::sqrtRowWithStatus_32f;
  float v[4] = {4, 9, 0, 2};
  float out[4];
  EXPECT_EQ(sqrtRowWithStatus_32f(nullptr, out, 4), StatusNullPointer);
  EXPECT_EQ(sqrtRowWithStatus_32f(v, nullptr, 4), StatusNullPointer);
  EXPECT_EQ(sqrtRowWithStatus_32f(nullptr, out, 0), StatusNullPointer);
  EXPECT_EQ(sqrtRowWithStatus_32f(v, out, 0), StatusSizeError);
  EXPECT_EQ(sqrtRowWithStatus_32f(v, out, 4), StatusNoError);
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 3.0f);
  EXPECT_EQ(out[2], 0.0f);
  float neg[3] = {1, -1, 4};
  EXPECT_EQ(sqrtRowWithStatus_32f(neg, neg, 3), StatusWarningSqrtNegative);
  EXPECT_TRUE(std::isnan(neg[1]));
  EXPECT_EQ(neg[2], 2.0f);
}

// ---- sizes and checks ---------------------------------------------------------------

TEST(TrueDistanceTransform, BufferSizes) {
  struct Case {
    int w, h;
    int32_t bytes;
  };
  const Case cases[] = {
      {640, 480, 46804},  {1, 1, 320},        {480, 640, 33280 + 17920 + 84},
      {5, 1, 8 * 52 + 112}, {4, 4, 4 * 52 + 112 + 84}, {1, 1000, 1000 * 80 + 84},
  };
  for (Case c : cases) {
    int32_t got = -1;
    EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({c.w, c.h}, &got), StatusNoError);
    EXPECT_EQ(got, c.bytes) << c.w << "x" << c.h;
  }
  // The formula for every small size (the layout fits inside it).
  for (int w = 1; w < 80; ++w)
    for (int h = 1; h < 80; h += 7) {
      int32_t got = -1;
      ASSERT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({w, h}, &got), StatusNoError);
      const int m = std::max(w, h);
      ASSERT_EQ(got, (m + 3) / 4 * 4 * 52 + h * 28 + 84) << w << "x" << h;
      ASSERT_LE(oxv::distance::edtLayoutBytes(w, h), got);
    }
  int32_t got = 77;
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({4, 4}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({0, 4}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({0, 4}, &got), StatusSizeError);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({4, -1}, &got), StatusSizeError);
  // Above 2^31 - 1 bytes: refused, never wrapped.
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({41297762, 1}, &got),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({1, 26843545}, &got),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({INT32_MAX, INT32_MAX}, &got),
            StatusSizeTooLarge);
  EXPECT_EQ(got, 77);
  EXPECT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({41297760, 1}, &got), StatusNoError);
  EXPECT_EQ(got, 41297760 * 52 + 28 + 84);
}

TEST(TrueDistanceTransform, CheckOrder) {
  uint8_t src[64] = {};
  float dst[64];
  uint8_t buffer[2048];
  const ImageSize roi{4, 4};
  struct Case {
    const char* name;
    const uint8_t* s;
    int32_t ss;
    float* d;
    int32_t ds;
    ImageSize roi;
    uint8_t* b;
    StatusCode want;
  };
  const Case cases[] = {
      {"null source", nullptr, 4, dst, 16, roi, buffer, StatusNullPointer},
      {"null destination", src, 4, nullptr, 16, roi, buffer, StatusNullPointer},
      {"null buffer before sizes", src, 4, dst, 16, {0, 0}, nullptr, StatusNullPointer},
      {"width 0", src, 4, dst, 16, {0, 4}, buffer, StatusSizeError},
      {"height 0 before steps", src, 0, dst, 0, {4, 0}, buffer, StatusSizeError},
      {"source step w-1 with a bad destination step", src, 3, dst, 18, roi, buffer,
       StatusStepError},
      {"destination step below 4w", src, 4, dst, 12, roi, buffer, StatusStepError},
      {"destination step 4w+2", src, 4, dst, 18, roi, buffer, StatusStepAlignmentError},
      {"source inside the destination", reinterpret_cast<uint8_t*>(dst) + 8, 16, dst, 16, roi,
       buffer, StatusInPlaceNotSupported},
      {"buffer over the source", src, 4, dst, 16, roi, src + 8, StatusInPlaceNotSupported},
      {"buffer over the destination", src, 4, dst, 16, {2, 2}, reinterpret_cast<uint8_t*>(dst),
       StatusInPlaceNotSupported},
      {"valid", src, 4, dst, 16, roi, buffer, StatusNoError},
      {"wide steps", src, 16, dst, 64, {4, 4}, buffer, StatusNoError},
  };
  for (const Case& c : cases) {
    for (float& f : dst) f = -3.0f;
    EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(c.s, c.ss, c.d, c.ds, c.roi, c.b), c.want)
        << c.name;
    if (c.want != StatusNoError && c.b != reinterpret_cast<uint8_t*>(dst))
      for (float f : dst) ASSERT_EQ(f, -3.0f) << c.name << ": written on failure";
  }
}

// Source and destination rows interleaved in one allocation share no byte:
// the call runs and gives the bytes of separate planes.
TEST(TrueDistanceTransform, InterleavedPlanesRun) {
  std::mt19937 rng(9);
  const int w = 12, h = 7, step = 5 * w;  // a source row, then a destination row
  const Image im = randomImage(rng, w, h, 0.1);
  Interleaved planes(im, step);
  int32_t size = 0;
  ASSERT_EQ(oxviTrueDistanceTransformGetBufferSize_8u32f_C1R({w, h}, &size), StatusNoError);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  ASSERT_EQ(oxviTrueDistanceTransform_8u32f_C1R(planes.src, step, planes.dst, step, {w, h}, buffer.data()),
            StatusNoError);
  planes.expectSeparate(im, edt(im));
}

// Sizes the query refuses and planes 64-bit offsets cannot reach answer
// -232 before anything is touched, after the step checks.
TEST(TrueDistanceTransform, HugeGeometries) {
  uint8_t src[16] = {};
  float dst[16];
  uint8_t buffer[16];
  EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(src, 50000000, dst, 200000000, {50000000, 1},
                                                buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(src, 49999999, dst, 200000000, {50000000, 1},
                                                buffer),
            StatusStepError);
  // Planes and a buffer whose last bytes would lie past the address space.
  auto* far = reinterpret_cast<uint8_t*>(UINTPTR_MAX - 4096);
  EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(far, 2000, dst, 16, {4, 4}, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(src, 4, reinterpret_cast<float*>(UINTPTR_MAX - 31),
                                                16, {4, 4}, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviTrueDistanceTransform_8u32f_C1R(src, 4, dst, 16, {4, 4},
                                                reinterpret_cast<uint8_t*>(UINTPTR_MAX - 100)),
            StatusSizeTooLarge);
}

#ifdef OXV_HAVE_OPENCV
// cv::distanceTransform (DIST_L2, DIST_MASK_PRECISE) on images holding a
// zero pixel: within a relative 1e-6.
TEST(TrueDistanceTransform, AgreesWithOpenCv) {
  std::mt19937 rng(5);
  for (auto [w, h, share] : {std::tuple{64, 48, 0.01}, std::tuple{201, 37, 0.001},
                             std::tuple{33, 150, 0.2}, std::tuple{300, 200, 0.0001}}) {
    Image im = randomImage(rng, w, h, share);
    im.px[size_t(h / 2) * w + w / 3] = 0;
    const Output ours = edt(im);
    ASSERT_EQ(ours.status, StatusNoError);
    cv::Mat src(h, w, CV_8U, im.px.data()), ref;
    cv::distanceTransform(src, ref, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double a = ours.at(x, y, w), b = ref.at<float>(y, x);
        ASSERT_LE(std::fabs(a - b), 1e-6 * std::max(1.0, b)) << w << "x" << h << " " << x << "," << y;
      }
  }
}
#endif

}  // namespace
