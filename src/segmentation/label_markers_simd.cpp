// The labelling engine with the row masks from vector compares, compiled
// once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/label_markers_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/simd.h"
#include "segmentation/labels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::labels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "segmentation/lane_bits-inl.h"

// 64 pixels per word from vectors of at most 64 lanes; the last pixels of
// a row (fewer than 64) one at a time.
template <typename S>
HWY_INLINE void NonzeroWords(const S* p, int64_t n, uint64_t* words) {
  const hn::CappedTag<S, 64> d;
  constexpr size_t N = hn::MaxLanes(d);
  const auto zero = hn::Zero(d);
  int64_t x = 0, k = 0;
  for (; x + 64 <= n; x += 64, ++k) {
    uint64_t m = 0;
    for (size_t v = 0; v < 64 / N; ++v) {
      m |= LaneBits(d, hn::Ne(hn::LoadU(d, p + x + v * N), zero)) << (v * N);
    }
    words[k] = m;
  }
  if (x < n) {
    uint64_t m = 0;
    for (int64_t i = 0; x + i < n; ++i) m |= uint64_t{p[x + i] != 0} << i;
    words[k] = m;
  }
}

// Whole vectors, the last one ending at n - 1; spans narrower than a
// vector one element at a time.
template <typename D>
HWY_INLINE void FillSpan(D* d, int64_t n, D value) {
  const hn::ScalableTag<D> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  if (n < N) {
    for (int64_t i = 0; i < n; ++i) d[i] = value;
    return;
  }
  const auto v = hn::Set(dv, value);
  for (int64_t i = 0; i + N <= n; i += N) hn::StoreU(v, dv, d + i);
  hn::StoreU(v, dv, d + n - N);
}

// Vector stores, not a string store: a word's 64 labels are cleared in one
// of every few words of a sparse image.
template <typename D>
HWY_INLINE void ZeroWord(D* d) {
  const hn::CappedTag<D, 64> dv;
  constexpr size_t N = hn::MaxLanes(dv);
  for (size_t i = 0; i < 64; i += N) hn::StoreU(hn::Zero(dv), dv, d + i);
}

#include "segmentation/label_markers-inl.h"

#define OXV_LABEL_TARGET_ENGINE(tn, S, D) \
  int64_t Labels##tn(const LabelJob& job) { return Labels<S, D>(job); }
OXV_LABEL_ENGINES(OXV_LABEL_TARGET_ENGINE)
#undef OXV_LABEL_TARGET_ENGINE

}  // namespace HWY_NAMESPACE
}  // namespace oxv::labels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::labels {

#define OXV_LABEL_DISPATCH(tn, S, D) \
  HWY_EXPORT(Labels##tn);            \
  int64_t vectorLabels_##tn(const LabelJob& job) { return HWY_DYNAMIC_DISPATCH(Labels##tn)(job); }
OXV_LABEL_ENGINES(OXV_LABEL_DISPATCH)
#undef OXV_LABEL_DISPATCH

}  // namespace oxv::labels
#endif  // HWY_ONCE
