// Morphology family: the map of its layers.  Each export group below runs
// export -> checks -> core -> driver -> body -> kernels; the groups share
// the flat driver, bodies and kernels (the composites run flat passes, the
// 64-bit flat members run the 32-bit bodies).
//
// Flat dilation and erosion, 32-bit sizes
//   exports  oxviMorphologyBorderGetSize_<t>_<C>R  OXV_MORPHOLOGY_GET_SIZE over
//            OXV_MORPH_TYPE_FORMS (morph_element.h); oxviMorphologyBorderInit_*
//            one function under eight names (OXV_MORPHOLOGY_INIT_ALIAS);
//            oxvi{Dilate,Erode}Border_<t>_<C>R  OXV_MORPHOLOGY_BORDER_EXPORT
//            over OXV_MORPHOLOGY_BORDER_MEMBERS                (morph_exports.cpp)
//   record   MorphologyBorderSpec: morphologyBorderGetSize / Init, mask analysis,
//            morphologyBorderSpecIntact (morph_element.{h,cpp}); work-buffer
//            formulas morphWorkBufferSize (morph_sizes.{h,cpp})
//   checks   morphBorderMember<T, Ch, Op> (morph_member.h): arguments, border
//            word, spec, buffer size, overlap, border value
//   driver   dilateErodeBorderDriverWith (morph_engine.h): the size-convention
//            template morphDriverPieces<Conv> (morph_driver.h) with the 32-bit
//            convention (morph_driver.cpp): bordered copies, then pieces
//   entries  morphEntryTable / morphPlainCopy (morph_entries.cpp): one entry per
//            operation, type and channel slot, widening to the body; the
//            table's side form (morphClampedSideFn): the left and right
//            pieces of full integer rectangles straight from the source
//   body     morphBody<T, Op> (morph_body.h): mask kernel, full 3x3, or the
//            separable scheme over the row ring, through MorphKernels<T, Op>
//   kernels  MorphKernels<T, Op> and the plain kernels of each role
//            (morph_kernels.h); per type: morph_kernels_8u.{h,cpp},
//            morph_kernels_16.{h,cpp}, morph_kernels_32f.{h,cpp}; vector kernels
//            as templates over type and operation in morph_kernels-inl.h,
//            morph_walk-inl.h (separable scheme) and morph_units-inl.h,
//            compiled per target by morph_kernels_<t>_simd.cpp,
//            morph_walk_<t>_{max,min}_simd.cpp (32f: morph_walk_32f_simd.cpp)
//            and morph_mask_{max,min}_8u_simd.cpp; recognised
//            mask shapes morph_shapes.h, morph_mask_shapes_8u.cpp,
//            morph_shapes_8u_simd.cpp, the patterns morph_pattern_8u-inl.h
//            compiled by morph_pattern_<pattern>_8u_simd.cpp (the disk:
//            morph_pattern_disk_{max,min}_8u_simd.cpp)
//
// Flat dilation and erosion, 64-bit sizes (_L)
//   exports  oxviErode{GetSpecSize,GetBufferSize,Init}_L (the Dilate names are
//            the same functions) and oxvi{Dilate,Erode}_<t>_<C>R_L  OXV_MORPHOLOGY_L_EXPORT over
//            OXV_MORPHOLOGY_L_MEMBERS                           (morph_l_exports.cpp)
//   record   DilateErodeSpecL and its two blocks: erode{SpecSize,BufferSize,Init}Core_L,
//            dilateErodeSpecLIntact (morph_l_record.{h,cpp})
//   checks   morphMemberL<T, Ch, Op, sizeStatus, stepStatus> (morph_l_member.h)
//   driver   dilateErodeDriverWith_L (morph_l_engine.h, morph_l_driver.cpp):
//            morphDriverPieces<Conv> with the 64-bit convention
//   entries  MorphEntryTableL (morph_l_entries.cpp): the 32-bit bodies above
//            and the same side form
//
// One-bit dilation and erosion
//   exports  oxviMorphologyBorderGetSize_1u_C1R, oxviMorphologyBorderInit_1u_C1R,
//            oxvi{Dilate,Erode}Border_1u_C1R                 (morph1u_exports.cpp);
//            oxvi{Dilate,Erode}_1u_C1R_L  OXV_MORPH1U_L_EXPORT (morph1u_l.cpp)
//   record   Mask1u, Spec1uOffsets, Adv1uOffsets (morph1u.h); records
//            morph1u_record.cpp, sizes morph1u_sizes.cpp
//   checks   member (morph1u_exports.cpp), core / {dilate,erode}Core_1u_C1R_L
//            (morph1u_l.cpp): normaliseBorder, checkPlanes (morph1u.h)
//   driver   run (morph1u_driver.cpp): the separable passes where vectors
//            serve, else the plans over bordered strips
//   kernels  bit runs, region and border copies, row kernels, edge columns
//            (morph1u_kernels.cpp); vector row body (morph1u_row_simd.cpp)
//
// Composites, 32-bit sizes (opening, closing, top-hat, black-hat, gradient)
//   exports  oxviMorphAdvGetSize_*, oxviMorphAdvInit_*  OXV_MORPH_ADV_SPEC_EXPORTS;
//            oxviMorph{Open,Close,Tophat,Blackhat,Gradient}Border_<t>_<C>R
//            OXV_MORPH_COMPOSITE_EXPORT over OXV_MORPH_TYPE_FORMS;
//            the one-bit mode setter oxviMorphSetMode              (morph_adv.cpp);
//            one-bit oxviMorphAdv{GetSize,Init}_1u_C1R (morph1u_exports.cpp) and
//            members OXV_MORPH_COMPOSITE_1U, member1u<Composite> (morph_adv_1u.cpp;
//            the same strips over the one-bit passes)
//   record   MorphAdvSpec: morphAdvSizes, morphAdvGetSize, morphAdvInit,
//            morphAdvSpecIntact (morph_adv.{h,cpp})
//   core     compositeMember<T, Ch, Composite> (morph_adv.h): two flat passes through
//            morphBorderMember into the work buffer, then compositeDifference;
//            on planes past a quarter of the cache (compositeStripRows) and
//            apart from each other, compositeStrips: the same passes strip by
//            strip over walkCompositeStrips (morph_composite_l.h), the first
//            pass's rows shared by two strips carried, the difference behind
//            each strip; the flat passes' tail is morphBorderRun (morph_member.h)
//   diffs    subtractions and clamps (morph_diff.{h,cpp}, vector morph_diff_simd.cpp)
//
// Composites, 64-bit sizes (_L)
//   exports  oxviMorphGetSpecSize_L, GetBufferSize_L, Init_L, SetMode_L
//            (morph_composite_l_record.cpp: morph*Core_L, morphSpecLIntact);
//            oxviMorph{Open,Close}_<t>_<C>R_L  OXV_MORPH_OPEN_L_EXPORT /
//            OXV_MORPH_CLOSE_L_EXPORT, one-bit OXV_MORPH_COMPOSE_1U_L_EXPORT
//            (morph_composite_l_exports.cpp); oxviMorph{Tophat,Blackhat,
//            Gradient}_<t>_<C>R_L  OXV_MORPH_HAT_L_EXPORTS (morph_composite_l_hats.cpp;
//            cores hatCore, gradientCore in morph_composite_l_hats.h, one-bit
//            hatCore_1u, gradientCore_1u)
//   core     decodeMorphBorderType, planComposite_L -> ComposePlan
//            (morph_composite_l_compose.cpp, morph_composite_l.h)
//   driver   runComposite_L<T> / composeTwoOps_L: two _L flat members through
//            an intermediate image, then the hats' difference (on large planes
//            apart from each other and from the work buffer
//            (compositeStripsApart): the same strip walk, walkCompositeStrips,
//            the intermediate rows of in-memory sides held too, the difference
//            behind each strip; the gradient strip by strip over
//            forEachCompositeStrip); one-bit runComposite_1u_L /
//            composeTwoOps_1u_L, the same strips
//   diffs    the chunked 64-bit subtractions and clamps of morph_diff.h
//
// Gray-scale (non-flat) dilation and erosion
//   exports  oxviMorphGrayGetSize_*, oxviMorphGrayInit_*, oxviGray{Dilate,Erode}Border_*
//            OXV_MORPH_GRAY_EXPORT                               (morph_gray.cpp)
//   checks   morphGrayGetSize, morphGrayInit, morphGrayRun<T, kDilate>,
//            morphGraySpecIntact (morph_gray.{h,cpp})
//   kernels  grayRow<T, kDilate> plain rows (morph_gray.cpp), vector rows
//            (morph_gray_simd.cpp)
//
// Reconstruction
//   exports  oxviMorphReconstructGetBufferSize, oxviMorphReconstruct{Dilate,Erode}_<t>_C1IR
//            OXV_RECONSTRUCT_EXPORTS over OXV_RECONSTRUCT_VARIANTS (reconstruct_exports.cpp)
//   checks   bufferSize, checkRun, run<T, Op>                (reconstruct_exports.cpp)
//   driver   runSchedule<T>: first passes, then iterated passes until none
//            changes a row (reconstruct.h, reconstruct_exports.cpp)
//   body     raster-pass templates, selections and limited runs (reconstruct_body.h)
//   kernels  PassKernels<T> from OXV_RECONSTRUCT_PASSES (reconstruct_passes.h,
//            one reconstruct_passes_<t>.cpp per type); row kernels and the work
//            layout (reconstruct_rows.cpp); vector rows (reconstruct_simd.{h,cpp})
#pragma once

#include "morphology/morph_adv.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_element.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_gray.h"
#include "morphology/morph_l_record.h"
#include "morphology/morph_member.h"
#include "morphology/morph_sizes.h"
#include "morphology/morph1u.h"
#include "morphology/reconstruct.h"
