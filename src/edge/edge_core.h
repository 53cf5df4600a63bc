// Edge family: Canny from given derivatives, Canny with its own derivative
// pass (CannyBorder) and the colour-to-gray gradient.  The map of the layers
// a call travels through (file: names), so that any export's code is one
// grep and one hop away:
//
// Canny from given derivatives
//   export  oxviCanny_{16s,32f}8u_C1R[_L]       canny.cpp: OXV_CANNY_EXPORTS, one
//                                                row of OXV_CANNY_VARIANTS per type
//           oxviCannyGetSize[_L]                canny.cpp (cannyBufferBytes,
//                                                cannyGetSizeL)
//   core    cannyCore<D>                        canny.h/canny.cpp: the checks in 64
//                                                bits (`wide` for _L),
//                                                buffer carve, seed-pair width
//   driver  cannyDriver<D, Pair, MagnitudeRow>  canny.cpp: cannyRingPipeline (canny.h)
//                                                over four magnitude rows, then
//                                                cannyHysteresis<Pair> (canny.cpp)
//   kernels magnitude  cannyMagnitudeRow[Sse]_{16s,32f} (canny.cpp) choose
//                      CannyRowVectors::magnitude* (canny_simd.cpp:
//                      Magnitude16s<Norm>, Magnitude32f<Norm, Pass>) or
//                      plain::magnitudeRow<D, Norm, Pass> (canny_kernels.h)
//           suppress   cannySuppressRow<D, Pair, Slot> (canny.h) chooses
//                      CannyRowVectors::suppress* (canny_simd.cpp:
//                      Suppress<D, Pair>) or plain::suppressRow<D, Pair>
//
// CannyBorder
//   export  oxviCannyBorder_8u_C1R, oxviCannyBorderGetSize   canny_border.cpp
//   core    cannyBorder, cannyBorderSize    canny_border.cpp: checks, buffer
//                                            carve, bordered copy, path choice
//   driver  cannyBorderFused{3x3,5x5}_8u    canny_border.cpp: fusedPath<R> ->
//                                            fusedPipeline<R, Pair> on
//                                            cannyRingPipeline; regions of 1-3
//                                            rows: cannyBorderGeneric_8u
//   kernels row stages cannyFusedRow{3x3,5x5} (canny_border.cpp) choose
//                      CannyFusedVectors::row* (canny_simd.cpp:
//                      FusedRow<R, Side, Middle, L2>) or plain::stage3x3/5x5
//                      (canny_kernels.h)
//           suppress   cannyFusedSuppressRow<Pair> chooses
//                      CannyFusedVectors::suppress* (canny_simd.cpp:
//                      FusedSuppress<Pair>) or plain::fusedSuppressRow<Pair>
//
// The vector kernels of both Canny forms sit in one table per target,
// CannyVectors (canny_kernels.h: .rows and .fused, through cannyRowVectors()
// and cannyFusedVectors()), built in canny_simd.cpp; their suppressions share
// lanes::suppressRow, LocalMaxima, pushSeeds and coverRow (canny_lanes-inl.h).
// The per-pixel rules every path shares are in canny_kernels.h, the buffer
// layouts in canny.h.
//
// Colour-to-gray gradient
//   export  oxviGradientColorToGray_{8u,16u,32f}_C3C1R   colour_gradient.cpp:
//           OXV_COLOUR_GRADIENT_EXPORT, one row of OXV_COLOUR_GRADIENT_VARIANTS
//   body    colorGradient<T>        colour_gradient.cpp: checks, then the row
//                                    loop
//   kernels colourReduceRowKernel, colourRootMeanSquaresRowKernel
//           (colour_gradient.cpp) choose ReduceRowVector /
//           RootMeanSquaresRowVector (colour_gradient_simd.cpp) or the plain
//           rows of colour_gradient_kernels.h
#pragma once

#include "edge/canny.h"                   // IWYU pragma: export
#include "edge/canny_kernels.h"           // IWYU pragma: export
#include "edge/colour_gradient_kernels.h"  // IWYU pragma: export
