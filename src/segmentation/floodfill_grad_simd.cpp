// The vector engine of the one-channel and three-channel integer gradient
// fills, compiled once per target.  A run's rightward extension takes a whole
// vector of pixels at a time where their mask bytes are all 0, the vector
// lies inside the row and the popped span either covers every step from it
// or none: each lane then makes the one-pixel tests of its pixel (the step
// from its left neighbour, and those from the span), lane for lane the same
// arithmetic, and the extension stops at the first pixel that fails.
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

  // The step test of every lane: reference ref, candidate cand; the bounds
  // of each lane's channel are lower, upper (integers) or offset, half (32f).
  template <class D>
  static HWY_INLINE hn::Mask<D> passes(D d, hn::Vec<D> a, hn::Vec<D> b, hn::Vec<D> ref,
                                       hn::Vec<D> cand) {
    if constexpr (hwy::IsFloat<hn::TFromD<D>>()) {
      return hn::Le(hn::Abs(hn::Add(hn::Sub(cand, ref), a)), b);
    } else {
      // ref - lower <= cand <= ref + upper; the saturated bounds restrict
      // exactly where the unsaturated ones do.
      (void)d;
      return hn::Eq(hn::Min(hn::Max(cand, hn::SaturatedSub(ref, a)), hn::SaturatedAdd(ref, b)),
                    cand);
    }
  }

  // Whether the n mask bytes from p are all 0 (n a multiple of 8, or 4 .. 16).
  static HWY_INLINE bool unmarked(const uint8_t* p, int64_t n) {
    uint64_t any = 0;
    if (n % 8 == 0) {
      for (int64_t i = 0; i < n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        any |= word;
      }
    } else if (n >= 8) {
      uint64_t first, last;
      std::memcpy(&first, p, 8);
      std::memcpy(&last, p + n - 8, 8);
      any = first | last;
    } else {
      uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      any = first | last;
    }
    return any == 0;
  }

  // Whether the group of pixels j .. j + pixels - 1 takes the steps from the
  // popped span [l, r] (true), none of them (false), or meets an end of the
  // span (no answer: the one-pixel extension goes on).
  template <int kConn>
  static HWY_INLINE bool spanSteps(int64_t j, int64_t pixels, int64_t l, int64_t r, bool* with) {
    bool all, none;
    if constexpr (kConn == 4) {
      all = j + pixels - 1 <= r;  // j >= l holds
      none = j > r;
    } else {
      all = j - 1 >= l && j + pixels <= r;
      none = j >= r + 2;
    }
    *with = all;
    return all || none;
  }

  static constexpr bool kWindow = true;

  // The bits of a mask's lanes.
  template <class D>
  static HWY_INLINE uint64_t bitsOf(D d, hn::Mask<D> m) {
    uint64_t bits = 0;
    hn::StoreMaskBits(d, m, reinterpret_cast<uint8_t*>(&bits));
    return bits;
  }

  // One-channel scans of at most 16 columns (one vector of at most 16
  // lanes), every step tested lane for lane as the one-pixel scan tests it.
  template <int kConn, typename T, int CH>
  static HWY_INLINE bool window(const GradTest<T, CH>& t, const uint8_t* ms, const T* cur,
                                const T* ref, int64_t l, int64_t r, int64_t w, ScanWindow* win) {
    if constexpr (CH != 1) {
      return false;
    } else {
      const hn::CappedTag<T, 16> d;
      const hn::Rebind<uint8_t, decltype(d)> d8;
      const int64_t n = static_cast<int64_t>(hn::Lanes(d));
      const int64_t a = kConn == 8 ? l - 1 : l, b = kConn == 8 ? r + 1 : r;
      // Loads from column ws - 1 to ws + n stay in the row.
      const int64_t ws = a < w - 1 - n ? a : w - 1 - n;
      if (ws < 1 || b > ws + n - 1) return false;
      hn::Vec<decltype(d)> lo, hi;
      if constexpr (std::is_floating_point_v<T>) {
        lo = hn::Set(d, t.offset[0]);
        hi = hn::Set(d, t.half[0]);
      } else {
        lo = hn::Set(d, t.lower[0]);
        hi = hn::Set(d, t.upper[0]);
      }
      const auto c = hn::LoadU(d, cur + ws);
      const uint64_t fromLeft = bitsOf(d, passes(d, lo, hi, hn::LoadU(d, cur + ws - 1), c));
      const uint64_t fromRight = bitsOf(d, passes(d, lo, hi, hn::LoadU(d, cur + ws + 1), c));
      const uint64_t span = ((uint64_t{2} << (r - l)) - 1) << (l - ws);
      uint64_t reached = bitsOf(d, passes(d, lo, hi, hn::LoadU(d, ref + ws), c)) & span;
      if constexpr (kConn == 8) {
        reached |= bitsOf(d, passes(d, lo, hi, hn::LoadU(d, ref + ws - 1), c)) & (span << 1);
        reached |= bitsOf(d, passes(d, lo, hi, hn::LoadU(d, ref + ws + 1), c)) & (span >> 1);
      }
      const uint64_t open = bitsOf(d8, hn::Eq(hn::LoadU(d8, ms + ws), hn::Zero(d8)));
      win->start = ws;
      win->lanes = n;
      win->seeds = open & reached;
      win->right = open & (reached | fromLeft);
      win->left = open & fromRight;
      return true;
    }
  }

  template <int kConn, typename T, int CH>
  static HWY_INLINE int64_t run(const GradTest<T, CH>& t, uint8_t* ms, const T* cur, const T* ref,
                                int64_t j, int64_t l, int64_t r, int64_t w, bool* stopped) {
    if constexpr (CH == 1) {
      return runC1<kConn>(t, ms, cur, ref, j, l, r, w, stopped);
    } else {
      return runC3<kConn>(t, ms, cur, ref, j, l, r, w, stopped);
    }
  }

  template <int kConn, typename T>
  static HWY_INLINE int64_t runC1(const GradTest<T, 1>& t, uint8_t* ms, const T* cur, const T* ref,
                                  int64_t j, int64_t l, int64_t r, int64_t w, bool* stopped) {
    const hn::ScalableTag<T> d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    static_assert(hn::MaxLanes(hn::ScalableTag<T>()) % 8 == 0, "whole mask words");
    hn::Vec<decltype(d)> a, b;
    if constexpr (std::is_floating_point_v<T>) {
      a = hn::Set(d, t.offset[0]);
      b = hn::Set(d, t.half[0]);
    } else {
      a = hn::Set(d, t.lower[0]);
      b = hn::Set(d, t.upper[0]);
    }
    while (j + n <= w) {
      bool withSpan;
      if (!spanSteps<kConn>(j, n, l, r, &withSpan)) return j;
      if (!unmarked(ms + j, n)) return j;
      const auto cand = hn::LoadU(d, cur + j);
      auto pass = passes(d, a, b, hn::LoadU(d, cur + j - 1), cand);
      if (withSpan) {
        pass = hn::Or(pass, passes(d, a, b, hn::LoadU(d, ref + j), cand));
        if constexpr (kConn == 8) {
          pass = hn::Or(pass, passes(d, a, b, hn::LoadU(d, ref + j - 1), cand));
          pass = hn::Or(pass, passes(d, a, b, hn::LoadU(d, ref + j + 1), cand));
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

  // Three channels: a vector of at most 32 bytes covers P = floor(N / 3)
  // whole pixels of N lanes, compared lane for lane with each lane's own
  // channel bounds; a step passes where all three lanes of its pixel pass.
  template <class D>
  static HWY_INLINE uint64_t pixelBits(D d, hn::Mask<D> m, uint64_t firstLanes) {
    uint64_t bits = 0;
    hn::StoreMaskBits(d, m, reinterpret_cast<uint8_t*>(&bits));
    return bits & (bits >> 1) & (bits >> 2) & firstLanes;
  }

  template <int kConn, typename T>
  static HWY_INLINE int64_t runC3(const GradTest<T, 3>& t, uint8_t* ms, const T* cur, const T* ref,
                                  int64_t j, int64_t l, int64_t r, int64_t w, bool* stopped) {
    using D = hn::CappedTag<T, 32 / sizeof(T)>;
    const D d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d)), p = n / 3;
    static_assert(hn::MaxLanes(D()) / 3 >= 4, "at least four pixels");
    // Loads from pixel j - 1 to the lane n - 1 past pixel j (j + 1: eight
    // neighbours) stay in the row.
    const int64_t reach = 3 * (kConn == 8 ? j + 1 : j) + n;
    if (reach > 3 * w) return j;
    bool withSpan;
    if (!spanSteps<kConn>(j, p, l, r, &withSpan)) return j;
    if (!unmarked(ms + j, p)) return j;
    T lanesA[hn::MaxLanes(D())], lanesB[hn::MaxLanes(D())];
    for (int64_t i = 0; i < n; ++i) {
      lanesA[i] = t.lower[i % 3];
      lanesB[i] = t.upper[i % 3];
    }
    const auto a = hn::LoadU(d, lanesA), b = hn::LoadU(d, lanesB);
    uint64_t first = 0;
    for (int64_t i = 0; i < p; ++i) first |= uint64_t{1} << (3 * i);
    for (;;) {
      const auto cand = hn::LoadU(d, cur + 3 * j);
      uint64_t pass = pixelBits(d, passes(d, a, b, hn::LoadU(d, cur + 3 * (j - 1)), cand), first);
      if (withSpan) {
        pass |= pixelBits(d, passes(d, a, b, hn::LoadU(d, ref + 3 * j), cand), first);
        if constexpr (kConn == 8) {
          pass |= pixelBits(d, passes(d, a, b, hn::LoadU(d, ref + 3 * (j - 1)), cand), first);
          pass |= pixelBits(d, passes(d, a, b, hn::LoadU(d, ref + 3 * (j + 1)), cand), first);
        }
      }
      if (pass != first) {
        const int64_t k = __builtin_ctzll(~pass & first) / 3;
        std::memset(ms + j, 1, static_cast<size_t>(k));
        *stopped = true;
        return j + k;
      }
      std::memset(ms + j, 1, static_cast<size_t>(p));
      j += p;
      if (3 * (kConn == 8 ? j + 1 : j) + n > 3 * w) return j;
      if (!spanSteps<kConn>(j, p, l, r, &withSpan)) return j;
      if (!unmarked(ms + j, p)) return j;
    }
  }
};

// Targets without fused multiply-adds never run here (frame/simd.h); they
// carry the one-pixel extension.
#if OXV_SIMD_FMA_TARGET
using Group = VectorGroup;
#else
using Group = NoGroup;
#endif

#define OXV_FLOODFILL_GRAD_TARGET_FILL(tn, T, CH)                 \
  FillOutcome GradFill##tn(const GradJob<T, CH>& job, int conn) { \
    if (conn == 8) return gradRegion<8, T, CH, Group>(job);       \
    return gradRegion<4, T, CH, Group>(job);                      \
  }
OXV_FLOODFILL_GRAD_VECTOR_TYPES(OXV_FLOODFILL_GRAD_TARGET_FILL)
#undef OXV_FLOODFILL_GRAD_TARGET_FILL

}  // namespace HWY_NAMESPACE
}  // namespace oxv::floodfill
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::floodfill {

#define OXV_FLOODFILL_GRAD_DISPATCH(tn, T, CH)                      \
  HWY_EXPORT(GradFill##tn);                                         \
  FillOutcome vectorGradFill(const GradJob<T, CH>& job, int conn) { \
    return HWY_DYNAMIC_DISPATCH(GradFill##tn)(job, conn);           \
  }
OXV_FLOODFILL_GRAD_VECTOR_TYPES(OXV_FLOODFILL_GRAD_DISPATCH)
#undef OXV_FLOODFILL_GRAD_DISPATCH

}  // namespace oxv::floodfill
#endif  // HWY_ONCE
