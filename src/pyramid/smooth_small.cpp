// Pyramids: the small-image smoothing, one template for the seven members.
#include "pyramid/smooth_small.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace oxv::pyramid {
namespace {

// The sum of 16 lanes: halves, quarters, then the last two pairs.
inline float foldLanes(const float* v) {
  // Float addition is not associative, so this pairing fixes the rounding and must not be
  // reordered. b[0] gathers lanes 0, 4, 8 and 12, which makes c0 the sum of the even lanes and c1
  // that of the odd ones.
  float a[8], b[4];
  for (int l = 0; l < 8; ++l) a[l] = v[l] + v[l + 8];
  for (int l = 0; l < 4; ++l) b[l] = a[l] + a[l + 4];
  const float c0 = b[0] + b[2];
  const float c1 = b[1] + b[3];
  return c0 + c1;
}

// h of the 32-bit one-channel 32f member; B(i) the source under tap i.
template <class Sample>
float laneFoldedSum(const float* t, int32_t k, const Sample& B) {
  if (k < 6) {
    float h = 0.0f;
    for (int32_t i = 0; i < k; ++i) h = std::fma(t[i], B(i), h);
    return h;
  }
  float v[16] = {};
  const int32_t q = k / 16;
  // Here k is 6 to 15. Lanes k to 15 keep their initial +0, so the fold needs no special case for
  // a short kernel.
  if (q == 0) {
    for (int32_t i = 0; i < k; ++i) v[i] = t[i] * B(i);
    return foldLanes(v);
  }
  for (int32_t g = 0; g < q; ++g)
    for (int32_t l = 0; l < 16; ++l) v[l] = std::fma(t[16 * g + l], B(16 * g + l), v[l]);
  float h = foldLanes(v);
  // With k = 21, q = 1 and r = 5, so taps 16 to 20 join h one by one. With k = 23, r = 7 and they
  // take a second fold instead. When r = 0 the loop below does not run and h is returned as it
  // stands.
  const int32_t r = k - 16 * q;
  if (r < 6) {
    for (int32_t i = 16 * q; i < k; ++i) h = std::fma(t[i], B(i), h);
    return h;
  }
  float u[16] = {};
  for (int32_t l = 0; l < r; ++l) u[l] = t[16 * q + l] * B(16 * q + l);
  return h + foldLanes(u);
}

}  // namespace

// Lambdas build on each other: sample reads one reflected source element, horizontal sums k of
// them along a row, and vertical combines k such sums through whatever accessor hs it is given.
// The tail of the function only decides whether hs computes a sum or reads it from the cache. The
// source must not overlap the work area, because source pixels are still read after parts of the
// plane have been written.
template <LayerDownForm F>
void pyramidDownSmoothSmall(const typename LayerDownTraits<F>::Src* pSrc, int64_t srcStep,
                            int64_t w, int64_t h, const typename LayerDownTraits<F>::Tap* pTaps,
                            int32_t kernelSize, typename LayerDownTraits<F>::Work* pWork,
                            int64_t rowLen, int32_t scaleShift, int32_t kernelRadius,
                            int64_t workRoom) {
  using T = LayerDownTraits<F>;
  using Src = typename T::Src;
  using Work = typename T::Work;
  constexpr bool kFloat = std::is_same_v<Src, float>;
  using Acc = std::conditional_t<kFloat, float, int32_t>;
  constexpr int32_t c = T::kChannels;
  constexpr int32_t kProductShift = std::is_same_v<Src, uint8_t> ? 8 : 10;
  const int32_t k = kernelSize;
  const int64_t R = kernelRadius;
  const int32_t n = scaleShift;

  // srcStep counts bytes while rowLen counts elements, so source rows are addressed through a byte
  // pointer.
  const uint8_t* const src = reinterpret_cast<const uint8_t*>(pSrc);
  auto sample = [&](int64_t r, int64_t x, int32_t ch) -> Src {
    const Src* row = reinterpret_cast<const Src*>(src + r * srcStep);
    return row[reflectIndex(x, w) * c + ch];
  };
  // h_r(x) of channel ch.
  auto horizontal = [&](int64_t r, int64_t x, int32_t ch) -> Acc {
    if constexpr (kFloat) {
      auto B = [&](int32_t i) { return sample(r, x + i - R, ch); };
      if constexpr (F == LayerDownForm::k32fC1) {
        return laneFoldedSum(pTaps, k, B);
      } else {
        float s = 0.0f;
        for (int32_t i = 0; i < k; ++i) s = std::fma(pTaps[i], B(i), s);
        return s;
      }
    } else {
      uint32_t s = 0;
      for (int32_t i = 0; i < k; ++i) {
        // Shifting each product drops its fraction separately: for 8u, two products of 500 give 1
        // + 1 = 2, while shifting their sum of 1000 would give 3. The shift therefore cannot move
        // behind the loop.
        const int32_t p = int32_t{pTaps[i]} * int32_t{sample(r, x + i - R, ch)};  // fits i32
        s += static_cast<uint32_t>(p >> kProductShift);
      }
      return static_cast<Acc>(static_cast<int32_t>(s));
    }
  };
  // The plane element from the sums of rows y - R .. y + R (hs(r)).
  auto vertical = [&](int64_t y, const auto& hs) -> Work {
    if constexpr (kFloat) {
      float a = 0.0f;
      for (int32_t j = 0; j < k; ++j) a = std::fma(pTaps[j], hs(reflectIndex(y + j - R, h)), a);
      return a;
    } else {
      uint32_t a = 0;
      for (int32_t j = 0; j < k; ++j)
        a += static_cast<uint32_t>(int32_t{pTaps[j]}) *
             static_cast<uint32_t>(hs(reflectIndex(y + j - R, h)));
      // With n = 15 and a = 49152, one channel gives (49152 + 16384) >> 15 = 2, three channels
      // 49152 >> 15 = 1. The shift by n - 1 requires n to be at least 1.
      if constexpr (c == 1) a += uint32_t{1} << (n - 1);
      const int32_t v = static_cast<int32_t>(a) >> n;
      if constexpr (std::is_same_v<Work, int16_t>) {
        return static_cast<int16_t>(std::clamp(v, -32768, 32767));
      } else {
        return v;
      }
    }
  };

  // The sums cache behind the plane, 4-byte aligned.
  uint8_t* const work = reinterpret_cast<uint8_t*>(pWork);
  // Rounding up matters for an int16_t plane with an odd element count: 3 x 3 elements take 18
  // bytes, so the cache starts at byte 20.
  int64_t cacheAt = rowLen * h * static_cast<int64_t>(sizeof(Work));
  cacheAt = (cacheAt + 3) / 4 * 4;
  const int64_t avail = workRoom - cacheAt;
  const int64_t perColumn = static_cast<int64_t>(sizeof(Acc)) * c * h;
  // S is the number of columns whose sums fit for all h rows. With one channel, h = 4 and 100
  // bytes available, a column takes 16 bytes and S is 6; a width of 10 is then handled as strips
  // of 6 and 4.
  const int64_t S = avail > 0 ? std::min(w, avail / perColumn) : 0;

  // This path gives the same values as the cached one, since both call horizontal, but each output
  // element repeats k horizontal sums.
  if (S < 1) {  // no room for a cache: every sum formed where it is used
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x)
        for (int32_t ch = 0; ch < c; ++ch)
          pWork[y * rowLen + x * c + ch] =
              vertical(y, [&](int64_t r) { return horizontal(r, x, ch); });
    return;
  }
  Acc* const cache = reinterpret_cast<Acc*>(work + cacheAt);
  for (int64_t x0 = 0; x0 < w; x0 += S) {
    const int64_t sw = std::min(S, w - x0);
    const int64_t stride = sw * c;
    // All h rows of the strip are summed before the first output row, because reflection can send
    // vertical to rows on either side of y. The last strip may be narrower and then packs its rows
    // with a smaller stride.
    for (int64_t r = 0; r < h; ++r)
      for (int64_t x = 0; x < sw; ++x)
        for (int32_t ch = 0; ch < c; ++ch) cache[r * stride + x * c + ch] = horizontal(r, x0 + x, ch);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < sw; ++x)
        for (int32_t ch = 0; ch < c; ++ch)
          pWork[y * rowLen + (x0 + x) * c + ch] =
              vertical(y, [&](int64_t r) { return cache[r * stride + x * c + ch]; });
  }
}

// The template body is visible only in this source file, so a form without an instantiation here
// would fail to link for its callers.
#define OXV_PYRAMID_SMALL_INSTANCE(form)                                                        \
  template void pyramidDownSmoothSmall<LayerDownForm::form>(                                   \
      const LayerDownTraits<LayerDownForm::form>::Src*, int64_t, int64_t, int64_t,              \
      const LayerDownTraits<LayerDownForm::form>::Tap*, int32_t,                                \
      LayerDownTraits<LayerDownForm::form>::Work*, int64_t, int32_t, int32_t, int64_t);
OXV_PYRAMID_SMALL_INSTANCE(k8uC1)
OXV_PYRAMID_SMALL_INSTANCE(k8uC3)
OXV_PYRAMID_SMALL_INSTANCE(k16uC1)
OXV_PYRAMID_SMALL_INSTANCE(k16uC3)
OXV_PYRAMID_SMALL_INSTANCE(k32fC1)
OXV_PYRAMID_SMALL_INSTANCE(k32fC3)
OXV_PYRAMID_SMALL_INSTANCE(k32fC1L)

}  // namespace oxv::pyramid
