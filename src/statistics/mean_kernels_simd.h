// Mean and standard deviation: the vector kernels (mean_int_simd.cpp and
// mean_float_simd.cpp, one build per target), reached through tables that
// are null where the vector kernels do not run.  Same arguments and bits as
// the plain kernels of mean_kernels.h.
#pragma once
#include "statistics/mean_kernels.h"

namespace oxv::stats {

// Kernel forms in the tables: (layout, masked) -> 0 C1R, 1 C1MR, 2 C3CR, 3 C3CMR.
constexpr int formIndex(Layout l, bool masked) {
  return (l == Layout::C3C ? 2 : 0) + (masked ? 1 : 0);
}

using IntegerKernel = IntegerTotals (*)(const Region&);

struct IntegerVectorKernels {
  // [0 8u, 1 16u][form]: sums only, and sums with squares.
  IntegerKernel sums[2][4];
  IntegerKernel sumsAndSquares[2][4];
};

struct FloatVectorKernels {
  SumCount (*maskedSum[2])(const Region&);  // [0 C1MR, 1 C3CMR]
  SumsOfSquares (*firstPass[4])(const Region&);
  double (*secondPass[4])(const Region&, float);
};

const IntegerVectorKernels* integerVectorKernels();
const FloatVectorKernels* floatVectorKernels();

}  // namespace oxv::stats
