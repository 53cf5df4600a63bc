// Border family: the map of its layers.  Nothing here is exported; the
// filter, morphology, edge, corner, tracking, segmentation and distance
// families call these functions (declared in border.h).
//
// How a call travels (one template per layer serves every row of the
// family's tables):
//
//   Border copies  copyBorder{Replicate,Mirror,Const}_<t>_<C>{R,IR}[_L]
//     names    OXV_DEFINE_BORDER_COPIES over OXV_BORDER_COPY_FORMS (border.h),
//              in border_copy.cpp; by form number: borderCopy*Member[L]
//              (tables kReplicate32 .. kConstL, same file)
//     checks   bcopy::copy32 / copyL, inPlace32 / inPlaceL  (border_copy.cpp)
//              32-bit or 64-bit sizes widened, then
//     core     bcopy::copyCore<T, C, Kind, kLong>, inPlaceCore  (border_copy.cpp)
//              step, frame, extent, value and overlap checks, Geometry
//     bodies   constBody, replicateBody, replicateInPlaceBody, mirrorBody<P>
//              (border_bodies.h); one-pass rows: oneRowPass -> borderRows
//     kernels  borderk::fillPattern, copyReversed (border_kernels.h plain,
//              border_kernels_simd.cpp FillPattern / CopyReversed vector);
//              borderk::borderRows (border_rows_simd.cpp, plan of lookups)
//     indices  replicateIndex, mirrorIndex  (border_index.h, shared with
//              the filter pipeline's row borders)
//
//   Fills  fillImage_<t>_<C>R, fillImageKernel_<t>_<C>R[_L]
//     names    OXV_DEFINE_FILL over OXV_FILL_FORMS (border.h), in fill_image.cpp
//     checks   fill::entry<T, C>                   (border_fill.h)
//     kernel   fill::kernel<T, C, kLong>: store policy -> borderk::fillPattern
//
//   Region copies  copyRegion_<form> (OXV_COPY_REGION_FORMS), copyRegion_L,
//                  copyRegion_{8u,16u}_AC4R, copyByteRows  (copy_region.cpp)
//     checks   copyRegionForm<kPixelBytes>, copyRegionAC4<T, kKernel>
//     rows     copyByteRows -> copyRowsNarrow / Cached / Near / Stream
//     kernels  borderk::copyAC4_8u / copyAC4_16u (border_kernels.h,
//              border_kernels_simd.cpp)
#pragma once

#include "border/border.h"
#include "border/border_kernels.h"
