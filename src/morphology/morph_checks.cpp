// Flat morphology: whether the bytes a call reads meet the bytes it writes.
#include <algorithm>

#include "morphology/morph_member.h"

namespace oxv::morph {
namespace {

using Wide = __int128;

// floor(a / b) and ceil(a / b) for b > 0.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

}  // namespace

bool morphPlanesOverlap(const void* pSrc, int64_t srcStep, const void* pDst, int64_t dstStep,
                        int64_t width, int64_t height, int64_t pixelBytes, int64_t top,
                        int64_t bottom, int64_t left, int64_t right) {
  // Source rows: s0 + i x ss, i < sRows, each sBytes long; destination rows:
  // d0 + j x ds, j < height, each dBytes long.  Addresses as wide integers.
  const Wide s0 = static_cast<Wide>(reinterpret_cast<uintptr_t>(pSrc)) - Wide{top} * srcStep -
                  Wide{left} * pixelBytes;
  const Wide ss = srcStep, ds = dstStep;
  const Wide sBytes = Wide{width + left + right} * pixelBytes;
  const Wide dBytes = Wide{width} * pixelBytes;
  const Wide sRows = Wide{height} + top + bottom;
  const Wide d0 = static_cast<Wide>(reinterpret_cast<uintptr_t>(pDst));

  const Wide sEnd = s0 + (sRows - 1) * ss + sBytes;
  const Wide dEnd = d0 + (Wide{height} - 1) * ds + dBytes;
  if (sEnd <= d0 || dEnd <= s0) return false;

  // The spans meet, so every offset below fits in 64 bits.  Source row i
  // meets destination row j, [a, a + dBytes) relative to s0, when
  // i ss < a + dBytes and i ss + sBytes > a.
  const int64_t off = static_cast<int64_t>(d0 - s0);
  const int64_t sb = static_cast<int64_t>(sBytes), db = static_cast<int64_t>(dBytes);
  const int64_t rows = static_cast<int64_t>(sRows);
  auto rowsMet = [&](int64_t a, int64_t* lo, int64_t* hi) {
    *lo = floorDiv(a - sb, srcStep) + 1;
    *hi = ceilDiv(a + db, srcStep) - 1;
  };
  if (srcStep == dstStep) {
    // Row j meets source rows lo0 + j .. hi0 + j.
    int64_t lo0 = 0, hi0 = 0;
    rowsMet(off, &lo0, &hi0);
    if (lo0 > hi0) return false;
    const int64_t jFirst = hi0 < 0 ? -hi0 : 0;
    const int64_t jLast = std::min(height - 1, rows - 1 - lo0);
    return jFirst <= jLast;
  }
  for (int64_t j = 0; j < height; ++j) {
    int64_t lo = 0, hi = 0;
    rowsMet(off + j * dstStep, &lo, &hi);
    if (std::max<int64_t>(lo, 0) <= std::min(hi, rows - 1)) return true;
  }
  return false;
}

}  // namespace oxv::morph
