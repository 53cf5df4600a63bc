// The plain integer kernels of the fixed-kernel filters:
// fixed_int_kernels-inl.h over one 16-bit lane.  They are the reference the
// vector kernels are tested against and the fallback on processors without
// fused vectors.
#pragma once
#include <cstdint>

#include "filter/fixed/fixed_kernels_8u.h"

namespace oxv::fixed::plain {
#include "filter/fixed/fixed_int_kernels-inl.h"
}  // namespace oxv::fixed::plain
