// The border rule of the derivative filters along one axis, shared by the
// 8u and 32f members: rows are resolved first, then the column within the
// chosen row, each by this rule.
#pragma once
#include <cstdint>

#include "border/border_index.h"
#include "oxvcv.h"

namespace oxv::gradient {

// Where index v of a run of n pixels is read from: v itself inside the run
// or on a side in memory, else by the kind; false for a constant.  Mirror
// takes the reflection unfolded when the opposite side is in memory.
inline bool derivBorderIndex(int64_t v, int64_t n, bool memLow, bool memHigh, int kind,
                             int64_t* at) {
  if ((v >= 0 && v < n) || (v < 0 && memLow) || (v >= n && memHigh)) {
    *at = v;
    return true;
  }
  if (kind == BorderConst) return false;
  if (kind == BorderReplicate) {
    *at = v < 0 ? 0 : n - 1;
    return true;
  }
  const int64_t reflected = v < 0 ? -v : 2 * (n - 1) - v;
  *at = (v < 0 ? memHigh : memLow) ? reflected : mirrorIndex(v, n);
  return true;
}

}  // namespace oxv::gradient
