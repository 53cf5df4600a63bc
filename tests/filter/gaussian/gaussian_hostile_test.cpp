// Gaussian runs with specs no Init wrote: never initialised (zeros,
// garbage) or with a header constant changed since.  The runs refuse them
// (-5, like a kernel size no Init accepts) before they place the half kernel
// or the 64-bit part from them, and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;

struct SpoilCase {
  const char* what;
  void (*spoil)(uint8_t* spec, int64_t bytes, int64_t prefix);
  StatusCode want;
};

const SpoilCase kSpoils[] = {
    {"as Init wrote it", [](uint8_t*, int64_t, int64_t) {}, StatusNoError},
    {"never initialised, zeros", [](uint8_t* s, int64_t n, int64_t) { std::memset(s, 0, n); }, StatusBadArgument},
    // Odd kernel sizes in the first word of each part, the rest garbage.
    {"never initialised, garbage",
     [](uint8_t* s, int64_t n, int64_t prefix) {
       for (int64_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(57 * i + 1);
       const int32_t k = 9;
       std::memcpy(s, &k, 4);
       std::memcpy(s + prefix, &k, 4);
     },
     StatusBadArgument},
    {"header constant of the first part", [](uint8_t* s, int64_t, int64_t) { s[4] ^= 0x80; }, StatusBadArgument},
    {"header constant of the 64-bit part", [](uint8_t* s, int64_t, int64_t prefix) { s[prefix + 4] ^= 1; },
     StatusBadArgument},
    {"reserved word (not read)", [](uint8_t* s, int64_t, int64_t prefix) { s[prefix + 12] ^= 0x77; },
     StatusNoError},
};

TEST(GaussianHostile, SpecsNoInitWrote) {
  constexpr int32_t kW = 10, kH = 7, kK = 5;
  std::vector<uint8_t> src(kW * kH), dst(kW * kH);
  for (int i = 0; i < kW * kH; ++i) src[i] = static_cast<uint8_t>(11 * i);
  const uint8_t border = 0;
  for (const SpoilCase& c : kSpoils) {
    SCOPED_TRACE(c.what);
    {  // 64-bit interface: the record alone (prefix 0)
      int64_t specSize = 0, initSize = 0, bufSize = 0;
      ASSERT_EQ(oxviFilterGaussianGetSpecSize_L(kK, DataType8u, 1, &specSize, &initSize), StatusNoError);
      ASSERT_EQ(oxviFilterGaussianGetBufferSize_L({kW, kH}, kK, DataType8u, BorderReplicate, 1, &bufSize),
                StatusNoError);
      GuardedBuffer spec(static_cast<size_t>(specSize)), init(static_cast<size_t>(initSize)),
          buf(static_cast<size_t>(bufSize));
      auto* sp = reinterpret_cast<FilterGaussianSpecL*>(spec.data());
      ASSERT_EQ(oxviFilterGaussianInit_L({kW, kH}, kK, 1.2f, BorderReplicate, DataType8u, 1, sp, init.data()),
                StatusNoError);
      if (std::strstr(c.what, "first part") == nullptr) c.spoil(spec.data(), specSize, 0);
      std::fill(dst.begin(), dst.end(), 0xEE);
      const StatusCode want = std::strstr(c.what, "first part") ? StatusNoError : c.want;
      EXPECT_EQ(oxviFilterGaussian_8u_C1R_L(src.data(), kW, dst.data(), kW, {kW, kH}, BorderReplicate, &border,
                                            sp, buf.data()),
                want)
          << "_L";
      if (want != StatusNoError)
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xEE; }));
    }
    {  // 32-bit interface: the prefix, then the 64-bit part
      int32_t specSize = 0, bufSize = 0;
      ASSERT_EQ(oxviFilterGaussianGetBufferSize({kW, kH}, kK, DataType8u, 1, &specSize, &bufSize), StatusNoError);
      GuardedBuffer spec(static_cast<size_t>(specSize)), buf(static_cast<size_t>(bufSize));
      auto* sp = reinterpret_cast<FilterGaussianSpec*>(spec.data());
      ASSERT_EQ(oxviFilterGaussianInit({kW, kH}, kK, 1.2f, BorderReplicate, DataType8u, 1, sp, buf.data()),
                StatusNoError);
      c.spoil(spec.data(), specSize, 16 * kK + 36);
      std::fill(dst.begin(), dst.end(), 0xEE);
      EXPECT_EQ(oxviFilterGaussianBorder_8u_C1R(src.data(), kW, dst.data(), kW, {kW, kH}, border, sp, buf.data()),
                c.want)
          << "32-bit";
      if (c.want != StatusNoError)
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0xEE; }));
    }
  }
}

}  // namespace
