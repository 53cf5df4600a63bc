// Run functions: check order, the floating-point environment, rounding modes,
// the vertical border rules (exactly, with selector kernels) and the decided
// edge cases.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "mxcsr.h"
#include "separable_test_util.h"

namespace septest {
namespace {

using oxvtest::ScopedMxcsr;

// ---- check order -------------------------------------------------------------------
struct BadArgs {
  // The defaults describe a call that succeeds. A case changes only what it wants wrong, so the
  // status can be traced to those fields.
  bool nullSrc = false, nullDst = false, nullBuffer = false, nullSpec = false, nullBorder = false;
  // These reach only the call. callWith sizes its memory for 10 x 4 whatever they hold, so a width
  // of 0 or a height of -1 never shapes an allocation.
  int64_t width = 10, height = 4;
  int64_t srcStepDelta = 0, dstStepDelta = 0;  // added to the row bytes
  bool floatSpec = false;
  int32_t border = BorderReplicate;
};

// Sets up a complete 3 x 3 filter call, swaps in the faults that b asks for and returns the
// status. The optional flag tells whether the destination still holds its fill pattern.
template <typename V>
StatusCode callWith(const BadArgs& b, bool longForm, bool* destinationUntouched = nullptr) {
  using Src = typename V::Src;
  using Dst = typename V::Dst;
  constexpr int CH = V::kChannels;
  const int64_t W = 10, H = 4;
  // The delta is in bytes and may push the step below the row length or below zero: one 8-bit
  // channel with delta -20 gives a step of -10.
  const int64_t srcStep = W * CH * int64_t(sizeof(Src)) + b.srcStepDelta;
  const int64_t dstStep = W * CH * int64_t(sizeof(Dst)) + b.dstStepDelta;
  // Two rows and 32 bytes of readable memory around the region (the
  // in-memory flags of a 3 x 3 kernel reach one pixel).
  const int64_t span = std::abs(srcStep) + 64;
  // The absolute step keeps the size positive for negative steps. For a 30-byte step, span is 94:
  // eight spans are allocated and the region starts at byte 220, with room on every side for the
  // one-pixel reach.
  std::vector<uint8_t> srcMemory(static_cast<size_t>((H + 4) * span), 1);
  uint8_t* srcRegion = srcMemory.data() + 2 * span + 32;
  // 0xEE marks bytes that no call has written; the scan below looks for any change, row padding
  // included.
  std::vector<uint8_t> dst(static_cast<size_t>(H * (std::abs(dstStep) + 64)), 0xEE);
  Spec16s spec = makeSpec16s({1, 2, 1}, {1, 2, 1}, 16, CH);
  const float f[3] = {1, 2, 1};
  uint8_t fspec[256];
  // A properly initialised 32f spec for the same kernel size and channel count, so only its data
  // type is wrong for the integer functions. EXPECT is needed because a fatal assertion cannot be
  // used in a function that returns a value.
  EXPECT_EQ(oxviFilterSeparableInit_32f(f, f, ImageSize{3, 3}, DataType32f, CH,
                                        reinterpret_cast<FilterSeparableSpec*>(fspec)),
            StatusNoError);
  GuardedBuffer buffer = makeBuffer(W, 3, 3, CH);
  const Src border[4] = {1, 2, 3, 4};
  // nullSpec wins over floatSpec when both are set.
  const FilterSeparableSpec* pSpec =
      b.nullSpec ? nullptr
                 : (b.floatSpec ? reinterpret_cast<const FilterSeparableSpec*>(fspec) : spec.get());
  const StatusCode st = runVariant<V>(
      longForm, b.nullSrc ? nullptr : reinterpret_cast<const Src*>(srcRegion), srcStep,
      b.nullDst ? nullptr : reinterpret_cast<Dst*>(dst.data()), dstStep, b.width, b.height,
      b.border, b.nullBorder ? nullptr : border, pSpec, b.nullBuffer ? nullptr : buffer.data());
  if (destinationUntouched) {
    *destinationUntouched = true;
    for (uint8_t v : dst)
      if (v != 0xEE) *destinationUntouched = false;
  }
  return st;
}

TEST(SeparableRun, CheckOrderPairs) {
  using V3 = Variant<uint8_t, int16_t, 3>;
  struct Case {
    const char* what;
    BadArgs args;
    StatusCode expect;
  };
  // Applies one change to a fresh set of valid arguments, so no case inherits a fault from
  // another.
  auto with = [](auto f) {
    BadArgs b;
    f(b);
    return b;
  };
  // Rows with two faults fix the order of the checks, since the status names the one found first.
  // Together they give: null source, destination, buffer or spec; size; null border; step length;
  // step alignment; spec type; border kind. For example, a destination step of 59 for a 60-byte
  // row is both short and odd, and must report the length.
  const Case cases[] = {
      {"valid", BadArgs{}, StatusNoError},
      {"null src", with([](BadArgs& b) { b.nullSrc = true; }), StatusNullPointer},
      {"null dst", with([](BadArgs& b) { b.nullDst = true; }), StatusNullPointer},
      {"null buffer", with([](BadArgs& b) { b.nullBuffer = true; }), StatusNullPointer},
      {"null spec", with([](BadArgs& b) { b.nullSpec = true; }), StatusNullPointer},
      {"null src, width 0", with([](BadArgs& b) { b.nullSrc = true; b.width = 0; }),
       StatusNullPointer},
      {"width 0", with([](BadArgs& b) { b.width = 0; }), StatusSizeError},
      {"height -1", with([](BadArgs& b) { b.height = -1; }), StatusSizeError},
      {"width 0, null border", with([](BadArgs& b) { b.width = 0; b.nullBorder = true; }),
       StatusSizeError},
      {"null border, replicate", with([](BadArgs& b) { b.nullBorder = true; }),
       StatusNullPointer},
      {"null border, short step",
       with([](BadArgs& b) { b.nullBorder = true; b.srcStepDelta = -1; }), StatusNullPointer},
      {"short src step", with([](BadArgs& b) { b.srcStepDelta = -1; }), StatusStepError},
      {"short dst step", with([](BadArgs& b) { b.dstStepDelta = -2; }), StatusStepError},
      {"short dst step, odd", with([](BadArgs& b) { b.dstStepDelta = -1; }), StatusStepError},
      {"odd dst step", with([](BadArgs& b) { b.dstStepDelta = 1; }), StatusStepAlignmentError},
      {"odd src step (8-bit source)", with([](BadArgs& b) { b.srcStepDelta = 1; }),
       StatusNoError},
      {"odd dst step, float spec",
       with([](BadArgs& b) { b.dstStepDelta = 1; b.floatSpec = true; }),
       StatusStepAlignmentError},
      {"float spec", with([](BadArgs& b) { b.floatSpec = true; }), StatusNullPointer},
      {"float spec, bad border",
       with([](BadArgs& b) { b.floatSpec = true; b.border = 0x05; }), StatusNullPointer},
      {"short step, bad border",
       with([](BadArgs& b) { b.srcStepDelta = -1; b.border = 0x05; }), StatusStepError},
      {"bad border", with([](BadArgs& b) { b.border = 0x05; }), StatusBorderError},
  };
  for (const Case& c : cases)
    for (bool longForm : {false, true}) {
      bool untouched = false;
      EXPECT_EQ(callWith<V3>(c.args, longForm, &untouched), c.expect)
          << c.what << (longForm ? " (_L)" : "");
      // A refused call must leave every destination byte alone, so all checks have to come before
      // the first write.
      if (c.expect != StatusNoError) EXPECT_TRUE(untouched) << c.what;
    }
}

TEST(SeparableRun, StepRulesByType) {
  // Both deltas count bytes on top of the row length, so zero for both is the tightest step that
  // passes.
  auto step = [](int64_t srcDelta, int64_t dstDelta) {
    BadArgs b;
    b.srcStepDelta = srcDelta;
    b.dstStepDelta = dstDelta;
    return b;
  };
  // 8u16s, width 10: srcStep 10 / dstStep 20 pass; dstStep 21 fails; srcStep 11 passes.
  EXPECT_EQ((callWith<Variant<uint8_t, int16_t, 1>>(step(0, 0), false)), StatusNoError);
  EXPECT_EQ((callWith<Variant<uint8_t, int16_t, 1>>(step(0, 1), false)), StatusStepAlignmentError);
  // A source step of 11 is fine for 8-bit pixels; only steps of 16-bit planes must be even.
  EXPECT_EQ((callWith<Variant<uint8_t, int16_t, 1>>(step(1, 0), false)), StatusNoError);
  // 16s: srcStep 21, dstStep 20 fails.
  EXPECT_EQ((callWith<Variant<int16_t, int16_t, 1>>(step(1, 0), false)), StatusStepAlignmentError);
  // Four 16-bit channels make an 80-byte row. A step of 83 is long enough but odd, so alignment is
  // what fails.
  EXPECT_EQ((callWith<Variant<int16_t, int16_t, 4>>(step(0, 3), true)), StatusStepAlignmentError);
  // 8u: odd steps at least the row bytes pass.
  EXPECT_EQ((callWith<Variant<uint8_t, uint8_t, 1>>(step(1, 3), false)), StatusNoError);
  EXPECT_EQ((callWith<Variant<uint8_t, uint8_t, 3>>(step(5, 7), true)), StatusNoError);
  // A negative step fails the row test.
  EXPECT_EQ((callWith<Variant<uint8_t, uint8_t, 1>>(step(-20, 0), false)), StatusStepError);
}

TEST(SeparableRun, BorderAcceptance) {
  using V = Variant<int16_t, int16_t, 1>;
  // Accepted values have 1, 3 or 6 in the low four bits, with or without flags from 0x10 ... 0x80.
  // The exception is 0xF0, which needs no kind because all four sides are read from memory.
  for (int32_t bt : {0x01, 0x03, 0x06, 0x13, 0xF6, 0xF0, 0xF1, 0x43, 0x86, 0xF3, 0x26}) {
    BadArgs b;
    b.border = bt;
    EXPECT_EQ(callWith<V>(b, false), StatusNoError) << std::hex << bt;
  }
  // Refused are flags without a kind unless all four are set (0x10, 0xE0), low bits that name no
  // kind (0x05, 0x0E), and bits above the low byte even next to a valid kind (0x101).
  for (int32_t bt : {0x10, 0x05, 0x00, 0x02, 0x100, -1, 0x15, 0x07, 0x0B, 0x09, 0xE0, 0x101,
                     0x0E}) {
    BadArgs b;
    b.border = bt;
    EXPECT_EQ(callWith<V>(b, false), StatusBorderError) << std::hex << bt;
  }
}

TEST(SeparableRun, LongFormRefusesNullRoi) {
  uint8_t src[16] = {}, dst[16] = {};
  Spec16s spec = makeSpec16s({1}, {1}, 1);
  GuardedBuffer buffer = makeBuffer(4, 1, 1, 1);
  // The long form takes the image size by pointer, so it has one more null to refuse. Everything
  // else in this call is valid, which leaves that pointer as the only cause.
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(src, 4, dst, 4, nullptr, BorderReplicate, 0, spec.get(),
                                         buffer.data()),
            StatusNullPointer);
  // With everything null or zero the pointer check still answers first, ahead of the zero steps
  // and the border value 0.
  EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr),
            StatusNullPointer);
}

// ---- floating-point environment ------------------------------------------------------------
TEST(SeparableRun, DenormalMaskAndFlags) {
  using V = Variant<uint8_t, uint8_t, 1>;
  const int64_t W = 20, H = 3;
  std::vector<uint8_t> src(W * H, 7), dst(W * H);
  Spec16s spec = makeSpec16s({1, 1, 1}, {1, 1, 1}, 3);  // inexact: raises the precision flag
  GuardedBuffer buffer = makeBuffer(W, 3, 3, 1);
  // One channel needs no border pointer, so null is passed here even on the calls that succeed.
  auto run = [&](int32_t bt) {
    return runVariant<V>(false, src.data(), W, dst.data(), W, W, H, bt, nullptr, spec.get(),
                         buffer.data());
  };
  // Bits of the SSE control and status word: the sticky precision flag and the denormal exception
  // mask. The value 0x1F80 used below is the processor default, with all exceptions masked,
  // rounding to nearest and no flags raised.
  constexpr uint32_t kPrecision = 0x20, kDM = 0x100;
  {
    // The caller's DM is clear: the call sets it and the caller's whole word
    // (flags included) comes back, on success and on failure.
    ScopedMxcsr m(0x1F80 & ~kDM);
    ASSERT_EQ(run(BorderReplicate), StatusNoError);
    // The inexact division by 3 raises the precision flag during the run, yet the word reads
    // 0x1E80 as before, because restoring the caller's word drops flags as well.
    EXPECT_EQ(oxvtest::currentMxcsr(), 0x1F80u & ~kDM);
    ASSERT_EQ(run(0x05), StatusBorderError);
    EXPECT_EQ(oxvtest::currentMxcsr(), 0x1F80u & ~kDM);
  }
  {
    // DM already set, no denormal met: flags raised by the run stay.
    ScopedMxcsr m(0x1F80);
    ASSERT_EQ(run(BorderReplicate), StatusNoError);
    // Here the word is not restored, so the precision flag survives and the result is 0x1FA0.
    EXPECT_EQ(oxvtest::currentMxcsr(), 0x1F80u | kPrecision);
  }
  {
    // Rounding mode, flush-to-zero and denormals-are-zero are the caller's
    // during the run and after it.
    const uint32_t word = 0x1F80 | 0x6000 | 0x8000 | 0x0040;
    // The word combines the default with rounding toward zero, flush-to-zero and
    // denormals-are-zero, 0xFFC0 in all. The denormal mask is already set in it.
    ScopedMxcsr m(word);
    ASSERT_EQ(run(BorderMirror), StatusNoError);
    // The low six bits are the sticky exception flags, which the run may raise. Denormals-are-zero
    // is bit 0x40, just above them, and stays in the comparison.
    EXPECT_EQ(oxvtest::currentMxcsr() & ~0x3Fu, word);
  }
}

// ---- rounding modes -----------------------------------------------------------------------
TEST(SeparableRun, RoundingModes) {
  // Exact arithmetic ending on integers: the same result in every mode.
  {
    using V = Variant<int16_t, int16_t, 3>;
    const int64_t W = 37, H = 5;
    Source<int16_t> src(W, H, 3, 0, 0, 0, 0);
    std::mt19937 rng(5);
    // Each pass divides by 4, so multiples of 16 stay integers through both: a pixel of 16 under
    // weight 1/4 gives 4, then 1. The border values below are multiples of 16 for the same reason.
    src.fill([&](int64_t, int64_t, int) { return int16_t(16 * (int32_t(rng() % 301) - 150)); });
    Spec16s spec = makeSpec16s({1, 2, 1}, {1, 2, 1}, 4, 3);
    GuardedBuffer buffer = makeBuffer(W, 3, 3, 3);
    std::vector<int16_t> first;
    for (auto mode : oxvtest::kAllRoundingModes) {
      ScopedMxcsr m = ScopedMxcsr::rounding(mode);
      GuardedPlane<int16_t> dst(W, H, 3);
      const int16_t bv[3] = {16, -32, 48};
      ASSERT_EQ(runVariant<V>(false, src.region(), src.step(), dst.data(), dst.step(), W, H,
                              BorderConst, bv, spec.get(), buffer.data()),
                StatusNoError);
      // The first mode supplies the result that the later ones must equal.
      if (first.empty())
        first = dst.pixels();
      else
        EXPECT_EQ(dst.pixels(), first) << "mode " << std::hex << mode;
    }
  }
  // Exact halves and quarters: the mode decides, as the conversion rounds.
  {
    using V = Variant<int16_t, int16_t, 1>;
    const int16_t pixels[4] = {10, -10, 11, -11};  // /4: 2.5, -2.5, 2.75, -2.75
    // In nearest mode 2.5 goes to the even 2. Down and up differ on the negative values: -2.5
    // becomes -3 or -2.
    struct Expect {
      oxvtest::RoundingMode mode;
      int16_t out[4];
    } expects[] = {
        {oxvtest::kRoundNearest, {2, -2, 3, -3}},
        {oxvtest::kRoundDown, {2, -3, 2, -3}},
        {oxvtest::kRoundUp, {3, -2, 3, -2}},
        {oxvtest::kRoundTowardZero, {2, -2, 2, -2}},
    };
    // Divisor 2 acts in both passes: 10 becomes 5, then 2.5. Both steps are exact in f32, so only
    // the conversion to an integer rounds.
    Spec16s spec = makeSpec16s({1}, {1}, 2);
    GuardedBuffer buffer = makeBuffer(4, 1, 1, 1);
    for (const Expect& e : expects) {
      ScopedMxcsr m = ScopedMxcsr::rounding(e.mode);
      int16_t out[4] = {};
      ASSERT_EQ(oxviFilterSeparable_16s_C1R(pixels, 8, out, 8, ImageSize{4, 1}, BorderReplicate, 0,
                                            spec.get(), buffer.data()),
                StatusNoError);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], e.out[i]) << i << " mode " << e.mode;
    }
  }
  // Inexact steps: every f32 operation rounds in the caller's mode.  Divisor
  // 3, one tap: ring = f32(p) * r, out = round((f32(1) * r) * ring).
  {
    using V = Variant<uint8_t, uint8_t, 1>;
    Spec16s spec = makeSpec16s({1}, {1}, 3);
    GuardedBuffer buffer = makeBuffer(256, 1, 1, 1);
    std::vector<uint8_t> src(256), dst(256);
    for (int i = 0; i < 256; ++i) src[i] = static_cast<uint8_t>(i);
    for (auto mode : oxvtest::kAllRoundingModes) {
      ScopedMxcsr m = ScopedMxcsr::rounding(mode);
      ASSERT_EQ(runVariant<V>(false, src.data(), 256, dst.data(), 256, 256, 1, BorderReplicate,
                              nullptr, spec.get(), buffer.data()),
                StatusNoError);
      // volatile keeps the compiler from folding this arithmetic at build time, where the rounding
      // mode set above would not apply.
      volatile float three = 3.0f, one = 1.0f;
      const float r = one / three;
      for (int i = 0; i < 256; ++i) {
        volatile float p = static_cast<float>(i);
        const float ring = p * r;
        volatile float w = one * r;
        const float acc = w * ring;
        // lrintf follows the current mode too, so m must still be in force here. Pixel 9 shows the
        // effect: its exact result is 1, but rounding up at every step ends just above 1 and gives
        // 2, while rounding down ends just below and gives 0. The largest value is about 255 / 9 =
        // 28, so no clamping is needed.
        EXPECT_EQ(dst[i], static_cast<uint8_t>(std::lrintf(acc))) << i << " mode " << mode;
      }
    }
  }
}

// ---- vertical borders, exactly ------------------------------------------------------------
// A column kernel with a single 1 at tap j (divisor 1) and the row kernel (1)
// copy, into destination row y, the row that row y - A + j stands for.
TEST(SeparableRun, VerticalBorderRowsExactly) {
  using V = Variant<int16_t, int16_t, 3>;
  struct Case {
    int32_t kh;
    int64_t height;
    int32_t border;
  } cases[] = {
      {5, 1, BorderReplicate}, {5, 1, BorderMirror}, {3, 1, BorderMirror}, {2, 1, BorderMirror},
      {7, 3, BorderMirror},    {7, 3, BorderReplicate}, {7, 2, BorderMirror},
      {5, 2, BorderConst},     {5, 2, BorderReplicate}, {4, 6, BorderMirror}, {2, 5, BorderConst},
      {5, 4, BorderInMem},     {5, 2, BorderInMem},     {5, 2, BorderReplicate | 0x20},
      {6, 3, BorderConst | 0x10}, {6, 3, BorderMirror | 0x20}, {9, 2, BorderMirror | 0x10},
      {1, 3, BorderMirror},    {31, 4, BorderMirror},   {31, 1, BorderMirror | 0x10},
  };
  for (const Case& c : cases) {
    const int64_t W = 5, H = c.height;
    // The tap that lies on the destination row: 2 for five taps, 1 for four, so an even kernel
    // reaches one row further down than up.
    const int32_t A = (c.kh - 1) / 2;
    // Rows above or below the region exist only where the flag permits reading them.
    Source<int16_t> src(W, H, 3, 0, (c.border & 0x10) ? c.kh : 0, 0, (c.border & 0x20) ? c.kh : 0);
    // The value names its place: x = 2, y = 1, channel 1 holds 1021. A row taken from the wrong
    // place therefore cannot match by chance.
    src.fill([](int64_t x, int64_t y, int ch) { return int16_t(1000 * y + 10 * x + ch); });
    // No pixel of the pattern has these values, so the border constant cannot be mistaken for
    // image data.
    const int16_t bv[3] = {-7, -8, -9};
    GuardedBuffer buffer = makeBuffer(W, 1, c.kh, 3);
    for (int32_t j = 0; j < c.kh; ++j) {
      std::vector<int16_t> col(static_cast<size_t>(c.kh), 0);
      col[j] = 1;
      Spec16s spec = makeSpec16s({1}, col, 1, 3);
      GuardedPlane<int16_t> dst(W, H, 3);
      ASSERT_EQ(runVariant<V>(false, src.region(), src.step(), dst.data(), dst.step(), W, H,
                              c.border, bv, spec.get(), buffer.data()),
                StatusNoError);
      for (int64_t y = 0; y < H; ++y) {
        // An empty result means that the row lies in the constant border and the pixel must come
        // from bv. For kh = 5, y = 0 and j = 0 the row asked for is -2, which replicate turns into
        // row 0.
        const std::optional<int64_t> from = rowOf(y - A + j, H, c.border);
        for (int64_t x = 0; x < W; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            const int16_t want = from ? src.at(x, *from, ch) : bv[ch];
            ASSERT_EQ(dst.at(x, y, ch), want) << "kh " << c.kh << " H " << H << " border 0x"
                                              << std::hex << c.border << std::dec << " tap " << j
                                              << " y " << y;
          }
      }
    }
  }
}

// Worked rows of the ring: kh = 7, H = 3 under mirror first holds rows
// 1, 2, 1, 0, 1, 2, 1; under replicate 0, 0, 0, 0, 1, 2, 2.
TEST(SeparableRun, FirstWindowOfShortImages) {
  // The anchor of seven taps is 3, so window row j stands for source row j - 3. Mirror does not
  // repeat the edge row: row -1 reads row 1 and row 3 reads row 1 again.
  for (auto [border, rows] :
       {std::pair{BorderMirror, std::vector<int>{1, 2, 1, 0, 1, 2, 1}},
        std::pair{BorderReplicate, std::vector<int>{0, 0, 0, 0, 1, 2, 2}}}) {
    for (int ch : {1, 3, 4}) {
      const int64_t W = 4, H = 3;
      std::vector<uint8_t> src(W * H * 4);
      for (int64_t y = 0; y < H; ++y)
        for (int64_t i = 0; i < W * ch; ++i) src[y * W * ch + i] = uint8_t(y * 50 + i);
      // Rows hold 0 ... 15, 50 ... 65 and 100 ... 115 at most, so the values copied by a single
      // tap tell which source row was used.
      for (int j = 0; j < 7; ++j) {
        std::vector<int16_t> col(7, 0);
        col[j] = 1;
        Spec16s spec = makeSpec16s({1}, col, 1, ch);
        GuardedBuffer buffer = makeBuffer(W, 1, 7, ch);
        std::vector<uint8_t> dst(W * H * 4, 0);
        const uint8_t bv[4] = {};
        // The functions are called directly because one channel takes its border value by value
        // and the others through a pointer.
        StatusCode st;
        if (ch == 1)
          st = oxviFilterSeparable_8u_C1R(src.data(), W, dst.data(), W, ImageSize{4, 3}, border, 0,
                                          spec.get(), buffer.data());
        else if (ch == 3)
          st = oxviFilterSeparable_8u_C3R(src.data(), W * 3, dst.data(), W * 3, ImageSize{4, 3},
                                          border, bv, spec.get(), buffer.data());
        else
          st = oxviFilterSeparable_8u_C4R(src.data(), W * 4, dst.data(), W * 4, ImageSize{4, 3},
                                          border, bv, spec.get(), buffer.data());
        ASSERT_EQ(st, StatusNoError);
        // Destination row 0 sees window row j, which is ring row j at first.
        for (int64_t i = 0; i < W * ch; ++i)
          EXPECT_EQ(dst[i], src[rows[j] * W * ch + i]) << "border " << border << " ch " << ch;
      }
    }
  }
}

// ---- horizontal edge cases that read memory -------------------------------------------------
// A plane whose region starts `before` pixels after an inaccessible page, so
// that reading further left faults.
template <typename T>
struct FrontGuarded {
  // Start of the mapping, which this object owns and releases; region only points into it.
  uint8_t* map = nullptr;
  size_t bytes = 0;
  T* region = nullptr;
  // Maps three pages and leaves only the middle one accessible. The region begins exactly `before`
  // pixels into that page, so those pixels can be read and the element before them faults. The
  // third page stops reads that run past the middle one.
  FrontGuarded(int64_t before, int64_t after, int ch) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    bytes = 3 * page;
    map = static_cast<uint8_t*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(map, page, PROT_NONE);
    mprotect(map + 2 * page, page, PROT_NONE);
    T* start = reinterpret_cast<T*>(map + page);
    region = start + before * ch;
    (void)after;
  }
  ~FrontGuarded() { munmap(map, bytes); }
};

TEST(SeparableRun, OnePixelRowEvenKernelMirrorReadsOnlyFlaggedMemory) {
  // BorderMirror | BorderInMemLeft on a row of one pixel: the right border
  // reflects into the left memory, which holds a = (kw - 1) / 2 pixels; the
  // last right-border pixel (reach a + 1) would lie beyond it and takes the
  // row's own pixel instead.  Nothing left of the a memory pixels is read.
  for (int32_t kw : {2, 4, 6, 8}) {
    // Gives 0, 1, 2 and 3 pixels of left memory. An even kernel reaches a + 1 to the right, one
    // more than that memory can mirror.
    const int32_t a = (kw - 1) / 2;
    for (int ch : {1, 3, 4}) {
      FrontGuarded<uint8_t> plane(a, 0, ch);
      // Fills the left memory and the row's single pixel with distinct values, starting at the
      // first accessible element.
      for (int i = 0; i < (a + 1) * ch; ++i) plane.region[i - a * ch] = uint8_t(10 + i);
      // Tap k weighs extended pixel k - a; check each tap alone.
      for (int32_t k = 0; k < kw; ++k) {
        std::vector<int16_t> row(static_cast<size_t>(kw), 0);
        row[k] = 1;
        Spec16s spec = makeSpec16s(row, {1}, 1, ch);
        GuardedBuffer buffer = makeBuffer(1, kw, 1, ch);
        uint8_t dst[4] = {};
        const uint8_t bv[4] = {};
        const int32_t bt = BorderMirror | BorderInMemLeft;
        StatusCode st;
        const ImageSize roi{1, 1};
        if (ch == 1)
          st = oxviFilterSeparable_8u_C1R(plane.region, 16, dst, 16, roi, bt, 0, spec.get(),
                                          buffer.data());
        else if (ch == 3)
          st = oxviFilterSeparable_8u_C3R(plane.region, 16, dst, 16, roi, bt, bv, spec.get(),
                                          buffer.data());
        else
          st = oxviFilterSeparable_8u_C4R(plane.region, 16, dst, 16, roi, bt, bv, spec.get(),
                                          buffer.data());
        ASSERT_EQ(st, StatusNoError);
        const int64_t m = k - a;  // extended position
        int64_t from = m;         // memory on the left, pixel 0 itself
        // For kw = 4, a is 1 and the positions -1, 0, 1, 2 read pixels -1, 0, -1, 0: position 1
        // reflects to -1, but position 2 would need -2, which is out of reach, and takes pixel 0.
        if (m > 0) from = (-m >= -a) ? -m : 0;
        for (int c = 0; c < ch; ++c)
          EXPECT_EQ(dst[c], plane.region[from * ch + c]) << "kw " << kw << " tap " << k;
      }
    }
  }
}

TEST(SeparableRun, KernelLargerThanImage) {
  // A 31 x 31 kernel on a 2 x 3 image under every kind: compared in the
  // reference matrix; here the in-memory read of every side at once.
  using V = Variant<uint8_t, uint8_t, 4>;
  // Fifteen pixels on every side are exactly the reach of 31 taps, (31 - 1) / 2.
  Source<uint8_t> src(2, 3, 4, 15, 15, 15, 15);
  src.fill([](int64_t x, int64_t y, int c) { return uint8_t((x * 7 + y * 13 + c * 3) & 0xFF); });
  std::vector<int16_t> row(31, 1), col(31, 1);
  // Ones divided by 31 in each pass give the mean of the 961 pixels under the window, which stays
  // within 0 ... 255.
  Spec16s spec = makeSpec16s(row, col, 31, 4);
  GuardedBuffer buffer = makeBuffer(2, 31, 31, 4);
  GuardedPlane<uint8_t> dst(2, 3, 4);
  const uint8_t bv[4] = {};
  ASSERT_EQ(runVariant<V>(false, src.region(), src.step(), dst.data(), dst.step(), 2, 3,
                          BorderInMem, bv, spec.get(), buffer.data()),
            StatusNoError);
  const std::vector<double> ref = reference(src, row, col, 31, BorderInMem, bv);
  const std::vector<uint8_t> got = dst.pixels();
  // The reference is a mean of bytes and needs no clamping. Half a unit allows for rounding, the
  // small extra for float error.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], ref[i], 0.5 + 1e-3);
}

}  // namespace
}  // namespace septest
