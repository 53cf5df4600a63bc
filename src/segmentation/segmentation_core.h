// Segmentation family: the map of its layers (flood fills, marker
// labelling, speckles, segment boundaries, watersheds and the gradient
// segmentation, and the internal threshold the labelling and inpainting use).
//
// How a call travels:
//
//   Flood fill  oxviFloodFill[_Range,_Grad]{4,8}Con_<t>_C{1,3}IR,
//               oxviFloodFillGetSize[_Grad]
//     exports  OXV_FLOODFILL_{C1,C3,RANGE,GRAD} over OXV_FLOODFILL_C1_TYPES,
//              _C3_TYPES, _RANGE_TYPES (floodfill_fills.h), in floodfill_exports.cpp
//     checks   checkFillArgs, checkFillFits / checkGradFits, writeRecord
//              (floodfill.h); sizes floodFillGetSizeBody[Grad] (floodfill_sizes.cpp)
//     core     floodFillEqual / floodFillRange<kConn, T, CH> -> runFill
//              (floodfill_fills.cpp; pixel tests Equal / InRange, FillJob in
//              floodfill_engine.h); floodFillGrad<kConn, T, CH> -> runGradFill
//              (floodfill_grad.cpp; GradTest, GradJob in floodfill_grad.h)
//     engines  fillRegion<kConn, Rows> over PlainRows (floodfill_engine-inl.h):
//              plainFill (floodfill_plain.cpp), vector fills from
//              OXV_FLOODFILL_VECTOR_FILLS (floodfill_simd.cpp) over VectorRows /
//              VectorRowsC3 (floodfill_rows_simd-inl.h); gradRegion<kConn, T,
//              CH, Group> (floodfill_grad_engine-inl.h) with NoGroup (plain)
//              or VectorGroup (floodfill_grad_simd.cpp)
//
//   Labelling  oxviLabelMarkers_{8u,16u}_C1IR, _8u32s_C1R,
//              oxviLabelMarkersGetBufferSize_{8u,8u32s,16u}_C1R
//     exports  OXV_LABEL_INPLACE_EXPORT, OXV_LABEL_SIZE_EXPORT (labels_exports.cpp)
//     checks   labels::labelMarkers_* (the in-place forms: labelInPlace<T>) ->
//              checkLabels, planeFits, bufferFits, jobOf -> LabelJob
//              (label_markers.cpp, labels.h)
//     engines  Labels<S, D> / LabelRuns<kConn, S, D> (label_markers-inl.h),
//              included as plainLabels_* (label_markers.cpp) and
//              vectorLabels_* (label_markers_simd.cpp) over OXV_LABEL_ENGINES
//
//   Speckles  oxviMarkSpeckles_<t>_C1IR, oxviMarkSpecklesGetBufferSize
//     exports  OXV_SPECKLE_EXPORT over OXV_SPECKLE_TYPES (labels_exports.cpp)
//     core     speckles::body<T> (speckles.cpp): region growing mark<T>, or
//              where the test is symmetric the runs vectorSpeckles_* ->
//              Runs<T> / RowMasks<T> (speckles_simd.cpp)
//
//   Boundaries  oxviBoundSegments_{8u,16u}_C1IR  (labels_exports.cpp)
//     core     boundaries::body<T> (boundaries.cpp) -> plainRows<kNb, T> or
//              vectorBoundRowsNb* -> Rows / Blocks<kNb, T> (boundaries_simd.cpp),
//              over OXV_BOUNDARY_KERNELS (boundaries.h)
//
//   Watershed, 8u sources  oxviSegmentWatershed[GetBufferSize]_{8u16u,8u}_C1[I]R
//     exports  OXV_WATERSHED_EXPORTS over OXV_WATERSHED_LABELS (watershed_exports.cpp)
//     checks   watershed::bufferSize, body<L> and the choice of mode (watershed.cpp)
//     queue    segmentWatershedQueue_* -> seed, floodByRule, floodLevels<L,
//              kReach, kRule> (watershed_queue.cpp) on LevelQueues (level_queues.h)
//     distance segmentWatershedDistance_* -> distanceMode<L> (watershed_distance.cpp)
//              -> the passes of OXV_WATERSHED_DEFINE_PASSES (watershed_passes.cpp),
//              border marking Marking<L, CostOrder> (watershed_borders.cpp)
//
//   Watershed, 32f sources  oxviSegmentWatershed[GetBufferSize]_32f16u_C1[I]R
//     checks   bufferSize32f, segmentWatershed_32f16u_C1IR, Planes32f
//              (watershed_32f.cpp, watershed_32f.h)
//     sweeps   segmentWatershed32f -> sweeps<kRule>, rowPass, half, row
//              (watershed_32f_sweeps.cpp); markWatershedBorders_32f16u with
//              LevelCountOrder (watershed_borders.cpp)
//
//   Gradient segmentation  oxviSegmentGradient[GetBufferSize]_8u_{C1,C3}[I]R
//     exports  OXV_GRADIENT_EXPORTS (watershed_exports.cpp)
//     core     gradientBufferSize, segmentGradient_8u_IR -> flood<kChannels,
//              kReach> (gradient_segment.cpp) on LevelQueues (level_queues.h)
//
//   Threshold (internal)  thresholdKernel_{8u,16u}_C1R, thresholdGreaterVal_*
//     core     kernel<T> (threshold.cpp) -> plainRowsOf<kGreater, T> or the
//              vector RowsOf (threshold_simd.cpp), over OXV_THRESHOLD_ROWS
//
// The vector kernels of labelling, speckles and boundaries share the lane
// masks of lane_bits-inl.h.
#pragma once

#include "segmentation/boundaries.h"
#include "segmentation/floodfill.h"
#include "segmentation/labels.h"
#include "segmentation/speckles.h"
#include "segmentation/threshold.h"
#include "segmentation/watershed.h"
#include "segmentation/watershed_32f.h"
