// An independent reading of the 16u / 32f separable kernels for the tests:
// the extended row by the side-border rules, and for every kernel, output
// and channel the order in which its products are added, written out form
// by form.  Single precision with explicit fmaf, like the library.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "oxvcv.h"

namespace sepftest {

// ---- the extended row -------------------------------------------------------------
// Position x of the row extended for an n-tap kernel; `mem(x)` reads the
// caller's memory at position x (inside the row or beside it).  Returns the
// position read, or kConstant for the border value.
inline constexpr int64_t kConstant = INT64_MIN;

inline int64_t periodic(int64_t x, int64_t w) {
  if (w == 1) return 0;
  const int64_t p = 2 * w - 2;
  int64_t q = ((x % p) + p) % p;
  return q > w - 1 ? p - q : q;
}

inline int64_t extendedPosition(int64_t x, int64_t w, int64_t n, int32_t border) {
  if (x >= 0 && x < w) return x;
  const int64_t a = (n - 1) / 2;
  const bool L = border & 0x40, R = border & 0x80;
  const int kind = border & 0xF;
  const bool leftSide = x < 0;
  if (leftSide ? L : R) return x;
  if (w == 1 && kind != BorderConst && !L && !R) return 0;
  if (kind == BorderReplicate) return leftSide ? 0 : w - 1;
  if (kind == BorderConst) return kConstant;
  // Mirror: E[-m] = E[m], E[w-1+m] = E[w-1-m].
  const int64_t reflected = leftSide ? -x : 2 * (w - 1) - x;
  if (reflected >= 0 && reflected < w) return reflected;
  if (leftSide && R) return reflected;                    // beyond the right end, in memory
  if (!leftSide && L) return std::max(reflected, -a);     // before the left end, in memory
  return periodic(x, w);
}

// ---- orders ---------------------------------------------------------------------------
using Window = std::vector<float>;  // v_0 .. v_(n-1)
using Coefs = std::vector<float>;

inline float fmaChain(const Window& v, const Coefs& c, size_t k0, size_t k1, float s) {
  for (size_t k = k0; k < k1; ++k) s = std::fmaf(c[k], v[k], s);
  return s;
}
inline float seq(const Window& v, const Coefs& c) { return fmaChain(v, c, 0, c.size(), 0.0f); }
inline float productFirst(const Window& v, const Coefs& c) {
  return fmaChain(v, c, 1, c.size(), c[0] * v[0]);
}
inline float secondFirst(const Window& v, const Coefs& c) {
  return fmaChain(v, c, 2, c.size(), std::fmaf(c[0], v[0], c[1] * v[1]));
}
inline float edge3(const Window& v, const Coefs& c) {
  return std::fmaf(c[0], v[0], c[1] * v[1]) + c[2] * v[2];
}
inline float single3(const Window& v, const Coefs& c) {
  return std::fmaf(c[2], v[2], c[0] * v[0] + c[1] * v[1]);
}
inline float single5(const Window& v, const Coefs& c) {
  return std::fmaf(c[4], v[4], (c[0] * v[0] + c[2] * v[2]) + (c[1] * v[1] + c[3] * v[3]));
}
inline float block5(const Window& v, const Coefs& c) {
  return std::fmaf(c[2], v[2], c[3] * v[3]) +
         std::fmaf(c[4], v[4], std::fmaf(c[0], v[0], c[1] * v[1]));
}

// Partial sums p[0..lanes-1] folded by halves: lane j + lanes/2 onto lane j
// down to four lanes, then (p0 + p2) + (p1 + p3).
inline float foldHalves(std::vector<float> p) {
  while (p.size() > 4) {
    const size_t h = p.size() / 2;
    for (size_t j = 0; j < h; ++j) p[j] = p[j] + p[j + h];
    p.resize(h);
  }
  return (p[0] + p[2]) + (p[1] + p[3]);
}
// `lanes` sequential partial sums over taps k0..k1-1 (lane (k-k0) mod lanes).
inline std::vector<float> partials(const Window& v, const Coefs& c, size_t k0, size_t k1,
                                   size_t lanes) {
  std::vector<float> p(lanes, 0.0f);
  for (size_t k = k0; k < k1; ++k) p[(k - k0) % lanes] = std::fmaf(c[k], v[k], p[(k - k0) % lanes]);
  return p;
}
inline float laneOver(const Window& v, const Coefs& c, size_t k0, size_t k1) {
  return foldHalves(partials(v, c, k0, k1, 16));
}
// Lane order with `lanes` lanes over the taps below lanes*floor(n/lanes), then fma tail.
inline float laneThenTail(const Window& v, const Coefs& c, size_t lanes) {
  const size_t n = c.size(), K = n / lanes * lanes;
  return fmaChain(v, c, K, n, foldHalves(partials(v, c, 0, K, lanes)));
}
// Four-channel edge order of the 32f kernel.
inline float lane16FourChannelTail(const Window& v, const Coefs& c) {
  const size_t n = c.size(), K = n / 16 * 16, T = n - K;
  const float S = foldHalves(partials(v, c, 0, K, 16));
  if (T == 0) return S;
  if (T <= 8) return fmaChain(v, c, K, n, S);
  std::vector<float> q(16, 0.0f);
  for (size_t l = 0; l < T; ++l) q[l] = c[K + l] * v[K + l];
  return S + foldHalves(q);
}
// 16u four-channel order.
inline float octet16u(const Window& v, const Coefs& c) {
  const size_t n = c.size();
  if (n < 8) return seq(v, c);
  const size_t K16 = n / 16 * 16, K8 = n / 8 * 8;
  std::vector<float> t(8, 0.0f);
  if (n >= 16) {
    const std::vector<float> s = partials(v, c, 0, K16, 16);
    for (int j = 0; j < 8; ++j) t[j] = s[j] + s[j + 8];
  }
  if (K8 > K16)
    for (int j = 0; j < 8; ++j) t[j] = std::fmaf(c[K16 + j], v[K16 + j], t[j]);
  return fmaChain(v, c, K8, n, foldHalves(t));
}
// 16u three-channel lane order.
inline float quad16u(const Window& v, const Coefs& c) {
  const size_t K = c.size();
  if (K <= 3) return seq(v, c);
  std::vector<float> R(4, 0.0f);
  const size_t K16 = K / 16 * 16, K4 = K / 4 * 4;
  if (K >= 16) {
    const std::vector<float> P = partials(v, c, 0, K16, 16);
    std::vector<float> Q(8);
    for (int j = 0; j < 8; ++j) Q[j] = P[j] + P[j + 8];
    for (int j = 0; j < 4; ++j) R[j] = Q[j] + Q[j + 4];
  }
  for (size_t k = K16; k < K4; ++k) R[k % 4] = std::fmaf(c[k], v[k], R[k % 4]);
  return fmaChain(v, c, K4, K, (R[0] + R[2]) + (R[1] + R[3]));
}
// Long one-channel 32f kernel: outputs taken eight at a time, and singly.
inline float groupN(const Window& v, const Coefs& c) {
  const size_t n = c.size();
  if (n <= 8) return seq(v, c);
  if (n <= 15) return laneOver(v, c, 0, n);
  const size_t K16 = n / 16 * 16, rest = n - K16;
  const float r = laneOver(v, c, 0, K16);
  if (rest == 0) return r;
  if (rest <= 8) return fmaChain(v, c, K16, n, r);
  return r + laneOver(v, c, K16, n);
}
inline float singleN(const Window& v, const Coefs& c) {
  const size_t n = c.size();
  if (n <= 10) return seq(v, c);
  if (n <= 63) return laneOver(v, c, 0, n);
  const size_t K64 = n / 64 * 64, rest = n - K64;
  std::vector<std::vector<float>> A(4, std::vector<float>(16, 0.0f));
  for (size_t k = 0; k < K64; ++k) {
    float& s = A[(k % 64) / 16][k % 16];
    s = std::fmaf(c[k], v[k], s);
  }
  std::vector<float> V(16);
  for (int j = 0; j < 16; ++j) V[j] = (A[0][j] + A[1][j]) + (A[2][j] + A[3][j]);
  const float r = foldHalves(V);
  if (rest == 0) return r;
  if (rest <= 10) return fmaChain(v, c, K64, n, r);
  return r + laneOver(v, c, K64, n);
}

// ---- which order each output takes ------------------------------------------------
enum class Kernel {
  f32C1, f32C3, f32C4, u16C1, u16C3, u16C4,
};
using Form = std::function<float(const Window&, const Coefs&)>;

// Order of output i, channel ch, of a row of w pixels under n taps.
inline Form formOf(Kernel k, int64_t i, int ch, int64_t w, int64_t n) {
  const int64_t a = (n - 1) / 2, b = n - 1 - a;
  const int64_t L = std::min(w, a), R = std::min(b, std::max<int64_t>(w - a, 0));
  const bool leftEdge = i < L, rightEdge = i >= w - R;
  const int64_t j = i - a;                           // interior index
  const int64_t nint = w >= n ? w - n + 1 : 0;       // interior outputs
  const int64_t blocks8 = w >= n ? 8 * ((w - n) / 8) : 0;
  switch (k) {
    case Kernel::f32C1:
    case Kernel::u16C1:
      if (n == 3) {
        if (i == 0 || i == w - 1) return edge3;
        if (j < blocks8) return secondFirst;
        if (k == Kernel::f32C1) return single3;
        {
          const int64_t q = nint - blocks8, t = j - blocks8;
          return t < q / 4 * 4 ? Form(productFirst) : Form(edge3);
        }
      }
      if (n == 5) {
        if (w == 1) return single5;
        if (i <= 1) return productFirst;
        const int64_t firstRight = std::max<int64_t>(w - 2, 2);
        if (i >= firstRight) return i == firstRight ? Form(single5) : Form(productFirst);
        if (j < blocks8) return block5;
        const int64_t q = nint - blocks8, t = j - blocks8;
        return (q % 2 == 1 && t == q - 1) ? Form(single5) : Form(productFirst);
      }
      if (k == Kernel::u16C1) {
        if (!leftEdge && !rightEdge && j < blocks8) return seq;
        return n < 16 ? Form(seq) : Form([](const Window& v, const Coefs& c) {
          return laneThenTail(v, c, 16);
        });
      }
      if (leftEdge) return (a >= 8 && i < L / 8 * 8) ? Form(groupN) : Form(singleN);
      if (rightEdge) return singleN;
      if (j < blocks8) return seq;
      return nint - blocks8 == 8 ? Form(groupN) : Form(singleN);
    case Kernel::f32C3:
      if (n == 3 || n == 5) {
        if (leftEdge || rightEdge) return productFirst;
        if (j < blocks8) return secondFirst;
        return ch == 0 ? Form(secondFirst) : Form(productFirst);
      }
      if (!leftEdge && !rightEdge && j < blocks8) return productFirst;
      return n < 16 ? Form(seq) : Form([](const Window& v, const Coefs& c) {
        return laneThenTail(v, c, 16);
      });
    case Kernel::f32C4:
      if (leftEdge || rightEdge) return lane16FourChannelTail;
      return n < 8 ? Form(seq) : Form([](const Window& v, const Coefs& c) {
        return laneThenTail(v, c, 8);
      });
    case Kernel::u16C4:
      return octet16u;
    case Kernel::u16C3: {
      if (n != 3 && n != 5) {
        if (leftEdge || rightEdge) return quad16u;
        int64_t g = 0;
        while (g + 9 <= nint) g += 8;
        return j < g ? Form(productFirst) : Form(quad16u);
      }
      const Form swapped = ch == 0 ? Form(secondFirst) : Form(productFirst);
      if (leftEdge) return i == 0 ? swapped : Form(productFirst);
      if (rightEdge) return swapped;
      int64_t g = 0;
      while (g + 9 <= nint) g += 8;
      if (n == 3 && g + 5 <= nint) g += 4;
      if (j < g) return productFirst;
      return (j - g) % 2 == 0 ? swapped : Form(productFirst);
    }
  }
  return seq;
}

// The ring row of one source row: `mem(x, ch)` reads position x of the row
// in memory, `bv[ch]` is the border value.
template <class ReadFn>
std::vector<float> referenceRow(Kernel k, int C, int64_t w, const Coefs& c, int32_t border,
                                const float* bv, ReadFn mem) {
  const int64_t n = static_cast<int64_t>(c.size()), a = (n - 1) / 2;
  std::vector<float> out(static_cast<size_t>(w * C));
  Window v(static_cast<size_t>(n));
  for (int64_t i = 0; i < w; ++i)
    for (int ch = 0; ch < C; ++ch) {
      for (int64_t t = 0; t < n; ++t) {
        const int64_t pos = n == 1 ? i : extendedPosition(i - a + t, w, n, border);
        v[static_cast<size_t>(t)] = pos == kConstant ? bv[ch] : mem(pos, ch);
      }
      out[static_cast<size_t>(i * C + ch)] = formOf(k, i, ch, w, n)(v, c);
    }
  return out;
}

// ---- column orders -----------------------------------------------------------------
// Element x of a destination row from the window values (window row order).
inline float referenceColumn32f(int h, bool anyLength, int64_t x, int64_t width, int rs,
                                const Window& v, const Coefs& c) {
  if (x < width / 16 * 16) return anyLength ? productFirst(v, c) : secondFirst(v, c);
  if (!anyLength && h == 3)
    return rs == 0 ? (c[0] * v[0] + c[2] * v[2]) + c[1] * v[1] : seq(v, c);
  if (!anyLength && h == 5) {
    if (rs == 0) return ((c[0] * v[0] + c[4] * v[4]) + c[2] * v[2]) + (c[1] * v[1] + c[3] * v[3]);
    if (rs == 1) return single5(v, c);
    return seq(v, c);
  }
  auto oct = [&](size_t g) {
    float p[8];
    for (int i = 0; i < 8; ++i) p[i] = c[g + i] * v[g + i];
    return ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7]));
  };
  const size_t Lr = static_cast<size_t>(h - rs);
  float s = 0.0f;
  size_t g = 0;
  for (; g + 8 <= Lr; g += 8) s = s + oct(g);
  for (size_t jj = Lr; jj-- > g;) s = std::fmaf(c[jj], v[jj], s);
  if (rs == 0) return s;
  if (rs <= 7) return fmaChain(v, c, Lr, static_cast<size_t>(h), s);
  std::vector<float> q(8, 0.0f);
  const size_t r8 = static_cast<size_t>(rs) / 8 * 8;
  for (size_t i = 0; i < r8; ++i) q[i % 8] = std::fmaf(c[Lr + i], v[Lr + i], q[i % 8]);
  s = s + (((q[0] + q[4]) + (q[2] + q[6])) + ((q[1] + q[5]) + (q[3] + q[7])));
  return fmaChain(v, c, Lr + r8, static_cast<size_t>(h), s);
}

// A float sum as a 16u element under the current rounding mode.
inline uint16_t to16u(float s) {
  if (!(s > 0.0f)) return 0;
  if (s > 65535.0f) s = 65535.0f;
  return static_cast<uint16_t>(std::nearbyint(s));
}

}  // namespace sepftest
