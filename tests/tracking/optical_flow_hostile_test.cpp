// Pyramidal Lucas-Kanade run with tracking states no Init laid where they
// are used: never initialised, a field changed since, or a byte copy at
// another address.  The run refuses them before it carves its work area
// (which a larger size would place beyond the caller's state memory).
// And outputs written over the pyramid records' level arrays: the run reads
// those arrays before it writes, so the results are those of separate
// outputs.
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>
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

// Each output array (pStatus, pError, pNext) over the start of each level
// array (pImage, pRoi, pRate, pStep) of either record: the array's bytes
// copied into one block that serves as both.  The statuses, positions and
// errors are those of a run with the arrays and outputs apart (pNext's
// estimates the same bytes).  Levels 1 and 2 are smaller than the state's
// size (whole-level planes), level 0 runs per window.
template <typename T>
void outputsOverTheRecordsArrays() {
  const Image<float> f1 = textureF(48, 40, 0, 0), f2 = textureF(48, 40, 0.75f, -0.5f);
  const Image<T> i1 = convertImage<T>(f1, 1.0), i2 = convertImage<T>(f2, 1.0);
  Pyramid<T> pyr[2] = {{i1, 2}, {i2, 2}};
  ASSERT_NE(pyr[0].rec, nullptr);
  ASSERT_NE(pyr[1].rec, nullptr);
  ASSERT_EQ(pyr[0].rec->level, 2);
  constexpr int32_t kWin = 5, kPoints = 24;  // 24 status bytes cover every array of 3 levels
  const State state(std::is_same_v<T, uint8_t> ? DataType8u : std::is_same_v<T, uint16_t> ? DataType16u : DataType32f,
                    {48, 40}, kWin);
  ASSERT_NE(state.st, nullptr);
  std::vector<ImagePointF> prev;
  for (int32_t i = 0; i < kPoints; ++i)
    prev.push_back({8.5f + static_cast<float>(i % 6) * 6.0f, 8.25f + static_cast<float>(i / 6) * 6.0f});
  enum Output { kStatus, kError, kNext };
  for (int r = 0; r < 2; ++r)
    for (int a = 0; a < 4; ++a)
      for (int o = kStatus; o <= kNext; ++o) {
        SCOPED_TRACE("record " + std::to_string(r + 1) + ", array " + std::to_string(a) + ", output " +
                     std::to_string(o));
        PyramidRecord& rec = *pyr[r].rec;
        void** const slots[4] = {reinterpret_cast<void**>(&rec.pImage), reinterpret_cast<void**>(&rec.pRoi),
                                 reinterpret_cast<void**>(&rec.pRate), reinterpret_cast<void**>(&rec.pStep)};
        const size_t arrayBytes[4] = {3 * sizeof(void*), 3 * sizeof(ImageSize), 3 * sizeof(double),
                                      3 * sizeof(int32_t)};
        const size_t outputBytes[3] = {kPoints, kPoints * sizeof(float), kPoints * sizeof(ImagePointF)};
        // One 16-byte aligned block: the array, then the rest of the output.
        std::vector<uint64_t> block((std::max(arrayBytes[a], outputBytes[o]) + 7) / 8 + 1, 0x5A5A5A5A5A5A5A5Aull);
        void* const original = *slots[a];
        std::memcpy(block.data(), original, arrayBytes[a]);

        // Apart: outputs of their own, pNext holding the block's bytes.
        std::vector<ImagePointF> nextApart = prev;
        if (o == kNext) std::memcpy(nextApart.data(), block.data(), outputBytes[kNext]);
        std::vector<int8_t> statusApart(kPoints, 99);
        std::vector<float> errorApart(kPoints, -1.0f);
        const StatusCode apart = flowcall::track<T>(pyr[0].rec, pyr[1].rec, prev.data(), nextApart.data(),
                                                    statusApart.data(), errorApart.data(), kPoints, kWin, 2, 10,
                                                    0.01f, state.st);
        ASSERT_EQ(apart, StatusNoError);

        // Over the array.
        *slots[a] = block.data();
        std::vector<ImagePointF> next = prev;
        std::vector<int8_t> status(kPoints, 99);
        std::vector<float> error(kPoints, -1.0f);
        auto* out = reinterpret_cast<uint8_t*>(block.data());
        const StatusCode over = flowcall::track<T>(
            pyr[0].rec, pyr[1].rec, prev.data(), o == kNext ? reinterpret_cast<ImagePointF*>(out) : next.data(),
            o == kStatus ? reinterpret_cast<int8_t*>(out) : status.data(),
            o == kError ? reinterpret_cast<float*>(out) : error.data(), kPoints, kWin, 2, 10, 0.01f, state.st);
        if (o == kStatus) std::memcpy(status.data(), out, kPoints);
        if (o == kError) std::memcpy(error.data(), out, outputBytes[kError]);
        if (o == kNext) std::memcpy(next.data(), out, outputBytes[kNext]);
        *slots[a] = original;
        EXPECT_EQ(over, apart);
        EXPECT_EQ(status, statusApart);
        EXPECT_EQ(std::memcmp(error.data(), errorApart.data(), outputBytes[kError]), 0);
        EXPECT_EQ(std::memcmp(next.data(), nextApart.data(), outputBytes[kNext]), 0);
      }
}

TEST(OpticalFlowHostile, OutputsOverTheRecordsArrays) {
  outputsOverTheRecordsArrays<uint8_t>();
  outputsOverTheRecordsArrays<uint16_t>();
  outputsOverTheRecordsArrays<float>();
}

// Refused calls that would have written: a level above the split wider than
// the derivative planes' rows (width of level u + 1 plus 5) and arrays or
// level images inside the state's work area.  Each is refused before the
// statuses are preset; the plane rows' width itself is accepted.
template <typename T>
void refusedBeforeAnyWrite() {
  SCOPED_TRACE(typeOf<T>());
  const Image<float> f1 = textureF(48, 40, 0, 0), f2 = textureF(48, 40, 0.75f, -0.5f);
  const Image<T> i1 = convertImage<T>(f1, 1.0), i2 = convertImage<T>(f2, 1.0);
  constexpr int32_t kWin = 5;
  int32_t size = 0;
  ASSERT_EQ(oxviOpticalFlowPyrLKGetSize(kWin, {48, 40}, typeOf<T>(), 0, &size), StatusNoError);
  auto init = [](OpticalFlowPyrLKState** st, uint8_t* mem) {
    if constexpr (std::is_same_v<T, uint8_t>) return oxviOpticalFlowPyrLKInit_8u_C1R(st, {48, 40}, kWin, 0, mem);
    else if constexpr (std::is_same_v<T, uint16_t>) return oxviOpticalFlowPyrLKInit_16u_C1R(st, {48, 40}, kWin, 0, mem);
    else return oxviOpticalFlowPyrLKInit_32f_C1R(st, {48, 40}, kWin, 0, mem);
  };
  // Levels 48 x 40 (per window), 24 x 20 and a level 2 of `top2` (planes
  // of rows of 24 + 5 elements).
  enum Where { kApart, kLevelInWork, kSecondLevelInWork, kPrevInWork, kNextInWork, kErrorInWork };
  struct Case {
    const char* what;
    ImageSize top2;
    Where where;
    StatusCode want;
  };
  const Case cases[] = {
      {"level 2 as wide as the planes' rows", {29, 10}, kApart, StatusNoError},
      {"level 2 one wider", {30, 10}, kApart, StatusStepError},
      {"level 2 nearly level 0's size", {47, 39}, kApart, StatusStepError},
      {"halved level 2", {12, 10}, kApart, StatusNoError},
      {"level 2 image in the work area", {12, 10}, kLevelInWork, StatusInPlaceNotSupported},
      {"second pyramid's level 0 in the work area", {12, 10}, kSecondLevelInWork, StatusInPlaceNotSupported},
      {"points in the work area", {12, 10}, kPrevInWork, StatusInPlaceNotSupported},
      {"estimates in the work area", {12, 10}, kNextInWork, StatusInPlaceNotSupported},
      {"errors at the work area's last bytes", {12, 10}, kErrorInWork, StatusInPlaceNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pyramid<T> p1{i1, 2}, p2{i2, 2};
    ASSERT_NE(p1.rec, nullptr);
    ASSERT_EQ(p1.rec->level, 2);
    const Image<T> wide1 = convertImage<T>(textureF(c.top2.width, c.top2.height, 0, 0), 1.0);
    const Image<T> wide2 = convertImage<T>(textureF(c.top2.width, c.top2.height, 0.4f, 0.2f), 1.0);
    p1.levels[2] = wide1;
    p2.levels[2] = wide2;
    p1.rec->pRoi[2] = p2.rec->pRoi[2] = c.top2;
    p1.bind();
    p2.bind();
    GuardedBuffer mem(static_cast<size_t>(size));
    OpticalFlowPyrLKState* st = nullptr;
    ASSERT_EQ(init(&st, mem.data()), StatusNoError);
    // The state lies where the buffer starts, at any alignment: read as bytes.
    void* pWork = nullptr;
    std::memcpy(&pWork, reinterpret_cast<const uint8_t*>(st) + offsetof(OpticalFlowPyrLKState, pWork),
                sizeof pWork);
    auto* work = static_cast<uint8_t*>(pWork);
    const int64_t workBytes = oxv::flow::workLayout(typeOf<T>(), kWin, {48, 40}).total;
    ASSERT_LE(work + workBytes, mem.guard());
    constexpr int32_t kPoints = 3;
    std::vector<ImagePointF> prevApart{{20.5f, 15.5f}, {30.25f, 22.75f}, {12.0f, 30.5f}}, nextApart = prevApart;
    std::vector<int8_t> statusApart(kPoints, 99);
    std::vector<float> errorApart(kPoints, -1.0f);
    ImagePointF* prev = prevApart.data();
    ImagePointF* next = nextApart.data();
    float* error = errorApart.data();
    const size_t pointBytes = kPoints * sizeof(ImagePointF);
    switch (c.where) {
      case kApart: break;
      case kLevelInWork: {
        const size_t bytes = p1.levels[2].px.size() * sizeof(T);
        std::memcpy(work + 64, p1.levels[2].data(), bytes);
        p1.rec->pImage[2] = work + 64;
        break;
      }
      case kSecondLevelInWork: {
        const size_t bytes = p2.levels[0].px.size() * sizeof(T);
        ASSERT_LE(static_cast<int64_t>(bytes), workBytes);
        std::memcpy(work + workBytes - bytes, p2.levels[0].data(), bytes);
        p2.rec->pImage[0] = work + workBytes - bytes;
        break;
      }
      case kPrevInWork:
        prev = reinterpret_cast<ImagePointF*>(work + 32);
        std::memcpy(prev, prevApart.data(), pointBytes);
        break;
      case kNextInWork:
        next = reinterpret_cast<ImagePointF*>(work + workBytes / 2);
        std::memcpy(next, prevApart.data(), pointBytes);
        break;
      case kErrorInWork:
        error = reinterpret_cast<float*>(work + workBytes - 4);
        error[0] = -1.0f;
        break;
    }
    const std::vector<uint8_t> before(mem.data(), mem.data() + size);
    const int32_t count = c.where == kErrorInWork ? 1 : kPoints;
    EXPECT_EQ(flowcall::track<T>(p1.rec, p2.rec, prev, next, statusApart.data(), error, count, kWin, 2, 10, 0.01f, st),
              c.want);
    if (c.want == StatusNoError) {
      for (const int8_t s : statusApart) EXPECT_LE(s, 3) << "an accepted run left a status unwritten";
      continue;
    }
    EXPECT_EQ(statusApart, std::vector<int8_t>(kPoints, 99)) << "a refused run preset the statuses";
    EXPECT_EQ(error[0], -1.0f);
    EXPECT_EQ(std::memcmp(next, prevApart.data(), count * sizeof(ImagePointF)), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), mem.data())) << "a refused run wrote its work area";
  }
}

TEST(OpticalFlowHostile, RefusedBeforeAnyWrite) {
  refusedBeforeAnyWrite<uint8_t>();
  refusedBeforeAnyWrite<uint16_t>();
  refusedBeforeAnyWrite<float>();
}

}  // namespace
