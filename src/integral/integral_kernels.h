// Integral images: the row kernels in plain C++ (the reference for the vector
// kernels, and the fallback below AVX2).
//
// An upright row kernel writes one output row: out[0] = first, then
// out[c] = above[c] + R[c - 1] for c = 1 .. n, with R the running sum of the
// source row.  Integer sums wrap modulo 2^32 (kept in unsigned arithmetic).
// Float running sums go in groups of eight pixels from the start of the
// row, R[x0 + i] = C + P_i with C the running sum before the group and P_i
// the group's prefix: the exact integer prefix for 8u sources, a fixed
// three-step tree for 32f sources; pixels after the last whole group are
// added one at a time.  Squared sums of 8u pixels are exact integers (in
// double precision for the f64 planes).
//
// A tilted row kernel writes row R from rows R - 1 (prev1) and R - 2 (prev2)
// and source row R - 2:
//   out[0] = prev1[1]
//   out[c] = prev1[c-1] - prev2[c] + prev1[c+1] + p[c-1] + p[c]   (c = 1 .. n, p[n] = 0)
//   out[n+1] = prev1[n]
// f32 entries sum the three neighbours and the pixels in double precision as
// ((prev1[c-1] - prev2[c]) + prev1[c+1]) + pixels and round once.
#pragma once
#include <cstdint>

namespace oxv::integral {

// Three-step prefix of eight floats a[0..7] (in place): pairs, then pairs of
// pairs within each half, then the first half's total onto the second half.
inline void prefix8(float a[8]) {
  const float b1 = a[1] + a[0], b2 = a[2] + a[1], b3 = a[3] + a[2];
  const float b5 = a[5] + a[4], b6 = a[6] + a[5], b7 = a[7] + a[6];
  const float c2 = b2 + a[0], c3 = b3 + b1, c6 = b6 + a[4], c7 = b7 + b5;
  a[1] = b1;
  a[2] = c2;
  a[3] = c3;
  a[4] = a[4] + c3;
  a[5] = b5 + c3;
  a[6] = c6 + c3;
  a[7] = c7 + c3;
}

namespace plain {

// ---- upright rows ----

inline void sumRow_8u32s(const uint8_t* src, const int32_t* above, int32_t* out, int64_t n,
                         int32_t first) {
  out[0] = first;
  uint32_t r = 0;
  for (int64_t x = 0; x < n; ++x) {
    r += src[x];
    out[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(above[x + 1]) + r);
  }
}

inline void sqrRow_8u32s(const uint8_t* src, const int32_t* above, int32_t* out, int64_t n,
                         int32_t first) {
  out[0] = first;
  uint32_t r = 0;
  for (int64_t x = 0; x < n; ++x) {
    r += uint32_t{src[x]} * src[x];
    out[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(above[x + 1]) + r);
  }
}

inline void sqrRow_8u64f(const uint8_t* src, const double* above, double* out, int64_t n,
                         double first) {
  out[0] = first;
  int64_t r = 0;
  for (int64_t x = 0; x < n; ++x) {
    r += int64_t{src[x]} * src[x];
    out[x + 1] = above[x + 1] + static_cast<double>(r);
  }
}

// Float sums of 8u or 32f pixels.
template <typename Src>
void sumRowFloat(const Src* src, const float* above, float* out, int64_t n, float first) {
  out[0] = first;
  float carry = 0.0f;
  int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    float r[8];
    if constexpr (sizeof(Src) == 1) {
      int32_t p = 0;
      for (int i = 0; i < 8; ++i) r[i] = static_cast<float>(p += src[x + i]);
    } else {
      for (int i = 0; i < 8; ++i) r[i] = src[x + i];
      prefix8(r);
    }
    for (int i = 0; i < 8; ++i) {
      r[i] = carry + r[i];
      out[x + i + 1] = above[x + i + 1] + r[i];
    }
    carry = r[7];
  }
  for (; x < n; ++x) {
    carry = carry + static_cast<float>(src[x]);
    out[x + 1] = above[x + 1] + carry;
  }
}

// ---- tilted rows ----

// i32 entries of pixels (Square false) or of squared pixels (Square true).
template <bool Square>
void tiltedRow_32s(const uint8_t* p, const int32_t* prev1, const int32_t* prev2, int32_t* out,
                   int64_t n) {
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  out[0] = prev1[1];
  for (int64_t c = 1; c <= n; ++c) {
    const uint32_t a = p[c - 1], b = c < n ? p[c] : 0;
    const uint32_t s = Square ? a * a + b * b : a + b;
    out[c] = static_cast<int32_t>(u(prev1[c - 1]) - u(prev2[c]) + u(prev1[c + 1]) + s);
  }
  out[n + 1] = prev1[n];
}

// f32 entries: one rounding of the double sum.
inline void tiltedRow_32f(const uint8_t* p, const float* prev1, const float* prev2, float* out,
                          int64_t n) {
  out[0] = prev1[1];
  for (int64_t c = 1; c <= n; ++c) {
    const int32_t s = p[c - 1] + (c < n ? p[c] : 0);
    const double t = (double{prev1[c - 1]} - double{prev2[c]}) + double{prev1[c + 1]};
    out[c] = static_cast<float>(t + static_cast<double>(s));
  }
  out[n + 1] = prev1[n];
}

// f64 entries of squared pixels.
inline void tiltedRow_64f(const uint8_t* p, const double* prev1, const double* prev2, double* out,
                          int64_t n) {
  out[0] = prev1[1];
  for (int64_t c = 1; c <= n; ++c) {
    const int32_t a = p[c - 1], b = c < n ? p[c] : 0;
    out[c] = ((prev1[c - 1] - prev2[c]) + prev1[c + 1]) + static_cast<double>(a * a + b * b);
  }
  out[n + 1] = prev1[n];
}

}  // namespace plain

// ---- row kernels by dispatch: the vector form where the processor has one ----
using SumRow8u32sFn = void (*)(const uint8_t*, const int32_t*, int32_t*, int64_t, int32_t);
using SqrRow8u64fFn = void (*)(const uint8_t*, const double*, double*, int64_t, double);
using SumRow8u32fFn = void (*)(const uint8_t*, const float*, float*, int64_t, float);
using SumRow32fFn = void (*)(const float*, const float*, float*, int64_t, float);
using TiltedRow32sFn = void (*)(const uint8_t*, const int32_t*, const int32_t*, int32_t*, int64_t);
using TiltedRow32fFn = void (*)(const uint8_t*, const float*, const float*, float*, int64_t);
using TiltedRow64fFn = void (*)(const uint8_t*, const double*, const double*, double*, int64_t);

struct IntegralRowKernels {
  SumRow8u32sFn sum8u32s;
  SumRow8u32sFn sqr8u32s;
  SqrRow8u64fFn sqr8u64f;
  SumRow8u32fFn sum8u32f;
  SumRow32fFn sum32f;
  TiltedRow32sFn tilted32s;
  TiltedRow32sFn tiltedSqr32s;
  TiltedRow32fFn tilted32f;
  TiltedRow64fFn tiltedSqr64f;
};

// The plain kernels.
const IntegralRowKernels& plainIntegralRowKernels();
// The vector kernels, or null where the processor has none.
const IntegralRowKernels* vectorIntegralRowKernels();
// The vector kernels where there are some, else the plain ones.
const IntegralRowKernels& integralRowKernels();

}  // namespace oxv::integral
