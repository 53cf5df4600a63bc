// Flat morphology vector kernels of every element type, as templates over
// the type and the operation, included once per target by the per-type
// kernel files: the row and column passes, the full 3x3, the arbitrary-mask
// (generic) kernel and the 32f separable scheme.  They give the bits of the
// plain kernels of morph_kernels.h and touch exactly the elements stated
// there.
#if defined(OXV_MORPH_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_MORPH_KERNELS_INL_H_
#undef OXV_MORPH_KERNELS_INL_H_
#else
#define OXV_MORPH_KERNELS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "morphology/morph_element.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

template <bool kMax, typename T>
HWY_INLINE void RowKernelT(const T* src, T* dst, int64_t len, int64_t count, int32_t stride) {
  Reduce<kMax, T>(src, stride, dst, len, count);
}

// Integer types: the ring rows in slot order (the order cannot matter).
// Floats: rows first .. count - 1, then 0 .. first - 1, three rows without
// start value, other counts from the start value.
template <bool kMax, typename T>
HWY_INLINE void ColumnKernelT(const T* ring, uint64_t pitchU, T* dst, int64_t len, int64_t count,
                              int64_t first) {
  const int64_t pitch = static_cast<int64_t>(pitchU);
  if constexpr (!std::is_floating_point_v<T>) {
    Reduce<kMax, T>(ring, pitch, dst, len, count);
  } else {
    if (first == 0) return Reduce<kMax, T>(ring, pitch, dst, len, count);
    if (count == 3) {
      const T* r0 = ring + first * pitch;
      const T* r1 = ring + (first + 1 == 3 ? 0 : first + 1) * pitch;
      const T* r2 = ring + (first == 1 ? 0 : first == 2 ? 1 : 2) * pitch;
      ForEachUnit<T>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        const auto a = Fold<kMax>(hn::LoadU(d, r0 + x), hn::LoadU(d, r1 + x));
        hn::StoreU(Fold<kMax>(a, hn::LoadU(d, r2 + x)), d, dst + x);
      });
      return;
    }
    ForEachUnitBlocked<T>(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
      constexpr int K = decltype(blocks)::value;
      const int64_t L = static_cast<int64_t>(hn::Lanes(d));
      hn::Vec<decltype(d)> acc[K];
      for (int i = 0; i < K; ++i) acc[i] = hn::Set(d, StartValue<kMax, T>());
      auto rows = [&](int64_t k0, int64_t k1) OXV_MORPH_LAMBDA_INLINE {
        for (int64_t k = k0; k < k1; ++k) {
          const T* q = ring + k * pitch + x;
          for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, q + i * L));
        }
      };
      rows(first, count);
      rows(0, first);
      for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, dst + x + i * L);
    });
  }
}

// Full 3x3, integer types: per source row r the horizontal fold h_r(x) of
// elements x, x + d, x + 2d; destination row y = fold of h_y, h_{y+1},
// h_{y+2}.  Four destination rows share the six source rows they need.
template <bool kMax, class D, typename T>
HWY_INLINE hn::Vec<D> Fold3(D d, const T* q, int64_t c) {
  return Fold<kMax>(Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + c)), hn::LoadU(d, q + 2 * c));
}

// Element x of the four destination rows from o on, from the row folds
// h(0) .. h(5) of their six source rows in that grouping.
template <bool kMax, class D, typename T, class H>
HWY_INLINE void PutQuad3x3(D d, T* o, int64_t dstStep, int64_t x, bool stream, const H& h) {
  const auto h0 = h(0), h1 = h(1), h2 = h(2), h3 = h(3), h4 = h(4), h5 = h(5);
  const auto m12 = Fold<kMax>(h1, h2), m34 = Fold<kMax>(h3, h4);
  Put(Fold<kMax>(h0, m12), d, o + x, stream);
  Put(Fold<kMax>(m12, h3), d, o + dstStep + x, stream);
  Put(Fold<kMax>(h2, m34), d, o + 2 * dstStep + x, stream);
  Put(Fold<kMax>(m34, h5), d, o + 3 * dstStep + x, stream);
}

// Four destination rows from source rows s .. s + 5 in that grouping.
template <bool kMax, typename T>
HWY_INLINE void Kernel3x3Quad(const T* s, int64_t srcStep, T* o, int64_t dstStep, int64_t len,
                              int64_t c, bool stream) {
  ForEachUnitTo<T>(len, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    auto h = [&](int64_t r) OXV_MORPH_LAMBDA_INLINE { return Fold3<kMax>(d, s + r * srcStep + x, c); };
    PutQuad3x3<kMax>(d, o, dstStep, x, stream, h);
  });
}

// One destination row from source rows s .. s + 2 in that grouping.
template <bool kMax, typename T>
HWY_INLINE void Kernel3x3Single(const T* s, int64_t srcStep, T* o, int64_t len, int64_t c,
                                bool stream) {
  ForEachUnitTo<T>(len, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    const T* q = s + x;
    Put(Fold<kMax>(Fold<kMax>(Fold3<kMax>(d, q, c), Fold3<kMax>(d, q + srcStep, c)),
                   Fold3<kMax>(d, q + 2 * srcStep, c)),
        d, o + x, stream);
  });
}

template <bool kMax, typename T>
HWY_INLINE void Kernel3x3Int(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                             int64_t height, int32_t channels) {
  const int64_t c = channels;
  const bool stream = StreamsRows<T>(len, height);
  int64_t y = 0;
  for (; y + 4 <= height; y += 4)
    Kernel3x3Quad<kMax, T>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c, stream);
  for (; y < height; ++y)
    Kernel3x3Single<kMax, T>(src + y * srcStep, srcStep, dst + y * dstStep, len, c, stream);
  if (stream) hwy::FlushStream();
}

// One destination row of floats in the order of morph_kernels.h for every
// element: v(x) = step(step(s0, s1), s2), dst(j) = step(v(j + 2d), step(v(j + d), v(j))).
template <bool kMax>
HWY_INLINE void Kernel3x3Ordered(const float* s, int64_t srcStep, float* o, int64_t len,
                                 int64_t c) {
  ForEachUnit<float>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    auto v = [&](int64_t at) OXV_MORPH_LAMBDA_INLINE {
      const float* q = s + at;
      return Fold<kMax>(Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + srcStep)),
                        hn::LoadU(d, q + 2 * srcStep));
    };
    const auto v0 = v(x), v1 = v(x + c), v2 = v(x + 2 * c);
    hn::StoreU(Fold<kMax>(v2, Fold<kMax>(v1, v0)), d, o + x);
  });
}

// Kernel3x3Quad for floats, rows of at least one vector, that also tells
// whether source rows 2 .. 5 are clean (finite, no -0) over the elements the
// windows read, [0, len + 2c): the first load of each of those rows in each
// unit is tallied (together the units' first loads cover [0, len)), the last
// 2c elements of the rows are examined apart.
template <bool kMax>
HWY_INLINE bool Kernel3x3QuadTallied(const float* s, int64_t srcStep, float* o, int64_t dstStep,
                                     int64_t len, int64_t c, bool stream) {
  using DF = hn::ScalableTag<float>;
  const hn::ScalableTag<int32_t> di;
  auto largest = hn::Zero(di);
  auto zeros = hn::Zero(di);
  ForEachUnitTo<float>(len, o, stream, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    // Rows of at least one vector take only whole vectors.
    if constexpr (std::is_same_v<std::decay_t<decltype(d)>, DF>) {
      auto h = [&](int64_t r) OXV_MORPH_LAMBDA_INLINE {
        const float* q = s + r * srcStep + x;
        const auto first = hn::LoadU(d, q);
        if (r >= 2) TallyClean(di, first, largest, zeros);
        return Fold<kMax>(Fold<kMax>(first, hn::LoadU(d, q + c)), hn::LoadU(d, q + 2 * c));
      };
      PutQuad3x3<kMax>(d, o, dstStep, x, stream, h);
    }
  });
  return TallyIsClean(di, largest, zeros) && CleanRows(s + 2 * srcStep + len, srcStep, 2 * c, 4);
}

// The walk of a float kernel whose destination row y reads source rows
// y .. y + 2 only: four destination rows at a time in the grouping of clean
// windows (finite, no -0) where their six source rows are clean, else in the
// plain kernel's order.  Each source row is examined once, in order:
// examine(r) tells whether source row r is clean over the elements the
// kernel reads of it.  With `tallied`, the quad step whose first two rows
// were examined clean runs quadTallied(y), which folds rows y .. y + 3 in the
// clean grouping and tells whether source rows y + 2 .. y + 5 are clean (when
// not, the four rows are folded again in order); the other steps examine
// their rows first, then take quad(y) or ordered(y, 4).  The last rows take
// single(y) or ordered(y, 1).
template <class Examine, class QuadTallied, class Quad, class Single, class Ordered>
HWY_INLINE void CleanQuadWalk(int64_t height, bool tallied, const Examine& examine,
                              const QuadTallied& quadTallied, const Quad& quad,
                              const Single& single, const Ordered& ordered) {
  int64_t examined = 0;  // source rows [0, examined) examined
  int64_t dirty = -1;    // the last of them that is not clean (or a later one of its group)
  // True when source rows y .. last are all clean.
  auto clean = [&](int64_t y, int64_t last) OXV_MORPH_LAMBDA_INLINE {
    for (; examined <= last; ++examined)
      if (!examine(examined)) dirty = examined;
    return dirty < y;
  };
  int64_t y = 0;
  for (; y + 4 <= height; y += 4) {
    if (tallied && clean(y, y + 1) && examined == y + 2) {
      examined = y + 6;
      if (quadTallied(y)) continue;
      dirty = y + 5;
    } else if (clean(y, y + 5)) {
      quad(y);
      continue;
    }
    ordered(y, 4);
  }
  for (; y < height; ++y) {
    if (clean(y, y + 2)) single(y);
    else ordered(y, 1);
  }
}

// Full 3x3, floats.  A window whose nine elements are all finite and none
// is -0 has one maximum and one minimum, which every grouping yields bit
// for bit (the ordered steps among them included): destination rows whose
// source rows are all such take the integer grouping, four rows at a time,
// and stream as the integer kernel does (not on steps of whole 2 KiB:
// StreamsRowsApart); the others take the ordered form
// (CleanQuadWalk).  Source rows are examined on planes that stay in the
// cache (no streaming) and rows of at least a vector while the four rows a
// step brings in are folded (Kernel3x3QuadTallied); elsewhere by CleanRows
// as the rows reach it, which on planes past the cache also brings each row
// in as one sequential read before the four-row fold takes it from the
// nearer cache (measured faster there than the folds reading four new rows
// at once from memory).
template <bool kMax>
HWY_INLINE void Kernel3x3Float(const float* src, int64_t srcStep, float* dst, int64_t dstStep,
                               int64_t len, int64_t height, int32_t channels) {
  const int64_t c = channels;
  const int64_t readLen = len + 2 * c;
  const bool stream = StreamsRowsApart<float>(len, height, dstStep);
  const bool tallied = !stream && len >= static_cast<int64_t>(hn::Lanes(hn::ScalableTag<float>()));
  CleanQuadWalk(
      height, tallied,
      [&](int64_t r) OXV_MORPH_LAMBDA_INLINE {
        return CleanRows(src + r * srcStep, srcStep, readLen, 1);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        return Kernel3x3QuadTallied<kMax>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep,
                                          len, c, stream);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        Kernel3x3Quad<kMax, float>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c,
                                   stream);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        Kernel3x3Single<kMax, float>(src + y * srcStep, srcStep, dst + y * dstStep, len, c, stream);
      },
      [&](int64_t y, int64_t rows) OXV_MORPH_LAMBDA_INLINE {
        for (int64_t k = 0; k < rows; ++k)
          Kernel3x3Ordered<kMax>(src + (y + k) * srcStep, srcStep, dst + (y + k) * dstStep, len, c);
      });
  if (stream) hwy::FlushStream();
}

template <bool kMax, typename T>
HWY_INLINE void Kernel3x3T(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                           int64_t height, int32_t channels) {
  if constexpr (std::is_floating_point_v<T>)
    Kernel3x3Float<kMax>(src, srcStep, dst, dstStep, len, height, channels);
  else
    Kernel3x3Int<kMax, T>(src, srcStep, dst, dstStep, len, height, channels);
}

constexpr int kMaxTableTaps = 127;

// Four destination rows of an integer type with shared loads: source row s
// of the four windows (s < maskH + 3) at column k serves destination row g
// where mask row s - g selects column k.  Each such (s, k) is loaded once
// and the loads are grouped by the set of rows they serve (bit g for row g):
// each group is folded on its own, then into the accumulators of its rows.  The integer maximum and minimum cannot depend on the
// grouping: the bytes are the one-row fold's.
struct SharedTaps {
  static constexpr int kMaxEntries = 4 * kMaxTableTaps;
  int64_t offset[kMaxEntries];  // s x srcStep + k x channels, by group
  int64_t begin[16], count[16];  // the group of row set m: offset[begin[m] ..)
};

inline void MakeSharedTaps(const uint8_t* lists, int64_t maskW, int64_t maskH, int64_t srcStep,
                           int64_t c, SharedTaps* plan) {
  int64_t off[SharedTaps::kMaxEntries];
  uint8_t rowsOf[SharedTaps::kMaxEntries];
  int64_t n = 0;
  for (int64_t s = 0; s < maskH + 3; ++s) {
    const int64_t first = n;  // the entries of source row s
    for (int g = 0; g < 4; ++g) {
      const int64_t r = s - g;
      if (r < 0 || r >= maskH) continue;
      const int64_t block = r * (maskW + 1);
      const int64_t listed = loadU16(lists, block);
      for (int64_t j = 0; j < listed; ++j) {
        const int64_t o = s * srcStep + int64_t{loadU16(lists, block + 1 + j)} * c;
        int64_t e = first;
        while (e < n && off[e] != o) ++e;
        if (e == n) {
          off[n] = o;
          rowsOf[n] = 0;
          ++n;
        }
        rowsOf[e] = static_cast<uint8_t>(rowsOf[e] | (1u << g));
      }
    }
  }
  for (int m = 0; m < 16; ++m) plan->count[m] = 0;
  for (int64_t e = 0; e < n; ++e) ++plan->count[rowsOf[e]];
  int64_t at = 0;
  for (int m = 0; m < 16; ++m) {
    plan->begin[m] = at;
    at += plan->count[m];
    plan->count[m] = 0;
  }
  for (int64_t e = 0; e < n; ++e) {
    const int m = rowsOf[e];
    plan->offset[plan->begin[m] + plan->count[m]++] = off[e];
  }
}

// acc[g][k] folds the fold of every group that serves row g, at element
// x + k lanes of the four rows' first window row s (K vectors side by side).
template <bool kMax, int K, class D, typename T>
HWY_INLINE void FoldSharedTaps(D d, const T* s, int64_t x, const SharedTaps& plan,
                               hn::Vec<D> (&acc)[4][K]) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  Static<15>([&](auto M) OXV_MORPH_LAMBDA_INLINE {
    constexpr int m = decltype(M)::value + 1;
    const int64_t count = plan.count[m];
    if (count == 0) return;
    const T* q = s + x;
    const int64_t* o = plan.offset + plan.begin[m];
    hn::Vec<D> v[K];
    for (int k = 0; k < K; ++k) v[k] = hn::LoadU(d, q + o[0] + k * L);
    for (int64_t i = 1; i < count; ++i) {
      const T* p = q + o[i];
      for (int k = 0; k < K; ++k) v[k] = Fold<kMax>(v[k], hn::LoadU(d, p + k * L));
    }
    Static<4>([&](auto G) OXV_MORPH_LAMBDA_INLINE {
      constexpr int g = decltype(G)::value;
      if constexpr (((m >> g) & 1) != 0)
        for (int k = 0; k < K; ++k) acc[g][k] = Fold<kMax>(acc[g][k], v[k]);
    });
  });
}

// Rows y .. y + 3 of len elements from s (their first window row) into o:
// units of K vectors side by side (as many as the registers hold with four
// rows' accumulators), then single vectors, the last ending at len; with
// `stream` the whole units after the first start at o's first aligned
// element (ForEachUnitTo).  Each unit hints the aheadRows rows from `ahead`
// at its elements (PrefetchAhead).
template <bool kMax, typename T>
HWY_INLINE void SharedTapsRows(const T* s, int64_t srcStep, T* o, int64_t dstStep, int64_t len,
                               const SharedTaps& plan, bool stream, const T* ahead = nullptr,
                               int64_t aheadRows = 0) {
  const hn::ScalableTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  constexpr int kBlock = hn::MaxLanes(hn::ScalableTag<uint8_t>()) >= 64 ? 4 : 2;
  WithAhead(aheadRows > 0, [&](auto hint) OXV_MORPH_LAMBDA_INLINE {
    auto unit = [&](auto dd, int64_t x, auto block) OXV_MORPH_LAMBDA_INLINE {
      constexpr int K = decltype(block)::value;
      const int64_t l = static_cast<int64_t>(hn::Lanes(dd));
      hn::Vec<decltype(dd)> acc[4][K];
      for (int g = 0; g < 4; ++g)
        for (int k = 0; k < K; ++k) acc[g][k] = hn::Set(dd, StartValue<kMax, T>());
      if constexpr (decltype(hint)::value) PrefetchAhead<K>(dd, ahead, srcStep, aheadRows, x);
      FoldSharedTaps<kMax, K>(dd, s, x, plan, acc);
      for (int g = 0; g < 4; ++g)
        for (int k = 0; k < K; ++k) Put(acc[g][k], dd, o + g * dstStep + x + k * l, stream);
    };
    if (len < L) return NarrowUnits<T>(len, unit);
    int64_t x = 0;
    const int64_t head = stream && len >= 2 * L ? AlignHead(o, L) : 0;
    if (head != 0) {
      unit(d, 0, One{});
      x = head;
    }
    for (; x + kBlock * L <= len; x += kBlock * L) unit(d, x, std::integral_constant<int, kBlock>{});
    for (; x + L <= len; x += L) unit(d, x, One{});
    if (x < len) unit(d, len - L, One{});
  });
}

// The generic arbitrary-mask kernel: the fold from the start value over the
// taps in list order.  Up to kMaxTableTaps taps it folds a local table of
// element offsets (for 8u four destination rows at a time with shared
// loads, SharedTaps); from 128 taps on it walks the lists for every unit.

template <bool kMax, typename T>
HWY_INLINE void MaskGenericT(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                             int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask,
                             int32_t channels) {
  const uint8_t* lists = maskColumnLists(mask, maskW, maskH);
  const int64_t c = channels;
  const T start = StartValue<kMax, T>();

  // Collect the element offsets r x srcStep + col x c, in list order.
  int64_t offsets[kMaxTableTaps];
  int64_t taps = 0;
  bool table = true;
  for (int64_t r = 0; r < maskH && table; ++r) {
    const int64_t block = r * (maskW + 1);
    const int64_t n = loadU16(lists, block);
    for (int64_t j = 0; j < n; ++j) {
      if (taps == kMaxTableTaps) {
        table = false;
        break;
      }
      offsets[taps++] = r * srcStep + int64_t{loadU16(lists, block + 1 + j)} * c;
    }
  }

  if (table && taps == 0) {
    for (int64_t y = 0; y < rows; ++y) {
      T* o = dst + y * dstStep;
      ForEachUnit<T>(len, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        hn::StoreU(hn::Set(d, start), d, o + x);
      });
    }
    return;
  }

  // Folds the taps of `group` destination rows (srcStep apart) at element x.
  // Table path: the offsets; list path: the lists walked afresh.
  auto foldTaps = [&](auto d, const T* s, int64_t x, auto group, auto& acc)
                      OXV_MORPH_LAMBDA_INLINE {
    constexpr int G = decltype(group)::value;
    if (table) {
      for (int64_t t = 0; t < taps; ++t) {
        const T* q = s + x + offsets[t];
        for (int g = 0; g < G; ++g) acc[g] = Fold<kMax>(acc[g], hn::LoadU(d, q + g * srcStep));
      }
      return;
    }
    for (int64_t r = 0; r < maskH; ++r) {
      const int64_t block = r * (maskW + 1);
      const int64_t n = loadU16(lists, block);
      const T* row = s + r * srcStep + x;
      for (int64_t j = 0; j < n; ++j) {
        const T* q = row + int64_t{loadU16(lists, block + 1 + j)} * c;
        for (int g = 0; g < G; ++g) acc[g] = Fold<kMax>(acc[g], hn::LoadU(d, q + g * srcStep));
      }
    }
  };

  const bool stream = StreamsRows<T>(len, rows);
  int64_t y = 0;
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (table && rows >= 4) {
      SharedTaps plan;
      MakeSharedTaps(lists, maskW, maskH, srcStep, c, &plan);
      const bool ahead = FetchesAhead<T>(len, rows);
      for (; y + 4 <= rows; y += 4) {
        // The rows ahead are formed only where some remain (none may lie
        // past the plane).
        const int64_t aheadRows = RowsAhead(ahead, y, maskH, rows + maskH - 1);
        SharedTapsRows<kMax, T>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, plan,
                                stream, aheadRows > 0 ? src + (y + maskH + 3) * srcStep : nullptr,
                                aheadRows);
      }
    }
  }
  for (; y + 4 <= rows; y += 4) {
    const T* s = src + y * srcStep;
    T* o = dst + y * dstStep;
    ForEachUnitTo<T>(len, o, stream, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::Vec<decltype(d)> acc[4];
      for (int g = 0; g < 4; ++g) acc[g] = hn::Set(d, start);
      foldTaps(d, s, x, Four{}, acc);
      for (int g = 0; g < 4; ++g) Put(acc[g], d, o + g * dstStep + x, stream);
    });
  }
  for (; y < rows; ++y) {
    const T* s = src + y * srcStep;
    T* o = dst + y * dstStep;
    ForEachUnitTo<T>(len, o, stream, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::Vec<decltype(d)> acc[1] = {hn::Set(d, start)};
      foldTaps(d, s, x, One{}, acc);
      Put(acc[0], d, o + x, stream);
    });
  }
  if (stream) hwy::FlushStream();
}

// ---- the 3x3 cross (16s, 16u, 32f) -------------------------------------------------
// Destination rows y .. y + G - 1 at element x from s, their first window row:
// each source row s + r (r < G + 2) brings its centre element x + c (tally(r,
// v) sees it), rows 1 .. G also their run of three x, x + c, x + 2c, and
// destination row g is the fold of centre g, run g + 1 and centre g + 2.  So
// the four rows of a step share their loads and runs: 14 loads and 16 folds
// for four vectors where the listed taps take 20 and 20.  The integer maximum
// and minimum, and those of clean float windows, cannot depend on the
// grouping.
template <bool kMax, int G, class D, typename T, class Tally>
HWY_INLINE void CrossUnit(D d, const T* s, int64_t srcStep, T* o, int64_t dstStep, int64_t x,
                          int64_t c, bool stream, const Tally& tally) {
  hn::Vec<D> centre[G + 2];
  for (int r = 0; r < G + 2; ++r) {
    centre[r] = hn::LoadU(d, s + r * srcStep + x + c);
    tally(r, centre[r]);
  }
  for (int g = 0; g < G; ++g) {
    const T* q = s + (g + 1) * srcStep + x;
    const auto run = Fold<kMax>(Fold<kMax>(hn::LoadU(d, q), centre[g + 1]), hn::LoadU(d, q + 2 * c));
    Put(Fold<kMax>(Fold<kMax>(centre[g], run), centre[g + 2]), d, o + g * dstStep + x, stream);
  }
}

template <bool kMax, int G, typename T, class Tally>
HWY_INLINE void CrossRows(const T* s, int64_t srcStep, T* o, int64_t dstStep, int64_t len,
                          int64_t c, bool stream, const Tally& tally) {
  ForEachUnitTo<T>(len, o, stream, [&](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    CrossUnit<kMax, G>(d, s, srcStep, o, dstStep, x, c, stream, tally);
  });
}

// The arbitrary-mask kernel for the 3x3 cross (mask: its padded copy and
// lists, for the ordered rows of floats), reading exactly the listed taps:
// the centre column [c, len + c) of every source row, the whole
// [0, len + 2c) of rows 1 .. rows.  Integer types: four rows at a time
// (CrossRows), then single rows.  Floats: CleanQuadWalk over those elements,
// the rows that are not clean in the generic kernel's list order; the
// tallied step tallies the centre loads of its source rows 2 .. 5 and
// examines the sides [0, c) and [len + c, len + 2c) of those that are middle
// rows apart.  Destinations past the cache stream (StreamsRows).
template <bool kMax, typename T>
HWY_INLINE void MaskCross3T(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                            int64_t rows, const uint8_t* mask, int32_t channels) {
  const int64_t c = channels;
  // 32f keeps cached stores on steps of whole 2 KiB (StreamsRowsApart): four-
  // channel crosses at 1920x1080 and 3840x2160 took up to twice the time
  // streamed.
  bool stream = StreamsRows<T>(len, rows);
  if constexpr (std::is_same_v<T, float>) stream = StreamsRowsApart<T>(len, rows, dstStep);
  const auto untallied = [](int, auto) OXV_MORPH_LAMBDA_INLINE {};
  auto quad = [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
    CrossRows<kMax, 4, T>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c, stream,
                          untallied);
  };
  auto single = [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
    CrossRows<kMax, 1, T>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c, stream,
                          untallied);
  };
  if constexpr (!std::is_floating_point_v<T>) {
    (void)mask;
    int64_t y = 0;
    for (; y + 4 <= rows; y += 4) quad(y);
    for (; y < rows; ++y) single(y);
  } else {
    using DF = hn::ScalableTag<float>;
    const hn::ScalableTag<int32_t> di;
    const bool tallied = !stream && len >= static_cast<int64_t>(hn::Lanes(DF()));
    CleanQuadWalk(
        rows, tallied,
        [&](int64_t r) OXV_MORPH_LAMBDA_INLINE {
          const float* row = src + r * srcStep;
          if (r == 0 || r == rows + 1) return CleanRows(row + c, srcStep, len, 1);
          return CleanRows(row, srcStep, len + 2 * c, 1);
        },
        [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
          auto largest = hn::Zero(di);
          auto zeros = hn::Zero(di);
          // Rows of at least one vector take only whole vectors.
          const auto tally = [&](int r, auto v) OXV_MORPH_LAMBDA_INLINE {
            if constexpr (std::is_same_v<decltype(v), hn::Vec<DF>>)
              if (r >= 2) TallyClean(di, v, largest, zeros);
          };
          CrossRows<kMax, 4, float>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c,
                                    stream, tally);
          const float* s2 = src + (y + 2) * srcStep;
          const int64_t middle = std::min<int64_t>(4, rows - y - 1);
          return TallyIsClean(di, largest, zeros) && CleanRows(s2, srcStep, c, middle) &&
                 CleanRows(s2 + len + c, srcStep, c, middle);
        },
        quad, single,
        [&](int64_t y, int64_t n) OXV_MORPH_LAMBDA_INLINE {
          MaskGenericT<kMax, float>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, n,
                                    3, 3, mask, channels);
        });
  }
  if (stream) hwy::FlushStream();
}

// The 32f separable scheme: each window row row-passed once into ring row
// (its index mod mH), each destination row the column fold of its window's
// ring rows in window order (morphWindowOrderScheme of morph_body.h).
template <bool kMax>
HWY_INLINE void RingWalkFloat(const float* top, int64_t srcStep, float* dst, int64_t dstStep,
                              int64_t len, int64_t height, int64_t maskW, int64_t maskH,
                              int32_t channels, float* ring, int64_t pitch) {
  for (int64_t k = 0; k + 1 < maskH; ++k)
    Reduce<kMax, float>(top + k * srcStep, channels, ring + k * pitch, len, maskW);
  int64_t slot = maskH - 1, first = 0;
  for (int64_t y = 0; y < height; ++y) {
    Reduce<kMax, float>(top + (y + maskH - 1) * srcStep, channels, ring + slot * pitch, len, maskW);
    ColumnKernelT<kMax, float>(ring, static_cast<uint64_t>(pitch), dst + y * dstStep, len, maskH,
                               first);
    if (++slot == maskH) slot = 0;
    if (++first == maskH) first = 0;
  }
}

// The same scheme for one-channel rows, each destination row in one sweep
// with the row pass of its new window row: per unit the new row's fold goes
// to its ring slot and, still in registers, is folded last into the column
// fold of the other ring rows (window order), so the new row is never read
// back and the ring and the destination row are walked once.  The bits are
// those of RingWalkFloat.  Each unit hints the source row four rows further
// on at its elements (as far ahead as the four-row kernels hint), so that it
// arrives from memory before its turn, whatever the height of the call: the
// strips of a composite operation take few rows at a time from a plane the
// cache does not hold.  In the cache a hint costs one issue slot per vector
// of output (measured no slower at 640x480).
template <bool kMax>
HWY_INLINE void RingSweepFloat(const float* top, int64_t srcStep, float* dst, int64_t dstStep,
                               int64_t len, int64_t height, int64_t maskW, int64_t maskH,
                               float* ring, int64_t pitch) {
  const hn::ScalableTag<float> dv;
  if (len < static_cast<int64_t>(hn::Lanes(dv)))
    return RingWalkFloat<kMax>(top, srcStep, dst, dstStep, len, height, maskW, maskH, 1, ring,
                               pitch);
  for (int64_t k = 0; k + 1 < maskH; ++k)
    Reduce<kMax, float>(top + k * srcStep, 1, ring + k * pitch, len, maskW);
  constexpr int64_t kLead = 4;
  const int64_t sourceRows = height + maskH - 1;
  int64_t slot = maskH - 1, first = 0;
  for (int64_t y = 0; y < height; ++y) {
    const float* s = top + (y + maskH - 1) * srcStep;
    const float* ahead = y + maskH - 1 + kLead < sourceRows ? s + kLead * srcStep : nullptr;
    float* ringNew = ring + slot * pitch;
    float* out = dst + y * dstStep;
    const int64_t f = first;
    ForEachUnitBlocked<float>(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
      constexpr int K = decltype(blocks)::value;
      const int64_t L = static_cast<int64_t>(hn::Lanes(d));
      using V = hn::Vec<decltype(d)>;
      if (ahead != nullptr) PrefetchAhead<K>(d, ahead, 0, 1, x);
      V r[K];
      const float* q = s + x;
      if (maskW == 3) {
        for (int i = 0; i < K; ++i)
          r[i] = Fold<kMax>(Fold<kMax>(hn::LoadU(d, q + i * L), hn::LoadU(d, q + i * L + 1)),
                            hn::LoadU(d, q + i * L + 2));
      } else {
        for (int i = 0; i < K; ++i) r[i] = hn::Set(d, StartValue<kMax, float>());
        for (int64_t k = 0; k < maskW; ++k)
          for (int i = 0; i < K; ++i) r[i] = Fold<kMax>(r[i], hn::LoadU(d, q + k + i * L));
      }
      for (int i = 0; i < K; ++i) hn::StoreU(r[i], d, ringNew + x + i * L);
      V acc[K];
      auto fold = [&](int64_t k0, int64_t k1) OXV_MORPH_LAMBDA_INLINE {
        for (int64_t k = k0; k < k1; ++k) {
          const float* rr = ring + k * pitch + x;
          for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, rr + i * L));
        }
      };
      if (maskH == 3) {
        const float* r0 = ring + f * pitch + x;
        const float* r1 = ring + (f + 1 == 3 ? 0 : f + 1) * pitch + x;
        for (int i = 0; i < K; ++i)
          acc[i] = Fold<kMax>(hn::LoadU(d, r0 + i * L), hn::LoadU(d, r1 + i * L));
      } else {
        for (int i = 0; i < K; ++i) acc[i] = hn::Set(d, StartValue<kMax, float>());
        // Window order without its last row (the new one, in slot f - 1).
        if (f == 0) {
          fold(0, maskH - 1);
        } else {
          fold(f, maskH);
          fold(0, f - 1);
        }
      }
      for (int i = 0; i < K; ++i) hn::StoreU(Fold<kMax>(acc[i], r[i]), d, out + x + i * L);
    });
    if (++slot == maskH) slot = 0;
    if (++first == maskH) first = 0;
  }
}

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

// Per-target entry points of one element type T, named with `Sfx` (a
// suffix of the type), for both operations; on targets without fused
// multiply-adds they are empty and never dispatched to.
#undef OXV_MORPH_VECTOR_ONLY
#if OXV_SIMD_FMA_TARGET
#define OXV_MORPH_VECTOR_ONLY(...) __VA_ARGS__
#else
#define OXV_MORPH_VECTOR_ONLY(...)
#endif

#ifndef OXV_MORPH_TARGET_PASSES
// The row and column passes.
#define OXV_MORPH_TARGET_PASSES(Sfx, T)                                                         \
  OXV_MORPH_TARGET_PASSES_OP(Sfx, T, Max, true)                                                 \
  OXV_MORPH_TARGET_PASSES_OP(Sfx, T, Min, false)
#define OXV_MORPH_TARGET_PASSES_OP(Sfx, T, Name, kMax)                                          \
  void RowKernel##Name##Sfx(const T* src, T* dst, int64_t len, int64_t count, int32_t stride) { \
    OXV_MORPH_VECTOR_ONLY(RowKernelT<kMax, T>(src, dst, len, count, stride);)                   \
  }                                                                                             \
  void ColumnKernel##Name##Sfx(const T* ring, uint64_t pitch, T* dst, int64_t len,              \
                               int64_t count, int64_t first) {                                  \
    OXV_MORPH_VECTOR_ONLY(ColumnKernelT<kMax, T>(ring, pitch, dst, len, count, first);)         \
  }
// The generic arbitrary-mask kernel.
#define OXV_MORPH_TARGET_MASK(Sfx, T)                                                           \
  OXV_MORPH_TARGET_MASK_OP(Sfx, T, Max, true)                                                   \
  OXV_MORPH_TARGET_MASK_OP(Sfx, T, Min, false)
#define OXV_MORPH_TARGET_MASK_OP(Sfx, T, Name, kMax)                                            \
  void MaskGeneric##Name##Sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep,           \
                              int64_t len, int64_t rows, int64_t maskW, int64_t maskH,          \
                              const uint8_t* mask, int32_t channels) {                          \
    OXV_MORPH_VECTOR_ONLY(MaskGenericT<kMax, T>(src, srcStep, dst, dstStep, len, rows, maskW,   \
                                                maskH, mask, channels);)                        \
  }
// The 3x3 cross.
#define OXV_MORPH_TARGET_CROSS(Sfx, T)                                                          \
  OXV_MORPH_TARGET_CROSS_OP(Sfx, T, Max, true)                                                  \
  OXV_MORPH_TARGET_CROSS_OP(Sfx, T, Min, false)
#define OXV_MORPH_TARGET_CROSS_OP(Sfx, T, Name, kMax)                                           \
  void MaskCross3##Name##Sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep,            \
                             int64_t len, int64_t rows, const uint8_t* mask, int32_t channels) { \
    OXV_MORPH_VECTOR_ONLY(MaskCross3T<kMax, T>(src, srcStep, dst, dstStep, len, rows, mask,     \
                                               channels);)                                      \
  }
// The full 3x3.
#define OXV_MORPH_TARGET_3X3(Sfx, T)                                                            \
  OXV_MORPH_TARGET_3X3_OP(Sfx, T, Max, true)                                                    \
  OXV_MORPH_TARGET_3X3_OP(Sfx, T, Min, false)
#define OXV_MORPH_TARGET_3X3_OP(Sfx, T, Name, kMax)                                             \
  void Kernel3x3##Name##Sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep,             \
                            int64_t len, int64_t height, int32_t d) {                           \
    OXV_MORPH_VECTOR_ONLY(Kernel3x3T<kMax, T>(src, srcStep, dst, dstStep, len, height, d);)     \
  }

// Under HWY_ONCE: the dispatch tables and the vec:: overloads for T.
#define OXV_MORPH_EXPORT_PAIR(name, Sfx) \
  HWY_EXPORT(name##Max##Sfx);            \
  HWY_EXPORT(name##Min##Sfx);
#define OXV_MORPH_DISPATCH(op, name, Sfx, ...)                      \
  (op == MorphOpDilate ? HWY_DYNAMIC_DISPATCH(name##Max##Sfx)       \
                       : HWY_DYNAMIC_DISPATCH(name##Min##Sfx))(__VA_ARGS__)
#define OXV_MORPH_EXPORT_PASSES(Sfx, T)                                                         \
  OXV_MORPH_EXPORT_PAIR(RowKernel, Sfx)                                                         \
  OXV_MORPH_EXPORT_PAIR(ColumnKernel, Sfx)                                                      \
  namespace vec {                                                                               \
  void rowKernel(MorphOp op, const T* src, T* dst, int64_t len, int64_t count, int32_t stride) { \
    OXV_MORPH_DISPATCH(op, RowKernel, Sfx, src, dst, len, count, stride);                       \
  }                                                                                             \
  void columnKernel(MorphOp op, const T* ring, uint64_t pitch, T* dst, int64_t len,             \
                    int64_t count, int64_t first) {                                             \
    OXV_MORPH_DISPATCH(op, ColumnKernel, Sfx, ring, pitch, dst, len, count, first);             \
  }                                                                                             \
  }
#define OXV_MORPH_EXPORT_MASK(Sfx, T)                                                           \
  OXV_MORPH_EXPORT_PAIR(MaskGeneric, Sfx)                                                       \
  namespace vec {                                                                               \
  void maskGeneric(MorphOp op, const T* src, int64_t srcStep, T* dst, int64_t dstStep,          \
                   int64_t len, int64_t rows, int64_t maskW, int64_t maskH,                     \
                   const uint8_t* mask, int32_t channels) {                                     \
    OXV_MORPH_DISPATCH(op, MaskGeneric, Sfx, src, srcStep, dst, dstStep, len, rows, maskW,      \
                       maskH, mask, channels);                                                  \
  }                                                                                             \
  }
// Under HWY_ONCE, for a unit that holds one operation of the generic kernel
// (8u: the two operations compile side by side): its dispatch table and
// vec::maskGeneric<Name>.
#define OXV_MORPH_EXPORT_MASK_OP(Sfx, T, Name)                                                 \
  HWY_EXPORT(MaskGeneric##Name##Sfx);                                                          \
  namespace vec {                                                                              \
  void maskGeneric##Name(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,  \
                         int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask,      \
                         int32_t channels) {                                                   \
    HWY_DYNAMIC_DISPATCH(MaskGeneric##Name##Sfx)(src, srcStep, dst, dstStep, len, rows, maskW, \
                                                 maskH, mask, channels);                       \
  }                                                                                            \
  }
#define OXV_MORPH_EXPORT_CROSS(Sfx, T)                                                          \
  OXV_MORPH_EXPORT_PAIR(MaskCross3, Sfx)                                                        \
  namespace vec {                                                                               \
  void maskCross3(MorphOp op, const T* src, int64_t srcStep, T* dst, int64_t dstStep,           \
                  int64_t len, int64_t rows, const uint8_t* mask, int32_t channels) {           \
    OXV_MORPH_DISPATCH(op, MaskCross3, Sfx, src, srcStep, dst, dstStep, len, rows, mask,        \
                       channels);                                                               \
  }                                                                                             \
  }
#define OXV_MORPH_EXPORT_3X3(Sfx, T)                                                            \
  OXV_MORPH_EXPORT_PAIR(Kernel3x3, Sfx)                                                         \
  namespace vec {                                                                               \
  void kernel3x3(MorphOp op, const T* src, int64_t srcStep, T* dst, int64_t dstStep,            \
                 int64_t len, int64_t height, int32_t d) {                                      \
    OXV_MORPH_DISPATCH(op, Kernel3x3, Sfx, src, srcStep, dst, dstStep, len, height, d);         \
  }                                                                                             \
  }
#endif  // OXV_MORPH_TARGET_PASSES

#endif  // OXV_MORPH_KERNELS_INL_H_
