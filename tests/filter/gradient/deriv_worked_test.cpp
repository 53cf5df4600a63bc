// Worked values of the 32f derivative filters, to the bit: the orders of
// operations that tell the routes apart (single rows, mirrored bottoms,
// constant rows, replicated edges), signed zeros, exact derivatives of ramps,
// the whole-image sums whatever the destination's alignment, and the
// negated x filter as the exact negation of the x filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "gradient_test_support.h"

namespace {

using gradtest::Filter;
using gradtest::sameBits;
using gradtest::SourceImage;
using std::fma;

const Filter& filterNamed(const char* name) { return gradtest::filterNamed<gradtest::allFilters>(name); }

// Runs a filter on an image filled by fn; returns the w x h result.
struct Result {
  int64_t w, h;
  std::vector<float> v;
  float at(int64_t x, int64_t y) const { return v[size_t(y * w + x)]; }
};

template <class Fn>
Result runOn(const Filter& f, int64_t w, int64_t h, uint32_t border, float value, Fn fn,
             bool inPlace = false) {
  SourceImage src(w, h, f.radius(), border, 2);
  src.fill(fn);
  Result r{w, h, {}};
  if (inPlace) {
    EXPECT_EQ(gradtest::run(f, src, src.region(), src.stepBytes(), border, value), StatusNoError);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) r.v.push_back(src.at(x, y));
  } else {
    oxvtest::GuardedPlane<float> dst(w, h);
    EXPECT_EQ(gradtest::run(f, src, dst.data(), dst.step32(), border, value), StatusNoError);
    r.v = dst.pixels();
  }
  return r;
}

// A deterministic pseudo-random value per position (also outside the region).
float noise(int64_t x, int64_t y) {
  uint32_t s =
      static_cast<uint32_t>((x + 100) * 73856093) ^ static_cast<uint32_t>((y + 100) * 19349663);
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<float>(s % 20000) / 97.0f - 100.0f;
}

// Source pixel of row y at column x under a kind without flags (rows inside).
float col(int64_t x, int64_t y, int64_t w, int kind, float c) {
  int64_t at;
  if (!gradtest::resolve(x, w, false, false, kind, &at)) return c;
  return noise(at, y);
}

#define EXPECT_BITS(got, want, what) \
  EXPECT_TRUE(sameBits((got), (want))) << what << ": " << (got) << " vs " << (want)

// One source row, no flags: the rows above and below resolve to the row
// itself (mirror, replicate) or to the constant.
TEST(DerivWorked, SingleRowsTakeThePixelRouteOrders) {
  const float c = 2.5f;
  for (int64_t w : {9, 40}) {
    auto d0 = [&](int64_t x, int kind) {
      return col(x + 1, 0, w, kind, c) - col(x - 1, 0, w, kind, c);
    };
    const Result mirror = runOn(filterNamed("SobelX3"), w, 1, BorderMirror, c, noise);
    const Result replicate = runOn(filterNamed("SobelX3"), w, 1, BorderReplicate, c, noise);
    const Result constant = runOn(filterNamed("SobelX3"), w, 1, BorderConst, c, noise);
    const Result scharrMirror = runOn(filterNamed("ScharrX"), w, 1, BorderMirror, c, noise);
    for (int64_t x = 0; x < w; ++x) {
      // Mirror: (D0 + D-1) doubled with D-1 = D0, i.e. 4 D0.
      EXPECT_BITS(mirror.at(x, 0), 4.0f * d0(x, BorderMirror), "x mirror h 1");
      // Replicate: (D-1 + 2 D0) fused, then + D1, all three D0.
      const float dr = d0(x, BorderReplicate);
      EXPECT_BITS(replicate.at(x, 0), fma(2.0f, dr, dr) + dr, "x replicate h 1");
      // Constant: the rows above and below are c - c = +0.
      EXPECT_BITS(constant.at(x, 0), fma(2.0f, d0(x, BorderConst), 0.0f) + 0.0f, "x constant h 1");
      // Scharr mirror: the last row from the ring, fma(D0, 10, 6 D-1).
      const float dm = d0(x, BorderMirror);
      EXPECT_BITS(scharrMirror.at(x, 0), fma(dm, 10.0f, 6.0f * dm), "Scharr x mirror h 1");
    }
    for (const char* name : {"SobelY3", "SobelY5", "ScharrY"}) {
      const Result y = runOn(filterNamed(name), w, 1, BorderMirror, c, noise);
      for (int64_t x = 0; x < w; ++x)
        EXPECT_BITS(y.at(x, 0), 0.0f, std::string(name) + " mirror h 1");
    }
    const Result scharrY = runOn(filterNamed("ScharrY"), w, 1, BorderReplicate, c, noise);
    for (int64_t x = 0; x < w; ++x) EXPECT_BITS(scharrY.at(x, 0), 0.0f, "Scharr y replicate h 1");
  }
}

// Row route, 3x3, mirror without flags, two rows: row 0 is (D1 + D1) + 2 D0
// and row 1 is (D0 + D0) + 2 D1, the last steps fused; the mirrored edge
// differences are +0.
TEST(DerivWorked, MirroredTwoRowsInTheRowRoute) {
  const int64_t w = 20;
  const Result r = runOn(filterNamed("SobelX3"), w, 2, BorderMirror, 0.0f, noise);
  auto d = [&](int64_t x, int64_t y) {
    if (x == 0 || x == w - 1) return 0.0f;
    return noise(x + 1, y) - noise(x - 1, y);
  };
  for (int64_t x = 0; x < w; ++x) {
    EXPECT_BITS(r.at(x, 0), fma(2.0f, d(x, 0), d(x, 1) + d(x, 1)), "row 0");
    EXPECT_BITS(r.at(x, 1), fma(2.0f, d(x, 1), d(x, 0) + d(x, 0)), "row 1");
  }
}

// Row route, constant without flags: the x filters' rows above and below are
// +0 (first output row (0 + D1) + 2 D0), the y filter's hold 4c (first
// output row H1 - 4c).
TEST(DerivWorked, ConstantRowsAboveTheRegion) {
  const int64_t w = 20;
  const float c = 2.5f;
  const Result x = runOn(filterNamed("SobelX3"), w, 4, BorderConst, c, noise);
  auto d = [&](int64_t i, int64_t y) {
    return col(i + 1, y, w, BorderConst, c) - col(i - 1, y, w, BorderConst, c);
  };
  for (int64_t i = 0; i < w; ++i)
    EXPECT_BITS(x.at(i, 0), fma(2.0f, d(i, 0), 0.0f + d(i, 1)), "x row 0");
  const Result y = runOn(filterNamed("SobelY3"), w, 4, BorderConst, c, noise);
  for (int64_t i = 1; i + 1 < w; ++i) {
    const float h1 = fma(2.0f, noise(i, 1), noise(i - 1, 1) + noise(i + 1, 1));
    EXPECT_BITS(y.at(i, 0), h1 - 4.0f * c, "y row 0");
  }
  // An infinite constant does not reach the x filters' inner columns.
  for (const char* name : {"SobelX3", "SobelNegX3", "SobelX5", "SobelNegX5", "ScharrX"}) {
    const Filter& f = filterNamed(name);
    const Result inf = runOn(f, 21, 6, BorderConst, std::numeric_limits<float>::infinity(), noise);
    for (int64_t yy = 0; yy < 6; ++yy)
      for (int64_t i = f.radius(); i + f.radius() < 21; ++i)
        EXPECT_TRUE(std::isfinite(inf.at(i, yy))) << name << " (" << i << ", " << yy << ")";
  }
}

// The 5x5 ring under a mirror border, 21 x 5: row 4 is the column pass over
// the row passes of rows 2, 3, 4, 3, 2 and row 0 over rows 2, 1, 0, 1, 2;
// columns 0 and w - 1 are 0 for the x filters.
TEST(DerivWorked, MirroredFiveByFiveRing) {
  const int64_t w = 21, h = 5;
  const Result x = runOn(filterNamed("SobelX5"), w, h, BorderMirror, 0.0f, noise);
  const Result nx = runOn(filterNamed("SobelNegX5"), w, h, BorderMirror, 0.0f, noise);
  auto p = [&](int64_t i, int64_t y) {
    return fma(noise(i + 1, y) - noise(i - 1, y), 2.0f, noise(i + 2, y) - noise(i - 2, y));
  };
  auto column = [](float r0, float r1, float r2, float r3, float r4) {
    return fma(r1 + r3, 4.0f, fma(r2, 6.0f, r0 + r4));
  };
  for (int64_t i = 2; i + 2 < w; ++i) {
    EXPECT_BITS(x.at(i, 4), column(p(i, 2), p(i, 3), p(i, 4), p(i, 3), p(i, 2)), "row 4");
    EXPECT_BITS(x.at(i, 0), column(p(i, 2), p(i, 1), p(i, 0), p(i, 1), p(i, 2)), "row 0");
  }
  for (int64_t y = 0; y < h; ++y)
    for (int64_t i : {int64_t{0}, w - 1}) {
      EXPECT_EQ(x.at(i, y), 0.0f);
      EXPECT_EQ(nx.at(i, y), 0.0f);
    }
}

// A single pixel: 0 under a mirror border and under a finite constant.
TEST(DerivWorked, OnePixelRegions) {
  for (const Filter& f : gradtest::allFilters()) {
    for (uint32_t border : {0x03u, 0x06u, 0x01u}) {
      const Result r = runOn(f, 1, 1, border, 7.0f, noise);
      EXPECT_EQ(r.at(0, 0), 0.0f) << f.name << " " << gradtest::borderName(border);
      if (border == 0x03u) EXPECT_BITS(r.at(0, 0), 0.0f, std::string(f.name) + " mirror 1x1");
    }
  }
}

// A constant image: the Scharr x general path gives -0 (negated differences
// +0 under negative weights), its small and whole-image paths +0; the Scharr
// y filter +0 on every path.
TEST(DerivWorked, SignedZerosOfTheScharrPaths) {
  auto flat = [](int64_t, int64_t) { return 5.0f; };
  struct Case {
    const char* name;
    int64_t w, h;
    uint32_t border;
    float want;
  } cases[] = {
      {"ScharrX", 20, 4, 0x01, -0.0f}, {"ScharrX", 20, 4, 0x03, -0.0f},
      {"ScharrX", 20, 4, 0x31, -0.0f}, {"ScharrX", 8, 4, 0x01, 0.0f},
      {"ScharrX", 8, 4, 0x03, 0.0f},   {"ScharrX", 20, 1, 0x01, 0.0f},
      {"ScharrX", 20, 4, 0xF0, 0.0f},  {"ScharrY", 20, 4, 0x01, 0.0f},
      {"ScharrY", 20, 4, 0x03, 0.0f},  {"ScharrY", 8, 4, 0x01, 0.0f},
      {"ScharrY", 20, 4, 0xF0, 0.0f},  {"SobelX3", 20, 4, 0x01, 0.0f},
      {"SobelX3", 20, 4, 0xF0, 0.0f},  {"SobelY5", 30, 7, 0x03, 0.0f},
  };
  for (const Case& c : cases) {
    const Result r = runOn(filterNamed(c.name), c.w, c.h, c.border, 0.0f, flat);
    for (float v : r.v)
      ASSERT_TRUE(sameBits(v, c.want)) << c.name << " " << c.w << "x" << c.h << " "
                                       << gradtest::borderName(c.border) << ": " << v;
  }
}

// Ramps with every neighbour in memory: x filters give 8 (3x3), 128 (5x5),
// 32 (Scharr) on P = x and 0 on P = y, the y filters the reverse; on every
// route (whole image, whole image in place, pixel route).
TEST(DerivWorked, RampsGiveExactDerivatives) {
  struct Case {
    const char* name;
    float onX, onY;
  } cases[] = {{"SobelX3", 8, 0},   {"SobelNegX3", -8, 0},   {"SobelY3", 0, 8},
               {"SobelX5", 128, 0}, {"SobelNegX5", -128, 0}, {"SobelY5", 0, 128},
               {"ScharrX", 32, 0},  {"ScharrY", 0, 32}};
  struct Shape {
    int64_t w, h;
    bool inPlace;
  } shapes[] = {{24, 6, false}, {24, 6, true}, {8, 3, false}, {40, 2, false}};
  for (const Case& c : cases)
    for (Shape s : shapes)
      for (uint32_t border : {0xF0u, 0xF3u}) {
        const Filter& f = filterNamed(c.name);
        const Result rx = runOn(
            f, s.w, s.h, border, 0.0f, [](int64_t x, int64_t) { return float(x); }, s.inPlace);
        const Result ry = runOn(
            f, s.w, s.h, border, 0.0f, [](int64_t, int64_t y) { return float(y); }, s.inPlace);
        for (float v : rx.v) ASSERT_EQ(v, c.onX) << c.name << " on x, " << s.w << "x" << s.h;
        for (float v : ry.v) ASSERT_EQ(v, c.onY) << c.name << " on y, " << s.w << "x" << s.h;
      }
}

// The whole-image route sums every pixel separably (the column formula over
// the rows, then the row formula along the row), whether the destination row
// starts on a 64-byte boundary or 4 bytes past one.
TEST(DerivWorked, WholeImageSumsDoNotDependOnTheDestinationAddress) {
  using Fn = std::function<float(const float*)>;  // v[-r .. r]
  const Fn diff3 = [](const float* v) { return v[1] - v[-1]; };
  const Fn negDiff3 = [](const float* v) { return v[-1] - v[1]; };
  const Fn smooth121 = [](const float* v) { return fma(2.0f, v[0], v[-1] + v[1]); };
  const Fn diff5 = [](const float* v) { return fma(2.0f, v[1] - v[-1], v[2] - v[-2]); };
  const Fn negDiff5 = [](const float* v) { return fma(2.0f, v[-1] - v[1], v[-2] - v[2]); };
  const Fn smooth14641 = [](const float* v) {
    return fma(4.0f, v[-1] + v[1], fma(6.0f, v[0], v[-2] + v[2]));
  };
  const Fn scharr = [](const float* v) { return fma(v[0], 10.0f, 3.0f * (v[-1] + v[1])); };
  struct Case {
    const char* name;
    Fn column, row;
  } cases[] = {{"SobelX3", smooth121, diff3},
               {"SobelNegX3", smooth121, negDiff3},
               {"SobelY3", diff3, smooth121},
               {"SobelX5", smooth14641, diff5},
               {"SobelNegX5", smooth14641, negDiff5},
               {"SobelY5", diff5, smooth14641},
               {"ScharrX", scharr, diff3},
               {"ScharrY", diff3, scharr}};
  const int64_t w = 24, h = 5;  // the smallest whole-image region of 5x5 is 21 x 5
  for (const Case& c : cases) {
    const Filter& f = filterNamed(c.name);
    const int r = f.radius();
    SourceImage src(w, h, r, 0xF0, 5);
    src.fill(noise);
    // The model.
    std::vector<float> want(size_t(w * h));
    for (int64_t y = 0; y < h; ++y) {
      std::vector<float> sums(size_t(w + 2 * r));
      for (int64_t j = -r; j < w + r; ++j) {
        float v[5];
        for (int k = -r; k <= r; ++k) v[k + r] = src.at(j, y + k);
        sums[size_t(j + r)] = c.column(v + r);
      }
      for (int64_t x = 0; x < w; ++x) want[size_t(y * w + x)] = c.row(sums.data() + x + r);
    }
    for (int offset : {0, 1, 3, 15}) {
      float* block = static_cast<float*>(std::aligned_alloc(64, 64 * 64 * 4));
      float* dst = block + offset;
      gradtest::WorkBuffer wb(f, w);
      ASSERT_EQ(f.entry(src.region(), src.stepBytes(), dst, 64 * 4,
                        ImageSize{int32_t(w), int32_t(h)}, f.mask, 0xF0, 0.0f, wb.data()),
                StatusNoError);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
          EXPECT_BITS(dst[y * 64 + x], want[size_t(y * w + x)],
                      std::string(c.name) + " offset " + std::to_string(offset));
      std::free(block);
    }
  }
}

// The y filter's replicated first element: r(1) + 3 r(0) fused in the row
// route, (r(0) + 2 r(0)) fused then + r(1) in the pixel route.
TEST(DerivWorked, ReplicatedEdgeElementOfTheYFilter) {
  for (int64_t w : {20, 8}) {
    const Result r = runOn(filterNamed("SobelY3"), w, 5, BorderReplicate, 0.0f, noise);
    for (int64_t y = 1; y + 1 < 5; ++y) {
      auto h = [&](int64_t row) {
        return w >= 17 ? fma(3.0f, noise(0, row), noise(1, row))
                       : fma(2.0f, noise(0, row), noise(0, row)) + noise(1, row);
      };
      EXPECT_BITS(r.at(0, y), h(y + 1) - h(y - 1), "w " + std::to_string(w));
    }
  }
}

// For finite data, the negated x filter is the exact negation of the x
// filter wherever that is not zero, on every route; the one 5x5 edge rule
// that associates differently (column 1 under a replicated left side, row
// route) is left out.
TEST(DerivWorked, NegatedXIsTheExactNegationOfX) {
  struct Pair {
    const char* x;
    const char* neg;
  } pairs[] = {{"SobelX3", "SobelNegX3"}, {"SobelX5", "SobelNegX5"}};
  struct Shape {
    int64_t w, h;
  } shapes[] = {{8, 3}, {30, 7}, {3, 9}, {64, 1}};
  for (const Pair& p : pairs)
    for (Shape s : shapes)
      for (uint32_t border : {0x01u, 0x03u, 0x06u, 0x41u, 0xB3u, 0xF0u}) {
        const bool fiveRowRoute = std::strcmp(p.x, "SobelX5") == 0 && s.w >= 21 && s.h >= 5;
        if (fiveRowRoute && border == 0x01u) continue;
        const Result x = runOn(filterNamed(p.x), s.w, s.h, border, 1.5f, noise);
        const Result n = runOn(filterNamed(p.neg), s.w, s.h, border, 1.5f, noise);
        for (size_t i = 0; i < x.v.size(); ++i)
          if (x.v[i] != 0.0f)
            ASSERT_TRUE(sameBits(n.v[i], -x.v[i])) << p.neg << " " << s.w << "x" << s.h << " "
                                                   << gradtest::borderName(border) << " at " << i;
      }
}

// Under a constant border without flags, the border value reaches the
// Scharr x result only in its first and last columns, on every path.
TEST(DerivWorked, TheConstantReachesScharrXOnlyInItsEdgeColumns) {
  for (int64_t w : {8, 20, 40})
    for (int64_t h : {1, 4}) {
      const Result a = runOn(filterNamed("ScharrX"), w, h, BorderConst, 1.0f, noise);
      const Result b = runOn(filterNamed("ScharrX"), w, h, BorderConst, -300.0f, noise);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 1; x + 1 < w; ++x)
          ASSERT_TRUE(sameBits(a.at(x, y), b.at(x, y))) << w << "x" << h;
    }
}

}  // namespace
