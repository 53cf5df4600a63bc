// Speckle marking by runs, compiled once per target: the same regions as
// the region growing of speckles.cpp wherever the difference test is
// symmetric (every integer type; 32f when the caller rounds to nearest or
// toward zero), where a region is then exactly the connected component of
// its first pixel.
//
// Per row, from vector compares, three bit masks of 64 pixels a word:
//   F  the pixel does not hold speckleVal
//   H  F, the left pixel is F, and the two pass the difference test
//   V  F, the pixel above is F, and the two pass the difference test
// A run is a chain of pixels joined by H; it starts where F & ~H.  Runs are
// numbered in scan order; every stretch of V joins the run it lies in with
// the run above, once per change of either (union-find, smaller root kept,
// as in the labelling).  Each run's pixel count goes to its root; a last
// pass finds the runs again and writes speckleVal over those whose root
// counts at most maxSpeckleSize pixels.
//
// Buffer, from pBuffer rounded up to 64: masks (F, H, V of two rows: 6 *
// ceil(w / 64) words), then one i32 parent and one i32 count per run (a run
// holds at least one pixel: at most n of each).  Images too small for this
// layout within 13n + 64 bytes (fewer than 10 pixels) take the region
// growing.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/speckles_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "frame/check.h"
#include "frame/simd.h"
#include "segmentation/speckles.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::speckles {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

// The difference test, symmetric, one pixel pair.
template <typename T>
HWY_INLINE bool Near(T a, T b, T maxPixDiff) {
  if constexpr (std::is_same_v<T, float>) {
    return maxPixDiff >= std::fabs(a - b);
  } else {
    return std::abs(int32_t{a} - int32_t{b}) <= int32_t{maxPixDiff};
  }
}

// The same across lanes.  16s: the difference as u16 (0 .. 65535), tested
// against a maxPixDiff that is not negative (the caller handles that case).
template <class D>
HWY_INLINE hn::Mask<D> NearV(D d, hn::Vec<D> a, hn::Vec<D> b, hn::Vec<D> m) {
  using T = hn::TFromD<D>;
  if constexpr (std::is_same_v<T, float>) {
    return hn::Le(hn::Abs(hn::Sub(a, b)), m);
  } else {
    const hn::RebindToUnsigned<D> du;
    const auto diff = hn::Sub(hn::BitCast(du, hn::Max(a, b)), hn::BitCast(du, hn::Min(a, b)));
    const auto mu = hn::BitCast(du, m);
    return hn::RebindMask(d, hn::Eq(hn::Min(diff, mu), diff));
  }
}

#include "segmentation/lane_bits-inl.h"

struct Masks {
  uint64_t* F;
  uint64_t* H;
  uint64_t* V;
};

// The bits of pixel x in F, H and (with a row above) V, one pixel at a time.
template <typename T>
HWY_INLINE void PixelBits(const T* row, const T* up, int64_t x, int b, T sv, T maxPixDiff,
                          bool joinNone, uint64_t* f, uint64_t* hb, uint64_t* vb) {
  if (row[x] == sv) return;
  *f |= uint64_t{1} << b;
  if (joinNone) return;
  if (x > 0 && !(row[x - 1] == sv) && Near(row[x - 1], row[x], maxPixDiff))
    *hb |= uint64_t{1} << b;
  if (up != nullptr && !(up[x] == sv) && Near(up[x], row[x], maxPixDiff)) *vb |= uint64_t{1} << b;
}

// F, H and (with a row above) V of one row: vectors of at most 64 lanes,
// except for the first vector of the row (its left pixels start at column
// -1) and the last pixels when the width is not a multiple of 64.
// `joinNone`: no pair passes the test.
template <typename T>
void RowMasks(const T* row, const T* up, int64_t w, T sv, T maxPixDiff, bool joinNone,
              const Masks& out) {
  const hn::CappedTag<T, 64> d;
  constexpr int64_t N = static_cast<int64_t>(hn::MaxLanes(d));
  const auto s = hn::Set(d, sv), m = hn::Set(d, maxPixDiff);
  const auto notSv = [&](hn::Vec<decltype(d)> v) {
    if constexpr (std::is_same_v<T, float>)
      return hn::Not(hn::Eq(v, s));  // a NaN never equals speckleVal
    else
      return hn::Ne(v, s);
  };
  const int64_t words = (w + 63) / 64;
  for (int64_t k = 0; k < words; ++k) {
    uint64_t f = 0, hb = 0, vb = 0;
    const int64_t x0 = 64 * k;
    if (x0 + 64 > w) {
      for (int64_t x = x0; x < w; ++x)
        PixelBits(row, up, x, static_cast<int>(x - x0), sv, maxPixDiff, joinNone, &f, &hb, &vb);
    } else {
      for (int64_t i = 0; i < 64 / N; ++i) {
        const int64_t x = x0 + i * N;
        if (x == 0) {
          for (int64_t j = 0; j < N; ++j)
            PixelBits(row, up, j, static_cast<int>(j), sv, maxPixDiff, joinNone, &f, &hb, &vb);
          continue;
        }
        const auto cur = hn::LoadU(d, row + x);
        const auto fc = notSv(cur);
        f |= LaneBits(d, fc) << (i * N);
        if (joinNone) continue;
        const auto left = hn::LoadU(d, row + x - 1);
        hb |= LaneBits(d, hn::And(fc, hn::And(notSv(left), NearV(d, left, cur, m)))) << (i * N);
        if (up != nullptr) {
          const auto above = hn::LoadU(d, up + x);
          vb |= LaneBits(d, hn::And(fc, hn::And(notSv(above), NearV(d, above, cur, m)))) << (i * N);
        }
      }
    }
    out.F[k] = f;
    out.H[k] = hb;
    out.V[k] = vb;
  }
}

inline uint64_t UpTo(int b) { return ~uint64_t{0} >> (63 - b); }
inline uint64_t Below(int b) { return b == 0 ? 0 : ~uint64_t{0} >> (64 - b); }

#include "segmentation/union_find-inl.h"

// Bytes the run layout needs after the 64-byte alignment.
inline int64_t RunBytes(int64_t w, int64_t h) { return 48 * ((w + 63) / 64) + 8 * w * h; }

template <typename T>
bool Runs(T* image, int64_t step, int64_t w, int64_t h, T sv, int32_t maxSpeckleSize,
          T maxPixDiff, uint8_t* pBuffer) {
  const int64_t n = w * h;
  uint8_t* p = pBuffer + ((64 - (reinterpret_cast<uintptr_t>(pBuffer) & 63)) & 63);
  // 13n + 64 bytes from pBuffer leave at least 13n + 1 from p.
  if (RunBytes(w, h) > 13 * n + 1) return false;
  const int64_t words = (w + 63) / 64;
  uint64_t* m = reinterpret_cast<uint64_t*>(p);
  const Masks rows[2] = {{m, m + words, m + 2 * words},
                         {m + 3 * words, m + 4 * words, m + 5 * words}};
  int32_t* parent = reinterpret_cast<int32_t*>(m + 6 * words);
  int32_t* count = parent + n;
  bool joinNone = false;
  if constexpr (std::is_same_v<T, int16_t>) joinNone = maxPixDiff < 0;
  const auto rowOf = [&](int64_t y) { return rowAt(image, step, y); };

  int32_t runs = 0, prevBase = 0;
  for (int64_t y = 0; y < h; ++y) {
    const Masks& cur = rows[y & 1];
    const Masks& prev = rows[(y & 1) ^ 1];
    RowMasks(rowOf(y), y > 0 ? rowOf(y - 1) : nullptr, w, sv, maxPixDiff, joinNone, cur);
    const int32_t rowBase = runs;
    int32_t prevRuns = prevBase;
    uint64_t carryV = 0;
    for (int64_t k = 0; k < words; ++k) {
      const uint64_t f = cur.F[k];
      const uint64_t starts = f & ~cur.H[k];
      // Pixels of the word go to the run open at its start, then to each
      // run starting in it.
      uint64_t s = starts;
      int at = 0;
      while (s != 0) {
        const int b = __builtin_ctzll(s);
        if (runs > 0) count[runs - 1] += __builtin_popcountll(f & Below(b) & ~Below(at));
        parent[runs] = runs;
        count[runs] = 0;
        ++runs;
        at = b;
        s &= s - 1;
      }
      if (runs > 0) count[runs - 1] += __builtin_popcountll(f & ~Below(at));
      if (y > 0) {
        const uint64_t v = cur.V[k];
        const uint64_t startsAbove = prev.F[k] & ~prev.H[k];
        uint64_t events = v & (~((v << 1) | carryV) | starts | startsAbove);
        const int32_t wordBase = runs - __builtin_popcountll(starts);
        while (events != 0) {
          const uint64_t upTo = UpTo(__builtin_ctzll(events));
          Unite(parent, wordBase + __builtin_popcountll(starts & upTo) - 1,
                prevRuns + __builtin_popcountll(startsAbove & upTo) - 1);
          events &= events - 1;
        }
        prevRuns += __builtin_popcountll(startsAbove);
        carryV = v >> 63;
      }
    }
    prevBase = rowBase;
  }

  // Every run's count to its root (parents are smaller, so already roots).
  for (int32_t id = 0; id < runs; ++id) {
    const int32_t root = parent[parent[id]];
    parent[id] = root;
    if (root != id) count[root] += count[id];
  }

  // The runs again; speckles take speckleVal.
  int32_t id = -1;
  for (int64_t y = 0; y < h; ++y) {
    T* row = rowOf(y);
    const Masks& cur = rows[0];
    RowMasks<T>(row, nullptr, w, sv, maxPixDiff, joinNone, cur);
    bool small = id >= 0 && count[parent[id]] <= maxSpeckleSize;
    for (int64_t k = 0; k < words; ++k) {
      const uint64_t f = cur.F[k];
      uint64_t s = f & ~cur.H[k];
      int at = 0;
      T* px = row + 64 * k;
      // Pixels of the open run: its piece of this word is contiguous.
      const auto mark = [&](int from, int to) {
        if (!small) return;
        const int len = __builtin_popcountll(f & Below(to) & ~Below(from));
        for (int i = 0; i < len; ++i) px[from + i] = sv;
      };
      while (s != 0) {
        const int b = __builtin_ctzll(s);
        mark(at, b);
        ++id;
        small = count[parent[id]] <= maxSpeckleSize;
        at = b;
        s &= s - 1;
      }
      mark(at, 64);
    }
  }
  return true;
}

#define OXV_SPECKLE_TARGET_RUNS(tn, T)                                                       \
  bool Runs##tn(T* image, int64_t step, int64_t w, int64_t h, T sv, int32_t maxSpeckleSize, \
                T maxPixDiff, uint8_t* pBuffer) {                                           \
    return Runs<T>(image, step, w, h, sv, maxSpeckleSize, maxPixDiff, pBuffer);             \
  }
#else
#define OXV_SPECKLE_TARGET_RUNS(tn, T)                                            \
  bool Runs##tn(T*, int64_t, int64_t, int64_t, T, int32_t, T, uint8_t*) { return false; }
#endif  // OXV_SIMD_FMA_TARGET
OXV_SPECKLE_TYPES(OXV_SPECKLE_TARGET_RUNS)
#undef OXV_SPECKLE_TARGET_RUNS

}  // namespace HWY_NAMESPACE
}  // namespace oxv::speckles
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::speckles {

#define OXV_SPECKLE_DISPATCH(tn, T)                                                           \
  HWY_EXPORT(Runs##tn);                                                                       \
  bool vectorSpeckles_##tn(T* image, int64_t step, int64_t w, int64_t h, T speckleVal,        \
                           int32_t maxSpeckleSize, T maxPixDiff, uint8_t* pBuffer) {          \
    return HWY_DYNAMIC_DISPATCH(Runs##tn)(image, step, w, h, speckleVal, maxSpeckleSize,      \
                                          maxPixDiff, pBuffer);                               \
  }
OXV_SPECKLE_TYPES(OXV_SPECKLE_DISPATCH)
#undef OXV_SPECKLE_DISPATCH

}  // namespace oxv::speckles
#endif  // HWY_ONCE
