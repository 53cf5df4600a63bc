// Pyramidal Lucas-Kanade run with tracking states no Init laid where they
// are used: never initialised, a field changed since, or a byte copy at
// another address.  The run refuses them before it carves its work area
// (which a larger size would place beyond the caller's state memory).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "optical_flow_fixture.h"

using namespace oxvtest;
using namespace oxvtest::flow;

namespace {

TEST(OpticalFlowHostile, StatesNoInitLaidThere) {
  const Image<float> i1 = textureF(40, 32, 0, 0), i2 = textureF(40, 32, 0.5f, 0.25f);
  Pyramid<float> p1{i1, 2}, p2{i2, 2};
  ASSERT_NE(p1.rec, nullptr);
  ASSERT_NE(p2.rec, nullptr);
  constexpr int32_t kWin = 7;
  int32_t size = 0;
  ASSERT_EQ(oxviOpticalFlowPyrLKGetSize(kWin, {40, 32}, DataType32f, 0, &size), StatusNoError);
  using Spoil = void (*)(uint8_t* state, int32_t bytes);
  struct Case {
    const char* what;
    Spoil spoil;
    StatusCode want;
  };
  const Case cases[] = {
      {"as Init laid it", [](uint8_t*, int32_t) {}, StatusNoError},
      {"never initialised, zeros (window 0)", [](uint8_t* s, int32_t n) { std::memset(s, 0, n); },
       StatusSizeError},
      // Width 40 becomes 255: a work area for 255 x 32 levels.
      {"first byte changed", [](uint8_t* s, int32_t) { s[0] = 0xFF; }, StatusBadArgument},
      {"height doubled", [](uint8_t* s, int32_t) { s[4] = 64; }, StatusBadArgument},
      {"hint changed (not read)", [](uint8_t* s, int32_t) { s[12] ^= 0x5A; }, StatusNoError},
      {"check word changed", [](uint8_t* s, int32_t) { s[21] ^= 1; }, StatusBadArgument},
      {"work pointer moved 16 bytes",
       [](uint8_t* s, int32_t) {
         uint8_t* w;
         std::memcpy(&w, s + offsetof(OpticalFlowPyrLKState, pWork), sizeof w);
         w += 16;
         std::memcpy(s + offsetof(OpticalFlowPyrLKState, pWork), &w, sizeof w);
       },
       StatusBadArgument},
      {"garbage with the window and type kept",
       [](uint8_t* s, int32_t n) {
         OpticalFlowPyrLKState keep;
         std::memcpy(&keep, s, sizeof keep);
         for (int32_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(37 * i + 11);
         std::memcpy(s + offsetof(OpticalFlowPyrLKState, dataType), &keep.dataType, 4);
         std::memcpy(s + offsetof(OpticalFlowPyrLKState, winSize), &keep.winSize, 4);
       },
       StatusBadArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedBuffer mem(static_cast<size_t>(size));
    OpticalFlowPyrLKState* st = nullptr;
    ASSERT_EQ(oxviOpticalFlowPyrLKInit_32f_C1R(&st, {40, 32}, kWin, 0, mem.data()), StatusNoError);
    c.spoil(mem.data(), size);
    std::vector<ImagePointF> prev{{20.5f, 15.5f}}, next = prev;
    int8_t status = 99;
    float error = -1.0f;
    EXPECT_EQ(oxviOpticalFlowPyrLK_32f_C1R(p1.rec, p2.rec, prev.data(), next.data(), &status, &error, 1,
                                           kWin, 1, 10, 0.01f, st),
              c.want);
    if (c.want != StatusNoError) {
      EXPECT_EQ(status, 99) << "a refused run wrote the status";
      EXPECT_EQ(next[0].x, prev[0].x);
    }
  }
  // A byte copy at another address points into the state it was copied from.
  GuardedBuffer a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
  OpticalFlowPyrLKState* st = nullptr;
  ASSERT_EQ(oxviOpticalFlowPyrLKInit_32f_C1R(&st, {40, 32}, kWin, 0, a.data()), StatusNoError);
  std::memcpy(b.data(), a.data(), static_cast<size_t>(size));
  std::vector<ImagePointF> prev{{20.5f, 15.5f}}, next = prev;
  int8_t status = 99;
  float error = -1.0f;
  EXPECT_EQ(oxviOpticalFlowPyrLK_32f_C1R(p1.rec, p2.rec, prev.data(), next.data(), &status, &error, 1, kWin, 1,
                                         10, 0.01f, reinterpret_cast<OpticalFlowPyrLKState*>(b.data())),
            StatusBadArgument);
}

}  // namespace
