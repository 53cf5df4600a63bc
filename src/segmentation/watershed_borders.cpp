// Watershed border marking after the distance mode and after the 32f
// sweeps: of every compared pair of neighbouring pixels p before q (raster
// order) whose labels differ, one becomes B.  8u sources: q when
// cost(p) <= cost(q), else p.  32f sources: p when its level is greater,
// q when the levels differ otherwise (bit patterns), then p when its count
// is greater, else q.  One top-down sweep that rewrites the labels in
// place, so earlier decisions shape later ones.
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
#include <cstring>

#include "segmentation/watershed.h"
#include "segmentation/watershed_32f.h"

namespace oxv::watershed {
namespace {

// The 8u order: one cost word per pixel.
struct CostOrder {
  const int32_t* cost;
  int64_t pitch;
  bool firstLoses(int64_t p, int64_t q) const { return cost[p] > cost[q]; }
};

// The 32f order: the level first (ordered, then by bit pattern), the count
// second.
struct LevelCountOrder {
  const float* level;
  const int32_t* count;
  int64_t pitch;
  bool firstLoses(int64_t p, int64_t q) const {
    if (level[p] > level[q]) return true;
    uint32_t bp, bq;
    std::memcpy(&bp, &level[p], 4);
    std::memcpy(&bq, &level[q], 4);
    if (bp != bq) return false;
    return count[p] > count[q];
  }
};

template <typename L, typename Order>
struct Marking {
  L* label;
  int64_t pitch;
  Order order;
  L border;

  L& at(int64_t x, int64_t y) const { return label[y * pitch + x]; }
  // Decides the pair p = (px, py) before q = (qx, qy); true when q became B.
  bool decide(int64_t px, int64_t py, int64_t qx, int64_t qy) const {
    if (!order.firstLoses(py * order.pitch + px, qy * order.pitch + qx)) {
      at(qx, qy) = border;
      return true;
    }
    at(px, py) = border;
    return false;
  }
};

template <typename M>
void firstRow(const M& m, int64_t w) {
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
template <typename M>
void straightRow(const M& m, int64_t w, int64_t r, int64_t end) {
  const auto b = m.border;
  int64_t x = 0;
  while (x < end) {
    const auto up = m.at(x, r - 1);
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

template <typename M>
void diagonalRow(const M& m, int64_t w, int64_t r) {
  const auto b = m.border;
  for (int64_t x = 0; x < w; ++x) {
    if (m.at(x, r) == b) continue;
    if (x >= 1) {
      const auto nw = m.at(x - 1, r - 1);
      if (nw != b && nw != m.at(x, r) && m.decide(x - 1, r - 1, x, r)) continue;
    }
    if (x <= w - 2) {
      const auto ne = m.at(x + 1, r - 1);
      if (ne != b && ne != m.at(x, r)) m.decide(x + 1, r - 1, x, r);
    }
  }
}

template <typename M>
void markBorders(const M& m, ImageSize roi, int32_t fourNeighbour) {
  const int64_t w = roi.width, h = roi.height;
  const bool four = fourNeighbour != 0 || w == 1;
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

template <typename L>
void markByCost(L* pLabel, int64_t labelStep, const int32_t* pCost, int64_t costStep,
                ImageSize roi, L border, int32_t fourNeighbour) {
  const Marking<L, CostOrder> m{pLabel, labelStep / static_cast<int64_t>(sizeof(L)),
                                CostOrder{pCost, costStep / 4}, border};
  markBorders(m, roi, fourNeighbour);
}

}  // namespace

void markWatershedBorders_8u16u(uint16_t* pLabel, int64_t labelStep, const int32_t* pCost,
                                int64_t costStep, ImageSize roi, uint16_t border,
                                int32_t fourNeighbour) {
  markByCost<uint16_t>(pLabel, labelStep, pCost, costStep, roi, border, fourNeighbour);
}

void markWatershedBorders_8u(uint8_t* pLabel, int64_t labelStep, const int32_t* pCost,
                             int64_t costStep, ImageSize roi, uint8_t border,
                             int32_t fourNeighbour) {
  markByCost<uint8_t>(pLabel, labelStep, pCost, costStep, roi, border, fourNeighbour);
}

void markWatershedBorders_32f16u(uint16_t* pLabel, int64_t labelPitch, const float* pLevel,
                                 const int32_t* pCount, int64_t planePitch, ImageSize roi,
                                 int32_t fourNeighbour) {
  const Marking<uint16_t, LevelCountOrder> m{
      pLabel, labelPitch, LevelCountOrder{pLevel, pCount, planePitch}, uint16_t{0xFFFF}};
  markBorders(m, roi, fourNeighbour);
}

}  // namespace oxv::watershed
