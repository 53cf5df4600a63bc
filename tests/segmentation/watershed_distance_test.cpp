// Watershed distance mode: worked images through the exports, the pass
// kernels' tie orders and pair rule on small fixtures, the border marking,
// and random images against the least bottleneck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "segmentation/watershed.h"
#include "watershed_test_util.h"

using wstest::Api;
using wstest::Image;
namespace ws = oxv::watershed;

namespace {

constexpr int B = -1;  // the border value of the marker type

std::vector<int> withBorder(std::vector<int> v, int b) {
  for (int& x : v) x = x == B ? b : x;
  return v;
}

template <typename L>
std::vector<int> runInts(const Image& im, int norm, int flag, int pad = 0) {
  return wstest::asInts(wstest::run<L>(im, norm, flag, pad));
}

TEST(WatershedDistance, WorkedImages) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<int> src, markers;
    std::vector<int> norms;
    int flag;
    std::vector<int> want;
  } cases[] = {
      // One row: the row-0 preparation alone.  Costs 0 1 2 1 0 (x 11 for
      // norm 2, x 64 for norm 3): the middle pixel keeps the left label,
      // and its larger cost makes it the border pixel.
      {"row", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x2, {1, 1, 1, 2, 2}},
      {"row 0x42", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x42, {1, 1, B, 2, 2}},
      {"row 0x82", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x82, {1, 1, B, 2, 2}},
      // The peak 9 is 9 << 23 from both sides; the right offer is not lower.
      {"ridge", 5, 1, {0, 5, 9, 4, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x2, {1, 1, 1, 2, 2}},
      // A column: vertical steps of 1 for every norm.
      {"column", 1, 5, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x2, {1, 1, 1, 2, 2}},
      {"column 0x82", 1, 5, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 1, 2, 3}, 0x82, {1, 1, B, 2, 2}},
      {"1x1", 1, 1, {9}, {4}, {0, 1, 2, 3}, 0xC2, {4}},
      {"1x1 empty", 1, 1, {9}, {0}, {0, 1, 2, 3}, 0xC2, {0}},
      // 2 x 2, diagonal markers: labels 1 1 / 1 2, costs 0 1 / 1 0 (norms
      // 0, 1).  4-neighbour marking: the later-reached pixels of both
      // straight pairs; 8-neighbour: the row's pair and the diagonal one.
      {"diagonal", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1}, 0x2, {1, 1, 1, 2}},
      {"diagonal 0x42", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1}, 0x42, {1, B, B, 2}},
      {"diagonal 0xC2", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1}, 0xC2, {1, B, B, 2}},
      {"diagonal 0x82", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1}, 0x82, {1, 1, B, B}},
      // A climb restarts the count: the plateau of 7 right of the step is
      // reached from the left marker at 7 << 23 plus its walk, and the right
      // marker on the same plateau wins it only where it is nearer.
      {"plateau", 7, 1, {0, 7, 7, 7, 7, 7, 7}, {1, 0, 0, 0, 0, 0, 2}, {1}, 0x2,
       {1, 1, 1, 1, 2, 2, 2}},
  };
  for (const Case& c : cases)
    for (int norm : c.norms) {
      const Image im16{c.w, c.h, c.src, withBorder(c.markers, 0xFFFF)};
      const Image im8{c.w, c.h, c.src, withBorder(c.markers, 0xFF)};
      for (int pad : {0, 5}) {
        EXPECT_EQ(runInts<uint16_t>(im16, norm, c.flag, pad), withBorder(c.want, 0xFFFF))
            << c.what << " norm " << norm << " pad " << pad;
        EXPECT_EQ(runInts<uint8_t>(im8, norm, c.flag, pad), withBorder(c.want, 0xFF))
            << c.what << " norm " << norm << " pad " << pad;
      }
    }
}

// No marker: every label stays 0, with or without border marking; one
// marker anywhere: every pixel takes its label, markers keep theirs.
TEST(WatershedDistance, NoneAndOneMarker) {
  std::mt19937 rng(60);
  const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {2, 7}, {33, 2}, {17, 13}, {40, 31}};
  for (const auto& s : sizes)
    for (int norm = 0; norm <= 3; ++norm)
      for (int flag : {0x2, 0x42, 0x82}) {
        Image im = wstest::randomImage(rng, s[0], s[1], 256, 0, 1);
        EXPECT_EQ(runInts<uint16_t>(im, norm, flag), std::vector<int>(s[0] * s[1], 0));
        const int at = static_cast<int>(rng() % (s[0] * s[1]));
        im.markers[at] = 200;
        EXPECT_EQ(runInts<uint8_t>(im, norm, flag), std::vector<int>(s[0] * s[1], 200))
            << s[0] << "x" << s[1] << " norm " << norm << " at " << at;
      }
}

// Long rows: the unreached chain before a marker at the right end and the
// reached walk back from it pass the 32-bit cost range; every pixel still
// ends with the marker's label.
TEST(WatershedDistance, LongRowSaturates) {
  const int w = 70000;
  for (int level : {0, 255})
    for (int norm : {3, 1, 2}) {
      Image im{w, 1, std::vector<int>(w, level), std::vector<int>(w, 0)};
      im.markers[w - 1] = 5;
      const std::vector<uint16_t> got = wstest::run<uint16_t>(im, norm, 0x42);
      size_t wrong = 0;
      for (uint16_t v : got) wrong += v != 5;
      EXPECT_EQ(wrong, 0u) << "level " << level << " norm " << norm;
    }
  // Two rows: the first forward pass carries the same chains.
  Image im{w, 2, std::vector<int>(2 * w, 255), std::vector<int>(2 * w, 0)};
  im.markers[2 * w - 1] = 9;
  const std::vector<uint8_t> got = wstest::run<uint8_t>(im, 3, 0x2);
  size_t wrong = 0;
  for (uint8_t v : got) wrong += v != 9;
  EXPECT_EQ(wrong, 0u);
}

// A buffer off the 32-byte grid: the planes move to the next multiple of
// 32 and the result does not change.
TEST(WatershedDistance, BufferAlignment) {
  std::mt19937 rng(61);
  const Image im = wstest::randomImage(rng, 21, 11, 5, 6, 30);
  int32_t bytes = 0;
  ASSERT_EQ(Api<uint16_t>::size({im.w, im.h}, &bytes), StatusNoError);
  std::vector<uint8_t> src(im.src.begin(), im.src.end());
  for (int norm = 0; norm <= 3; ++norm)
    for (int flag : {0x42, 0x82}) {
      const std::vector<int> want = runInts<uint16_t>(im, norm, flag);
      std::vector<uint8_t> buf(bytes + 64);
      for (int off = 0; off < 32; off += 3) {
        std::vector<uint16_t> mk(im.markers.begin(), im.markers.end());
        ASSERT_EQ(Api<uint16_t>::run(src.data(), im.w, mk.data(), 2 * im.w, {im.w, im.h}, norm,
                                     flag, buf.data() + off),
                  StatusNoError);
        EXPECT_EQ(wstest::asInts(mk), want) << "offset " << off;
      }
    }
}

// Without border bits a pixel whose least bottleneck comes from one label
// alone takes it: level decides before distance, for every norm.  8-bit
// and 16-bit labels give the same result; steps wider than rows too.
TEST(WatershedDistance, BottleneckLabels) {
  std::mt19937 rng(62);
  for (int round = 0; round < 10; ++round) {
    const int w = 1 + static_cast<int>(rng() % 37), h = 1 + static_cast<int>(rng() % 23);
    const Image im = wstest::randomImage(rng, w, h, 2 + round % 5, 1 + round % 7, 9);
    for (int norm = 0; norm <= 3; ++norm) {
      const int conn = (norm == 0 || norm == 2) && w > 1 ? 8 : 4;
      const std::vector<int> unique = wstest::uniqueBottleneckLabel(im, conn);
      const std::vector<int> got = runInts<uint16_t>(im, norm, 0x2, round % 3);
      EXPECT_EQ(runInts<uint8_t>(im, norm, 0x2, 1), got);
      for (size_t i = 0; i < got.size(); ++i) {
        if (unique[i] > 0) EXPECT_EQ(got[i], unique[i]) << w << "x" << h << " pixel " << i;
        EXPECT_NE(got[i], 0);
      }
    }
  }
}

// ---- the pass kernels on small fixtures ------------------------------------------

struct Fixture {
  int w, h;
  int64_t stride = 32;
  std::vector<uint8_t> src;
  std::vector<uint16_t> label;
  std::vector<int32_t> cost;
  std::vector<uint8_t> state, mark, flags;

  Fixture(int width, int height)
      : w(width),
        h(height),
        src(width * height, 0),
        label(width * height, 0),
        cost(32 * height, ws::kUnreachedCost),
        state(32 * height, ws::kStateUnreached),
        mark(32 * (height + 2), 0),
        flags(height + 2, 1) {}

  int32_t& c(int x, int y) { return cost[y * stride + x]; }
  uint8_t& s(int x, int y) { return state[y * stride + x]; }
  uint8_t& m(int x, int y) { return mark[(y + 1) * stride + x]; }
  uint16_t& l(int x, int y) { return label[y * w + x]; }
  // A marker: label, state 0 and the given cost.
  void marker(int x, int y, uint16_t v, int32_t cv) {
    l(x, y) = v;
    s(x, y) = ws::kStateMarker;
    c(x, y) = cv;
  }

  ws::DistancePlanes<uint16_t> planes(int32_t ks, int32_t kd) {
    ws::DistancePlanes<uint16_t> p{};
    p.src = src.data();
    p.srcStep = w;
    p.label = label.data();
    p.labelPitch = w;
    p.cost = cost.data();
    p.state = state.data();
    p.mark = mark.data();
    p.rowFlag = flags.data() + 1;
    p.stride = stride;
    p.width = w;
    p.height = h;
    p.straight = ks;
    p.diagonal = kd;
    const int64_t m = w;
    const int64_t off[10] = {0, 1, 1 - m, -m, -m - 1, -1, m - 1, m, m + 1, 0};
    for (int i = 0; i < 10; ++i) p.parentOffset[i] = off[i];
    p.changes = 0;
    return p;
  }
};

enum Kind { FirstBackward, Repeat };

// The backward candidates of the norm-2 kernels: the pixel (1, 0) of a
// w x 2 fixture, neighbours W (0,0), SW (0,1), S (1,1), SE (2,1) as
// markers with labels 1 .. 4 and the given costs; E far away.
TEST(WatershedPasses, BackwardTieOrders) {
  struct Case {
    const char* what;
    Kind kind;
    int w;
    int32_t ks, kd;
    int32_t cw, csw, cs, cse;
    uint8_t wantState;
  } cases[] = {
      {"first: all equal give W", FirstBackward, 3, 0, 0, 5, 5, 5, 5, 5},
      {"first: S before SE", FirstBackward, 3, 0, 0, 6, 6, 5, 5, 7},
      {"first: SW before S", FirstBackward, 3, 0, 0, 6, 5, 5, 5, 6},
      {"first: last pixel, S", FirstBackward, 2, 0, 0, 6, 6, 5, 0, 7},
      {"repeat: all equal give W", Repeat, 3, 0, 0, 5, 5, 5, 5, 5},
      {"repeat: SE before S and SW", Repeat, 3, 0, 0, 6, 5, 5, 5, 8},
      {"repeat: S before SW", Repeat, 3, 0, 0, 6, 5, 5, 6, 7},
      {"repeat: last pixel, SW before S", Repeat, 2, 0, 0, 6, 5, 5, 0, 6},
      {"weights: W 4 + 10 ties SW 0 + 14", FirstBackward, 3, 10, 14, 4, 0, 9, 9, 5},
      {"weights: SW 0 + 14 beats W 5 + 10", FirstBackward, 3, 10, 14, 5, 0, 9, 9, 6},
      {"weights: SE 0 + 14 beats S 5 + 10", Repeat, 3, 10, 14, 20, 99, 5, 0, 8},
  };
  const uint16_t labelOf[9] = {0, 0, 0, 0, 0, 1, 2, 3, 4};  // by state: W 5, SW 6, S 7, SE 8
  for (const Case& k : cases) {
    Fixture f(k.w, 2);
    f.marker(0, 0, 1, k.cw);
    f.marker(0, 1, 2, k.csw);
    f.marker(1, 1, 3, k.cs);
    if (k.w == 3) {
      f.marker(2, 1, 4, k.cse);
      f.src[2] = 254;  // E: a marker no offer undercuts
      f.marker(2, 0, 9, 254 << 23);
    }
    f.m(1, 0) = 1;
    std::fill(f.flags.begin(), f.flags.end(), 0);
    f.flags[1] = 1;
    auto p = f.planes(k.ks, k.kd);
    const auto table = k.kind == FirstBackward ? ws::watershedFirstBackwardTable_8u16u
                                               : ws::watershedRepeatTable_8u16u;
    table[1](p, 0, 0, true);
    EXPECT_EQ(f.s(1, 0), k.wantState) << k.what;
    EXPECT_EQ(f.l(1, 0), labelOf[k.wantState]) << k.what;
    const int32_t winner[9] = {0, 0, 0, 0, 0, k.cw, k.csw, k.cs, k.cse};
    const int32_t weight = (k.wantState & 1) ? k.ks : k.kd;
    EXPECT_EQ(f.c(1, 0), winner[k.wantState] + weight + 1) << k.what;
    // The row changed: both neighbour rows' flags set, its own cleared.
    EXPECT_EQ(f.flags[0], 1) << k.what;
    EXPECT_EQ(f.flags[1], 0) << k.what;
    EXPECT_EQ(f.flags[2], 1) << k.what;
    EXPECT_EQ(p.changes, 1) << k.what;
    EXPECT_EQ(f.m(1, 0), 0) << k.what;
    // Eight neighbours marked (norm 2), inside columns 0 .. w - 1 only.
    EXPECT_EQ(f.m(0, 1), 1) << k.what;
    EXPECT_EQ(f.m(1, -1), 1) << k.what;
    EXPECT_EQ(f.m(0, -1), 1) << k.what;
  }
}

// The forward candidates W, NW, N, NE of the first forward and the repeat
// norm-2 kernels: the pixel (1, 1) of a 3 x 2 fixture.
TEST(WatershedPasses, ForwardTieOrders) {
  struct Case {
    const char* what;
    bool first;
    int32_t cw, cnw, cn, cne;
    uint8_t wantState;
  } cases[] = {
      {"first: all equal give W", true, 8 << 23, 8 << 23, 8 << 23, 8 << 23, 5},
      {"first: NW before N and NE", true, 9 << 23, 8 << 23, 8 << 23, 8 << 23, 4},
      {"first: N before NE", true, 9 << 23, 9 << 23, 8 << 23, 8 << 23, 3},
      {"first: NE", true, 9 << 23, 9 << 23, 9 << 23, 8 << 23, 2},
      {"repeat: all equal give W", false, 8 << 23, 8 << 23, 8 << 23, 8 << 23, 5},
      {"repeat: N before NE", false, 9 << 23, 9 << 23, 8 << 23, 8 << 23, 3},
      {"repeat: NE", false, 9 << 23, 9 << 23, 9 << 23, 8 << 23, 2},
  };
  for (const Case& k : cases) {
    Fixture f(3, 2);
    // The first forward pass sets row 1's markers from their labels and
    // levels: W's cost is its level base.
    f.src[3] = static_cast<uint8_t>(k.cw >> 23);
    f.marker(0, 1, 1, k.cw);
    f.marker(0, 0, 2, k.cnw);
    f.marker(1, 0, 3, k.cn);
    f.marker(2, 0, 4, k.cne);
    f.src[5] = 250;
    f.marker(2, 1, 9, 250 << 23);
    f.m(1, 1) = 1;
    auto p = f.planes(0, 0);
    if (k.first)
      ws::watershedFirstForwardTable_8u16u[1](p, 1, 1, false);
    else
      ws::watershedRepeatTable_8u16u[1](p, 1, 1, false);
    const uint16_t labelOf[6] = {0, 0, 4, 3, 2, 1};
    EXPECT_EQ(f.s(1, 1), k.wantState) << k.what;
    EXPECT_EQ(f.l(1, 1), labelOf[k.wantState]) << k.what;
    EXPECT_EQ(f.c(1, 1), (8 << 23) + 1) << k.what;
  }
}

// The pair rule of the norm-3 kernels against its formula in double: a
// repeat forward step of the pixel (1, 1) of a 2 x 2 fixture from W (cost
// a) and N (cost b).
TEST(WatershedPasses, PairRule) {
  for (int d = 0; d <= 70; ++d)
    for (bool nLower : {false, true})
      for (int level : {0, 1}) {
        const int32_t lo = 1000;
        const int32_t a = nLower ? lo + d : lo, b = nLower ? lo : lo + d;
        Fixture f(2, 2);
        f.marker(0, 1, 1, a);
        f.marker(1, 0, 2, b);
        f.marker(0, 0, 3, 0x7f000000);
        f.src[3] = static_cast<uint8_t>(level);
        f.m(1, 1) = 1;
        auto p = f.planes(63, 0);
        ws::watershedRepeatTable_8u16u[2](p, 1, 1, false);
        const double t = 64 - (d + std::sqrt(2.0 * 64 * 64 - double(d) * d)) / 2;
        const int32_t correction = d <= 63 ? static_cast<int32_t>(std::lround(t)) : 0;
        const int32_t want = std::max(level << 23, lo + 63 - correction + 1);
        const bool fromN = b < a;
        EXPECT_EQ(f.c(1, 1), want) << "d " << d;
        EXPECT_EQ(f.s(1, 1), fromN ? 3 : 5) << "d " << d;
        EXPECT_EQ(f.l(1, 1), fromN ? 2 : 1) << "d " << d;
        if (d <= 63) EXPECT_EQ(ws::kPairCorrection[d], correction) << "d " << d;
      }
  // Worked values: a = b gives a + 45, a difference of 64 gives lo + 64.
  EXPECT_EQ(ws::kPairCorrection[0], 19);
  EXPECT_EQ(ws::kPairCorrection[55], 1);
  EXPECT_EQ(ws::kPairCorrection[56], 0);
}

// Repeat passes: a marker with a mark keeps label and cost and loses the
// mark; a pixel whose parent changed label takes the new one without a
// cost change; rows whose flag is 0 are skipped.
TEST(WatershedPasses, RepeatExaminations) {
  {
    Fixture f(3, 3);
    f.marker(1, 1, 7, 0);
    f.m(1, 1) = 1;
    auto p = f.planes(0, 0);
    ws::watershedRepeatTable_8u16u[0](p, 1, 1, false);
    EXPECT_EQ(f.l(1, 1), 7);
    EXPECT_EQ(f.c(1, 1), 0);
    EXPECT_EQ(f.m(1, 1), 0);
    EXPECT_EQ(p.changes, 0);
    EXPECT_EQ(f.flags[2], 0);  // visited, unchanged
    EXPECT_EQ(f.flags[1], 1);
  }
  {
    // (1, 1) carries 7 from its parent W, which now holds 9.
    Fixture f(3, 3);
    f.marker(0, 1, 9, 2);
    f.l(1, 1) = 7;
    f.c(1, 1) = 3;
    f.s(1, 1) = 5;
    f.c(2, 1) = 100;
    f.s(2, 1) = 5;
    f.l(2, 1) = 7;
    f.c(1, 0) = f.c(1, 2) = 100;
    std::fill(f.flags.begin(), f.flags.end(), 0);
    f.flags[2] = 1;
    f.m(1, 1) = 1;
    auto p = f.planes(0, 0);
    ws::watershedRepeatTable_8u16u[0](p, 1, 1, false);
    EXPECT_EQ(f.l(1, 1), 9);
    EXPECT_EQ(f.c(1, 1), 3);
    // Its change marked E, which the same sweep then examined (cost 100 >
    // 3 + 1: it takes W's new label through the lower cost).
    EXPECT_EQ(f.l(2, 1), 9);
    EXPECT_EQ(f.c(2, 1), 4);
    EXPECT_EQ(f.s(2, 1), 5);
    EXPECT_EQ(f.m(1, 0), 1);
    EXPECT_EQ(f.m(1, 2), 1);
    EXPECT_EQ(f.m(2, 0), 1);
    EXPECT_EQ(f.m(0, 1), 0);  // marked, then examined by the right-to-left sweep
    EXPECT_EQ(f.flags[1], 1);
    EXPECT_EQ(f.flags[2], 0);
    EXPECT_EQ(f.flags[3], 1);
    EXPECT_EQ(p.changes, 1);
  }
  {
    Fixture f(3, 3);
    f.l(1, 1) = 7;
    f.c(1, 1) = ws::kUnreachedCost;
    f.marker(0, 1, 9, 2);
    f.m(1, 1) = 1;
    f.flags[2] = 0;
    auto p = f.planes(0, 0);
    ws::watershedRepeatTable_8u16u[0](p, 1, 1, false);
    EXPECT_EQ(f.l(1, 1), 7);  // the row was skipped
    EXPECT_EQ(f.m(1, 1), 1);
  }
}

// ---- border marking ----------------------------------------------------------------

TEST(WatershedBorders, Marking) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<int> labels;
    std::vector<int32_t> costs;
    int four;
    std::vector<int> want;
  } cases[] = {
      {"vertical line, equal costs: the right one", 2, 2, {1, 2, 1, 2}, {0, 0, 0, 0}, 1,
       {1, B, 1, B}},
      {"vertical line, left larger", 2, 2, {1, 2, 1, 2}, {5, 0, 5, 0}, 1, {B, 2, B, 2}},
      {"horizontal line, equal: the lower", 2, 2, {1, 1, 2, 2}, {0, 0, 0, 0}, 1, {1, 1, B, B}},
      {"horizontal line, upper larger", 2, 2, {1, 1, 2, 2}, {5, 5, 0, 0}, 1, {B, B, 2, 2}},
      {"horizontal line, 8-neighbour", 2, 2, {1, 1, 2, 2}, {0, 0, 0, 0}, 0, {1, 1, B, B}},
      // The last column: compared with the upper-left, not the pixel above.
      {"last column, 4-neighbour", 2, 2, {2, 1, 2, 2}, {5, 0, 0, 0}, 1, {B, 1, 2, B}},
      {"last column, 8-neighbour", 2, 2, {2, 1, 2, 2}, {5, 0, 0, 0}, 0, {B, 1, B, 2}},
      // Row 0: a right pixel made B is not paired with its right neighbour.
      {"row 0 skip", 3, 1, {1, 2, 3}, {0, 0, 0}, 1, {1, B, 3}},
      // A pixel made B by its left pair gets no comparison with the pixel
      // above (whose larger cost would have made it B).
      {"left pair skip", 3, 2, {7, 7, 7, 7, 8, 7}, {0, 9, 0, 0, 0, 5}, 1, {7, 7, 7, 7, B, 7}},
      // B takes part in horizontal pairs; an upper B is never compared.
      {"B in a row", 3, 1, {B, 1, 1}, {0, 0, 0}, 1, {B, B, 1}},
      {"upper B", 2, 2, {B, B, 1, 1}, {0, 0, 0, 0}, 1, {B, B, 1, 1}},
      {"upper B, 8-neighbour", 2, 2, {B, B, 1, 1}, {0, 0, 0, 0}, 0, {B, B, 1, 1}},
      {"one label", 3, 3, std::vector<int>(9, 4), std::vector<int32_t>(9, 3), 0,
       std::vector<int>(9, 4)},
      // A single column: vertical pairs from the top down, 4-neighbour
      // rule whatever is asked.
      {"column", 1, 4, {1, 2, 2, 3}, {0, 1, 0, 0}, 0, {1, B, 2, B}},
      {"column, upper larger", 1, 3, {1, 2, 3}, {9, 0, 9}, 0, {B, 2, B}},
      // Diagonal pairs: north-west first; a pixel made B there skips NE.
      {"north-west", 3, 2, {1, 5, 5, 5, 2, 5}, {0, 9, 9, 9, 0, 9}, 0, {1, B, 5, B, B, B}},
      {"north-east, upper larger", 2, 2, {B, 4, 3, 3}, {9, 5, 0, 0}, 0, {B, B, 3, 3}},
      {"north-east, equal: the lower", 2, 2, {B, 4, 3, 3}, {9, 0, 0, 0}, 0, {B, 4, B, 3}},
  };
  for (const Case& c : cases) {
    for (int e : {2, 1}) {
      const int b = e == 2 ? 0xFFFF : 0xFF;
      std::vector<int32_t> cost(32 * c.h, 0x12345678);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) cost[y * 32 + x] = c.costs[y * c.w + x];
      const std::vector<int> in = withBorder(c.labels, b);
      std::vector<int> got;
      if (e == 2) {
        std::vector<uint16_t> l(in.begin(), in.end());
        ws::markWatershedBorders_8u16u(l.data(), 2 * c.w, cost.data(), 128, {c.w, c.h}, b, c.four);
        got.assign(l.begin(), l.end());
      } else {
        std::vector<uint8_t> l(in.begin(), in.end());
        ws::markWatershedBorders_8u(l.data(), c.w, cost.data(), 128, {c.w, c.h}, b, c.four);
        got.assign(l.begin(), l.end());
      }
      EXPECT_EQ(got, withBorder(c.want, b)) << c.what << " e" << e;
    }
  }
}

}  // namespace
