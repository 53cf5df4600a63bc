// Watershed distance mode: the buffer layout, the fills, the choice of
// kernels and weights, the pass schedule and the border marking.
//
// Layout from pBuffer rounded up to 32, with w' = w rounded up to 32 the
// stride of every plane:
//
//   cost plane   h rows of w' i32 words
//   state plane  h rows of w' bytes, all 9 before the passes
//   mark plane   h + 2 rows of w' bytes (guard rows above and below), all 0
//   row flags    h + 2 bytes (guard entries before and after), all 1
//
// at most 31 + 6 w' h + 2 w' + h + 2 bytes, within the distance term of the
// queries for either label width.
#include <cstdint>

#include "frame/vector.h"
#include "segmentation/watershed.h"

namespace oxv::watershed {
namespace {

template <typename L>
struct LabelKind;
template <>
struct LabelKind<uint16_t> {
  static constexpr const DistancePass<uint16_t>* firstForward = watershedFirstForwardTable_8u16u;
  static constexpr const DistancePass<uint16_t>* firstBackward = watershedFirstBackwardTable_8u16u;
  static constexpr const DistancePass<uint16_t>* repeat = watershedRepeatTable_8u16u;
  static void markBorders(uint16_t* l, int64_t ls, const int32_t* c, int64_t cs, ImageSize roi,
                          int32_t four) {
    markWatershedBorders_8u16u(l, ls, c, cs, roi, 0xFFFF, four);
  }
};
template <>
struct LabelKind<uint8_t> {
  static constexpr const DistancePass<uint8_t>* firstForward = watershedFirstForwardTable_8u;
  static constexpr const DistancePass<uint8_t>* firstBackward = watershedFirstBackwardTable_8u;
  static constexpr const DistancePass<uint8_t>* repeat = watershedRepeatTable_8u;
  static void markBorders(uint8_t* l, int64_t ls, const int32_t* c, int64_t cs, ImageSize roi,
                          int32_t four) {
    markWatershedBorders_8u(l, ls, c, cs, roi, 0xFF, four);
  }
};

// Straight and diagonal weights by norm - 1 (norm 0 uses the norm-2
// kernels with weights 0).
constexpr int32_t kStraightWeights[3] = {0, 10, 63};
constexpr int32_t kDiagonalWeights[3] = {0, 14, 0};

template <typename L>
void distanceMode(const uint8_t* pSrc, int32_t srcStep, L* pLabel, int32_t labelStep,
                  ImageSize roi, NormKind norm, int32_t flag, uint8_t* pBuffer) {
  const int64_t w = roi.width, h = roi.height;
  const int64_t stride = (w + 31) & ~int64_t{31};
  uint8_t* const start = pBuffer + ((32 - reinterpret_cast<uintptr_t>(pBuffer) % 32) % 32);

  DistancePlanes<L> p{};
  p.src = pSrc;
  p.srcStep = srcStep;
  p.label = pLabel;
  p.labelPitch = labelStep / static_cast<int64_t>(sizeof(L));
  p.cost = reinterpret_cast<int32_t*>(start);
  p.state = start + 4 * stride * h;
  p.mark = p.state + stride * h;
  uint8_t* const flags = p.mark + stride * (h + 2);
  p.rowFlag = flags + 1;
  p.stride = stride;
  p.width = w;
  p.height = h;
  const int64_t m = p.labelPitch;
  const int64_t offsets[10] = {0, 1, 1 - m, -m, -m - 1, -1, m - 1, m, m + 1, 0};
  for (int i = 0; i < 10; ++i) p.parentOffset[i] = offsets[i];
  p.changes = 1;

  // Every length is below 2^31: the queries refuse larger buffers.
  setVector_8u(kStateUnreached, p.state, static_cast<int32_t>(stride * h));
  setVector_8u(1, flags, static_cast<int32_t>(h + 2));
  zeroVector_8u(p.mark, static_cast<int32_t>(stride * (h + 2)));

  int slot;
  if (w == 1) {
    slot = 0;
  } else if (norm == NormKindInf) {
    slot = 1;
  } else {
    slot = static_cast<int>(norm) - 1;
    p.straight = kStraightWeights[slot];
    p.diagonal = kDiagonalWeights[slot];
  }

  prepareFirstRow(p);
  if (h > 1) {
    LabelKind<L>::firstForward[slot](p, 1, h - 1, false);
    LabelKind<L>::firstBackward[slot](p, h - 2, 0, true);
    do {
      LabelKind<L>::repeat[slot](p, 1, h - 1, false);
      p.changes = 0;
      LabelKind<L>::repeat[slot](p, h - 2, 0, true);
    } while (p.changes != 0);
  }

  if ((flag & WatershedFlagBorder4) != 0)
    LabelKind<L>::markBorders(pLabel, labelStep, p.cost, 4 * stride, roi, 1);
  else if ((flag & WatershedFlagBorder8) != 0)
    LabelKind<L>::markBorders(pLabel, labelStep, p.cost, 4 * stride, roi, 0);
}

}  // namespace

void segmentWatershedDistance_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                         int32_t markerStep, ImageSize roi, NormKind norm,
                                         int32_t flag, uint8_t* pBuffer) {
  distanceMode<uint16_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer);
}

void segmentWatershedDistance_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                      int32_t markerStep, ImageSize roi, NormKind norm,
                                      int32_t flag, uint8_t* pBuffer) {
  distanceMode<uint8_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer);
}

}  // namespace oxv::watershed
