// Test-side reference of the column pass and of the reduced-precision
// arithmetic: the documented per-element formulas written out on their own,
// row arrays whose rows end at inaccessible pages, and a call helper for
// every column export.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace coltest {

enum class Type { S8, U8, S16, U16, F32, Low };
inline const char* typeName(Type t) {
  switch (t) {
    case Type::S8: return "16s8s";
    case Type::U8: return "16s8u";
    case Type::S16: return "16s";
    case Type::U16: return "16u";
    case Type::F32: return "32f";
    case Type::Low: return "Low_16s";
  }
  return "?";
}
inline size_t srcBytes(Type t) { return t == Type::F32 ? 4 : 2; }
inline size_t dstBytes(Type t) {
  return t == Type::S8 || t == Type::U8 ? 1 : (t == Type::F32 ? 4 : 2);
}

// ---- the documented float orders ------------------------------------------
// c: the coefficients as the formula uses them; v: the K tap values.
inline float chain(const float* c, const float* v, int64_t K) {
  float s = c[0] * v[0];
  for (int64_t t = 1; t < K; ++t) s = std::fma(c[t], v[t], s);
  return s;
}
inline float mid3(const float* c, const float* v) {
  return std::fma(c[2], v[2], std::fma(c[0], v[0], c[1] * v[1]));
}
inline float split5(const float* c, const float* v) {
  const float a = std::fma(c[4], v[4], std::fma(c[0], v[0], c[1] * v[1]));
  const float b = std::fma(c[2], v[2], c[3] * v[3]);
  return b + a;
}
inline float split5Alt(const float* c, const float* v) {
  const float a = std::fma(c[4], v[4], std::fma(c[1], v[1], c[0] * v[0]));
  const float b = std::fma(c[3], v[3], c[2] * v[2]);
  return b + a;
}

inline float clampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The float sum of element x of a row of n elements.
inline float floatSum(Type type, const float* c, const float* v, int64_t K, int64_t x, int64_t n) {
  switch (type) {
    case Type::S8:
      if (K == 3) return mid3(c, v);
      if (K == 5) return split5(c, v);
      return chain(c, v, K);
    case Type::U8:
      if (K == 3) return mid3(c, v);
      return chain(c, v, K);
    case Type::F32: {
      const bool exception = n % 32 >= 16 && x >= n / 32 * 32 && x < n / 32 * 32 + 8;
      if (K == 3) return exception ? chain(c, v, 3) : mid3(c, v);
      if (K == 5) return exception ? split5Alt(c, v) : split5(c, v);
      return chain(c, v, K);
    }
    default:
      return chain(c, v, K);
  }
}

// The Low formula: wrapped 16-bit sum, times 16384 / d truncated, >> 14,
// saturated.
inline int32_t lowScaleRef(int32_t d) {
  const int32_t q = 16384 / d;  // C++ truncates toward zero
  return q;
}
inline int16_t lowRef(const int16_t* k, const int64_t* v, int64_t K, int32_t d) {
  int64_t T = 0;
  for (int64_t t = 0; t < K; ++t) T += int64_t{k[t]} * v[t];
  const int16_t wrapped = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(T) & 0xFFFF));
  int64_t r = (int64_t{wrapped} * lowScaleRef(d));
  r = r >= 0 ? r / 16384 : -((-r + 16383) / 16384);  // floor
  return static_cast<int16_t>(r < -32768 ? -32768 : (r > 32767 ? 32767 : r));
}

// The stored value of element x as a double (integers exactly).
// kernel: K coefficients as given to the export (int16, uint16 or float).
inline double expected(Type type, const void* kernel, int64_t K, int32_t d,
                       const std::vector<double>& v, int64_t x, int64_t n) {
  if (type == Type::Low) {
    std::vector<int64_t> iv(v.begin(), v.end());
    return lowRef(static_cast<const int16_t*>(kernel), iv.data(), K, d);
  }
  std::vector<float> c(static_cast<size_t>(K)), fv(v.begin(), v.end());
  if (type == Type::F32) {
    for (int64_t t = 0; t < K; ++t) c[t] = static_cast<const float*>(kernel)[t];
    return floatSum(type, c.data(), fv.data(), K, x, n);
  }
  const float r = 1.0f / static_cast<float>(d);
  if (type == Type::U16) {
    for (int64_t t = 0; t < K; ++t) c[t] = static_cast<float>(static_cast<const uint16_t*>(kernel)[t]);
    const float s = floatSum(type, c.data(), fv.data(), K, x, n) * r;
    return static_cast<double>(std::lrintf(clampF(s, 0.0f, 65535.0f)));
  }
  for (int64_t t = 0; t < K; ++t) c[t] = static_cast<float>(static_cast<const int16_t*>(kernel)[t]) * r;
  const float s = floatSum(type, c.data(), fv.data(), K, x, n);
  const float lo = type == Type::S8 ? -128.0f : (type == Type::U8 ? 0.0f : -32768.0f);
  const float hi = type == Type::S8 ? 127.0f : (type == Type::U8 ? 255.0f : 32767.0f);
  return static_cast<double>(std::lrintf(clampF(s, lo, hi)));
}

// ---- a row array whose distinct rows each end at a guard page --------------
struct RowArray {
  std::vector<std::unique_ptr<oxvtest::GuardedBuffer>> rows;
  std::vector<const void*> ptrs;  // the H + K - 1 entries

  // `count` entries of n elements of `bytes` each; with `repeat`, entry 1
  // repeats entry 0; `offsetElements` shifts every row's start back from
  // the guard (0: the row ends at the guard).
  RowArray(int64_t count, int64_t n, size_t bytes, bool repeat, size_t alignment = 1) {
    for (int64_t i = 0; i < count; ++i) {
      if (repeat && i == 1) {
        ptrs.push_back(ptrs[0]);
        continue;
      }
      rows.push_back(std::make_unique<oxvtest::GuardedBuffer>(static_cast<size_t>(n) * bytes, alignment));
      ptrs.push_back(rows.back()->data());
    }
  }
  template <typename T>
  T* row(int64_t i) { return const_cast<T*>(static_cast<const T*>(ptrs[static_cast<size_t>(i)])); }
  template <typename T>
  const T** array() { return reinterpret_cast<const T**>(ptrs.data()); }
};

// Calls the column export of `type` with `channels` channels.
inline StatusCode callColumn(Type type, int channels, const void* const* rows, void* dst, int32_t step,
                             ImageSize roi, const void* kernel, int32_t K, int32_t d, uint8_t* buf) {
  const bool c3 = channels == 3;
  switch (type) {
    case Type::S8: {
      auto f = c3 ? oxviFilterColumnPipeline_16s8s_C3R : oxviFilterColumnPipeline_16s8s_C1R;
      return f((const int16_t**)rows, (int8_t*)dst, step, roi, (const int16_t*)kernel, K, d, buf);
    }
    case Type::U8: {
      auto f = c3 ? oxviFilterColumnPipeline_16s8u_C3R : oxviFilterColumnPipeline_16s8u_C1R;
      return f((const int16_t**)rows, (uint8_t*)dst, step, roi, (const int16_t*)kernel, K, d, buf);
    }
    case Type::S16: {
      auto f = c3 ? oxviFilterColumnPipeline_16s_C3R : oxviFilterColumnPipeline_16s_C1R;
      return f((const int16_t**)rows, (int16_t*)dst, step, roi, (const int16_t*)kernel, K, d, buf);
    }
    case Type::U16: {
      auto f = c3 ? oxviFilterColumnPipeline_16u_C3R : oxviFilterColumnPipeline_16u_C1R;
      return f((const uint16_t**)rows, (uint16_t*)dst, step, roi, (const uint16_t*)kernel, K, d, buf);
    }
    case Type::F32: {
      auto f = c3 ? oxviFilterColumnPipeline_32f_C3R : oxviFilterColumnPipeline_32f_C1R;
      return f((const float**)rows, (float*)dst, step, roi, (const float*)kernel, K, buf);
    }
    case Type::Low: {
      auto f = c3 ? oxviFilterColumnPipeline_Low_16s_C3R : oxviFilterColumnPipeline_Low_16s_C1R;
      return f((const int16_t**)rows, (int16_t*)dst, step, roi, (const int16_t*)kernel, K, d, buf);
    }
  }
  return StatusBadArgument;
}

inline StatusCode columnBufferSize(Type type, int channels, ImageSize roi, int32_t K, int32_t* size) {
  const bool c3 = channels == 3;
  switch (type) {
    case Type::S8:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_16s8s_C3R : oxviFilterColumnPipelineGetBufferSize_16s8s_C1R)(roi, K, size);
    case Type::U8:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_16s8u_C3R : oxviFilterColumnPipelineGetBufferSize_16s8u_C1R)(roi, K, size);
    case Type::S16:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_16s_C3R : oxviFilterColumnPipelineGetBufferSize_16s_C1R)(roi, K, size);
    case Type::U16:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_16u_C3R : oxviFilterColumnPipelineGetBufferSize_16u_C1R)(roi, K, size);
    case Type::F32:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_32f_C3R : oxviFilterColumnPipelineGetBufferSize_32f_C1R)(roi, K, size);
    case Type::Low:
      return (c3 ? oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R : oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R)(roi, K, size);
  }
  return StatusBadArgument;
}

// Reads element i of a row or destination of `type` as a double.
inline double readSrc(Type type, const void* p, int64_t i) {
  if (type == Type::F32) return static_cast<const float*>(p)[i];
  if (type == Type::U16) return static_cast<const uint16_t*>(p)[i];
  return static_cast<const int16_t*>(p)[i];
}
inline double readDst(Type type, const void* p, int64_t i) {
  switch (type) {
    case Type::S8: return static_cast<const int8_t*>(p)[i];
    case Type::U8: return static_cast<const uint8_t*>(p)[i];
    case Type::U16: return static_cast<const uint16_t*>(p)[i];
    case Type::F32: return static_cast<const float*>(p)[i];
    default: return static_cast<const int16_t*>(p)[i];
  }
}
inline void writeSrc(Type type, void* p, int64_t i, double v) {
  if (type == Type::F32) static_cast<float*>(p)[i] = static_cast<float>(v);
  else if (type == Type::U16) static_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(v);
  else static_cast<int16_t*>(p)[i] = static_cast<int16_t>(v);
}

}  // namespace coltest
