// Gaussian filter: the kernel signatures, the GaussianKernelTable every
// driver takes its kernels from (slots by destination group, row group and
// tap class), and the extra vector kernels a driver may ask for by name
// (defined in gaussian_kernels_simd.cpp, gaussian_column_four_rows_simd.cpp).
#pragma once
#include <cstdint>

namespace oxv::gaussian {

// ---- kernel signatures and the table -------------------------------------------
// Column kernel: the ring, its step, the centre ring row, the destination row
// (elements of the destination type), elementCount = W * Ch, the half kernel,
// the kernel size (read by the any-size kernels only) and the cache flag.
using ColumnKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst,
                              int64_t elementCount, const float* pHalfKernel, int32_t kernelSize,
                              int32_t exceedsCache);
// Row kernel: pSrc is the element under the centre tap of output 0 (the
// kernel reads r pixels beyond each end), pDst receives length * Ch floats.
using RowKernel = void (*)(const void* pSrc, float* pDst, int64_t length, const float* pHalfKernel,
                           int32_t kernelSize);

// Slots 0..15 are column kernels (slot 4g + t, g the destination group),
// slots 16..47 row kernels (slot 16 + 4g + t, g the source group).  The row
// half on its own is the GaussianRowKernelTable: entry i is slot 16 + i.
struct GaussianKernelTable {
  ColumnKernel column[16];
  RowKernel row[32];

  ColumnKernel columnSlot(int slot) const { return column[slot]; }
  RowKernel rowSlot(int slot) const { return row[slot - 16]; }
  const RowKernel* rowKernelTable() const { return row; }
};

// Builds a full table from a kernel set K with the static member templates
//   colFixed<D, R>, colAny<D>, rowFixed<T, Ch, R>, rowAny<T, Ch>
// (D the destination type, T the source type, R = 1, 2, 3 for 3, 5, 7 taps).
template <class K, typename D>
constexpr void setColumnGroup(GaussianKernelTable& t, int g) {
  t.column[4 * g + 0] = &K::template colFixed<D, 1>;
  t.column[4 * g + 1] = &K::template colFixed<D, 2>;
  t.column[4 * g + 2] = &K::template colFixed<D, 3>;
  t.column[4 * g + 3] = &K::template colAny<D>;
}
template <class K, typename T, int Ch>
constexpr void setRowGroup(GaussianKernelTable& t, int g) {
  t.row[4 * g + 0] = &K::template rowFixed<T, Ch, 1>;
  t.row[4 * g + 1] = &K::template rowFixed<T, Ch, 2>;
  t.row[4 * g + 2] = &K::template rowFixed<T, Ch, 3>;
  t.row[4 * g + 3] = &K::template rowAny<T, Ch>;
}
template <class K>
constexpr GaussianKernelTable buildGaussianKernelTable() {
  GaussianKernelTable t{};
  setColumnGroup<K, uint8_t>(t, 0);
  setColumnGroup<K, uint16_t>(t, 1);
  setColumnGroup<K, int16_t>(t, 2);
  setColumnGroup<K, float>(t, 3);
  setRowGroup<K, uint8_t, 1>(t, 0);
  setRowGroup<K, uint8_t, 3>(t, 1);
  setRowGroup<K, uint16_t, 1>(t, 2);
  setRowGroup<K, uint16_t, 3>(t, 3);
  setRowGroup<K, int16_t, 1>(t, 4);
  setRowGroup<K, int16_t, 3>(t, 5);
  setRowGroup<K, float, 1>(t, 6);
  setRowGroup<K, float, 3>(t, 7);
  return t;
}

// Destination groups of the column kernels.
inline constexpr int kColumnGroup8u = 0, kColumnGroup16u = 1, kColumnGroup16s = 2,
                     kColumnGroup32f = 3;
// Source groups of the row kernels.
inline constexpr int kRowGroup8uC1 = 0, kRowGroup8uC3 = 1, kRowGroup16uC1 = 2, kRowGroup16uC3 = 3,
                     kRowGroup16sC1 = 4, kRowGroup16sC3 = 5, kRowGroup32fC1 = 6,
                     kRowGroup32fC3 = 7;

inline constexpr int32_t kGaussianTapClass[5] = {0, 3, 1, 3, 2};
// 3 -> 0, 5 -> 1, 7 -> 2, every other size -> 3 (the any-size kernels).
constexpr int32_t gaussianTapClass(int32_t kernelSize) {
  const uint32_t i = static_cast<uint32_t>(kernelSize) - 3u;
  return i <= 4 ? kGaussianTapClass[i] : 3;
}

// The plain kernels (the reference) and, on targets with fused vectors, the
// vector kernels giving the same bits.
const GaussianKernelTable& gaussianPlainKernels();
// Null when the running processor has no fused-multiply-add vector target.
const GaussianKernelTable* gaussianVectorKernels();
// The table the drivers use.
const GaussianKernelTable& gaussianKernelTable();

// Outputs e0 .. e1 - 1 (elements) of one row-kernel call over n elements,
// pSrc and pDst at the call's output 0: the same floats the whole call gives.
// pAhead, when not null, is the same position in a row read later: the
// cache lines of its span are requested along the way.
using RowRangeKernel = void (*)(const void* pSrc, float* pDst, int64_t n, int64_t e0, int64_t e1,
                                const float* pHalfKernel, int32_t kernelSize,
                                const void* pAhead);
// Vector range kernel of the one-channel any-size row kernel of an integer
// source (type index 0 8u, 1 16u, 2 16s); null where there is none.
RowRangeKernel gaussianVectorRowRangeC1(int32_t typeIndex, int32_t kernelSize);
// Vector any-size column kernel of a destination group that writes the
// destination row only (no accumulator, no staging); null where there is none.
ColumnKernel gaussianVectorColumnNoScratch(int32_t group, int32_t kernelSize);
// Destination rows y and y + 1 (pDst1 null: row y only) of the any-size
// column kernel, the same values as two calls of the kernel above; the ring
// holds `slots` rows, row y + d in slot (centre + d) mod slots.
using ColumnTwoRowsKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre,
                                     int32_t slots, void* pDst0, void* pDst1,
                                     int64_t elementCount, const float* pHalfKernel);
// The vector kernel of the 8u or 16s destination group; null where there is none.
ColumnTwoRowsKernel gaussianVectorColumnTwoRows(int32_t group, int32_t kernelSize);
// 8u destination rows y .. y + 3 (row y + o at pDst + o * dstStep) of the
// any-size column kernel, the same values as four calls of the kernel above;
// the ring holds `slots` >= k + 3 rows as for the two-row kernel.  Null where
// there is none (kernel sizes 9 .. 31 with the vector kernels).
using ColumnFourRowsKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre,
                                      int32_t slots, uint8_t* pDst, int64_t dstStep,
                                      int64_t elementCount, const float* pHalfKernel);
ColumnFourRowsKernel gaussianVectorColumnFourRows8u(int32_t kernelSize);
// The vector 32f column kernel of a kernel size (3 .. 15) that stores its
// vector-aligned vectors past the cache and ends with a store fence: the
// values of the table's kernel (fixed sizes, with the same cache flag) or of
// the any-size kernel without scratch rows; null where there is none.
ColumnKernel gaussianVectorColumnPastCache32f(int32_t kernelSize);

}  // namespace oxv::gaussian
