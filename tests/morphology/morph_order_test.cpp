// Whole 32f and 16-bit calls where the values themselves are the point: the
// 32f comparison order on windows holding NaNs, zeros of both signs and
// infinities (bit for bit against a plain reference that folds each window
// in the documented order, which depends on the mask alone), the same window
// placed at other columns, rows, widths, destination offsets and strip cuts,
// and the signedness of the 16-bit types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "morph_support.h"
#include "oxvcore.h"
#include "oxvcv.h"

namespace {

using namespace mtest;

const float kInf = std::numeric_limits<float>::infinity();

float step(Op op, float a, float b) { return op == kDilate ? (a > b ? a : b) : (a < b ? a : b); }
float startValue(Op op) { return op == kDilate ? -FLT_MAX : FLT_MAX; }
template <class Tap>
float passFold(Op op, int count, const Tap& tap) {
  if (count == 3) return step(op, step(op, tap(0), tap(1)), tap(2));
  float v = startValue(op);
  for (int k = 0; k < count; ++k) v = step(op, v, tap(k));
  return v;
}

// The padded copy of a mask as this spec holds it: an even width or height
// gains a zero first column or row.
struct Copy {
  int w1, h1;
  std::vector<uint8_t> sel;
  bool full() const {
    for (uint8_t s : sel)
      if (!s) return false;
    return true;
  }
  bool empty() const {
    for (uint8_t s : sel)
      if (s) return false;
    return true;
  }
};
Copy copyOf(const Mask& m) {
  Copy c{m.w | 1, m.h | 1, {}};
  c.sel.assign(static_cast<size_t>(c.w1 * c.h1), 0);
  const int dx = c.w1 - m.w, dy = c.h1 - m.h;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) c.sel[(y + dy) * c.w1 + x + dx] = m.at(x, y) != 0;
  return c;
}

// The documented order, for every pixel alike:
//   full 3x3      v(i) = step(step(w(i, 0), w(i, 1)), w(i, 2)); step(v(2), step(v(1), v(0)))
//   full others   the fold over the window rows, top to bottom, of each row's
//                 fold over its columns (folds of three without start value)
//   other masks   the fold from the start value over the selected elements
//   1x1, empty    the source pixel
std::vector<float> orderReference(const Window<float>& src, const Mask& m, Op op, int kind, uint32_t flags,
                                  const float* value) {
  const Copy cp = copyOf(m);
  const int64_t W = src.width(), H = src.height();
  const int ch = src.channels();
  const int64_t ax = (cp.w1 - 1) / 2, ay = (cp.h1 - 1) / 2;
  const int64_t lo = (flags & 0x40) ? ax : 0, hi = (flags & 0x80) ? ax : 0;
  const int64_t to = (flags & 0x10) ? ay : 0, bo = (flags & 0x20) ? ay : 0;
  std::vector<float> out;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) {
        auto w = [&](int64_t i, int64_t j) {
          int64_t sx = 0, sy = 0;
          const bool okX = mapAxis(x + i - ax, W, lo, hi, kind, &sx);
          const bool okY = mapAxis(y + j - ay, H, to, bo, kind, &sy);
          return okX && okY ? src.at(sx, sy, c) : value[c];
        };
        float r;
        if ((cp.w1 == 1 && cp.h1 == 1) || cp.empty()) {
          r = src.at(x, y, c);
        } else if (cp.full() && cp.w1 == 3 && cp.h1 == 3) {
          auto v = [&](int64_t i) { return step(op, step(op, w(i, 0), w(i, 1)), w(i, 2)); };
          r = step(op, v(2), step(op, v(1), v(0)));
        } else if (cp.full()) {
          r = passFold(op, cp.h1, [&](int j) { return passFold(op, cp.w1, [&](int i) { return w(i, j); }); });
        } else {
          r = startValue(op);
          for (int j = 0; j < cp.h1; ++j)
            for (int i = 0; i < cp.w1; ++i)
              if (cp.sel[j * cp.w1 + i]) r = step(op, r, w(i, j));
        }
        out.push_back(r);
      }
  return out;
}

float specialValue(std::mt19937& rng) {
  switch (rng() % 12) {
    case 0: return floatOf(0x7FC00000u | (rng() & 0xFFFF));
    case 1: return floatOf(0xFFC00000u | (rng() & 0xFFFF));
    case 2: return 0.0f;
    case 3: return -0.0f;
    case 4: return kInf;
    case 5: return -kInf;
    default: return static_cast<float>(static_cast<int>(rng() % 5) - 2);
  }
}

template <int CH>
void orderSweep(Op op) {
  const std::vector<Mask> masks = {rectMask(3, 3), rectMask(5, 5), rectMask(3, 5), rectMask(5, 3),
                                   rectMask(1, 3), rectMask(3, 1), rectMask(7, 1), rectMask(1, 1),
                                   rectMask(2, 2), rectMask(4, 3), cross3(), randomMask(5, 5, 3, 0.5),
                                   disk7()};
  const uint32_t borders[] = {0x01, 0x03, 0x06, 0x05, 0x51, 0xA3, 0xF0};
  uint32_t seed = 40 + CH;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Mask& m : masks) {
      const int w1 = m.w | 1, h1 = m.h | 1;
      for (const ImageSize roi : {ImageSize{23, 13}, ImageSize{w1 + 1, h1 + 1}, ImageSize{2, 3},
                                  ImageSize{41, 4}, ImageSize{w1, 9}})
        for (const uint32_t border : borders) {
          ++seed;
          SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " C" << CH << " "
                                          << m.name << " roi " << roi.width << "x" << roi.height << " border 0x"
                                          << std::hex << border);
          const uint32_t flags = border == BorderInMem ? 0xF0 : border & 0xF0;
          const BuiltSpec spec = buildSpec(Members<float, CH>::getSize(), roi, m);
          Window<float> src = windowFor<float>(roi.width, roi.height, CH, m, flags, seed, 4 * (seed % 3));
          std::mt19937 rng(seed);
          src.fillAll([&](int64_t, int64_t, int) { return specialValue(rng); });
          GuardedPlane<float> dst(roi.width, roi.height, CH, (roi.width * CH + seed % 5) * 4);
          GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
          float value[4];
          for (float& v : value) v = specialValue(rng);
          ASSERT_EQ((Members<float, CH>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, border,
                                             value, spec.spec(), buffer.data())),
                    StatusNoError);
          const int kind = border == BorderInMem ? BorderReplicate : static_cast<int>(border & 0xF);
          float refValue[4];
          for (int c = 0; c < 4; ++c) refValue[c] = kind == BorderDefault ? startValue(op) : value[c];
          const auto expected =
              orderReference(src, m, op, kind == BorderDefault ? BorderConst : kind, flags, refValue);
          ASSERT_EQ(bitsOf(dst.pixels()), bitsOf(expected));
          ASSERT_TRUE(dst.canariesIntact());
        }
    }
  }
}

TEST(MorphOrder32f, DilateC1) { orderSweep<1>(kDilate); }
TEST(MorphOrder32f, ErodeC1) { orderSweep<1>(kErode); }
TEST(MorphOrder32f, DilateC3) { orderSweep<3>(kDilate); }
TEST(MorphOrder32f, ErodeC3) { orderSweep<3>(kErode); }
TEST(MorphOrder32f, DilateC4) { orderSweep<4>(kDilate); }
TEST(MorphOrder32f, ErodeC4) { orderSweep<4>(kErode); }

// One window of special values written into an image of ones at every
// position a row allows, in regions of several widths (so that it falls in
// the centre piece, in border strips and at their cuts) and destinations at
// several offsets: the pixel under the window's centre always gets the same
// bits, the worked value of the case.
TEST(MorphOrder32f, OneWindowAnywhere) {
  const float N = floatOf(0x7FC00042u);
  struct Case {
    const char* name;
    Mask mask;
    Op op;
    std::vector<float> window;  // mask-sized, row by row
    float expected;
  };
  const std::vector<Case> cases = {
      {"3x3 of zeros, bottom-left -0", rectMask(3, 3), kDilate, {0, 0, 0, 0, 0, 0, -0.0f, 0, 0}, -0.0f},
      {"3x3 of zeros, bottom-right -0", rectMask(3, 3), kDilate, {0, 0, 0, 0, 0, 0, 0, 0, -0.0f}, 0.0f},
      {"3x3, NaN bottom-left", rectMask(3, 3), kDilate, {1, 2, 3, 4, 5, 6, N, 7, 8}, N},
      {"3x3, NaN bottom-right: the other two columns", rectMask(3, 3), kDilate, {1, 2, 3, 4, 9, 6, 5, 7, N}, 9},
      {"3x3, NaN in the middle row discards the top", rectMask(3, 3), kErode, {-5, 2, 2, N, 3, 3, 4, 3, 3}, 2},
      {"3x3 of -inf", rectMask(3, 3), kDilate, std::vector<float>(9, -kInf), -kInf},
      {"3x3 of +inf, erosion", rectMask(3, 3), kErode, std::vector<float>(9, kInf), kInf},
      {"5x5 of -inf", rectMask(5, 5), kDilate, std::vector<float>(25, -kInf), -FLT_MAX},
      {"3x5 of -inf: rows of three, a column of five", rectMask(3, 5), kDilate, std::vector<float>(15, -kInf),
       -FLT_MAX},
      {"cross of -inf", cross3(), kDilate, std::vector<float>(9, -kInf), -FLT_MAX},
      {"cross, NaN first tap", cross3(), kDilate, {0, N, 0, 1, 2, 3, 0, 0, 0}, 3},
      {"cross, NaN last tap", cross3(), kErode, {0, 5, 0, 1, 2, 3, 0, N, 0}, N},
      {"5x1 row: 5, NaN, 2, 0, 0", rectMask(5, 1), kDilate, {5, N, 2, 0, 0}, 2},
      {"1x5 column: 1, 2, 0, 0, NaN", rectMask(1, 5), kDilate, {1, 2, 0, 0, N}, N},
      // The row fold gives -inf; the column fold of one row starts from -FLT_MAX.
      {"5x1 row: NaN, -inf x 4", rectMask(5, 1), kDilate, {N, -kInf, -kInf, -kInf, -kInf}, -FLT_MAX},
      {"5x3: rows NaN, -inf x 4 without start in the column of three", rectMask(5, 3), kDilate,
       {N, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, N, N, -kInf, -kInf, -kInf, -kInf}, -kInf},
  };
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases) {
      const int mw = c.mask.w, mh = c.mask.h, ax = (mw - 1) / 2, ay = (mh - 1) / 2;
      for (const int W : {mw + 1, 19, 40})
        for (const int dstOffset : {0, 1, 3}) {
          const int H = mh + 3;
          const ImageSize roi{W, H};
          const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_32f_C1R, roi, c.mask);
          for (const int wy : {ay, H - 1 - (mh - 1 - ay)})
            for (int wx = ax; wx + (mw - 1 - ax) < W; ++wx) {
              SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << c.name << " width " << W
                                              << " at " << wx << "," << wy << " offset " << dstOffset);
              Window<float> src(W, H, 1, 0, 0, 0, 0);
              src.fillAll([](int64_t, int64_t, int) { return 1.0f; });
              for (int j = 0; j < mh; ++j)
                for (int i = 0; i < mw; ++i) src.at(wx - ax + i, wy - ay + j, 0) = c.window[j * mw + i];
              std::vector<float> dst(static_cast<size_t>(W * H + dstOffset + 1));
              GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
              const StatusCode st =
                  (c.op == kDilate ? oxviDilateBorder_32f_C1R : oxviErodeBorder_32f_C1R)(
                      src.region(), src.step(), dst.data() + dstOffset, W * 4, roi, BorderReplicate, 0,
                      spec.spec(), buffer.data());
              ASSERT_EQ(st, StatusNoError);
              ASSERT_EQ(bitsOf(dst[dstOffset + wy * W + wx]), bitsOf(c.expected));
            }
        }
    }
  }
}

// Tall images of ordinary values with a few special ones on chosen rows: the
// rows far from them are ordinary throughout (their windows may be folded in
// any grouping), the rows whose windows reach a special value keep the
// documented order.  The images are mostly zeros of one sign with a few of the
// other, or NaNs or infinities in a sea of finite values, so a window folded
// in another order than the documented one shows in the bits.
TEST(MorphOrder32f, SpecialRowsInTallImages) {
  struct Case {
    const char* name;
    float background;  // most elements; 2: random finite values
    float special;
    std::vector<int> rows;  // rows holding one special element each
  };
  const float N = floatOf(0x7FC00017u);
  const std::vector<Case> cases = {
      {"-0 among +0", 0.0f, -0.0f, {0, 130, 131, 299}},
      {"+0 among -0", -0.0f, 0.0f, {64, 200}},
      {"NaN among finite", 2, N, {63, 64, 127, 250}},
      {"-inf among finite", 2, -kInf, {5, 190}},
      {"+inf among finite", 2, kInf, {120, 298}},
      {"all -inf", -kInf, -kInf, {}},
      {"all +inf", kInf, kInf, {}},
      {"ordinary only", 2, 0, {}},
  };
  const std::vector<Mask> masks = {rectMask(3, 3), rectMask(5, 5), rectMask(15, 15), rectMask(4, 3),
                                   rectMask(1, 7), rectMask(9, 2)};
  uint32_t seed = 900;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases)
      for (const Mask& m : masks)
        for (const int ch : {1, 3})
          for (const Op op : {kDilate, kErode}) {
            const ImageSize roi{ch == 1 ? 70 : 37, 300};
            SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << opName(op) << " C" << ch
                                            << " " << m.name << " " << c.name);
            std::mt19937 rng(++seed);
            Window<float> src(roi.width, roi.height, ch, 0, 0, 0, 0);
            src.fillAll([&](int64_t, int64_t, int) {
              return c.background == 2 ? static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 8
                                       : c.background;
            });
            for (const int y : c.rows)
              src.at(static_cast<int64_t>(rng() % roi.width), y, static_cast<int>(rng() % ch)) = c.special;
            const BuiltSpec spec =
                buildSpec(ch == 1 ? Members<float, 1>::getSize() : Members<float, 3>::getSize(), roi, m);
            GuardedPlane<float> dst(roi.width, roi.height, ch, roi.width * ch * 4);
            GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
            const float value[4] = {0, 0, 0, 0};
            const StatusCode st =
                ch == 1 ? Members<float, 1>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi,
                                                 BorderReplicate, value, spec.spec(), buffer.data())
                        : Members<float, 3>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi,
                                                 BorderReplicate, value, spec.spec(), buffer.data());
            ASSERT_EQ(st, StatusNoError);
            ASSERT_EQ(bitsOf(dst.pixels()), bitsOf(orderReference(src, m, op, BorderReplicate, 0, value)));
            ASSERT_TRUE(dst.canariesIntact());
          }
  }
}

// Planes past the cache, where the kernels stream their destination and
// fold windows of ordinary values in other groupings (the full 3x3 and the
// 3x3 cross four rows at a time, the one-channel 5x5 through the integer
// walk): a few rows hold
// NaNs, zeros of the other sign or infinities, and the call gives the bits of
// the plain kernels, which keep the documented order everywhere (the other
// tests of this file check them against it).  The height is chosen from the
// library's cache query, so that the destination fills at least half of the
// largest cache (capped, where a cache is reported larger than that).
TEST(MorphOrder32f, SpecialRowsInPlanesPastTheCache) {
  int32_t cache = 0;
  if (oxvGetMaxCacheSizeB(&cache) != 0 || cache <= 0) cache = 32 << 20;
  const int64_t planeBytes = std::min<int64_t>(std::max<int64_t>(cache / 2 + (1 << 20), 4 << 20), 80 << 20);
  const float N = floatOf(0x7FC00029u);
  struct Special {
    float background, special;
  };
  const Special specials[] = {{0.0f, -0.0f}, {2, N}, {2, -kInf}, {2, kInf}};
  uint32_t seed = 1300;
  for (const int ch : {1, 3})
    for (const Mask& m : {rectMask(3, 3), rectMask(5, 5), cross3()})
      for (const Op op : {kDilate, kErode}) {
        if (ch == 3 && m.w == 5) continue;  // the three-channel walk streams as before
        const Special& sp = specials[seed % 4];
        const int W = ch == 1 ? 1029 : 515;
        const int H = static_cast<int>(planeBytes / (int64_t{W} * ch * 4)) + 1;
        const ImageSize roi{W, H};
        SCOPED_TRACE(testing::Message() << opName(op) << " C" << ch << " " << m.name << " " << W << "x" << H);
        std::mt19937 rng(++seed);
        Window<float> src(W, H, ch, 0, 0, 0, 0);
        src.fillAll([&](int64_t, int64_t, int) {
          return sp.background == 2 ? static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 8 : sp.background;
        });
        // Single rows, a row pair across a four-row step, and the last rows.
        for (const int y : {3, 700, 1201, 1202, H - 2, H - 1})
          if (y < H) src.at(static_cast<int64_t>(rng() % W), y, static_cast<int>(rng() % ch)) = sp.special;
        const BuiltSpec spec =
            buildSpec(ch == 1 ? Members<float, 1>::getSize() : Members<float, 3>::getSize(), roi, m);
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        const float value[4] = {0, 0, 0, 0};
        std::vector<std::vector<uint32_t>> results;
        for (const bool vector : {true, false}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          // A destination row one element longer than the row: not every row starts vector-aligned.
          GuardedPlane<float> dst(W, H, ch, (W * ch + 1) * 4);
          const StatusCode st =
              ch == 1 ? Members<float, 1>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi,
                                               BorderReplicate, value, spec.spec(), buffer.data())
                      : Members<float, 3>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi,
                                               BorderReplicate, value, spec.spec(), buffer.data());
          ASSERT_EQ(st, StatusNoError);
          ASSERT_TRUE(dst.canariesIntact());
          results.push_back(bitsOf(dst.pixels()));
        }
        ASSERT_EQ(results[0], results[1]);
      }
}

// Runs the 32f member of ch channels on src (an Init record and a work buffer of
// exactly their reported sizes, a destination behind guards whose row step
// depends on seed) and expects the bits of the plain reference.
void expectOrderReference(Op op, Window<float>& src, int ch, ImageSize roi, const Mask& m, uint32_t border,
                          uint32_t flags, const float value[4], uint32_t seed) {
  const int W = roi.width, H = roi.height;
  const BuiltSpec spec = buildSpec(
      ch == 1 ? Members<float, 1>::getSize() : ch == 3 ? Members<float, 3>::getSize() : Members<float, 4>::getSize(),
      roi, m);
  GuardedPlane<float> dst(W, H, ch, (W * ch + seed % 3) * 4);
  GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
  const StatusCode st =
      ch == 1   ? Members<float, 1>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, border, value,
                                         spec.spec(), buffer.data())
      : ch == 3 ? Members<float, 3>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, border, value,
                                         spec.spec(), buffer.data())
                : Members<float, 4>::run(op, src.region(), src.step(), dst.data(), dst.step32(), roi, border, value,
                                         spec.spec(), buffer.data());
  ASSERT_EQ(st, StatusNoError);
  const int kind = border == BorderInMem ? BorderReplicate : static_cast<int>(border & 0xF);
  float refValue[4];
  for (int c = 0; c < 4; ++c) refValue[c] = kind == BorderDefault ? startValue(op) : value[c];
  ASSERT_EQ(bitsOf(dst.pixels()),
            bitsOf(orderReference(src, m, op, kind == BorderDefault ? BorderConst : kind, flags, refValue)));
  ASSERT_TRUE(dst.canariesIntact());
}

// The separable walk folds four destination rows per step in the grouping of
// ordinary values and examines the new rows of a step as it folds them (the
// first tap of each unit over the row, the last (mask width - 1) x channels
// elements the windows read apart); a step that meets a NaN, an infinity or
// a -0 is folded again in the documented order.  One special element per
// call, at a row of every offset within a step and at the first, a middle or
// the last column (the last ones lie in the part examined apart), over small
// planes of every width class and height, in-memory and built borders, under
// every cache answer (rows hinted ahead or not).
TEST(MorphOrder32f, SpecialValueAtEveryStepPosition) {
  const float specials[] = {floatOf(0x7FC00031u), floatOf(0xFFC00005u), kInf, -kInf, -0.0f};
  const std::vector<Mask> masks = {rectMask(5, 5), rectMask(3, 5), rectMask(5, 4), rectMask(1, 6),
                                   rectMask(7, 9), rectMask(6, 5), rectMask(5, 13), rectMask(15, 15)};
  const uint32_t borders[] = {0x01, 0xF0, 0x06, 0x51, 0xA3};
  uint32_t seed = 2100;
  for (const int ch : {1, 3, 4})
    for (const Mask& m : masks)
      for (const int W : {1, 3, 6, 9, 17, 24, 31, 40})
        for (const int H : {1, 2, 4, 5, 7, 9, 13})
          for (const Op op : {kDilate, kErode})
            for (int k = 0; k < 3; ++k) {
              ++seed;
              const ImageSize roi{W, H};
              const uint32_t border = borders[seed % 5];
              const oxvtest::FakeCache cache = oxvtest::kCacheScenarios[seed % 4];
              oxvtest::ScopedFakeCache scoped(cache);
              SCOPED_TRACE(testing::Message() << opName(op) << " C" << ch << " " << m.name << " roi " << W << "x"
                                              << H << " border 0x" << std::hex << border << std::dec << " cache "
                                              << cache.status << "/" << cache.sizeBytes << " seed " << seed);
              const uint32_t flags = border == BorderInMem ? 0xF0 : border & 0xF0;
              std::mt19937 rng(seed);
              Window<float> src = windowFor<float>(W, H, ch, m, flags, seed, 4 * (seed % 3));
              // Ordinary values of few levels (many equal elements), one special one.
              src.fillAll([&](int64_t, int64_t, int) { return static_cast<float>(static_cast<int>(rng() % 7) - 3); });
              const int64_t x = k == 0 ? W - 1 : k == 1 ? 0 : W / 2;
              const int64_t y = static_cast<int64_t>((seed / 3) % static_cast<uint32_t>(H));
              src.at(x, y, static_cast<int>(rng() % ch)) = specials[seed % 5];
              const float value[4] = {1.5f, -2.5f, 0.5f, 3.5f};
              ASSERT_NO_FATAL_FAILURE(expectOrderReference(op, src, ch, roi, m, border, flags, value, seed));
            }
}

// Row passes of 9 taps and more over rows of at least 24 elements are
// computed in chunks of 512 bytes of row (runs of four taps from the source,
// doubled), and the four-row steps of the walk examine the source elements
// those row passes read as they compute them (the first load of each run of
// four; the last three pixels' elements of each row read apart; a short last
// chunk, folded tap by tap, whole).  One special element per call at the
// first or the last element a row's windows read (the margins of in-memory
// borders included) or at a random one, on rows of one chunk, of a chunk and
// a short rest and of several chunks, at every offset within a step, under
// every cache answer (streamed destinations, rows hinted ahead or not).
TEST(MorphOrder32f, SpecialValueInChunkedRowPasses) {
  const float specials[] = {floatOf(0x7FC00033u), floatOf(0xFFC00007u), kInf, -kInf, -0.0f};
  const std::vector<Mask> masks = {rectMask(9, 9),  rectMask(15, 15), rectMask(11, 5), rectMask(9, 13),
                                   rectMask(13, 4), rectMask(10, 9),  rectMask(15, 6)};
  const uint32_t borders[] = {0xF0, 0x01, 0x51, 0xA3};
  struct Widths {
    int ch;
    std::vector<int> widths;
  };
  // Row lengths (width x channels) of 24 to 300 elements: 128 elements a
  // chunk, a rest under 24 elements folded tap by tap.
  const Widths classes[] = {{1, {24, 37, 140, 150, 300}}, {3, {9, 47, 50, 100}}, {4, {6, 35, 37, 75}}};
  uint32_t seed = 3300;
  for (const Widths& wc : classes)
    for (const int W : wc.widths)
      for (const Mask& m : masks)
        for (const int H : {4, 6, 9, 13})
          for (int k = 0; k < 3; ++k) {
            ++seed;
            const int ch = wc.ch;
            const Op op = seed % 2 ? kDilate : kErode;
            const ImageSize roi{W, H};
            const uint32_t border = borders[(seed / 2) % 4];
            const oxvtest::FakeCache cache = oxvtest::kCacheScenarios[(seed / 8) % 4];
            oxvtest::ScopedFakeCache scoped(cache);
            const uint32_t flags = border == BorderInMem ? 0xF0 : border & 0xF0;
            std::mt19937 rng(seed);
            Window<float> src = windowFor<float>(W, H, ch, m, flags, seed, 4 * (seed % 3));
            src.fillAll([&](int64_t, int64_t, int) { return static_cast<float>(static_cast<int>(rng() % 9) - 4); });
            const int64_t x0 = -src.left(), x1 = W + src.right() - 1;
            const int64_t x = k == 0 ? x0 : k == 1 ? x1 : x0 + static_cast<int64_t>(rng() % (x1 - x0 + 1));
            const int64_t y = -src.top() + static_cast<int64_t>(rng() % (src.top() + H + src.bottom()));
            const int c = k == 0 ? 0 : k == 1 ? ch - 1 : static_cast<int>(rng() % ch);
            src.at(x, y, c) = specials[seed % 5];
            SCOPED_TRACE(testing::Message() << opName(op) << " C" << ch << " " << m.name << " roi " << W << "x" << H
                                            << " border 0x" << std::hex << border << std::dec << " special at " << x
                                            << "," << y << "," << c << " cache " << cache.status << "/"
                                            << cache.sizeBytes << " seed " << seed);
            const float value[4] = {0.5f, -1.5f, 2.5f, -3.5f};
            ASSERT_NO_FATAL_FAILURE(expectOrderReference(op, src, ch, roi, m, border, flags, value, seed));
          }
}

// ---- 16-bit signedness ------------------------------------------------------------------
// The same bits as 16s and 16u: -1 and 1 against 65535 and 1.
TEST(MorphSignedness, SixteenBit) {
  struct Case {
    const char* name;
    std::vector<uint16_t> row;  // bits, one row
    Mask mask;
    uint16_t dilate16s, erode16s, dilate16u, erode16u;  // of the first pixel
  };
  const Case cases[] = {
      {"-1, 1", {0xFFFF, 1}, rectMask(3, 1), 1, 0xFFFF, 0xFFFF, 1},
      {"-1, 1 under a 3x3", {0xFFFF, 1}, rectMask(3, 3), 1, 0xFFFF, 0xFFFF, 1},
      {"-1, 1 under a cross", {0xFFFF, 1}, cross3(), 1, 0xFFFF, 0xFFFF, 1},
      {"-32768 everywhere", {0x8000, 0x8000, 0x8000}, rectMask(5, 5), 0x8000, 0x8000, 0x8000, 0x8000},
      {"65535 everywhere", {0xFFFF, 0xFFFF, 0xFFFF}, randomMask(3, 3, 4, 0.6), 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      {"-32768 and 32767", {0x8000, 0x7FFF}, rectMask(2, 1), 0x7FFF, 0x8000, 0x8000, 0x7FFF},
  };
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases)
      for (const uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderDefault}}) {
        SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << c.name << " border " << border);
        const ImageSize roi{static_cast<int>(c.row.size()), 1};
        const BuiltSpec s16 = buildSpec(oxviMorphologyBorderGetSize_16s_C1R, roi, c.mask);
        GuardedBuffer buffer(static_cast<size_t>(s16.sizes.buffer));
        const int32_t step = roi.width * 2;
        std::vector<int16_t> ss(c.row.size()), out16s(c.row.size());
        std::memcpy(ss.data(), c.row.data(), c.row.size() * 2);
        std::vector<uint16_t> out16u(c.row.size());
        auto first16s = [&](Op op) {
          EXPECT_EQ((runMember<int16_t, 1>(op, ss.data(), step, out16s.data(), step, roi, border, nullptr,
                                           s16.spec(), buffer.data())),
                    StatusNoError);
          return static_cast<uint16_t>(out16s[0]);
        };
        auto first16u = [&](Op op) {
          EXPECT_EQ((runMember<uint16_t, 1>(op, c.row.data(), step, out16u.data(), step, roi, border, nullptr,
                                            s16.spec(), buffer.data())),
                    StatusNoError);
          return out16u[0];
        };
        EXPECT_EQ(first16s(kDilate), c.dilate16s);
        EXPECT_EQ(first16s(kErode), c.erode16s);
        EXPECT_EQ(first16u(kDilate), c.dilate16u);
        EXPECT_EQ(first16u(kErode), c.erode16u);
      }
  }
}

}  // namespace
