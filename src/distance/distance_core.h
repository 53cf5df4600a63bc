// Distance family: the map of its layers (chamfer transforms and their
// metrics, the exact Euclidean transform, fast marching, inpainting).
//
// How a call travels:
//
//   Chamfer  oxviDistanceTransform_{3x3,5x5}_{8u16u,8u32f,8u}_C1R, _8u_C1IR
//     exports  OXV_CHAMFER_EXPORTS over OXV_CHAMFER_VARIANTS (one row per
//              output type), the two in-place forms by hand  (chamfer_exports.cpp)
//     checks   chamferRun<Out, M> -> checkChamfer, weights capped by Arith<Out>
//     body     chamferTransform<Out> -> chamfer3x3<Out> / chamfer5x5<Out>
//              (chamfer_body.h; explicit instances in chamfer_{8u,16u,32f}.cpp)
//     kernels  RowKernels<Out> via rowKernels<Out>(): plain kRowKernels
//              (chamfer_kernels.h), vector ForwardCross / Forward8 /
//              Forward5x5 / BackwardCross / Backward8 / Backward5x5
//              (chamfer_simd.cpp)
//   Metrics  oxviGetDistanceTransformMask[_32f,_32s]  (chamfer_metrics.cpp,
//              table kMetricRows -> metrics32f, checkSizeAndNorm)
//
//   Exact Euclidean  oxviTrueDistanceTransform[GetBufferSize]_8u32f_C1R  (edt.cpp)
//     checks   edtRun: checkPlanes8u32f, bufferSize, checkApart; the size
//              query reportBufferSize (transform_checks.cpp; layout
//              edtBufferBytes, edt.h)
//     body     edtTransform: column pass in groups of kEdtGroup columns,
//              edtTables + edtRow (lower envelope), sqrtRowWithStatus_32f
//     kernels  edtColumnsPlain (edt.cpp), edtColumnGroupKernel ->
//              ColumnGroup (edt_simd.cpp)
//
//   Fast marching  oxviFastMarching[GetBufferSize]_8u32f_C1R  (marching.cpp)
//     checks   marchingRun: the same checks as edtRun and the radius's;
//              reportBufferSize with marchingBufferBytes
//     body     fastMarchingSolve<Mode> (MarchUnlimited / MarchLimited,
//              marching.h) -> fastMarchingInitRow, fastMarchingFirstPass
//              and the sweeps, candidate rules improveOne / improveTwo
//
//   Inpainting  oxviInpaintGetSize, oxviInpaintInit_8u_C{1,3}R  (inpaint_state.cpp)
//               oxviInpaint_8u_C{1,3}R                         (inpaint_run.cpp)
//     state    InpaintHeader at the state's start (inpaint.h), inpaintLayout,
//              inpaintInit, inpaintStateIntact, inpaintMaskScan_8u,
//              sortAscend_64f_I                              (inpaint_state.cpp)
//     run      inpaintRun<C> -> fillPixel<C, kMethod>; the band through
//              oxviDilateBorder_8u_C1R and subtractScaled_8u_C1R
//              (subtract_scaled.cpp, row kernels subtractRow*_8u)
//     kernels  inpaint{Band,Boundary,Update}Gradient[Abs]_8u_C{1,3}R from
//              OXV_INPAINT_GRADIENT_DEFINE, inpaintDistanceGradient_32f16s_C1R
//              (inpaint_gradient.cpp, templates bandGradient / boundaryGradient
//              / updateGradient<C, kAbs>)
#pragma once

#include "distance/chamfer_kernels.h"
#include "distance/edt.h"
#include "distance/inpaint.h"
#include "distance/marching.h"
