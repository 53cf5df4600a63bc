// Pyramids: the vector pieces the 8u and 16u smoothing row passes share
// (smooth_8u_simd.cpp, smooth_16u_simd.cpp; the 16u halving, halve_16u_simd.cpp,
// takes the widening load and the vertical sum), written once over the source
// element T and the sum rows' type Row: the horizontal pass across eight
// elements at a time and the window of the vertical pass with its float sum
// A in the order of the kernel class (smooth_int.h).  The rounding of A
// into the plane's type is each caller's.
//
// Included inside an anonymous namespace of oxv::pyramid::HWY_NAMESPACE,
// after pyramid_simd-inl.h, on targets with fused multiply-adds; once per
// target (no include guard).

// Eight source elements widened to 32-bit lanes.
HWY_INLINE VI widen(const uint8_t* p) { return hn::PromoteTo(DI(), hn::LoadU(hn::Rebind<uint8_t, DI>(), p)); }
HWY_INLINE VI widen(const uint16_t* p) {
  return hn::BitCast(DI(), hn::PromoteTo(hn::Rebind<uint32_t, DI>(), hn::LoadU(hn::Rebind<uint16_t, DI>(), p)));
}

// ---- horizontal ------------------------------------------------------------------------
// Eight horizontal sums from element e on (all neighbours inside the row);
// kR > 0: the radius known, taps hoisted.
template <int32_t kR>
struct HorizontalTaps {
  VI t[kR > 0 ? kR + 1 : 1];
  explicit HorizontalTaps(const SmoothTaps& taps) {
    for (int32_t j = 0; j <= (kR > 0 ? kR : 0); ++j) t[j] = hn::Set(DI(), taps.tap(j));
  }
};

template <int32_t kR, class T>
HWY_INLINE VI horizontalVec(const T* x, int64_t e, int64_t ch, const SmoothTaps& t, const HorizontalTaps<kR>& ht) {
  const DI di;
  const int32_t R = kR > 0 ? kR : t.R;
  VI acc = hn::Mul(kR > 0 ? ht.t[0] : hn::Set(di, t.tap(0)), widen(x + e));
  for (int32_t j = 1; j <= R; ++j) {
    const int64_t d = j * ch;
    const VI tap = kR > 0 ? ht.t[j] : hn::Set(di, t.tap(j));
    acc = hn::Add(acc, hn::Mul(tap, hn::Add(widen(x + e - d), widen(x + e + d))));
  }
  return hn::ShiftRight<kHorizontalShift<T>>(acc);
}

// A whole row: the row ends (and an interior shorter than a vector) by the
// plain code, the interior by vectors, one more placed over the last full
// one for the rest (the same values written twice).
template <int32_t kR, class T>
void horizontalRowT(const T* x, int32_t* out, int64_t w, int32_t ch, const SmoothTaps& t, const T* left,
                    const T* right) {
  const DI di;
  const HorizontalTaps<kR> ht(t);
  const int64_t N = w * ch;
  const int64_t halo = int64_t{t.R} * ch;
  const int64_t e1 = N - halo;  // interior: halo .. e1 - 1
  plain::horizontalRange(x, out, w, ch, t, left, right, 0, halo);
  plain::horizontalRange(x, out, w, ch, t, left, right, e1, N);
  const int64_t L = static_cast<int64_t>(hn::Lanes(di));
  if (e1 - halo < L) {
    plain::horizontalRange(x, out, w, ch, t, left, right, halo, e1);
    return;
  }
  int64_t e = halo;
  for (; e + 2 * L <= e1; e += 2 * L) {
    const VI a = horizontalVec<kR>(x, e, ch, t, ht);
    const VI b = horizontalVec<kR>(x, e + L, ch, t, ht);
    hn::StoreU(a, di, out + e);
    hn::StoreU(b, di, out + e + L);
  }
  for (; e + L <= e1; e += L) hn::StoreU(horizontalVec<kR>(x, e, ch, t, ht), di, out + e);
  if (e < e1) hn::StoreU(horizontalVec<kR>(x, e1 - L, ch, t, ht), di, out + e1 - L);
}

// ---- vertical --------------------------------------------------------------------------
// The window's rows (i32 sums, or i16 ones widened as they load) and the
// float taps, read once per row (kR > 0), or at run time (kR = 0, the
// any-size class).
template <int32_t kR, class Row = int32_t>
struct VerticalWindow {
  static constexpr int32_t kRows = kR > 0 ? 2 * kR + 1 : 1;
  const Row* row[kRows];
  VF tf[kR > 0 ? kR + 1 : 1];
  Row* const* win;
  const SmoothTaps& taps;
  VerticalWindow(Row* const* w, const SmoothTaps& t) : win(w), taps(t) {
    if constexpr (kR > 0) {
      for (int32_t i = 0; i < kRows; ++i) row[i] = w[i];
      for (int32_t j = 0; j <= kR; ++j) tf[j] = hn::Set(DF(), t.tapF(j));
    }
  }
  int32_t radius() const { return kR > 0 ? kR : taps.R; }
  VI load(int32_t i, int64_t e) const {
    const Row* p = (kR > 0 ? row[i] : win[i]) + e;
    if constexpr (std::is_same_v<Row, int16_t>) {
      return hn::PromoteTo(DI(), hn::LoadU(hn::Rebind<int16_t, DI>(), p));
    } else {
      return hn::LoadU(DI(), p);
    }
  }
  VF tapF(int32_t j) const { return kR > 0 ? tf[j] : hn::Set(DF(), taps.tapF(j)); }
};

// The float sums A of eight elements from e on (MulAdd where the plain pass
// has std::fma).  Window: VerticalWindow, or any with its radius(),
// load(i, e) and tapF(j).
template <SmoothClass Cls, class Window>
HWY_INLINE VF verticalSum(const Window& w, int64_t e) {
  const DF df;
  const int32_t R = w.radius();
  auto S = [&](int32_t j) { return hn::ConvertTo(df, hn::Add(w.load(R - j, e), w.load(R + j, e))); };
  const VF M = hn::ConvertTo(df, w.load(R, e));
  VF A;
  if constexpr (Cls == SmoothClass::k3) {
    A = hn::Mul(w.tapF(1), S(1));
    A = hn::MulAdd(w.tapF(0), M, A);
  } else if constexpr (Cls == SmoothClass::k5) {
    A = hn::Mul(w.tapF(2), S(2));
    A = hn::MulAdd(w.tapF(1), S(1), A);
    A = hn::MulAdd(w.tapF(0), M, A);
  } else {
    A = hn::Mul(w.tapF(0), M);
    for (int32_t j = 1; j <= R; ++j) A = hn::MulAdd(w.tapF(j), S(j), A);
  }
  return A;
}
