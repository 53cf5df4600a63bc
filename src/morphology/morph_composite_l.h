// Composite morphology with 64-bit sizes: the MorphSpecL record, the border
// decoder, the pass-buffer size and the two composers that run two flat
// passes through an intermediate image in the caller's work buffer.
//
// MorphSpecL (caller memory, any alignment, pointers into itself; fields
// through loadField / storeField):
//    0  firstSpec      DilateErodeSpecL*  A, at record + 64
//    8  secondSpec     DilateErodeSpecL*  the record of the second pass
//   16  reflectedSpec  DilateErodeSpecL*  B, at A + S
//   24  modeFlag       i32                1 after modes 4 and 5, else 0
//   (28 .. 63 not written)
//   64       A  (S bytes, S the flat record size for the region R and M)
//   64 + S   B  (S bytes)
//   64 + 2S  W' H' bytes: the mask padded to M = (W', H') = (mw | 1, mh | 1),
//            turned by 180 degrees (A's mask is the padded mask, B's this one)
// R = (rw + W' - 1, rh + H' - 1), the region widened by the even part of
// the mask on both sides.
//
// Work buffer of a composite call: bytes [0, 2P) the passes' work area (each
// pass gets the buffer's start), then the intermediate image at the first
// 64-byte boundary from byte 2P on (the size query counts 64 bytes for it, so
// that a buffer at any address gives the passes aligned elements); P is
// compositePassBytes_L for the call's region and the padded mask.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "frame/cache.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "morphology/morph_element.h"
#include "morphology/morph_l_record.h"
#include "morphology/morph_stream.h"
#include "oxvcv.h"

namespace oxv::morph {

inline constexpr int64_t kMorphSpecLHeaderBytes = 64;

struct MorphSpecLOffsets {
  static constexpr int64_t firstSpec = 0, secondSpec = 8, reflectedSpec = 16, modeFlag = 24;
};

inline const DilateErodeSpecL* morphSpecLFirst(const MorphSpecL* s) {
  return loadField<const DilateErodeSpecL*>(s, MorphSpecLOffsets::firstSpec);
}
inline const DilateErodeSpecL* morphSpecLSecond(const MorphSpecL* s) {
  return loadField<const DilateErodeSpecL*>(s, MorphSpecLOffsets::secondSpec);
}
inline int32_t morphSpecLModeFlag(const MorphSpecL* s) {
  return loadField<int32_t>(s, MorphSpecLOffsets::modeFlag);
}

// Whether the record at pSpec is one Init wrote there: A at record + 64 and
// B right behind it (the flat record size for the region width and padded
// mask A holds), both intact (dilateErodeSpecLIntact) with the same sizes,
// the second-pass pointer A or B, the mode flag 0 or 1.
bool morphSpecLIntact(const MorphSpecL* pSpec);

// The three parts of a border argument of the 64-bit composites.  -225 for
// a value above 4095; kinds 1, 3, 5 and 6 stand; another kind only with the
// in-memory flags exactly 0xF0 and no first-pass flag, and then becomes
// `defaultKind`; else -225.  The parts are written only on success.
struct MorphBorderParts {
  uint32_t kind = 0;       // bits 0..3
  uint32_t inMemory = 0;   // bits 4..7
  uint32_t firstPass = 0;  // the bits 8..11 whose in-memory partner is clear
};
StatusCode decodeMorphBorderType(uint32_t borderType, uint32_t* kind, uint32_t* inMemory,
                                 uint32_t* firstPass, uint32_t defaultKind);
inline StatusCode decodeMorphBorderType(uint32_t borderType, MorphBorderParts* parts) {
  return decodeMorphBorderType(borderType, &parts->kind, &parts->inMemory, &parts->firstPass,
                               BorderDefault);
}

// The work area of one pass: the largest flat work-buffer size over the
// region widened by k (W' - 1, H' - 1), k = 0, 1, 2, with the padded mask
// (failing queries count 0).  The size query and every composite use it, so
// the first pass over a region widened on its in-memory sides stays below
// the intermediate image.
int64_t compositePassBytes_L(int64_t width, int64_t height, int64_t paddedWidth,
                             int64_t paddedHeight, int32_t dataType, int32_t numChannels);

// The image behind the passes' work area: the first 64-byte boundary at or
// after byte 2 x passBytes of the buffer.
inline constexpr int64_t kCompositeImageAlignment = 64;
inline uint8_t* compositeImage_L(uint8_t* pBuffer, int64_t passBytes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(pBuffer) + static_cast<uintptr_t>(2 * passBytes);
  const uintptr_t up = (at + (kCompositeImageAlignment - 1)) & ~uintptr_t{kCompositeImageAlignment - 1};
  return pBuffer + 2 * passBytes + static_cast<int64_t>(up - at);
}

// ---- horizontal strips --------------------------------------------------------------
// At large regions a composite runs strip by strip, so that the intermediate
// rows a strip's second pass reads are still in cache when it reads them (and
// a difference can read the second pass's rows just written).  The strips
// give the bits of whole-region passes: a pass over a run of rows reads the
// rows above and below it from memory where the region goes on (the flat
// passes' results do not depend on where a piece begins), and the region's
// own edges keep the call's border.  The intermediate rows two strips share
// (the second mask's reach above and below the cut) are moved to the front
// of the image area, not recomputed.

// The rows per strip for a region of `width` x `height` pixels of pixelBytes
// bytes and a mask of padded size mW x mH: those of source, intermediate and
// destination a strip touches within a 64th of the largest cache (a core's
// share of a shared cache, about what its nearer caches hold), at least four
// padded mask heights (so that every run of rows a pass gets is taller than
// the mask and the passes' work areas stay within the region's); 0 runs the
// region whole (a mask not narrower than the region, planes that a quarter
// of the cache holds, a region shorter than two strips, or no answer from
// the cache query).  A positive `wanted` stands for the cache's share (tests).
// rowBytes: the bytes of a row of the region (one bit: of its packed row).
inline int64_t compositeStripRowsOfBytes(int64_t width, int64_t height, int64_t mW, int64_t mH,
                                         int64_t rowBytes, int64_t wanted = 0) {
  if (mW >= width) return 0;
  int64_t budget = wanted;
  if (budget <= 0) {
    // Source, intermediate and destination together within a quarter of the
    // cache stay there across whole passes: strips would only add calls.
    if (!exceedsCacheShare(3 * rowBytes * height, 2)) return 0;
    int32_t cache = 0;
    if (!queryMaxCacheSize(&cache)) return 0;
    budget = (int64_t{cache} >> 6) / (3 * rowBytes);
  }
  const int64_t rows = std::max<int64_t>(budget, 4 * mH);
  return height >= 2 * rows ? rows : 0;
}
inline int64_t compositeStripRows(int64_t width, int64_t height, int64_t mW, int64_t mH,
                                  int64_t pixelBytes, int64_t wanted = 0) {
  return compositeStripRowsOfBytes(width, height, mW, mH, width * pixelBytes, wanted);
}

// The in-memory flags of a run of rows [a, b) of a region of H rows: the
// sides where the region goes on.
constexpr uint32_t compositeStripSides(int64_t a, int64_t b, int64_t H) {
  return (a > 0 ? uint32_t{BorderInMemTop} : 0u) | (b < H ? uint32_t{BorderInMemBottom} : 0u);
}

// The strips of a region of H rows in strips of about stripRows rows:
// strip(y0, y1) for each run [y0, y1) in order; a negative status ends the
// walk.
template <class Strip>
StatusCode forEachCompositeStrip(int64_t H, int64_t stripRows, Strip strip) {
  const int64_t n = H / stripRows;
  for (int64_t k = 0; k < n; ++k) OXV_CHECK(strip(k * H / n, (k + 1) * H / n));
  return StatusNoError;
}

// The walk of a two-pass composite over H rows in strips of about stripRows
// rows.  The intermediate image has top + H + bottom rows (its row y + top
// under destination row y: the rows it holds beyond the region on in-memory
// sides), held from the image area's first row on (rows `step` bytes apart);
// the second pass reaches `reach` rows up and down:
//   first(a, b, at)        the first pass over intermediate rows [a, b) into
//                          held row `at`
//   second(y0, y1, from)   the second pass for rows [y0, y1) from held row
//                          `from` (the row of intermediate row y0 + top)
//   after(y0, y1)          what follows a strip's second pass
// A negative status ends the walk.
template <class First, class Second, class After>
StatusCode walkCompositeStrips(int64_t H, int64_t top, int64_t bottom, int64_t reach,
                               int64_t stripRows, uint8_t* image, int64_t step, First first,
                               Second second, After after) {
  const int64_t total = top + H + bottom;
  int64_t lo = 0, hi = 0;  // the intermediate rows [lo, hi) held, row lo first
  return forEachCompositeStrip(H, stripRows, [&](int64_t y0, int64_t y1) -> StatusCode {
    const int64_t need0 = std::max<int64_t>(0, y0 + top - reach);
    const int64_t need1 = std::min<int64_t>(total, y1 + top + reach);
    if (hi > need0)
      std::memmove(image, image + (need0 - lo) * step, static_cast<size_t>((hi - need0) * step));
    else
      hi = need0;
    lo = need0;
    OXV_CHECK(first(hi, need1, hi - lo));
    hi = need1;
    OXV_CHECK(second(y0, y1, y0 + top - lo));
    return after(y0, y1);
  });
}

// The bytes of a one-bit row of `width` pixels from bit `offset`.
inline int64_t bitRowBytes(int32_t offset, int64_t width) { return ((offset & 7) + width + 7) >> 3; }

// Whether a composite may run in strips: the source bytes its passes read
// (the region and `top`, `bottom` rows above and below it, `left`, `right`
// pixels before and beyond it), the destination region and the first
// `bufferBytes` bytes of the work buffer share no byte (false for planes
// 64-bit offsets cannot reach).  A strip's pass may then read any source
// byte after another strip wrote its rows, as no whole-region pass could
// have refused the call for an overlap; other calls run whole, as before.
bool compositeStripsApart(const void* pSrc, int64_t srcStep, int64_t top, int64_t bottom,
                          int64_t left, int64_t right, const void* pDst, int64_t dstStep,
                          int64_t width, int64_t height, int64_t pixelBytes, const void* pBuffer,
                          int64_t bufferBytes);

// ---- the composers ---------------------------------------------------------------
template <typename T>
using FlatOpL = StatusCode (*)(const T*, int64_t, T*, int64_t, const ImageSizeL*, BorderType,
                               const T*, const DilateErodeSpecL*, uint8_t*);
using FlatOp1uL = StatusCode (*)(const uint8_t*, int64_t, int32_t, uint8_t*, int64_t, int32_t,
                                 const ImageSizeL*, BorderType, const uint8_t*,
                                 const DilateErodeSpecL*, uint8_t*);

// A composite call after its tests: everything the two passes need.
struct ComposePlan {
  MorphBorderParts border;
  int64_t passBytes = 0;     // P
  int64_t left = 0, right = 0, top = 0, bottom = 0;  // second pass reaches on in-memory sides
  int64_t width = 0, height = 0;                     // the intermediate region
  int64_t step = 0;                                  // the intermediate step
  bool flagged = false;
  // Flagged calls: the bytes the first pass's source lies before pSrc (one
  // bit: the top rows alone), formed only once the rows it names are known
  // to lie within 64-bit addresses; 0 for a multi-byte step above 2^31 - 2,
  // which the first pass refuses before it reads.
  int64_t sourceBack = 0;
  // The rows per strip (compositeStripRowsOfBytes; 0 runs the region
  // whole), the second mask's reach up and down, the first mask's padded size.
  int64_t stripRows = 0, reach = 0;
  int64_t firstWidth = 0, firstHeight = 0;
};

// The tests of composeTwoOps_L, in order, then the plan:
//   -8 null pSrc, pDst, pSpec or pBuffer; kind 6 with a null pBorderValue
//   -6 width or height below 1; -232 above 2^31 - 1
//   -16 a step below width x pixel bytes; -108 not a multiple of elemBytes
//   -225 decodeMorphBorderType
//   -232 height, then width above 2^31 - 2; an intermediate region or step
//        above 2^31 - 2; flagged calls: source rows from `top` above to
//        `bottom` below the region, `left` before and `right` beyond it,
//        that 64-bit offsets from pSrc cannot reach (tested before any
//        pointer moves; a multi-byte step above 2^31 - 2 is left to the
//        first pass, which refuses it with its own status before it reads)
// One-bit images: elemBytes 1, one channel, steps against the width itself.
StatusCode planComposite_L(const void* pSrc, int64_t srcStep, const void* pDst, int64_t dstStep,
                           const ImageSizeL& roi, uint32_t borderType, const void* pBorderValue,
                           const MorphSpecL* pSpec, const void* pBuffer, int32_t dataType,
                           int64_t elemBytes, int32_t channels, bool oneBit, ComposePlan* plan,
                           int64_t wantedStripRows = 0);

// Which pass of a composite writes its destination last, and so streams it
// when the plane is past the cache (morph_stream.h) and the call runs in
// strips: the second pass (opening, closing), `after` (a difference that
// reads the second pass's rows once), or neither (a difference whose rows
// are read again after it).
enum class CompositeLast { Neither, Second, After };

// The two passes of a planned call, then after(y0, y1, out, outStep) over
// the destination rows [y0, y1), the second pass's rows at `out` (rows
// outStep bytes apart): strip by strip at large regions (the intermediate
// rows of the in-memory sides held with the region's), else once over the
// region.  The second pass writes the destination rows, except where `after`
// writes the destination last of a plane past the cache: there it writes
// into the image area behind the intermediate rows the walk holds, where
// the area has room for them.
template <typename T, class After>
StatusCode runComposite_L(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                          const ImageSizeL& roi, const T* pBorderValue, const MorphSpecL* pSpec,
                          uint8_t* pBuffer, const ComposePlan& plan, int32_t channels,
                          FlatOpL<T> first, FlatOpL<T> second, After after,
                          CompositeLast last = CompositeLast::Neither) {
  const int64_t pixel = static_cast<int64_t>(sizeof(T)) * channels;
  T* const mid = reinterpret_cast<T*>(compositeImage_L(pBuffer, plan.passBytes));
  const auto word = [](uint32_t w) { return static_cast<BorderType>(w); };
  const ImageSizeL inner{plan.width, plan.height};
  const uint32_t kind = plan.border.kind, inMem = plan.border.inMemory;
  const uint32_t firstWord = kind | plan.border.firstPass | inMem;
  const uint8_t* const src = reinterpret_cast<const uint8_t*>(pSrc) - plan.sourceBack;
  const int64_t H = roi.height;
  if (plan.stripRows > 0) {
    // The first pass's reads: beyond the intermediate region on the sides
    // either border nibble names, the first mask's extent.
    const uint32_t f = inMem | (plan.border.firstPass >> 4);
    const auto beyond = [&](uint32_t flag, int64_t extent) {
      return (f & flag) != 0 ? extent : int64_t{0};
    };
    const int64_t imageEnd = reinterpret_cast<uint8_t*>(mid) - pBuffer + plan.height * plan.step;
    if (compositeStripsApart(pSrc, srcStep, plan.top + beyond(BorderInMemTop, plan.firstHeight),
                             plan.bottom + beyond(BorderInMemBottom, plan.firstHeight),
                             plan.left + beyond(BorderInMemLeft, plan.firstWidth),
                             plan.right + beyond(BorderInMemRight, plan.firstWidth), pDst,
                             dstStep, roi.width, H, pixel, pBuffer, imageEnd)) {
      uint8_t* const held = reinterpret_cast<uint8_t*>(mid);
      const int64_t total = plan.height;
      const bool stream =
          last != CompositeLast::Neither && morphCompositeStreams<T>(roi.width * pixel * H);
      // The walk holds at most a strip (ceil(H / n) rows) and twice the reach.
      const int64_t n = H / plan.stripRows;
      const int64_t longest = (H + n - 1) / n;
      const int64_t heldRows = longest + 2 * plan.reach;
      const bool apart = stream && last == CompositeLast::After && heldRows + longest <= total;
      uint8_t* const scratch = held + heldRows * plan.step;
      const auto outRows = [&](int64_t y0) {
        return apart ? reinterpret_cast<T*>(scratch)
                     : reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y0 * dstStep);
      };
      const int64_t outStep = apart ? plan.step : dstStep;
      return walkCompositeStrips(
          H, plan.top, plan.bottom, plan.reach, plan.stripRows, held, plan.step,
          [&](int64_t a, int64_t b, int64_t at) {
            const ImageSizeL piece{plan.width, b - a};
            return first(reinterpret_cast<const T*>(src + a * srcStep), srcStep,
                         reinterpret_cast<T*>(held + at * plan.step), plan.step, &piece,
                         word(firstWord | compositeStripSides(a, b, total)), pBorderValue,
                         morphSpecLFirst(pSpec), pBuffer);
          },
          [&](int64_t y0, int64_t y1, int64_t from) {
            const ImageSizeL piece{roi.width, y1 - y0};
            const MorphStreamScope scope(stream && last == CompositeLast::Second);
            return second(reinterpret_cast<const T*>(held + from * plan.step + plan.left * pixel),
                          plan.step, outRows(y0), outStep, &piece,
                          word(kind | inMem | compositeStripSides(y0, y1, H)), pBorderValue,
                          morphSpecLSecond(pSpec), pBuffer);
          },
          [&](int64_t y0, int64_t y1) {
            const MorphStreamScope scope(stream && last == CompositeLast::After);
            return after(y0, y1, outRows(y0), outStep);
          });
    }
  }
  if (!plan.flagged) {
    OXV_CHECK(first(pSrc, srcStep, mid, plan.step, &roi, word(kind), pBorderValue,
                    morphSpecLFirst(pSpec), pBuffer));
    OXV_CHECK(second(mid, plan.step, pDst, dstStep, &roi, word(kind), pBorderValue,
                     morphSpecLSecond(pSpec), pBuffer));
    return after(0, H, pDst, dstStep);
  }
  OXV_CHECK(first(reinterpret_cast<const T*>(src), srcStep, mid, plan.step, &inner,
                  word(firstWord), pBorderValue, morphSpecLFirst(pSpec), pBuffer));
  const uint8_t* at = reinterpret_cast<const uint8_t*>(mid) + plan.top * plan.step +
                      plan.left * pixel;
  OXV_CHECK(second(reinterpret_cast<const T*>(at), plan.step, pDst, dstStep, &roi,
                   word(kind | inMem), pBorderValue, morphSpecLSecond(pSpec), pBuffer));
  return after(0, H, pDst, dstStep);
}

template <typename T>
StatusCode composeTwoOps_L(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                           const ImageSizeL& roi, uint32_t borderType, const T* pBorderValue,
                           const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOpL<T> first,
                           FlatOpL<T> second, int32_t dataType, int32_t channels,
                           int64_t wantedStripRows = 0) {
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, dataType, sizeof(T), channels, false, &plan,
                            wantedStripRows));
  return runComposite_L(
      pSrc, srcStep, pDst, dstStep, roi, pBorderValue, pSpec, pBuffer, plan, channels, first,
      second, [](int64_t, int64_t, T*, int64_t) -> StatusCode { return StatusNoError; },
      CompositeLast::Second);
}

// What follows the passes over destination rows [y0, y1) (one-bit hats:
// their difference); empty: nothing.
using CompositeRowsStep = std::function<StatusCode(int64_t, int64_t)>;

// One-bit: the source bit offset is tested (-6) before the passes, since
// the flagged case moves it back.  Strips as runComposite_L, then after.
StatusCode runComposite_1u_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                             uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                             const ImageSizeL& roi, const uint8_t* pBorderValue,
                             const MorphSpecL* pSpec, uint8_t* pBuffer, const ComposePlan& plan,
                             FlatOp1uL first, FlatOp1uL second,
                             const CompositeRowsStep& after = CompositeRowsStep());
StatusCode composeTwoOps_1u_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                              uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                              const ImageSizeL& roi, uint32_t borderType,
                              const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                              uint8_t* pBuffer, FlatOp1uL first, FlatOp1uL second,
                              int64_t wantedStripRows = 0);

}  // namespace oxv::morph
