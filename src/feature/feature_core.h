// Feature family: the map of its layers (eigenvalue maps, Harris corners
// and line suppression, FAST corners, 3x3 peaks, Hough lines).
//
// How a call travels:
//
//   Eigen  oxvi{MinEigenVal,EigenValsVecs}[Border]_{32f,8u32f}_C1R,
//          oxvi{MinEigenVal,EigenValsVecs}GetBufferSize_{32f,8u32f}_C1R
//     exports  OXV_EIGEN_EXPORTS over OXV_EIGEN_MAPS, OXV_EIGEN_SIZE_QUERIES
//              (one function under both maps' names)           (eigen.cpp)
//     checks   eigen::runEigen<Src> -> checkEigenArgs; eigenBufferSizeQuery,
//              eigenBufferBytes (layout, eigen.h)
//     body     runEigen: Derivatives<Src> (the gradient family's filters),
//              the products dx·dx, dx·dy, dy·dy, their block means, the map
//     kernels  eigenCovariance_*, eigenValsVecsKernel, minEigenValKernel
//              (eigen_kernels.cpp: plain rows covarianceRow_*, valsVecsRow,
//              minimumRow; vector rows via vectorRows() -> eigen_simd.cpp)
//
//   Harris  oxviHarrisCorner_{32f,8u32f}_C1R, oxviLineSuppression_8u_C1R and
//           their GetBufferSize queries
//     exports  OXV_HARRIS_EXPORT over OXV_HARRIS_VARIANTS, the line
//              suppression and size queries by hand             (harris.cpp)
//     checks   harris::runHarris<Src> -> checkHarrisArgs / checkPlanes;
//              runLineSuppression -> checkSuppressionArgs; harrisBufferSizeQuery
//              -> harrisBufferBytes, tile plans tilePlan / harrisTilePlanSize
//     driver   driveRegions<Plan, Run> (harris.h): bordered edge regions and
//              interior tiles, through HarrisMembers<Src>
//     core     harrisBordered_* / harrisInterior_*, lineSuppression{Bordered,
//              Interior}_8u -> structureTensor<Src, Final> with HarrisStep /
//              SuppressionStep, derivatives<Src> (harris_engine.cpp)
//     kernels  responseRow, suppressionRow (harris_kernels.cpp), vector
//              ResponseRowV / SuppressionRowV (harris_simd.cpp), chosen by
//              chosenResponseRow / chosenSuppressionRow
//
//   FAST  oxviFastNGetSize, oxviFastNInit, oxviFastNGetBufferSize (fast_init.cpp),
//         oxviFastN_8u_C1R (fast_detect.cpp), oxviFastN2DToVec_8u (fast_list.cpp)
//     record   checkConfig and the record's fields (fast_init.cpp, Params in fast.h)
//     core     fastN -> Detector: ring of RingPoint, segmentTest, the score and
//              flushOrientation (fast_init.cpp)
//     kernels  vectorCorners() -> RowCorners (fast_simd.cpp; radius 3, N 9)
//
//   Peaks  oxviFindPeaks3x3[GetBufferSize]_{32f,32s}_C1R      (find_peaks.cpp)
//     core     findPeaks<T>: checks, the ring of row extrema, the row test
//     kernels  Kernels<T> from OXV_PEAK_TABLE over OXV_PEAK_KERNELS: plain
//              plainRowExtrema_* / plainTestRow_* (OXV_PEAK_PLAIN_KERNELS,
//              find_peaks.cpp), vector vectorRowExtrema_* / vectorTestRow_*
//              (OXV_PEAK_DISPATCH, find_peaks_simd.cpp)
//
//   Hough  oxviHoughLineGetSize_8u_C1R, oxviHoughLine[_Region]_8u32f_C1R
//          (hough_lines.cpp: checkRun, runCounts, layoutOf, houghLineRegionCore
//          -> transform<Votes, Active>, writeLines);
//          oxviHoughProbLineGetSize_8u_C1R, oxviHoughProbLineInit_8u32f_C1R,
//          oxviHoughProbLine_8u32f_C1R (hough_prob.cpp: countsOf, the record
//          through SpecView; the edge scan edgeBits, plain plainEdgeBits and
//          vector vectorEdgeBits in hough_scan_simd.cpp)
#pragma once

#include "feature/eigen.h"
#include "feature/fast.h"
#include "feature/find_peaks.h"
#include "feature/harris.h"
