// Gradients on fuzzed arguments: the colour-to-gray reductions (8u, 16u,
// 32f; every norm) and the derivative filters with border behind Canny,
// Harris and the eigenvalue family (Sobel x, negated x and y with 3x3 and
// 5x5 masks, Scharr x and y; 8u to 16s and 32f).
//   colour to gray  -8 null, -6 region, -16 steps, -108 step multiple,
//                   -5 norm, -9998 (the same plane at the same step runs in place);
//                   L2: the correctly rounded root (under the caller's
//                   rounding) of the mean of squares, integers then rounded
//                   to nearest with ties to even and saturated;
//   derivatives     -8 null, -6 region, -108 step multiple, -33 mask,
//                   -225 border, -232 work buffer, -9998.
// The derivative filters are internal: their callers have checked the steps
// against the row, so steps here cover the row.  The negated x filter of an
// 8u image is the x filter negated, and interior 8u results are the exact
// window sums.
#include <cmath>
#include <vector>

#include "common/fuzz_cache.h"
#include "common/fuzz_plane_call.h"
#include "filter/gradient/gradient.h"
#include "oxvcv.h"

using namespace oxvfuzz;

namespace {

// ---- colour to gray --------------------------------------------------------------------
// The L2 value of one pixel as the library forms it: the mean of squares in
// single precision (integer sums exact, rounded once), its root rounded once
// under the caller's mode; integers then to nearest, ties to even.
inline float meanSquares(double q) {
  volatile float m = static_cast<float>(q);
  return m * 0.33333334f;
}
template <typename T>
T l2Of(const T* p) {
  if constexpr (sizeof(T) == 4) {
    volatile float b2 = p[1] * p[1], a2 = p[0] * p[0], c2 = p[2] * p[2];
    volatile float q = b2 + a2;
    q = q + c2;
    volatile float m = q * 0.33333334f;
    return __builtin_sqrtf(m);
  } else {
    const double q = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2];
    const float r = __builtin_sqrtf(meanSquares(q));
    const float f = std::floor(r), d = r - f;
    float n = d > 0.5f ? f + 1 : d < 0.5f ? f : std::fmod(f, 2.0f) == 0.0f ? f : f + 1;
    const float top = sizeof(T) == 1 ? 255.0f : 65535.0f;
    return static_cast<T>(n > top ? top : n);
  }
}

template <typename T, StatusCode (*F)(const T*, int32_t, T*, int32_t, ImageSize, NormKind)>
void fuzzColour(FuzzInput& in) {
  constexpr int64_t e = sizeof(T);
  PlaneGeometry g;
  g.width = dimension(in);
  g.height = dimension(in);
  g.channels = 3;
  g.dstChannels = 1;
  g.srcElem = g.dstElem = e;
  const int64_t w = g.width, h = g.height;
  const int64_t srcRow = w > 0 ? 3 * w * e : 0, dstRow = w > 0 ? w * e : 0;
  g.srcStep = stepFor(in, srcRow, e);
  g.dstStep = in.byte() < 64 ? g.srcStep : stepFor(in, dstRow, e);
  static const NormKind norms[] = {NormKindInf, NormKindL1, NormKindL2, NormKindInf, NormKindL1, NormKindL2, 3, -1};
  const NormKind norm = in.pick(norms);
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  if (g.srcStep != static_cast<int32_t>(g.srcStep) || g.dstStep != static_cast<int32_t>(g.dstStep)) return;
  if (w > 0 && h > 0 && w * h > (int64_t{1} << 16)) return;
  const int64_t ss = g.srcStep, ds = g.dstStep;
  StatusCode expect = StatusNoError;
  if (g.nullSrc || g.nullDst) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (ss < srcRow || ds < dstRow) expect = StatusStepError;
  else if (ss % e || ds % e) expect = StatusStepAlignmentError;
  else if (static_cast<uint32_t>(norm) > 2) expect = StatusBadArgument;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, 0, [&](const uint8_t* s, int64_t sst, uint8_t* d, int64_t dst, const uint8_t*, uint8_t*) {
        // The source as it was, where the call may write over it.
        std::vector<T> src;
        if (norm == NormKindL2 && s != nullptr && d != nullptr && expect == StatusNoError)
          for (int64_t y = 0; y < h; ++y) {
            const T* row = reinterpret_cast<const T*>(s + y * sst);
            src.insert(src.end(), row, row + 3 * w);
          }
        const StatusCode st = F(reinterpret_cast<const T*>(s), static_cast<int32_t>(sst), reinterpret_cast<T*>(d),
                                static_cast<int32_t>(dst), roi, norm);
        if (st == StatusNoError && !src.empty())
          for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
              const T* px = src.data() + 3 * (y * w + x);
              const T want = l2Of<T>(px), got = reinterpret_cast<const T*>(d + y * dst)[x];
              FUZZ_CHECK(std::memcmp(&want, &got, sizeof(T)) == 0 || (want != want && got != got),
                         "colour to gray L2 (%d bytes) pixel %lld,%lld (%g, %g, %g): %g, the rounded root is %g",
                         int(e), (long long)x, (long long)y, double(px[0]), double(px[1]), double(px[2]),
                         double(got), double(want));
            }
        return st;
      });
  if (!r.ran) return;
  FUZZ_CHECK(r.status == expect, "colour to gray (%d bytes) %dx%d steps %lld %lld norm %d: %d, the order gives %d",
             int(e), roi.width, roi.height, (long long)ss, (long long)ds, norm, r.status, expect);
}

// ---- derivatives with border -------------------------------------------------------------
enum Kind : uint8_t { SobelX, SobelNegX, SobelY, ScharrX, ScharrY };

template <typename S, typename D, typename V>
struct Filter {
  const char* name;
  Kind kind;
  StatusCode (*run)(const S*, int32_t, D*, int32_t, ImageSize, int32_t, uint32_t, V, uint8_t*);
};
namespace gr = oxv::gradient;
const Filter<uint8_t, int16_t, uint8_t> kFilters8u[] = {
    {"sobelX_8u16s", SobelX, gr::sobelXBorder_8u16s_C1R},       {"sobelNegX_8u16s", SobelNegX, gr::sobelNegXBorder_8u16s_C1R},
    {"sobelY_8u16s", SobelY, gr::sobelYBorder_8u16s_C1R},       {"scharrX_8u16s", ScharrX, gr::scharrXBorder_8u16s_C1R},
    {"scharrY_8u16s", ScharrY, gr::scharrYBorder_8u16s_C1R},
};
const Filter<float, float, float> kFilters32f[] = {
    {"sobelX_32f", SobelX, gr::sobelXBorder_32f_C1R},       {"sobelNegX_32f", SobelNegX, gr::sobelNegXBorder_32f_C1R},
    {"sobelY_32f", SobelY, gr::sobelYBorder_32f_C1R},       {"scharrX_32f", ScharrX, gr::scharrXBorder_32f_C1R},
    {"scharrY_32f", ScharrY, gr::scharrYBorder_32f_C1R},
};

bool derivBorderAccepted(uint32_t b) {
  if (b > 255) return false;
  if (b == BorderInMem) return true;
  const uint32_t k = b & 0xFu;
  return k == BorderReplicate || k == BorderMirror || k == BorderConst;
}

// 8u interior pixels: the exact window sums, with one sign for the whole
// filter; the negated x filter is the x filter negated everywhere.
void checkDeriv8u(const Filter<uint8_t, int16_t, uint8_t>& f, const uint8_t* s, int64_t ss, const uint8_t* d,
                  int64_t ds, ImageSize roi, int32_t mask, uint32_t border, uint8_t value, int32_t bufferSize) {
  const int64_t w = roi.width, h = roi.height;
  const bool scharr = f.kind == ScharrX || f.kind == ScharrY;
  const int rad = mask == 55 ? 2 : 1;
  static const int32_t d3[] = {-1, 0, 1}, s3[] = {1, 2, 1}, d5[] = {-1, -2, 0, 2, 1}, s5[] = {1, 4, 6, 4, 1},
                       sc[] = {3, 10, 3};
  const int32_t* diff = rad == 2 ? d5 : d3;
  const int32_t* smooth = scharr ? sc : (rad == 2 ? s5 : s3);
  const bool alongX = f.kind == SobelX || f.kind == SobelNegX || f.kind == ScharrX;
  int sign = 0;
  for (int64_t y = rad; y + rad < h; ++y)
    for (int64_t x = rad; x + rad < w; ++x) {
      int32_t sum = 0;
      for (int j = -rad; j <= rad; ++j)
        for (int i = -rad; i <= rad; ++i)
          sum += s[(y + j) * ss + x + i] * (alongX ? diff[i + rad] * smooth[j + rad] : smooth[i + rad] * diff[j + rad]);
      int16_t got;
      std::memcpy(&got, d + y * ds + 2 * x, 2);
      if (sum != 0 && sign == 0) sign = got == sum ? 1 : -1;
      const int32_t want = sign < 0 ? -sum : sum;
      FUZZ_CHECK(got == want, "%s %dx%d mask %d border %#x: interior (%lld, %lld) is %d, the window sum %d", f.name,
                 roi.width, roi.height, mask, border, (long long)x, (long long)y, got, sum);
    }
  if (f.kind != SobelX && f.kind != SobelNegX) return;
  std::vector<uint8_t> other(static_cast<size_t>((h - 1) * ds + 2 * w));
  Block b2(bufferSize, 0x19, 3);
  const auto twin = f.kind == SobelX ? gr::sobelNegXBorder_8u16s_C1R : gr::sobelXBorder_8u16s_C1R;
  FUZZ_CHECK(twin(s, static_cast<int32_t>(ss), reinterpret_cast<int16_t*>(other.data()), static_cast<int32_t>(ds),
                  roi, mask, border, value, b2.data()) == StatusNoError,
             "the negated twin refused");
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      int16_t a, c;
      std::memcpy(&a, d + y * ds + 2 * x, 2);
      std::memcpy(&c, other.data() + y * ds + 2 * x, 2);
      FUZZ_CHECK(a == -c, "%s %dx%d mask %d border %#x: (%lld, %lld) is %d, its negated twin %d", f.name, roi.width,
                 roi.height, mask, border, (long long)x, (long long)y, a, c);
    }
}

// A derivative filter: steps cover the row (the callers have checked them).
template <typename S, typename D, typename V>
void fuzzDeriv(FuzzInput& in, const Filter<S, D, V>& f, int32_t srcType) {
  constexpr int64_t se = sizeof(S), de = sizeof(D);
  static const int32_t masks[] = {33, 55, 33, 55, 35, 0, 53};
  const int32_t mask = in.pick(masks);
  PlaneGeometry g;
  g.width = dimension(in);
  g.height = dimension(in);
  g.srcElem = se;
  g.dstElem = de;
  const int64_t w = g.width, h = g.height;
  if (w < 0 || h < 0) return;
  g.srcStep = w * se + in.below(40);
  g.dstStep = se == de && in.byte() < 128 ? g.srcStep : w * de + in.below(40);
  const uint32_t border = static_cast<uint32_t>(borderWord(in));
  V value;
  if constexpr (sizeof(V) == 4) value = specialFloat(in);
  else value = in.byte();
  g.nullSrc = in.byte() < 6;
  g.nullDst = in.byte() < 6;
  g.nullBuffer = in.byte() < 6;
  g.margin = (border & 0xF0u) ? 3 : 0;
  if (w > 0 && h > 0 && w * h > (int64_t{1} << 16)) return;
  if (g.srcStep > INT32_MAX || g.dstStep > INT32_MAX) return;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  int32_t bufferSize = 0;
  if (gr::derivBorderGetBufferSize(roi.width < 1 ? ImageSize{1, 1} : roi, mask == 55 ? 55 : 33, srcType,
                                   de == 2 ? DataType16s : DataType32f, 1, &bufferSize) != StatusNoError)
    return;
  const bool scharr = f.kind == ScharrX || f.kind == ScharrY;
  StatusCode expect = StatusNoError;
  if (g.nullSrc || g.nullDst || g.nullBuffer) expect = StatusNullPointer;
  else if (w < 1 || h < 1) expect = StatusSizeError;
  else if (g.srcStep % se || g.dstStep % de) expect = StatusStepAlignmentError;
  else if (!(mask == 33 || (mask == 55 && !scharr))) expect = StatusMaskSizeError;
  else if (!derivBorderAccepted(border)) expect = StatusBorderError;
  bool checked = false;
  const PlaneResult r = checkPlaneCall(
      in, g, nullptr, SpecMaker{}, bufferSize,
      [&](const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, const uint8_t*, uint8_t* b) {
        const StatusCode st = f.run(reinterpret_cast<const S*>(s), static_cast<int32_t>(ss), reinterpret_cast<D*>(d),
                                    static_cast<int32_t>(ds), roi, mask, border, value, b);
        if constexpr (se == 1) {
          if (st == StatusNoError && !checked && s != d) {
            checked = true;
            checkDeriv8u(f, s, ss, d, ds, roi, mask, border, value, bufferSize);
          }
        }
        return st;
      });
  if (!r.ran) return;
  if (expect != StatusNoError)
    FUZZ_CHECK(r.status == expect, "%s %dx%d steps %lld %lld mask %d border %#x: %d, the order gives %d", f.name,
               roi.width, roi.height, (long long)g.srcStep, (long long)g.dstStep, mask, border, r.status, expect);
  else
    FUZZ_CHECK(r.status == StatusNoError, "%s: %d on valid arguments", f.name, r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputCacheAnswer cache(data, size);  // the paths the cache chooses, on small planes too
  FuzzInput in(data, size);
  switch (in.below(5)) {
    case 0:
      fuzzColour<uint8_t, oxviGradientColorToGray_8u_C3C1R>(in);
      break;
    case 1:
      fuzzColour<uint16_t, oxviGradientColorToGray_16u_C3C1R>(in);
      break;
    case 2:
      fuzzColour<float, oxviGradientColorToGray_32f_C3C1R>(in);
      break;
    case 3:
      fuzzDeriv(in, in.pick(kFilters8u), DataType8u);
      break;
    default:
      fuzzDeriv(in, in.pick(kFilters32f), DataType32f);
      break;
  }
  return 0;
}
