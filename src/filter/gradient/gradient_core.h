// Gradient filters with border (derivative filters, gradient vectors, box
// filter): the layer map of the family, and the header its entry files
// include.  The family exports nothing itself: Canny, the corner detectors
// and the optical flow call the entries of gradient.h (its comment gives the
// argument lists and the order of the checks).
//
// How a call travels (grep the entry's name, then follow the names below):
//
// 32f derivative filters, deriv_border_32f.cpp
//   entry   sobelXBorder_32f_C1R, sobelNegXBorder_, sobelYBorder_,
//           scharrXBorder_, scharrYBorder_32f_C1R: OXV_DERIV_ENTRY_32F over
//           OXV_DERIV_ENTRIES_32F, the function type DerivEntry<float, float>
//   checks  derivEntry32f: checkDerivBorder (deriv_check.h; overlap and
//           in-place rules in deriv_check.cpp), then the pass of the mask
//   pass    <filter>Border3x3_, <filter>Border5x5_, scharr<X|Y>BorderRows_32f_C1R:
//           OXV_DERIV_PASS_32F over OXV_DERIV_PASSES_32F, each
//           derivPass<Filter> (deriv_driver_32f.h) on the traits SobelX3,
//           SobelNegX3, SobelY3, ScharrX, ScharrY, SobelX5, SobelNegX5,
//           SobelY5 (deriv_filters_32f.h)
//   driver  derivPixelRoute, derivRowRoute, derivWholeImage
//           (deriv_driver_32f.h): ring rows, border ends, in place
//   kernels GradientKernelTable (gradient_kernels.h): the row and column
//           kernels of each formula (gradient_formulas-inl.h), plain
//           (gradient_kernels.cpp) or vector (gradient_kernels_simd.cpp),
//           chosen by gradientKernels()
//
// 8u-to-16s derivative filters, deriv_border_8u.cpp
//   entry   sobelXBorder_8u16s_C1R ... scharrYBorder_8u16s_C1R:
//           OXV_DERIV_ENTRY_8U over OXV_DERIV_ENTRIES_8U (DerivEntry<uint8_t, int16_t>)
//   checks  derivEntry8u: checkDerivBorder, then the engine of the mask
//   engine  <filter>Border3x3_, <filter>Border5x5_, scharr<X|Y>BorderRows_8u16s_C1R
//           and the in-memory kernels <filter>InMemory*_8u16s:
//           OXV_DERIV_ENGINE_8U over OXV_DERIV_ENGINES_8U, each
//           derivEngine8u<Filter> / derivInMemory8u<Filter>
//           (deriv_engine_8u.h) on Deriv8u<R, column, row>; the border
//           columns by the gatherers (OXV_BORDER_COLUMN_GATHERERS over
//           gatherColumns<K, kind>, tables kBorderColumnTable3x3 and 5x5)
//   kernels GradientKernelTable8u (gradient_kernels_8u.h): plain
//           (gradient_kernels_8u.cpp) or vector (gradient_kernels_8u_simd.cpp),
//           chosen by gradientKernels8u()
//
// Gradient vectors, gradient_vector.cpp
//   entry   gradientVectorSobel_8u16s_C1R, gradientVectorScharr_8u16s_C1R,
//           gradientVectorSobel_32f_C1R, gradientVectorScharr_32f_C1R:
//           OXV_GRADIENT_VECTOR_ENTRY over OXV_GRADIENT_VECTOR_ENTRIES
//           (GradientVector<T, D>); the size query
//           gradientVectorGetBufferSize
//   checks  gradientVectorChecks<T, D>: checkGradientVectorArgs, the mask,
//           checkGradientVectorLimits (64-bit spans, in place)
//   pipeline gradientVectorPipeline_8u16s, gradientVector{Sobel,Scharr}Pipeline_32f:
//           gradientPipeline<T, D> (border strips bordered by
//           makeBorderedRect, bordered_rect.h, then the interior)
//   stages  gradientVector{Sobel,Scharr}Rows_{8u16s,32f}: OXV_GRADIENT_STAGE
//           over OXV_GRADIENT_STAGES, each stageRows<Stage> (stageNarrow
//           below 8 columns), finishRow<D> for the magnitude and the angle
//   kernels the column, row and pair kernels of GradientKernelTable and
//           GradientKernelTable8u (kernelsOf<T>)
//
// Box filter, box_filter.cpp
//   entry   boxFilterBorder_32f_C1R; sizes boxFilterBorderGetBufferSize,
//           boxFilterRowBufferSizes, boxFilterWorkSize (BoxGeometry, in 128 bits)
//   checks  boxFilterBorder_32f_C1R itself, checkBoxOverlap
//   driver  the pieces (Piece) bordered by makeBorderedRect, then boxKernel
//           (box_kernels.cpp)
//   kernels BoxKernelTable (box_kernels.h): plain (box_kernels.cpp) or
//           vector (box_kernels_simd.cpp), chosen by boxKernels()
//
// Work-buffer sizes of the derivative filters: derivBorderGetBufferSize and
// its variants (deriv_check.cpp), derivBufferBytes (deriv_check.h).
#pragma once

#include "filter/gradient/deriv_check.h"
#include "filter/gradient/gradient.h"
