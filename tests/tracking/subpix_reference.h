// Sub-pixel tests: guarded source planes, the exports by type, and plain
// per-pixel references written from the definitions (not from the library's
// kernels): fractions, Q14 weights, direct and carried sums, the window
// regions of a clamped source.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "subpix_calls.h"

namespace subtest {

// ---- source planes --------------------------------------------------------------------
// A source of `cols` x `rows` pixels at `step` bytes whose last pixel ends
// exactly at a guard page.  The rows need not fit the step: with step equal
// to the row's bytes of a narrower region, a row's pixel beyond the step is
// the next row's first.
template <typename T>
class Source {
 public:
  Source(int64_t cols, int64_t rows, int64_t step)
      : cols_(cols), rows_(rows), step_(step),
        buf_(static_cast<size_t>((rows - 1) * step + cols * int64_t(sizeof(T)))) {
    std::memset(buf_.data(), 0xEE, buf_.size());
  }
  T* data() { return reinterpret_cast<T*>(buf_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(buf_.data()); }
  T& at(int64_t x, int64_t y) { return *reinterpret_cast<T*>(buf_.data() + y * step_ + x * int64_t(sizeof(T))); }
  T at(int64_t x, int64_t y) const {
    T v;
    std::memcpy(&v, buf_.data() + y * step_ + x * int64_t(sizeof(T)), sizeof(T));
    return v;
  }
  int64_t step() const { return step_; }
  int64_t cols() const { return cols_; }
  int64_t rows() const { return rows_; }

  // Random values: 0..255 (8u), 0..65535 (16u), 0..255 with fractions (32f).
  void randomize(uint32_t seed) {
    std::mt19937 g(seed);
    for (int64_t y = 0; y < rows_; ++y)
      for (int64_t x = 0; x < cols_; ++x) {
        if constexpr (std::is_same_v<T, float>)
          at(x, y) = static_cast<float>(g() % 65536) / 256.0f;
        else if constexpr (std::is_same_v<T, uint16_t>)
          at(x, y) = static_cast<uint16_t>(g());
        else
          at(x, y) = static_cast<uint8_t>(g());
      }
  }

 private:
  int64_t cols_, rows_, step_;
  oxvtest::GuardedBuffer buf_;
};

template <typename T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// ---- fractions and weights (written from the definitions) ------------------------------
inline float fracFloat(float d) {
  float f = d - std::trunc(d);
  if (f < 0) f = f + 1.0f;
  return f;
}
inline float fracQ14(float d) {
  float f = d - std::trunc(d);
  if (f < 0) f = (d + 1.0f) - std::trunc(d);
  return f;
}

struct Q14W {
  int qx, qy;
  int w00, w10, w01, w11;
};
inline Q14W q14Weights(float fx, float fy) {
  Q14W r{};
  r.qx = static_cast<int>(std::trunc(std::fma(fx, 16384.0f, 0.5f)));
  r.qy = static_cast<int>(std::trunc(std::fma(fy, 16384.0f, 0.5f)));
  r.w00 = (16384 - r.qx) * (16384 - r.qy) / 16384 + 1;
  r.w10 = r.qx * (16384 - r.qy) / 16384 + 1;
  r.w01 = (16384 - r.qx) * r.qy / 16384 + 1;
  r.w11 = r.qx * r.qy / 16384 + 1;
  const int excess = r.w00 + r.w10 + r.w01 + r.w11 - 16384;
  int* order[4] = {&r.w00, &r.w01, &r.w10, &r.w11};
  int* best = order[0];
  for (int i = 1; i < 4; ++i)
    if (*order[i] > *best) best = order[i];
  *best -= excess;
  return r;
}

// acc / 2^k rounded half up, saturated to 16 bits (k of any sign).
inline uint16_t scaled(int64_t acc, int k) {
  long double v = std::ldexp(static_cast<long double>(acc), -k);
  long double r = std::floor(v + 0.5L);
  if (r < 0) return 0;
  if (r > 65535) return 65535;
  return static_cast<uint16_t>(r);
}

struct FloatW {
  float w00, w10, w01, w11, ratio;
};
inline FloatW floatWeights(float fx, float fy) {
  const float a = 1.0f - fx, b = 1.0f - fy;
  return FloatW{a * b, fx * b, a * fy, fx * fy, b / fy};
}

inline float directSum(float s00, float s10, float s01, float s11, const FloatW& w) {
  const float t0 = s00 * w.w00, t1 = s10 * w.w10, t2 = s01 * w.w01, t3 = s11 * w.w11;
  const float a = t0 + t1, b = t2 + t3;
  return a + b;
}

// The second row of a carried pair: the upper row's sum with the lower
// weights, scaled by the ratio of the weights, plus the lower row's sum.
inline float carriedSum(float s00, float s10, float s01, float s11, const FloatW& w) {
  const float b0 = s00 * w.w01, b1 = s10 * w.w11;
  const float upper = b0 + b1;
  const float c0 = s01 * w.w01, c1 = s11 * w.w11;
  const float lower = c0 + c1;
  const float r = upper * w.ratio;
  return r + lower;
}

// The forms of the sub-pixel copies and windows (source type, destination
// type where it differs), and the form of a type name.
enum class Form { k8u, k16u, k32f, k8u32f, k16u32f, k8u16u };
using Copy = Form;
using Window = Form;

inline Form formOf(const std::string& n) {
  if (n == "8u") return Form::k8u;
  if (n == "16u") return Form::k16u;
  if (n == "32f") return Form::k32f;
  if (n == "8u32f") return Form::k8u32f;
  if (n == "16u32f") return Form::k16u32f;
  return Form::k8u16u;
}

// Calls f.template operator()<S, D>(form, name) for each form with its
// source and destination types, in the order of Form.
template <class F>
void forEachForm(F&& f) {
  f.template operator()<uint8_t, uint8_t>(Form::k8u, "8u");
  f.template operator()<uint16_t, uint16_t>(Form::k16u, "16u");
  f.template operator()<float, float>(Form::k32f, "32f");
  f.template operator()<uint8_t, float>(Form::k8u32f, "8u32f");
  f.template operator()<uint16_t, float>(Form::k16u32f, "16u32f");
  f.template operator()<uint8_t, uint16_t>(Form::k8u16u, "8u16u");
}

inline uint16_t round16u(float v) {
  if (v > 65535.0f) v = 65535.0f;
  if (v < 0.0f) v = 0.0f;
  return static_cast<uint16_t>(std::nearbyint(v));
}

// ---- the sub-pixel copy, per pixel -------------------------------------------------------

template <typename S, typename D>
std::vector<D> referenceCopy(Copy form, const Source<S>& src, int w, int h, float dx, float dy,
                             int scale = 0) {
  std::vector<D> out(static_cast<size_t>(w) * h);
  auto s = [&](int x, int y) { return static_cast<float>(src.at(x, y)); };
  if (form == Copy::k8u || form == Copy::k8u16u) {
    const Q14W q = q14Weights(fracQ14(dx), fracQ14(dy));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int64_t acc = int64_t{q.w00} * src.at(x, y) + int64_t{q.w10} * src.at(x + 1, y) +
                            int64_t{q.w01} * src.at(x, y + 1) + int64_t{q.w11} * src.at(x + 1, y + 1);
        if constexpr (std::is_same_v<D, uint8_t>)
          out[size_t(y) * w + x] = static_cast<uint8_t>((acc + 8192) >> 14);
        else
          out[size_t(y) * w + x] = scaled(acc, scale + 14);
      }
    return out;
  }
  float fx = fracFloat(dx), fy = fracFloat(dy);
  if (form != Copy::k16u) {
    fx = std::max(fx, 1e-6f);
    fy = std::max(fy, form == Copy::k32f ? 1e-6f : 1e-9f);
  }
  const FloatW wt = floatWeights(fx, fy);
  // Which rows carry: the second row of each pair in the carried kernels.
  bool carriedKernel = false;
  if (form == Copy::k32f) carriedKernel = w <= 64 && h <= 64;
  if (form == Copy::k8u32f) carriedKernel = w > 128 || h >= 4;
  if (form == Copy::k16u32f) carriedKernel = w <= 128 && h >= 4;
  for (int y = 0; y < h; ++y) {
    const bool carried = carriedKernel && (y % 2 == 1);
    for (int x = 0; x < w; ++x) {
      float v;
      if (carried) {
        v = carriedSum(s(x, y), s(x + 1, y), s(x, y + 1), s(x + 1, y + 1), wt);
      } else {
        v = directSum(s(x, y), s(x + 1, y), s(x, y + 1), s(x + 1, y + 1), wt);
      }
      if constexpr (std::is_same_v<D, uint16_t>) {
        const int32_t r = static_cast<int32_t>(std::nearbyint(v));
        out[size_t(y) * w + x] = static_cast<uint16_t>(r < 0 ? 0 : (r > 65535 ? 65535 : r));
      } else {
        out[size_t(y) * w + x] = static_cast<D>(v);
      }
    }
  }
  return out;
}

// ---- exports by type ----------------------------------------------------------------------
using subpixcall::copyIntersect;
using subpixcall::copySubpix;

// ---- the window, per pixel ----------------------------------------------------------------
struct Placement {
  int64_t ix, iy;
  float fx, fy;
  ImagePoint lo, hi;
};

inline Placement place(ImagePointF p, int dw, int dh, int srcW, int srcH) {
  Placement r{};
  auto axis = [](float c, int n, int src, int64_t& i, float& f, int32_t& lo, int32_t& hi) {
    const float v = std::fma(static_cast<float>(n - 1), -0.5f, c);
    const float sum = v + static_cast<float>(n);
    const double t = std::trunc(static_cast<double>(sum));
    i = static_cast<int64_t>(std::max(-1e12, std::min(1e12, t))) - n;
    f = v - static_cast<float>(i);
    if (i >= src) {
      lo = 0;
      hi = -1;
    } else {
      lo = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(-i, 0), n));
      hi = static_cast<int32_t>(std::min<int64_t>(n - 1, src - 2 - i));
    }
  };
  axis(p.x, dw, srcW, r.ix, r.fx, r.lo.x, r.hi.x);
  axis(p.y, dh, srcH, r.iy, r.fy, r.lo.y, r.hi.y);
  return r;
}

// The window of a source extended by its edge pixels, pixel by pixel: the
// region of (x, y) follows from where its neighbours fall in the source.
template <typename S, typename D>
std::vector<D> referenceWindow(Window form, const Source<S>& src, int srcW, int srcH, int dw,
                               int dh, ImagePointF p, int scale = 0) {
  const Placement pl = place(p, dw, dh, srcW, srcH);
  std::vector<D> out(static_cast<size_t>(dw) * dh);
  const bool q14 = form == Window::k8u || form == Window::k8u16u;
  const float fx = pl.fx, fy = pl.fy, ax = 1.0f - fx, ay = 1.0f - fy;
  const FloatW wt = floatWeights(fx, fy);
  const Q14W q = q14 ? q14Weights(pl.hi.x >= pl.lo.x ? fx : 0.0f, pl.hi.y >= pl.lo.y ? fy : 0.0f)
                     : Q14W{};
  const bool wideInner = pl.hi.x - pl.lo.x >= 24;
  const bool fusedInner = form == Window::k32f || (form == Window::k8u32f && wideInner);
  auto fin = [&](float v) -> D {
    if constexpr (std::is_same_v<D, float>) return v;
    else return round16u(v);
  };
  auto finQ = [&](int64_t acc) -> D {
    if constexpr (std::is_same_v<D, uint8_t>) return static_cast<uint8_t>((acc + 8192) >> 14);
    else return scaled(acc, scale + 14);
  };
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const int64_t X = pl.ix + x, Y = pl.iy + y;
      const bool colIn = X >= 0 && X <= srcW - 2, rowIn = Y >= 0 && Y <= srcH - 2;
      const int64_t cx = X < 0 ? 0 : srcW - 1, cy = Y < 0 ? 0 : srcH - 1;
      D v{};
      if (colIn && rowIn) {
        const S a = src.at(X, Y), b = src.at(X + 1, Y), c = src.at(X, Y + 1), d = src.at(X + 1, Y + 1);
        if (q14) {
          v = finQ(int64_t{q.w00} * a + int64_t{q.w10} * b + int64_t{q.w01} * c + int64_t{q.w11} * d);
        } else if (fusedInner) {
          float t = wt.w00 * float(a);
          t = std::fma(wt.w10, float(b), t);
          t = std::fma(wt.w01, float(c), t);
          v = fin(std::fma(wt.w11, float(d), t));
        } else {
          v = fin(directSum(float(a), float(b), float(c), float(d), wt));
        }
      } else if (rowIn) {
        const S a = src.at(cx, Y), c = src.at(cx, Y + 1);
        if (q14) {
          v = finQ(static_cast<int64_t>(a) * (16384 - q.qy) + static_cast<int64_t>(c) * q.qy);
        } else if (fusedInner) {
          v = fin(std::fma(fy, float(c), ay * float(a)));
        } else {
          const float t0 = ay * float(a), t1 = fy * float(c);
          v = fin(t0 + t1);
        }
      } else if (colIn) {
        const S a = src.at(X, cy), b = src.at(X + 1, cy);
        if (q14) v = finQ(static_cast<int64_t>(a) * (16384 - q.qx) + static_cast<int64_t>(b) * q.qx);
        else v = fin(std::fma(fx, float(b), ax * float(a)));
      } else {
        const S a = src.at(cx, cy);
        if (form == Window::k8u16u) v = finQ(int64_t{16384} * a);
        else v = static_cast<D>(a);
      }
      out[size_t(y) * dw + x] = v;
    }
  return out;
}

}  // namespace subtest

namespace subtest {

// Rows of a float-weight row kernel given its weights: direct sums, or a
// carried second row in each pair (from pair 0 when carried is set).
template <typename S, typename D>
std::vector<D> referenceRows(const Source<S>& src, int w, int h, const FloatW& wt, bool carried) {
  std::vector<D> out(static_cast<size_t>(w) * h);
  auto s = [&](int x, int y) { return static_cast<float>(src.at(x, y)); };
  const int pairedRows = h / 2 * 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float v;
      if (carried && y % 2 == 1 && y < pairedRows) {
        v = carriedSum(s(x, y), s(x + 1, y), s(x, y + 1), s(x + 1, y + 1), wt);
      } else {
        v = directSum(s(x, y), s(x + 1, y), s(x, y + 1), s(x + 1, y + 1), wt);
      }
      if constexpr (std::is_same_v<D, uint16_t>) out[size_t(y) * w + x] = round16u(v);
      else out[size_t(y) * w + x] = v;
    }
  return out;
}

}  // namespace subtest
