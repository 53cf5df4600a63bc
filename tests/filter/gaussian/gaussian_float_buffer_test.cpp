// The work buffer and the planes of the 16u and 32f Gaussian run functions:
// a buffer of exactly the reported size at every alignment (the ring starts
// at the first 64-byte boundary inside it), narrow rows whose padded copy
// runs past the spare ring row into the buffer's tail, and the same call in
// place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gaussian_float_support.h"

namespace {

using gftest::Form;
using gftest::Source;

constexpr uint8_t kCanary = 0x5A;

// Runs the _L form with a buffer of exactly the reported size starting at
// `offset` bytes past a 64-byte boundary; bytes after it hold canaries.
template <typename T, int CH>
void exactBufferAt(int64_t W, int64_t H, int k, uint32_t border, int offset, uint32_t seed) {
  using V = gftest::Variant<T, CH>;
  const int r = k >> 1;
  Source<T> src(W, H, CH, (border & 0xF0) ? r + 1 : 0);
  std::mt19937 g(seed);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  const T bv[3] = {gftest::randomValue<T>(g), gftest::randomValue<T>(g), gftest::randomValue<T>(g)};
  const auto half = gfmodel::gaussHalf(k, 0.3 * k);
  gfmodel::HandSpec spec(k, half.data(), V::is32f, border);
  const int64_t bytes = gftest::bufferSizeL(W, H, k, V::type, CH);
  // The driver's own rule: (k + 1) rows of 4 * W * CH bytes rounded up to
  // 64, 12k bytes of tail and 64 bytes of alignment slack.
  const int64_t stride = (4 * W * CH + 63) / 64 * 64;
  ASSERT_EQ(bytes, (k + 1) * stride + 12 * k + 64);
  std::vector<uint8_t> mem(size_t(bytes + 64 + 256), kCanary);
  uintptr_t a = reinterpret_cast<uintptr_t>(mem.data());
  a = ((a + 63) & ~uintptr_t{63}) + uintptr_t(offset);
  uint8_t* buf = reinterpret_cast<uint8_t*>(a);
  oxvtest::GuardedPlane<T> dst(W, H, CH);
  const StatusCode st = V::runL(src.origin, src.step, dst.data(), dst.step(), ImageSizeL{W, H},
                                border, bv, reinterpret_cast<FilterGaussianSpecL*>(spec.specL), buf);
  ASSERT_EQ(st, 0);
  for (int64_t i = bytes; i < bytes + 128; ++i)
    ASSERT_EQ(buf[i], kCanary) << V::name << " offset " << offset << " byte " << i - bytes
                               << " past the buffer, k=" << k << " W=" << W;
  for (uint8_t* p = mem.data(); p < buf; ++p) ASSERT_EQ(*p, kCanary) << "before the buffer";
  const auto want = gftest::modelFor(src, k, half, border, bv, 0).run();
  EXPECT_EQ(gftest::firstDifference(dst.pixels(), want), -1) << V::name << " offset " << offset;
}

TEST(GaussianFloatBuffer, ExactSizeAtEveryAlignment) {
  struct Case {
    int64_t W, H;
    int k;
    uint32_t border;
  } cases[] = {
      {1, 3, 65, BorderMirror},                    // padded row of 65 pixels
      {1, 2, 31, BorderConst | BorderInMemRight},  // narrow, one side from memory
      {2, 2, 9, BorderReplicate},
      {5, 4, 7, BorderConst},
      {16, 3, 3, BorderMirror},                    // ring rows exactly 64 bytes (C1 32f)
      {33, 5, 11, BorderReplicate | BorderInMemTop},
  };
  uint32_t seed = 3;
  for (const auto& c : cases)
    for (int offset = 0; offset < 64; offset += 9) {
      exactBufferAt<uint16_t, 1>(c.W, c.H, c.k, c.border, offset, seed++);
      exactBufferAt<uint16_t, 3>(c.W, c.H, c.k, c.border, offset, seed++);
      exactBufferAt<float, 1>(c.W, c.H, c.k, c.border, offset, seed++);
      exactBufferAt<float, 3>(c.W, c.H, c.k, c.border, offset, seed++);
      if (HasFatalFailure()) return;
    }
  // The worst slack: 63 bytes before the first boundary.
  exactBufferAt<float, 3>(1, 2, 65, BorderMirror, 1, 99);
  exactBufferAt<uint16_t, 1>(3, 2, 41, BorderConst, 1, 98);
}

// The same narrow images through the guarded buffers of both queries.
TEST(GaussianFloatBuffer, GuardedBuffersOfBothQueries) {
  uint32_t seed = 200;
  for (int k : {33, 65})
    for (Form form : {Form::kL, Form::k32}) {
      auto one = [&](auto tag, auto chTag) {
        using T = decltype(tag);
        constexpr int CH = decltype(chTag)::value;
        Source<T> src(1, 2, CH, 0);
        std::mt19937 g(seed++);
        src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
        const auto half = gfmodel::gaussHalf(k, 5.0);
        StatusCode st;
        const auto got = gftest::runFilter<T, CH>(form, src, k, half, BorderMirror, nullptr, &st);
        ASSERT_EQ(st, 0);
        const auto want = gftest::modelFor(src, k, half, BorderMirror, nullptr, 0).run();
        EXPECT_EQ(gftest::firstDifference(got, want), -1);
      };
      one(uint16_t{}, std::integral_constant<int, 1>{});
      one(uint16_t{}, std::integral_constant<int, 3>{});
      one(float{}, std::integral_constant<int, 1>{});
      one(float{}, std::integral_constant<int, 3>{});
    }
}

// ---- in place ----

template <typename T, int CH>
void inPlace(int64_t W, int64_t H, int k, uint32_t border, StatusCode expect, uint32_t seed) {
  using V = gftest::Variant<T, CH>;
  const int r = k >> 1;
  Source<T> src(W, H, CH, (border & 0xF0) ? r + 1 : 0);
  std::mt19937 g(seed);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  const T bv[3] = {T(3), T(5), T(7)};
  const auto half = gfmodel::gaussHalf(k, 0.4 * k);
  const auto want = gftest::modelFor(src, k, half, border, bv, 0).run();
  // Keep the region's original values for the refused case.
  std::vector<T> before;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t e = 0; e < W * CH; ++e) before.push_back((&src.at(0, y, 0))[e]);
  gfmodel::HandSpec spec(k, half.data(), V::is32f, border);
  oxvtest::GuardedBuffer buf(size_t(gftest::bufferSizeL(W, H, k, V::type, CH)));
  const StatusCode st = V::runL(src.origin, src.step, src.origin, src.step, ImageSizeL{W, H},
                                border, bv, reinterpret_cast<FilterGaussianSpecL*>(spec.specL),
                                buf.data());
  ASSERT_EQ(st, expect) << V::name << " border 0x" << std::hex << border << std::dec << " H=" << H
                        << " k=" << k;
  std::vector<T> after;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t e = 0; e < W * CH; ++e) after.push_back((&src.at(0, y, 0))[e]);
  if (expect == 0) {
    EXPECT_EQ(gftest::firstDifference(after, want), -1) << V::name << " in place";
  } else {
    EXPECT_EQ(gftest::firstDifference(after, before), -1) << V::name << " written although refused";
  }
}

TEST(GaussianFloatBuffer, InPlace) {
  uint32_t seed = 300;
  auto all = [&](int64_t W, int64_t H, int k, uint32_t border, StatusCode expect) {
    inPlace<uint16_t, 1>(W, H, k, border, expect, seed++);
    inPlace<uint16_t, 3>(W, H, k, border, expect, seed++);
    inPlace<float, 1>(W, H, k, border, expect, seed++);
    inPlace<float, 3>(W, H, k, border, expect, seed++);
  };
  // Rows below the region come from row H - 1, a constant or memory: fine.
  all(20, 9, 5, BorderReplicate, 0);
  all(20, 9, 7, BorderConst, 0);
  all(20, 9, 5, BorderMirror | BorderInMemBottom, 0);
  all(20, 9, 9, BorderInMem, 0);
  all(20, 9, 3, BorderReplicate | BorderInMemLeft | BorderInMemRight, 0);
  // A mirrored bottom re-reads region rows that are already written.
  all(20, 9, 5, BorderMirror, StatusInPlaceNotSupported);
  all(20, 9, 3, BorderMirror | BorderInMemTop, StatusInPlaceNotSupported);
  all(20, 2, 7, BorderMirror, StatusInPlaceNotSupported);
  all(20, 2, 9, BorderMirror, 0);  // rows 4 and 5 fold back onto rows 0 and 1 in time
  // A one-row region reflects onto itself, which is read before it is written.
  all(20, 1, 5, BorderMirror, 0);
}

TEST(GaussianFloatBuffer, InPlaceCheckComesLast) {
  // Same address, other steps: refused; with a bad kernel size the kernel
  // size is reported first.
  std::vector<float> img(64 * 8);
  std::vector<uint8_t> buf(8192);
  const std::vector<float> half = {0.25f, 0.5f};
  gfmodel::HandSpec spec(3, half.data(), true, BorderReplicate);
  auto* sL = reinterpret_cast<FilterGaussianSpecL*>(spec.specL);
  EXPECT_EQ(oxviFilterGaussian_32f_C1R_L(img.data(), 64, img.data(), 128, ImageSizeL{16, 3},
                                         BorderReplicate, nullptr, sL, buf.data()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviFilterGaussian_32f_C1R_L(img.data(), 64, img.data(), 64, ImageSizeL{16, 3},
                                         BorderReplicate, nullptr, sL, buf.data()), 0);
  const int bad = 4;
  std::memcpy(spec.specL, &bad, 4);
  EXPECT_EQ(oxviFilterGaussian_32f_C1R_L(img.data(), 64, img.data(), 128, ImageSizeL{16, 3},
                                         BorderReplicate, nullptr, sL, buf.data()),
            StatusBadArgument);
}

}  // namespace
