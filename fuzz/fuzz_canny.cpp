// Canny edge detection on fuzzed arguments: the size queries, the runs from
// given 16s and 32f derivatives (32-bit and _L) and the run with its own
// derivative pass, against the family's check orders:
//   from derivatives  -8 null, (_L: -232 a width, height or step above
//                     2^31 - 1), -6 region, -16 steps, -108 derivative step
//                     multiple, -5 thresholds, (_L: -229 norm), -232, -9998;
//   with border       -33 mask, -8 null, -6 region, -5 filter, norm,
//                     thresholds, -225 border, -16 steps, -232, -9998.
// The destination may lie over the derivatives: the same bytes as apart.
// The 16s 32-bit form and its _L twin with the L1 norm give the same map.
#include <vector>

#include "common/fuzz_plane_call.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// Selector bytes under 200 give whole-number thresholds, the others take both ends from
// specialFloat with no order between them. The first kind is built as low plus a second draw, so
// it is ordered until the swap: draws of 40 and 25 give 40 and 65, which the expected order
// accepts, and the swapped pair 65 and 40 is one it refuses.
void thresholds(FuzzInput& in, float* low, float* high) {
  if (in.byte() < 200) {
    *low = static_cast<float>(in.below(300));
    *high = *low + static_cast<float>(in.below(300));
    // Equal thresholds survive the swap unchanged and stay valid, so a swap does not by itself
    // mean a refusal. The caller asks thresholdsOk about the final pair.
    if (in.byte() < 30) std::swap(*low, *high);
  } else {
    *low = specialFloat(in);
    *high = specialFloat(in);
  }
}

// A NaN in either place makes a comparison false and the pair is refused. Equal thresholds pass,
// and so does 0 with 0.
bool thresholdsOk(float low, float high) { return low >= 0.0f && low <= high; }

// Fills a derivative plane with values of a moderate range and a few extremes.
template <typename D>
void fillDerivatives(FuzzInput& in, Plane& p, int64_t w, int64_t h) {
  // Values are drawn row by row, two bytes of input or a special value for each element, so the
  // derivatives depend on the region as well as on the input.
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* r = p.row(y);  // rows need not be aligned (such steps are refused)
    for (int64_t x = 0; x < w; ++x) {
      const uint8_t sel = in.byte();
      D v;
      if constexpr (sizeof(D) == 2) {
        // A byte of 0 gives -384, 128 gives 0 and 255 gives 381, so both signs occur. Selectors
        // from 240 up take the ends of the 16-bit range instead, the minimum for odd ones and the
        // maximum for even ones.
        v = sel < 240 ? static_cast<D>(static_cast<int32_t>(in.byte()) * 3 - 384)
                      : static_cast<D>(sel & 1 ? INT16_MIN : INT16_MAX);
      } else {
        // The ordinary range here is -320 to 317.5 in steps of 2.5, with 0 at byte 128.
        v = sel < 240 ? static_cast<float>(static_cast<int32_t>(in.byte()) - 128) * 2.5f : specialFloat(in);
      }
      // Copying the bytes avoids a typed store, which would need r to be aligned for D.
      std::memcpy(r + x * int64_t{sizeof(D)}, &v, sizeof(D));
    }
  }
}

// This signature has no norm argument, so fuzzFromDerivatives sets the norm to L1 whenever it uses
// it.
template <typename D>
using Run32 = StatusCode (*)(const D*, int32_t, const D*, int32_t, uint8_t*, int32_t, ImageSize, float, float,
                             uint8_t*);
template <typename D>
using RunL = StatusCode (*)(const D*, int64_t, const D*, int64_t, uint8_t*, int64_t, ImageSizeL, float, float,
                            NormType, uint8_t*);

// Draws the arguments, works out the status they should give, then lets checkPlaneCall drive the
// function through invoke. The x derivative is the source plane of that check and the map its
// destination; the y derivative is a further plane that this function makes and guards itself.
template <typename D>
void fuzzFromDerivatives(FuzzInput& in, Run32<D> run32, RunL<D> runL) {
  constexpr int64_t e = sizeof(D);
  const bool longForm = in.flag();
  PlaneGeometry g;
  g.width = longForm ? dimensionL(in) : dimension(in);
  g.height = longForm ? dimensionL(in) : dimension(in);
  g.srcElem = e;
  g.dstElem = 1;
  const int64_t w = g.width, h = g.height;
  // The bound keeps w * e from overflowing for huge _L widths. Their row of 0 does not affect the
  // expected status, because a width above 2^31 - 1 is refused before the steps are compared.
  const int64_t row = w > 0 && w < (int64_t{1} << 40) ? w * e : 0;
  g.srcStep = stepFor(in, row, e);
  const int64_t dyStepDrawn = in.byte() < 128 ? g.srcStep : stepFor(in, row, e);
  g.dstStep = stepFor(in, row / e, 1);
  float low, high;
  thresholds(in, &low, &high);
  // The two accepted norms are repeated so that at least half of the picks get past the norm
  // check.
  static const NormType norms[] = {NormTypeL1, NormTypeL2, NormTypeL1, NormTypeL2, 0, 1, 3, -2};
  const NormType norm = longForm ? in.pick(norms) : NormTypeL1;
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  const bool nullDy = in.byte() < 6;
  // The expected status is computed from the 64-bit values, so an input whose numbers would change
  // in the cast to 32 bits is dropped: the function would see other arguments than the ones
  // judged.
  if (!longForm && (w != static_cast<int32_t>(w) || h != static_cast<int32_t>(h) ||
                    g.srcStep != static_cast<int32_t>(g.srcStep) || dyStepDrawn != static_cast<int32_t>(dyStepDrawn) ||
                    g.dstStep != static_cast<int32_t>(g.dstStep)))
    return;
  // Caps the area at 65536 pixels: 256x256 goes on, 257x256 stops here. The side tests come first,
  // and a region with a side above kMaxBytes does not stop here, so the size query still sees it.
  if (w > 0 && h > 0 && w <= kMaxBytes && h <= kMaxBytes && w * h > (int64_t{1} << 16)) return;

  // The work buffer, as the query reports it.
  int64_t bufferSize = -77;
  StatusCode q;
  if (longForm) {
    q = oxviCannyGetSize_L(ImageSizeL{w, h}, &bufferSize);
    StatusCode qe = StatusNoError;
    // Too large is tested before too small, so a width of 2^31 with a height of 0 must give
    // StatusSizeTooLarge.
    if (w > INT32_MAX || h > INT32_MAX) qe = StatusSizeTooLarge;
    else if (w < 1 || h < 1) qe = StatusSizeError;
    // Checked just where the region alone settles the answer. Within the 32-bit range the query
    // may still find the buffer too large, and that result goes into the expected status below.
    if (qe != StatusNoError) FUZZ_CHECK(q == qe, "GetSize_L %lldx%lld gave %d, not %d", (long long)w, (long long)h, q, qe);
  } else {
    int32_t s = -77;
    q = oxviCannyGetSize(ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)}, &s);
    if (w < 1 || h < 1) FUZZ_CHECK(q == StatusSizeError, "GetSize %lldx%lld gave %d", (long long)w, (long long)h, q);
    // Copied whatever the status was, so the test for an untouched -77 below covers both forms.
    bufferSize = s;
  }
  if (q != StatusNoError) {
    FUZZ_CHECK(bufferSize == -77, "a refused Canny size query wrote");
    bufferSize = 0;
  } else {
    FUZZ_CHECK(bufferSize > 0, "Canny buffer of %lld bytes", (long long)bufferSize);
  }

  // The family's order.
  const int64_t dxs = g.srcStep, dys = dyStepDrawn, ds = g.dstStep;
  // The first condition that holds decides, so the sequence of the branches is the thing under
  // test. With 16s data 3 pixels wide the row is 6 bytes: a step of 5 is a step error, while 7 is
  // long enough and fails as no multiple of the element.
  StatusCode expect = StatusNoError;
  if (g.nullSrc || nullDy || g.nullDst || g.nullBuffer) expect = StatusNullPointer;
  else if (longForm && (w > INT32_MAX || h > INT32_MAX || dxs > INT32_MAX || dys > INT32_MAX || ds > INT32_MAX))
    expect = StatusSizeTooLarge;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (dxs < row || dys < row || ds < w) expect = StatusStepError;
  else if (dxs % e || dys % e) expect = StatusStepAlignmentError;
  else if (!thresholdsOk(low, high)) expect = StatusBadArgument;
  else if (longForm && norm != NormTypeL1 && norm != NormTypeL2) expect = StatusNormError;
  else if (q == StatusSizeTooLarge) expect = StatusSizeTooLarge;

  // The y derivative: a plane of its own, the same for every call of the input.
  Plane dy;
  // The plane is made just for a region with positive sides of at most kMaxBytes, and make itself
  // may still decline. Its last argument is a whole number of elements.
  const bool dyMade = w >= 1 && h >= 1 && w <= kMaxBytes && h <= kMaxBytes &&
                      dy.make(h, row, dys, 0, 0, e * in.below(4));
  if (dyMade) {
    // Fills the whole block first, gaps between rows included; the pixels are then overwritten
    // with derivative values.
    in.fill(dy.block().data(), static_cast<size_t>(dy.block().size()));
    fillDerivatives<D>(in, dy, w, h);
  }
  // Gives the y derivative a non-null address when it has no plane, so that a null pointer there
  // comes from nullDy alone.
  static uint8_t token[8];
  const uint8_t* dyOrigin = dyMade ? dy.origin() : token;
  // Has to come after both fills, since the first one writes the gaps too.
  if (dyMade) dy.poisonGaps();

  // Limits the extra comparisons to one accepted call, however often checkPlaneCall uses invoke.
  bool compared = false;
  auto invoke = [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t dst, const uint8_t*, uint8_t* b) {
    // Binds what stays the same between runs (y derivative, region, thresholds, norm), so the
    // plain run and the overlaid run differ in planes, steps and work buffer alone.
    auto call = [&](const uint8_t* dx, int64_t dxStep, uint8_t* out, int64_t outStep, uint8_t* buf) {
      const D* pdx = reinterpret_cast<const D*>(dx);
      const D* pdy = nullDy ? nullptr : reinterpret_cast<const D*>(dyOrigin);
      if (longForm) return runL(pdx, dxStep, pdy, dys, out, outStep, ImageSizeL{w, h}, low, high, norm, buf);
      return run32(pdx, static_cast<int32_t>(dxStep), pdy, static_cast<int32_t>(dys), out,
                   static_cast<int32_t>(outStep), ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)}, low,
                   high, buf);
    };
    const StatusCode st = call(s, ss, d, dst, b);
    // The copies below index rows by these steps and size a vector from ss, so they need an
    // accepted call and positive steps.
    if (st != StatusNoError || compared || dst <= 0 || ss <= 0) return st;
    compared = true;
    // Packs the map to w bytes a row, which lets it be compared with results written at other
    // steps.
    const std::vector<uint8_t> map = [&] {
      std::vector<uint8_t> m(static_cast<size_t>(w * h));
      for (int64_t y = 0; y < h; ++y) std::memcpy(m.data() + y * w, d + y * dst, static_cast<size_t>(w));
      return m;
    }();
    // The map written over the x derivative.
    {
      // The last row carries no padding: 3 rows of 20 bytes at a step of 24 take 68 bytes.
      std::vector<uint8_t> over(static_cast<size_t>((h - 1) * ss + row));
      for (int64_t y = 0; y < h; ++y) std::memcpy(over.data() + y * ss, s + y * ss, static_cast<size_t>(row));
      Block b2(bufferSize, 0x21, 7);
      const StatusCode s2 = call(over.data(), ss, over.data(), ss, b2.data());
      FUZZ_CHECK(s2 == StatusNoError, "Canny over its x derivative gave %d", s2);
      // Compares the w map bytes of each row. The row was e times as long as a derivative, and its
      // tail is not part of the map.
      for (int64_t y = 0; y < h; ++y)
        FUZZ_CHECK(std::memcmp(over.data() + y * ss, map.data() + y * w, static_cast<size_t>(w)) == 0,
                   "Canny over its x derivative gave other bytes (row %lld)", (long long)y);
    }
    // The 16s 32-bit form against its _L twin.
    if constexpr (sizeof(D) == 2) {
      if (!longForm) {
        int64_t sizeL = 0;
        // The twin gets a buffer sized by its own query, not the size reported for the 32-bit
        // form.
        FUZZ_CHECK(oxviCannyGetSize_L(ImageSizeL{w, h}, &sizeL) == StatusNoError, "GetSize_L refused");
        Block bl(sizeL, 0x31, 3);
        std::vector<uint8_t> out(static_cast<size_t>(w * h), 0x99);
        const StatusCode sl = runL(reinterpret_cast<const D*>(s), ss, reinterpret_cast<const D*>(dyOrigin), dys,
                                   out.data(), w, ImageSizeL{w, h}, low, high, NormTypeL1, bl.data());
        FUZZ_CHECK(sl == StatusNoError, "the _L form gave %d", sl);
        FUZZ_CHECK(out == map, "Canny %lldx%lld thresholds %g %g: the _L form gave another map", (long long)w,
                   (long long)h, low, high);
      }
    }
    return st;
  };
  const PlaneResult r = checkPlaneCall(in, g, nullptr, SpecMaker{}, bufferSize, invoke);
  // Undoes poisonGaps ahead of the returns below, so none of them leaves the gaps poisoned.
  if (dyMade) dy.unpoisonGaps();
  // Without a run there is no status to hold against the expected one.
  if (!r.ran) return;
  if (expect != StatusNoError)
    FUZZ_CHECK(r.status == expect, "Canny%s %lldx%lld steps %lld %lld %lld thresholds %g %g norm %d: %d, the order gives %d",
               longForm ? "_L" : "", (long long)w, (long long)h, (long long)dxs, (long long)dys, (long long)ds, low,
               high, norm, r.status, expect);
  else
    FUZZ_CHECK(r.status == StatusNoError, "Canny%s: %d on valid arguments", longForm ? "_L" : "", r.status);
}

// The in-memory type has to match exactly. For the other two the low four bits decide and the
// upper four may hold anything. A negative border becomes a large unsigned value and fails the
// first test.
bool cannyBorderAccepted(uint32_t b) {
  if (b > 255) return false;
  if (b == BorderInMem) return true;
  return (b & 0xFu) == BorderReplicate || (b & 0xFu) == BorderConst;
}

void fuzzBorder(FuzzInput& in) {
  static const MaskSize masks[] = {33, 55, 33, 55, 35, 53, 0, 11};
  static const CannyFilterType filters[] = {CannyFilterSobel, CannyFilterScharr, CannyFilterSobel, 0, 3, -1};
  static const NormType norms[] = {NormTypeL1, NormTypeL2, NormTypeL1, NormTypeL2, 0, 3};
  const MaskSize mask = in.pick(masks);
  const CannyFilterType filter = in.pick(filters);
  const NormType norm = in.pick(norms);
  PlaneGeometry g;
  g.width = dimension(in);
  g.height = dimension(in);
  const int64_t w = g.width, h = g.height;
  const int64_t row = w > 0 ? w : 0;
  g.srcStep = stepFor(in, row, 1);
  // About half of the inputs share one step between source and destination.
  g.dstStep = in.byte() < 128 ? g.srcStep : stepFor(in, row, 1);
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  const BorderType border = borderWord(in);
  const uint8_t value = in.byte();
  float low, high;
  thresholds(in, &low, &high);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  // A border word with any of bits 4 to 7 set gets a margin of 3, the others none.
  g.margin = (static_cast<uint32_t>(border) & 0xF0u) ? 3 : 0;
  if (w > 0 && h > 0 && w * h > (int64_t{1} << 16)) return;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};

  int32_t bufferSize = -77;
  // The fourth argument is an arbitrary word, and the status expected of the query does not depend
  // on it.
  const StatusCode q = oxviCannyBorderGetSize(roi, filter, mask, static_cast<int32_t>(in.u32()), &bufferSize);
  StatusCode qe = StatusNoError;
  // The query looks at the region before the mask, the reverse of the run below. Scharr with mask
  // 55 is not judged here; the run is where it must be refused.
  if (w < 1 || h < 1) qe = StatusSizeError;
  else if (mask != 33 && mask != 55) qe = StatusMaskSizeError;
  if (qe != StatusNoError) FUZZ_CHECK(q == qe, "CannyBorderGetSize gave %d, not %d", q, qe);
  if (q != StatusNoError) {
    FUZZ_CHECK(bufferSize == -77, "a refused CannyBorderGetSize wrote");
    bufferSize = 0;
  }

  const uint32_t b = static_cast<uint32_t>(border);
  StatusCode expect = StatusNoError;
  // The mask comes ahead of the pointers, so a null source with mask 35 must give
  // StatusMaskSizeError and not StatusNullPointer.
  if ((filter == CannyFilterScharr && mask == 55) || (mask != 33 && mask != 55)) expect = StatusMaskSizeError;
  else if (g.nullSrc || g.nullDst || g.nullBuffer) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (filter != CannyFilterSobel && filter != CannyFilterScharr) expect = StatusBadArgument;
  else if (norm != NormTypeL1 && norm != NormTypeL2) expect = StatusBadArgument;
  else if (!thresholdsOk(low, high)) expect = StatusBadArgument;
  else if (!cannyBorderAccepted(b)) expect = StatusBorderError;
  else if (g.srcStep < row || g.dstStep < row) expect = StatusStepError;
  else if (q == StatusSizeTooLarge) expect = StatusSizeTooLarge;

  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufferSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t* buf) {
        return oxviCannyBorder_8u_C1R(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), roi, filter, mask,
                                      border, value, low, high, norm, buf);
      });
  if (!r.ran) return;
  if (expect != StatusNoError)
    FUZZ_CHECK(r.status == expect,
               "CannyBorder %dx%d steps %lld %lld filter %d mask %d border %#x norm %d thresholds %g %g: %d, the order "
               "gives %d",
               roi.width, roi.height, (long long)g.srcStep, (long long)g.dstStep, filter, mask, b, norm, low, high,
               r.status, expect);
  else
    FUZZ_CHECK(r.status == StatusNoError, "CannyBorder: %d on valid arguments", r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // Each derivative type is passed with its 32-bit and _L functions together, so that one template
  // can check both.
  switch (in.below(3)) {
    case 0:
      fuzzFromDerivatives<int16_t>(in, oxviCanny_16s8u_C1R, oxviCanny_16s8u_C1R_L);
      break;
    case 1:
      fuzzFromDerivatives<float>(in, oxviCanny_32f8u_C1R, oxviCanny_32f8u_C1R_L);
      break;
    default:
      fuzzBorder(in);
      break;
  }
  return 0;
}
