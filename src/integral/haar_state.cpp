// Haar classifier stages: the size query, the upright and tilted Inits, the
// tilt operation and the window size.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/check.h"
#include "integral/haar.h"
#include "integral/integral_core.h"

namespace oxv::haar {

// Sizes the header, records and rectangles, then 16 bytes per rectangle and 64 spare bytes that
// cover rounding the work area up to a 64-byte boundary. 32f adds a part that grows with the
// width: for width 10, 110 rounded down to a multiple of 32 is 96, plus 16 gives 112. The sum is
// kept in 64 bits so that the caller can test it against the 32-bit range.
int64_t stateBytes(DataType dataType, int64_t width, int64_t length, int64_t rectangles) {
  const int64_t base = kHeaderBytes + kClassifierBytes * length + kRectangleBytes * rectangles;
  int64_t size = base + 16 * rectangles + 64;
  if (dataType == DataType32f) size += ((8 * width + 30) & ~int64_t{31}) + 16;
  return size;
}

// Confirms that the state still has the shape initState gives it: records directly after the
// header, then the rectangles packed in record order. The stored pointers are absolute, so a state
// copied to another address is refused. Callers run this before following those pointers.
StatusCode checkStateLayout(const uint8_t* s, bool withWork) {
  const int64_t L = load<int32_t>(s, off::kCount), T = load<int32_t>(s, off::kRects);
  // A classifier has at least one rectangle, so the total can't be below the classifier count.
  if (L < 1 || T < L) return StatusBadArgument;
  const int64_t base = kHeaderBytes + kClassifierBytes * L + kRectangleBytes * T;
  if (base + 63 > INT32_MAX) return StatusBadArgument;
  if (load<const uint8_t*>(s, off::kRecords) != s + kHeaderBytes) return StatusBadArgument;
  const uint8_t* rects = s + kHeaderBytes + kClassifierBytes * L;
  int64_t seen = 0;
  for (int64_t k = 0; k < L; ++k) {
    const uint8_t* rec = s + kHeaderBytes + kClassifierBytes * k;
    const int64_t n = load<int32_t>(rec, off::kN);
    // Comparing with what remains, T - seen, keeps the running position within the rectangle area
    // before the next record is looked at.
    if (n < 1 || n > T - seen) return StatusBadArgument;
    if (load<const uint8_t*>(rec, off::kFirstRect) != rects + kRectangleBytes * seen) return StatusBadArgument;
    seen += n;
  }
  // Catches totals that are too large: with T = 5 and two records of 2 rectangles, the loop passes
  // but seen ends at 4.
  if (seen != T) return StatusBadArgument;
  if (withWork) {
    const auto* work = load<const uint8_t*>(s, off::kWork);
    // Rounds the end of the rectangles up to a multiple of 64, by the same formula as initState.
    // With s on such a multiple and base 1000, 1063 is cut to 1024. A null work pointer is
    // accepted as well.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(s) + static_cast<uintptr_t>(base) + 63) &
                         ~static_cast<uintptr_t>(63);
    if (work != nullptr && reinterpret_cast<uintptr_t>(work) != at) return StatusBadArgument;
  }
  return StatusNoError;
}

namespace {

// Sum of the counts (all checked at least 1), in 64 bits.
int64_t rectangleTotal(const int32_t* counts, int32_t length) {
  int64_t t = 0;
  for (int32_t i = 0; i < length; ++i) t += counts[i];
  return t;
}

// Has to pass before rectangleTotal is used, since the size formulas and the box in initState rely
// on at least one rectangle per classifier.
StatusCode checkCounts(const int32_t* counts, int32_t length) {
  if (length < 1) return StatusSizeError;
  for (int32_t i = 0; i < length; ++i)
    if (counts[i] < 1) return StatusSizeError;
  return StatusNoError;
}

// The corner forms of a rectangle (x, y, w, h).
void uprightCorners(int64_t x, int64_t y, int64_t w, int64_t h, Point p[4]) {
  // The order matches the rectangle sums, which add entries 0 and 3 and subtract 1 and 2.
  // Rectangle (2, 3, 4, 5) gives (6, 8), (2, 8), (6, 3), (2, 3).
  p[0] = {int32_t(x + w), int32_t(y + h)};
  p[1] = {int32_t(x), int32_t(y + h)};
  p[2] = {int32_t(x + w), int32_t(y)};
  p[3] = {int32_t(x), int32_t(y)};
}
// (x, y) is the topmost corner; the width runs down to the right and the height down to the left.
// (5, 1, 3, 2) gives (6, 6), (3, 3), (8, 4), (5, 1).
void topCornerTilted(int64_t x, int64_t y, int64_t w, int64_t h, Point p[4]) {
  p[0] = {int32_t(x + w - h), int32_t(y + w + h)};
  p[1] = {int32_t(x - h), int32_t(y + h)};
  p[2] = {int32_t(x + w), int32_t(y + w)};
  p[3] = {int32_t(x), int32_t(y)};
}
// Here the height runs down to the right from the top corner p[3] and the width down to the left,
// the reverse of topCornerTilted. (5, 4, 3, 2) gives (5, 6), (3, 4), (8, 3), (6, 1), so the top
// corner lies w rows above y.
void lowerLeftTilted(int64_t x, int64_t y, int64_t w, int64_t h, Point p[4]) {
  p[0] = {int32_t(x), int32_t(y + h)};
  p[1] = {int32_t(x - h), int32_t(y)};
  p[2] = {int32_t(x + w), int32_t(y + h - w)};
  p[3] = {int32_t(x + w - h), int32_t(y - w)};
}

// The corners of a rectangle are stored as 32-bit values: a rectangle whose
// far corner would not fit is refused like any other bad rectangle.
bool cornersFit(const ImageRect& r, bool tilted) {
  // Widened first, so that the sums below can't overflow before they are compared.
  const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
  return x + w <= INT32_MAX && (tilted ? y + w + h : y + h) <= INT32_MAX;
}

// A rectangle an Init takes: at a non-negative offset, sides of at least 1,
// tilted ones no higher than x + 1, corners that fit.
bool rectangleAccepted(const ImageRect& r, bool tilted) {
  if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1) return false;
  // The left corner lies at x - h and may reach column -1 but no further: at x = 4 a height of 5
  // is taken and 6 is refused.
  if (tilted && int64_t{r.height} > int64_t{r.x} + 1) return false;
  return cornersFit(r, tilted);
}

struct Box {
  // The limits start inverted so that the first fold replaces all four. At least one rectangle is
  // folded in before initState reads them.
  int64_t minX = std::numeric_limits<int64_t>::max(), minY = std::numeric_limits<int64_t>::max();
  int64_t maxX = std::numeric_limits<int64_t>::min(), maxY = std::numeric_limits<int64_t>::min();
  void fold(const Point p[4]) {
    minX = std::min<int64_t>(minX, p[3].x);
    minY = std::min<int64_t>(minY, p[3].y);
    maxX = std::max<int64_t>(maxX, p[0].x);
    maxY = std::max<int64_t>(maxY, p[0].y);
  }
};

// Lays the state out as header, records and rectangles, and points the work area at the next
// 64-byte boundary after them. Arguments are validated first, then the records are written in
// evaluation order, which for upright states differs from the input order. The header's box and
// group counts come last because they are gathered while writing.
template <typename V>
StatusCode initState(uint8_t* s, const ImageRect* rects, const V* weights, const V* thresholds,
                     const V* below, const V* above, const int32_t* counts, int32_t length,
                     bool tilted) {
  OXV_CHECK(check::notNull(s, rects, weights, thresholds, below, above, counts));
  OXV_CHECK(checkCounts(counts, length));
  const int64_t T = rectangleTotal(counts, length);
  const int64_t base = kHeaderBytes + kClassifierBytes * length + kRectangleBytes * T;
  // The work area's offset is formed as a 32-bit value.
  OXV_CHECK(check::fitsInt32(base + 63));

  // Every rectangle is checked before anything is written: a refused Init
  // leaves the state as it was.
  for (int64_t j = 0; j < T; ++j)
    if (!rectangleAccepted(rects[j], tilted)) return StatusBadArgument;

  store<int32_t>(s, off::kCount, length);
  store<int32_t>(s, off::kRects, static_cast<int32_t>(T));
  store<void*>(s, off::kRecords, s + kHeaderBytes);
  // Clears the header words from kFlags up to byte 48, so one that is not filled in further down
  // reads as zero.
  for (int o = off::kFlags; o < 48; o += 4) store<int32_t>(s, o, 0);

  // Where each input classifier's rectangles start in the caller's arrays.
  uint8_t* record = s + kHeaderBytes;
  // record and rectSlot only move forward, and together, so the rectangles end up packed in record
  // order, as checkStateLayout requires.
  uint8_t* rectSlot = s + kHeaderBytes + kClassifierBytes * length;
  Box box;
  int32_t n2 = 0, n23 = 0;
  // Appends input classifier i, whose rectangles begin at index first in the caller's arrays, and
  // advances both cursors.
  const auto write = [&](int32_t i, int64_t first) -> StatusCode {
    const int32_t n = counts[i];
    store<int32_t>(record, off::kN, n);
    store<int32_t>(record, 4, 0);
    store<void*>(record, off::kFirstRect, rectSlot);
    store<V>(record, off::kThreshold, thresholds[i]);
    store<V>(record, off::kBelow, below[i]);
    store<V>(record, off::kAbove, above[i]);
    // The input index sits above the low 8 bits and bit 0 marks a tilted classifier: index 5,
    // tilted, gives 1281. tiltFeatures needs the index to find a classifier after the reordering.
    store<int32_t>(record, off::kId, (i << 8) | (tilted ? 1 : 0));
    record += kClassifierBytes;
    for (int32_t k = 0; k < n; ++k) {
      const ImageRect& r = rects[first + k];
      Point p[4];
      if (tilted)
        topCornerTilted(r.x, r.y, r.width, r.height, p);
      else
        uprightCorners(r.x, r.y, r.width, r.height, p);
      std::memcpy(rectSlot + off::kCorners, p, 32);
      store<V>(rectSlot, off::kWeight, weights[first + k]);
      rectSlot += kRectangleBytes;
      box.fold(p);
    }
    return StatusNoError;
  };
  // The caller's rectangles of classifier i start at the sum of the counts
  // before it, formed as the classifiers are visited in input order.
  if (tilted) {
    for (int64_t i = 0, first = 0; i < length; first += counts[i], ++i)
      OXV_CHECK(write(static_cast<int32_t>(i), first));
  } else {
    // Two rectangles, then three, then the others, each in input order.
    for (int pass = 0; pass < 3; ++pass)
      for (int64_t i = 0, first = 0; i < length; first += counts[i], ++i) {
        const int32_t n = counts[i];
        // Counts {3, 1, 2, 3} are written as classifiers 2, 0, 3, 1.
        const bool take = pass == 0 ? n == 2 : pass == 1 ? n == 3 : (n != 2 && n != 3);
        if (!take) continue;
        OXV_CHECK(write(static_cast<int32_t>(i), first));
        if (pass == 0) ++n2;
        // n23 includes the pairs, so n2 and n23 are the end positions of the first two groups: 1
        // and 3 for those counts. Both stay 0 for a tilted state.
        if (pass <= 1) ++n23;
      }
  }
  store<int32_t>(s, off::kBox, static_cast<int32_t>(box.minX));
  store<int32_t>(s, off::kBox + 4, static_cast<int32_t>(box.minY));
  store<int32_t>(s, off::kBox + 8, static_cast<int32_t>(box.maxX - box.minX));
  store<int32_t>(s, off::kBox + 12, static_cast<int32_t>(box.maxY - box.minY));
  store<int32_t>(s, off::kFlags, tilted ? 1 : 0);
  const bool is32f = std::is_same_v<V, float>;
  // The same three numbers are stored in a different order by type: n2, n23, T for 32f and T, n2,
  // n23 for 32s. Code that reads these words must know which type the state was made for.
  store<int32_t>(s, off::kWord36, is32f ? n2 : static_cast<int32_t>(T));
  store<int32_t>(s, off::kWord40, is32f ? n23 : n2);
  store<int32_t>(s, off::kWord44, is32f ? static_cast<int32_t>(T) : n23);
  const uintptr_t work = (reinterpret_cast<uintptr_t>(s) + static_cast<uintptr_t>(base) + 63) &
                         ~static_cast<uintptr_t>(63);
  store<void*>(s, off::kWork, reinterpret_cast<void*>(work));
  return StatusNoError;
}

// Turns the classifiers selected by mask, which is indexed by input position and not by record
// position, into tilted ones in place. A nonzero flag uses the top-corner form, zero the
// lower-left form. A state whose tilted bit is already set is refused, because the widths and
// heights are recovered from upright corners.
StatusCode tiltFeatures(const uint8_t* mask, int32_t flag, uint8_t* s) {
  OXV_CHECK(check::notNull(s, mask));
  if ((load<int32_t>(s, off::kFlags) & 1) != 0) return StatusBadArgument;
  const int32_t L = load<int32_t>(s, off::kCount);
  // An empty state is accepted here, since checkStateLayout would refuse it.
  if (L < 1) return StatusNoError;
  OXV_CHECK(checkStateLayout(s, false));
  uint8_t* records = load<uint8_t*>(s, off::kRecords);
  // Searches by the index kept in the id, as initState may have moved the classifier; null means
  // that no record carries it.
  const auto recordOf = [&](int32_t i) -> uint8_t* {
    for (int32_t k = 0; k < L; ++k) {
      uint8_t* rec = records + kClassifierBytes * k;
      if ((load<int32_t>(rec, off::kId) >> 8) == i) return rec;
    }
    return nullptr;
  };
  // Every rectangle to be tilted is checked before anything changes: the
  // left corner may not lie left of column -1, nor, in the lower-left form,
  // the top corner above row -1.  Records found by index before any is
  // rewritten are the ones the rewriting pass finds too (index order).
  for (int32_t i = 0; i < L; ++i) {
    if (mask[i] == 0) continue;
    const uint8_t* rec = recordOf(i);
    if (rec == nullptr) continue;
    const uint8_t* rect = load<uint8_t*>(rec, off::kFirstRect);
    for (int32_t k = 0, n = load<int32_t>(rec, off::kN); k < n; ++k, rect += kRectangleBytes) {
      Point p[4];
      corners(rect, p);
      // In the upright form p[3] is the origin and p[0] the far corner: (2, 3) and (6, 8) give w =
      // 4 and h = 5.
      const int64_t x = p[3].x, y = p[3].y, w = int64_t{p[0].x} - p[3].x, h = int64_t{p[0].y} - p[3].y;
      if (h > x + 1) return StatusBadArgument;
      if (flag == 0 && w > y + 1) return StatusBadArgument;
      // Only the top-corner form reaches a new largest row, y + w + h. The lower-left form's
      // lowest row, y + h, is already a stored 32-bit value.
      if (flag != 0 && y + w + h > INT32_MAX) return StatusBadArgument;
    }
  }
  bool changed = false;
  for (int32_t i = 0; i < L; ++i) {
    if (mask[i] == 0) continue;
    // Set before the lookup, so a nonzero mask byte marks the state as tilted even if no record
    // has that index.
    changed = true;
    uint8_t* rec = recordOf(i);
    if (rec == nullptr) continue;
    // Drops the input index and leaves just the tilted bit, so the record now reads as index 0.
    // Later searches look for indices above 0 and can't pick it up again.
    store<int32_t>(rec, off::kId, 1);
    uint8_t* rect = load<uint8_t*>(rec, off::kFirstRect);
    for (int32_t k = 0, n = load<int32_t>(rec, off::kN); k < n; ++k, rect += kRectangleBytes) {
      Point p[4];
      corners(rect, p);
      const int64_t x = p[3].x, y = p[3].y, w = int64_t{p[0].x} - p[3].x, h = int64_t{p[0].y} - p[3].y;
      if (flag != 0)
        topCornerTilted(x, y, w, h, p);
      else
        lowerLeftTilted(x, y, w, h, p);
      // Replaces the corners alone; weights, thresholds and leaf values keep their places.
      std::memcpy(rect + off::kCorners, p, 32);
    }
  }
  if (changed) store<int32_t>(s, off::kFlags, load<int32_t>(s, off::kFlags) | 1);
  return StatusNoError;
}

// Gives the smallest width and height that reach the largest corner column and row of the stored
// rectangles, measured from the origin. A state without classifiers gives 0 by 0 and no error.
StatusCode windowSize(const uint8_t* s, ImageSize* size) {
  OXV_CHECK(check::notNull(s, size));
  const int32_t L = load<int32_t>(s, off::kCount);
  int32_t w = 0, h = 0;
  if (L >= 1) {
    OXV_CHECK(checkStateLayout(s, false));
    const uint8_t* records = load<const uint8_t*>(s, off::kRecords);
    for (int32_t k = 0; k < L; ++k) {
      const uint8_t* rec = records + kClassifierBytes * k;
      const uint8_t* rect = load<const uint8_t*>(rec, off::kFirstRect);
      for (int32_t j = 0, n = load<int32_t>(rec, off::kN); j < n; ++j, rect += kRectangleBytes) {
        Point p[4];
        corners(rect, p);
        // p[2].x is x + w and p[0].y the lowest row in the upright and both tilted forms, so mixed
        // states need no case of their own.
        w = std::max(w, p[2].x);
        h = std::max(h, p[0].y);
      }
    }
  }
  size->width = w;
  size->height = h;
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::haar

using namespace oxv;
using namespace oxv::haar;

extern "C" {

// Writes the size once all checks have passed, so on an error the caller's value is unchanged. The
// height is validated but doesn't enter the result.
OXV_API StatusCode oxviHaarClassifierGetSize(DataType dataType, ImageSize roi,
                                             const int32_t* counts, int32_t length, int32_t* size) {
  OXV_CHECK(check::notNull(counts, size));
  if (length < 1 || roi.width < 1 || roi.height < 1) return StatusSizeError;
  OXV_CHECK(checkCounts(counts, length));
  if (dataType != DataType32s && dataType != DataType32f) return StatusDataTypeError;
  const int64_t bytes = stateBytes(dataType, roi.width, length, rectangleTotal(counts, length));
  OXV_CHECK(check::fitsInt32(bytes));
  *size = static_cast<int32_t>(bytes);
  return StatusNoError;
}

// Defines the upright Init, the tilted Init and the tilt operation for one value type. The two
// Inits differ just in the last argument to initState; the tilt function is the same for both
// types because it touches no typed field.
#define OXV_HAAR_INIT_EXPORTS(tn, V)                                                             \
  OXV_API StatusCode oxviHaarClassifierInit_##tn(                                                \
      HaarClassifierState* state, const ImageRect* rectangles, const V* weights,                 \
      const V* thresholds, const V* valuesBelow, const V* valuesAbove, const int32_t* counts,    \
      int32_t length) {                                                                          \
    return initState<V>(reinterpret_cast<uint8_t*>(state), rectangles, weights, thresholds,      \
                        valuesBelow, valuesAbove, counts, length, false);                        \
  }                                                                                              \
  OXV_API StatusCode oxviTiltedHaarClassifierInit_##tn(                                          \
      HaarClassifierState* state, const ImageRect* rectangles, const V* weights,                 \
      const V* thresholds, const V* valuesBelow, const V* valuesAbove, const int32_t* counts,    \
      int32_t length) {                                                                          \
    return initState<V>(reinterpret_cast<uint8_t*>(state), rectangles, weights, thresholds,      \
                        valuesBelow, valuesAbove, counts, length, true);                         \
  }                                                                                              \
  OXV_API StatusCode oxviTiltHaarFeatures_##tn(const uint8_t* mask, int32_t flag,                \
                                               HaarClassifierState* state) {                     \
    return tiltFeatures(mask, flag, reinterpret_cast<uint8_t*>(state));                          \
  }

OXV_HAAR_INIT_EXPORTS(32f, float)
OXV_HAAR_INIT_EXPORTS(32s, int32_t)

// One function under two names: the window size reads no typed field.
OXV_API StatusCode oxviGetHaarClassifierSize_32f(const HaarClassifierState* state,
                                                 ImageSize* size) {
  return windowSize(reinterpret_cast<const uint8_t*>(state), size);
}
// An alias needs its target defined in the same translation unit and named by its symbol, which
// extern "C" leaves unmangled.
OXV_API StatusCode oxviGetHaarClassifierSize_32s(const HaarClassifierState* state, ImageSize* size)
    __attribute__((alias("oxviGetHaarClassifierSize_32f")));

}  // extern "C"
