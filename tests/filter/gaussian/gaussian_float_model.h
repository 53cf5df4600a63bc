// An independent, deliberately slow model of the Gaussian filter for 16u and
// 32f images, written from the documented behaviour: which routine makes each
// ring row, how every row is cut into kernel calls, the rounding order of each
// kernel (including the orders that depend on an output's position within its
// call) and the column pass with its conversion.  It shares no code with the
// library, so a bit-exact match checks the drivers, the border rules and the
// kernels together.
//
// Also here: a double-precision reference of the same smoothing (border rules
// applied in two dimensions), for accuracy bounds, and helpers that lay out a
// FilterGaussianSpecL / FilterGaussianSpec by hand from a chosen half kernel.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "frame/convert.h"
#include "oxvcv.h"

namespace gfmodel {

constexpr int tapClassOf(int k) { return k == 3 ? 0 : k == 5 ? 1 : k == 7 ? 2 : 3; }

template <typename T>
inline const T* elemAt(const T* rowStart, int64_t e) {
  return rowStart + e;
}
template <typename T>
inline const T* rowPtr(const T* origin, int64_t step, int64_t y) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(origin) + step * y);
}

// Pair sum of two source elements: exact integer sum for 16u, one float
// addition for 32f.
inline float pairSum(uint16_t a, uint16_t b) {
  return static_cast<float>(static_cast<int32_t>(a) + static_cast<int32_t>(b));
}
inline float pairSum(float a, float b) { return a + b; }

// ---- the 16-lane reduction of the one-channel any-size kernels ----
inline float reduce16(const float* a) {
  float t[8], u[4], v[2];
  for (int i = 0; i < 8; ++i) t[i] = a[i] + a[i + 8];
  for (int i = 0; i < 4; ++i) u[i] = t[i] + t[i + 4];
  for (int i = 0; i < 2; ++i) v[i] = u[i] + u[i + 2];
  return v[0] + v[1];
}

// One row-kernel call: `n` pixels from `centre` (element of pixel 0's channel
// 0), writing n*ch floats.  Every output's rounding follows its kernel and its
// position within this call.
// `tapClass` -1 takes the class the kernel size selects; 3 forces the any-size
// kernel whatever the size.
template <typename T>
void rowKernel(const T* centre, float* out, int64_t n, int ch, int k, const float* h,
               int tapClass = -1) {
  if (n <= 0) return;
  const int tc = tapClass < 0 ? tapClassOf(k) : tapClass;
  const int r = k >> 1;
  const int64_t ne = n * ch;
  auto P = [&](int64_t e, int kk) {  // pair of tap kk: distance r - kk
    const int64_t d = static_cast<int64_t>(r - kk) * ch;
    return pairSum(centre[e - d], centre[e + d]);
  };
  for (int64_t e = 0; e < ne; ++e) {
    const float c = static_cast<float>(centre[e]);
    float y;
    if (tc < 3) {
      if constexpr (std::is_same_v<T, uint16_t>) {
        // centre first
        float t = h[r] * c;
        for (int kk = r - 1; kk >= 0; --kk) t = std::fma(h[kk], P(e, kk), t);
        y = t;
      } else {
        bool blockOrder = false;
        if (r >= 2) {
          const int64_t blocked = (ne / 32) * 32;
          if (e < blocked) blockOrder = (ch == 1 || r == 2) ? true : (e % 32) >= 16;
        }
        float t;
        if (blockOrder) {
          t = h[1] * P(e, 1);
          t = std::fma(h[0], P(e, 0), t);
          for (int kk = 2; kk < r; ++kk) t = std::fma(h[kk], P(e, kk), t);
        } else {
          t = h[0] * P(e, 0);
          for (int kk = 1; kk < r; ++kk) t = std::fma(h[kk], P(e, kk), t);
        }
        y = std::fma(h[r], c, t);
      }
    } else if (ch == 3) {
      float t = h[0] * P(e, 0);
      for (int kk = 1; kk < r; ++kk) t = std::fma(h[kk], P(e, kk), t);
      y = std::fma(h[r], c, t);
    } else {
      float d = h[0] * P(e, 0);
      if (r >= 2) {
        const int m = r - 1;
        const int F = 16 * (m / 16);
        const int q = m - F;
        float lanes[16] = {};
        for (int b = 0; b < F / 16; ++b)
          for (int j = 0; j < 16; ++j) {
            const int kk = 16 * b + 1 + j;
            lanes[j] = std::fma(h[kk], P(e, kk), lanes[j]);
          }
        float inner;
        if (e < (n / 8) * 8) {
          const float S = F > 0 ? reduce16(lanes) : 0.0f;
          if (q == 0) {
            inner = S;
          } else if (q <= 6) {
            inner = S;
            for (int kk = F + 1; kk <= m; ++kk) inner = std::fma(P(e, kk), h[kk], inner);
          } else {
            float p[16] = {};
            for (int j = 0; j < q; ++j) p[j] = h[F + 1 + j] * P(e, F + 1 + j);
            inner = S + reduce16(p);
          }
        } else {
          for (int j = 0; j < q; ++j)
            lanes[j] = std::fma(h[F + 1 + j], P(e, F + 1 + j), lanes[j]);
          inner = reduce16(lanes);
        }
        d = d + inner;
      }
      y = std::fma(h[r], c, d);
    }
    out[e] = y;
  }
}

struct Image {
  const void* origin;  // region's first element
  int64_t step;        // bytes
  int64_t W, H;
  int ch;
};

template <typename T>
struct Model {
  Image img;
  uint32_t border;  // normalised
  const T* bv;      // border values (ch)
  int k;
  const float* h;
  int exceeds;

  int r() const { return k >> 1; }
  int kind() const { return border & 15; }
  bool flag(uint32_t f) const { return (border & f) != 0; }
  const T* origin() const { return static_cast<const T*>(img.origin); }
  const T* row(int64_t y) const { return rowPtr(origin(), img.step, y); }

  // Index rule shared by rows and columns: x in a line of n, flags lo/hi.
  // Returns -1 with isConst for the constant kind without the side's flag.
  int64_t mapIndex(int64_t x, int64_t n, bool lo, bool hi, bool* isConst) const {
    *isConst = false;
    if (x >= 0 && x < n) return x;
    const int kd = kind();
    if (kd == BorderConst) {
      if ((x < 0 && lo) || (x >= n && hi)) return x;
      *isConst = true;
      return -1;
    }
    if (kd == BorderReplicate) {
      if (x < 0) return lo ? x : 0;
      return hi ? x : n - 1;
    }
    // mirror
    if (x < 0) {
      if (lo) return x;
      if (hi) return -x;
    } else {
      if (hi) return x;
      if (lo) return 2 * n - 2 - x;
    }
    if (n == 1) return 0;
    int64_t m = x;
    while (m < 0 || m >= n) m = m < 0 ? -m : 2 * n - 2 - m;
    return m;
  }

  // Pixel x (may be outside) of memory row y, channel c, by the horizontal rule.
  T pix(int64_t y, int64_t x, int c) const {
    bool isConst;
    const int64_t m = mapIndex(x, img.W, flag(BorderInMemLeft), flag(BorderInMemRight), &isConst);
    if (isConst) return bv[c];
    return row(y)[m * img.ch + c];
  }

  // The 16u one-channel end formulas for kernel sizes 3 and 5.
  float endValue(int64_t y, int64_t x) const {
    const int rr = r();
    auto v = [&](int64_t xx) { return static_cast<int32_t>(pix(y, xx, 0)); };
    const float C = static_cast<float>(v(x));
    if (rr == 1) {
      const float O = static_cast<float>(v(x - 1) + v(x + 1));
      return std::fma(h[1], C, O * h[0]);
    }
    const float O = static_cast<float>(v(x - 2) + v(x + 2));
    const float I = static_cast<float>(v(x - 1) + v(x + 1));
    return std::fma(h[2], C, std::fma(h[1], I, O * h[0]));
  }

  // Padded row of memory row y.
  void paddedRow(int64_t y, float* out) const {
    const int64_t W = img.W;
    const int ch = img.ch;
    const int rr = r();
    const T* s = row(y);
    if ((border & 0xF0) == 0xF0) {
      rowKernel(s, out, W, ch, k, h);
      return;
    }
    std::vector<T> work;
    if (W < k - 1) {
      work.resize(static_cast<size_t>((W + 2 * rr) * ch));
      for (int64_t j = 0; j < W + 2 * rr; ++j)
        for (int c = 0; c < ch; ++c) work[j * ch + c] = pix(y, j - rr, c);
      rowKernel(work.data() + rr * ch, out, W, ch, k, h);
      return;
    }
    const bool ends16 = std::is_same_v<T, uint16_t> && ch == 1 && rr <= 2;
    int64_t pos = 0, remaining = W;
    if (!flag(BorderInMemLeft)) {
      if (ends16) {
        for (int64_t x = 0; x < rr; ++x) out[x] = endValue(y, x);
      } else {
        work.assign(static_cast<size_t>(3 * rr * ch), T{});
        for (int64_t j = 0; j < 3 * rr; ++j)
          for (int c = 0; c < ch; ++c) work[j * ch + c] = pix(y, j - rr, c);
        rowKernel(work.data() + rr * ch, out, rr, ch, k, h);
      }
      pos = rr;
      remaining = W - rr;
    }
    if (flag(BorderInMemRight)) {
      rowKernel(s + pos * ch, out + pos * ch, remaining, ch, k, h);
      return;
    }
    if (remaining > rr) {
      rowKernel(s + pos * ch, out + pos * ch, remaining - rr, ch, k, h);
      pos += remaining - rr;
    }
    if (ends16) {
      for (int64_t x = W - rr; x < W; ++x) out[x] = endValue(y, x);
    } else {
      work.assign(static_cast<size_t>(3 * rr * ch), T{});
      for (int64_t j = 0; j < 3 * rr; ++j)
        for (int c = 0; c < ch; ++c) work[j * ch + c] = pix(y, W - 2 * rr + j, c);
      rowKernel(work.data() + rr * ch, out + (W - rr) * ch, rr, ch, k, h);
    }
  }

  void constRow(float* out) const {
    for (int64_t x = 0; x < img.W; ++x)
      for (int c = 0; c < img.ch; ++c) out[x * img.ch + c] = static_cast<float>(bv[c]);
  }

  void sourceRow(int64_t y, float* out) const {
    if ((border & 0xF0) == 0xF0) {
      rowKernel(row(y), out, img.W, img.ch, k, h);
      return;
    }
    bool isConst;
    const int64_t m = mapIndex(y, img.H, flag(BorderInMemTop), flag(BorderInMemBottom), &isConst);
    if (isConst) {
      constRow(out);
      return;
    }
    paddedRow(m, out);
  }

  // The float rows of source indices -r .. H-1+r, made the way the driver makes them.
  std::vector<std::vector<float>> ringRows() const {
    const int rr = r();
    const int64_t H = img.H;
    const size_t len = static_cast<size_t>(img.W * img.ch);
    std::vector<std::vector<float>> rows(static_cast<size_t>(H + 2 * rr),
                                         std::vector<float>(len));
    auto at = [&](int64_t s) -> std::vector<float>& { return rows[static_cast<size_t>(s + rr)]; };
    if (border == 0xF0) {
      for (int64_t s = -rr; s < H + rr; ++s) rowKernel(row(s), at(s).data(), img.W, img.ch, k, h);
      return rows;
    }
    for (int64_t s = 0; s < rr; ++s) sourceRow(s, at(s).data());
    if (flag(BorderInMemTop)) {
      for (int64_t s = -rr; s < 0; ++s) paddedRow(s, at(s).data());
    } else if (kind() == BorderConst) {
      for (int64_t s = -rr; s < 0; ++s) constRow(at(s).data());
    } else if (kind() == BorderMirror) {
      sourceRow(rr, at(-rr).data());
      for (int m = 1; m < rr; ++m) at(m - rr) = at(rr - m);
    } else {
      for (int64_t s = -rr; s < 0; ++s) at(s) = at(0);
    }
    const bool lr = (border & 0xC0) == 0xC0;
    for (int64_t j = 0; j < H - rr; ++j) {
      const int64_t s = j + rr;
      if (lr)
        rowKernel(row(s), at(s).data(), img.W, img.ch, k, h);
      else
        paddedRow(s, at(s).data());
    }
    for (int64_t j = std::max<int64_t>(H - rr, 0); j < H; ++j) sourceRow(j + rr, at(j + rr).data());
    return rows;
  }

  // Column sum of element e for destination row j (rows indexed by source index).
  float columnSum(const std::vector<std::vector<float>>& rows, int64_t j, int64_t e) const {
    const int rr = r();
    auto R = [&](int d) { return rows[static_cast<size_t>(j + d + rr)][static_cast<size_t>(e)]; };
    if (std::is_same_v<T, float> && rr == 1 && exceeds)
      return std::fma(h[0], R(-1) + R(1), R(0) * h[1]);
    float s = h[0] * (R(-rr) + R(rr));
    for (int jj = 1; jj < rr; ++jj) s = std::fma(h[jj], R(-(rr - jj)) + R(rr - jj), s);
    return std::fma(h[rr], R(0), s);
  }

  // The whole destination, row by row (W*ch elements each).
  std::vector<T> run() const {
    const auto rows = ringRows();
    const int64_t len = img.W * img.ch;
    std::vector<T> out(static_cast<size_t>(len * img.H));
    for (int64_t j = 0; j < img.H; ++j)
      for (int64_t e = 0; e < len; ++e) {
        const float v = columnSum(rows, j, e);
        T o;
        if constexpr (std::is_same_v<T, uint16_t>) {
          if (v > 65535.0f)
            o = 65535;
          else if (v < 0.0f)
            o = 0;
          else
            o = static_cast<uint16_t>(oxv::roundCurrent(v));
        } else {
          o = v;
        }
        out[static_cast<size_t>(j * len + e)] = o;
      }
    return out;
  }
};

// Double-precision reference: the same kernel (as doubles) over the image
// extended by the two-dimensional border rules; constant rows outside the
// region hold the constant itself.
template <typename T>
std::vector<double> referenceDouble(const Model<T>& m) {
  const int rr = m.r();
  const int64_t W = m.img.W, H = m.img.H;
  const int ch = m.img.ch;
  std::vector<double> w(static_cast<size_t>(2 * rr + 1));
  for (int d = -rr; d <= rr; ++d) w[static_cast<size_t>(d + rr)] = m.h[rr - std::abs(d)];
  // horizontally filtered rows by source index
  std::vector<std::vector<double>> rows(static_cast<size_t>(H + 2 * rr),
                                        std::vector<double>(static_cast<size_t>(W * ch)));
  for (int64_t s = -rr; s < H + rr; ++s) {
    auto& out = rows[static_cast<size_t>(s + rr)];
    bool isConst = false;
    int64_t y = s;
    if (m.border != 0xF0)
      y = m.mapIndex(s, H, m.flag(BorderInMemTop), m.flag(BorderInMemBottom), &isConst);
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) {
        if (isConst) {
          out[static_cast<size_t>(x * ch + c)] = static_cast<double>(m.bv[c]);
          continue;
        }
        double acc = 0;
        for (int d = -rr; d <= rr; ++d) {
          const T v = m.border == 0xF0 ? m.row(y)[(x + d) * ch + c] : m.pix(y, x + d, c);
          acc += w[static_cast<size_t>(d + rr)] * static_cast<double>(v);
        }
        out[static_cast<size_t>(x * ch + c)] = acc;
      }
  }
  std::vector<double> res(static_cast<size_t>(W * H * ch));
  for (int64_t j = 0; j < H; ++j)
    for (int64_t e = 0; e < W * ch; ++e) {
      double acc = 0;
      for (int d = -rr; d <= rr; ++d)
        acc += w[static_cast<size_t>(d + rr)] * rows[static_cast<size_t>(j + d + rr)][static_cast<size_t>(e)];
      res[static_cast<size_t>(j * W * ch + e)] = acc;
    }
  return res;
}

// ---- hand-made specs ----
// A FilterGaussianSpecL laid out at `p`: kernel size at 0, the half kernel at
// the first 64-byte boundary at or after p + 20.
inline float* halfKernelAddress(void* specL) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(specL) + 20;
  return reinterpret_cast<float*>((a + 63) & ~uintptr_t{63});
}
inline void writeSpecL(void* specL, int k, const float* half) {
  std::memcpy(specL, &k, 4);
  const uint32_t header[4] = {64, 13, 0, 0};
  std::memcpy(static_cast<uint8_t*>(specL) + 4, header, sizeof header);
  std::memcpy(halfKernelAddress(specL), half, sizeof(float) * static_cast<size_t>((k >> 1) + 1));
}
inline int64_t prefixBytes(int k, bool is32f) { return is32f ? 32 * k + 32 : 16 * k + 36; }

// Owns memory for a 32-bit FilterGaussianSpec (prefix + L part) or an L spec.
struct HandSpec {
  std::vector<uint8_t> mem;
  uint8_t* spec = nullptr;   // FilterGaussianSpec (prefix first)
  uint8_t* specL = nullptr;  // the L part
  HandSpec(int k, const float* half, bool is32f, uint32_t storedBorder, int offsetMod64 = 0) {
    const int64_t pre = prefixBytes(k, is32f);
    mem.assign(static_cast<size_t>(pre + 2 * k + 130 + 128), 0);
    uintptr_t a = reinterpret_cast<uintptr_t>(mem.data());
    a = ((a + 63) & ~uintptr_t{63}) + static_cast<uintptr_t>(offsetMod64);
    spec = reinterpret_cast<uint8_t*>(a);
    std::memcpy(spec, &k, 4);
    const uint32_t hdr[4] = {20, is32f ? 13u : 5u, storedBorder, is32f ? 0u : 15u};
    std::memcpy(spec + 4, hdr, sizeof hdr);
    specL = spec + pre;
    writeSpecL(specL, k, half);
  }
};

// A normalised Gaussian half kernel (float), computed in double then rounded.
inline std::vector<float> gaussHalf(int k, double sigma) {
  const int r = k >> 1;
  std::vector<double> g(static_cast<size_t>(r + 1));
  double sum = 0;
  for (int j = 0; j <= r; ++j) {
    const double x = r - j;
    g[static_cast<size_t>(j)] = std::exp(-0.5 * x * x / (sigma * sigma));
    sum += (j == r ? 1.0 : 2.0) * g[static_cast<size_t>(j)];
  }
  std::vector<float> h(static_cast<size_t>(r + 1));
  for (int j = 0; j <= r; ++j) h[static_cast<size_t>(j)] = static_cast<float>(g[static_cast<size_t>(j)] / sum);
  return h;
}

}  // namespace gfmodel
