// Integral family: integral images, rectangle standard deviations, Haar
// classifier stages, accumulation, absolute differences, motion history and
// the Gaussian-mixture background model.  The map of the layers a call
// travels through (file: names), so that any export's code is one grep and
// one hop away:
//
// Integral images
//   export  oxviIntegral_{8u32s,8u32f,32f}_C1R, oxviTiltedIntegral_8u{32s,32f}_C1R
//           integral.cpp, written out; oxvi[Tilted]SqrIntegral_<t>_C1R
//           OXV_SQR_INTEGRAL_EXPORT, one row of OXV_SQR_INTEGRAL_VARIANTS
//   body    uprightIntegral<Src, Dst>, sqrIntegral<Sum, Sqr>,
//           tiltedIntegral<T>, tiltedSqrIntegral<Sum, Sqr>   integral.cpp:
//           null pointers, then checkIntegral (sizes, steps, alignment,
//           overlap, in 64 bits)
//   driver  planesInBands over UprightPlane<Dst, Kernel> and
//           TiltedPlane<Dst, Kernel> records (the planes of one call in
//           bands of rows)   integral.cpp
//   kernels IntegralRowKernels (integral_kernels.h) from integralRowKernels():
//           vectorIntegralRowKernels (integral_simd.cpp) or
//           plainIntegralRowKernels, the plain:: rows of integral_kernels.h
//
// Rectangle standard deviations
//   export  oxvi[Tilted]RectStdDev_<t>   rect_stddev.cpp: OXV_RECT_STDDEV_EXPORT,
//                                        one row of OXV_RECT_STDDEV_VARIANTS
//   core    rectStdDev<Src, Sqr, Dst>    rect_stddev.cpp: rectStdDevChecks, the
//                                        call record RectStdDevCall, the row loop
//   kernels rectStdDevRowKernel<Src, Sqr, Dst> (rect_stddev.h) chooses
//           vectorRectStdDevRow_* (rect_stddev_simd.cpp: Row32f, Row32s32f,
//           Row32s) or plainRectStdDevRow (rect_stddev.cpp: rectStdDevRow),
//           all on rectStdDevPixel (rect_stddev.h)
//
// Haar classifier stages (state layout: haar.h)
//   export  oxvi[Tilted]HaarClassifierInit_<t>, oxviTiltHaarFeatures_<t>
//           haar_state.cpp: OXV_HAAR_INIT_EXPORTS; the size queries there
//   core    initState<V>, tiltFeatures, windowSize, stateBytes   haar_state.cpp
//   export  oxviApply[Mixed]HaarClassifier_<t>   haar_apply.cpp:
//           OXV_HAAR_APPLY_EXPORTS, one row of OXV_HAAR_APPLY_VARIANTS
//   core    applyStage<Elem, Norm, Thr>   haar_apply.cpp: checkApply, offsets,
//                                          the region loop
//   kernels plainStageFloat<Elem>, plainStage32s (haar_apply.cpp); dense 32f
//           rows stageRow32f (haar_rows.h/.cpp) over vectorDenseChunk32f
//           (haar_rows_simd.cpp: DenseChunk) or plain::denseChunk32f; the
//           per-pixel arithmetic of all of them in haar_eval.h
//
// Accumulation into 32f
//   export  oxviAdd*, oxviAddSquare*, oxviAddProduct*, oxviAddWeighted*
//           accumulate.cpp: OXV_ACC_EXPORT / OXV_ACC_EXPORT_ALPHA, one row of
//           OXV_ACC_VARIANTS; oxviAddWeighted_32f_C1R and
//           oxviAddProduct_16u32f_C1IMR written out there
//   core    accumulate<Src, op, masked>   accumulate.cpp: accumulateChecks,
//                                          the row loop
//   kernels vectorAccumulateRow<Src, op, masked> (accumulate_simd.cpp:
//           VectorAccumulate's table of Row<Src, op, masked>) or
//           plainAccumulateRow<Src, op, masked> (accumulate.h), both on
//           accumulatePixel
//
// Absolute differences
//   export  oxviAbsDiff_<t>_C1R, _8u_C3R (three times as wide),
//           oxviAbsDiffC_<t>_C1R      absdiff.cpp, written out
//   body    absDiffBody_8u_C1R, absDiff<T>, absDiffC<T>   absdiff.cpp:
//           absDiffChecks (64-bit width), constants clamped
//   driver  absDiffRegion<T>                               absdiff.cpp
//
// Motion history
//   export  oxviUpdateMotionHistory_<t>_C1IR   motion.cpp: OXV_MOTION_EXPORT,
//                                              one row of OXV_MOTION_VARIANTS
//   core    updateMotionHistory<S>   motion.cpp: checks and the row loop
//
// Row kernels of absolute differences and motion history: pixelRowKernel<T>
// (pixel_rows.h) chooses from PixelRowVectors (pixel_rows_simd.cpp:
// AbsDiffRow<T>, MotionRow<S>) or the plain plainAbsDiffRow<T> (absdiff.h)
// and plainMotionHistoryRow<S> (motion.h).
//
// Background model (state layout: fgmm.h)
//   export  oxviFGMMGetBufferSize_8u_C3R, oxviFGMMInit_8u_C3R,
//           oxviFGMMForeground_8u_C3R, oxviFGMMBackground_8u_C3R   fgmm.cpp
//   core    fgmmStateSize and the checks of each export         fgmm.cpp
//   kernels vectorFgmmRow (fgmm_simd.cpp: Row) or plainFgmmRow (fgmm.cpp),
//           both fgmmRow of fgmm_pixel.h
#pragma once

#include "integral/absdiff.h"      // IWYU pragma: export
#include "integral/accumulate.h"   // IWYU pragma: export
#include "integral/fgmm.h"         // IWYU pragma: export
#include "integral/haar.h"         // IWYU pragma: export
#include "integral/motion.h"       // IWYU pragma: export
#include "integral/pixel_rows.h"   // IWYU pragma: export
#include "integral/rect_stddev.h"  // IWYU pragma: export
