// Checked 64-bit sizes and plane spans: the overflow boundaries of Checked,
// the -232 limits of check::planeSpan, and readsAfterWrite against a
// byte-by-byte reference over small random planes (equal and unequal steps,
// single rows, rows beside each other).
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
    int64_t step;
    Int128 first, last;
    int64_t width, pixelBytes, left, right;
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
      {"row index past int64", 1, 0, Int128{INT64_MAX} + 1, 1, 1, 0, 0, StatusSizeTooLarge},
  };
  for (const Case& c : cases) {
    RowSpan s{nullptr, 0, 0, 0, 0, 0};
    EXPECT_EQ(oxv::check::planeSpan(base, c.step, c.first, c.last, c.width, c.pixelBytes, c.left,
                                    c.right, &s),
              c.expect)
        << c.name;
    if (c.expect == StatusNoError) {
      EXPECT_EQ(s.firstRow, int64_t(c.first)) << c.name;
      EXPECT_EQ(s.rows, int64_t(c.last - c.first + 1)) << c.name;
      EXPECT_EQ(s.begin, -c.left * c.pixelBytes) << c.name;
      EXPECT_EQ(s.end, (c.width + c.right) * c.pixelBytes) << c.name;
    } else {
      EXPECT_EQ(s.origin, nullptr) << "written although refused: " << c.name;
    }
  }
  // The top of the address space.
  const auto* high = reinterpret_cast<const void*>(~uintptr_t{0} - 15);
  RowSpan s{};
  EXPECT_EQ(oxv::check::planeSpan(high, 16, 0, 0, 16, 1, 0, 0, &s), StatusNoError);
  EXPECT_EQ(oxv::check::planeSpan(high, 16, 0, 0, 17, 1, 0, 0, &s), StatusSizeTooLarge);
}

// ---- overlap against every byte ---------------------------------------------------
// The span rows as byte intervals on a line, the reference of both tests.
Int128 address(const RowSpan& a, Int128 row) {
  return static_cast<Int128>(reinterpret_cast<uintptr_t>(a.origin)) + row * a.step;
}
bool rowsMeet(const RowSpan& a, Int128 s, const RowSpan& b, Int128 k) {
  const Int128 a0 = address(a, s) + a.begin, a1 = address(a, s) + a.end;
  const Int128 b0 = address(b, k) + b.begin, b1 = address(b, k) + b.end;
  return a0 < b1 && b0 < a1;
}

bool referenceAfterWrite(const RowSpan& read, Int128 lag, const RowSpan& written) {
  for (Int128 s = read.firstRow; s < read.firstRow + read.rows; ++s)
    for (Int128 k = written.firstRow; k < written.firstRow + written.rows; ++k)
      if (k < s - lag && rowsMeet(read, s, written, k)) return true;
  return false;
}

RowSpan randomSpan(std::mt19937& g, int64_t baseRange, bool oneRow) {
  const int64_t width = 1 + g() % 6, pixel = 1 + g() % 4;
  const int64_t step = width * pixel + g() % 7;
  const int64_t first = static_cast<int64_t>(g() % 5) - 2;
  const int64_t rows = oneRow ? 1 : 1 + static_cast<int64_t>(g() % 8);
  const int64_t left = g() % 3 == 0 ? g() % 4 : 0, right = g() % 3 == 0 ? g() % 4 : 0;
  const uintptr_t base = 4096 + g() % static_cast<uint64_t>(baseRange);
  return RowSpan{reinterpret_cast<const void*>(base), step, first, rows, -left * pixel,
                 (width + right) * pixel};
}

TEST(PlaneSpan, ReadsAfterWriteAgainstEveryByte) {
  std::mt19937 g(2024);
  int hits = 0, cases = 0;
  for (int i = 0; i < 60000; ++i) {
    RowSpan a = randomSpan(g, 64, g() % 8 == 0);
    RowSpan b = randomSpan(g, 64, g() % 8 == 0);
    if (g() % 3 == 0) b.step = a.step;      // the closed form
    if (g() % 6 == 0) b.origin = a.origin;  // in place
    const int64_t lag = static_cast<int64_t>(g() % 9) - 4;
    const bool want = referenceAfterWrite(a, lag, b);
    ASSERT_EQ(oxv::readsAfterWrite(a, lag, b), want)
        << "case " << i << " steps " << a.step << "/" << b.step << " lag " << lag;
    hits += want;
    ++cases;
  }
  // Both answers occur often enough for the sweep to mean something.
  EXPECT_GT(hits, cases / 10);
  EXPECT_LT(hits, cases * 9 / 10);
}

RowSpan tight(uintptr_t at, int64_t step, int64_t rows, int64_t width, int64_t pixel,
              int64_t left = 0, int64_t right = 0) {
  return RowSpan{reinterpret_cast<const void*>(at), step, 0, rows, -left * pixel,
                 (width + right) * pixel};
}

TEST(PlaneSpan, WorkedInPlaceCases) {
  const uintptr_t p = uintptr_t{1} << 20;
  struct Case {
    const char* name;
    RowSpan read, written;
    int64_t lag;
    bool expect;
  };
  // A plane of 8 pixels of 1 byte, 5 rows, filtered in place.
  const Case cases[] = {
      {"no borders", tight(p, 8, 5, 8, 1), tight(p, 8, 5, 8, 1), 0, false},
      {"left border, read with the row's own write", tight(p, 8, 5, 8, 1, 1), tight(p, 8, 5, 8, 1),
       0, true},
      {"left border, one row of lag", tight(p, 8, 5, 8, 1, 1), tight(p, 8, 5, 8, 1), 1, false},
      {"left border of 9 pixels reaches two rows back", tight(p, 8, 5, 8, 1, 9),
       tight(p, 8, 5, 8, 1), 1, true},
      {"right border is never behind", tight(p, 8, 5, 8, 1, 0, 20), tight(p, 8, 5, 8, 1), 0, false},
      {"padded step keeps the left border clear", tight(p, 10, 5, 8, 1, 2), tight(p, 10, 5, 8, 1),
       0, false},
      {"destination two rows down, lag 1", tight(p, 8, 5, 8, 1), tight(p + 16, 8, 5, 8, 1), 1, true},
      {"destination one row down, lag 1", tight(p, 8, 5, 8, 1), tight(p + 8, 8, 5, 8, 1), 1, false},
      {"destination above", tight(p, 8, 5, 8, 1), tight(p - 8, 8, 5, 8, 1), 0, false},
      {"wide destination pixels stay in their row", tight(p, 16, 5, 8, 1), tight(p, 16, 5, 8, 2), 0,
       false},
      {"wide destination pixels over a left border", tight(p, 16, 5, 8, 1, 1),
       tight(p, 16, 5, 8, 2), 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(oxv::readsAfterWrite(c.read, c.lag, c.written), c.expect) << c.name;
}

TEST(PlaneSpan, UnequalStepsOverManyRows) {
  // Planes of one-byte rows at steps 3 and 5 over 10^5 rows, the second a
  // row behind: rows meet (3s = 1 + 5k at s = 2, k = 1), found without
  // giving up.
  const uintptr_t p = uintptr_t{1} << 30;
  EXPECT_TRUE(oxv::readsAfterWrite(tight(p, 3, 100000, 1, 1), 0, tight(p + 1, 5, 60000, 1, 1)));
  // Steps 4 and 8 from offsets 0 and 2: the bytes never coincide.
  EXPECT_FALSE(oxv::readsAfterWrite(tight(p, 4, 100000, 1, 1), -200000,
                                    tight(p + 2, 8, 50000, 1, 1)));
  // Beyond the exact limit such planes count as meeting.
  EXPECT_TRUE(oxv::readsAfterWrite(tight(p, 4, int64_t{1} << 22, 1, 1), -(int64_t{1} << 23),
                                   tight(p + 2, 8, int64_t{1} << 21, 1, 1)));
}

}  // namespace

// Spans whose outer bounds meet but that have more rows than are tested one
// by one count as overlapping (interleaved rows that never share a byte
// included): the test ends at once.
TEST(RowSpans, HugeInterleavedSpansEndAtOnce) {
  static uint8_t buf[64];
  const oxv::RowSpan a{buf, 8, 0, int64_t{1} << 40, 0, 4};
  const oxv::RowSpan b{buf + 4, 8, 0, int64_t{1} << 40, 0, 4};
  EXPECT_TRUE(oxv::rowSpansOverlap(a, b));
  // The same interleaving over few rows is tested exactly.
  const oxv::RowSpan d{buf + 4, 8, 0, 1000, 0, 4}, e{buf, 8, 0, 1000, 0, 4};
  EXPECT_FALSE(oxv::rowSpansOverlap(d, e));
}
