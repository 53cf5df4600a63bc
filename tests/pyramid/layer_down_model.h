// Layer-down tests: a plain model of the whole operation, written from the
// rules directly (every output element formed from its own sums, no row
// window, no ring, no cache), for comparison with the library bit by bit.
//
//   smoothing, 16u, kernel smaller than both sides: horizontal sums with one
//     mirror at the row ends, exact integers reduced mod 2^32; vertical float
//     sums in the order of the kernel class; the rounding rule by position;
//   smoothing, kernel not smaller than a side (every type): the direct
//     convolution through repeated reflection;
//   resampling: decimation or the two interpolation passes over every row.
#pragma once
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace pyrtest {

// Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648.
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One reflection that does not repeat the edge sample: -1 maps to 1 and n to n - 2. The result is
// in range just for i from -(n - 1) to 2 * (n - 1), which holds when the kernel is smaller than
// the side.
inline int64_t mirrorOnce(int64_t i, int64_t n) {
  return i < 0 ? -i : i >= n ? 2 * (n - 1) - i : i;
}

inline int64_t reflectRepeated(int64_t i, int64_t n) {
  // With one sample the loop below would swing between 1 and -1 without end.
  if (n == 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return i;
}

// A plane of work values, rows of c * w elements.
template <class Work>
struct Plane {
  int64_t w = 0, h = 0;
  int32_t c = 1;
  std::vector<Work> v;
  // e counts elements, x * c + ch, not pixels.
  Work& at(int64_t y, int64_t e) { return v[static_cast<size_t>(y * c * w + e)]; }
  Work at(int64_t y, int64_t e) const { return v[static_cast<size_t>(y * c * w + e)]; }
};

template <class T>
struct Image {
  int64_t w = 0, h = 0;
  int32_t c = 1;
  std::vector<T> v;  // rows of c * w elements
  T at(int64_t y, int64_t e) const { return v[static_cast<size_t>(y * c * w + e)]; }
};

// ---- smoothing, 16u, k < w and k < h -------------------------------------------------
// taps: the kernel copy (k i16 values, symmetric).
inline Plane<int32_t> modelSmooth16u(const Image<uint16_t>& src, const std::vector<int32_t>& taps,
                                     int32_t n = 11) {
  const int64_t k = static_cast<int64_t>(taps.size()), R = k / 2;
  const int64_t w = src.w, h = src.h, c = src.c, N = c * w;
  // Reads the centre and the right half of the taps, so the kernel must be symmetric.
  auto t = [&](int64_t j) { return int64_t{taps[static_cast<size_t>(R + j)]}; };  // distance j
  auto tf = [&](int64_t j) { return static_cast<float>(t(j)); };
  auto Hsum = [&](int64_t r, int64_t e) {  // horizontal sum of row r (0 .. h - 1)
    const int64_t p = e / c, ch = e % c;
    auto x = [&](int64_t q) { return int64_t{src.at(r, mirrorOnce(q, w) * c + ch)}; };
    int64_t s = t(0) * x(p);
    // The sum grows in 64 bits and is reduced once at the end, which gives the same low 32 bits as
    // wrapping after each addition. The reduction has to come before the shift.
    for (int64_t j = 1; j <= R; ++j) s += t(j) * (x(p - j) + x(p + j));
    return wrap32(s) >> 10;  // arithmetic: floor
  };
  std::vector<int32_t> sums(static_cast<size_t>(h * N));
  for (int64_t r = 0; r < h; ++r)
    for (int64_t e = 0; e < N; ++e) sums[static_cast<size_t>(r * N + e)] = Hsum(r, e);
  auto Hrow = [&](int64_t r, int64_t e) { return sums[static_cast<size_t>(mirrorOnce(r, h) * N + e)]; };

  Plane<int32_t> out{w, h, static_cast<int32_t>(c), std::vector<int32_t>(static_cast<size_t>(h * N))};
  // The rounding rule changes at the last multiple of 8 elements, not pixels. With 31 pixels of 3
  // channels N is 93 and G is 88, so pixel 29 (elements 87 to 89) is split between the two rules.
  const int64_t G = N / 8 * 8;
  const float s = std::ldexp(1.0f, -n);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t e = 0; e < N; ++e) {
      // After the shift by 10 a row sum lies within 22 signed bits, so a pair sum converts to
      // float exactly; rounding starts with the products.
      auto S = [&](int64_t j) { return wrap32(int64_t{Hrow(y - j, e)} + Hrow(y + j, e)); };
      const int32_t M = Hrow(y, e);
      float A;
      // Float sums depend on their order. Kernels of 3 and 5 taps start at the outermost pair and
      // end at the centre, while longer ones start at the centre and go outwards. The first
      // product is rounded by itself, the later ones are fused.
      if (k == 3) {
        A = tf(1) * static_cast<float>(S(1));
        A = std::fma(tf(0), static_cast<float>(M), A);
      } else if (k == 5) {
        A = tf(2) * static_cast<float>(S(2));
        A = std::fma(tf(1), static_cast<float>(S(1)), A);
        A = std::fma(tf(0), static_cast<float>(M), A);
      } else {
        A = tf(0) * static_cast<float>(M);
        for (int64_t j = 1; j <= R; ++j) A = std::fma(tf(j), static_cast<float>(S(j)), A);
      }
      int32_t v;
      if (e < G) {
        const float scaled = A * s;
        // The limits are tested before the cast because converting an out-of-range float is
        // undefined. nearbyint follows the current rounding mode: A = 5120 scales to 2.5 and gives
        // 2 under round-to-nearest-even, while the tail rule below gives 3.
        v = scaled >= 2147483648.0f  ? INT32_MAX
            : scaled < -2147483648.0f ? INT32_MIN
                                      : static_cast<int32_t>(std::nearbyint(scaled));
      } else {
        int64_t V;
        if (k == 3 || k == 5) {
          // Rounds half up through floor. A holds a whole number well inside double precision, so
          // this step is exact and does not depend on the rounding mode: (5120 + 1024) / 2048 = 3.
          const double q = std::floor((static_cast<double>(A) + std::ldexp(1.0, n - 1)) / std::ldexp(1.0, n));
          v = q >= 2147483647.0 ? INT32_MAX : q <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(q);
          out.at(y, e) = v;
          continue;
        }
        // Longer kernels drop A in the tail and sum again in integers, so no float rounding enters
        // here.
        V = t(0) * M;
        for (int64_t j = 1; j <= R; ++j) V += t(j) * S(j);
        V = wrap32(V);
        // The half is added after the reduction and in 64 bits, so it cannot wrap;
        // modelSmoothSmall adds its half before reducing.
        v = static_cast<int32_t>((V + (int64_t{1} << (n - 1))) >> n);
      }
      out.at(y, e) = v;
    }
  return out;
}

// ---- smoothing, the kernel not smaller than a side --------------------------------------
// 8u: Tap i16 Q13, Work i16; 16u: Work i32; 32f: float taps and work.
// lanes: the 32-bit one-channel 32f member's horizontal order.
template <class T, class Work, class Tap>
Plane<Work> modelSmoothSmall(const Image<T>& src, const std::vector<Tap>& taps, bool lanes = false) {
  const int64_t k = static_cast<int64_t>(taps.size()), R = k / 2;
  const int64_t w = src.w, h = src.h, c = src.c;
  Plane<Work> out{w, h, src.c, std::vector<Work>(static_cast<size_t>(h * c * w))};
  // Both coordinates reflect as often as needed, since the kernel may reach past a side several
  // times.
  auto B = [&](int64_t r, int64_t x, int64_t ch) {
    return src.at(reflectRepeated(r, h), reflectRepeated(x, w) * c + ch);
  };
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      for (int64_t ch = 0; ch < c; ++ch) {
        if constexpr (std::is_same_v<T, float>) {
          auto hsum = [&](int64_t r) {
            auto prod = [&](int64_t i) { return taps[static_cast<size_t>(i)] * B(r, x + i - R, ch); };
            // Pads to 16 products with zeros and adds them in halves. Six products give ((v0 + v4)
            // + v2) + ((v1 + v5) + v3), which can differ in the last bit from a left-to-right sum.
            auto fold = [](std::vector<float> v) {
              v.resize(16, 0.0f);
              float a[8], b[4];
              for (int l = 0; l < 8; ++l) a[l] = v[static_cast<size_t>(l)] + v[static_cast<size_t>(l + 8)];
              for (int l = 0; l < 4; ++l) b[l] = a[l] + a[l + 4];
              return (b[0] + b[2]) + (b[1] + b[3]);
            };
            if (!lanes || k < 6) {
              float s = 0.0f;
              for (int64_t i = 0; i < k; ++i) s = std::fma(taps[static_cast<size_t>(i)], B(r, x + i - R, ch), s);
              return s;
            }
            // Whole blocks of 16 taps go through the accumulators and the remainder is handled
            // apart: k = 39 gives q = 2 and rest = 7.
            const int64_t q = k / 16, rest = k - 16 * q;
            if (q == 0) {
              std::vector<float> v;
              for (int64_t i = 0; i < k; ++i) v.push_back(prod(i));
              return fold(v);
            }
            // Tap i is fused into lane i % 16, and the lanes are folded once after the last full
            // block.
            std::vector<float> acc(16, 0.0f);
            for (int64_t i = 0; i < 16 * q; ++i)
              acc[static_cast<size_t>(i % 16)] =
                  std::fma(taps[static_cast<size_t>(i)], B(r, x + i - R, ch), acc[static_cast<size_t>(i % 16)]);
            float s = fold(acc);
            // A short remainder is fused tap by tap onto the folded sum; from 6 taps on its
            // products are rounded, folded by themselves and then added.
            if (rest < 6) {
              for (int64_t i = 16 * q; i < k; ++i) s = std::fma(taps[static_cast<size_t>(i)], B(r, x + i - R, ch), s);
              return s;
            }
            std::vector<float> v;
            for (int64_t i = 16 * q; i < k; ++i) v.push_back(prod(i));
            return s + fold(v);
          };
          float a = 0.0f;
          for (int64_t j = 0; j < k; ++j) a = std::fma(taps[static_cast<size_t>(j)], hsum(y + j - R), a);
          out.at(y, x * c + ch) = a;
        } else {
          // The two shifts leave three fractional bits in the work values, which modelConvert
          // removes. For 8u, Q13 taps in both passes give 13 + 13 - 8 - 15 = 3.
          const int shift = std::is_same_v<T, uint8_t> ? 8 : 10;
          const int n = std::is_same_v<T, uint8_t> ? 15 : 11;
          auto hsum = [&](int64_t r) {
            int64_t s = 0;
            // Each product is shifted before it is added, unlike in modelSmooth16u, where the
            // whole sum is shifted. Two 16u products of 512 give 0 here, not 1.
            for (int64_t i = 0; i < k; ++i) s += (int64_t{taps[static_cast<size_t>(i)]} * B(r, x + i - R, ch)) >> shift;
            return int64_t{wrap32(s)};
          };
          int64_t a = 0;
          for (int64_t j = 0; j < k; ++j) a += int64_t{taps[static_cast<size_t>(j)]} * hsum(y + j - R);
          // One channel rounds half up, more channels round down: for 16u, a = 1024 gives 1 with
          // one channel and 0 with three.
          if (c == 1) a += int64_t{1} << (n - 1);
          const int32_t v = wrap32(a) >> n;
          if constexpr (std::is_same_v<Work, int16_t>)
            out.at(y, x * c + ch) = static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
          else
            out.at(y, x * c + ch) = v;
        }
      }
  return out;
}

// ---- resampling ----------------------------------------------------------------------------
template <class Dst, class Work>
Dst modelConvert(Work v) {
  if constexpr (std::is_same_v<Dst, float>) {
    return v;
  } else {
    // Drops the three fractional bits, rounding half up, then clamps to the type: 804 gives (804 +
    // 4) >> 3 = 101.
    const int64_t r = (int64_t{v} + 4) >> 3;
    const int64_t mx = std::is_same_v<Dst, uint8_t> ? 255 : 65535;
    return static_cast<Dst>(r < 0 ? 0 : r > mx ? mx : r);
  }
}

// One interpolation (row pass: column = false).
template <class Work>
Work modelInterpolate(Work w0, Work w1, float f, int32_t c, int32_t ch, bool column) {
  const float omf = 1.0f - f;
  if constexpr (std::is_same_v<Work, float>) {
    // The three float forms agree mathematically but round at different places, so channel count
    // and channel index select the exact form.
    if (c == 1) return std::fma(w1 - w0, f, w0);
    return ch == 0 ? std::fma(f, w1, omf * w0) : std::fma(omf, w0, f * w1);
  } else {
    // The 0.5 is folded into the sum and the result truncated: a = 10, b = 13, f = 0.5 gives 12.
    // With several channels the order decides which product is rounded first: w0's for channel 0
    // in the column pass or with 16-bit work, otherwise w1's.
    const float a = static_cast<float>(w0), b = static_cast<float>(w1);
    float v;
    if (c == 1)
      v = std::fma(f, b - a, a + 0.5f);
    else if (ch == 0 && (column || std::is_same_v<Work, int16_t>))
      v = std::fma(f, b, std::fma(a, omf, 0.5f));
    else
      v = std::fma(omf, a, std::fma(b, f, 0.5f));
    // Clamping is done in double because 2147483647 has no exact float.
    const double t = std::trunc(static_cast<double>(v));
    if constexpr (std::is_same_v<Work, int16_t>)
      return static_cast<int16_t>(t < -32768 ? -32768 : t > 32767 ? 32767 : t);
    else
      return static_cast<int32_t>(t < -2147483648.0 ? -2147483648.0 : t > 2147483647.0 ? 2147483647.0 : t);
  }
}

template <class Dst, class Work>
Image<Dst> modelResample(Plane<Work> p, int64_t DW, int64_t DH, float rate) {
  const int64_t W = p.w, H = p.h, c = p.c;
  Image<Dst> out{DW, DH, p.c, std::vector<Dst>(static_cast<size_t>(DW * DH * c))};
  const double r = rate;
  // Near rate 2 plain decimation applies if the destination is also half the source, rounded up. A
  // width of 33 gives 17 columns, the last reading column 32; another size falls through to
  // interpolation.
  if (r >= 1.99998 && r <= 2.00002 && DW == (W + 1) / 2 && DH == (H + 1) / 2) {
    for (int64_t i = 0; i < DH; ++i)
      for (int64_t j = 0; j < DW; ++j)
        for (int64_t ch = 0; ch < c; ++ch)
          out.v[static_cast<size_t>((i * DW + j) * c + ch)] = modelConvert<Dst>(p.at(2 * i, 2 * j * c + ch));
    return out;
  }
  struct Pos {
    int64_t b;
    float f;
  };
  auto pos = [&](int64_t k) {
    // The product is rounded to float before it is split, so b and f both carry that rounding.
    // Rate 1.5 and k = 3 give 4.5, hence b = 4 and f = 0.5.
    const float q = static_cast<float>(k) * rate;
    const int64_t b = static_cast<int64_t>(q);
    return Pos{b, q - static_cast<float>(b)};
  };
  // Row pass over every row.
  Plane<Work> rows{DW, H, p.c, std::vector<Work>(static_cast<size_t>(H * DW * c))};
  for (int64_t y = 0; y < H; ++y)
    for (int64_t j = 0; j < DW; ++j) {
      const Pos s = pos(j);
      for (int64_t ch = 0; ch < c; ++ch) {
        const Work w0 = p.at(y, s.b * c + ch);
        // The last column copies w0 when its right neighbour lies outside: W = 4, DW = 3 and rate
        // 1.5 put j = 2 at b = 3. Earlier columns must have b + 1 < W.
        rows.at(y, j * c + ch) = (j == DW - 1 && s.b + 1 >= W)
                                     ? w0
                                     : modelInterpolate<Work>(w0, p.at(y, (s.b + 1) * c + ch), s.f,
                                                              p.c, static_cast<int32_t>(ch), false);
      }
    }
  // The column pass works on row results already rounded to Work; conversion to Dst comes last, so
  // integer types round in each pass and once more at the end.
  for (int64_t i = 0; i < DH; ++i) {
    const Pos s = pos(i);
    for (int64_t e = 0; e < DW * c; ++e) {
      const Work w0 = rows.at(s.b, e);
      const Work v = (i == DH - 1 && s.b + 1 >= H)
                         ? w0
                         : modelInterpolate<Work>(w0, rows.at(s.b + 1, e), s.f, p.c,
                                                  static_cast<int32_t>(e % c), true);
      out.v[static_cast<size_t>(i * DW * c + e)] = modelConvert<Dst>(v);
    }
  }
  return out;
}

}  // namespace pyrtest
