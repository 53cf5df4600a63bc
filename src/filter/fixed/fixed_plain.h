// The plain float kernels of the fixed-kernel filters: fixed_kernels-inl.h
// over one lane.  They are the reference the vector kernels are tested
// against and the fallback on processors without fused vectors.
#pragma once
#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"

namespace oxv::fixed::plain {
#include "filter/fixed/fixed_kernels-inl.h"
}  // namespace oxv::fixed::plain
