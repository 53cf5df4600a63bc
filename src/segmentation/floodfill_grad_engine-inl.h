// The gradient fill's engine (see floodfill_grad.h), written once over a
// `Group` class that may take a run's rightward extension several pixels at
// a time and test the columns of a short scan at once:
//
//   struct Group {
//     static constexpr bool kEnabled;
//     // From column j on, accepts whole groups of pixels whose every pixel
//     // passes exactly as the one-pixel extension would test it, marking
//     // them; returns the next column to test and sets *stopped when that
//     // column has failed (then it is neither marked nor to be tested).
//     template <int kConn, typename T, int CH>
//     static int64_t run(const GradTest<T, CH>&, uint8_t* ms, const T* cur, const T* ref,
//                        int64_t j, int64_t l, int64_t r, int64_t w, bool* stopped);
//     static constexpr bool kWindow;
//     // Where the columns l - 1 .. r + 1 (4 neighbours: l .. r) fit in a
//     // window of at most 64 columns inside the row, one column clear of
//     // both ends: true and *win, the bits of the window's columns that
//     // start a run, extend one rightwards and extend one leftwards, each
//     // tested as the one-pixel scan tests it.
//     template <int kConn, typename T, int CH>
//     static bool window(const GradTest<T, CH>&, const uint8_t* ms, const T* cur, const T* ref,
//                        int64_t l, int64_t r, int64_t w, ScanWindow* win);
//   };
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after segmentation/floodfill_grad.h.

// The columns start .. start + lanes - 1 of a scan; bit i is column start + i.
struct ScanWindow {
  int64_t start, lanes;
  uint64_t seeds;  // unmarked, reached from the popped span
  uint64_t right;  // unmarked, reached from the span or from the column to the left
  uint64_t left;   // unmarked, reached from the column to the right
};

// No groups: one pixel at a time.
struct NoGroup {
  static constexpr bool kEnabled = false;
  static constexpr bool kWindow = false;
};

// The extensions of a run found in a scan of row `cur` (mask row `ms`) from
// the popped span [l, r] of row `ref`.
template <int kConn, typename T, int CH, class Group>
struct GradRuns {
  GradTest<T, CH> test;

  // Whether a step from the popped span reaches column j of the scanned row
  // (4 neighbours: j <= r, with j >= l known; 8 neighbours: from j - 1, j
  // or j + 1 within l .. r).
  bool fromSpan(const T* cur, const T* ref, int64_t j, int64_t l, int64_t r) const {
    if constexpr (kConn == 4) {
      return j <= r && test(ref + j * CH, cur + j * CH);
    } else {
      for (int64_t k = j - 1; k <= j + 1; ++k)
        if (k >= l && k <= r && test(ref + k * CH, cur + j * CH)) return true;
      return false;
    }
  }

  // Leftwards from the marked column x by steps within the row; returns the
  // run's first column.
  static int64_t extendLeft(const GradTest<T, CH>& t, uint8_t* ms, const T* cur, int64_t x) {
    int64_t j = x - 1;
    while (ms[j] == 0 && t(cur + (j + 1) * CH, cur + j * CH)) {
      ms[j] = 1;
      --j;
    }
    return j + 1;
  }

  // Rightwards from the marked column x by steps within the row or from the
  // popped span; returns the run's last column.
  int64_t extendRight(uint8_t* ms, const T* cur, const T* ref, int64_t x, int64_t l, int64_t r,
                      int64_t w) const {
    int64_t j = x + 1;
    for (;;) {
      if (ms[j] != 0 ||
          !(test(cur + (j - 1) * CH, cur + j * CH) || fromSpan(cur, ref, j, l, r)))
        return j - 1;
      ms[j] = 1;
      ++j;
      if constexpr (Group::kEnabled) {
        bool stopped = false;
        j = Group::template run<kConn, T, CH>(test, ms, cur, ref, j, l, r, w, &stopped);
        if (stopped) return j - 1;
      }
    }
  }

  // Both extensions of a run found at column x; the three-channel 32f fills
  // go through their own routines.
  void extend(uint8_t* ms, const T* cur, const T* ref, int64_t x, int64_t l, int64_t r, int64_t w,
              int64_t* left, int64_t* right) const {
    if constexpr (std::is_same_v<T, float> && CH == 3) {
      int32_t a = static_cast<int32_t>(x), b = static_cast<int32_t>(x);
      if constexpr (kConn == 4) {
        gradRowSpan4Con_32f_C3(ms, cur, test.offset, test.half, &a, &b, static_cast<int32_t>(r),
                               ref - cur);
      } else {
        gradRowSpan8Con_32f_C3(ms, cur, ref, test.offset, test.half, &a, &b,
                               static_cast<int32_t>(l), static_cast<uint32_t>(r - l));
      }
      *left = a;
      *right = b;
    } else {
      *left = extendLeft(test, ms, cur, x);
      *right = extendRight(ms, cur, ref, x, l, r, w);
    }
  }
};

// newVal over columns l .. r of a row.
template <int kConn, typename T, int CH>
inline void writeGradSpan(T* row, int64_t l, int64_t r, const T* newVal) {
  const int64_t n = r - l + 1;
  if constexpr (CH == 1 && kConn == 4 && std::is_same_v<T, uint8_t>) {
    setVector_8u(newVal[0], row + l, static_cast<int32_t>(n));
  } else if constexpr (CH == 1 && kConn == 4 && std::is_same_v<T, float>) {
    setVector_32f(newVal[0], row + l, static_cast<int32_t>(n));
  } else if constexpr (CH == 1) {
    const T v = newVal[0];
    for (int64_t x = l; x <= r; ++x) row[x] = v;
  } else {
    // Sixteen pixels of newVal at a time, then the rest.
    T pattern[16 * CH];
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < CH; ++c) pattern[i * CH + c] = newVal[c];
    T* p = row + l * CH;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16, p += 16 * CH) std::memcpy(p, pattern, sizeof(pattern));
    if (i < n) std::memcpy(p, pattern, static_cast<size_t>(n - i) * CH * sizeof(T));
  }
}

template <int kConn, typename T, int CH, class Group>
FillOutcome gradRegion(const GradJob<T, CH>& job) {
  const int64_t w = job.width, h = job.height, maskStride = w + 2;
  const GradRuns<kConn, T, CH, Group> runs{job.test};
  auto maskRow = [&](int64_t y) { return job.mask + (y + 1) * maskStride + 1; };

  // The seed row, by its own rule: rightwards, then leftwards.
  const int64_t sx = job.seedX, sy = job.seedY;
  {
    uint8_t* ms = maskRow(sy);
    const T* cur = rowAt(job.image, job.step, sy);
    ms[sx] = 1;
    int64_t j = sx + 1;
    while (ms[j] == 0 && job.test.seedRow(cur + (j - 1) * CH, cur + j * CH)) ms[j++] = 1;
    const int64_t right = j - 1;
    j = sx - 1;
    while (ms[j] == 0 && job.test.seedRow(cur + (j + 1) * CH, cur + j * CH)) ms[j--] = 1;
    job.stack[0] = GradSpan{static_cast<int32_t>(sy), static_cast<int32_t>(j + 1),
                            static_cast<int32_t>(right), 1};
  }
  GradSpan* top = job.stack + 1;
  int64_t count = 0, minX = job.stack[0].l, maxX = job.stack[0].r, minY = sy, maxY = sy;

  // The runs of a scan whose columns fit in a window: each run's columns in
  // the window follow from its bits, the columns beyond it from the
  // one-pixel extensions; the same runs, pushed in the same order, as the
  // one-column scan below.
  auto scanWindow = [&](const ScanWindow& win, int64_t s, const T* cur, const T* ref,
                        const GradSpan& e, int32_t dir) __attribute__((always_inline)) {
    uint8_t* ms = maskRow(s);
    const int64_t ws = win.start, last = ws + win.lanes - 1;
    const uint64_t lanes = win.lanes == 64 ? ~uint64_t{0} : (uint64_t{1} << win.lanes) - 1;
    uint64_t seeds = win.seeds, left = win.left, marked = 0;
    while (seeds != 0) {
      const int i = __builtin_ctzll(seeds);
      const uint64_t through = (uint64_t{2} << i) - 1;  // bits 0 .. i
      // Leftwards to the nearest column below i that stops it.
      const uint64_t stopsLeft = ~left & (through >> 1);
      const int64_t a = stopsLeft != 0 ? ws + 64 - __builtin_clzll(stopsLeft)
                                       : runs.extendLeft(runs.test, ms, cur, ws);
      // Rightwards to the nearest column above i that stops it.
      const uint64_t stopsRight = ~win.right & ~through & lanes;
      const int64_t b = stopsRight != 0 ? ws + __builtin_ctzll(stopsRight) - 1
                                        : runs.extendRight(ms, cur, ref, last, e.l, e.r, w);
      *top++ = GradSpan{static_cast<int32_t>(s), static_cast<int32_t>(a), static_cast<int32_t>(b),
                        dir};
      const int64_t lo = a > ws ? a - ws : 0;
      if (b >= last) {
        marked |= lanes & ~((uint64_t{1} << lo) - 1);
        break;
      }
      const uint64_t upTo = (uint64_t{2} << (b - ws)) - 1;  // bits 0 .. b - ws
      marked |= upTo & ~((uint64_t{1} << lo) - 1);
      // Column b + 1 stops the run: the next one starts beyond it, and its
      // leftward extension stops at b.
      seeds &= ~((upTo << 1) | 1);
      left &= ~upTo;
    }
    for (; marked != 0; marked &= marked - 1) ms[ws + __builtin_ctzll(marked)] = 1;
  };

  // Runs of row s reached from the popped span e (of row `ref`), pushed with
  // direction dir.
  auto scan = [&](int64_t s, const T* ref, const GradSpan& e, int32_t dir)
                  __attribute__((always_inline)) {
    uint8_t* ms = maskRow(s);
    const T* cur = rowAt(job.image, job.step, s);
    const int64_t l = e.l, r = e.r;
    if constexpr (Group::kWindow) {
      ScanWindow win;
      if (Group::template window<kConn, T, CH>(runs.test, ms, cur, ref, l, r, w, &win)) {
        scanWindow(win, s, cur, ref, e, dir);
        return;
      }
    }
    // Columns -1 and w lie in the frame.
    const int64_t b = kConn == 8 ? r + 1 : r;
    int64_t x = kConn == 8 ? l - 1 : l;
    while (x <= b) {
      if (ms[x] != 0) {
        // Short stretches inline, long ones (a parent span) by a library search.
        if (b - x <= 16) {
          do {
            if (++x > b) return;
          } while (ms[x] != 0);
        } else {
          const void* z = std::memchr(ms + x + 1, 0, static_cast<size_t>(b - x));
          if (z == nullptr) return;
          x = static_cast<const uint8_t*>(z) - ms;
        }
      }
      if (!runs.fromSpan(cur, ref, x, l, r)) {
        ++x;
        continue;
      }
      ms[x] = 1;
      int64_t left, right;
      runs.extend(ms, cur, ref, x, l, r, w, &left, &right);
      *top++ = GradSpan{static_cast<int32_t>(s), static_cast<int32_t>(left),
                        static_cast<int32_t>(right), dir};
      x = right + 2;  // right + 1 is marked or failed every step that reaches it
    }
  };

  while (top != job.stack) {
    const GradSpan e = *--top;
    minX = e.l < minX ? e.l : minX;
    maxX = e.r > maxX ? e.r : maxX;
    minY = e.y < minY ? e.y : minY;
    maxY = e.y > maxY ? e.y : maxY;
    T* row = rowAt(job.image, job.step, e.y);
    const int64_t beyond = int64_t{e.y} - e.dir, behind = int64_t{e.y} + e.dir;
    if (beyond >= 0 && beyond < h) scan(beyond, row, e, e.dir);
    if (behind >= 0 && behind < h) scan(behind, row, e, -e.dir);
    writeGradSpan<kConn, T, CH>(row, e.l, e.r, job.newVal);
    count += int64_t{e.r} - e.l + 1;
  }
  FillOutcome out;
  out.count = count;
  out.minX = minX;
  out.maxX = maxX;
  out.minY = minY;
  out.maxY = maxY;
  return out;
}
