// The 32f Laplacian kernels across eight floats at once, compiled once per
// target: fixed_laplacian-inl.h over vector lanes, giving the bits of the
// plain kernels (fixed_laplacian_32f.cpp).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_laplacian_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "filter/fixed/fixed_laplacian.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_vector-inl.h"
#include "filter/fixed/fixed_laplacian-inl.h"

constexpr FixedVectorLaplacianKernels kTable{&laplacian3x3Block<VecOps>,
                                             &laplacian5x5Block<VecOps>};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(FixedVectorLaplacianKernels, VectorLaplacianKernels, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

OXV_SIMD_VECTOR_QUERY(FixedVectorLaplacianKernels, fixedVectorLaplacianKernels, VectorLaplacianKernels)

}  // namespace oxv::fixed
#endif
