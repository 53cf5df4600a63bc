// Scaled saturating subtraction of 8u one-channel planes: the row kernels and
// the checked entry.  Every output byte depends only on the two input bytes
// at its own place, so the destination may be either source at its step.
#include <algorithm>
#include <cstdint>

#include "border/border.h"
#include "distance/inpaint.h"
#include "frame/check.h"

namespace oxv::distance {

namespace {

inline uint32_t difference(uint8_t a, uint8_t b) {  // b - a, floored at 0
  return b > a ? static_cast<uint32_t>(b - a) : 0u;
}

}  // namespace

void subtractRow_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width) {
  for (int32_t x = 0; x < width; ++x) d[x] = static_cast<uint8_t>(difference(s1[x], s2[x]));
}

void subtractRowShiftRight_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width,
                              int32_t shift) {
  const uint32_t bias = (1u << (shift - 1)) - 1u;
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t v = difference(s1[x], s2[x]);
    d[x] = static_cast<uint8_t>((v + bias + ((v >> shift) & 1u)) >> shift);
  }
}

void subtractRowHalf_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width) {
  subtractRowShiftRight_8u(s1, s2, d, width, 1);
}

void subtractRowShiftLeft_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width,
                             int32_t shift) {
  for (int32_t x = 0; x < width; ++x)
    d[x] = static_cast<uint8_t>(std::min(difference(s1[x], s2[x]) << shift, 255u));
}

void subtractRowFlag_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width) {
  for (int32_t x = 0; x < width; ++x) d[x] = s2[x] > s1[x] ? 255 : 0;
}

StatusCode subtractScaled_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2,
                                 int32_t src2Step, uint8_t* pDst, int32_t dstStep,
                                 ImageSize roiSize, int32_t scaleFactor) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  OXV_CHECK(check::size(roiSize.height, roiSize.width));
  if (scaleFactor >= 9) return fillImage_8u_C1R(0, pDst, dstStep, roiSize);
  // The kernel is chosen once; the rows then run it one after the other.
  const auto rows = [&](auto kernel) {
    for (int64_t y = 0; y < roiSize.height; ++y)
      kernel(pSrc1 + y * src1Step, pSrc2 + y * src2Step, pDst + y * dstStep, roiSize.width);
  };
  if (scaleFactor == 0) {
    rows(subtractRow_8u);
  } else if (scaleFactor == 1) {
    rows(subtractRowHalf_8u);
  } else if (scaleFactor > 1) {
    rows([scaleFactor](const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t w) {
      subtractRowShiftRight_8u(a, b, d, w, scaleFactor);
    });
  } else if (scaleFactor > -8) {
    rows([scaleFactor](const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t w) {
      subtractRowShiftLeft_8u(a, b, d, w, -scaleFactor);
    });
  } else {
    rows(subtractRowFlag_8u);
  }
  return StatusNoError;
}

}  // namespace oxv::distance
