// Layer up, the run functions: the up range, the choice between the doubling
// and the generic path, the check order, specs used with another member or a
// larger source, in-place calls and geometries no memory can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "layer_up_test_util.h"

namespace {

using namespace uptest;
using namespace oxv::pyramid;

const std::vector<double> kBinomial{1, 4, 6, 4, 1};
// As a row step, 2^62 still fits an int64_t, but two of them reach 2^63, one past its maximum, so
// a geometry overflows from its third row on.
constexpr int64_t kBig = int64_t{1} << 62;

template <typename T>
struct Call {
  UpForm form;
  GuardedSpec spec;
  Image<T> src;
  int64_t dw, dh;
};

// ---- the up range --------------------------------------------------------------------------
TEST(LayerUp, DestinationInsideTheUpRange) {
  struct Case {
    int64_t dw, dh;
    StatusCode expected;
  };
  // The source is 10 x 7 at rate 2, so the accepted widths are 19 and 20 and the accepted heights
  // 13 and 14, that is 2n - 1 to 2n. The refused entries sit one step outside each end, plus a
  // zero and a negative side.
  const Case cases[] = {
      {19, 13, StatusNoError},  {20, 13, StatusNoError},  {19, 14, StatusNoError},
      {20, 14, StatusNoError},  {18, 13, StatusSizeError}, {21, 14, StatusSizeError},
      {20, 12, StatusSizeError}, {20, 15, StatusSizeError}, {0, 14, StatusSizeError},
      {20, -1, StatusSizeError},
  };
  for (UpForm f : {u8C1, u8C3, u16C1, f32C1, f32C3, f32C1L}) {
    GuardedSpec g = makeSpec(f, 10, 7, 2.0f, kBinomial);
    ASSERT_EQ(g.status, StatusNoError);
    const int64_t px = pixelBytes(f);
    std::vector<uint8_t> src(size_t(10 * 7 * px), 1);
    for (const Case& c : cases) {
      // The plane is 21 x 15, the largest width and height in the table, so even a size accepted
      // by mistake would stay inside the buffer and show up as a failed expectation.
      std::vector<uint8_t> dst(size_t(21 * 15 * px), 0xEE);
      // One step, wide enough for the widest case, serves all of them. A step derived from c.dw
      // would be zero for the empty width and could bring another check into play.
      const int64_t step = 21 * px;
      EXPECT_EQ(upRun(f, src.data(), 10 * px, 10, 7, dst.data(), step, c.dw, c.dh, g.spec),
                c.expected)
          << info(f).name << " " << c.dw << "x" << c.dh;
      // A refused call must leave the destination alone, so all of the 0xEE fill has to survive.
      if (c.expected != StatusNoError)
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xEE), long(dst.size()));
    }
  }
}

// ---- which path runs -------------------------------------------------------------------------
// The generic path's result, through the internal border copy and pass with
// their own work memory.
template <typename T, typename Tap>
Image<T> genericReference(UpForm f, const Image<T>& src, int64_t dw, int64_t dh, float rate,
                          const std::vector<double>& stored) {
  // The cast relies on UpForm and LayerUpForm giving the same members the same numeric values;
  // reordering one enum alone would pick another member's layout here.
  const LayerUpMember& m = layerUpMember(static_cast<LayerUpForm>(f));
  const int32_t k = int32_t(stored.size());
  const LayerUpGenericLayout L = layerUpGenericLayout(m, src.width, src.height, k, dw, dh);
  // The layout's offsets count from a 32-byte aligned base. Rounding the pointer up costs at most
  // 31 bytes, which the extra 64 cover.
  std::vector<uint8_t> work(size_t(L.end + 64));
  uint8_t* w = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t{31});
  // The stored taps arrive as doubles and are narrowed to the type the pass reads: int16_t for the
  // 8u and 16u members, float for the 32f ones.
  std::vector<Tap> taps(stored.begin(), stored.end());
  // The bordered copy takes the start of the work memory, and the two work areas of the pass
  // follow at L.work1 and L.work2.
  T* b = reinterpret_cast<T*>(w);
  Image<T> out(dw, dh, src.channels);
  // Half the kernel is the border on all four sides, so the pass can centre the taps on edge
  // pixels without testing for the edge.
  const int32_t h = int32_t(L.half);
  const ImageSize roi{int32_t(src.width), int32_t(src.height)};
  const int32_t srcStep = int32_t(src.width * src.channels * sizeof(T));
  const ImageSize bs{int32_t(L.borderedWidth), int32_t(L.borderedHeight)};
  const ImageSize ds{int32_t(dw), int32_t(dh)};
  const int32_t dstStep = int32_t(dw * src.channels * sizeof(T));
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (src.channels == 1) {
      // Order matters: the copy fills b with the source and its mirrored border, and the pass then
      // reads b alone. From here on the source is no longer needed, which is why this path can
      // also write over it.
      pyramidUpCopyBorder_8u_C1R(src.v.data(), srcStep, roi, b, BorderMirror, h, h, h, h);
      pyramidUpInterpolate_8u_C1R(b, bs, L.half, out.v.data(), dstStep, ds, rate, taps.data(), k,
                                  w + L.work1, w + L.work2);
    } else {
      pyramidUpCopyBorder_8u_C3R(src.v.data(), srcStep, roi, b, BorderMirror, h, h, h, h);
      pyramidUpInterpolate_8u_C3R(b, bs, L.half, out.v.data(), dstStep, ds, rate, taps.data(), k,
                                  w + L.work1, w + L.work2);
    }
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    pyramidUpCopyBorder_16u_C1R(src.v.data(), srcStep, roi, b, BorderMirror, h, h, h, h);
    pyramidUpInterpolate_16u_C1R(b, bs, L.half, out.v.data(), dstStep, ds, rate, taps.data(), k,
                                 w + L.work1, w + L.work2);
  } else if (f == f32C1L) {
    // The 64-bit member takes its sizes by pointer and in ImageSizeL, so the same three sizes are
    // built again in the wider type.
    const ImageSizeL roiL{src.width, src.height}, bsL{L.borderedWidth, L.borderedHeight},
        dsL{dw, dh};
    pyramidUpCopyBorder_32f_C1R_L(src.v.data(), srcStep, &roiL, b, BorderMirror, h, h, h, h);
    pyramidUpInterpolate_32f_C1R_L(b, &bsL, L.half, out.v.data(), dstStep, &dsL, rate,
                                   taps.data(), k, w + L.work1, w + L.work2);
  } else if (src.channels == 1) {
    pyramidUpCopyBorder_32f_C1R(src.v.data(), srcStep, roi, b, BorderMirror, h, h, h, h);
    pyramidUpInterpolate_32f_C1R(b, bs, L.half, out.v.data(), dstStep, ds, rate, taps.data(), k,
                                 w + L.work1, w + L.work2);
  } else {
    pyramidUpCopyBorder_32f_C3R(src.v.data(), srcStep, roi, b, BorderMirror, h, h, h, h);
    pyramidUpInterpolate_32f_C3R(b, bs, L.half, out.v.data(), dstStep, ds, rate, taps.data(), k,
                                 w + L.work1, w + L.work2);
  }
  return out;
}

// The doubling's result, through the internal members.
template <typename T>
Image<T> rate2Reference(UpForm f, const Image<T>& src, int64_t dw, int64_t dh) {
  Image<T> out(dw, dh, 1);
  // Room for 12 bytes per output column with 8 columns to spare, and 64 bytes at each end: a
  // source 9 wide gives 64 + 12 * 26 + 64 = 440 bytes. Only the two-dimensional members are handed
  // this memory.
  std::vector<uint8_t> work(size_t(64 + 12 * (2 * src.width + 8) + 64));
  const ImageSize s{int32_t(src.width), int32_t(src.height)}, d{int32_t(dw), int32_t(dh)};
  const int32_t ss = int32_t(src.width * sizeof(T)), ds = int32_t(dw * sizeof(T));
  if constexpr (std::is_same_v<T, uint8_t>) {
    // Height is tested before width, so a 1 x 1 source goes to the row member. The two-dimensional
    // member is reached only when both sides exceed one.
    if (src.height == 1) pyramidUpRate2Row_8u_C1R(src.v.data(), out.v.data(), d, ds, s.width);
    else if (src.width == 1)
      pyramidUpRate2Column_8u_C1R(src.v.data(), ss, out.v.data(), ds, s.height, d);
    else pyramidUpRate2_8u_C1R(src.v.data(), ss, out.v.data(), ds, s, work.data(), d);
  } else if (f == f32C1L) {
    // The 64-bit members take loose numbers instead of ImageSize, and their order differs between
    // the row, column and two-dimensional calls. Swapped arguments would still compile.
    if (src.height == 1)
      pyramidUpRate2Row_32f_C1R_L(src.v.data(), out.v.data(), dh, ds, src.width, dw);
    else if (src.width == 1)
      pyramidUpRate2Column_32f_C1R_L(src.v.data(), ss, out.v.data(), ds, src.height, dw, dh);
    else
      pyramidUpRate2_32f_C1R_L(src.v.data(), ss, out.v.data(), ds, dh, src.width, src.height, dw,
                               work.data());
  } else {
    if (src.height == 1) pyramidUpRate2Row_32f_C1R(src.v.data(), out.v.data(), d, ds, s.width);
    else if (src.width == 1)
      pyramidUpRate2Column_32f_C1R(src.v.data(), ss, out.v.data(), ds, s.height, d);
    else pyramidUpRate2_32f_C1R(src.v.data(), ss, out.v.data(), ds, d, s, work.data());
  }
  return out;
}

// Runs one call through the public function and decides from two signs which path it took: the
// output must equal that path's reference bit for bit, and the same spec used in place must give
// that path's status. `doubling` names the path expected.
template <typename T, typename Tap>
void expectPath(UpForm f, const std::vector<double>& taps, float rate, int64_t w, int64_t h,
                bool doubling) {
  const std::string name = std::string(info(f).name) + " k" + std::to_string(taps.size()) +
                           " rate " + std::to_string(rate) + " " + std::to_string(w) + "x" +
                           std::to_string(h);
  GuardedSpec g = makeSpec(f, w, h, rate, taps);
  // Only a negative status stops the check; a positive one from laying the spec still leaves a
  // spec to run with.
  ASSERT_GE(g.status, 0) << name;
  ImageSize lo{}, hi{};
  // The upper end of the up range is used as the destination, for example 18 x 12 for a 9 x 6
  // source at rate 2.
  ASSERT_EQ(oxviGetPyramidUpROI({int32_t(w), int32_t(h)}, &lo, &hi, rate), StatusNoError);
  const int64_t C = info(f).channels;
  const Image<T> src = randomImage<T>(w, h, C, 21, 0, std::is_same_v<T, float> ? 1.0 : 200.0);
  oxvtest::GuardedPlane<T> s = planeOf(src);
  oxvtest::GuardedPlane<T> d(hi.width, hi.height, int(C));
  ASSERT_EQ(upRun(f, s.data(), s.step(), w, h, d.data(), d.step(), hi.width, hi.height, g.spec),
            StatusNoError)
      << name;
  const Image<T> got = imageOf(d);
  // The reference takes the taps as the spec holds them, not as the caller gave them, so it works
  // with the same rounded weights as the run under test.
  const Image<T> generic =
      genericReference<T, Tap>(f, src, hi.width, hi.height, rate, storedTaps(f, g.spec));
  // In place the doubling answers -9998 and the generic path runs: this tells
  // the paths apart where their values agree (32f at rate 2, whose weights are
  // powers of two, gives the same bits either way).
  std::vector<T> plane(size_t(hi.width * hi.height * C));
  // The pixels are packed at the source's own width while the call below steps by hi.width, so its
  // rows are not those of src. That does no harm, because only the status of the in-place call is
  // examined.
  std::copy(src.v.begin(), src.v.end(), plane.begin());
  const StatusCode inPlace = upRun(f, plane.data(), hi.width * C * int64_t(sizeof(T)), w, h,
                                   plane.data(), hi.width * C * int64_t(sizeof(T)), hi.width,
                                   hi.height, g.spec);
  if (!doubling) {
    EXPECT_EQ(got.v, generic.v) << name << ": not the generic path";
    EXPECT_EQ(inPlace, StatusNoError) << name;
    return;
  }
  Image<T> fixed;
  // The 16u type has no doubling member, and rate2Reference would not compile for it. If a 16u
  // case were marked as doubling, `fixed` would stay empty and the comparison below would fail.
  if constexpr (!std::is_same_v<T, uint16_t>) fixed = rate2Reference(f, src, hi.width, hi.height);
  EXPECT_EQ(got.v, fixed.v) << name << ": not the doubling";
  EXPECT_EQ(inPlace, StatusInPlaceNotSupported) << name;
}

TEST(LayerUp, PathChoice) {
  // kBinomial divided by its sum 16; these values are exact in a float.
  const std::vector<double> sixteenths{0.0625, 0.25, 0.375, 0.25, 0.0625};
  // Floats just above 2 are about 2.4e-7 apart, so this is a value distinct from 2.0f. It shows
  // that the rate is compared exactly and not within a tolerance.
  const float nearly2 = 2.00001f;
  // 32f one channel: the doubling when the stored taps are the sixteenths at rate 2.0
  expectPath<float, float>(f32C1, kBinomial, 2.0f, 9, 6, true);
  // The sum is 32, and 2/32, 8/32, 12/32 reduce to the same sixteenths, so the scaled taps also
  // reach the doubling.
  expectPath<float, float>(f32C1, {2, 8, 12, 8, 2}, 2.0f, 9, 6, true);
  expectPath<float, float>(f32C1, sixteenths, 2.0f, 9, 6, true);
  expectPath<float, float>(f32C1, kBinomial, nearly2, 9, 6, false);
  expectPath<float, float>(f32C1, kBinomial, 1.5f, 9, 6, false);
  // Five symmetric taps that sum to 17: the shape is close to the binomial, but the weights are
  // not the sixteenths.
  expectPath<float, float>(f32C1, {1, 4, 7, 4, 1}, 2.0f, 9, 6, false);
  // Three taps at rate 2 stay on the generic path; the doubling needs all five.
  expectPath<float, float>(f32C1, {1, 2, 1}, 2.0f, 9, 6, false);
  expectPath<float, float>(f32C1L, kBinomial, 2.0f, 9, 6, true);
  expectPath<float, float>(f32C1L, {2, 8, 12, 8, 2}, 2.0f, 9, 6, true);
  expectPath<float, float>(f32C1L, kBinomial, nearly2, 9, 6, false);
  // one row (the height test first), one column
  for (UpForm f : {f32C1, f32C1L}) {
    expectPath<float, float>(f, kBinomial, 2.0f, 1, 1, true);
    expectPath<float, float>(f, kBinomial, 2.0f, 5, 1, true);
    expectPath<float, float>(f, kBinomial, 2.0f, 1, 5, true);
  }
  // 8u one channel: the doubling only for the given taps 1, 4, 6, 4, 1 at 2.0
  expectPath<uint8_t, int16_t>(u8C1, kBinomial, 2.0f, 9, 6, true);
  expectPath<uint8_t, int16_t>(u8C1, kBinomial, 2.0f, 7, 1, true);
  expectPath<uint8_t, int16_t>(u8C1, kBinomial, 2.0f, 1, 7, true);
  expectPath<uint8_t, int16_t>(u8C1, kBinomial, 1.5f, 9, 6, false);
  expectPath<uint8_t, int16_t>(u8C1, kBinomial, 3.0f, 9, 6, false);
  // The scaled taps that were enough for 32f do not select the doubling here.
  expectPath<uint8_t, int16_t>(u8C1, {2, 8, 12, 8, 2}, 2.0f, 9, 6, false);
  // never for 16u or three channels
  expectPath<uint16_t, int16_t>(u16C1, kBinomial, 2.0f, 9, 6, false);
  expectPath<uint8_t, int16_t>(u8C3, kBinomial, 2.0f, 9, 6, false);
  expectPath<float, float>(f32C3, kBinomial, 2.0f, 9, 6, false);
}

// ---- check order -----------------------------------------------------------------------------
struct RunArgs {
  // The defaults describe a valid call, 6 x 5 to 12 x 10 at rate 2 with exact steps, so a case
  // names only the faults it adds.
  bool nullSrc = false, nullDst = false, nullSpec = false;
  int64_t sw = 6, sh = 5, dw = 12, dh = 10;
  int64_t srcStepDelta = 0, dstStepDelta = 0;  // added to the rows' bytes
  // NaN compares unequal to 0, so a NaN rate is written too.
  float specRate = 0;                          // written into the spec when not 0
};

struct OrderCase {
  const char* what;
  RunArgs a;
  StatusCode expected;
  bool floatOnly = false;  // -108 needs elements wider than a byte
};

TEST(LayerUp, RunCheckOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Most cases carry a second fault that belongs to a later check, and the expected status is that
  // of the earlier one. The order shown is null pointers, source size, steps too short, step
  // alignment, the spec's rate, then the destination's range. With a height of 0 and a source step
  // one byte short, for instance, the size error wins. A delta of -1 also misaligns wide elements,
  // so too short comes before misaligned. The last two cases lie just outside the range 11 to 12
  // by 9 to 10.
  const OrderCase cases[] = {
      {"valid", {}, StatusNoError},
      {"null src", {.nullSrc = true, .sh = 0}, StatusNullPointer},
      {"null dst", {.nullDst = true, .srcStepDelta = -1}, StatusNullPointer},
      {"null spec", {.nullSpec = true, .dw = 40}, StatusNullPointer},
      {"height", {.sh = 0, .srcStepDelta = -1}, StatusSizeError},
      {"width", {.sw = 0, .dh = 99}, StatusSizeError},
      {"src step", {.srcStepDelta = -1, .dstStepDelta = -1}, StatusStepError},
      {"dst step", {.dstStepDelta = -1, .specRate = nan}, StatusStepError},
      {"src step alignment", {.srcStepDelta = 1, .specRate = 1.0f}, StatusStepAlignmentError, true},
      {"dst step alignment", {.dw = 40, .dstStepDelta = 1}, StatusStepAlignmentError, true},
      {"spec rate NaN", {.dw = 40, .specRate = nan}, StatusBadArgument},
      {"spec rate 1", {.specRate = 1.0f}, StatusBadArgument},
      {"spec rate above 10", {.specRate = 10.5f}, StatusBadArgument},
      {"dst too narrow", {.dw = 10}, StatusSizeError},
      {"dst too high", {.dh = 11}, StatusSizeError},
  };
  for (UpForm f : kAllUpForms)
    for (const OrderCase& c : cases) {
      // Despite the flag's name the 16u members run these cases as well; only one-byte elements
      // are skipped, since for them a step of one more byte is still aligned.
      if (c.floatOnly && info(f).elementBytes == 1) continue;
      GuardedSpec g = makeSpec(f, 6, 5, 2.0f, {1, 2, 1});
      ASSERT_EQ(g.status, StatusNoError);
      if (c.a.specRate != 0) {
        // The rate lies at byte 44 of the record when its sizes are 64-bit and at byte 36
        // otherwise. Writing it after the spec has been laid lets the run function meet a bad
        // rate. A change to the record's layout must be followed here.
        const size_t at = info(f).sizesL ? 44 : 36;
        std::memcpy(g.bytes() + at, &c.a.specRate, sizeof(float));
      }
      const int64_t px = pixelBytes(f);
      std::vector<uint8_t> src(4096, 3), dst(8192, 0xEE);
      const StatusCode st =
          upRun(f, c.a.nullSrc ? nullptr : src.data(), c.a.sw * px + c.a.srcStepDelta, c.a.sw,
                c.a.sh, c.a.nullDst ? nullptr : dst.data(), c.a.dw * px + c.a.dstStepDelta, c.a.dw,
                c.a.dh, c.a.nullSpec ? nullptr : g.spec);
      EXPECT_EQ(st, c.expected) << info(f).name << " " << c.what;
      if (c.expected != StatusNoError)
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xEE), long(dst.size()))
            << info(f).name << " " << c.what;
    }
}

// ---- specs used with another call ---------------------------------------------------------------
TEST(LayerUp, SpecOfAnotherMemberOrSource) {
  struct Case {
    UpForm laidFor, usedWith;
  };
  // The pairs differ in channel count, in element type, in both, or only in the 32-bit or 64-bit
  // form of the same 32f member.
  const Case others[] = {{u8C1, u8C3}, {u8C3, u8C1}, {u16C1, u8C1}, {u8C1, u16C1},
                         {f32C1, f32C3}, {f32C3, f32C1}, {u16C3, f32C3}, {f32C1, u16C1},
                         {f32C1, f32C1L}, {f32C1L, f32C1}, {f32C1L, f32C3}};
  std::vector<uint8_t> src(8192, 2), dst(65536, 0xEE);
  for (const Case& c : others) {
    GuardedSpec g = makeSpec(c.laidFor, 6, 5, 2.0f, {1, 2, 1});
    ASSERT_EQ(g.status, StatusNoError);
    const int64_t px = pixelBytes(c.usedWith);
    // Sizes and steps are valid for the member being called, 6 x 5 to 12 x 10 at rate 2, which
    // leaves the spec as the only reason to refuse.
    EXPECT_EQ(upRun(c.usedWith, src.data(), 6 * px, 6, 5, dst.data(), 12 * px, 12, 10, g.spec),
              StatusBadArgument)
        << info(c.laidFor).name << " used with " << info(c.usedWith).name;
  }
  // One count after the loop covers all the refused calls, as they share this destination.
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xEE), long(dst.size()));
  // A larger source than the spec was laid for; a smaller one runs as with
  // its own spec.
  for (UpForm f : kAllUpForms) {
    const int64_t px = pixelBytes(f);
    GuardedSpec g = makeSpec(f, 6, 5, 3.0f, {1, 3, 1});
    // The destination is three times the source in both calls, so it lies in the up range; what
    // fails is one column, then one row, more than the spec was laid for.
    EXPECT_EQ(upRun(f, src.data(), 7 * px, 7, 5, dst.data(), 21 * px, 21, 15, g.spec),
              StatusSizeError);
    EXPECT_EQ(upRun(f, src.data(), 6 * px, 6, 6, dst.data(), 18 * px, 18, 18, g.spec),
              StatusSizeError);
    std::vector<uint8_t> small(256);
    for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(i * 7);
    // The fourth byte of each float is its top byte in little-endian order. Set to 0x3F, it keeps
    // every value between 0.5 and 2, where the raw pattern could form huge values or NaN.
    if (!integerTaps(f))
      for (size_t i = 3; i < small.size(); i += 4) small[i] = 0x3F;
    // Different fills make a byte that neither call writes show up as a mismatch.
    std::vector<uint8_t> a(4096, 1), b(4096, 2);
    ASSERT_EQ(upRun(f, small.data(), 4 * px, 4, 3, a.data(), 12 * px, 12, 9, g.spec), 0);
    GuardedSpec own = makeSpec(f, 4, 3, 3.0f, {1, 3, 1});
    ASSERT_EQ(upRun(f, small.data(), 4 * px, 4, 3, b.data(), 12 * px, 12, 9, own.spec), 0);
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 12 * 9 * px),
              std::vector<uint8_t>(b.begin(), b.begin() + 12 * 9 * px))
        << info(f).name;
  }
}

// ---- in place -------------------------------------------------------------------------------------
// The source in the first rows of the destination's plane (the same pointer
// and step), or one row below its start: the doubling answers -9998, the
// generic path gives its out-of-place bytes.
TEST(LayerUp, InPlace) {
  struct Case {
    UpForm form;
    std::vector<double> taps;
    float rate;
    int64_t w, h;
    bool doubling;
  };
  const Case cases[] = {
      {u8C1, kBinomial, 2.0f, 9, 6, true},   {u8C1, kBinomial, 2.0f, 9, 1, true},
      {u8C1, kBinomial, 2.0f, 1, 6, true},   {f32C1, kBinomial, 2.0f, 9, 6, true},
      {f32C1, kBinomial, 2.0f, 9, 1, true},  {f32C1L, kBinomial, 2.0f, 1, 6, true},
      {f32C1L, kBinomial, 2.0f, 7, 5, true}, {u8C1, kBinomial, 1.5f, 9, 6, false},
      {u8C3, kBinomial, 2.0f, 5, 4, false},  {u16C1, {1, 2, 1}, 3.0f, 5, 4, false},
      {u16C3, kBinomial, 2.0f, 1, 4, false}, {f32C1, {1, 2, 1}, 2.0f, 8, 3, false},
      {f32C3, kBinomial, 1.1f, 6, 6, false}, {f32C1L, {1, 3, 1}, 7.3f, 3, 2, false},
  };
  for (const Case& c : cases)
    for (int64_t offsetRows : {0, 1}) {
      const std::string name = std::string(info(c.form).name) + " " + std::to_string(c.w) + "x" +
                               std::to_string(c.h) + " rate " + std::to_string(c.rate) +
                               " offset " + std::to_string(offsetRows);
      GuardedSpec g = makeSpec(c.form, c.w, c.h, c.rate, c.taps);
      ASSERT_EQ(g.status, StatusNoError);
      ImageSize lo{}, hi{};
      ASSERT_EQ(oxviGetPyramidUpROI({int32_t(c.w), int32_t(c.h)}, &lo, &hi, c.rate), 0);
      // Source and destination share this step, as in-place use requires; it is set by the wider
      // destination.
      const int64_t px = pixelBytes(c.form), step = hi.width * px;
      // The additional row gives a source that starts one row down space to end inside the plane.
      std::vector<uint8_t> plane(size_t(step * (hi.height + 1)), 0);
      for (int64_t y = 0; y < c.h; ++y)
        for (int64_t i = 0; i < c.w * px; ++i)
          plane[size_t((y + offsetRows) * step + i)] = uint8_t(y * 31 + i * 7 + 1);
      // Keeps the floats between 0.5 and 2. The step is a multiple of 4 for these members, so the
      // top bytes line up in each row.
      if (!integerTaps(c.form))
        for (size_t i = 3; i < plane.size(); i += 4) plane[i] = 0x3F;
      // out of place first
      std::vector<uint8_t> src(plane.begin() + offsetRows * step, plane.end());
      std::vector<uint8_t> expected(plane.size(), 0);
      ASSERT_EQ(upRun(c.form, src.data(), step, c.w, c.h, expected.data(), step, hi.width,
                      hi.height, g.spec),
                StatusNoError);
      // Drops the additional row, which the destination does not include, so the sizes match in
      // the comparison below.
      expected.resize(size_t(step * hi.height));
      const std::vector<uint8_t> before = plane;
      const StatusCode st = upRun(c.form, plane.data() + offsetRows * step, step, c.w, c.h,
                                  plane.data(), step, hi.width, hi.height, g.spec);
      if (c.doubling) {
        EXPECT_EQ(st, StatusInPlaceNotSupported) << name;
        // The refusal must come before the first store, since the source lies in this same plane.
        EXPECT_EQ(plane, before) << name;
      } else {
        ASSERT_EQ(st, StatusNoError) << name;
        EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + step * hi.height), expected)
            << name;
      }
    }
}

// ---- geometries no memory can hold ------------------------------------------------------------------
TEST(LayerUp, HugeGeometries) {
  struct Case {
    const char* what;
    int64_t specW, specH;
    float rate;
    int64_t sw, sh, srcStep, dw, dh, dstStep;
    StatusCode expected;
  };
  const int64_t max64 = std::numeric_limits<int64_t>::max();
  // Steps are in bytes and a pixel has 4. Four rows at 2^62 span 3 * 2^62 and eight at 2^61 span 7
  // * 2^61, both past 2^63, while a single row takes no step and runs. A width of 2^60 at rate 10
  // passes 2^63 in the up range. A width of 2^62 needs 2^64 bytes, which would wrap to 0 and seem
  // to fit its step if multiplied carelessly. The last case fits in width and fails because two
  // rows exceed a spec laid for one.
  const Case cases[] = {
      {"source rows beyond 2^63", 4, 4, 2.0f, 4, 4, kBig, 8, 8, 32, StatusSizeTooLarge},
      {"destination rows beyond 2^63", 4, 4, 2.0f, 4, 4, 16, 8, 8, kBig / 2, StatusSizeTooLarge},
      {"step 2^62 on one row", 4, 4, 2.0f, 4, 1, kBig, 8, 2, 32, StatusNoError},
      {"up range beyond 2^63", 4, 4, 10.0f, int64_t{1} << 60, 1, kBig, 8, 1, 32, StatusSizeTooLarge},
      {"width 2^59 + 1, wider than the spec", 4, 4, 2.0f, (int64_t{1} << 59) + 1, 1, kBig,
       (int64_t{1} << 60) + 2, 1, kBig + 8, StatusSizeError},
      {"row bytes beyond 2^63", 4, 4, 2.0f, kBig, 1, max64, 8, 1, 32, StatusStepError},
      {"width 2^31", int64_t{1} << 31, 1, 2.0f, int64_t{1} << 31, 2, int64_t{1} << 33,
       int64_t{1} << 32, 1, kBig, StatusSizeError},
  };
  for (const Case& c : cases) {
    // Init writes the record and the taps only: a few bytes serve any size.
    std::vector<uint8_t> mem(4096);
    void* spec = nullptr;
    ASSERT_EQ(upInit(f32C1L, mem.data(), c.specW, c.specH, c.rate, {1, 2, 1}, 3, 2, &spec), 0)
        << c.what;
    // The one accepted case, 4 x 1 to 8 x 2, reads 4 floats and writes 16. The others have to be
    // refused by arithmetic alone, before a pixel is touched.
    std::vector<float> src(64, 1.0f), dst(64, 0.0f);
    EXPECT_EQ(upRun(f32C1L, src.data(), c.srcStep, c.sw, c.sh, dst.data(), c.dstStep, c.dw, c.dh,
                    spec),
              c.expected)
        << c.what;
  }
  // 32-bit members: an up range beyond 2^31 - 1
  GuardedSpec g = makeSpec(u8C1, 4, 4, 2.0f, {1, 2, 1});
  std::vector<uint8_t> buf(64);
  // A width of 2^30 at rate 2 gives 2^31, one more than an int32_t holds. The source is also far
  // wider than the spec's 4, so the status shows that the range is computed before the source is
  // compared with the spec.
  EXPECT_EQ(upRun(u8C1, buf.data(), int64_t{1} << 30, int64_t{1} << 30, 1, buf.data(), 32, 8, 8,
                  g.spec),
            StatusSizeTooLarge);
}

}  // namespace
