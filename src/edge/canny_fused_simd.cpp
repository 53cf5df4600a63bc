// CannyBorder's fused paths: the derivative-and-magnitude row stages and the
// suppression row across many columns at once, compiled once per target.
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
#define HWY_TARGET_INCLUDE "edge/canny_fused_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "edge/canny_kernels.h"
#include "edge/canny_lanes-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::edge {
namespace HWY_NAMESPACE {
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

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const CannyFusedVectors* FusedVectors() {
#if OXV_SIMD_FMA_TARGET
  static constexpr CannyFusedVectors kTable = {
      FusedSuppress<CannySeedPair16>,
      FusedSuppress<CannySeedPair32>,
      {FusedRow<1, 1, 2, false>, FusedRow<1, 3, 10, false>, FusedRow<2, 0, 0, false>},
      {FusedRow<1, 1, 2, true>, FusedRow<1, 3, 10, true>, FusedRow<2, 0, 0, true>}};
  return &kTable;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::edge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::edge {

HWY_EXPORT(FusedVectors);

const CannyFusedVectors* cannyFusedVectors() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(FusedVectors)();
}

}  // namespace oxv::edge
#endif
