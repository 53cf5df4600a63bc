// Segment boundaries across 64 pixels at a time, compiled once per target.
//
// In a block of 64 pixels x0 .. x0 + 63 of a row, with bit i for pixel
// x0 + i and v the pixel's value (no bit is set where v is borderVal):
//   U  a neighbour in the row above (final already) holds neither
//      borderVal nor v
//   L  the left pixel, as read from memory, holds neither borderVal nor v,
//      and (bit 0) pixel x0 - 1 did not become borderVal
// Pixel x0 - 1 is read with its input or its final value; bit 0 of L is
// right either way.  Inside the block the left pixels are read before the
// block is written, so with b[-1] = 0 the pixel becomes borderVal when
//   b[i] = U[i] | (L[i] & ~b[i - 1]).
// Outside R = L & ~U, b = U.  Along a run of R bits each b is the
// complement of the one before, starting from the complement of b just
// before the run, which is U there (0 before bit 0): so the run's b bits are
// those at an even distance from F, its first bit where the run starts
// after a 0, its second bit where it starts after a 1.  Adding F to R
// clears the run from F to its end (the carry stops at the 0 after the
// run), so R & ~(R + F) is the run from F on; taken separately for F at
// even and at odd positions and masked to the positions of the same
// parity, these give the run's b bits.  A block whose U and L are 0 writes
// nothing.
//
// The pixels the rule leaves alone saw, when visited, the final values of
// their causal neighbours (those are visited earlier), so applying the rule
// again to a finished pixel changes nothing: a row's last block may overlap
// the one before.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/boundaries_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "frame/simd.h"
#include "segmentation/boundaries.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::boundaries {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

// The pixel at x one at a time, against memory as it is.
template <int kNb, typename T>
HWY_INLINE void Pixel(T* row, const T* up, int64_t w, T border, int64_t x) {
  const T v = row[x];
  if (v == border) return;
  const auto differs = [&](T n) { return n != border && n != v; };
  bool mark = false;
  if (up != nullptr) {
    if (kNb == 8)
      mark = (x > 0 && differs(up[x - 1])) || differs(up[x]) || (x + 1 < w && differs(up[x + 1]));
    else
      mark = differs(up[x]);
  }
  if (!mark && x > 0 && differs(row[x - 1])) mark = true;
  if (mark) row[x] = border;
}

#include "segmentation/lane_bits-inl.h"

// b from U and L (see the top of the file).
HWY_INLINE uint64_t Solve(uint64_t U, uint64_t L) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t R = L & ~U;
  const uint64_t start = R & ~(R << 1);
  const uint64_t afterOne = U << 1;
  const uint64_t F = (start & ~afterOne) | (((start & afterOne) << 1) & R);
  const uint64_t fromEven = R & ~(R + (F & kEven));
  const uint64_t fromOdd = R & ~(R + (F & ~kEven));
  return U | (fromEven & kEven) | (fromOdd & ~kEven);
}

// The marks of pixels p[0 .. 63]; p[-1] is in the row, and for Nb8 with a
// row above, u[-1] and u[64] are too.  `before`: b of pixel p[-1] (its
// value in memory may be the input or the final one: a pixel that became
// borderVal no longer counts as a left neighbour either way).
template <int kNb, typename T>
HWY_INLINE uint64_t Marks(const T* p, const T* u, T border, uint64_t before) {
  const hn::CappedTag<T, 64> d;
  constexpr size_t N = hn::MaxLanes(d);
  // Most blocks lie inside one segment: every pixel equals the neighbours
  // it reads, and nothing changes.
  auto same = hn::FirstN(d, N);
  for (size_t k = 0; k < 64 / N; ++k) {
    const auto v = hn::LoadU(d, p + k * N);
    same = hn::And(same, hn::Eq(hn::LoadU(d, p + k * N - 1), v));
    if (u != nullptr) {
      same = hn::And(same, hn::Eq(hn::LoadU(d, u + k * N), v));
      if (kNb == 8)
        same = hn::And(same, hn::And(hn::Eq(hn::LoadU(d, u + k * N - 1), v),
                                     hn::Eq(hn::LoadU(d, u + k * N + 1), v)));
    }
  }
  if (hn::AllTrue(d, same)) return 0;
  // The complements of U and L, lane by lane: a neighbour does not count
  // when it equals v or borderVal, and no pixel holding borderVal changes.
  const auto b = hn::Set(d, border);
  const auto ignored = [&](hn::Vec<decltype(d)> n, hn::Vec<decltype(d)> v) {
    return hn::Or(hn::Eq(n, v), hn::Eq(n, b));
  };
  uint64_t notU = 0, notL = 0;
  for (size_t k = 0; k < 64 / N; ++k) {
    const auto v = hn::LoadU(d, p + k * N);
    const auto isBorder = hn::Eq(v, b);
    notL |= LaneBits(d, hn::Or(isBorder, ignored(hn::LoadU(d, p + k * N - 1), v))) << (k * N);
    if (u != nullptr) {
      auto m = ignored(hn::LoadU(d, u + k * N), v);
      if (kNb == 8)
        m = hn::And(m, hn::And(ignored(hn::LoadU(d, u + k * N - 1), v),
                               ignored(hn::LoadU(d, u + k * N + 1), v)));
      notU |= LaneBits(d, hn::Or(isBorder, m)) << (k * N);
    }
  }
  const uint64_t U = u != nullptr ? ~notU : 0;
  const uint64_t L = ~notL & ~before;
  return (U | L) == 0 ? 0 : Solve(U, L);
}

// Writes borderVal over the marked pixels of p[0 .. 63].
template <typename T>
HWY_INLINE void Apply(T* p, T border, uint64_t marks) {
  const hn::CappedTag<T, 64> d;
  constexpr size_t N = hn::MaxLanes(d);
  constexpr uint64_t kLanes = N >= 64 ? ~uint64_t{0} : (uint64_t{1} << (N % 64)) - 1;
  for (size_t k = 0; k < 64 / N; ++k) {
    const uint64_t bits = marks >> (k * N);
    if ((bits & kLanes) == 0) continue;
    const auto m = hn::LoadMaskBits(d, reinterpret_cast<const uint8_t*>(&bits));
    hn::StoreU(hn::IfThenElse(m, hn::Set(d, border), hn::LoadU(d, p + k * N)), d, p + k * N);
  }
}

// Blocks of 64 pixels between column 1 and `end` (where every neighbour
// they read lies inside the row), eight at a time: the marks of all eight
// from memory not yet written, then the stores, so that no load reads
// bytes just stored.
template <int kNb, typename T>
int64_t Blocks(T* row, const T* up, int64_t end, T border) {
  constexpr int64_t kGroup = 8;
  uint64_t marks[kGroup];
  uint64_t before = 0;
  int64_t x = 1;
  while (x + 64 <= end) {
    int64_t count = (end - x) / 64;
    count = count < kGroup ? count : kGroup;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = x + 64 * i;
      marks[i] = Marks<kNb>(row + at, up != nullptr ? up + at : nullptr, border, before);
      before = marks[i] >> 63;
    }
    for (int64_t i = 0; i < count; ++i) Apply(row + x + 64 * i, border, marks[i]);
    x += 64 * count;
  }
  // One more block ending at end - 1 over pixels already done: they are a
  // fixed point of the rule, and the pixel before the block holds its final
  // value.
  if (x < end && end >= 65) {
    const int64_t at = end - 64;
    Apply(row + at, border, Marks<kNb>(row + at, up != nullptr ? up + at : nullptr, border, 0));
    x = end;
  }
  return x;
}

template <int kNb, typename T>
void Rows(T* base, int64_t pitch, int64_t w, T border, int64_t firstRow, int64_t endRow) {
  for (int64_t y = firstRow > 0 ? firstRow : 0; y < endRow; ++y) {
    T* row = base + y * pitch;
    const T* up = y > 0 ? row - pitch : nullptr;
    Pixel<kNb>(row, up, w, border, 0);
    const int64_t end = kNb == 8 && up != nullptr ? w - 1 : w;
    for (int64_t x = Blocks<kNb>(row, up, end, border); x < w; ++x)
      Pixel<kNb>(row, up, w, border, x);
  }
}

#define OXV_BOUNDARY_TARGET_ROWS(nb, tn, T)                                             \
  void RowsNb##nb##_##tn(T* base, int64_t pitch, int64_t w, T border, int64_t firstRow, \
                         int64_t endRow) {                                              \
    Rows<nb, T>(base, pitch, w, border, firstRow, endRow);                              \
  }
#else
// Targets that never serve (see frame/simd.h) keep the plain rows.
#define OXV_BOUNDARY_TARGET_ROWS(nb, tn, T)                                             \
  void RowsNb##nb##_##tn(T* base, int64_t pitch, int64_t w, T border, int64_t firstRow, \
                         int64_t endRow) {                                              \
    plainBoundRowsNb##nb##_##tn(base, pitch, w, border, firstRow, endRow);              \
  }
#endif  // OXV_SIMD_FMA_TARGET
OXV_BOUNDARY_KERNELS(OXV_BOUNDARY_TARGET_ROWS)
#undef OXV_BOUNDARY_TARGET_ROWS

}  // namespace HWY_NAMESPACE
}  // namespace oxv::boundaries
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::boundaries {

#define OXV_BOUNDARY_DISPATCH(nb, tn, T)                                                         \
  HWY_EXPORT(RowsNb##nb##_##tn);                                                                 \
  void vectorBoundRowsNb##nb##_##tn(T* pMarker, int64_t elementStep, int64_t width, T borderVal, \
                                    int64_t firstRow, int64_t endRow) {                          \
    HWY_DYNAMIC_DISPATCH(RowsNb##nb##_##tn)(pMarker, elementStep, width, borderVal, firstRow,    \
                                            endRow);                                             \
  }
OXV_BOUNDARY_KERNELS(OXV_BOUNDARY_DISPATCH)
#undef OXV_BOUNDARY_DISPATCH

}  // namespace oxv::boundaries
#endif  // HWY_ONCE
