// Checked 64-bit sizes, and the bytes a call reads and writes in its planes.
//
// Sizes.  Every size, buffer size and offset is formed in 64 bits and
// checked: a value that does not fit is StatusSizeTooLarge (-232), never a
// wrapped number and never signed overflow.
//
//   const Checked bytes = Checked(width) * channels * 4 * kernelHeight + 64;
//   OXV_CHECK(bytes.status());                // -232 once any step overflowed
//   use(bytes.value());
//
// Planes.  A RowSpan names rows first .. last of a plane and, in every one of
// them, the bytes from `left` pixels before its first pixel to `right` pixels
// after its last (the borders a call reads from memory).  The run functions
// of a family build the span they read and the span they write, then:
//
//   OXV_CHECK(check::spanAddressable(read));   // -232: offsets or addresses
//   OXV_CHECK(check::spanAddressable(written)); //       beyond 64 bits
//   if (readsAfterWrite(read, lag, written)) return StatusInPlaceNotSupported;
//
// readsAfterWrite models a driver that walks the rows in order: it reads row
// s of `read` at time s - lag and writes row k of `written` at time k, all
// reads of a time before that time's write.  It answers whether some read
// meets a byte already written, which is exactly when such a driver gives
// other bytes than out of place.  spansOverlap() answers whether two spans
// share any byte at all (for algorithms that cannot run on overlapping
// planes in any order).  Both are exact: O(1) when the steps are equal or a
// span is one row, otherwise one O(1) test per source row that falls inside
// the written range (beyond kExactOverlapRows such rows the planes count as
// overlapping).
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv {

// ---- checked 64-bit arithmetic -------------------------------------------------
// A signed 64-bit value that remembers whether any step that formed it
// overflowed.  Integers convert implicitly, so Checked(a) * b + c works.
class Checked {
 public:
  constexpr Checked(int64_t v) : value_(v) {}  // NOLINT: implicit by design

  constexpr bool fits() const { return !overflow_; }
  constexpr int64_t value() const { return value_; }
  constexpr StatusCode status() const { return overflow_ ? StatusSizeTooLarge : StatusNoError; }

  friend constexpr Checked operator+(Checked a, Checked b) {
    Checked r(0);
    r.overflow_ = a.overflow_ || b.overflow_ || __builtin_add_overflow(a.value_, b.value_, &r.value_);
    return r;
  }
  friend constexpr Checked operator-(Checked a, Checked b) {
    Checked r(0);
    r.overflow_ = a.overflow_ || b.overflow_ || __builtin_sub_overflow(a.value_, b.value_, &r.value_);
    return r;
  }
  friend constexpr Checked operator*(Checked a, Checked b) {
    Checked r(0);
    r.overflow_ = a.overflow_ || b.overflow_ || __builtin_mul_overflow(a.value_, b.value_, &r.value_);
    return r;
  }

 private:
  int64_t value_;
  bool overflow_ = false;
};

// v rounded up to a multiple of `alignment` (>= 1), checked.
constexpr Checked roundUp(Checked v, int64_t alignment) {
  const Checked up = v + (alignment - 1);
  if (!up.fits()) return up;
  return Checked(up.value() - up.value() % alignment);
}

namespace check {
// -232 when a value formed in 128 bits does not fit int64.
constexpr StatusCode fitsInt64(__int128 v) {
  return (v > INT64_MAX || v < INT64_MIN) ? StatusSizeTooLarge : StatusNoError;
}
}  // namespace check

// ---- plane spans ------------------------------------------------------------------
using Int128 = __int128;

// floor(a / b) and ceil(a / b) for b >= 1.
constexpr Int128 floorDiv(Int128 a, Int128 b) {
  const Int128 q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
constexpr Int128 ceilDiv(Int128 a, Int128 b) {
  const Int128 q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Rows first .. last (first <= last) of a plane whose row 0 is at `base`,
// rows `step` bytes apart (step >= 1); in each row the bytes lo .. hi - 1
// relative to the row's start (lo < hi).
struct RowSpan {
  Int128 base;
  Int128 step;
  Int128 first, last;
  Int128 lo, hi;
};

// Rows first .. last of a plane of rows of `width` pixels of `pixelBytes`
// bytes, each with `left` pixels before it and `right` pixels after it.
inline RowSpan planeRows(const void* base, int64_t step, Int128 first, Int128 last,
                         int64_t width, int64_t pixelBytes, int64_t left = 0, int64_t right = 0) {
  RowSpan s;
  s.base = static_cast<Int128>(reinterpret_cast<uintptr_t>(base));
  s.step = step;
  s.first = first;
  s.last = last;
  s.lo = -Int128{left} * pixelBytes;
  s.hi = (Int128{width} + right) * pixelBytes;
  return s;
}

// First byte of the span and the byte after its last (step >= 1).
constexpr Int128 spanBegin(const RowSpan& s) { return s.base + s.first * s.step + s.lo; }
constexpr Int128 spanEnd(const RowSpan& s) { return s.base + s.last * s.step + s.hi; }

namespace check {
// -232 when the row indices a driver forms (down to first, up to last) do
// not fit int64.
constexpr StatusCode rowIndicesFit(Int128 first, Int128 last) {
  return (first < INT64_MIN || last > INT64_MAX) ? StatusSizeTooLarge : StatusNoError;
}

// -232 when a span cannot be walked with 64-bit offsets from its base: a row
// offset, the bytes beside a row, the span's extent (rows x step) or an
// address of it falls outside 64 bits.
inline StatusCode spanAddressable(const RowSpan& s) {
  constexpr Int128 kMax = INT64_MAX, kMin = INT64_MIN;
  constexpr Int128 kAddressEnd = Int128{1} << 64;
  const Int128 offsets[] = {s.first * s.step,      s.last * s.step, s.lo, s.hi,
                            s.first * s.step + s.lo, s.last * s.step + s.hi,
                            (s.last - s.first) * s.step + (s.hi - s.lo)};
  for (const Int128 v : offsets)
    if (v > kMax || v < kMin) return StatusSizeTooLarge;
  if (spanBegin(s) < 0 || spanEnd(s) > kAddressEnd) return StatusSizeTooLarge;
  return StatusNoError;
}
}  // namespace check

// Source rows inside the written range beyond which planes of different
// steps are taken to overlap without a row-by-row test.
inline constexpr Int128 kExactOverlapRows = Int128{1} << 20;

namespace detail {
// A span of one row may take any step: the row keeps its address.
inline RowSpan withStep(RowSpan s, Int128 step) {
  if (s.first == s.last && s.step != step) {
    s.base += s.first * (s.step - step);
    s.step = step;
  }
  return s;
}

// Whether row s of `r` and row k of `w` share a byte for some s, k with
// s - k >= minGap.
inline bool meetsWithGap(RowSpan r, RowSpan w, Int128 minGap) {
  const Int128 rBegin = spanBegin(r), rEnd = spanEnd(r);
  const Int128 wBegin = spanBegin(w), wEnd = spanEnd(w);
  if (rBegin >= wEnd || wBegin >= rEnd) return false;
  w = withStep(w, r.step);
  r = withStep(r, w.step);
  // Row s of r meets row k of w  <=>  L < s * r.step - k * w.step < U.
  const Int128 delta = r.base - w.base;
  const Int128 L = w.lo - r.hi - delta;
  const Int128 U = w.hi - r.lo - delta;
  if (r.step == w.step) {
    const Int128 p = r.step;
    Int128 nLo = floorDiv(L, p) + 1, nHi = ceilDiv(U, p) - 1;
    if (nLo < minGap) nLo = minGap;
    if (nLo < r.first - w.last) nLo = r.first - w.last;
    if (nHi > r.last - w.first) nHi = r.last - w.first;
    return nLo <= nHi;
  }
  // Rows of r that reach into w's range, each tested on its own.
  Int128 s0 = floorDiv(wBegin - r.base - r.hi, r.step) + 1;
  Int128 s1 = ceilDiv(wEnd - r.base - r.lo, r.step) - 1;
  if (s0 < r.first) s0 = r.first;
  if (s1 > r.last) s1 = r.last;
  if (s1 - s0 >= kExactOverlapRows) return true;
  for (Int128 s = s0; s <= s1; ++s) {
    const Int128 x = s * r.step;
    Int128 k0 = floorDiv(x - U, w.step) + 1, k1 = ceilDiv(x - L, w.step) - 1;
    if (k0 < w.first) k0 = w.first;
    if (k1 > w.last) k1 = w.last;
    if (k1 > s - minGap) k1 = s - minGap;
    if (k0 <= k1) return true;
  }
  return false;
}
}  // namespace detail

// Whether the two spans share any byte.
inline bool spansOverlap(const RowSpan& a, const RowSpan& b) {
  return detail::meetsWithGap(a, b, -(Int128{1} << 100));
}

// Whether a row-ordered driver (row s of `read` read at time s - lag, row k
// of `written` written at time k, reads first within a time) reads a byte it
// has already written.
inline bool readsAfterWrite(const RowSpan& read, Int128 lag, const RowSpan& written) {
  return detail::meetsWithGap(read, written, lag + 1);
}

}  // namespace oxv
