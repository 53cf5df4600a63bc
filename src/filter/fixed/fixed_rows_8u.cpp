// Fixed-kernel row kernels from 8u pixels: the members of
// fixedRowKernels_8u16s with their short paths, the wide Laplacian body, and
// the 21 border-kind kernels of their tables (vector kernels where the
// processor has them, else the plain ones).
#include <cstdint>

#include "filter/fixed/fixed_int_plain.h"
#include "filter/fixed/fixed_kernels_8u.h"

namespace oxv::fixed {
namespace {

// Asks for the vector table on each call; a null result selects the plain template, which gives
// the same integers. K serves as both template argument and table index, so it must be a kind
// whose row the vector table fills: only the table pointer is tested here, not the entry taken
// from it.
template <uint32_t K, int Slot>
void longEntry(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
               uint8_t value, int64_t borderType) {
  if (const FixedVectorRowKernels_8u16s* v = fixedVectorRowKernels_8u16s()) {
    v->rowLong[K][Slot](s, d, count, rows, gap, value, borderType);
    return;
  }
  // The 0 is the centre offset, which only the Laplacian uses to place its second output.
  plain::rowLongRows8u<plain::ScalarIntOps, K, Slot>(s, d, count, rows, gap, 0, value, borderType);
}

// Makes the same choice as longEntry but passes the centre offset through. That offset is in
// bytes: fixedRowLaplacian3_8u16s hands in twice its element count because an int16_t takes two.
// The border type is 32-bit here and 64-bit in longEntry, so the two kinds of table hold different
// function types.
template <int Slot>
void laplacianEntry(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
                    int64_t centreOffset, uint8_t value, int32_t borderType) {
  if (const FixedVectorRowKernels_8u16s* v = fixedVectorRowKernels_8u16s()) {
    v->laplacianLong[Slot](s, d, count, rows, gap, centreOffset, value, borderType);
    return;
  }
  plain::rowLongRows8u<plain::ScalarIntOps, kRowLaplacian3, Slot>(s, d, count, rows, gap,
                                                                  centreOffset, value, borderType);
}

// One member of kinds 0 .. 5: short rows here (their ends through the
// excerpt at the start of the scratch), long rows to its table.
template <uint32_t K>
StatusCode rowMember(const BorderKernelTable_8u16s& table, const uint8_t* s, int16_t* const* d,
                     uint8_t* scratch, int32_t step, int32_t anchor, ImageSize size,
                     uint32_t borderType, uint8_t value) {
  const int64_t w = size.width;
  // Both the threshold and the long kernels work on the width less the anchor, not on the width
  // itself: w = 100 with anchor 2 gives n = 98.
  const int64_t n = w - anchor;
  if (n <= kRowShortMax8u) {
    // With no rows the excerpt is never touched, and the call still reports success.
    if (size.height < 1) return StatusNoError;
    plain::excerptRows8u<plain::ScalarIntOps, K>(s, d, scratch, step, w, size.height, borderType,
                                                 value, 0);
    return StatusNoError;
  }
  // The gap leads from the end of one source row to the start of the next. Pixels are one byte, so
  // it needs no scaling as the float rows do: step 128 and w = 100 give 28. It is taken from the
  // full w although the count is n, so a kernel has to step over the anchor pixels as well.
  table.select(static_cast<int32_t>(borderType))(s, d, n, size.height, int64_t{step} - w, value,
                                                 static_cast<int32_t>(borderType));
  return StatusNoError;
}

}  // namespace

// ---- border-kind kernels ------------------------------------------------------------
#define OXV_FIXED_ROW_8U(X)                       \
  X(Sobel3, kRowSobel3)                           \
  X(Sobel5, kRowSobel5)                           \
  X(SecondDiff5, kRowSecondDiff5)                 \
  X(Binomial5, kRowBinomial5)                     \
  X(Box3, kRowBox3)                               \
  X(Box5, kRowBox5)

// Makes the three border kernels of one kind and the table that selects among them. Entries 2 and
// 4 repeat the replicate kernel, which leaves no null entry in the five.
#define OXV_FIXED_ROW_8U_ENTRIES(name, kind)                                                   \
  void fixedRow##name##Const_8u16s(const uint8_t* s, int16_t* const* d, int64_t n, int64_t r,   \
                                   int64_t g, uint8_t v, int64_t b) {                           \
    longEntry<kind, kSlotConst>(s, d, n, r, g, v, b);                                           \
  }                                                                                             \
  void fixedRow##name##Replicate_8u16s(const uint8_t* s, int16_t* const* d, int64_t n,          \
                                       int64_t r, int64_t g, uint8_t v, int64_t b) {            \
    longEntry<kind, kSlotReplicate>(s, d, n, r, g, v, b);                                       \
  }                                                                                             \
  void fixedRow##name##Mirror_8u16s(const uint8_t* s, int16_t* const* d, int64_t n, int64_t r,  \
                                    int64_t g, uint8_t v, int64_t b) {                          \
    longEntry<kind, kSlotMirror>(s, d, n, r, g, v, b);                                          \
  }                                                                                             \
  const BorderKernelTable_8u16s fixedRow##name##BorderKernels_8u16s{                            \
      {&fixedRow##name##Const_8u16s, &fixedRow##name##Replicate_8u16s,                          \
       &fixedRow##name##Replicate_8u16s, &fixedRow##name##Mirror_8u16s,                         \
       &fixedRow##name##Replicate_8u16s}};
// Six kinds with three borders give 18 kernels; the three Laplacian ones below complete the set.
// The tables must stand before the members, which name them.
OXV_FIXED_ROW_8U(OXV_FIXED_ROW_8U_ENTRIES)
#undef OXV_FIXED_ROW_8U_ENTRIES

void fixedRowLaplacian3Const_8u16s(const uint8_t* s, int16_t* const* d, int64_t n, int64_t r,
                                   int64_t g, int64_t c, uint8_t v, int32_t b) {
  laplacianEntry<kSlotConst>(s, d, n, r, g, c, v, b);
}
void fixedRowLaplacian3Replicate_8u16s(const uint8_t* s, int16_t* const* d, int64_t n, int64_t r,
                                       int64_t g, int64_t c, uint8_t v, int32_t b) {
  laplacianEntry<kSlotReplicate>(s, d, n, r, g, c, v, b);
}
void fixedRowLaplacian3Mirror_8u16s(const uint8_t* s, int16_t* const* d, int64_t n, int64_t r,
                                    int64_t g, int64_t c, uint8_t v, int32_t b) {
  laplacianEntry<kSlotMirror>(s, d, n, r, g, c, v, b);
}
// Same entry order as the tables above, but a type of its own, because these kernels take the
// extra centre offset.
const LaplacianBorderKernelTable_8u16s fixedRowLaplacian3BorderKernels_8u16s{
    {&fixedRowLaplacian3Const_8u16s, &fixedRowLaplacian3Replicate_8u16s,
     &fixedRowLaplacian3Replicate_8u16s, &fixedRowLaplacian3Mirror_8u16s,
     &fixedRowLaplacian3Replicate_8u16s}};

// ---- the members --------------------------------------------------------------------
#define OXV_FIXED_ROW_8U_MEMBER(name, kind)                                                    \
  StatusCode fixedRow##name##_8u16s(const uint8_t* s, int16_t* const* d, uint8_t* scratch,      \
                                    int32_t step, int32_t anchor, ImageSize size, uint32_t b,   \
                                    uint8_t v) {                                                \
    return rowMember<kind>(fixedRow##name##BorderKernels_8u16s, s, d, scratch, step, anchor,    \
                           size, b, v);                                                         \
  }
// Each member only binds its kind to its own table; widths, borders and empty sizes are handled in
// rowMember.
OXV_FIXED_ROW_8U(OXV_FIXED_ROW_8U_MEMBER)
#undef OXV_FIXED_ROW_8U_MEMBER

void fixedRowLaplacian3Body_8u16s(const uint8_t* s, int16_t* const* d, uint8_t* scratch,
                                  int32_t step, int32_t, ImageSize size, uint32_t b, uint8_t v) {
  if (size.height < 1) return;
  // Rounds the scratch address up to a multiple of 16, for example 0x1003 to 0x1010, so up to 15
  // bytes of the scratch are lost and its size has to allow for them.
  uint8_t* excerpt = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(scratch) + 15) & ~uintptr_t{15});
  // The vector body works out the centre offset itself, by the same rounding as below; change both
  // together, or the second output moves with the processor.
  if (const FixedVectorRowKernels_8u16s* vec = fixedVectorRowKernels_8u16s()) {
    vec->laplacianBody(s, d, excerpt, step, size.width, size.height, b, v);
    return;
  }
  // Counted in int16_t elements and rounded up to eight: width 50 gives 56, and 48 stays 48.
  const int64_t half = (int64_t{size.width} + 7) & ~int64_t{7};
  plain::excerptRows8u<plain::ScalarIntOps, kRowLaplacian3>(s, d, excerpt, step, size.width,
                                                            size.height, b, v, half);
}

// Picks one of three routes by n, testing the widest first: the body, then the border table, then
// the short excerpt. All three put the centre output at the same place in the row, so later steps
// need not know which one ran.
StatusCode fixedRowLaplacian3_8u16s(const uint8_t* s, int16_t* const* d, uint8_t* scratch,
                                    int32_t step, int32_t anchor, ImageSize size, uint32_t b,
                                    uint8_t v) {
  const int64_t w = size.width;
  const int64_t n = w - anchor;
  const int64_t half = (w + 7) & ~int64_t{7};
  if (n >= kLaplacianBodyMin8u) {
    fixedRowLaplacian3Body_8u16s(s, d, scratch, step, anchor, size, b, v);
  } else if (n > kRowShortMax8u) {
    // The table kernels take the offset in bytes, hence 2 * half; the excerpt routes take half in
    // elements. For w = 50 these are 112 and 56.
    fixedRowLaplacian3BorderKernels_8u16s.select(static_cast<int32_t>(b))(
        s, d, n, size.height, int64_t{step} - w, 2 * half, v, static_cast<int32_t>(b));
  } else if (size.height >= 1) {
    // The scratch goes in as it comes here, without the rounding done in the body.
    plain::excerptRows8u<plain::ScalarIntOps, kRowLaplacian3>(s, d, scratch, step, w, size.height,
                                                              b, v, half);
  }
  return StatusNoError;
}

// Keeps the order of fixedRowKernels_32f, so one index finds the same filter for either source
// type.
const FixedRowKernel_8u16s fixedRowKernels_8u16s[kRowKinds] = {
    &fixedRowSobel3_8u16s, &fixedRowSobel5_8u16s, &fixedRowSecondDiff5_8u16s,
    &fixedRowBinomial5_8u16s, &fixedRowBox3_8u16s, &fixedRowBox5_8u16s,
    &fixedRowLaplacian3_8u16s};

}  // namespace oxv::fixed
