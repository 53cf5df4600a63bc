// Marker labelling (8u and 16u in place, 8u into 32s), speckle marking (8u,
// 16u, 16s, 32f in place), segment boundaries (8u, 16u in place) and their
// size queries on fuzzed arguments, against the family's check orders:
//   labels:     -8 null pointers, -6 region, -16 step below the row (source,
//               then destination), -108 (16u, 32s) step not whole elements,
//               -5 minLabel below 1, maxLabel above the type's limit,
//               minLabel above maxLabel or a norm other than 0 and 1,
//               -9998 (8u32s) source rows sharing bytes with destination rows;
//   speckles:   -8, -6, -16, -108 (not 8u), -229 a norm other than L1;
//   boundaries: -8, -6, -16, -108 (16u), -5 a norm other than 0 and 1;
//   queries:    -8, -6, (speckles) -59 data type, -53 channels, -232 above
//               2^31 - 1, and the documented sizes.
#include "common/fuzz_order.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Sizes of regions of 32-bit sides, saturated far above 2^31 - 1.
int64_t clampBytes(__int128 v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }
// The product is taken in 128 bits because two sides near 2^31 give about 2.8e19 for 6 * w * h,
// which 64 bits cannot hold; clampBytes then caps it, and the cap still lies above INT32_MAX, so
// the size-too-large check fires. A 10x10 region gives 6 * 100 + 32 = 632 bytes.
int64_t labelBytes(int64_t w, int64_t h) { return clampBytes(6 * __int128{w} * h + 32); }
// Same scheme as labelBytes with 13 bytes a pixel and 64 extra: 10x10 gives 1364. Callers handle
// empty regions first, since two negative sides would multiply to a positive size.
int64_t speckleBytes(int64_t w, int64_t h) { return clampBytes(13 * __int128{w} * h + 64); }

// Half of the eight entries are NormKindInf or NormKindL1, so calls often get past the norm check.
// The checks compare the norm as unsigned, which turns -1 into 0xFFFFFFFF and refuses it with the
// one test > 1u.
const NormKind kNorms[] = {NormKindInf, NormKindL1, NormKindInf, NormKindL1, NormKindL2, -1, 3, 0x7FFFFFFF};

// Draws one of the four size queries and its arguments, works out the status and byte count on its
// own, and compares both with what the library returns.
void fuzzQueries(FuzzInput& in) {
  const int which = in.below(4);
  const ImageSize roi{dimension(in), dimension(in)};
  const bool null = in.byte() < 8;
  static const DataType types[] = {DataType8u, DataType16u, DataType16s, DataType32f, DataType32s,
                                   DataType64f, DataType1u, -1, 2};
  const DataType type = in.pick(types);
  // The raw 32-bit word may itself be 1, so the expectation below tests the value and not which
  // branch drew it.
  const int32_t channels = in.byte() < 200 ? 1 : static_cast<int32_t>(in.u32());
  int32_t size = 0;
  // Only the speckle query takes type and channels. The three label queries ignore them, which is
  // why the type and channel checks below are tied to speckles.
  const auto q = [&](int32_t* p) -> StatusCode {
    switch (which) {
      case 0: return oxviLabelMarkersGetBufferSize_8u_C1R(roi, p);
      case 1: return oxviLabelMarkersGetBufferSize_16u_C1R(roi, p);
      case 2: return oxviLabelMarkersGetBufferSize_8u32s_C1R(roi, p);
      default: return oxviMarkSpecklesGetBufferSize(roi, type, channels, p);
    }
  };
  const StatusCode st = null ? q(nullptr) : querySize("labels query", q, &size);
  const bool speckles = which == 3;
  const bool empty = roi.width < 1 || roi.height < 1;
  // An empty region counts as 0 bytes, so the size-too-large check cannot fire for it and the
  // formulas see positive sides only.
  const int64_t bytes = empty ? 0 : speckles ? speckleBytes(roi.width, roi.height) : labelBytes(roi.width, roi.height);
  const bool typeOk = type == DataType8u || type == DataType16u || type == DataType16s || type == DataType32f;
  // The checks stand in the order the library must apply them. A null output with an empty region
  // expects StatusNullPointer, and a speckle query with a bad type and two channels expects
  // StatusDataTypeError. Moving a line changes the expected status of such double faults.
  const StatusCode expect = Order()
                                .check(null, StatusNullPointer)
                                .check(empty, StatusSizeError)
                                .check(speckles && !typeOk, StatusDataTypeError)
                                .check(speckles && channels != 1, StatusChannelsNotSupported)
                                .check(bytes > INT32_MAX, StatusSizeTooLarge)
                                .status;
  FUZZ_CHECK(st == expect, "query %d %dx%d type %d channels %d: %d, the order gives %d", which, roi.width,
             roi.height, type, channels, st, expect);
  // The byte count must match exactly, not just suffice, but it means something only after
  // success.
  if (st == StatusNoError)
    FUZZ_CHECK(size == bytes, "query %d %dx%d: %d bytes, not %lld", which, roi.width, roi.height, size,
               (long long)bytes);
}

// Half the draws are small labels from 0 to 11, which give valid ranges often. The rest sit on and
// around the limits used in fuzzLabels: 254, 65534 and INT32_MAX - 1.
int32_t drawLabel(FuzzInput& in) {
  static const int32_t special[] = {0, 1, 2, -1, 253, 254, 255, 256, 65533, 65534, 65535, 65536,
                                    INT32_MAX - 1, INT32_MAX, INT32_MIN};
  return in.byte() < 128 ? static_cast<int32_t>(in.below(12)) : in.pick(special);
}

// Describes the planes, work buffer and null pointers in a RegionCall, derives the expected status
// from that description, then lets checkRegionCall make the call through the lambda. The
// expectation must read the same fields the call is built from.
void fuzzLabels(FuzzInput& in) {
  const int which = in.below(3);  // 8u in place, 16u in place, 8u32s
  const ImageSize roi = smallRegion(in);
  // A negative width counts as zero here, so the row sizes and the steps drawn from them never
  // start from a negative number. The call itself still gets the raw roi.
  const int64_t w = roi.width > 0 ? roi.width : 0;
  const int32_t e = which == 1 ? 2 : 1;
  RegionCall c;
  // The 8u32s form has two planes, with one byte a pixel in src and four in img. The in-place
  // forms describe img alone, so for them the source step plays no part in the checks.
  if (which == 2) {
    c.src = RegionPlane{true, roi.height, w, step32(in, w, 1), 1, false, true, 0, in.byte() < 6};
    c.img = RegionPlane{true, roi.height, 4 * w, step32(in, 4 * w, 4), 4, true, true, 0, in.byte() < 6};
  } else {
    c.img = RegionPlane{true, roi.height, e * w, step32(in, e * w, e), e, e > 1, true, 0, in.byte() < 6};
  }
  // A quarter of the draws ask for a range of exactly two labels, minLabel and minLabel + 1. The
  // INT32_MAX guard keeps that addition from overflowing.
  const int32_t minLabel = drawLabel(in), maxLabel = in.byte() < 64 && minLabel < INT32_MAX ? minLabel + 1 : drawLabel(in);
  const NormKind norm = in.pick(kNorms);
  // Room for the one int32_t count that the label calls write through their output pointer.
  c.outBytes = 4;
  c.nullOut = in.byte() < 6;
  c.nullBuffer = in.byte() < 6;
  int32_t bufSize = 0;
  // The 8u query sizes the buffer for all three forms; fuzzQueries holds the three label queries
  // to the same formula, labelBytes.
  querySize("labels query", [&](int32_t* p) { return oxviLabelMarkersGetBufferSize_8u_C1R(roi, p); }, &bufSize);
  c.bufferSize = bufSize;
  if (regionTooLarge(roi)) return;
  // Each limit is one below the largest value of the destination type, so in the 8u form maxLabel
  // 254 passes and 255 is refused.
  const int64_t limit = which == 0 ? 254 : which == 1 ? 65534 : INT32_MAX - 1;
  // The source step is judged before the destination step, and only for 8u32s. With one-byte
  // elements the remainder is always 0, so the alignment check cannot fire for 8u. Labels 12..5
  // expect StatusBadArgument, but with a step shorter than the row as well StatusStepError comes
  // first.
  const StatusCode expect =
      Order()
          .check(c.src.null || c.img.null || c.nullOut || c.nullBuffer, StatusNullPointer)
          .check(roi.width < 1 || roi.height < 1, StatusSizeError)
          .check(which == 2 && c.src.step < w, StatusStepError)
          .check(c.img.step < c.img.rowBytes, StatusStepError)
          .check(c.img.step % c.img.elem != 0, StatusStepAlignmentError)
          .check(minLabel < 1 || maxLabel > limit || minLabel > maxLabel || static_cast<uint32_t>(norm) > 1u,
                 StatusBadArgument)
          .status;
  // The helper hands over plane addresses and 64-bit steps, and the lambda narrows the steps to
  // the API's int32_t. The in-place forms ignore the source arguments.
  const PlaneResult r = checkRegionCall(
      in, c, expect, [&](const uint8_t* s, int64_t ss, uint8_t* m, int64_t ms, uint8_t* out, uint8_t* b) {
        int32_t* n = reinterpret_cast<int32_t*>(out);
        const int32_t step = static_cast<int32_t>(ms);
        switch (which) {
          case 0: return oxviLabelMarkers_8u_C1IR(m, step, roi, minLabel, maxLabel, norm, n, b);
          case 1:
            return oxviLabelMarkers_16u_C1IR(reinterpret_cast<uint16_t*>(m), step, roi, minLabel, maxLabel, norm, n,
                                             b);
          default:
            return oxviLabelMarkers_8u32s_C1R(s, static_cast<int32_t>(ss), reinterpret_cast<int32_t*>(m), step,
                                              roi, minLabel, maxLabel, norm, n, b);
        }
      });
  // The status is compared only when the helper reports that the call ran.
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "labels %d %dx%d steps %lld %lld labels %d..%d norm %d: status %d, the order gives %d",
               which, roi.width, roi.height, (long long)c.src.step, (long long)c.img.step, minLabel, maxLabel,
               norm, r.status, expect);
}

// Adapts the four typed functions to one byte-pointer signature. vals carries the new value at
// byte 0 and the difference at byte 8; memcpy reads them without needing vals to be aligned for T.
template <typename T>
StatusCode speckles(uint8_t* p, int32_t step, ImageSize roi, const uint8_t* vals, int32_t maxSize, NormKind norm,
                    uint8_t* b, StatusCode (*F)(T*, int32_t, ImageSize, T, int32_t, T, NormKind, uint8_t*)) {
  T v, d;
  std::memcpy(&v, vals, sizeof(T));
  std::memcpy(&d, vals + 8, sizeof(T));
  return F(reinterpret_cast<T*>(p), step, roi, v, maxSize, d, norm, b);
}

// Runs the in-place speckle marking on one of four pixel types, with the same plan as fuzzLabels:
// describe the region, derive the status, call, compare.
void fuzzSpeckles(FuzzInput& in) {
  const int which = in.below(4);  // 8u 16u 16s 32f
  // elems, types and the switch in the lambda are all indexed by which, so their order must stay
  // the same. A mismatch would size the buffer for one type and run another.
  static const int32_t elems[] = {1, 2, 2, 4};
  static const DataType types[] = {DataType8u, DataType16u, DataType16s, DataType32f};
  const int32_t e = elems[which];
  const ImageSize roi = smallRegion(in);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  RegionCall c;
  c.img = RegionPlane{true, roi.height, e * w, step32(in, e * w, e), e, e > 1, true, 0, in.byte() < 6};
  c.nullBuffer = in.byte() < 6;
  uint8_t vals[16];
  in.fill(vals, sizeof(vals));
  // Integer types keep the random bytes, but random bits seldom make useful floats. Half of the
  // 32f inputs therefore get a value of 0 to 3 and a difference of 0 to 2, and the other half
  // special floats.
  if (which == 3 && in.byte() < 128) {  // ordinary floats
    const float v = static_cast<float>(in.below(4)), d = static_cast<float>(in.below(3));
    std::memcpy(vals, &v, 4);
    std::memcpy(vals + 8, &d, 4);
  } else if (which == 3) {
    const float v = specialFloat(in), d = specialFloat(in);
    std::memcpy(vals, &v, 4);
    std::memcpy(vals + 8, &d, 4);
  }
  // The list includes zero, negative and extreme sizes. The expected status depends on neither
  // maxSize nor the two values, so a call must not be refused because of them.
  static const int32_t sizes[] = {0, 1, 2, 3, 5, 10, 100, -1, INT32_MAX, INT32_MIN};
  const int32_t maxSize = in.pick(sizes);
  // NormKindL1 is strongly favoured because every other norm ends at StatusNormError, before any
  // marking is done.
  const NormKind norm = in.byte() < 220 ? NormKindL1 : in.pick(kNorms);
  int32_t bufSize = 0;
  querySize("speckles query", [&](int32_t* p) { return oxviMarkSpecklesGetBufferSize(roi, types[which], 1, p); },
            &bufSize);
  c.bufferSize = bufSize;
  if (regionTooLarge(roi)) return;
  const StatusCode expect = Order()
                                .check(c.img.null || c.nullBuffer, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(c.img.step < c.img.rowBytes, StatusStepError)
                                .check(c.img.step % e != 0, StatusStepAlignmentError)
                                .check(norm != NormKindL1, StatusNormError)
                                .status;
  const PlaneResult r =
      checkRegionCall(in, c, expect, [&](const uint8_t*, int64_t, uint8_t* p, int64_t ps, uint8_t*, uint8_t* b) {
        const int32_t step = static_cast<int32_t>(ps);
        switch (which) {
          case 0: return speckles<uint8_t>(p, step, roi, vals, maxSize, norm, b, oxviMarkSpeckles_8u_C1IR);
          case 1: return speckles<uint16_t>(p, step, roi, vals, maxSize, norm, b, oxviMarkSpeckles_16u_C1IR);
          case 2: return speckles<int16_t>(p, step, roi, vals, maxSize, norm, b, oxviMarkSpeckles_16s_C1IR);
          default: return speckles<float>(p, step, roi, vals, maxSize, norm, b, oxviMarkSpeckles_32f_C1IR);
        }
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "speckles %d %dx%d step %lld norm %d: status %d, the order gives %d", which,
               roi.width, roi.height, (long long)c.img.step, norm, r.status, expect);
}

// Needs neither a work buffer nor an output count, so only the image plane can be null here.
void fuzzBoundaries(FuzzInput& in) {
  const bool wide = in.flag();
  const int32_t e = wide ? 2 : 1;
  const ImageSize roi = smallRegion(in, 64);
  const int64_t w = roi.width > 0 ? roi.width : 0;
  RegionCall c;
  c.img = RegionPlane{true, roi.height, e * w, step32(in, e * w, e), e, wide, true, 0, in.byte() < 6};
  // The 8u form uses the low byte only: 0x1234 becomes 0x34. No border value is expected to be
  // refused.
  const uint16_t border = static_cast<uint16_t>(in.u32());
  const NormKind norm = in.pick(kNorms);
  if (regionTooLarge(roi)) return;
  // A bad norm gives StatusBadArgument here, as for the labels, whereas the speckle calls report
  // StatusNormError.
  const StatusCode expect = Order()
                                .check(c.img.null, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(c.img.step < c.img.rowBytes, StatusStepError)
                                .check(c.img.step % e != 0, StatusStepAlignmentError)
                                .check(static_cast<uint32_t>(norm) > 1u, StatusBadArgument)
                                .status;
  const PlaneResult r =
      checkRegionCall(in, c, expect, [&](const uint8_t*, int64_t, uint8_t* p, int64_t ps, uint8_t*, uint8_t*) {
        const int32_t step = static_cast<int32_t>(ps);
        return wide ? oxviBoundSegments_16u_C1IR(reinterpret_cast<uint16_t*>(p), step, roi, border, norm)
                    : oxviBoundSegments_8u_C1IR(p, step, roi, static_cast<uint8_t>(border), norm);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "boundaries %d %dx%d step %lld norm %d: status %d, the order gives %d", e,
               roi.width, roi.height, (long long)c.img.step, norm, r.status, expect);
}

}  // namespace

// Of the seven draws, one goes to the queries and two each to labels, speckles and boundaries,
// with 5 and 6 falling to the default.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.below(7)) {
    case 0: fuzzQueries(in); break;
    case 1:
    case 2: fuzzLabels(in); break;
    case 3:
    case 4: fuzzSpeckles(in); break;
    default: fuzzBoundaries(in); break;
  }
  return 0;
}
