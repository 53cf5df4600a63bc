// The per-pixel update of the background model and its mask byte, inlined
// into the plain row and into each target's row (fgmm_simd.cpp), where the
// fused steps become single instructions; both give the same bits.
#pragma once
#include <hwy/base.h>

#include <cstdint>
#include <utility>

#include "integral/fgmm.h"

namespace oxv::integral {
namespace {

// x86 maxss / minss: the second operand where either is NaN.
HWY_INLINE float maxLike(float a, float b) { return a > b ? a : b; }
HWY_INLINE float minLike(float a, float b) { return a < b ? a : b; }

// Update pixel p with the colour (r, g, bl) and answer its mask byte.
HWY_INLINE uint8_t fgmmUpdatePixel(const FgmmLayout& s, const FgmmParams& prm, const FgmmRates& k, int64_t p,
                        float r, float g, float bl) {
  const int64_t P = prm.pixels;
  float* W = s.weights + p;  // W[rank * P]
  int32_t* slot = s.slots + p;
  const auto vec = [&](int64_t rank) { return s.vectors + 4 * (slot[rank * P] * P + p); };
  const int64_t N = prm.components;
  int64_t n = s.counts[p];
  const int64_t capacity = prm.capacity;
  if (n > capacity) n = capacity;
  float total = 0.0f;
  bool background = false, matched = false;
  for (int64_t rank = 0; rank < n; ++rank) {
    float w = __builtin_fmaf(W[rank * P], k.b, k.q);
    bool matchedHere = false;
    if (!matched) {
      float* v = vec(rank);
      const float dR = v[0] - r, dG = v[1] - g, dB = v[2] - bl;
      const float D = __builtin_fmaf(dB, dB, __builtin_fmaf(dR, dR, dG * dG));
      const float var = v[3];
      if (prm.backgroundRatio > total && prm.backgroundThreshold * var > D) background = true;
      if (prm.matchThreshold * var > D) {
        matched = matchedHere = true;
        w = w + k.a;
        const float rho = k.a / w;
        W[rank * P] = w;
        v[0] = __builtin_fmaf(-rho, dR, v[0]);
        v[1] = __builtin_fmaf(-rho, dG, v[1]);
        v[2] = __builtin_fmaf(-rho, dB, v[2]);
        float nv = __builtin_fmaf(D - var, rho, var);
        nv = minLike(maxLike(nv, prm.minVariance), prm.maxVariance);
        v[3] = nv;
        for (int64_t i = rank; i > 0 && w >= W[(i - 1) * P]; --i) {
          std::swap(W[i * P], W[(i - 1) * P]);
          std::swap(slot[i * P], slot[(i - 1) * P]);
        }
      }
    }
    if (k.limit > w) {
      n = n - 1;
      w = 0.0f;
      if (!matchedHere) W[rank * P] = 0.0f;
    } else if (!matchedHere) {
      W[rank * P] = w;
    }
    total = total + w;
  }
  if (n > 0) {
    const float t = total == 0.0f ? 1.0f : total;
    for (int64_t rank = 0; rank < n; ++rank) W[rank * P] = W[rank * P] / t;
  }
  int64_t count = n;
  if (!matched) {
    int64_t j, created;
    if (n < N) {
      j = n, created = n + 1;
    } else {
      j = N - 1, created = N;
    }
    W[j * P] = created == 1 ? 1.0f : k.a;
    for (int64_t rank = 0; rank < j; ++rank) W[rank * P] = W[rank * P] * k.b;
    float* v = vec(j);
    v[0] = r, v[1] = g, v[2] = bl, v[3] = prm.initialVariance;
    for (int64_t i = created - 1; i >= 1; --i) {
      if (W[(i - 1) * P] <= k.a) {
        std::swap(W[i * P], W[(i - 1) * P]);
        std::swap(slot[i * P], slot[(i - 1) * P]);
      }
    }
    count = created;
  }
  s.counts[p] = static_cast<uint8_t>(count);

  if (background) return 0;
  if (prm.shadowDetection == 0) return 255;
  float sum = 0.0f;
  for (int64_t rank = 0; rank < count; ++rank) {
    const float* v = vec(rank);
    const float m2 = __builtin_fmaf(v[2], v[2], __builtin_fmaf(v[1], v[1], v[0] * v[0]));
    const float mx = __builtin_fmaf(v[2], bl, __builtin_fmaf(v[1], g, v[0] * r));
    if (m2 == 0.0f) return 255;
    if (m2 >= mx && mx >= prm.shadowTau * m2) {
      const float ar = mx / m2;
      const float eR = ar * v[0] - r, eG = ar * v[1] - g, eB = ar * v[2] - bl;
      const float e = __builtin_fmaf(eB, eB, __builtin_fmaf(eR, eR, eG * eG));
      if (ar * ar * (prm.backgroundThreshold * v[3]) > e) return prm.shadowValue;
    }
    sum = sum + W[rank * P];
    if (sum > prm.backgroundRatio) return 255;
  }
  return 255;
}

// A row of n pixels from pixel index p0.  The records are copied so that
// their fields stay in registers across the stores of the update.
HWY_INLINE void fgmmRow(const FgmmLayout& layout, const FgmmParams& params, const FgmmRates& rates,
                        int64_t p0, const uint8_t* in, uint8_t* out, int64_t n) {
  const FgmmLayout s = layout;
  const FgmmParams prm = params;
  const FgmmRates k = rates;
  for (int64_t x = 0; x < n; ++x)
    out[x] = fgmmUpdatePixel(s, prm, k, p0 + x, in[3 * x], in[3 * x + 1], in[3 * x + 2]);
}

}  // namespace
}  // namespace oxv::integral
