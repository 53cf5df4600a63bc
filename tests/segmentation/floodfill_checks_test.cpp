// Flood fill: the size queries, the argument checks of every fill in their
// order, nothing written on failure, and the early return.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "floodfill_test_util.h"

namespace {

using fftest::allFills;
using fftest::FillCase;
using fftest::GuardedBuffer;

// ---- size queries ----------------------------------------------------------------------

// Sizes worked out in 128 bits: plain 6wh + 32, gradient 16wh + (w+2)(h+2) + 64.
__int128 plainBytes(int64_t w, int64_t h) { return __int128(6) * w * h + 32; }
// The cast to 128 bits comes before each product, so a region as large as 2^31 - 1 squared is
// still sized exactly. For 3 x 2 this gives 96 + 5 * 4 + 64 = 180.
__int128 gradBytes(int64_t w, int64_t h) {
  return __int128(16) * w * h + __int128(w + 2) * (h + 2) + 64;
}

// Each row is checked twice, against a literal and against the formula helper. The literals so
// vouch for the helpers, which the limits test then relies on at sizes too big to list by hand.
TEST(FloodFillSize, Values) {
  struct Row {
    int w, h;
    int32_t plain, grad;
  };
  const Row rows[] = {
      {1, 1, 38, 89},
      {5, 5, 182, 513},
      {1, 7, 74, 203},
      {7, 1, 74, 203},
      {640, 480, 1843232, 5224708},
      {3, 2, 68, 180},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    // No size is negative, so a query that reports success without writing its result fails the
    // next comparison.
    int32_t n = -1;
    ASSERT_EQ(oxviFloodFillGetSize({r.w, r.h}, &n), StatusNoError);
    EXPECT_EQ(n, r.plain);
    EXPECT_EQ(__int128(n), plainBytes(r.w, r.h));
    n = -1;
    ASSERT_EQ(oxviFloodFillGetSize_Grad({r.w, r.h}, &n), StatusNoError);
    EXPECT_EQ(n, r.grad);
    EXPECT_EQ(__int128(n), gradBytes(r.w, r.h));
  }
}

// Runs both queries over empty, negative, null and oversized inputs, with the last accepted width
// and the first refused one side by side. A null result pointer outranks a bad region, and a
// refused query must leave its result alone.
TEST(FloodFillSize, ErrorsAndLimits) {
  using Query = StatusCode (*)(ImageSize, int32_t*);
  // Index 0 is the plain query and 1 the gradient one; the loop below picks the expected status
  // and the formula by that index.
  const Query queries[] = {oxviFloodFillGetSize, oxviFloodFillGetSize_Grad};
  // Largest regions each query sizes: 6wh + 32 and 16wh + (w+2)(h+2) + 64 at
  // most 2^31 - 1.
  const ImageSize plainEdge{71582787, 5};  // wh = 357913935: 2147483642 bytes
  // One more column adds 16 * 16 + 18 = 274 bytes, giving 2147483868, which is past 2147483647.
  const ImageSize gradEdge{7837531, 16};   // 2147483594 bytes
  // These four asserts prove that both edges are tight: the edge itself fits and one column more
  // does not. If an edge were changed to a looser one, the test would stop here instead of passing
  // without testing the limit.
  ASSERT_LE(plainBytes(plainEdge.width, plainEdge.height), 0x7FFFFFFF);
  ASSERT_GT(plainBytes(plainEdge.width + 1, plainEdge.height), 0x7FFFFFFF);
  ASSERT_LE(gradBytes(gradEdge.width, gradEdge.height), 0x7FFFFFFF);
  ASSERT_GT(gradBytes(gradEdge.width + 1, gradEdge.height), 0x7FFFFFFF);
  struct Row {
    ImageSize roi;
    bool nullSize;
    StatusCode plain, grad;
  };
  // The two status columns differ where only the gradient size overflows: plainEdge fits at 6
  // bytes a pixel but not at 16, and one column past gradEdge still needs only 752403104 bytes in
  // the plain query.
  const Row rows[] = {
      {{0, 5}, false, -6, -6},
      {{5, 0}, false, -6, -6},
      {{-1, 5}, false, -6, -6},
      {{5, -3}, false, -6, -6},
      {{INT32_MIN, INT32_MIN}, false, -6, -6},
      {{5, 5}, true, -8, -8},
      {{0, 0}, true, -8, -8},  // null before size
      {{20000, 20000}, true, -8, -8},
      {{20000, 20000}, false, -232, -232},
      {{0x7FFFFFFF, 0x7FFFFFFF}, false, -232, -232},
      {{0x7FFFFFFF, 1}, false, -232, -232},
      {{1, 0x7FFFFFFF}, false, -232, -232},
      {plainEdge, false, 0, -232},
      {{plainEdge.width + 1, plainEdge.height}, false, -232, -232},
      {gradEdge, false, 0, 0},
      {{gradEdge.width + 1, gradEdge.height}, false, 0, -232},
      // 6wh wraps to a small 32-bit value here: 6 * 715827883 = 2^32 + 2.
      {{715827883, 1}, false, -232, -232},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.roi.width << "x" << r.roi.height << (r.nullSize ? " null" : ""));
    for (int q = 0; q < 2; ++q) {
      // A fresh marker for each call: it must survive a failure and be replaced by the exact size
      // on success.
      int32_t n = 0x13579BDF;
      const StatusCode s = queries[q](r.roi, r.nullSize ? nullptr : &n);
      EXPECT_EQ(s, q == 0 ? r.plain : r.grad) << (q == 0 ? "plain" : "gradient");
      if (s != StatusNoError) {
        EXPECT_EQ(n, 0x13579BDF) << "written on failure";
      } else {
        EXPECT_EQ(__int128(n), q == 0 ? plainBytes(r.roi.width, r.roi.height)
                                      : gradBytes(r.roi.width, r.roi.height));
      }
    }
  }
}

// ---- argument checks --------------------------------------------------------------------

struct Bad {
  // Label for SCOPED_TRACE, so a failure names the row. The defaults of the other members describe
  // a valid call, and a row sets only what it breaks.
  const char* what;
  bool nullImage = false, nullRegion = false, nullBuffer = false;
  bool nullNewVal = false, nullLower = false, nullUpper = false;  // three channels only
  // The default seed (2, 1) lies inside this 6 x 4 region.
  int width = 6, height = 4;
  // Relative to the tight row, since the pixel size changes from fill to fill: -1 means 5 for a
  // one-byte pixel and 71 for a twelve-byte one.
  int64_t stepDelta = 0;      // added to the row's bytes
  bool stepAbsolute = false;  // stepDelta is the step itself
  int seedX = 2, seedY = 1;
  StatusCode expect = 0;
  bool misalignedOnly = false;  // 8u steps need no alignment: expect8u instead
  StatusCode expect8u = 0;
  // Rows that one-channel fills skip.
  bool multiChannelOnly = false;
};

// Rows with a single fault fix the status of each check; rows with two faults fix the order, as
// the earlier check must win. Together they demand null pointers (-8), then region size (-6), step
// too short (-16), step misaligned (-108) and seed outside (-11). A new check needs a row pairing
// it with its neighbours.
std::vector<Bad> badRows() {
  std::vector<Bad> t;
  auto add = [&](Bad b) { t.push_back(b); };
  // The baseline has to succeed, otherwise the failures below could not be put down to the fault
  // each row names.
  add({.what = "valid"});
  add({.what = "null image", .nullImage = true, .expect = -8});
  add({.what = "null record", .nullRegion = true, .expect = -8});
  add({.what = "null buffer", .nullBuffer = true, .expect = -8});
  add({.what = "null newVal", .nullNewVal = true, .expect = -8, .multiChannelOnly = true});
  add({.what = "null image, width 0", .nullImage = true, .width = 0, .expect = -8});
  add({.what = "null record, seed out", .nullRegion = true, .seedX = 9, .expect = -8});
  add({.what = "width 0", .width = 0, .expect = -6});
  add({.what = "height 0", .height = 0, .expect = -6});
  add({.what = "width -1", .width = -1, .expect = -6});
  add({.what = "height -5", .height = -5, .expect = -6});
  add({.what = "width 0, step 0", .width = 0, .stepDelta = 0, .stepAbsolute = true, .expect = -6});
  add({.what = "height 0, seed out", .height = 0, .seedY = 7, .expect = -6});
  // For elements wider than a byte this step is misaligned as well, so -16 also shows that the
  // length check precedes the alignment check.
  add({.what = "step one below", .stepDelta = -1, .expect = -16});
  add({.what = "step 0", .stepDelta = 0, .stepAbsolute = true, .expect = -16});
  add({.what = "step -64", .stepDelta = -64, .stepAbsolute = true, .expect = -16});
  add({.what = "step below, seed out", .stepDelta = -1, .seedX = -1, .expect = -16});
  // With 8u elements the extra byte is plain row padding, so expect8u stays 0 and the fill must
  // succeed.
  add({.what = "step one above", .stepDelta = 1, .expect = -108, .misalignedOnly = true});
  // 8u fills pass the alignment check and go on to the seed check, hence the second status.
  add({.what = "step misaligned, seed out",
       .stepDelta = 3,
       .seedY = 4,
       .expect = -108,
       .misalignedOnly = true,
       .expect8u = -11});
  add({.what = "seed x = width", .seedX = 6, .expect = -11});
  add({.what = "seed x = -1", .seedX = -1, .expect = -11});
  add({.what = "seed y = height", .seedY = 4, .expect = -11});
  add({.what = "seed y = -1", .seedY = -1, .expect = -11});
  // The last valid seed, (width - 1, height - 1), paired with the rows just outside it.
  add({.what = "seed at the far corner", .seedX = 5, .seedY = 3});
  // The extreme coordinates would overflow 32-bit arithmetic if a pixel offset were formed from
  // them before the range check.
  add({.what = "seed x huge", .seedX = INT32_MAX, .expect = -11});
  add({.what = "seed y most negative", .seedY = INT32_MIN, .expect = -11});
  return t;
}

// Every fill gets every row that applies to it, with fresh image, buffer and record each time, so
// a write made by one row cannot hide in the next.
TEST(FloodFillChecks, OrderAndNothingWritten) {
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    std::vector<Bad> rows = badRows();
    // Only the three-channel range fills are given rows with null bounds.
    if (f.channels == 3 && f.range) {
      rows.push_back({.what = "null lower", .nullLower = true, .expect = -8});
      rows.push_back({.what = "null upper", .nullUpper = true, .expect = -8});
      rows.push_back({.what = "null upper, width 0", .nullUpper = true, .width = 0, .expect = -8});
    }
    for (const Bad& b : rows) {
      if (b.multiChannelOnly && f.channels == 1) continue;
      SCOPED_TRACE(b.what);
      StatusCode expect = b.expect;
      if (b.misalignedOnly && f.elementBytes == 1) expect = b.expect8u;
      // An empty or negative width counts as one pixel here, so the default step stays positive
      // and the region is the only fault.
      const int64_t rowBytes = int64_t(b.width > 0 ? b.width : 1) * f.pixelBytes();
      const int64_t step = b.stepAbsolute ? b.stepDelta : rowBytes + b.stepDelta;
      // A plane with room for 4 rows of 8 pixels at the widest step used.
      const int64_t room = 4 * (8 * int64_t(f.pixelBytes()) + 8);
      // For twelve-byte pixels that is 4 * 104 = 416 bytes, while the widest step, 72 + 3, needs
      // 300.
      GuardedBuffer image{size_t(room)};
      for (size_t i = 0; i < image.size(); ++i) image.data()[i] = uint8_t(i * 7 + 1);
      const std::vector<uint8_t> imageBefore(image.data(), image.data() + image.size());
      // Sized for 6 x 4, the only non-empty region in the table.
      GuardedBuffer buffer(size_t(fftest::reportedSize(6, 4)));
      std::memset(buffer.data(), 0xA5, buffer.size());
      ConnectedComponent record = fftest::canaryRecord();
      // newVal 0 differs from the seed pixel; diffs 0.
      const std::vector<uint8_t> zeros(16, 0);
      const StatusCode s =
          f.call(b.nullImage ? nullptr : image.data(), int32_t(step), ImageSize{b.width, b.height},
                 ImagePoint{b.seedX, b.seedY}, b.nullNewVal ? nullptr : zeros.data(),
                 b.nullLower ? nullptr : zeros.data(), b.nullUpper ? nullptr : zeros.data(),
                 b.nullRegion ? nullptr : &record, b.nullBuffer ? nullptr : buffer.data());
      EXPECT_EQ(s, expect);
      // On failure the whole plane, the record and the buffer must match their state before the
      // call, byte for byte.
      if (s != StatusNoError) {
        EXPECT_EQ(std::memcmp(image.data(), imageBefore.data(), image.size()), 0);
        const ConnectedComponent canary = fftest::canaryRecord();
        EXPECT_EQ(std::memcmp(&record, &canary, sizeof(record)), 0);
        for (size_t i = 0; i < buffer.size(); ++i)
          if (buffer.data()[i] != 0xA5) {
            ADD_FAILURE() << "buffer written at " << i;
            // One report is enough; a fill that ran would otherwise log nearly every byte.
            break;
          }
      }
    }
  }
}

// A region the size query refuses is refused before memory is touched, after
// the other checks.
TEST(FloodFillChecks, RegionTooLarge) {
  // The image is 16 bytes and the buffer 64, far less than the regions claim, so the refusal has
  // to come from the arguments alone.
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    uint8_t pixel[16] = {};
    // Ones differ from the zero pixel, so the early return for a seed that already holds newVal
    // does not apply.
    const std::vector<uint8_t> nv(16, 1);
    ConnectedComponent record = fftest::canaryRecord();
    uint8_t buffer[64];
    struct Row {
      ImageSize roi;
      ImagePoint seed;
      bool nullBuffer;
      StatusCode expect;
    };
    // The region 71582788 x 5 needs 2147483672 bytes even in the plain fill, 25 over the limit.
    // The last two rows show that the seed check and the null check both come before the size
    // limit.
    const Row rows[] = {
        {{20000, 20000}, {0, 0}, false, -232}, {{20000, 20000}, {19999, 19999}, false, -232},
        {{71582788, 5}, {0, 0}, false, -232},  {{20000, 20000}, {20000, 0}, false, -11},
        {{20000, 20000}, {0, 0}, true, -8},
    };
    for (const Row& r : rows) {
      // Tight steps.
      const int64_t step = int64_t(r.roi.width) * f.pixelBytes();
      // The step is passed as 32 bits; a larger one would be truncated by the cast and test
      // something else.
      if (step > INT32_MAX) continue;
      const StatusCode s = f.call(pixel, int32_t(step), r.roi, r.seed, nv.data(), nv.data(),
                                  nv.data(), &record, r.nullBuffer ? nullptr : buffer);
      EXPECT_EQ(s, r.expect) << r.roi.width << "x" << r.roi.height;
    }
    const ConnectedComponent canary = fftest::canaryRecord();
    EXPECT_EQ(std::memcmp(&record, &canary, sizeof(record)), 0);
  }
}

// The seed pixel already holds newVal: status 0, nothing written (image,
// record, buffer); a null record still gives -8.
TEST(FloodFillChecks, SeedHoldsNewValue) {
  // The image is uniformly 7 and newVal is 7, so the reference must report no fill and the export
  // must agree with it. The null record call then shows that the pointer checks run before the
  // early return.
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      const int w = 5, h = 3;
      std::vector<T> img(size_t(w) * h * CH, T(7));
      T nv[CH], diff[CH];
      for (int c = 0; c < CH; ++c) {
        nv[c] = T(7);
        diff[c] = T(2);
      }
      const fftest::Expected<T> e =
          fftest::referenceFill<T, CH>(img, w, h, {1, 1}, f.conn, f.range, nv, diff, diff);
      // Guards the setup: if the reference did fill, the comparison below would no longer cover
      // the early return.
      ASSERT_FALSE(e.filled);
      const auto r = fftest::runFill<T, CH>(f, img, w, h, {1, 1}, nv, diff, diff, 4);
      fftest::expectMatches<T, CH>(r, e, nv);
      GuardedBuffer buffer(size_t(fftest::reportedSize(w, h)));
      EXPECT_EQ(f.call(img.data(), w * CH * int(sizeof(T)), {w, h}, {1, 1}, nv, diff, diff, nullptr,
                       buffer.data()),
                StatusNullPointer);
      if constexpr (CH == 3) {
        // Equal in two channels only: the fill runs.
        nv[1] = T(8);
        const fftest::Expected<T> e2 =
            fftest::referenceFill<T, CH>(img, w, h, {1, 1}, f.conn, f.range, nv, diff, diff);
        ASSERT_TRUE(e2.filled);
        fftest::expectMatches<T, CH>(fftest::runFill<T, CH>(f, img, w, h, {1, 1}, nv, diff, diff),
                                     e2, nv);
      }
    });
  }
}

// The record is 48 bytes: area at 0, value at 8, rect at 32.
TEST(FloodFillRecord, Layout) {
  // The other tests compare whole records with memcmp, and callers see this layout, so both size
  // and offsets are pinned. The offsets leave 24 bytes for value and 16 for rect.
  EXPECT_EQ(sizeof(ConnectedComponent), 48u);
  EXPECT_EQ(offsetof(ConnectedComponent, area), 0u);
  EXPECT_EQ(offsetof(ConnectedComponent, value), 8u);
  EXPECT_EQ(offsetof(ConnectedComponent, rect), 32u);
}

}  // namespace
