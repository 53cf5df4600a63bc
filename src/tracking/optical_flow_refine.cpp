// Optical flow: the Lucas-Kanade refinement of one point at one level.
//
// Windows (w + 2 on a side, rows packed): A is the first image's window
// centred on p, cut with the edge-repeating sub-pixel window copy; B, Ix and
// Iy are used over their interior w x w (element (x + 1, y + 1) is interior
// (x, y)).  8u windows hold 128 times the intensity (A, B: 16-bit) and 128
// times the derivative (Ix, Iy: 16s); float windows hold intensities and
// derivatives (Scharr / 32).
//
//   D   interior positions whose samples lie in the first image (from A's
//       inner rectangle: min - 1 where min > 0, max - 2 where max > w, else
//       max - 1); derivatives are made over D only
//   N   interior positions of B written (the window function's rectangle)
//   R   D intersected with N; the sums run over R
//
// Iteration k: cut B at g; Gxx, Gxy, Gyy again when k = 0 or R changed;
// bx, by; det = fma(Gxx, Gyy, -(Gxy^2)) below 2^-52 (or NaN): singular;
// d = (fma(Gyy, bx, -(Gxy by)), fma(Gxx, by, -(Gxy bx))) * (1 / det);
// g += d; stop when t^2 > fma(dy, dy, dx^2), or when d nearly undoes the
// previous step (|d + s_prev| < sqrt(FLT_EPSILON) in both): g -= d / 2.
// 8u sums: 32-bit products, 64-bit row sums, double totals.  Float sums:
// single-precision products of the derivatives, double products for b,
// double totals.  The error is the RMS of A - B over R without its last row
// and column, with the last B.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"
#include "tracking/optical_flow.h"
#include "tracking/optical_flow_rows.h"

namespace oxv::flow {
namespace {

struct Rect {
  int32_t x0, y0, x1, y1;  // inclusive
  bool empty() const { return x1 < x0 || y1 < y0; }
  bool operator==(const Rect& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
};

template <typename T>
T* byteAt(T* base, int64_t bytes) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + bytes);
}

struct Traits8u {
  using Pixel = uint8_t;
  using Win = uint16_t;
  using Deriv = int16_t;
};
struct Traits16u {
  using Pixel = uint16_t;
  using Win = float;
  using Deriv = float;
};
struct Traits32f {
  using Pixel = float;
  using Win = float;
  using Deriv = float;
};

struct Sums {
  double gxx, gxy, gyy, bx, by;
};

// Sums over R; with `gram` false only bx and by.
template <typename Tr>
void sumWindows(const typename Tr::Win* a, const typename Tr::Win* b,
                const typename Tr::Deriv* ix, const typename Tr::Deriv* iy, int64_t dw,
                const Rect& r, bool gram, Sums* s) {
  double gxx = 0, gxy = 0, gyy = 0, bx = 0, by = 0;
  if constexpr (std::is_same_v<Tr, Traits8u>) {
    // Exact 64-bit sums: while a window's totals stay below 2^53 (every
    // product is below 2^30) the sum of the rows' doubles is the same as
    // the one double of the whole block.
    const auto sums = activeRows().sums8u;
    const int64_t n = int64_t{r.x1} - r.x0 + 1, rows = int64_t{r.y1} - r.y0 + 1;
    const int64_t perBlock = n * rows <= (int64_t{1} << 22) ? rows : 1;
    for (int64_t y = r.y0; y <= r.y1; y += perBlock) {
      const int64_t o = (y + 1) * dw + 1 + r.x0;
      int64_t t[5] = {0, 0, 0, 0, 0};
      sums(a + o, b + o, ix + o, iy + o, dw, std::min(perBlock, r.y1 - y + 1), n, gram, t);
      gxx += static_cast<double>(t[0]);
      gxy += static_cast<double>(t[1]);
      gyy += static_cast<double>(t[2]);
      bx += static_cast<double>(t[3]);
      by += static_cast<double>(t[4]);
    }
  } else {
    for (int64_t y = r.y0; y <= r.y1; ++y) {
      const int64_t o = (y + 1) * dw + 1;
      double rxx = 0, rxy = 0, ryy = 0, rbx = 0, rby = 0;
      for (int64_t x = r.x0; x <= r.x1; ++x) {
        const float dx = ix[o + x], dy = iy[o + x];
        const float diff = a[o + x] - b[o + x];
        if (gram) {
          rxx += static_cast<double>(dx * dx);
          rxy += static_cast<double>(dx * dy);
          ryy += static_cast<double>(dy * dy);
        }
        rbx += static_cast<double>(diff) * static_cast<double>(dx);
        rby += static_cast<double>(diff) * static_cast<double>(dy);
      }
      gxx += rxx;
      gxy += rxy;
      gyy += ryy;
      bx += rbx;
      by += rby;
    }
  }
  if (gram) {
    s->gxx = gxx;
    s->gxy = gxy;
    s->gyy = gyy;
  }
  s->bx = bx;
  s->by = by;
}

template <typename Tr>
float windowError(const typename Tr::Win* a, const typename Tr::Win* b, int64_t dw, const Rect& r) {
  const int64_t cols = int64_t{r.x1} - r.x0, rows = int64_t{r.y1} - r.y0;
  if (cols <= 0 || rows <= 0) return 0.0f;
  double s = 0;
  if constexpr (std::is_same_v<Tr, Traits8u>) {
    // Each square is below 2^30: while the block's sum stays below 2^53 the
    // exact integer sum is the double sum.
    const auto sq = activeRows().sqDiff8u;
    const int64_t perBlock = cols * rows <= (int64_t{1} << 22) ? rows : 1;
    for (int64_t y = r.y0; y < r.y1; y += perBlock) {
      const int64_t o = (y + 1) * dw + 1 + r.x0;
      s += static_cast<double>(sq(a + o, b + o, dw, std::min(perBlock, r.y1 - y), cols));
    }
  } else {
    for (int64_t y = r.y0; y < r.y1; ++y) {
      const int64_t o = (y + 1) * dw + 1;
      for (int64_t x = r.x0; x < r.x1; ++x) {
        const double d = static_cast<double>(a[o + x] - b[o + x]);
        s += d * d;
      }
    }
  }
  if (!(s > 0.0)) return 0.0f;
  double e = std::sqrt(s / static_cast<double>(cols * rows));
  if constexpr (std::is_same_v<Tr, Traits8u>) e *= 0.0078125;
  return static_cast<float>(e);
}

template <typename Tr>
StatusCode cutPrevious(const LevelImages& L, typename Tr::Win* a, int32_t dw, ImagePointF p,
                       ImagePoint* mn, ImagePoint* mx) {
  const int32_t step = dw * static_cast<int32_t>(sizeof(typename Tr::Win));
  const ImageSize win{dw, dw};
  using P = typename Tr::Pixel;
  const P* src = static_cast<const P*>(L.prev);
  if constexpr (std::is_same_v<Tr, Traits8u>)
    return oxviCopySubpixIntersect_8u16u_C1R_Sfs(src, L.prevStep, L.size, a, step, win, p, mn, mx,
                                                 -7);
  else if constexpr (std::is_same_v<Tr, Traits16u>)
    return oxviCopySubpixIntersect_16u32f_C1R(src, L.prevStep, L.size, a, step, win, p, mn, mx);
  else
    return oxviCopySubpixIntersect_32f_C1R(src, L.prevStep, L.size, a, step, win, p, mn, mx);
}

template <typename Tr>
StatusCode cutNext(const LevelImages& L, typename Tr::Win* interior, int32_t w, float gx, float gy,
                   ImagePoint* mn, ImagePoint* mx) {
  const int32_t step = (w + 2) * static_cast<int32_t>(sizeof(typename Tr::Win));
  const ImageSize win{w, w};
  using P = typename Tr::Pixel;
  const P* src = static_cast<const P*>(L.next);
  const ImagePointF g{gx, gy};
  if constexpr (std::is_same_v<Tr, Traits8u>)
    return opticalFlowSubpixWindow_8u16u(src, L.nextStep, L.size, interior, step, win, g, mn, mx,
                                         -7);
  else if constexpr (std::is_same_v<Tr, Traits16u>)
    return opticalFlowSubpixWindow_16u32f(src, L.nextStep, L.size, interior, step, win, g, mn, mx);
  else
    return opticalFlowSubpixWindow_32f(src, L.nextStep, L.size, interior, step, win, g, mn, mx);
}

// Derivative windows over D.
template <typename Tr>
void makeDerivatives(const LevelImages& L, const Windows& win, int32_t w, ImagePointF p,
                     const Rect& d) {
  using Win = typename Tr::Win;
  using Deriv = typename Tr::Deriv;
  const int64_t dw = w + 2;
  const int64_t winStep = dw * int64_t{sizeof(Deriv)};
  const int64_t cols = int64_t{d.x1} - d.x0 + 1, rows = int64_t{d.y1} - d.y0 + 1;
  Deriv* ix = static_cast<Deriv*>(win.ix) + (d.y0 + 1) * dw + d.x0 + 1;
  Deriv* iy = static_cast<Deriv*>(win.iy) + (d.y0 + 1) * dw + d.x0 + 1;
  if (L.dx != nullptr) {
    const float h = static_cast<float>(w + 1) * 0.5f;
    const float ox = p.x - h, oy = p.y - h;
    const int64_t cx = ox >= 0.0f ? static_cast<int64_t>(std::trunc(ox)) + 1 : 0;
    const int64_t cy = oy >= 0.0f ? static_cast<int64_t>(std::trunc(oy)) + 1 : 0;
    const int64_t off = cy * L.planeStep + cx * int64_t{sizeof(Deriv)};
    const Deriv* px = byteAt(static_cast<const Deriv*>(L.dx), off);
    const Deriv* py = byteAt(static_cast<const Deriv*>(L.dy), off);
    if constexpr (std::is_same_v<Tr, Traits8u>) {
      float fx = ox - std::trunc(ox);
      if (fx < 0.0f) fx += 1.0f;
      float fy = oy - std::trunc(oy);
      if (fy < 0.0f) fy += 1.0f;
      alignas(16) float wts[16];
      const float w4[4] = {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
      for (int i = 0; i < 16; ++i) wts[i] = w4[i / 4];
      const int64_t rowBytes = cols * int64_t{sizeof(Deriv)};
      opticalFlowBilinearWindow_16s(px, ix, wts, L.planeStep - rowBytes, winStep - rowBytes, rows,
                                    cols, L.planeStep, winStep);
      opticalFlowBilinearWindow_16s(py, iy, wts, L.planeStep - rowBytes, winStep - rowBytes, rows,
                                    cols, L.planeStep, winStep);
    } else {
      const ImageSize roi{static_cast<int32_t>(cols), static_cast<int32_t>(rows)};
      oxviCopySubpix_32f_C1R(px, static_cast<int32_t>(L.planeStep), ix,
                             static_cast<int32_t>(winStep), roi, ox, oy);
      oxviCopySubpix_32f_C1R(py, static_cast<int32_t>(L.planeStep), iy,
                             static_cast<int32_t>(winStep), roi, ox, oy);
    }
    return;
  }
  const Win* a = static_cast<const Win*>(win.a) + d.y0 * dw + d.x0;
  const int64_t aStep = dw * int64_t{sizeof(Win)};
  if constexpr (std::is_same_v<Tr, Traits8u>)
    opticalFlowScharrWindow_8u(reinterpret_cast<const int16_t*>(a), aStep, rows + 2, cols + 2, ix,
                               winStep, iy, winStep, win.horizDiff, win.horizSmooth);
  else
    opticalFlowScharrWindow_32f(a, aStep, rows + 2, cols + 2, ix, winStep, iy, winStep,
                                win.horizDiff, win.horizSmooth);
}

template <typename Tr>
Refinement refine(const LevelImages& L, ImagePointF p, float gx, float gy, const Windows& win,
                  int32_t w, int32_t maxIter, float threshold) {
  using Win = typename Tr::Win;
  using Deriv = typename Tr::Deriv;
  const int32_t dw = w + 2;
  Refinement out{Outcome::kTracked, gx, gy, 0.0f};
  Win* a = static_cast<Win*>(win.a);
  Win* b = static_cast<Win*>(win.b);
  ImagePoint mn{}, mx{};
  if (cutPrevious<Tr>(L, a, dw, p, &mn, &mx) != StatusNoError) {
    out.outcome = Outcome::kPrevFailed;
    return out;
  }
  const Rect d{mn.x > 0 ? mn.x - 1 : mn.x, mn.y > 0 ? mn.y - 1 : mn.y,
               mx.x > w ? mx.x - 2 : mx.x - 1, mx.y > w ? mx.y - 2 : mx.y - 1};
  if (!d.empty()) makeDerivatives<Tr>(L, win, w, p, d);

  const double sp0 = static_cast<double>(L.size.width) + static_cast<double>(L.size.height);
  double spx = sp0, spy = sp0;
  const float t2f = threshold * threshold;
  const double t2 = static_cast<double>(t2f);
  const double rev = static_cast<double>(std::sqrt(1.1920928955078125e-07f));
  Rect r{}, prevR{};
  Sums s{};
  const Deriv* ix = static_cast<const Deriv*>(win.ix);
  const Deriv* iy = static_cast<const Deriv*>(win.iy);
  for (int32_t k = 0; k < maxIter; ++k) {
    ImagePoint nmn{}, nmx{};
    if (cutNext<Tr>(L, b + dw + 1, w, gx, gy, &nmn, &nmx) != StatusNoError) {
      out.outcome = Outcome::kLostNext;
      return out;
    }
    r = Rect{std::max(d.x0, nmn.x), std::max(d.y0, nmn.y), std::min(d.x1, nmx.x),
             std::min(d.y1, nmx.y)};
    if (r.empty()) {
      out.outcome = Outcome::kLostEmpty;
      out.gx = gx;
      out.gy = gy;
      return out;
    }
    const bool gram = k == 0 || !(r == prevR);
    sumWindows<Tr>(a, b, ix, iy, dw, r, gram, &s);
    prevR = r;
    const double det = std::fma(s.gxx, s.gyy, -(s.gxy * s.gxy));
    if (!(det >= 2.220446049250313e-16)) {
      out.outcome = Outcome::kLostSingular;
      return out;
    }
    const double inv = 1.0 / det;
    const double dx = std::fma(s.gyy, s.bx, -(s.gxy * s.by)) * inv;
    const double dy = std::fma(s.gxx, s.by, -(s.gxy * s.bx)) * inv;
    gx = static_cast<float>(static_cast<double>(gx) + dx);
    gy = static_cast<float>(static_cast<double>(gy) + dy);
    if (t2 > std::fma(dy, dy, dx * dx)) break;
    if (std::fabs(dx + spx) < rev && std::fabs(dy + spy) < rev) {
      gx = static_cast<float>(std::fma(-0.5, dx, static_cast<double>(gx)));
      gy = static_cast<float>(std::fma(-0.5, dy, static_cast<double>(gy)));
      break;
    }
    spx = dx;
    spy = dy;
  }
  out.gx = gx;
  out.gy = gy;
  out.error = windowError<Tr>(a, b, dw, r);
  return out;
}

}  // namespace

GramSums windowSums8u(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
                      int64_t dw, ImagePoint rMin, ImagePoint rMax) {
  Sums s{};
  sumWindows<Traits8u>(a, b, ix, iy, dw, Rect{rMin.x, rMin.y, rMax.x, rMax.y}, true, &s);
  return GramSums{s.gxx, s.gxy, s.gyy, s.bx, s.by};
}

Refinement refineLevel(int32_t dataType, const LevelImages& level, ImagePointF p, float gx,
                       float gy, const Windows& win, int32_t winSize, int32_t maxIter,
                       float threshold) {
  if (dataType == DataType8u)
    return refine<Traits8u>(level, p, gx, gy, win, winSize, maxIter, threshold);
  if (dataType == DataType16u)
    return refine<Traits16u>(level, p, gx, gy, win, winSize, maxIter, threshold);
  return refine<Traits32f>(level, p, gx, gy, win, winSize, maxIter, threshold);
}

}  // namespace oxv::flow
