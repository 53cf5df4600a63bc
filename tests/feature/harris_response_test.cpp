// Harris response: every kind, mask, window and border against the double
// reference; window 1 bit for bit; tiled runs against one bordered run; the
// vector rows against the plain rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "feature/harris.h"
#include "frame/simd.h"
#include "harris_support.h"

namespace harristest {
namespace {

template <class T>
void expectNearReference(const Source<T>& src, const Call& c, const std::vector<float>& got,
                         double relative, const std::string& what) {
  const Response ref = responseOf(referenceTensor(src, c), c);
  const double tol = relative * std::max(ref.largestTerm(), 1e-30);
  int bad = 0;
  for (size_t i = 0; i < got.size() && bad < 5; ++i)
    if (!(std::fabs(got[i] - ref.r[i]) <= tol)) {
      ADD_FAILURE() << what << " pixel (" << i % src.W << "," << i / src.W << "): " << got[i]
                    << " vs " << ref.r[i] << " (tolerance " << tol << ")";
      ++bad;
    }
}

const uint32_t kBorders[] = {BorderReplicate,        BorderMirror,
                             BorderConst,            BorderInMem,
                             BorderReplicate | 0x50, BorderMirror | 0xA0,
                             BorderConst | 0x30,     BorderMirror | 0xC0,
                             BorderReplicate | 0x70, BorderConst | 0xB0,
                             BorderMirror | 0xF0,    BorderConst | 0x80};

struct KindCase {
  int32_t kind, mask;
};
const KindCase kKinds[] = {{DerivativeFilterSobel, MaskSize3x3},
                           {DerivativeFilterSobel, MaskSize5x5},
                           {DerivativeFilterScharr, MaskSize3x3},
                           {DerivativeFilterCentral, MaskSize3x3}};

// Sizes around the strip and tile boundaries: whole-roi runs (reach covers
// the roi), one-tile interiors, remainders of 0 and 1.
#ifdef OXV_SANITIZE_BUILD
const ImageSize kSizes[] = {{1, 1}, {1, 9}, {7, 1}, {4, 4}, {5, 5}, {13, 7}, {33, 21}};
const int32_t kWindows[] = {1, 3, 4};
#else
const ImageSize kSizes[] = {{1, 1}, {1, 9}, {7, 1}, {2, 3}, {4, 4},  {5, 5},
                            {6, 9}, {13, 7}, {33, 21}, {40, 97}, {103, 30}};
const int32_t kWindows[] = {1, 2, 3, 4, 5};
#endif

template <class T>
void sweep(bool vector) {
  oxv::simd::ScopedKernelChoice choice(vector);
  uint32_t seed = 1;
  for (const KindCase& kc : kKinds)
    for (int32_t w : kWindows)
      for (uint32_t border : kBorders)
        for (const ImageSize& size : kSizes) {
          Call c;
          c.kind = kc.kind;
          c.mask = kc.mask;
          c.w = w;
          c.border = border;
          c.value = 77;
          c.k = 0.05;
          c.scale = 1.0 / 65536.0;
          Source<T> src(size.width, size.height, border, w, kc.mask, 3);
          src.fillRandom(seed++);
          const std::vector<float> got = runHarris(src, c);
          expectNearReference(src, c, got, 2e-6,
                              "kind " + std::to_string(kc.kind) + " mask " +
                                  std::to_string(kc.mask) + " w " + std::to_string(w) +
                                  " border " + std::to_string(border) + " size " +
                                  std::to_string(size.width) + "x" + std::to_string(size.height));
        }
}

TEST(HarrisResponse, MatchesReference8u) { sweep<uint8_t>(true); }
TEST(HarrisResponse, MatchesReference32f) { sweep<float>(true); }
TEST(HarrisResponse, MatchesReferencePlainKernels) {
  sweep<uint8_t>(false);
}

// Larger regions with many tiles, remainders 0 and 1 in both directions:
// 8u w = 3 tiles are 96 x 88 on an interior of roi - 4.
TEST(HarrisResponse, TiledRegionsMatchReference) {
  struct Case {
    bool u8;
    ImageSize roi;
    int32_t w;
    int32_t mask;
    uint32_t border;
  };
  const Case cases[] = {
      {true, {196, 180}, 3, MaskSize3x3, BorderReplicate},
      {true, {197, 181}, 3, MaskSize3x3, BorderMirror},
      {true, {198, 93}, 4, MaskSize3x3, BorderConst},
      {false, {196, 144}, 3, MaskSize3x3, BorderReplicate | 0x90},
      {false, {197, 145}, 5, MaskSize5x5, BorderInMem},
      {true, {250, 120}, 16, MaskSize5x5, BorderMirror | 0x60},
  };
  uint32_t seed = 100;
  for (const Case& cs : cases) {
    Call c;
    c.w = cs.w;
    c.mask = cs.mask;
    c.border = cs.border;
    c.value = 200;
    c.scale = 1e-6;
    if (cs.u8) {
      Source<uint8_t> src(cs.roi.width, cs.roi.height, cs.border, cs.w, cs.mask);
      src.fillRandom(seed++);
      expectNearReference(src, c, runHarris(src, c), 2e-6, "8u tiled");
    } else {
      Source<float> src(cs.roi.width, cs.roi.height, cs.border, cs.w, cs.mask, 5);
      src.fillRandom(seed++);
      expectNearReference(src, c, runHarris(src, c), 2e-6, "32f tiled");
    }
  }
}

// Window 1: no means; R = fma(C, A, -fma(k, t*t, B*B)) * scale with the
// products of exact derivatives rounded once.  Bit for bit.
template <class T>
void windowOneExact(bool vector) {
  oxv::simd::ScopedKernelChoice choice(vector);
  uint32_t seed = 7;
  for (const KindCase& kc : kKinds)
    for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderConst | 0x40},
                            uint32_t{BorderMirror}, uint32_t{BorderInMem}})
      for (const ImageSize& size : {ImageSize{5, 4}, ImageSize{37, 29}, ImageSize{130, 101}}) {
        Call c;
        c.kind = kc.kind;
        c.mask = kc.mask;
        c.w = 1;
        c.border = border;
        c.value = 9;
        c.k = 0.0625 + 1e-3;
        c.scale = 0.75;
        Source<T> src(size.width, size.height, border, 1, kc.mask);
        src.fillRandom(seed++);
        const Tensor t = referenceTensor(src, c);
        const std::vector<float> got = runHarris(src, c);
        const float k = static_cast<float>(c.k), s = static_cast<float>(c.scale);
        for (size_t i = 0; i < got.size(); ++i) {
          // The sums of one pixel are its exact products; rounded once to float.
          const float A = static_cast<float>(t.sxx[i]), B = static_cast<float>(t.sxy[i]),
                      C = static_cast<float>(t.syy[i]);
          const float tt = A + C;
          const float want = std::fma(C, A, -std::fma(k, tt * tt, B * B)) * s;
          ASSERT_EQ(std::memcmp(&got[i], &want, 4), 0)
              << "kind " << kc.kind << " border " << border << " pixel " << i << ": " << got[i]
              << " vs " << want;
        }
      }
}

TEST(HarrisResponse, WindowOneBitExact) {
  windowOneExact<uint8_t>(true);
  windowOneExact<float>(true);
  windowOneExact<uint8_t>(false);
  windowOneExact<float>(false);
}

// A flat image gives 0 for any k and scale; k = 0 gives (AC - B^2) s.
TEST(HarrisResponse, FlatImageAndZeroK) {
  for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderMirror}, uint32_t{BorderInMem}})
    for (int32_t w : {1, 3, 4}) {
      Call c;
      c.w = w;
      c.border = border;
      c.k = -3.5;
      c.scale = 1e6;
      Source<uint8_t> src(23, 19, border, w, c.mask);
      src.fill([](int64_t, int64_t) { return 143; });
      for (float v : runHarris(src, c)) ASSERT_EQ(v, 0.0f);
    }
  Call c;
  c.k = 0.0;
  c.w = 3;
  Source<float> src(30, 20, c.border, c.w, c.mask);
  src.fillRandom(3);
  expectNearReference(src, c, runHarris(src, c), 2e-6, "k = 0");
}

// With a constant border the derivatives see the value, the means see
// products of 0: a flat image equal to the value gives 0 everywhere, a
// flat image of another value does not at the edge.
TEST(HarrisResponse, ConstBorderProductsOutsideAreZero) {
  Call c;
  c.kind = DerivativeFilterCentral;
  c.border = BorderConst;
  c.w = 3;
  c.value = 50;
  c.k = 0.0;
  Source<uint8_t> src(9, 8, c.border, c.w, c.mask);
  src.fill([](int64_t, int64_t) { return 50; });
  for (float v : runHarris(src, c)) ASSERT_EQ(v, 0.0f);
  // One bright pixel at the corner: gx = gy = 0 outside the roi, so the
  // window of the corner pixel holds products of the pixel and its
  // neighbours only; the reference computes them with products of 0 beyond.
  src.fill([](int64_t x, int64_t y) { return x == 0 && y == 0 ? 250 : 50; });
  expectNearReference(src, c, runHarris(src, c), 1e-7, "const corner");
}

// An even window covers x - 1 .. x + 2: one bright column at x = 10 reaches
// the responses of columns 8 .. 11 only (central differences at 9 and 11).
TEST(HarrisResponse, EvenWindowReachesOneMoreColumnRight) {
  Call c;
  c.kind = DerivativeFilterCentral;
  c.w = 4;
  c.k = -1.0;  // R = AC - B^2 + (A + C)^2 > 0 wherever A + C > 0
  Source<float> src(24, 12, c.border, c.w, c.mask);
  src.fill([](int64_t x, int64_t) { return x == 10 ? 9.0 : 0.0; });
  const std::vector<float> got = runHarris(src, c);
  for (int64_t y = 0; y < 12; ++y)
    for (int64_t x = 0; x < 24; ++x) {
      // gx != 0 at columns 9 and 11; the window of x holds x - 1 .. x + 2.
      const bool reached = (x - 1 <= 9 && 9 <= x + 2) || (x - 1 <= 11 && 11 <= x + 2);
      EXPECT_EQ(got[y * 24 + x] != 0.0f, reached) << x << "," << y;
    }
}

// Every tile and strip of a run against one bordered run on the whole roi,
// for every border kind and flag set: equal up to the window sums' rounding.
TEST(HarrisResponse, TiledRunEqualsOneBorderedRun) {
  using namespace oxv::harris;
  uint32_t seed = 11;
  for (uint32_t kind : {uint32_t{BorderReplicate}, uint32_t{BorderMirror}, uint32_t{BorderConst}})
    for (uint32_t flags = 0; flags <= 0xF0; flags += 0x10) {
      const uint32_t border = kind | flags;
      const int32_t w = 3 + static_cast<int32_t>(flags >> 4) % 3;  // 3, 4, 5
      Call c;
      c.w = w;
      c.border = border;
      c.value = 31;
      c.scale = 1e-4;
      const ImageSize roi{150, 110};
      Source<uint8_t> src(roi.width, roi.height, border, w, c.mask);
      src.fillRandom(seed++);
      const std::vector<float> tiled = runHarris(src, c);
      int64_t bytes = 0;
      ASSERT_EQ(harrisBorderedBufferSize(roi, c.mask, w, DataType8u, &bytes), StatusNoError);
      std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
      std::vector<float> whole(static_cast<size_t>(roi.width) * roi.height);
      ASSERT_EQ(harrisBordered_8u32f(src.roi(), src.step(), whole.data(), 4 * roi.width, roi,
                                     c.kind, c.mask, w, static_cast<float>(c.k),
                                     static_cast<float>(c.scale), border, 31, buffer.data()),
                StatusNoError);
      const Response ref = responseOf(referenceTensor(src, c), c);
      const double tol = 1e-5 * ref.largestTerm();
      for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(tiled[i], whole[i], tol) << "border " << border << " pixel " << i;
    }
}

// The vector rows give the plain rows' bits at every length, with specials.
TEST(HarrisKernels, VectorRowsMatchPlainRows) {
  using namespace oxv::harris;
  const VectorRows vec = vectorRows();
  if (!oxv::simd::enabled() || vec.response == nullptr) GTEST_SKIP() << "no vector rows here";
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-1e3f, 1e3f);
  const float specials[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 1e-40f, 3e38f};
  for (int64_t n = 0; n <= 70; ++n) {
    std::vector<float> a(n), b(n), c(n);
    std::vector<uint8_t> f(n);
    for (int64_t i = 0; i < n; ++i) {
      a[i] = std::fabs(dist(rng));
      b[i] = dist(rng);
      c[i] = std::fabs(dist(rng));
      f[i] = static_cast<uint8_t>(rng());
      if (rng() % 5 == 0) a[i] = specials[rng() % 7];
      if (rng() % 7 == 0) b[i] = a[i] * (rng() % 2 ? 1.0f : 0.999f);  // near-degenerate
    }
    for (float k : {0.04f, 0.0f, -0.3f})
      for (float s : {1.0f, 1e-9f}) {
        std::vector<float> p(n + 1, 7.0f), v(n + 1, 7.0f);
        plain::responseRow(a.data(), b.data(), c.data(), p.data(), n, k, s);
        vec.response(a.data(), b.data(), c.data(), v.data(), n, k, s);
        ASSERT_EQ(std::memcmp(p.data(), v.data(), 4 * (n + 1)), 0) << "response n " << n;
      }
    for (float t : {0.0f, 2.0f, 4.0f, 25.0f, NAN}) {
      std::vector<uint8_t> p(n + 1, 0xEE), v(n + 1, 0xEE);
      plain::suppressionRow(a.data(), b.data(), c.data(), f.data(), p.data(), n, t);
      vec.suppression(a.data(), b.data(), c.data(), f.data(), v.data(), n, t);
      ASSERT_EQ(p, v) << "suppression n " << n << " threshold " << t;
    }
  }
}

// The response's two fused steps, worked in double on values where fusing
// decides the last bit.
TEST(HarrisKernels, ResponseFusesTheTwoStepsOnly) {
  using namespace oxv::harris;
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> dist(0.5f, 2.0f);
  int differFromUnfused = 0;
  for (int i = 0; i < 2000; ++i) {
    const float A = dist(rng), C = dist(rng), B = std::sqrt(A * C) * 0.999f, k = 0.04f;
    float got = 0;
    plain::responseRow(&A, &B, &C, &got, 1, k, 1.0f);
    const float t = A + C;
    const float t2 = t * t, b2 = B * B;
    const double u = static_cast<double>(k) * t2 + b2;  // exact in double
    const float uf = static_cast<float>(u);
    const float want = static_cast<float>(static_cast<double>(C) * A - uf);
    ASSERT_EQ(got, want) << i;
    const float unfused = C * A - (k * t2 + b2);
    differFromUnfused += unfused != want;
  }
  EXPECT_GT(differFromUnfused, 20);
}

}  // namespace
}  // namespace harristest

namespace harristest {
namespace {

// The derivative step's own central differences, worked by hand on the
// row 10 40 70 (and the column 10 40 70): gx at the edges by the border
// rule, gy = above - below.
TEST(HarrisDerivatives, CentralDifferencesAtTheEdges) {
  using oxv::harris::harrisDerivatives_32f;
  using oxv::harris::harrisDerivatives_8u16s;
  struct Case {
    const char* what;
    uint32_t border;
    ImageSize size;
    int16_t gx[3];  // gx of the row's pixels (gy of the column's, negated)
  };
  // Source: 3 x 3 with every row 10 40 70 (memory around: 90).
  const Case cases[] = {
      {"replicate", BorderReplicate, {3, 1}, {30, 60, 30}},
      {"mirror", BorderMirror, {3, 1}, {0, 60, 0}},
      {"constant 5", BorderConst, {3, 1}, {35, 60, -35}},
      {"memory left and right", BorderReplicate | 0xC0, {3, 1}, {-50, 60, 50}},
      {"memory left, mirror", BorderMirror | BorderInMemLeft, {3, 1}, {-50, 60, 0}},
      {"one pixel, replicate", BorderReplicate, {1, 1}, {0, 0, 0}},
      {"one pixel, mirror", BorderMirror, {1, 1}, {0, 0, 0}},
      {"one pixel, mirror, right in memory", BorderMirror | BorderInMemRight, {1, 1}, {0, 0, 0}},
      {"one pixel, constant 5", BorderConst, {1, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A 5 x 5 plane of 90 with the 3-pixel run 10 40 70 at (1, 1).
    uint8_t src8[5][5];
    float src32[5][5];
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) src8[y][x] = 90;
    src8[1][1] = 10;
    src8[1][2] = 40;
    src8[1][3] = 70;
    // The transposed run for gy: column 10 40 70 at (1, 1) going down.
    uint8_t col8[5][5];
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) col8[y][x] = src8[x][y];
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) src32[y][x] = src8[y][x];
    int16_t gx[3] = {}, gy[3] = {};
    float fx[3] = {}, fy[3] = {};
    ASSERT_EQ(harrisDerivatives_8u16s(&src8[1][1], 5, gx, 6, gy, 6, c.size, 8, 33, c.border, 5,
                                      nullptr),
              StatusNoError);
    ASSERT_EQ(harrisDerivatives_32f(&src32[1][1], 20, fx, 12, fy, 12, c.size, 8, 33, c.border,
                                    5.0f, nullptr),
              StatusNoError);
    for (int i = 0; i < c.size.width; ++i) {
      EXPECT_EQ(gx[i], c.gx[i]) << c.what << " 8u x " << i;
      EXPECT_EQ(fx[i], c.gx[i]) << c.what << " 32f x " << i;
    }
    // The same rule down a column: gy = above - below = -(the row's gx).
    const ImageSize tall{c.size.height, c.size.width};
    int16_t cx[3] = {}, cy[3] = {};
    uint32_t border = c.border & 15;
    if (c.border & BorderInMemLeft) border |= BorderInMemTop;
    if (c.border & BorderInMemRight) border |= BorderInMemBottom;
    ASSERT_EQ(harrisDerivatives_8u16s(&col8[1][1], 5, cx, 2, cy, 2, tall, 8, 33, border, 5,
                                      nullptr),
              StatusNoError);
    for (int i = 0; i < c.size.width; ++i)
      EXPECT_EQ(cy[i], -c.gx[i]) << c.what << " 8u y " << i;
  }
  // Other kinds compute nothing and answer 0.
  int16_t untouched = 123;
  const uint8_t one = 1;
  EXPECT_EQ(harrisDerivatives_8u16s(&one, 1, &untouched, 2, &untouched, 2, {1, 1}, 3, 33,
                                    BorderReplicate, 0, nullptr),
            StatusNoError);
  EXPECT_EQ(untouched, 123);
}

}  // namespace
}  // namespace harristest
