// Distance transforms on fuzzed arguments: the chamfer metric queries, the
// six chamfer transforms and the two in-place 8u forms, the exact Euclidean
// transform and fast marching with their size queries, each against the
// family's check order.
//   chamfer:  -8 null pointers, -6 region, -16 source step below the width,
//             then destination step below the row, -108 destination step
//             not whole elements (not 8u), -56 a weight not above zero,
//             -9998 planes sharing memory (except the 8u same plane).
//   EDT:      -8, -6, -16 (source, then destination), -108, -9998.
//   marching: -8, -6, -16, -108, -5 a negative or NaN radius, -9998.
//   queries:  -8, -6, -232 above 2^31 - 1, and the documented sizes.
#include <cfloat>

#include "common/fuzz_order.h"
#include "common/fuzz_plane_call.h"
#include "common/fuzz_region_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// The standard weights: mask * 10 + norm -> float bits and integers.
struct Weights {
  // Size 5 with norm 2 is code 52.
  int32_t code;
  // Kept as bit patterns, so the float results are compared exactly and through the same words as
  // the integer ones. The third entry of a 3x3 row is a filler that is not compared.
  uint32_t f[3];
  int32_t i[3];
};
const Weights kWeights[] = {
    {30, {0x3F800000u, 0x3F800000u, 0}, {1, 1, 0}},
    {31, {0x3F800000u, 0x40000000u, 0}, {1, 2, 0}},
    {32, {0x3F747AE1u, 0x3FAF4539u, 0}, {2, 3, 0}},  // 0.955, 1.3693
    {50, {0x3F800000u, 0x3F800000u, 0x40000000u}, {1, 1, 2}},
    {51, {0x3F800000u, 0x40000000u, 0x40400000u}, {1, 2, 3}},
    {52, {0x3F800000u, 0x3FB33333u, 0x400C9A02u}, {5, 7, 11}},  // 1, 1.4, 2.1969
};

// Runs one of three queries: float weights by size and norm, integer weights by size and norm, or
// float weights by the combined code. The status is checked first, then the weights against
// kWeights.
void fuzzMetricQuery(FuzzInput& in) {
  static const int32_t sizes[] = {3, 5, 3, 5, 0, 1, 4, 7, -3, 0x7FFFFFFF};
  static const int32_t norms[] = {0, 1, 2, 0, 1, 2, 3, -1, 0x7FFFFFFF};
  const int which = in.below(3);
  const int32_t ker = in.pick(sizes);
  const int32_t norm = in.pick(norms);
  // The product is formed in 64 bits because a size of 0x7FFFFFFF times 10 does not fit in 32.
  // Size 5 and norm 1 give 51; the remaining inputs use an arbitrary word as the code.
  const int32_t code = in.byte() < 200 ? static_cast<int32_t>(int64_t{ker} * 10 + norm) : static_cast<int32_t>(in.u32());
  const bool null = in.byte() < 16;
  // A marker in each element shows afterwards which ones the query wrote.
  uint32_t out[3] = {0xDEADBEEFu, 0xDEADBEEFu, 0xDEADBEEFu};
  StatusCode st, expect;
  int32_t size = ker, nrm = norm;
  if (which == 2) {
    // Division truncates toward zero, so 52 splits into 5 and 2, and -31 into -3 and -1. A
    // negative remainder turns into a large unsigned number and fails the norm test.
    size = code / 10;
    nrm = code - size * 10;
    // The combined form judges the norm before the pointer and the size last. Code 47 fails on its
    // norm 7, while 40 has a good norm and fails on its size 4.
    expect = Order()
                 .check(static_cast<uint32_t>(nrm) > 2u, StatusBadArgument)
                 .check(null, StatusNullPointer)
                 .check(size != 3 && size != 5, StatusSizeError)
                 .status;
    st = oxviGetDistanceTransformMask(code, null ? nullptr : reinterpret_cast<float*>(out));
  } else {
    // The two separate forms start with the pointer, then the size, then the norm.
    expect = Order()
                 .check(null, StatusNullPointer)
                 .check(ker != 3 && ker != 5, StatusSizeError)
                 .check(static_cast<uint32_t>(norm) > 2u, StatusBadArgument)
                 .status;
    st = which == 0 ? oxviGetDistanceTransformMask_32f(ker, norm, null ? nullptr : reinterpret_cast<float*>(out))
                    : oxviGetDistanceTransformMask_32s(ker, norm, null ? nullptr : reinterpret_cast<int32_t*>(out));
  }
  FUZZ_CHECK(st == expect, "metric query %d (size %d norm %d code %d): %d, the order gives %d", which, ker,
             norm, code, st, expect);
  if (st != StatusNoError) {
    for (uint32_t v : out) FUZZ_CHECK(v == 0xDEADBEEFu, "a refused metric query wrote");
    return;
  }
  for (const Weights& w : kWeights) {
    if (w.code != int64_t{size} * 10 + nrm) continue;
    // A 3x3 mask has two weights and a 5x5 mask three. For 3x3 the third element must still hold
    // the marker, which catches a write past the second.
    const int n = size == 3 ? 2 : 3;
    for (int k = 0; k < 3; ++k) {
      const uint32_t want = k >= n ? 0xDEADBEEFu : which == 1 ? static_cast<uint32_t>(w.i[k]) : w.f[k];
      FUZZ_CHECK(out[k] == want, "metric query %d code %d element %d: %#x, not %#x", which, w.code, k, out[k],
                 want);
    }
  }
}

using ChamferRun = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, const void*);

// Takes the library function as a template argument and casts the pointers back to its own types,
// which leaves each instance with the plain ChamferRun signature.
template <typename Out, typename M,
          StatusCode (*F)(const uint8_t*, int32_t, Out*, int32_t, ImageSize, const M*)>
StatusCode chamfer(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, const void* m) {
  return F(s, ss, reinterpret_cast<Out*>(d), ds, r, static_cast<const M*>(m));
}

// The fields tell fuzzChamfer how to build a call: mask sets the number of weights, dstElem the
// destination row and its step multiple, and floatWeights the kind of weight drawn.
struct Chamfer {
  const char* name;
  int mask;
  int32_t dstElem;
  bool floatWeights;
  ChamferRun run;
};
const Chamfer kChamfers[] = {
    {"3x3_8u16u", 3, 2, false, chamfer<uint16_t, int32_t, oxviDistanceTransform_3x3_8u16u_C1R>},
    {"5x5_8u16u", 5, 2, false, chamfer<uint16_t, int32_t, oxviDistanceTransform_5x5_8u16u_C1R>},
    {"3x3_8u32f", 3, 4, true, chamfer<float, float, oxviDistanceTransform_3x3_8u32f_C1R>},
    {"5x5_8u32f", 5, 4, true, chamfer<float, float, oxviDistanceTransform_5x5_8u32f_C1R>},
    {"3x3_8u", 3, 1, false, chamfer<uint8_t, int32_t, oxviDistanceTransform_3x3_8u_C1R>},
    {"5x5_8u", 5, 1, false, chamfer<uint8_t, int32_t, oxviDistanceTransform_5x5_8u_C1R>},
};

// Weights: mostly the standard ones and small positive values, sometimes
// zero, negative, NaN or huge.
void drawWeights(FuzzInput& in, bool floats, uint32_t out[3], bool* bad, int n) {
  *bad = false;
  // All three weights are drawn whatever n is, but just the first n can mark the set as bad, since
  // the transform is given no more than those.
  for (int k = 0; k < 3; ++k) {
    if (floats) {
      // The ordinary weights are multiples of one half, so a draw of 3 gives 2.0.
      float v = in.byte() < 160 ? static_cast<float>(1 + in.below(4)) * 0.5f : specialFloat(in);
      std::memcpy(&out[k], &v, 4);
      // Written as a negation so that NaN, for which v > 0 is false, counts as bad too.
      if (k < n && !(v > 0)) *bad = true;
    } else {
      // Mixes values that must be refused (0, -1 and the minimum) with large positive ones that
      // are valid weights and must be accepted, among them the limits of 8 and 16 bits.
      static const int32_t special[] = {0, -1, INT32_MIN, INT32_MAX, 65535, 65536, 255, 256, 1 << 30};
      const int32_t v = in.byte() < 180 ? static_cast<int32_t>(1 + in.below(12)) : in.pick(special);
      out[k] = static_cast<uint32_t>(v);
      if (k < n && v < 1) *bad = true;
    }
  }
}

// Picks one of the six transforms, draws planes and weights to suit it, and compares the status
// with the order worked out beforehand.
void fuzzChamfer(FuzzInput& in) {
  const Chamfer& f = in.pick(kChamfers);
  PlaneGeometry g;
  const ImageSize roi = smallRegion(in);
  g.width = roi.width;
  g.height = roi.height;
  g.srcElem = 1;
  g.dstElem = f.dstElem;
  // An empty or negative width counts as a row of 0 bytes, so no negative row reaches the step
  // draws.
  const int64_t srcRow = roi.width > 0 ? roi.width : 0, dstRow = srcRow * f.dstElem;
  g.srcStep = step32(in, srcRow, 1);
  // Sharing the source step is tried just for the 8u forms, whose two rows are equally long.
  g.dstStep = in.byte() < 96 && f.dstElem == 1 ? g.srcStep : step32(in, dstRow, f.dstElem);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  const bool nullMetrics = in.byte() < 6;
  uint32_t metrics[3];
  bool badWeight = false;
  drawWeights(in, f.floatWeights, metrics, &badWeight, f.mask == 3 ? 2 : 3);
  if (regionTooLarge(roi)) return;
  // For a 16u destination 7 pixels wide the row is 14 bytes: a step of 13 is too short, and 15 is
  // long enough but not whole elements. With one-byte elements the remainder is 0 and the
  // alignment check cannot fire.
  const StatusCode expect = Order()
                                .check(g.nullSrc || g.nullDst || nullMetrics, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(g.srcStep < srcRow, StatusStepError)
                                .check(g.dstStep < dstRow, StatusStepError)
                                .check(g.dstStep % f.dstElem != 0, StatusStepAlignmentError)
                                .check(badWeight, StatusMetricError)
                                .status;
  // The weights live in a block of exactly the elements the mask reads.
  Block m(4 * (f.mask == 3 ? 2 : 3), 0, 4 * in.below(4));
  // Copies 8 bytes for a 3x3 mask and 12 for a 5x5, so the third drawn weight is left out where
  // the mask has no use for it.
  std::memcpy(m.data(), metrics, static_cast<size_t>(m.size()));
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, 0,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t*) {
        // Null weights are put in here, while null planes come through the geometry.
        return f.run(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), roi,
                     nullMetrics ? nullptr : m.data());
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s %dx%d steps %lld %lld: status %d, the order gives %d", f.name,
               roi.width, roi.height, (long long)g.srcStep, (long long)g.dstStep, r.status, expect);
}

// The same checks for the forms that overwrite their source: one plane, one step and integer
// weights.
void fuzzChamferInPlace(FuzzInput& in) {
  const int mask = in.flag() ? 5 : 3;
  const ImageSize roi = smallRegion(in);
  const int64_t row = roi.width > 0 ? roi.width : 0;
  RegionCall c;
  // The last member makes the image pointer null, and the order below reads it back from c.img.
  c.img = RegionPlane{true, roi.height, row, step32(in, row, 1), 1, false, true, 0, in.byte() < 6};
  const bool nullMetrics = in.byte() < 6;
  uint32_t metrics[3];
  bool badWeight = false;
  drawWeights(in, false, metrics, &badWeight, mask == 3 ? 2 : 3);
  if (regionTooLarge(roi)) return;
  // With a single 8u plane there is one step to check and no alignment case.
  const StatusCode expect = Order()
                                .check(c.img.null || nullMetrics, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(c.img.step < row, StatusStepError)
                                .check(badWeight, StatusMetricError)
                                .status;
  Block m(4 * (mask == 3 ? 2 : 3), 0, 4 * in.below(4));
  std::memcpy(m.data(), metrics, static_cast<size_t>(m.size()));
  // The expected status goes into the region check as well, and is compared again after the run.
  const PlaneResult r =
      checkRegionCall(in, c, expect, [&](const uint8_t*, int64_t, uint8_t* p, int64_t ps, uint8_t*, uint8_t*) {
        const int32_t* w = nullMetrics ? nullptr : reinterpret_cast<const int32_t*>(m.data());
        return mask == 3 ? oxviDistanceTransform_3x3_8u_C1IR(p, static_cast<int32_t>(ps), roi, w)
                         : oxviDistanceTransform_5x5_8u_C1IR(p, static_cast<int32_t>(ps), roi, w);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%dx%d_8u_C1IR %dx%d step %lld: status %d, the order gives %d", mask, mask,
               roi.width, roi.height, (long long)c.img.step, r.status, expect);
}

// The longer side is rounded up to a multiple of 4. For 10x6 that is 12, so the size is 12 * 52 +
// 6 * 28 + 84 = 876 bytes.
int64_t edtBytes(int64_t w, int64_t h) { return ((std::max(w, h) + 3) & ~int64_t{3}) * 52 + h * 28 + 84; }
// The width is rounded up to a multiple of 32. For 10x6 that gives (32 + 5) * 9 + 40 = 373 bytes.
// The 64-bit arithmetic lets the callers see sizes beyond the 32-bit range.
int64_t marchingBytes(int64_t w, int64_t h) { return (((w + 31) & ~int64_t{31}) + 5) * (h + 3) + 40; }

void fuzzDistanceQuery(FuzzInput& in) {
  const bool marching = in.flag();
  // Braces fix the order of evaluation, so the width is always drawn before the height.
  const ImageSize roi{dimension(in), dimension(in)};
  const bool null = in.byte() < 8;
  int32_t size = 0;
  StatusCode st;
  // The null case calls the query directly, because querySize hands the lambda a pointer of its
  // own.
  if (null)
    st = marching ? oxviFastMarchingGetBufferSize_8u32f_C1R(roi, nullptr)
                  : oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(roi, nullptr);
  else
    st = querySize(marching ? "marching query" : "EDT query", [&](int32_t* p) {
      return marching ? oxviFastMarchingGetBufferSize_8u32f_C1R(roi, p)
                      : oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(roi, p);
    }, &size);
  // The formulas are meant for positive sides; a region without them counts as 0 bytes and is
  // refused for its size anyway.
  const int64_t bytes = roi.width < 1 || roi.height < 1 ? 0
                        : marching ? marchingBytes(roi.width, roi.height)
                                   : edtBytes(roi.width, roi.height);
  // The limit applies to the computed bytes, not to the sides: marching on 50000x50000 needs
  // 2501200103 bytes, above 2^31 - 1, so it must be refused although both sides fit.
  const StatusCode expect = Order()
                                .check(null, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(bytes > INT32_MAX, StatusSizeTooLarge)
                                .status;
  FUZZ_CHECK(st == expect, "%s query %dx%d: %d, the order gives %d", marching ? "marching" : "EDT", roi.width,
             roi.height, st, expect);
  // The size must match the formula exactly; a larger buffer size fails as well.
  if (st == StatusNoError)
    FUZZ_CHECK(size == bytes, "%s query %dx%d: %d bytes, not %lld", marching ? "marching" : "EDT", roi.width,
               roi.height, size, (long long)bytes);
}

void fuzzDistanceRun(FuzzInput& in) {
  const bool marching = in.flag();
  PlaneGeometry g;
  const ImageSize roi = smallRegion(in);
  g.width = roi.width;
  g.height = roi.height;
  g.srcElem = 1;
  g.dstElem = 4;
  const int64_t srcRow = roi.width > 0 ? roi.width : 0;
  g.srcStep = step32(in, srcRow, 1);
  g.dstStep = step32(in, 4 * srcRow, 4);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  // The second test draws a fresh byte. The radius is thus 0, a small whole number or a special
  // value, which may be one the marching form has to refuse.
  const float radius = in.byte() < 100 ? 0.0f : in.byte() < 128 ? static_cast<float>(in.below(6)) : specialFloat(in);
  if (regionTooLarge(roi)) return;
  int32_t bufSize = 0;
  // Just the size is needed here. The status of these queries is judged in fuzzDistanceQuery.
  const StatusCode q = querySize("distance query", [&](int32_t* p) {
    return marching ? oxviFastMarchingGetBufferSize_8u32f_C1R(roi, p)
                    : oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(roi, p);
  }, &bufSize);
  (void)q;
  // The radius counts for marching alone, since the exact transform has no such argument. The
  // negated comparison refuses NaN together with negative values, and a radius of 0 is valid.
  const StatusCode expect = Order()
                                .check(g.nullSrc || g.nullDst || g.nullBuffer, StatusNullPointer)
                                .check(roi.width < 1 || roi.height < 1, StatusSizeError)
                                .check(g.srcStep < srcRow, StatusStepError)
                                .check(g.dstStep < 4 * srcRow, StatusStepError)
                                .check(g.dstStep % 4 != 0, StatusStepAlignmentError)
                                .check(marching && !(radius >= 0.0f), StatusBadArgument)
                                .status;
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t* b) {
        // The destination travels as bytes through the shared check and becomes float at the call.
        float* dst = reinterpret_cast<float*>(d);
        return marching ? oxviFastMarching_8u32f_C1R(s, static_cast<int32_t>(ss), dst, static_cast<int32_t>(ds),
                                                     roi, radius, b)
                        : oxviTrueDistanceTransform_8u32f_C1R(s, static_cast<int32_t>(ss), dst,
                                                              static_cast<int32_t>(ds), roi, b);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s %dx%d steps %lld %lld radius %g: status %d, the order gives %d",
               marching ? "marching" : "EDT", roi.width, roi.height, (long long)g.srcStep,
               (long long)g.dstStep, double(radius), r.status, expect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // The chamfer transforms take four of the eight values, as they share one function for six
  // forms, and the buffered transforms take two.
  switch (in.below(8)) {
    case 0: fuzzMetricQuery(in); break;
    case 1: fuzzDistanceQuery(in); break;
    case 2: fuzzChamferInPlace(in); break;
    case 3:
    case 4: fuzzDistanceRun(in); break;
    default: fuzzChamfer(in); break;
  }
  return 0;
}
