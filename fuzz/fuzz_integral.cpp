// Integral images (plain, squared, tilted) and the rectangle standard
// deviations on fuzzed arguments, against the family's check orders:
//   integrals: -8 null source or output; -6 width, height; -16 source step
//     below the row, then each output step below (w + 1) or (w + 2)
//     elements; -108 a 32f source step, then each output step, not a
//     multiple of its element; -9998 outputs that share bytes with the
//     source or each other (not drawn here: the planes are apart).
//   rectangle deviations: -8; -6; -16 integral step below the entries the
//     last pixel reaches, destination step, squared step; -108 the same
//     three; -6 a rectangle at a negative offset or of a side below 1;
//     -232 integral entries 64-bit offsets cannot reach.
// The caller provides the output rows (h + 1 or h + 2) and the integral rows
// the rectangles reach; the planes are made of exactly those.
// Scale factors reach the ends of the int32 range: the scale is the power of
// two 1 << |factor| with the count modulo 32, so every factor gives what the
// factor of the same scale inside -31 .. 31 gives.
#include <vector>

#include "common/fuzz_hostile.h"
#include "common/fuzz_planes.h"
#include "common/fuzz_thunk.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// The factor inside -31 .. 31 whose scale equals that of sf.
int32_t sameScale(int32_t sf) {
  const uint32_t u = static_cast<uint32_t>(sf);
  const int32_t count = static_cast<int32_t>((sf >= 0 ? u : 0u - u) & 31);
  return sf >= 0 ? count : -count;
}

struct IntegralExport {
  const char* name;
  int32_t srcElem, dstElem, sqrElem;  // sqrElem 0: no squared plane
  int32_t extra;                      // 1 upright, 2 tilted
  int kind;                           // signature, see call()
  void* fn;
};

using I32s = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, int32_t);
using I32f = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize, float);
using I32 = StatusCode (*)(const void*, int32_t, void*, int32_t, ImageSize);
using Sq32s = StatusCode (*)(const void*, int32_t, void*, int32_t, void*, int32_t, ImageSize, int32_t, int32_t);
using Sq64 = StatusCode (*)(const void*, int32_t, void*, int32_t, void*, int32_t, ImageSize, int32_t, double);
using Sq64f = StatusCode (*)(const void*, int32_t, void*, int32_t, void*, int32_t, ImageSize, float, double);

const IntegralExport kIntegrals[] = {
    {"Integral_8u32s", 1, 4, 0, 1, 0, OXV_FUZZ_THUNK(I32s, oxviIntegral_8u32s_C1R)},
    {"Integral_8u32f", 1, 4, 0, 1, 1, OXV_FUZZ_THUNK(I32f, oxviIntegral_8u32f_C1R)},
    {"Integral_32f", 4, 4, 0, 1, 2, OXV_FUZZ_THUNK(I32, oxviIntegral_32f_C1R)},
    {"SqrIntegral_8u32s", 1, 4, 4, 1, 3, OXV_FUZZ_THUNK(Sq32s, oxviSqrIntegral_8u32s_C1R)},
    {"SqrIntegral_8u32s64f", 1, 4, 8, 1, 4, OXV_FUZZ_THUNK(Sq64, oxviSqrIntegral_8u32s64f_C1R)},
    {"SqrIntegral_8u32f64f", 1, 4, 8, 1, 5, OXV_FUZZ_THUNK(Sq64f, oxviSqrIntegral_8u32f64f_C1R)},
    {"TiltedIntegral_8u32s", 1, 4, 0, 2, 0, OXV_FUZZ_THUNK(I32s, oxviTiltedIntegral_8u32s_C1R)},
    {"TiltedIntegral_8u32f", 1, 4, 0, 2, 1, OXV_FUZZ_THUNK(I32f, oxviTiltedIntegral_8u32f_C1R)},
    {"TiltedSqrIntegral_8u32f64f", 1, 4, 8, 2, 5, OXV_FUZZ_THUNK(Sq64f, oxviTiltedSqrIntegral_8u32f64f_C1R)},
    {"TiltedSqrIntegral_8u32s64f", 1, 4, 8, 2, 4, OXV_FUZZ_THUNK(Sq64, oxviTiltedSqrIntegral_8u32s64f_C1R)},
    {"TiltedSqrIntegral_8u32s", 1, 4, 4, 2, 3, OXV_FUZZ_THUNK(Sq32s, oxviTiltedSqrIntegral_8u32s_C1R)},
};

void fuzzIntegral(FuzzInput& in) {
  const IntegralExport& e = in.pick(kIntegrals);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height;
  int32_t ss = 0, ds = 0, qs = 0;
  if (!step32(in, w * e.srcElem, e.srcElem, &ss)) return;
  if (!step32(in, (w + e.extra) * e.dstElem, e.dstElem, &ds)) return;
  if (e.sqrElem && !step32(in, (w + e.extra) * e.sqrElem, e.sqrElem, &qs)) return;
  const bool nullSrc = in.byte() < 8, nullDst = in.byte() < 8, nullSqr = e.sqrElem && in.byte() < 8;
  const int32_t ival = static_cast<int32_t>(in.u32()), ival2 = static_cast<int32_t>(in.u32());
  const float fval = specialFloat(in);
  double dval;
  in.fill(&dval, sizeof(dval));

  StatusCode expect = kSucceeds;
  if (nullSrc || nullDst || nullSqr) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < w * e.srcElem || ds < (w + e.extra) * e.dstElem || (e.sqrElem && qs < (w + e.extra) * e.sqrElem))
    expect = StatusStepError;
  else if (ss % e.srcElem || ds % e.dstElem || (e.sqrElem && qs % e.sqrElem)) expect = StatusStepAlignmentError;
  if (expect == kSucceeds && w * h > (int64_t{1} << 16)) return;

  std::vector<PlaneArg> planes = {{h, w * e.srcElem, ss, e.srcElem, false, nullSrc},
                                  {h + e.extra, (w + e.extra) * e.dstElem, ds, e.dstElem, true, nullDst}};
  if (e.sqrElem) planes.push_back({h + e.extra, (w + e.extra) * e.sqrElem, qs, e.sqrElem, true, nullSqr});
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) -> StatusCode {
    switch (e.kind) {
      case 0: return reinterpret_cast<I32s>(e.fn)(p[0], ss, p[1], ds, r, ival);
      case 1: return reinterpret_cast<I32f>(e.fn)(p[0], ss, p[1], ds, r, fval);
      case 2: return reinterpret_cast<I32>(e.fn)(p[0], ss, p[1], ds, r);
      case 3: return reinterpret_cast<Sq32s>(e.fn)(p[0], ss, p[1], ds, p[2], qs, r, ival, ival2);
      case 4: return reinterpret_cast<Sq64>(e.fn)(p[0], ss, p[1], ds, p[2], qs, r, ival, dval);
      default: return reinterpret_cast<Sq64f>(e.fn)(p[0], ss, p[1], ds, p[2], qs, r, fval, dval);
    }
  });
}

struct RectExport {
  const char* name;
  int32_t sqrElem;
  bool tilted, scaled;
  void* fn;
};

using Rect = StatusCode (*)(const void*, int32_t, const void*, int32_t, void*, int32_t, ImageSize, ImageRect);
using RectSfs = StatusCode (*)(const void*, int32_t, const void*, int32_t, void*, int32_t, ImageSize, ImageRect,
                               int32_t);

const RectExport kRects[] = {
    {"RectStdDev_32f", 8, false, false, OXV_FUZZ_THUNK(Rect, oxviRectStdDev_32f_C1R)},
    {"RectStdDev_32s32f", 8, false, false, OXV_FUZZ_THUNK(Rect, oxviRectStdDev_32s32f_C1R)},
    {"RectStdDev_32s", 4, false, true, OXV_FUZZ_THUNK(RectSfs, oxviRectStdDev_32s_C1RSfs)},
    {"TiltedRectStdDev_32f", 8, true, false, OXV_FUZZ_THUNK(Rect, oxviTiltedRectStdDev_32f_C1R)},
    {"TiltedRectStdDev_32s32f", 8, true, false, OXV_FUZZ_THUNK(Rect, oxviTiltedRectStdDev_32s32f_C1R)},
    {"TiltedRectStdDev_32s", 4, true, true, OXV_FUZZ_THUNK(RectSfs, oxviTiltedRectStdDev_32s_C1RSfs)},
};

int32_t rectValue(FuzzInput& in, int32_t lo) {
  static const int32_t special[] = {-1, 0, INT32_MAX, INT32_MIN, 1 << 20, 46341};
  return in.byte() < 230 ? lo + static_cast<int32_t>(in.below(6)) : in.pick(special);
}

void fuzzRect(FuzzInput& in) {
  const RectExport& e = in.pick(kRects);
  const Region32 roi = region32(in);
  const int64_t w = roi.width, h = roi.height;
  ImageRect rect;
  rect.x = rectValue(in, 0);
  rect.y = rectValue(in, 0);
  rect.width = rectValue(in, 1);
  rect.height = rectValue(in, 1);
  // Rows near 2^32 at the largest whole-element integral steps: offsets
  // past 2^63 from a height of about 20 on.
  const bool farRows = in.byte() >= 240;
  if (farRows) rect.y = rect.height = INT32_MAX;
  const int64_t x = rect.x, y = rect.y, rw = rect.width, rh = rect.height;
  // The integral entries of a row the last pixel reaches, and the plane's
  // rows and columns (relative to the pointer) the call reads.
  const int64_t n = e.tilted ? x + y + rw + rh + w - 1 : x + w + rw;
  const int64_t rows = e.tilted ? x + y + rw + rh + h : y + rh + h;
  const int64_t firstCol = e.tilted ? x - y - rh : 0;
  const int64_t cols = e.tilted ? rw + rh + w : n;
  int32_t ss = 0, qs = 0, ds = 0;
  if (!step32(in, n * 4, 4, &ss) || !step32(in, n * e.sqrElem, e.sqrElem, &qs) || !step32(in, w * 4, 4, &ds))
    return;
  if (farRows) ss = qs = 0x7FFFFFF8;
  const bool nullSrc = in.byte() < 8, nullSqr = in.byte() < 8, nullDst = in.byte() < 8;
  const uint8_t scaleDraw = in.byte();
  const int32_t scale = scaleDraw < 170   ? static_cast<int32_t>(in.below(40)) - 8
                        : scaleDraw < 220 ? scaleFactor(in)
                                          : static_cast<int32_t>(in.u32());

  StatusCode expect = kSucceeds;
  if (nullSrc || nullSqr || nullDst) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < n * 4 || ds < w * 4 || qs < n * e.sqrElem) expect = StatusStepError;
  else if (ss % 4 || ds % 4 || qs % e.sqrElem) expect = StatusStepAlignmentError;
  else if (x < 0 || y < 0 || rw < 1 || rh < 1) expect = StatusSizeError;
  // Entries 64-bit offsets from the integrals' pointers cannot reach (rows
  // near 2^32 at steps near 2^31): -232 before any byte is touched, so the
  // call runs on blocks of a few bytes.
  if (expect == kSucceeds) {
    const __int128 last = rows - 1;
    const __int128 lo = e.tilted ? x - y - rh : x, hi = (e.tilted ? x - y + rw + w - 1 : n) + 1;
    const auto beyond = [&](int64_t step, int64_t elem) {
      const __int128 v[] = {last * step, lo * elem, hi * elem, last * step + hi * elem,
                            last * step + (hi - lo) * elem};
      for (const __int128 t : v)
        if (t > INT64_MAX || t < INT64_MIN) return true;
      return false;
    };
    if (beyond(ss, 4) || beyond(qs, e.sqrElem)) {
      Block src(64), sqr(64), dst(64);
      const ImageSize r{roi.width, roi.height};
      const StatusCode st =
          e.scaled ? reinterpret_cast<RectSfs>(e.fn)(src.data(), ss, sqr.data(), qs, dst.data(), ds, r, rect, scale)
                   : reinterpret_cast<Rect>(e.fn)(src.data(), ss, sqr.data(), qs, dst.data(), ds, r, rect);
      FUZZ_CHECK(st == StatusSizeTooLarge, "%s %lldx%lld rect {%d, %d, %d, %d} steps %d %d: %d, rows past 64-bit "
                 "offsets give -232", e.name, (long long)w, (long long)h, rect.x, rect.y, rect.width, rect.height,
                 ss, qs, st);
      return;
    }
  }
  if (expect == kSucceeds && (w * h > (int64_t{1} << 14) || double(rows) * double(cols) > double(1 << 16))) return;

  const bool planesMeaningful = expect == kSucceeds || (rows > 0 && cols > 0);
  std::vector<PlaneArg> planes = {
      {planesMeaningful ? rows : 0, cols * 4, ss, 4, false, nullSrc},
      {planesMeaningful ? rows : 0, cols * e.sqrElem, qs, e.sqrElem, false, nullSqr},
      {h, w * 4, ds, 4, true, nullDst}};
  const ImageSize r{roi.width, roi.height};
  checkPlanesCall(in, e.name, planes, 0, expect, [&](uint8_t* const* p, uint8_t*) -> StatusCode {
    // Column 0 of the integrals lies -firstCol entries into the planes.
    const uint8_t* src = p[0] ? p[0] - firstCol * 4 : nullptr;
    const uint8_t* sqr = p[1] ? p[1] - firstCol * e.sqrElem : nullptr;
    if (e.scaled) {
      const auto fn = reinterpret_cast<RectSfs>(e.fn);
      const StatusCode st = fn(src, ss, sqr, qs, p[2], ds, r, rect, scale);
      const int32_t same = sameScale(scale);
      if (st < 0 || same == scale) return st;
      std::vector<uint8_t> first;
      for (int64_t i = 0; i < h; ++i) first.insert(first.end(), p[2] + i * ds, p[2] + i * ds + w * 4);
      FUZZ_CHECK(fn(src, ss, sqr, qs, p[2], ds, r, rect, same) == st, "%s: factor %d and %d differ in status",
                 e.name, scale, same);
      for (int64_t i = 0; i < h; ++i)
        FUZZ_CHECK(std::memcmp(first.data() + i * w * 4, p[2] + i * ds, static_cast<size_t>(w * 4)) == 0,
                   "%s: factor %d and %d (the same scale) give other values in row %lld", e.name, scale, same,
                   static_cast<long long>(i));
      return st;
    }
    return reinterpret_cast<Rect>(e.fn)(src, ss, sqr, qs, p[2], ds, r, rect);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  if (in.byte() & 1)
    fuzzIntegral(in);
  else
    fuzzRect(in);
  return 0;
}
