// Pyramids: the resampling row passes across eight elements at a time,
// compiled once per target.  Every element goes through exactly the
// operations of the plain passes (resample.h): positions as one rounded
// product of the converted index and the rate, the evaluation forms with
// MulAdd where the plain pass has std::fma, truncation and conversion as
// there.  Three channels run in blocks of eight pixels (three vectors) whose
// lanes know their pixel and channel from small tables.  The row pass
// gathers its samples (32-bit planes only; the 8u plane's row pass stays
// plain); elements left over run the plain per-element code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/resample_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <type_traits>

#include "frame/simd.h"
#include "pyramid/resample.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

using MI = hn::Mask<DI>;

constexpr int64_t kLanes = 8;

// Lane l of vector v in a block of eight three-channel pixels: element
// 8v + l is channel (8v + l) mod 3 of pixel (8v + l) / 3.
alignas(32) constexpr int32_t kPixelOf[3][8] = {
    {0, 0, 0, 1, 1, 1, 2, 2}, {2, 3, 3, 3, 4, 4, 4, 5}, {5, 5, 6, 6, 6, 7, 7, 7}};
alignas(32) constexpr int32_t kChannelOf[3][8] = {
    {0, 1, 2, 0, 1, 2, 0, 1}, {2, 0, 1, 2, 0, 1, 2, 0}, {1, 2, 0, 1, 2, 0, 1, 2}};

// ---- plane elements as vectors -----------------------------------------------------------
#include "frame/load_float-inl.h"

template <class Work>
HWY_INLINE VI loadI(const Work* p) {
  if constexpr (std::is_same_v<Work, int32_t>) {
    return hn::LoadU(DI(), p);
  } else {
    return hn::PromoteTo(DI(), hn::LoadU(hn::Rebind<int16_t, DI>(), p));
  }
}

// The interpolated float truncated into the plane's type (as lanes of i32).
template <class Work>
HWY_INLINE VI truncateLanes(VF v) {
  const VI t = hn::ConvertTo(DI(), v);  // toward zero; beyond the range: INT32_MAX / MIN
  if constexpr (std::is_same_v<Work, int16_t>) {
    const DI di;
    return hn::Min(hn::Max(t, hn::Set(di, -32768)), hn::Set(di, 32767));
  } else {
    return t;
  }
}

// Plane values (i32 lanes) as 8u or 16u pixels: (v + 4) >> 3 clamped,
// formed as ((v >> 1) + 2) >> 2 so that nothing overflows.
template <class Dst>
HWY_INLINE void storeConverted(VI v, Dst* out) {
  const DI di;
  const VI r = hn::ShiftRight<2>(hn::Add(hn::ShiftRight<1>(v), hn::Set(di, 2)));
  const hn::Rebind<Dst, DI> dd;
  hn::StoreU(hn::DemoteTo(dd, r), dd, out);
}

// ---- evaluation forms -----------------------------------------------------------------------
// ch0 (mask): lanes of channel 0.  Ch 1: one channel.
template <class Work, int32_t Ch>
HWY_INLINE VF evaluate(VF a, VF b, VF f, VF omf, hn::Mask<DF> ch0, ResamplePass pass) {
  const DF df;
  if constexpr (std::is_same_v<Work, float>) {
    if constexpr (Ch == 1) {
      return hn::MulAdd(hn::Sub(b, a), f, a);
    } else {
      return hn::IfThenElse(ch0, hn::MulAdd(f, b, hn::Mul(omf, a)), hn::MulAdd(omf, a, hn::Mul(f, b)));
    }
  } else {
    const VF half = hn::Set(df, 0.5f);
    if constexpr (Ch == 1) {
      return hn::MulAdd(f, hn::Sub(b, a), hn::Add(a, half));
    } else {
      const VF second = hn::MulAdd(omf, a, hn::MulAdd(b, f, half));
      if (std::is_same_v<Work, int32_t> && pass == ResamplePass::kRow) return second;
      return hn::IfThenElse(ch0, hn::MulAdd(f, b, hn::MulAdd(a, omf, half)), second);
    }
  }
}

template <class Work>
HWY_INLINE hn::Mask<DF> channelZero(int v) {
  return hn::RebindMask(DF(), hn::Eq(hn::Load(DI(), kChannelOf[v]), hn::Zero(DI())));
}

// ---- column pass ------------------------------------------------------------------------------
template <class Work, class Dst, int32_t Ch>
void columnPassT(const Work* r0, const Work* r1, Dst* out, int64_t N, float f, float omf,
                 bool interp, int32_t fracBits) {
  const DF df;
  const VF vf = hn::Set(df, f), vomf = hn::Set(df, omf);
  constexpr int64_t kBlock = Ch == 1 ? kLanes : 3 * kLanes;
  int64_t e = 0;
  for (; e + kBlock <= N; e += kBlock)
    for (int v = 0; v < (Ch == 1 ? 1 : 3); ++v) {
      const int64_t at = e + v * kLanes;
      if constexpr (std::is_same_v<Work, float>) {
        const VF a = hn::LoadU(df, r0 + at);
        const VF r = interp ? evaluate<Work, Ch>(a, hn::LoadU(df, r1 + at), vf, vomf,
                                                 Ch == 1 ? hn::FirstN(df, 0) : channelZero<Work>(v),
                                                 ResamplePass::kColumn)
                            : a;
        hn::StoreU(r, df, out + at);
      } else {
        VI r;
        if (interp) {
          r = truncateLanes<Work>(evaluate<Work, Ch>(
              loadAsFloat(r0 + at), loadAsFloat(r1 + at), vf, vomf,
              Ch == 1 ? hn::FirstN(df, 0) : channelZero<Work>(v), ResamplePass::kColumn));
        } else {
          r = loadI(r0 + at);
        }
        storeConverted(r, out + at);
      }
    }
  plain::columnPassT<Work, Dst, Ch>(r0 + e, r1 + e, out + e, N - e, f, omf, interp, fracBits);
}

template <class Work, class Dst>
void columnPass(const Work* r0, const Work* r1, Dst* out, int64_t N, int32_t ch, float f,
                float omf, bool interp, int32_t fracBits) {
  if (fracBits != 3 && !std::is_same_v<Work, float>)
    return plain::columnPass(r0, r1, out, N, ch, f, omf, interp, fracBits);
  if (ch == 1)
    columnPassT<Work, Dst, 1>(r0, r1, out, N, f, omf, interp, fracBits);
  else
    columnPassT<Work, Dst, 3>(r0, r1, out, N, f, omf, interp, fracBits);
}

// ---- row pass (32-bit planes) ------------------------------------------------------------------
// Positions of outputs j .. j + 7: the base sample (clamped), the next one
// (clamped), f, 1 - f, and whether to interpolate, exactly as the plain
// samplePosition (the index converts exactly below 2^24).
struct Positions {
  VI b0, b1, interp;
  VF f, omf;
};

HWY_INLINE Positions positionsAt(int64_t j, float rate, VI lanes, VI vW, VI last) {
  const DI di;
  const DF df;
  Positions s;
  const VF p = hn::Mul(hn::ConvertTo(df, hn::Add(lanes, hn::Set(di, static_cast<int32_t>(j)))),
                       hn::Set(df, rate));
  const VI b = hn::ConvertTo(di, p);
  s.f = hn::Sub(p, hn::ConvertTo(df, b));
  s.omf = hn::Sub(hn::Set(df, 1.0f), s.f);
  const VI one = hn::Set(di, 1);
  s.interp = hn::VecFromMask(di, hn::Lt(hn::Add(b, one), vW));
  s.b0 = hn::Min(b, last);
  s.b1 = hn::Min(hn::Add(b, one), last);
  return s;
}

// Lane l of the result: t[r[l] / 8][r[l] mod 8], r[l] < 8 * n.
template <int n, class V>
HWY_INLINE V lookup(const V* t, VI r) {
  const DI di;
  using D = hn::DFromV<V>;
  const auto idx = hn::IndicesFromVec(D(), hn::BitCast(hn::RebindToSigned<D>(), hn::And(r, hn::Set(di, 7))));
  V v = hn::TableLookupLanes(t[0], idx);
  for (int i = 1; i < n; ++i) {
    const auto m = hn::RebindMask(D(), hn::Gt(r, hn::Set(di, 8 * i - 1)));
    v = hn::IfThenElse(m, hn::TableLookupLanes(t[i], idx), v);
  }
  return v;
}

template <class Work>
using WorkTag = std::conditional_t<std::is_same_v<Work, float>, DF, DI>;

// The plane-typed result of one interpolation (or sample b where not
// interpolating); c the channel (three channels) or -1 (one).
template <class Work, int32_t Ch>
HWY_INLINE hn::Vec<WorkTag<Work>> rowValue(hn::Vec<WorkTag<Work>> w0, hn::Vec<WorkTag<Work>> w1,
                                           VF f, VF omf, VI interp, int c) {
  const DF df;
  const hn::Mask<DF> ch0 = c == 0 ? hn::Not(hn::FirstN(df, 0)) : hn::FirstN(df, 0);
  const MI m = hn::MaskFromVec(interp);
  if constexpr (std::is_same_v<Work, float>) {
    return hn::IfThenElse(hn::RebindMask(df, m), evaluate<Work, Ch>(w0, w1, f, omf, ch0, ResamplePass::kRow), w0);
  } else {
    const VI r = truncateLanes<Work>(
        evaluate<Work, Ch>(hn::ConvertTo(df, w0), hn::ConvertTo(df, w1), f, omf, ch0, ResamplePass::kRow));
    return hn::IfThenElse(m, r, w0);
  }
}

template <class Work, int32_t Ch>
void rowPassT(const Work* in, Work* out, int64_t W, int64_t DW, float rate) {
  const DI di;
  const WorkTag<Work> dw;
  int64_t j = 0;
  // Indices, positions and elements in 32-bit lanes, converted exactly.
  const bool fits = W * Ch < (int64_t{1} << 30);
  const int64_t jEnd = fits ? (DW < (int64_t{1} << 24) ? DW : (int64_t{1} << 24)) : 0;
  const VI vW = hn::Set(di, static_cast<int32_t>(fits ? W : 0));
  const VI last = hn::Set(di, static_cast<int32_t>(fits ? W - 1 : 0));
  // 0 .. 7 once (Iota may go through memory).
  const VI lanes = hn::Iota(di, 0);
  for (; j + kLanes <= jEnd; j += kLanes) {
    const Positions s = positionsAt(j, rate, lanes, vW, last);
    // Samples of the eight outputs within 24 pixels from the first: read
    // them as three vectors (three channels: deinterleaved) and pick.
    const int64_t base = hn::GetLane(s.b0);
    const VI r0 = hn::Sub(s.b0, hn::Set(di, static_cast<int32_t>(base)));
    const VI r1 = hn::Sub(s.b1, hn::Set(di, static_cast<int32_t>(base)));
    const int64_t span = hn::ExtractLane(r1, kLanes - 1);  // positions never decrease
    if (span < 3 * kLanes && base + 3 * kLanes <= W) {
      if constexpr (Ch == 1) {
        hn::Vec<WorkTag<Work>> t[3];
        for (int i = 0; i < 3; ++i) t[i] = hn::LoadU(dw, in + base + i * kLanes);
        const auto w0 = span < 2 * kLanes ? lookup<2>(t, r0) : lookup<3>(t, r0);
        const auto w1 = span < 2 * kLanes ? lookup<2>(t, r1) : lookup<3>(t, r1);
        hn::StoreU(rowValue<Work, 1>(w0, w1, s.f, s.omf, s.interp, -1), dw, out + j);
      } else {
        hn::Vec<WorkTag<Work>> t[3][3];  // [channel][vector]
        for (int i = 0; i < 3; ++i)
          hn::LoadInterleaved3(dw, in + 3 * (base + i * kLanes), t[0][i], t[1][i], t[2][i]);
        hn::Vec<WorkTag<Work>> v[3];
        for (int c = 0; c < 3; ++c) {
          const auto w0 = lookup<3>(t[c], r0);
          const auto w1 = lookup<3>(t[c], r1);
          v[c] = rowValue<Work, 3>(w0, w1, s.f, s.omf, s.interp, c);
        }
        hn::StoreInterleaved3(v[0], v[1], v[2], dw, out + 3 * j);
      }
      continue;
    }
    // Far apart: gather.
    for (int vv = 0; vv < (Ch == 1 ? 1 : 3); ++vv) {
      VI i0 = s.b0, i1 = s.b1, ip = s.interp;
      VF fv = s.f, omfv = s.omf;
      hn::Mask<DF> ch0 = hn::FirstN(DF(), 0);
      if constexpr (Ch == 3) {
        const auto idx = hn::SetTableIndices(di, kPixelOf[vv]);
        const VI c = hn::Load(di, kChannelOf[vv]);
        const VI three = hn::Set(di, 3);
        i0 = hn::Add(hn::Mul(hn::TableLookupLanes(s.b0, idx), three), c);
        i1 = hn::Add(hn::Mul(hn::TableLookupLanes(s.b1, idx), three), c);
        ip = hn::TableLookupLanes(s.interp, idx);
        const auto fidx = hn::SetTableIndices(DF(), kPixelOf[vv]);
        fv = hn::TableLookupLanes(s.f, fidx);
        omfv = hn::TableLookupLanes(s.omf, fidx);
        ch0 = channelZero<Work>(vv);
      }
      const auto w0 = hn::GatherIndex(dw, in, i0);
      const auto w1 = hn::GatherIndex(dw, in, i1);
      const MI m = hn::MaskFromVec(ip);
      if constexpr (std::is_same_v<Work, float>) {
        const VF r = evaluate<Work, Ch>(w0, w1, fv, omfv, ch0, ResamplePass::kRow);
        hn::StoreU(hn::IfThenElse(hn::RebindMask(DF(), m), r, w0), dw, out + j * Ch + vv * kLanes);
      } else {
        const VI r = truncateLanes<Work>(evaluate<Work, Ch>(hn::ConvertTo(DF(), w0), hn::ConvertTo(DF(), w1),
                                                            fv, omfv, ch0, ResamplePass::kRow));
        hn::StoreU(hn::IfThenElse(m, r, w0), dw, out + j * Ch + vv * kLanes);
      }
    }
  }
  // The rest by the plain rule.
  plain::rowPassFrom<Work, Ch>(in, out, W, j, DW, rate);
}

template <class Work>
void rowPass(const Work* in, Work* out, int64_t W, int64_t DW, int32_t ch, float rate) {
  if constexpr (std::is_same_v<Work, int16_t>) {
    plain::rowPass(in, out, W, DW, ch, rate);
  } else {
    if (ch == 1)
      rowPassT<Work, 1>(in, out, W, DW, rate);
    else
      rowPassT<Work, 3>(in, out, W, DW, rate);
  }
}

// ---- decimation ---------------------------------------------------------------------------------
template <class Work, class Dst>
void decimateRow(const Work* in, Dst* out, int64_t DW, int32_t ch, int32_t fracBits) {
  const DI di;
  const DF df;
  int64_t j = 0;
  if (fracBits == 3 || std::is_same_v<Work, float>) {
    if (ch == 1) {
      // Elements 2j .. 2j + 15 lie in the row while 2 (j + 8) <= 2 DW - 1 + 1.
      for (; 2 * (j + kLanes) <= 2 * DW - 1; j += kLanes) {
        if constexpr (std::is_same_v<Work, float>) {
          hn::StoreU(hn::ConcatEven(df, hn::LoadU(df, in + 2 * j + kLanes), hn::LoadU(df, in + 2 * j)), df,
                     out + j);
        } else {
          storeConverted(hn::ConcatEven(di, loadI(in + 2 * j + kLanes), loadI(in + 2 * j)), out + j);
        }
      }
    } else if constexpr (!std::is_same_v<Work, int16_t>) {
      for (; j + kLanes <= DW; j += kLanes)
        for (int v = 0; v < 3; ++v) {
          const VI idx = hn::Add(hn::Mul(hn::Load(di, kPixelOf[v]), hn::Set(di, 6)), hn::Load(di, kChannelOf[v]));
          if constexpr (std::is_same_v<Work, float>) {
            hn::StoreU(hn::GatherIndex(df, in + 6 * j, idx), df, out + 3 * j + v * kLanes);
          } else {
            storeConverted(hn::GatherIndex(di, in + 6 * j, idx), out + 3 * j + v * kLanes);
          }
        }
    }
  }
  plain::decimateFrom(in, out, j, DW, ch, fracBits);
}

template <class Work, class Dst>
constexpr ResampleRowPasses<Work, Dst> kPasses{&rowPass<Work>, &columnPass<Work, Dst>,
                                               &decimateRow<Work, Dst>};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const void* VectorResamplePasses(int32_t type) {
#if OXV_SIMD_FMA_TARGET
  if (hn::Lanes(DI()) != kLanes) return nullptr;
  switch (type) {
    case 0: return &kPasses<int16_t, uint8_t>;
    case 1: return &kPasses<int32_t, uint16_t>;
    default: return &kPasses<float, float>;
  }
#else
  (void)type;
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

HWY_EXPORT(VectorResamplePasses);

namespace {
const void* vectorPasses(int32_t type) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorResamplePasses)(type);
}
}  // namespace

const ResampleRowPasses<int16_t, uint8_t>* resampleVectorPasses8u() {
  return static_cast<const ResampleRowPasses<int16_t, uint8_t>*>(vectorPasses(0));
}
const ResampleRowPasses<int32_t, uint16_t>* resampleVectorPasses16u() {
  return static_cast<const ResampleRowPasses<int32_t, uint16_t>*>(vectorPasses(1));
}
const ResampleRowPasses<float, float>* resampleVectorPasses32f() {
  return static_cast<const ResampleRowPasses<float, float>*>(vectorPasses(2));
}

}  // namespace oxv::pyramid
#endif
