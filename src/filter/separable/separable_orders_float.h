// Separable filter, floating-point path (16u and 32f images, float
// coefficients): the orders of accumulation every float kernel follows, the
// window values they take, and the unaligned access to ring rows and
// coefficients.
//
// The value of a sum depends on the order in which its products are added;
// each kernel fixes that order per output zone, per kernel length and per
// channel (RowPlan in separable_kernels_float.h).  The orders are the `Order`
// values; evalOrder() is their plain definition, and the vector kernels
// (separable_kernels_float_simd.cpp, separable_columns_float_simd.cpp)
// reproduce them bit for bit across pixels.  Every fused step is an explicit
// std::fma; every other product and sum is rounded on its own.
//
// Ring rows and coefficient arrays may sit at any byte address of the
// caller's buffers: they are read and written through memcpy.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace oxv::separable {

// ---- unaligned access ----------------------------------------------------------
inline float loadFloat(const float* p) {
  float v;
  std::memcpy(&v, static_cast<const void*>(p), sizeof v);
  return v;
}
inline void storeFloat(float* p, float v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }
// Entry i of the ring's pointer array (the array sits in the caller's buffer).
inline float* ringRowAt(float* const* pp, int64_t i) {
  float* p;
  std::memcpy(&p, reinterpret_cast<const uint8_t*>(pp) + i * int64_t(sizeof p), sizeof p);
  return p;
}
inline void setRingRow(float** pp, int64_t i, float* row) {
  std::memcpy(reinterpret_cast<uint8_t*>(pp) + i * int64_t(sizeof row), &row, sizeof row);
}

// Coefficient k of an array at any address.
struct Coef {
  const float* p;
  float operator[](int64_t k) const { return loadFloat(p + k); }
};

// ---- orders of accumulation --------------------------------------------------------
// v_k is window value k, c_k its coefficient, n the tap count; x stands for
// a rounded product c_k * v_k, fma(c, v, s) for one fused rounding.
enum class Order : uint8_t {
  kSequential,    // s = +0; s = fma(c_k, v_k, s), k = 0, 1, ...
  kProductFirst,  // s = c_0*v_0; s = fma(c_k, v_k, s), k = 1, 2, ...
  kSecondFirst,   // s = c_1*v_1; s = fma(c_0, v_0, s); then k = 2, 3, ...
  kEdge3,         // fma(c0,v0, x1) + x2
  kSingle3,       // fma(c2,v2, x0 + x1)
  kSingle5,       // fma(c4,v4, (x0 + x2) + (x1 + x3))
  kBlock5,        // fma(c2,v2, x3) + fma(c4,v4, fma(c0,v0, x1))
  kLane16,        // 16 partial sums over k < 16*(n/16), folded; then fma tail
  kLane8,         // 8 partial sums over k < 8*(n/8), folded; then fma tail
  kLane16Tail4,   // 16 partial sums, folded; 9..15 tail products folded apart
  kOctet16,       // 16 partials folded to 8, 8 more taps, folded; then fma tail
  kQuad4,         // 16 partials folded to 4, taps to 4*(n/4) on 4 lanes; fma tail
  kGroupN,        // long one-channel kernel, outputs taken eight at a time
  kSingleN,       // long one-channel kernel, outputs taken one at a time
  kColumnRem3,    // column, 3 taps, ringStart 0, after the blocks: (x0 + x2) + x1
  kColumnRem5,    // column, 5 taps, ringStart 0: ((x0 + x4) + x2) + (x1 + x3)
  kColumnRemN,    // column, any height, after the blocks: octets, ring runs
};

// Folding of partial sums, each addition rounded.
inline float fold16(const float* s) {
  float t[8], u[4];
  for (int j = 0; j < 8; ++j) t[j] = s[j] + s[j + 8];
  for (int j = 0; j < 4; ++j) u[j] = t[j] + t[j + 4];
  return (u[0] + u[2]) + (u[1] + u[3]);
}
inline float fold8(const float* s) {
  float u[4];
  for (int j = 0; j < 4; ++j) u[j] = s[j] + s[j + 4];
  return (u[0] + u[2]) + (u[1] + u[3]);
}

namespace order_detail {

template <class Taps>
float fmaRun(const Taps& v, Coef c, int64_t k0, int64_t k1, float s) {
  for (int64_t k = k0; k < k1; ++k) s = std::fma(c[k], v(k), s);
  return s;
}

// Sixteen sequential partial sums over the taps k0..k1-1, lane (k-k0) mod 16, folded.
template <class Taps>
float laneRun16(const Taps& v, Coef c, int64_t k0, int64_t k1) {
  float s[16] = {};
  for (int64_t k = k0; k < k1; ++k) s[(k - k0) % 16] = std::fma(c[k], v(k), s[(k - k0) % 16]);
  return fold16(s);
}

// Four sets of sixteen partial sums over the taps below k64, lane k mod 64.
template <class Taps>
float quadLane(const Taps& v, Coef c, int64_t k64) {
  float A[4][16] = {};
  for (int64_t k = 0; k < k64; ++k) {
    float& s = A[(k % 64) / 16][k % 16];
    s = std::fma(c[k], v(k), s);
  }
  float V[16];
  for (int j = 0; j < 16; ++j) V[j] = (A[0][j] + A[1][j]) + (A[2][j] + A[3][j]);
  return fold16(V);
}

inline float octet(const float* p) {
  return ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7]));
}

}  // namespace order_detail

// The value of one output in order `o`.  `v(k)` gives window value k as a
// float; `rs` is the column pass's ringStart (kColumnRemN only).
template <class Taps>
float evalOrder(Order o, const Taps& v, Coef c, int64_t n, int64_t rs = 0) {
  using namespace order_detail;
  switch (o) {
    case Order::kSequential:
      return fmaRun(v, c, 0, n, 0.0f);
    case Order::kProductFirst:
      return fmaRun(v, c, 1, n, c[0] * v(0));
    case Order::kSecondFirst: {
      float s = c[1] * v(1);
      s = std::fma(c[0], v(0), s);
      return fmaRun(v, c, 2, n, s);
    }
    case Order::kEdge3:
      return std::fma(c[0], v(0), c[1] * v(1)) + c[2] * v(2);
    case Order::kSingle3:
      return std::fma(c[2], v(2), c[0] * v(0) + c[1] * v(1));
    case Order::kSingle5:
      return std::fma(c[4], v(4), (c[0] * v(0) + c[2] * v(2)) + (c[1] * v(1) + c[3] * v(3)));
    case Order::kBlock5:
      return std::fma(c[2], v(2), c[3] * v(3)) +
             std::fma(c[4], v(4), std::fma(c[0], v(0), c[1] * v(1)));
    case Order::kLane16: {
      const int64_t k16 = n / 16 * 16;
      return fmaRun(v, c, k16, n, laneRun16(v, c, 0, k16));
    }
    case Order::kLane8: {
      const int64_t k8 = n / 8 * 8;
      float s[8] = {};
      for (int64_t k = 0; k < k8; ++k) s[k % 8] = std::fma(c[k], v(k), s[k % 8]);
      return fmaRun(v, c, k8, n, fold8(s));
    }
    case Order::kLane16Tail4: {
      const int64_t k16 = n / 16 * 16;
      const float S = laneRun16(v, c, 0, k16);
      const int64_t t = n - k16;
      if (t <= 8) return fmaRun(v, c, k16, n, S);
      float q[16] = {};
      for (int64_t l = 0; l < t; ++l) q[l] = c[k16 + l] * v(k16 + l);
      return S + fold16(q);
    }
    case Order::kOctet16: {
      const int64_t k16 = n / 16 * 16, k8 = n / 8 * 8;
      float t[8] = {};
      if (n >= 16) {
        float s[16] = {};
        for (int64_t k = 0; k < k16; ++k) s[k % 16] = std::fma(c[k], v(k), s[k % 16]);
        for (int j = 0; j < 8; ++j) t[j] = s[j] + s[j + 8];
      }
      if (k8 > k16)
        for (int j = 0; j < 8; ++j) t[j] = std::fma(c[k16 + j], v(k16 + j), t[j]);
      return fmaRun(v, c, k8, n, fold8(t));
    }
    case Order::kQuad4: {
      const int64_t k16 = n / 16 * 16, k4 = n / 4 * 4;
      float R[4] = {};
      if (n >= 16) {
        float P[16] = {}, Q[8];
        for (int64_t k = 0; k < k16; ++k) P[k % 16] = std::fma(c[k], v(k), P[k % 16]);
        for (int j = 0; j < 8; ++j) Q[j] = P[j] + P[j + 8];
        for (int j = 0; j < 4; ++j) R[j] = Q[j] + Q[j + 4];
      }
      for (int64_t k = k16; k < k4; ++k) R[k % 4] = std::fma(c[k], v(k), R[k % 4]);
      return fmaRun(v, c, k4, n, (R[0] + R[2]) + (R[1] + R[3]));
    }
    case Order::kGroupN: {
      if (n <= 8) return fmaRun(v, c, 0, n, 0.0f);
      if (n < 16) return laneRun16(v, c, 0, n);
      const int64_t k16 = n / 16 * 16, rest = n - k16;
      const float r = laneRun16(v, c, 0, k16);
      if (rest <= 8) return fmaRun(v, c, k16, n, r);
      return r + laneRun16(v, c, k16, n);
    }
    case Order::kSingleN: {
      if (n <= 10) return fmaRun(v, c, 0, n, 0.0f);
      if (n < 64) return laneRun16(v, c, 0, n);
      const int64_t k64 = n / 64 * 64, rest = n - k64;
      const float r = quadLane(v, c, k64);
      if (rest <= 10) return fmaRun(v, c, k64, n, r);
      return r + laneRun16(v, c, k64, n);
    }
    case Order::kColumnRem3:
      return (c[0] * v(0) + c[2] * v(2)) + c[1] * v(1);
    case Order::kColumnRem5:
      return ((c[0] * v(0) + c[4] * v(4)) + c[2] * v(2)) + (c[1] * v(1) + c[3] * v(3));
    case Order::kColumnRemN: {
      // First run: window rows 0..L-1 (ring rows rs..h-1); second run: the
      // rs window rows L..h-1 (ring rows 0..rs-1).
      const int64_t L = n - rs;
      float s = 0.0f;
      const int64_t l8 = L / 8 * 8;
      for (int64_t g = 0; g < l8; g += 8) {
        float p[8];
        for (int i = 0; i < 8; ++i) p[i] = c[g + i] * v(g + i);
        s = s + octet(p);
      }
      for (int64_t j = L - 1; j >= l8; --j) s = std::fma(c[j], v(j), s);
      if (rs == 0) return s;
      if (rs <= 7) return fmaRun(v, c, L, n, s);
      const int64_t r8 = rs / 8 * 8;
      float q[8] = {};
      for (int64_t i = 0; i < r8; ++i) q[i % 8] = std::fma(c[L + i], v(L + i), q[i % 8]);
      s = s + octet(q);
      return fmaRun(v, c, L + r8, n, s);
    }
  }
  return 0.0f;
}

// Window values of a row output: value k at p[k * stride].
template <class T>
struct StrideTaps {
  const T* p;
  int64_t stride;
  float operator()(int64_t k) const { return static_cast<float>(p[k * stride]); }
};

// Window values of a column element x: window row j is ring row (rs + j) mod h.
struct ColumnTaps {
  float* const* ring;
  int64_t rs, h, x;
  float operator()(int64_t j) const {
    int64_t r = rs + j;
    if (r >= h) r -= h;
    return loadFloat(ringRowAt(ring, r) + x);
  }
};

}  // namespace oxv::separable
