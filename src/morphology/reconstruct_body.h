// The plain bodies of reconstruction: selections, limited runs, row extrema
// and the raster-pass templates.  One template serves every element type,
// operation, neighbourhood and pass direction; the per-type choices are in
// Elem<T>.  These are the reference the vector kernels match bit for bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "morphology/reconstruct.h"

namespace oxv::reconstruct {

template <class T>
struct Elem {
  static constexpr bool kFloat = std::is_floating_point_v<T>;
  // Iterated forward pass, p = 0: the start row's change is assigned to its
  // flag (16u) or merged into it (the others).
  static constexpr bool kAssignStartFlagAtZero = std::is_same_v<T, uint16_t>;
  // Evaluation order of the 3-wide row extremum: 64f folds the right-hand
  // operand first (it differs from the others only in signs of zero).
  static constexpr bool kRightFirst = std::is_same_v<T, double>;
};

// up: the operation's extremum (dilation max, erosion min); cap: the other.
// Both keep the operand order: the second operand wins ties and NaN.
template <class Op, class T>
inline T up(T a, T b) {
  if constexpr (Op::kErode)
    return a < b ? a : b;
  else
    return a > b ? a : b;
}
template <class Op, class T>
inline T cap(T a, T b) {
  if constexpr (Op::kErode)
    return a > b ? a : b;
  else
    return a < b ? a : b;
}

// A written value counts as a change when it compares unequal to the old one;
// a NaN written over a NaN does not count (so every call ends).
template <class T>
inline bool differs(T v, T old) {
  if constexpr (Elem<T>::kFloat)
    return !(v == old) && !(v != v && old != old);
  else
    return v != old;
}

// ---- limited runs ---------------------------------------------------------------
// Forward run of S into M: r = S[0]; r = cap(L[x], up(S[x], r)); M[x] = r.  Each
// step reads S[x], L[x] and M[x] after the earlier steps' writes, so rows that
// share memory give the pixel loop's values.  Returns whether a pixel changed.
template <class Op, bool Report, class T>
inline bool runForward(const T* S, const T* L, T* M, int32_t width) {
  T r = S[0];
  bool changed = false;
  for (int64_t x = 0; x < width; ++x) {
    const T v = cap<Op>(L[x], up<Op>(S[x], r));
    if constexpr (Report) changed |= differs(v, M[x]);
    M[x] = v;
    r = v;
  }
  return changed;
}

template <class Op, bool Report, class T>
inline bool runBackward(const T* S, const T* L, T* M, int32_t width) {
  if (width < 1) return false;
  T r = S[width - 1];
  bool changed = false;
  for (int64_t x = int64_t{width} - 1; x >= 0; --x) {
    const T v = cap<Op>(L[x], up<Op>(S[x], r));
    if constexpr (Report) changed |= differs(v, M[x]);
    M[x] = v;
    r = v;
  }
  return changed;
}

// ---- plain row kernels --------------------------------------------------------------
namespace plain {

template <class Op, class T>
inline void extremum(const T* pA, const T* pB, T* pDst, uint64_t len) {
  for (uint64_t i = 0; i < len; ++i) pDst[i] = up<Op>(pA[i], pB[i]);
}

// Window 3, anchor 1, rows of 1 to 3 pixels, in the type's order.
template <class Op, class T>
inline void rowWindow3(const T* s, T* d, int32_t w) {
  constexpr bool kB = Elem<T>::kRightFirst;
  if (w == 1) {
    d[0] = s[0];
  } else if (w == 2) {
    const T m = kB ? up<Op>(s[1], s[0]) : up<Op>(s[0], s[1]);
    d[0] = m;
    d[1] = m;
  } else if (w == 3) {
    d[0] = kB ? up<Op>(s[1], s[0]) : up<Op>(s[0], s[1]);
    d[1] = kB ? up<Op>(s[2], d[0]) : up<Op>(d[0], s[2]);
    d[2] = kB ? up<Op>(s[1], s[2]) : up<Op>(s[2], s[1]);
  }
}

// The first even output that the pair loop of rowMax3 does not reach: the
// middle pairs cover outputs 2 .. middleEnd(w) - 1.
constexpr int64_t middleEnd(int64_t w) { return (w & 1) ? w - 1 : w - 2; }

// Middle pairs of the 3-wide extremum from output x (even) to middleEnd.
template <class Op, class T>
inline void rowMiddlePairs(const T* s, T* d, int64_t x, int64_t end) {
  for (; x < end; x += 2) {
    if constexpr (Elem<T>::kRightFirst) {
      const T q = up<Op>(s[x + 1], s[x]);
      d[x] = up<Op>(q, s[x - 1]);
      d[x + 1] = up<Op>(q, s[x + 2]);
    } else {
      const T q = up<Op>(s[x], s[x + 1]);
      d[x] = up<Op>(s[x - 1], q);
      d[x + 1] = up<Op>(q, s[x + 2]);
    }
  }
}

// The two ends of the 3-wide extremum of a row of 4 or more pixels.
template <class Op, class T>
inline void rowEnds3(const T* s, T* d, int64_t w) {
  if constexpr (Elem<T>::kRightFirst) {
    d[0] = up<Op>(s[1], s[0]);
    d[1] = up<Op>(s[2], d[0]);
    d[w - 1] = up<Op>(s[w - 2], s[w - 1]);
    if ((w & 1) == 0) d[w - 2] = up<Op>(s[w - 3], d[w - 1]);
  } else {
    d[0] = up<Op>(s[0], s[1]);
    d[1] = up<Op>(d[0], s[2]);
    d[w - 1] = up<Op>(s[w - 1], s[w - 2]);
    if ((w & 1) == 0) d[w - 2] = up<Op>(d[w - 1], s[w - 3]);
  }
}

template <class Op, class T>
inline void row3(const T* s, T* d, int32_t w) {
  rowMiddlePairs<Op>(s, d, 2, middleEnd(w));
  rowEnds3<Op>(s, d, w);
}

}  // namespace plain

// ---- raster passes --------------------------------------------------------------------
// Rows are addressed from the start row in 64 bits.
template <class T>
inline T* rowOf(T* base, int32_t step, int64_t k) {
  return base + static_cast<ptrdiff_t>(k) * step;
}

// Combine the neighbour row N with M into dst (which may be M).
template <class Op, bool Eight, class T>
inline void combine(const T* N, const T* M, T* dst, int32_t width, T* pExtremum) {
  const Op op;
  if constexpr (Eight) {
    if (width > 3)
      rowExtremum3(op, N, pExtremum, width, 3, 1);
    else
      rowExtremumWindow(op, N, pExtremum, width, 3, 1);
    extremumVector(op, pExtremum, M, dst, static_cast<uint32_t>(width));
  } else {
    extremumVector(op, N, M, dst, static_cast<uint32_t>(width));
  }
}

template <class Op, bool Eight, bool Forward, class T>
void firstPass(const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, int32_t width,
               int32_t yStart, int32_t yEnd, int32_t firstRow, T* pExtremum) {
  constexpr int64_t dir = Forward ? 1 : -1;
  int64_t y = yStart;
  if (firstRow != 0) {
    runForward<Op, false>(pMarker, pLim, pMarker, width);
    runBackward<Op, false>(pMarker, pLim, pMarker, width);
    y += dir;
  }
  for (; Forward ? y < yEnd : y > yEnd; y += dir) {
    const int64_t k = y - yStart;
    T* M = rowOf(pMarker, markerStep, k);
    const T* N = rowOf(pMarker, markerStep, k - dir);
    const T* L = rowOf(pLim, limStep, k);
    combine<Op, Eight>(N, M, M, width, pExtremum);
    runForward<Op, false>(M, L, M, width);
    runBackward<Op, false>(M, L, M, width);
  }
}

template <class Op, bool Eight, bool Forward, class T>
int32_t iterPass(const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, int32_t width,
                 int32_t yStart, int32_t yEnd, int32_t p, uint8_t* pFlags, T* pCombine,
                 T* pExtremum) {
  constexpr int64_t dir = Forward ? 1 : -1;
  int32_t count = 0;
  bool carry = false;
  const int64_t s = yStart;
  if (p > 0) {
    if (pFlags[s] != 0) {
      const bool ch = Forward ? runForward<Op, true>(pMarker, pLim, pMarker, width)
                              : runBackward<Op, true>(pMarker, pLim, pMarker, width);
      pFlags[s] = ch;
      count = ch;
      carry = ch;
    }
  } else if (p == 0) {
    const bool ch = Forward ? runForward<Op, true>(pMarker, pLim, pMarker, width)
                            : runBackward<Op, true>(pMarker, pLim, pMarker, width);
    if (Forward && Elem<T>::kAssignStartFlagAtZero)
      pFlags[s] = ch;
    else
      pFlags[s] = static_cast<uint8_t>(pFlags[s] | ch);
  }
  for (int64_t y = s + dir; Forward ? y < yEnd : y > yEnd; y += dir) {
    if (!carry && pFlags[y] == 0) continue;
    const int64_t k = y - s;
    T* M = rowOf(pMarker, markerStep, k);
    const T* N = rowOf(pMarker, markerStep, k - dir);
    const T* L = rowOf(pLim, limStep, k);
    combine<Op, Eight>(N, M, pCombine, width, pExtremum);
    bool ch;
    if (p > 0) {
      ch = Forward ? runForward<Op, true>(pCombine, L, M, width)
                   : runBackward<Op, true>(pCombine, L, M, width);
    } else {
      const bool a = runForward<Op, true>(pCombine, L, M, width);
      const bool b = runBackward<Op, true>(M, L, M, width);
      ch = a || b;
    }
    pFlags[y] = ch;
    pFlags[y - dir] = static_cast<uint8_t>(pFlags[y - dir] | ch);
    count += ch;
    carry = ch;
  }
  return count;
}

}  // namespace oxv::reconstruct
