// Pyramid layer runs with specs no Init laid where they are used: never
// initialised, a field changed since, or a byte copy at another address.
// The runs refuse them (-5, a spec not laid for this call) before they follow
// a pointer out of them, and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;

using Spoil = std::function<void(uint8_t* spec, int64_t bytes)>;
// One way to damage a spec. The tests apply spoil after a good Init and before the run, and
// refused decides both the expected status and whether the destination must be untouched.
struct SpoilCase {
  const char* what;
  Spoil spoil;
  bool refused;  // exactly -5; false: as laid
};

// Goes through memcpy because the record need not be aligned in a buffer that ends at a guard
// page.
void addI32(uint8_t* s, int64_t offset, int32_t delta) {
  int32_t v;
  std::memcpy(&v, s + offset, 4);
  v += delta;
  std::memcpy(s + offset, &v, 4);
}
// The delta counts bytes, because the field is read as a uint8_t pointer.
void addPointer(uint8_t* s, int64_t offset, int64_t delta) {
  uint8_t* p;
  std::memcpy(&p, s + offset, sizeof p);
  p += delta;
  std::memcpy(s + offset, &p, sizeof p);
}

// Both records begin with two pointers (kernel copy or taps, then the work
// area); the layer-down one has two more (context, level sizes), then
// lastLevel, kernelSize, dataType, srcWidth, srcHeight.
std::vector<SpoilCase> spoils(bool down) {
  // Pointers take 8 bytes. In the layer-down record four of them end at 32, so lastLevel is at 32,
  // kernelSize at 36, dataType at 40 and srcWidth at 44, which is fields + 12. In the layer-up
  // record two end at 16, where kernelSize follows directly.
  const int64_t fields = down ? 32 : 16;  // first i32 behind the pointers
  const int64_t width = down ? fields + 12 : fields + 8;
  // The first case is the control: it shows that the set-up runs, so a refusal in the others comes
  // from the damage. The lambdas capture by value because they are called after this function has
  // returned and its locals are gone.
  std::vector<SpoilCase> v = {
      {"as Init laid it", [](uint8_t*, int64_t) {}, false},
      {"never initialised, zeros", [](uint8_t* s, int64_t n) { std::memset(s, 0, n); }, true},
      {"first byte changed", [](uint8_t* s, int64_t) { s[0] ^= 0x30; }, true},
      {"work area 32 bytes further", [](uint8_t* s, int64_t) { addPointer(s, 8, 32); }, true},
      {"kernel size two more", [=](uint8_t* s, int64_t) { addI32(s, down ? fields + 4 : fields, 2); }, true},
  };
  // Both cases need the layer-down layout. In the layer-up record byte 24 holds the source width,
  // not a pointer.
  if (down) {
    // The record then says 16 + 40 = 56 pixels, while the run is still called with a width of 16.
    v.push_back({"source width 40 more", [=](uint8_t* s, int64_t) { addI32(s, width, 40); }, true});
    v.push_back({"level table elsewhere", [](uint8_t* s, int64_t) { addPointer(s, 24, -64); }, true});
  }
  return v;
}

// Each case builds its own spec from size query to Init, so damage does not carry over to the next
// one. The 8-bit and the _L member go through the same steps.
TEST(PyramidHostile, LayerDownSpecsNoInitLaidThere) {
  constexpr int32_t kW = 16, kH = 12;
  const int16_t k16[5] = {1, 4, 6, 4, 1};
  const float k32[5] = {1, 4, 6, 4, 1};
  // The destination step is kW too, so the half-size result fills only part of each row. The
  // checks below still cover the whole buffer.
  std::vector<uint8_t> src8(kW * kH, 90), dst8(kW * kH);
  std::vector<float> src32(kW * kH, 3.0f), dst32(kW * kH);
  ImageSize down{};
  ASSERT_EQ(oxviGetPyramidDownROI({kW, kH}, &down, 2.0f), StatusNoError);
  for (const SpoilCase& c : spoils(true)) {
    SCOPED_TRACE(c.what);
    {
      int32_t specSize = 0, bufSize = 0;
      ASSERT_EQ(oxviPyramidLayerDownGetSize_8u_C1R({kW, kH}, 2.0f, 5, &specSize, &bufSize), StatusNoError);
      // The spec buffer has exactly the reported size, so reading past it faults. A reported work
      // size of 0 is raised to 1, so Init still gets a real buffer.
      GuardedBuffer mem(static_cast<size_t>(specSize)), buf(static_cast<size_t>(std::max(bufSize, 1)));
      PyramidLayerDownSpec* spec = nullptr;
      ASSERT_EQ(oxviPyramidLayerDownInit_8u_C1R(&spec, {kW, kH}, 2.0f, k16, 5, 2, mem.data(), buf.data()),
                StatusNoError);
      c.spoil(mem.data(), specSize);
      // Refilled for each case, because the control run writes its result here.
      std::fill(dst8.begin(), dst8.end(), 0xEE);
      const StatusCode st = oxviPyramidLayerDown_8u_C1R(src8.data(), kW, {kW, kH}, dst8.data(), kW, down, spec);
      EXPECT_EQ(st, c.refused ? StatusBadArgument : StatusNoError) << "8u";
      if (c.refused) EXPECT_TRUE(std::all_of(dst8.begin(), dst8.end(), [](uint8_t v) { return v == 0xEE; }));
    }
    {
      const ImageSizeL roi{kW, kH}, to{down.width, down.height};
      int64_t specSize = 0, bufSize = 0;
      ASSERT_EQ(oxviPyramidLayerDownGetSize_32f_C1R_L(&roi, 2.0f, 5, &specSize, &bufSize), StatusNoError);
      // The template argument is spelled out because bufSize is int64_t and the literal is int,
      // from which std::max cannot deduce one type.
      GuardedBuffer mem(static_cast<size_t>(specSize)), buf(static_cast<size_t>(std::max<int64_t>(bufSize, 1)));
      PyramidLayerDownSpecL* spec = nullptr;
      ASSERT_EQ(oxviPyramidLayerDownInit_32f_C1R_L(&spec, &roi, 2.0f, k32, 5, 2, mem.data(), buf.data()),
                StatusNoError);
      // The 64-bit record: the same pointers, then 64-bit lastLevel and sizes.
      if (std::string(c.what).find("width") == std::string::npos &&
          std::string(c.what).find("kernel size") == std::string::npos)
        c.spoil(mem.data(), specSize);
      else
        continue;
      std::fill(dst32.begin(), dst32.end(), -7.0f);
      // Steps are in bytes, so a row of 16 floats needs 4 * 16 = 64.
      EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src32.data(), 4 * kW, &roi, dst32.data(), 4 * kW, &to, spec),
                c.refused ? StatusBadArgument : StatusNoError)
          << "32f _L";
      if (c.refused) EXPECT_TRUE(std::all_of(dst32.begin(), dst32.end(), [](float v) { return v == -7.0f; }));
    }
  }
  // A byte copy at another address.
  int32_t specSize = 0, bufSize = 0;
  // The copy in b matches the spec in a byte for byte, and a and buf stay alive, so the stored
  // pointers still lead to valid memory. Only the address differs, and that alone must lead to the
  // refusal.
  ASSERT_EQ(oxviPyramidLayerDownGetSize_8u_C1R({kW, kH}, 2.0f, 5, &specSize, &bufSize), StatusNoError);
  GuardedBuffer a(static_cast<size_t>(specSize)), b(static_cast<size_t>(specSize)),
      buf(static_cast<size_t>(std::max(bufSize, 1)));
  PyramidLayerDownSpec* spec = nullptr;
  ASSERT_EQ(oxviPyramidLayerDownInit_8u_C1R(&spec, {kW, kH}, 2.0f, k16, 5, 2, a.data(), buf.data()), StatusNoError);
  std::memcpy(b.data(), a.data(), static_cast<size_t>(specSize));
  EXPECT_EQ(oxviPyramidLayerDown_8u_C1R(src8.data(), kW, {kW, kH}, dst8.data(), kW, down,
                                        reinterpret_cast<PyramidLayerDownSpec*>(b.data())),
            StatusBadArgument);
}

// Runs the same steps for the layer-up members, whose Init takes no separate work buffer; the work
// area belongs to the spec.
TEST(PyramidHostile, LayerUpSpecsNoInitLaidThere) {
  constexpr int32_t kW = 8, kH = 6;
  const int16_t k16[5] = {1, 4, 6, 4, 1};
  const float k32[5] = {1, 4, 6, 4, 1};
  // At rate 2 an 8 x 6 source grows to at most 16 x 12, which is 4 * 48 = 192 values.
  std::vector<uint8_t> src8(kW * kH, 90), dst8(4 * kW * kH);
  std::vector<float> src32(kW * kH, 3.0f), dst32(4 * kW * kH);
  ImageSize lo{}, hi{};
  // Of the two sizes returned, hi is the destination size that the runs below use.
  ASSERT_EQ(oxviGetPyramidUpROI({kW, kH}, &lo, &hi, 2.0f), StatusNoError);
  for (const SpoilCase& c : spoils(false)) {
    SCOPED_TRACE(c.what);
    {
      int32_t specSize = 0;
      ASSERT_EQ(oxviPyramidLayerUpGetSize_8u_C1R({kW, kH}, 2.0f, 5, &specSize), StatusNoError);
      GuardedBuffer mem(static_cast<size_t>(specSize));
      PyramidLayerUpSpec* spec = nullptr;
      ASSERT_EQ(oxviPyramidLayerUpInit_8u_C1R(&spec, {kW, kH}, 2.0f, k16, 5, 2, mem.data()), StatusNoError);
      // Must follow Init, which would otherwise write over the damage.
      c.spoil(mem.data(), specSize);
      std::fill(dst8.begin(), dst8.end(), 0xEE);
      EXPECT_EQ(oxviPyramidLayerUp_8u_C1R(src8.data(), kW, {kW, kH}, dst8.data(), 2 * kW, hi, spec),
                c.refused ? StatusBadArgument : StatusNoError)
          << "8u";
      if (c.refused) EXPECT_TRUE(std::all_of(dst8.begin(), dst8.end(), [](uint8_t v) { return v == 0xEE; }));
    }
    if (std::string(c.what).find("kernel size") != std::string::npos) continue;  // other offsets in _L
    {
      // The pointer cases carry over to this record, since both layouts start with the same two
      // addresses.
      const ImageSizeL roi{kW, kH}, to{hi.width, hi.height};
      int64_t specSize = 0;
      ASSERT_EQ(oxviPyramidLayerUpGetSize_32f_C1R_L(&roi, 2.0f, 5, &specSize), StatusNoError);
      GuardedBuffer mem(static_cast<size_t>(specSize));
      PyramidLayerUpSpecL* spec = nullptr;
      ASSERT_EQ(oxviPyramidLayerUpInit_32f_C1R_L(&spec, &roi, 2.0f, k32, 5, 2, mem.data()), StatusNoError);
      c.spoil(mem.data(), specSize);
      std::fill(dst32.begin(), dst32.end(), -7.0f);
      // In bytes a source row is 4 * 8 = 32 and a destination row, twice as wide, is 8 * 8 = 64.
      EXPECT_EQ(oxviPyramidLayerUp_32f_C1R_L(src32.data(), 4 * kW, &roi, dst32.data(), 8 * kW, &to, spec),
                c.refused ? StatusBadArgument : StatusNoError)
          << "32f _L";
      if (c.refused) EXPECT_TRUE(std::all_of(dst32.begin(), dst32.end(), [](float v) { return v == -7.0f; }));
    }
  }
}

}  // namespace
