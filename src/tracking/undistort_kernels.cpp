// Lens undistortion: the radial undistortion kernels (one template over
// element type, channels and operation order) and the camera map kernels.
#include <xmmintrin.h>

#include <cstdint>
#include <type_traits>

#include "frame/check.h"
#include "tracking/undistort.h"

namespace oxv::undistort {
namespace {

// A width of 5 gives 8. With the buffer 32-byte aligned, this padding starts each of the three
// column arrays on a 16-byte boundary.
inline int64_t roundUp4(int64_t w) { return (w + 3) & ~int64_t{3}; }

// Column terms of one column in the kernel's order.
template <UndistortOrder O>
inline void columnTerms(float x, const RadialConstants& k, float& dx, float& x2, float& rx) {
  dx = x - k.cx;
  // The two groupings can differ in the last bit, so the order is part of the result and must not
  // be simplified.
  x2 = O == UndistortOrder::kNoBuffer ? (k.ifx2 * dx) * dx : (dx * dx) * k.ifx2;
  rx = ((x2 * k.k2) + k.k1) * x2;
}

// One row in plain arithmetic.
template <typename T, int C, UndistortOrder O>
int64_t radialRowPlain(const RadialRow& r) {
  const RadialCall& a = *r.call;
  const RadialConstants& k = *a.k;
  const int64_t W = a.width;
  // The last W mod 4 columns of the 32f three-channel kernel with a buffer
  // add their four products one after another.
  const int64_t chainFrom = (std::is_same_v<T, float> && C == 3 && O == UndistortOrder::kFloatBuffer)
                                ? W - W % 4
                                : W;
  const float fy = static_cast<float>(r.y);
  T* out = reinterpret_cast<T*>(a.dst + r.y * a.dstStep);
  for (int64_t x = r.x0; x < W; ++x) {
    const float fx = static_cast<float>(x);
    float dx, x2, rx;
    // A null colDx stands for all three arrays. The stored terms came from the same
    // columnTerms<O>, so both branches give equal values.
    if (r.colDx != nullptr)
      dx = r.colDx[x], x2 = r.colX2[x], rx = r.colRx[x];
    else
      columnTerms<O>(fx, k, dx, x2, rx);
    const float rad = O == UndistortOrder::kFloatBuffer ? (x2 * r.c) + (rx + r.ry) : rx + ((r.c * x2) + r.ry);
    const float u = (dx * rad) + fx, v = (r.dy * rad) + fy;
    // Written as a negated range test so that a NaN u or v also skips the pixel. The upper bounds
    // are strict because column i + 1 and row j + 1 are read too: for W = 5, u stays below 4, so i
    // is at most 3. A region one pixel wide or high writes nothing.
    if (!(u >= 0.0f && u < k.wLast && v >= 0.0f && v < k.hLast)) continue;
    // The cast truncates, which is the floor here since u and v are not negative. For u = 2.25 and
    // v = 7.5: i = 2, fa = 0.25, fb = 0.5, hence w00 = w01 = 0.375 and w10 = w11 = 0.125.
    const int64_t i = static_cast<int64_t>(u), j = static_cast<int64_t>(v);
    const float fa = u - static_cast<float>(i), fb = v - static_cast<float>(j);
    const float w00 = (1.0f - fa) * (1.0f - fb), w10 = fa * (1.0f - fb);
    const float w01 = (1.0f - fa) * fb, w11 = fa * fb;
    const T* r0 = reinterpret_cast<const T*>(a.src + j * a.srcStep) + i * C;
    const T* r1 = reinterpret_cast<const T*>(a.src + (j + 1) * a.srcStep) + i * C;
    for (int ch = 0; ch < C; ++ch) {
      const float p00 = static_cast<float>(r0[ch]), p10 = static_cast<float>(r0[C + ch]);
      const float p01 = static_cast<float>(r1[ch]), p11 = static_cast<float>(r1[C + ch]);
      if constexpr (std::is_same_v<T, float>) {
        out[x * C + ch] = x >= chainFrom ? ((p00 * w00 + p10 * w10) + p01 * w01) + p11 * w11
                                         : (p00 * w00 + p10 * w10) + (p01 * w01 + p11 * w11);
      } else {
        // Integer types pair the products by column, float by row; regrouping would change the
        // rounding.
        const float s = (p00 * w00 + p01 * w01) + (p10 * w10 + p11 * w11);
        // Adding a half and truncating rounds to nearest: 10.5 gives 11. No clamp is needed,
        // because under round-toward-zero the weights and sums never round up, so an 8u sum is at
        // most 255 and 255.5 truncates to 255.
        out[x * C + ch] = static_cast<T>(static_cast<int32_t>(s + 0.5f));
      }
    }
  }
  return W;
}

// The column terms are filled once, under the same round-toward-zero mode as the rows, and then
// only read.
template <typename T, int C, UndistortOrder O>
void radial(const RadialCall& a) {
  const RadialConstants& k = *a.k;
  const int64_t W = a.width, W4 = roundUp4(W);
  float* colDx = a.buffer;
  float* colX2 = a.buffer != nullptr ? a.buffer + W4 : nullptr;
  float* colRx = a.buffer != nullptr ? a.buffer + 2 * W4 : nullptr;
  if (a.buffer != nullptr)
    for (int64_t x = 0; x < W; ++x) columnTerms<O>(static_cast<float>(x), k, colDx[x], colX2[x], colRx[x]);
  // Vector rows where every sampled offset fits 32 bits.
  constexpr int typeIndex = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2;
  // Bytes from the first source byte to the end of the last row, taken in 64 bits so that the
  // product itself cannot wrap.
  const int64_t span = (a.height - 1) * a.srcStep + W * C * static_cast<int64_t>(sizeof(T));
  const RadialRowFn vector =
      span < (int64_t{1} << 31) ? vectorRadialRow(typeIndex, C, static_cast<int>(O)) : nullptr;
  for (int64_t y = 0; y < a.height; ++y) {
    const float fy = static_cast<float>(y);
    const float dy = fy - k.cy;
    const float y2 = O == UndistortOrder::kFloatBuffer ? (dy * dy) * k.ify2 : (k.ify2 * dy) * dy;
    RadialRow row{&a, y, 0, dy, k.k2x2 * y2, ((y2 * k.k2) + k.k1) * y2, colDx, colX2, colRx};
    // The vector kernel answers the first column it left, and the plain row finishes from there.
    // Without one, x0 stays 0 and the plain code does the whole row.
    if (vector != nullptr) row.x0 = vector(row);
    if (row.x0 < W) radialRowPlain<T, C, O>(row);
  }
}

template <typename T, int C>
RadialKernel pick(bool buffer) {
  if (!buffer) return radial<T, C, UndistortOrder::kNoBuffer>;
  if constexpr (std::is_same_v<T, float>)
    return radial<T, C, UndistortOrder::kFloatBuffer>;
  else
    return radial<T, C, UndistortOrder::kIntegerBuffer>;
}

// ---- maps ----

// Stores four values; aligned non-temporal stores where the policy says so.
struct RowStore {
  // When set, p + x must be 16-byte aligned or _mm_stream_ps faults: the row start is aligned and
  // x must be a multiple of four.
  bool stream;
  void operator()(float* p, int64_t x, const float v[4]) const {
    if (stream)
      _mm_stream_ps(p + x, _mm_loadu_ps(v));
    else
      for (int i = 0; i < 4; ++i) p[x + i] = v[i];
  }
};

}  // namespace

// Nothing is range-checked: an index other than 0 or 1 selects float, and a channel count other
// than 1 selects three.
RadialKernel radialKernel(int typeIndex, int channels, bool buffer) {
  if (typeIndex == 0) return channels == 1 ? pick<uint8_t, 1>(buffer) : pick<uint8_t, 3>(buffer);
  if (typeIndex == 1) return channels == 1 ? pick<uint16_t, 1>(buffer) : pick<uint16_t, 3>(buffer);
  return channels == 1 ? pick<float, 1>(buffer) : pick<float, 3>(buffer);
}

// Unlike the radial kernels, this is called with the caller's rounding mode left in place.
void cameraMap(const MapCall& a) {
  const MapConstants& k = *a.k;
  const int64_t W = a.width, W4 = roundUp4(W);
  // Column terms: radial (dx, x2, rx), full model (dx, tx, xn^2).
  const auto columns = [&](float x, float& c0, float& c1, float& c2) {
    const float dx = x - k.cx;
    c0 = dx;
    // The caller fills only the constants of the chosen model and leaves the others zero, so this
    // flag must agree with k.
    if (!a.tangential) {
      const float x2 = (dx * dx) * k.ifx2;
      c1 = x2;
      c2 = ((x2 * k.k2) + k.k1) * x2;
    } else {
      const float xn = dx * k.ifx;
      c1 = xn * k.p2x2;
      c2 = xn * xn;
    }
  };
  float* b0 = a.buffer;
  float* b1 = a.buffer != nullptr ? a.buffer + W4 : nullptr;
  float* b2 = a.buffer != nullptr ? a.buffer + 2 * W4 : nullptr;
  if (a.buffer != nullptr)
    for (int64_t x = 0; x < W; ++x) columns(static_cast<float>(x), b0[x], b1[x], b2[x]);
  // A region of 512 x 256 is exactly 2^17 pixels and qualifies; 511 x 256 does not.
  const bool streamAll = a.width * a.height >= (int64_t{1} << 17);
  const MapRowFn vector = vectorMapRow(a.tangential);
  bool streamed = false;
  for (int64_t y = 0; y < a.height; ++y) {
    const float fy = static_cast<float>(y);
    const float dy = fy - k.cy;
    float r0, r1, r2;  // radial: y2, c, ry; full: yn2, ty, unused
    if (!a.tangential) {
      r0 = (dy * dy) * k.ify2;
      r1 = r0 * k.k2x2;
      r2 = ((r0 * k.k2) + k.k1) * r0;
    } else {
      const float yn = dy * k.ify;
      r0 = yn * yn;
      r1 = yn * k.p1x2;
      r2 = 0.0f;
    }
    float* xr = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(a.xMap) + y * a.xStep);
    float* yr = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(a.yMap) + y * a.yStep);
    // One flag serves both maps, so both rows must be aligned. It is tested per row because a step
    // need only be a multiple of 4: with a step of 1028, only one row in four is aligned.
    const bool aligned = (reinterpret_cast<uintptr_t>(xr) % 16 == 0) &&
                         (reinterpret_cast<uintptr_t>(yr) % 16 == 0);
    const RowStore store{aligned && streamAll};
    int64_t x = 0;
    if (vector != nullptr) x = vector({&a, y, dy, r0, r1, r2, b0, b1, b2, xr, yr, store.stream});
    streamed |= store.stream;
    const auto element = [&](int64_t x, float& mx, float& my) {
      const float fx = static_cast<float>(x);
      float c0, c1, c2;
      if (a.buffer != nullptr)
        c0 = b0[x], c1 = b1[x], c2 = b2[x];
      else
        columns(fx, c0, c1, c2);
      if (!a.tangential) {
        const float rad = (c1 * r1) + (c2 + r2);
        mx = (c0 * rad) + fx;
        my = (dy * rad) + fy;
      } else {
        const float rr = c2 + r0;
        const float rad = ((rr * k.k2) + k.k1) * rr;
        // Both tangential cross terms (c1 from the column, r1 from the row) scale dx and dy alike,
        // so one factor t serves both maps.
        const float t = (rad + c1) + r1;
        mx = (t * c0) + ((rr * k.p2fx) + fx);
        my = (t * dy) + ((rr * k.p1fy) + fy);
      }
    };
    for (; x + 4 <= W; x += 4) {
      float mx[4], my[4];
      for (int i = 0; i < 4; ++i) element(x + i, mx[i], my[i]);
      store(xr, x, mx);
      store(yr, x, my);
    }
    // The last columns, fewer than four, use ordinary stores, which need no 16-byte alignment.
    for (; x < W; ++x) element(x, xr[x], yr[x]);
  }
  // Non-temporal stores are weakly ordered; the fence makes them visible before any store that
  // follows the return.
  if (streamed) _mm_sfence();
}

}  // namespace oxv::undistort
