// Watershed of 32f sources: the query, the checks in order, worked images
// through the export on guarded planes, the sweeps' visit rules on small
// fixtures, the pair rule, the border marking, and the least-bottleneck
// property on random images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "segmentation/watershed_32f.h"
#include "watershed_test_util.h"

namespace {

constexpr int kB = 0xFFFF;

struct Sweep {
  std::vector<int> labels;
  std::vector<int32_t> counts;  // the count plane as the sweeps left it
};

// Runs the export on guarded planes (rows padded by `pad` bytes of
// canaries) with a buffer of exactly the reported size behind a guard page.
Sweep run32f(int w, int h, const std::vector<float>& src, const std::vector<int>& markers,
           int norm, int flag, int pad = 0) {
  const ImageSize roi{w, h};
  oxvtest::GuardedPlane<float> s(w, h, 1, pad > 0 ? 4 * w + 4 * pad : 0);
  oxvtest::GuardedPlane<uint16_t> m(w, h, 1, pad > 0 ? 2 * w + 2 * pad : 0);
  s.fill([&](int64_t x, int64_t y, int) { return src[y * w + x]; });
  m.fill([&](int64_t x, int64_t y, int) { return markers[y * w + x]; });
  const std::vector<float> before = s.pixels();
  int32_t bytes = 0;
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R(roi, &bytes), StatusNoError);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bytes));
  EXPECT_EQ(oxviSegmentWatershed_32f16u_C1IR(s.data(), s.step32(), m.data(), m.step32(), roi,
                                             norm, flag, buf.data()),
            StatusNoError);
  EXPECT_TRUE(s.canariesIntact());
  EXPECT_TRUE(m.canariesIntact());
  EXPECT_EQ(std::memcmp(before.data(), s.pixels().data(), before.size() * 4), 0);
  Sweep r;
  for (uint16_t v : m.pixels()) r.labels.push_back(v);
  const uint8_t* base = buf.data() + ((64 - reinterpret_cast<uintptr_t>(buf.data()) % 64) % 64);
  const int wpad = (w + 3) & ~3;
  const int32_t* count = reinterpret_cast<const int32_t*>(base + 4 * wpad * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.counts.push_back(count[y * wpad + x]);
  return r;
}

std::vector<float> flat(int n, float v = 0.f) { return std::vector<float>(n, v); }

TEST(Watershed32fSize, Query) {
  int32_t n = -1;
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({1, 1}, &n), StatusNoError);
  EXPECT_EQ(n, 103);
  // h + 9 h wpad + 66, wpad = w rounded up to 4.
  const struct { int w, h, bytes; } sizes[] = {
      {4, 1, 1 + 36 + 66}, {5, 3, 3 + 9 * 3 * 8 + 66}, {640, 480, 480 + 9 * 480 * 640 + 66}};
  for (const auto& c : sizes) {
    EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({c.w, c.h}, &n), StatusNoError);
    EXPECT_EQ(n, c.bytes) << c.w << "x" << c.h;
  }
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({1, 1}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({0, 1}, nullptr), StatusNullPointer);
  n = 7;
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({0, 1}, &n), StatusSizeError);
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({3, -1}, &n), StatusSizeError);
  // The last height of width 4 that fits 2^31 - 1 bytes, and one more.
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({4, 58040096}, &n), StatusNoError);
  EXPECT_EQ(n, 2147483618);
  n = 7;
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({4, 58040097}, &n), StatusSizeTooLarge);
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({20000, 20000}, &n), StatusSizeTooLarge);
  // Beyond 64 bits.
  EXPECT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({0x7FFFFFFF, 0x7FFFFFFF}, &n), StatusSizeTooLarge);
  EXPECT_EQ(n, 7);
}

TEST(Watershed32fChecks, OrderAndNothingWritten) {
  const int w = 4, h = 3;
  std::vector<float> src(w * h, 1.f);
  std::vector<uint16_t> mk(w * h, 0);
  mk[5] = 3;
  std::vector<uint8_t> buf(4096);
  float* s = src.data();
  uint16_t* m = mk.data();
  uint8_t* b = buf.data();
  const struct {
    const float* s; int ss; uint16_t* m; int ms; ImageSize r; int norm, flag; uint8_t* b;
    StatusCode want;
  } cases[] = {
      {nullptr, 16, m, 8, {w, h}, 1, 2, b, StatusNullPointer},
      {s, 16, nullptr, 8, {w, h}, 1, 2, b, StatusNullPointer},
      {s, 16, m, 8, {0, h}, 1, 2, nullptr, StatusNullPointer},
      {s, 16, m, 8, {0, h}, 1, 2, b, StatusSizeError},
      {s, 16, m, 8, {w, -1}, 1, 2, b, StatusSizeError},
      {s, 15, m, 8, {w, h}, 1, 2, b, StatusStepError},
      {s, 12, m, 9, {w, h}, 1, 2, b, StatusStepError},  // -16 before the odd marker step
      {s, 16, m, 7, {w, h}, 1, 2, b, StatusStepError},
      {s, 18, m, 8, {w, h}, 1, 2, b, StatusStepAlignmentError},
      {s, 16, m, 9, {w, h}, 1, 2, b, StatusStepAlignmentError},
      {s, 16, m, 8, {w, h}, 1, 0x3, b, StatusModeNotSupported},
      {s, 16, m, 8, {w, h}, 9, 0x1, b, StatusModeNotSupported},  // flag before norm
      {s, 16, m, 8, {w, h}, 1, 0, b, StatusBadArgument},
      {s, 16, m, 8, {w, h}, 1, 0x40, b, StatusBadArgument},
      {s, 16, m, 8, {w, h}, 1, 0xC0, b, StatusBadArgument},
      {s, 16, m, 8, {w, h}, -1, 2, b, StatusBadArgument},
      {s, 16, m, 8, {w, h}, 4, 2, b, StatusBadArgument},
      {s, 16, m, 8, {w, h}, 4, 0x42, b, StatusBadArgument},
      // The family's codes before -232, then -232 for a region no buffer serves.
      {s, 80000, m, 40000, {20000, 20000}, 5, 2, b, StatusBadArgument},
      {s, 80000, m, 40000, {20000, 20000}, 1, 2, b, StatusSizeTooLarge},
      // Shared bytes: the source over the markers, the buffer over either.
      {s, 16, reinterpret_cast<uint16_t*>(s + 4), 8, {w, h}, 1, 2, b, StatusInPlaceNotSupported},
      {s, 16, m, 8, {w, h}, 1, 2, reinterpret_cast<uint8_t*>(m) + 2, StatusInPlaceNotSupported},
      {s, 16, m, 8, {w, h}, 1, 2, reinterpret_cast<uint8_t*>(s), StatusInPlaceNotSupported},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    std::vector<uint16_t> keep = mk;
    std::vector<float> keepSrc = src;
    EXPECT_EQ(oxviSegmentWatershed_32f16u_C1IR(c.s, c.ss, c.m, c.ms, c.r, c.norm, c.flag, c.b),
              c.want)
        << "case " << i;
    EXPECT_EQ(mk, keep) << "case " << i;
    EXPECT_EQ(std::memcmp(src.data(), keepSrc.data(), src.size() * 4), 0) << "case " << i;
  }
  // Extra bits are ignored, norm 2 with flag 2 runs, and the exact steps.
  EXPECT_EQ(oxviSegmentWatershed_32f16u_C1IR(s, 16, m, 8, {w, h}, 2, 0x702, b), StatusNoError);
  EXPECT_EQ(oxviSegmentWatershed_32f16u_C1IR(s, 16, m, 8, {w, h}, 3, 0xC2, b), StatusNoError);
}

// Worked images through the export.
TEST(Watershed32fRun, WorkedImages) {
  const struct {
    const char* name;
    int w, h;
    std::vector<float> src;
    std::vector<int> markers;
    std::vector<int> norms, flags;
    std::vector<int> want;
  } cases[] = {
      {"1x1 marker", 1, 1, {4.f}, {5}, {0, 1, 2, 3}, {2, 0xC2}, {5}},
      {"1x1 unlabelled", 1, 1, {4.f}, {0}, {0, 1, 2, 3}, {2, 0x42}, {0}},
      {"no marker", 5, 4, flat(20), std::vector<int>(20, 0), {0, 1, 2, 3}, {2, 0x42, 0xC2},
       std::vector<int>(20, 0)},
      // One row: the ridge at 9 is reached at level 9 from both sides, the
      // left label first; 3 and 4 are lower from the right.
      {"single row", 5, 1, {1, 2, 9, 3, 4}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, {2},
       {1, 1, 1, 2, 2}},
      // One column: the same labels for every norm (vertical steps only).
      {"single column", 1, 5, {0, 5, 1, 7, 2}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, {2},
       {1, 1, 1, 1, 2}},
      // Equal levels and counts: the row neighbour's label wins.
      {"row neighbour first", 2, 2, flat(4), {0, 2, 1, 0}, {0, 1, 2, 3}, {2}, {2, 2, 1, 1}},
      {"border value marker", 3, 2, flat(6), {kB, 0, 0, 0, 0, 0}, {0, 1, 2, 3}, {2},
       std::vector<int>(6, kB)},
      // Border marking: 0x42 judges the last column's vertical pair,
      // 0x82 and 0xC2 (0x80 wins) judge the diagonal instead.
      {"border 4", 2, 2, flat(4), {1, 0, 0, 2}, {1}, {0x42}, {1, kB, kB, 2}},
      {"border 8", 2, 2, flat(4), {1, 0, 0, 2}, {1}, {0x82, 0xC2}, {1, 1, kB, kB}},
      {"no border bits", 2, 2, flat(4), {1, 0, 0, 2}, {1}, {0x2, 0x3E}, {1, 1, 1, 2}},
  };
  for (const auto& c : cases)
    for (int norm : c.norms)
      for (int flag : c.flags)
        for (int pad : {0, 3}) {
          EXPECT_EQ(run32f(c.w, c.h, c.src, c.markers, norm, flag, pad).labels, c.want)
              << c.name << " norm " << norm << " flag " << flag << " pad " << pad;
        }
}

TEST(Watershed32fRun, FlatCounts) {
  // Norm 3: straight steps of 256, the diagonal pixel 256 + 182 from its
  // two equal neighbours; (2, 1) from 438 + 255 and 512 + 255,
  // trunc((1460 + sqrt(131072 - 74^2)) / 2 + 0.5) - 255 + 1 = 653; (2, 2)
  // from two of 653 + 255: 908 + 181 - 255 + 1 = 835.  Norm 2: a straight step of 11.  Norms 0, 1: 1.
  const struct { int norm; std::vector<int32_t> want; } cases[] = {
      {3, {0, 256, 512, 256, 438, 653, 512, 653, 835}},
      {2, {0, 11, 22, 11, 15, 26, 22, 26, 30}},
      {1, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
      {0, {0, 1, 2, 1, 1, 2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    const Sweep r = run32f(3, 3, flat(9, 2.5f), {7, 0, 0, 0, 0, 0, 0, 0, 0}, c.norm, 2);
    EXPECT_EQ(r.counts, c.want) << "norm " << c.norm;
    EXPECT_EQ(r.labels, std::vector<int>(9, 7));
  }
  // Weighted steps settle to the shortest paths: the mirror image for a
  // marker in the top-right corner (its diagonals come from up-right).
  const Sweep r = run32f(3, 3, flat(9), {0, 0, 7, 0, 0, 0, 0, 0, 0}, 2, 2);
  EXPECT_EQ(r.counts, (std::vector<int32_t>{22, 11, 0, 26, 15, 11, 30, 26, 22}));
}

TEST(Watershed32fRun, BufferAlignmentDoesNotMatter) {
  std::mt19937 rng(7);
  const int w = 13, h = 9;
  std::vector<float> src(w * h);
  std::vector<uint16_t> mk(w * h, 0);
  for (float& v : src) v = static_cast<float>(rng() % 50) * 0.25f;
  for (int i = 0; i < 6; ++i) mk[rng() % (w * h)] = static_cast<uint16_t>(1 + i);
  int32_t bytes = 0;
  ASSERT_EQ(oxviSegmentWatershedGetBufferSize_32f16u_C1R({w, h}, &bytes), StatusNoError);
  std::vector<uint16_t> first;
  for (int off = 0; off < 64; off += 5) {
    std::vector<uint8_t> buf(bytes + 64, static_cast<uint8_t>(off * 37));
    std::vector<uint16_t> m = mk;
    ASSERT_EQ(oxviSegmentWatershed_32f16u_C1IR(src.data(), 4 * w, m.data(), 2 * w, {w, h}, 2,
                                               0xC2, buf.data() + off),
              StatusNoError);
    if (first.empty()) first = m;
    EXPECT_EQ(m, first) << "offset " << off;
  }
}

// Every pixel whose least bottleneck comes from one label alone carries it.
TEST(Watershed32fRun, LeastBottleneck) {
  std::mt19937 rng(53);
  const struct { int w, h, levels, seeds; } shapes[] = {
      {1, 9, 5, 2}, {9, 1, 5, 2}, {2, 7, 3, 3}, {17, 11, 4, 6}, {31, 23, 256, 12}, {40, 3, 2, 4}};
  for (const auto& sh : shapes)
    for (int norm = 0; norm <= 3; ++norm)
      for (int rep = 0; rep < 3; ++rep) {
        const wstest::Image im = wstest::randomImage(rng, sh.w, sh.h, sh.levels, sh.seeds, 9);
        std::vector<float> src(im.src.begin(), im.src.end());
        for (float& v : src) v *= 0.75f;  // levels as floats; order kept
        const Sweep r = run32f(im.w, im.h, src, im.markers, norm, 2, rep);
        const bool eight = sh.w > 1 && (norm == 0 || norm == 2);
        const std::vector<int> who = wstest::uniqueBottleneckLabel(im, eight ? 8 : 4);
        for (size_t i = 0; i < who.size(); ++i)
          if (who[i] > 0)
            ASSERT_EQ(r.labels[i], who[i]) << sh.w << "x" << sh.h << " norm " << norm << " at " << i;
      }
}

// Inputs that would not settle still end: NaN sources, and a maze whose
// best path turns many times.
TEST(Watershed32fRun, NanAndMazeEnd) {
  std::mt19937 rng(3);
  const int w = 23, h = 17;
  std::vector<float> src(w * h);
  std::vector<int> mk(w * h, 0);
  for (float& v : src) v = rng() % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(rng() % 7);
  for (int i = 0; i < 5; ++i) mk[rng() % (w * h)] = 1 + i;
  for (int norm = 0; norm <= 3; ++norm) {
    const Sweep a = run32f(w, h, src, mk, norm, 0xC2);
    // A NaN source value takes part as +infinity.
    std::vector<float> inf = src;
    for (float& v : inf)
      if (std::isnan(v)) v = std::numeric_limits<float>::infinity();
    EXPECT_EQ(run32f(w, h, inf, mk, norm, 0xC2).labels, a.labels) << "norm " << norm;
  }
  // A serpentine maze of walls 100 with one marker: every pixel takes it.
  const int mw = 41, mh = 41;
  std::vector<float> maze(mw * mh, 0.f);
  for (int y = 1; y < mh; y += 2)
    for (int x = 0; x < mw; ++x)
      if ((y / 2) % 2 == 0 ? x != mw - 1 : x != 0) maze[y * mw + x] = 100.f;
  std::vector<int> one(mw * mh, 0);
  one[0] = 4;
  for (int norm = 0; norm <= 3; ++norm)
    EXPECT_EQ(run32f(mw, mh, maze, one, norm, 2).labels, std::vector<int>(mw * mh, 4))
        << "norm " << norm;
}

// ---- the sweeps on small fixtures --------------------------------------------------

// One row of three pixels with hand-set planes; the row-0 repeat pass.
struct RowFixture {
  std::vector<float> src{3.f, 5.f, 9.f};
  std::vector<uint16_t> label{2, 1, 1};
  std::vector<float> level{3.f, 5.f, 9.f, 0.f};
  std::vector<int32_t> count{0, 0, 0, 0};
  std::vector<uint8_t> state{0, 1, 0, 0};
  uint8_t flags[3] = {0, 0, 0};
  oxv::watershed::Planes32f planes() {
    oxv::watershed::Planes32f p{};
    p.src = reinterpret_cast<const uint8_t*>(src.data());
    p.srcStep = 12;
    p.label = label.data();
    p.labelPitch = 3;
    p.level = level.data();
    p.count = count.data();
    p.state = state.data();
    p.wpad = 4;
    p.flag = flags + 1;
    p.width = 3;
    p.height = 1;
    const int64_t at[10] = {0, 1, -3, -4, -5, -1, 3, 4, 5, 0};
    const int64_t lat[10] = {0, 1, -2, -3, -4, -1, 2, 3, 4, 0};
    std::memcpy(p.workAt, at, sizeof at);
    std::memcpy(p.labelAt, lat, sizeof lat);
    return p;
  }
};

TEST(Watershed32fVisit, CountRules) {
  // Pixel 1 (label 1, parent to the right) meets the left marker's
  // candidate (2, 3.0, 0).
  const struct {
    const char* name;
    float level1, src1;
    int32_t count1;
    int wantLabel, wantCount, wantFlag;
  } cases[] = {
      // Its level is its own source value: count 1 keeps the label (only
      // the parent check runs), count 2 takes the label with count 0.
      {"own level, count 1", 5.f, 5.f, 1, 1, 1, 0},
      {"own level, count 2", 5.f, 5.f, 2, 2, 0, 1},
      // A level above its source value takes the candidate outright.
      {"level above source", 5.f, 2.f, 1, 2, 1, 1},
      // Equal levels: K = ck + 1 keeps it; K = ck + 2 takes ck + 1.
      {"equal level, K = ck + 1", 3.f, 3.f, 1, 1, 1, 0},
      {"equal level, K = ck + 2", 3.f, 3.f, 2, 2, 1, 1},
  };
  for (const auto& c : cases) {
    RowFixture f;
    f.level[1] = c.level1;
    f.src[1] = c.src1;
    f.count[1] = c.count1;
    f.level[2] = 9.f;
    oxv::watershed::Planes32f p = f.planes();
    oxv::watershed::watershedRowRepeat_32f16u(p, 0);
    EXPECT_EQ(f.label[1], c.wantLabel) << c.name;
    EXPECT_EQ(f.count[1], c.wantCount) << c.name;
    EXPECT_EQ(f.flags[1], c.wantFlag) << c.name;
    EXPECT_EQ(f.flags[2], c.wantFlag) << c.name;
    EXPECT_EQ(f.label[0], 2);
    EXPECT_EQ(f.label[2], 1);
  }
}

TEST(Watershed32fVisit, ParentRelabels) {
  // Pixel 1 holds label 1 but its parent (left) now holds 2: the parent
  // check relabels it, keeps the count rule (equal level: K(q) + 1) and
  // counts as a change even though level and count stay.
  RowFixture f;
  f.state[1] = 5;
  f.level[1] = 3.f;
  f.count[1] = 1;
  f.level[2] = 9.f;
  f.src[1] = 3.f;
  oxv::watershed::Planes32f p = f.planes();
  oxv::watershed::watershedRowRepeat_32f16u(p, 0);
  EXPECT_EQ(f.label[1], 2);
  EXPECT_EQ(f.count[1], 1);
  EXPECT_EQ(f.flags[1], 1);
}

TEST(Watershed32fVisit, PairCount) {
  // The pair rule against a double reference with std::fma, both orders.
  for (int32_t base : {255, 1000, 0x7FFFFFFF - 600}) {
    for (int d = 0; d <= 255; ++d) {
      const int64_t a = base, b = int64_t{base} + d;
      const double t = static_cast<double>(a + b) + std::sqrt(131072.0 - double(d) * d);
      int64_t want = static_cast<int64_t>(std::fma(0.5, t, 0.5)) - 255;
      if (want > 0x7FFFFFFF) want = 0x7FFFFFFF;
      EXPECT_EQ(oxv::watershed::pairCount(int32_t(a), int32_t(b)), want) << base << " d " << d;
      EXPECT_EQ(oxv::watershed::pairCount(int32_t(b), int32_t(a)), want) << base << " d " << d;
    }
  }
  // Two equal neighbours of count k (weights 255 included) give k + 181,
  // the visit then k + 182.
  EXPECT_EQ(oxv::watershed::pairCount(256 + 255, 256 + 255), 256 + 181);
}

// ---- border marking ---------------------------------------------------------------

TEST(Watershed32fBorders, Pairs) {
  const struct {
    const char* name;
    int w, h;
    std::vector<int> labels;
    std::vector<float> level;
    std::vector<int32_t> count;
    int four;
    std::vector<int> want;
  } cases[] = {
      {"higher level left", 2, 1, {1, 2}, {5.f, 3.f}, {0, 0}, 1, {kB, 2}},
      {"higher level right", 2, 1, {1, 2}, {3.f, 5.f}, {0, 0}, 1, {1, kB}},
      {"equal: right", 2, 1, {1, 2}, {3.f, 3.f}, {4, 4}, 1, {1, kB}},
      {"equal level, larger count left", 2, 1, {1, 2}, {3.f, 3.f}, {5, 4}, 1, {kB, 2}},
      {"bit patterns differ", 2, 1, {1, 2}, {0.f, -0.f}, {5, 0}, 1, {1, kB}},
      {"equal: lower", 1, 2, {1, 2}, {3.f, 3.f}, {0, 0}, 1, {1, kB}},
      {"label 0 differs", 2, 1, {0, 1}, {0.f, 0.f}, {0, 0}, 1, {0, kB}},
      // Row 0: b made B is not paired with c; a made B is.
      {"row 0 skip", 4, 1, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, {1, kB, 3, kB}},
      {"row 0 left loses", 4, 1, {1, 2, 3, 4}, {9, 0, 0, 0}, {0, 0, 0, 0}, 1, {kB, 2, kB, 4}},
      // B above is never judged against the row below.
      {"B above", 1, 2, {kB, 1}, {9, 0}, {0, 0}, 1, {kB, 1}},
      {"B above, 8", 2, 2, {kB, kB, 1, 1}, {9, 9, 0, 0}, {0, 0, 0, 0}, 0, {kB, kB, 1, 1}},
      // Four neighbours: a right pixel made B ends the row without its
      // vertical pair (whose upper pixel would lose by count).
      {"right made B ends row", 2, 2, {1, 1, 1, 2}, {0, 0, 0, 0}, {0, 5, 0, 0}, 1,
       {1, 1, 1, kB}},
      // The last column's vertical pair: judged over 4, not over 8.
      {"last column, 4", 2, 2, {1, 1, 1, 2}, {7, 0, 5, 0}, {0, 0, 0, 0}, 1, {1, 1, kB, kB}},
      {"last column, 8", 2, 2, {1, 1, 1, 2}, {7, 0, 5, 0}, {0, 0, 0, 0}, 0, {kB, 1, kB, 2}},
      // Eight neighbours, two columns: the diagonals ((1,0),(0,1)) and ((0,0),(1,1)).
      {"diagonal up-right", 2, 2, {1, 2, 1, 1}, {9, 0, 0, 0}, {0, 0, 0, 0}, 0, {kB, 2, kB, 1}},
      {"last column over 4", 2, 2, {1, 2, 1, 1}, {9, 0, 0, 0}, {0, 0, 0, 0}, 1, {kB, 2, 1, kB}},
      {"width 1 takes 4", 1, 3, {1, 2, 2}, {0, 0, 0}, {0, 0, 0}, 0, {1, kB, 2}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> lab(c.labels.begin(), c.labels.end());
    oxv::watershed::markWatershedBorders_32f16u(lab.data(), c.w, c.level.data(), c.count.data(),
                                                c.w, ImageSize{c.w, c.h}, c.four);
    EXPECT_EQ(std::vector<int>(lab.begin(), lab.end()), c.want) << c.name;
  }
}

}  // namespace
