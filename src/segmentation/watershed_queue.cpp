// Watershed queue mode: a priority flood through one first-in first-out
// queue per 8-bit level, on a bordered copy of the markers.
//
// Buffer, from pBuffer rounded up to 8 (at most 7 of the 48 bytes the
// queue term leaves spare): w * h nodes of 16 bytes, then the bordered copy
// of (w + 2) x (h + 2) marker elements, rows of exactly w + 2 elements,
// whose outer ring holds B for the whole call.
//
// The nodes and the 256 levels are segmentation/level_queues.h.
#include <cstdint>
#include <cstring>

#include "border/border.h"
#include "frame/check.h"
#include "segmentation/level_queues.h"
#include "segmentation/watershed.h"

namespace oxv::watershed {
namespace {

using segmentation::kQueueLevels;
using segmentation::LevelQueues;
using segmentation::QueueNode;

// How a pixel reached from the queue is labelled.
enum class LabelRule {
  Spread,  // the value of the pixel it was reached from, B included
  Edge4,   // the one real label among its four edge neighbours, else B
  All8,    // the one real label among all eight neighbours, else B
};

template <typename L>
struct Flood {
  L* copy;  // the bordered copy's element for region pixel (0, 0)
  const uint8_t* src;
  LevelQueues queues;
  // Neighbour offsets in the copy and in the source: left, right, up,
  // down, up-left, up-right, down-left, down-right.
  int64_t at[8];
  int64_t srcAt[8];

  explicit Flood(QueueNode* nodes) : queues(nodes) {}
  void push(int level, uint32_t index, int64_t srcOffset) {
    queues.push(level, index, srcOffset);
  }
};

template <typename L>
constexpr L borderValue() {
  return static_cast<L>(~L{0});
}

// The one real label among `count` neighbours of the pixel at `q`, else B.
template <typename L>
inline L soleLabel(const L* copy, int64_t q, const int64_t* at, int count) {
  constexpr L kB = borderValue<L>();
  L found = 0;
  for (int i = 0; i < count; ++i) {
    const L v = copy[q + at[i]];
    if (v == 0 || v == kB) continue;
    if (found == 0)
      found = v;
    else if (v != found)
      return kB;
  }
  return found == 0 ? kB : found;
}

template <typename L, int kReach, LabelRule kRule>
void floodLevels(Flood<L>& f) {
  L* const copy = f.copy;
  int c = 0;
  for (;;) {
    while (c < kQueueLevels && f.queues.empty(c)) ++c;
    if (c == kQueueLevels) return;
    const QueueNode node = f.queues.pop(c);
    const int64_t p = node.index;
    const L v = copy[p];
    for (int i = 0; i < kReach; ++i) {
      const int64_t q = p + f.at[i];
      if (copy[q] != 0) continue;
      const int64_t qs = node.src + f.srcAt[i];
      const int s = f.src[qs];
      f.push(s > c ? s : c, static_cast<uint32_t>(q), qs);
      if constexpr (kRule == LabelRule::Spread)
        copy[q] = v;
      else
        copy[q] = soleLabel(copy, q, f.at, kRule == LabelRule::Edge4 ? 4 : 8);
    }
  }
}

template <typename L, int kReach>
void seed(Flood<L>& f, int64_t w, int64_t h, int64_t srcStep, int32_t flag) {
  constexpr L kB = borderValue<L>();
  const bool check = (flag & (WatershedFlagBorder4 | WatershedFlagBorder8)) != 0;
  const int checkCount = (flag & WatershedFlagBorder8) != 0 ? 8 : 4;
  L* const copy = f.copy;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const int64_t p = y * (w + 2) + x;
      const L v = copy[p];
      if (v == 0) continue;
      bool open = false;
      for (int i = 0; i < kReach && !open; ++i) open = copy[p + f.at[i]] == 0;
      const int64_t s = y * srcStep + x;
      if (open) f.push(f.src[s], static_cast<uint32_t>(p), s);
      if (check && v != kB) {
        for (int i = 0; i < checkCount; ++i) {
          const L n = copy[p + f.at[i]];
          if (n != 0 && n != kB && n != v) {
            copy[p] = kB;
            break;
          }
        }
      }
    }
  }
}

template <typename L, int kReach>
void floodByRule(Flood<L>& f, int32_t flag) {
  if ((flag & WatershedFlagBorder4) != 0)
    floodLevels<L, kReach, LabelRule::Edge4>(f);
  else if ((flag & WatershedFlagBorder8) != 0)
    floodLevels<L, kReach, LabelRule::All8>(f);
  else
    floodLevels<L, kReach, LabelRule::Spread>(f);
}

template <typename L, typename CopyBorder, typename CopyBack>
void queueMode(const uint8_t* pSrc, int32_t srcStep, L* pMarker, int32_t markerStep,
               ImageSize roi, NormKind norm, int32_t flag, uint8_t* pBuffer,
               CopyBorder copyBorder, CopyBack copyBack) {
  const int64_t w = roi.width, h = roi.height, cw = w + 2;
  uint8_t* const start = pBuffer + ((8 - reinterpret_cast<uintptr_t>(pBuffer) % 8) % 8);
  Flood<L> f(reinterpret_cast<QueueNode*>(start));
  L* const bordered = reinterpret_cast<L*>(start + 16 * w * h);
  f.copy = bordered + cw + 1;
  f.src = pSrc;
  const int64_t at[8] = {-1, 1, -cw, cw, -cw - 1, -cw + 1, cw - 1, cw + 1};
  const int64_t s = srcStep;
  const int64_t srcAt[8] = {-1, 1, -s, s, -s - 1, -s + 1, s - 1, s + 1};
  std::memcpy(f.at, at, sizeof at);
  std::memcpy(f.srcAt, srcAt, sizeof srcAt);

  const int32_t copyStep = static_cast<int32_t>(cw * static_cast<int64_t>(sizeof(L)));
  copyBorder(pMarker, markerStep, roi, bordered, copyStep,
             ImageSize{roi.width + 2, roi.height + 2}, 1, 1, borderValue<L>());
  if (norm == NormKindInf) {
    seed<L, 8>(f, w, h, s, flag);
    floodByRule<L, 8>(f, flag);
  } else {
    seed<L, 4>(f, w, h, s, flag);
    floodByRule<L, 4>(f, flag);
  }
  copyBack(f.copy, copyStep, pMarker, markerStep, roi);
}

}  // namespace

void segmentWatershedQueue_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                      int32_t markerStep, ImageSize roi, NormKind norm,
                                      int32_t flag, uint8_t* pBuffer) {
  queueMode<uint16_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer,
                      copyBorderConst_16u_C1R, copyRegion_16u_C1R);
}

void segmentWatershedQueue_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                   int32_t markerStep, ImageSize roi, NormKind norm,
                                   int32_t flag, uint8_t* pBuffer) {
  queueMode<uint8_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer,
                     copyBorderConst_8u_C1R, copyRegion_8u_C1R);
}

}  // namespace oxv::watershed
