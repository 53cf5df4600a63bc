// Layer-down tests, 8u: a plain model written from the rules directly, every
// output element formed from its own sums (no row window, no ring):
//   smoothing (kernel smaller than both sides): horizontal sums with one
//     mirror at the row ends, exact, floored by 2^8; vertical float sums in
//     the order of the kernel class; the rounding rule by position;
//   the one-pass five-tap halving: even pixels of every row, even rows, the
//     block columns through explicit 16-bit column arithmetic with carries;
//   the whole call: which of these the rules route it to, then resampling.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "layer_down_model.h"

namespace pyrtest {

// The smoothed plane; taps: the kernel copy (k Q13 values, symmetric).
// anyClass: the any-size member's order and tail rule whatever k is.
inline Plane<int16_t> modelSmooth8u(const Image<uint8_t>& src, const std::vector<int32_t>& taps,
                                    bool anyClass = false, int32_t n = 15) {
  const int64_t k = static_cast<int64_t>(taps.size()), R = k / 2;
  const int64_t w = src.w, h = src.h, c = src.c, N = c * w;
  auto t = [&](int64_t j) { return int64_t{taps[static_cast<size_t>(R + j)]}; };
  auto tf = [&](int64_t j) { return static_cast<float>(t(j)); };
  std::vector<int32_t> sums(static_cast<size_t>(h * N));
  for (int64_t r = 0; r < h; ++r)
    for (int64_t e = 0; e < N; ++e) {
      const int64_t p = e / c, ch = e % c;
      auto x = [&](int64_t q) { return int64_t{src.at(r, mirrorOnce(q, w) * c + ch)}; };
      int64_t s = t(0) * x(p);
      for (int64_t j = 1; j <= R; ++j) s += t(j) * (x(p - j) + x(p + j));
      sums[static_cast<size_t>(r * N + e)] = wrap32(s) >> 8;
    }
  auto Hrow = [&](int64_t r, int64_t e) { return sums[static_cast<size_t>(mirrorOnce(r, h) * N + e)]; };
  auto clamp16 = [](double v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  Plane<int16_t> out{w, h, static_cast<int32_t>(c), std::vector<int16_t>(static_cast<size_t>(h * N))};
  const int64_t G = N / 8 * 8;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t e = 0; e < N; ++e) {
      auto S = [&](int64_t j) { return wrap32(int64_t{Hrow(y - j, e)} + Hrow(y + j, e)); };
      const int32_t M = Hrow(y, e);
      float A;
      const bool k3 = k == 3 && !anyClass, k5 = k == 5 && !anyClass;
      if (k3) {
        A = std::fma(tf(0), static_cast<float>(M), tf(1) * static_cast<float>(S(1)));
      } else if (k5) {
        A = std::fma(tf(0), static_cast<float>(M),
                     std::fma(tf(1), static_cast<float>(S(1)), tf(2) * static_cast<float>(S(2))));
      } else {
        A = tf(0) * static_cast<float>(M);
        for (int64_t j = 1; j <= R; ++j) A = std::fma(tf(j), static_cast<float>(S(j)), A);
      }
      if (e < G) {
        float v = A * std::ldexp(1.0f, -n);
        v = v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v;
        out.at(y, e) = static_cast<int16_t>(std::nearbyint(v));  // under the caller's mode
        continue;
      }
      int64_t a;
      if (k3 || k5) {
        const double tr = std::trunc(static_cast<double>(A));
        a = tr > 2147483647.0 ? 2147483647 : tr < -2147483648.0 ? -2147483648LL : static_cast<int64_t>(tr);
      } else {
        int64_t I = t(0) * M;
        for (int64_t j = 1; j <= R; ++j) I += t(j) * S(j);
        a = wrap32(I);
      }
      out.at(y, e) = clamp16(static_cast<double>((a + (int64_t{1} << (n - 1))) >> n));
    }
  return out;
}

// ---- the one-pass five-tap halving ------------------------------------------------------------
// Two neighbouring columns added as the block columns add them: each column
// keeps 16 bits, the even column's carry goes into the odd one, the odd
// column's is dropped.
struct ColumnPair {
  int64_t even, odd;  // 0 .. 65535 each
};
inline ColumnPair addPair(ColumnPair a, ColumnPair b) {
  const int64_t e = a.even + b.even;
  return ColumnPair{e % 65536, (a.odd + b.odd + e / 65536) % 65536};
}
inline ColumnPair pairOf(int64_t even, int64_t odd) {
  return ColumnPair{(even % 65536 + 65536) % 65536, (odd % 65536 + 65536) % 65536};
}
inline int64_t signed16(int64_t v) { return v >= 32768 ? v - 65536 : v; }

// t: the centre tap and the taps at distances 1 and 2 (Q13).
inline Image<uint8_t> modelHalve5(const Image<uint8_t>& src, const int64_t t[3]) {
  const int64_t w = src.w, h = src.h, DW = (w + 1) / 2, DH = (h + 1) / 2;
  const int64_t B = w / 2 / 8 * 8;
  auto H = [&](int64_t r, int64_t j) {  // the horizontal value at row r (mirrored), column 2j
    const int64_t row = mirrorOnce(r, h);
    auto x = [&](int64_t q) { return int64_t{src.at(row, mirrorOnce(q, w))}; };
    const int64_t s = t[0] * x(2 * j) + t[1] * (x(2 * j - 1) + x(2 * j + 1)) + t[2] * (x(2 * j - 2) + x(2 * j + 2));
    return static_cast<int64_t>(std::floor(static_cast<double>(s) / 256.0));
  };
  auto convert = [](int64_t V) {
    const int64_t r = static_cast<int64_t>(std::floor((static_cast<double>(V) + 196608.0) / 262144.0));
    return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
  };
  Image<uint8_t> out{DW, DH, 1, std::vector<uint8_t>(static_cast<size_t>(DW * DH))};
  for (int64_t i = 0; i < DH; ++i) {
    const int64_t y = 2 * i;
    for (int64_t j = 0; j < DW; ++j) {
      if (j >= B) {
        const int64_t V = t[0] * H(y, j) + t[1] * (H(y - 1, j) + H(y + 1, j)) + t[2] * (H(y - 2, j) + H(y + 2, j));
        out.v[static_cast<size_t>(i * DW + j)] = convert(V);
        continue;
      }
      if (j % 2 == 1) continue;  // formed with its even neighbour
      auto P = [&](int64_t d) { return pairOf(H(y + d, j), H(y + d, j + 1)); };
      const ColumnPair win[3] = {P(0), addPair(P(-1), P(1)), addPair(P(-2), P(2))};
      ColumnPair low{0, 0}, high{0, 0};
      for (int k = 0; k < 3; ++k) {
        const int64_t pe = t[k] * signed16(win[k].even), po = t[k] * signed16(win[k].odd);
        low = addPair(low, pairOf(pe % 65536, po % 65536));
        high = addPair(high, pairOf(static_cast<int64_t>(std::floor(pe / 65536.0)),
                                    static_cast<int64_t>(std::floor(po / 65536.0))));
      }
      out.v[static_cast<size_t>(i * DW + j)] = convert(signed16(high.even) * 65536 + low.even);
      out.v[static_cast<size_t>(i * DW + j + 1)] = convert(signed16(high.odd) * 65536 + low.odd);
    }
  }
  return out;
}

// Taps the one-pass kernel serves: all below 16384 in magnitude, the
// positive ones of the full kernel at most four times its sum.
inline bool halve5Serves(const int64_t t[3]) {
  const int64_t full[5] = {t[0], t[1], t[1], t[2], t[2]};
  int64_t pos = 0, neg = 0, sum = 0;
  for (int64_t v : full) {
    if (v >= 16384 || v <= -16384) return false;
    if (v > 0) pos += v;
    else neg -= v;
    sum += v;
  }
  return pos <= 4 * sum && 255 * pos <= 256 * 32767 && 255 * neg <= 256 * 32768;
}

// The destination of a whole 8u call.
inline Image<uint8_t> model8u(const Image<uint8_t>& src, const std::vector<int32_t>& copy, float rate,
                              int64_t DW, int64_t DH) {
  const int64_t k = static_cast<int64_t>(copy.size());
  if (k >= src.w || k >= src.h) {
    std::vector<int16_t> taps(copy.begin(), copy.end());
    return modelResample<uint8_t>(modelSmoothSmall<uint8_t, int16_t>(src, taps), DW, DH, rate);
  }
  const double r = rate;
  const bool halving = r > 1.99998 && r < 2.00002 && DW == (src.w + 1) / 2 && DH == (src.h + 1) / 2;
  const int64_t R = k / 2;
  if (halving && src.c == 1 && k == 5) {
    const int64_t t[3] = {copy[static_cast<size_t>(R)], copy[static_cast<size_t>(R + 1)],
                          copy[static_cast<size_t>(R + 2)]};
    if (halve5Serves(t)) return modelHalve5(src, t);
    // Out of range: the any-size member's order, then the decimation.
    return modelResample<uint8_t>(modelSmooth8u(src, copy, true), DW, DH, rate);
  }
  return modelResample<uint8_t>(modelSmooth8u(src, copy), DW, DH, rate);
}

}  // namespace pyrtest
