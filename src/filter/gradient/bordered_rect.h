// A rectangle of a region extended by a border rule, copied into a work
// area: the bordered rows of the gradient-vector strips and of the box
// filter's strips.
//
// The rectangle is given in region coordinates (it may start left of or
// above the region and reach beyond it).  A coordinate is available when it
// lies inside the region or beyond a side whose flag is set; available
// pixels are read from memory, the others follow the kind: replicate the
// nearest available edge pixel, mirror the reflection about it without
// repeating it (folding over the available extent), constant the value
// wherever a coordinate is unavailable.  Rows are resolved before columns,
// so a row beyond a side in memory takes part in the reflection along the
// other axis.  The available part is one rectangle; one border copy of the
// kind, with its top and left borders the unavailable rows and columns
// before it, builds the whole.
#pragma once
#include <algorithm>
#include <cstdint>

#include "border/border.h"
#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::gradient {

struct RegionRect {
  int64_t x, y, width, height;
};

template <class T>
void makeBorderedRect(const T* src, int64_t srcStep, int64_t regionWidth, int64_t regionHeight,
                      T* dst, int64_t dstStep, RegionRect rect, uint32_t flags, int kind, T value) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 4);
  const int64_t x0 = (flags & BorderInMemLeft) ? rect.x : std::max<int64_t>(rect.x, 0);
  const int64_t y0 = (flags & BorderInMemTop) ? rect.y : std::max<int64_t>(rect.y, 0);
  const int64_t x1 = (flags & BorderInMemRight) ? rect.x + rect.width
                                                : std::min(rect.x + rect.width, regionWidth);
  const int64_t y1 = (flags & BorderInMemBottom) ? rect.y + rect.height
                                                 : std::min(rect.y + rect.height, regionHeight);
  const T* from = rowAt(src, srcStep, y0) + x0;
  const ImageSizeL inner{x1 - x0, y1 - y0};
  const ImageSizeL outer{rect.width, rect.height};
  const int64_t top = y0 - rect.y, left = x0 - rect.x;
  if (inner.width == outer.width && inner.height == outer.height) {
    copyByteRows(from, srcStep, dst, dstStep, rect.width * int64_t{sizeof(T)}, rect.height);
    return;
  }
  if constexpr (sizeof(T) == 1) {
    if (kind == BorderMirror)
      copyBorderMirror_8u_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left);
    else if (kind == BorderReplicate)
      copyBorderReplicate_8u_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left);
    else
      copyBorderConst_8u_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left, value);
  } else {
    if (kind == BorderMirror)
      copyBorderMirror_32f_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left);
    else if (kind == BorderReplicate)
      copyBorderReplicate_32f_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left);
    else
      copyBorderConst_32f_C1R_L(from, srcStep, &inner, dst, dstStep, &outer, top, left, value);
  }
}

}  // namespace oxv::gradient
