// Pyramids: the opening every pyramid kernel file compiled per target shares.
// Read once per target (no include guard), inside
// `namespace oxv::pyramid::HWY_NAMESPACE`, after <hwy/highway.h>:
//
//   hn              the Highway namespace of the target
//   DI, DF, VI, VF  eight 32-bit lanes (integers, floats) and their vectors
//   eightLanes()    DI holds 8 lanes: the vector kernels whose groups are
//                   vectors run only then
//
// and the ends of the kernel tables (frame/simd_entry-inl.h):
// OXV_SIMD_VECTOR_ENTRY and OXV_SIMD_VECTOR_QUERY.

#include "frame/simd_entry-inl.h"

namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::CappedTag<int32_t, 8>;
using DF = hn::Rebind<float, DI>;
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;

HWY_INLINE bool eightLanes() { return hn::Lanes(DI()) == 8; }
