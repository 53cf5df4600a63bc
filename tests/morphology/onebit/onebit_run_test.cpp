// One-bit dilation and erosion with 32-bit sizes: checks and their order,
// whole calls against the bit-level reference, in place.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "onebit_support.h"
#include "oxvcv.h"

namespace {

using namespace onebit;

// ---- checks ---------------------------------------------------------------------
TEST(OneBitRun, CheckOrder) {
  const Mask m = fullMask(3, 3);
  Spec1u spec = makeSpec(m, 64);
  ASSERT_EQ(spec.status, StatusNoError);
  std::vector<uint8_t> src(4096, 0x5A), dst(4096, 0xA5);
  uint8_t* S = src.data() + 1024;
  uint8_t* D = dst.data() + 1024;
  uint8_t* B = spec.buffer.data();
  const MorphologyBorder1uSpec* P = spec.get();
  struct Case {
    const char* what;
    const uint8_t* src;
    int32_t srcStep, sbit;
    uint8_t* dst;
    int32_t dstStep, dbit;
    ImageSize roi;
    uint32_t border;
    const MorphologyBorder1uSpec* spec;
    uint8_t* buffer;
    StatusCode want;
  };
  const Case cases[] = {
      {"null src", nullptr, 8, 0, D, 8, 0, {16, 4}, 1, P, B, StatusNullPointer},
      {"null dst", S, 8, 0, nullptr, 8, 0, {16, 4}, 1, P, B, StatusNullPointer},
      {"null spec", S, 8, 0, D, 8, 0, {16, 4}, 1, nullptr, B, StatusNullPointer},
      {"null buffer", S, 8, 0, D, 8, 0, {16, 4}, 1, P, nullptr, StatusNullPointer},
      {"null before sizes", nullptr, 0, -1, D, 0, 0, {0, 0}, 3, P, B, StatusNullPointer},
      {"negative offset vs small step", S, 0, -1, D, 0, 0, {16, 4}, 3, P, B, StatusSizeError},
      {"negative dst offset", S, 8, 0, D, 8, -8, {16, 4}, 1, P, B, StatusSizeError},
      {"offset before width", S, 8, -1, D, 8, 0, {0, 4}, 1, P, B, StatusSizeError},
      {"width 0", S, 8, 0, D, 8, 0, {0, 4}, 1, P, B, StatusSizeError},
      {"height 0", S, 8, 0, D, 8, 0, {16, 0}, 1, P, B, StatusSizeError},
      {"size before step", S, 0, 0, D, 0, 0, {16, -1}, 1, P, B, StatusSizeError},
      {"src step", S, 1, 0, D, 2, 0, {16, 4}, 1, P, B, StatusStepError},
      {"dst step", S, 2, 0, D, 1, 0, {9, 4}, 1, P, B, StatusStepError},
      {"step ignores offset", S, 2, 7, D, 2, 7, {16, 4}, 1, P, B, StatusNoError},
      {"step before border", S, 1, 0, D, 2, 0, {16, 4}, 3, P, B, StatusStepError},
      {"mirror", S, 8, 0, D, 8, 0, {16, 4}, BorderMirror, P, B, StatusBorderError},
      {"mirror with flags", S, 8, 0, D, 8, 0, {16, 4}, 0xF3, P, B, StatusBorderError},
      {"top flag alone", S, 8, 0, D, 8, 0, {16, 4}, 0x10, P, B, StatusBorderError},
      {"kind 0 with 0x100", S, 8, 0, D, 8, 0, {16, 4}, 0x1F0, P, B, StatusBorderError},
      {"kind 2", S, 8, 0, D, 8, 0, {16, 4}, 2, P, B, StatusBorderError},
      {"kind 7", S, 8, 0, D, 8, 0, {16, 4}, 7, P, B, StatusBorderError},
      {"above 4095", S, 8, 0, D, 8, 0, {16, 4}, 0x1001, P, B, StatusBorderError},
      {"negative", S, 8, 0, D, 8, 0, {16, 4}, 0xFFFFFFFFu, P, B, StatusBorderError},
      {"border before in place", S, 8, 0, const_cast<uint8_t*>(S), 8, 3, {16, 4}, 3, P, B,
       StatusBorderError},
      {"in memory", S, 8, 0, D, 8, 0, {16, 4}, 0xF0, P, B, StatusNoError},
      {"bits 8 to 11 ignored", S, 8, 0, D, 8, 0, {16, 4}, 0xF01, P, B, StatusNoError},
      {"default with flags", S, 8, 0, D, 8, 0, {16, 4}, 0x35, P, B, StatusNoError},
      {"const", S, 8, 0, D, 8, 0, {16, 4}, 6, P, B, StatusNoError},
      {"same pointer, other offsets", S, 8, 0, const_cast<uint8_t*>(S), 8, 5, {3, 1}, 1, P, B,
       StatusInPlaceNotSupported},
  };
  for (const Case& c : cases) {
    for (bool dilate : {true, false}) {
      const std::vector<uint8_t> before = dst;
      EXPECT_EQ(run1u(dilate, c.src, c.srcStep, c.sbit, c.dst, c.dstStep, c.dbit, c.roi, c.border,
                      1, c.spec, c.buffer),
                c.want)
          << c.what << " dilate " << dilate;
      if (c.want != StatusNoError) EXPECT_EQ(dst, before) << c.what;
    }
  }
}

// A buffer a size query cannot report, and planes 64-bit offsets cannot reach.
TEST(OneBitRun, HugeGeometries) {
  const Mask tall = fullMask(1, 5);
  std::vector<uint8_t> rec(192);
  std::vector<uint8_t> b(16);
  // Init with a narrow region; the call's wide region needs 9 bordered rows
  // of 2^28 bytes.
  ASSERT_EQ(oxviMorphologyBorderInit_1u_C1R({8, 1}, tall.bytes.data(), {1, 5},
                                            reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), b.data()),
            StatusNoError);
  std::vector<uint8_t> src(64), dst(64);
  const auto* spec = reinterpret_cast<MorphologyBorder1uSpec*>(rec.data());
  for (bool dilate : {true, false}) {
    EXPECT_EQ(run1u(dilate, src.data(), 0x7FFFFFFF, 0, dst.data(), 0x7FFFFFFF, 0,
                    {0x7FFFFFFF, 2}, 1, 0, spec, b.data()),
              StatusSizeTooLarge);
  }
  // A plane whose rows run past the end of the address space.
  const Mask one = fullMask(1, 1);
  Spec1u s1 = makeSpec(one, 8);
  auto* high = reinterpret_cast<const uint8_t*>(~uintptr_t{0} - 4096);
  for (bool dilate : {true, false})
    EXPECT_EQ(run1u(dilate, high, 0x40000000, 0, dst.data(), 1, 0, {8, 0x7FFFFFFF}, 1, 0, s1.get(),
                    s1.buffer.data()),
              StatusSizeTooLarge);
}

// ---- whole calls against the reference ------------------------------------------------
struct RunCase {
  bool dilate;
  int64_t w, h;
  int32_t sbit, dbit;
  int64_t srcExtra, dstExtra;  // step bytes beyond (w + 7) >> 3
  Mask mask;
  uint32_t border;
  uint8_t value;
  double density;
  int32_t specWidth;  // region width given to Init and the size query
};

std::string describe(const RunCase& r) {
  return std::string(r.dilate ? "dilate " : "erode ") + std::to_string(r.w) + "x" +
         std::to_string(r.h) + " bits " + std::to_string(r.sbit) + "/" + std::to_string(r.dbit) +
         " mask " + std::to_string(r.mask.w) + "x" + std::to_string(r.mask.h) + " border 0x" +
         [](uint32_t v) {
           char s[16];
           snprintf(s, sizeof s, "%x", v);
           return std::string(s);
         }(r.border) +
         " value " + std::to_string(r.value) + " spec width " + std::to_string(r.specWidth);
}

void checkRun(const RunCase& r, std::mt19937& rng) {
  const int64_t rowBytes = (r.w + 7) >> 3;
  BitPlane src(sourceGeometry(r.w, r.h, rowBytes + r.srcExtra, r.sbit, r.mask, r.border));
  BitPlane dst(Geometry{r.w, r.h, rowBytes + r.dstExtra, r.dbit, 0, 0, 0, 0});
  src.randomise(rng, r.density);
  dst.randomise(rng, 0.5);
  Spec1u spec = makeSpec(r.mask, r.specWidth);
  ASSERT_EQ(spec.status, StatusNoError) << describe(r);
  const std::vector<uint8_t> want = expectedDestination(src, dst, r.mask, r.border, r.value, r.dilate);
  const std::vector<uint8_t> srcBefore = src.snapshot();
  ASSERT_EQ(run1u(r.dilate, src.origin(), static_cast<int32_t>(src.geometry().step), r.sbit, dst.origin(),
                  static_cast<int32_t>(dst.geometry().step), r.dbit,
                  {static_cast<int32_t>(r.w), static_cast<int32_t>(r.h)}, r.border, r.value, spec.get(),
                  spec.buffer.data()),
            StatusNoError)
      << describe(r);
  const std::vector<uint8_t> got = dst.snapshot();
  if (got != want) {
    for (int64_t y = 0; y < r.h; ++y)
      for (int64_t x = 0; x < r.w; ++x)
        if (dst.get(x, y) != referencePixel(src, r.mask, x, y, r.border, r.value != 0, r.dilate)) {
          ADD_FAILURE() << describe(r) << ": first wrong pixel (" << x << ", " << y << ")";
          return;
        }
    ADD_FAILURE() << describe(r) << ": bits outside the region changed";
  }
  EXPECT_EQ(src.snapshot(), srcBefore) << describe(r);
}

const uint32_t kBorders[] = {BorderReplicate, BorderDefault, BorderConst, BorderInMem,
                             BorderReplicate | BorderInMemLeft, BorderConst | BorderInMemTop,
                             BorderReplicate | BorderInMemRight | BorderInMemBottom,
                             BorderDefault | BorderInMemLeft | BorderInMemRight,
                             BorderConst | BorderInMemTop | BorderInMemBottom, 0x151, 0x11, 0x26};

// The worked cases: each plan, the 1x1 and all-zero masks, even masks.
TEST(OneBitRun, Plans) {
  std::mt19937 rng(19);
  struct Shape {
    int64_t w, h;
    int32_t mw, mh;
  };
  const Shape shapes[] = {
      {16, 5, 1, 1},   // plan A without strips
      {13, 2, 3, 3},   // plan C: one strip of 4 rows
      {3, 10, 5, 5},   // plan B: strips of 5 destination rows
      {20, 9, 4, 4},   // plan A, top strip for 1 row, bottom for 2
      {9, 9, 9, 9},    // plan A, mask the size of the region
      {8, 7, 9, 3},    // plan B, mask one wider than the region
      {1, 1, 1, 1},    // one pixel
      {1, 1, 3, 3},    // plan C on one pixel
      {70, 3, 2, 6},   // plan C, even mask
      {5, 40, 17, 2},  // plan B, several strips, last one short
      {64, 1, 7, 1},   // one row, mask one row high
      {33, 17, 8, 8},  // even mask, plan A
  };
  for (const Shape& s : shapes)
    for (bool dilate : {true, false})
      for (uint32_t border : kBorders)
        for (int32_t bits : {0, 3, 13}) {
          RunCase r{dilate, s.w, s.h, bits, (bits * 5) % 8, 1, 0,
                randomMask(rng, s.mw, s.mh, 0.7), border, 2, 0.5,
                static_cast<int32_t>(s.w)};
          if (s.mw * s.mh == 1) r.mask.bytes[0] = 1;
          checkRun(r, rng);
          r.mask = fullMask(s.mw, s.mh);
          r.density = dilate ? 0.05 : 0.95;
          r.value = 0;
          checkRun(r, rng);
          r.mask.bytes.assign(r.mask.bytes.size(), 0);  // all zero: the region is copied
          checkRun(r, rng);
        }
}

// Random sweep: widths 1-70, heights 1-12, masks 1x1 to 9x9 (and wider than
// the region), offsets 0-7 and 13 on both sides, every border form, vector and
// plain kernels; bits outside the region unchanged; guard pages after source,
// destination, spec and buffer.
TEST(OneBitRun, Sweep) {
  std::mt19937 rng(1919);
#ifdef OXV_SANITIZE_BUILD
  const int kCases = 600;
#else
  const int kCases = 4000;
#endif
  std::uniform_int_distribution<int> width(1, 70), height(1, 12), mw(1, 9), mh(1, 9), bit(0, 8),
      extra(0, 3), borderIndex(0, int(std::size(kBorders)) - 1), value(0, 3);
  const double densities[] = {0.5, 0.1, 0.9, 0.0, 1.0};
  for (int i = 0; i < kCases; ++i) {
    oxv::simd::ScopedKernelChoice choice(i % 3 != 0);
    RunCase r;
    r.dilate = i % 2 == 0;
    r.w = width(rng);
    r.h = height(rng);
    const int b1 = bit(rng), b2 = bit(rng);
    r.sbit = b1 == 8 ? 13 : b1;
    r.dbit = b2 == 8 ? 13 : b2;
    r.srcExtra = extra(rng);
    r.dstExtra = extra(rng) == 3 ? 0 : extra(rng);
    int32_t w = mw(rng), h = mh(rng);
    if (i % 11 == 0) w = static_cast<int32_t>(r.w) + 1 + i % 5;  // wider than the region
    r.mask = randomMask(rng, w, h, i % 7 == 0 ? 1.0 : 0.6);
    if (i % 37 == 0) r.mask.bytes.assign(r.mask.bytes.size(), 0);
    r.border = kBorders[borderIndex(rng)];
    r.value = static_cast<uint8_t>(value(rng) == 0 ? 0 : value(rng) * 100);
    r.density = densities[i % 5];
    // Narrow calls on a spec and buffer made for a wider region.
    r.specWidth = static_cast<int32_t>(i % 4 == 0 ? r.w + 100 : r.w);
    checkRun(r, rng);
    if (HasFailure()) return;
  }
}

// Wide rows: the vector body, its blocks and its last vector, at offsets.
TEST(OneBitRun, WideRows) {
  std::mt19937 rng(7);
  const int64_t widths[] = {255, 256, 257, 263, 1024 + 17, 2048 + 64 + 5};
  const int32_t masks[][2] = {{3, 3}, {7, 7}, {1, 9}, {9, 1}, {17, 2}, {16, 3}, {31, 1}};
  for (int64_t w : widths)
    for (const auto& mk : masks)
      for (bool vector : {true, false}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        RunCase r{w % 2 == 0, w, 6, static_cast<int32_t>(w % 8), static_cast<int32_t>((w * 3) % 8),
              static_cast<int64_t>(w % 3), 2, randomMask(rng, mk[0], mk[1], 0.8),
              kBorders[w % std::size(kBorders)], 1, w % 2 == 0 ? 0.02 : 0.98,
              static_cast<int32_t>(w)};
        checkRun(r, rng);
        r.dilate = !r.dilate;
        r.density = 1.0 - r.density;
        checkRun(r, rng);
      }
}

// Masks whose edge pixels do not fit the edge columns' tile (more than 2048
// pixels beside the anchor) take the pixel-by-pixel path.
TEST(OneBitRun, WideMaskEdges) {
  std::mt19937 rng(8);
  for (bool dilate : {true, false})
    for (int32_t mh : {1, 2})
      for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderConst}, uint32_t{BorderInMem}}) {
        RunCase r{dilate, 4120, 3, 5, 2, 1, 0, randomMask(rng, 4115, mh, 0.3), border, 1,
                  dilate ? 0.01 : 0.99, 4120};
        checkRun(r, rng);
      }
}

// Tall masks, masks of many row patterns and wide rows: rings of up to 64
// rows, column passes over rows and over blocks of rows, column strips, runs of
// every length from 1 to 64, masks whose rows do not fit the passes' tile; both
// vector widths where the processor has them.
TEST(OneBitRun, RowAndColumnPasses) {
  std::mt19937 rng(31);
  struct Shape {
    int64_t w, h;
    int32_t mw, mh;
    double maskDensity;
  };
  const Shape shapes[] = {
      {2001, 34, 31, 31, 1.0},  // full 31x31
      {6001, 10, 21, 21, 1.0},  // full 21x21 over several strips
      {3001, 24, 15, 15, 0.6},  // up to 15 patterns: several strips
      {1500, 12, 33, 9, 0.5},   // runs of many lengths
      {700, 70, 1, 64, 1.0},    // one column, ring of 64 rows
      {700, 8, 64, 1, 1.0},     // one run of 64
      {300, 9, 40, 40, 0.5},    // 40 patterns of 40 rows: more than the tile holds
      {20, 45, 40, 40, 1.0},    // mask wider and taller than the region
  };
  const int64_t targets[] = {0, HWY_AVX2};
  for (const int64_t target : targets) {
    if (target != 0 && (hwy::SupportedTargets() & target) == 0) continue;
    hwy::SetSupportedTargetsForTest(target);
    oxv::simd::ScopedKernelChoice choice(true);
    for (const Shape& s : shapes)
      for (bool dilate : {true, false})
        for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderConst},
                                uint32_t{BorderReplicate | BorderInMemLeft | BorderInMemTop},
                                uint32_t{BorderInMem}}) {
          const int32_t bits = static_cast<int32_t>((s.w + border) % 8);
          RunCase r{dilate, s.w, s.h, bits, (bits * 3 + 1) % 8, 1, 0,
                    randomMask(rng, s.mw, s.mh, s.maskDensity), border, 1,
                    dilate ? 0.002 : 0.998, static_cast<int32_t>(s.w)};
          checkRun(r, rng);
          if (HasFailure()) break;
        }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Border rules spelled out: erosion of an all-ones image keeps it under
// BorderDefault and BorderReplicate; BorderConst 0 clears the frame.
TEST(OneBitRun, BorderRules) {
  const Mask m = fullMask(3, 3);
  Spec1u spec = makeSpec(m, 12);
  struct Case {
    bool dilate;
    uint32_t border;
    uint8_t value, fill;
    bool frame, inside;
  };
  const Case cases[] = {
      {false, BorderDefault, 0, 0xFF, true, true},   {false, BorderReplicate, 0, 0xFF, true, true},
      {false, BorderConst, 0, 0xFF, false, true},    {false, BorderConst, 128, 0xFF, true, true},
      {true, BorderDefault, 1, 0xFF, true, true},    {true, BorderDefault, 1, 0x00, false, false},
      {true, BorderConst, 255, 0x00, true, false},   {true, BorderConst, 2, 0x00, true, false},
      {true, BorderReplicate, 1, 0x00, false, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src(2 * 10, c.fill), dst(2 * 10, 0x5A);
    ASSERT_EQ(run1u(c.dilate, src.data(), 2, 0, dst.data(), 2, 0, {12, 10}, c.border, c.value,
                    spec.get(), spec.buffer.data()),
              StatusNoError);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool edge = x == 0 || y == 0 || x == 11 || y == 9;
        EXPECT_EQ((dst[y * 2 + (x >> 3)] >> (x & 7)) & 1, (edge ? c.frame : c.inside) ? 1 : 0)
            << c.dilate << " " << c.border << " " << x << "," << y;
      }
    for (int y = 0; y < 10; ++y) EXPECT_EQ(dst[y * 2 + 1] >> 4, 0x5 ) << y;  // bits 12-15 kept
  }
}

// ---- in place -------------------------------------------------------------------
TEST(OneBitRun, InPlace) {
  std::mt19937 rng(5);
  const Mask m = randomMask(rng, 3, 3, 1.0);
  Spec1u spec = makeSpec(m, 64);
  struct Case {
    const char* what;
    int64_t srcByte, dstByte;  // offsets into one buffer
    int32_t step, sbit, dbit, w, h;
    uint32_t border;
    bool refused;
  };
  const Case cases[] = {
      {"same rows", 64, 64, 8, 0, 0, 16, 4, 1, true},
      {"same pointer, apart bits", 64, 64, 8, 0, 40, 8, 4, 1, true},
      {"destination a row lower", 64, 72, 8, 0, 0, 16, 4, 1, true},
      {"destination a row higher", 72, 64, 8, 0, 0, 16, 4, 1, true},
      {"side by side in the rows", 64, 68, 8, 0, 0, 16, 4, 1, false},
      {"side by side, left side read", 68, 64, 8, 0, 0, 16, 4, 1 | BorderInMemLeft, false},
      {"left side reaches the destination", 68, 64, 8, 0, 16, 16, 4, 1 | BorderInMemLeft, true},
      {"left of the source, side not read", 68, 64, 8, 0, 16, 16, 4, 1, false},
      {"interleaved rows", 64, 72, 16, 0, 0, 16, 4, 1, false},
      {"interleaved, sides read", 64, 72, 16, 0, 0, 16, 4, BorderInMem, false},
      {"below the source", 64, 96, 8, 0, 0, 16, 4, 1, false},
      {"below, bottom side read", 64, 96, 8, 0, 0, 16, 4, 1 | BorderInMemBottom, true},
      {"all-zero mask below", 64, 96, 8, 0, 0, 16, 4, 1 | BorderInMemBottom, false},
  };
  const Mask zero{3, 3, std::vector<uint8_t>(9, 0)};
  Spec1u zeroSpec = makeSpec(zero, 64);
  for (const Case& c : cases)
    for (bool dilate : {true, false}) {
      const bool copy = std::string(c.what).find("all-zero") != std::string::npos;
      std::vector<uint8_t> mem(256), sep(256);
      for (auto& b : mem) b = static_cast<uint8_t>(rng());
      sep = mem;
      const auto* sp = copy ? zeroSpec.get() : spec.get();
      uint8_t* buffer = copy ? zeroSpec.buffer.data() : spec.buffer.data();
      const std::vector<uint8_t> before = mem;
      const StatusCode st = run1u(dilate, mem.data() + c.srcByte, c.step, c.sbit, mem.data() + c.dstByte,
                                  c.step, c.dbit, {c.w, c.h}, c.border, 0, sp, buffer);
      if (c.refused) {
        EXPECT_EQ(st, StatusInPlaceNotSupported) << c.what;
        EXPECT_EQ(mem, before) << c.what;
        continue;
      }
      ASSERT_EQ(st, StatusNoError) << c.what;
      // The same call reading a separate copy of the memory.
      std::vector<uint8_t> copyOfSource = before;
      ASSERT_EQ(run1u(dilate, copyOfSource.data() + c.srcByte, c.step, c.sbit, sep.data() + c.dstByte,
                      c.step, c.dbit, {c.w, c.h}, c.border, 0, sp, buffer),
                StatusNoError);
      EXPECT_EQ(mem, sep) << c.what;
    }
}

}  // namespace
