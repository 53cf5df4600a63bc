// Minimum and maximum: the vector row operations (minmax_int_simd.cpp for 8u
// and 16u, minmax_float_simd.cpp for 32f; one build per target), null where
// the vector kernels do not run.  Same arguments and bits as the plain row
// operations of minmax_kernels.h.
#pragma once
#include "statistics/minmax_kernels.h"

namespace oxv::stats::minmax {

const IntegerOps<uint8_t>* vectorOps8u();
const IntegerOps<uint16_t>* vectorOps16u();
const FloatOps* vectorOps32f();

}  // namespace oxv::stats::minmax
