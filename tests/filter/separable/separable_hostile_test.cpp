// Separable filter runs with specs no Init wrote where they are used: never
// initialised, a field changed since, or a byte copy at another address.  The
// runs refuse them (-8, like a spec of the other kind) before they read a
// coefficient or size the ring from them, and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;

using Spoil = void (*)(uint8_t* spec, int32_t bytes);
struct SpoilCase {
  const char* what;
  Spoil spoil;
  bool refused;
};

void addTo(uint8_t* spec, int offset, int32_t delta) {
  int32_t v;
  std::memcpy(&v, spec + offset, 4);
  v += delta;
  std::memcpy(spec + offset, &v, 4);
}

// Record offsets: 0 kind, 4 kernel width, 8 kernel height, 12 divisor,
// 20 check word, 24.. the coefficient pointers (row 16s, row 32f, column
// 16s, column 32f).
const SpoilCase kSpoils[] = {
    {"as Init wrote it", [](uint8_t*, int32_t) {}, false},
    {"never initialised, zeros", [](uint8_t* s, int32_t n) { std::memset(s, 0, n); }, true},
    {"never initialised, garbage",
     [](uint8_t* s, int32_t n) {
       for (int32_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(29 * i + 3);
     },
     true},
    {"first byte changed", [](uint8_t* s, int32_t) { s[0] ^= 0x21; }, true},
    {"kernel width one more", [](uint8_t* s, int32_t) { addTo(s, 4, 1); }, true},
    // A column pointer that stays right: only the check word tells.
    {"kernel height 200 more", [](uint8_t* s, int32_t) { addTo(s, 8, 200); }, true},
    {"divisor changed", [](uint8_t* s, int32_t) { addTo(s, 12, 1); }, true},
    {"check word changed", [](uint8_t* s, int32_t) { s[20] ^= 1; }, true},
    {"scale factor changed (recorded only)", [](uint8_t* s, int32_t) { addTo(s, 16, 3); }, false},
    {"row pointers moved", [](uint8_t* s, int32_t) {
       for (int off : {24, 32, 40, 48}) {
         uint64_t p;
         std::memcpy(&p, s + off, 8);
         if (p != 0) p += 4;
         std::memcpy(s + off, &p, 8);
       }
     },
     true},
};

TEST(SeparableHostile, SpecsNoInitWroteThere) {
  constexpr int32_t kW = 9, kH = 7;
  const ImageSize kernel{5, 3};
  const int16_t k16[8] = {1, 2, 4, 2, 1, 1, 2, 1};
  const float k32[8] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f, 0.25f, 0.5f, 0.25f};
  std::vector<uint8_t> src8(kW * kH), dst8(kW * kH);
  std::vector<float> src32(kW * kH), dst32(kW * kH);
  for (int i = 0; i < kW * kH; ++i) {
    src8[i] = static_cast<uint8_t>(13 * i);
    src32[i] = static_cast<float>(i % 7);
  }
  int32_t spec16 = 0, spec32 = 0, buf8 = 0, buf32 = 0;
  ASSERT_EQ(oxviFilterSeparableGetSpecSize(kernel, DataType16s, 1, &spec16), StatusNoError);
  ASSERT_EQ(oxviFilterSeparableGetSpecSize(kernel, DataType32f, 1, &spec32), StatusNoError);
  ASSERT_EQ(oxviFilterSeparableGetBufferSize({kW, kH}, kernel, DataType8u, DataType16s, 1, &buf8), StatusNoError);
  ASSERT_EQ(oxviFilterSeparableGetBufferSize({kW, kH}, kernel, DataType32f, DataType32f, 1, &buf32),
            StatusNoError);
  const ImageSizeL roiL{kW, kH};
  for (const SpoilCase& c : kSpoils) {
    SCOPED_TRACE(c.what);
    const StatusCode want = c.refused ? StatusNullPointer : StatusNoError;
    {
      GuardedBuffer spec(static_cast<size_t>(spec16)), buf(static_cast<size_t>(buf8));
      auto* sp = reinterpret_cast<FilterSeparableSpec*>(spec.data());
      ASSERT_EQ(oxviFilterSeparableInit_16s(k16, k16 + 5, kernel, 16, 0, DataType8u, 1, sp), StatusNoError);
      c.spoil(spec.data(), spec16);
      std::fill(dst8.begin(), dst8.end(), 0xEE);
      EXPECT_EQ(oxviFilterSeparable_8u_C1R(src8.data(), kW, dst8.data(), kW, {kW, kH}, BorderReplicate, 0, sp,
                                           buf.data()),
                want);
      EXPECT_EQ(oxviFilterSeparable_8u_C1R_L(src8.data(), kW, dst8.data(), kW, &roiL, BorderReplicate, 0, sp,
                                             buf.data()),
                want);
      if (c.refused)
        EXPECT_TRUE(std::all_of(dst8.begin(), dst8.end(), [](uint8_t v) { return v == 0xEE; }));
    }
    {
      GuardedBuffer spec(static_cast<size_t>(spec32)), buf(static_cast<size_t>(buf32));
      auto* sp = reinterpret_cast<FilterSeparableSpec*>(spec.data());
      ASSERT_EQ(oxviFilterSeparableInit_32f(k32, k32 + 5, kernel, DataType32f, 1, sp), StatusNoError);
      c.spoil(spec.data(), spec32);
      std::fill(dst32.begin(), dst32.end(), -7.0f);
      EXPECT_EQ(oxviFilterSeparable_32f_C1R(src32.data(), 4 * kW, dst32.data(), 4 * kW, {kW, kH},
                                            BorderReplicate, 0.0f, sp, buf.data()),
                want);
      if (c.refused)
        EXPECT_TRUE(std::all_of(dst32.begin(), dst32.end(), [](float v) { return v == -7.0f; }));
    }
  }
  // A byte copy at another address points into the record it was copied from.
  GuardedBuffer a(static_cast<size_t>(spec16)), b(static_cast<size_t>(spec16)), buf(static_cast<size_t>(buf8));
  ASSERT_EQ(oxviFilterSeparableInit_16s(k16, k16 + 5, kernel, 16, 0, DataType8u, 1,
                                        reinterpret_cast<FilterSeparableSpec*>(a.data())),
            StatusNoError);
  std::memcpy(b.data(), a.data(), static_cast<size_t>(spec16));
  EXPECT_EQ(oxviFilterSeparable_8u_C1R(src8.data(), kW, dst8.data(), kW, {kW, kH}, BorderReplicate, 0,
                                       reinterpret_cast<const FilterSeparableSpec*>(b.data()), buf.data()),
            StatusNullPointer);
}

}  // namespace
