// Reconstruction row kernels: the extremum entries, the row extrema, the 16u
// limited runs and the work-buffer layout.
#include <cstdint>

#include "frame/datatype.h"
#include "morphology/reconstruct.h"
#include "morphology/reconstruct_body.h"
#include "morphology/reconstruct_simd.h"

namespace oxv::reconstruct {
namespace {

// Supplies row-level operations under per-type names and divides the caller's scratch memory for
// the passes. The extremum and 3-wide row calls ask vectorRows for a kernel table and fall back to
// the plain kernels when it is null, so callers need not choose. The 16u runs forward to
// runForward and runBackward, their flag forms storing the returned value through pChanged.
// workBufferBytes and layoutWorkBuffer belong together: the size from the first must cover the
// layout of the second.
template <class Op, class T>
void extremumKernel(const T* pA, const T* pB, T* pDst, uint32_t len) {
  // kErode serves as the index, false picking the max entry and true the min entry; pA only
  // selects the overload by its type.
  if (const VectorRows<T>* v = vectorRows(pA)) return v->extremum[Op::kErode](pA, pB, pDst, len);
  plain::extremum<Op>(pA, pB, pDst, len);
}

// The checked form of extremumKernel, which itself tests neither pointers nor length.
template <class Op, class T>
StatusCode extremumEntry(const T* pA, const T* pB, T* pDst, uint32_t len) {
  // Pointers come before the length, so a null pointer with len 0 reports StatusNullPointer, not
  // StatusSizeError.
  if (pA == nullptr || pB == nullptr || pDst == nullptr) return StatusNullPointer;
  if (len == 0) return StatusSizeError;
  extremumKernel<Op>(pA, pB, pDst, len);
  return StatusNoError;
}

// Window 3 with anchor 1, the only arguments the passes give.
template <class Op, class T>
void row3(const T* pSrc, T* pDst, int32_t width) {
  // The vector kernel is written for rows of 4 or more pixels, so shorter rows must branch off
  // before the table is consulted.
  if (width < 4) return plain::rowWindow3<Op>(pSrc, pDst, width);
  if (const VectorRows<T>* v = vectorRows(pSrc)) return v->row3[Op::kErode](pSrc, pDst, width);
  plain::row3<Op>(pSrc, pDst, width);
}

// Bytes to add to p to reach the next 32-byte boundary. The outer mask turns 32 into 0 for an
// aligned p: a remainder of 10 gives 22, a remainder of 0 gives 0.
template <class T>
int64_t align32(T* p) {
  return static_cast<int64_t>((32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31);
}

}  // namespace

// Only Op is spelled out in these calls, as T is deduced from the pointers. The two unnamed
// int32_t parameters are ignored, and the Window forms do the same work as the 3 forms.
#define OXV_RECONSTRUCT_ROWS(sfx, T)                                                          \
  void maxVectorKernel_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len) {              \
    extremumKernel<DilateOp>(pA, pB, pDst, len);                                               \
  }                                                                                           \
  void minVectorKernel_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len) {              \
    extremumKernel<ErodeOp>(pA, pB, pDst, len);                                                \
  }                                                                                           \
  StatusCode maxVector_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len) {              \
    return extremumEntry<DilateOp>(pA, pB, pDst, len);                                         \
  }                                                                                           \
  StatusCode minVector_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len) {              \
    return extremumEntry<ErodeOp>(pA, pB, pDst, len);                                          \
  }                                                                                           \
  void rowMax3_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t, int32_t) {               \
    row3<DilateOp>(pSrc, pDst, width);                                                         \
  }                                                                                           \
  void rowMin3_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t, int32_t) {               \
    row3<ErodeOp>(pSrc, pDst, width);                                                          \
  }                                                                                           \
  void rowMaxWindow_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t, int32_t) {          \
    row3<DilateOp>(pSrc, pDst, width);                                                         \
  }                                                                                           \
  void rowMinWindow_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t, int32_t) {          \
    row3<ErodeOp>(pSrc, pDst, width);                                                          \
  }

// An element type added here also needs a vectorRows overload, since the kernels call it with a
// pointer of that type.
OXV_RECONSTRUCT_ROWS(8u, uint8_t)
OXV_RECONSTRUCT_ROWS(16u, uint16_t)
OXV_RECONSTRUCT_ROWS(32f, float)
OXV_RECONSTRUCT_ROWS(64f, double)

// ---- 16u runs ------------------------------------------------------------------------
#define OXV_RECONSTRUCT_RUNS_16U(name, Op)                                                   \
  void name##RunLR_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width) {             \
    runForward<Op, false>(pRow, pLim, pRow, width);                                          \
  }                                                                                          \
  void name##RunLRFlag_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width,           \
                             uint8_t* pChanged) {                                            \
    *pChanged = runForward<Op, true>(pRow, pLim, pRow, width);                               \
  }                                                                                          \
  void name##RunLRFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst,      \
                           int32_t width, uint8_t* pChanged) {                               \
    *pChanged = runForward<Op, true>(pSrc, pLim, pDst, width);                               \
  }                                                                                          \
  void name##RunRLFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst,      \
                           int32_t width, uint8_t* pChanged) {                               \
    *pChanged = runBackward<Op, true>(pSrc, pLim, pDst, width);                              \
  }

OXV_RECONSTRUCT_RUNS_16U(dilate, DilateOp)
OXV_RECONSTRUCT_RUNS_16U(erode, ErodeOp)

// ---- work buffer -----------------------------------------------------------------------
WorkLayout layoutWorkBuffer(uint8_t* pBuffer, int64_t rowBytes, int64_t height) {
  WorkLayout l{};
  uint8_t* p = pBuffer;
  // Each of the four rows starts on a 32-byte boundary. From an aligned pBuffer with rowBytes 10
  // they sit at offsets 0, 32, 64 and 96.
  for (int i = 0; i < 4; ++i) {
    p += align32(p);
    l.row[i] = p;
    p += rowBytes;
  }
  p += align32(p);
  // One byte stays free between the boundary and the flags. Continuing the example with height 5,
  // p is 128, the flags start at 129 and end is 134.
  l.flags = p + 1;
  l.end = l.flags + height;
  return l;
}

// Sizes the buffer before its address is known, so each formula must cover four rows, up to 31
// padding bytes at each of five alignments, the spare byte and one flag per row. A change to
// layoutWorkBuffer has to be matched here.
int64_t workBufferBytes(int32_t dataType, int64_t width, int64_t height) {
  switch (dataTypeIndex(dataType)) {
    // For width 10 and height 5 this gives 206, above the bound of 40 + 155 + 1 + 5 = 201.
    case dataTypeIndex(DataType8u): return 4 * width + height + 161;
    case dataTypeIndex(DataType16u): return 8 * width + 2 * height + 322;
    case dataTypeIndex(DataType32f): return 16 * width + height + 164;
    case dataTypeIndex(DataType64f): return 32 * width + height + 168;
    // bufferSize turns this negative value into StatusDataTypeError.
    default: return -1;
  }
}

}  // namespace oxv::reconstruct
