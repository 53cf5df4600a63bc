// The vector engine of the one-channel gradient fills, compiled once per
// target.  A run's rightward extension takes a whole vector of pixels at a
// time where their mask bytes are all 0, the vector lies inside the row and
// the popped span either covers every step from it or none: each lane then
// makes the one-pixel tests of its pixel (the step from its left neighbour,
// and those from the span), lane for lane the same arithmetic, and the
// extension stops at the first lane that fails.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/floodfill_grad_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/simd.h"
#include "frame/vector.h"
#include "segmentation/floodfill_grad.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::floodfill {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "segmentation/floodfill_grad_engine-inl.h"

struct VectorGroup {
  static constexpr bool kEnabled = true;

  // The step test of every lane: reference ref, candidate cand.
  template <class D, typename T>
  static HWY_INLINE hn::Mask<D> passes(D d, const GradTest<T, 1>& t, hn::Vec<D> ref,
                                       hn::Vec<D> cand) {
    if constexpr (std::is_floating_point_v<T>) {
      const auto m = hn::Abs(hn::Add(hn::Sub(cand, ref), hn::Set(d, t.offset[0])));
      return hn::Le(m, hn::Set(d, t.half[0]));
    } else {
      // ref - lower <= cand <= ref + upper; the saturated bounds restrict
      // exactly where the unsaturated ones do.
      const auto lo = hn::SaturatedSub(ref, hn::Set(d, t.lower[0]));
      const auto hi = hn::SaturatedAdd(ref, hn::Set(d, t.upper[0]));
      return hn::Eq(hn::Min(hn::Max(cand, lo), hi), cand);
    }
  }

  // Whether the n mask bytes from p are all 0.
  static HWY_INLINE bool unmarked(const uint8_t* p, int64_t n) {
    uint64_t any = 0;
    for (int64_t i = 0; i < n; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      any |= word;
    }
    return any == 0;
  }

  template <int kConn, typename T>
  static HWY_INLINE int64_t run(const GradTest<T, 1>& t, uint8_t* ms, const T* cur, const T* ref,
                                int64_t j, int64_t l, int64_t r, int64_t w, bool* stopped) {
    const hn::ScalableTag<T> d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    static_assert(hn::MaxLanes(hn::ScalableTag<T>()) % 8 == 0, "whole mask words");
    while (j + n <= w) {
      bool withSpan;
      if constexpr (kConn == 4) {
        if (j + n - 1 <= r)
          withSpan = true;
        else if (j > r)
          withSpan = false;
        else
          return j;
      } else {
        if (j - 1 >= l && j + n <= r)
          withSpan = true;
        else if (j >= r + 2)
          withSpan = false;
        else
          return j;
      }
      if (!unmarked(ms + j, n)) return j;
      const auto cand = hn::LoadU(d, cur + j);
      auto pass = passes(d, t, hn::LoadU(d, cur + j - 1), cand);
      if (withSpan) {
        pass = hn::Or(pass, passes(d, t, hn::LoadU(d, ref + j), cand));
        if constexpr (kConn == 8) {
          pass = hn::Or(pass, passes(d, t, hn::LoadU(d, ref + j - 1), cand));
          pass = hn::Or(pass, passes(d, t, hn::LoadU(d, ref + j + 1), cand));
        }
      }
      if (hn::AllTrue(d, pass)) {
        std::memset(ms + j, 1, static_cast<size_t>(n));
        j += n;
        continue;
      }
      const int64_t k = static_cast<int64_t>(hn::FindKnownFirstTrue(d, hn::Not(pass)));
      std::memset(ms + j, 1, static_cast<size_t>(k));
      *stopped = true;
      return j + k;
    }
    return j;
  }
};

// Targets without fused multiply-adds never run here (frame/simd.h); they
// carry the one-pixel extension.
#if OXV_SIMD_FMA_TARGET
using Group = VectorGroup;
#else
using Group = NoGroup;
#endif

#define OXV_FLOODFILL_GRAD_TARGET_FILL(tn, T)                    \
  FillOutcome GradFill##tn(const GradJob<T, 1>& job, int conn) { \
    if (conn == 8) return gradRegion<8, T, 1, Group>(job);       \
    return gradRegion<4, T, 1, Group>(job);                      \
  }
OXV_FLOODFILL_GRAD_VECTOR_TYPES(OXV_FLOODFILL_GRAD_TARGET_FILL)
#undef OXV_FLOODFILL_GRAD_TARGET_FILL

}  // namespace HWY_NAMESPACE
}  // namespace oxv::floodfill
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::floodfill {

#define OXV_FLOODFILL_GRAD_DISPATCH(tn, T)                          \
  HWY_EXPORT(GradFill##tn);                                         \
  FillOutcome vectorGradFill(const GradJob<T, 1>& job, int conn) {  \
    return HWY_DYNAMIC_DISPATCH(GradFill##tn)(job, conn);           \
  }
OXV_FLOODFILL_GRAD_VECTOR_TYPES(OXV_FLOODFILL_GRAD_DISPATCH)
#undef OXV_FLOODFILL_GRAD_DISPATCH

}  // namespace oxv::floodfill
#endif  // HWY_ONCE
