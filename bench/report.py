#!/usr/bin/env python3
"""Writes bench/RESULTS.md (to stdout) from oxvcv_bench's JSON output.

Benchmarks are named <family>/<case>/<WxH>/<side> with side oxv, cv or
memcpy; the sides of one case are paired by the name before the side.  With
repetitions the median is used, otherwise the single run.
"""
import json
import re
import sys
from collections import OrderedDict

FAMILIES = OrderedDict([
    ("border", "Border copy (copyBorder*) vs cv::copyMakeBorder and memcpy"),
    ("separable", "Separable filter (oxviFilterSeparable) vs cv::sepFilter2D"),
    ("gaussian", "Gaussian filter (oxviFilterGaussian) vs cv::GaussianBlur"),
    ("pipeline", "Row-border pipeline (oxviFilterRowBorderPipeline) vs cv::filter2D, 1xk kernel"),
    ("pipelinecolumns", "Column pipeline (oxviFilterColumnPipeline) vs cv::filter2D with the kx1 kernel on the "
                        "stacked rows (16s8u, 16s8s against the 16s call); Low_16s vs memcpy of the bytes "
                        "read and written, no peer"),
    ("gradient", "Gradient filters with border (Sobel, Scharr, gradient vectors, box; internal) vs "
                 "cv::Sobel, cv::Scharr, cv::spatialGradient, cv::boxFilter"),
    ("colourgradient", "Colour-to-gray gradient (oxviGradientColorToGray) vs memcpy of source and "
                       "destination bytes; 8u mean vs cv::transform"),
    ("integral", "Integral images (oxviIntegral, oxviSqrIntegral, oxviTiltedSqrIntegral) vs cv::integral; "
                 "rectangle standard deviation vs memcpy of the bytes read and written"),
    ("haar", "Haar classifier stage (oxviApplyHaarClassifier_32f_C1R) vs memcpy of the integral plane and "
             "the mask; no peer"),
    ("statistics", "Statistics (oxviMean, oxviMean_StdDev, oxviNorm, oxviNormDiff, oxviNormRel, "
                   "oxviMinMaxIndx) vs cv::mean, cv::meanStdDev, cv::norm and cv::minMaxLoc"),
    ("tracking", "Sub-pixel copies and windows (oxviCopySubpix, oxviCopySubpixIntersect) vs "
                 "cv::getRectSubPix, 16u vs memcpy; line sampling (oxviSampleLine) vs cv::LineIterator"),
    ("pyramid", "Pyramid layers (oxviPyramidLayerDown, oxviPyramidLayerUp): rate 2 with 1-4-6-4-1 vs "
                "cv::pyrDown and cv::pyrUp; other rates and 7 taps vs memcpy of source and destination "
                "bytes (layer-up sizes are the sources')"),
    ("undistort", "Lens undistortion (oxviUndistortRadial, oxviCreateMapCameraUndistort) vs cv::undistort "
                  "and cv::initUndistortRectifyMap"),
    ("fixed", "Fixed-kernel filters (oxviFilterLowpassBorder, oxviFilterSobelCrossBorder, "
              "oxviFilterLaplacianBorder; 32f, 8u, 8u16s) vs cv::blur, cv::Sobel, cv::Laplacian"),
    ("floodfill", "Flood fill (oxviFloodFill) vs cv::floodFill, no mask (gradient fills: floating range)"),
    ("distance", "Chamfer distance transforms (oxviDistanceTransform_3x3, _5x5) vs cv::distanceTransform "
                 "with the same weights; 16u forms without a peer; exact Euclidean transform "
                 "(oxviTrueDistanceTransform_8u32f_C1R) vs cv::distanceTransform DIST_L2 "
                 "DIST_MASK_PRECISE; fast marching (oxviFastMarching_8u32f_C1R) vs memcpy of its mask "
                 "and destination, no peer"),
    ("inpaint", "Inpainting (oxviFastMarching_8u32f_C1R, oxviInpaintGetSize, oxviInpaintInit_8u_C1R/_C3R and "
                "oxviInpaint_8u_C1R/_C3R, method 0, radius 3) vs cv::inpaint INPAINT_TELEA, masks of 1 % and 5 %"),
    ("labels", "Marker labelling (oxviLabelMarkers_8u32s_C1R) vs cv::connectedComponents, speckle marking "
               "(oxviMarkSpeckles) vs cv::filterSpeckles; segment boundaries (oxviBoundSegments) vs memcpy "
               "of the marker plane, no peer"),
    ("hough", "Hough lines (oxviHoughLine_8u32f_C1R) and segments (oxviHoughProbLine_8u32f_C1R) on Canny "
              "edges, one-degree angles, vs cv::HoughLines and cv::HoughLinesP (maxdiff counts the difference "
              "in lines); 3x3 peaks (oxviFindPeaks3x3_32f_C1R) vs memcpy of the plane"),
    ("feature", "Keypoints (oxviFastN_8u_C1R + oxviFastN2DToVec_8u) vs cv::FAST; maxdiff counts the "
                "difference in keypoints. Eigenvalue maps (oxviEigenValsVecsBorder, oxviMinEigenValBorder; "
                "Sobel, mirror) vs cv::cornerEigenValsAndVecs, cv::cornerMinEigenVal; maxdiff relative to "
                "the largest eigenvalue"),
    ("harris", "Harris response (oxviHarrisCorner_8u32f_C1R, oxviHarrisCorner_32f_C1R; Sobel, replicate) vs "
               "cv::cornerHarris, scale = OpenCV's derivative factor to the fourth; maxdiff relative to the "
               "largest |R|. Line suppression (oxviLineSuppression_8u_C1R) on the same engine, no peer"),
    ("morphology", "Flat dilation and erosion (oxviDilateBorder, oxviErodeBorder) vs cv::dilate, cv::erode; "
                   "gray-scale (oxviGrayDilateBorder, oxviGrayErodeBorder) vs memcpy of source and destination "
                   "bytes, no peer; one-bit (oxviDilateBorder_1u_C1R, oxviErodeBorder_1u_C1R, onebit_) vs "
                   "cv::dilate, cv::erode on the image unpacked to 8u, and vs memcpy of the packed bytes"),
    ("morphcomposite", "Opening, closing, top-hat, black-hat and gradient (oxviMorph{Open,Close,Tophat,Blackhat,"
                       "Gradient}Border) vs cv::morphologyEx, replicated border, point-symmetric masks; one-bit "
                       "(onebit_, 4096x4096, bit offsets 0 and 3) vs cv::morphologyEx on the image unpacked to 8u"),
    ("morph_composite_l", "Composite morphology with 64-bit sizes (oxviMorph{Open,Close,Tophat,Blackhat,"
                          "Gradient}_<type>_L, full masks, replicate) vs cv::morphologyEx"),
    ("reconstruct", "Morphological reconstruction by dilation (oxviMorphReconstructDilate) vs memcpy of the "
                    "bytes one pass moves (the counter passes: passes run)"),
    ("opticalflow", "Pyramidal Lucas-Kanade tracking (oxviOpticalFlowPyrLK), 8u vs cv::calcOpticalFlowPyrLK "
                    "on the same levels (maxdiff: median distance of the points both track); 16u and 32f "
                    "without a peer"),
    ("accumulate", "Accumulation (oxviAdd, oxviAddSquare, oxviAddProduct, oxviAddWeighted) vs "
                   "cv::accumulate*, absolute differences (oxviAbsDiff) vs cv::absdiff, motion history "
                   "(oxviUpdateMotionHistory_8u32f_C1IR) vs cv::motempl::updateMotionHistory, background "
                   "model (oxviFGMMForeground_8u_C3R) vs BackgroundSubtractorMOG2::apply, 1080p"),
    ("watershed", "Watershed of 8u sources (oxviSegmentWatershed_8u16u_C1IR), queue and distance modes, "
                  "and of 32f sources (oxviSegmentWatershed_32f16u_C1IR), vs memcpy of source and marker "
                  "bytes (the bandwidth bound); cv::watershed on a three-channel copy with the same markers "
                  "for scale only; gradient segmentation (oxviSegmentGradient_8u_C3IR) vs cv::watershed"),
    ("canny", "Canny edges (oxviCanny from derivatives, oxviCannyBorder_8u_C1R) vs cv::Canny; the 32f "
              "derivatives against OpenCV on 16S copies"),
])

# family -> rules (case regex, reference side, limit, aim) for the ratio
# oxvcv / reference; the first rule whose regex matches the case name holds.
# A family or case without a rule is reported without a target.
TARGETS = {
    "border": [(r".*", "memcpy", 1.3, None)],
    "separable": [(r"8u_C1_.*", "cv", 0.9, 0.8), (r".*", "cv", 1.0, 0.8)],
    "gaussian": [(r"8u_C[13]_.*", "cv", 0.9, 0.8), (r".*", "cv", 1.0, 0.8)],
    "feature": [(r".*", "cv", 1.0, 0.8)],
    "hough": [(r"peaks", "memcpy", 1.5, None), (r".*", "cv", 1.0, 0.8)],
    "undistort": [(r".*", "cv", 1.0, 0.8)],
    "integral": [(r"rect_stddev.*", "memcpy", 1.5, None), (r".*", "cv", 1.0, 0.8)],
    "colourgradient": [(r"8u_l1", "cv", 1.0, 0.8), (r".*_(inf|l1)", "memcpy", 1.5, None)],
    "gradient": [(r".*", "cv", 1.0, 0.8)],
    "statistics": [(r".*", "cv", 1.0, 0.8)],
    "tracking": [(r"copy_16u", "memcpy", 1.3, None), (r".*", "cv", 1.0, 0.8)],
    "pyramid": [(r"up_.*_rate2", "cv", 1.0, 0.8), (r"down_\w+_C[13]_k5", "cv", 1.0, 0.8),
                (r"down_32f_\w+_k\d+", "cv", 1.0, 0.8)],
    "fixed": [(r".*", "cv", 1.0, 0.8)],
    "pipeline": [(r"(32f|8u16s)_C[13]_k\d+", "cv", 1.0, 0.8)],
    "floodfill": [(r".*", "cv", 1.0, 0.8)],
    "distance": [(r"(?!marching).*", "cv", 1.0, 0.8)],
    "inpaint": [(r".*", "cv", 1.0, 0.8)],
    "labels": [(r"(label|speckles).*", "cv", 1.0, 0.8)],
    "morphology": [(r"onebit_(dilate|erode)_\d+x\d+_off\d", "cv", 0.5, 0.25),
                   (r"(?!gray_|onebit_).*", "cv", 1.0, 0.8)],
    "morphcomposite": [(r"onebit_.*", "cv", 0.5, 0.25), (r".*", "cv", 1.0, 0.8)],
    "morph_composite_l": [(r".*", "cv", 1.0, 0.8)],
    "reconstruct": [],
    "canny": [(r".*", "cv", 1.0, 0.8)],
    "accumulate": [(r".*", "cv", 1.0, 0.8)],
    "harris": [(r"harris_.*", "cv", 1.0, 0.8)],
    "watershed": [(r"gradient_.*", "cv", 1.0, 0.8)],
    "pipelinecolumns": [(r"(?!low_).*", "cv", 1.0, 0.8)],
    "opticalflow": [(r".*", "cv", 1.0, 0.8)],
}

# family -> how its targets read in the report's introduction.
TARGET_NOTES = OrderedDict([
    ("gaussian", "Gaussian at most 1.0× OpenCV, 8u one- and three-channel at most 0.9× (aim 0.8×)"),
    ("separable", "separable at most 1.0× OpenCV, 8u one-channel at most 0.9× (aim 0.8×)"),
    ("border", "border copies within 1.3× of memcpy"),
    ("pipeline", "the 32f and 8u16s row-border pipelines at most 1.0× cv::filter2D (aim 0.8×); the 16s one "
                 "has no target"),
    ("feature", "keypoints and eigenvalue maps at most 1.0× OpenCV (aim 0.8×)"),
    ("harris", "Harris response at most 1.0× OpenCV (aim 0.8×); line suppression has no peer"),
    ("hough", "Hough lines and segments at most 1.0× OpenCV (aim 0.8×); 3x3 peaks within 1.5× of memcpy"),
    ("undistort", "lens undistortion at most 1.0× OpenCV (aim 0.8×)"),
    ("haar", "Haar stages reported against memcpy (no target; sparse masks must cost less than dense ones)"),
    ("integral", "integral images at most 1.0× cv::integral (aim 0.8×), rectangle standard deviation "
                 "within 1.5× of memcpy"),
    ("colourgradient", "colour-to-gray Inf and L1 within 1.5× of memcpy, the 8u mean at most 1.0× "
                       "cv::transform (aim 0.8×), L2 reported"),
    ("gradient", "gradient filters at most 1.0× OpenCV (aim 0.8×)"),
    ("statistics", "statistics at most 1.0× OpenCV (aim 0.8×)"),
    ("tracking", "sub-pixel copies, windows and line sampling at most 1.0× OpenCV (aim 0.8×), the 16u "
                 "copy within 1.3× of memcpy"),
    ("pyramid", "the layer down and the layer-up doubling at rate 2 at most 1.0× cv::pyrDown and "
                "cv::pyrUp (aim 0.8×), 32f with other kernels at most 1.0× cv::sepFilter2D (aim 0.8×); other rates and kernels reported beside memcpy (no target)"),
    ("fixed", "fixed-kernel filters at most 1.0× OpenCV (aim 0.8×)"),
    ("floodfill", "flood fill at most 1.0× OpenCV (aim 0.8×)"),
    ("distance", "chamfer and exact Euclidean distance transforms at most 1.0× OpenCV (aim 0.8×), "
                 "16u reported; fast marching reported against memcpy (no target)"),
    ("inpaint", "fast marching, Init and run together at most 1.0× cv::inpaint (aim 0.8×)"),
    ("labels", "labelling and speckle marking at most 1.0× OpenCV (aim 0.8×); segment boundaries "
               "reported against memcpy (aim within 2×, no target)"),
    ("morphology", "flat dilation and erosion at most 1.0× OpenCV (aim 0.8×), gray-scale reported against "
                   "memcpy; one-bit at most 0.5× OpenCV on the unpacked image at every mask (aim 0.25×)"),
    ("morphcomposite", "composite morphology at most 1.0× cv::morphologyEx (aim 0.8×); one-bit at most 0.5× "
                       "on the unpacked image (aim 0.25×)"),
    ("morph_composite_l", "64-bit opening, closing, top-hat, black-hat and gradient at most 1.0× "
                          "cv::morphologyEx (aim 0.8×)"),
    ("reconstruct", "reconstruction reported against memcpy of one pass's bytes, no fixed target"),
    ("canny", "Canny at most 1.0× OpenCV (aim 0.8×)"),
    ("accumulate", "accumulation, absolute differences, motion history and the background model at most "
                   "1.0× OpenCV (aim 0.8×)"),
    ("watershed", "gradient segmentation at most 1.0× cv::watershed (aim 0.8×); the watershed has no "
                  "peer doing its work: reported against memcpy of source and markers, cv::watershed "
                  "for scale (no target)"),
    ("pipelinecolumns", "column pipelines at most 1.0× OpenCV (aim 0.8×); Low_16s reported against memcpy (aim within 1.5×, no target)"),
    ("opticalflow", "8u pyramidal Lucas-Kanade at most 1.0× OpenCV (aim 0.8×); 16u and 32f reported"),
])


def target_for(family, case):
    for pattern, ref, limit, aim in TARGETS.get(family, []):
        if re.fullmatch(pattern, case):
            return ref, limit, aim
    return None


# A side whose repetitions spread more than this (coefficient of variation)
# marks its case as noisy.
NOISY = 0.05

# Per family: what limits its kernels (profiled), printed under its table.
BOUNDS = OrderedDict([
    ("statistics", [
        "The masked three-channel 32f mean at 1920x1080 reads 24.9 MB of pixels and 2.1 MB of mask, most of the "
        "32 MB last-level cache: alone on the machine it takes 1.65-1.85 ms against 2.0-2.1 ms for cv::mean "
        "(0.8-0.9x), and 2.6-6.1 ms while other processes share that cache (1.2-1.7x). A build of the "
        "statistics code as it stood before the latest kernel changes measures the same in interleaved runs "
        "(1.65-2.99 ms): the bound is the planes' trips to memory once they no longer stay in the cache, "
        "not the kernel.",
    ]),
    ("separable", [
        "16s one-channel rows of 3 taps and more whose sums fit int32 take the pairwise integer sums (3 "
        "pair loads and 4 multiply-adds per 16 outputs at 3 taps, in place of widening the row to f32 and "
        "summing it there); row ends and rows shorter than a block of kernels up to 7 taps are summed one "
        "by one in int32 (a vector block over the end pixels just stored one by one waited on those stores: "
        "the ends took 9% of 16s k5 at 640x480), and the integer drivers resolve the column weights once "
        "per call, the row constants of the pair rows too. Interleaved with main's build alone on one core (medians of 4-6 rounds, the machine "
        "loaded by other builds): k3 3840x2160 2.96 -> 2.23 ms, 1920x1080 761 -> 612 us (AVX2-only build "
        "558 -> 499 us), k5 640x480 136 -> 123 us (0.92x -> 0.84x of cv::sepFilter2D), k7 640x480 173 -> "
        "157 us (0.89x -> 0.80x). At 640x480 k3 stays at 0.83-0.87x: the pair sums take 41%, the column "
        "pass 22%, and each row's ends (its extended end pixels and their outputs one by one) about a "
        "fifth.",
        "The separable and Gaussian kernels run their AVX2 forms on AVX-512 processors: on this one their "
        "512-bit forms measured "
        "10-70% slower (forms chosen by lane count fall back to general ones, every unaligned 64-byte load "
        "splits a cache line).",
        "8u one-channel rows of 3 taps, and symmetric ones of 5 and 7, are summed exactly in int32 lanes "
        "straight from the source row (16-bit pixels or pair sums times 16-bit coefficients, pairwise: at 5 "
        "taps 5 zero-extending loads, 4 interleaves and 4 pairwise multiply-adds per 16 outputs, bound by the "
        "shuffles); other rows of up to 64 taps are widened once to 16-bit pixels and summed as pairs of "
        "products in int32 lanes (even and odd outputs apart: about kw loads and kw multiply-adds per 16 "
        "outputs, then two conversions and an interleave), longer ones widened to float (k loads and about "
        "k / 2 fma per 8 outputs). Each row requests the next source row's lines as it goes. The column pass "
        "takes kh fma per 8 outputs in a fixed tap order (one fma per tap, so symmetric taps cannot share a "
        "product), which bounds it at kh / 2 cycles per 8 outputs; where the ring outgrows the first-level "
        "cache (5 rows and more) it steps two destination rows at once, so that kh + 1 ring loads serve both. "
        "At k15 640x480 the paired rows take 39% and the two-row column pass 47% (it now bounds the case). "
        "From 3840x2160 on the source rows come from memory.",
        "16s one-channel rows whose sums pass 2^24 multiply-add pixel pairs in int32 lanes (kw loads and kw "
        "multiply-adds per 16 outputs), each row requesting the next source row's lines as it goes (without "
        "the requests the row pass waited on memory for half its time at k7 3840x2160: 6.2-7.6 ms against "
        "4.5-5.5 ms with them, alone on one core); at k31 640x480 the column pass (43%) reads 31 ring rows from L2 "
        "per output row, near one load per cycle. 8u and 16s destination planes of 8 MiB and more are "
        "written past the cache (16s from 3840x2160, where k3 gained a tenth; 8u planes of 3840x2160, just "
        "under that size, measured slower streamed: the 48 MiB last-level cache holds them). At 16s k3 "
        "3840x2160 reading the source takes 63% (widening 30%, the row-end pixels' first touch of each row "
        "10%), the column pass 29%.",
        "32f: 3-, 5- and 7-tap rows and windows hold their coefficients in registers, one-channel row blocks "
        "their tap offsets in the instructions (no offsets reloaded from the stack), destination planes of "
        "4 MiB and more are written past the cache, and a driver plans its row zones once per call. The "
        "interior of each row requests the next source row's lines into the second-level cache as it goes "
        "(about a tenth at 640x480 k5; into the first-level cache it cost 8% at 1920x1080 k5, where the ring "
        "shares it). At 640x480 k5 the column pass takes 41% (k loads and k fma per output; the destination "
        "lines come from the last-level cache) and the main row blocks 32%; the row ends 10%: four single "
        "vectors per row, each in its own order of operations, each a chain of five dependent multiply-adds; "
        "the edge copies and the driver 9%.",
        "32f kernels of 8 taps and more (rows and columns) take eight vectors a step, so that eight "
        "independent chains of multiply-adds hide their latency (four left the fma ports half idle), and "
        "the float drivers move each ring slot within its own row to a cache-line or 32-byte boundary "
        "(a slot has (kw - 1) ch floats to spare; before, slots sat 8 kh bytes past a line and every "
        "second column load split one). Alone on one core, interleaved with cv::sepFilter2D in one "
        "process: C1 k15 640x480 459-466 us before against 384-392 us now (cv 474-490 us; 0.95x to "
        "0.81x) in the AVX2-only build, 473 against 387 us (cv 475-479) in the AVX-512 one; k31 950-960 "
        "to 890-900 us. At k15 the two passes still take one multiply-add per tap and output (30 per 8 "
        "outputs); the column pass reads its 15 ring rows once per destination row.",
    ]),
    ("tracking", [
        "The 16u sub-pixel copy is bound by its arithmetic, not by its bytes: each output is four products "
        "and three sums, each rounded once (no fused step may replace them), then rounded to 16 bits. "
        "Pixels travel two to a 32-bit lane (no widening shuffles), a row pair shares its middle row, and "
        "with the weights of a fraction in [0, 1] the saturating pack limits the sums; that leaves about 54 "
        "vector operations per 64 outputs. Its AVX2 form takes twice as long as the AVX-512 one on this "
        "processor (61 against 31 us at 640x480 in one process), which rules out the bytes: at 640x480 "
        "source and destination (1.2 MB) lie in L2 and L3, where memcpy moves them in 11 us.",
        "Counted per 64 outputs of a row pair (AVX-512): 56 vector operations (16 multiplies, 12 "
        "additions, 13 conversions, 9 lane splits, 2 packs, 2 byte shuffles, 2 stores; the 6 loads fold "
        "into the splits) against the 6 loads and 2 stores the bytes need; the multiplies and additions "
        "alone fill the two multiply and two add ports for 14 cycles. Re-measured: 34 us (AVX-512) "
        "against 65 us (AVX2) at 640x480, memcpy 12 us: bound by instructions per pixel, not loads.",
    ]),
    ("integral", [
        "Rectangle deviations cost 0.6-0.7 ns per output with all planes in the first-level cache (80x60) "
        "and at 640x480 alike: bound by their work per output (four float and four double corners, most "
        "of them split across cache lines, the variance in double, one square root), not by the bytes. "
        "Square roots take whole float vectors (the same cost per vector at any width here).",
        "Upright sums of 8u rows (32s, and 32f while the row's sums stay exact integers below 2^24, "
        "that is rows of up to 65793 pixels): two vectors of pixels per step, outputs stored on "
        "64-byte boundaries (one vector at the row's start and one at its end overlap the rest). "
        "With 512-bit vectors the plain sums take the prefixes of all 32 pixels in 16-bit lanes "
        "(within 128-bit blocks, then the totals of the blocks before: 10 shuffles and 5 prefix "
        "additions per 32 pixels against 12 and 9 in 32-bit lanes), then widen each half; in the first-level "
        "cache (2000x4) 0.92x the time of the 32-bit form, at 1920x1080 0.88-0.95x. Rows start with "
        "two vectors at pixel 0 and end with two vectors where more than one is left (0.96-0.97x at "
        "640x480, 0.94x at 1920x1080 in interleaved runs). Measured: 1920x1080 220-242 against "
        "231-246 us for cv::integral (8u32f 259-261 against 284 us), 640x480 34.5-36.2 against "
        "34.5-35.8 us: there the kernel runs at about 0.12 ns per pixel, as in the first-level "
        "cache, bound by its vector operations per pixel (at least one load and widening, three "
        "in-block steps, two steps across blocks, the widening of two halves and one carry "
        "broadcast per 32 pixels), as cv::integral is. The AVX2 form takes 16 pixels a step (the plain sums' "
        "prefixes of 8 pixels in 16-bit lanes, one load and one widening for all 16): 1.45x the "
        "time of the AVX-512 form at 640x480 and 1920x1080 on this processor. The first two prefix "
        "steps within each block (pixel pairs, then pairs of pairs) are bit shifts of whole 64-bit "
        "lanes, each holding 4 pixels in 16-bit lanes (the sums are at most 4 x 255 and never carry "
        "into the next lane), and the total of a block's first 4 pixels goes onto its last 4 by one "
        "byte shuffle: two shuffles fewer per vector, which leaves the shuffle ports to the steps "
        "across blocks and the widening. In the first-level cache (2000x4, 8 interleaved rounds, "
        "times in core cycles) 0.290 against 0.305 cycles per pixel (32s) and 0.336 against 0.361 "
        "(32f) in the AVX-512 form, the AVX2 form unchanged (0.465 against 0.465, 32f 0.536 against "
        "0.534); at 640x480, where the output no longer fits the second-level cache, 0.95x cv::integral "
        "before and after (medians of 20 rounds in one process).",
        "Streaming the upright planes past the cache (the row above kept in a cached row buffer, "
        "each row then copied with non-temporal stores) measured no faster at 3840x2160 (33 MB "
        "output; sum_8u32s 1.9-2.8 against 1.9-2.5 ms in interleaved runs, one round 2.8 against "
        "1.9 ms), although a bare 33 MB write streams in 0.65-0.7x the time of cached stores: the "
        "kernel's own work (about 0.13 ns per pixel in the first-level cache, 1.1 ms at 4K) overlaps "
        "the cached write-back, so ordinary stores stay.",
        "Re-measured alone on one core, the library's call, cv::integral and a memcpy of the bytes read "
        "and written (source and output) interleaved in one process (5 rounds, medians): 640x480 "
        "sum_8u32s 42.6-43.8 against 44.9-45.6 us (0.94-0.96x), sum_8u32f 47.3-48.4 against 51.7-52.9 us "
        "(0.91-0.92x), the memcpy 15.7-16.0 us: bound by the row scan's vector operations (2.7x the "
        "copy), not by its bytes. 1920x1080: 238-267 against 245-270 us (32s, 0.94-1.08x), 265-307 "
        "against 302-349 us (32f, 0.81-0.95x), the memcpy 130-166 us. 3840x2160 (a 33 MB output, above "
        "the 32 MiB cache): 1.9-4.3 ms against 1.9-3.0 ms for cv and 1.3-3.4 ms for the memcpy in the "
        "same rounds, all three moving with the other cores' traffic (the benchmark's own runs alone: "
        "0.65-1.12x for 32s, 0.91-1.36x for 32f; medians of eight runs 0.96x and 1.03x). AVX2-only build "
        "against cv without AVX-512: 640x480 0.79-0.81x (32s) and 0.74-0.75x (32f), 1920x1080 "
        "0.71-0.73x and 0.68-0.69x.",
        "The four planes of the tilted case (upright sums and squares, tilted sums and squares: 200 MB "
        "written at 3840x2160) computed row by row into a cached ring of two or three rows and each "
        "row then copied out with non-temporal stores took 0.99-1.03x the time of ordinary stores at "
        "3840x2160 (the library's row kernels, 5 interleaved rounds on one core), so they keep "
        "ordinary stores; at 1920x1080 the same took 0.82-0.98x, but there each plane (8-17 MB) is "
        "held by the cache and the case already runs at 0.64-0.79x cv::integral. The same case's time "
        "at 3840x2160 moved from 12.3 to 18.4 ms between runs of one binary with the other cores' "
        "traffic.",
        "Calls that write two planes (sums and squared sums, tilted sums) write them in bands of rows, "
        "each band's source and output rows about a quarter of the largest cache (the library's cache "
        "query; one band without an answer), so the second plane no longer reads the whole source from "
        "memory again; rectangle deviations keep their row record (eight corner pointers) in registers "
        "instead of reloading it after every store, and rows of a vector or more end on one overlapping "
        "vector. AVX2-only EPYC, main's library and this one in one process writing the same buffers "
        "(15-31 rounds): rect_stddev_32f 640x480 0.88x the old time, 1.17-1.22x memcpy (1.33-1.39x "
        "before), 80x60 0.77-0.89x; sqsum 1920x1080 0.92-0.96x; tilted 0.93-1.01x. The tilted pair at "
        "3840x2160 writes four planes, 199 MB (cv::integral three, 133 MB): the two calls took 15.6-16.3 "
        "ms in a quiet period against 17.5-21.4 ms for cv::integral on its own buffers, a memcpy of 199 "
        "MB 14.5 ms and a plain store loop over them 12.9 ms (non-temporal 9.0 ms; streaming the planes "
        "through a row ring measured 1.00-1.07x the cached time). With cached stores the writes alone "
        "take 0.8-1.0x of cv's whole call, which bounds the case near parity. The bench's integral ratios"
        " at 1920x1080 and 3840x2160 also move with where each benchmark's planes land: in one process "
        "cv::integral took 2.0-2.3x as long on its own buffers as on views of ours at 1920x1080.",
    ]),
    ("border", [
        "At 640x480 the one-pass copies run at the speed of their rows: 484 destination rows of 644 "
        "(8u C1) or 1932 bytes (8u C3), each a separate copy. On this core a memcpy of each row's 640 "
        "source bytes alone takes 7.8-8.6 us against 4.4 us for one memcpy of the whole 312 KB plane "
        "(which the C library does as one string move, without reading the destination lines first); "
        "the border copies take 7.5-8.5 us (8u C1) and 30-33 us against 39 us row by row (8u C3). "
        "Copying the middle of each row with 64-byte vectors measured no faster (within 5%). From "
        "1920x1080 on rows and whole plane copy alike (1.0-1.1x memcpy).",
    ]),
    ("accumulate", [
        "Accumulation is bound by its bytes: each 32f case reads the accumulator and one or two planes "
        "(8.3 MB each at 1920x1080) and writes the accumulator; the row kernels do a handful of vector "
        "operations per 16 pixels. Unchanged cases measured 0.7-1.4x cv between runs on this machine "
        "shared with builds (the planes share L3 with the other processes), so single ratios within "
        "a fifth of 1.0 are not differences of the kernels.",
        "Re-measured alone on one core (interleaved runs, medians of 3 x 3 repetitions): square_32f "
        "0.93-1.02x cv, product_32f 0.58-1.23x, absdiff_8u_C3 0.94-1.00x (one run of 1.72x with "
        "builds running, 0.96x right after), absdiff_32f 0.90-1.27x; the same binary swings that "
        "much between rounds. With all planes in L2 (256x256) the kernels take 0.09-0.12 ns per "
        "pixel (absdiff 32f 0.097, square 0.089, product 0.122), at 1920x1080 0.12-0.32 ns (absdiff "
        "32f 0.26: three 8.3 MB planes, 25 MB of a 32 MB L3 that the other cores share): bound by "
        "the L3 bandwidth the core gets, where both libraries run the same loads and stores.",
        "Planes without gaps between rows taken as one long row (no call and no tail per row, as "
        "OpenCV does for continuous matrices) measured the same in interleaved runs (square_32f at "
        "640x480 33.6 against 33.6 us; product_32f 50-58 us either way), so the rows stay separate.",
        "AVX2 forms (AVX2-only build against OpenCV without its AVX-512 paths, interleaved runs, medians "
        "of 5 rounds x 5 repetitions on one core): masked whole-number sources are masked as integers, "
        "8-bit ones 2N bytes per load; add_8u32f_mask went from 1.20-1.29x to 1.01-1.03x cv, "
        "product_16u32f_mask from 0.93-1.09x to 0.69-0.98x; in L1 (256x16) the masked 8u add takes 0.47 us against 0.57 before (cv 0.46). "
        "product_32f runs the loop cv runs (4 loads, 2 fma, 2 stores per 16 pixels; 0.90x cv in L1) and "
        "measured 0.85-1.22x at 1920x1080 between rounds of the same binaries: 33 MB moved over a 25 MB "
        "working set in the 32 MB L3 the other cores share. Unmasked 8-bit sources keep a widening load "
        "per vector: one 2N-byte load widened by halves measured 1.17x cv for add_8u32f against 0.95-0.99x.",
        "Weighted forms: the formula reads the accumulator twice (s - d, then the fma's addend), and the "
        "compiler took both from memory; one load per vector held in a register, rows 4 vectors at a time. "
        "AVX2 build against cv without AVX-512, on one core beside builds, 4 interleaved rounds x 5 repetitions "
        "(medians; fastest runs in brackets): weighted_8u32f from 1.18x (1.18x) to 0.93x (0.90x) at "
        "640x480 and from 1.20x (1.02x) to 0.84x (0.77x) at 1920x1080; the AVX-512 build 0.74-0.81x "
        "before and after. The 4-vector rows are otherwise within the rounds' spread (square_8u32f "
        "0.75-0.93x, add_8u32f 0.83-0.96x, add_8u32f_mask 0.89-1.05x at 1920x1080). The 32f forms stay "
        "at 0.88-1.11x (add_32f_mask, square_32f, product_32f, both builds, both sizes; re-measured on "
        "the final tree with the machine otherwise idle, one case per core, two rounds: 0.69-1.27x, the "
        "32f absolute difference 0.91-1.03x with them): their loops are "
        "cv's (a load per plane, one fma, one store per vector); at 640x480 the 32f planes (1.2 MB each) "
        "already overflow the 1 MB L2, and the same binary moves by a tenth between rounds. A memcpy of "
        "the planes they read is no bound below cv here: 1.7-4.2x cv's time (copies into other planes, "
        "from L3 and beyond).",
        "Masked forms whose mask is a factor (the 32f ones and the weighted ones): on AVX2 two vectors' "
        "mask lanes come from one load of 2N mask bytes compared as bytes and widened by halves, where "
        "each vector had loaded and widened its own N bytes. AVX2 build against cv without AVX-512, one "
        "core, old and new library and cv interleaved in one process (3 runs x 15 rounds, medians): in "
        "L1 (256x16) add_32f_mask from 0.79-0.84x to 0.73-0.77x cv, square_32f_mask 0.79-0.88x to "
        "0.71-0.87x, product_32f_mask 0.84-0.93x to 0.79-0.86x; in L2 (256x256) add_32f_mask 0.96-1.01x "
        "to 0.86-0.97x. With mask registers (AVX-512) splitting one 2N-bit mask went through general "
        "registers and measured slower, so each vector keeps its own compare there (unchanged). At "
        "640x480 and 1920x1080 nothing moved: add_32f_mask 0.96-1.00x, add_8u32f_mask 0.93-1.04x, "
        "product_16u32f_mask 0.80-0.95x in those runs (0.82-1.17x in the benchmark's own runs, beside "
        "builds). Those sizes are bound by the mask being a separate plane: a plain loop d += s (no mask) "
        "runs at 0.73-0.86x cv's masked add from 640x480 to 3840x2160, and the same loop that also loads "
        "the mask (unused) is 20-25% slower, though the mask is 8% of the bytes; prefetching the mask "
        "128 to 1024 bytes ahead, a row ahead, or copying its row first measured no gain.",
        "Re-measured alone on one core, the library's call, cv's and a memcpy of the same bytes "
        "interleaved in one process (5 rounds, medians of 100-1000 calls): at 640x480 absdiff_32f "
        "52.5-55.5 us against 51.8-52.7 us for cv and 51.8-52.9 us for a memcpy of its three planes' "
        "bytes (1.8 MB read, 1.8 MB written); product_32f 53.4-54.6 against 53.1-54.1 us (a memcpy of its "
        "four planes' bytes 69-70 us); square_32f 34.4-35.1 against 34.3-34.8 us. AVX2-only build against "
        "cv without AVX-512: absdiff_32f 52.8-58.1 against 53.8-58.7 us (memcpy 52.5-57.0), product_32f "
        "53.6-58.1 against 54.5-58.7, square_32f 34.9-36.5 against 35.3-38.2. The absolute difference "
        "writes a plane it does not read, so every output line is first fetched, as a memcpy's are: it "
        "runs at the memcpy of its bytes. The in-place forms run below a memcpy of theirs, since the "
        "accumulator lines they write are the ones they have just read. At 1920x1080 (25 MB of planes in "
        "the 32 MiB L3 the other cores share) absdiff_32f took 722-754 us against 649-775 us and a memcpy "
        "577-660 us in one process, and the benchmark's own runs alone gave absdiff_32f 0.80-0.99x, "
        "product_32f 0.91-1.60x, square_32f 0.93-1.27x over five runs of the same binaries. At 640x480 "
        "the benchmark's runs alone gave product_32f 0.99-1.12x (median 1.03x of ten runs) and "
        "square_32f 0.92-1.04x in the AVX-512 build, 0.96-1.02x and 0.96-1.03x in the AVX2-only one, "
        "where the one-process rounds above put both libraries within 1% of each other. A loop of "
        "256-bit vectors, of four 512-bit vectors a step, or over the whole plane as one row measured "
        "within 5% of the kernel's loop either way (a scratch loop on the same core; faster at one size, "
        "slower at the other), so the loops stay.",
    ]),
    ("gaussian", [
        "AVX2 forms on AVX-512 processors too (see the separable notes).",
        "3, 5 and 7 taps, 8u: three-channel 5-tap rows hold in each 128-bit half the 16-byte window of four "
        "outputs; per pair one byte shuffle and a pairwise add, then 3 integer-to-float conversions and 3 fma "
        "per 8 outputs: 8 operations per 8 outputs on the two multiply ports, which bound the row pass (50% "
        "of 8u C3 k5 at 1920x1080). Three-channel 3-tap rows keep the centre-first kernel (3 zero-extending "
        "loads, 2 conversions and 2 fma per 8 outputs; on this processor every zero extension is a shuffle on "
        "one port; the windowed form measured slower). One-channel 5- and 7-tap rows form their pair sums from "
        "one 16-byte window per 8 outputs. The column pass (43%) steps two destination rows at once (2r + 2 "
        "loads and 2r + 1 multiply-port operations per output vector, then a conversion and the packs; "
        "Gaussian sums lie in [0, 256), so the packs' saturation does the clamp), from L2 from 1920x1080 "
        "three-channel up; the row ends are computed per target. Row and column passes together take 14 "
        "multiply-port operations per 8 three-channel outputs at 5 taps, about 7 cycles; the case runs at "
        "about 80% of that. From 3840x2160 about a fifth more comes from main memory.",
        "9 taps and more, one channel: strips from 128 KiB rings, at most half the region wide; the row kernel "
        "widens a chunk at a time and slides a window of taps over it, requesting the strip's part of the "
        "source row two rows ahead a cache line at a time as it goes; the column pass steps four destination "
        "rows at once from a ring of k + 3 strip rows (about 4.25 ring loads per output vector). At 7680x4320 "
        "k11 the stores into destination rows that come from memory take much of the column pass.",
        "Three channels, 9 taps and more: strips of 128 KiB rings (256 KiB for 17 taps and more), stepping four "
        "destination rows per column pass (2r + 7 ring loads per 4 output vectors: L2-bound at 11 taps, "
        "fma-bound at 21). The float row kernel runs in passes that keep shared taps in registers, bound by "
        "load slots (taps 3 floats apart, so about half the loads cross a cache line); the widening to float "
        "requests the row two ahead along the way (a burst of requests waits on free miss buffers).",
        "8u C3 k5 at 640x480, alone on one core and interleaved with cv::GaussianBlur in one process: "
        "0.86-0.89× in quiet runs, 0.94-1.10× while the neighbouring cores run builds and benchmarks (row "
        "pass 49%, column pass 36%; the row pass's loop is the one above, 13 operations per 8 outputs). "
        "Re-measured alone in the AVX2-only build against OpenCV's AVX2 paths (three runs spread over "
        "half an hour, medians of 5-9 repetitions): 640x480 0.86-0.92x, 1920x1080 0.86-0.93x, "
        "3840x2160 0.89x; the AVX-512 build 0.88-0.91x. Per element the time does not fall when the "
        "five-row ring fits the first-level cache (160-640 pixels wide: 0.44-0.56 ns per element, "
        "narrower rows slower by their row ends), so the ring's loads and stores are not what bounds it.",
        "3, 5 and 7 taps, 8u, re-measured alone on one core beside builds and five other benchmark cores (medians "
        "of 5 repetitions, 3 runs; and a harness calling the filter and cv::GaussianBlur alternately in one "
        "process, medians of 9-800 calls): C3 k7 7680x4320 0.77x (0.72-0.83), and 0.78x (0.72-0.83) with the "
        "library of three merges before interleaved: the 1.00x of a loaded run was load, not a change; the "
        "harness gives 0.75-0.84x. One- and three-channel 3, 5 and 7 taps at 3840x2160 and 7680x4320: "
        "0.78-0.92x. The time per element hardly changes with size (C1 k5: 0.39-0.45 ns from 640x480 to "
        "7680x4320), so the passes, not memory, bound these cases: with rows in the first-level cache the C3 k5 "
        "row interior takes 1.65 ns and the two-row column pass 1.4-1.7 ns per 8 outputs, together 386 us of "
        "the 400-410 us of 640x480. Writing 8u destinations past the cache (aligned 32-byte non-temporal stores, "
        "planes of half the cache and more) changed 7680x4320 C1 k3/k5, C3 k3/k7 and 3840x2160 C3 k5 by -2% to "
        "+3% (alternating call by call), so 8u keeps ordinary stores. Tried with the same bits and dropped: rows "
        "widened to float 64 elements at a time, their pair sums added in float (exact below 2^24; one "
        "conversion per 8 outputs in place of R + 1, but 2R + 1 unaligned loads from the widened block): 4-18% "
        "slower at 3, 5 and 7 taps; the 16-byte window kernel for 3-tap rows: 5-15% slower, one and three "
        "channels; for three-channel 5-tap windows one 32-byte load and a lane-crossing permute in place of "
        "the two 16-byte loads: the row interior 15-25% slower; hot loops aligned to 64 bytes: within 2%. AVX2-only build against OpenCV's AVX2 paths, "
        "alone: C3 k5 1920x1080 0.90x (0.78-1.01), 640x480 0.87x, the other 8u 3-7 tap cases 0.62-0.87x.",
        "8u rows of 9 taps and more take the four-row strips from a whole-row ring of 64 KiB on (128 KiB "
        "before): below that whole rows measured up to 12% faster (28-31 KiB rings), between 34 and 54 "
        "KiB about even for one channel and 4-9% slower for three. AVX2-only EPYC, minima of 11 "
        "repetitions, 6 rounds interleaved with main's binary and cv::GaussianBlur: C1 k11 1920x1080 "
        "0.87-0.91x -> 0.78-0.82x, C3 k11 640x480 0.78-0.80x -> 0.64-0.68x. 8u C3 k5 stays at 0.83-0.90x "
        "(minima): row and column passes each run at about 4 cycles per 8 outputs, below the port counts "
        "measured for their instruction mixes; tried with the same bits and dropped: a magic-number "
        "conversion (+4-30%), two pairs from one shuffle and one maddubs (+5%), shuffles and an add for "
        "maddubs (+27-48%), a blend of two broadcasts for the insert (same), one 32-byte load with the "
        "halves swapped back (+20%), software pipelining (-1.5%), row and column passes fused over "
        "32-element blocks (-1.5% to +6%), and a two-row column kernel loading each shared ring row once "
        "(the kernel 9% faster, the filter unchanged). C3 k11 at 7680x4320: destination rows requested "
        "four rows ahead measured 5-15% slower, wider three-channel strips no gain.",
    ]),
    ("pipeline", [
        "8u16s rows: exact int32 sums of pixel pairs times coefficient pairs (vpmaddwd), the pairs of up to "
        "16 taps held in registers for the whole row, odd lengths 3 to 15 unrolled; f32 of each sum times the "
        "reciprocal, rounded by cvtps2dq under MXCSR, the pack's saturation giving the lower bound. The row "
        "ends go through the same vector sums over a local copy of their extended pixels where an end has 48 "
        "products or more (C1 from 11 taps, C3 from 7); shorter ends stay scalar (the copy and call cost "
        "more than they save). At 640x480 C1 k15 the vector sums (interior and ends) now take 74% of the time, the row driver and edge rows 7%. Alone on one core, "
        "interleaved with cv::filter2D in one process (AVX2 build with OpenCV's AVX-512 paths off, 5 "
        "rounds): C1 k15 1.21-1.23× in three of five rounds before (0.73-0.85× in the others), now "
        "0.57-0.73×; C3 k15 0.76-1.17× before, now 0.50-0.60×; AVX-512 build: C1 k15 0.57-0.98× to "
        "0.36-0.54×, C3 k15 0.48-0.90× to 0.29-0.35×; 3, 5 and 7 taps unchanged within the spread. Single "
        "runs at k15 640x480 land 30-50% slower now and then, on either side.",
        "32f row-border rows in groups of whole cache lines (one channel of more than 8 taps, three "
        "channels): the group loop starts on a line of the source (the outputs before it by one or two "
        "single vectors, recomputed with the same bits) and a window inside a line is one plain load; "
        "only windows that cross a line are shifted. Before, every AVX2 window off an eight-float step "
        "took two aligned loads and shuffles, and the shuffle ports bound the 15-tap row (5.1 ns per 8 "
        "outputs against a multiply-add bound of about 2.4). AVX2-only EPYC, main's library and this one "
        "with cv::filter2D in one process (150-300 calls): C1 k15 640x480 1.03-1.06x -> 0.87-0.92x, C3 "
        "k15 0.86x -> 0.72-0.74x, C3 k7 0.71x -> 0.62x, C1 k15 1920x1080 0.86-0.88x -> 0.75-0.79x. C1 k15"
        " at 640x480 stays above the aim: the interior takes about 70% at 22 cycles per 16 outputs "
        "against 15 for its multiply-adds, each output a chain of 15 dependent ones in the fixed order; "
        "the row ends (pair edges 9%, edge rows 10%) are latency-bound too. Groups of three vectors (one "
        "channel, up to 8 taps) keep the old windows (two or four vectors a group measured 25-30% slower "
        "or no better).",
    ]),
    ("gradient", [
        "32f Sobel and Scharr: destinations of 4 MiB and more that share no byte with the source bytes read "
        "are written past the cache, on the whole-image route (every neighbour in memory) by the row pass "
        "and on the row route by the column pass; interleaved on one core, 3840x2160 5x5 in memory went "
        "from 0.88-1.24× to 0.82-0.89× of OpenCV and replicated from 0.78-1.21× to 0.67-0.85×. At "
        "3840x2160 each plane is 33 MB, about the 32 MiB L3: a memcpy of one plane takes 1.6-2.2 ms on this "
        "core, the 5x5 4.6-6.4 ms; with every plane in cache (640x480) the same kernels take 0.30 ns per "
        "output, so about half of the 4K time is arithmetic (column then row formula through a strip of "
        "sums: 5 + 5 loads per vector) and half memory. The misses of a loaded run (1.02-1.17×) are within "
        "its spread.",
        "32f Sobel, Scharr and gradient vectors on sources of half the cache and more (the library's cache "
        "query; 3840x2160 here): the next source row is requested while the rows held are worked on (the "
        "whole-image route and the gradient vectors strip by strip, the row route piece by piece of its "
        "column pass), and the row route runs in bands of about 1024 columns when source and destination "
        "are apart, so a band's ring of 3 or 5 rows stays in the first-level cache (bands of 2048 columns "
        "or one band measured 1.1-1.3× the time of 1024 for the 5x5). Interleaved with the previous "
        "library on core 12 beside builds (3 rounds x 3 repetitions, medians), 3840x2160: in memory "
        "0.62-0.76× the old time (AVX2 0.64-0.82×), replicated 3x3 and Scharr 0.61-0.83× (AVX2 "
        "0.90-0.93×), replicated 5x5 0.73-0.85× (AVX2 0.96-0.98×). The replicated 5x5 stays the nearest "
        "to OpenCV (0.67-0.98× in loaded runs, 3.6-4.2 ms in quieter rounds): a memcpy of the plane's "
        "bytes (33 MB read, 33 MB written) took 1.5-4.5 ms in the same runs, and the kernels' own work, "
        "0.22 ns per output with every plane in cache (640x480), is 1.8 ms of it at 4K; the two add up "
        "to its time.",
        "Gradient vectors: gx and gy, neither read back, go past the cache where source, gx and gy "
        "together reach the cache size (a 3840x2160 plane alone is 33.2 MB, just under 32 MiB, so a rule "
        "on the destination alone never streamed it). Streamed rows store their partial first and last "
        "lines through masks and stream only whole lines: an ordinary store into a line just streamed "
        "waits for it to reach memory. The replicated border's interior starts one pixel into the row, "
        "so every strip of 1024 columns has partial lines, and their first stores missed the cache: "
        "streaming measured 1.25-1.57× the old time there until the next rows' partial lines were "
        "requested a row ahead (then 0.90-1.03×). 3840x2160 in memory 0.58-0.63× the old time (AVX2 "
        "0.52-0.76×); 640x480 and 1920x1080 take the old paths (nothing reaches the cache share), "
        "measured within the rounds' spread.",
        "32f gradient vectors with a border rule on the sides: the rows between the top and bottom strips "
        "are made whole, the column sums of the columns beyond the left and right sides taken from those "
        "of the columns they copy (or the constant's), so the left and right strips no longer make a "
        "separate pass over every row (each of their stores a cache line from memory) and the strips of "
        "1024 columns start at the row, on whole lines; the gx and gy column sums of a strip come from "
        "one pass (each window row loaded once). Interleaved with the previous library on core 12 beside "
        "other benchmarks and builds (3 rounds x 5 repetitions, medians), replicated 3840x2160: 3x3 "
        "8.9 to 4.4 ms, 5x5 10.9 to 5.9 ms, Scharr 9.0 to 4.4 ms (AVX2 build 9.0 to 6.6, 10.9 to 8.0, "
        "9.0 to 6.3 ms); 640x480 replicated 0.67-0.86× the old time and in memory 0.82-0.85× (AVX2 "
        "0.61-0.78× and 0.78-0.89×). 1920x1080 stays memory-bound (source, gx and gy 25 MB, under the "
        "cache size, so the outputs take ordinary stores) and within the rounds' spread (±25%).",
        "Re-measured alone on one core, ours and OpenCV's in one process (2-4 runs of 5 repetitions each, "
        "AVX-512 and AVX2-only builds): the 32f 5x5 cases (sobelx, sobelnegx and sobely, replicated and in "
        "memory; gradient vectors) at 0.38-0.94x at every size, save single runs of 1.01-1.02x "
        "(sobelnegx replicated at 3840x2160 in the AVX-512 build, at 1920x1080 in the AVX2 one) whose "
        "other runs gave 0.85-0.92x and 0.57-0.72x; gradvec_sobel_32f_k5_inmem at 1920x1080, 1.12x in "
        "one whole run of the families, measured 0.59-0.64x (AVX-512) and 0.54-0.82x (AVX2) in four "
        "others. Run back to back, sobelx and sobelnegx take the same time "
        "(replicated 1920x1080: 662-898 against 674-848 us): the spread between runs is the other cores' "
        "traffic, not the kernels.",
    ]),
    ("fixed", [
        "The 32f 3x3 Laplacian's block read straight from the source writes its rows past the cache where "
        "source and destination together reach the cache size (the library's cache query) and the planes "
        "are apart, only whole lines (the partial ones element by element), and requests each next source "
        "row when the source is half the cache or more; smaller planes keep cached stores (streaming from "
        "4 MiB measured 2.2× the time at 1920x1080, whose planes stay in the 32 MiB L3 between calls). "
        "Interleaved with the previous library on core 12 beside builds: 3840x2160 0.73× the old time "
        "(AVX2 0.57×), 0.71-0.79× OpenCV in the same rounds. At 3840x2160 it moves the bytes of a memcpy "
        "of the plane (33 MB each way, 1.5-4.5 ms on this core in the same runs) plus 0.18 ns per output "
        "of its own work (640x480).",
    ]),
    ("morphology", [
        "32f keeps a fixed comparison order for every window (it decides which of NaNs and zeros of both "
        "signs wins). Rows that hold only finite values and no -0 give the same bits in any grouping, so "
        "there the 32f kernels take the integer groupings: rectangles with 9 or more columns, three and four "
        "channels, and one-channel rectangles of fewer than 9 columns on planes past the cache take the "
        "integer walk (four destination rows a step, doubling row passes), after a check of each row as it "
        "enters (one load and three integer operations per vector); the full 3x3 folds four destination "
        "rows from six source rows (4.5 loads and 4.5 comparisons per output vector, the ordered form 9 and "
        "8), its new rows tallied inside the fold on planes that stay in the cache and (until the hinted "
        "steps below) checked row by row before each step on planes past it (interleaved, 32f C1 3x3: the in-fold tally 0.45x OpenCV "
        "against 0.56x for the separate check at 1920x1080, but 0.77x against 0.58x at 3840x2160, where "
        "the separate check reads each new row as one sequential stream before the fold takes it from L2). "
        "One-channel rectangles of fewer than 9 columns on planes in the cache keep the ordered passes: the "
        "integer walk measured 30% slower at 640x480 and no faster at 1920x1080. There each destination "
        "row is one sweep with the row pass of its new window row (the new row folded last into the column "
        "fold from registers, never read back from the ring), and every unit hints the source row four "
        "rows ahead: before, 32f C1 5x5 at 1920x1080 waited mostly on new source rows in the row pass "
        "(the 8 MB planes share the L3 with the other cores). Interleaved on one core against the ordered "
        "passes, medians of three rounds: dilate/erode/L_ 32f C1 5x5 at 1920x1080 0.81-1.03x -> "
        "0.66-0.76x OpenCV (AVX2-only build against OpenCV's AVX2 paths 0.91-0.99x -> 0.64-0.75x); the "
        "32f C1 5x5 composites at 1920x1080 0.69-0.95x -> 0.61-0.91x (AVX2 0.92-1.01x -> 0.80-0.84x; "
        "close_32f_C1_5x5, 1.23x in one full run beside builds, re-measured at 0.89-0.94x in four rounds), "
        "640x480 unchanged within the spread. At 3840x2160 (the integer walk, unchanged) the _L members "
        "measured 0.90-0.95x where the flat ones ran 0.66x in the same rounds; both run the same body.",
        "Destination planes of at least half the largest cache (and 4 MiB) are written past the cache by the "
        "integer walk (also the 32f one on clean rows), the integer and clean 32f 3x3 and the generic-mask "
        "kernels, which saves the read of every destination line; measured 5-25% faster at 3840x2160 for "
        "8u C3/C4 3x3 and 15x15, 32f C1/C3 15x15. The ordered 32f passes measured 5-20% slower streamed "
        "(prefetching the next source row 10-15% faster at 3840x2160, slower in the cache), and keep cached "
        "stores. 32f C1 3x3 at 3840x2160 (33 MB a plane, past the 32 MiB L3) went from 4.4-5.4 ms (the "
        "ordered kernel, about the time of two plane memcpys) to 2.8-3.5 ms; a copy of the plane with "
        "streamed stores takes 1.7-1.9 ms.",
        "Arbitrary masks: four destination rows a step load each source vector they need once (random7: 47 "
        "loads for four rows instead of 92), grouped by the set of rows each load serves; each group is "
        "folded once and then into its rows (about 16 folds per output vector instead of 23), in units of "
        "four vectors side by side (two on AVX2). Measured interleaved on one core: random7 8u C1/C3/C4 "
        "from 0.88-1.12x to 0.59-0.81x cv::dilate/erode (AVX2 build: from 0.90-1.40x to 0.71-0.94x). The "
        "pattern and plus-sign kernels stream destinations past the cache as well (cross9 C3/C4 at "
        "3840x2160 from 0.92-1.19x to 0.63-0.87x). Row passes of 9 or more taps take runs of four taps "
        "from the source in one pass and double them only while four runs would not cover the row (two "
        "passes up to 16 taps instead of four): 15x1 8u C1 at 640x480 from 1.03-1.10x to 0.73-0.85x, "
        "15x15 8u/16u/32f 10-25% faster. The pinned full run, five repetitions back to back while builds "
        "ran on other cores, listed random7 C4 at 3840x2160 at 1.19-1.26x and 15x1 C1 at 640x480 at "
        "1.00-1.12x; eight interleaved rounds of the old and new binaries right after gave 0.62-0.69x "
        "(old 0.95x) and 0.79-0.80x (old 0.99-1.03x).",
        "Measured on a machine shared with builds (load average about 20 on 15 cores): repeated runs of "
        "unchanged cases spread by 10-30%, most at 1920x1080 and 3840x2160. An interleaved re-run of five "
        "cases the full run listed at 1.23-1.37× (random7 C1, 32f C1 5x5) gave 0.89-1.00×; 8u C4 15x15 at 1920x1080 stays at "
        "1.1-1.2× (an 8 MB plane, written through the cache).",
        "Rectangles of 8u, 16u and 16s take the integer walk: each new source row is row-passed in chunks of "
        "512 bytes (15 taps: runs of four from the source, then four runs per output; about 8 loads, 6 folds "
        "and 2 stores per vector) into a ring of mH rows, and four destination rows a step fold the ring rows "
        "they share once (15x15: about 5 loads and 5.5 folds per output vector). On planes whose source and "
        "destination take a quarter of the largest cache, each chunk of a step now requests the same bytes "
        "of the four source rows the next step adds, as the general-mask kernels do; the 8u row-run kernel, which goes down the plane in strips "
        "of 1024 bytes, requests the row four rows down. Alone on one core, interleaved with the old binary "
        "(medians of 5, two rounds), AVX2 build: erode/dilate_8u_C1_15x15 at 3840x2160 2.0-3.4 -> 1.8-2.1 ms "
        "(0.55-0.73x), 8u_C4_15x15 9.0-10.4 -> 6.1-9.0 ms (0.61-0.77x), 16u/16s_C1_15x15 4.3-5.8 -> "
        "3.8-4.6 ms (0.63-0.77x); AVX-512 build 16u/16s 4.6-5.3 -> 3.9-4.6 ms, 8u C1 2.2-2.6 -> 1.8-1.9 ms "
        "(16u/16s 5x5 there, hinted too, 2.4-3.8 -> 2.3-3.3 ms; the one miss of the pinned family run, "
        "erode_16u_C1_5x5 1.07x, gave 0.62-0.72x interleaved right after); "
        "ellipse9 8u C3/C4 at 3840x2160 (AVX2) 10.1-16.3 -> 8.1-12.5 ms. What is left is arithmetic and "
        "memory together: a memcpy of one plane takes 0.36-0.46 ms (8u C1, 8.3 MB), 1.7-2.0 ms (16u, in "
        "and past the L3 with its source) and 3.9-4.8 ms (8u C4, 33 MB), so 8u C1 15x15 takes 4-5 plane "
        "copies (at 1920x1080, planes in the cache, 0.33-0.36 ms: the 4K time is 1.3-1.4x four times that), "
        "16u about two and 8u C4 about 1.5. The misses of the loaded six-group run (8u C1 15x15 1.23x, C4 "
        "1.18x, 16s 1.03x) measured 0.70-0.98x alone before the change. cross9 8u C3 at 3840x2160 (the "
        "row-and-column kernel, already hinting, unchanged) measured in two modes alone, 3.7-4.7 ms and "
        "6.5-6.8 ms, with either binary (0.62-1.02x); the pattern kernels with the same hints measured no "
        "clear gain (C4 disk7 slower in two rounds of three) and keep none. random7 at 640x480 (planes in L2): "
        "22 taps, four destination rows a step loading 47 source vectors for the four (11.8 loads and 14.8 "
        "folds per output vector, cv::dilate 22 loads and 21 folds); alone both sides take 75-110 µs "
        "(0.94-1.03x in three rounds of ten repetitions), the time per output the same at 640x480, "
        "1920x1080 and 3840x2160 (0.23-0.34 ns), so the fold itself, not the border or the driver, sets it. "
        "The left and right strips of the mask's reach (three columns at random7) were the exception: the "
        "kernels took their rows in two narrow units each, a whole unit's cost apiece, about a quarter of "
        "the call at 640x480 C1. Masks that are not rectangles now take side pieces of 32 bytes of row "
        "(96 for three-byte pixels under 32-byte vectors; reaches of one pixel keep the narrow ones), built "
        "and run in row blocks that the narrow strips' area holds. Instructions per call under the AVX2 "
        "build (valgrind): random7 C1/C3/C4 -23/-7/-7%, disk7 C1 -24%, cross9 C1 -10%; interleaved alone "
        "against main's binary, random7 C1 640x480 65-67 -> 52-53 µs (AVX2 build, 0.77-0.80x cv::dilate/"
        "erode alone) and 58-61 -> 52 µs (AVX-512 build).",
        "32f full 3x3 on planes whose destination is streamed (3840x2160, and 1920x1080 with three "
        "channels): each four-row step tallies its four new source rows inside the fold and requests the "
        "lines of the rows the next step adds at each unit's elements, in units of at most 32 bytes; before, "
        "each new row was first checked as one sequential read. Interleaved on one core with main's binary "
        "(medians of 5, three rounds, the machine shared with builds): AVX-512 build, 3840x2160 C1 "
        "3.1-6.4 -> 2.1-3.3 ms (0.55-1.12x -> 0.40-0.52x), C3 11.8-16.6 -> 6.5-9.9 ms (0.66-1.10x -> "
        "0.44-0.68x), 1920x1080 C3 2.1-3.7 -> 1.4-2.6 ms; AVX2 build against OpenCV's AVX2 paths, 3840x2160 "
        "C1 2.7-3.4 -> 2.0-2.7 ms (0.39-0.53x), C3 7.9-12.1 -> 5.4-8.0 ms (0.40-0.50x), 1920x1080 C3 "
        "2.3-3.6 -> 1.5-1.6 ms. With 64-byte units the AVX-512 build ran the same steps at half that speed "
        "(C1 4.6-5.7 ms, C3 9.1-13.7 ms in rounds where 32-byte units took 2.3-2.6 and 5.9-10.6 ms), whether "
        "the streamed stores took 64 or 32 bytes: the loads (each 64-byte load of a window row meets two "
        "lines), not the stores, made the AVX-512 build slower than the AVX2 one there. For scale, a copy "
        "of a 3840x2160 C3 plane with streamed stores takes 5.1-5.6 ms alone (C1 1.4-1.5 ms), its read "
        "alone 3.4 ms. The 32f walk (three and four channels, 9 or more columns, and one channel past the "
        "cache) now requests the next step's source rows as the integer walk does: 15x15 C1 at 1920x1080 "
        "1.8-2.5 -> 1.3-1.8 ms, the other cases within the spread. The _L members run the same driver, "
        "strips and bodies as the flat ones (the same kernels in a profile, the same strip sizes); each "
        "alone in its own process, L_dilate and dilate 32f C1 3x3 at 3840x2160 took 2.25-2.49 and "
        "2.22-2.23 ms; side by side in one process, 32f C1 5x5 3.2-4.4 ms both. Their differences in full runs (0.89-0.98x against "
        "0.54-0.66x in one loaded run) follow the machine's load and the place in the run (the _L cases "
        "come after the three-channel ones, on planes allocated afresh), not the form: right after the pinned "
        "family run that listed L_dilate/L_erode 32f C1 5x5 at 3840x2160 at 1.06-1.11x (5.9-6.2 ms, the flat "
        "ones 4.1 ms), L_dilate took 4.8-5.4 ms alone and 4.6-4.7 ms behind a three-channel 15x15 case. "
        "32f C3 5x5 (the walk, one step of four rows over whole vectors) in that run: AVX-512 build "
        "4.3-4.7 ms at 1920x1080 (1.08-1.14x) and 18.3-18.7 ms at 3840x2160 (0.91-1.03x), the AVX2 build "
        "2.7 and 10.5 ms (0.67-0.70x); interleaved rounds gave 3.6-4.0 ms at 1920x1080 for main's binary "
        "and this one alike. The walk's loads are those of the 3x3 above (each 64-byte load of a window "
        "row meets two lines); units of 32 bytes in the walk would be the next step. "
        "The walk's four-row steps with row passes of 9 taps and more (15x15) keep the check of their four "
        "new rows as one sequential read before the chunks row-pass them: a tally inside the row passes (the "
        "first load of each run of four taps), as the steps of direct row passes do, measured slower "
        "wherever the planes leave the L2, interleaved alone on one core against main's binary (medians of "
        "three rounds of five): 32f C3 15x15 1920x1080 6.9-7.2 -> 8.7-9.2 ms, 3840x2160 32.0-32.8 -> "
        "37.4-38.9 ms, C1 15x15 3840x2160 9.5 -> 9.6-10.6 ms, 640x480 unchanged; the sequential read brings "
        "the rows in before the chunks take them. Alone (medians of 3x5, one core, machine shared with "
        "builds) main's binary runs these 32f walk cases at 0.65-0.80x OpenCV (C1 15x15), 0.67-0.95x (C3 "
        "15x15, 1920x1080 and 3840x2160 the highest) and 0.55-0.95x (C1 and C3 5x5, C1 640x480 the highest). The one miss of the pinned 32f family run, erode_32f_C3_5x5 at 640x480 "
        "(1.12x, spread 16%), measured 0.72x alone right after, main's binary and this one alike (the same "
        "code; these planes leave the L2, and single runs fall into a slow mode of about 1.3x the time now "
        "and then, for both binaries).",
        "Full integer rectangles (8u, 16u, 16s) with a replicated border, a constant one or a mirrored "
        "one of odd width take their left and right side pieces straight from the source: the windows "
        "clamped to the row (a constant border adding its value) give the bordered strip's values, so "
        "each piece's row values are built back to back and one column pass runs over them (reaches of 3,"
        " 5 and 7 columns unrolled per channel count). Before, every row of a piece was copied with its "
        "border and walked as a narrow piece, about a third of a 5x5 8u C1 call at 640x480. Four-row "
        "steps of 5-row masks and two-row steps of 3-row masks read their one shared ring row in place "
        "instead of copying it. callgrind, dilate 8u C1 5x5 640x480: 337k -> 237k instructions per call. "
        "AVX2-only EPYC, main's library and this one with cv::dilate/erode in one process: 8u C1 5x5 "
        "640x480 0.77-0.79x -> 0.61-0.63x, 3x3 0.75x -> 0.59x, 5x5 3840x2160 0.76x -> 0.66x, C3 5x5 "
        "640x480 0.93x -> 0.86x, C4 0.79x -> 0.74x; bench binaries 8u C1 5x5 1920x1080 0.93-1.05x -> "
        "0.79-0.88x. At 640x480 the 5x5 still takes about 34 us against 27 us with every side in memory. "
        "32f: the walk's steps with row passes under 9 taps keep cached stores (streamed, their tally "
        "inside the fold ran slower; 15x15 still streams, measured faster so), and the full 3x3 and the "
        "plus-sign kernel keep them where the destination step is a multiple of 2 KiB (the walk's rule for "
        "its streamed rows): dilate/erode_32f_C3_5x5 1920x1080 0.91-1.03x -> 0.80-0.83x, 32f C1 5x5 "
        "3840x2160 0.82-0.87x -> 0.63-0.76x, L_dilate/L_erode_32f_C1_5x5 there 1.00-1.08x -> 0.74-0.81x. "
        "32f C1 5x5 at 640x480 (flat and L_) stays at 0.82-1.01x, usually 0.85-0.9x: about 10 cycles per "
        "vector against 5-6 of arithmetic, the planes' traffic.",
    ]),
    ("morphcomposite", [
        "Planes that a quarter of the largest cache does not hold run in horizontal strips (source, "
        "intermediate and destination rows of a strip within a 64th of that cache, the intermediate rows "
        "two strips share carried, the difference right behind each strip's second pass), so the "
        "intermediate no longer goes through memory. What remains is the two flat passes: "
        "open_32f_C3_15x15 at 3840x2160 took 63 ms where the flat erosion and dilation alone took 44 + 36 ms "
        "(the 32f 15x15 erosion 1.4x cv::erode there; see the morphology notes). The 32f 3x3 members take "
        "the flat 3x3 kernel's integer grouping on windows of ordinary values and its fixed comparison "
        "order only where a step meets a NaN, an infinity or -0.",
        "Re-measured alone on one core (ours and OpenCV's in one process, medians of 5, two rounds): the "
        "32f cases at 3840x2160 that sit at 0.92-1.05× (open_32f_C1_5x5, close_32f_C1_5x5, "
        "open/close_32f_C3_3x3, close_32f_C4_3x3, open_32f_C3_15x15) are bound by their flat passes. "
        "open_32f_C1_5x5 takes 10.3-10.9 ms where its erosion and dilation alone take 6.4-7.2 + 6.2-7.1 ms "
        "(the strips save a fifth of the two passes) and cv::morphologyEx 10.3-10.7 ms is two cv::dilate "
        "passes of 5.4-6.7 ms (dilate_32f_C1_5x5 1.0-1.3× there, dilate_32f_C3_3x3 1.02-1.15×). "
        "open_32f_C3_15x15: the flat passes take 25-29 ms each (0.8-0.9× OpenCV), the composite 55-59 ms: "
        "its strips of 60 rows (four mask heights) repeat the 14 rows each pass reads beyond them, a quarter "
        "more row-pass work; strips of 120 and 240 rows measured the same within the 10% spread. "
        "open_16u_C1_15x15 (1.06× in the loaded run) measured 0.56-0.85× alone. open/close_32f_C4_3x3 "
        "(1.00-1.10× in a full run) measured 0.70-1.05× in interleaved runs, one binary's times spreading "
        "27-37 ms with the machine's load; blackhat_8u_C3_15x15 at 1920x1080 (1.06×, noisy) 0.72-0.93×, "
        "blackhat_32f_C1_5x5 there 0.71-0.94×.",
        "One-bit composites run in the same strips over the one-bit passes (no bench case: one-bit planes "
        "up to 3840x2160 fit a quarter of the cache and run whole).",
        "The 3x3 cross of 16u, 16s and 32f (one, three and four channels) folds four destination rows a step "
        "from their six source rows: each source row's centre element and the row runs of three of the four "
        "middle rows serve every destination row they belong to (14 loads and 16 comparisons for four output "
        "vectors, the listed taps 20 and 20); 32f windows of ordinary values only (finite, no -0: tallied "
        "inside the step on planes in the cache, checked row by row past it), the others in list order. "
        "Interleaved A/B on one core (medians of 3, two rounds, a machine shared with builds): the five "
        "16u_C1_cross3 composites at 1920x1080 0.52-0.66 -> 0.37-0.45 ms, at 3840x2160 3.3-4.2 -> 2.4-2.6 ms; "
        "32f_C1_cross3 at 1920x1080 1.3-1.5 -> 1.04-1.22 ms, at 3840x2160 unchanged at 5.4-6.3 ms (bound by "
        "memory: the flat L_dilate and L_erode 32f_C1_cross3 there 0.7-0.8x cv::dilate and cv::erode). AVX2-only build against "
        "OpenCV's AVX2 paths: 16u 1920x1080 0.50-0.70 -> 0.35-0.51 ms (0.52-0.65x), 3840x2160 3.9-4.9 -> "
        "2.6-2.8 ms; 32f C1 1920x1080 1.2-1.7 -> 1.0-1.4 ms (0.52-0.92x), 3840x2160 7.4-9.4 -> 5.4-8.0 ms.",
        "Strips write a few rows per pass, so the flat kernels' own test kept cached stores even where the "
        "destination plane is past the cache, and every destination line was read before it was written. On "
        "planes past half the largest cache the pass that writes the destination last now streams it: the "
        "second pass of opening and closing; for top-hat and black-hat the difference, the second pass "
        "writing its strip into the work buffer (the gradient keeps cached stores: streamed, its difference "
        "measured 8-13% slower on 8u C3 3x3 and cross3 at 3840x2160). Interleaved per case on one core "
        "(main's binary and this one alternately, medians of 3, three rounds, a machine shared with builds): "
        "open_32f_C4_5x5 1920x1080 10.3 -> 8.1 ms (0.78 -> 0.61x), tophat_32f_C4_5x5 there 10.3 -> 9.2 ms, "
        "close_32f_C1_5x5 3840x2160 11.4 -> 9.1 ms (0.83 -> 0.66x), tophat_32f_C1_5x5 there 12.4 -> 9.9 ms "
        "(0.83 -> 0.66x), close_32f_C4_3x3 there 26.7 -> 21.0 ms, open_8u_C3_15x15 there 11.2 -> 10.2 ms; "
        "AVX2-only build against OpenCV's AVX2 paths: open_32f_C4_5x5 3840x2160 37.0 -> 31.4 ms (0.93 -> "
        "0.79x), open_32f_C3_5x5 35.7 -> 32.6 ms (1.03 -> 0.94x). Planes the cache holds (8u C1, 16u C1 up "
        "to 3840x2160, 32f C1 at 1920x1080) run as before. Above the aim remain the 32f C1 5x5 hats at "
        "1920x1080 (0.84x) and 32f C4 3x3 there (0.82-0.87x): two flat passes, each 3.0-3.4 ms per "
        "3840x2160 32f C1 5x5 plane even on pieces the cache holds (see the morphology notes).",
        "Composites now stream their destination from planes of a fifth of the largest cache on (source "
        "and destination two fifths of it; before, the destination alone half of it), so the 8 MB planes "
        "of 32f C1 and 8u C4 at 1920x1080 are written past the 32 MiB cache too: with cached stores each "
        "destination line was read before it was written and the destination pushed out the source rows "
        "the next strips read (strip heights of 8 to 160 rows, and the whole region, measured no better "
        "than the 22 the cache query gives). Interleaved on one core with main's binary (medians of 5, "
        "three to five rounds, a machine shared with builds and other bench runs, unchanged cases "
        "spreading 20-30%): AVX-512 build tophat/blackhat_32f_C1_5x5 at 1920x1080 2.3-2.7 -> 2.1-2.4 ms "
        "(0.80-0.83x -> 0.59-0.82x), the 32f C1 15x15 composites 4.0-4.5 -> 3.5-3.9 ms, the 8u C4 15x15 "
        "ones 3.7-4.3 -> 3.3-3.4 ms; AVX2-only build against OpenCV's AVX2 paths tophat_32f_C1_5x5 0.97 -> "
        "0.87x, blackhat 1.01 -> 0.90x, open 1.02 -> 0.91x, close 0.90 -> 0.84x, tophat_32f_C1_cross3 "
        "1.09 -> 0.86x, blackhat_32f_C1_cross3 0.97 -> 0.76x. The cheap 32f C1 and 8u C4 masks (3x3, "
        "cross3) moved within the spread either way; 8u C3 at 1920x1080 (6.2 MB, below a fifth) ran "
        "12-25% slower streamed and keeps cached stores. The AVX2 32f C1 5x5 composites stay above the "
        "aim: their two flat passes (the ordered 32f sweep, see the morphology notes).",
        "8-bit and 32f composites now stream their destination only where source and destination together"
        " reach the largest cache (16-bit ones still from two fifths). 32f: its passes take other kernels"
        " on streamed rows (the four-row walk, the clean-row check ahead of the 3x3 and plus-sign folds),"
        " and on planes the cache holds twice they ran slower: close_32f_C4_cross3 1920x1080 0.98-1.08x "
        "-> 0.44-0.58x (its row steps of 30720 and 61440 bytes, multiples of 2 KiB, also keep cached "
        "stores in the plus-sign kernel now), open/close_32f_C1_5x5 there 0.97-1.23x -> 0.67-0.97x, the "
        "32f C1 3x3 composites 0.73-0.92x -> 0.60-0.67x, open_32f_C3_5x5 0.93x -> 0.71x. 8u: interleaved "
        "on one core with main's library in one process, close 8u C1 5x5 3840x2160 3.82 -> 2.93 ms (0.88x"
        " -> 0.68x), open 3.86 -> 3.16 ms, open 8u C4 5x5 1920x1080 3.46 -> 3.00 ms (0.78x -> 0.69x); the"
        " 8u C4 15x15 composites at 1920x1080, which gained from streaming two sessions ago, now move "
        "within the spread either way. Streaming no composite at all made 3840x2160 C3 and C4 15x15 "
        "slower (open_32f_C3_15x15 53.8 -> 78.8 ms).",
    ]),
    ("morph_composite_l", [
        "Openings, closings and their hats run in the same strips as the 32-bit composites, with sides in "
        "memory and first-pass sides too (the intermediate rows beyond the region's in-memory sides held "
        "with the strip's), the hats' difference right behind each strip's second pass; the gradient runs "
        "its dilation, erosion and difference strip by strip; the one-bit forms alike. Strips run on planes "
        "apart from each other and from the work buffer; others run whole. Interleaved A/B on one core "
        "(medians of 5, three rounds, a machine shared with builds): L_gradient_32f 3x3 at 1920x1080 "
        "2.3-3.0 -> 1.4-1.6 ms (0.52-0.55×, was up to 1.16×), at 3840x2160 12.1-13.7 -> 7.4-7.9 ms; "
        "L_gradient_8u 3x3 at 3840x2160 1.5-2.1 -> 0.91-1.03 ms, 5x5 2.3-3.0 -> 1.5-1.7 ms; L_blackhat_32f "
        "at 3840x2160 11.1-12.7 -> 8.1-9.1 ms, L_tophat_32f 10.0-11.7 -> 8.6-9.4 ms. The AVX2-only build "
        "alike (L_gradient_32f 3840x2160 11.4-13.4 -> 7.6-7.8 ms, L_gradient_8u 3x3 1.6-1.9 -> 1.0-1.2 ms, "
        "L_blackhat_32f 10.8-12.2 -> 8.4-8.6 ms).",
    ]),
    ("pyramid", [
        "32f one-channel 5-tap halving in the cache: the even-column row pass de-interleaves its samples "
        "within 128-bit blocks only (every sample vector then holds the same order of outputs, each lane "
        "the chain of its own column) and puts each result in order with one permute: 6 loads, 5 in-block "
        "shuffles, 5 multiply-adds and 1 permute per 8 outputs, against 4 more lane-crossing permutes "
        "before; and the row window moves its ring pointers without swapping neighbours (each swap read "
        "back a pointer just stored: about 9% of the 640x480 case). Interleaved with main's build alone on one "
        "core (the machine loaded by other builds): 640x480 96 -> 93 us in medians, 77.5 -> 72.8 us at "
        "best (0.88x -> 0.78x of cv::pyrDown; AVX2-only build 0.95x -> 0.85x), 1920x1080 0.77x -> "
        "0.60-0.70x. At 640x480 the row pass still takes 62% (its loads wait on the source lines: 1.2 MB "
        "of source does not stay in the 1 MB second-level cache beside the rings and the destination), the "
        "vertical pass 15%. Requesting the next row along the row pass measured no gain in the cache.",
        "32f one-channel halving with 7 taps and more: the source columns a run of 256 outputs reads are "
        "split once into even and odd columns (two de-interleaving loads per 8 outputs instead of one per "
        "tap), and the block form and the vertical chain run four vectors at a time; k7 and k13 now take "
        "0.3-0.65x of cv::sepFilter2D's time (0.84-1.26x before), AVX2 alike (0.43-0.55x). Where the source "
        "outgrows half the largest cache (3840x2160 32f) each next source row is requested ahead of its "
        "turn: k5 to k7 gained 10-15% there (the loads of the source rows took about a quarter of the 5-tap "
        "row pass before); "
        "at 640x480 and 1920x1080, where the source stays in the cache, the same requests cost 5-10%.",
        "32f one-channel halving at 3840x2160 (33 MB of source past the 32 MB cache): reading the source and "
        "streaming the 8 MB destination, a memcpy-like pass, takes 2.0-2.9 ms on this core; the 5-tap "
        "halving now takes 2.0-2.1 ms at best and 2.2-3.1 ms in medians (AVX2-only build 0.59-0.65x of "
        "cv::pyrDown, AVX-512 build 0.51-0.79x), against 3.0-3.3 ms at best and 3.2-4.4 ms before (0.76-1.01x "
        "AVX2, 0.66-0.85x AVX-512), in interleaved runs alone on one core. Three changes: where source and "
        "destination together outgrow half the cache query's answer, the destination rows go through a row "
        "of the work area and non-temporal stores (a cached store first reads every destination line); the "
        "next source row is requested chunk by chunk as the compact pass reads the same columns, instead of "
        "all of it before the pass (which then waited for the row's 240 lines first); and the 5-tap "
        "outer-first span reads those chunks split once into even and odd columns (one de-interleaving load "
        "per 8 outputs instead of three). The split form measured 5-8% slower at 640x480 in the cache, so it "
        "runs only with the chunked requests. k7 to k33 gained 5-20% at 3840x2160 from the same requests.",
        "32f three-channel 5-tap halving: the row is split into even and odd pixels 256 pixels at a time and "
        "each piece's outputs are formed right after it (the split and the sums stay in the first-level "
        "cache; the whole row split first left a 46 KB split row at 3840 pixels), and past half the cache "
        "the destination rows stream through a row of the work area as in the one-channel halving. In "
        "repeated calls alone on one core the fastest runs went from 360-371 to 330-341 us at 3840x120 "
        "(split in pieces), from 1.91-2.00 to 1.66-1.82 ms at 1920x1080 and from 7.8-8.6 to 7.2-8.0 ms at "
        "3840x2160 (streaming on top). At 3840x2160 (99.5 MB of source, 24.9 MB of destination) a pass "
        "that reads the source and writes the destination takes 4.7-5.3 ms on this core: about half of "
        "the horizontal pass's time sits in the loads of the split, waiting for source lines although the "
        "next row is requested group by group as the split reads (without the requests 12 ms); requesting "
        "further ahead, or into the second-level cache only, measured the same.",
        "32f three-channel halving with 3 taps and with 7 and more: the even pixels only, as with 5 taps "
        "(the row split into even and odd pixels piece by piece, each compact float by the rule of its float "
        "in the full row, the vertical pass over compact rows straight to the destination); before, every "
        "row was filtered whole, the even output rows formed whole and their even pixels picked. "
        "Interleaved with main's build alone on one core (medians of 5, two rounds, the machine shared with "
        "other benchmarks and builds): AVX-512 build, k3 640x480 256-319 -> 165-211 us (cv::sepFilter2D "
        "360-463 us), 1920x1080 2.9-3.5 -> 2.0-2.7 ms, 3840x2160 12.3-13.5 -> 8.3-9.8 ms (cv 18-21 ms); k7 "
        "640x480 633-791 -> 494-504 us, 1920x1080 5.5-6.9 -> 3.4-3.5 ms, 3840x2160 20.2-25.8 -> "
        "13.8-18.2 ms (cv 27.5-36.5 ms); AVX2-only build against OpenCV's AVX2 paths (fastest of 7), k3 "
        "3840x2160 11.9-12.3 -> 6.7-6.9 ms (cv 14.9-18.9 ms; 1.25x in the loaded whole run before), k3 "
        "640x480 287-310 -> 162 us, k7 3840x2160 19.6-20.1 -> 11.6-14.6 ms, k7 640x480 685-736 -> "
        "363-502 us. At 3840x2160 the 3- and 5-tap halvings now take about the same time (6.6-6.9 and "
        "7.5-7.9 ms at best): the source read bounds both.",
        "16u three-channel 5-tap halving at 640x480 (1.8 MB of source, past the second-level cache): the "
        "horizontal pass takes 58% (5 widening loads and 3 multiplies per 8 outputs from the split row), "
        "the vertical one 29%. Widening the split row once to 32-bit lanes (plain loads in the sums, twice "
        "the split's stores) measured no gain (fastest of 7: 288-339 against 317-369 us), so it stays as "
        "it was. Alone on one core the case measured 233-373 us in rounds minutes apart (cv::pyrDown "
        "292-305 us), the machine shared with six benchmark processes: 0.80-1.19x with the same binary.",
        "32f three-channel halving with 3 and 5 taps: the interior no longer splits the row into even and"
        " odd pixels; each even pixel is one four-lane vector (its three floats and the next, whose "
        "result is dropped), stored 16 bytes at a time 12 bytes apart (the dropped lane lands on the next"
        " pixel's first float, which the next store writes; stores stay inside the interior), and "
        "neighbouring pixels share three of their five samples: two loads, five operations and one store "
        "per output pixel, the split's 12 lane-crossing permutes, 6 blends and 6 stores per 16 pixels "
        "gone. AVX2-only EPYC, main's binary and this one interleaved with cv::pyrDown in one process: k5"
        " 640x480 1.02-1.12x -> 0.68-0.71x, 1920x1080 0.86x -> 0.57-0.65x, 3840x2160 0.89-1.07x -> "
        "0.73-0.80x; k3 640x480 0.55-0.75x -> 0.34-0.41x. The row loop runs at about 2.2 cycles per "
        "output pixel (the multiply ports allow 1.5). Two even pixels per eight-lane vector took five "
        "128-bit inserts per pair (0.96x); one pixel a vector for 7 taps, 9 operations a pixel, lost to "
        "the split (460 -> 555 us). 8u three-channel 3 and 5 taps pick the bytes of five even pixels "
        "straight from the row (two 16-byte loads and one byte shuffle per tap offset, widening to 16 "
        "bits): 4.74 M -> 4.39 M instructions at 640x480 for the horizontal pass, 0.84x -> 0.82x of "
        "cv::pyrDown at 640x480 and 1920x1080. 16u three-channel 5 taps: the horizontal pass with its "
        "split is 78% of the work (7.08 M against 2.00 M instructions at 640x480); four pair entries span"
        " 20 bytes, so one load and one shuffle per 128-bit lane cannot form them.",
    ]),
    ("floodfill", [
        "The maze cases (one-pixel corridors) are bound by the latency of first touches: in the 8u "
        "three-channel maze at 1920x1080 half the samples of the neighbour-row search sit on the first "
        "load of the row beyond a span, a line the walk has not read yet (the corridors turn every few "
        "pixels). Requesting that pixel when the span is pushed measured no change over eight interleaved "
        "runs (median ratio to cv::floodFill 0.96-1.02 with and without), so it was left out. Both "
        "libraries walk the same spans; on this shared machine one maze case's ratio ranged 0.72-1.62 "
        "between runs minutes apart, so the maze rows above are parity within that spread. The one-channel "
        "searches now test one 16-byte piece before whole vectors and the three-channel rows use 32-byte "
        "vectors: with AVX-512 the maze cases took 8-26% less time than before (interleaved A/B alone on one "
        "core; the three-channel maze from 1.02-1.10× to 0.89-0.95× of cv::floodFill, the one-channel ones "
        "0.72-0.90×); the AVX2-only build, whose vectors were already 32 bytes, is unchanged within the "
        "spread. In the results run above two 3840x2160 mazes read 1.08× (8u) and 1.15× (32s); "
        "re-measured interleaved minutes later they ran at 0.74× and 0.84×.",
        "The gradient fills on noise now test a short scan at once: where the columns of the scan fit in one "
        "vector of at most 16 pixels inside the row, every step into them (from the popped span, from the left "
        "and from the right neighbour) and their mask bytes give bit masks, and the runs are walked by their "
        "bits, the one-pixel extensions taking over only where a run leaves the vector. The three-channel "
        "integer fills extend runs a 32-byte vector of whole pixels at a time, as the one-channel fills did. "
        "Interleaved A/B alone on one core against main's build, ratio to cv::floodFill in the same process: "
        "grad8_8u_C1_noise 0.87-1.03x before, 0.59-0.69x after (AVX2-only build 0.89-0.91x, 0.60-0.61x); "
        "grad8_32f_C1_noise 0.81-0.89x, 0.57-0.72x (AVX2 0.84-0.92x, 0.58-0.66x); grad4_8u_C3_smooth "
        "0.68-0.83x, 0.25-0.33x (AVX2 0.63-0.71x, 0.24-0.27x); the smooth one-channel fills, whose scans "
        "are whole rows, unchanged within the spread.",
        "The same bit walk in the plain and range fills (one vector of at most 16 pixels around a scan of at "
        "most 16 columns) took the one-channel noise cases to 0.74-0.99 of their time, but the 32-bit mazes "
        "to 0.94-1.41, most above 1.1 (their scans are mostly one column whose single pixel decides; with one-column scans "
        "left to the pixel searches the mazes were 0.80-1.03 of their time and their ratio to cv::floodFill "
        "no better, within a spread of 17-31 ms between rounds of one case); it was not kept. In the results run "
        "above (the plain and range fills' code as before) plain4_32s_C1_maze at 3840x2160 read 1.19x and "
        "range4_8u_C1_maze at 1920x1080 1.01x; re-measured alone minutes later, three runs of five "
        "repetitions, they ran at 0.79-0.85x and 0.65-1.00x.",
        "The plain 4-connected 32s maze at 3840x2160 re-measured alone on one core, interleaved with the "
        "same build's cv::floodFill: 0.82-0.85x (AVX-512 build) and 0.84-0.88x (AVX2-only build) in medians "
        "of rounds, single rounds 0.74-1.21x while other groups loaded the memory system. At 1920x1080, where "
        "the plane stays in the cache, each pixel costs about as much (19 against 24 ns at 3840x2160): the "
        "walk is bound by its own branches and first touches, not by bandwidth. Requesting rows y - 2 and "
        "y + 2 of each popped span (both ends) gave no gain (median ratio 0.85 without, 0.95 with); one-channel "
        "vectors capped at 32 bytes in the AVX-512 build took 5-15% less on mazes and noise but 40-60% more on "
        "uniform regions (long runs), and a 32-byte piece before the whole vectors lost on mazes; none was kept.",
        "Gradient fills on noise fill a few pixels (1 to 35 for 4-connected fills here) and spend their "
        "time clearing the visited mask (8.3 MB at 3840x2160, 2 MB at 1920x1080). Masks of an eighth of "
        "the largest cache and more (the library's cache query) are now cleared with non-temporal stores "
        "over whole lines (the bytes around them ordinary, one fence after): a cached store first reads "
        "every line from memory. AVX2-only EPYC, main's binary and this one interleaved with "
        "cv::floodFill in one process, 3840x2160: grad4_8u_C1_noise 279-442 -> 193-228 us (about "
        "0.4-0.5x), grad4_8u_C3_noise 559-847 -> 212-283 us, grad4_32f_C1_noise 578-753 -> 231-321 us; "
        "the whole-image smooth fills, which read the mask back, within the spread (grad4_8u_C3_smooth "
        "5.0-5.3 -> 4.5-5.0 ms). At 1920x1080 streaming lost (8u C1 about 39 -> 56 us), so masks there "
        "keep cached stores. Clearing row by row measured slower than one streamed pass and the frame "
        "loop (231-285 against 214-231 us).",
    ]),
    ("watershed", [
        "Gradient segmentation is bound by instructions and branch misses, not by memory: about 150 "
        "instructions and one mispredicted branch per pixel at 640x480 (callgrind), the queue's pop and push "
        "about a third of them. A pixel whose neighbours hold one label value (nearly all) takes it "
        "without the channel differences: one test on a word of the neighbours' bytes (a byte is 0 or 255 "
        "exactly when its bits are equal), and the seeding passes over eight pixels with no label near "
        "them at once; this took the case from 1.1-1.3x to about 0.7x cv::watershed on both builds. The "
        "queue as blocks of 32-bit entries, with the rows of the pixel eight pops ahead requested early, "
        "measured no change at 640x480 and 1920x1080; a free list of nodes, a branch-free push and a loop "
        "over the bits of the open neighbours measured no gain or a loss; none was kept.",
    ]),
])

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def fmt_time(us):
    if us is None:
        return "—"
    if us < 1000:
        return "%.1f µs" % us
    if us < 1e6:
        return "%.2f ms" % (us / 1e3)
    return "%.2f s" % (us / 1e6)


def fmt_ratio(r):
    return "—" if r is None else "%.2f×" % r


def fmt_diff(d):
    if d is None:
        return "—"
    if d == int(d):
        return "%d" % d
    return "%.2g" % d


def load(paths):
    """run name -> {"time": µs, "cv": spread or None, "counters", "error", "repetitions"}."""
    context = {}
    runs = OrderedDict()
    context["runs"] = []  # (date, families measured), one per file
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        dates = context["runs"]
        context.update(data.get("context", {}))
        context["runs"] = dates
        entries = data.get("benchmarks", [])
        families = OrderedDict((e.get("run_name", e["name"]).split("/")[0], None) for e in entries)
        dates.append((data.get("context", {}).get("date", "?"), list(families)))
        has_median = any(e.get("aggregate_name") == "median" for e in entries)
        for e in entries:
            name = e.get("run_name", e["name"])
            if e.get("error_occurred"):
                runs[name] = {"time": None, "cv": None, "counters": {},
                              "error": e.get("error_message", "error"), "repetitions": 1}
                continue
            aggregate = e.get("aggregate_name") if e.get("run_type") == "aggregate" else None
            if has_median and aggregate == "cv":
                if name in runs:
                    runs[name]["cv"] = e["real_time"]  # a fraction, not a time
                continue
            if has_median and aggregate != "median":
                continue
            t = e["real_time"] * UNIT_TO_US[e.get("time_unit", "ns")]
            counters = {k: v for k, v in e.items() if k == "maxdiff"}
            runs[name] = {"time": t, "cv": None, "counters": counters, "error": None,
                          "repetitions": e.get("repetitions", 1)}
    return context, runs


def size_key(res):
    m = re.match(r"(\d+)x(\d+)$", res)
    return (int(m.group(1)) * int(m.group(2))) if m else 0


def cpu_info():
    info = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if ":" not in line:
                    continue
                k, v = [s.strip() for s in line.split(":", 1)]
                if k in ("model name", "flags") and k not in info:
                    info[k] = v
    except OSError:
        pass
    return info


MIN_TIME = None


def main(argv):
    global MIN_TIME
    args = argv[1:]
    if len(args) >= 2 and args[0] == "--min-time":
        MIN_TIME = args[1]
        args = args[2:]
    if not args:
        sys.stderr.write("usage: report.py [--min-time SECONDS] results.json [more.json ...]\n")
        return 2
    context, runs = load(args)

    cases = OrderedDict()  # (family, case) -> OrderedDict(res -> {side: run})
    for name, run in runs.items():
        # Google Benchmark appends options such as "real_time" to the name.
        parts = [p for p in name.split("/") if p not in ("real_time", "process_time", "manual_time")]
        if len(parts) != 4:
            continue
        family, case, res, side = parts
        cases.setdefault((family, case), OrderedDict()).setdefault(res, {})[side] = run

    cpu = cpu_info()
    flags = set(cpu.get("flags", "").split())
    isa = [x for x in ("avx2", "fma", "avx512f", "avx512bw") if x in flags]
    out = []
    w = out.append
    w("# Benchmarks: oxvcv against OpenCV")
    w("")
    n_runs = len(context["runs"])
    w("Written by `bench/run.sh` from %s; do not edit by hand." % (
        "one run of `oxvcv_bench`" if n_runs == 1 else
        "%d runs of `oxvcv_bench`, families as listed under run (a case measured in a later run replaces "
        "an earlier one)" % n_runs))
    w("")
    w("| | |")
    w("|---|---|")
    w("| CPU | %s (%s logical CPUs, %s MHz) |" % (
        context.get("cpu_model") or cpu.get("model name", "unknown"),
        context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?")))
    w("| vector extensions | %s |" % (", ".join(isa) if isa else "none of avx2/fma/avx512"))
    caches = context.get("caches", [])
    if caches:
        w("| caches | %s |" % ", ".join(
            "L%d%s %d KiB" % (c["level"], {"Data": "d", "Instruction": "i"}.get(c["type"], ""), c["size"] // 1024)
            for c in caches))
    counts = sorted(set(r.get("repetitions", 1) for r in runs.values())) or [1]
    reps = str(counts[0]) if len(counts) == 1 else "%d to %d" % (counts[0], counts[-1])
    if n_runs == 1:
        when = context["runs"][0][0]
    else:
        when = "; ".join("%s (%s)" % (d, ", ".join(f)) for d, f in context["runs"])
    w("| run | %s; median of %s repetition(s)%s per benchmark |" % (
        when, reps, ", at least %s s each" % MIN_TIME if MIN_TIME else ""))
    w("| OpenCV | %s, %s thread(s); CPU features: %s |" % (
        context.get("opencv_version", "?"), context.get("opencv_threads", "?"),
        context.get("opencv_cpu_features", "?")))
    w("| oxvcv vector kernels | %s |" % context.get("oxvcv_vector_kernels", "?"))
    w("")
    w("Times are medians of the repetitions (real time per call, single thread, same data for both "
      "libraries in one process). Ratios are oxvcv's time over the other side's: below 1 oxvcv is faster. "
      "Images are a smooth pattern plus noise; sizes are the source region. `maxdiff` is the largest "
      "absolute difference between the two libraries' outputs (a check that both sides compute the same "
      "operation, not a measure of accuracy). `spread` is the larger coefficient of variation of the "
      "sides' repetitions; above 5% the case is marked noisy. The memcpy side copies the destination's "
      "bytes in one `memcpy`.")
    w("")
    notes = [TARGET_NOTES[f] for f in TARGET_NOTES if any(fam == f for fam, _ in cases)]
    if notes:
        w("Targets: " + "; ".join(notes) + ".")
    w("")

    misses = []
    tables = []
    for family, title in FAMILIES.items():
        fam_cases = [(c, v) for (f, c), v in cases.items() if f == family]
        if not fam_cases:
            tables.extend(["## " + title, "", "Not measured in this run.", ""])
            continue
        has_target = any(target_for(family, c) for c, _ in fam_cases)
        has_memcpy = any("memcpy" in sides for _, v in fam_cases for sides in v.values())
        t = []
        t.append("## " + title)
        t.append("")
        head = "| case | size | oxvcv | OpenCV | oxvcv/OpenCV |"
        rule = "|---|---|---:|---:|---:|"
        if has_memcpy:
            head += " memcpy | oxvcv/memcpy |"
            rule += "---:|---:|"
        head += " spread | maxdiff | target |"
        rule += "---:|---:|:---:|"
        t.append(head)
        t.append(rule)
        met = total = 0
        for case, by_res in fam_cases:
            for res in sorted(by_res, key=size_key):
                sides = by_res[res]
                oxv, cv, mc = sides.get("oxv"), sides.get("cv"), sides.get("memcpy")

                def tm(r):
                    return None if r is None else r["time"]

                def ratio(a, b):
                    ta, tb = tm(a), tm(b)
                    return ta / tb if ta is not None and tb else None

                r_cv = ratio(oxv, cv)
                r_mc = ratio(oxv, mc)
                verdict = "—"
                target = target_for(family, case)
                if target:
                    ref, limit, aim = target
                    r = r_mc if ref == "memcpy" else r_cv
                    if r is not None:
                        total += 1
                        if r <= limit:
                            met += 1
                            verdict = "ok" if aim is None or r <= aim else "ok (above aim)"
                        else:
                            verdict = "**miss**"
                            misses.append((family, case, res, r, ref))
                errors = [s + ": " + v["error"] for s, v in sides.items() if v.get("error")]
                row = "| %s | %s | %s | %s | %s |" % (case, res, fmt_time(tm(oxv)), fmt_time(tm(cv)), fmt_ratio(r_cv))
                if has_memcpy:
                    row += " %s | %s |" % (fmt_time(tm(mc)), fmt_ratio(r_mc))
                diff = oxv["counters"].get("maxdiff") if oxv else None
                spreads = [v["cv"] for v in sides.values() if v.get("cv") is not None]
                spread = max(spreads) if spreads else None
                if spread is not None and spread > NOISY and verdict != "—":
                    verdict += " (noisy)"
                row += " %s | %s | %s |" % ("—" if spread is None else "%.0f%%" % (100 * spread), fmt_diff(diff),
                                            "error: " + "; ".join(errors) if errors else verdict)
                t.append(row)
        t.append("")
        if family in BOUNDS:
            t.append("What bounds these cases: " + " ".join(BOUNDS[family]))
            t.append("")
        if has_target:
            t.insert(2, "%d of %d cases meet the target." % (met, total))
            t.insert(3, "")
        tables.extend(t)

    w("## Summary")
    w("")
    if misses:
        w("%d case(s) miss their target:" % len(misses))
        w("")
        for family, case, res, r, ref in misses:
            w("- %s/%s at %s: %s %s" % (family, case, res, fmt_ratio(r), "of memcpy" if ref == "memcpy" else "of OpenCV"))
    else:
        w("Every measured case meets its target.")
    w("")
    out.extend(tables)
    sys.stdout.write("\n".join(out).rstrip() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
