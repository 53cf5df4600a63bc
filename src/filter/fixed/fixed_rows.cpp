// Fixed-kernel float row kernels: the members of fixedRowKernels_32f with
// their short paths, and the entries of the long-row tables (vector kernels
// where the processor has them, else the plain ones).
#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "filter/fixed/fixed_plain.h"

namespace oxv::fixed {
namespace {

// ---- short rows ----------------------------------------------------------------
// The order of the five-pixel box sum at x of a short row of w pixels:
//   A ((a + b) + (c + d)) + e    B ((a + b) + e) + (c + d)
//   C (a + b) + ((c + d) + e)    D (((a + b) + c) + d) + e
// Outputs 0 and 1 take A, the last two (from x = 2) D; between them, from
// x = 2, runs of four take B while four remain, then the first of the rest
// C and the others A.
enum class Box5Order { A, B, C, D };

Box5Order box5ShortOrder(int64_t x, int64_t w) {
  if (x < 2) return Box5Order::A;
  if (x >= w - 2) return Box5Order::D;
  const int64_t between = w - 4;  // outputs 2 .. w-3
  const int64_t runs = between / 4;
  const int64_t i = x - 2;
  if (i < 4 * runs) return Box5Order::B;
  return i == 4 * runs ? Box5Order::C : Box5Order::A;
}

float box5Short(float a, float b, float c, float d, float e, Box5Order order) {
  switch (order) {
    case Box5Order::A: return ((a + b) + (c + d)) + e;
    case Box5Order::B: return ((a + b) + e) + (c + d);
    case Box5Order::C: return (a + b) + ((c + d) + e);
    default: return (((a + b) + c) + d) + e;
  }
}

template <uint32_t Op>
float shortValue(float a, float b, float c, float d, float e, int64_t x, int64_t w) {
  if constexpr (Op == kRowSobel3) {
    return b - d;
  } else if constexpr (Op == kRowSobel5) {
    return std::fma(b - d, 2.0f, a - e);
  } else if constexpr (Op == kRowSecondDiff5) {
    return (a - (c + c)) + e;
  } else if constexpr (Op == kRowBinomial5) {
    const float t = std::fma(b + d, 4.0f, a);
    return std::fma(c, 6.0f, t) + e;
  } else if constexpr (Op == kRowBox3) {
    return (b + c) + d;
  } else if constexpr (Op == kRowBox5) {
    return box5Short(a, b, c, d, e, box5ShortOrder(x, w));
  } else {
    static_assert(Op == kRowLaplacian3);
    return d + b;
  }
}

// Rows of at most the member's threshold: each row's pixels with their
// border pixels, then the short formula.
template <uint32_t Op>
void shortRows(const float* pSrc, float* const* ppDst, int32_t srcStep, ImageSize size,
               uint32_t borderType, float borderValue, int64_t secondPlaneFloats) {
  constexpr int R = rowRadius(Op);
  const int64_t w = size.width;
  for (int64_t i = 0; i < size.height; ++i) {
    const float* s = pSrc + i * int64_t{srcStep};
    float ext[256 + 4];  // I(-R) .. I(w - 1 + R)
    for (int64_t j = -R; j < w + R; ++j) ext[j + R] = shortRowPixel(s, w, j, borderType, borderValue);
    const float* I = ext + R;
    float* out = ppDst[i];
    for (int64_t x = 0; x < w; ++x) {
      const float a = R == 2 ? I[x - 2] : 0.0f, e = R == 2 ? I[x + 2] : 0.0f;
      out[x] = shortValue<Op>(a, I[x - 1], I[x], I[x + 1], e, x, w);
      if constexpr (Op == kRowLaplacian3) out[secondPlaneFloats + x] = I[x] * 8.0f;
    }
  }
}

// ---- long rows: table entries ------------------------------------------------------
// Row-op index into FixedVectorKernels::rowLong.
constexpr int longIndex(uint32_t op) { return op == kRowBox3 ? 4 : (op == kRowBox5 ? 5 : int(op)); }

template <uint32_t Op, int Slot>
void longEntry(const float* pSrc, float* const* ppDst, int64_t count, int64_t rows,
               int64_t srcSkipBytes, const float* pBorderValue, int64_t borderType) {
  if (const FixedVectorRowKernels* v = fixedVectorRowKernels()) {
    v->rowLong[longIndex(Op)][Slot](pSrc, ppDst, count, rows, srcSkipBytes, pBorderValue,
                                    borderType);
    return;
  }
  plain::rowLongRows<plain::ScalarOps, Op, Slot>(pSrc, ppDst, count, rows, srcSkipBytes, 0,
                                                 pBorderValue, borderType);
}

template <int Slot>
void laplacianEntry(const float* pSrc, float* const* ppDst, int64_t count, int64_t rows,
                    int64_t srcSkipBytes, int64_t secondPlaneBytes, const float* pBorderValue,
                    int64_t borderType) {
  if (const FixedVectorRowKernels* v = fixedVectorRowKernels()) {
    v->laplacianLong[Slot](pSrc, ppDst, count, rows, srcSkipBytes, secondPlaneBytes,
                           pBorderValue, borderType);
    return;
  }
  plain::rowLongRows<plain::ScalarOps, kRowLaplacian3, Slot>(
      pSrc, ppDst, count, rows, srcSkipBytes, secondPlaneBytes, pBorderValue, borderType);
}

// One member of fixedRowKernels_32f: short rows here, long rows to its table.
template <uint32_t Op>
void rowMember(const BorderKernelTable& table, const float* pSrc, float* const* ppDst,
               int32_t srcStep, ImageSize size, uint32_t borderType, float borderValue) {
  const int64_t w = size.width;
  if (size.height < 1) return;
  if (w <= rowShortThreshold(Op)) {
    shortRows<Op>(pSrc, ppDst, srcStep, size, borderType, borderValue, 0);
    return;
  }
  const int64_t skip = (int64_t{srcStep} - w) * 4;
  table.select(static_cast<int32_t>(borderType))(pSrc, ppDst, w - rowRadius(Op), size.height,
                                                 skip, &borderValue,
                                                 static_cast<int32_t>(borderType));
}

}  // namespace

// The entries keep their table names; they run the widest fused vector
// target the processor has (or the plain kernels), not only 128-bit vectors.
#define OXV_FIXED_ROW_LONG(X)                         \
  X(Sobel3, sobel3, kRowSobel3)                       \
  X(Sobel5, sobel5, kRowSobel5)                       \
  X(SecondDiff5, secondDiff5, kRowSecondDiff5)        \
  X(Binomial5, binomial5, kRowBinomial5)              \
  X(Box3, box3, kRowBox3)                             \
  X(Box5, box5, kRowBox5)

#define OXV_FIXED_ROW_ENTRIES(name, lower, op)                                                        \
  void row##name##ConstSse_32f(const float* s, float* const* d, int64_t n, int64_t r, int64_t k, \
                               const float* v, int64_t b) {                                      \
    longEntry<op, kSlotConst>(s, d, n, r, k, v, b);                                              \
  }                                                                                              \
  void row##name##ReplicateSse_32f(const float* s, float* const* d, int64_t n, int64_t r,        \
                                   int64_t k, const float* v, int64_t b) {                       \
    longEntry<op, kSlotReplicate>(s, d, n, r, k, v, b);                                          \
  }                                                                                              \
  void row##name##MirrorSse_32f(const float* s, float* const* d, int64_t n, int64_t r,           \
                                int64_t k, const float* v, int64_t b) {                          \
    longEntry<op, kSlotMirror>(s, d, n, r, k, v, b);                                             \
  }
OXV_FIXED_ROW_LONG(OXV_FIXED_ROW_ENTRIES)
#undef OXV_FIXED_ROW_ENTRIES

void rowLaplacian3ConstSse_32f(const float* s, float* const* d, int64_t n, int64_t r, int64_t k,
                               int64_t p, const float* v, int64_t b) {
  laplacianEntry<kSlotConst>(s, d, n, r, k, p, v, b);
}
void rowLaplacian3ReplicateSse_32f(const float* s, float* const* d, int64_t n, int64_t r,
                                   int64_t k, int64_t p, const float* v, int64_t b) {
  laplacianEntry<kSlotReplicate>(s, d, n, r, k, p, v, b);
}
void rowLaplacian3MirrorSse_32f(const float* s, float* const* d, int64_t n, int64_t r, int64_t k,
                                int64_t p, const float* v, int64_t b) {
  laplacianEntry<kSlotMirror>(s, d, n, r, k, p, v, b);
}

// Entries 2 and 4 (kinds no filter passes) repeat the replicate entry.
#define OXV_FIXED_ROW_TABLE(name, lower, op)                                                \
  const BorderKernelTable lower##RowBorderKernels_32f{                                      \
      {&row##name##ConstSse_32f, &row##name##ReplicateSse_32f, &row##name##ReplicateSse_32f, \
       &row##name##MirrorSse_32f, &row##name##ReplicateSse_32f}};
OXV_FIXED_ROW_LONG(OXV_FIXED_ROW_TABLE)
#undef OXV_FIXED_ROW_TABLE

const LaplacianBorderKernelTable laplacian3RowBorderKernels_32f{
    {&rowLaplacian3ConstSse_32f, &rowLaplacian3ReplicateSse_32f, &rowLaplacian3ReplicateSse_32f,
     &rowLaplacian3MirrorSse_32f, &rowLaplacian3ReplicateSse_32f}};

// ---- the members -----------------------------------------------------------------
#define OXV_FIXED_ROW_MEMBER(name, lower, op)                                                \
  void fixedRow##name##_32f(const float* s, float* const* d, uint8_t*, int32_t step, int32_t,  \
                            ImageSize size, uint32_t b, float v) {                             \
    rowMember<op>(lower##RowBorderKernels_32f, s, d, step, size, b, v);                        \
  }
OXV_FIXED_ROW_LONG(OXV_FIXED_ROW_MEMBER)
#undef OXV_FIXED_ROW_MEMBER

void fixedRowLaplacian3Body_32f(const float* s, float* const* d, uint8_t*, int32_t step, int32_t,
                                ImageSize size, uint32_t b, float v) {
  if (size.height < 1) return;
  const int64_t w4 = (int64_t{size.width} + 3) & ~int64_t{3};
  shortRows<kRowLaplacian3>(s, d, step, size, b, v, w4);
}

void fixedRowLaplacian3_32f(const float* s, float* const* d, uint8_t* scratch, int32_t step,
                            int32_t anchor, ImageSize size, uint32_t b, float v) {
  const int64_t w = size.width;
  if (w <= rowShortThreshold(kRowLaplacian3)) {
    fixedRowLaplacian3Body_32f(s, d, scratch, step, anchor, size, b, v);
    return;
  }
  if (size.height < 1) return;
  const int64_t w4 = (w + 3) & ~int64_t{3};
  laplacian3RowBorderKernels_32f.select(static_cast<int32_t>(b))(
      s, d, w - 1, size.height, (int64_t{step} - w) * 4, w4 * 4, &v, static_cast<int32_t>(b));
}

const FixedRowKernel_32f fixedRowKernels_32f[kRowKinds] = {
    &fixedRowSobel3_32f, &fixedRowSobel5_32f, &fixedRowSecondDiff5_32f, &fixedRowBinomial5_32f,
    &fixedRowBox3_32f,   &fixedRowBox5_32f,   &fixedRowLaplacian3_32f};

}  // namespace oxv::fixed
