// Sub-pixel windows: the oxviCopySubpixIntersect exports and their row
// kernels.
//
// A window of dw x dh pixels centred on `point` starts at v = point -
// (dw - 1, dh - 1) / 2 (one fused multiply-add per coordinate).  Its corner is
// ix = trunc(v.x + dw) - dw (the float sum truncated, then dw subtracted),
// taken in 64 bits and clamped far outside any image, so that a point of any
// magnitude (infinities included) places the window where exact arithmetic
// would; iy likewise.  The fraction is fx = v.x - ix.  Destination pixel
// (x, y) samples the source at (ix + x + fx, iy + y + fy), the source being
// extended by repeating its edge pixels:
//
//   inner rectangle   [pMin, pMax]: all four neighbours inside the source
//   left/right bands  inner rows, outside the inner columns: column 0 or
//                     srcW - 1 interpolated vertically (1 - fy, fy)
//   top/bottom bands  inner columns of the other rows: row 0 or srcH - 1
//                     interpolated horizontally (1 - fx, fx)
//   corners           the corner pixel of the source
//
// Only one row above and one below the inner rows is computed; the others
// are copies of it.  Arithmetic by variant:
//   8u, 8u16u   Q14 weights (bands: 16384 - q and q); 8u16u results are
//               acc * 2^-(scaleFactor + 14) rounded half up, saturated
//   8u32f       inner rows shorter than 25 pixels: separately rounded sums;
//               longer: the fused chain w00*a, +w10*b, +w01*c, +w11*d
//   16u, 16u32f separately rounded; 16u limited to 65535 and rounded under
//               the caller's rounding mode
//   32f         the fused chain
//   top/bottom bands of the float variants: (1 - fx)*p, then fma(fx, p', .);
//   side bands: (1 - fy)*p then fma(fy, p', .) in the fused kernels,
//   (1 - fy)*p + fy*p' in the others.
#include <cmath>
#include <type_traits>

#include "frame/check.h"
#include "frame/overlap.h"
#include "frame/vector.h"
#include "tracking/tracking_core.h"
#include "tracking/subpix_pixels.h"

using namespace oxv;
using namespace oxv::subpix;

namespace oxv::subpix {

// trunc(s) in 64 bits, held within +-2^40: far beyond every image, so the
// placement of a clamped window is that of the true one.
static int64_t truncClamped(float s) {
  constexpr float kLimit = 1099511627776.0f;  // 2^40
  if (s >= kLimit) return int64_t{1} << 40;
  if (s <= -kLimit) return -(int64_t{1} << 40);
  return static_cast<int64_t>(s);
}

WindowAxis placeWindowAxis(float centre, int32_t size, int32_t srcSize) {
  WindowAxis a{};
  const float v = std::fma(static_cast<float>(size - 1), -0.5f, centre);
  const float sum = v + static_cast<float>(size);
  a.corner = truncClamped(sum) - size;
  a.fraction = v - static_cast<float>(a.corner);
  const int64_t n = size, src = srcSize;
  if (a.corner >= src) {
    a.start = src - 1;
    a.lo = 0;
    a.hi = -1;
  } else {
    a.start = a.corner > 0 ? a.corner : 0;
    const int64_t lo = -a.corner > 0 ? -a.corner : 0;
    a.lo = lo < n ? lo : n;
    const int64_t hi = src - 2 - a.corner;
    a.hi = hi < n - 1 ? hi : n - 1;
  }
  if (a.hi < a.lo) a.fraction = 0.0f;
  return a;
}

namespace {

enum class Mode { kQ14, kSeparate, kFused };

// Interpolation weights of one window.
struct WindowWeights {
  Weights4 w;           // float inner weights
  float ax, fx, ay, fy;  // band pairs (1 - fx, fx), (1 - fy, fy)
  int32_t q[4];         // Q14 inner weights
  int32_t qx, qy;       // Q14 band pairs (16384 - q, q)
  int32_t shift;        // 8u16u: scaleFactor + 14; 8u: 14
};

template <Mode M, typename S, typename D>
struct WindowOps {
  static D corner(S p, const WindowWeights& k) {
    if constexpr (M == Mode::kQ14) {
      if constexpr (std::is_same_v<D, uint8_t>) return p;
      else return scaleQ14(int64_t{16384} * p, k.shift);
    } else {
      return pixel::store<D>(static_cast<float>(p));
    }
  }
  // Horizontal band: p at column c, p2 at c + 1.
  static D across(S p, S p2, const WindowWeights& k) {
    if constexpr (M == Mode::kQ14) {
      return pixel::q14Store<D>(int64_t{p} * (16384 - k.qx) + int64_t{p2} * k.qx, k.shift);
    } else {
      const float t = k.ax * static_cast<float>(p);
      return pixel::store<D>(std::fma(k.fx, static_cast<float>(p2), t));
    }
  }
  // Vertical band: p at row r, p2 at r + 1.
  static D down(S p, S p2, const WindowWeights& k) {
    if constexpr (M == Mode::kQ14) {
      return pixel::q14Store<D>(int64_t{p} * (16384 - k.qy) + int64_t{p2} * k.qy, k.shift);
    } else if constexpr (M == Mode::kFused) {
      const float t = k.ay * static_cast<float>(p);
      return pixel::store<D>(std::fma(k.fy, static_cast<float>(p2), t));
    } else {
      const float a = k.ay * static_cast<float>(p);
      const float b = k.fy * static_cast<float>(p2);
      return pixel::store<D>(a + b);
    }
  }
};

template <typename T>
const T* byteOffset(const T* p, int64_t bytes) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p) + bytes);
}
template <typename T>
T* byteOffset(T* p, int64_t bytes) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + bytes);
}

// The columns of a row left of the inner ones [minX, maxX] take value(0),
// those right of them value(maxX - minX + 1) (relative source columns), each
// computed only where such columns exist.
template <typename D, class Value>
void fillOuterColumns(D* d, int64_t dw, int64_t minX, int64_t maxX, Value&& value) {
  if (minX > 0) {
    const D v = value(int64_t{0});
    for (int64_t x = 0; x < minX; ++x) d[x] = v;
  }
  if (maxX + 1 < dw) {
    const D v = value(maxX - minX + 1);
    for (int64_t x = maxX + 1; x < dw; ++x) d[x] = v;
  }
}

// The inner span of one row, by mode and types.
template <Mode M, typename S, typename D>
void innerSpan(const SpanTable& t, const S* r0, const S* r1, D* d, int64_t n,
               const WindowWeights& k) {
  if constexpr (M == Mode::kQ14) {
    if constexpr (std::is_same_v<D, uint8_t>) t.q14To8u(r0, r1, d, n, k.q, 14);
    else t.q14To16u(r0, r1, d, n, k.q, k.shift);
  } else if constexpr (M == Mode::kFused) {
    if constexpr (std::is_same_v<S, float>) t.fused32f(r0, r1, d, n, k.w);
    else t.fused8u32f(r0, r1, d, n, k.w);
  } else {
    if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>)
      t.direct16u(r0, r1, d, n, k.w);
    else if constexpr (std::is_same_v<S, uint16_t>) t.direct16u32f(r0, r1, d, n, k.w);
    else t.direct8u32f(r0, r1, d, n, k.w);
  }
}

// Inner rows: src at (colStart, rowStart), dst at row pMin.y; every row gets
// its left band, inner pixels and right band.
template <Mode M, typename S, typename D>
void intersectRows(const S* src, D* dst, const WindowWeights& k, int64_t srcStep, int64_t dstStep,
                   int64_t rows, int64_t dw, int64_t minX, int64_t maxX) {
  using Ops = WindowOps<M, S, D>;
  const int64_t right = maxX - minX + 1;  // relative column of the right band
  const SpanTable& t = activeSpans();
  for (int64_t y = 0; y < rows; ++y) {
    const S* r0 = byteOffset(src, y * srcStep);
    const S* r1 = byteOffset(r0, srcStep);
    D* d = byteOffset(dst, y * dstStep);
    if (right > 0) innerSpan<M, S, D>(t, r0, r1, d + minX, right, k);
    fillOuterColumns(d, dw, minX, maxX,
                     [&](int64_t c) { return Ops::down(r0[c], r1[c], k); });
  }
}

// The inner rows of a form: Q14 for 8u sources into integers; for 8u32f the
// fused chain on wide rows (at least 25 inner columns), separately rounded
// sums on narrow ones; separately rounded for 16u sources; fused for 32f.
template <typename S, typename D>
void innerRows(const S* s, D* d, const WindowWeights& k, int64_t ss, int64_t ds, int64_t rows,
               int64_t dw, int64_t minX, int64_t maxX) {
  if constexpr (std::is_same_v<S, uint8_t> && !std::is_same_v<D, float>) {
    intersectRows<Mode::kQ14>(s, d, k, ss, ds, rows, dw, minX, maxX);
  } else if constexpr (std::is_same_v<S, uint8_t>) {
    if (maxX - minX >= 24) intersectRows<Mode::kFused>(s, d, k, ss, ds, rows, dw, minX, maxX);
    else intersectRows<Mode::kSeparate>(s, d, k, ss, ds, rows, dw, minX, maxX);
  } else if constexpr (std::is_same_v<S, uint16_t>) {
    intersectRows<Mode::kSeparate>(s, d, k, ss, ds, rows, dw, minX, maxX);
  } else {
    intersectRows<Mode::kFused>(s, d, k, ss, ds, rows, dw, minX, maxX);
  }
}

// One band row (above or below the inner rows) from source row `r`.
template <Mode M, typename S, typename D>
void bandRow(const S* r, D* d, const WindowWeights& k, int64_t dw, int64_t minX, int64_t maxX) {
  using Ops = WindowOps<M, S, D>;
  const int64_t right = maxX - minX + 1;
  for (int64_t x = 0; x < right; ++x) d[minX + x] = Ops::across(r[x], r[x + 1], k);
  fillOuterColumns(d, dw, minX, maxX, [&](int64_t c) { return Ops::corner(r[c], k); });
}

template <typename D>
void copyRow(const D* from, D* to, int32_t len) {
  if constexpr (sizeof(D) == 1) {
    copyVector_8u(reinterpret_cast<const uint8_t*>(from), reinterpret_cast<uint8_t*>(to), len);
  } else if constexpr (sizeof(D) == 2) {
    copyVector_16s(reinterpret_cast<const int16_t*>(from), reinterpret_cast<int16_t*>(to), len);
  } else {
    copyVector_32f(reinterpret_cast<const float*>(from), reinterpret_cast<float*>(to), len);
  }
}

enum class Form { k8u, k16u, k32f, k8u32f, k16u32f, k8u16u };

template <typename S, typename D>
StatusCode copySubpixIntersect(Form form, const S* pSrc, int32_t srcStep, ImageSize srcRoi, D* pDst,
                               int32_t dstStep, ImageSize dstRoi, ImagePointF point,
                               ImagePoint* pMin, ImagePoint* pMax, int32_t scaleFactor) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::notNull(pMin, pMax));
  OXV_CHECK(check::size(srcRoi.height, srcRoi.width));
  OXV_CHECK(check::size(dstRoi.height, dstRoi.width));
  OXV_CHECK(check::stepCovers(srcStep, srcRoi.width, sizeof(S)));
  OXV_CHECK(check::stepCovers(dstStep, dstRoi.width, sizeof(D)));
  const int64_t srcAlign = (form == Form::k16u || form == Form::k32f || form == Form::k16u32f)
                               ? int64_t{sizeof(S)} : 1;
  OXV_CHECK(check::stepAligned(srcStep, srcAlign));
  OXV_CHECK(check::stepAligned(dstStep, sizeof(D)));
  if (std::isnan(point.x) || std::isnan(point.y)) return StatusBadArgument;
  // The source plane may not share a byte with the window.
  const RowSpan read{pSrc, srcStep, 0, srcRoi.height, 0, int64_t{srcRoi.width} * int64_t{sizeof(S)}};
  const RowSpan written{pDst, dstStep, 0, dstRoi.height, 0,
                        int64_t{dstRoi.width} * int64_t{sizeof(D)}};
  if (rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;

  const int64_t dw = dstRoi.width, dh = dstRoi.height;
  const WindowAxis ax = placeWindowAxis(point.x, dstRoi.width, srcRoi.width);
  const WindowAxis ay = placeWindowAxis(point.y, dstRoi.height, srcRoi.height);
  pMin->x = static_cast<int32_t>(ax.lo);
  pMin->y = static_cast<int32_t>(ay.lo);
  pMax->x = static_cast<int32_t>(ax.hi);
  pMax->y = static_cast<int32_t>(ay.hi);

  WindowWeights k{};
  k.fx = ax.fraction;
  k.fy = ay.fraction;
  k.ax = 1.0f - k.fx;
  k.ay = 1.0f - k.fy;
  k.w = Weights4{k.ax * k.ay, k.fx * k.ay, k.ax * k.fy, k.fx * k.fy, 0.0f};
  constexpr bool kQ14 = std::is_same_v<S, uint8_t> && !std::is_same_v<D, float>;
  if constexpr (kQ14) {
    const Q14 q = makeQ14(k.fx, k.fy);
    k.q[0] = q.w00;
    k.q[1] = q.w10;
    k.q[2] = q.w01;
    k.q[3] = q.w11;
    k.qx = q.qx;
    k.qy = q.qy;
    k.shift = form == Form::k8u16u ? static_cast<int32_t>(static_cast<uint32_t>(scaleFactor) + 14u)
                                   : 14;
  }

  const int64_t sStep = srcStep, dStep = dstStep;
  const S* origin = byteOffset(pSrc, ay.start * sStep) + ax.start;
  const int64_t minX = ax.lo, maxX = ax.hi;

  auto band = [&](const S* row, D* out) {
    if constexpr (kQ14) bandRow<Mode::kQ14>(row, out, k, dw, minX, maxX);
    else bandRow<Mode::kFused>(row, out, k, dw, minX, maxX);  // bands of every float form
  };

  // Rows above the inner rows: source row 0.
  if (ay.lo >= 1) {
    band(origin, pDst);
    for (int64_t y = 1; y < ay.lo; ++y)
      copyRow(pDst, byteOffset(pDst, y * dStep), dstRoi.width);
  }
  // Inner rows.
  const int64_t rows = ay.hi - ay.lo + 1;
  if (rows > 0) {
    innerRows(origin, byteOffset(pDst, ay.lo * dStep), k, sStep, dStep, rows, dw, minX, maxX);
  }
  // Rows below: source row srcH - 1.
  if (ay.hi + 1 < dh) {
    const S* last = byteOffset(origin, (rows > 0 ? rows : 0) * sStep);
    D* first = byteOffset(pDst, (ay.hi + 1) * dStep);
    band(last, first);
    for (int64_t y = ay.hi + 2; y < dh; ++y)
      copyRow(first, byteOffset(pDst, y * dStep), dstRoi.width);
  }
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::subpix

// (name, form, source type, destination type)
#define OXV_COPY_SUBPIX_INTERSECT_VARIANTS(X) \
  X(8u, k8u, uint8_t, uint8_t)                \
  X(16u, k16u, uint16_t, uint16_t)            \
  X(32f, k32f, float, float)                  \
  X(8u32f, k8u32f, uint8_t, float)            \
  X(16u32f, k16u32f, uint16_t, float)

#define OXV_COPY_SUBPIX_INTERSECT_EXPORT(tn, form, S, D)                                       \
  extern "C" OXV_API StatusCode oxviCopySubpixIntersect_##tn##_C1R(                            \
      const S* pSrc, int32_t srcStep, ImageSize srcRoiSize, D* pDst, int32_t dstStep,          \
      ImageSize dstRoiSize, ImagePointF point, ImagePoint* pMin, ImagePoint* pMax) {           \
    return copySubpixIntersect(Form::form, pSrc, srcStep, srcRoiSize, pDst, dstStep,           \
                               dstRoiSize, point, pMin, pMax, 0);                              \
  }
OXV_COPY_SUBPIX_INTERSECT_VARIANTS(OXV_COPY_SUBPIX_INTERSECT_EXPORT)

extern "C" OXV_API StatusCode oxviCopySubpixIntersect_8u16u_C1R_Sfs(
    const uint8_t* pSrc, int32_t srcStep, ImageSize srcRoiSize, uint16_t* pDst, int32_t dstStep,
    ImageSize dstRoiSize, ImagePointF point, ImagePoint* pMin, ImagePoint* pMax,
    int32_t scaleFactor) {
  return copySubpixIntersect(Form::k8u16u, pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize,
                             point, pMin, pMax, scaleFactor);
}
