// The scan-line engine (see floodfill_engine.h), written once over a `Rows`
// class that tests and sets the pixels of one row:
//
//   struct Rows {
//     using Elem = ...;                               // element type
//     int64_t width() const;
//     Elem* row(int64_t y) const;
//     // First x in [x, end) whose pixel passes, else end.
//     int64_t findPass(int64_t y, const Elem* row, int64_t x, int64_t end) const;
//     // First x in [x, width) whose pixel fails, else width.
//     int64_t runEnd(int64_t y, const Elem* row, int64_t x) const;
//     // 1 + the last x in [0, x] whose pixel fails, else 0.
//     int64_t runStart(int64_t y, const Elem* row, int64_t x) const;
//     // Sets the pixels l .. r (and their marks).
//     void fill(int64_t y, Elem* row, int64_t l, int64_t r) const;
//   };
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after segmentation/floodfill_engine.h: the engine then
// carries that instruction set's code and inlines its row operations.

// The one-pixel-at-a-time rows of every test and channel count, with or
// without marks.
template <typename T, int CH, class Test, bool kMarks>
class PlainRows {
 public:
  using Elem = T;
  explicit PlainRows(const FillJob<T, CH, Test>& job)
      : base_(job.image), step_(job.step), width_(job.width), test_(job.test), marks_(job.marks) {
    for (int c = 0; c < CH; ++c) newVal_[c] = job.newVal[c];
  }

  int64_t width() const { return width_; }
  T* row(int64_t y) const { return rowAt(base_, step_, y); }

  bool passes(int64_t y, const T* row, int64_t x) const {
    if constexpr (kMarks) {
      const uint64_t bit = static_cast<uint64_t>(y * width_ + x);
      if ((marks_[bit >> 3] >> (bit & 7)) & 1) return false;
    }
    return test_(row + x * CH);
  }
  int64_t findPass(int64_t y, const T* row, int64_t x, int64_t end) const {
    for (; x < end; ++x)
      if (passes(y, row, x)) return x;
    return end;
  }
  int64_t runEnd(int64_t y, const T* row, int64_t x) const {
    for (; x < width_; ++x)
      if (!passes(y, row, x)) return x;
    return width_;
  }
  int64_t runStart(int64_t y, const T* row, int64_t x) const {
    for (; x >= 0; --x)
      if (!passes(y, row, x)) break;
    return x + 1;
  }
  void fill(int64_t y, T* row, int64_t l, int64_t r) const {
    for (int64_t x = l; x <= r; ++x)
      for (int c = 0; c < CH; ++c) row[x * CH + c] = newVal_[c];
    if constexpr (kMarks) {
      for (int64_t x = l; x <= r; ++x) {
        const uint64_t bit = static_cast<uint64_t>(y * width_ + x);
        marks_[bit >> 3] = static_cast<uint8_t>(marks_[bit >> 3] | (1u << (bit & 7)));
      }
    }
  }

 private:
  T* base_;
  int64_t step_;
  int64_t width_;
  Test test_;
  T newVal_[CH];
  uint8_t* marks_;
};

// The fill: the seed pixel is set whatever its value, then its run; spans
// are pushed as they are found and set, and popped last in, first out.  The
// neighbour rows of a popped span are scanned whole over its columns, the
// row it was found from only when the span's columns reach past the columns
// of that scan: within them that row fails for good (the span that found it
// is set, and the pixels beside a span failed when it was extended), so the
// scan would find nothing there.
template <int kConn, class Rows>
FillOutcome fillRegion(const Rows& rows, int64_t height, int64_t seedX, int64_t seedY,
                       uint64_t* codes) {
  using T = typename Rows::Elem;
  const int64_t w = rows.width();
  FillOutcome out;
  T* seedRow = rows.row(seedY);
  const int64_t l0 = rows.runStart(seedY, seedRow, seedX - 1);
  const int64_t r0 = rows.runEnd(seedY, seedRow, seedX + 1) - 1;
  rows.fill(seedY, seedRow, l0, r0);
  out.count = r0 - l0 + 1;
  out.minX = l0;
  out.maxX = r0;
  out.minY = out.maxY = seedY;
  if (height == 1) return out;

  const SpanCodes spans(w, height);
  uint64_t* top = codes;
  *top++ = spans.encode(seedY, l0, r0, kRowAbove | kRowBelow);
  int64_t count = out.count, minX = l0, maxX = r0, minY = seedY, maxY = seedY;
  // The columns a span's neighbour rows are scanned over.
  auto first = [&](int64_t l) { return kConn == 8 && l > 0 ? l - 1 : l; };
  auto last = [&](int64_t r) { return kConn == 8 && r < w - 1 ? r + 1 : r; };

  // Runs of row yn that touch the columns a .. b, pushed left to right;
  // `beyond` is the row bit of the row past yn (away from the span scanned).
  auto scan = [&](int64_t yn, int64_t a, int64_t b, unsigned beyond)
      __attribute__((always_inline)) {
    T* rn = rows.row(yn);
    int64_t x = rows.findPass(yn, rn, a, b + 1);
    if (x > b) return;
    const unsigned both = kRowAbove | kRowBelow;
    // Left of a later run lies a pixel that failed in this scan.
    int64_t l = x == a ? rows.runStart(yn, rn, x - 1) : x;
    for (;;) {
      const int64_t r = rows.runEnd(yn, rn, x + 1) - 1;
      rows.fill(yn, rn, l, r);
      *top++ = spans.encode(yn, l, r, first(l) < a || last(r) > b ? both : beyond);
      count += r - l + 1;
      minX = l < minX ? l : minX;
      maxX = r > maxX ? r : maxX;
      x = r + 2;  // r + 1 fails or lies outside the row
      if (x > b) break;
      x = rows.findPass(yn, rn, x, b + 1);
      if (x > b) break;
      l = x;
    }
    minY = yn < minY ? yn : minY;
    maxY = yn > maxY ? yn : maxY;
  };

  while (top != codes) {
    const Span e = spans.decode(*--top);
    const int64_t a = first(e.l), b = last(e.r);
    if ((e.rows & kRowAbove) != 0 && e.y > 0) scan(e.y - 1, a, b, kRowAbove);
    if ((e.rows & kRowBelow) != 0 && e.y + 1 < height) scan(e.y + 1, a, b, kRowBelow);
  }
  out.count = count;
  out.minX = minX;
  out.maxX = maxX;
  out.minY = minY;
  out.maxY = maxY;
  return out;
}
