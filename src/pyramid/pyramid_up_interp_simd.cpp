// Pyramids, layer up: the generic pass's vector kernels, compiled once per
// target.  The row pass runs bordered rows as lanes (a chunk's source window
// transposed into a tile on the stack); the column pass runs the values of a
// destination row as lanes.  Each lane does the arithmetic of the plain
// kernel (pyramid_up_interp.h) in the same order, so the bits agree; the
// last values of a destination row go through the plain formulas.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each enabled target, so the path must
// resolve from the include directories and must change if the file moves.
#define HWY_TARGET_INCLUDE "pyramid/pyramid_up_interp_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "pyramid/pyramid_up_interp.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid::up {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

// trunc toward zero, saturating, NaN giving 0 (truncSaturate).
HWY_INLINE hn::Vec<DI> TruncSaturate(hn::Vec<DF> v) {
  // NaN lanes are cleared first because the conversion promises no particular value for them; it
  // saturates large values by itself, so 3e9 becomes 2147483647.
  return hn::ConvertTo(DI(), hn::IfThenZeroElse(hn::IsNaN(v), v));
}

// ---- per-type lanes ----------------------------------------------------------------------
template <class P>
struct Lanes;

template <>
struct Lanes<Arith8u> {
  using Acc = int32_t;
  using D = DI;
  // One tap of the 8-bit row sum. The integer tap doubles as a selector: kFractional sends the
  // product through the float weight, and other values are multiplied exactly in integers.
  static HWY_INLINE hn::Vec<DI> Row(hn::Vec<DI> A, int32_t tap, float w, hn::Vec<DI> v) {
    const DF df;
    const DI di;
    if (tap != kFractional) return hn::Add(A, hn::Mul(hn::Set(di, tap), v));
    // |w v| < 2^23: adding 0.5 in single precision is exact, as in double.
    const auto p = hn::Mul(hn::Set(df, w), hn::ConvertTo(df, v));
    // Each fractional product is rounded before it joins the integer sum, so the sum itself
    // carries no fraction: 0.25 times 10 gives 2.5, plus 0.5 gives 3. Rounding the total once
    // instead would change results.
    return hn::Add(A, hn::ConvertTo(di, hn::Add(p, hn::Set(df, 0.5f))));
  }
  static HWY_INLINE hn::Vec<DI> RowResult(hn::Vec<DI> A, float R) {
    const DF df;
    // 128 is half of 256, so the arithmetic shift by 8 rounds to nearest: a scaled sum of 300
    // becomes 428 and then 1, where the shift alone would also give 1, but 200 becomes 328 and
    // then 1 instead of 0.
    const auto t = hn::Add(hn::Mul(hn::ConvertTo(df, A), hn::Set(df, R)), hn::Set(df, 128.0f));
    return hn::ShiftRight<8>(TruncSaturate(t));
  }
  // Unlike Row, a fractional product is truncated here with no 0.5 added: 0.25 times 11 is 2.75
  // and contributes 2. The two must not be merged.
  static HWY_INLINE hn::Vec<DI> Column(hn::Vec<DI> V, int32_t tap, float w, hn::Vec<DI> a) {
    const DF df;
    const DI di;
    if (tap != kFractional) return hn::Add(V, hn::Mul(hn::Set(di, tap), a));
    // A finite weight times a converted integer is never NaN: the saturating
    // conversion alone gives truncSaturate's result.
    return hn::Add(V, hn::ConvertTo(di, hn::Mul(hn::Set(df, w), hn::ConvertTo(df, a))));
  }
  static HWY_INLINE void Store(hn::Vec<DI> V, float R, uint8_t* dst) {
    const DF df;
    const hn::Rebind<uint8_t, DI> d8;
    const auto t =
        hn::Add(hn::Mul(hn::ConvertTo(df, V), hn::Set(df, R)), hn::Set(df, 2097152.0f));
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<22>(TruncSaturate(t))), d8, dst);
  }
  static HWY_INLINE hn::Vec<DI> Load(const uint8_t* p) {
    return hn::PromoteTo(DI(), hn::LoadU(hn::Rebind<uint8_t, DI>(), p));
  }
};

// Arithmetic shared by the float accumulators. kFused must match the plain kernel of the same
// type, because a fused multiply-add rounds once and the separate form twice, which can change the
// last bit.
template <bool kFused>
struct FloatLanes {
  using Acc = float;
  using D = DF;
  static HWY_INLINE hn::Vec<DF> Add(hn::Vec<DF> A, float w, hn::Vec<DF> v) {
    const DF df;
    if constexpr (kFused) return hn::MulAdd(hn::Set(df, w), v, A);
    return hn::Add(A, hn::Mul(hn::Set(df, w), v));
  }
  // The unnamed tap parameter keeps the signature equal to that of the 8-bit lanes, so the pass
  // templates can call either one; here the float weight alone decides.
  static HWY_INLINE hn::Vec<DF> Row(hn::Vec<DF> A, int32_t, float w, hn::Vec<DF> v) {
    return Add(A, w, v);
  }
  static HWY_INLINE hn::Vec<DF> RowResult(hn::Vec<DF> A, float R) {
    return hn::Mul(A, hn::Set(DF(), R));
  }
  static HWY_INLINE hn::Vec<DF> Column(hn::Vec<DF> V, int32_t, float w, hn::Vec<DF> a) {
    return Add(V, w, a);
  }
};

template <>
struct Lanes<Arith16u> : FloatLanes<false> {
  static HWY_INLINE void Store(hn::Vec<DF> V, float R, uint16_t* dst) {
    const DF df;
    const DI di;
    const hn::Rebind<uint16_t, DI> d16;
    auto y = hn::Mul(V, hn::Set(df, R));
    // The comparison is false for NaN, which therefore passes through unchanged and is zeroed by
    // the next step. Both clamps must come before the conversion, which truncates: 1.9 is stored
    // as 1.
    y = hn::IfThenElse(hn::Gt(y, hn::Set(df, 65535.0f)), hn::Set(df, 65535.0f), y);
    y = hn::IfThenElseZero(hn::Gt(y, hn::Zero(df)), y);  // <= 0 and NaN: 0
    hn::StoreU(hn::DemoteTo(d16, hn::ConvertTo(di, y)), d16, dst);
  }
  static HWY_INLINE hn::Vec<DF> Load(const uint16_t* p) {
    const DF df;
    const DI di;
    return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(hn::Rebind<uint16_t, DI>(), p)));
  }
};

template <>
struct Lanes<Arith32f> : FloatLanes<false> {
  static HWY_INLINE void Store(hn::Vec<DF> V, float R, float* dst) {
    hn::StoreU(hn::Mul(V, hn::Set(DF(), R)), DF(), dst);
  }
  static HWY_INLINE hn::Vec<DF> Load(const float* p) { return hn::LoadU(DF(), p); }
};

template <>
struct Lanes<Arith32fFused> : FloatLanes<true> {
  static HWY_INLINE void Store(hn::Vec<DF> V, float R, float* dst) {
    hn::StoreU(hn::Mul(V, hn::Set(DF(), R)), DF(), dst);
  }
  static HWY_INLINE hn::Vec<DF> Load(const float* p) { return hn::LoadU(DF(), p); }
};

// ---- row pass ------------------------------------------------------------------------------
template <class P, int C>
void RowChunkT(const RowChunk& k) {
  using L = Lanes<P>;
  using Acc = typename L::Acc;
  using Pixel = typename P::Pixel;
  // The vector runs down the rows: one lane is one row, so the tap positions may be scattered
  // along the row without needing gathers.
  const typename L::D d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  // Both stack arrays are sized for at most kTileLanes lanes, and positions * C * N values must
  // also fit in the tile.
  HWY_DASSERT(N <= kTileLanes);
  alignas(64) Acc tile[kTileValues];
  alignas(64) Acc out[kTileLanes];
  const Pixel* const src = static_cast<const Pixel*>(k.bordered);
  Acc* const inter = static_cast<Acc*>(k.inter);
  const int64_t values = int64_t{k.positions} * C;
  for (int64_t y0 = 0; y0 < k.rows; y0 += N) {
    const int64_t n = std::min(N, k.rows - y0);
    for (int64_t lane = 0; lane < N; ++lane) {
      if (lane < n) {
        // borderedStride and interStride count elements, not bytes, since they are added to typed
        // pointers.
        const Pixel* row = src + (y0 + lane) * k.borderedStride;
        // Value i of all N rows ends up contiguous: with N = 8, value 5 of lane 2 goes to slot 42,
        // and one aligned load at slot 40 fetches value 5 of eight rows.
        for (int64_t i = 0; i < values; ++i) tile[i * N + lane] = static_cast<Acc>(row[i]);
      } else {
        // In the last, short group the spare lanes are zeroed so that the loads below read
        // initialised memory; their results are never copied out.
        for (int64_t i = 0; i < values; ++i) tile[i * N + lane] = Acc{0};
      }
    }
    for (int32_t o = 0; o < k.outputs; ++o) {
      for (int32_t j = 0; j < C; ++j) {
        auto acc = hn::Zero(d);
        // The taps of output o are entries first[o] up to but excluding first[o + 1], so first
        // needs outputs + 1 entries. Positions count pixels: with C = 3, position 4 and channel 1
        // select value 13.
        for (int32_t e = k.first[o]; e < k.first[o + 1]; ++e)
          acc = L::Row(acc, k.tap[e], k.w[e], hn::Load(d, tile + (int64_t{k.pos[e]} * C + j) * N));
        hn::Store(L::RowResult(acc, k.R[o]), d, out);
        Acc* at = inter + y0 * k.interStride + int64_t{o} * C + j;
        // Neighbouring lanes belong to different rows, so they are written one by one, interStride
        // apart, and only for the n rows that exist.
        for (int64_t lane = 0; lane < n; ++lane) at[lane * k.interStride] = out[lane];
      }
    }
  }
}

// ---- column pass ---------------------------------------------------------------------------
template <class P>
void ColumnRowT(const ColumnRow& k) {
  using L = Lanes<P>;
  using Acc = typename L::Acc;
  using Pixel = typename P::Pixel;
  const typename L::D d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  Pixel* const dst = static_cast<Pixel*>(k.dst);
  int64_t i = 0;
  // Only whole vectors are stored, so nothing past k.values is written: 19 values with N = 8 take
  // two vectors, and values 16 to 18 go to the loop below.
  for (; i + N <= k.values; i += N) {
    auto acc = hn::Zero(d);
    for (int32_t e = 0; e < k.count; ++e)
      acc = L::Column(acc, k.tap[e], k.w[e],
                      hn::LoadU(d, static_cast<const Acc*>(k.rows[e]) + i));
    L::Store(acc, k.R, dst + i);
  }
  for (; i < k.values; ++i) {
    Acc V{0};
    for (int32_t e = 0; e < k.count; ++e) {
      const Acc a = static_cast<const Acc*>(k.rows[e])[i];
      if constexpr (std::is_same_v<P, Arith8u>) {
        // This repeats the tap selection of the vector Column, so a value does not depend on which
        // side of the split it falls.
        V = k.tap[e] != kFractional
                ? P::columnExact(V, static_cast<typename P::Tap>(k.tap[e]), a)
                : P::columnFractional(V, k.w[e], a);
      } else {
        V = P::columnFractional(V, k.w[e], a);  // the exact weight is the tap itself
      }
    }
    dst[i] = P::columnResult(V, k.R);
  }
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

RowChunkFn VectorRowChunk(int32_t which) {
#if OXV_SIMD_FMA_TARGET
  // The index is the numeric value of UpKernel, so the entries must follow the enumerator order,
  // and which must lie in 0 to 6.
  static constexpr RowChunkFn kTable[] = {
      RowChunkT<Arith8u, 1>,  RowChunkT<Arith8u, 3>,  RowChunkT<Arith16u, 1>,
      RowChunkT<Arith16u, 3>, RowChunkT<Arith32f, 1>, RowChunkT<Arith32f, 3>,
      RowChunkT<Arith32fFused, 1>};
  return kTable[which];
#else
  (void)which;
  // A null pointer reports that this target has no vector kernel.
  return nullptr;
#endif
}

ColumnRowFn VectorColumnRow(int32_t which) {
#if OXV_SIMD_FMA_TARGET
  // The column pass ignores channels, so the one-channel and three-channel kernels share an entry;
  // the repeats keep the indices equal to those of the row table.
  static constexpr ColumnRowFn kTable[] = {
      ColumnRowT<Arith8u>,  ColumnRowT<Arith8u>,  ColumnRowT<Arith16u>,     ColumnRowT<Arith16u>,
      ColumnRowT<Arith32f>, ColumnRowT<Arith32f>, ColumnRowT<Arith32fFused>};
  return kTable[which];
#else
  (void)which;
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid::up
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid::up {

HWY_EXPORT(VectorRowChunk);
HWY_EXPORT(VectorColumnRow);

// Null can come from two places: SIMD switched off, or a dispatched target built without the
// kernels. Callers must test the result before calling it.
RowChunkFn vectorRowChunk(UpKernel kernel) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorRowChunk)(static_cast<int32_t>(kernel))
                         : nullptr;
}
ColumnRowFn vectorColumnRow(UpKernel kernel) {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorColumnRow)(static_cast<int32_t>(kernel))
                         : nullptr;
}

}  // namespace oxv::pyramid::up
#endif  // HWY_ONCE
