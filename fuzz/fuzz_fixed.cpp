// Fixed-kernel filters (Laplacian, low-pass, Sobel cross) and the Sobel
// kernel generators on fuzzed arguments, against the family's check order:
// null pointers -8, region -6, step below the row -16, step not a multiple
// of the element size -108, border type -225, mask -33.
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_order.h"
#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

using Query = StatusCode (*)(ImageSize, MaskSize, int32_t*);
using Run = StatusCode (*)(const uint8_t*, int32_t, uint8_t*, int32_t, ImageSize, MaskSize, BorderType,
                           const void*, uint8_t*);

// One filter with its buffer query. Element sizes are in bytes and also serve as channel sizes,
// since the filters listed are all single-channel.
struct Filter {
  const char* name;
  int32_t srcElem, dstElem;
  // False for the 8u planes, where every step is a multiple of one byte.
  bool srcAligned, dstAligned;  // which steps must be whole elements
  Query query;
  Run run;
};

// Gives a typed filter the common Run signature, with the filter itself as template argument so
// that the result is an ordinary function pointer for the table.
template <typename S, typename D, typename V,
          StatusCode (*F)(const S*, int32_t, D*, int32_t, ImageSize, MaskSize, BorderType, V, uint8_t*)>
StatusCode call(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, ImageSize r, MaskSize m, BorderType b,
                const void* v, uint8_t* buf) {
  V value;
  // The value arrives as raw bytes of unknown alignment, so it is copied; V decides whether one or
  // four of them count.
  std::memcpy(&value, v, sizeof(V));
  return F(reinterpret_cast<const S*>(s), ss, reinterpret_cast<D*>(d), ds, r, m, b, value, buf);
}

// The query and the run in a row must belong to the same filter and types, since the size from one
// becomes the buffer of the other.
const Filter kFilters[] = {
    {"Lowpass_32f", 4, 4, true, true, oxviFilterLowpassGetBufferSize_32f_C1R,
     call<float, float, float, oxviFilterLowpassBorder_32f_C1R>},
    {"SobelCross_32f", 4, 4, true, true, oxviFilterSobelCrossGetBufferSize_32f_C1R,
     call<float, float, float, oxviFilterSobelCrossBorder_32f_C1R>},
    {"Laplacian_32f", 4, 4, true, true, oxviFilterLaplacianGetBufferSize_32f_C1R,
     call<float, float, float, oxviFilterLaplacianBorder_32f_C1R>},
    {"Laplacian_8u16s", 1, 2, false, true, oxviFilterLaplacianGetBufferSize_8u16s_C1R,
     call<uint8_t, int16_t, uint8_t, oxviFilterLaplacianBorder_8u16s_C1R>},
    {"Lowpass_8u", 1, 1, false, false, oxviFilterLowpassGetBufferSize_8u_C1R,
     call<uint8_t, uint8_t, uint8_t, oxviFilterLowpassBorder_8u_C1R>},
    {"SobelCross_8u16s", 1, 2, false, true, oxviFilterSobelCrossGetBufferSize_8u16s_C1R,
     call<uint8_t, int16_t, uint8_t, oxviFilterSobelCrossBorder_8u16s_C1R>},
};

void fuzzRun(FuzzInput& in) {
  const Filter& f = in.pick(kFilters);
  // Four of the ten entries are the accepted 33 and 55. The others must end in the mask error,
  // provided that no earlier check fails.
  static const MaskSize masks[] = {33, 55, 33, 55, 0, 35, 44, 53, -33, 11};
  const MaskSize mask = in.pick(masks);
  PlaneGeometry g;
  g.width = dimension(in);
  g.height = dimension(in);
  g.srcElem = f.srcElem;
  g.dstElem = f.dstElem;
  const int64_t srcRow = g.width > 0 ? g.width * f.srcElem : 0;
  const int64_t dstRow = g.width > 0 ? g.width * f.dstElem : 0;
  g.srcStep = stepFor(in, srcRow, f.srcElem);
  // The byte is drawn before the element sizes are compared, so it is consumed for each filter.
  // Only filters with equal element sizes can share the step.
  g.dstStep = in.byte() < 128 && f.srcElem == f.dstElem ? g.srcStep : stepFor(in, dstRow, f.dstElem);
  // The API takes 32-bit steps. A step of 2^32 + 16 would reach it as 16 and no longer match the
  // expected status, so such inputs are dropped.
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  const BorderType border = borderWord(in);
  g.margin = (static_cast<uint32_t>(border) & 0xF0) ? 3 : 0;
  g.nullSrc = in.byte() < 8;
  g.nullDst = in.byte() < 8;
  g.nullBuffer = in.byte() < 8;
  uint8_t value[4];
  in.fill(value, sizeof(value));
  const ImageSize roi{static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)};

  // A marker that a refused query must leave untouched. It is reset to 0 afterwards, so the
  // negative number never reaches the plane helper as a buffer size.
  int32_t bufSize = -77;
  const StatusCode q = f.query(roi, mask, &bufSize);
  if (q != StatusNoError) {
    FUZZ_CHECK(bufSize == -77, "%s: a refused query (%d) wrote a size", f.name, q);
    bufSize = 0;
  }
  // 3000x2000 is 6,000,000 pixels, above 2^22 = 4,194,304, and is skipped. Regions with a side of
  // 65536 or more are not stopped here.
  if (roi.width > 0 && roi.height > 0 && roi.width < 65536 && roi.height < 65536 &&
      int64_t{roi.width} * roi.height > (int64_t{1} << 22))
    return;  // valid but too slow to run often

  // The family's order.
  StatusCode expect = StatusNoError;
  const int64_t ss = g.srcStep, ds = g.dstStep;
  // The first branch that holds wins, so a refused border with mask 44 expects the border error.
  // The size limit comes last because it is known only from the query's answer, and it matters
  // only when all the other arguments are valid.
  if (g.nullSrc || g.nullDst || g.nullBuffer) expect = StatusNullPointer;
  else if (roi.width < 1 || roi.height < 1) expect = StatusSizeError;
  else if (ss < srcRow || ds < dstRow) expect = StatusStepError;
  else if ((f.srcAligned && ss % f.srcElem) || (f.dstAligned && ds % f.dstElem)) expect = StatusStepAlignmentError;
  else if (!borderKindAccepted(border)) expect = StatusBorderError;
  else if (mask != 33 && mask != 55) expect = StatusMaskSizeError;
  else if (q == StatusSizeTooLarge) expect = StatusSizeTooLarge;

  // The lambda's fifth parameter is unnamed because these filters use no spec.
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufSize,
      [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t*, uint8_t* b) {
        return f.run(s, static_cast<int32_t>(sst), d, static_cast<int32_t>(dst), roi, mask, border, value, b);
      });
  if (r.ran)
    FUZZ_CHECK(r.status == expect, "%s %dx%d steps %lld %lld mask %d border %#x: status %d, the order gives %d",
               f.name, roi.width, roi.height, (long long)ss, (long long)ds, mask, border, r.status, expect);
}

// Checks a generator's refusals rather than its coefficients: bad arguments must give a negative
// status, and a refusal must leave the output as it was.
template <typename T>
void fuzzSobelKernel(FuzzInput& in, StatusCode (*gen)(T*, int32_t, int32_t, int32_t)) {
  // Mostly -2 to 37, which covers even, zero and negative lengths; otherwise any 32-bit value.
  const int32_t n = in.byte() < 220 ? static_cast<int32_t>(in.below(40)) - 2 : static_cast<int32_t>(in.u32());
  // The usual range reaches 39, two past the largest usual n, so orders at or beyond the length do
  // occur.
  const int32_t dx = in.byte() < 220 ? static_cast<int32_t>(in.below(42)) - 2 : static_cast<int32_t>(in.u32());
  const int32_t sign = static_cast<int32_t>(in.u32());
  const bool null = in.byte() < 8;
  if (n >= 4096) return;  // valid lengths this large write that many coefficients
  // A non-positive n still gets room for one element, so there is a real buffer in which a stray
  // write would show.
  const int64_t len = n > 0 ? n : 1;
  // The offset is a multiple of sizeof(T), so the cast pointer stays aligned for T while its
  // position varies.
  Block out(len * int64_t{sizeof(T)}, 0xAB, in.below(16) * sizeof(T));
  const std::vector<uint8_t> before = out.snapshot();
  const StatusCode st = gen(null ? nullptr : reinterpret_cast<T*>(out.data()), n, dx, sign);
  if (null) FUZZ_CHECK(st == StatusNullPointer, "a null kernel gave %d", st);
  // For n = 5 only dx 0 to 4 may be accepted. The test goes one way: it does not demand success
  // for valid pairs.
  if (n < 1 || (n & 1) == 0 || dx < 0 || dx >= n) FUZZ_CHECK(st < 0, "n %d dx %d accepted", n, dx);
  if (st < 0) FUZZ_CHECK(out.same(before), "refused with %d but wrote", st);
}

}  // namespace

// The cache object is built before any library call and, as a named local, lasts until the return,
// so it covers whichever case runs. Two of the eight draws test the kernel generators and the rest
// run filters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  switch (in.below(8)) {
    case 0:
      fuzzSobelKernel<int16_t>(in, oxviGenSobelKernel_16s);
      break;
    case 1:
      fuzzSobelKernel<float>(in, oxviGenSobelKernel_32f);
      break;
    default:
      fuzzRun(in);
      break;
  }
  return 0;
}
