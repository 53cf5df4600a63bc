// The row kernels called directly, as the optical-flow windows call them:
// records of exactly the bytes each kernel may read behind a guard page,
// sources of exactly (width + 1) x (height + 1) pixels, the direct and
// carried rows of each kernel whatever the width, the narrow kernels' row
// cache, and zero sizes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "subpix_reference.h"
#include "tracking/subpix.h"

namespace {

using namespace oxv::subpix;
using subtest::Source;

// A record copy placed so that its last byte touches the guard page.
template <typename R>
struct GuardedRecord {
  // buf has to stay declared before rec: members are initialised in declaration order, and rec is
  // computed from buf.data().
  oxvtest::GuardedBuffer buf;
  R* rec;
  // Only the first `bytes` bytes of the record exist behind rec, although its type is the full R.
  // A test may therefore read back through rec only the fields that lie inside that prefix.
  GuardedRecord(const R& r, size_t bytes) : buf(bytes, 16), rec(reinterpret_cast<R*>(buf.data())) {
    std::memcpy(buf.data(), &r, bytes);
  }
};

// How the second row of each row pair is expected to be summed: directly from its four neighbours,
// carried over from the upper row's products, or, for kNarrow, carried only from a height of 4 on,
// with a row cache left behind in the record.
enum class Kind { kDirect, kCarried, kNarrow };

struct FloatKernel {
  const char* name;
  Kind kind;
  // Length of the record prefix handed to the kernel. The narrow kernels need the whole record,
  // because the check reads both row caches back afterwards.
  size_t recordBytes;
};

// Picks the kernel by pixel types first and by name second. A name that matches no comparison
// falls through to the other kernel of that type pair, so a misspelt table entry would silently
// test the wrong one. The 16u to 16u case must come first, since the later branch for 16u sources
// would take it as well.
template <typename S, typename D>
void callFloat(const char* name, const S* s, D* d, SubpixWeights32f* w, int64_t sg, int64_t dg,
               uint64_t h, uint64_t wd, uint64_t ss, uint64_t ds) {
  const std::string n = name;
  if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>) {
    copySubpixKernel_16u_C1R(s, d, w, sg, dg, h, wd, ss, ds);
  } else if constexpr (std::is_same_v<S, float>) {
    // This kernel takes no destination stride, only the gap dg between rows.
    if (n == "Kernel_32f") copySubpixKernel_32f_C1R(s, d, w, sg, dg, h, wd, ss);
    else copySubpixSmall_32f_C1R(s, d, w, sg, dg, h, wd, ss, ds);
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    if (n == "Wide_16u32f") copySubpixWide_16u32f_C1R(s, d, w, sg, dg, h, wd, ss, ds);
    else copySubpixNarrow_16u32f_C1R(s, d, w, sg, dg, h, wd, ss, ds);
  } else {
    if (n == "Wide_8u32f") copySubpixWide_8u32f_C1R(s, d, w, sg, dg, h, wd, ss, ds);
    else copySubpixNarrow_8u32f_C1R(s, d, w, sg, dg, h, wd, ss, ds);
  }
}

// Runs one kernel on random pixels and compares it with referenceRows bit by bit. An exact match
// is needed to tell the two row forms apart, because direct and carried sums differ at most in
// rounding when the weights are ordinary.
template <typename S, typename D>
void checkFloatKernel(const FloatKernel& k, int w, int h, float fx, float fy, uint32_t seed) {
  // The step leaves two spare pixels after the w + 1 that may be read, so a kernel that mixes up
  // step and row length lands on wrong data.
  const int64_t ss = int64_t(w + 3) * sizeof(S);
  Source<S> src(w + 1, h + 1, ss);
  src.randomize(seed);
  oxvtest::GuardedPlane<D> dst(w, h, 1, int64_t(w + 2) * sizeof(D));
  SubpixWeights32f full;
  makeWeights32f(fx, fy, &full);
  // Negative markers cannot be mistaken for cached pixels, as the random sources are never
  // negative, and two different values keep the caches apart. They have to be set before the
  // record is copied below.
  for (float& c : full.rowCache) c = -1.0f;
  for (float& c : full.rowCacheNext) c = -2.0f;
  GuardedRecord<SubpixWeights32f> rec(full, k.recordBytes);
  // The gaps run from the end of one row's w pixels to the start of the next. For w = 4 and 16u
  // the source step is 14 bytes and the row 8, so the gap is 6.
  callFloat<S, D>(k.name, src.data(), dst.data(), rec.rec, ss - int64_t(w) * sizeof(S),
                  dst.step() - int64_t(w) * sizeof(D), uint64_t(h), uint64_t(w), uint64_t(ss),
                  uint64_t(dst.step()));
  ASSERT_TRUE(dst.canariesIntact()) << k.name;
  // With a height of 3, a carried kernel has row 1 carried and rows 0 and 2 direct; with a height
  // of 1 there is no pair, and the flag changes nothing.
  const bool carried = k.kind == Kind::kCarried || (k.kind == Kind::kNarrow && h >= 4);
  const subtest::FloatW wt = subtest::floatWeights(fx, fy);
  const std::vector<D> ref = subtest::referenceRows<S, D>(src, w, h, wt, carried);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_TRUE(subtest::sameBits(dst.at(x, y), ref[size_t(y) * w + x]))
          << k.name << " " << w << "x" << h << " at " << x << "," << y;
  if (k.kind == Kind::kNarrow) {
    // The row below the last pair, converted, in the columns taken four at a time.
    const int cached = h >= 4 ? w / 4 * 4 : 0;
    // For w = 7 and h = 5 this is row 4, with columns 0 to 3 cached and the rest still holding
    // their markers. For an even h it is the extra source row below the window. Below a height of
    // 4 all 128 entries must be untouched.
    const int row = h / 2 * 2;
    for (int x = 0; x < 128; ++x) {
      const float e0 = x < cached ? float(src.at(x, row)) : -1.0f;
      const float e1 = x < cached ? float(src.at(x + 1, row)) : -2.0f;
      ASSERT_EQ(rec.rec->rowCache[x], e0) << k.name << " " << w << "x" << h << " column " << x;
      ASSERT_EQ(rec.rec->rowCacheNext[x], e1) << k.name << " " << w << "x" << h << " column " << x;
    }
  }
}

TEST(SubpixKernels, FloatKernelsDirectly) {
  const FloatKernel k16{"Kernel_16u", Kind::kDirect, kWeights32fShortBytes};
  const FloatKernel k32{"Kernel_32f", Kind::kDirect, kWeights32fShortBytes};
  const FloatKernel s32{"Small_32f", Kind::kCarried, kWeights32fShortBytes};
  const FloatKernel w16{"Wide_16u32f", Kind::kDirect, kWeights32fShortBytes};
  const FloatKernel w8{"Wide_8u32f", Kind::kCarried, kWeights32fShortBytes};
  const FloatKernel n16{"Narrow_16u32f", Kind::kNarrow, sizeof(SubpixWeights32f)};
  const FloatKernel n8{"Narrow_8u32f", Kind::kNarrow, sizeof(SubpixWeights32f)};
  // The seed runs on through every call, so each check gets its own pixels.
  uint32_t seed = 1;
  for (bool vector : {true, false}) {
    // The choice holds for the scope of this object, so it must outlive the calls in the loops
    // below.
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int w : {1, 3, 4, 7, 8, 9, 16, 21, 31, 128})
      for (int h : {1, 2, 3, 4, 5, 6, 9}) {
        // The optical flow's floor of fy keeps rowRatio finite.
        const float fx = 0.37f, fy = 9.99999997e-07f * (w % 2) + 0.41f * (1 - w % 2);
        checkFloatKernel<uint16_t, uint16_t>(k16, w, h, fx, fy, seed++);
        checkFloatKernel<float, float>(k32, w, h, fx, fy, seed++);
        checkFloatKernel<float, float>(s32, w, h, fx, fy, seed++);
        checkFloatKernel<uint16_t, float>(w16, w, h, fx, fy, seed++);
        checkFloatKernel<uint8_t, float>(w8, w, h, fx, fy, seed++);
        checkFloatKernel<uint16_t, float>(n16, w, h, fx, fy, seed++);
        checkFloatKernel<uint8_t, float>(n8, w, h, fx, fy, seed++);
      }
  }
}

TEST(SubpixKernels, Q14KernelsDirectly) {
  for (bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    // Restarting the seed here gives both kernel choices the same sources.
    uint32_t seed = 9;
    for (int w : {1, 5, 8, 9, 23, 40})
      for (int h : {1, 2, 3}) {
        const int64_t ss = w + 5;
        Source<uint8_t> src(w + 1, h + 1, ss);
        src.randomize(seed++);
        // The expected sums below use these same weights, so this test covers the row arithmetic
        // and not how the weights are derived.
        const Q14 q = makeQ14(0.3f, 0.8f);
        SubpixWeightsQ14 r8, r16;
        fillWeightsQ14(q, false, 0, &r8);
        // A scale of -7 leaves a shift of 14 - 7 = 7, hence the rounding term 64 below. If the
        // weights sum to 16384, four pixels of 200 give 3276800, which is 200 in 8u and 25600 in
        // 16u.
        fillWeightsQ14(q, true, -7, &r16);
        GuardedRecord<SubpixWeightsQ14> g8(r8, 48), g16(r16, sizeof(SubpixWeightsQ14));
        // The steps of these two planes exceed the row bytes by 1 and 6, the literal gaps passed
        // to the kernels; change them together.
        oxvtest::GuardedPlane<uint8_t> d8(w, h, 1, w + 1);
        oxvtest::GuardedPlane<uint16_t> d16(w, h, 1, 2 * w + 6);
        copySubpixKernel_8u_C1R(src.data(), d8.data(), g8.rec, ss - w, 1, h, w, ss);
        copySubpixKernel_8u16u_C1RSfs(src.data(), d16.data(), g16.rec, ss - w, 6, h, w, ss);
        ASSERT_TRUE(d8.canariesIntact());
        ASSERT_TRUE(d16.canariesIntact());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int64_t acc = int64_t{q.w00} * src.at(x, y) + int64_t{q.w10} * src.at(x + 1, y) +
                                int64_t{q.w01} * src.at(x, y + 1) + int64_t{q.w11} * src.at(x + 1, y + 1);
            ASSERT_EQ(d8.at(x, y), (acc + 8192) >> 14) << w << "x" << h;
            ASSERT_EQ(d16.at(x, y), (acc + 64) >> 7) << w << "x" << h;
          }
      }
  }
}

// Records the copy itself never builds (a weight outside [0, 1], sums of
// 2^31 and more in magnitude, a NaN weight): the 16u rows limit every sum to
// 0 .. 65535 as the plain rows do, bit for bit, on rows of whole blocks and
// partial last ones.
TEST(SubpixKernels, Sixteen16uWeightsOutsideTheUnitRange) {
  struct Case {
    const char* what;
    float w00, w10, w01, w11;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a weight above 1", 1.5f, 0.1f, 0.2f, 0.3f},
      {"a negative weight", 0.6f, -0.25f, 0.4f, 0.5f},
      {"sums past 2^31", 4.0e5f, 4.0e5f, 4.0e5f, 4.0e5f},
      {"sums below -2^31", -4.0e5f, 0.5f, 0.5f, 0.5f},
      {"a NaN weight", nan, 0.25f, 0.25f, 0.25f},
  };
  for (const Case& c : cases)
    for (int w : {33, 64, 100})
      for (int h : {1, 2, 5}) {
        const int64_t ss = int64_t(w + 3) * 2;
        Source<uint16_t> src(w + 1, h + 1, ss);
        src.randomize(uint32_t(w * 7 + h));
        // Pinning this pixel makes the extreme cases certain: 65535 x 4e5 is about 2.6e10, well
        // past 2^31, whatever the random neighbours are.
        src.at(0, 0) = 65535;
        SubpixWeights32f rec{};
        // The record holds each weight four times over, and all copies must agree for the rows to
        // be uniform.
        for (int i = 0; i < 4; ++i) {
          rec.w00[i] = c.w00;
          rec.w10[i] = c.w10;
          rec.w01[i] = c.w01;
          rec.w11[i] = c.w11;
        }
        std::vector<uint16_t> out[2];
        for (int v = 0; v < 2; ++v) {
          oxv::simd::ScopedKernelChoice choice(v == 1);
          oxvtest::GuardedPlane<uint16_t> dst(w, h, 1, int64_t(w + 2) * 2);
          copySubpixKernel_16u_C1R(src.data(), dst.data(), &rec, ss - 2 * w, dst.step() - 2 * w,
                                   uint64_t(h), uint64_t(w), uint64_t(ss), uint64_t(dst.step()));
          ASSERT_TRUE(dst.canariesIntact()) << c.what;
          out[v] = dst.pixels();
        }
        // No reference is computed here; the two kernel choices are held against each other, which
        // also covers NaN, where no particular value is demanded.
        EXPECT_EQ(out[0], out[1]) << c.what << " " << w << "x" << h;
        // Pixel (0, 0) reads S(0, 0) = 65535 with a weight of 4e5 or -4e5.
        if (c.w00 == 4.0e5f) EXPECT_EQ(out[1][0], 65535) << w << "x" << h;
        if (c.w00 == -4.0e5f) EXPECT_EQ(out[1][0], 0) << w << "x" << h;
      }
}

// A height or width of 0 produces nothing and reads nothing.
TEST(SubpixKernels, ZeroSizes) {
  SubpixWeights32f w;
  makeWeights32f(0.5f, 0.5f, &w);
  SubpixWeightsQ14 q;
  fillWeightsQ14(makeQ14(0.5f, 0.5f), true, 0, &q);
  float d = 7.0f;
  uint16_t d16 = 7;
  uint8_t d8 = 7;
  // With null sources even a single read would crash, and a write to the first destination element
  // would replace its 7.
  const float* nf = nullptr;
  const uint8_t* n8 = nullptr;
  const uint16_t* n16 = nullptr;
  for (int i = 0; i < 2; ++i) {
    // The first pass has no rows but a width of 3, the second 3 rows of no width, so each size is
    // tested as the only zero.
    const uint64_t h = i == 0 ? 0 : 3, wd = i == 0 ? 3 : 0;
    copySubpixKernel_32f_C1R(nf, &d, &w, 0, 0, h, wd, 16);
    copySubpixSmall_32f_C1R(nf, &d, &w, 0, 0, h, wd, 16, 16);
    copySubpixWide_16u32f_C1R(n16, &d, &w, 0, 0, h, wd, 16, 16);
    copySubpixWide_8u32f_C1R(n8, &d, &w, 0, 0, h, wd, 16, 16);
    copySubpixNarrow_16u32f_C1R(n16, &d, &w, 0, 0, h, wd, 16, 16);
    copySubpixNarrow_8u32f_C1R(n8, &d, &w, 0, 0, h, wd, 16, 16);
    copySubpixKernel_16u_C1R(n16, &d16, &w, 0, 0, h, wd, 16, 16);
    copySubpixKernel_8u_C1R(n8, &d8, &q, 0, 0, h, wd, 16);
    copySubpixKernel_8u16u_C1RSfs(n8, &d16, &q, 0, 0, h, wd, 16);
  }
  EXPECT_EQ(d, 7.0f);
  EXPECT_EQ(d16, 7);
  EXPECT_EQ(d8, 7);
}

}  // namespace
