// Argument checks of the 32f low-pass and Sobel cross filters and their
// size queries: each code, the order between pairs of bad arguments, the
// border types accepted, the reported sizes, 64-bit sizes above 2^31-1,
// and overlap of source and destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixed_check_calls.h"
#include "fixed_test_support.h"

namespace {

using fxtest::Filter;

// ---- size queries -----------------------------------------------------------------------
TEST(FixedChecks, BufferSizes) {
  struct Row {
    Filter f;
    int32_t w, h, mask, want;
  };
  // Each expected size is 21 (3x3) or 25 (5x5) times the row's bytes rounded up to a multiple of
  // 64, plus a constant: 888 or 1192 for the low-pass, 952 or 1256 for the Sobel cross. Width 100
  // gives 400 bytes, rounded to 448, and 21 x 448 + 888 = 10296. Height does not enter the sum.
  const Row table[] = {
      {Filter::Lowpass, 1, 1, 33, 2232},      {Filter::Lowpass, 1, 1, 55, 2792},
      {Filter::SobelCross, 1, 1, 33, 2296},   {Filter::SobelCross, 1, 1, 55, 2856},
      {Filter::Lowpass, 100, 50, 33, 10296},  {Filter::Lowpass, 100, 50, 55, 12392},
      {Filter::SobelCross, 100, 50, 33, 10360}, {Filter::SobelCross, 100, 50, 55, 12456},
      // Rows of 16 pixels fill 64 bytes exactly; 17 take 128.
      {Filter::Lowpass, 16, 3, 33, 21 * 64 + 888}, {Filter::Lowpass, 17, 3, 33, 21 * 128 + 888},
      {Filter::SobelCross, 17, 9, 55, 25 * 128 + 1256},
  };
  for (const auto& r : table) {
    // Starts at a value no row expects, so a query that succeeds without writing its result fails
    // the comparison below.
    int32_t size = -1;
    EXPECT_EQ(fxtest::bufferSize(r.f, ImageSize{r.w, r.h}, r.mask, &size), StatusNoError);
    EXPECT_EQ(size, r.want) << fxtest::filterName(r.f) << " " << r.w << "x" << r.h << " mask " << r.mask;
  }
}

TEST(FixedChecks, BufferSizeErrors) {
  // The largest width whose 5x5 low-pass buffer, 25 x align64(4w) + 1192,
  // stays within 2^31-1; one more pixel row of 64 bytes passes it.
  const int32_t wide = int32_t(((INT64_C(0x7FFFFFFF) - 1192) / 25) / 64 * 64 / 4);
  std::vector<fxcalls::SizeCall> table = fxcalls::commonSizeCalls(33);
  // `wide` comes to 21474816: its rows take 85899264 bytes, and 25 x 85899264 + 1192 = 2147482792
  // still fits. Sixteen pixels more add 25 x 64 = 1600 bytes and pass 2147483647.
  table.insert(table.end(), {
      {"mask 0", {10, 10}, 0, false, StatusMaskSizeError},
      {"mask 35", {10, 10}, 35, false, StatusMaskSizeError},
      {"width 2^25", {1 << 25, 1}, 33, false, StatusSizeTooLarge},
      {"width 2^31-1", {0x7FFFFFFF, 1}, 55, false, StatusSizeTooLarge},
      {"widest that fits", {wide, 1}, 55, false, StatusNoError},
      {"one row of 64 bytes more", {wide + 16, 1}, 55, false, StatusSizeTooLarge},
  });
  for (Filter f : {Filter::Lowpass, Filter::SobelCross}) {
    for (const auto& r : table) {
      // `wide` is derived from the low-pass constant 1192, so its two rows run for that filter
      // only.
      if (f == Filter::SobelCross && (r.roi.width == wide || r.roi.width == wide + 16)) continue;
      fxcalls::expectSizeCode(f, r, fxtest::bufferSize, fxtest::filterName);
    }
  }
}

// ---- run functions --------------------------------------------------------------------
using fxcalls::Call;

// Runs one case on fresh planes and returns the code for the caller to compare. A step of 0 in the
// case stands for a tight row of 4 x w bytes, so a case with width 0 that needs a real step must
// give one.
StatusCode runCall(Filter f, const Call& c) {
  const int32_t ss = c.srcStep ? c.srcStep : 4 * c.w;
  const int32_t ds = c.dstStep ? c.dstStep : 4 * c.w;
  const int64_t rows = std::max(c.h, 1) + 6;
  // The inner maxima keep the length positive for zero or negative sizes and steps. For 20x6 with
  // tight rows this is 12 x 80 / 4 + 64 = 304 floats.
  std::vector<float> src(size_t(rows * std::max(ss, 4 * std::max(c.w, 1)) / 4 + 64), 1.0f);
  std::vector<float> dst(src.size(), -1.0f);
  const std::vector<float> before = dst;
  int32_t size = 0;
  // Sized for mask 55, whose buffer is larger than that of mask 33, and with the region clamped to
  // at least 1x1, so the query succeeds even when the case itself has a bad size or mask.
  fxtest::bufferSize(f, ImageSize{std::max(c.w, 1), std::max(c.h, 1)}, 55, &size);
  std::vector<uint8_t> buf(size_t(size) + 64);
  // With the default 80-byte step the region starts at float 62, which leaves readable pixels on
  // each side for the accepted border words that read beyond the region.
  const float* s = c.nullSrc ? nullptr : src.data() + 3 * (ss / 4) + 2;
  float* d = c.nullDst ? nullptr : dst.data() + 2;
  const StatusCode st = fxtest::run(f, s, ss, d, ds, ImageSize{c.w, c.h}, c.mask, c.border, 0.0f,
                                    c.nullBuf ? nullptr : buf.data());
  if (st != StatusNoError) EXPECT_EQ(dst, before) << "written on failure: " << c.what;
  return st;
}

TEST(FixedChecks, RunFunctionCodesAndOrder) {
  std::vector<Call> t;
  // Together with the rows below, the shared cases fix the whole order of checks: null pointers,
  // sizes, short steps, misaligned steps, border, then mask.
  fxcalls::addCommonCalls(t, 33);
  auto add = [&](Call c) { t.push_back(c); };
  // A row of 20 floats takes 80 bytes. A step of 76 is too short, 82 is long enough but no
  // multiple of 4, and 78 is both, which must report the short step.
  add({"src step below the row", -16, 20, 6, 76});
  add({"dst step below the row", -16, 20, 6, 80, 76});
  add({"negative step", -16, 20, 6, -80});
  add({"short step before misaligned", -16, 20, 6, 80, 78});
  add({"src step 4w + 2", -108, 20, 6, 82});
  add({"dst step 4w + 2", -108, 20, 6, 80, 82});
  add({"misaligned before bad border", -108, 20, 6, 82, 80, 33, 0x05});
  for (Filter f : {Filter::Lowpass, Filter::SobelCross})
    for (const auto& c : t)
      EXPECT_EQ(runCall(f, c), c.want)
          << fxtest::filterName(f) << " " << c.what << " border 0x" << std::hex << c.border;
}

// Regions whose work buffer would exceed 2^31-1 bytes: refused before any
// memory is touched (the planes here are never read).
TEST(FixedChecks, HugeRegionsAreRefused) {
  // A width of 2^25 is enough even for the smaller 3x3 buffer: 21 x 2^27 bytes is already
  // 2818572288.
  for (Filter f : {Filter::Lowpass, Filter::SobelCross})
    fxcalls::expectHugeRefused<float>(f, 1 << 25, fxtest::run, fxtest::filterName);
}

// A destination overlapping the source memory the call reads: -9998,
// unless both are the very same plane; planes that interleave without a
// shared byte run.
TEST(FixedChecks, Overlap) {
  const int32_t w = 12, h = 8;
  struct Row {
    const char* what;
    int64_t dstOffsetFloats;  // from the source's first pixel
    int32_t srcStepFloats, dstStepFloats;
    uint32_t border;
    StatusCode want;
  };
  const int32_t s = 32;  // padded step, floats: a gap of 20 after each row
  // Offsets decide each case. At offset w the destination holds floats 12 to 23 of each 32-float
  // step, clear of source floats 0 to 11, until the right flag makes the call read float 12. In
  // "meeting at row 3", source row 3 starts at 3 x 64 = 192, exactly where the destination begins.
  // At (h + 1) * s the destination lies one row past the single extra row that a 3x3 mask reads.
  const Row table[] = {
      {"same plane", 0, s, s, BorderMirror, StatusNoError},
      {"same plane, tight", 0, w, w, BorderInMem, StatusNoError},
      {"same address, other step", 0, s, s + 4, BorderReplicate, StatusInPlaceNotSupported},
      {"one row down", s, s, s, BorderReplicate, StatusInPlaceNotSupported},
      {"one row up", -s, s, s, BorderReplicate, StatusInPlaceNotSupported},
      {"one float right", 1, s, s, BorderReplicate, StatusInPlaceNotSupported},
      {"in the row gaps", w, s, s, BorderReplicate, StatusNoError},
      {"in the row gaps, right side read", w, s, s, BorderReplicate | BorderInMemRight,
       StatusInPlaceNotSupported},
      {"before the gaps, left side read", -w, s, s, BorderReplicate | BorderInMemLeft,
       StatusInPlaceNotSupported},
      {"interleaved rows", s, 2 * s, 2 * s, BorderInMem, StatusNoError},
      {"interleaved rows, other steps", s, 2 * s, 4 * s, BorderReplicate, StatusNoError},
      {"other steps, meeting at row 3", 6 * s, 2 * s, 3 * s, BorderConst,
       StatusInPlaceNotSupported},
      {"right below the region", h * s, s, s, BorderReplicate, StatusNoError},
      {"right below, bottom read", h * s, s, s, BorderReplicate | BorderInMemBottom,
       StatusInPlaceNotSupported},
      {"two rows below, bottom read 3x3", (h + 1) * s, s, s, BorderReplicate | BorderInMemBottom,
       StatusNoError},
      {"right above the region", -h * s, s, s, BorderMirror, StatusNoError},
      {"right above, top read", -h * s, s, s, BorderMirror | BorderInMemTop,
       StatusInPlaceNotSupported},
  };
  for (Filter f : {Filter::Lowpass, Filter::SobelCross})
    for (const auto& r : table) {
      // 4608 floats with the source at the middle, 2304. The table's destinations stay between 256
      // floats before the source and 940 after it, so every row stays inside the allocation.
      const int64_t span = int64_t(h + 8) * 3 * s * 3;
      std::vector<float> mem(size_t(span), 1.0f);
      float* src = mem.data() + span / 2;
      int32_t size = 0;
      fxtest::bufferSize(f, ImageSize{w, h}, 33, &size);
      std::vector<uint8_t> buf(static_cast<size_t>(size));
      // The table counts steps in floats while the call takes bytes, hence the factor 4; the
      // destination offset is pointer arithmetic and stays in floats.
      EXPECT_EQ(fxtest::run(f, src, r.srcStepFloats * 4, src + r.dstOffsetFloats, r.dstStepFloats * 4,
                            ImageSize{w, h}, 33, r.border, 0.0f, buf.data()),
                r.want)
          << fxtest::filterName(f) << " " << r.what;
    }
}

}  // namespace
