// Vector rows of the fills without marks (the `Rows` of
// floodfill_engine-inl.h), one-channel first: after the first pixel alone
// and one 16-byte piece (in a broken region most runs and scans end there,
// before a whole vector would have read lines the walk never needs), the
// first passing or failing pixel is found a whole vector at a time, then in
// one 16-byte (and, rightwards, one 8-byte) piece, then one pixel at a
// time, so no load reaches outside [0, width) of the row (a scan of fewer
// than 16 bytes past its first pixel reads one 16-byte piece where the row
// holds it, its lanes past the scan left out); a run is set with full
// vectors, the last one placed to end at the run's end, and a run of
// fewer than 16 bytes with two overlapping scalar stores, so no store
// reaches outside the run either.  The test of a lane is the plain test of
// its pixel (ordered float compares, the same under every MXCSR), so the
// pixels found are the plain rows' pixels.
//
// Included inside the per-target namespace, after hwy/highway.h, with `hn`
// naming hwy::HWY_NAMESPACE and floodfill_engine-inl.h already included.

template <typename T, class Test>
class VectorRows {
 public:
  using Elem = T;

  explicit VectorRows(const FillJob<T, 1, Test>& job)
      : base_(job.image),
        step_(job.step),
        width_(job.width),
        test_(job.test),
        newVal_(job.newVal[0]) {
    for (T& v : pattern_) std::memcpy(&v, &job.newVal[0], sizeof(T));
  }

  int64_t width() const { return width_; }
  T* row(int64_t y) const { return rowAt(base_, step_, y); }

  // Each search tests its first pixel alone: short runs and scans end there.
  int64_t findPass(int64_t, const T* row, int64_t x, int64_t end) const {
    if (x >= end || test_(row + x)) return x < end ? x : end;
    ++x;
    // The rest of a scan of fewer than 16 bytes in one 16-byte piece where
    // the row holds it, the lanes from `end` on left out.
    if (end - x < kHalfLanes && x + kHalfLanes <= width_) {
      const DH dh;
      const auto in = hn::FirstN(dh, static_cast<size_t>(end - x));
      const intptr_t i = hn::FindFirstTrue(dh, hn::And(passMask(dh, hn::LoadU(dh, row + x)), in));
      return i >= 0 ? x + i : end;
    }
    return firstWhere<true>(row, x, end);
  }
  int64_t runEnd(int64_t, const T* row, int64_t x) const {
    if (x >= width_ || !test_(row + x)) return x < width_ ? x : width_;
    return firstWhere<false>(row, x + 1, width_);
  }

  int64_t runStart(int64_t, const T* row, int64_t x) const {
    if (x < 0 || !test_(row + x)) return x + 1;
    --x;
    // One 16-byte piece before the whole vectors: most runs of a broken
    // region end within it.
    int64_t start = 0;
    if (halfPieceBack(row, x, &start)) return start;
    const D d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    while (x + 1 >= n) {
      const auto fail = hn::Not(passMask(d, hn::LoadU(d, row + x + 1 - n)));
      if (!hn::AllFalse(d, fail)) return x + 1 - n + lastTrue(d, fail) + 1;
      x -= n;
    }
    if (halfPieceBack(row, x, &start)) return start;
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
    shortRun(row + l, len);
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

  // One 16-byte piece from pixel x on, where it fits before `end`: true and
  // *at the first pixel that passes (kPass) or fails, else x moves past it.
  template <bool kPass>
  HWY_INLINE bool halfPiece(const T* row, int64_t& x, int64_t end, int64_t* at) const {
    if constexpr (kHalfLanes < kFullLanes) {
      if (x + kHalfLanes <= end) {
        const intptr_t i = firstIn<kPass>(DH(), row + x);
        if (i >= 0) {
          *at = x + i;
          return true;
        }
        x += kHalfLanes;
      }
    }
    return false;
  }
  // One 16-byte piece ending at pixel x, where it fits from pixel 0: true and
  // *start the pixel after its last failing one, else x moves before it.
  HWY_INLINE bool halfPieceBack(const T* row, int64_t& x, int64_t* start) const {
    if constexpr (kHalfLanes < kFullLanes) {
      const DH dh;
      if (x + 1 >= kHalfLanes) {
        const auto fail = hn::Not(passMask(dh, hn::LoadU(dh, row + x + 1 - kHalfLanes)));
        if (!hn::AllFalse(dh, fail)) {
          *start = x + 1 - kHalfLanes + lastTrue(dh, fail) + 1;
          return true;
        }
        x -= kHalfLanes;
      }
    }
    return false;
  }

  template <bool kPass>
  HWY_INLINE int64_t firstWhere(const T* row, int64_t x, int64_t end) const {
    // One 16-byte piece before the whole vectors (see runStart).
    int64_t at = 0;
    if (halfPiece<kPass>(row, x, end, &at)) return at;
    const D d;
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    for (; x + n <= end; x += n) {
      const intptr_t i = firstIn<kPass>(d, row + x);
      if (i >= 0) return x + i;
    }
    if (halfPiece<kPass>(row, x, end, &at)) return at;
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

  // newVal over 1 .. kHalfLanes - 1 pixels from p: two stores of the most
  // pixels of a power of two that fit, overlapping (and the middle pixel as
  // well for up to three).
  HWY_INLINE void shortRun(T* p, int64_t len) const {
    if constexpr (kHalfLanes > 8) {
      if (len >= 8) return twoStores<8>(p, len);
    }
    if constexpr (kHalfLanes > 4) {
      if (len >= 4) return twoStores<4>(p, len);
    }
    const T v = newVal_;
    p[0] = v;
    p[len >> 1] = v;
    p[len - 1] = v;
  }
  template <int64_t kPixels>
  HWY_INLINE void twoStores(T* p, int64_t len) const {
    std::memcpy(p, pattern_, kPixels * sizeof(T));
    std::memcpy(p + len - kPixels, pattern_, kPixels * sizeof(T));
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
  T pattern_[kHalfLanes];  // newVal in every lane of a 16-byte piece
};

// Vector rows of the three-channel fills without marks.  A vector of N lanes
// covers P = floor(N / 3) whole pixels; the lanes are compared with the
// test's values repeated channel after channel, and a pixel passes when its
// three lanes do.  Runs are set with vectors of newVal repeated the same way,
// each starting on a pixel (the lanes past its P pixels hold the next
// pixel's first channels and are written again by the next vector), the last
// one ending at the run's end with the pattern shifted to match.  Vectors
// are at most 32 bytes: a wider one reads and rewrites more lanes past its
// whole pixels, and in broken regions reaches lines a run never needs
// (measured: 32-byte vectors faster on mazes, noise and uniform regions alike).
template <typename T, class Test>
class VectorRowsC3 {
 public:
  using Elem = T;

  explicit VectorRowsC3(const FillJob<T, 3, Test>& job)
      : base_(job.image), step_(job.step), width_(job.width), test_(job.test) {
    for (int i = 0; i < kPattern; ++i) {
      newVal_[i] = job.newVal[i % 3];
      if constexpr (kEqual) {
        a_[i] = job.test.seed[i % 3];
        b_[i] = a_[i];
      } else {
        a_[i] = job.test.lo[i % 3];
        b_[i] = job.test.hi[i % 3];
      }
    }
  }

  int64_t width() const { return width_; }
  T* row(int64_t y) const { return rowAt(base_, step_, y); }

  // Each search tests its first pixel alone: short runs and scans end there.
  int64_t findPass(int64_t, const T* row, int64_t x, int64_t end) const {
    if (x >= end || test_(row + 3 * x)) return x < end ? x : end;
    ++x;
    x = passLevel(D(), row, x, end);
    if (x < 0) return ~x;
    if constexpr (kHalfPixels > 0 && kHalfPixels < kFullPixels) {
      x = passLevel(DH(), row, x, end);
      if (x < 0) return ~x;
    }
    for (; x < end; ++x)
      if (test_(row + 3 * x)) return x;
    return end;
  }

  int64_t runEnd(int64_t, const T* row, int64_t x) const {
    if (x >= width_ || !test_(row + 3 * x)) return x < width_ ? x : width_;
    ++x;
    x = failLevel(D(), row, x);
    if (x < 0) return ~x;
    if constexpr (kHalfPixels > 0 && kHalfPixels < kFullPixels) {
      x = failLevel(DH(), row, x);
      if (x < 0) return ~x;
    }
    for (; x < width_; ++x)
      if (!test_(row + 3 * x)) return x;
    return width_;
  }

  int64_t runStart(int64_t, const T* row, int64_t x) const {
    if (x < 0 || !test_(row + 3 * x)) return x + 1;
    --x;
    x = leftLevel(D(), row, x);
    if (x < -1) return ~x;
    if constexpr (kHalfPixels > 0 && kHalfPixels < kFullPixels) {
      x = leftLevel(DH(), row, x);
      if (x < -1) return ~x;
    }
    for (; x >= 0; --x)
      if (!test_(row + 3 * x)) break;
    return x + 1;
  }

  void fill(int64_t, T* row, int64_t l, int64_t r) const {
    const int64_t begin = 3 * l, end = 3 * (r + 1);
    if (end - begin >= kFullLanes && kFullPixels > 0) return storeRun(D(), row, begin, end);
    if constexpr (kHalfPixels > 0) {
      if (end - begin >= kHalfLanes) return storeRun(DH(), row, begin, end);
    }
    shortRun(row, begin, end);
  }

 private:
  using D = hn::CappedTag<T, 32 / sizeof(T)>;
  using DH = hn::CappedTag<T, 16 / sizeof(T)>;
  static constexpr bool kEqual = std::is_same_v<Test, Equal<T, 3>>;
  static constexpr int64_t kFullLanes = static_cast<int64_t>(hn::MaxLanes(D()));
  static constexpr int64_t kHalfLanes = static_cast<int64_t>(hn::MaxLanes(DH()));
  static constexpr int64_t kFullPixels = kFullLanes / 3;
  static constexpr int64_t kHalfPixels = kHalfLanes / 3;
  static constexpr int kPattern = static_cast<int>(kFullLanes) + 3;

  // Lane bits (bit i: lane i passes) of the vector at p.
  template <class DD>
  HWY_INLINE uint64_t laneBits(DD d, const T* p) const {
    const auto v = hn::LoadU(d, p);
    const auto a = hn::LoadU(d, a_), b = hn::LoadU(d, b_);
    hn::Mask<DD> m;
    if constexpr (kEqual) {
      m = hn::Eq(v, a);
    } else if constexpr (std::is_floating_point_v<T>) {
      m = hn::And(hn::Ge(v, a), hn::Le(v, b));
    } else {
      m = hn::Eq(hn::Min(hn::Max(v, a), b), v);
    }
    uint64_t bits = 0;
    hn::StoreMaskBits(d, m, reinterpret_cast<uint8_t*>(&bits));
    return bits;
  }
  // Bit 3i set for pixel i of P passing.
  static HWY_INLINE uint64_t pixelBits(uint64_t lanes, int64_t pixels) {
    return lanes & (lanes >> 1) & (lanes >> 2) & firstLanes(pixels);
  }
  static constexpr uint64_t firstLanes(int64_t pixels) {
    uint64_t m = 0;
    for (int64_t i = 0; i < pixels; ++i) m |= uint64_t{1} << (3 * i);
    return m;
  }

  // These levels answer ~x when they found the pixel x, else the column where
  // the next level goes on.
  template <class DD>
  HWY_INLINE int64_t passLevel(DD d, const T* row, int64_t x, int64_t end) const {
    const int64_t n = static_cast<int64_t>(hn::Lanes(d)), p = n / 3;
    if (p == 0) return x;
    for (; x + p <= end && 3 * x + n <= 3 * width_; x += p) {
      const uint64_t t = pixelBits(laneBits(d, row + 3 * x), p);
      if (t != 0) return ~(x + __builtin_ctzll(t) / 3);
    }
    return x;
  }
  template <class DD>
  HWY_INLINE int64_t failLevel(DD d, const T* row, int64_t x) const {
    const int64_t n = static_cast<int64_t>(hn::Lanes(d)), p = n / 3;
    if (p == 0) return x;
    for (; 3 * x + n <= 3 * width_; x += p) {
      const uint64_t f = ~pixelBits(laneBits(d, row + 3 * x), p) & firstLanes(p);
      if (f != 0) return ~(x + __builtin_ctzll(f) / 3);
    }
    return x;
  }
  // Scans left from x; answers ~(1 + the failing pixel) when it found one,
  // else the column where the next level goes on (-1 when none is left).
  template <class DD>
  HWY_INLINE int64_t leftLevel(DD d, const T* row, int64_t x) const {
    const int64_t n = static_cast<int64_t>(hn::Lanes(d)), p = n / 3;
    if (p == 0) return x;
    // The vector over pixels x - p + 1 .. x reads n - 3p lanes past pixel x.
    while (x >= 0 && 3 * (x - p + 1) + n > 3 * width_) {
      if (!test_(row + 3 * x)) return ~(x + 1);
      --x;
    }
    for (; x - p + 1 >= 0; x -= p) {
      const uint64_t f = ~pixelBits(laneBits(d, row + 3 * (x - p + 1)), p) & firstLanes(p);
      if (f != 0) return ~(x - p + 1 + (63 - __builtin_clzll(f)) / 3 + 1);
    }
    return x;
  }

  // newVal over the lanes begin .. end - 1 (whole pixels, fewer than
  // kHalfLanes lanes where a 16-byte piece holds a pixel): two 8-byte
  // stores, overlapping, where they fit, else pixel by pixel.
  HWY_INLINE void shortRun(T* row, int64_t begin, int64_t end) const {
    constexpr int64_t m = 8 / sizeof(T);  // lanes of 8 bytes
    if (m > 1 && end - begin >= m) {
      std::memcpy(row + begin, newVal_, 8);
      // The second store starts (-m) mod 3 lanes into a pixel.
      std::memcpy(row + end - m, newVal_ + (3 - m % 3) % 3, 8);
      return;
    }
    for (int64_t i = begin; i < end; i += 3) {
      row[i] = newVal_[0];
      row[i + 1] = newVal_[1];
      row[i + 2] = newVal_[2];
    }
  }

  template <class DD>
  HWY_INLINE void storeRun(DD d, T* row, int64_t begin, int64_t end) const {
    const int64_t n = static_cast<int64_t>(hn::Lanes(d)), p = n / 3;
    const auto v = hn::LoadU(d, newVal_);
    int64_t i = begin;
    for (; i + n <= end; i += 3 * p) hn::StoreU(v, d, row + i);
    // The last vector starts (end - n - begin) mod 3 lanes into a pixel.
    if (i < end) hn::StoreU(hn::LoadU(d, newVal_ + (3 - n % 3) % 3), d, row + end - n);
  }

  T* base_;
  int64_t step_;
  int64_t width_;
  Test test_;
  T newVal_[kPattern];
  T a_[kPattern];
  T b_[kPattern];
};

// The fill of one job through the vector rows (the plain rows on targets
// that never serve: see frame/simd.h).
template <typename T, int CH, class Test>
FillOutcome fillJob(const FillJob<T, CH, Test>& job, int conn) {
#if OXV_SIMD_FMA_TARGET
  using Rows = std::conditional_t<CH == 1, VectorRows<T, Test>, VectorRowsC3<T, Test>>;
#else
  using Rows = PlainRows<T, CH, Test, false>;
#endif
  const Rows rows(job);
  return conn == 8 ? fillRegion<8>(rows, job.height, job.seedX, job.seedY, job.codes)
                   : fillRegion<4>(rows, job.height, job.seedX, job.seedY, job.codes);
}
