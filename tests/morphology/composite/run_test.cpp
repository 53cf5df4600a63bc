// Composite members of the multi-byte types: check orders, worked examples,
// whole calls against the reference built from the flat reference passes,
// in-place forms.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "composite_support.h"
#include "frame/simd.h"

using namespace ctest;

namespace {

// The 64-bit type makes products with widths and channel counts run in 64 bits before they are
// narrowed to a step.
template <typename T>
constexpr int64_t kElem = static_cast<int64_t>(sizeof(T));

// One check-order case: what it changes from a valid call, and the status
// of each composite (open, close, tophat, blackhat, gradient).
struct OrderCase {
  // The cases are filled by position, so a new field in the middle would shift the values of every
  // row.
  const char* what;
  int width = 4, height = 3;
  // A positive delta widens the real step, while a negative one changes just the step passed to
  // the call. The value -100 is a marker that passes a step of 0.
  int srcStepDelta = 0, dstStepDelta = 0;  // added to the row bytes
  uint32_t border = BorderReplicate;
  bool nullSrc = false, nullBuffer = false, nullValue = false, sameImage = false;
  // Indexed by Kind, so the entries must stay in the enum's order.
  StatusCode expect[5];
  StatusCode expectOneChannel[5];  // where one channel differs (no null value)
  bool oneChannelDiffers = false;
};

// Many cases carry several faults at once, and the status shows which check comes first. Together
// they fix the order: null pointers, region size, step below the row, step alignment, border, same
// image. Each case runs on fresh memory for each composite.
template <typename T, int CH>
void checkOrders() {
  using C = Composites<T, CH>;
  constexpr int64_t e = kElem<T>;
  constexpr StatusCode ok = StatusNoError;
  constexpr StatusCode n8 = StatusNullPointer, n6 = StatusSizeError, n16 = StatusStepError,
                       n108 = StatusStepAlignmentError, n225 = StatusBorderError,
                       ip = StatusInPlaceNotSupported;
  // A step one byte longer than a whole number of elements is an error for two- and four-byte
  // types, but an ordinary step for 8u.
  const StatusCode oddStep = e > 1 ? n108 : ok;
  // The null value row splits by channel count: several channels take the constant by pointer and
  // report the null, while one channel takes it by value and goes on to the zero width. In the
  // border rows, the gradient alone refuses BorderDefault and border values above 255.
  std::vector<OrderCase> cases = {
      {"valid", 4, 3, 0, 0, BorderReplicate, false, false, false, false, {ok, ok, ok, ok, ok}},
      {"null source", 0, 0, -100, 0, 0xF2, true, false, false, false, {n8, n8, n8, n8, n8}},
      {"null buffer", 4, 3, 0, 0, 0x1000, false, true, false, false, {n8, n8, n8, n8, n8}},
      {"null value with kind 6, width 0", 0, 3, -100, 0, 0x1006, false, false, true, false,
       {n8, n8, n8, n8, n8}, {n6, n6, n6, n6, n6}, true},
      {"width 0 before steps", 0, 3, -100, -100, 0xF2, false, false, false, false, {n6, n6, n6, n6, n6}},
      {"height 0", 4, 0, 0, 0, BorderReplicate, false, false, false, false, {n6, n6, n6, n6, n6}},
      {"source step below the row", 4, 3, -1, 0, 0xF2, false, false, false, false, {n16, n16, n16, n16, n16}},
      {"destination step below the row", 4, 3, 0, -static_cast<int>(e), BorderReplicate, false, false, false, false,
       {n16, n16, n16, n16, n16}},
      {"odd source step", 4, 3, 1, 0, BorderReplicate, false, false, false, false,
       {oddStep, oddStep, oddStep, oddStep, oddStep}},
      {"odd step before the border", 4, 3, 0, 1, 0xF2, false, false, false, false,
       {e > 1 ? n108 : n225, e > 1 ? n108 : n225, e > 1 ? n108 : n225, e > 1 ? n108 : n225, e > 1 ? n108 : n225}},
      {"0xF2", 4, 3, 0, 0, 0xF2, false, false, false, false, {n225, n225, n225, n225, n225}},
      {"kind 2", 4, 3, 0, 0, 2, false, false, false, false, {n225, n225, n225, n225, n225}},
      {"above 4095", 4, 3, 0, 0, 0x1001, false, false, false, false, {n225, n225, n225, n225, n225}},
      {"BorderDefault", 4, 3, 0, 0, BorderDefault, false, false, false, false, {ok, ok, ok, ok, n225}},
      {"BorderDefault with flags", 4, 3, 0, 0, 0x35, false, false, false, false, {ok, ok, ok, ok, n225}},
      {"constant with bit 8", 4, 3, 0, 0, 0x106, false, false, false, false, {ok, ok, ok, ok, n225}},
      {"0x301", 4, 3, 0, 0, 0x301, false, false, false, false, {ok, ok, ok, ok, n225}},
      {"0x16", 4, 3, 0, 0, 0x16, false, false, false, false, {ok, ok, ok, ok, ok}},
      {"0xF0", 4, 3, 0, 0, BorderInMem, false, false, false, false, {ok, ok, ok, ok, ok}},
      {"mirror with all flags", 4, 3, 0, 0, 0xF3, false, false, false, false, {ok, ok, ok, ok, ok}},
      {"same image", 4, 3, 0, 0, BorderReplicate, false, false, false, true, {ok, ok, ip, ip, ip}},
      {"same image, bad border first", 4, 3, 0, 0, 0xF2, false, false, false, true, {n225, n225, n225, n225, n225}},
      {"same image, odd step first", 4, 3, 1, 1, BorderReplicate, false, false, false, true,
       {oddStep, oddStep, e > 1 ? n108 : ip, e > 1 ? n108 : ip, e > 1 ? n108 : ip}},
  };
  const Mask m = rectMask(3, 3);
  for (const OrderCase& c : cases) {
    for (Kind k : kAllKinds) {
      // Memory and record are built for the valid 4 x 3 region even when the case passes a zero
      // width or height.
      const int W = 4, H = 3;
      // Source with one pixel of memory on every side (for the flagged cases).
      const int64_t rowBytes = int64_t{W} * CH * e;
      // Room for the row and one pixel on each side: 4 + 2 = 6 bytes for 8u with one channel, 48 +
      // 24 = 72 for 32f with three.
      const int32_t srcStep = static_cast<int32_t>(rowBytes + 2 * CH * e + (c.srcStepDelta > 0 ? c.srcStepDelta : 0));
      const int32_t dstStep = static_cast<int32_t>(rowBytes + (c.dstStepDelta > 0 ? c.dstStepDelta : 0));
      std::vector<uint8_t> srcMem(static_cast<size_t>(srcStep) * (H + 2) + 64, 7);
      // Sized with the source step, which is the wider of the two, so the destination rows fit as
      // well.
      std::vector<uint8_t> dstMem(static_cast<size_t>(srcStep) * (H + 2) + 64, 0x5A);
      auto adv = makeAdv<T, CH>(ImageSize{W, H}, m);
      std::memset(adv->buffer.data(), 0x3C, adv->buffer.size());
      // The snapshot is taken after the fill, so that a refused call can be shown to have left the
      // work buffer alone.
      const std::vector<uint8_t> bufferBefore(adv->buffer.data(), adv->buffer.data() + adv->buffer.size());
      auto* src = reinterpret_cast<T*>(srcMem.data() + srcStep + CH * e);
      T* dst = c.sameImage ? src : reinterpret_cast<T*>(dstMem.data());
      // The step actually passed: 0 for the marker -100, the row bytes plus the delta for other
      // negative values, otherwise the real step. For 16u with one channel and a delta of -1 that
      // is 8 - 1 = 7, which is both short and odd, so the case also shows that the length is
      // checked before the alignment.
      const int32_t ss = c.srcStepDelta < 0 && c.srcStepDelta != -100 ? static_cast<int32_t>(rowBytes + c.srcStepDelta)
                         : c.srcStepDelta == -100 ? 0 : srcStep;
      const int32_t ds = c.sameImage ? ss : c.dstStepDelta < 0 && c.dstStepDelta != -100 ? static_cast<int32_t>(rowBytes + c.dstStepDelta)
                         : c.dstStepDelta == -100 ? 0 : dstStep;
      T value[CH] = {};
      // With the same image the destination lies in srcMem, so that is the block to watch for
      // writes.
      const std::vector<uint8_t> dstBefore = c.sameImage ? srcMem : dstMem;
      const StatusCode got = C::run(
          k, c.nullSrc ? nullptr : src, ss, dst, ds, ImageSize{c.width, c.height}, c.border,
          c.nullValue ? nullptr : value, adv->get(), c.nullBuffer ? nullptr : adv->buffer.data());
      const StatusCode want = (CH == 1 && c.oneChannelDiffers) ? c.expectOneChannel[k] : c.expect[k];
      EXPECT_EQ(got, want) << c.what << " " << kindName(k) << " " << sizeof(T) << "x" << CH;
      if (got != StatusNoError) {
        EXPECT_EQ(c.sameImage ? srcMem : dstMem, dstBefore) << c.what << " " << kindName(k) << ": written";
        EXPECT_EQ(std::memcmp(bufferBefore.data(), adv->buffer.data(), bufferBefore.size()), 0)
            << c.what << " " << kindName(k) << ": buffer written";
      }
    }
  }
}

// A whole call against the reference: source window with memory on the
// flagged sides, steps wider than the rows, record and work buffer of
// exactly the reported sizes behind guard pages, destination fenced.
template <typename T, int CH>
void compareCall(Kind k, const Mask& m, int W, int H, uint32_t border, uint32_t seed) {
  using C = Composites<T, CH>;
  constexpr int64_t e = kElem<T>;
  // Padding keeps the step a multiple of the element size: a row of 7 one-channel pixels takes 7 +
  // 3 = 10 bytes for 8u and 14 + 4 = 18 for 16u.
  const int64_t extra = e == 1 ? 3 : 2 * e;
  Mask margins = m;  // the reach of the odd-sized copy
  Window<T> src = windowFor<T>(W, H, CH, margins, memorySides<T, CH>(border), seed, extra);
  GuardedPlane<T> dst(W, H, CH, W * CH * e + extra);
  auto adv = makeAdv<T, CH>(ImageSize{W, H}, m);
  T value[CH];
  // A seed different from the one given to the source window, so the constants do not repeat the
  // start of the same random sequence.
  std::mt19937 rng(seed + 1);
  for (int c = 0; c < CH; ++c) value[c] = randomValue<T>(rng);
  const auto want = compositeReference<T, CH>(k, src, m, border, value);
  ASSERT_EQ(C::run(k, src.region(), src.step(), dst.data(), dst.step32(), ImageSize{W, H},
                                   border, value, adv->get(), adv->buffer.data()),
            StatusNoError)
      << kindName(k) << " " << m.name << " border 0x" << std::hex << border;
  const auto got = dst.pixels();
  ASSERT_EQ(got.size(), want.size());
  // Elements are compared by their bytes, so for floats -0.0 and 0.0 count as different. The unary
  // plus prints 8-bit values as numbers rather than characters.
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(T)), 0)
        << kindName(k) << " " << m.name << " " << W << "x" << H << " border 0x" << std::hex << border
        << std::dec << " element " << i << ": " << +got[i] << " vs " << +want[i];
  ASSERT_TRUE(dst.canariesIntact());
}

// Even sizes exercise the padding to odd ones, lopsided shapes show a missing or doubled half
// turn, and the empty mask covers passes with no pixel set.
std::vector<Mask> sweepMasks() {
  return {rectMask(3, 3),
          cross3(),
          maskFrom("corner3x3", {"110", "010", "000"}),
          maskFrom("corner2x2", {"10", "01"}),
          maskFrom("L4x3", {"1000", "1000", "1110"}),
          randomMask(4, 2, 5, 0.5),
          rectMask(1, 1),
          rectMask(5, 1),
          maskFrom("empty", {"000", "000"}),
          diamond5()};
}

// Ten masks, five regions and ten borders give 500 settings, each tried with the composites that
// accept the border. Several regions are smaller than the 5 x 5 mask, so the mask can reach past
// opposite sides at once.
template <typename T, int CH>
void sweep() {
  const uint32_t borders[] = {BorderReplicate, BorderMirror, BorderConst, BorderDefault, 0x11,
                              0xF6, BorderInMem, 0x301, 0x53, 0xA1};
  const ImageSize regions[] = {{1, 1}, {3, 2}, {7, 5}, {13, 4}, {2, 9}};
  // The seed moves on with each call, which gives new pixels every time yet the same ones on every
  // run.
  uint32_t seed = 1;
  for (const Mask& m : sweepMasks())
    for (ImageSize r : regions)
      for (uint32_t b : borders)
        for (Kind k : kAllKinds) {
          // The gradient refuses these borders, as checkOrders shows, so there is no result to
          // compare.
          if (k == kGradient && (b > 255 || (b & 0xF) == BorderDefault)) continue;
          compareCall<T, CH>(k, m, r.width, r.height, b, seed++);
          // A failed ASSERT leaves compareCall but not this loop, so the sweep has to stop itself
          // after the first mismatch.
          if (::testing::Test::HasFatalFailure()) return;
        }
}

}  // namespace

// One-channel and multi-channel forms are both needed, because they differ in the null value case,
// and element sizes above one byte are needed for the alignment errors.
TEST(CompositeRun, CheckOrders) {
  checkOrders<uint8_t, 1>();
  checkOrders<uint8_t, 3>();
  checkOrders<uint8_t, 4>();
  checkOrders<uint16_t, 1>();
  checkOrders<int16_t, 1>();
  checkOrders<float, 1>();
  checkOrders<float, 3>();
  checkOrders<float, 4>();
}

TEST(CompositeRun, AgainstReference) {
  // Type and channel count arrive as template arguments of the lambda, so the helper decides which
  // instances of the sweep run.
  eachTypeBothKernels([]<typename T, int CH>() { sweep<T, CH>(); });
}

// 5 x 5 zeros, 3 x 3 ones, constant 100: the opening holds 100 on the ring;
// the 16s top-hat -100 there, every other type 0 everywhere.
template <typename T, int CH>
void ringExample() {
  using C = Composites<T, CH>;
  GuardedPlane<T> src(5, 5, CH), dst(5, 5, CH);
  // Every 3 x 3 window inside the image holds at least one zero, so the erosion is 0 everywhere.
  // The dilation then sees the constant 100 from the ring pixels but not from the inner 3 x 3
  // block.
  src.fill([](int64_t, int64_t, int) { return 0; });
  auto adv = makeAdv<T, CH>(ImageSize{5, 5}, rectMask(3, 3));
  T value[CH];
  for (int c = 0; c < CH; ++c) value[c] = T{100};
  for (Kind k : {kOpen, kTophat}) {
    ASSERT_EQ(C::run(k, src.data(), src.step32(), dst.data(), dst.step32(), ImageSize{5, 5},
                                     BorderConst, value, adv->get(), adv->buffer.data()), 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        for (int c = 0; c < CH; ++c) {
          const bool ring = x == 0 || y == 0 || x == 4 || y == 4;
          // The top-hat is source minus opening, 0 - 100 on the ring. 16s can hold -100; the
          // unsigned types and 32f end at 0.
          const double want = !ring ? 0 : k == kOpen ? 100 : std::is_same_v<T, int16_t> ? -100 : 0;
          EXPECT_EQ(static_cast<double>(dst.at(x, y, c)), want) << kindName(k) << " " << x << "," << y;
        }
  }
}

TEST(CompositeRun, WorkedExamples) {
  ringExample<uint8_t, 1>();
  ringExample<uint8_t, 3>();
  ringExample<uint16_t, 1>();
  ringExample<int16_t, 1>();
  ringExample<float, 1>();
  ringExample<float, 4>();
  // A bright pixel on a dark ground: the gradient is bright - dark on the 3 x 3
  // block around it, 0 elsewhere.
  GuardedPlane<uint8_t> src(9, 9), dst(9, 9);
  // Near the centre the dilation gives 200 and the erosion 10, hence 190. The bright pixel itself
  // also erodes to 10, because its neighbours are dark.
  src.fill([](int64_t x, int64_t y, int) { return x == 4 && y == 4 ? 200 : 10; });
  auto adv = makeAdv<uint8_t, 1>(ImageSize{9, 9}, rectMask(3, 3));
  ASSERT_EQ(oxviMorphGradientBorder_8u_C1R(src.data(), 9, dst.data(), 9, {9, 9}, BorderReplicate, 0,
                                           adv->get(), adv->buffer.data()), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(dst.at(x, y), std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1 ? 190 : 0) << x << "," << y;
  // A flat source gives zeros for every difference.
  GuardedPlane<float> fs(6, 4, 3), fd(6, 4, 3);
  // Each channel has its own level (-1, 1.5 and 4), so mixing up channels would give a non-zero
  // difference.
  fs.fill([](int64_t, int64_t, int c) { return 2.5f * c - 1.0f; });
  auto fadv = makeAdv<float, 3>(ImageSize{6, 4}, cross3());
  // Opening and closing are left out because on a flat source they return the source, not zeros.
  // The null value is accepted here because a replicated border needs no constant.
  for (Kind k : {kTophat, kBlackhat, kGradient}) {
    ASSERT_EQ(C32f3::run(k, fs.data(), fs.step32(), fd.data(), fd.step32(), {6, 4},
                                        BorderReplicate, nullptr, fadv->get(), fadv->buffer.data()), 0);
    for (float v : fd.pixels()) EXPECT_EQ(v, 0.0f) << kindName(k);
  }
}

// In place: opening and closing give the out-of-place result on one image;
// top-hat, black-hat and gradient refuse any source byte they read after the
// destination is written (-9998, untouched), and planes side by side in one
// buffer run with the out-of-place bytes.
TEST(CompositeRun, InPlace) {
  const int W = 6, H = 5, step = 64;
  const Mask m = maskFrom("corner3x3", {"110", "010", "011"});
  // The record is made for 12 x 7, larger than the 6 x 5 region of the calls, and serves all of
  // them.
  auto adv = makeAdv<int16_t, 1>(ImageSize{W + 6, H + 2}, m);
  std::mt19937 rng(9);
  std::vector<int16_t> plane(static_cast<size_t>(step / 2) * (H + 4));
  // The subtraction is unsigned and wraps for remainders below 1000; the cast brings the value
  // back, so the pixels range from -1000 to 999.
  for (auto& v : plane) v = static_cast<int16_t>(rng() % 2000 - 1000);
  auto at = [&](int x, int y) { return plane.data() + y * (step / 2) + x; };
  for (Kind k : kAllKinds) {
    // Out of place on a copy: the expected bytes.
    std::vector<int16_t> copy(plane), out(plane.size(), 0);
    // The source region starts at row 2, column 1, which is element 2 x 32 + 1 = 65. The later
    // calls that compare pixels use the same source position, so out serves them as well.
    ASSERT_EQ(C16s1::run(k, copy.data() + 2 * (step / 2) + 1, step, out.data(), step, {W, H},
                                          BorderReplicate, nullptr, adv->get(), adv->buffer.data()), 0);
    std::vector<int16_t> same(plane);
    const StatusCode s = C16s1::run(k, same.data() + 2 * (step / 2) + 1, step,
                                                     same.data() + 2 * (step / 2) + 1, step, {W, H},
                                                     BorderReplicate, nullptr, adv->get(), adv->buffer.data());
    if (k == kOpen || k == kClose) {
      ASSERT_EQ(s, StatusNoError) << kindName(k);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          EXPECT_EQ(same[(y + 2) * (step / 2) + 1 + x], out[y * (step / 2) + x]) << kindName(k);
    } else {
      EXPECT_EQ(s, StatusInPlaceNotSupported) << kindName(k);
      EXPECT_EQ(same, plane) << kindName(k);
    }
    // Destination one row below the source.
    std::vector<int16_t> shifted(plane);
    // The offsets are taken in plane and applied to shifted. The source covers rows 1 to 5 and the
    // destination rows 2 to 6, so four rows are shared.
    const StatusCode s2 = C16s1::run(k, at(1, 1) - plane.data() + shifted.data(), step,
                                                      at(1, 2) - plane.data() + shifted.data(), step, {W, H},
                                                      BorderReplicate, nullptr, adv->get(), adv->buffer.data());
    if (k == kOpen || k == kClose) {
      EXPECT_EQ(s2, StatusNoError);
    } else {
      EXPECT_EQ(s2, StatusInPlaceNotSupported) << kindName(k);
      EXPECT_EQ(shifted, plane) << kindName(k);
    }
    // Side by side: the destination right of the source in the same rows.
    std::vector<int16_t> side(plane);
    // The source takes columns 1 to 6 and the destination 7 to 12 of the same rows. Their address
    // ranges interleave although no pixel is shared, so an overlap test on first and last
    // addresses alone would wrongly refuse this call.
    ASSERT_EQ(C16s1::run(k, side.data() + 2 * (step / 2) + 1, step,
                                          side.data() + 2 * (step / 2) + 1 + W, step, {W, H}, BorderReplicate,
                                          nullptr, adv->get(), adv->buffer.data()), 0) << kindName(k);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        EXPECT_EQ(side[(y + 2) * (step / 2) + 1 + W + x], out[y * (step / 2) + x]) << kindName(k);
  }
  // The gradient also refuses a destination its erosion reads beyond the
  // region on a side in memory: left side in memory, destination ending one
  // pixel left of the source region.
  std::vector<int16_t> g(plane);
  // The source starts at column 7 and the mask reaches one pixel left, to column 6, which is the
  // last column of the destination.
  EXPECT_EQ(oxviMorphGradientBorder_16s_C1R(g.data() + 2 * (step / 2) + 1 + W, step, g.data() + 2 * (step / 2) + 1, step,
                                            {W, H}, static_cast<BorderType>(0x41), 0, adv->get(), adv->buffer.data()),
            StatusInPlaceNotSupported);
  // The top-hat accepts the same placement: it refuses only source bytes read after the
  // destination is written, and column 6 is not among them.
  EXPECT_EQ(oxviMorphTophatBorder_16s_C1R(g.data() + 2 * (step / 2) + 1 + W, step, g.data() + 2 * (step / 2) + 1, step,
                                          {W, H}, static_cast<BorderType>(0x41), 0, adv->get(), adv->buffer.data()),
            StatusNoError);
}
