// Watershed distance mode: the raster passes, one template over label type
// x rule x pass kind (eighteen kernels, three tables per label type).
//
// A candidate neighbour with cost c and weight k offers c + k; the first
// smallest offer wins, and the step value is the larger of the pixel's
// level base and c + k + 1.  The sums never wrap: a step from a reached
// cost (below kUnreachedCost) stops at kUnreachedCost - 1, one from an
// unreached cost at INT32_MAX, so a pixel joined to a marker always ends
// with a reached cost and a marker's label.  Below those limits the sums
// are the plain 32-bit ones, carries into the level bits included.
//
// Norm 3 combines the row neighbour (cost a) and the previous-row
// neighbour (cost b) by the pair rule: the previous-row one wins when
// b < a; with lo, hi the smaller and larger cost, t = lo + k, less
// kPairCorrection[hi - lo] when hi - lo <= k.
#include <cstdint>

#include "segmentation/watershed.h"

namespace oxv::watershed {

const int32_t kPairCorrection[64] = {
    19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 14, 13, 13, 12, 12, 11, 11, 11, 10, 10, 9,
    9,  9,  8,  8,  8,  7,  7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  4,  4,  3,  3,  3,  3,
    2,  2,  2,  2,  2,  1,  1,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0};

namespace {

enum class Rule { Norm1, Norm2, Norm3 };
enum class Kind { FirstForward, FirstBackward, Repeat };

// Neighbours by state code: column and row offsets.
constexpr int kDx[10] = {0, 1, 1, 0, -1, -1, -1, 0, 1, 0};
constexpr int kDy[10] = {0, 0, -1, -1, -1, 0, 1, 1, 1, 0};
enum : uint8_t { E = 1, NE = 2, N = 3, NW = 4, W = 5, SW = 6, S = 7, SE = 8 };

// The step value from cost c: max(lev, c + k + 1), without wrapping.
inline int32_t stepValue(int32_t c, int64_t t, int32_t lev) {
  const int64_t cap = c < kUnreachedCost ? kUnreachedCost - 1 : INT32_MAX;
  int64_t v = t + 1;
  if (v > cap) v = cap;
  return v < lev ? lev : static_cast<int32_t>(v);
}

template <typename L>
struct Row {
  DistancePlanes<L>& p;
  int64_t r;
  L* label;
  int32_t* cost;
  uint8_t* state;
  const uint8_t* src;

  Row(DistancePlanes<L>& planes, int64_t row)
      : p(planes),
        r(row),
        label(planes.label + row * planes.labelPitch),
        cost(planes.cost + row * planes.stride),
        state(planes.state + row * planes.stride),
        src(planes.src + row * planes.srcStep) {}

  int32_t lev(int64_t x) const { return static_cast<int32_t>(src[x]) << 23; }
  int32_t costOf(int64_t x, uint8_t s) const { return cost[x + kDy[s] * p.stride + kDx[s]]; }
  L labelOf(int64_t x, uint8_t s) const { return label[x + p.parentOffset[s]]; }
  int32_t weight(uint8_t s) const { return (s & 1) != 0 ? p.straight : p.diagonal; }
};

struct Offer {
  uint8_t state;
  int32_t value;
};

// The first smallest offer among the candidates.
template <typename L, int kCount>
inline Offer choose(const Row<L>& row, int64_t x, const uint8_t (&cands)[kCount], int count) {
  uint8_t best = cands[0];
  int32_t bestCost = row.costOf(x, best);
  int64_t bestOffer = int64_t{bestCost} + row.weight(best);
  for (int i = 1; i < count; ++i) {
    const uint8_t s = cands[i];
    const int32_t c = row.costOf(x, s);
    const int64_t o = int64_t{c} + row.weight(s);
    if (o < bestOffer) {
      best = s;
      bestCost = c;
      bestOffer = o;
    }
  }
  return Offer{best, stepValue(bestCost, bestOffer, row.lev(x))};
}

// The pair rule of the row neighbour `along` and the previous-row one `across`.
template <typename L>
inline Offer pair(const Row<L>& row, int64_t x, uint8_t along, uint8_t across) {
  const int32_t a = row.costOf(x, along), b = row.costOf(x, across);
  const bool fromAcross = b < a;
  const int32_t lo = fromAcross ? b : a, hi = fromAcross ? a : b;
  const int64_t k = row.p.straight;
  int64_t t = int64_t{lo} + k;
  const int64_t d = int64_t{hi} - lo;
  if (d <= k) t -= kPairCorrection[d];
  return Offer{fromAcross ? across : along, stepValue(lo, t, row.lev(x))};
}

template <typename L>
inline Offer single(const Row<L>& row, int64_t x, uint8_t s) {
  const int32_t c = row.costOf(x, s);
  return Offer{s, stepValue(c, int64_t{c} + row.p.straight, row.lev(x))};
}

template <typename L>
inline void take(Row<L>& row, int64_t x, Offer o) {
  row.label[x] = row.labelOf(x, o.state);
  row.cost[x] = o.value;
  row.state[x] = o.state;
}

// Marks the neighbours in columns 0 .. w - 1 of pixel x of image row r.
template <Rule kRule>
inline void markAround(uint8_t* mark, int64_t stride, int64_t w, int64_t r, int64_t x) {
  uint8_t* here = mark + (r + 1) * stride + x;
  here[-stride] = 1;
  here[stride] = 1;
  if (x > 0) {
    here[-1] = 1;
    if (kRule == Rule::Norm2) here[-stride - 1] = here[stride - 1] = 1;
  }
  if (x + 1 < w) {
    here[1] = 1;
    if (kRule == Rule::Norm2) here[-stride + 1] = here[stride + 1] = 1;
  }
}

// An examination: take a lower cost, else re-read the parent's label.
template <typename L, Rule kRule>
inline bool examine(Row<L>& row, int64_t x, Offer o) {
  bool changed = false;
  if (row.cost[x] > o.value) {
    take(row, x, o);
    changed = true;
  } else {
    const L parent = row.labelOf(x, row.state[x]);
    if (parent != row.label[x]) {
      row.label[x] = parent;
      changed = true;
    }
  }
  uint8_t* mark = row.p.mark + (row.r + 1) * row.p.stride;
  if (changed) markAround<kRule>(row.p.mark, row.p.stride, row.p.width, row.r, x);
  mark[x] = 0;
  return changed;
}

// The left-to-right step of pixel x.
template <typename L, Rule kRule, Kind kKind>
inline Offer leftToRight(const Row<L>& row, int64_t x, bool backward) {
  const bool last = x + 1 == row.p.width;
  if constexpr (kRule == Rule::Norm1) {
    const uint8_t c[2] = {W, backward ? S : N};
    return choose<L, 2>(row, x, c, 2);
  } else if constexpr (kRule == Rule::Norm3) {
    return pair(row, x, W, backward ? S : N);
  } else if (!backward) {
    const uint8_t c[4] = {W, NW, N, NE};
    return choose<L, 4>(row, x, c, last ? 3 : 4);
  } else if (kKind == Kind::FirstBackward || last) {
    const uint8_t c[4] = {W, SW, S, SE};
    return choose<L, 4>(row, x, c, last ? 3 : 4);
  } else {
    const uint8_t c[4] = {W, SE, S, SW};
    return choose<L, 4>(row, x, c, 4);
  }
}

// The right-to-left step of pixel x.
template <typename L, Rule kRule, Kind kKind>
inline Offer rightToLeft(const Row<L>& row, int64_t x, bool backward) {
  if constexpr (kRule == Rule::Norm3) {
    return pair(row, x, E, backward ? S : N);
  } else if constexpr (kRule == Rule::Norm2 && kKind == Kind::FirstForward) {
    const uint8_t c[2] = {E, N};
    return choose<L, 2>(row, x, c, 2);
  } else {
    return single(row, x, E);
  }
}

// A row's costs before its first pass: a marker's own level (and the
// marker state), every other pixel unreached.
template <typename L>
void seedRow(Row<L>& row, int64_t w) {
  for (int64_t x = 0; x < w; ++x) {
    if (row.label[x] != 0) {
      row.cost[x] = row.lev(x);
      row.state[x] = kStateMarker;
    } else {
      row.cost[x] = kUnreachedCost;
    }
  }
}

template <typename L, Rule kRule>
void firstForwardRow(DistancePlanes<L>& p, int64_t r) {
  Row<L> row(p, r);
  const int64_t w = p.width;
  seedRow(row, w);
  if (row.state[0] != kStateMarker) take(row, 0, single(row, 0, N));
  for (int64_t x = 1; x < w; ++x)
    if (row.state[x] != kStateMarker)
      take(row, x, leftToRight<L, kRule, Kind::FirstForward>(row, x, false));
  for (int64_t x = w - 2; x >= 0; --x) {
    if (row.state[x] == kStateMarker) continue;
    const Offer o = rightToLeft<L, kRule, Kind::FirstForward>(row, x, false);
    if (row.cost[x] > o.value) take(row, x, o);
  }
}

// One row of a first backward or repeat pass; returns its change bit.
template <typename L, Rule kRule, Kind kKind>
int examineRow(DistancePlanes<L>& p, int64_t r, bool backward) {
  Row<L> row(p, r);
  const int64_t w = p.width;
  const uint8_t* mark = p.mark + (r + 1) * p.stride;
  const auto qualifies = [&](int64_t x) {
    return kKind == Kind::FirstBackward ? row.state[x] != kStateMarker : mark[x] != 0;
  };
  bool changed = false;
  if (qualifies(0)) changed |= examine<L, kRule>(row, 0, single(row, 0, backward ? S : N));
  for (int64_t x = 1; x < w; ++x)
    if (qualifies(x))
      changed |= examine<L, kRule>(row, x, leftToRight<L, kRule, kKind>(row, x, backward));
  for (int64_t x = w - 2; x >= 0; --x)
    if (qualifies(x))
      changed |= examine<L, kRule>(row, x, rightToLeft<L, kRule, kKind>(row, x, backward));
  return changed ? 1 : 0;
}

template <typename L, Rule kRule, Kind kKind>
void pass(DistancePlanes<L>& p, int64_t first, int64_t last, bool backward) {
  const int64_t dir = backward ? -1 : 1;
  for (int64_t r = first;; r += dir) {
    if constexpr (kKind == Kind::FirstForward) {
      firstForwardRow<L, kRule>(p, r);
    } else if (kKind == Kind::FirstBackward || p.rowFlag[r] != 0) {
      const int ch = examineRow<L, kRule, kKind>(p, r, backward);
      p.rowFlag[r - 1] |= static_cast<uint8_t>(ch);
      p.rowFlag[r] = 0;
      p.rowFlag[r + 1] |= static_cast<uint8_t>(ch);
      p.changes += ch;
    }
    if (r == last) break;
  }
}

}  // namespace

template <typename L>
void prepareFirstRow(DistancePlanes<L>& p) {
  Row<L> row(p, 0);
  const int64_t w = p.width;
  seedRow(row, w);
  for (int64_t x = 1; x < w; ++x)
    if (row.state[x] != kStateMarker) take(row, x, single(row, x, W));
  for (int64_t x = w - 2; x >= 0; --x) {
    if (row.state[x] == kStateMarker) continue;
    const Offer o = single(row, x, E);
    if (row.cost[x] > o.value) take(row, x, o);
  }
}

#define OXV_WATERSHED_DEFINE_PASSES(tn, L)                                                     \
  template void prepareFirstRow<L>(DistancePlanes<L>&);                                        \
  const DistancePass<L> watershedFirstForwardTable_##tn[3] = {                                 \
      pass<L, Rule::Norm1, Kind::FirstForward>, pass<L, Rule::Norm2, Kind::FirstForward>,      \
      pass<L, Rule::Norm3, Kind::FirstForward>};                                               \
  const DistancePass<L> watershedFirstBackwardTable_##tn[3] = {                                \
      pass<L, Rule::Norm1, Kind::FirstBackward>, pass<L, Rule::Norm2, Kind::FirstBackward>,    \
      pass<L, Rule::Norm3, Kind::FirstBackward>};                                              \
  const DistancePass<L> watershedRepeatTable_##tn[3] = {                                       \
      pass<L, Rule::Norm1, Kind::Repeat>, pass<L, Rule::Norm2, Kind::Repeat>,                  \
      pass<L, Rule::Norm3, Kind::Repeat>};
OXV_WATERSHED_LABELS(OXV_WATERSHED_DEFINE_PASSES)
#undef OXV_WATERSHED_DEFINE_PASSES

}  // namespace oxv::watershed
