// Checked 64-bit sizes and plane spans: the overflow boundaries of Checked,
// the -232 limits of spanAddressable, and spansOverlap / readsAfterWrite
// against a byte-by-byte reference over small random planes (equal and
// unequal steps, single rows, rows beside each other).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "frame/extent.h"

namespace {

using oxv::Checked;
using oxv::Int128;
using oxv::RowSpan;

TEST(Checked, OverflowIsStickyAndExact) {
  struct Case {
    const char* name;
    Checked value;
    bool fits;
    int64_t expect;
  };
  const Case cases[] = {
      {"product at the limit", Checked(INT64_MAX / 7) * 7, true, INT64_MAX / 7 * 7},
      {"product one past", Checked(INT64_MAX / 7 + 1) * 7, false, 0},
      {"2^31 x 2^32 is 2^63", Checked(int64_t{1} << 31) * (int64_t{1} << 32), false, 0},
      {"2^31 x 2^31", Checked(int64_t{1} << 31) * (int64_t{1} << 31), true, int64_t{1} << 62},
      {"sum at the limit", Checked(INT64_MAX - 5) + 5, true, INT64_MAX},
      {"sum one past", Checked(INT64_MAX - 5) + 6, false, 0},
      {"difference at the bottom", Checked(INT64_MIN + 3) - 3, true, INT64_MIN},
      {"difference one past", Checked(INT64_MIN + 3) - 4, false, 0},
      {"overflow survives later steps", (Checked(INT64_MAX) + 1) * 0 + 1, false, 0},
      {"negative product", Checked(-(int64_t{1} << 62)) * 2, true, INT64_MIN},
      {"round up fits", oxv::roundUp(Checked(INT64_MAX - 63 - 63), 64), true, INT64_MAX - 63},
      {"round up past", oxv::roundUp(Checked(INT64_MAX - 62), 64), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.fits(), c.fits) << c.name;
    EXPECT_EQ(c.value.status(), c.fits ? StatusNoError : StatusSizeTooLarge) << c.name;
    if (c.fits) EXPECT_EQ(c.value.value(), c.expect) << c.name;
  }
  EXPECT_EQ(oxv::check::fitsInt64(Int128{INT64_MAX}), StatusNoError);
  EXPECT_EQ(oxv::check::fitsInt64(Int128{INT64_MAX} + 1), StatusSizeTooLarge);
  EXPECT_EQ(oxv::check::fitsInt64(Int128{INT64_MIN}), StatusNoError);
  EXPECT_EQ(oxv::check::fitsInt64(Int128{INT64_MIN} - 1), StatusSizeTooLarge);
}

TEST(PlaneSpan, AddressableLimits) {
  // Spans at a base address of 2^40 (never dereferenced).
  const auto* base = reinterpret_cast<const void*>(uintptr_t{1} << 40);
  constexpr int64_t k62 = int64_t{1} << 62;
  struct Case {
    const char* name;
    int64_t step, first, last, width, pixelBytes, left, right;
    StatusCode expect;
  };
  const Case cases[] = {
      {"small plane", 64, 0, 9, 16, 4, 0, 0, 0},
      {"rows above and borders", 64, -3, 12, 16, 4, 2, 2, 0},
      {"last row offset 2^62", k62, 0, 1, 1, 1, 0, 0, 0},
      {"last row offset 2^63", k62, 0, 2, 1, 1, 0, 0, StatusSizeTooLarge},
      {"row just below the top of int64", INT64_MAX - 8, 0, 1, 8, 1, 0, 0, 0},
      {"right border past int64", INT64_MAX - 8, 0, 1, 8, 1, 0, 1, StatusSizeTooLarge},
      {"one row of 2^62 pixels of 2 bytes", INT64_MAX, 0, 0, k62 - 1, 2, 0, 0, 0},
      {"one row of 2^62 pixels of 4 bytes", INT64_MAX, 0, 0, k62, 4, 0, 0, StatusSizeTooLarge},
      {"rows above reach below address 0", k62, -1, 0, 1, 1, 0, 0, StatusSizeTooLarge},
      {"left border below address 0", 1, 0, 0, 1, int64_t{1} << 41, 1, 0, StatusSizeTooLarge},
      {"2^33 rows of 2^31 bytes", int64_t{1} << 31, 0, (int64_t{1} << 33) - 1, 1, 1, 0, 0,
       StatusSizeTooLarge},
      {"2^31 rows of 2^31 bytes", int64_t{1} << 31, 0, (int64_t{1} << 31) - 1, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const RowSpan s =
        oxv::planeRows(base, c.step, c.first, c.last, c.width, c.pixelBytes, c.left, c.right);
    EXPECT_EQ(oxv::check::spanAddressable(s), c.expect) << c.name;
  }
  // The top of the address space.
  const auto* high = reinterpret_cast<const void*>(~uintptr_t{0} - 15);
  EXPECT_EQ(oxv::check::spanAddressable(oxv::planeRows(high, 16, 0, 0, 16, 1)), StatusNoError);
  EXPECT_EQ(oxv::check::spanAddressable(oxv::planeRows(high, 16, 0, 0, 17, 1)),
            StatusSizeTooLarge);
}

// ---- overlap against every byte ---------------------------------------------------
// The span rows as byte intervals on a line, the reference of both tests.
bool rowsMeet(const RowSpan& a, Int128 s, const RowSpan& b, Int128 k) {
  const Int128 a0 = a.base + s * a.step + a.lo, a1 = a.base + s * a.step + a.hi;
  const Int128 b0 = b.base + k * b.step + b.lo, b1 = b.base + k * b.step + b.hi;
  return a0 < b1 && b0 < a1;
}

bool referenceAfterWrite(const RowSpan& read, Int128 lag, const RowSpan& written) {
  for (Int128 s = read.first; s <= read.last; ++s)
    for (Int128 k = written.first; k <= written.last; ++k)
      if (k < s - lag && rowsMeet(read, s, written, k)) return true;
  return false;
}

bool referenceOverlap(const RowSpan& a, const RowSpan& b) {
  for (Int128 s = a.first; s <= a.last; ++s)
    for (Int128 k = b.first; k <= b.last; ++k)
      if (rowsMeet(a, s, b, k)) return true;
  return false;
}

RowSpan randomSpan(std::mt19937& g, int64_t baseRange, bool oneRow) {
  const int64_t width = 1 + g() % 6, pixel = 1 + g() % 4;
  const int64_t step = width * pixel + g() % 7;
  const int64_t first = static_cast<int64_t>(g() % 5) - 2;
  const int64_t last = oneRow ? first : first + static_cast<int64_t>(g() % 8);
  const int64_t left = g() % 3 == 0 ? g() % 4 : 0, right = g() % 3 == 0 ? g() % 4 : 0;
  RowSpan s = oxv::planeRows(reinterpret_cast<const void*>(uintptr_t{4096}), step, first, last,
                             width, pixel, left, right);
  s.base += static_cast<int64_t>(g() % static_cast<uint64_t>(baseRange));
  return s;
}

TEST(PlaneSpan, OverlapAgainstEveryByte) {
  std::mt19937 g(2024);
  int hits = 0, cases = 0;
  for (int i = 0; i < 60000; ++i) {
    RowSpan a = randomSpan(g, 64, g() % 8 == 0);
    RowSpan b = randomSpan(g, 64, g() % 8 == 0);
    if (g() % 3 == 0) b.step = a.step;  // the closed form
    if (g() % 6 == 0) b.base = a.base;  // in place
    const Int128 lag = static_cast<int64_t>(g() % 9) - 4;
    const bool want = referenceAfterWrite(a, lag, b);
    ASSERT_EQ(oxv::readsAfterWrite(a, lag, b), want)
        << "case " << i << " steps " << int64_t(a.step) << "/" << int64_t(b.step) << " lag "
        << int64_t(lag);
    ASSERT_EQ(oxv::spansOverlap(a, b), referenceOverlap(a, b)) << "case " << i;
    hits += want;
    ++cases;
  }
  // Both answers occur often enough for the sweep to mean something.
  EXPECT_GT(hits, cases / 10);
  EXPECT_LT(hits, cases * 9 / 10);
}

TEST(PlaneSpan, WorkedInPlaceCases) {
  const auto* p = reinterpret_cast<const void*>(uintptr_t{1} << 20);
  struct Case {
    const char* name;
    RowSpan read, written;
    int64_t lag;
    bool expect;
  };
  // A tight plane of 8 pixels of 1 byte, 5 rows, filtered in place.
  const Case cases[] = {
      {"no borders", oxv::planeRows(p, 8, 0, 4, 8, 1), oxv::planeRows(p, 8, 0, 4, 8, 1), 0, false},
      {"left border, read with the row's own write", oxv::planeRows(p, 8, 0, 4, 8, 1, 1, 0),
       oxv::planeRows(p, 8, 0, 4, 8, 1), 0, true},
      {"left border, one row of lag", oxv::planeRows(p, 8, 0, 4, 8, 1, 1, 0),
       oxv::planeRows(p, 8, 0, 4, 8, 1), 1, false},
      {"left border of 9 pixels reaches two rows back", oxv::planeRows(p, 8, 0, 4, 8, 1, 9, 0),
       oxv::planeRows(p, 8, 0, 4, 8, 1), 1, true},
      {"right border is never behind", oxv::planeRows(p, 8, 0, 4, 8, 1, 0, 20),
       oxv::planeRows(p, 8, 0, 4, 8, 1), 0, false},
      {"padded step keeps the left border clear", oxv::planeRows(p, 10, 0, 4, 8, 1, 2, 0),
       oxv::planeRows(p, 10, 0, 4, 8, 1), 0, false},
      {"destination two rows down, lag 1", oxv::planeRows(p, 8, 0, 4, 8, 1),
       oxv::planeRows(reinterpret_cast<const uint8_t*>(p) + 16, 8, 0, 4, 8, 1), 1, true},
      {"destination one row down, lag 1", oxv::planeRows(p, 8, 0, 4, 8, 1),
       oxv::planeRows(reinterpret_cast<const uint8_t*>(p) + 8, 8, 0, 4, 8, 1), 1, false},
      {"destination above", oxv::planeRows(p, 8, 0, 4, 8, 1),
       oxv::planeRows(reinterpret_cast<const uint8_t*>(p) - 8, 8, 0, 4, 8, 1), 0, false},
      {"wide destination pixels reach the next row", oxv::planeRows(p, 16, 0, 4, 8, 1),
       oxv::planeRows(p, 16, 0, 4, 8, 2), 0, false},
      {"wide destination pixels over a left border", oxv::planeRows(p, 16, 0, 4, 8, 1, 1, 0),
       oxv::planeRows(p, 16, 0, 4, 8, 2), 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oxv::readsAfterWrite(c.read, c.lag, c.written), c.expect) << c.name;
}

TEST(PlaneSpan, UnequalStepsOverManyRows) {
  // Two planes interleaved at steps 3 and 5 over 10^5 rows, one byte each:
  // the rows meet, and the exact test finds it without giving up.
  const auto* p = reinterpret_cast<const void*>(uintptr_t{1} << 30);
  const RowSpan a = oxv::planeRows(p, 3, 0, 99999, 1, 1);
  const RowSpan b = oxv::planeRows(reinterpret_cast<const uint8_t*>(p) + 1, 5, 0, 59999, 1, 1);
  EXPECT_TRUE(oxv::spansOverlap(a, b));
  // Steps 4 and 8 from offsets 0 and 2: the bytes never coincide.
  const RowSpan c = oxv::planeRows(p, 4, 0, 99999, 1, 1);
  const RowSpan d = oxv::planeRows(reinterpret_cast<const uint8_t*>(p) + 2, 8, 0, 49999, 1, 1);
  EXPECT_FALSE(oxv::spansOverlap(c, d));
  // Beyond the exact limit such planes count as overlapping.
  const RowSpan e = oxv::planeRows(p, 4, 0, (int64_t{1} << 22) - 1, 1, 1);
  const RowSpan f =
      oxv::planeRows(reinterpret_cast<const uint8_t*>(p) + 2, 8, 0, (int64_t{1} << 21) - 1, 1, 1);
  EXPECT_TRUE(oxv::spansOverlap(e, f));
}

}  // namespace
