// Region fills: checks, every pixel at every row alignment and width,
// merged and padded rows, misaligned 16-bit and 32f destinations, the
// cache-size floors, and the same bytes under every cache answer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "border_test_util.h"
#include "fake_core.h"

namespace {

using bordertest::Plane;

// Uniform access to the named fills of one form.
struct FillForm {
  const char* name;
  int elementBytes, channels;
  // Reports bad arguments through its status. The two kernels below return nothing, so the tests
  // can judge them only by the bytes they write.
  StatusCode (*entry)(const void* value, void* dst, int32_t step, ImageSize roi);
  void (*kernel)(const void* value, void* dst, int32_t step, ImageSize roi);
  void (*kernelL)(const void* value, void* dst, int64_t step, const ImageSizeL* roi);
  int pixelBytes() const { return elementBytes * channels; }
};

using bordertest::valueArg;

// The lambdas capture nothing and so convert to plain function pointers. valueArg turns the
// untyped value into what the member takes: the element itself for one channel, a pointer to the
// channels otherwise. The trailing comma lets the form list expand straight into an array
// initializer.
#define OXV_TEST_FILL(tn, T, cn, C)                                                         \
  FillForm{#tn "_" #cn, static_cast<int>(sizeof(T)), C,                                    \
           [](const void* v, void* d, int32_t s, ImageSize r) {                             \
             return oxv::fillImage_##tn##_##cn##R(valueArg<T, C>(v), static_cast<T*>(d), s, r);  \
           },                                                                               \
           [](const void* v, void* d, int32_t s, ImageSize r) {                             \
             oxv::fillImageKernel_##tn##_##cn##R(valueArg<T, C>(v), static_cast<T*>(d), s, r);   \
           },                                                                               \
           [](const void* v, void* d, int64_t s, const ImageSizeL* r) {                     \
             oxv::fillImageKernel_##tn##_##cn##R_L(valueArg<T, C>(v), static_cast<T*>(d), s, r); \
           }},
// The order is that of OXV_FILL_FORMS. CacheFloors picks entries by position, so inserting or
// reordering forms changes which fill each floor is tested on.
const FillForm kFills[] = {OXV_FILL_FORMS(OXV_TEST_FILL)};
#undef OXV_TEST_FILL

std::vector<uint8_t> randomValue(const FillForm& f, std::mt19937_64& rng) {
  std::vector<uint8_t> v(static_cast<size_t>(f.pixelBytes()));
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  if (f.elementBytes == 4 && f.channels >= 3) {
    // A signaling NaN with a payload, and a negative zero. Float arithmetic could quiet the NaN,
    // and -0 equals 0 as a number, so the tests compare bytes to see that the bits arrive
    // unchanged.
    const uint32_t nan = 0x7FA00001u, negZero = 0x80000000u;
    std::memcpy(v.data(), &nan, 4);
    std::memcpy(v.data() + 4, &negZero, 4);
  }
  return v;
}

TEST(RegionFill, Checks) {
  for (const FillForm& f : kFills) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> value(static_cast<size_t>(f.pixelBytes()), 7);
    alignas(16) uint8_t buf[128] = {};
    EXPECT_EQ(f.entry(value.data(), nullptr, 64, {1, 1}), StatusNullPointer);
    // Both the pointer and the width are bad here; the null pointer must win over the size error.
    EXPECT_EQ(f.entry(value.data(), nullptr, 64, {0, 1}), StatusNullPointer);
    // Single-channel fills take the element by value, so they have no value pointer that could be
    // null.
    if (f.channels > 1) {
      EXPECT_EQ(f.entry(nullptr, buf, 64, {1, 1}), StatusNullPointer);
      EXPECT_EQ(f.entry(nullptr, buf, 64, {0, 0}), StatusNullPointer);
      EXPECT_EQ(f.entry(nullptr, nullptr, 64, {1, 1}), StatusNullPointer);
    }
    EXPECT_EQ(f.entry(value.data(), buf, 64, {0, 1}), StatusSizeError);
    EXPECT_EQ(f.entry(value.data(), buf, 64, {1, 0}), StatusSizeError);
    EXPECT_EQ(f.entry(value.data(), buf, 64, {1, -5}), StatusSizeError);
    // A kernel given height 0 writes nothing.
    f.kernel(value.data(), buf, 64, {3, 0});
    const ImageSizeL zero{3, 0};
    f.kernelL(value.data(), buf, 64, &zero);
    // The value bytes are 7, so a write by a rejected call or by a kernel given no rows would show
    // in the zeroed buffer.
    for (uint8_t b : buf) EXPECT_EQ(b, 0);
    EXPECT_EQ(f.entry(value.data(), buf, 64, {1, 1}), StatusNoError);
    EXPECT_EQ(std::memcmp(buf, value.data(), value.size()), 0);
    for (size_t i = value.size(); i < sizeof(buf); ++i) EXPECT_EQ(buf[i], 0);
  }
}

// Rows starting at every offset within a 64-byte line, widths 1 to 40 and a
// few long ones, padded and merged rows, all three entry points.
TEST(RegionFill, EveryAlignmentAndWidth) {
  std::mt19937_64 rng(21);
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= 40; ++w) widths.push_back(w);
  for (int32_t w : {63, 64, 65, 100, 257, 1000}) widths.push_back(w);
  for (const FillForm& f : kFills) {
    const std::vector<uint8_t> value = randomValue(f, rng);
    const int64_t P = f.pixelBytes();
    const int64_t E = f.elementBytes;
    for (int32_t w : widths) {
      // Offsets advance by whole elements, so elements keep their natural alignment here;
      // MisalignedElements covers the rest.
      for (int64_t offset = 0; offset < 64; offset += E) {
        // Wide rows run only at offsets that are a multiple of 16 or one element past it, for
        // instance 0, 2, 16 and 18 for 16-bit elements.
        if (w > 64 && offset % 16 != 0 && offset % 16 != E) continue;
        for (int variant = 0; variant < 3; ++variant) {
          const int64_t rb = w * P;
          // Even element offsets get merged rows and odd ones a gap of three elements. With 16-bit
          // elements, offset 4 is merged and offset 6 has 6 gap bytes per row.
          const int64_t step = (offset / E) % 2 == 0 ? rb : rb + 3 * E;
          // The height cycles through 1 to 3 with offset and width: offset 0 and width 5 give 1 +
          // 5 % 3 = 3 rows.
          const int32_t h = 1 + static_cast<int32_t>((offset / E + w) % 3);
          std::vector<uint8_t> buf(static_cast<size_t>(offset + step * h + 64), 0xEE);
          uint8_t* d = buf.data() + offset;
          if (variant == 0) {
            ASSERT_EQ(f.entry(value.data(), d, static_cast<int32_t>(step), {w, h}), StatusNoError);
          } else if (variant == 1) {
            f.kernel(value.data(), d, static_cast<int32_t>(step), {w, h});
          } else {
            const ImageSizeL r{w, h};
            f.kernelL(value.data(), d, step, &r);
          }
          for (int64_t i = 0; i < static_cast<int64_t>(buf.size()); ++i) {
            const int64_t rel = i - offset;
            // A byte belongs to the fill if its column, rel % step, lies within the row's pixels.
            // With P = 3, w = 2 and step 9, rel 10 is column 1 and must be value[1], while rel 7
            // is in the gap and must stay 0xEE.
            const bool inside = rel >= 0 && rel < step * h && rel % step < rb;
            const uint8_t want = inside ? value[static_cast<size_t>((rel % step) % P)] : 0xEE;
            ASSERT_EQ(buf[i], want) << f.name << " width " << w << " offset " << offset
                                    << " step " << step << " variant " << variant << " byte " << i;
          }
        }
      }
    }
  }
}

// The bytes of one filled row.
std::vector<uint8_t> expectedRow(const std::vector<uint8_t>& value, int64_t rowBytes) {
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int64_t i = 0; i < rowBytes; ++i) row[i] = value[i % value.size()];
  return row;
}

// 16-bit fills at odd addresses or with odd steps, 32f fills off a 4-byte
// boundary: every pixel exact, no cache query even above the floor.
TEST(RegionFill, MisalignedElements) {
  std::mt19937_64 rng(22);
  for (const FillForm& f : kFills) {
    if (f.elementBytes == 1) continue;
    const std::vector<uint8_t> value = randomValue(f, rng);
    const int64_t P = f.pixelBytes();
    const int32_t w = 0x1A0000 / static_cast<int32_t>(P);  // rows of 1.625 MiB
    const int32_t h = 4;                                    // 6.5 MiB: above every floor
    const auto want = expectedRow(value, w * P);
    for (int64_t offset : {int64_t{1}, int64_t{0}}) {
      // Splits the two causes of misalignment: offset 1 with an even step puts each row off its
      // boundary, while offset 0 with one extra byte moves row y by y bytes, so some rows start
      // aligned and others do not.
      const int64_t stepExtra = offset == 0 ? 1 : 0;
      const int64_t step = w * P + stepExtra;
      std::vector<uint8_t> buf(static_cast<size_t>(offset + step * h + 8), 0xEE);
      oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(0);
      // Reset just before the call, so that the count read afterwards belongs to this fill alone.
      oxvtest::resetFakeCacheQueries();
      ASSERT_EQ(f.entry(value.data(), buf.data() + offset, static_cast<int32_t>(step), {w, h}),
                StatusNoError);
      EXPECT_EQ(oxvtest::fakeCacheQueries(), 0) << f.name;
      for (int64_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(buf.data() + offset + y * step, want.data(), want.size()), 0)
            << f.name << " row " << y;
      if (offset == 1) EXPECT_EQ(buf[0], 0xEE);
      for (int64_t y = 0; y + 1 < h; ++y)
        if (stepExtra == 1) EXPECT_EQ(buf[offset + y * step + w * P], 0xEE);
      // The byte after the last row always exists: it is either that row's gap byte or the first
      // of the 8 spare bytes.
      EXPECT_EQ(buf[offset + (h - 1) * step + w * P], 0xEE);
    }
  }
}

// The floors: the cache is asked only above 6 MiB of units (and one unit).
TEST(RegionFill, CacheFloors) {
  struct Floor {
    int form;     // index into kFills
    int32_t w;    // pixels of one row
    int32_t hAt;  // rows at the floor: exactly 6 MiB
  };
  // 8u C1 (byte units), 16u C1 (elements), 16u C3 (elements), 16u C4
  // (pixels), 32f C3 (elements).
  const Floor floors[] = {{0, 0x1000, 0x600}, {3, 0x800, 0x600}, {4, 0x400, 0x400},
                          {5, 0x400, 0x300}, {7, 0x200, 0x400}};
  std::mt19937_64 rng(23);
  for (const Floor& fl : floors) {
    const FillForm& f = kFills[fl.form];
    const std::vector<uint8_t> value = randomValue(f, rng);
    const int64_t rb = int64_t{fl.w} * f.pixelBytes();
    for (bool merged : {true, false}) {
      // One extra row is the smallest step past the floor at this width, so the pair pins the
      // comparison as strict: exactly 6 MiB must not ask.
      for (int32_t h : {fl.hAt, fl.hAt + 1}) {
        // The 64 gap bytes must not count towards the floor: the padded fill at hAt rows spans
        // more than 6 MiB of memory yet is still expected to make no query.
        const int64_t step = merged ? rb : rb + 64;
        std::vector<uint8_t> buf(static_cast<size_t>(step * h), 0xEE);
        oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(1 << 20);
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(f.entry(value.data(), buf.data(), static_cast<int32_t>(step), {fl.w, h}), StatusNoError);
        EXPECT_EQ(oxvtest::fakeCacheQueries(), h == fl.hAt ? 0 : 1)
            << f.name << " rows " << h << " merged " << merged;
        // Visits only the first and last rows. The step h - 1 is never zero because the heights
        // here are far above 1.
        for (int64_t y = 0; y < h; y += h - 1)
          for (int64_t i = 0; i < rb; ++i) ASSERT_EQ(buf[y * step + i], value[i % f.pixelBytes()]);
        if (!merged) EXPECT_EQ(buf[rb], 0xEE);
      }
    }
  }
}

// Large fills under every cache answer: ordinary or streaming, same bytes.
TEST(RegionFill, SameBytesUnderEveryCacheAnswer) {
  std::mt19937_64 rng(24);
  for (const FillForm& f : kFills) {
    const std::vector<uint8_t> value = randomValue(f, rng);
    const int64_t P = f.pixelBytes();
    const int32_t w = 3001;
    // The added row makes up for the division rounding down, so the pixels exceed 6.5 MiB in each
    // form. For one-byte pixels, 6815744 / 3001 gives 2271, and 2272 rows hold 6818272 bytes.
    const int32_t h = static_cast<int32_t>(0x680000 / (w * P) + 1);
    const int64_t rb = w * P;
    const auto want = expectedRow(value, rb);
    int n = 0;
    for (const auto& sc : oxvtest::kCacheScenarios) {
      oxvtest::ScopedFakeCache cache(sc);
      // Alternates between merged rows and a gap of four elements from one scenario to the next.
      // The counter restarts for each form, so a given scenario gets the same layout in all of
      // them.
      const int64_t pad = (n++ % 2) * 4 * int64_t{f.elementBytes};
      Plane dst(rb, h, rb + pad);
      const ImageSizeL r{w, h};
      f.kernelL(value.data(), dst.data(), dst.step(), &r);
      for (int64_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(dst.row(y), want.data(), want.size()), 0) << f.name << " row " << y;
      // The row comparison sees only pixels; this catches writes into the gaps or before the first
      // row.
      EXPECT_TRUE(dst.surroundIntact());
    }
  }
}

}  // namespace
