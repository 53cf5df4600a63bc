// The reduced-precision pipeline: the scale, the saturating 16-bit-sum rule
// at every position, the column kernels chosen by symmetry, alignment and
// size giving one result, and the row-border pass against an integer model
// over widths, lengths, anchors and border types.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "columns_reference.h"
#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"
#include "pipeline_reference.h"

namespace {

// Each call advances the caller's state modulo 2^32 and returns its upper 24 bits, leaving out the
// low bits, which have short periods in this kind of generator. A fixed seed therefore replays the
// same data on every run.
uint32_t lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// ---- column -----------------------------------------------------------------

// A Low column call on rows laid in one buffer at a chosen alignment, into
// a destination at a chosen alignment and step; compared with the model.
struct LowColumnCase {
  // The tests fill this struct by position, as in {kernel, divisor, width, height, rowShift,
  // dstShift, dstGap, fill, random}, so reordering or inserting a field silently changes what
  // their numbers mean.
  std::vector<int16_t> kernel;
  int32_t divisor;
  int64_t width, height;      // elements, rows
  int64_t rowShift = 0;       // elements added to every odd row's start
  // A shift of 8 elements is 16 bytes, which leaves the destination 16-byte aligned but not
  // 32-byte aligned; 1 or 3 breaks both.
  int64_t dstShift = 0;       // elements the destination starts past a 32-byte boundary
  int64_t dstGap = 0;         // elements between destination rows
  int16_t fill = 0;           // every value (when `random` is false)
  bool random = false;
};

// Runs one call, checks each output against coltest::lowRef, and returns the outputs row by row
// with the gaps removed. The first failure is left in *ok for the caller to assert, because
// gtest's ASSERT macros need a function returning void.
std::vector<int16_t> runLowColumn(const LowColumnCase& c, ::testing::AssertionResult* ok) {
  // Output row y reads row pointers y to y + K - 1, so 5 output rows with 5 taps need 9 entries.
  const int64_t K = static_cast<int64_t>(c.kernel.size()), entries = c.height + K - 1;
  // Rounds to a multiple of 8 elements, so unshifted rows all keep 16-byte alignment, and leaves
  // at least 17 elements beyond the width for rowShift. Width 7 gives 23 / 8 * 8 + 8 = 24.
  const int64_t pitch = (c.width + 16) / 8 * 8 + 8;
  std::vector<int16_t> mem(static_cast<size_t>(entries * pitch + 32));
  // Skips to the next 32-byte boundary, counted in elements. An address 16 bytes past a boundary
  // is 8 elements in, so 8 are skipped; the outer % 16 turns a skip of 16 into 0 when the storage
  // is already aligned. The 32 spare elements in the allocation pay for this.
  int16_t* base = mem.data() + (16 - (reinterpret_cast<uintptr_t>(mem.data()) / 2) % 16) % 16;
  std::vector<const int16_t*> ptrs;
  // The seed depends on the size alone, so the plain and vector passes of one case see identical
  // random rows.
  uint32_t seed = static_cast<uint32_t>(c.width * 7 + c.height);
  for (int64_t i = 0; i < entries; ++i) {
    int16_t* p = base + i * pitch + (i % 2) * c.rowShift;
    for (int64_t x = 0; x < c.width; ++x) p[x] = c.random ? static_cast<int16_t>(lcg(seed)) : c.fill;
    ptrs.push_back(p);
  }
  const int64_t step = c.width + c.dstGap;
  // The 0x5A5A pattern marks elements the call has not written, which the gap check below relies
  // on. The 32 spare elements cover up to 15 of alignment skip plus the largest dstShift in use,
  // 8.
  std::vector<int16_t> out(static_cast<size_t>(c.height * step + 32), 0x5A5A);
  int16_t* dst = out.data() + (16 - (reinterpret_cast<uintptr_t>(out.data()) / 2) % 16) % 16 + c.dstShift;
  int32_t bytes = 0;
  // The size is asked for a single row, while the call below produces c.height rows with that same
  // buffer, so this also holds the query to an answer that does not depend on the height.
  EXPECT_EQ(oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R({static_cast<int32_t>(c.width), 1},
                                                             static_cast<int32_t>(K), &bytes), 0);
  oxvtest::GuardedBuffer buffer(static_cast<size_t>(bytes));
  const StatusCode st = oxviFilterColumnPipeline_Low_16s_C1R(
      ptrs.data(), dst, static_cast<int32_t>(2 * step),
      {static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)}, c.kernel.data(),
      static_cast<int32_t>(K), c.divisor, buffer.data());
  *ok = ::testing::AssertionSuccess();
  // A bad status does not end the function. The later checks write to *ok only while it still
  // holds success, so this message is kept, not replaced by the mismatches that follow from it.
  if (st != StatusNoError) *ok = ::testing::AssertionFailure() << "status " << st;
  std::vector<int16_t> result;
  std::vector<int64_t> v(static_cast<size_t>(K));
  for (int64_t y = 0; y < c.height; ++y) {
    for (int64_t x = 0; x < c.width; ++x) {
      // Gathers the K values above one output, widened to 64 bits so that the model does its own
      // wrapping and the input to it cannot overflow.
      for (int64_t t = 0; t < K; ++t) v[t] = ptrs[y + t][x];
      const int16_t want = coltest::lowRef(c.kernel.data(), v.data(), K, c.divisor);
      const int16_t got = dst[y * step + x];
      if (got != want && *ok)
        *ok = ::testing::AssertionFailure() << "at (" << x << ", " << y << ") got " << got << " want " << want;
      result.push_back(got);
    }
    // Looks at the elements between one destination row and the next; the last row has no
    // following row and is left out.
    for (int64_t x = c.width; x < step && y + 1 < c.height; ++x)
      if (dst[y * step + x] != 0x5A5A && *ok) *ok = ::testing::AssertionFailure() << "gap written";
  }
  return result;
}

// The scale 16384 / d truncated toward zero, seen through K = 1 on 16384.
TEST(LowPipeline, Scale) {
  // With one tap of 1 on 16384 the result is (16384 * scale) >> 14, which is the scale itself.
  // Divisor 3 gives 5461.33, cut to 5461, and -3 gives -5461 where flooring would give -5462. Any
  // divisor beyond 16384 in magnitude gives 0.
  const struct {
    int32_t divisor;
    int16_t scale;
  } kCases[] = {{1, 16384}, {2, 8192}, {3, 5461}, {16, 1024}, {-1, -16384}, {16384, 1},
                {16385, 0}, {-16385, 0}, {-3, -5461}, {7, 2340}, {INT32_MIN, 0}};
  for (bool vector : {false, true}) {
    // The object lives for one pass of the loop body, so the whole table runs under one kernel
    // choice before the other is tried.
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const auto& c : kCases) {
      ::testing::AssertionResult ok = ::testing::AssertionSuccess();
      const auto out = runLowColumn({{1}, c.divisor, 21, 1, 0, 0, 0, 16384}, &ok);
      ASSERT_TRUE(ok) << c.divisor;
      // runLowColumn has already compared the output with the model; comparing it with the table
      // as well catches an error that the model and the library share.
      for (int16_t v : out) ASSERT_EQ(v, c.scale) << c.divisor;
    }
  }
}

// Worked values: every element of every row, at widths and alignments
// where other rules would cut the row into blocks and tails.
TEST(LowPipeline, SaturatingRuleEverywhere) {
  struct Case {
    const char* name;
    std::vector<int16_t> kernel;
    int32_t divisor;
    int16_t fill;
    int16_t want;
  };
  // The sum wraps to 16 bits, is multiplied by the scale, shifted right by 14 with flooring, then
  // saturated. For 3 / 3, 3 * 5461 = 16383 shifts to 0, while -16383 shifts to -1. For (1, 2, 1) /
  // 4, the sum 131068 wraps to -4, and -4 * 4096 >> 14 is -1. For -32768 / -1 the result 32768
  // saturates to 32767.
  const Case kCases[] = {
      {"3 / 3", {1}, 3, 3, 0},
      {"-3 / 3", {1}, 3, -3, -1},
      {"6 / 3", {2}, 3, 3, 1},
      {"-17 / 16", {1}, 16, -17, -2},
      {"15 / 16", {1, 0, 0}, 16, 15, 0},
      {"70000 / 1", {7, 0}, 1, 10000, 4464},
      {"(1, 2, 1) / 4 on 32767", {1, 2, 1}, 4, 32767, -1},
      {"(1, 2, 2, 2, 1) / 16 on 32767", {1, 2, 2, 2, 1}, 16, 32767, -1},
      {"(1, 4, 6, 4, 1) / 16 on 32767", {1, 4, 6, 4, 1}, 16, 32767, -1},
      {"-32768 / -1", {1}, -1, -32768, 32767},
      {"-32768 / -1, three taps", {1, 0, 0}, -1, -32768, 32767},
      {"-32768 / -1, five taps", {1, 0, 0, 0, 0}, -1, -32768, 32767},
      {"|d| > 16384", {5, 5, 5}, 20000, 300, 0},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : kCases)
      for (int64_t width : {1, 7, 8, 12, 15, 16, 20, 33})
        for (int64_t height : {1, 2, 3, 4})
          for (int64_t rowShift : {0, 1})
            for (int64_t dstShift : {0, 3}) {
              ::testing::AssertionResult ok = ::testing::AssertionSuccess();
              // The gap of 5 makes the destination step differ from the row width, so a call that
              // ignored the step would fail.
              const auto out = runLowColumn({c.kernel, c.divisor, width, height, rowShift, dstShift, 5, c.fill}, &ok);
              ASSERT_TRUE(ok) << c.name << " w=" << width << " h=" << height;
              for (int16_t v : out) ASSERT_EQ(v, c.want) << c.name << " w=" << width << " h=" << height;
            }
  }
}

// The symmetric divisor-16 five-tap calls take kernels chosen by the rows'
// and the destination's alignment and by w x h; each gives the model's
// values, as do the general kernels beside them (one condition off at a time).
TEST(LowPipeline, FiveTapPathsAgree) {
  struct Case {
    const char* name;
    std::vector<int16_t> kernel;
    int32_t divisor;
    int64_t width, height, rowShift, dstShift, dstGap;
  };
  // The unaligned entries move one thing each: rowShift 1 offsets odd source rows by 2 bytes,
  // dstShift 1 offsets the whole destination, and dstGap 1 on width 24 makes the step 50 bytes, so
  // only later rows lose alignment. The large cases hold at least 262144 elements: 512 x 512 is
  // exactly that, and 1025 x 256 is 262400.
  const Case kCases[] = {
      {"aligned", {1, 4, 6, 4, 1}, 16, 64, 5, 0, 0, 0},
      {"aligned, odd width", {1, 4, 6, 4, 1}, 16, 13, 4, 0, 0, 3},
      {"rows unaligned", {1, 4, 6, 4, 1}, 16, 29, 3, 1, 0, 0},
      {"destination unaligned", {3, -4, 9, -4, 3}, 16, 29, 6, 0, 1, 0},
      {"destination step unaligned", {3, -4, 9, -4, 3}, 16, 24, 3, 0, 0, 1},
      {"neither aligned", {1, 4, 6, 4, 1}, 16, 5, 7, 1, 1, 2},
      {"widths 1 to 7", {2, 7, -9, 7, 2}, 16, 1, 3, 1, 1, 0},
      {"width 7", {2, 7, -9, 7, 2}, 16, 7, 4, 0, 1, 0},
      {"height 2 (general)", {1, 4, 6, 4, 1}, 16, 40, 2, 0, 0, 0},
      {"not symmetric", {1, 4, 6, 4, 2}, 16, 40, 5, 0, 0, 0},
      {"divisor 17", {1, 4, 6, 4, 1}, 17, 40, 5, 0, 0, 0},
      {"large aligned: 512 x 512", {1, 4, 6, 4, 1}, 16, 512, 512, 0, 0, 0},
      {"large aligned: 262145", {1, 4, 6, 4, 1}, 16, 262145, 1 + 2, 0, 0, 0},
      {"large rows unaligned", {1, 4, 6, 4, 1}, 16, 1031, 255, 1, 0, 1},
      {"large three taps", {5, -3, 5}, 7, 1025, 256, 0, 0, 7},
      {"large any length", {5, -3, 5, 2}, 7, 1025, 256, 0, 0, 7},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : kCases) {
#ifdef OXV_SANITIZE_BUILD
      // Drops the cases named large from sanitizer builds; the biggest one kept is 64 x 5.
      if (c.width * c.height > 100000) continue;
#endif
      ::testing::AssertionResult ok = ::testing::AssertionSuccess();
      // The returned values are not needed, since the comparison with the model is in ok. Paths
      // agree with one another because each must equal the same model on the same seeded data.
      runLowColumn({c.kernel, c.divisor, c.width, c.height, c.rowShift, c.dstShift, c.dstGap, 0, true}, &ok);
      ASSERT_TRUE(ok) << c.name;
    }
  }
}

// The symmetric divisor-16 five-tap columns at widths 1 to 17, odd and even
// heights, rows and destination at every alignment pairing.
TEST(LowPipeline, FiveTapSymmetricSweep) {
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int64_t width = 1; width <= 17; ++width)
      for (int64_t height = 3; height <= 6; ++height)
        for (int64_t rowShift : {0, 3})
          for (int64_t dstShift : {0, 1, 8})
            for (int64_t dstGap : {0, 5}) {
              ::testing::AssertionResult ok = ::testing::AssertionSuccess();
              // The taps add up to 38, so full-range random values often push the sum past 16
              // bits, and a path that summed in 32 bits would differ from the model.
              runLowColumn({{7, -3, 30, -3, 7}, 16, width, height, rowShift, dstShift, dstGap, 0, true}, &ok);
              ASSERT_TRUE(ok) << "w=" << width << " h=" << height << " rows+" << rowShift << " dst+" << dstShift
                              << " gap " << dstGap;
            }
  }
}

// ---- row-border pass ------------------------------------------------------------

// The model: the extended row by the test's own border rule, then the Low
// formula of each window.
::testing::AssertionResult checkLowRows(int channels, int64_t w, int64_t h, const std::vector<int16_t>& k,
                                        int64_t a, int32_t border, int32_t d, uint32_t seed, bool full) {
  const int64_t K = static_cast<int64_t>(k.size());
  // A window reaches at most K - 1 pixels past either end of the row, so this padding keeps a
  // border type that takes its pixels from memory beside the row inside the plane.
  const int64_t pad = K + w + 2;  // readable pixels on each side of a row
  const int64_t pitch = (w + 2 * pad) * channels;
  std::vector<int16_t> plane(static_cast<size_t>(h * pitch));
  // The subtraction is unsigned and relies on the cast to bring back the sign: a remainder of 0
  // gives 4294967096, which becomes -200. The narrow range is thus -200 to 200.
  for (auto& v : plane) v = static_cast<int16_t>(full ? lcg(seed) : lcg(seed) % 401 - 200);
  const int16_t* src = plane.data() + pad * channels;
  // The three values differ so that swapped channels show up under a constant border. The
  // one-channel call takes just the first.
  const int16_t borderValue[3] = {static_cast<int16_t>(lcg(seed)), -7, 300};
  // ppDst keeps addresses into these buffers while the vector grows, so a GuardedBuffer must keep
  // its data address when the vector relocates it.
  std::vector<oxvtest::GuardedBuffer> out;
  std::vector<int16_t*> ppDst;
  for (int64_t y = 0; y < h; ++y) {
    // Each output row has its own allocation of exactly w pixels, so the call cannot assume that
    // destination rows are adjacent or evenly spaced.
    out.emplace_back(static_cast<size_t>(w * channels * 2));
    ppDst.push_back(reinterpret_cast<int16_t*>(out.back().data()));
  }
  int32_t bytes = 0;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  auto query = channels == 1 ? oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R
                             : oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R;
  if (query(roi, static_cast<int32_t>(K), &bytes) != 0) return ::testing::AssertionFailure() << "query";
  oxvtest::GuardedBuffer buffer(static_cast<size_t>(bytes));
  const int32_t step = static_cast<int32_t>(pitch * 2);
  const StatusCode st =
      channels == 1
          ? oxviFilterRowBorderPipeline_Low_16s_C1R(src, step, ppDst.data(), roi, k.data(), static_cast<int32_t>(K),
                                                    static_cast<int32_t>(a), static_cast<BorderType>(border),
                                                    borderValue[0], d, buffer.data())
          : oxviFilterRowBorderPipeline_Low_16s_C3R(src, step, ppDst.data(), roi, k.data(), static_cast<int32_t>(K),
                                                    static_cast<int32_t>(a), static_cast<BorderType>(border),
                                                    borderValue, d, buffer.data());
  if (st != StatusNoError) return ::testing::AssertionFailure() << "status " << st;
  const pipetest::BorderSpec spec{border, w, K, a};
  for (int64_t y = 0; y < h; ++y) {
    pipetest::SourceRow<int16_t> row;
    row.w = w;
    row.before = pad;
    row.after = pad;
    row.channels = channels;
    const int16_t* r = plane.data() + y * pitch;
    // The model gets the row with its padding, so it can take pixels from beside the row where the
    // border type asks for them.
    row.mem.assign(r, r + pitch);
    for (int c = 0; c < channels; ++c) {
      const std::vector<int64_t> e = pipetest::extendedRow(row, spec, c, borderValue);
      for (int64_t x = 0; x < w; ++x) {
        // The anchor is already accounted for when the extended row is built, so the window of
        // output x is simply e[x] to e[x + K - 1], and e must hold at least w + K - 1 values.
        const int16_t want = coltest::lowRef(k.data(), e.data() + x, K, d);
        const int16_t got = ppDst[y][x * channels + c];
        if (got != want)
          return ::testing::AssertionFailure() << "C" << channels << " w=" << w << " K=" << K << " a=" << a
                                               << " border 0x" << std::hex << border << std::dec << " d=" << d
                                               << " at (" << x << ", " << y << ", " << c << "): got " << got
                                               << " want " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(LowPipeline, RowBorderMatchesModel) {
  const int32_t kBorders[] = {BorderReplicate, BorderMirror, BorderConst, 0x41, 0x83, 0xC6, 0xF0, 0x13, 0x23, 0x81};
  const int32_t kDivisors[] = {1, -1, 2, 3, 16, 100, 20000};
  const int64_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 40};
  // The state runs on across both kernel choices, so the plain and vector passes draw different
  // kernels, borders and divisors. Each is held to the model, not to the other.
  uint32_t seed = 7;
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int channels : {1, 3})
      for (int64_t w : kWidths)
        for (int64_t K = 1; K <= 7; ++K)
          for (int64_t a = 0; a < K; ++a) {
            std::vector<int16_t> k;
            const bool full = lcg(seed) % 2 == 0;
            // Small taps stay within -15 to 15 and go with source values within -200 to 200, so
            // seven taps on source pixels reach at most 7 * 15 * 200 = 21000 and do not wrap. The
            // full range covers the wrapping sums.
            for (int64_t t = 0; t < K; ++t) k.push_back(static_cast<int16_t>(full ? lcg(seed) : lcg(seed) % 31 - 15));
            // The moduli 10 here and 7 on the next line are the lengths of kBorders and kDivisors,
            // so a value added to either array is drawn only if its modulus grows too.
            const int32_t border = kBorders[lcg(seed) % 10];
            const int32_t d = kDivisors[lcg(seed) % 7];
            ASSERT_TRUE(checkLowRows(channels, w, 2, k, a, border, d, lcg(seed), full)) << (vector ? "vector" : "plain");
          }
  }
}

// The symmetric five-tap replicated rows with divisor 16 and their
// neighbours, one condition off at a time, on full-range values where the
// wrapped and the 32-bit sums part: every output follows the model.
TEST(LowPipeline, RowBorderFiveTapConditions) {
  struct Case {
    const char* name;
    std::vector<int16_t> kernel;
    int64_t anchor;
    int32_t border, divisor;
    int64_t width, height;
  };
  // The entries up to border 0x41 change one field of the first. The last one has 174763 * 3 =
  // 524289 elements.
  const Case kCases[] = {
      {"all hold", {3, -9, 20, -9, 3}, 2, BorderReplicate, 16, 11, 3},
      {"width 10", {3, -9, 20, -9, 3}, 2, BorderReplicate, 16, 10, 3},
      {"divisor 15", {3, -9, 20, -9, 3}, 2, BorderReplicate, 15, 11, 3},
      {"anchor 1", {3, -9, 20, -9, 3}, 1, BorderReplicate, 16, 11, 3},
      {"not symmetric", {3, -9, 20, -9, 4}, 2, BorderReplicate, 16, 11, 3},
      {"border 0x11", {3, -9, 20, -9, 3}, 2, 0x11, 16, 11, 3},
      {"border 0x41", {3, -9, 20, -9, 3}, 2, 0x41, 16, 11, 3},
      {"wide row", {1, 4, 6, 4, 1}, 2, BorderReplicate, 16, 1000, 2},
      {"w x h = 524289", {1, 4, 6, 4, 1}, 2, BorderReplicate, 16, 174763, 3},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : kCases) {
#ifdef OXV_SANITIZE_BUILD
      if (c.width * c.height > 100000) continue;
#endif
      // With a constant seed and five taps throughout, all the 11 x 3 cases filter the same
      // pixels, so their results differ only through the condition that was changed.
      ASSERT_TRUE(checkLowRows(1, c.width, c.height, c.kernel, c.anchor, c.border, c.divisor, 17, true)) << c.name;
    }
  }
}

// Worked rows: the same value at border and interior outputs alike.
TEST(LowPipeline, RowBorderWorkedValues) {
  struct Case {
    const char* name;
    std::vector<int16_t> kernel;
    int32_t anchor, border, divisor;
    int16_t fill, want;
  };
  // Three taps of 128 on 128 sum to 49152, which wraps to -16384; times the scale 128 and shifted
  // by 14 this is -128. Five ones on 10000 sum to 50000, which wraps to -15536, and divided by 16
  // gives -971. A 32-bit sum would give 384 and 3125.
  const Case kCases[] = {
      {"(128, 128, 128) / 128 on 128", {128, 128, 128}, 1, BorderReplicate, 128, 128, -128},
      {"(1, 1, 1) / 1 on 20000", {1, 1, 1}, 1, BorderReplicate, 1, 20000, -5536},
      {"(1, 1, 1) / 2 on 20000", {1, 1, 1}, 1, BorderReplicate, 2, 20000, -2768},
      {"symmetric five taps, replicate", {1, 1, 1, 1, 1}, 2, BorderReplicate, 16, 10000, -971},
      {"symmetric five taps, 0x11", {1, 1, 1, 1, 1}, 2, 0x11, 16, 10000, -971},
      {"symmetric five taps, anchor 1", {1, 1, 1, 1, 1}, 1, BorderReplicate, 16, 10000, -971},
      {"-32768 / -1", {1, 0, 0}, 1, BorderReplicate, -1, -32768, 32767},
      {"-32768 / -1, any length", {1, 0, 0, 0}, 0, BorderReplicate, -1, -32768, 32767},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : kCases)
      for (int channels : {1, 3})
        for (int64_t w : {1, 2, 3, 7, 10, 11, 12, 20, 37}) {
          const int64_t n = w * channels;
          std::vector<int16_t> src(static_cast<size_t>(2 * n), c.fill);
          // The outputs start at zero and no expected value is zero, so an element the call skips
          // fails the comparison.
          std::vector<int16_t> r0(static_cast<size_t>(n)), r1(static_cast<size_t>(n));
          int16_t* ppDst[2] = {r0.data(), r1.data()};
          // A fixed size is used in place of the query. The widest row here is 37 * 3 = 111
          // elements, so check the query before adding much wider ones.
          std::vector<uint8_t> buffer(4096);
          // The border value equals the fill, so every window holds one value whichever way the
          // border is formed, and border and interior outputs must match.
          const int16_t bv[3] = {c.fill, c.fill, c.fill};
          const ImageSize roi{static_cast<int32_t>(w), 2};
          const int32_t K = static_cast<int32_t>(c.kernel.size());
          const StatusCode st =
              channels == 1 ? oxviFilterRowBorderPipeline_Low_16s_C1R(src.data(), static_cast<int32_t>(2 * n), ppDst, roi,
                                                                      c.kernel.data(), K, c.anchor,
                                                                      static_cast<BorderType>(c.border), c.fill,
                                                                      c.divisor, buffer.data())
                            : oxviFilterRowBorderPipeline_Low_16s_C3R(src.data(), static_cast<int32_t>(2 * n), ppDst, roi,
                                                                      c.kernel.data(), K, c.anchor,
                                                                      static_cast<BorderType>(c.border), bv,
                                                                      c.divisor, buffer.data());
          ASSERT_EQ(st, StatusNoError);
          for (int64_t i = 0; i < n; ++i) {
            ASSERT_EQ(r0[i], c.want) << c.name << " C" << channels << " w=" << w << " at " << i;
            ASSERT_EQ(r1[i], c.want) << c.name << " C" << channels << " w=" << w << " at " << i;
          }
        }
  }
}

// The row-border exports' own checks where they differ from the other
// 16-bit rows (divisor before border), and the in-place rule.
TEST(LowPipeline, RowBorderChecksAndInPlace) {
  const int64_t w = 9;
  std::vector<int16_t> plane(static_cast<size_t>(3 * w));
  // 101 is prime and there are only 27 elements, so all the source values differ and a misplaced
  // or overwritten element is visible.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<int16_t>(i * 37 % 101);
  const int16_t k[3] = {1, 2, 1};
  const int16_t bv[3] = {0, 0, 0};
  std::vector<uint8_t> buffer(4096);
  const int32_t step = static_cast<int32_t>(2 * w);
  std::vector<int16_t> a(w), b(w), c(w);
  int16_t* rows[3] = {a.data(), b.data(), c.data()};
  // Both the divisor 0 and the border 2 are invalid here, so the status shows which check comes
  // first. The later call with divisor 4 and the same border gets StatusBorderError.
  EXPECT_EQ(oxviFilterRowBorderPipeline_Low_16s_C1R(plane.data(), step, rows, {9, 3}, k, 3, 1,
                                                    static_cast<BorderType>(2), 0, 0, buffer.data()),
            StatusBadArgument);
  // The same 27 elements are read as three rows of three 3-channel pixels: 3 * 3 * 2 = 18 bytes
  // per row.
  EXPECT_EQ(oxviFilterRowBorderPipeline_Low_16s_C3R(plane.data(), 6 * 3, rows, {3, 3}, k, 3, 1,
                                                    static_cast<BorderType>(2), bv, 0, buffer.data()),
            StatusBadArgument);
  EXPECT_EQ(oxviFilterRowBorderPipeline_Low_16s_C1R(plane.data(), step, rows, {9, 3}, k, 3, 1,
                                                    static_cast<BorderType>(2), 0, 4, buffer.data()),
            StatusBorderError);
  // The three-channel call wants a border value pointer even for BorderReplicate, which has no use
  // for the value.
  EXPECT_EQ(oxviFilterRowBorderPipeline_Low_16s_C3R(plane.data(), 18, rows, {3, 3}, k, 3, 1, BorderReplicate,
                                                    nullptr, 4, buffer.data()),
            StatusNullPointer);
  // Out of place, then each output row over a source row.
  ASSERT_EQ(oxviFilterRowBorderPipeline_Low_16s_C1R(plane.data(), step, rows, {9, 3}, k, 3, 1, BorderReplicate, 0, 4,
                                                    buffer.data()),
            StatusNoError);
  struct Case {
    int64_t outRow;  // the source row output row 1 lies on
    StatusCode want;
  };
  // Output row 1 may lie on source row 0, which a top-down pass has finished reading, but not on
  // its own source row or on row 2, which is still to be read.
  for (const Case& cs : {Case{0, StatusNoError}, Case{1, StatusInPlaceNotSupported}, Case{2, StatusInPlaceNotSupported}}) {
    std::vector<int16_t> shared = plane;
    // Rows 0 and 2 go to separate storage, so row 1 is the sole overlap under test.
    std::vector<int16_t> o0(w), o2(w);
    int16_t* inPlace[3] = {o0.data(), shared.data() + cs.outRow * w, o2.data()};
    const std::vector<int16_t> before = shared;
    ASSERT_EQ(oxviFilterRowBorderPipeline_Low_16s_C1R(shared.data(), step, inPlace, {9, 3}, k, 3, 1, BorderReplicate,
                                                      0, 4, buffer.data()),
              cs.want);
    if (cs.want == StatusNoError) {
      // An accepted overlap must give the same rows 1 and 2 as the out-of-place call, whose
      // results are in b and c.
      EXPECT_EQ(std::vector<int16_t>(inPlace[1], inPlace[1] + w), b);
      EXPECT_EQ(o2, c);
    } else {
      // A refused call must leave the source as it was, so the overlap has to be detected before
      // anything is written to it.
      EXPECT_EQ(shared, before);
    }
  }
}

}  // namespace
