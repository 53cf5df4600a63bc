// Tracking family: sub-pixel copies and windows, line sampling, lens
// undistortion and pyramidal Lucas-Kanade optical flow.  The map of the
// layers a call travels through (file: names), so that any export's code is
// one grep and one hop away:
//
// Sub-pixel copy
//   export  oxviCopySubpix_<t>_C1R, _8u16u_C1R_Sfs   subpix_copy.cpp:
//           OXV_COPY_SUBPIX_EXPORT, one row of OXV_COPY_SUBPIX_VARIANTS per form
//   body    copySubpix<S, D>      subpix_copy.cpp: checkCopy, the overlap
//                                  test, weights, kernel choice by form
//   kernels copySubpixKernel_*, copySubpixSmall/Wide/Narrow_*   subpix.h /
//           subpix_kernels.cpp (weights: makeWeights32f, makeQ14,
//           fillWeightsQ14) -> row drivers directRows, directPairRows,
//           carriedRows, narrowRows, q14Rows -> spans of activeSpans()
//
// Sub-pixel window inside a source (edges repeated)
//   export  oxviCopySubpixIntersect_<t>_C1R, _8u16u_C1R_Sfs   subpix_intersect.cpp:
//           OXV_COPY_SUBPIX_INTERSECT_EXPORT, one row of ..._VARIANTS per form
//   body    copySubpixIntersect<S, D>   subpix_intersect.cpp: checks, window
//                                        placement (placeWindowAxis), weights
//   driver  innerRows<S, D> -> intersectRows<Mode, S, D> (inner rows, their
//           spans from activeSpans()), bandRow<Mode, S, D> (rows above and
//           below, then copied), fillOuterColumns for the side bands and
//           corners                                       subpix_intersect.cpp
//
// Spans shared by both: SpanTable (subpix.h); activeSpans() (subpix_kernels.cpp)
// gives VectorSpanTable (subpix_spans_simd.cpp: directSpan, directPairSpan,
// carriedSpan, fusedSpan, q14Span) or plainSpans (the pixel:: spans of
// subpix_pixels.h).
//
// Line sampling
//   export  oxviSampleLine_<t>_<C>R   sample_line.cpp: OXV_SAMPLE_LINE_EXPORT,
//                                     one row of OXV_TRACKING_PLANE_FORMS
//   body    sampleLine<T, Channels>   sample_line.cpp: checks and the walk
//
// Lens undistortion
//   export  oxviUndistortRadial_<t>_<C>R, oxviUndistortGetSize,
//           oxviCreateMapCameraUndistort_32f_C1R   undistort.cpp:
//           OXV_UNDISTORT_EXPORT, one row of OXV_TRACKING_PLANE_FORMS
//   body    undistortRadial<T, C>     undistort.cpp: checks, constants under
//                                     the caller's rounding, kernel run
//   driver  radialKernel -> radial<T, C, Order>, cameraMap   undistort.h /
//                                     undistort_kernels.cpp
//   kernels vectorRadialRow (undistort_simd.cpp: Row) or radialRowPlain<T,
//           C, Order>; vectorMapRow (undistort_simd.cpp: MapRowKernel) or
//           cameraMap's own plain rows (undistort_kernels.cpp)
//
// Pyramidal Lucas-Kanade optical flow
//   export  oxviOpticalFlowPyrLKInit_<t>_C1R, oxviOpticalFlowPyrLK_<t>_C1R
//           (OXV_OPTICAL_FLOW_EXPORTS, one row of OXV_OPTICAL_FLOW_VARIANTS),
//           oxviOpticalFlowPyrLKGetSize                     optical_flow.cpp
//   core    initState, track<DT> (checkRun, state check word, makePlanes
//           per level)                                      optical_flow.cpp
//   driver  refineLevel -> refine<Tr> (windows cut with the sub-pixel
//           window functions, derivatives, sums, the solve)
//                                                  optical_flow_refine.cpp
//   kernels window functions opticalFlowSubpixWindow_*, ...ScharrWindow_*,
//           ...BilinearWindow_16s (optical_flow_windows.cpp); whole-plane
//           operations convert_16u32f_C1R, mulC_32f_C1R, mulCScale_16s_C1RSfs
//           (optical_flow_image_ops.cpp); rows from activeRows(): FlowRows
//           (optical_flow_rows.h) of VectorFlowRows (optical_flow_simd.cpp)
//           or plainRows (optical_flow_windows.cpp)
#pragma once

#include "tracking/optical_flow.h"  // IWYU pragma: export
#include "tracking/subpix.h"        // IWYU pragma: export
#include "tracking/undistort.h"     // IWYU pragma: export

// The plane forms of the line sampling and the radial undistortion exports:
// (type name, layout, element type, channels).
#define OXV_TRACKING_PLANE_FORMS(X) \
  X(8u, C1, uint8_t, 1)             \
  X(8u, C3, uint8_t, 3)             \
  X(16u, C1, uint16_t, 1)           \
  X(16u, C3, uint16_t, 3)           \
  X(32f, C1, float, 1)              \
  X(32f, C3, float, 3)
