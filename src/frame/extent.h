// Checked 64-bit sizes, plane spans that 64-bit offsets can walk, and the
// row-ordered overlap test of the in-place rule.
//
// Sizes.  Every size, buffer size and offset is formed in 64 bits and
// checked: a value that does not fit is StatusSizeTooLarge (-232), never a
// wrapped number and never signed overflow.
//
//   const Checked bytes = Checked(width) * channels * 4 * kernelHeight + 64;
//   OXV_CHECK(bytes.status());                // -232 once any step overflowed
//   use(bytes.value());
//
// Planes.  A run function names the rows it reads and writes as RowSpans
// (frame/overlap.h) through check::planeSpan, which refuses with -232 the
// rows that 64-bit offsets from the plane's pointer cannot reach (a row
// offset, the bytes beside a row, the span's extent or an address beyond 64
// bits), so that a geometry no plane can have is never walked:
//
//   RowSpan read, written;
//   OXV_CHECK(check::planeSpan(pSrc, srcStep, first, last, W, pixel, left, right, &read));
//   OXV_CHECK(check::planeSpan(pDst, dstStep, 0, H - 1, W, dstPixel, 0, 0, &written));
//   if (readsAfterWrite(read, lag, written)) return StatusInPlaceNotSupported;
//
// readsAfterWrite models a driver that walks the rows in order: it reads row
// s of `read` at time s - lag and writes row k of `written` at time k, all
// reads of a time before that time's write.  It answers whether some read
// meets a byte already written, which is exactly when such a driver gives
// other bytes than out of place: the call is then refused, and otherwise it
// may run on shared memory.  An algorithm that cannot run on shared memory in
// any order uses rowSpansOverlap (frame/overlap.h) instead.
#pragma once
#include <cstdint>

#include "frame/check.h"
#include "frame/overlap.h"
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

using Int128 = __int128;

namespace check {

// -232 when a value formed in 128 bits does not fit int64.
constexpr StatusCode fitsInt64(Int128 v) {
  return (v > INT64_MAX || v < INT64_MIN) ? StatusSizeTooLarge : StatusNoError;
}

// -232 when the row indices a driver forms (first .. last) do not fit int64.
constexpr StatusCode rowIndicesFit(Int128 first, Int128 last) {
  return (first < INT64_MIN || last > INT64_MAX) ? StatusSizeTooLarge : StatusNoError;
}

// Rows first .. last (first <= last) of a plane at `base`, `step` >= 1 bytes
// apart, each from `left` pixels before its first pixel to `right` pixels
// after its last of `width` pixels of `pixelBytes` bytes.  -232 when a row
// offset, the bytes beside a row, the span's extent or one of its addresses
// falls outside 64 bits; otherwise *span describes the rows.
inline StatusCode planeSpan(const void* base, int64_t step, Int128 first, Int128 last,
                            int64_t width, int64_t pixelBytes, int64_t left, int64_t right,
                            RowSpan* span) {
  constexpr Int128 kAddressEnd = Int128{1} << 64;
  const Int128 lo = -Int128{left} * pixelBytes;
  const Int128 hi = (Int128{width} + right) * pixelBytes;
  const Int128 origin = static_cast<Int128>(reinterpret_cast<uintptr_t>(base));
  const Int128 values[] = {first,      last,           first * step, last * step, lo, hi,
                           first * step + lo, last * step + hi, (last - first) * step + (hi - lo)};
  for (const Int128 v : values) OXV_CHECK(fitsInt64(v));
  if (origin + first * step + lo < 0 || origin + last * step + hi > kAddressEnd)
    return StatusSizeTooLarge;
  *span = RowSpan{base,
                  step,
                  static_cast<int64_t>(first),
                  static_cast<int64_t>(last - first + 1),
                  static_cast<int64_t>(lo),
                  static_cast<int64_t>(hi)};
  return StatusNoError;
}

}  // namespace check


// Whether a row-ordered driver (row s of `read` read at time s - lag, row k
// of `written` written at time k, a time's reads before its write) reads a
// byte it has already written.  Exact in O(1) for equal steps or a span of
// one row, otherwise one O(1) test per read row inside the written range.
// Steps below 1 fall back to rowSpansOverlap (any shared byte counts).
inline bool readsAfterWrite(const RowSpan& read, int64_t lag, const RowSpan& written) {
  using detail::floorDiv;
  using W = Int128;
  if (read.rows < 1 || written.rows < 1 || read.end <= read.begin || written.end <= written.begin)
    return false;
  if (read.step < 1 || written.step < 1) return rowSpansOverlap(read, written);
  W rb = static_cast<W>(reinterpret_cast<uintptr_t>(read.origin));
  W wb = static_cast<W>(reinterpret_cast<uintptr_t>(written.origin));
  W rs = read.step, ws = written.step;
  const W s0 = read.firstRow, s1 = s0 + read.rows - 1;
  const W k0 = written.firstRow, k1 = k0 + written.rows - 1;
  const W rBegin = rb + s0 * rs + read.begin, rEnd = rb + s1 * rs + read.end;
  const W wBegin = wb + k0 * ws + written.begin, wEnd = wb + k1 * ws + written.end;
  if (rBegin >= wEnd || wBegin >= rEnd) return false;
  // A span of one row may take the other's step: its row keeps its address.
  if (rs != ws && written.rows == 1) {
    wb += k0 * (ws - rs);
    ws = rs;
  } else if (rs != ws && read.rows == 1) {
    rb += s0 * (rs - ws);
    rs = ws;
  }
  auto ceilDiv = [](W a, W b) { return -floorDiv(-a, b); };
  // Row s of read meets row k of written  <=>  L < s * rs - k * ws < U.
  const W L = written.begin - read.end - (rb - wb);
  const W U = written.end - read.begin - (rb - wb);
  const W minGap = W{lag} + 1;  // s - k > lag
  if (rs == ws) {
    W nLo = floorDiv(L, rs) + 1, nHi = ceilDiv(U, rs) - 1;
    if (nLo < minGap) nLo = minGap;
    if (nLo < s0 - k1) nLo = s0 - k1;
    if (nHi > s1 - k0) nHi = s1 - k0;
    return nLo <= nHi;
  }
  W from = floorDiv(wBegin - rb - read.end, rs) + 1, to = ceilDiv(wEnd - rb - read.begin, rs) - 1;
  if (from < s0) from = s0;
  if (to > s1) to = s1;
  if (to - from >= kExactOverlapRows) return true;
  for (W s = from; s <= to; ++s) {
    const W x = s * rs;
    W lo = floorDiv(x - U, ws) + 1, hi = ceilDiv(x - L, ws) - 1;
    if (lo < k0) lo = k0;
    if (hi > k1) hi = k1;
    if (hi > s - minGap) hi = s - minGap;
    if (lo <= hi) return true;
  }
  return false;
}

}  // namespace oxv
