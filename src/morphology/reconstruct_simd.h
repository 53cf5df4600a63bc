// Vector forms of the reconstruction row kernels (reconstruct_simd.cpp):
// the element-wise extremum of two rows and the 3-wide row extremum, [0] for
// dilation (max) and [1] for erosion (min).  Null where the processor runs
// the plain kernels; both give the same bits.
#pragma once
#include <cstdint>

namespace oxv::reconstruct {

template <class T>
struct VectorRows {
  void (*extremum[2])(const T* pA, const T* pB, T* pDst, uint64_t len);
  void (*row3[2])(const T* pSrc, T* pDst, int32_t width);
};

const VectorRows<uint8_t>* vectorRows(const uint8_t*);
const VectorRows<uint16_t>* vectorRows(const uint16_t*);
const VectorRows<float>* vectorRows(const float*);
const VectorRows<double>* vectorRows(const double*);

}  // namespace oxv::reconstruct
