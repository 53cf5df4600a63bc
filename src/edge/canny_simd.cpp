// Canny: the vector row kernels of both forms, compiled once per target,
// and the one table per target that holds them (CannyVectors).
//
// Canny from given derivatives: the magnitude and suppression rows across
// many columns at once.  Every lane computes the rules of canny_kernels.h
// with the same operations.  A row of at least one vector ends with a vector
// placed at its last column, which recomputes some columns with the same
// results (no kernel reads what it writes) and pushes seeds only for the
// columns not yet done; shorter rows go through the plain kernels.  No
// column outside the row is read or written.
//
// CannyBorder's fused paths: the derivative-and-magnitude row stages and the
// suppression row across many columns at once.
//
// A row stage works in chunks of columns.  First each window column j gets
// its vertical terms in 16-bit lanes: 3x3  S = side * (top + bottom) +
// middle * centre (as three products) and V = bottom - top;  5x5  S = the
// (1, 4, 6, 4, 1) sum and D = (row +2 - row -2) + 2 (row +1 - row -1).  The
// columns of the region are loaded from the window rows; the columns beyond
// the region (at most r on a side) come from the border rule pixel by pixel.
// Then each pixel combines its neighbours' terms in 32-bit lanes:  3x3
// gx = S(x+1) - S(x-1), gy = side (V(x-1) + V(x+1)) + middle V(x);  5x5
// gx = (S(x+2) - S(x-2)) + 2 (S(x+1) - S(x-1)), gy = (D(x-2) + D(x+2)) +
// 4 (D(x-1) + D(x+1)) + 6 D(x).  These are the window sums of the plain
// stages regrouped; every term is an exact integer (|S| <= 4080, |V| <= 255,
// |D| <= 765), so the derivatives, and the magnitudes and codes made from
// them with the plain operations, are the plain stages' bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "edge/canny_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "edge/canny_kernels.h"
#include "edge/canny_lanes-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::edge {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using lanes::coverRow;

using D32 = hn::ScalableTag<int32_t>;
using DF = hn::Rebind<float, D32>;
using D16H = hn::Rebind<int16_t, D32>;  // as many i16 lanes as i32 lanes
using D8 = hn::Rebind<uint8_t, D32>;
using D16 = hn::ScalableTag<int16_t>;
using D8H = hn::Rebind<uint8_t, D16>;

// ======== Canny from given derivatives ========================================

// ---- magnitudes ----------------------------------------------------------------

template <int32_t Norm>
void Magnitude16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                  int64_t count) {
  const D32 d32;
  const D16H d16h;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  if (count < N) return plain::magnitudeRow<int16_t, Norm, CannyPass::kAbove>(dx, dy, out, low, 0, count);
  const auto lowV = hn::Set(d32, low);
  coverRow(count, N, [&](int64_t x, int64_t) {
    auto a = hn::PromoteTo(d32, hn::LoadU(d16h, dx + x));
    auto b = hn::PromoteTo(d32, hn::LoadU(d16h, dy + x));
    hn::Vec<D32> m;
    if constexpr (Norm == 2) {
      m = hn::Min(hn::Add(hn::Abs(a), hn::Abs(b)), hn::Set(d32, 65535));
    } else {
      a = hn::Max(a, hn::Set(d32, -32767));
      b = hn::Max(b, hn::Set(d32, -32767));
      m = hn::Add(hn::Mul(a, a), hn::Mul(b, b));
    }
    hn::StoreU(hn::IfThenElseZero(hn::Gt(m, lowV), m), d32, out + x);
  });
}

template <int32_t Norm, CannyPass Pass>
void Magnitude32f(const float* dx, const float* dy, float* out, float low, int64_t count) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (count < N) return plain::magnitudeRow<float, Norm, Pass>(dx, dy, out, low, 0, count);
  const auto lowV = hn::Set(df, low);
  coverRow(count, N, [&](int64_t x, int64_t) {
    const auto a = hn::LoadU(df, dx + x), b = hn::LoadU(df, dy + x);
    const auto m = Norm == 2 ? hn::Add(hn::Abs(a), hn::Abs(b)) : hn::MulAdd(a, a, hn::Mul(b, b));
    const auto pass = Pass == CannyPass::kAtLeast ? hn::Ge(m, lowV) : hn::Gt(m, lowV);
    hn::StoreU(hn::IfThenElseZero(pass, m), df, out + x);
  });
}

// ---- suppression -----------------------------------------------------------------

// Absolute values as floats and the opposite-sign mask of one block.
HWY_INLINE void loadDerivatives(const int16_t* dx, const int16_t* dy, int64_t x,
                                hn::Vec<DF>& ax, hn::Vec<DF>& ay, hn::Mask<D32>& opposite) {
  const D32 d32;
  const D16H d16h;
  const DF df;
  const auto a = hn::PromoteTo(d32, hn::LoadU(d16h, dx + x));
  const auto b = hn::PromoteTo(d32, hn::LoadU(d16h, dy + x));
  ax = hn::ConvertTo(df, hn::Abs(a));
  ay = hn::ConvertTo(df, hn::Abs(b));
  opposite = hn::Lt(hn::Xor(a, b), hn::Zero(d32));
}
HWY_INLINE void loadDerivatives(const float* dx, const float* dy, int64_t x, hn::Vec<DF>& ax,
                                hn::Vec<DF>& ay, hn::Mask<D32>& opposite) {
  const D32 d32;
  const DF df;
  const auto a = hn::LoadU(df, dx + x), b = hn::LoadU(df, dy + x);
  ax = hn::Abs(a);
  ay = hn::Abs(b);
  opposite = hn::Lt(hn::Xor(hn::BitCast(d32, a), hn::BitCast(d32, b)), hn::Zero(d32));
}

// The candidates of one block: v and h the vertical and horizontal
// directions, opp the anti-diagonal one among the diagonals.
template <class DM, class M>
HWY_INLINE hn::Mask<DM> localMaxima(DM dm, const M* above, const M* mid, const M* below,
                                    int64_t x, hn::Vec<DM> m, hn::Mask<DM> v, hn::Mask<DM> h,
                                    hn::Mask<DM> opp) {
  const lanes::LocalMaxima<DM> t(dm, above, mid, below, x, m);
  const auto diagonal = hn::Or(hn::And(opp, t.anti), hn::AndNot(opp, t.diagonal));
  const auto notVertical = hn::Or(hn::And(h, t.horizontal), hn::AndNot(h, diagonal));
  return hn::Or(hn::And(v, t.vertical), hn::AndNot(v, notVertical));
}

template <class D, class Pair>
int64_t Suppress(const D* dx, const D* dy, const CannyMagnitude<D>* above,
                 const CannyMagnitude<D>* mid, const CannyMagnitude<D>* below, uint8_t* map,
                 Pair* stack, int64_t count, CannyMagnitude<D> high, int64_t width, int64_t row) {
  using M = CannyMagnitude<D>;
  const hn::Rebind<M, D32> dm;
  const D32 d32;
  const DF df;
  const D8 d8;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  if (width < N)
    return plain::suppressRow<D, Pair>(dx, dy, above, mid, below, map, stack, count, high, 0,
                                       width, row);
  const auto t67 = hn::Set(df, kCannyTan67), t22 = hn::Set(df, kCannyTan22);
  auto mark = [&](int64_t x, hn::Vec<decltype(dm)> m) {
    hn::Vec<DF> ax, ay;
    hn::Mask<D32> opp;
    loadDerivatives(dx, dy, x, ax, ay, opp);
    const auto v = hn::RebindMask(dm, hn::Gt(ay, hn::Mul(ax, t67)));
    const auto h = hn::RebindMask(dm, hn::Lt(ay, hn::Mul(ax, t22)));
    const auto cand = localMaxima(dm, above, mid, below, x, m, v, h, hn::RebindMask(dm, opp));
    const auto bytes = hn::IfThenElseZero(hn::RebindMask(d32, cand), hn::Set(d32, kCannyCandidate));
    hn::StoreU(hn::DemoteTo(d8, bytes), d8, map + x);
    return cand;
  };
  return lanes::suppressRow(dm, mid, high, width, stack, count, row, mark);
}

// ======== CannyBorder's fused paths ===========================================

// Columns per chunk of a row stage.
constexpr int64_t kChunk = 256;

// The vertical terms of one window column from its 2r + 1 pixels.
template <int R, int32_t Side, int32_t Middle>
HWY_INLINE void columnTerms(const int32_t* p, int16_t* s, int16_t* v) {
  if constexpr (R == 1) {
    *s = static_cast<int16_t>(Side * p[0] + Middle * p[1] + Side * p[2]);
    *v = static_cast<int16_t>(p[2] - p[0]);
  } else {
    *s = static_cast<int16_t>(p[0] + 4 * p[1] + 6 * p[2] + 4 * p[3] + p[4]);
    *v = static_cast<int16_t>((p[4] - p[0]) + 2 * (p[3] - p[1]));
  }
}

template <int R, int32_t Side, int32_t Middle, bool L2>
void FusedRow(const CannyWindowRow* rows, int64_t w, uint32_t borderType, int32_t value,
              float low, float* mag, uint8_t* code) {
  const D32 d32;
  const DF df;
  const D16H d16h;
  const D8 d8;
  const D16 d16;
  const D8H d8h;
  const int64_t N32 = static_cast<int64_t>(hn::Lanes(d32));
  const int64_t N16 = static_cast<int64_t>(hn::Lanes(d16));
  if (w < N32) {
    if constexpr (R == 1)
      plain::stage3x3<L2>(rows, w, Side, Middle, borderType, value, low, mag, code, 0, w);
    else
      plain::stage5x5<L2>(rows, w, borderType, value, low, mag, code, 0, w);
    return;
  }
  constexpr int K = 2 * R + 1;
  HWY_ALIGN int16_t sTerm[kChunk + 2 * R + 64];
  HWY_ALIGN int16_t vTerm[kChunk + 2 * R + 64];
  const auto lowV = hn::Set(df, low);
  const auto t67 = hn::Set(df, kCannyTan67), t22 = hn::Set(df, kCannyTan22);

  for (int64_t start = 0; start < w;) {
    const int64_t x1 = start + kChunk < w ? start + kChunk : w;
    const int64_t x0 = x1 - start < N32 ? x1 - N32 : start;
    start = x1;
    const int64_t jLo = x0 - R, jHi = x1 + R;
    const int64_t inLo = jLo > 0 ? jLo : 0, inHi = jHi < w ? jHi : w;
    // The terms of column j are sTerm[j - jLo] and vTerm[j - jLo].

    // Columns beyond the region, by the border rule.
    auto scalarColumn = [&](int64_t j) {
      int32_t p[K];
      for (int i = 0; i < K; ++i) p[i] = pixel::windowPixel(rows[i], j, w, borderType, value);
      columnTerms<R, Side, Middle>(p, sTerm + (j - jLo), vTerm + (j - jLo));
    };
    for (int64_t j = jLo; j < inLo; ++j) scalarColumn(j);
    for (int64_t j = inHi; j < jHi; ++j) scalarColumn(j);

    // Columns of the region.
    if (inHi - inLo < N16) {
      for (int64_t j = inLo; j < inHi; ++j) scalarColumn(j);
    } else {
      coverRow(inHi - inLo, N16, [&](int64_t off, int64_t) {
        const int64_t j = inLo + off;
        hn::Vec<D16> p[K];
        for (int i = 0; i < K; ++i)
          p[i] = hn::PromoteTo(d16, hn::LoadU(d8h, rows[i].p + (j & rows[i].mask)));
        hn::Vec<D16> sv, vv;
        if constexpr (R == 1) {
          sv = hn::Add(hn::Add(hn::Mul(hn::Set(d16, Side), p[0]), hn::Mul(hn::Set(d16, Middle), p[1])),
                       hn::Mul(hn::Set(d16, Side), p[2]));
          vv = hn::Sub(p[2], p[0]);
        } else {
          const auto four = hn::Set(d16, 4), six = hn::Set(d16, 6);
          sv = hn::Add(hn::Add(hn::Add(hn::Add(p[0], hn::Mul(four, p[1])), hn::Mul(six, p[2])),
                               hn::Mul(four, p[3])),
                       p[4]);
          const auto two = hn::Set(d16, 2);
          vv = hn::Add(hn::Sub(p[4], p[0]), hn::Mul(two, hn::Sub(p[3], p[1])));
        }
        hn::StoreU(sv, d16, sTerm + (j - jLo));
        hn::StoreU(vv, d16, vTerm + (j - jLo));
      });
    }

    // Pixels of the chunk.
    for (int64_t x = x0;; x += N32) {
      if (x + N32 > x1) x = x1 - N32;
      auto term = [&](const int16_t* t, int64_t k) {
        return hn::PromoteTo(d32, hn::LoadU(d16h, t + (x + k - jLo)));
      };
      hn::Vec<D32> gx, gy;
      if constexpr (R == 1) {
        gx = hn::Sub(term(sTerm, 1), term(sTerm, -1));
        gy = hn::Add(hn::Mul(hn::Set(d32, Side), hn::Add(term(vTerm, -1), term(vTerm, 1))),
                     hn::Mul(hn::Set(d32, Middle), term(vTerm, 0)));
      } else {
        gx = hn::Add(hn::Sub(term(sTerm, 2), term(sTerm, -2)),
                     hn::Mul(hn::Set(d32, 2), hn::Sub(term(sTerm, 1), term(sTerm, -1))));
        gy = hn::Add(hn::Add(hn::Add(term(vTerm, -2), term(vTerm, 2)),
                             hn::Mul(hn::Set(d32, 4), hn::Add(term(vTerm, -1), term(vTerm, 1)))),
                     hn::Mul(hn::Set(d32, 6), term(vTerm, 0)));
      }
      const auto ax = hn::ConvertTo(df, hn::Abs(gx)), ay = hn::ConvertTo(df, hn::Abs(gy));
      const auto m = L2 ? hn::Sqrt(hn::MulAdd(ay, ay, hn::Mul(ax, ax))) : hn::Add(ax, ay);
      const auto pass = hn::RebindMask(d32, hn::Gt(m, lowV));
      const auto vertical = hn::RebindMask(d32, hn::Gt(ay, hn::Mul(ax, t67)));
      const auto horizontal = hn::RebindMask(d32, hn::Lt(ay, hn::Mul(ax, t22)));
      const auto opposite = hn::Lt(hn::Xor(gx, gy), hn::Zero(d32));
      auto c = hn::IfThenElse(opposite, hn::Set(d32, kCannySectorAntiDiagonal),
                              hn::Set(d32, kCannySectorDiagonal));
      c = hn::IfThenElse(horizontal, hn::Set(d32, kCannySectorHorizontal), c);
      c = hn::IfThenElse(vertical, hn::Set(d32, kCannySectorVertical), c);
      c = hn::IfThenElse(pass, c, hn::Set(d32, kCannySectorDiagonal));
      hn::StoreU(hn::IfThenElseZero(hn::RebindMask(df, pass), m), df, mag + x);
      hn::StoreU(hn::DemoteTo(d8, c), d8, code + x);
      if (x + N32 >= x1) break;
    }
  }
}

template <class Pair>
int64_t FusedSuppress(const float* above, const float* mid, const float* below, uint8_t* code,
                      Pair* stack, int64_t count, float high, int64_t width, int64_t row) {
  const D32 d32;
  const DF df;
  const D8 d8;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  if (width < N)
    return plain::fusedSuppressRow<Pair>(above, mid, below, code, stack, count, high, 0, width,
                                         row);
  auto mark = [&](int64_t x, hn::Vec<DF> m) {
    const auto c = hn::PromoteTo(d32, hn::LoadU(d8, code + x));
    auto is = [&](int32_t k) { return hn::RebindMask(df, hn::Eq(c, hn::Set(d32, k))); };
    const lanes::LocalMaxima<DF> t(df, above, mid, below, x, m);
    const auto cand = hn::Or(hn::Or(hn::And(is(kCannySectorHorizontal), t.horizontal),
                                    hn::And(is(kCannySectorVertical), t.vertical)),
                             hn::Or(hn::And(is(kCannySectorAntiDiagonal), t.anti),
                                    hn::And(is(kCannySectorDiagonal), t.diagonal)));
    const auto out = hn::IfThenElse(hn::RebindMask(d32, cand), hn::Set(d32, kCannyCandidate), c);
    hn::StoreU(hn::DemoteTo(d8, out), d8, code + x);
    return cand;
  };
  return lanes::suppressRow(df, mid, high, width, stack, count, row, mark);
}

constexpr CannyVectors kTable = {
    {Magnitude16s<2>, Magnitude16s<4>, Magnitude32f<2, CannyPass::kAtLeast>,
     Magnitude32f<2, CannyPass::kAbove>, Magnitude32f<4, CannyPass::kAbove>,
     Suppress<int16_t, CannySeedPair16>, Suppress<int16_t, CannySeedPair32>,
     Suppress<float, CannySeedPair16>, Suppress<float, CannySeedPair32>},
    {FusedSuppress<CannySeedPair16>,
     FusedSuppress<CannySeedPair32>,
     {FusedRow<1, 1, 2, false>, FusedRow<1, 3, 10, false>, FusedRow<2, 0, 0, false>},
     {FusedRow<1, 1, 2, true>, FusedRow<1, 3, 10, true>, FusedRow<2, 0, 0, true>}}};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(CannyVectors, Vectors, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::edge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::edge {

OXV_SIMD_VECTOR_QUERY(CannyVectors, cannyVectors, Vectors)
const CannyRowVectors* cannyRowVectors() {
  const CannyVectors* v = cannyVectors();
  return v != nullptr ? &v->rows : nullptr;
}
const CannyFusedVectors* cannyFusedVectors() {
  const CannyVectors* v = cannyVectors();
  return v != nullptr ? &v->fused : nullptr;
}

}  // namespace oxv::edge
#endif
