// Routing of checked pipeline calls to their kernels, and the coefficient
// layouts the exports lay into the caller's work buffer.
#include <cstdint>

#include "filter/pipeline/pipeline.h"

namespace oxv::pipeline {
namespace {

// The outer remainder keeps an aligned pointer in place: with alignment 32, an address 20 past a
// boundary moves by 12, one on a boundary by 0. Up to alignment - 1 bytes are lost, which the
// buffer sizes must cover.
uint8_t* alignUp(uint8_t* p, uintptr_t alignment) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((alignment - a % alignment) % alignment);
}

bool multipleOf16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// Eight copies of each value, one 32-byte vector per coefficient.
template <typename C>
float* layBroadcast(const C* pKernel, int32_t kernelSize, uint8_t* base) {
  // Coefficient i fills floats i * 8 to i * 8 + 7, so the table takes 32 * kernelSize bytes from
  // base.
  float* out = reinterpret_cast<float*>(base);
  for (int64_t i = 0; i < kernelSize; ++i) {
    const float c = static_cast<float>(pKernel[i]);
    for (int j = 0; j < 8; ++j) out[i * 8 + j] = c;
  }
  return out;
}

}  // namespace

ColumnKernel columnPipelineRoute(ColumnType type, int32_t kernelSize, int64_t rowElements) {
  const LengthClass length = lengthClass(kernelSize);
  auto pick = [length](ColumnKernel k3, ColumnKernel k5, ColumnKernel kN) {
    return length == LengthClass::Taps3 ? k3 : (length == LengthClass::Taps5 ? k5 : kN);
  };
  switch (type) {
    case ColumnType::T16s8s:
      return pick(ColumnKernel::Kernel3_16s8s, ColumnKernel::Kernel5_16s8s, ColumnKernel::KernelN_16s8s);
    case ColumnType::T16s8u:
      // Only the three-tap kernel depends on the width, counted in elements: 86 pixels are narrow
      // with one channel but wide with three (258).
      return pick(rowElements >= 257 ? ColumnKernel::Kernel3Wide_16s8u : ColumnKernel::Kernel3Narrow_16s8u,
                  ColumnKernel::Kernel5_16s8u, ColumnKernel::KernelN_16s8u);
    case ColumnType::T16s:
      return pick(ColumnKernel::Kernel3_16s, ColumnKernel::Kernel5_16s, ColumnKernel::KernelN_16s);
    case ColumnType::T16u:
      return pick(ColumnKernel::Kernel3_16u, ColumnKernel::Kernel5_16u, ColumnKernel::KernelN_16u);
    case ColumnType::T32f:
      return pick(ColumnKernel::Kernel3_32f, ColumnKernel::Kernel5_32f, ColumnKernel::KernelN_32f);
    // Leaves the switch for the return below, which also gives the function a result after every
    // case.
    case ColumnType::Low16s:
      break;
  }
  return pick(ColumnKernel::Kernel3_Low_16s, ColumnKernel::Kernel5_Low_16s, ColumnKernel::KernelN_Low_16s);
}

// Reads five coefficients without looking at a kernel length, so it is valid for five taps only.
ColumnKernel columnPipelineSelect5_Low_16s(const int16_t* const* ppSrc, const int16_t* pDst,
                                           int64_t dstStepElements, int64_t rowElements,
                                           int64_t height, const int16_t* pKernel,
                                           int32_t divisor) {
  const bool symmetric = pKernel[0] == pKernel[4] && pKernel[1] == pKernel[3];
  // Returning here also avoids scanning the row pointers when the symmetric kernels are ruled out.
  if (!symmetric || divisor != 16 || height < 3) return ColumnKernel::Kernel5_Low_16s;
  bool rowsAligned = true;
  // Five taps over height output rows use height + 4 source rows; one misaligned row settles the
  // answer.
  for (int64_t i = 0; i < height + 4 && rowsAligned; ++i) rowsAligned = multipleOf16(ppSrc[i]);
  // Eight 16-bit elements are 16 bytes, so an aligned first row and such a step keep every row
  // aligned.
  const bool dstAligned = multipleOf16(pDst) && dstStepElements % 8 == 0;
  // 512 * 512 = 262144 elements still count as small.
  const bool large = rowElements * height >= 262145;
  if (dstAligned) {
    if (rowsAligned)
      return large ? ColumnKernel::Symmetric5AlignedStream_Low_16s : ColumnKernel::Symmetric5Aligned_Low_16s;
    return large ? ColumnKernel::Symmetric5UnalignedStream_Low_16s : ColumnKernel::Symmetric5Unaligned_Low_16s;
  }
  // Size plays no part here: neither choice for an unaligned destination is a stream kernel.
  return rowsAligned ? ColumnKernel::Symmetric5AlignedRowsUnalignedDst_Low_16s
                     : ColumnKernel::Symmetric5UnalignedDst_Low_16s;
}

float* layRowBorderCoefficients_32f(const float* pKernel, int32_t kernelSize, uint8_t* pBuffer) {
  return layBroadcast(pKernel, kernelSize, alignUp(pBuffer, 32));
}

float* layColumnCoefficients_32f(const float* pKernel, int32_t kernelSize, uint8_t* pBuffer) {
  return layBroadcast(pKernel, kernelSize, alignUp(pBuffer, 32));
}

// Coefficients become floats, exactly for all 16-bit values, on a 16-byte boundary rather than 32.
float* layColumnCoefficients_16u(const uint16_t* pKernel, int32_t kernelSize, uint8_t* pBuffer) {
  return layBroadcast(pKernel, kernelSize, alignUp(pBuffer, 16));
}

}  // namespace oxv::pipeline
