// Shared plumbing of the 8u / 16s Gaussian tests: the exported forms per
// variant, source planes with readable memory around the region, specs and
// buffers of exactly the reported sizes, and an independent slow model of
// the whole filter.
//
// The model is written from the documented behaviour only: which row each
// ring row stands for, how a row is cut into kernel calls (narrow rows,
// padded ends, the middle read in place, the direct one-channel ends of 3-
// and 5-tap kernels), each kernel's rounding order (including the any-size
// one-channel order, which depends on an output's position in its call) and
// the column pass with its conversion.  It shares no code with the library.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace gitest {

enum class Form { k32, kL, kBorder };

// ---- the exported forms of one variant ----------------------------------------------------
template <typename T, int CH>
struct Variant;

#define GI_VARIANT(T, CH, SUFFIX, TYPE)                                                        \
  template <>                                                                                \
  struct Variant<T, CH> {                                                                    \
    static constexpr int ch = CH;                                                            \
    static constexpr DataType type = TYPE;                                                   \
    static constexpr const char* name = #SUFFIX;                                             \
    static StatusCode run32(const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,          \
                            BorderType b, const T* bv, const FilterGaussianSpec* spec,       \
                            uint8_t* buf) {                                                  \
      return oxviFilterGaussian_##SUFFIX(s, ss, d, ds, roi, b, bv, spec, buf);               \
    }                                                                                        \
    static StatusCode runL(const T* s, int64_t ss, T* d, int64_t ds, ImageSizeL roi,          \
                           BorderType b, const T* bv, const FilterGaussianSpecL* spec,       \
                           uint8_t* buf) {                                                   \
      return oxviFilterGaussian_##SUFFIX##_L(s, ss, d, ds, roi, b, bv, spec, buf);           \
    }                                                                                        \
    static StatusCode runBorder(const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi,      \
                                const T* bv, const FilterGaussianSpec* spec, uint8_t* buf) { \
      return border(&oxviFilterGaussianBorder_##SUFFIX, s, ss, d, ds, roi, bv, spec, buf);   \
    }                                                                                        \
  };

template <typename T>
StatusCode border(StatusCode (*fn)(const T*, int32_t, T*, int32_t, ImageSize, T,
                                   const FilterGaussianSpec*, uint8_t*),
                  const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, const T* bv,
                  const FilterGaussianSpec* spec, uint8_t* buf) {
  return fn(s, ss, d, ds, roi, bv ? *bv : T{}, spec, buf);
}
template <typename T>
StatusCode border(StatusCode (*fn)(const T*, int32_t, T*, int32_t, ImageSize, const T*,
                                   const FilterGaussianSpec*, uint8_t*),
                  const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, const T* bv,
                  const FilterGaussianSpec* spec, uint8_t* buf) {
  return fn(s, ss, d, ds, roi, bv, spec, buf);
}

GI_VARIANT(uint8_t, 1, 8u_C1R, DataType8u)
GI_VARIANT(uint8_t, 3, 8u_C3R, DataType8u)
GI_VARIANT(int16_t, 1, 16s_C1R, DataType16s)
GI_VARIANT(int16_t, 3, 16s_C3R, DataType16s)
#undef GI_VARIANT

// ---- specs of exactly the reported size ---------------------------------------------------
// The half kernel of a FilterGaussianSpecL at `specL`.
inline const float* halfKernelAt(const uint8_t* specL) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(specL) + 20;
  return reinterpret_cast<const float*>((a + 63) & ~uintptr_t{63});
}

struct SpecL {
  oxvtest::GuardedBuffer mem;
  FilterGaussianSpecL* spec() { return reinterpret_cast<FilterGaussianSpecL*>(mem.data()); }
  const float* half() const { return halfKernelAt(mem.data()); }
};
inline SpecL makeSpecL(int64_t W, int64_t H, int k, float sigma, uint32_t b, DataType t, int ch) {
  int64_t specSize = 0, initSize = 0;
  EXPECT_EQ(oxviFilterGaussianGetSpecSize_L(k, t, ch, &specSize, &initSize), 0);
  SpecL s{oxvtest::GuardedBuffer(static_cast<size_t>(specSize))};
  oxvtest::GuardedBuffer init(static_cast<size_t>(initSize));
  EXPECT_EQ(oxviFilterGaussianInit_L(ImageSizeL{W, H}, k, sigma, BorderType(b), t, ch, s.spec(),
                                     init.data()),
            0);
  return s;
}

struct Spec32 {
  oxvtest::GuardedBuffer mem;
  int32_t bufferSize = 0;
  FilterGaussianSpec* spec() { return reinterpret_cast<FilterGaussianSpec*>(mem.data()); }
};
inline int64_t prefixBytes(int k, DataType t) { return t == DataType32f ? 32 * k + 32 : 16 * k + 36; }
// Init writes into an exactly sized spec; bufferSize is what the query said.
inline Spec32 makeSpec32(int32_t W, int32_t H, int k, float sigma, uint32_t b, DataType t, int ch) {
  int32_t specSize = 0, bufSize = 0;
  EXPECT_EQ(oxviFilterGaussianGetBufferSize(ImageSize{W, H}, k, t, ch, &specSize, &bufSize), 0);
  Spec32 s{oxvtest::GuardedBuffer(static_cast<size_t>(specSize)), bufSize};
  oxvtest::GuardedBuffer init(static_cast<size_t>(bufSize));
  EXPECT_EQ(oxviFilterGaussianInit(ImageSize{W, H}, k, sigma, BorderType(b), t, ch, s.spec(),
                                   init.data()),
            0);
  return s;
}

// ---- source planes with memory around the region -------------------------------------------
// The region sits `left`, `top` pixels into a plane that has `right` pixels
// and `bottom` rows more; the plane's last row ends at a guard page.
template <typename T>
struct Source {
  int64_t W, H, ch, left, top, right, bottom;
  oxvtest::GuardedPlane<T> plane;
  Source(int64_t w, int64_t h, int c, int64_t l, int64_t t, int64_t r, int64_t b,
         int64_t extraStepBytes = 0)
      : W(w), H(h), ch(c), left(l), top(t), right(r), bottom(b),
        plane(w + l + r, h + t + b, c, (w + l + r) * c * int64_t(sizeof(T)) + extraStepBytes) {}
  // Element of pixel x, row y (region coordinates, may lie in the margins).
  T& at(int64_t x, int64_t y, int c) { return plane.at(x + left, y + top, c); }
  T at(int64_t x, int64_t y, int c) const { return plane.at(x + left, y + top, c); }
  const T* origin() const { return &plane.at(left, top, 0); }
  int64_t step() const { return plane.step(); }
  template <typename F>
  void fillAll(F f) {
    for (int64_t y = -top; y < H + bottom; ++y)
      for (int64_t x = -left; x < W + right; ++x)
        for (int c = 0; c < ch; ++c) at(x, y, c) = static_cast<T>(f(x, y, c));
  }
};

template <typename T>
T randomValue(std::mt19937& g) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return static_cast<T>(std::uniform_int_distribution<int>(0, 255)(g));
  } else {
    return static_cast<T>(std::uniform_int_distribution<int>(-32768, 32767)(g));
  }
}

// ---- the model ---------------------------------------------------------------------------------
// Where position p outside a line of n (p < 0 or p >= n) takes its value:
// an index to read from memory, or -1 << 62 for the border value.
inline constexpr int64_t kConst = int64_t{-1} << 62;
inline int64_t outside(int64_t p, int64_t n, int kind, bool lowMem, bool highMem) {
  const bool low = p < 0;
  if (kind == BorderConst) return (low ? lowMem : highMem) ? p : kConst;
  if (kind == BorderReplicate) return (low ? lowMem : highMem) ? p : (low ? 0 : n - 1);
  // mirror
  if (low) {
    if (lowMem) return p;
    if (highMem) return -p;
  } else {
    if (highMem) return p;
    if (lowMem) return n == 1 ? -p : 2 * n - 2 - p;
  }
  if (n == 1) return 0;
  int64_t m = p;
  while (m < 0 || m >= n) m = m < 0 ? -m : 2 * n - 2 - m;
  return m;
}

template <typename T>
struct Model {
  const Source<T>& src;
  int k, r;
  const float* h;
  uint32_t border;
  const T* bv;  // ch values (may be null when the kind is not constant)

  Model(const Source<T>& s, int kernelSize, const float* half, uint32_t b, const T* value)
      : src(s), k(kernelSize), r(kernelSize >> 1), h(half), border(b), bv(value) {
    if ((border & 0xF0) == 0xF0) border = 0xF0;
  }

  int kind() const { return border & 15; }
  bool all() const { return border == 0xF0; }

  static float pair(T a, T b) { return float(int32_t(a) + int32_t(b)); }

  // One kernel output: element i of n elements in its call; f(d) gives the
  // source element d pixels from the output's centre, same channel.
  float kernelOut(int64_t i, int64_t n, const std::function<T(int64_t)>& f) const {
    auto P = [&](int j) { return pair(f(-(r - j)), f(r - j)); };
    const float c = float(f(0));
    if (k <= 7) {  // centre first
      float t = h[r] * c;
      for (int j = r - 1; j >= 0; --j) t = std::fma(h[j], P(j), t);
      return t;
    }
    if (src.ch == 3) {
      float t = h[0] * P(0);
      for (int j = 1; j < r; ++j) t = std::fma(h[j], P(j), t);
      return std::fma(h[r], c, t);
    }
    float y = h[0] * P(0);
    const int M = r - 1, G = M / 16, m = M - 16 * G;
    float lanes[16] = {};
    for (int g = 0; g < G; ++g)
      for (int l = 0; l < 16; ++l) lanes[l] = std::fma(h[16 * g + 1 + l], P(16 * g + 1 + l), lanes[l]);
    auto tree = [](const float* v) {
      float w[8], u[4];
      for (int l = 0; l < 8; ++l) w[l] = v[l] + v[l + 8];
      for (int l = 0; l < 4; ++l) u[l] = w[l] + w[l + 4];
      return (u[0] + u[2]) + (u[1] + u[3]);
    };
    float s;
    if (i < n / 8 * 8) {
      s = G > 0 ? tree(lanes) : 0.0f;
      if (m >= 7) {
        float q[16] = {};
        for (int l = 0; l < m; ++l) q[l] = h[16 * G + 1 + l] * P(16 * G + 1 + l);
        s = s + tree(q);
      } else {
        for (int j = 16 * G + 1; j <= M; ++j) s = std::fma(h[j], P(j), s);
      }
    } else {
      for (int l = 0; l < m; ++l) lanes[l] = std::fma(h[16 * G + 1 + l], P(16 * G + 1 + l), lanes[l]);
      s = tree(lanes);
    }
    return std::fma(h[r], c, y + s);
  }

  // The filtered row of memory row y (region coordinates).
  std::vector<float> filteredRow(int64_t y) const {
    const int64_t W = src.W, ch = src.ch;
    const bool L = all() || (border & 0x40), R = all() || (border & 0x80);
    auto pix = [&](int64_t x, int c) -> T {
      if (x >= 0 && x < W) return src.at(x, y, c);
      const int64_t m = outside(x, W, kind(), L, R);
      return m == kConst ? bv[c] : src.at(m, y, c);
    };
    std::vector<float> out(static_cast<size_t>(W * ch), NAN);
    auto call = [&](int64_t start, int64_t len) {
      for (int64_t p = start; p < start + len; ++p)
        for (int c = 0; c < ch; ++c) {
          const int64_t i = (p - start) * ch + c;
          out[static_cast<size_t>(p * ch + c)] =
              kernelOut(i, len * ch, [&](int64_t d) { return pix(p + d, c); });
        }
    };
    auto direct = [&](int64_t x) {  // one channel, 3 and 5 taps
      float t = h[0] * pair(pix(x - r, 0), pix(x + r, 0));
      if (r == 2) t = std::fma(h[1], pair(pix(x - 1, 0), pix(x + 1, 0)), t);
      out[static_cast<size_t>(x)] = std::fma(h[r], float(pix(x, 0)), t);
    };
    const bool directEnds = ch == 1 && r <= 2;
    if (all() || W < k - 1) {
      call(0, W);
      return out;
    }
    int64_t pos = 0;
    if (!L) {
      if (directEnds) {
        for (int64_t x = 0; x < r; ++x) direct(x);
      } else {
        call(0, r);
      }
      pos = r;
    }
    if (R) {
      call(pos, W - pos);
      return out;
    }
    if (W - pos > r) call(pos, W - pos - r);
    if (directEnds) {
      for (int64_t x = W - r; x < W; ++x) direct(x);
    } else {
      call(W - r, r);
    }
    return out;
  }

  // What the ring holds for source row s.
  std::vector<float> ringRow(int64_t s) const {
    if (all() || (s >= 0 && s < src.H)) return filteredRow(s);
    const bool Tf = border & 0x10, Bf = border & 0x20;
    const int64_t m = outside(s, src.H, kind(), Tf, Bf);
    if (m == kConst) {
      std::vector<float> v(static_cast<size_t>(src.W * src.ch));
      for (size_t i = 0; i < v.size(); ++i) v[i] = float(bv[i % static_cast<size_t>(src.ch)]);
      return v;
    }
    return filteredRow(m);
  }

  std::vector<T> run() const {
    const int64_t n = src.W * src.ch;
    std::vector<std::vector<float>> rows;
    for (int64_t s = -r; s < src.H + r; ++s) rows.push_back(ringRow(s));
    std::vector<T> out;
    for (int64_t y = 0; y < src.H; ++y) {
      auto R = [&](int d) -> const std::vector<float>& {
        return rows[static_cast<size_t>(y + d + r)];
      };
      for (int64_t x = 0; x < n; ++x) {
        float s = h[0] * (R(-r)[static_cast<size_t>(x)] + R(r)[static_cast<size_t>(x)]);
        for (int j = 1; j < r; ++j) s = std::fma(h[j], R(-(r - j))[static_cast<size_t>(x)] + R(r - j)[static_cast<size_t>(x)], s);
        s = std::fma(h[r], R(0)[static_cast<size_t>(x)], s);
        out.push_back(convert(s));
      }
    }
    return out;
  }

  static T convert(float s) {
    const float lo = std::is_same_v<T, uint8_t> ? 0.0f : -32768.0f;
    const float hi = std::is_same_v<T, uint8_t> ? 255.0f : 32767.0f;
    if (s > hi) return T(hi);
    if (s < lo) return T(lo);
    return T(std::nearbyint(s));
  }
};

// ---- one call through any form -----------------------------------------------------------------
// Filters src (its region) with kernel size k and sigma into a fresh
// destination plane whose rows carry canaries; specs and buffers have
// exactly the reported sizes.  Returns the region's pixels.
template <typename T, int CH>
std::vector<T> runFilter(Form form, const Source<T>& src, int k, float sigma, uint32_t b,
                         const T* bv, StatusCode* status, std::vector<float>* half = nullptr) {
  using V = Variant<T, CH>;
  oxvtest::GuardedPlane<T> dst(src.W, src.H, CH, src.W * CH * int64_t(sizeof(T)) + 6);
  StatusCode st;
  if (form == Form::kL) {
    auto spec = makeSpecL(src.W, src.H, k, sigma, b, V::type, CH);
    int64_t bufSize = 0;
    EXPECT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{src.W, src.H}, k, V::type,
                                                BorderType(b), CH, &bufSize),
              0);
    oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
    st = V::runL(src.origin(), src.step(), dst.data(), dst.step(), ImageSizeL{src.W, src.H},
                 BorderType(b), bv, spec.spec(), buf.data());
    if (half) half->assign(spec.half(), spec.half() + (k >> 1) + 1);
  } else {
    auto spec = makeSpec32(int32_t(src.W), int32_t(src.H), k, sigma, b, V::type, CH);
    oxvtest::GuardedBuffer buf(static_cast<size_t>(spec.bufferSize));
    const ImageSize roi{int32_t(src.W), int32_t(src.H)};
    st = form == Form::k32
             ? V::run32(src.origin(), int32_t(src.step()), dst.data(), dst.step32(), roi,
                        BorderType(b), bv, spec.spec(), buf.data())
             : V::runBorder(src.origin(), int32_t(src.step()), dst.data(), dst.step32(), roi, bv,
                            spec.spec(), buf.data());
    if (half) {
      const uint8_t* specL = spec.mem.data() + prefixBytes(k, V::type);
      half->assign(halfKernelAt(specL), halfKernelAt(specL) + (k >> 1) + 1);
    }
  }
  EXPECT_TRUE(dst.canariesIntact());
  if (status) *status = st;
  return dst.pixels();
}

template <typename T>
int64_t firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return int64_t(i);
  return -1;
}

}  // namespace gitest
