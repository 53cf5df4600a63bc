// Vector rows of the one-channel fills without marks (the `Rows` of
// floodfill_engine-inl.h): the first passing or failing pixel is found a
// whole vector at a time, then in one 16-byte and one 8-byte piece, then one
// pixel at a time, so no load reaches outside [0, width) of the row; a run is
// set with full vectors, the last one placed to end at the run's end.  The
// test of a lane is the plain test of its pixel (ordered float compares, the
// same under every MXCSR), so the pixels found are the plain rows' pixels.
//
// Included inside the per-target namespace, after hwy/highway.h, with `hn`
// naming hwy::HWY_NAMESPACE and floodfill_engine-inl.h already included.

template <typename T, class Test>
class VectorRows {
 public:
  using Elem = T;

  explicit VectorRows(const FillJob<T, 1, Test>& job)
      : base_(job.image), step_(job.step), width_(job.width), test_(job.test),
        newVal_(job.newVal[0]) {}

  int64_t width() const { return width_; }
  T* row(int64_t y) const { return rowAt(base_, step_, y); }

  int64_t findPass(int64_t, const T* row, int64_t x, int64_t end) const {
    return firstWhere<true>(row, x, end);
  }
  int64_t runEnd(int64_t, const T* row, int64_t x) const {
    return firstWhere<false>(row, x, width_);
  }

  int64_t runStart(int64_t, const T* row, int64_t x) const {
    const D d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    while (x + 1 >= n) {
      const auto fail = hn::Not(passMask(d, hn::LoadU(d, row + x + 1 - n)));
      if (!hn::AllFalse(d, fail)) return x + 1 - n + lastTrue(d, fail) + 1;
      x -= n;
    }
    if constexpr (kHalfLanes < kFullLanes) {
      const DH dh;
      if (x + 1 >= kHalfLanes) {
        const auto fail = hn::Not(passMask(dh, hn::LoadU(dh, row + x + 1 - kHalfLanes)));
        if (!hn::AllFalse(dh, fail)) return x + 1 - kHalfLanes + lastTrue(dh, fail) + 1;
        x -= kHalfLanes;
      }
    }
    for (; x >= 0; --x)
      if (!test_(row + x)) break;
    return x + 1;
  }

  void fill(int64_t, T* row, int64_t l, int64_t r) const {
    const int64_t len = r - l + 1;
    if (len >= kHalfLanes) {
      if (len >= kFullLanes) {
        storeRun(D(), row, l, r);
      } else {
        storeRun(DH(), row, l, r);
      }
      return;
    }
    for (int64_t x = l; x <= r; ++x) row[x] = newVal_;
  }

 private:
  using D = hn::ScalableTag<T>;
  using DH = hn::CappedTag<T, 16 / sizeof(T)>;
  using DQ = hn::CappedTag<T, 8 / sizeof(T)>;
  static constexpr int64_t kFullLanes = static_cast<int64_t>(hn::MaxLanes(D()));
  static constexpr int64_t kHalfLanes = static_cast<int64_t>(hn::MaxLanes(DH()));
  static constexpr int64_t kQuarterLanes = static_cast<int64_t>(hn::MaxLanes(DQ()));

  template <class DD>
  HWY_INLINE auto passMask(DD d, hn::Vec<DD> v) const {
    if constexpr (std::is_same_v<Test, Equal<T, 1>>) {
      return hn::Eq(v, hn::Set(d, test_.seed[0]));
    } else if constexpr (std::is_floating_point_v<T>) {
      return hn::And(hn::Ge(v, hn::Set(d, test_.lo[0])), hn::Le(v, hn::Set(d, test_.hi[0])));
    } else {
      // lo <= hi always holds for the integer bounds (the seed lies between).
      return hn::Eq(hn::Min(hn::Max(v, hn::Set(d, test_.lo[0])), hn::Set(d, test_.hi[0])), v);
    }
  }

  template <bool kPass, class DD>
  HWY_INLINE intptr_t firstIn(DD d, const T* p) const {
    const auto m = passMask(d, hn::LoadU(d, p));
    if constexpr (kPass) {
      return hn::FindFirstTrue(d, m);
    } else {
      return hn::FindFirstTrue(d, hn::Not(m));
    }
  }

  template <bool kPass>
  HWY_INLINE int64_t firstWhere(const T* row, int64_t x, int64_t end) const {
    const D d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    for (; x + n <= end; x += n) {
      const intptr_t i = firstIn<kPass>(d, row + x);
      if (i >= 0) return x + i;
    }
    if constexpr (kHalfLanes < kFullLanes) {
      if (x + kHalfLanes <= end) {
        const intptr_t i = firstIn<kPass>(DH(), row + x);
        if (i >= 0) return x + i;
        x += kHalfLanes;
      }
    }
    if constexpr (kQuarterLanes > 2) {
      if (x + kQuarterLanes <= end) {
        const intptr_t i = firstIn<kPass>(DQ(), row + x);
        if (i >= 0) return x + i;
        x += kQuarterLanes;
      }
    }
    for (; x < end; ++x)
      if (test_(row + x) == kPass) return x;
    return end;
  }

  template <class DD>
  static HWY_INLINE int64_t lastTrue(DD d, hn::Mask<DD> m) {
    uint64_t bits = 0;
    hn::StoreMaskBits(d, m, reinterpret_cast<uint8_t*>(&bits));
    return 63 - __builtin_clzll(bits);
  }

  // newVal over l .. r (at least one vector), the bits of newVal exactly.
  template <class DD>
  HWY_INLINE void storeRun(DD d, T* row, int64_t l, int64_t r) const {
    const hn::RebindToUnsigned<DD> du;
    hwy::MakeUnsigned<T> bits;
    std::memcpy(&bits, &newVal_, sizeof(T));
    const auto v = hn::BitCast(d, hn::Set(du, bits));
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    int64_t x = l;
    for (; x + n <= r + 1; x += n) hn::StoreU(v, d, row + x);
    if (x <= r) hn::StoreU(v, d, row + r + 1 - n);
  }

  T* base_;
  int64_t step_;
  int64_t width_;
  Test test_;
  T newVal_;
};

// The fill of one job through the vector rows (the plain rows on targets
// that never serve: see frame/simd.h).
template <typename T, class Test>
FillOutcome fillC1(const FillJob<T, 1, Test>& job, int conn) {
#if OXV_SIMD_FMA_TARGET
  const VectorRows<T, Test> rows(job);
#else
  const PlainRows<T, 1, Test, false> rows(job);
#endif
  return conn == 8 ? fillRegion<8>(rows, job.height, job.seedX, job.seedY, job.codes)
                   : fillRegion<4>(rows, job.height, job.seedX, job.seedY, job.codes);
}
