// Whether two sets of image rows share a byte: the test behind "source rows
// read overlap destination rows written" (-9998).
//
// A RowSpan is the rows firstRow .. firstRow + rows - 1 of a plane whose row
// 0 starts at `origin`, `step` bytes apart (any sign, 0 included; firstRow
// may be negative: rows above a region), each row covering the bytes
// [begin, end) counted from its row start (begin may be negative: pixels
// left of a region).  Addresses are formed as integers in 128 bits, so no
// pointer is moved outside its object and nothing wraps.  The test is
// exact for any steps, so planes interleaved row by row in one buffer do not
// overlap; it costs O(1) when the two spans' outer bounds are apart, else
// one pass over the rows of the shorter span.
#pragma once
#include <algorithm>
#include <cstdint>

namespace oxv {

// Rows beyond which spans whose outer bounds meet are
// taken to overlap without a row-by-row test, so that the tests end in
// bounded time whatever the geometry (such planes are refused, not walked).
inline constexpr int64_t kExactOverlapRows = int64_t{1} << 20;

struct RowSpan {
  const void* origin;
  int64_t step;
  int64_t firstRow;
  int64_t rows;
  int64_t begin;
  int64_t end;
};

namespace detail {

using Wide = __int128;

inline Wide floorDiv(Wide a, Wide b) {  // b > 0
  const Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The span with a non-negative step: the same rows listed bottom up.
struct Normal {
  Wide first;  // address of the first listed row's start
  Wide step;
  int64_t rows;
  int64_t begin, end;
};

inline Normal normalise(const RowSpan& s) {
  Normal n{static_cast<Wide>(reinterpret_cast<intptr_t>(s.origin)) +
               static_cast<Wide>(s.step) * s.firstRow,
           s.step, s.rows, s.begin, s.end};
  if (n.step < 0) {
    n.first += n.step * (s.rows - 1);
    n.step = -n.step;
  }
  return n;
}

}  // namespace detail

inline bool rowSpansOverlap(const RowSpan& sa, const RowSpan& sb) {
  using detail::Wide;
  if (sa.rows < 1 || sb.rows < 1 || sa.end <= sa.begin || sb.end <= sb.begin) return false;
  detail::Normal a = detail::normalise(sa), b = detail::normalise(sb);
  // Outer bounds first.
  const Wide aLo = a.first + a.begin, aHi = a.first + a.step * (a.rows - 1) + a.end;
  const Wide bLo = b.first + b.begin, bHi = b.first + b.step * (b.rows - 1) + b.end;
  if (aHi <= bLo || bHi <= aLo) return false;
  // Walk the rows of the shorter span; solve for the rows of the other.
  if (b.rows > a.rows) std::swap(a, b);
  if (b.rows > kExactOverlapRows) return true;
  for (int64_t j = 0; j < b.rows; ++j) {
    const Wide lo = b.first + b.step * j + b.begin;  // [lo, hi) of row j
    const Wide hi = b.first + b.step * j + b.end;
    // Row i of a meets it when a.first + i*a.step + a.begin < hi and
    // a.first + i*a.step + a.end > lo.
    const Wide upper = hi - a.first - a.begin;  // i * step < upper
    const Wide lower = lo - a.first - a.end;    // i * step > lower
    if (a.step == 0) {
      if (0 < upper && 0 > lower) return true;
      continue;
    }
    const Wide iMin = std::max<Wide>(detail::floorDiv(lower, a.step) + 1, 0);
    const Wide iMax = std::min<Wide>(-detail::floorDiv(-upper, a.step) - 1, a.rows - 1);
    if (iMin <= iMax) return true;
  }
  return false;
}

}  // namespace oxv
