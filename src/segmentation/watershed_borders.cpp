// Watershed border marking after the distance mode: of every compared pair
// of neighbouring pixels p before q (raster order) whose labels differ, q
// becomes B when cost(p) <= cost(q), else p does.  One top-down sweep that
// rewrites the labels in place, so earlier decisions shape later ones.
//
//   row 0        the horizontal pairs; a right pixel made B is not paired
//                with its own right neighbour
//   4-neighbour  per row: the vertical pair (unless the upper pixel is B),
//                then, unless the pixel became B, the horizontal pair; a
//                right pixel made B gets neither of its comparisons
//   8-neighbour  per row: the same straight scan without the last column's
//                vertical pair, then the north-west and north-east pairs of
//                every pixel that is not B (upper pixels holding B skipped)
//
// A single column always takes the 4-neighbour rule: vertical pairs only.
#include <cstdint>

#include "segmentation/watershed.h"

namespace oxv::watershed {
namespace {

template <typename L>
struct Marking {
  L* label;
  int64_t pitch;
  const int32_t* cost;
  int64_t costPitch;
  L border;

  L& at(int64_t x, int64_t y) const { return label[y * pitch + x]; }
  int32_t costAt(int64_t x, int64_t y) const { return cost[y * costPitch + x]; }
  // Decides the pair p = (px, py) before q = (qx, qy); true when q became B.
  bool decide(int64_t px, int64_t py, int64_t qx, int64_t qy) const {
    if (costAt(px, py) <= costAt(qx, qy)) {
      at(qx, qy) = border;
      return true;
    }
    at(px, py) = border;
    return false;
  }
};

template <typename L>
void firstRow(const Marking<L>& m, int64_t w) {
  int64_t x = 0;
  while (x < w - 1) {
    if (m.at(x, 0) != m.at(x + 1, 0) && m.decide(x, 0, x + 1, 0))
      x += 2;
    else
      x += 1;
  }
}

// The straight scan of row r for x below `end` (w, or w - 1 for the
// 8-neighbour rule), the horizontal pair only where x + 1 < w.
template <typename L>
void straightRow(const Marking<L>& m, int64_t w, int64_t r, int64_t end) {
  const L b = m.border;
  int64_t x = 0;
  while (x < end) {
    const L up = m.at(x, r - 1);
    if (up != b && up != m.at(x, r) && m.decide(x, r - 1, x, r)) {
      x += 1;
      continue;
    }
    if (x < w - 1 && m.at(x, r) != m.at(x + 1, r) && m.decide(x, r, x + 1, r))
      x += 2;
    else
      x += 1;
  }
}

template <typename L>
void diagonalRow(const Marking<L>& m, int64_t w, int64_t r) {
  const L b = m.border;
  for (int64_t x = 0; x < w; ++x) {
    if (m.at(x, r) == b) continue;
    if (x >= 1) {
      const L nw = m.at(x - 1, r - 1);
      if (nw != b && nw != m.at(x, r) && m.decide(x - 1, r - 1, x, r)) continue;
    }
    if (x <= w - 2) {
      const L ne = m.at(x + 1, r - 1);
      if (ne != b && ne != m.at(x, r)) m.decide(x + 1, r - 1, x, r);
    }
  }
}

template <typename L>
void markBorders(L* pLabel, int64_t labelStep, const int32_t* pCost, int64_t costStep,
                 ImageSize roi, L border, int32_t fourNeighbour) {
  const Marking<L> m{pLabel, labelStep / static_cast<int64_t>(sizeof(L)), pCost, costStep / 4,
                     border};
  const int64_t w = roi.width, h = roi.height;
  const bool four = fourNeighbour == 1 || w == 1;
  firstRow(m, w);
  for (int64_t r = 1; r < h; ++r) {
    if (four) {
      straightRow(m, w, r, w);
    } else {
      straightRow(m, w, r, w - 1);
      diagonalRow(m, w, r);
    }
  }
}

}  // namespace

void markWatershedBorders_8u16u(uint16_t* pLabel, int64_t labelStep, const int32_t* pCost,
                                int64_t costStep, ImageSize roi, uint16_t border,
                                int32_t fourNeighbour) {
  markBorders<uint16_t>(pLabel, labelStep, pCost, costStep, roi, border, fourNeighbour);
}

void markWatershedBorders_8u(uint8_t* pLabel, int64_t labelStep, const int32_t* pCost,
                             int64_t costStep, ImageSize roi, uint8_t border,
                             int32_t fourNeighbour) {
  markBorders<uint8_t>(pLabel, labelStep, pCost, costStep, roi, border, fourNeighbour);
}

}  // namespace oxv::watershed
