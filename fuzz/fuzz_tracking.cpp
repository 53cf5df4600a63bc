// Sub-pixel copies and windows, line sampling, lens undistortion and the
// camera maps on fuzzed arguments, against the family's check orders:
//   CopySubpix: -8 source or destination; -6 height, width; -16 source step
//     below the row, destination step; -108 (16u, 32f, 16u32f source; every
//     form but 8u the destination); -5 a non-finite shift for integer
//     destinations; -9998 the (w + 1) x (h + 1) pixels read sharing a byte
//     with those written.
//   CopySubpixIntersect: -8 planes, then pMin, pMax; -6 source, destination;
//     -16 source, destination; -108 as above (destination always); -5 NaN
//     point; -9998.
//   SampleLine: -8 source, destination; -6; -16; -108; -11 a point outside.
//   UndistortRadial: -8 source, destination; -6; -16; -108; -5 fx or fy of
//     zero or NaN; -9998 planes, or the work buffer, sharing a byte.
//     CreateMapCameraUndistort: -8, -8, -6, -16, -16, -108, -108, -5, -9998
//     the work buffer sharing a byte with a map.  UndistortGetSize: -8, -6,
//     -232.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_hostile.h"
#include "common/fuzz_planes.h"
#include "common/fuzz_thunk.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// ---- sub-pixel copies and windows ---------------------------------------------------------------
struct SubpixExport {
  // The bare type suffix; fuzzCopy and fuzzIntersect put their own prefix before it to build the
  // reported name.
  const char* name;
  // Kept apart because the converting forms differ: 8u32f reads 1 byte and writes 4 per pixel, so
  // each plane has its own row length and step rule.
  int32_t srcElem, dstElem;
  // dstAligned matters to fuzzCopy only, as fuzzIntersect tests the destination step for each
  // form. scaled must agree with the thunk types, because it selects the signatures with the extra
  // int32_t.
  bool srcAligned, dstAligned, integerDst, scaled;
  // Cast back to CopySfs when scaled is set, otherwise to Copy.
  void* copy;
  // Cast back to CutSfs when scaled is set, otherwise to Cut.
  void* intersect;
};

using Copy = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, float, float);
using CopySfs = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, float, float, int32_t);
using Cut = StatusCode (*)(const void*, int32_t, ImageSize, void*, int32_t, ImageSize, ImagePointF, ImagePoint*,
                           ImagePoint*);
using CutSfs = StatusCode (*)(const void*, int32_t, ImageSize, void*, int32_t, ImageSize, ImagePointF, ImagePoint*,
                              ImagePoint*, int32_t);

// Only the 8u16u row is scaled, so only its thunks are built from CopySfs and CutSfs.
const SubpixExport kSubpix[] = {
    {"8u", 1, 1, false, false, true, false, OXV_FUZZ_THUNK(Copy, oxviCopySubpix_8u_C1R),
     OXV_FUZZ_THUNK(Cut, oxviCopySubpixIntersect_8u_C1R)},
    {"16u", 2, 2, true, true, true, false, OXV_FUZZ_THUNK(Copy, oxviCopySubpix_16u_C1R),
     OXV_FUZZ_THUNK(Cut, oxviCopySubpixIntersect_16u_C1R)},
    {"32f", 4, 4, true, true, false, false, OXV_FUZZ_THUNK(Copy, oxviCopySubpix_32f_C1R),
     OXV_FUZZ_THUNK(Cut, oxviCopySubpixIntersect_32f_C1R)},
    {"8u32f", 1, 4, false, true, false, false, OXV_FUZZ_THUNK(Copy, oxviCopySubpix_8u32f_C1R),
     OXV_FUZZ_THUNK(Cut, oxviCopySubpixIntersect_8u32f_C1R)},
    {"16u32f", 2, 4, true, true, false, false, OXV_FUZZ_THUNK(Copy, oxviCopySubpix_16u32f_C1R),
     OXV_FUZZ_THUNK(Cut, oxviCopySubpixIntersect_16u32f_C1R)},
    {"8u16u", 1, 2, false, true, true, true, OXV_FUZZ_THUNK(CopySfs, oxviCopySubpix_8u16u_C1R_Sfs),
     OXV_FUZZ_THUNK(CutSfs, oxviCopySubpixIntersect_8u16u_C1R_Sfs)},
};

// The else-if chain repeats the check order, so moving a branch changes the prediction for calls
// with two faults.
void fuzzCopy(FuzzInput& in) {
  const SubpixExport& e = in.pick(kSubpix);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height;
  int32_t ss = 0, ds = 0;
  // The steps are drawn against w pixels although w + 1 are read per row. With 8u, width 10 and
  // step 10, the eleventh pixel of a row is the first byte of the next.
  if (!step32(in, w * e.srcElem, e.srcElem, &ss) || !step32(in, w * e.dstElem, e.dstElem, &ds)) return;
  const bool ns = in.byte() < 8, nd = in.byte() < 8;
  const float dx = specialFloat(in), dy = specialFloat(in);
  // Drawn for each form but passed only to the scaled one. No branch below looks at it, so no
  // value of it may cause a refusal.
  const int32_t sf = scaleFactor(in);
  StatusCode expect = StatusNoError;
  // With 16u and width 10 a source step of 19 is below the 20-byte row and gives the step error,
  // while 21 is long enough but odd and gives the alignment error. Non-finite shifts matter only
  // when the destination holds integers.
  if (ns || nd) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < w * e.srcElem || ds < w * e.dstElem) expect = StatusStepError;
  else if ((e.srcAligned && ss % e.srcElem) || (e.dstAligned && ds % e.dstElem)) expect = StatusStepAlignmentError;
  else if (e.integerDst && !(std::isfinite(dx) && std::isfinite(dy))) expect = StatusBadArgument;
  // Only accepted calls are limited, to 65536 pixels; refused ones go ahead at any size.
  if (expect == StatusNoError && w * h > (int64_t{1} << 16)) return;
  // The call reads one column right of the region and one row below it.
  const std::vector<PlaneArg> planes = {{h + 1, (w + 1) * e.srcElem, ss, e.srcElem, false, ns},
                                        {h, w * e.dstElem, ds, e.dstElem, true, nd}};
  const ImageSize r{roi.width, roi.height};
  // Held in a local because checkPlanesCall gets its c_str(), which must stay valid for the whole
  // call.
  const std::string name = std::string("CopySubpix_") + e.name;
  checkPlanesCall(in, name.c_str(), planes, 0, expect, [&](uint8_t* const* p, uint8_t*) {
    return e.scaled ? reinterpret_cast<CopySfs>(e.copy)(p[0], ss, p[1], ds, r, dx, dy, sf)
                    : reinterpret_cast<Copy>(e.copy)(p[0], ss, p[1], ds, r, dx, dy);
  });
}

// The usual values are eighths from -20 to 59.875, which float holds exactly. The draw is cast to
// signed before 20 is subtracted, so a draw of 5 gives -15.
float coordinate(FuzzInput& in) {
  if (in.byte() < 200) return static_cast<float>(static_cast<int32_t>(in.below(80)) - 20) + in.below(8) * 0.125f;
  return specialFloat(in);
}

// Source and destination sizes are drawn independently and the point is not tied to either. A
// window partly or wholly outside the source is therefore an accepted call.
void fuzzIntersect(FuzzInput& in) {
  const SubpixExport& e = in.pick(kSubpix);
  const Region32 src = region32(in), dst = region32(in);
  const int64_t sw = src.width, sh = src.height, dw = dst.width, dh = dst.height;
  int32_t ss = 0, ds = 0;
  if (!step32(in, sw * e.srcElem, e.srcElem, &ss) || !step32(in, dw * e.dstElem, e.dstElem, &ds)) return;
  const bool ns = in.byte() < 8, nd = in.byte() < 8, nMin = in.byte() < 8, nMax = in.byte() < 8;
  // Braced initialisers are evaluated left to right, so x is drawn before y. As plain function
  // arguments the order would be unspecified.
  const ImagePointF point{coordinate(in), coordinate(in)};
  const int32_t sf = scaleFactor(in);
  StatusCode expect = StatusNoError;
  // All four pointers share one status. The destination remainder needs no flag, since for 8u the
  // divisor is 1. Only NaN coordinates are refused; infinite ones are expected to succeed.
  if (ns || nd || nMin || nMax) expect = StatusNullPointer;
  else if (sw < 1 || sh < 1 || dw < 1 || dh < 1) expect = StatusSizeError;
  else if (ss < sw * e.srcElem || ds < dw * e.dstElem) expect = StatusStepError;
  else if ((e.srcAligned && ss % e.srcElem) || ds % e.dstElem) expect = StatusStepAlignmentError;
  else if (std::isnan(point.x) || std::isnan(point.y)) expect = StatusBadArgument;
  // Both regions are limited, because either one can be large while the other is small.
  if (expect == StatusNoError && (sw * sh > (int64_t{1} << 16) || dw * dh > (int64_t{1} << 16))) return;
  // The source plane covers exactly the source region, without the extra row and column that
  // fuzzCopy provides.
  const std::vector<PlaneArg> planes = {{sh, sw * e.srcElem, ss, e.srcElem, false, ns},
                                        {dh, dw * e.dstElem, ds, e.dstElem, true, nd}};
  const ImageSize rs{src.width, src.height}, rd{dst.width, dst.height};
  const std::string name = std::string("CopySubpixIntersect_") + e.name;
  const PlanesResult res =
      checkPlanesCall(in, name.c_str(), planes, 16, expect, [&](uint8_t* const* p, uint8_t* out) {
        // The test of out comes before the offset is added on the next line: null plus 8 would no
        // longer compare as null.
        ImagePoint* mn = nMin || !out ? nullptr : reinterpret_cast<ImagePoint*>(out);
        ImagePoint* mx = nMax || !out ? nullptr : reinterpret_cast<ImagePoint*>(out + 8);
        return e.scaled ? reinterpret_cast<CutSfs>(e.intersect)(p[0], ss, rs, p[1], ds, rd, point, mn, mx, sf)
                        : reinterpret_cast<Cut>(e.intersect)(p[0], ss, rs, p[1], ds, rd, point, mn, mx);
      });
  (void)res;
}

// ---- line sampling ---------------------------------------------------------------------------------
struct LineExport {
  const char* name;
  // The product is the pixel size, but alignment goes by elem alone. A 16u C3 step of 62 is
  // accepted for a 10-pixel row of 60 bytes although it is not a multiple of 6.
  int32_t elem, channels;
  void* fn;
};
using Line = StatusCode (*)(const void*, int32_t, ImageSize, void*, ImagePoint, ImagePoint);

// Pixel pointers are void, so the one Line signature serves each type and channel count.
const LineExport kLines[] = {
    {"SampleLine_8u_C1R", 1, 1, OXV_FUZZ_THUNK(Line, oxviSampleLine_8u_C1R)},   {"SampleLine_8u_C3R", 1, 3, OXV_FUZZ_THUNK(Line, oxviSampleLine_8u_C3R)},
    {"SampleLine_16u_C1R", 2, 1, OXV_FUZZ_THUNK(Line, oxviSampleLine_16u_C1R)}, {"SampleLine_16u_C3R", 2, 3, OXV_FUZZ_THUNK(Line, oxviSampleLine_16u_C3R)},
    {"SampleLine_32f_C1R", 4, 1, OXV_FUZZ_THUNK(Line, oxviSampleLine_32f_C1R)}, {"SampleLine_32f_C3R", 4, 3, OXV_FUZZ_THUNK(Line, oxviSampleLine_32f_C3R)},
};
// Gives a coordinate inside the side for 230 of the 256 byte values. A side of zero or less gives
// 0 there, since below would otherwise be asked for an empty range or a negative number cast to a
// huge one.
int32_t linePoint(FuzzInput& in, int32_t side) {
  static const int32_t special[] = {-1, INT32_MIN, INT32_MAX, 0};
  if (in.byte() < 230) return side > 0 ? static_cast<int32_t>(in.below(static_cast<uint32_t>(std::min(side, 1 << 20)))) : 0;
  const int32_t v = in.pick(special);
  // The 0 in the list stands for the side itself, the first coordinate past the end: for a side of
  // 40 it gives 40, where 39 is the last valid one.
  return v == 0 ? side : v;
}

void fuzzLine(FuzzInput& in) {
  const LineExport& e = in.pick(kLines);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height, pixel = int64_t{e.elem} * e.channels;
  int32_t ss = 0;
  if (!step32(in, w * pixel, e.elem, &ss)) return;
  // Each point takes x from the width and y from the height, in that order, as braces guarantee.
  const ImagePoint a{linePoint(in, roi.width), linePoint(in, roi.height)};
  const ImagePoint b{linePoint(in, roi.width), linePoint(in, roi.height)};
  const bool ns = in.byte() < 8, nd = in.byte() < 8;
  StatusCode expect = StatusNoError;
  // Both end points must lie in the region, and a bad coordinate counts only after the pointers,
  // size and step have passed.
  if (ns || nd) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < w * pixel) expect = StatusStepError;
  else if (ss % e.elem) expect = StatusStepAlignmentError;
  else if (a.x < 0 || a.y < 0 || b.x < 0 || b.y < 0 || a.x >= w || a.y >= h || b.x >= w || b.y >= h)
    expect = StatusOutOfRange;
  // The limit is four times that of the copies; the output here grows with the length of one line,
  // not with the area.
  if (expect == StatusNoError && w * h > (int64_t{1} << 18)) return;
  // The destination holds max(|dx|, |dy|) + 1 pixels (for a refused call, one).
  const int64_t n = expect == StatusNoError
                        ? std::max(std::llabs(int64_t{b.x} - a.x), std::llabs(int64_t{b.y} - a.y)) + 1
                        : 1;
  // The export takes no destination step, so the line is described as one row whose step equals
  // its length.
  const std::vector<PlaneArg> planes = {{h, w * pixel, ss, e.elem, false, ns}, {1, n * pixel, n * pixel, e.elem, true, nd}};
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) {
    return reinterpret_cast<Line>(e.fn)(p[0], ss, r, p[1], a, b);
  });
}

// ---- undistortion ------------------------------------------------------------------------------
struct UndistortExport {
  const char* name;
  int32_t elem, channels;
  void* fn;
};
using Undistort = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, float, float, float, float, float,
                                 float, uint8_t*);

// One signature covers all six rows, so unlike the sub-pixel table no flag is needed to choose a
// cast.
const UndistortExport kUndistort[] = {
    {"UndistortRadial_8u_C1R", 1, 1, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_8u_C1R)},
    {"UndistortRadial_8u_C3R", 1, 3, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_8u_C3R)},
    {"UndistortRadial_16u_C1R", 2, 1, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_16u_C1R)},
    {"UndistortRadial_16u_C3R", 2, 3, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_16u_C3R)},
    {"UndistortRadial_32f_C1R", 4, 1, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_32f_C1R)},
    {"UndistortRadial_32f_C3R", 4, 3, OXV_FUZZ_THUNK(Undistort, oxviUndistortRadial_32f_C3R)},
};
// Camera constants: mostly plausible for the region, sometimes anything.
float cameraValue(FuzzInput& in, float usual) {
  // Yields usual times a multiple of 0.25 from -2 to 2. With usual 40, a draw of 12 gives 40 * 4 *
  // 0.25 = 40, and a draw of 8 gives zero, so zero focal lengths arise here as well as from
  // specialFloat.
  if (in.byte() < 200) return usual * (static_cast<float>(in.below(17)) - 8.0f) * 0.25f;
  return specialFloat(in);
}

// Written as a negation so that NaN, for which both comparisons are false, counts as bad along
// with both zeros. Negative and infinite values pass.
bool badFocal(float f) { return !(f < 0.0f || f > 0.0f); }

// The work buffer: null, or exactly the size the query reports.
bool undistortBuffer(FuzzInput& in, ImageSize roi, Block* buffer, bool* useBuffer) {
  // A marker value: if it has changed after a refusal, the query wrote to its output.
  int32_t size = -77;
  const bool nullSize = in.byte() < 8;
  const StatusCode q = oxviUndistortGetSize(roi, nullSize ? nullptr : &size);
  StatusCode qExpect = StatusNoError;
  if (nullSize) qExpect = StatusNullPointer;
  else if (roi.width < 1 || roi.height < 1) qExpect = StatusSizeError;
  // With bad arguments the status must match exactly. With good ones StatusSizeTooLarge is
  // accepted besides success, as the prediction does not model that limit.
  if (qExpect != StatusNoError || q != StatusSizeTooLarge)
    FUZZ_CHECK(q == qExpect, "UndistortGetSize: status %d, the order gives %d", q, qExpect);
  if (q != StatusNoError) {
    // Covers the too-large refusal as well as the predicted ones.
    FUZZ_CHECK(size == -77, "UndistortGetSize refused with %d but wrote", q);
    *useBuffer = false;
    // A refused query does not end the case: the caller goes on with a null work buffer, so the
    // main call meets the same bad region itself.
    return true;
  }
  // Returning false makes the caller drop the case.
  if (size > kMaxBytes) return false;
  *useBuffer = in.byte() < 160;
  // The block has the reported size with nothing to spare, so the run is held to what the query
  // promised.
  if (*useBuffer) *buffer = Block(size, 0xCD, in.below(64));
  return true;
}

// Accepted calls cover three memory set-ups: no work buffer, a separate one, and one laid over a
// plane, which must be refused.
void fuzzUndistort(FuzzInput& in) {
  const UndistortExport& e = in.pick(kUndistort);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height, row = w * e.channels * e.elem;
  int32_t ss = 0, ds = 0;
  if (!step32(in, row, e.elem, &ss) || !step32(in, row, e.elem, &ds)) return;
  const bool ns = in.byte() < 8, nd = in.byte() < 8;
  // The usual focal lengths equal the region's sides, the usual centre is its middle, and the
  // usual coefficients are small. Declarators are initialised left to right, which fixes the order
  // of the draws.
  const float fx = cameraValue(in, float(w)), fy = cameraValue(in, float(h)), cx = cameraValue(in, 0.5f * w),
              cy = cameraValue(in, 0.5f * h), k1 = cameraValue(in, 0.2f), k2 = cameraValue(in, 0.05f);
  const ImageSize r{roi.width, roi.height};
  Block buffer;
  bool useBuffer = false;
  if (!undistortBuffer(in, r, &buffer, &useBuffer)) return;
  StatusCode expect = StatusNoError;
  // Nothing here looks at cx, cy, k1 or k2, so even NaN in them is expected to succeed.
  if (ns || nd) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < row || ds < row) expect = StatusStepError;
  else if (ss % e.elem || ds % e.elem) expect = StatusStepAlignmentError;
  else if (badFocal(fx) || badFocal(fy)) expect = StatusBadArgument;
  // The limit is 16384 pixels, a quarter of that for the copies.
  if (expect == StatusNoError && w * h > (int64_t{1} << 14)) return;
  // Sometimes the work buffer starts at the source's or the destination's
  // first byte: refused last, before a byte of it is touched.
  const uint8_t onPlane = in.byte();
  // Values from 240 up ask for the overlap and the low bit picks the plane: 240 the source, 241
  // the destination. A null plane has no first byte to share, so it rules the overlap out.
  const bool bufferOnPlane = useBuffer && onPlane >= 240 && !(onPlane & 1 ? nd : ns);
  // Only a predicted success is replaced. An earlier refusal keeps its status, because the overlap
  // is checked last.
  if (bufferOnPlane && expect == StatusNoError) expect = StatusInPlaceNotSupported;
  const std::vector<PlaneArg> planes = {{h, row, ss, e.elem, false, ns}, {h, row, ds, e.elem, true, nd}};
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) {
    // The overlapping pointer can be formed only here, where the plane addresses are known. The
    // same low bit as above must index p, or the prediction would concern the wrong plane.
    uint8_t* const work = bufferOnPlane ? p[onPlane & 1] : useBuffer ? buffer.data() : nullptr;
    return reinterpret_cast<Undistort>(e.fn)(p[0], ss, p[1], ds, r, fx, fy, cx, cy, k1, k2, work);
  }, {{1, 0}});
}

// Follows the pattern of fuzzUndistort, but there is no source image: both planes are float maps
// that the call writes.
void fuzzCameraMap(FuzzInput& in) {
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height;
  int32_t xs = 0, ys = 0;
  if (!step32(in, w * 4, 4, &xs) || !step32(in, w * 4, 4, &ys)) return;
  const bool nx = in.byte() < 8, ny = in.byte() < 8;
  // p1 and p2 are each exactly zero for half of the byte values, independently, so calls with
  // neither, one or both occur.
  const float fx = cameraValue(in, float(w)), fy = cameraValue(in, float(h)), cx = cameraValue(in, 0.5f * w),
              cy = cameraValue(in, 0.5f * h), k1 = cameraValue(in, 0.2f), k2 = cameraValue(in, 0.05f),
              p1 = in.byte() < 128 ? 0.0f : cameraValue(in, 0.01f), p2 = in.byte() < 128 ? 0.0f : cameraValue(in, 0.01f);
  const ImageSize r{roi.width, roi.height};
  Block buffer;
  bool useBuffer = false;
  // The same query serves the maps and the images, so the buffer size depends on the region alone.
  if (!undistortBuffer(in, r, &buffer, &useBuffer)) return;
  StatusCode expect = StatusNoError;
  // Both maps are tested for one fault before the next is considered, and 4 is the size of a float
  // element.
  if (nx || ny) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (xs < w * 4 || ys < w * 4) expect = StatusStepError;
  else if (xs % 4 || ys % 4) expect = StatusStepAlignmentError;
  else if (badFocal(fx) || badFocal(fy)) expect = StatusBadArgument;
  if (expect == StatusNoError && w * h > (int64_t{1} << 14)) return;
  // Sometimes the work buffer starts at a map's first byte: refused last.
  const uint8_t onPlane = in.byte();
  // The low bit selects the map: set for y, clear for x, matching the plane order below.
  const bool bufferOnPlane = useBuffer && onPlane >= 240 && !(onPlane & 1 ? ny : nx);
  if (bufferOnPlane && expect == StatusNoError) expect = StatusInPlaceNotSupported;
  // Both planes are marked as written, unlike the source plane in fuzzUndistort.
  const std::vector<PlaneArg> planes = {{h, w * 4, xs, 4, true, nx}, {h, w * 4, ys, 4, true, ny}};
  checkPlanesCall(in, "CreateMapCameraUndistort_32f_C1R", planes, 0, expect, [&](uint8_t* const* p, uint8_t*) {
    uint8_t* const work = bufferOnPlane ? p[onPlane & 1] : useBuffer ? buffer.data() : nullptr;
    return oxviCreateMapCameraUndistort_32f_C1R(reinterpret_cast<float*>(p[0]), xs, reinterpret_cast<float*>(p[1]),
                                                ys, r, fx, fy, cx, cy, k1, k2, p1, p2, work);
  });
}


// ---- pyramidal Lucas-Kanade tracking ---------------------------------------------------------
//   GetSize: -6 window or region below 1, -59 data type, -8, -232.  Init: -6,
//   -8 state pointer, memory, -232.  Run: -8 records, state, arrays; -6
//   numFeat, window, a window unlike the state's; -5 maxLev, maxIter,
//   threshold; -59 a state of another type; -5 maxLev above either record's
//   level; over levels 0..maxLev: -8 a null image, -6 a size below 1 or
//   unlike the first pyramid's, -16 a step below the row, -108 a step not a
//   whole element.
using FlowInit = StatusCode (*)(OpticalFlowPyrLKState**, ImageSize, int32_t, int32_t, uint8_t*);
using Flow = StatusCode (*)(const PyramidRecord*, const PyramidRecord*, const ImagePointF*, ImagePointF*, int8_t*,
                            float*, int32_t, int32_t, int32_t, int32_t, float, OpticalFlowPyrLKState*);
struct FlowExport {
  const char* name;
  // dataType is what the size query is given and what a state must match at run time; elem is the
  // byte size used for rows and steps.
  int32_t elem, dataType;
  // The signatures are the same for each type, so typed pointers are stored and neither thunks nor
  // casts are needed.
  FlowInit init;
  Flow run;
};
const FlowExport kFlows[] = {
    {"OpticalFlowPyrLK_8u", 1, DataType8u, oxviOpticalFlowPyrLKInit_8u_C1R, oxviOpticalFlowPyrLK_8u_C1R},
    {"OpticalFlowPyrLK_16u", 2, DataType16u, oxviOpticalFlowPyrLKInit_16u_C1R, oxviOpticalFlowPyrLK_16u_C1R},
    {"OpticalFlowPyrLK_32f", 4, DataType32f, oxviOpticalFlowPyrLKInit_32f_C1R, oxviOpticalFlowPyrLK_32f_C1R},
};

// Works in stages: query the state size, try Init on a scratch block, build two pyramids with at
// most one drawn fault, predict the status, then Init again and run inside the lambda. A refusal
// in the first two stages ends the case.
void fuzzFlow(FuzzInput& in) {
  const FlowExport& e = in.pick(kFlows);
  const int32_t winSize = in.byte() < 230 ? static_cast<int32_t>(1 + in.below(9)) : dimension(in);
  ImageSize roi{static_cast<int32_t>(1 + in.below(40)), static_cast<int32_t>(1 + in.below(40))};
  if (in.byte() < 12) roi = {dimension(in), dimension(in)};
  static const int32_t types[] = {DataType8u, DataType16u, DataType32f, 0, 2, -1};
  const int32_t queryType = in.byte() < 240 ? e.dataType : in.pick(types);
  // Any 32-bit value is allowed. The query and both Inits must get the same one, since the size
  // was computed for it.
  const int32_t hint = static_cast<int32_t>(in.u32());
  const bool nullSize = in.byte() < 8;
  int32_t stateSize = -77;
  const StatusCode q = oxviOpticalFlowPyrLKGetSize(winSize, roi, queryType, hint, nullSize ? nullptr : &stateSize);
  const bool argsOk = winSize >= 1 && roi.width >= 1 && roi.height >= 1;
  const bool typeOk = queryType == DataType8u || queryType == DataType16u || queryType == DataType32f;
  // The null pointer comes last here, so a bad window with a null size pointer expects the size
  // error.
  StatusCode qExpect = !argsOk ? StatusSizeError : !typeOk ? StatusDataTypeError : nullSize ? StatusNullPointer : kSucceeds;
  if (qExpect != kSucceeds)
    FUZZ_CHECK(q == qExpect, "OpticalFlowPyrLKGetSize: %d, the order gives %d", q, qExpect);
  else
    FUZZ_CHECK(q == StatusNoError || q == StatusSizeTooLarge, "OpticalFlowPyrLKGetSize: %d", q);
  // Without a valid size there is no state to build, so the case ends once the output is known to
  // be untouched.
  if (q != StatusNoError) {
    FUZZ_CHECK(stateSize == -77, "OpticalFlowPyrLKGetSize refused but wrote");
    return;
  }
  if (stateSize > kMaxBytes || int64_t{roi.width} * roi.height > 4096) return;
  // The Init of the run's type, or (rarely) of another.
  const FlowExport& initAs = in.byte() < 245 ? e : in.pick(kFlows);
  // A state of the wrong type still gets through when the query was made for it too: run 8u, query
  // 16u, Init 16u. That combination later expects the data type error.
  if (initAs.dataType != queryType) return;  // the size is the query's type's
  {
    // This block lives only for the trial Init, which may get null arguments. The run lays its own
    // state later.
    Block mem(stateSize, 0xCD, in.below(16));
    OpticalFlowPyrLKState* st = nullptr;
    const bool np = in.byte() < 8, nm = in.byte() < 8;
    const StatusCode ist = initAs.init(np ? nullptr : &st, roi, winSize, hint, nm ? nullptr : mem.data());
    // Either null pointer gives the same status, so their order cannot be told apart.
    FUZZ_CHECK(ist == (np || nm ? StatusNullPointer : StatusNoError), "OpticalFlowPyrLKInit: %d", ist);
    if (ist != StatusNoError) return;
  }
  const Spoiling spoil = Spoiling::draw(in, stateSize);  // used below
  // Two pyramids of levels 0 .. top by halving, with rare faults.
  const int32_t top = static_cast<int32_t>(in.below(4));
  std::vector<ImageSize> sizes{roi};
  // Halving rounds up, so a side never reaches zero: 5 goes to 3, 2, 1.
  for (int32_t l = 1; l <= top; ++l) sizes.push_back({(sizes.back().width + 1) / 2, (sizes.back().height + 1) / 2});
  // The rare branch yields -1, 0 or 1, around the lowest accepted count.
  const int32_t numFeat = in.byte() < 240 ? static_cast<int32_t>(1 + in.below(8)) : static_cast<int32_t>(in.u32() % 3) - 1;
  const int32_t runWin = in.byte() < 240 ? winSize : winSize + 1;
  // The rare branch spans -2 to 137. It covers negative levels and levels above top, which are
  // refused at different points of the order.
  const int32_t maxLev = in.byte() < 230 ? static_cast<int32_t>(in.below(static_cast<uint32_t>(top + 1)))
                                         : static_cast<int32_t>(in.below(140)) - 2;
  const int32_t maxIter = in.byte() < 240 ? static_cast<int32_t>(1 + in.below(10)) : static_cast<int32_t>(in.below(3)) - 1;
  const float threshold = in.byte() < 220 ? in.below(10) * 0.01f : specialFloat(in);
  // In the call nullPyr clears only the first record and nullArr only the error array.
  const bool nullPyr = in.byte() < 4, nullState = in.byte() < 4, nullArr = in.byte() < 4;
  std::vector<ImageSize> sizes2 = sizes;
  // One byte selects at most one fault: 0 to 5 a size, 6 to 11 a short step, 12 to 17 a misaligned
  // step, 18 to 21 a null image. levelFaults repeats these ranges and must change with them.
  const uint8_t fault = in.byte();
  const int32_t faultLevel = static_cast<int32_t>(in.below(static_cast<uint32_t>(top + 1)));
  if (fault < 6) sizes2[faultLevel].width += 1;
  // Sometimes a level above level 1 wider again (a pyramid that grows; the
  // second pyramid's mismatch kept).
  if (in.byte() < 24 && top >= 2) {
    // Picks a level from 2 to top, so levels 0 and 1 keep their sizes and level 1 can serve as the
    // base of the new width.
    const int32_t l = 2 + static_cast<int32_t>(in.below(static_cast<uint32_t>(top - 1)));
    const int32_t w = sizes[1].width + static_cast<int32_t>(in.below(12));
    // Must run before sizes[l] changes, because it needs the old width. With widths 10 and 11 and
    // a new width of 25, the second becomes 26 and the mismatch of 1 survives.
    sizes2[l].width += w - sizes[l].width;
    sizes[l].width = w;
  }
  std::vector<PlaneArg> planes;
  std::vector<int32_t> steps;
  // Planes are pushed pyramid by pyramid, so level l of pyramid p sits at p * (top + 1) + l. The
  // lambda relies on this.
  for (int p = 0; p < 2; ++p)
    for (int32_t l = 0; l <= top; ++l) {
      const ImageSize s = p == 0 ? sizes[l] : sizes2[l];
      int32_t st = 0;
      const int64_t row = int64_t{s.width} * e.elem;
      // Up to three whole elements of padding keep the step aligned.
      st = static_cast<int32_t>(row + e.elem * in.below(4));
      // One byte short of the row, in the second pyramid only.
      if (fault >= 6 && fault < 12 && l == faultLevel && p == 1) st = static_cast<int32_t>(row - 1);
      // Both pyramids get the odd byte at this level. With 8u each step is aligned, so no fault is
      // made, and levelFaults has the same exception.
      if (fault >= 12 && fault < 18 && l == faultLevel && e.elem > 1) st += 1;
      const bool nullImage = fault >= 18 && fault < 22 && l == faultLevel && p == 0;
      planes.push_back({s.height, row, st, e.elem, false, nullImage});
      steps.push_back(st);
    }
  // At least one record is laid out even for a count of zero or less, so the array planes never
  // have an empty or negative row.
  const int64_t n = numFeat > 0 ? numFeat : 1;
  const int ip = static_cast<int>(planes.size());
  planes.push_back({1, n * 8, n * 8, 4, false, false});  // pPrev
  planes.push_back({1, n * 8, n * 8, 4, true, false});   // pNext: estimates in, positions out
  planes.push_back({1, n, n, 1, true, false});           // pStatus
  planes.push_back({1, n * 4, n * 4, 4, true, false});   // pError

  StatusCode expect = kSucceeds;
  // A fault counts only at a level the run uses. With maxLev 1, a fault at level 2 leaves the call
  // valid.
  auto levelFaults = [&]() -> StatusCode {
    const int32_t lv = std::min(maxLev, top);
    if (fault >= 18 && fault < 22 && faultLevel <= lv) return StatusNullPointer;
    if (fault < 6 && faultLevel <= lv) return StatusSizeError;
    if (fault >= 6 && fault < 12 && faultLevel <= lv) return StatusStepError;
    if (fault >= 12 && fault < 18 && faultLevel <= lv && e.elem > 1) return StatusStepAlignmentError;
    return kSucceeds;
  };
  // A negative maxLev is refused before the state's type is compared, but one above top only after
  // it. The threshold test is negated so that NaN is refused too.
  if (nullPyr || nullState || nullArr) expect = StatusNullPointer;
  else if (numFeat < 1 || runWin < 1 || runWin != winSize) expect = StatusSizeError;
  else if (maxLev < 0 || maxIter < 1 || !(threshold >= 0.0f)) expect = StatusBadArgument;
  else if (initAs.dataType != e.dataType) expect = StatusDataTypeError;
  else if (maxLev > top) expect = StatusBadArgument;
  else expect = levelFaults();
  // Then a level of the level-major stage (above the split u) wider than
  // the planes' rows, level u + 1's width + 5: -16.
  if (expect == kSucceeds) {
    // Finds the highest used level that is still as wide or as high as the region. Level 0 keeps
    // the region's size and so qualifies, which leaves u at 0 or more.
    int32_t u = -1;
    for (int32_t l = maxLev; l >= 0 && u < 0; --l)
      if (sizes[l].width >= roi.width || sizes[l].height >= roi.height) u = l;
    // With widths 40, 20 and 26, and heights that halve, u is 0 and the limit is 20 + 5 = 25, so
    // level 2 is refused. When u is maxLev the loop does not run, and sizes[u + 1] is not read.
    for (int32_t l = u + 2; l <= maxLev; ++l)
      if (sizes[l].width > sizes[u + 1].width + 5) expect = StatusStepError;
  }
  // Sometimes a state no Init laid: never initialised (zeros; garbage with
  // the window and type kept) or its first byte changed.  Refused before
  // the work area is carved from it.
  const bool spoiled = spoil.state == SpecState::Zeroed || spoil.state == SpecState::Garbage ||
                       (spoil.state == SpecState::FirstByte && spoil.first != (roi.width & 0xFF));
  // These refusals stand whatever the state holds, so spoiling must not change their prediction.
  const bool early = nullPyr || nullState || nullArr || numFeat < 1 || runWin < 1 || runWin != winSize;
  if (spoiled && !early) {
    // A zeroed state fails at the window comparison, ahead of maxLev, maxIter and threshold, so it
    // replaces their predictions. The other spoilings keep window and type, hence those checks
    // come first and only then the state's own refusal.
    if (spoil.state == SpecState::Zeroed) expect = StatusSizeError;  // a window of 0
    else if (maxLev >= 0 && maxIter >= 1 && threshold >= 0.0f && initAs.dataType == e.dataType)
      expect = StatusBadArgument;
  }
  // Sometimes, on a call the checks accept, the points or the first
  // pyramid's level 0 (its bytes copied) at the start of the state's work
  // area, which the run writes: -9998 before anything is written.
  const bool layInWork = in.byte() < 12 && expect == kSucceeds;
  // The flag is read only when the overlap was chosen, so other cases consume no input for it.
  const bool layImage = layInWork && in.flag();
  if (layInWork) expect = StatusInPlaceNotSupported;
  // Drawn outside the lambda like everything else it uses. The lambda reads no input itself, so
  // calling it again would repeat the same arguments.
  const int64_t memShift = in.below(16);
  // Sometimes, on a call the order accepts, an output over the start of one
  // of a record's level arrays (the array's bytes copied there first, where
  // the output holds them at their alignment; pNext, whose bytes are the
  // estimates, only over the 4-byte arrays its plane always aligns): the run
  // reads the arrays before it writes, so the outputs are those of the copies
  // elsewhere.
  const uint8_t over = in.byte();
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) -> StatusCode {
    // The state is laid afresh in each call, so neither a spoiled state nor one used by a run
    // carries over.
    Block mem(stateSize, 0x5A, memShift);
    OpticalFlowPyrLKState* st = nullptr;
    // Must succeed, since the same region, window and hint passed the trial Init above.
    FUZZ_CHECK(initAs.init(&st, roi, winSize, hint, mem.data()) == StatusNoError, "the second Init failed");
    if (spoiled) {
      // Saved before spoiling, so that garbage can get its type and window back. Otherwise those
      // two comparisons would refuse it first, with another status than the one predicted.
      OpticalFlowPyrLKState keep;
      std::memcpy(&keep, mem.data(), sizeof keep);
      spoil.apply(mem.data(), stateSize);
      if (spoil.state == SpecState::Garbage) {
        std::memcpy(mem.data() + offsetof(OpticalFlowPyrLKState, dataType), &keep.dataType, 4);
        std::memcpy(mem.data() + offsetof(OpticalFlowPyrLKState, winSize), &keep.winSize, 4);
      }
    }
    // The records hold pointers into these vectors, so they must outlive the run and must not grow
    // once the records are built.
    std::vector<void*> images[2];
    std::vector<double> rates;
    std::vector<int32_t> stepsOf[2];
    std::vector<ImageSize> roiOf[2] = {sizes, sizes2};
    for (int q2 = 0; q2 < 2; ++q2)
      for (int32_t l = 0; l <= top; ++l) {
        images[q2].push_back(p[q2 * (top + 1) + l]);
        stepsOf[q2].push_back(steps[q2 * (top + 1) + l]);
      }
    // Level l gets the rate 2 to the power -l: 1, 0.5, 0.25, 0.125.
    for (int32_t l = 0; l <= top; ++l) rates.push_back(std::ldexp(1.0, -l));
    PyramidRecord r1{images[0].data(), roiOf[0].data(), rates.data(), stepsOf[0].data(), nullptr, top};
    PyramidRecord r2{images[1].data(), roiOf[1].data(), rates.data(), stepsOf[1].data(), nullptr, top};
    // Refused calls are left out, including those with a spoiled state or a work area overlap,
    // because expect has already been changed for them.
    if (over >= 224 && expect == kSucceeds) {
      PyramidRecord& rec = (over & 1) != 0 ? r2 : r1;
      // For 226 the low bit is 0, so the first record is used; 113 % 3 is 2, so the output is
      // pError; 28 % 4 is 0, so the array is pImage.
      const int out = 1 + (over >> 1) % 3;  // pNext, pStatus, pError
      uint8_t* const o = p[ip + out];
      const int64_t outBytes = n * (out == 1 ? 8 : out == 2 ? 1 : 4);
      // Viewing the four members as void pointers lets one piece of code redirect whichever array
      // was drawn.
      void** const slots[4] = {reinterpret_cast<void**>(&rec.pImage), reinterpret_cast<void**>(&rec.pRoi),
                               reinterpret_cast<void**>(&rec.pRate), reinterpret_cast<void**>(&rec.pStep)};
      const int64_t elemBytes[4] = {sizeof(void*), sizeof(ImageSize), sizeof(double), sizeof(int32_t)};
      const int64_t align[4] = {alignof(void*), alignof(ImageSize), alignof(double), alignof(int32_t)};
      const int a = (over >> 3) % 4;
      const int64_t bytes = (top + 1) * elemBytes[a];
      // The array must fit in the output: two levels of pRoi take 16 bytes, so pNext needs at
      // least two features. If size or alignment does not suit, the call simply runs without the
      // overlap.
      if (bytes <= outBytes && !(out == 1 && align[a] > 4) &&
          reinterpret_cast<uintptr_t>(o) % static_cast<uintptr_t>(align[a]) == 0) {
        // The copy comes before the pointer is redirected, so the record describes the same
        // pyramid as before.
        std::memcpy(o, *slots[a], static_cast<size_t>(bytes));
        *slots[a] = o;
      }
    }
    const uint8_t* prevAt = p[ip];
    if (layInWork) {
      uint8_t* work = nullptr;
      // The work pointer is copied out bytewise, because the block may start at an address not
      // aligned for the state type.
      std::memcpy(&work, mem.data() + offsetof(OpticalFlowPyrLKState, pWork), sizeof work);
      const int64_t room = mem.data() + stateSize - work;
      // The last row counts without its padding: 3 rows of 10 bytes with step 12 span 2 * 12 + 10
      // = 34 bytes.
      const int64_t imageBytes = (sizes[0].height - 1) * int64_t{steps[0]} + sizes[0].width * int64_t{e.elem};
      // An image too large for the work area falls through to the points, so the promised overlap
      // still exists and the prediction holds.
      if (layImage && imageBytes <= room) {
        const int64_t rowBytes = sizes[0].width * int64_t{e.elem};
        for (int32_t y = 0; y < sizes[0].height; ++y)  // the rows only: the gaps are poisoned
          std::memcpy(work + y * int64_t{steps[0]}, p[0] + y * int64_t{steps[0]}, static_cast<size_t>(rowBytes));
        // The first record already points at this vector's storage, so changing the element in
        // place is enough for the run to see it.
        images[0][0] = work;
      } else {
        // Each feature is two floats, 8 bytes. The copied points keep their values, so only their
        // position is at fault.
        std::memcpy(work, p[ip], static_cast<size_t>(n * 8));
        prevAt = work;
      }
    }
    return e.run(nullPyr ? nullptr : &r1, &r2, reinterpret_cast<const ImagePointF*>(prevAt),
                 reinterpret_cast<ImagePointF*>(p[ip + 1]), reinterpret_cast<int8_t*>(p[ip + 2]),
                 nullArr ? nullptr : reinterpret_cast<float*>(p[ip + 3]), numFeat, runWin, maxLev, maxIter, threshold,
                 nullState ? nullptr : st);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Declared before the input reader, so it stays alive until the chosen case has finished.
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  // Values 0 to 4 have their own cases, and the remaining value 5 reaches fuzzFlow through the
  // default.
  switch (in.below(6)) {
    case 0: fuzzCopy(in); break;
    case 1: fuzzIntersect(in); break;
    case 2: fuzzLine(in); break;
    case 3: fuzzUndistort(in); break;
    case 4: fuzzCameraMap(in); break;
    default: fuzzFlow(in); break;
  }
  return 0;
}
