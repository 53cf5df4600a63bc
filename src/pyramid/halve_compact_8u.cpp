// Pyramids: the compact 8u halving (3 and 5 taps) in the row-window frame.
#include "pyramid/halve_compact_8u.h"

#include "frame/cache.h"
#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

// The null narrow entries are never called: the policy's narrow flag is set only when
// horizontalNarrow is not null, so these plain passes run on 32-bit sum rows.
const HalveCompact8uRowPasses kPlainPasses{&plain8u::horizontalEvenRow<int32_t>, &plain8u::verticalEvenRow<int32_t>,
                                           nullptr, nullptr};

// The narrow flag fixes the element type of the sum rows for a whole call. The same flag picks the
// cast in enter and in emit, so a row written as int16_t is never read as int32_t.
struct HalveCompactPolicy {
  const HalveCompact8uRowPasses& passes;
  Taps8u taps;
  SmoothClass cls;
  int64_t w, n, G;
  int32_t ch, s;
  uint8_t* scratch;
  uint8_t* dst;
  int64_t dstStep;
  bool narrow;  // i16 sum rows
  bool requests;  // the next row requested piece by piece while this one is read
  SourceRows rows;

  void enter(int32_t, const void* srcRow, void* sumRow) {
    const uint8_t* x = static_cast<const uint8_t*>(srcRow);
    const uint8_t* ahead = requests ? static_cast<const uint8_t*>(rows.next(srcRow)) : nullptr;
    if (narrow)
      passes.horizontalNarrow(x, static_cast<int16_t*>(sumRow), w, ch, taps, scratch, ahead);
    else
      passes.horizontal(x, static_cast<int32_t*>(sumRow), w, ch, taps, scratch, ahead);
  }
  // Odd rows only feed the window as neighbours and give no output: y = 4 writes destination row
  // 2, y = 5 writes nothing.
  void emit(int64_t y, void* const* sumRows) {
    if ((y & 1) != 0) return;
    uint8_t* const row = dst + (y / 2) * dstStep;
    if (narrow)
      passes.verticalNarrow(reinterpret_cast<int16_t* const*>(sumRows), row, n, ch, taps, cls, s, G);
    else
      passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), row, n, ch, taps, cls, s, G);
  }
};

}  // namespace

void pyramidDownHalveCompact_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                                const PyramidLayerDownSpec* pSpec, uint8_t* pDst, int32_t dstStep, int32_t ch,
                                bool anyClass) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const HalveCompact8uRowPasses* v = halveCompact8uVectorPasses();
  const int64_t w = roi.width;
  const Taps8u taps = taps8uOf(ctx, k);
  const HalveCompact8uRowPasses& passes = v != nullptr ? *v : kPlainPasses;
  // Positional initialisation: the values must stay in the order of the fields. For w = 21 and ch
  // = 3, n is 11 * 3 = 33 and G is 63 / 8 * 8 = 56; multiplying by ch before the division matters,
  // as 3 * (21 / 8 * 8) would give 48. Compact element 27 stands at full position 54 and falls
  // under the group rule, element 30 at 60 does not.
  HalveCompactPolicy p{passes,
                       taps,
                       anyClass ? SmoothClass::kAny : smoothClassOf(k),
                       w,
                       (w + 1) / 2 * ch,
                       ch * w / 8 * 8,
                       ch,
                       15,
                       static_cast<uint8_t*>(pSpec->pWork),  // unused on this path
                       pDst,
                       dstStep,
                       passes.horizontalNarrow != nullptr && narrowTaps(taps),
                       // Three channels, sources of half the cache and more.
                       ch == 3 && exceedsCacheShare(int64_t{roi.height} * w * ch, 1),
                       SourceRows(pSrc, srcStep, roi.height)};
  runRowWindow(pSrc, srcStep, roi.height, k, kTopIsEdge | kBottomIsEdge, ctx, 0, p);
}

}  // namespace oxv::pyramid
