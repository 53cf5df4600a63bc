// FAST-N keypoints: this spec (options, orders of checks, sizes, placement,
// tables), detection against a brute-force segment test, tiles against one
// whole-image call, suppression, orientation, the point list, and OpenCV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/features2d.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;

// A spec in memory that can start at any offset from an 8-byte boundary.
struct Spec {
  // The largest size asserted in these tests, 484 bytes, fits here together with up to 7 bytes of
  // rounding and 7 of misalignment. The fill 0xAB marks bytes Init leaves alone, which
  // PlacementAndTables looks for.
  std::vector<uint8_t> mem = std::vector<uint8_t>(600, 0xAB);
  // Rounds the start of mem up to a multiple of 8 and then adds misalign: an address with
  // remainder 3 moves by 5, and remainder 0 by (8 - 0) % 8 = 0. mem is never resized, so repeated
  // calls with one misalign give the same spec.
  uint8_t* at(int misalign) {
    auto p = reinterpret_cast<uintptr_t>(mem.data());
    return mem.data() + ((8 - p % 8) % 8) + misalign;
  }
};

// The first byte of a spec is the distance to its record. PlacementAndTables pins it: a start on
// an 8-byte boundary stores 8, a start 7 past one stores 1, so the record lands on a boundary
// either way.
const uint8_t* record(const uint8_t* p) { return p + p[0]; }
// Offsets count from the record, not from the start of the spec. Copying the bytes out avoids
// reading a T through a pointer of another type.
template <typename T>
T field(const uint8_t* p, int off) {
  T v;
  std::memcpy(&v, record(p) + off, sizeof(T));
  return v;
}

TEST(FastNSpec, OptionsAndChecks) {
  int32_t size = 0;
  // The accepted values have bit 4 in common, and bit 2 passes only together with 0x20: 6 and 7
  // are refused below, 0x26 and 0x27 pass here.
  for (int32_t o : {4, 5, 0x24, 0x25, 0x26, 0x27})
    EXPECT_EQ(oxviFastNGetSize({10, 10}, 3, 9, 16, o, DataType8u, 1, &size), StatusNoError) << o;
  for (int32_t o : {0, 6, 8, 0x44, 0x20, 7})
    EXPECT_EQ(oxviFastNGetSize({10, 10}, 3, 9, 16, o, DataType8u, 1, &size), StatusBadArgument) << o;
  // One row feeds both GetSize and Init, so the two must give the same answer for the same
  // arguments.
  struct Case {
    ImageSize s;
    int32_t r, n, bins, opt;
    DataType t;
    int32_t ch;
    StatusCode want;
  };
  // Rows with several wrong arguments fix the order of the checks, since the status tells which
  // check came first. In the last row the size, radius, options, data type and channels are all
  // bad and the size error must win. For radius 9 the rows put the limits of N at 27 and 52.
  const Case cases[] = {
      {{10, 10}, 3, 9, 1000, 4, 1, 1, StatusNoError},  // bins unchecked without orientation
      {{10, 10}, 3, 9, -3, 4, 1, 1, StatusNoError},
      {{10, 10}, 3, 9, 0, 5, 1, 1, StatusOutOfRange},
      {{10, 10}, 3, 9, 65, 5, 1, 1, StatusOutOfRange},
      {{10, 10}, 3, 9, 64, 5, 1, 1, StatusNoError},
      {{10, 10}, 4, 9, 0, 5, 1, 1, StatusOutOfRange},  // bins before radius
      {{10, 10}, 3, 9, 0, 6, 1, 1, StatusBadArgument},  // options before bins
      {{10, 10}, 4, 9, 16, 4, 1, 1, StatusBadArgument},
      {{10, 10}, -1, 9, 16, 4, 1, 1, StatusBadArgument},
      {{10, 10}, 9, 26, 16, 4, 1, 1, StatusOutOfRange},
      {{10, 10}, 9, 27, 16, 4, 1, 1, StatusNoError},
      {{10, 10}, 9, 52, 16, 4, 1, 1, StatusNoError},
      {{10, 10}, 9, 53, 16, 4, 1, 1, StatusOutOfRange},
      {{10, 10}, 3, 9, 16, 4, 5, 1, StatusDataTypeError},
      {{10, 10}, 3, 9, 16, 4, 1, 3, StatusChannelsNotSupported},
      {{0, 10}, 4, 9, 16, 0, 5, 3, StatusSizeError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oxviFastNGetSize(c.s, c.r, c.n, c.bins, c.opt, c.t, c.ch, &size), c.want);
    // The threshold is a valid 10 in these calls, so it cannot decide the outcome; the threshold
    // cases follow further down.
    Spec sp;
    EXPECT_EQ(oxviFastNInit(c.s, c.r, c.n, c.bins, c.opt, 10.0f, c.t, c.ch, sp.at(0)), c.want);
  }
  EXPECT_EQ(oxviFastNGetSize({10, 10}, 3, 9, 16, 4, 1, 1, nullptr), StatusNullPointer);
  ASSERT_EQ(oxviFastNGetSize({10, 10}, 1, 5, 16, 4, 1, 1, &size), StatusNoError);
  EXPECT_EQ(size, 132);
  ASSERT_EQ(oxviFastNGetSize({10, 10}, 9, 27, 16, 4, 1, 1, &size), StatusNoError);
  EXPECT_EQ(size, 484);
  // Thresholds: -0.0 passes, -0.5 and NaN are refused before the data type.
  Spec sp;
  EXPECT_EQ(oxviFastNInit({10, 10}, 3, 9, 16, 4, -0.5f, 2, 1, sp.at(0)), StatusThresholdError);
  EXPECT_EQ(oxviFastNInit({10, 10}, 3, 9, 16, 4, NAN, 1, 1, sp.at(0)), StatusThresholdError);
  // Negative zero compares equal to zero, so it counts as a valid threshold and is stored as
  // integer 0 at offset 44.
  ASSERT_EQ(oxviFastNInit({10, 10}, 3, 9, 16, 4, -0.0f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(field<int32_t>(sp.at(0), 44), 0);
  // The stored threshold is cut to an integer, not rounded: 20.9 becomes 20. For 8-bit pixels d >
  // 20.9 and d > 20 differ at d = 21 only in appearance, as both hold.
  ASSERT_EQ(oxviFastNInit({10, 10}, 3, 9, 16, 4, 20.9f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(field<int32_t>(sp.at(0), 44), 20);
  // 3e9 is beyond the int32_t range, where a plain conversion would be undefined, so the expected
  // result is the largest int32_t.
  ASSERT_EQ(oxviFastNInit({10, 10}, 3, 9, 16, 4, 3e9f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(field<int32_t>(sp.at(0), 44), INT32_MAX);
}

TEST(FastNSpec, PlacementAndTables) {
  Spec sp;
  ASSERT_EQ(oxviFastNInit({20, 20}, 3, 9, 64, 5, 10.0f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(sp.at(0)[0], 8);
  EXPECT_EQ(field<uint32_t>(sp.at(0), 0), 0x4B617390u);
  // The orientation tables begin 56 bytes into the record. Radius 3 has 16 ring pixels, so entry 4
  // stands for 4 * 2pi / 16 = pi / 2. The cosines follow after 16 floats, at 56 + 64, and the
  // factor from angle to bin after another 16, at 56 + 128.
  EXPECT_EQ(field<float>(sp.at(0), 56 + 4 * 4), 1.0f);           // sin of a quarter turn
  EXPECT_EQ(field<float>(sp.at(0), 56 + 4 * 16), 1.0f);          // cos 0
  EXPECT_EQ(field<float>(sp.at(0), 56 + 8 * 16), 10.185916f);    // 64 / 2pi
  Spec sp7;
  // Options 4 lack the orientation bit, so the 64 bins have no effect here. The record starts at
  // byte 1, which makes 1 + 56 the place where the tables would begin.
  ASSERT_EQ(oxviFastNInit({20, 20}, 3, 9, 64, 4, 10.0f, 1, 1, sp7.at(7)), StatusNoError);
  EXPECT_EQ(sp7.at(7)[0], 1);
  EXPECT_EQ(sp7.at(7)[1 + 56], 0xAB);  // no orientation block written
  int32_t b = 0;
  ASSERT_EQ(oxviFastNGetBufferSize(sp.at(0), {100, 3}, &b), StatusNoError);
  EXPECT_EQ(b, 1236);
  // A width this close to the int32_t limit must be reported as too large and not wrap to a small
  // byte count.
  EXPECT_EQ(oxviFastNGetBufferSize(sp.at(0), {0x7FFFFFF0, 3}, &b), StatusSizeTooLarge);
  EXPECT_EQ(oxviFastNGetBufferSize(nullptr, {100, 3}, &b), StatusNullPointer);
}

// ---- detection --------------------------------------------------------------------

const int kRing3[16][2] = {{0, 3},  {-1, 3}, {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-2, -2}, {-1, -3},
                           {0, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 0},  {3, 1},   {2, 2},   {1, 3}};
// Both rings run in circular order from the pixel below the centre to the left, the top and the
// right. refCorner needs this order because neighbouring entries form an arc, and the orientation
// model because index k stands for the angle 2pi * k / length.
const int kRing1[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};

// Brute force: the corner code and score of pixel (x, y).
int refCorner(const GuardedPlane<uint8_t>& img, int x, int y, int radius, int N, int t, int* score) {
  // Any radius other than 3 takes the 8-pixel ring, so callers may pass only 1 or 3.
  const int(*ring)[2] = radius == 3 ? kRing3 : kRing1;
  const int len = radius == 3 ? 16 : 8;
  // Pixels without a full ring are never corners. This return leaves *score untouched, so the
  // caller must set it to 0 beforehand.
  if (x < radius || y < radius || x >= img.width() - radius || y >= img.height() - radius) return 0;
  const int c = img.at(x, y);
  // Kind 0 looks for an arc brighter than the centre and gives 0x40, kind 1 for a darker one and
  // gives 0x80. With N above half the ring, as in these tests, two such arcs would overlap, so at
  // most one kind can succeed.
  for (int kind = 0; kind < 2; ++kind) {
    int best = -1;
    // Tries an arc of N pixels from each ring position, wrapping at the end. An arc is worth its
    // smallest difference and the score is the best arc. With N = 9, a centre of 255 on a black
    // ring gives -255 throughout, so kind 1 sees 255 in each arc and the score is 255.
    for (int s = 0; s < len; ++s) {
      int m = 1 << 30;
      for (int i = 0; i < N; ++i) {
        const int k = (s + i) % len;
        const int d = img.at(x + ring[k][0], y + ring[k][1]) - c;
        const int D = kind == 0 ? d : -d;
        // The comparison is strict. One pixel that fails it pulls the minimum of the arc down to
        // -1, and no later pixel can raise it again.
        m = std::min(m, D > t ? D : -1);
      }
      best = std::max(best, m);
    }
    // best is either -1 or a minimum of differences above t, so with t >= 0 this asks whether some
    // arc passed.
    if (best > t) {
      *score = best;
      return kind == 0 ? 0x40 : 0x80;
    }
  }
  *score = 0;
  return 0;
}

// count starts at -7, a value no detection gives, so a test can tell whether the call wrote it.
struct Detection {
  StatusCode status;
  int32_t count;
  GuardedPlane<uint8_t> corners, scores;
};

// Runs one tile with a spec that Init has already filled. The image pointer always belongs to the
// whole image and off places the tile in it. The status is returned unchecked because some tests
// expect a warning.
Detection detect(const GuardedPlane<uint8_t>& img, uint8_t* spec, ImagePoint off, ImageSize tile) {
  Detection d{StatusNoError, -7, GuardedPlane<uint8_t>(tile.width, tile.height, 1, tile.width + 3),
              GuardedPlane<uint8_t>(tile.width, tile.height, 1, tile.width + 1)};
  // The fills 0x11 and 0x22 are neither 0 nor a plain corner code, so a map pixel that was not
  // written stands out from one that was cleared.
  d.corners.fill([](int64_t, int64_t, int) { return 0x11; });
  d.scores.fill([](int64_t, int64_t, int) { return 0x22; });
  int32_t bytes = 0;
  EXPECT_EQ(oxviFastNGetBufferSize(spec, tile, &bytes), StatusNoError);
  // The work buffer has exactly the reported size, so a size query that answers too little shows
  // up here.
  oxvtest::GuardedBuffer buf{static_cast<size_t>(bytes)};
  d.status = oxviFastN_8u_C1R(img.data(), img.step32(), d.corners.data(), d.corners.step32(), d.scores.data(),
                              d.scores.step32(), &d.count, off, tile, spec, buf.data());
  EXPECT_TRUE(d.corners.canariesIntact() && d.scores.canariesIntact());
  return d;
}

// Spreads the levels evenly from 0: 5 levels give 0, 63, 126, 189 and 252. Few levels produce many
// equal differences, hence equal scores. levels must be at least 2 because of the division. A seed
// gives the same image on each run.
GuardedPlane<uint8_t> noise(int w, int h, uint32_t seed, int levels = 256) {
  GuardedPlane<uint8_t> img(w, h, 1, w + 5);
  std::mt19937 rng(seed);
  img.fill([&](int64_t, int64_t, int) { return (rng() % levels) * (255 / (levels - 1)); });
  return img;
}

TEST(FastN, SinglePixels) {
  for (auto [bg, fg, code] : {std::tuple{0, 255, 0x80}, {255, 0, 0x40}}) {
    GuardedPlane<uint8_t> img(21, 17, 1);
    // The init captures make ordinary copies, since C++17 does not let a lambda capture structured
    // bindings directly.
    img.fill([fg = fg, bg = bg](int64_t x, int64_t y, int) { return x == 10 && y == 8 ? fg : bg; });
    Spec sp;
    ASSERT_EQ(oxviFastNInit({21, 17}, 3, 9, 16, 0x24, 10.0f, 1, 1, sp.at(3)), StatusNoError);
    Detection d = detect(img, sp.at(3), {0, 0}, {21, 17});
    ASSERT_EQ(d.status, StatusNoError);
    // The centre differs from its whole ring. Any other pixel sees at most one ring pixel that
    // differs, far short of an arc of 9.
    EXPECT_EQ(d.count, 1);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 21; ++x) {
        const bool hit = x == 10 && y == 8;
        EXPECT_EQ(d.corners.at(x, y), hit ? code : 0);
        EXPECT_EQ(d.scores.at(x, y), hit ? 255 : 0);
      }
  }
  // Uniform image, and thresholds of 255 and more: nothing.
  GuardedPlane<uint8_t> flat(30, 30, 1);
  flat.fill([](int64_t, int64_t, int) { return 77; });
  Spec sp;
  // With threshold 0 a difference of 0 still has to fail, because the test is strictly greater.
  ASSERT_EQ(oxviFastNInit({30, 30}, 3, 9, 16, 0x24, 0.0f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(detect(flat, sp.at(0), {0, 0}, {30, 30}).count, 0);
  auto img = noise(40, 40, 1);
  // Two 8-bit pixels differ by at most 255, which is not above 255.
  ASSERT_EQ(oxviFastNInit({40, 40}, 3, 9, 16, 4, 255.0f, 1, 1, sp.at(0)), StatusNoError);
  EXPECT_EQ(detect(img, sp.at(0), {0, 0}, {40, 40}).count, 0);
}

// Every pixel against brute force, radius 3 (the vector quick test) and
// radius 1 (the plain path), several N and thresholds (200: where the centre
// plus the threshold passes 255 no point is brighter), plain and vector.
// Widths of 45, 77, 140 and 528 pixels: detection rows shorter than the
// widest vector block, one block and an overlapping last one, several blocks,
// and a run of 512 centres followed by one of ten (it starts earlier).
TEST(FastN, AgainstBruteForce) {
  for (int W : {77, 45, 140, 528})
    for (auto [radius, N] : {std::pair{3, 9}, {3, 12}, {3, 16}, {1, 5}, {1, 8}})
      for (int t : {0, 10, 40, 200})
        for (bool vector : {false, true}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          // The seed depends on the width, radius, N and threshold but not on vector, so both
          // kernels are compared on the same image.
          auto img = noise(W, 41, radius * 100 + N + t + (W - 77), 5);
          Spec sp;
          ASSERT_EQ(oxviFastNInit({W, 41}, radius, N, 16, 0x24, float(t), 1, 1, sp.at(1)), StatusNoError);
          Detection d = detect(img, sp.at(1), {0, 0}, {W, 41});
          ASSERT_EQ(d.status, StatusNoError);
          int want = 0;
          for (int y = 0; y < 41; ++y)
            for (int x = 0; x < W; ++x) {
              // Must start at 0, as refCorner does not write the score for pixels in the margin.
              int s = 0;
              const int code = refCorner(img, x, y, radius, N, t, &s);
              want += code != 0;
              ASSERT_EQ(d.corners.at(x, y), code) << W << " " << radius << " " << N << " " << t << " @" << x << "," << y;
              ASSERT_EQ(d.scores.at(x, y), s);
            }
          EXPECT_EQ(d.count, want);
        }
}

// Tiles give the maps of one whole-image call, with and without suppression.
TEST(FastN, TilesAgreeWithTheWholeImage) {
  const int W = 90, H = 60;
  auto img = noise(W, H, 7, 4);
  for (int32_t options : {0x24, 0x26, 0x27}) {
    Spec sp;
    ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 32, options, 20.0f, 1, 1, sp.at(5)), StatusNoError);
    Detection whole = detect(img, sp.at(5), {0, 0}, {W, H});
    std::mt19937 rng(3);
    // Each tile lies inside the image: x = 89 leaves only w = 1. Pixels at a tile's edge have ring
    // pixels, and with suppression also neighbours, outside the tile; the maps agree only if those
    // are taken from the image.
    for (int trial = 0; trial < 12; ++trial) {
      const int x = int(rng() % W), y = int(rng() % H);
      const int w = 1 + int(rng() % (W - x)), h = 1 + int(rng() % (H - y));
      Detection part = detect(img, sp.at(5), {x, y}, {w, h});
      ASSERT_EQ(part.status, StatusNoError);
      int n = 0;
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          EXPECT_EQ(part.corners.at(i, j), whole.corners.at(x + i, y + j)) << options << " tile " << x << "," << y;
          EXPECT_EQ(part.scores.at(i, j), whole.scores.at(x + i, y + j));
          n += part.corners.at(i, j) != 0;
        }
      EXPECT_EQ(part.count, n);
    }
  }
}

// Suppression against the 3 x 3 rule over the unsuppressed maps, plain and
// vector, on a narrow image and on one of several vector runs a row.
TEST(FastN, SuppressionKeepsEqualScores) {
  for (auto [W, H] : {std::pair{40, 30}, {1100, 24}})
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      auto img = noise(W, H, 11, 3);
      Spec sp;
      // Both specs share the same memory, so the unsuppressed maps must be made before the second
      // Init overwrites the first record.
      ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 16, 0x24, 15.0f, 1, 1, sp.at(0)), StatusNoError);
      Detection all = detect(img, sp.at(0), {0, 0}, {W, H});
      ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 16, 0x26, 15.0f, 1, 1, sp.at(0)), StatusNoError);
      Detection kept = detect(img, sp.at(0), {0, 0}, {W, H});
      int survivors = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const int s = all.scores.at(x, y);
          // A corner goes only when a neighbour inside the image scores strictly higher. With
          // three levels (0, 127, 254) a corner's score is 127 or 254, so ties are frequent and a
          // rule that dropped equals would fail here.
          bool keep = all.corners.at(x, y) != 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && all.scores.at(x + dx, y + dy) > s)
                keep = false;
          ASSERT_EQ(kept.corners.at(x, y), keep ? all.corners.at(x, y) : 0) << W << " " << vector << " @" << x << "," << y;
          ASSERT_EQ(kept.scores.at(x, y), keep ? s : 0);
          survivors += keep;
        }
      // Without survivors the comparison above would say nothing about kept corners.
      EXPECT_GT(survivors, 0);
      EXPECT_EQ(kept.count, survivors);
    }
}

TEST(FastN, TileTrimming) {
  const int W = 30, H = 20;
  auto img = noise(W, H, 5, 4);
  Spec sp;
  ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 16, 0x24, 10.0f, 1, 1, sp.at(0)), StatusNoError);
  Detection whole = detect(img, sp.at(0), {0, 0}, {W, H});
  // Beyond the image: +48, nothing written, not even the count.
  Detection out = detect(img, sp.at(0), {W, 0}, {5, 5});
  // The columns run from 0 to 29, so a tile starting at column 30 has no pixel in common with the
  // image.
  EXPECT_EQ(out.status, StatusWarningRegionOutside);
  EXPECT_EQ(out.count, -7);
  EXPECT_EQ(out.corners.at(0, 0), 0x11);
  // A negative offset: the planes start at column 0.
  Detection left = detect(img, sp.at(0), {-5, 0}, {20, H});
  // The status is the same as for a tile wholly outside, yet here the part inside is computed:
  // columns -5 to 14 leave 15, written from plane column 0. The status alone therefore does not
  // tell whether the maps were filled.
  EXPECT_EQ(left.status, StatusWarningRegionOutside);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 15; ++x) EXPECT_EQ(left.corners.at(x, y), whole.corners.at(x, y));
  // A tile in the border margin: cleared maps, count 0.
  Detection margin = detect(img, sp.at(0), {0, 0}, {3, H});
  // Columns 0 to 2 have no full ring of radius 3. The call still succeeds and overwrites the 0x11
  // fill with zeros.
  EXPECT_EQ(margin.status, StatusNoError);
  EXPECT_EQ(margin.count, 0);
  for (int y = 0; y < H; ++y) EXPECT_EQ(margin.corners.at(1, y), 0);
  // Checks.
  int32_t n = 0;
  std::vector<uint8_t> buf(1000), map(W * H);
  EXPECT_EQ(oxviFastN_8u_C1R(img.data(), W, map.data(), W, nullptr, W, &n, {0, 0}, {W, H}, sp.at(0), buf.data()),
            StatusNullPointer);  // scores asked, no score plane
  // The placement byte 8 is one that Init itself stores, so the refusal has to come from the zeros
  // in the record.
  std::vector<uint8_t> bad(64, 0);
  bad[0] = 8;
  EXPECT_EQ(oxviFastN_8u_C1R(img.data(), W, map.data(), W, map.data(), W, &n, {0, 0}, {W, H}, bad.data(),
                             buf.data()),
            StatusSpecMismatch);
  // The buffer is null, the tile width is 0 and the spec is bad; the null pointer must be reported
  // first.
  EXPECT_EQ(oxviFastN_8u_C1R(img.data(), W, map.data(), W, map.data(), W, &n, {0, 0}, {0, H}, bad.data(),
                             nullptr),
            StatusNullPointer);
}

// Orientation: a ring symmetric top to bottom, brighter on the left, gives
// bin 0 by the radius-3 rule; the general rule (radius 1) against a double
// model.
TEST(FastN, Orientation) {
  GuardedPlane<uint8_t> img(15, 15, 1);
  img.fill([](int64_t x, int64_t y, int) { return 100; });
  // The values depend only on dx, which makes the ring symmetric top to bottom. Against the centre
  // of 100 the differences are 100, 70 and 60, all above the threshold of 20, so the centre is a
  // bright corner.
  for (int k = 0; k < 16; ++k) {
    const int dx = kRing3[k][0];
    img.at(7 + kRing3[k][0], 7 + kRing3[k][1]) = uint8_t(dx < 0 ? 200 : dx == 0 ? 170 : 160);
  }
  Spec sp;
  ASSERT_EQ(oxviFastNInit({15, 15}, 3, 9, 16, 5, 20.0f, 1, 1, sp.at(2)), StatusNoError);
  Detection d = detect(img, sp.at(2), {0, 0}, {15, 15});
  ASSERT_GE(d.count, 1);
  EXPECT_EQ(d.corners.at(7, 7), 0x40);  // bright, bin 0
  // 64 bins on random images: every bin within one of a double model.
  auto rnd = noise(60, 40, 21, 4);
  ASSERT_EQ(oxviFastNInit({60, 40}, 1, 5, 64, 5, 30.0f, 1, 1, sp.at(2)), StatusNoError);
  Detection g = detect(rnd, sp.at(2), {0, 0}, {60, 40});
  int seen = 0;
  for (int y = 1; y < 39; ++y)
    for (int x = 1; x < 59; ++x) {
      if (g.corners.at(x, y) == 0) continue;
      double c = 0, s = 0;
      for (int k = 0; k < 8; ++k) {
        // Sums the ring differences as vectors at the angles of their indices. atan2 below takes
        // the cosine sum first, which turns the zero direction to the left: brightness only at k =
        // 2, offset (-1, 0), gives c = 0 and s > 0, hence angle 0 and bin 0.
        const double d0 = rnd.at(x + kRing1[k][0], y + kRing1[k][1]) - rnd.at(x, y);
        c += d0 * std::cos(2 * M_PI * k / 8);
        s += d0 * std::sin(2 * M_PI * k / 8);
      }
      if (std::hypot(c, s) < 1.0) continue;  // no direction: rounding decides
      double a = std::atan2(c, s);
      // Moves the angle from atan2's range of -pi to pi to 0 to 2pi, so that the bin number is not
      // negative.
      if (a < 0) a += 2 * M_PI;
      // The remainder turns a bin of 64, which rounding could yield just below a full turn, into
      // 0. The low six bits of a corner code hold the bin, the upper two the kind.
      const int want = int(a * 64 / (2 * M_PI)) % 64, got = g.corners.at(x, y) & 63;
      // The bins form a circle, so the distance is the shorter way round: 63 and 0 are 64 - 63 = 1
      // apart.
      EXPECT_LE(std::min(std::abs(want - got), 64 - std::abs(want - got)), 1) << x << "," << y;
      ++seen;
    }
  // Makes sure that enough corners passed the two skips above for the comparison to mean
  // something.
  EXPECT_GT(seen, 5);
}

// ---- point list -----------------------------------------------------------------------

TEST(FastNList, RasterOrderCapacityAndModes) {
  const int W = 70, H = 3;
  std::vector<uint8_t> corners(W * H, 0), scores(W * H, 0);
  const int pos[][2] = {{69, 2}, {3, 0}, {66, 0}, {64, 1}, {0, 2}};
  // Derives each code from x so that the records can be checked from x alone: odd columns are
  // dark, even ones bright, the bin is x % 64 and the score x. Column 69 gives 0x80 | 5 = 0x85 and
  // score 69.
  for (auto [x, y] : pos) corners[y * W + x] = uint8_t(x % 2 ? 0x80 | (x % 64) : 0x40 | (x % 64)), scores[y * W + x] = uint8_t(x);
  Spec sp;
  ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 64, 0x25, 10.0f, 1, 1, sp.at(4)), StatusNoError);
  std::vector<FastNCorner> out(8);
  int32_t n = -1;
  ASSERT_EQ(oxviFastN2DToVec_8u(corners.data(), W, scores.data(), W, out.data(), {W, H}, 8, &n, sp.at(4)),
            StatusNoError);
  EXPECT_EQ(n, 5);
  // The same points sorted by row and then by column, whatever the order in which they were set.
  const int order[][2] = {{3, 0}, {66, 0}, {64, 1}, {0, 2}, {69, 2}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(out[i].x, order[i][0]);
    EXPECT_EQ(out[i].y, order[i][1]);
    EXPECT_EQ(out[i].cornerType, order[i][0] % 2);
    EXPECT_EQ(out[i].orientationBin, order[i][0] % 64);
    // The angle is in degrees, bin times 360 / 64: column 66 has bin 2 and gives 11.25.
    EXPECT_EQ(out[i].angle, float(order[i][0] % 64) * (360.0f / 64.0f));
    EXPECT_EQ(out[i].score, float(order[i][0]));
  }
  // Capacity 2: two records, all five counted; capacity 0 writes nothing.
  std::vector<FastNCorner> two(3);
  // A marker one record past the capacity of 2, which shows a write too many.
  two[2].x = 1234;
  ASSERT_EQ(oxviFastN2DToVec_8u(corners.data(), W, scores.data(), W, two.data(), {W, H}, 2, &n, sp.at(4)),
            StatusNoError);
  // The count is the number of corners found, not of records written, so a caller must limit it to
  // the capacity before reading the list.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(two[1].x, 66);
  EXPECT_EQ(two[2].x, 1234);
  ASSERT_EQ(oxviFastN2DToVec_8u(corners.data(), W, scores.data(), W, two.data(), {W, H}, 0, &n, sp.at(4)),
            StatusNoError);
  EXPECT_EQ(n, 5);
  // Plain mode: -1 fields; null scores accepted.
  ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 64, 4, 10.0f, 1, 1, sp.at(4)), StatusNoError);
  ASSERT_EQ(oxviFastN2DToVec_8u(corners.data(), W, nullptr, W, out.data(), {W, H}, 8, &n, sp.at(4)),
            StatusNoError);
  // Without the orientation and score bits in the spec these fields hold -1, which differs from a
  // real bin 0 or score 0.
  EXPECT_EQ(out[0].orientationBin, -1);
  EXPECT_EQ(out[0].angle, -1.0f);
  EXPECT_EQ(out[0].score, -1.0f);
  // Scores asked with a null plane; a misleading first byte; bad sizes.
  ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 64, 0x24, 10.0f, 1, 1, sp.at(4)), StatusNoError);
  EXPECT_EQ(oxviFastN2DToVec_8u(corners.data(), W, nullptr, W, out.data(), {W, H}, 8, &n, sp.at(4)),
            StatusNullPointer);
  uint8_t* s = sp.at(4);
  // Flipping the lowest bit moves the record pointer by one byte, so the call looks at shifted
  // contents. The second flip restores the spec, leaving the capacity of -1 as the only fault in
  // the last call.
  s[0] ^= 1;
  EXPECT_EQ(oxviFastN2DToVec_8u(corners.data(), W, scores.data(), W, out.data(), {W, H}, 8, &n, s),
            StatusSpecMismatch);
  s[0] ^= 1;
  EXPECT_EQ(oxviFastN2DToVec_8u(corners.data(), W, scores.data(), W, out.data(), {W, H}, -1, &n, s),
            StatusSizeError);
}

// Specs a hostile caller passes: exactly the reported bytes behind a guard
// page, never initialised or with a placement byte Init never stores.  Each is
// refused with -13 and nothing past the record is read.
TEST(FastNSpec, HostileRecords) {
  int32_t specBytes = 0, bufBytes = 0;
  ASSERT_EQ(oxviFastNGetSize({16, 16}, 1, 5, 1, 4, DataType8u, 1, &specBytes), StatusNoError);
  ASSERT_EQ(specBytes, 132);
  ASSERT_EQ(oxviFastNGetBufferSize(nullptr, {16, 16}, &bufBytes), StatusNullPointer);
  // The size query answers for a zeroed spec too; its result sizes the work buffer of each case
  // below.
  std::vector<uint8_t> probe(static_cast<size_t>(specBytes));
  ASSERT_EQ(oxviFastNGetBufferSize(probe.data(), {16, 16}, &bufBytes), StatusNoError);
  struct Case {
    const char* what;
    int first;  // the placement byte, or -1 to leave Init's
    int fill;   // the other bytes, or -1 to keep Init's
    StatusCode want;
  };
  // Init's placement bytes take the record to the next 8-byte boundary and so lie between 1 and 8;
  // 0 and 9 are the nearest values outside. 200 and 255 point past the 132 bytes altogether, so
  // they must be refused before the record is read.
  const Case cases[] = {
      {"initialised", -1, -1, StatusNoError},
      {"zeroed", 0, 0, StatusSpecMismatch},
      {"placement 200, zeroed", 200, 0, StatusSpecMismatch},
      {"placement 255, zeroed", 255, 0, StatusSpecMismatch},
      {"placement 9, zeroed", 9, 0, StatusSpecMismatch},
      {"placement 0 over an initialised record", 0, -1, StatusSpecMismatch},
      {"placement 9 over an initialised record", 9, -1, StatusSpecMismatch},
      {"placement 200 over an initialised record", 200, -1, StatusSpecMismatch},
      {"placement 8, garbage", 8, 0x5A, StatusSpecMismatch},
  };
  GuardedPlane<uint8_t> img = noise(16, 16, 3);
  std::vector<uint8_t> dst(16 * 16), scores(16 * 16);
  std::vector<FastNCorner> list(16 * 16);
  for (const Case& c : cases) {
    // The record ends at the guard page.
    oxvtest::GuardedBuffer mem(static_cast<size_t>(specBytes));
    uint8_t* spec = mem.data();
    // Init runs first in each case, then the fill, then the placement byte. The fill covers byte 0
    // as well, so setting that byte earlier would lose it.
    ASSERT_EQ(oxviFastNInit({16, 16}, 1, 5, 1, 4, 10.0f, DataType8u, 1, spec), StatusNoError);
    if (c.fill >= 0) std::memset(spec, c.fill, static_cast<size_t>(specBytes));
    if (c.first >= 0) spec[0] = static_cast<uint8_t>(c.first);
    oxvtest::GuardedBuffer buf(static_cast<size_t>(bufBytes));
    int32_t count = -7, listed = -7;
    EXPECT_EQ(oxviFastN_8u_C1R(img.data(), img.step32(), dst.data(), 16, nullptr, 0, &count, {0, 0}, {16, 16},
                               spec, buf.data()),
              c.want)
        << c.what;
    // The capacity of 256 has room for each pixel of the 16 x 16 map, so the list cannot overflow
    // in the initialised case.
    EXPECT_EQ(oxviFastN2DToVec_8u(dst.data(), 16, nullptr, 0, list.data(), {16, 16}, 256, &listed, spec),
              c.want)
        << c.what;
    // A refused call must leave the count at its starting value.
    if (c.want != StatusNoError) EXPECT_EQ(count, -7) << c.what;
  }
}

#ifdef OXV_HAVE_OPENCV
TEST(FastN, OpenCvAgrees) {
  const int W = 320, H = 240;
  cv::Mat img(H, W, CV_8U);
  std::mt19937 rng(5);
  // The wave stays within 68 to 188 and the noise adds at most 59, so the sum ends at 247 and the
  // conversion to a byte never wraps.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) img.at<uint8_t>(y, x) = uint8_t(128 + 60 * std::sin(x * 0.1) * std::cos(y * 0.13) + rng() % 60);
  Spec sp;
  ASSERT_EQ(oxviFastNInit({W, H}, 3, 9, 16, 0x24, 25.0f, 1, 1, sp.at(0)), StatusNoError);
  cv::Mat corners(H, W, CV_8U), scores(H, W, CV_8U);
  int32_t n = 0, bytes = 0;
  ASSERT_EQ(oxviFastNGetBufferSize(sp.at(0), {W, H}, &bytes), StatusNoError);
  std::vector<uint8_t> buf(static_cast<size_t>(bytes));
  // A cv::Mat allocated with these dimensions has no gaps between rows, so W serves as the step of
  // all three planes.
  ASSERT_EQ(oxviFastN_8u_C1R(img.data, W, corners.data, W, scores.data, W, &n, {0, 0}, {W, H}, sp.at(0),
                             buf.data()),
            StatusNoError);
  std::vector<cv::KeyPoint> kp;
  // TYPE_9_16 asks for 9 contiguous pixels of a 16-pixel ring, matching radius 3 and N = 9. The
  // false turns suppression off, as options 0x24 do.
  cv::FAST(img, kp, 25, false, cv::FastFeatureDetector::TYPE_9_16);
  // Equal counts together with a nonzero code at each keypoint mean that both sides found the same
  // pixels.
  EXPECT_EQ(int(kp.size()), n);
  for (const auto& k : kp) EXPECT_NE(corners.at<uint8_t>(int(k.pt.y), int(k.pt.x)), 0);
}
#endif

}  // namespace
