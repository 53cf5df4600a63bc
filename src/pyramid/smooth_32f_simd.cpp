// Pyramids: the 32f smoothing row passes across eight floats at a time,
// compiled once per target: the templates of smooth_32f_passes-inl.h (one
// channel) and smooth_32f_c3_passes-inl.h (three channels) instantiated with
// one vector operation set.  Every lane goes through exactly the operations
// of the plain pass (MulAdd where it has std::fma), so the column classes
// hold lane by lane whatever the vector width; row ends, the lanes a vector
// cannot cover without reading past the row and the rules of single floats
// at the three-channel row ends run the plain code.  Compact (even-column)
// one-channel rows read their samples with two-way de-interleaving loads;
// three-channel ones of 3 and 5 taps one pixel a vector of four lanes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/smooth_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "frame/simd.h"
#include "pyramid/smooth_32f.h"
#include "pyramid/smooth_frame.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

#include "pyramid/smooth_32f_passes-inl.h"
#include "pyramid/smooth_32f_c3_passes-inl.h"

// The operations of one vector of kL floats (tag D).
template <class D, int64_t kL>
struct LaneOps {
  using V = hn::Vec<D>;
  static constexpr int64_t kLanes = kL;
  static HWY_INLINE V mul(V a, V b) { return hn::Mul(a, b); }
  static HWY_INLINE V add(V a, V b) { return hn::Add(a, b); }
  static HWY_INLINE V fma(V a, V b, V c) { return hn::MulAdd(a, b, c); }
  static HWY_INLINE V set(float v) { return hn::Set(D(), v); }
  static HWY_INLINE V load(const float* p) { return hn::LoadU(D(), p); }
  static HWY_INLINE void store(V v, float* p) { hn::StoreU(v, D(), p); }
};

struct VecOps : LaneOps<DF, 8> {

  // ---- one channel ----
  // Floats p[0], p[2], ..., p[14] (reads p[0 .. 15]).
  static HWY_INLINE V loadEven(const float* p) {
    V even, odd;
    hn::LoadInterleaved2(DF(), p, even, odd);
    return even;
  }
  static HWY_INLINE void loadPair(const float* p, V& even, V& odd) {
    hn::LoadInterleaved2(DF(), p, even, odd);
  }
  // Block order: the even (odd) floats of p[0 .. 15] de-interleaved within
  // each 128-bit block, lane l holding the even (odd) float of index
  // kBlockLane[l] = 0, 1, 4, 5, 2, 3, 6, 7 (one in-block shuffle per
  // vector); fromBlocks puts such a vector's lanes back in order.
  static constexpr bool kBlockOrder = true;
  static HWY_INLINE void loadPairBlocks(const float* p, V& even, V& odd) {
    const __m256 lo = _mm256_loadu_ps(p), hi = _mm256_loadu_ps(p + 8);
    even = V{_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))};
    odd = V{_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
  }
  static HWY_INLINE V loadEvenBlocks(const float* p) {
    return V{_mm256_shuffle_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), _MM_SHUFFLE(2, 0, 2, 0))};
  }
  static HWY_INLINE V fromBlocks(V v) {
    return V{_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v.raw), _MM_SHUFFLE(3, 1, 2, 0)))};
  }
  // Lanes 0 .. 3 of lo, 4 .. 7 of hi.
  static HWY_INLINE V lowerUpper(V lo, V hi) { return hn::ConcatUpperLower(DF(), hi, lo); }

  // ---- three channels ----
  // One pixel as a vector of four lanes: its three floats and the first
  // of the pixel after (a lane whose result the caller drops).
  using PixelOps = LaneOps<hn::Half<DF>, 4>;
  static HWY_INLINE void prefetch(const float* p) { hwy::Prefetch(p); }
  // Eight compact floats from the sixteen or seventeen floats at s: lanes
  // below `first` from s (indices i0), the others from s + second (i1).
  static HWY_INLINE V pick(const float* s, int64_t second, const int32_t* i0, const int32_t* i1,
                           size_t first) {
    const DF d;
    const V a = hn::TableLookupLanes(load(s), hn::SetTableIndices(d, i0));
    const V b = hn::TableLookupLanes(load(s + second), hn::SetTableIndices(d, i1));
    return hn::IfThenElse(hn::FirstN(d, first), a, b);
  }
  // The even and the odd pixels of pixels p0 .. p1 - 1 of a row apart, in
  // groups of 16 pixels (24 compact floats of each; p0, p1 multiples of 16,
  // p1 + 1 <= W: the odd pixels' last vector reads up to float 49 of a
  // group), fetching the same span of the row that enters next (when there
  // is one) into the cache meanwhile: compact float 8v + l of a group comes
  // from float 6 ((8v + l) / 3) + (8v + l) % 3 of its 48 (the odd pixels 3
  // floats later), three patterns for the three vectors.
  static HWY_INLINE void splitGroups(const float* x, const float* next, int64_t p0, int64_t p1, float* e,
                                     float* o) {
    alignas(32) static constexpr int32_t k0a[8] = {0, 1, 2, 6, 7, 0, 0, 0}, k0b[8] = {0, 0, 0, 0, 0, 0, 4, 5};
    alignas(32) static constexpr int32_t k1a[8] = {0, 4, 5, 6, 0, 0, 0, 0}, k1b[8] = {0, 0, 0, 0, 1, 2, 3, 7};
    alignas(32) static constexpr int32_t k2a[8] = {0, 1, 5, 6, 7, 0, 0, 0}, k2b[8] = {0, 0, 0, 0, 0, 3, 4, 5};
    for (int64_t p = p0; p < p1; p += 16) {
      const float* s = x + 3 * p;
      if (next != nullptr) {
        hwy::Prefetch(next + 3 * p);
        hwy::Prefetch(next + 3 * p + 16);
        hwy::Prefetch(next + 3 * p + 32);
      }
      float* to[2] = {e + 3 * (p / 2), o + 3 * (p / 2)};
      for (int64_t side = 0; side < 2; ++side, s += 3) {
        store(pick(s, 8, k0a, k0b, 5), to[side]);
        store(pick(s + 14, 9, k1a, k1b, 4), to[side] + 8);
        store(pick(s + 31, 8, k2a, k2b, 5), to[side] + 16);
      }
    }
  }
};

constexpr Smooth32fRowPasses kVectorPasses = rowPasses32f<VecOps>();
constexpr Smooth32fC3RowPasses kVectorPassesC3 = rowPasses32fC3<VecOps>();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(Smooth32fRowPasses, VectorPasses32f, kVectorPasses, eightLanes())
OXV_SIMD_VECTOR_ENTRY(Smooth32fC3RowPasses, VectorPasses32fC3, kVectorPassesC3, eightLanes())

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(Smooth32fRowPasses, smooth32fVectorPasses, VectorPasses32f)
OXV_SIMD_VECTOR_QUERY(Smooth32fC3RowPasses, smooth32fC3VectorPasses, VectorPasses32fC3)

}  // namespace oxv::pyramid
#endif
