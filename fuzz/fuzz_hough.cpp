// Hough lines (whole accumulator and a region of it), probabilistic Hough
// segments and 3x3 peaks, with their size queries and Init, on fuzzed
// arguments against the family's check orders.
//   lines:   -8 (source, lines, count, buffer[, region]), -16 a step below
//            1, -6 region or maxLineCount below 1, -5 a rho step not in
//            (0, width + height] or a theta step not in (0, 3.14159] or a
//            threshold below 1; the region form then -7 for disordered
//            bounds.  The step is not compared with the width.
//   segments: GetSize -8, -8, -6, -5; Init -6, -5, -8; run -8, -6, -5 a
//            threshold below 1 or a negative length or gap; step and
//            maxLineCount unchecked (+33 when the list is full); -5 for a
//            spec whose rho step leaves no bin for the region; a record
//            Init never wrote (zeroed or garbage) refused (-5, or -232 for
//            steps whose spec no query sizes).
//   peaks:   -8, -6 region, maxPeakCount or border below 1, -6 a border
//            above half the width or height, -16 step / 4 below the width,
//            -108 a step not whole elements, -5 a norm other than 0 and 1.
#include <cmath>

#include "common/fuzz_hostile.h"
#include "common/fuzz_order.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

constexpr double kPiLimit = 3.14159;
// Segment points are kept in 16 bits: wider or taller regions are refused (-6).
constexpr int32_t kMaxSide = 65536;

PolarPoint drawDelta(FuzzInput& in) {
  static const float rhos[] = {1.0f, 0.5f, 2.0f, 3.0f, 1.5f};
  static const float thetas[] = {0.0174533f, 0.0349066f, 0.1f, 0.5f, 1.0f, 3.14159f, 3.1416f, 0.01f};
  PolarPoint d;
  d.rho = in.byte() < 230 ? in.pick(rhos) : specialFloat(in);
  d.theta = in.byte() < 230 ? in.pick(thetas) : specialFloat(in);
  return d;
}

// Whether a valid call's accumulator work is too large to run often.
bool houghTooLarge(ImageSize roi, PolarPoint d) {
  if (roi.width < 1 || roi.height < 1 || !(d.rho > 0) || !(d.theta > 0)) return false;
  const double nAng = 3.14159 / d.theta + 1, nRho = (2.0 * (double(roi.width) + roi.height) + 1) / d.rho;
  return nAng * (double(roi.width) * roi.height + nRho) > double(1 << 22) || nAng * nRho > double(1 << 22);
}

void fuzzLines(FuzzInput& in) {
  const bool region = in.flag();
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  const PolarPoint delta = drawDelta(in);
  static const int32_t counts[] = {1, 2, 5, 20, 0, -1, INT32_MIN, 1000};
  const int32_t maxLines = in.pick(counts);
  const int32_t threshold = in.byte() < 220 ? static_cast<int32_t>(in.below(20)) : static_cast<int32_t>(in.u32());
  RegionCall c;
  c.src = RegionPlane{true, roi.height, w, step32(in, w, 1), 1, false, false, 0, in.byte() < 4};
  const bool nullLines = in.byte() < 4, nullCount = in.byte() < 4, nullRoi = region && in.byte() < 4;
  PolarPoint bounds[2];
  bounds[0] = {in.byte() < 200 ? -10.0f : specialFloat(in), in.byte() < 200 ? 0.0f : specialFloat(in)};
  bounds[1] = {in.byte() < 200 ? 60.0f : specialFloat(in), in.byte() < 200 ? 3.0f : specialFloat(in)};
  // The out block: the count, then exactly maxLines lines.
  const int64_t lineBytes = int64_t{maxLines > 0 ? maxLines : 0} * int64_t{sizeof(PolarPoint)};
  c.outBytes = 4 + lineBytes;
  int32_t bufSize = 0;
  querySize("HoughLineGetSize", [&](int32_t* p) { return oxviHoughLineGetSize_8u_C1R(roi, delta, maxLines, p); },
            &bufSize);
  c.bufferSize = bufSize;
  c.nullBuffer = in.byte() < 4;
  if (regionTooLarge(roi) || houghTooLarge(roi, delta)) return;
  const float span = static_cast<float>(int64_t{roi.width} + roi.height);
  const bool badDelta = !(delta.rho > 0.0f) || delta.rho > span || !(delta.theta > 0.0f) ||
                        static_cast<double>(delta.theta) > kPiLimit;
  const StatusCode expect =
      Order()
          .check(c.src.null || nullLines || nullCount || c.nullBuffer || nullRoi, StatusNullPointer)
          .check(c.src.step < 1, StatusStepError)
          .check(roi.width < 1 || roi.height < 1 || maxLines < 1, StatusSizeError)
          .check(badDelta || threshold < 1, StatusBadArgument)
          .check(region && !(bounds[1].theta >= bounds[0].theta && bounds[1].rho >= bounds[0].rho), StatusRangeError)
          .status;
  // The region form sets the count to 0 when it refuses disordered bounds: its count is kept apart.
  int32_t rangeCount = -77;
  const PlaneResult r = checkRegionCall(
      in, c, expect, [&](const uint8_t* s, int64_t ss, uint8_t*, int64_t, uint8_t* out, uint8_t* b) {
        int32_t* count = nullCount ? nullptr : reinterpret_cast<int32_t*>(out);
        PolarPoint* lines = nullLines ? nullptr : reinterpret_cast<PolarPoint*>(out + 4);
        if (!region)
          return oxviHoughLine_8u32f_C1R(s, static_cast<int32_t>(ss), roi, delta, threshold, lines, maxLines, count, b);
        // The bounds (the call clamps their thetas) in a block of exactly two points.
        Block roiOut(sizeof(bounds), 0, 4 * in.below(4));
        std::memcpy(roiOut.data(), bounds, sizeof(bounds));
        if (expect == StatusRangeError && count) count = &rangeCount;
        return oxviHoughLine_Region_8u32f_C1R(s, static_cast<int32_t>(ss), roi, lines,
                                              nullRoi ? nullptr : reinterpret_cast<PolarPoint*>(roiOut.data()),
                                              maxLines, count, delta, threshold, b);
      });
  if (r.ran) {
    FUZZ_CHECK(r.status == expect, "HoughLine%s %dx%d step %lld delta %g %g max %d threshold %d: %d, the order gives %d",
               region ? "_Region" : "", roi.width, roi.height, (long long)c.src.step, double(delta.rho),
               double(delta.theta), maxLines, threshold, r.status, expect);
    if (r.status == StatusRangeError) FUZZ_CHECK(rangeCount == 0, "-7 left the count at %d", rangeCount);
  }
}

void fuzzSegments(FuzzInput& in) {
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  const PolarPoint delta = drawDelta(in);
  // The queries and Init, with their orders.
  const bool nullSpecSize = in.byte() < 6, nullBufSize = in.byte() < 6;
  int32_t specSize = -77, bufSize = -77;
  const StatusCode q = oxviHoughProbLineGetSize_8u_C1R(roi, delta, nullSpecSize ? nullptr : &specSize,
                                                       nullBufSize ? nullptr : &bufSize);
  const bool empty = roi.width < 1 || roi.height < 1;
  const bool badDelta = !(delta.rho > 0.0f) || !(delta.theta > 0.0f);
  const StatusCode qOrder = Order()
                                .check(nullSpecSize || nullBufSize, StatusNullPointer)
                                .check(empty, StatusSizeError)
                                .check(roi.width > kMaxSide || roi.height > kMaxSide, StatusSizeError)
                                .check(badDelta, StatusBadArgument)
                                .status;
  if (!(qOrder == StatusNoError && q == StatusSizeTooLarge))
    FUZZ_CHECK(q == qOrder, "HoughProbLineGetSize %dx%d delta %g %g: %d, the order gives %d", roi.width, roi.height,
               double(delta.rho), double(delta.theta), q, qOrder);
  if (q != StatusNoError) {
    FUZZ_CHECK(specSize == -77 && bufSize == -77, "a refused HoughProbLineGetSize wrote a size");
    if (empty || badDelta) {
      Block spec(64, 0xEE, 0);
      const StatusCode st = oxviHoughProbLineInit_8u32f_C1R(roi, delta, 0, in.flag() ? nullptr
                                                             : reinterpret_cast<HoughProbLineSpec*>(spec.data()));
      FUZZ_CHECK(st < 0 || !(empty || badDelta), "HoughProbLineInit accepted %dx%d delta %g %g", roi.width,
                 roi.height, double(delta.rho), double(delta.theta));
    }
    return;
  }
  if (regionTooLarge(roi) || houghTooLarge(roi, delta) || specSize > kMaxBytes || bufSize > kMaxBytes) return;
  Block spec(specSize, 0xEE, in.below(16));
  const StatusCode init = oxviHoughProbLineInit_8u32f_C1R(roi, delta, static_cast<int32_t>(in.u32()),
                                                          reinterpret_cast<HoughProbLineSpec*>(spec.data()));
  FUZZ_CHECK(init == StatusNoError, "HoughProbLineInit refused (%d) what its query sized", init);
  FUZZ_CHECK(oxviHoughProbLineInit_8u32f_C1R(roi, delta, 0, nullptr) == StatusNullPointer,
             "HoughProbLineInit took a null spec");
  // A record Init never wrote (zeroed, or garbage whose steps may ask for
  // tables far past its end) is refused before its tables are walked.  The
  // record carries no id: one whose first byte changed is a spec for another
  // rho step, and is not drawn.
  const Spoiling spoil = Spoiling::draw(in, specSize);
  const bool spoiled = spoil.state != SpecState::FirstByte && spoil.apply(spec.data(), specSize);
  static const int32_t counts[] = {1, 2, 5, 20, 0, -1, INT32_MIN};
  const int32_t maxLines = in.pick(counts);
  const int32_t threshold = in.byte() < 220 ? static_cast<int32_t>(in.below(12)) : static_cast<int32_t>(in.u32());
  const int32_t length = in.byte() < 220 ? static_cast<int32_t>(in.below(10)) : static_cast<int32_t>(in.u32());
  const int32_t gap = in.byte() < 220 ? static_cast<int32_t>(in.below(5)) : static_cast<int32_t>(in.u32());
  RegionCall c;
  c.src = RegionPlane{true, roi.height, w, step32(in, w, 1), 1, false, false, 0, in.byte() < 4};
  const bool nullLines = in.byte() < 4, nullCount = in.byte() < 4, nullSpec = in.byte() < 4;
  c.outBytes = 4 + 16 * int64_t{maxLines > 0 ? maxLines : 0};
  c.bufferSize = bufSize;
  c.nullBuffer = in.byte() < 4;
  const StatusCode expect =
      Order()
          .check(c.src.null || nullLines || nullCount || c.nullBuffer || nullSpec, StatusNullPointer)
          .check(roi.width > kMaxSide || roi.height > kMaxSide, StatusSizeError)
          .check(threshold < 1 || length < 0 || gap < 0, StatusBadArgument)
          .check(!spoiled && static_cast<float>(2 * (int64_t{roi.width} + roi.height) + 1) / delta.rho < 1.0f,
                 StatusBadArgument)
          .status;
  const PlaneResult r = checkRegionCall(
      in, c, expect, [&](const uint8_t* s, int64_t ss, uint8_t*, int64_t, uint8_t* out, uint8_t* b) {
        return oxviHoughProbLine_8u32f_C1R(s, static_cast<int32_t>(ss), roi, threshold, length, gap,
                                           nullLines ? nullptr : reinterpret_cast<ImagePoint*>(out + 4), maxLines,
                                           nullCount ? nullptr : reinterpret_cast<int32_t*>(out), b,
                                           nullSpec ? nullptr : reinterpret_cast<const HoughProbLineSpec*>(spec.data()));
      });
  if (r.ran && spoiled && expect == StatusNoError)
    FUZZ_CHECK(r.status < 0, "HoughProbLine %dx%d ran (%d) on a spec Init never wrote", roi.width, roi.height,
               r.status);
  else if (r.ran && !(expect == StatusNoError && r.status == StatusWarningOutputFull))
    FUZZ_CHECK(r.status == expect, "HoughProbLine %dx%d step %lld threshold %d length %d gap %d max %d: %d, the order gives %d",
               roi.width, roi.height, (long long)c.src.step, threshold, length, gap, maxLines, r.status, expect);
}

void fuzzPeaks(FuzzInput& in) {
  const bool isFloat = in.flag();
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  static const int32_t counts[] = {1, 2, 5, 50, 0, -1, INT32_MIN};
  const int32_t maxPeaks = in.pick(counts);
  static const int32_t borders[] = {1, 1, 2, 3, 0, -1, 20, INT32_MAX};
  const int32_t border = in.pick(borders);
  static const NormKind norms[] = {NormKindInf, NormKindL1, NormKindInf, NormKindL1, NormKindL2, -1};
  const NormKind norm = in.pick(norms);
  const float thresholdF = in.byte() < 200 ? static_cast<float>(in.below(4)) : specialFloat(in);
  const int32_t thresholdI = static_cast<int32_t>(in.u32());
  RegionCall c;
  c.src = RegionPlane{true, roi.height, 4 * w, step32(in, 4 * w, 4), 4, true, true, 0, in.byte() < 4};
  const bool nullPeaks = in.byte() < 4, nullCount = in.byte() < 4;
  c.outBytes = 4 + 8 * int64_t{maxPeaks > 0 ? maxPeaks : 0};
  int32_t bufSize = 0;
  querySize("FindPeaks3x3GetBufferSize", [&](int32_t* p) {
    return isFloat ? oxviFindPeaks3x3GetBufferSize_32f_C1R(roi.width, p)
                   : oxviFindPeaks3x3GetBufferSize_32s_C1R(roi.width, p);
  }, &bufSize);
  c.bufferSize = bufSize;
  c.nullBuffer = in.byte() < 4;
  if (regionTooLarge(roi)) return;
  const StatusCode expect =
      Order()
          .check(c.src.null || nullPeaks || nullCount || c.nullBuffer, StatusNullPointer)
          .check(roi.height < 1 || roi.width < 1 || maxPeaks < 1 || border < 1, StatusSizeError)
          .check(static_cast<float>(border) > static_cast<float>(roi.width) * 0.5f ||
                     static_cast<float>(border) > static_cast<float>(roi.height) * 0.5f,
                 StatusSizeError)
          .check(c.src.step / 4 < roi.width, StatusStepError)
          .check(c.src.step % 4 != 0, StatusStepAlignmentError)
          .check(norm != NormKindInf && norm != NormKindL1, StatusBadArgument)
          .status;
  const PlaneResult r = checkRegionCall(
      in, c, expect, [&](const uint8_t* s, int64_t ss, uint8_t*, int64_t, uint8_t* out, uint8_t* b) {
        int32_t* count = nullCount ? nullptr : reinterpret_cast<int32_t*>(out);
        ImagePoint* peaks = nullPeaks ? nullptr : reinterpret_cast<ImagePoint*>(out + 4);
        return isFloat ? oxviFindPeaks3x3_32f_C1R(reinterpret_cast<const float*>(s), static_cast<int32_t>(ss), roi,
                                                  thresholdF, peaks, maxPeaks, count, norm, border, b)
                       : oxviFindPeaks3x3_32s_C1R(reinterpret_cast<const int32_t*>(s), static_cast<int32_t>(ss), roi,
                                                  thresholdI, peaks, maxPeaks, count, norm, border, b);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "FindPeaks3x3 %dx%d step %lld border %d max %d norm %d: %d, the order gives %d",
               roi.width, roi.height, (long long)c.src.step, border, maxPeaks, norm, r.status, expect);
  // The size query alone.
  const int32_t width = dimension(in);
  int32_t size = 0;
  const StatusCode st = querySize("FindPeaks3x3GetBufferSize", [&](int32_t* p) {
    return oxviFindPeaks3x3GetBufferSize_32f_C1R(width, p);
  }, &size);
  const int64_t bytes = ((32 * int64_t{width} + 160) & ~int64_t{127}) + 32;
  const StatusCode expectQuery =
      Order().check(width < 1, StatusSizeError).check(bytes > INT32_MAX, StatusSizeTooLarge).status;
  FUZZ_CHECK(st == expectQuery, "FindPeaks3x3GetBufferSize(%d): %d, the order gives %d", width, st, expectQuery);
  if (st == StatusNoError)
    FUZZ_CHECK(size == bytes, "FindPeaks3x3GetBufferSize(%d): %d bytes, not %lld", width, size, (long long)bytes);
  FUZZ_CHECK(oxviFindPeaks3x3GetBufferSize_32s_C1R(width, nullptr) == StatusNullPointer,
             "FindPeaks3x3GetBufferSize took a null size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.below(3)) {
    case 0: fuzzLines(in); break;
    case 1: fuzzSegments(in); break;
    default: fuzzPeaks(in); break;
  }
  return 0;
}
