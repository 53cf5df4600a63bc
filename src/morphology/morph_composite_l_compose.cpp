// Composite morphology with 64-bit sizes: the border decoder, the tests and
// plan of a composite call, and the one-bit composer.
#include "frame/check.h"
#include "frame/extent.h"
#include "morphology/morph_composite_l.h"

namespace oxv::morph {

// Runs two morphological passes over a one-bit image, and supplies the argument tests and memory
// layout that the multi-byte composites use too. composeTwoOps_1u_L has planComposite_L fill a
// ComposePlan, then hands it to runComposite_1u_L. The first pass writes an intermediate image in
// pBuffer, behind the passes' own work area, and the second turns that image into the destination.
// If the plan asks for strips and compositeStripsApart finds the memory disjoint, the passes
// alternate strip by strip; otherwise each covers the whole region in turn.
StatusCode decodeMorphBorderType(uint32_t borderType, uint32_t* kind, uint32_t* inMemory,
                                 uint32_t* firstPass, uint32_t defaultKind) {
  if (borderType > 4095) return StatusBorderError;
  uint32_t k = borderType & 0xFu;
  const uint32_t mem = borderType & 0xF0u;
  // A side already named in bits 4..7 is dropped from bits 8..11, so no side is in both results:
  // side bits 0x310 give mem 0x10 and first 0x200.
  const uint32_t first = borderType & 0xF00u & ~(mem << 4);
  const bool known = k == BorderReplicate || k == BorderMirror || k == BorderDefault ||
                     k == BorderConst;
  if (!known) {
    // An unknown kind passes with all four sides in memory, where no border pixel has to be made
    // up; it is then replaced by defaultKind.
    if (first != 0 || mem != 0xF0u) return StatusBorderError;
    k = defaultKind;
  }
  *kind = k;
  *inMemory = mem;
  *firstPass = first;
  return StatusNoError;
}

// Returns the first failing test, so the order of the tests decides which error a caller sees. The
// plan is filled along the way and may be half written after a failure; use it on StatusNoError
// alone.
StatusCode planComposite_L(const void* pSrc, int64_t srcStep, const void* pDst, int64_t dstStep,
                           const ImageSizeL& roi, uint32_t borderType, const void* pBorderValue,
                           const MorphSpecL* pSpec, const void* pBuffer, int32_t dataType,
                           int64_t elemBytes, int32_t channels, bool oneBit, ComposePlan* plan,
                           int64_t wantedStripRows) {
  constexpr int64_t limit = 0x7FFFFFFE;
  const int64_t pixel = elemBytes * channels;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  // Read from the raw low nibble before decoding, so a missing border value is reported ahead of
  // size, step and border errors.
  if ((borderType & 0xFu) == BorderConst && pBorderValue == nullptr) return StatusNullPointer;
  const int64_t W = roi.width, H = roi.height;
  OXV_CHECK(check::size(W, H));
  if (W > kInt32Max || H > kInt32Max) return StatusSizeTooLarge;
  OXV_CHECK(check::stepCovers(srcStep, W, pixel));
  OXV_CHECK(check::stepCovers(dstStep, W, pixel));
  OXV_CHECK(check::stepAligned(srcStep, elemBytes));
  OXV_CHECK(check::stepAligned(dstStep, elemBytes));
  OXV_CHECK(decodeMorphBorderType(borderType, &plan->border));
  // Catches the one length that passed the test above, 2^31 - 1, which is thus reported after step
  // and border errors.
  if (H > limit || W > limit) return StatusSizeTooLarge;
  // A record no Init wrote at this address is not followed.
  if (!morphSpecLIntact(pSpec)) return StatusNullPointer;

  const DilateErodeSpecL* const a = morphSpecLFirst(pSpec);
  const DilateErodeSpecL* const b = morphSpecLSecond(pSpec);
  int64_t pw = 0, ph = 0, bw = 0, bh = 0, ax = 0, ay = 0;
  if (oneBit) {
    using K = DilateErodeKernelDataLOffsets;
    const uint8_t* const ka = specLKernelData(a);
    const uint8_t* const kb = specLKernelData(b);
    // The low bit is set to make an even extent odd: 4 becomes 5, 5 stays 5. The second mask keeps
    // its plain size, as it serves the margins below.
    pw = loadField<int64_t>(ka, K::maskWidth) | 1;
    ph = loadField<int64_t>(ka, K::maskHeight) | 1;
    bw = loadField<int64_t>(kb, K::maskWidth);
    bh = loadField<int64_t>(kb, K::maskHeight);
    ax = loadField<int32_t>(kb, K::anchorX);
    ay = loadField<int32_t>(kb, K::anchorY);
  } else {
    using I = DilateErodeMaskInfoLOffsets;
    const uint8_t* const ia = specLMaskInfo(a);
    const uint8_t* const ib = specLMaskInfo(b);
    pw = maskInfoLPaddedWidth(ia);
    ph = maskInfoLPaddedHeight(ia);
    bw = maskInfoLPaddedWidth(ib);
    bh = maskInfoLPaddedHeight(ib);
    ax = loadField<int32_t>(ib, I::anchorX);
    ay = loadField<int32_t>(ib, I::anchorY);
  }
  // Also the distance at which the intermediate image starts in pBuffer, so both passes must keep
  // their scratch data within it.
  plan->passBytes = compositePassBytes_L(W, H, pw, ph, dataType, channels);

  const uint32_t mem = plan->border.inMemory;
  plan->flagged = mem != 0 || plan->border.firstPass != 0;
  // On each in-memory side the intermediate image grows by the second mask's reach, so that the
  // second pass finds first-pass results there. A mask 5 wide with anchor 2 and both sides in
  // memory turns width 100 into 104. Sides named for the first pass alone add no margin.
  plan->left = (mem & BorderInMemLeft) != 0 ? ax : 0;
  plan->right = (mem & BorderInMemRight) != 0 ? bw - 1 - ax : 0;
  plan->top = (mem & BorderInMemTop) != 0 ? ay : 0;
  plan->bottom = (mem & BorderInMemBottom) != 0 ? bh - 1 - ay : 0;
  plan->width = W + plan->left + plan->right;
  plan->height = H + plan->top + plan->bottom;
  if (plan->width > limit || plan->height > limit) return StatusSizeTooLarge;
  // The one-bit callers pass one byte and one channel, so a row gets a byte per pixel, well above
  // its packed bits. Without flags the step is rounded up to 32: a row of 100 bytes takes 128.
  const Checked row = Checked(plan->width) * pixel;
  const Checked step = plan->flagged ? row : roundUp(row, 32);
  if (!step.fits() || step.value() > limit) return StatusSizeTooLarge;
  plan->step = step.value();
  plan->stripRows = compositeStripRowsOfBytes(W, H, pw, ph, oneBit ? (W + 7) >> 3 : W * pixel,
                                              wantedStripRows);
  // The second mask's larger vertical extent: height 5 with anchor row 1 gives max(1, 3) = 3.
  plan->reach = std::max<int64_t>(ay, bh - 1 - ay);
  plan->firstWidth = pw;
  plan->firstHeight = ph;
  // sourceBack is not written on this path, yet runComposite_1u_L adds it in every case, so it
  // relies on the value the plan arrived with.
  if (!plan->flagged) return StatusNoError;

  // The first pass reads source rows -top .. H - 1 + bottom, from `left`
  // pixels before the region to `right` beyond it (one bit: in whole bytes,
  // a byte more on each side for the bit offset).
  if (!oneBit && srcStep > limit) return StatusNoError;
  const int64_t width = oneBit ? (W + 7) / 8 + 1 : W;
  const int64_t left = oneBit ? plan->left / 8 + 1 : plan->left;
  const int64_t right = oneBit ? plan->right / 8 + 1 : plan->right;
  RowSpan read{};
  // The span itself is dropped; the call is made for its status, which rejects planes whose
  // addresses cannot be formed.
  OXV_CHECK(check::planeSpan(pSrc, srcStep, -Int128{plan->top}, Int128{H} - 1 + plan->bottom,
                             width, oneBit ? 1 : pixel, left, right, &read));
  // For one bit the columns are left out, because the byte to start at also depends on the source
  // bit offset; runComposite_1u_L adds them.
  plan->sourceBack = plan->top * srcStep + (oneBit ? 0 : plan->left * pixel);
  return StatusNoError;
}

// True when the source area read, the destination and the used part of the buffer are pairwise
// disjoint. Strips write destination rows before later source rows are read, so an overlap would
// feed results back into the input. A span that cannot be computed counts as overlap, which sends
// the caller to the whole-region path.
bool compositeStripsApart(const void* pSrc, int64_t srcStep, int64_t top, int64_t bottom,
                          int64_t left, int64_t right, const void* pDst, int64_t dstStep,
                          int64_t width, int64_t height, int64_t pixelBytes, const void* pBuffer,
                          int64_t bufferBytes) {
  RowSpan read{}, written{}, work{};
  if (check::planeSpan(pSrc, srcStep, -Int128{top}, Int128{height} - 1 + bottom, width,
                       pixelBytes, left, right, &read) != StatusNoError ||
      check::planeSpan(pDst, dstStep, 0, height - 1, width, pixelBytes, 0, 0,
                       &written) != StatusNoError ||
      check::planeSpan(pBuffer, 1, 0, 0, bufferBytes, 1, 0, 0, &work) != StatusNoError)
    return false;
  return !rowSpansOverlap(read, written) && !rowSpansOverlap(read, work) &&
         !rowSpansOverlap(written, work);
}

StatusCode runComposite_1u_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                             uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                             const ImageSizeL& roi, const uint8_t* pBorderValue,
                             const MorphSpecL* pSpec, uint8_t* pBuffer, const ComposePlan& plan,
                             FlatOp1uL first, FlatOp1uL second, const CompositeRowsStep& after) {
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  uint8_t* const mid = compositeImage_L(pBuffer, plan.passBytes);
  const auto word = [](uint32_t w) { return static_cast<BorderType>(w); };
  // Without a follow-up step the composite ends with the second pass; the hats pass their
  // difference here.
  const auto done = [&](int64_t y0, int64_t y1) {
    return after ? after(y0, y1) : StatusCode{StatusNoError};
  };
  const uint32_t kind = plan.border.kind, inMem = plan.border.inMemory;
  // The first pass's source starts `left` pixels before the region's first
  // pixel and `top` rows above it (none without in-memory sides).
  const int64_t s = srcBitOffset, left = plan.left, l = left & 7;
  // Moves the start `left` bits back, split into whole bytes and a bit offset that stays
  // non-negative. With left 10 and s 5, one byte back and offset 3.
  int64_t back = plan.sourceBack + (left >> 3);
  int32_t offset = 0;
  if (l <= s) {
    offset = static_cast<int32_t>(s - l);
  } else {
    // The bits to go back exceed the offset, so one more byte is borrowed. With left 3 and s 1 the
    // start is bit -2, which is bit 6 of the byte before.
    back += (l - s + 7) >> 3;
    offset = static_cast<int32_t>(8 - ((l - s) & 7));
  }
  const uint8_t* const src = pSrc - back;
  // Shifting by 4 moves the first-pass sides onto the in-memory bits. The second pass does not get
  // them, since the intermediate image has no margin there.
  const uint32_t firstWord = kind | inMem | (plan.border.firstPass >> 4);
  const int64_t H = roi.height;
  if (plan.stripRows > 0) {
    // As runComposite_L, in bytes: the first mask's extent beyond the sides
    // either nibble names, a byte more on each side for the bit offsets.
    const uint32_t f = inMem | (plan.border.firstPass >> 4);
    const auto beyond = [&](uint32_t flag, int64_t extent) {
      return (f & flag) != 0 ? extent : int64_t{0};
    };
    const int64_t bytes = std::max(bitRowBytes(srcBitOffset, roi.width),
                                   bitRowBytes(dstBitOffset, roi.width));
    // Covers the pass work area and the full intermediate image, counted from pBuffer.
    const int64_t imageEnd = mid - pBuffer + plan.height * plan.step;
    if (compositeStripsApart(pSrc + (srcBitOffset >> 3), srcStep,
                             plan.top + beyond(BorderInMemTop, plan.firstHeight),
                             plan.bottom + beyond(BorderInMemBottom, plan.firstHeight),
                             (plan.left + beyond(BorderInMemLeft, plan.firstWidth)) / 8 + 1,
                             (plan.right + beyond(BorderInMemRight, plan.firstWidth)) / 8 + 1,
                             pDst + (dstBitOffset >> 3), dstStep, bytes, H, 1, pBuffer,
                             imageEnd)) {
      const int64_t total = plan.height;
      return walkCompositeStrips(
          H, plan.top, plan.bottom, plan.reach, plan.stripRows, mid, plan.step,
          [&](int64_t a, int64_t b, int64_t at) {
            const ImageSizeL piece{plan.width, b - a};
            // Rows a..b count from the top of the enlarged image, hence `total` and not H, while
            // `at` is the row where the result is stored. The side bits added for the piece let
            // its cut edges read real neighbouring rows instead of an invented border.
            return first(src + a * srcStep, srcStep, offset, mid + at * plan.step, plan.step, 0,
                         &piece, word(firstWord | compositeStripSides(a, b, total)),
                         pBorderValue, morphSpecLFirst(pSpec), pBuffer);
          },
          [&](int64_t y0, int64_t y1, int64_t from) {
            const ImageSizeL piece{roi.width, y1 - y0};
            // The region's first pixel lies `left` bits into a stored row: for left 10 that is
            // byte 1, bit 2. `from` is the stored row that matches y0, and the side bits are now
            // judged against H.
            return second(mid + from * plan.step + (left >> 3), plan.step,
                          static_cast<int32_t>(l), pDst + y0 * dstStep, dstStep, dstBitOffset,
                          &piece, word(kind | inMem | compositeStripSides(y0, y1, H)),
                          pBorderValue, morphSpecLSecond(pSpec), pBuffer);
          },
          done);
    }
  }
  const ImageSizeL inner{plan.width, plan.height};
  OXV_CHECK(first(src, srcStep, offset, mid, plan.step, 0, &inner, word(firstWord), pBorderValue,
                  morphSpecLFirst(pSpec), pBuffer));
  // The second pass starts below the top margin and covers the caller's region, so margin rows and
  // columns are read but not written out.
  OXV_CHECK(second(mid + (left >> 3) + plan.top * plan.step, plan.step, static_cast<int32_t>(l),
                   pDst, dstStep, dstBitOffset, &roi, word(kind | inMem), pBorderValue,
                   morphSpecLSecond(pSpec), pBuffer));
  return done(0, H);
}

// Plans with one-byte, one-channel units and runs without a follow-up step. Negative bit offsets
// are tested in the runner, so any failure of the plan is reported before them.
StatusCode composeTwoOps_1u_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                              uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                              const ImageSizeL& roi, uint32_t borderType,
                              const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                              uint8_t* pBuffer, FlatOp1uL first, FlatOp1uL second,
                              int64_t wantedStripRows) {
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, DataType1u, 1, 1, true, &plan, wantedStripRows));
  return runComposite_1u_L(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roi,
                           pBorderValue, pSpec, pBuffer, plan, first, second);
}

}  // namespace oxv::morph
