// Layer down, 16u: the order of the checks (nothing written on failure),
// the destination size from the level table or the rule, specs laid for
// another call, regions the kernel is not smaller than in exactly a spec's
// bytes, and in-place calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"
#include "pyramid/layer_down.h"

namespace {

using namespace pyrtest;
using oxv::pyramid::LayerDownForm;

const std::vector<double> k14641 = {1, 4, 6, 4, 1};

template <class T>
void storeField(LaidSpec& s, size_t offset, T v) {
  std::memcpy(s.mem.data() + offset, &v, sizeof v);
}

struct Call {
  const uint16_t* src;
  int32_t srcStep;
  ImageSize srcRoi;
  uint16_t* dst;
  int32_t dstStep;
  ImageSize dstRoi;
  void* spec;
  int32_t px;  // bytes per pixel
};

TEST(LayerDownChecks, CheckOrderAndNothingWritten) {
  for (int32_t ch : {1, 3}) {
    const int32_t px = 2 * ch;  // bytes per pixel
    LaidSpec spec = laySpec(form16u(ch), 40, 30, 2.0f, k14641);
    LaidSpec spec8 = laySpec(ch == 1 ? k8uC1 : k8uC3, 40, 30, 2.0f, k14641);
    LaidSpec spec32 = laySpec(ch == 1 ? k32fC1 : k32fC3, 40, 30, 2.0f, k14641);
    LaidSpec specOther = laySpec(form16u(4 - ch), 40, 30, 2.0f, k14641);
    const Image<uint16_t> im = randomImage<uint16_t>(41, 31, ch, 3, 0, 65535);
    auto src = toPlane(im, 41 * px + 2);
    oxvtest::GuardedPlane<uint16_t> dst(21, 16, ch, 21 * px + 4);
    const Call good{src.data(), src.step32(), {40, 30}, dst.data(), dst.step32(), {20, 15}, spec.spec, px};
    ASSERT_EQ(layerDown16u(ch, good.src, good.srcStep, good.srcRoi, good.dst, good.dstStep, good.dstRoi,
                           good.spec),
              StatusNoError);

    struct Case {
      const char* what;
      StatusCode want;
      void (*change)(Call&, void* s8, void* s32, void* sOther);
    };
    const Case cases[] = {
        {"null source", StatusNullPointer, [](Call& c, void*, void*, void*) { c.src = nullptr; }},
        {"null destination", StatusNullPointer, [](Call& c, void*, void*, void*) { c.dst = nullptr; }},
        {"null spec", StatusNullPointer, [](Call& c, void*, void*, void*) { c.spec = nullptr; }},
        {"null before sizes", StatusNullPointer,
         [](Call& c, void*, void*, void*) { c.dst = nullptr, c.srcRoi.height = 0; }},
        {"height 0", StatusSizeError, [](Call& c, void*, void*, void*) { c.srcRoi.height = 0; }},
        {"width 0", StatusSizeError, [](Call& c, void*, void*, void*) { c.srcRoi.width = 0; }},
        {"negative width", StatusSizeError, [](Call& c, void*, void*, void*) { c.srcRoi.width = -3; }},
        {"sizes before steps", StatusSizeError,
         [](Call& c, void*, void*, void*) { c.srcRoi.height = -1, c.srcStep = 1; }},
        {"source step below the row", StatusStepError,
         [](Call& c, void*, void*, void*) { c.srcStep = c.srcRoi.width * c.px - 2; }},
        {"negative source step", StatusStepError, [](Call& c, void*, void*, void*) { c.srcStep = -c.srcStep; }},
        {"destination step below the row", StatusStepError,
         [](Call& c, void*, void*, void*) { c.dstStep = c.dstRoi.width * c.px - 2; }},
        {"short step before odd step", StatusStepError,
         [](Call& c, void*, void*, void*) { c.srcStep = 3, c.dstStep += 1; }},
        {"odd source step", StatusStepAlignmentError, [](Call& c, void*, void*, void*) { c.srcStep += 1; }},
        {"odd destination step", StatusStepAlignmentError, [](Call& c, void*, void*, void*) { c.dstStep += 1; }},
        {"destination one row short", StatusSizeError, [](Call& c, void*, void*, void*) { c.dstRoi.height -= 1; }},
        {"destination one narrower", StatusSizeError, [](Call& c, void*, void*, void*) { c.dstRoi.width -= 1; }},
        {"destination one wider", StatusSizeError, [](Call& c, void*, void*, void*) { c.dstRoi.width += 1; }},
        {"destination 0 x 0", StatusSizeError, [](Call& c, void*, void*, void*) { c.dstRoi = {0, 0}; }},
        {"destination of the source size", StatusSizeError,
         [](Call& c, void*, void*, void*) { c.dstRoi = {40, 30}, c.dstStep = c.srcStep; }},
        {"an 8u spec", StatusBadArgument, [](Call& c, void* s8, void*, void*) { c.spec = s8; }},
        {"a 32f spec", StatusBadArgument, [](Call& c, void*, void* s32, void*) { c.spec = s32; }},
        {"the other channel count", StatusBadArgument, [](Call& c, void*, void*, void* so) { c.spec = so; }},
        {"a source wider than its spec's", StatusSizeError,
         [](Call& c, void*, void*, void*) { c.srcRoi.width = 41, c.dstRoi.width = 21; }},
        {"a source higher than its spec's", StatusSizeError,
         [](Call& c, void*, void*, void*) { c.srcRoi.height = 31, c.dstRoi.height = 16; }},
        {"a smaller source", StatusNoError,
         [](Call& c, void*, void*, void*) { c.srcRoi = {39, 29}, c.dstRoi = {20, 15}; }},
    };
    for (const Case& k : cases) {
      Call c = good;
      k.change(c, spec8.spec, spec32.spec, specOther.spec);
      std::vector<uint8_t> specBefore(spec.mem.data(), spec.mem.data() + spec.size);
      std::fill(dst.bytes(), dst.bytes() + (dst.height() - 1) * dst.step() + dst.rowBytes(), uint8_t{0xCD});
      const StatusCode got = layerDown16u(ch, c.src, c.srcStep, c.srcRoi, c.dst, c.dstStep, c.dstRoi, c.spec);
      EXPECT_EQ(got, k.want) << k.what << " C" << ch;
      if (k.want != StatusNoError) {
        EXPECT_EQ(std::memcmp(specBefore.data(), spec.mem.data(), specBefore.size()), 0) << k.what;
        EXPECT_TRUE(std::all_of(dst.bytes(), dst.bytes() + dst.step() * (dst.height() - 1) + dst.rowBytes(),
                                [](uint8_t b) { return b == 0xCD; }))
            << k.what;
      }
    }

    // This spec's rate (before the destination size), its ready flag (only
    // when the size comes from the rule).
    auto callWith = [&](ImageSize s, ImageSize d) {
      return layerDown16u(ch, src.data(), src.step32(), s, dst.data(), dst.step32(), d, spec.spec);
    };
    const size_t rateAt = offsetof(PyramidLayerDownSpec, rate), readyAt = offsetof(PyramidLayerDownSpec, ready);
    for (float bad : {1.0f, 0.5f, 10.5f, std::numeric_limits<float>::quiet_NaN()}) {
      storeField(spec, rateAt, bad);
      EXPECT_EQ(callWith({40, 30}, {20, 15}), StatusBadArgument) << bad;
      EXPECT_EQ(callWith({40, 30}, {3, 3}), StatusBadArgument) << bad;
    }
    storeField(spec, rateAt, 2.0f);
    storeField(spec, readyAt, int32_t{0});
    EXPECT_EQ(callWith({40, 30}, {20, 15}), StatusNoError);     // from the level table
    EXPECT_EQ(callWith({20, 15}, {10, 8}), StatusNoError);      // its next entry
    EXPECT_EQ(callWith({39, 30}, {20, 15}), StatusBadArgument);  // from the rule
    EXPECT_EQ(callWith({39, 30}, {19, 15}), StatusSizeError);   // the size before ready
    storeField(spec, readyAt, int32_t{1});
    EXPECT_EQ(callWith({39, 30}, {20, 15}), StatusNoError);
  }
}

TEST(LayerDownChecks, DestinationFromTheLevelTable) {
  // A spec for 64 x 64 at rate 1.5 serves every level of its table, and
  // sizes off the table by the rule; the table's last entry (1 x 1) by the
  // rule too.
  for (int32_t ch : {1, 3}) {
    LaidSpec s = laySpec(form16u(ch), 64, 64, 1.5f, {1, 2, 1});
    const SpecFields f = readSpec(form16u(ch), s.mem.data());
    const auto* table = reinterpret_cast<const ImageSize*>(f.levelSizes);
    for (int32_t i = 0; i <= f.lastLevel; ++i) {
      const ImageSize a = table[i];
      const ImageSize b = i < f.lastLevel ? table[i + 1] : downOf(a.width, a.height, 1.5f);
      const Image<uint16_t> im = randomImage<uint16_t>(a.width, a.height, ch, 60 + i, 0, 65535);
      auto sp = toPlane(im);
      oxvtest::GuardedPlane<uint16_t> dst(b.width, b.height, ch);
      ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), a, dst.data(), dst.step32(), b, s.spec), StatusNoError)
          << a.width << "x" << a.height;
      EXPECT_EQ(dst.pixels(), model16u(im, copyAsInt(form16u(ch), s), 1.5f, b.width, b.height).v);
    }
    for (ImageSize a : {ImageSize{50, 61}, ImageSize{7, 64}, ImageSize{64, 2}}) {
      const ImageSize b = downOf(a.width, a.height, 1.5f);
      const Image<uint16_t> im = randomImage<uint16_t>(a.width, a.height, ch, 9, 0, 65535);
      auto sp = toPlane(im);
      oxvtest::GuardedPlane<uint16_t> dst(b.width, b.height, ch);
      ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), a, dst.data(), dst.step32(), b, s.spec), StatusNoError);
      EXPECT_EQ(dst.pixels(), model16u(im, copyAsInt(form16u(ch), s), 1.5f, b.width, b.height).v);
    }
  }
}

TEST(LayerDownChecks, RatesNearTwoThatDoNotHalve) {
  // Inside the band of 2 but not 2: 4 x 4 at 1.999985 has a 3 x 3 level,
  // which interpolation fills (the decimation would give 2 x 2); an even
  // side at 1.99999 gets n / 2 + 1.  Destinations of exactly their bytes.
  const struct {
    int64_t w, h;
    float rate;
    std::vector<double> taps;
  } cases[] = {{4, 4, 1.999985f, {1, 2, 1}},      {4, 4, 1.999985f, {1, 4, 6, 4, 1}},
               {40, 8, 1.99999f, {1, 4, 6, 4, 1}}, {26, 6, 1.99999f, {1, 2, 1}},
               {41, 9, 2.00001f, {1, 4, 6, 4, 1}}};
  for (const auto& c : cases)
    for (int32_t ch : {1, 3})
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        LaidSpec s = laySpec(form16u(ch), c.w, c.h, c.rate, c.taps);
        const ImageSize d = downOf(c.w, c.h, c.rate);
        if (c.w == 4) EXPECT_EQ(d.width, 3);
        const Image<uint16_t> im = randomImage<uint16_t>(c.w, c.h, ch, 5, 0, 65535);
        auto sp = toPlane(im);
        oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, ch);
        ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{int32_t(c.w), int32_t(c.h)}, dst.data(),
                               dst.step32(), d, s.spec),
                  StatusNoError);
        const auto want = model16u(im, copyAsInt(form16u(ch), s), c.rate, d.width, d.height);
        EXPECT_EQ(dst.pixels(), want.v) << c.w << "x" << c.h << " rate " << c.rate;
        // Every pixel written: a second call over a different fill agrees.
        std::memset(dst.bytes(), 0x5A, static_cast<size_t>(d.width * d.height * ch * 2));
        ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{int32_t(c.w), int32_t(c.h)}, dst.data(),
                               dst.step32(), d, s.spec),
                  StatusNoError);
        EXPECT_EQ(dst.pixels(), want.v);
      }
}

// ---- regions the kernel is not smaller than, in exactly a spec's bytes ----------------------
TEST(LayerDownChecks, SmallImagesInsideTheWorkArea) {
  // The direct convolution reads the source through the reflection rule and
  // keeps its sums behind the plane, inside the work area Init laid (a full
  // bordered copy of 8 x 1000 with 9 taps would not fit its 32f spec, nor a
  // 31 x 31 level with 31 taps the 62 x 62 spec's work area).
  const struct {
    int64_t specW, specH, w, h;
    int32_t k;
  } cases[] = {{8, 1000, 8, 1000, 9}, {62, 62, 31, 31, 31}, {1000, 8, 1000, 8, 9}, {62, 62, 62, 31, 31},
               {40, 40, 40, 3, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "spec " << c.specW << "x" << c.specH << " call " << c.w << "x" << c.h
                                      << " k" << c.k);
    std::vector<double> taps(static_cast<size_t>(c.k));
    for (int32_t i = 0; i < c.k; ++i) taps[size_t(i)] = 1 + std::min(i, c.k - 1 - i);
    for (int32_t ch : {1, 3}) {
      LaidSpec s = laySpec(form16u(ch), c.specW, c.specH, 2.0f, taps);
      ASSERT_GE(s.status, 0);
      const Image<uint16_t> im = randomImage<uint16_t>(c.w, c.h, ch, 8, 0, 65535);
      const ImageSize d = downOf(c.w, c.h, 2.0f);
      auto sp = toPlane(im);
      oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, ch);
      ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{int32_t(c.w), int32_t(c.h)}, dst.data(),
                             dst.step32(), d, s.spec),
                StatusNoError);
      EXPECT_EQ(dst.pixels(), model16u(im, copyAsInt(form16u(ch), s), 2.0f, d.width, d.height).v) << "C" << ch;
    }
    // 32f one channel (the core: its export comes with its kernels).
    LaidSpec s = laySpec(k32fC1, c.specW, c.specH, 2.0f, taps);
    const Image<float> im = randomImage<float>(c.w, c.h, 1, 8, 0.0, 1.0);
    const ImageSize d = downOf(c.w, c.h, 2.0f);
    auto sp = toPlane(im);
    oxvtest::GuardedPlane<float> dst(d.width, d.height, 1);
    ASSERT_EQ(oxv::pyramid::pyramidLayerDownCore<LayerDownForm::k32fC1>(
                  sp.data(), sp.step32(), ImageSize{int32_t(c.w), int32_t(c.h)}, dst.data(), dst.step32(), d,
                  static_cast<PyramidLayerDownSpec*>(s.spec)),
              StatusNoError);
    const auto want =
        modelResample<float>(modelSmoothSmall<float, float>(im, copyAsFloat(k32fC1, s), true), d.width, d.height, 2.0f);
    const auto got = dst.pixels();
    EXPECT_EQ(std::memcmp(got.data(), want.v.data(), got.size() * 4), 0) << "32f";
  }
}

TEST(LayerDownChecks, GeometriesBeyondSixtyFourBits) {
  // The form with 64-bit sizes: a region whose rows times its step 64 bits
  // cannot express is refused before anything is touched (the core; its
  // export comes with its kernels).  16 x 16 with 17 taps takes the
  // small-image path, which needs no kernel.
  LaidSpec s = laySpec(k32fC1L, 16, 16, 2.0f, std::vector<double>(17, 1.0));
  const ImageSizeL src{16, 16}, dst{8, 8};
  std::vector<float> in(256, 1.0f), out(64, 0.0f);
  auto call = [&](int64_t srcStep, int64_t dstStep) {
    return oxv::pyramid::pyramidLayerDownCore<LayerDownForm::k32fC1L>(
        in.data(), srcStep, src, out.data(), dstStep, dst, static_cast<PyramidLayerDownSpecL*>(s.spec));
  };
  EXPECT_EQ(call(int64_t{1} << 60, 32), StatusSizeTooLarge);  // 15 rows of 2^60
  EXPECT_EQ(call(64, int64_t{1} << 61), StatusSizeTooLarge);  // 7 rows of 2^61
  EXPECT_EQ(call(INT64_MAX - 3, 32), StatusSizeTooLarge);
  EXPECT_EQ(call((int64_t{1} << 60) + 2, 32), StatusStepAlignmentError);  // its low 32 bits are 2
  EXPECT_EQ(call(64, 32), StatusNoError);
  EXPECT_EQ(out[0], 1.0f);

  // 32-bit steps: a plane whose rows would pass the end of the address
  // space (no such memory exists; nothing is read).
  LaidSpec s16 = laySpec(k16uC1, 16, 16, 2.0f, {1, 2, 1});
  uint16_t dst16[64];
  const auto* top = reinterpret_cast<const uint16_t*>(UINTPTR_MAX - 511);
  EXPECT_EQ(oxviPyramidLayerDown_16u_C1R(top, 64, ImageSize{16, 16}, dst16, 16, ImageSize{8, 8},
                                         static_cast<PyramidLayerDownSpec*>(s16.spec)),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviPyramidLayerDown_16u_C1R(dst16, 32, ImageSize{16, 2}, reinterpret_cast<uint16_t*>(UINTPTR_MAX - 7),
                                         16, ImageSize{8, 1}, static_cast<PyramidLayerDownSpec*>(s16.spec)),
            StatusSizeTooLarge);
}

// ---- in place ------------------------------------------------------------------------------------------
TEST(LayerDownChecks, InPlaceGivesTheOutOfPlaceBytes) {
  // The destination inside the source: at the same address and step, with
  // a wider or narrower step, one row down; every path (small image,
  // halving, streaming) gives the out-of-place result.
  const struct {
    int64_t w, h;
    float rate;
    std::vector<double> taps;
  } cases[] = {{3, 40, 2.0f, {1, 4, 6, 4, 1}}, {37, 21, 2.0f, {1, 4, 6, 4, 1}}, {37, 21, 1.5f, {1, 2, 1}},
               {30, 12, 2.0f, {1, 6, 15, 20, 15, 6, 1}}, {30, 12, 3.3f, {1, 6, 15, 20, 15, 6, 1}}};
  for (const auto& c : cases)
    for (int32_t ch : {1, 3})
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        LaidSpec s = laySpec(form16u(ch), c.w, c.h, c.rate, c.taps);
        const ImageSize d = downOf(c.w, c.h, c.rate);
        const ImageSize roi{int32_t(c.w), int32_t(c.h)};
        const Image<uint16_t> im = randomImage<uint16_t>(c.w, c.h, ch, 21, 0, 65535);
        const int64_t row = c.w * ch * 2;
        for (int64_t pad : {int64_t{0}, int64_t{6}})
          for (int variant = 0; variant < 4; ++variant) {
            auto sp = toPlane(im, row + pad);
            auto ref = toPlane(im, row + pad);
            oxvtest::GuardedPlane<uint16_t> out(d.width, d.height, ch);
            ASSERT_EQ(layerDown16u(ch, ref.data(), ref.step32(), roi, out.data(), out.step32(), d, s.spec),
                      StatusNoError);
            uint16_t* dst = sp.data();
            int32_t dstStep = sp.step32();
            if (variant == 1) dstStep = d.width * ch * 2;  // rows closer together
            if (variant == 2) dst = sp.row(1);
            if (variant == 3) dst = sp.data() + ch;  // one pixel to the right
            if (dstStep < d.width * ch * 2) dstStep = sp.step32();
            // Rows that fit in the source's bytes only.
            const int64_t last = (dst - sp.data()) * 2 + (d.height - 1) * int64_t{dstStep} + d.width * ch * 2;
            if (last > (c.h - 1) * sp.step() + row) continue;
            ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), roi, dst, dstStep, d, s.spec), StatusNoError);
            for (int64_t y = 0; y < d.height; ++y) {
              const uint16_t* got = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(dst) + y * dstStep);
              ASSERT_EQ(std::memcmp(got, out.row(y), static_cast<size_t>(d.width * ch * 2)), 0)
                  << c.w << "x" << c.h << " rate " << c.rate << " C" << ch << " pad " << pad << " variant " << variant
                  << " row " << y << " vector " << vector;
            }
          }
      }
}

}  // namespace
