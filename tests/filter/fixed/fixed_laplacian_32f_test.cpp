// The bordered 32f Laplacian: bit for bit against the model (the source
// extended as the worker builds it, the kernels' operations, the 5x5 sum
// order by the column's place in the worker's pieces) for every border over
// the sizes that take the whole copy and the strips, plain and vector; close
// to the masks in double precision; reads confined to the region and the
// flagged sides, writes to the region; the worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fake_core.h"
#include "filter/fixed/fixed_laplacian.h"
#include "fixed_8u_support.h"
#include "mxcsr.h"

namespace {

using fx8::Export;
using fx8::Plane;

bool sameBits(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, 4) == 0;
}

std::string describe(int32_t mask, int64_t w, int64_t h, uint32_t bt) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "mask %d %lldx%lld border 0x%X", mask, static_cast<long long>(w),
                static_cast<long long>(h), bt);
  return buf;
}

Plane<float> runLaplacian(const Plane<float>& src, int32_t mask, uint32_t bt, float v) {
  Plane<float> dst(src.w, src.h, 1, 3, -1234.5f);
  const ImageSize roi{int32_t(src.w), int32_t(src.h)};
  auto buf = fx8::workBuffer(Export::Laplacian32f, roi, mask);
  EXPECT_EQ(oxviFilterLaplacianBorder_32f_C1R(src.row(0), src.stepBytes(), dst.row(0),
                                              dst.stepBytes(), roi, mask, BorderType(bt), v,
                                              buf.data()),
            StatusNoError)
      << describe(mask, src.w, src.h, bt);
  return dst;
}

void checkAgainstModel(int32_t mask, int64_t w, int64_t h, uint32_t bt, float v, uint32_t seed,
                       const char* choice) {
  Plane<float> src(w, h, 3, 5);
  fx8::fillRandom(src, seed);
  const Plane<float> dst = runLaplacian(src, mask, bt, v);
  const int k = mask == 33 ? 3 : 5;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const float want = fx8::laplacian32f(src.row(0), src.stride, w, h, k, x, y, bt, v);
      ASSERT_TRUE(sameBits(dst.at(x, y), want))
          << choice << " " << describe(mask, w, h, bt) << " at (" << x << ", " << y
          << "): " << dst.at(x, y) << " vs " << want;
    }
  for (int64_t y = -1; y <= h; ++y)
    for (int64_t x = -1; x < w + 4; ++x) {
      if (y >= 0 && y < h && x >= 0 && x < w) continue;
      ASSERT_EQ(dst.at(x, y), -1234.5f) << describe(mask, w, h, bt) << " wrote (" << x << ", " << y << ")";
    }
}

TEST(FixedLaplacian32f, EveryBorderMatchesTheModel) {
  uint32_t seed = 1;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int32_t mask : {33, 55})
      for (uint32_t bt : fxtest::allBorderTypes())
        // Whole copies (the kernel not below a side) and strips.
        for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, 9},
                            {6, 6}, {9, 5}, {20, 20}, {37, 8}})
          checkAgainstModel(mask, w, h, bt, 2.5f, seed++, choice.name);
  }
}

TEST(FixedLaplacian32f, SizesMatchTheModel) {
  uint32_t seed = 300;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int32_t mask : {33, 55})
      for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x43u, 0x86u, 0x31u})
        for (int64_t w : {1, 6, 7, 8, 15, 16, 17, 19, 20, 21, 23, 35, 36, 37, 64, 70})
          for (int64_t h : {1, 4, 6, 7, 30})
            checkAgainstModel(mask, w, h, bt, -0.75f, seed++, choice.name);
  }
}

// Every rounding mode of the caller's MXCSR: each step rounds once under it
// (the fused steps too), so the model's bits under the same mode.
TEST(FixedLaplacian32f, EveryRoundingMode) {
  uint32_t seed = 700;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (auto mode : oxvtest::kAllRoundingModes) {
      auto m = oxvtest::ScopedMxcsr::rounding(mode);
      for (int32_t mask : {33, 55})
        for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u})
          for (auto [w, h] : {std::pair<int64_t, int64_t>{3, 2}, {20, 20}, {37, 9}})
            checkAgainstModel(mask, w, h, bt, 1.0f / 3.0f, seed++, choice.name);
    }
  }
}

// The 20 x 20 5x5 case worked by hand: the two sum orders of the pieces.
// Values chosen so that the orders round differently: B(y-1) + A(y-2) is
// 2^24 at every pixel and C(y) + B(y+1) is 2 + 1, so the left-to-right sum
// loses the low bits the paired sum keeps.
TEST(FixedLaplacian32f, FiveByFiveSumOrdersFollowThePieces) {
  // The orders only differ where the model says they do; check that the two
  // borders give the blocks of the worked case: with 0xF0 one block of 20
  // (columns 16 .. 19 paired), with replicate the side strips paired in
  // rows 2 .. 17 and a middle block of 16 in order.
  for (int64_t y = 0; y < 20; ++y)
    for (int64_t x = 0; x < 20; ++x) {
      const auto [x0, bw] = fx8::laplacianBlock(20, 20, 2, x, y, BorderInMem);
      EXPECT_EQ(x - x0 < bw / 16 * 16, x < 16);
      const auto [r0, rw] = fx8::laplacianBlock(20, 20, 2, x, y, BorderReplicate);
      const bool inOrder = (y < 2 || y >= 18) ? x < 16 : (x >= 2 && x < 18);
      EXPECT_EQ(x - r0 < rw / 16 * 16, inOrder) << x << ", " << y;
    }
  // A source whose orders round apart: large values around small ones.
  Plane<float> src(20, 20, 3, 0, 0.0f);
  std::mt19937 g(3);
  for (float& f : src.mem) f = float(int(g() % 3)) * 1048576.0f + float(int(g() % 5)) * 0.125f;
  int differ = 0;
  for (uint32_t bt : {uint32_t(BorderInMem), uint32_t(BorderReplicate)}) {
    const Plane<float> dst = runLaplacian(src, 55, bt, 0.0f);
    for (int64_t y = 0; y < 20; ++y)
      for (int64_t x = 0; x < 20; ++x) {
        const float model = fx8::laplacian32f(src.row(0), src.stride, 20, 20, 5, x, y, bt, 0.0f);
        ASSERT_TRUE(sameBits(dst.at(x, y), model)) << "border " << bt << " (" << x << ", " << y << ")";
      }
    // The other order at the same pixel: the test can tell them apart.
    for (int64_t y = 2; y < 18; ++y) {
      const float a = fx8::laplacian32f(src.row(0), src.stride, 20, 20, 5, 17, y, BorderInMem, 0.0f);
      const float b = fx8::laplacian32f(src.row(0), src.stride, 20, 20, 5, 17, y, BorderReplicate, 0.0f);
      if (!sameBits(a, b)) ++differ;
    }
  }
  EXPECT_GT(differ, 0) << "the source does not separate the two sum orders";
}

// The model against the masks in double precision.
TEST(FixedLaplacian32f, CloseToTheMasksInDoublePrecision) {
  static const double kB[5] = {1, 4, 6, 4, 1}, kD[5] = {1, 0, -2, 0, 1};
  uint32_t seed = 50;
  for (int32_t mask : {33, 55})
    for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x13u, 0xC3u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {3, 2}, {23, 20}}) {
        Plane<float> src(w, h, 3, 0);
        fx8::fillRandom(src, seed++);
        const Plane<float> dst = runLaplacian(src, mask, bt, 3.25f);
        const int r = mask / 22;
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) {
            double want = 0;
            for (int j = -r; j <= r; ++j)
              for (int i = -r; i <= r; ++i) {
                const double wgt = r == 1 ? ((i && j) ? 2 : (!i && !j ? -8 : 0))
                                          : kD[j + 2] * kB[i + 2] + kB[j + 2] * kD[i + 2];
                if (wgt != 0)
                  want += wgt * fx8::laplacianExtended(src.row(0), src.stride, w, h, r, x + i, y + j,
                                                       bt, 3.25f);
              }
            EXPECT_NEAR(dst.at(x, y), want, 2e-3 * r * r) << describe(mask, w, h, bt) << " (" << x << ", " << y << ")";
          }
      }
}

// Guard pages before the first pixel when the top and left are not read,
// after the last when the bottom and right are not; canaries in the
// destination's row gaps; the work buffer of the reported size.
TEST(FixedLaplacian32f, ReadOnlyTheRegionAndFlaggedSides) {
  for (int32_t mask : {33, 55})
    for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0x43u, 0x83u, 0x13u, 0x23u, 0xD3u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {3, 2}, {12, 5}, {40, 21}})
        for (bool front : {true, false}) {
          const bool readsBefore = (bt & (BorderInMemTop | BorderInMemLeft)) != 0;
          const bool readsAfter = (bt & (BorderInMemBottom | BorderInMemRight)) != 0;
          if ((front && readsBefore) || (!front && readsAfter)) continue;
          const int64_t r = mask / 22;
          const int64_t stride = w + 2 * r + 1;
          const int64_t lead = ((bt & BorderInMemTop) ? r * stride : 0) + ((bt & BorderInMemLeft) ? r : 0);
          const int64_t tail = ((bt & BorderInMemBottom) ? r * stride : 0) + ((bt & BorderInMemRight) ? r : 0);
          const int64_t floats = lead + (h - 1) * stride + w + tail;
          fx8::GuardedBytes mem(floats * 4, front);
          float* f = reinterpret_cast<float*>(mem.data());
          for (int64_t i = 0; i < floats; ++i) f[i] = float((i * 7) % 23) - 11.0f;
          oxvtest::GuardedPlane<float> dst(w, h, 1, 4 * (w + 3));
          const ImageSize roi{int32_t(w), int32_t(h)};
          auto buf = fx8::workBuffer(Export::Laplacian32f, roi, mask);
          ASSERT_EQ(oxviFilterLaplacianBorder_32f_C1R(f + lead, int32_t(stride * 4), dst.data(),
                                                      dst.step32(), roi, mask, BorderType(bt), 1.0f,
                                                      buf.data()),
                    StatusNoError);
          EXPECT_TRUE(dst.canariesIntact()) << describe(mask, w, h, bt);
        }
}

// Under every cache answer (failing, tiny: small blocks take the streamed
// and requested paths, huge: none do) the bits of the model, plain and
// vector: destination rows at every alignment (steps 3 floats past the
// width over 17 rows), odd widths, flagged sides; a destination ending at a
// guard page keeps its canaries and gets the same bits.
TEST(FixedLaplacian32f, StreamedAndRequestedRowsMatchTheModel) {
  uint32_t seed = 900;
  for (const oxvtest::FakeCache& scenario : oxvtest::kCacheScenarios) {
    oxvtest::ScopedFakeCache cache(scenario);
    for (const auto& choice : fx8::kernelChoices()) {
      oxv::simd::ScopedKernelChoice scope(choice.vector);
      for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x43u, 0x86u, 0x31u, 0xC1u})
        for (auto [w, h] : {std::pair<int64_t, int64_t>{9, 4}, {17, 17}, {37, 7}, {70, 17},
                            {131, 5}})
          checkAgainstModel(33, w, h, bt, -0.75f, seed++, choice.name);
    }
    for (uint32_t bt : {0x01u, 0xF0u, 0x86u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{19, 6}, {131, 9}}) {
        Plane<float> src(w, h, 3, 5);
        fx8::fillRandom(src, seed++);
        const Plane<float> want = runLaplacian(src, 33, bt, 1.5f);
        oxvtest::GuardedPlane<float> dst(w, h, 1, 4 * (w + 1));
        const ImageSize roi{int32_t(w), int32_t(h)};
        auto buf = fx8::workBuffer(Export::Laplacian32f, roi, 33);
        ASSERT_EQ(oxviFilterLaplacianBorder_32f_C1R(src.row(0), src.stepBytes(), dst.data(),
                                                    dst.step32(), roi, 33, BorderType(bt), 1.5f,
                                                    buf.data()),
                  StatusNoError);
        EXPECT_TRUE(dst.canariesIntact()) << describe(33, w, h, bt);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x)
            ASSERT_TRUE(sameBits(dst.at(x, y), want.at(x, y))) << describe(33, w, h, bt);
      }
  }
}

// The same address as source and destination: refused, nothing written.
TEST(FixedLaplacian32f, InPlaceIsRefused) {
  for (int32_t mask : {33, 55})
    for (uint32_t bt : {1u, 3u, 6u, 0xF0u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {4, 4}, {30, 9}}) {
        Plane<float> p(w, h, 3, 0, 1.5f);
        const std::vector<float> before = p.mem;
        const ImageSize roi{int32_t(w), int32_t(h)};
        auto buf = fx8::workBuffer(Export::Laplacian32f, roi, mask);
        EXPECT_EQ(oxviFilterLaplacianBorder_32f_C1R(p.row(0), p.stepBytes(), p.row(0), p.stepBytes(),
                                                    roi, mask, BorderType(bt), 0.0f, buf.data()),
                  StatusInPlaceNotSupported);
        EXPECT_EQ(p.mem, before);
      }
}

// Worked cases.
TEST(FixedLaplacian32f, WorkedCases) {
  // A constant image: 0 with replicate, mirror, an equal constant and memory
  // of the same value; another constant reaches the r rows and columns at
  // the built edges only.
  for (int32_t mask : {33, 55}) {
    const int64_t r = mask / 22, w = 14, h = 9;
    Plane<float> src(w, h, 3, 0, 7.0f);
    for (uint32_t bt : {1u, 3u, 6u, 0xF0u, 0x46u}) {
      const Plane<float> d = runLaplacian(src, mask, bt, 7.0f);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) ASSERT_EQ(d.at(x, y), 0.0f) << "mask " << mask << " bt " << bt;
    }
    const Plane<float> d = runLaplacian(src, mask, BorderConst, -3.0f);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        const bool edge = x < r || y < r || x >= w - r || y >= h - r;
        EXPECT_EQ(d.at(x, y) != 0.0f, edge) << "mask " << mask << " (" << x << ", " << y << ")";
      }
  }
  // A one-pixel image with mirror repeats its pixel on every side: 0.
  for (int32_t mask : {33, 55}) {
    Plane<float> src(1, 1, 3, 0, 0.0f);
    src.at(0, 0) = 123.25f;
    EXPECT_EQ(runLaplacian(src, mask, BorderMirror, 0.0f).at(0, 0), 0.0f) << "mask " << mask;
  }
  // A NaN well inside leaves the 3x3 results at its zero weights alone.
  {
    Plane<float> src(11, 11, 3, 0, 0.0f);
    fx8::fillRandom(src, 4);
    src.at(5, 5) = std::nanf("");
    const Plane<float> d = runLaplacian(src, 33, BorderReplicate, 0.0f);
    for (int64_t y = 0; y < 11; ++y)
      for (int64_t x = 0; x < 11; ++x) {
        const int64_t dx = std::abs(x - 5), dy = std::abs(y - 5);
        const bool weighted = dx <= 1 && dy <= 1 && (dx + dy) != 1;
        EXPECT_EQ(std::isnan(d.at(x, y)), weighted) << "(" << x << ", " << y << ")";
      }
  }
  // The 3x3 subtraction is one fused step: with u + u = 1.5 x 2^127 and a
  // centre of 2^125, 8 x 2^125 overflows on its own, while the fused
  // difference is -2^126.
  {
    Plane<float> src(3, 3, 3, 0, 0.0f);
    src.at(0, 0) = src.at(2, 0) = src.at(0, 2) = src.at(2, 2) = std::ldexp(3.0f, 123);
    src.at(1, 1) = std::ldexp(1.0f, 125);
    const Plane<float> d = runLaplacian(src, 33, BorderInMem, 0.0f);
    EXPECT_EQ(d.at(1, 1), -std::ldexp(1.0f, 126));
  }
}

// Table and worker.
TEST(FixedLaplacian32f, KernelTable) {
  using namespace oxv::fixed;
  for (int i = 0; i < kFixedBorderKernels; ++i) {
    if (i == 16) EXPECT_EQ(fixedBorderKernels[i], &laplacian3x3Kernel_32f_C1R);
    else if (i == 20) EXPECT_EQ(fixedBorderKernels[i], &laplacian5x5Kernel_32f_C1R);
    else EXPECT_EQ(fixedBorderKernels[i], nullptr) << i;
  }
}

}  // namespace
