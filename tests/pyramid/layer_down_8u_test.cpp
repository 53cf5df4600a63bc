// Layer down, 8u: worked values of the smoothing kernels, the one-pass
// five-tap halving and the rate-2 routing; the whole operation against the
// plain model (plain and vector kernels, every rounding mode, wide steps, in
// place); the checks the 8u exports add.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "layer_down_8u_model.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"
#include "pyramid/halve_8u.h"
#include "pyramid/halve_compact_8u.h"
#include "pyramid/smooth_8u.h"

namespace {

using namespace pyrtest;

const std::vector<double> k121 = {1, 2, 1};
const std::vector<double> k14641 = {1, 4, 6, 4, 1};
const std::vector<double> k12321 = {1, 2, 3, 2, 1};
const std::vector<double> k7 = {1, 6, 15, 20, 15, 6, 1};
const std::vector<double> k9 = {1, 3, 8, 14, 17, 14, 8, 3, 1};
const std::vector<double> kNeg = {-1, 3, -1};
const std::vector<double> kNeg5 = {-1, 2, 6, 2, -1};
// Sum 0: the raw taps, -32000 and 16000; work values saturate at both ends.
const std::vector<double> kLoud = {16000, -32000, 16000};
// Five taps the one-pass kernel does not serve: 16384 in magnitude, and
// positive taps beyond four times the sum.
const std::vector<double> kBig5 = {-1, 0, 4, 0, -1};
const std::vector<double> kWide5 = {-17, 17, 10, 17, -17};

inline Form form8u(int32_t ch) { return ch == 1 ? k8uC1 : k8uC3; }

StatusCode layerDown8u(int32_t ch, const uint8_t* src, int32_t srcStep, ImageSize srcRoi, uint8_t* dst,
                       int32_t dstStep, ImageSize dstRoi, void* spec) {
  auto* sp = static_cast<PyramidLayerDownSpec*>(spec);
  return ch == 1 ? oxviPyramidLayerDown_8u_C1R(src, srcStep, srcRoi, dst, dstStep, dstRoi, sp)
                 : oxviPyramidLayerDown_8u_C3R(src, srcStep, srcRoi, dst, dstStep, dstRoi, sp);
}

ImageSize sizeOf(const Image<uint8_t>& im) { return ImageSize{int32_t(im.w), int32_t(im.h)}; }

// One call through the export; the destination's pixels.
std::vector<uint8_t> runExport(const Image<uint8_t>& src, const std::vector<double>& taps, float rate,
                               StatusCode* status = nullptr, int64_t srcPad = 0, int64_t dstPad = 0) {
  const int32_t ch = src.c;
  LaidSpec s = laySpec(form8u(ch), src.w, src.h, rate, taps);
  EXPECT_GE(s.status, 0);
  const ImageSize d = downOf(src.w, src.h, rate);
  auto sp = toPlane(src, srcPad > 0 ? src.w * ch + srcPad : 0);
  oxvtest::GuardedPlane<uint8_t> dst(d.width, d.height, ch, dstPad > 0 ? d.width * ch + dstPad : 0);
  const StatusCode st = layerDown8u(ch, sp.data(), sp.step32(), sizeOf(src), dst.data(), dst.step32(), d, s.spec);
  if (status != nullptr) *status = st;
  EXPECT_TRUE(dst.canariesIntact());
  return dst.pixels();
}

Image<uint8_t> modelOf(const Image<uint8_t>& src, const std::vector<double>& taps, float rate) {
  LaidSpec s = laySpec(form8u(src.c), src.w, src.h, rate, taps);
  const ImageSize d = downOf(src.w, src.h, rate);
  return model8u(src, copyAsInt(form8u(src.c), s), rate, d.width, d.height);
}

// ---- the smoothing kernels at work-plane level -----------------------------------------------
using Kernel8u = void (*)(const uint8_t*, int32_t, int16_t*, PyramidDownFilterContext*, int32_t, ImageSize,
                          int32_t, int32_t, uint32_t, int32_t);

Kernel8u memberFor(int32_t ch, size_t k) {
  using namespace oxv::pyramid;
  if (ch == 1) return k == 3 ? &pyramidDownSmooth3_8u_C1R : k == 5 ? &pyramidDownSmooth5_8u_C1R : &pyramidDownSmoothAny_8u_C1R;
  return k == 3 ? &pyramidDownSmooth3_8u_C3R : k == 5 ? &pyramidDownSmooth5_8u_C3R : &pyramidDownSmoothAny_8u_C3R;
}

// The work plane one member leaves for src (rows of rowLen, one row more
// after the region holding canaries), and its spec's kernel copy.
struct PlaneRun {
  std::vector<int16_t> work;
  int64_t rowLen = 0;
  std::vector<int32_t> copy;
  int16_t at(int64_t y, int64_t e) const { return work[size_t(y * rowLen + e)]; }
};

PlaneRun runMember(const Image<uint8_t>& src, const std::vector<double>& taps, Kernel8u fn = nullptr) {
  PlaneRun r;
  const int32_t ch = src.c;
  LaidSpec s = laySpec(form8u(ch), src.w, src.h, 2.0f, taps);
  EXPECT_GE(s.status, 0);
  const SpecFields f = readSpec(form8u(ch), s.mem.data());
  r.rowLen = (ch * src.w + 7) / 8 * 8;
  int16_t* work = reinterpret_cast<int16_t*>(f.work);
  std::fill(work, work + r.rowLen * (src.h + 1), int16_t{-77});
  auto p = toPlane(src);
  if (fn == nullptr) fn = memberFor(ch, taps.size());
  fn(p.data(), p.step32(), work, reinterpret_cast<PyramidDownFilterContext*>(f.context), int32_t(r.rowLen),
     sizeOf(src), int32_t(taps.size()), 15, 3, 0);
  r.work.assign(work, work + r.rowLen * (src.h + 1));
  r.copy = copyAsInt(form8u(ch), s);
  return r;
}

Image<uint8_t> blank(int64_t w, int64_t h, int32_t ch, uint8_t v = 0) {
  return Image<uint8_t>{w, h, ch, std::vector<uint8_t>(size_t(w * h * ch), v)};
}
void put(Image<uint8_t>& im, int64_t y, int64_t e, uint8_t v) { im.v[size_t(y * im.w * im.c + e)] = v; }

TEST(LayerDown8uKernels, WorkedValues) {
  // Constant v with 1-2-1 (Q13 4096, 2048) and 1-4-6-4-1 (3072, 2048, 512)
  // and 1-6-15-20-15-6-1: 8 v in every element, borders included.
  for (const auto* taps : {&k121, &k14641, &k7})
    for (int32_t ch : {1, 3})
      for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{200}, uint8_t{255}})
        for (bool vector : {false, true}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          const PlaneRun r = runMember(blank(13, 9, ch, v), *taps);
          for (int64_t y = 0; y < 9; ++y)
            for (int64_t e = 0; e < 13 * ch; ++e)
              ASSERT_EQ(r.at(y, e), 8 * v) << "k" << taps->size() << " C" << ch << " v " << int(v) << " vector " << vector;
          // Elements beyond c w in each row and the row below keep their values.
          for (int64_t y = 0; y < 9; ++y)
            for (int64_t e = 13 * ch; e < r.rowLen; ++e) ASSERT_EQ(r.at(y, e), -77);
          for (int64_t e = 0; e < r.rowLen; ++e) ASSERT_EQ(r.at(9, e), -77);
        }
}

TEST(LayerDown8uKernels, HalvesInTheGroupsAndInTheTail) {
  // 1-2-1: a work value is S / 2, S the 1 2 1 / 2 4 2 / 1 2 1 sum.  A centre
  // of 8 with one diagonal neighbour of 1 gives S = 33: in a group of eight
  // it rounds under the caller's mode (16 to nearest), among the last N mod 8
  // elements it is 17 whatever the mode.
  Image<uint8_t> im = blank(10, 4, 1);
  put(im, 1, 4, 8);
  put(im, 0, 3, 1);  // element 4 lies in the first group
  put(im, 1, 8, 8);
  put(im, 2, 9, 1);  // element 8 is one of the last two
  for (auto mode : oxvtest::kAllRoundingModes)
    for (bool vector : {false, true}) {
      auto guard = oxvtest::ScopedMxcsr::rounding(mode);
      oxv::simd::ScopedKernelChoice choice(vector);
      const PlaneRun r = runMember(im, k121);
      EXPECT_EQ(r.at(1, 4), mode == oxvtest::kRoundUp ? 17 : 16) << mode << " " << vector;
      EXPECT_EQ(r.at(1, 8), 17) << mode << " " << vector;
    }
}

TEST(LayerDown8uKernels, ThreeChannelExample) {
  // 5 x 4, three channels, 0 but 1 at elements 3 and 12 of row 1, 1-2-1:
  // rows of 15 elements, 8 in the group and 7 in the tail.
  Image<uint8_t> im = blank(5, 4, 3);
  put(im, 1, 3, 1);
  put(im, 1, 12, 1);
  std::vector<int16_t> r01(15, 0), r2(15, 0), r3(15, 0);
  r01[0] = r01[3] = r01[12] = 2;
  r01[6] = r01[9] = 1;
  r2[0] = r2[3] = r2[9] = r2[12] = 1;  // element 6 ties to even in the group, 9 rounds up in the tail
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    const PlaneRun r = runMember(im, k121);
    EXPECT_EQ(r.rowLen, 16);
    auto row = [&](int64_t y) { return std::vector<int16_t>(r.work.begin() + y * 16, r.work.begin() + y * 16 + 15); };
    EXPECT_EQ(row(0), r01) << vector;
    EXPECT_EQ(row(1), r01) << vector;
    EXPECT_EQ(row(2), r2) << vector;
    EXPECT_EQ(row(3), r3) << vector;
    for (int64_t y = 0; y < 4; ++y) EXPECT_EQ(r.at(y, 15), -77);
  }
}

TEST(LayerDown8uKernels, AgainstTheModel) {
  // N < 8 (every element by the tail rule), N a multiple of 8 (none), the
  // smallest regions of each size, negative taps, saturation at both ends,
  // and the any-size members at lengths 7 and 9.
  struct Case {
    int64_t w, h;
    int32_t ch;
    const std::vector<double>* taps;
    double lo, hi;
  };
  const Case cases[] = {
      {6, 5, 1, &k121, 0, 256},    {7, 7, 1, &k14641, 0, 256}, {8, 4, 3, &k121, 0, 256},
      {16, 6, 1, &k14641, 0, 256}, {4, 4, 1, &k121, 0, 256},   {4, 4, 3, &k121, 0, 256},
      {6, 6, 1, &k14641, 0, 256},  {6, 6, 3, &k12321, 0, 256}, {8, 8, 1, &k7, 0, 256},
      {8, 8, 3, &k7, 0, 256},      {15, 10, 1, &k7, 0, 256},   {10, 10, 3, &k9, 0, 256},
      {21, 9, 1, &kNeg, 0, 256},   {13, 7, 3, &kNeg5, 0, 256}, {19, 11, 1, &kLoud, 0, 256},
      {11, 6, 3, &kLoud, 0, 256},  {37, 9, 1, &kWide5, 0, 256}, {30, 8, 1, &k14641, 0, 4},
      {25, 7, 3, &k121, 0, 3},
  };
  uint32_t seed = 1;
  for (const Case& c : cases)
    for (auto mode : oxvtest::kAllRoundingModes)
      for (bool vector : {false, true}) {
        auto guard = oxvtest::ScopedMxcsr::rounding(mode);
        oxv::simd::ScopedKernelChoice choice(vector);
        const Image<uint8_t> im = randomImage<uint8_t>(c.w, c.h, c.ch, seed++, c.lo, c.hi);
        const PlaneRun r = runMember(im, *c.taps);
        const Plane<int16_t> want = modelSmooth8u(im, r.copy);
        for (int64_t y = 0; y < c.h; ++y)
          for (int64_t e = 0; e < c.w * c.ch; ++e)
            ASSERT_EQ(r.at(y, e), want.at(y, e)) << c.w << "x" << c.h << " C" << c.ch << " k" << c.taps->size()
                                                 << " mode " << mode << " vector " << vector << " at " << y << ","
                                                 << e;
      }
  // The loud kernel reaches both ends of the 16-bit range.
  const Image<uint8_t> im = randomImage<uint8_t>(19, 11, 1, 5, 0, 256);
  LaidSpec s = laySpec(k8uC1, 19, 11, 2.0f, kLoud);
  const Plane<int16_t> p = modelSmooth8u(im, copyAsInt(k8uC1, s));
  EXPECT_NE(std::find(p.v.begin(), p.v.end(), int16_t{32767}), p.v.end());
  EXPECT_NE(std::find(p.v.begin(), p.v.end(), int16_t{-32768}), p.v.end());
}

TEST(LayerDown8uKernels, RowsFromMemoryAboveAndBelow) {
  // With both border bits clear the R rows above and below the region are
  // read from memory: every output row equals the same row of the taller
  // region smoothed with the mirror.
  const std::vector<double>* kernels[] = {&k121, &k14641, &k7};
  for (const auto* taps : kernels)
    for (int32_t ch : {1, 3})
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const int64_t R = int64_t(taps->size() / 2), h = 12;
        const Image<uint8_t> tall = randomImage<uint8_t>(21, h + 2 * R, ch, 31, 0, 256);
        const PlaneRun all = runMember(tall, *taps);
        // The inner region, laid for the tall one's size.
        LaidSpec s = laySpec(form8u(ch), tall.w, tall.h, 2.0f, *taps);
        const SpecFields f = readSpec(form8u(ch), s.mem.data());
        auto p = toPlane(tall);
        int16_t* work = reinterpret_cast<int16_t*>(f.work);
        memberFor(ch, taps->size())(p.row(R), p.step32(), work, reinterpret_cast<PyramidDownFilterContext*>(f.context),
                                    int32_t(all.rowLen), ImageSize{21, int32_t(h)}, int32_t(taps->size()), 15, 0, 0);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t e = 0; e < 21 * ch; ++e)
            ASSERT_EQ(work[y * all.rowLen + e], all.at(y + R, e))
                << "k" << taps->size() << " C" << ch << " row " << y << " vector " << vector;
      }
}

// ---- the one-pass five-tap halving ---------------------------------------------------------------
std::vector<uint8_t> runHalve5(const Image<uint8_t>& src, const std::vector<double>& taps) {
  return runExport(src, taps, 2.0f);
}

TEST(LayerDown8uHalving, WorkedValues) {
  struct Case {
    const char* what;
    int64_t w, h;
    std::vector<std::array<int64_t, 3>> pixels;  // row, column, value
    const std::vector<double>* taps;
    int64_t i, j;  // destination pixel
    int want;
  };
  const Case cases[] = {
      // w = 6, last column: t0 x4 + t1 (x3 + x5) + t2 (x2 + x4): 3584 x 255 >> 8 = 3570, V = 3072 x 3570.
      {"w 6, last column", 6, 6, {{0, 4, 255}}, &k14641, 0, 2, 42},
      // w = 7, last column: t0 x6 + 2 t1 x5 + 2 t2 x4: 4096 x 255 >> 8 = 4080, V = 3072 x 4080.
      {"w 7, last column", 7, 6, {{0, 5, 255}}, &k14641, 0, 3, 48},
      // h = 6: row 2 uses rows 2, 3, 4, 5, 4.
      {"h 6, last row", 6, 6, {{4, 0, 255}}, &k14641, 2, 0, 42},
      // h = 7: row 3 uses rows 4, 5, 6, 5, 4.
      {"h 7, last row", 6, 7, {{5, 0, 255}}, &k14641, 3, 0, 48},
      // An impulse of 16 at the centre: V / 2^18 = 36864 x 16 / 2^18 = 2.25,
      // which the three-quarter term rounds up to 3 (exact column, w 7).
      {"a quarter rounds up", 7, 7, {{2, 2, 16}}, &k14641, 1, 1, 3},
      // 15 at the centre: 2.109375 -> 2.
      {"below a quarter", 7, 7, {{2, 2, 15}}, &k14641, 1, 1, 2},
      // -1 2 6 2 -1 (6144, 2048, -1024): an impulse two rows away gives V < 0.
      {"negative V", 9, 9, {{4, 4, 255}}, &kNeg5, 1, 2, 0},
      {"negative V, block column", 40, 9, {{4, 4, 255}}, &kNeg5, 1, 2, 0},
  };
  for (const Case& c : cases)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      Image<uint8_t> im = blank(c.w, c.h, 1);
      for (const auto& p : c.pixels) put(im, p[0], p[1], uint8_t(p[2]));
      const auto got = runHalve5(im, *c.taps);
      const int64_t DW = (c.w + 1) / 2;
      EXPECT_EQ(int(got[size_t(c.i * DW + c.j)]), c.want) << c.what << " vector " << vector;
      EXPECT_EQ(got, modelOf(im, *c.taps, 2.0f).v) << c.what << " vector " << vector;
    }
  // Uniform v: v at every destination pixel, block columns included (the
  // even block columns lose a carry of 65536 for odd v and still round to v).
  for (int64_t w : {6, 7, 16, 32, 33, 47})
    for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{77}, uint8_t{254}, uint8_t{255}})
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const auto got = runHalve5(blank(w, 7, 1, v), k14641);
        EXPECT_EQ(got, std::vector<uint8_t>(got.size(), v)) << w << " " << int(v) << " " << vector;
      }
}

TEST(LayerDown8uHalving, BlockColumns) {
  // Columns below 8 floor(floor(w / 2) / 8) take the block rule, the others
  // the exact sum: none for w <= 15, 0 .. 15 for 32 and 33 (column 16 of 33
  // exact), 0 .. 23 for 48 and 49.  On images where the two rules differ,
  // the library follows the model's choice column by column.
  struct Case {
    int64_t w;
    int64_t blockEnd;
  };
  const Case cases[] = {{6, 0}, {14, 0}, {15, 0}, {16, 8}, {17, 8}, {31, 8}, {32, 16}, {33, 16}, {48, 24}, {49, 24}, {80, 40}};
  const int64_t tapSets[][3] = {{3072, 2048, 512}, {2730, 1365, 1366}, {6144, 2048, -1024}};
  const std::vector<double> kernels[] = {k14641, k12321, kNeg5};
  uint32_t seed = 70;
  for (const Case& c : cases)
    for (int ki = 0; ki < 3; ++ki) {
      int64_t differ = 0;
      for (int rep = 0; rep < 6; ++rep) {
        const Image<uint8_t> im = randomImage<uint8_t>(c.w, 12, 1, seed++, rep < 3 ? 0 : 200, 256);
        LaidSpec s = laySpec(k8uC1, c.w, 12, 2.0f, kernels[ki]);
        const std::vector<int32_t> copy = copyAsInt(k8uC1, s);
        const int64_t t[3] = {copy[2], copy[3], copy[4]};
        if (ki != 1) EXPECT_EQ(t[0], tapSets[ki][0]) << ki;
        const auto block = modelHalve5(im, t);
        // The same with every column exact.
        Image<uint8_t> exact = block;
        for (int64_t i = 0; i < block.h; ++i)
          for (int64_t j = 0; j < block.w; ++j) {
            auto H = [&](int64_t r) {
              const int64_t row = mirrorOnce(r, im.h);
              auto x = [&](int64_t q) { return int64_t{im.at(row, mirrorOnce(q, im.w))}; };
              const int64_t sum = t[0] * x(2 * j) + t[1] * (x(2 * j - 1) + x(2 * j + 1)) + t[2] * (x(2 * j - 2) + x(2 * j + 2));
              return sum >= 0 ? sum / 256 : -((-sum + 255) / 256);
            };
            const int64_t y = 2 * i;
            const int64_t V = t[0] * H(y) + t[1] * (H(y - 1) + H(y + 1)) + t[2] * (H(y - 2) + H(y + 2));
            const int64_t q = V + 196608 >= 0 ? (V + 196608) / 262144 : -((-(V + 196608) + 262143) / 262144);
            exact.v[size_t(i * block.w + j)] = uint8_t(std::clamp<int64_t>(q, 0, 255));
          }
        for (int64_t i = 0; i < block.h; ++i)
          for (int64_t j = c.blockEnd; j < block.w; ++j)
            ASSERT_EQ(block.v[size_t(i * block.w + j)], exact.v[size_t(i * block.w + j)]) << "model, w " << c.w;
        for (size_t e = 0; e < block.v.size(); ++e) differ += block.v[e] != exact.v[e];
        for (bool vector : {false, true}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          ASSERT_EQ(runHalve5(im, kernels[ki]), block.v) << "w " << c.w << " kernel " << ki << " vector " << vector;
        }
      }
      if (c.blockEnd >= 8 && ki == 0) EXPECT_GT(differ, 0) << "w " << c.w << ": no column where the rules differ";
    }
}

TEST(LayerDown8uHalving, Routing) {
  // Rate 2, one channel: five taps within range take the one-pass kernel
  // (the 1-4-6-4-1 one and any other), other sizes and five taps out of
  // range smooth and decimate.  5 x 5 with 3 taps gives 3 x 3 from work rows
  // and columns 0, 2, 4; 16 x 6 gives 8 x 3; 17 x 6 nine columns, the last
  // from work column 16.
  struct Case {
    int64_t w, h;
    const std::vector<double>* taps;
    bool onePass;
  };
  const Case cases[] = {{5, 5, &k121, false},     {16, 6, &k121, false},   {17, 6, &k121, false},
                        {40, 9, &k14641, true},   {41, 10, &k12321, true}, {33, 8, &kNeg5, true},
                        {40, 9, &k7, false},      {37, 11, &k9, false},    {40, 9, &kBig5, false},
                        {40, 9, &kWide5, false},  {23, 13, &kLoud, false}, {35, 12, &kNeg, false}};
  uint32_t seed = 200;
  for (const Case& c : cases)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const Image<uint8_t> im = randomImage<uint8_t>(c.w, c.h, 1, seed++, 0, 256);
      LaidSpec s = laySpec(k8uC1, c.w, c.h, 2.0f, *c.taps);
      const std::vector<int32_t> copy = copyAsInt(k8uC1, s);
      const auto got = runExport(im, *c.taps, 2.0f);
      const auto decimated = modelResample<uint8_t>(
          modelSmooth8u(im, copy, c.taps->size() == 5), (c.w + 1) / 2, (c.h + 1) / 2, 2.0f);
      if (c.onePass) {
        const int64_t t[3] = {copy[2], copy[3], copy[4]};
        EXPECT_EQ(got, modelHalve5(im, t).v) << c.w << "x" << c.h << " k" << c.taps->size();
        EXPECT_NE(got, decimated.v) << "the two branches agree here: no power";
      } else {
        EXPECT_EQ(got, decimated.v) << c.w << "x" << c.h << " k" << c.taps->size() << " vector " << vector;
      }
    }
  // Negative work values give 0 and 2036 and above give 255.
  const Image<uint8_t> im = randomImage<uint8_t>(23, 13, 1, 9, 0, 256);
  LaidSpec s = laySpec(k8uC1, 23, 13, 2.0f, kLoud);
  const Plane<int16_t> p = modelSmooth8u(im, copyAsInt(k8uC1, s));
  const auto got = runExport(im, kLoud, 2.0f);
  int zeros = 0, fulls = 0;
  for (int64_t i = 0; i < 7; ++i)
    for (int64_t j = 0; j < 12; ++j) {
      const int16_t v = p.at(2 * i, 2 * j);
      const int want = v < 0 ? 0 : v >= 2036 ? 255 : (v + 4) >> 3;
      EXPECT_EQ(int(got[size_t(i * 12 + j)]), want) << v;
      zeros += v < 0;
      fulls += v >= 2036;
    }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(fulls, 0);
}

// ---- vector row passes against the plain ones ------------------------------------------------------
TEST(LayerDown8uKernels, VectorRowPassesMatchThePlainOnes) {
  using namespace oxv::pyramid;
  const Smooth8uRowPasses* sv = smooth8uVectorPasses();
  const Halve5RowPasses* hv = halve5VectorPasses();
  if (sv == nullptr || hv == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  // Centre first, Q13: 1-2-1, 1-4-6-4-1, seven and nine taps, negative taps,
  // taps whose sums pass 16 bits.
  const std::vector<std::vector<int16_t>> tapSets = {
      {4096, 2048}, {3072, 2048, 512}, {2560, 1920, 768, 128}, {2176, 1792, 1024, 384, 128},
      {24576, -8192}, {6144, 2048, -1024}, {-32000, 16000}, {2730, 1365, 1366}};
  std::mt19937 g(17);
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (const auto& tv : tapSets) {
      std::vector<int16_t> t16;
      std::vector<float> tf;
      for (int16_t v : tv) {
        t16.insert(t16.end(), 8, v);
        tf.insert(tf.end(), 4, float(v));
      }
      const Taps8u t{t16.data(), tf.data(), int32_t(tv.size()) - 1};
      const int32_t k = 2 * t.R + 1;
      const SmoothClass cls = smoothClassOf(k);
      for (int32_t ch : {1, 3})
        for (int64_t w = std::max<int64_t>(6, k + 1); w <= 80; ++w) {
          const int64_t N = ch * w;
          std::vector<uint8_t> x(static_cast<size_t>(N));
          for (auto& v : x) v = uint8_t(g() % (w % 3 == 0 ? 4 : 256));
          std::vector<uint8_t> left(size_t(3 * t.R * ch)), right(size_t(3 * t.R * ch));
          plain8u::fillStrip(x.data(), w, ch, -t.R, t.R, left.data());
          plain8u::fillStrip(x.data(), w, ch, w - 2 * t.R, t.R, right.data());
          const uint8_t* l = cls == SmoothClass::kAny ? left.data() : nullptr;
          const uint8_t* r = cls == SmoothClass::kAny ? right.data() : nullptr;
          std::vector<int32_t> a(size_t(N + 1), -9), b = a;
          plain8u::horizontalRow(x.data(), a.data(), w, ch, t, l, r);
          sv->horizontal(x.data(), b.data(), w, ch, t, l, r);
          ASSERT_EQ(a, b) << "horizontal k" << k << " C" << ch << " w " << w << " mode " << mode;
          std::vector<std::vector<int32_t>> rows(static_cast<size_t>(k), std::vector<int32_t>(static_cast<size_t>(N)));
          std::vector<int32_t*> win;
          for (auto& row : rows) {
            for (auto& e : row) e = w % 3 == 0 ? int32_t(g() % 9) : int32_t(g() % 20000) - 4000;
            win.push_back(row.data());
          }
          std::vector<int16_t> va(size_t(N + 1), -9), vb = va;
          plain8u::verticalRow(win.data(), va.data(), N, t, cls, 15);
          sv->vertical(win.data(), vb.data(), N, t, cls, 15);
          ASSERT_EQ(va, vb) << "vertical k" << k << " C" << ch << " N " << N << " mode " << mode;
          // The five-tap halving passes (one channel, taps it serves).
          if (ch != 1 || k != 5) continue;
          const Halve5Taps ht{tv[0], tv[1], tv[2]};
          if (!halve5InRange(ht)) continue;
          const int64_t DW = (w + 1) / 2;
          std::vector<int16_t> ha(size_t(DW + 1), -9), hb = ha;
          plain8u::halve5HorizontalRow(x.data(), ha.data(), w, ht);
          hv->horizontal(x.data(), hb.data(), w, ht);
          ASSERT_EQ(ha, hb) << "halving horizontal w " << w;
          std::vector<std::vector<int16_t>> hr(5, std::vector<int16_t>(static_cast<size_t>(DW)));
          std::vector<const int16_t*> hw;
          for (auto& row : hr) {
            for (auto& e : row) e = int16_t(int32_t(g() % 40000) - 20000);
            hw.push_back(row.data());
          }
          const int64_t B = plain8u::halve5BlockEnd(w);
          std::vector<uint8_t> da(size_t(DW + 1), 7), db = da;
          plain8u::halve5VerticalRow(hw.data(), da.data(), DW, B, ht, 18);
          hv->vertical(hw.data(), db.data(), DW, B, ht, 18);
          ASSERT_EQ(da, db) << "halving vertical w " << w;
        }
    }
  }
}

TEST(LayerDown8uKernels, CompactHalvingPassesMatchThePlainOnes) {
  // The even-pixel passes of the 3- and 5-tap halving against the plain ones
  // (the vector sums run from 64 pixels on; three channels in steps of five
  // even pixels, every residue of the width below 70 pixels).
  using namespace oxv::pyramid;
  const HalveCompact8uRowPasses* v = halveCompact8uVectorPasses();
  if (v == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  const std::vector<std::vector<int16_t>> tapSets = {
      {4096, 2048}, {3072, 2048, 512}, {24576, -8192}, {6144, 2048, -1024}, {-32000, 16000}, {8192, 13926, -13926}};
  std::mt19937 g(23);
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (const auto& tv : tapSets) {
      std::vector<int16_t> t16;
      std::vector<float> tf;
      for (int16_t x : tv) {
        t16.insert(t16.end(), 8, x);
        tf.insert(tf.end(), 4, float(x));
      }
      const Taps8u t{t16.data(), tf.data(), int32_t(tv.size()) - 1};
      for (SmoothClass cls : {smoothClassOf(2 * t.R + 1), SmoothClass::kAny}) {
        if (cls == SmoothClass::kAny && t.R != 2) continue;
        for (int32_t ch : {1, 3})
          for (int64_t w = 60; w <= 140; w += (w < 70 ? 1 : 7)) {
            const int64_t n = (w + 1) / 2 * ch;
            // The row ends at an inaccessible page: the vector passes read inside it.
            oxvtest::GuardedBuffer x(static_cast<size_t>(w * ch));
            for (int64_t e = 0; e < w * ch; ++e) x.data()[e] = uint8_t(g() % (w % 2 ? 256 : 3));
            std::vector<uint8_t> scratch(static_cast<size_t>(2 * (n + 64)));
            std::vector<int32_t> a(static_cast<size_t>(n + 1), -9), b = a;
            plain8u::horizontalEvenRow(x.data(), a.data(), w, ch, t, scratch.data());
            // The next row requested (here: the row itself) or not: the same sums.
            v->horizontal(x.data(), b.data(), w, ch, t, scratch.data(), nullptr);
            ASSERT_EQ(a, b) << "horizontal R " << t.R << " C" << ch << " w " << w;
            std::fill(b.begin(), b.end(), -9);
            v->horizontal(x.data(), b.data(), w, ch, t, scratch.data(), x.data());
            ASSERT_EQ(a, b) << "horizontal R " << t.R << " C" << ch << " w " << w << " ahead";
            const int32_t k = 2 * t.R + 1;
            std::vector<std::vector<int32_t>> rows(static_cast<size_t>(k), std::vector<int32_t>(static_cast<size_t>(n)));
            std::vector<int32_t*> win;
            for (auto& row : rows) {
              for (auto& e : row) e = w % 2 ? int32_t(g() % 20000) - 4000 : int32_t(g() % 9);
              win.push_back(row.data());
            }
            const int64_t G = ch * w / 8 * 8;
            std::vector<uint8_t> da(static_cast<size_t>(n + 1), 7), db = da;
            plain8u::verticalEvenRow(win.data(), da.data(), n, ch, t, cls, 15, G);
            v->vertical(win.data(), db.data(), n, ch, t, cls, 15, G);
            ASSERT_EQ(da, db) << "vertical R " << t.R << " C" << ch << " w " << w << " mode " << mode;
            // The passes over 16-bit sum rows, for taps whose sums fit.
            if (!narrowTaps(t)) continue;
            std::vector<int16_t> hn(static_cast<size_t>(n + 1), -9);
            v->horizontalNarrow(x.data(), hn.data(), w, ch, t, scratch.data(), x.data());
            ASSERT_EQ(std::vector<int32_t>(hn.begin(), hn.end()), a) << "narrow horizontal R " << t.R << " w " << w;
            std::vector<std::vector<int16_t>> rows16;
            std::vector<int16_t*> win16;
            for (auto& row : rows) {
              for (auto& e : row) e = e % 16000;
              rows16.emplace_back(row.begin(), row.end());
            }
            for (auto& row : rows16) win16.push_back(row.data());
            plain8u::verticalEvenRow(win.data(), da.data(), n, ch, t, cls, 15, G);
            v->verticalNarrow(win16.data(), db.data(), n, ch, t, cls, 15, G);
            ASSERT_EQ(da, db) << "narrow vertical R " << t.R << " C" << ch << " w " << w << " mode " << mode;
          }
      }
    }
  }
}

// ---- the whole operation ---------------------------------------------------------------------------
struct RunCase {
  int64_t w, h;
  int32_t ch;
  const std::vector<double>* taps;
  float rate;
};

std::vector<RunCase> runCases() {
  std::vector<RunCase> cases;
  const std::vector<double>* kernels[] = {&k121, &k14641, &k12321, &k7, &k9, &kNeg, &kNeg5, &kWide5};
  const float rates[] = {2.0f, 1.5f, 3.7f};
  const int64_t sizes[][2] = {{1, 1},  {2, 3},  {4, 4},   {5, 6},   {6, 6},   {7, 7},   {8, 8},  {10, 4},
                              {11, 13}, {16, 6}, {17, 6}, {24, 9}, {25, 4}, {33, 9}, {40, 17}, {67, 12}, {4, 30}};
  for (int32_t ch : {1, 3})
    for (const auto* k : kernels)
      for (float r : rates)
        for (const auto& sz : sizes) cases.push_back({sz[0], sz[1], ch, k, r});
  return cases;
}

TEST(LayerDown8u, MatchesTheModel) {
  uint32_t seed = 1000;
  for (const RunCase& c : runCases())
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const Image<uint8_t> im = randomImage<uint8_t>(c.w, c.h, c.ch, seed++, 0, 256);
      ASSERT_EQ(runExport(im, *c.taps, c.rate), modelOf(im, *c.taps, c.rate).v)
          << c.w << "x" << c.h << " C" << c.ch << " k" << c.taps->size() << " rate " << c.rate << " vector "
          << vector;
    }
}

TEST(LayerDown8u, RandomImagesUnderEveryRoundingMode) {
  // Widths 6 to 80 at rate 2 (the vector passes' block and tail splits), one
  // and three channels, under each MXCSR rounding mode; plain and vector
  // kernels give the model's bytes.
  uint32_t seed = 5000;
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (int64_t w = 6; w <= 80; ++w)
      for (int32_t ch : {1, 3})
        for (const auto* taps : {&k14641, &k121, &k7}) {
          const int64_t h = 6 + (w % 5);
          const Image<uint8_t> im = randomImage<uint8_t>(w, h, ch, seed++, 0, 256);
          const Image<uint8_t> want = modelOf(im, *taps, 2.0f);
          for (bool vector : {false, true}) {
            oxv::simd::ScopedKernelChoice choice(vector);
            ASSERT_EQ(runExport(im, *taps, 2.0f), want.v)
                << w << "x" << h << " C" << ch << " k" << taps->size() << " mode " << mode << " vector " << vector;
          }
        }
  }
}

TEST(LayerDown8u, StepsWiderThanRows) {
  const RunCase cases[] = {{33, 9, 1, &k14641, 2.0f}, {33, 9, 3, &k14641, 2.0f}, {40, 10, 1, &k7, 2.0f},
                           {29, 8, 1, &k121, 1.5f},   {6, 3, 3, &k7, 2.0f},      {50, 12, 3, &k9, 1.3f}};
  uint32_t seed = 600;
  for (const RunCase& c : cases)
    for (bool vector : {false, true})
      for (int64_t pad : {1, 3, 40}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const Image<uint8_t> im = randomImage<uint8_t>(c.w, c.h, c.ch, seed++, 0, 256);
        EXPECT_EQ(runExport(im, *c.taps, c.rate, nullptr, pad, pad + 2), modelOf(im, *c.taps, c.rate).v)
            << c.w << "x" << c.h << " C" << c.ch << " pad " << pad << " vector " << vector;
      }
}

TEST(LayerDown8u, InPlace) {
  // A destination that shares bytes with the source: the out-of-place bytes,
  // or -9998 where the one-pass five-tap kernel would have to write rows it
  // still reads (nothing written then).
  struct Case {
    int64_t w, h;
    int32_t ch;
    const std::vector<double>* taps;
    float rate;
    bool refused;
  };
  const Case cases[] = {{40, 12, 1, &k14641, 2.0f, true},  {40, 12, 1, &k12321, 2.0f, true},
                        {40, 12, 1, &k121, 2.0f, false},   {40, 12, 1, &k7, 2.0f, false},
                        {40, 12, 1, &kWide5, 2.0f, true},  {40, 12, 3, &k14641, 2.0f, false},
                        {40, 12, 1, &k14641, 1.5f, false}, {4, 20, 1, &k14641, 2.0f, false}};
  uint32_t seed = 900;
  for (const Case& c : cases)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const Image<uint8_t> im = randomImage<uint8_t>(c.w, c.h, c.ch, seed++, 0, 256);
      const std::vector<uint8_t> want = modelOf(im, *c.taps, c.rate).v;
      const ImageSize d = downOf(c.w, c.h, c.rate);
      LaidSpec s = laySpec(form8u(c.ch), c.w, c.h, c.rate, *c.taps);
      // Destination at the source's start, one row down, one pixel right.
      for (int64_t offset : {int64_t{0}, c.w * c.ch, int64_t{c.ch}}) {
        auto p = toPlane(im);
        const std::vector<uint8_t> before = p.pixels();
        uint8_t* dst = p.data() + offset;
        const StatusCode st = layerDown8u(c.ch, p.data(), p.step32(), sizeOf(im), dst, p.step32(), d, s.spec);
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " C" << c.ch << " k" << c.taps->size()
                                          << " rate " << c.rate << " offset " << offset << " vector " << vector);
        const bool halving = c.rate == 2.0f && c.ch == 1 && c.w > 5 && c.h > 5;
        if (c.refused && halving) {
          EXPECT_EQ(st, StatusInPlaceNotSupported);
          EXPECT_EQ(p.pixels(), before);
          continue;
        }
        ASSERT_EQ(st, StatusNoError);
        std::vector<uint8_t> got;
        for (int64_t y = 0; y < d.height; ++y)
          got.insert(got.end(), dst + y * p.step(), dst + y * p.step() + d.width * c.ch);
        EXPECT_EQ(got, want);
      }
    }
}

TEST(LayerDown8u, ThreeChannelsStayApart) {
  for (float rate : {2.0f, 1.5f})
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      Image<uint8_t> im = randomImage<uint8_t>(35, 17, 3, 12, 0, 256);
      const auto before = runExport(im, k14641, rate);
      for (size_t i = 1; i < im.v.size(); i += 3) im.v[i] = uint8_t(255 - im.v[i]);
      const auto after = runExport(im, k14641, rate);
      for (size_t i = 0; i < before.size(); ++i)
        if (i % 3 != 1) ASSERT_EQ(before[i], after[i]) << i;
      EXPECT_NE(before, after);
    }
}

TEST(LayerDown8u, Checks) {
  // The operation's checks as the 8u exports see them (the order itself is
  // tested on the 16u exports): nothing written on failure.
  for (int32_t ch : {1, 3}) {
    LaidSpec spec = laySpec(form8u(ch), 40, 30, 2.0f, k14641);
    LaidSpec other = laySpec(form8u(4 - ch), 40, 30, 2.0f, k14641);
    LaidSpec spec16 = laySpec(ch == 1 ? k16uC1 : k16uC3, 40, 30, 2.0f, k14641);
    const Image<uint8_t> im = randomImage<uint8_t>(40, 30, ch, 3, 0, 256);
    auto src = toPlane(im, 40 * ch + 1);
    oxvtest::GuardedPlane<uint8_t> dst(20, 15, ch, 20 * ch + 3);
    const std::vector<uint8_t> fresh = dst.pixels();
    struct Case {
      const char* what;
      const uint8_t* src;
      int32_t srcStep;
      ImageSize roi;
      uint8_t* dst;
      int32_t dstStep;
      ImageSize droi;
      void* spec;
      StatusCode want;
    };
    const int32_t ss = src.step32(), ds = dst.step32();
    const Case cases[] = {
        {"null source", nullptr, ss, {40, 30}, dst.data(), ds, {20, 15}, spec.spec, StatusNullPointer},
        {"null destination", src.data(), ss, {40, 30}, nullptr, ds, {20, 15}, spec.spec, StatusNullPointer},
        {"null spec", src.data(), ss, {40, 30}, dst.data(), ds, {20, 15}, nullptr, StatusNullPointer},
        {"width 0", src.data(), ss, {0, 30}, dst.data(), ds, {20, 15}, spec.spec, StatusSizeError},
        {"source step short", src.data(), 40 * ch - 1, {40, 30}, dst.data(), ds, {20, 15}, spec.spec, StatusStepError},
        {"destination step short", src.data(), ss, {40, 30}, dst.data(), 20 * ch - 1, {20, 15}, spec.spec,
         StatusStepError},
        {"odd steps are fine for 8u: destination size", src.data(), ss, {40, 30}, dst.data(), ds, {21, 15},
         spec.spec, StatusSizeError},
        {"spec of the other channel count", src.data(), ss, {40, 30}, dst.data(), ds, {20, 15}, other.spec,
         StatusBadArgument},
        {"spec of 16u", src.data(), ss, {40, 30}, dst.data(), ds, {20, 15}, spec16.spec, StatusBadArgument},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(layerDown8u(ch, c.src, c.srcStep, c.roi, c.dst, c.dstStep, c.droi, c.spec), c.want)
          << c.what << " C" << ch;
      EXPECT_EQ(dst.pixels(), fresh) << c.what;
    }
    EXPECT_EQ(layerDown8u(ch, src.data(), ss, {40, 30}, dst.data(), ds, {20, 15}, spec.spec), StatusNoError);
    // A smaller source than its spec was laid for runs; a larger one does not.
    EXPECT_EQ(layerDown8u(ch, src.data(), ss, {39, 29}, dst.data(), ds, {20, 15}, spec.spec), StatusNoError);
    LaidSpec small = laySpec(form8u(ch), 30, 30, 2.0f, k14641);
    EXPECT_EQ(layerDown8u(ch, src.data(), ss, {40, 30}, dst.data(), ds, {20, 15}, small.spec), StatusSizeError);
  }
}

}  // namespace
