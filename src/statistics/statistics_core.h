// Image statistics (mean and standard deviation, minimum and maximum with
// positions, norms under a mask): the layer map of the family, and the one
// header its exports files include.
//
// How a call travels (grep the export's stem, e.g. `oxviNormDiff_`, then
// follow the names below; every layer is generated from one table or is one
// template over element type T and layout L, C1 or C3C):
//
// Mean and standard deviation, mean_exports.cpp
//   export  oxviMean_<t>_{C1MR,C3CMR}, oxviMean_StdDev_<t>_{C1R,C3CR,C1MR,C3CMR}
//           OXV_MEAN_EXPORTS over OXV_STATISTICS_MEAN_TYPES
//   checks  mean<T, L>, meanStdDev<T, L, Masked>: null pointers, then
//           checkPlanes<T, L, Masked> and checkChannelOfInterest
//           (statistics.h); Region in 64 bits by makeRegion<L>
//   core    meanStdDev: the f64 finish, the 32f second pass where the
//           deviation is small against the mean
//   kernels maskedSumCount_<t>_<L>MR, sumAndSquares_<t>_<L>[M]R,
//           squaredDeviationSum_32f_<L>[M]R (mean_kernels.cpp, from
//           OXV_MEAN_KERNEL_FORMS / OXV_STDDEV_KERNEL_FORMS /
//           OXV_SECOND_PASS_FORMS of mean_kernels.h): the vector table
//           (mean_kernels_simd.h; mean_int_simd.cpp, mean_float_simd.cpp)
//           or plain::integerTotals, maskedSum32f, sumAndSquares32f,
//           squaredDeviationSum32f (mean_kernels.h)
//
// Minimum and maximum, minmax_exports.cpp
//   export  oxviMinMaxIndx_<t>_{C1R,C3CR,C1MR,C3CMR}
//           OXV_MINMAX_EXPORTS over OXV_MINMAX_EXPORT_TYPES
//   checks  unmasked<T, L>, masked<T, L> (minmax_exports.cpp), on the
//           checkPlanes of statistics.h; the warning by maskedStatus
//   core    the primitives imageMin_, imageMax_, imageMinMax_,
//           imageMinIndx_, imageMaxIndx_<t>_{C1R,C3R} (Searches<T> names
//           them; minmax_kernels.cpp, OXV_DEFINE_PRIMITIVES over
//           OXV_MINMAX_FORMS: primitiveChecks, then imageKernel<T, S> or
//           indexPrimitive<W, T, S>) and the searches
//           minMaxIndxKernel_<t>_{C1R,C3CR,C1MR,C3CMR},
//           findMaskedValueIndex_<t>_C3CMR (minmax_searches.cpp:
//           combinedC1, combinedC3C, maskedC1, maskedC3C, maskedColumns)
//   drivers the whole-image kernels imageMinKernel_, imageMaxKernel_,
//           imageMinMaxKernel_<t>_{C1R,C3R} (OXV_DEFINE_IMAGE_KERNELS over
//           OXV_MINMAX_FORMS) on foldImage, floatLanes, floatQuads; the
//           position searches integerRowSearch, floatRowSearchC3,
//           byteIndexKernel (minmax_kernels.cpp); integerRows,
//           floatCoiRows, scanPositions (minmax_searches.cpp)
//   kernels the row operations IntegerOps<T>, FloatOps (minmax_kernels.h):
//           integerOps<T>() and floatOps() give the vector tables
//           (minmax_kernels_simd.h; minmax_int_simd.cpp, minmax_float_simd.cpp)
//           or plain::kIntegerOps<T>, plain::kFloatOps
//
// Norms under a mask, norm_exports.cpp
//   export  oxviNorm_<n>_<t>_{C1MR,C3CMR}, oxviNormDiff_..., oxviNormRel_...
//           for n in Inf, L1, L2: OXV_NORM_EXPORTS and OXV_TWO_SOURCE_EXPORTS
//           over OXV_NORM_EXPORT_TYPES
//   checks  norm<M, T, L>, twoSources<F, M, T, L> on checkPlanes; the
//           finish (square root) and relative<M> (the zero rule)
//   kernels norm<n>Kernel_, normDiff<n>Kernel_, normRel<n>Kernel_<t>_<L>MR
//           (norm_kernels.cpp, OXV_NORM_KERNEL_FORMS of norm_kernels.h):
//           run<F, M, T, L>, the vector table VectorKernels
//           (norm_kernels_simd.h; norm_int_simd.cpp, norm_float_simd.cpp)
//           or plain::norms<F, M, T, L> (norm_kernels.h)
//
// Shared by all three: Region, Layout, checkPlanes, WideSum and toDouble,
// the lane maps (statistics.h), and their vector forms
// (statistics_lanes-inl.h).  Every vector kernel has the bits of its plain
// kernel; OXV_TEST_PLAIN_KERNELS=1 runs the tests on the plain ones.
#pragma once

#include "statistics/mean_kernels.h"
#include "statistics/minmax_kernels.h"
#include "statistics/norm_kernels.h"
#include "statistics/statistics.h"
