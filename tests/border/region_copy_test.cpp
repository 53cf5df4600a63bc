// Region copies: checks, every row kernel of copyByteRows (narrow, aligned,
// unaligned, bottom-up near copy, streaming), contiguous planes, negative
// steps, self copies, the cache-size floor, copyRegion_L and the
// keep-channel-3 copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "border_test_util.h"
#include "fake_core.h"

namespace {

using bordertest::Plane;

using CopyFn = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize);
// One row per exported copy form. The tests multiply a width in pixels by pixelBytes to get the
// bytes a row must carry, so a wrong size in the list shows up as a failed compare or a damaged
// surround.
struct RegionForm {
  const char* name;
  CopyFn fn;
  int pixelBytes;
};
// The list macro calls OXV_TEST_REGION once per form, giving the name as a string, the function's
// address and the pixel size. A form added to OXV_COPY_REGION_FORMS is therefore tested here
// without an edit, provided its signature matches CopyFn exactly.
const RegionForm kRegionForms[] = {
#define OXV_TEST_REGION(name, px) {#name, &oxv::copyRegion_##name, px},
    OXV_COPY_REGION_FORMS(OXV_TEST_REGION)
#undef OXV_TEST_REGION
};

// Pins the status codes and their order. The pointer checks come first, so a call with both a null
// pointer and an empty size reports the pointer.
TEST(RegionCopy, Checks) {
  uint8_t a[64] = {}, b[64] = {};
  for (const RegionForm& f : kRegionForms) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.fn(nullptr, 4, nullptr, 4, {1, 1}), StatusNullPointer);
    EXPECT_EQ(f.fn(nullptr, 4, b, 4, {1, 1}), StatusNullPointer);
    EXPECT_EQ(f.fn(a, 4, nullptr, 4, {1, 1}), StatusNullPointer);
    // Two faults at once: the null destination must win over the zero width.
    EXPECT_EQ(f.fn(a, 4, nullptr, 4, {0, 1}), StatusNullPointer);
    EXPECT_EQ(f.fn(a, 4, b, 4, {0, 1}), StatusSizeError);
    EXPECT_EQ(f.fn(a, 4, b, 4, {1, 0}), StatusSizeError);
    EXPECT_EQ(f.fn(a, 4, b, 4, {-1, -1}), StatusSizeError);
  }
  // copyRegion_L takes its size by pointer, which adds a third null case that the table forms,
  // with their size by value, do not have.
  const ImageSizeL ok{1, 1}, w0{0, 1}, h0{1, 0};
  EXPECT_EQ(oxv::copyRegion_L(nullptr, 1, b, 1, &ok), StatusNullPointer);
  EXPECT_EQ(oxv::copyRegion_L(a, 1, nullptr, 1, &ok), StatusNullPointer);
  EXPECT_EQ(oxv::copyRegion_L(a, 1, b, 1, nullptr), StatusNullPointer);
  EXPECT_EQ(oxv::copyRegion_L(a, 1, b, 1, &w0), StatusSizeError);
  EXPECT_EQ(oxv::copyRegion_L(a, 1, b, 1, &h0), StatusSizeError);
  EXPECT_EQ(oxv::copyRegion_8u_AC4R(nullptr, 4, b, 4, {1, 1}), StatusNullPointer);
  EXPECT_EQ(oxv::copyRegion_16u_AC4R(reinterpret_cast<uint16_t*>(a), 8, nullptr, 8, {1, 1}),
            StatusNullPointer);
  EXPECT_EQ(oxv::copyRegion_8u_AC4R(a, 4, b, 4, {1, 0}), StatusSizeError);
  for (uint8_t v : b) EXPECT_EQ(v, 0);
}

// Copies rows of `widthBytes` between two guarded planes and checks every
// byte, the gaps included.
void checkCopy(int64_t widthBytes, int64_t height, int64_t srcPad, int64_t dstPad,
               std::mt19937_64& rng) {
  SCOPED_TRACE(::testing::Message() << "width " << widthBytes << " height " << height << " pads "
                                    << srcPad << "/" << dstPad);
  // A pad of 0 makes the step equal to the row bytes, so the plane is contiguous; a larger pad
  // leaves gaps whose bytes must survive the copy.
  Plane src(widthBytes, height, widthBytes + srcPad);
  Plane dst(widthBytes, height, widthBytes + dstPad);
  src.randomize(rng);
  oxv::copyByteRows(src.data(), src.step(), dst.data(), dst.step(), widthBytes, height);
  // A failed ASSERT here returns from this helper alone; the caller's loop goes on to its next
  // case, and the trace message above tells which case failed.
  for (int64_t y = 0; y < height; ++y)
    ASSERT_EQ(std::memcmp(src.row(y), dst.row(y), static_cast<size_t>(widthBytes)), 0) << "row " << y;
  EXPECT_TRUE(dst.surroundIntact());
}

// Widths sit on and beside powers of two, where a kernel switches between whole blocks and a tail.
// Pad 0 gives two contiguous planes, while pads 1 and 32 give destination pads 4 and 35, so the
// two steps differ and the rows must be walked separately.
TEST(RegionCopy, NarrowAndWideRows) {
  std::mt19937_64 rng(5);
  for (int64_t w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 200, 511,
                    512, 513, 544, 545, 1000, 1024})
    for (int64_t pad : {0, 1, 32})
      checkCopy(w, 3, pad, pad == 0 ? 0 : pad + 3, rng);
}

// Every path of copyByteRows on aligned memory whose page offsets are chosen:
// 32-aligned destination, step and width (aligned kernel), the same with the
// destination 0..159 bytes above the source within a page (bottom-up copy),
// and unaligned destinations.
TEST(RegionCopy, AlignedNearAndUnalignedPaths) {
  // Offsets count from the start of a 4096-byte page. Both planes share one step, so the distance
  // between source and destination within the page is the same for each row.
  struct Path {
    int64_t width, step, srcOffset, dstOffset;
  };
  // The near range is tested at its edge: offsets 0/159 are the last distance inside it and 0/160
  // the first beyond. With 96/32 the destination lies 64 bytes below the source instead, and 64/96
  // puts it 32 above although neither plane starts on a page.
  const Path paths[] = {
      {512, 1024, 0, 0},     {544, 576, 64, 0},      {1024, 1088, 0, 64},   {1024, 1088, 0, 159},
      {1024, 1088, 0, 160},  {1024, 1088, 96, 32},   {2048, 2112, 7, 32},   {512, 544, 0, 1},
      {640, 672, 3, 17},     {4096, 4160, 0, 4064},  {20000, 20032, 0, 32}, {20000, 20032, 0, 5},
      {544, 576, 0, 0},      {1056, 1088, 0, 128},   {20000, 20032, 64, 96},
  };
  std::mt19937_64 rng(8);
  for (const Path& p : paths) {
    SCOPED_TRACE(::testing::Message() << "width " << p.width << " step " << p.step << " offsets "
                                      << p.srcOffset << "/" << p.dstOffset);
    const int64_t rows = 5;
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding. The
    // extra 8192 bytes leave room for the largest offset, 4064. For step 544: 2720 + 8192 + 4095 =
    // 15007, which rounds down to 3 pages, 12288 bytes.
    const size_t bytes = static_cast<size_t>((p.step * rows + 8192 + 4095) / 4096 * 4096);
    // Memory from aligned_alloc must go back through free, so the default deleter of unique_ptr
    // would be wrong here.
    std::unique_ptr<uint8_t, decltype(&std::free)> sbuf(
        static_cast<uint8_t*>(std::aligned_alloc(4096, bytes)), &std::free);
    std::unique_ptr<uint8_t, decltype(&std::free)> dbuf(
        static_cast<uint8_t*>(std::aligned_alloc(4096, bytes)), &std::free);
    for (size_t i = 0; i < bytes; ++i) sbuf.get()[i] = static_cast<uint8_t>(rng());
    std::memset(dbuf.get(), 0x5A, bytes);
    uint8_t* s = sbuf.get() + p.srcOffset;
    uint8_t* d = dbuf.get() + p.dstOffset;
    // The planes are in separate allocations and never overlap; "near" concerns just their offsets
    // within a page.
    oxv::copyByteRows(s, p.step, d, p.step, p.width, rows);
    for (int64_t y = 0; y < rows; ++y) {
      ASSERT_EQ(std::memcmp(d + y * p.step, s + y * p.step, static_cast<size_t>(p.width)), 0);
      // Bytes between the row's width and the next row must keep the 0x5A fill. A kernel that
      // rounds its width up to a full vector would fail here.
      for (int64_t i = p.width; i < p.step; ++i) ASSERT_EQ(d[y * p.step + i], 0x5A);
    }
    // Catches a kernel that aligns the destination by stepping back and writing ahead of the first
    // row.
    for (int64_t i = 0; i < p.dstOffset; ++i) ASSERT_EQ(dbuf.get()[i], 0x5A);
  }
}

TEST(RegionCopy, NegativeStepsAndSelfCopy) {
  std::mt19937_64 rng(9);
  for (int64_t w : {5, 100, 700}) {
    // Different pads give the planes different steps, and neither is contiguous, so the negative
    // steps below really are used row by row.
    Plane src(w, 4, w + 3), dst(w, 4, w + 5);
    src.randomize(rng);
    // Walk both planes upward from their last rows.
    oxv::copyByteRows(src.row(3), -src.step(), dst.row(3), -dst.step(), w, 4);
    // Both walks start at row 3 and go up, so the k-th row of the call is row 3 - k in either
    // plane. Row y therefore lands on row y and the picture is not flipped.
    for (int64_t y = 0; y < 4; ++y)
      ASSERT_EQ(std::memcmp(src.row(y), dst.row(y), static_cast<size_t>(w)), 0);
    EXPECT_TRUE(dst.surroundIntact());
    // A plane copied onto itself is unchanged.
    std::vector<uint8_t> before(src.data(), src.data() + 4 * src.step());
    // Source and destination are the same pointer with the same step, the one form of overlap
    // tested here. The snapshot taken before includes the gaps between rows, so a stray write
    // there is seen too.
    EXPECT_EQ(oxv::copyRegion_8u_C1R(src.data(), static_cast<int32_t>(src.step()), src.data(), static_cast<int32_t>(src.step()),
                                     {static_cast<int32_t>(w), 4}),
              StatusNoError);
    // copyRegion_L measures width in bytes. With one-byte pixels that equals the pixel width w.
    const ImageSizeL sz{w, 4};
    EXPECT_EQ(oxv::copyRegion_L(src.data(), src.step(), src.data(), src.step(), &sz), StatusNoError);
    EXPECT_EQ(std::memcmp(before.data(), src.data(), before.size()), 0);
  }
}

// Runs each table form, then repeats the same copy through copyRegion_L with the width given in
// bytes. Both must fill exactly width times pixelBytes per row.
TEST(RegionCopy, FormsCopyWidthTimesPixelBytes) {
  std::mt19937_64 rng(10);
  for (const RegionForm& f : kRegionForms) {
    for (int32_t w : {1, 3, 40, 129}) {
      for (int32_t pad : {0, 4}) {
        SCOPED_TRACE(::testing::Message() << f.name << " width " << w << " pad " << pad);
        // For example, 129 pixels of 4 bytes make rows of 516 bytes. With pad 0 that is also the
        // step, which gives the contiguous case.
        const int64_t rb = int64_t{w} * f.pixelBytes;
        Plane src(rb, 3, rb + pad), dst(rb, 3, rb + pad);
        src.randomize(rng);
        ASSERT_EQ(f.fn(src.data(), static_cast<int32_t>(src.step()), dst.data(),
                       static_cast<int32_t>(dst.step()), {w, 3}),
                  StatusNoError);
        for (int64_t y = 0; y < 3; ++y)
          ASSERT_EQ(std::memcmp(src.row(y), dst.row(y), static_cast<size_t>(rb)), 0);
        EXPECT_TRUE(dst.surroundIntact());
        const ImageSizeL sz{rb, 3};
        // A fresh destination is needed: reusing dst would let bytes from the first copy hide ones
        // that copyRegion_L failed to write.
        Plane dst2(rb, 3, rb + pad);
        ASSERT_EQ(oxv::copyRegion_L(src.data(), src.step(), dst2.data(), dst2.step(), &sz),
                  StatusNoError);
        for (int64_t y = 0; y < 3; ++y)
          ASSERT_EQ(std::memcmp(src.row(y), dst2.row(y), static_cast<size_t>(rb)), 0);
        EXPECT_TRUE(dst2.surroundIntact());
      }
    }
  }
}

// Row-wise copies consider streaming from 0x300001 bytes: 3072 rows of 1024
// bytes never ask for the cache size, 3073 rows ask; contiguous planes leave
// the decision to the large copy.  Every answer gives the same bytes.
TEST(RegionCopy, StreamingFloorAndCacheAnswers) {
  std::mt19937_64 rng(11);
  // 3072 rows of 1024 bytes are 3145728 bytes, 0x300000, one short of the floor. One more row
  // makes 3146752 and crosses it.
  for (int64_t rows : {3072, 3073}) {
    // The 64 bytes of padding keep the plane from being contiguous; without them the copy would
    // not go row by row and the query count below would not apply.
    Plane src(1024, rows, 1024 + 64);
    src.randomize(rng);
    for (const auto& sc : oxvtest::kCacheScenarios) {
      oxvtest::ScopedFakeCache cache(sc);
      Plane dst(1024, rows, 1024 + 64, 64);
      // Reset directly before the copy, so the count read afterwards belongs to this one call and
      // not to an earlier scenario.
      oxvtest::resetFakeCacheQueries();
      // 64 pixels of four floats are 64 * 16 = 1024 bytes, the row width of the planes.
      ASSERT_EQ(oxv::copyRegion_32f_C4R(src.data(), static_cast<int32_t>(src.step()), dst.data(),
                                        static_cast<int32_t>(dst.step()), {64, static_cast<int32_t>(rows)}),
                StatusNoError);
      EXPECT_EQ(oxvtest::fakeCacheQueries(), rows == 3072 ? 0 : 1) << rows;
      for (int64_t y = 0; y < rows; ++y)
        ASSERT_EQ(std::memcmp(src.row(y), dst.row(y), 1024), 0);
      EXPECT_TRUE(dst.surroundIntact());
    }
  }
  // Streaming with an unaligned destination and odd widths.
  const int64_t rows[][2] = {{545, 6000}, {1000, 3200}, {4097, 800}};
  // Each pair is above the floor: 545 * 6000 = 3270000, 1000 * 3200 = 3200000 and 4097 * 800 =
  // 3277600 bytes. The destination pad of 13 gives steps such as 558, so the alignment of the row
  // start changes from row to row.
  for (const auto& wr : rows) {
    for (const auto& sc : oxvtest::kCacheScenarios) {
      oxvtest::ScopedFakeCache cache(sc);
      checkCopy(wr[0], wr[1], 7, 13, rng);
    }
  }
}

// Keep-channel-3 copies against a per-pixel reference at every alignment.
TEST(RegionCopy, KeepChannel3) {
  // Channel 3 of each destination pixel must keep its old value while channels 0 to 2 come from
  // the source. Offsets 0 to 15 shift the destination through each position in a 16-byte block.
  std::mt19937_64 rng(12);
  for (int32_t w : {1, 2, 7, 8, 9, 33, 100}) {
    for (int offset = 0; offset < 16; ++offset) {
      for (bool contiguous : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "width " << w << " offset " << offset << " contiguous "
                                          << contiguous);
        // 8u
        {
          const int64_t rb = 4 * w;
          // The 5-byte gap makes the step odd, so rows after the first start at other alignments
          // than the offset alone would give.
          const int64_t step = contiguous ? rb : rb + 5;
          // The destination is 16 bytes longer than the source, which leaves room for offsets up
          // to 15 and for a tail that must stay untouched.
          std::vector<uint8_t> s(static_cast<size_t>(step * 3 + 16)), d(s.size() + 16);
          for (auto& v : s) v = static_cast<uint8_t>(rng());
          for (auto& v : d) v = static_cast<uint8_t>(rng());
          // The expected result starts as the old destination and takes over just the copied
          // channels. For w = 2, bytes 0, 1, 2, 4, 5 and 6 of a row change, while 3 and 7 stay.
          // Comparing whole vectors then checks kept channels, gaps and both ends together.
          std::vector<uint8_t> want = d;
          uint8_t* dp = d.data() + offset;
          for (int64_t y = 0; y < 3; ++y)
            for (int64_t i = 0; i < rb; ++i)
              if (i % 4 != 3) want[offset + y * step + i] = s[y * step + i];
          ASSERT_EQ(oxv::copyRegion_8u_AC4R(s.data(), static_cast<int32_t>(step), dp,
                                            static_cast<int32_t>(step), {w, 3}),
                    StatusNoError);
          ASSERT_EQ(d, want);
        }
        // 16u (even offsets keep the elements aligned)
        {
          const int64_t count = 4 * w;
          // Counted in 16-bit elements, not bytes; the call below doubles it, because the function
          // takes its steps in bytes.
          const int64_t stepEl = contiguous ? count : count + 3;
          std::vector<uint16_t> s(static_cast<size_t>(stepEl * 3 + 8)), d(s.size() + 16);
          for (auto& v : s) v = static_cast<uint16_t>(rng());
          for (auto& v : d) v = static_cast<uint16_t>(rng());
          std::vector<uint16_t> want = d;
          // Offsets are halved to whole elements, so each element offset from 0 to 7 is run twice,
          // with different random data.
          const int off = offset / 2;
          for (int64_t y = 0; y < 3; ++y)
            for (int64_t i = 0; i < count; ++i)
              if (i % 4 != 3) want[off + y * stepEl + i] = s[y * stepEl + i];
          ASSERT_EQ(oxv::copyRegion_16u_AC4R(s.data(), static_cast<int32_t>(2 * stepEl), d.data() + off,
                                             static_cast<int32_t>(2 * stepEl), {w, 3}),
                    StatusNoError);
          ASSERT_EQ(d, want);
        }
      }
    }
  }
}

}  // namespace
