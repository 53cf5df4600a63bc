// Flat dilation and erosion: source and destination in one buffer (in place,
// shifted, interleaved), and geometries no work buffer can serve.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "morph_support.h"
#include "oxvcv.h"

namespace {

using namespace mtest;

// In place, every border kind with and without in-memory sides, tight and
// padded steps, small and mask-sized regions, every member: refused, the
// plane unchanged.
template <typename T, int CH>
void refusedInPlace() {
  using M = Members<T, CH>;
  const Mask masks[] = {rectMask(3, 3), rectMask(1, 1), randomMask(5, 3, 2, 0.5), rectMask(3, 3, 0),
                        rectMask(1, 5)};
  const uint32_t borders[] = {0x01, 0x03, 0x05, 0x06, 0x11, 0x23, 0x41, 0x86, 0xF0, 0x63, 0xF1, 0x301};
  for (const Mask& m : masks)
    for (const ImageSize roi : {ImageSize{2, 2}, ImageSize{m.w, m.h}, ImageSize{12, 9}})
      for (const int pad : {0, 5})
        for (const uint32_t border : borders)
          for (const Op op : {kDilate, kErode}) {
            SCOPED_TRACE(testing::Message() << "C" << CH << " element " << sizeof(T) << " " << m.name << " roi "
                                            << roi.width << "x" << roi.height << " pad " << pad << " border 0x"
                                            << std::hex << border << " " << opName(op));
            const BuiltSpec spec = buildSpec(M::getSize(), roi, m);
            Window<T> img = windowFor<T>(roi.width, roi.height, CH, m, 0xF0, border + pad, pad * sizeof(T));
            GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
            const T value[4] = {1, 2, 3, 4};
            auto regionValues = [&] {
              std::vector<T> v;
              const int64_t stepElems = img.step() / static_cast<int64_t>(sizeof(T));
              for (int64_t y = 0; y < roi.height; ++y)
                for (int64_t i = 0; i < roi.width * CH; ++i) v.push_back(img.region()[y * stepElems + i]);
              return v;
            };
            const std::vector<T> before = regionValues();
            EXPECT_EQ(M::run(op, img.region(), img.step(), img.region(), img.step(), roi, border, value,
                             spec.spec(), buffer.data()),
                      StatusInPlaceNotSupported);
            EXPECT_EQ(std::memcmp(regionValues().data(), before.data(), before.size() * sizeof(T)), 0);
          }
}

TEST(MorphInPlace, RefusedAndUntouched) {
  refusedInPlace<uint8_t, 1>();
  refusedInPlace<uint8_t, 3>();
  refusedInPlace<uint8_t, 4>();
  refusedInPlace<uint16_t, 1>();
  refusedInPlace<int16_t, 1>();
  refusedInPlace<float, 1>();
  refusedInPlace<float, 3>();
  refusedInPlace<float, 4>();
}

// Source and destination planes placed in one buffer.  Whether they may run
// is decided here from the byte sets: the bytes the call reads (the region
// and, on sides flagged in memory, the mask's reach) against the bytes it
// writes.  Where they do not meet, the result equals the reference computed
// from a copy of the source.
TEST(MorphInPlace, OverlapDecidedByTheBytes) {
  struct Case {
    const char* name;
    int64_t srcOffset, dstOffset;
    int32_t srcStep, dstStep;
    ImageSize roi;
    uint32_t border;
  };
  const int64_t base = 4096;  // room before the planes for reads above and left
  const std::vector<Case> cases = {
      {"destination one row below", base, base + 40, 40, 40, {10, 6}, 1},
      {"destination one row above", base + 40, base, 40, 40, {10, 6}, 1},
      {"side by side, same step", base, base + 10, 40, 40, {10, 6}, 1},
      {"side by side, right side in memory", base, base + 10, 40, 40, {10, 6}, 0x81},
      {"side by side, left side in memory", base + 10, base, 40, 40, {10, 6}, 0x41},
      {"one pixel apart, right side in memory", base, base + 12, 40, 40, {10, 6}, 0x81},
      {"interleaved rows", base, base + 40, 80, 80, {10, 6}, 1},
      {"interleaved rows, bottom in memory", base, base + 40, 80, 80, {10, 6}, 0x21},
      {"interleaved rows, top in memory", base + 40, base, 80, 80, {10, 6}, 0x11},
      {"destination after the last row", base, base + 240, 40, 40, {10, 6}, 1},
      {"destination after the last row, bottom in memory", base, base + 240, 40, 40, {10, 6}, 0x21},
      {"destination ends before the source", base + 240, base, 40, 40, {10, 6}, 0x11},
      {"different steps, apart", base, base + 20, 40, 33, {10, 6}, 1},
      {"different steps, meeting late", base, base + 25, 40, 36, {10, 6}, 1},
      {"different steps, left in memory", base + 2, base + 12, 40, 38, {8, 4}, 0x41},
      {"tight step, previous row's end", base + 10, base, 10, 10, {10, 6}, 0x41},
  };
  const Mask m = rectMask(3, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ch = 1;
    const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, c.roi, m);
    // The byte sets.
    const int64_t ax = 1, ay = 1;
    const int64_t top = (c.border & 0x10) ? ay : 0, bottom = (c.border & 0x20) ? ay : 0;
    const int64_t left = (c.border & 0x40) ? ax : 0, right = (c.border & 0x80) ? ax : 0;
    std::set<int64_t> reads, writes;
    for (int64_t y = -top; y < c.roi.height + bottom; ++y)
      for (int64_t x = -left; x < c.roi.width + right; ++x) reads.insert(c.srcOffset + y * c.srcStep + x * ch);
    for (int64_t y = 0; y < c.roi.height; ++y)
      for (int64_t x = 0; x < c.roi.width; ++x) writes.insert(c.dstOffset + y * c.dstStep + x * ch);
    bool meet = false;
    for (int64_t w : writes) meet |= reads.count(w) != 0;

    std::vector<uint8_t> memory(2 * base + 2048);
    std::mt19937 rng(static_cast<uint32_t>(c.srcOffset + c.dstOffset + c.srcStep));
    for (uint8_t& b : memory) b = static_cast<uint8_t>(rng());
    // The source as a window with a margin of one on every side, for the reference.
    Window<uint8_t> copy(c.roi.width, c.roi.height, ch, 1, 1, 1, 1);
    copy.fillAll([&](int64_t x, int64_t y, int) { return memory[c.srcOffset + y * c.srcStep + x]; });
    const auto expected = reference<uint8_t>(copy, m, kDilate, c.border & 0xF, c.border & 0xF0, nullptr);
    const std::vector<uint8_t> before = memory;
    GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
    const StatusCode st = oxviDilateBorder_8u_C1R(memory.data() + c.srcOffset, c.srcStep,
                                                  memory.data() + c.dstOffset, c.dstStep, c.roi,
                                                  static_cast<BorderType>(c.border), 0, spec.spec(), buffer.data());
    if (meet) {
      EXPECT_EQ(st, StatusInPlaceNotSupported);
      EXPECT_EQ(memory, before);
      continue;
    }
    ASSERT_EQ(st, StatusNoError);
    std::vector<uint8_t> got;
    for (int64_t y = 0; y < c.roi.height; ++y)
      for (int64_t x = 0; x < c.roi.width; ++x) got.push_back(memory[c.dstOffset + y * c.dstStep + x]);
    EXPECT_EQ(got, expected);
  }
}

// Geometries whose work buffer the size query cannot report are refused
// before any memory is touched: the planes here are one byte long.
TEST(MorphHuge, RefusedBeforeTouchingMemory) {
  struct Case {
    const char* name;
    ImageSize roi;
    int32_t step;
    Mask mask;
    int ch;
    StatusCode expected;
  };
  const std::vector<Case> cases = {
      // 3 ring rows of 2^30 bytes.
      {"ring above 2^31-1", {1 << 30, 3}, 1 << 30, rectMask(3, 3), 1, StatusSizeTooLarge},
      // A 1x1 mask needs no work, but the query refuses the geometry (ring row 2^31).
      {"1x1 mask, widest row", {0x7FFFFFFF, 2}, 0x7FFFFFFF, rectMask(1, 1), 1, StatusSizeTooLarge},
      // Ring and strips of 3 x 2^29 bytes each.
      {"strip area above 2^31-1", {1 << 29, 4}, 1 << 29, rectMask(1, 3), 1, StatusSizeTooLarge},
      // Mask 9 x 9 on 3 x (2^28) rows: the whole-region copy exceeds 2^31 - 1.
      {"whole copy above 2^31-1", {8, 1 << 28}, 8, rectMask(9, 9), 1, StatusSizeTooLarge},
      {"row wider than the step", {0x7FFFFFFF, 1}, 0x7FFFFFFF, rectMask(3, 3), 3, StatusStepError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, {8, 8}, c.mask);
    GuardedBuffer src(1), dst(1), buf(1);
    const uint8_t value[4] = {};
    for (const Op op : {kDilate, kErode})
      for (const uint32_t border : {0x01u, 0xF0u, 0x06u}) {
        StatusCode st;
        if (c.ch == 1) st = run8u<1>(op, src.data(), c.step, dst.data(), c.step, c.roi, border, value, spec.spec(), buf.data());
        else if (c.ch == 3) st = run8u<3>(op, src.data(), c.step, dst.data(), c.step, c.roi, border, value, spec.spec(), buf.data());
        else st = run8u<4>(op, src.data(), c.step, dst.data(), c.step, c.roi, border, value, spec.spec(), buf.data());
        EXPECT_EQ(st, c.expected);
        // In place, too: -232 comes first.
        if (c.expected == StatusSizeTooLarge && c.ch == 1)
          EXPECT_EQ(run8u<1>(op, src.data(), c.step, src.data(), c.step, c.roi, border, value,
                                            spec.spec(), buf.data()),
                    StatusSizeTooLarge);
      }
  }
}

}  // namespace
