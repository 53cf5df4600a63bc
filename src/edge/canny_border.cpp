// Canny with its own derivative pass (CannyBorder): the size query, the
// checks, the carve of the buffer and the bordered copy of small sources,
// the choice of path, the generic path for regions of fewer than 4 rows and
// the fused 3x3 and 5x5 paths, with their named row kernels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "border/border.h"
#include "edge/edge_core.h"
#include "filter/gradient/gradient.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/vector.h"

namespace oxv::edge {
namespace {

// Turns an 8-bit image into an edge image inside one scratch buffer supplied by the caller. A
// derivative stage gives every pixel a magnitude and a direction code, suppression compares three
// magnitude rows, marks candidates over the codes in the map and pushes seeds on a stack, and
// hysteresis then writes the destination from map and stack. Map and magnitude rows are w + 2
// cells apart, with a zero frame that has to be cleared before the stages run. The size functions
// and the carves use the same formulas, so a change to one side must be made on the other.
constexpr Checked maxOf(Checked a, Checked b) {
  if (!a.fits()) return a;
  if (!b.fits()) return b;
  return a.value() >= b.value() ? a : b;
}

// Sizes are rounded in checked arithmetic, so an overflow stays visible in the result instead of
// wrapping to a small number.
Checked a32(Checked v) { return roundUp(v, 32); }

// Moves a pointer up to the next multiple of 32, by 0 to 31 bytes; an aligned pointer stays put.
// Address 70 gives (0 - 70) & 31 = 26, hence 96. The buffer sizes have to include this slack.
template <class T>
T* alignUp32(T* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + ((0 - a) & 31));
}

// The generic path's planes, as offsets from the buffer rounded up to 32.
struct GenericLayout {
  // The offsets work and mag are equal on purpose: the filter's work area is finished with before
  // the magnitudes are written over it. The planes dx and dy lie below both and stay valid while
  // the magnitudes are made.
  Checked dx, dy, work, mag, map, stack, end;
};

// For w = 10, h = 2 the derivative planes start at 0 and 40, work and mag at 80, the map at 80 +
// 48 * 4 = 272 and the stack at 320. With 4-byte pairs the stack ends at 400, so end is the larger
// of 400 and 80 + gradientBuffer.
GenericLayout genericLayout(int64_t w, int64_t h, int64_t gradientBuffer) {
  const Checked wh = Checked(w) * h;
  const Checked frame = (Checked(w) + 2) * (Checked(h) + 2);
  const int64_t pairBytes = cannyUsesPair16(w, h) ? 4 : 8;
  GenericLayout l{0, wh * 2, wh * 4, wh * 4, 0, 0, 0};
  l.map = l.mag + frame * 4;
  // The map holds one byte a cell and can end at an odd offset, while the stack holds pairs of 4
  // or 8 bytes, hence the rounding.
  l.stack = roundUp(l.map + frame, 8);
  // The work area and the planes from mag onwards share their start, so the longer of the two
  // decides the end, not their sum.
  l.end = maxOf(l.work + gradientBuffer, l.stack + wh * pairBytes);
  return l;
}

// BorderInMem is accepted as a whole, before the kind is looked at. Otherwise the low four bits
// must name replicate or constant, while bits 4 to 7 pass unexamined, which lets the side flags be
// combined with either kind. A negative value from the caller arrives as a large unsigned one and
// fails the first test.
constexpr bool borderAccepted(uint32_t borderType) {
  if (borderType > 255) return false;
  if (borderType == BorderInMem) return true;
  const uint32_t kind = borderType & 0xFu;
  return kind == BorderReplicate || kind == BorderConst;
}

}  // namespace

// The added 31 bytes cover the largest shift made when the generic path aligns its buffer.
Checked cannyBorderGenericBytes(int64_t w, int64_t h, int64_t gradientBuffer) {
  return genericLayout(w, h, gradientBuffer).end + 31;
}

// Adds up the parts that cannyBorder carves: map, ring, stack and, for small images, the bordered
// copy. For 100 x 50 with a 3x3 mask and 4-byte pairs, W = 102, H = 52 and P = 5304, which gives
// 5312 + 1632 + 21216 + 64 = 28224 bytes. The result may be a value that does not fit, so the
// caller must check its status before using it.
Checked cannyBorderBufferBytes(int64_t w, int64_t h, int32_t mask) {
  const int64_t k = mask == MaskSize5x5 ? 5 : 3;
  const Checked W = Checked(w) + (k - 1), H = Checked(h) + (k - 1), P = W * H;
  const int64_t pairBytes = cannyUsesPair16(w, h) ? 4 : 8;
  // W * 16 bytes are four rows of W floats for the ring. The 64 extra bytes include the up to 31
  // lost in aligning the base.
  Checked s = a32(P) + a32(W * 16) + a32(P * pairBytes) + 64;
  // The border type is not known here, so room for the copy is kept for every small image, even
  // where all four sides turn out to be in memory and no copy is made.
  if (std::min(w, h) < k) s = s + a32(P);
  // From 4 rows on the fused paths run and need nothing more. A sum that has already overflowed is
  // returned as it is, so the failure reaches the caller.
  if (h >= 4 || !s.fits()) return s;
  // Fewer than 4 rows: the generic path's need as well, the derivative
  // planes beside the gradient-vector filter's buffer, then the magnitudes
  // and the rest.
  int32_t g = 0;
  // The width is tested before it is narrowed to 32 bits; the height is below 4 here and needs no
  // test. A refusal by the filter's size query is reported as INT64_MAX + 1, a value that does not
  // fit, because this function has no status of its own to return.
  if (w > kInt32Max ||
      gradient::gradientVectorGetBufferSize(
          ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)}, mask, DataType8u, 1, &g) !=
          StatusNoError)
    return Checked(INT64_MAX) + 1;
  const Checked wh = Checked(w) * h, frame = (Checked(w) + 2) * (Checked(h) + 2);
  const Checked need = wh * 4 + maxOf(Checked(g), frame * 4 + wh * 9);
  return maxOf(maxOf(s, need), cannyBorderGenericBytes(w, h, g));
}

// ---- row stages ------------------------------------------------------------------------

void cannyBorderStage3x3(const CannyWindowRow* rows, int64_t width, int32_t filterType,
                         int32_t norm, uint32_t borderType, int32_t borderValue,
                         float lowThreshold, float* pMag, uint8_t* pCode) {
  // The weights across the derivative are 1, 2, 1 for filter type 2 and 3, 10, 3 otherwise.
  const int32_t side = filterType == 2 ? 1 : 3, middle = filterType == 2 ? 2 : 10;
  if (norm == NormTypeL1)
    plain::stage3x3<false>(rows, width, side, middle, borderType, borderValue, lowThreshold,
                           pMag, pCode, 0, width);
  else
    plain::stage3x3<true>(rows, width, side, middle, borderType, borderValue, lowThreshold,
                          pMag, pCode, 0, width);
}

// There is no filter type to pass: cannyBorder refuses type 5 together with a 5x5 mask.
void cannyBorderStage5x5(const CannyWindowRow* rows, int64_t width, int32_t norm,
                         uint32_t borderType, int32_t borderValue, float lowThreshold,
                         float* pMag, uint8_t* pCode) {
  if (norm == NormTypeL1)
    plain::stage5x5<false>(rows, width, borderType, borderValue, lowThreshold, pMag, pCode, 0,
                           width);
  else
    plain::stage5x5<true>(rows, width, borderType, borderValue, lowThreshold, pMag, pCode, 0,
                          width);
}

namespace {

// The vector row stage of a kind (0 Sobel 3x3, 1 Scharr, 2 Sobel 5x5) for
// rows of 8 columns and more, or null.
CannyFusedRowFn vectorRow(int kind, bool l2, int64_t width) {
  // Null tells the caller to use the plain stage, both for narrow rows and when no vector table is
  // available.
  if (width < 8) return nullptr;
  const CannyFusedVectors* v = cannyFusedVectors();
  if (v == nullptr) return nullptr;
  return l2 ? v->rowL2[kind] : v->rowL1[kind];
}

}  // namespace

// Both branches take the same rows and fill the same outputs, width magnitudes and width codes, so
// a caller cannot tell which of them ran.
void cannyFusedRow3x3(const CannyWindowRow* rows, int64_t width, int32_t filterType, int32_t norm,
                      uint32_t borderType, int32_t borderValue, float lowThreshold, float* pMag,
                      uint8_t* pCode) {
  if (CannyFusedRowFn f = vectorRow(filterType == 2 ? 0 : 1, norm != NormTypeL1, width))
    return f(rows, width, borderType, borderValue, lowThreshold, pMag, pCode);
  cannyBorderStage3x3(rows, width, filterType, norm, borderType, borderValue, lowThreshold, pMag,
                      pCode);
}

void cannyFusedRow5x5(const CannyWindowRow* rows, int64_t width, int32_t norm, uint32_t borderType,
                      int32_t borderValue, float lowThreshold, float* pMag, uint8_t* pCode) {
  if (CannyFusedRowFn f = vectorRow(2, norm != NormTypeL1, width))
    return f(rows, width, borderType, borderValue, lowThreshold, pMag, pCode);
  cannyBorderStage5x5(rows, width, norm, borderType, borderValue, lowThreshold, pMag, pCode);
}

// Takes *pCount as the number of pairs already on the stack and stores the new total, so one
// counter and one stack serve all rows of an image. The map row is input and output: it arrives
// with direction codes, and candidates are marked over them.
template <class Pair>
void cannyFusedSuppressRow(const float* const rows[3], uint8_t* pMapRow, int64_t width,
                           Pair* pStack, int64_t* pCount, float highThreshold, int64_t row) {
  CannyFusedSuppressFn<Pair> vector = nullptr;
  if (const CannyFusedVectors* v = cannyFusedVectors()) {
    // The two table entries have different pointer types, so the choice must be made at compile
    // time; with a plain if, one of the assignments would not compile.
    if constexpr (std::is_same_v<Pair, CannySeedPair16>)
      vector = v->suppress16;
    else
      vector = v->suppress32;
  }
  *pCount = vector != nullptr
                ? vector(rows[0], rows[1], rows[2], pMapRow, pStack, *pCount, highThreshold,
                         width, row)
                : plain::fusedSuppressRow<Pair>(rows[0], rows[1], rows[2], pMapRow, pStack,
                                                *pCount, highThreshold, 0, width, row);
}

// The template's body lives in this source file, so other source files can link to these two
// instantiations but to no further pair type unless it is added here.
template void cannyFusedSuppressRow<CannySeedPair16>(const float* const[3], uint8_t*, int64_t,
                                                     CannySeedPair16*, int64_t*, float, int64_t);
template void cannyFusedSuppressRow<CannySeedPair32>(const float* const[3], uint8_t*, int64_t,
                                                     CannySeedPair32*, int64_t*, float, int64_t);

// Fills the 2r + 1 row pointers of the window centred on row y. With replication, h = 10 and r =
// 2, row 0 gets rows 0, 0, 0, 1, 2 and row 9 gets 7, 8, 9, 9, 9. Where the top or bottom is
// flagged as in memory, the row number is left outside 0 to h - 1, and the pointer then reaches
// the caller's pixels there.
void cannyWindowRows(const uint8_t* pSrc, int64_t srcStep, int64_t h, int64_t y, int r,
                     uint32_t borderType, const uint8_t* constBlock, CannyWindowRow* rows) {
  for (int i = -r; i <= r; ++i) {
    int64_t row = y + i;
    const bool aboveBuilt = row < 0 && (borderType & BorderInMemTop) == 0;
    const bool belowBuilt = row >= h && (borderType & BorderInMemBottom) == 0;
    if (aboveBuilt || belowBuilt) {
      // A clear lowest bit selects the constant border. Mask 0 turns every column index into 0, so
      // the short constant block stands for a row of any width; the mask of ones further down
      // leaves column indices unchanged.
      if ((borderType & 1u) == 0) {
        rows[i + r] = CannyWindowRow{constBlock, 0};
        continue;
      }
      // Replication clamps to the nearest row of the region.
      row = aboveBuilt ? 0 : h - 1;
    }
    rows[i + r] = CannyWindowRow{pSrc + row * srcStep, ~intptr_t{0}};
  }
}

// ---- the fused paths ------------------------------------------------------------------

namespace {

// R is the window radius. The ring holds a few magnitude rows and the map covers the whole image,
// both with one spare cell at either end of a row. Neither frame is written by the row stages, so
// the caller must hand over ring and map already zeroed.
template <int R, class Pair>
void fusedPipeline(const CannyBorderArgs& a, float* pRing, uint8_t* pMap, Pair* stack) {
  const int64_t w = a.width, h = a.height, pitch = w + 2;
  uint8_t constBlock[kCannyConstBlock];
  std::memset(constBlock, a.borderValue, sizeof constBlock);
  CannyWindowRow rows[2 * R + 1];
  int64_t count = 0;
  // The + 1 steps over the left frame cell, so column 0 of the image is index 0 of the returned
  // row and index -1 can still be read.
  auto slotRow = [&](int64_t slot) { return pRing + slot * pitch + 1; };
  // The callbacks get ring slots, not addresses. The first fills a slot and the map row for y, the
  // second suppresses row y from three slots, and the last clears a slot including its frame
  // cells.
  cannyRingPipeline(
      h,
      [&](int64_t y, int64_t slot) {
        cannyWindowRows(a.pSrc, a.srcStep, h, y, R, a.borderType, constBlock, rows);
        // The first map row is frame, so image row y is map row y + 1. With w = 5 the pitch is 7
        // and pixel x = 2, y = 1 sits at 2 * 7 + 1 + 2 = 17.
        uint8_t* code = pMap + (y + 1) * pitch + 1;
        if constexpr (R == 1) {
          cannyFusedRow3x3(rows, w, a.filterType, a.norm, a.borderType, a.borderValue,
                           a.lowThreshold, slotRow(slot), code);
        } else {
          cannyFusedRow5x5(rows, w, a.norm, a.borderType, a.borderValue, a.lowThreshold,
                           slotRow(slot), code);
        }
      },
      [&](int64_t y, int64_t above, int64_t mid, int64_t below) {
        const float* const window[3] = {slotRow(above), slotRow(mid), slotRow(below)};
        cannyFusedSuppressRow<Pair>(window, pMap + (y + 1) * pitch + 1, w, stack, &count,
                                    a.highThreshold, y);
      },
      [&](int64_t slot) { zeroBytesUnchecked(pRing + slot * pitch, pitch * 4); });
  // Growing edges needs the candidates and seeds of the whole image, so it comes after the last
  // row. This is also the first use of the destination, which is what lets source and destination
  // share memory.
  cannyHysteresisFused<Pair>(pMap, pitch, stack, count, a.pDst, a.dstStep, w, h);
}

template <int R>
void fusedPath(const CannyBorderArgs& a, float* pRing, uint8_t* pMap, uint8_t* pStack) {
  // The stack was sized with this same test on the same width and height; a different choice here
  // could write 8-byte pairs into room for 4-byte ones.
  if (cannyUsesPair16(a.width, a.height))
    fusedPipeline<R>(a, pRing, pMap, reinterpret_cast<CannySeedPair16*>(pStack));
  else
    fusedPipeline<R>(a, pRing, pMap, reinterpret_cast<CannySeedPair32*>(pStack));
}

// Magnitude and code of a generic-path pixel: L1 |dx| + |dy|; L2 the root
// of dx * dx rounded with dy * dy fused onto it; kept when above the low
// threshold.  The code comes from the angle atan2(dy, dx) folded into
// [0, pi]: the diagonal sectors [pi/8, 3pi/8] and [5pi/8, 7pi/8] hold their
// boundaries.
void genericPixel(int32_t dx, int32_t dy, int32_t norm, float low, float* mag, uint8_t* code) {
  float m;
  if (norm == NormTypeL1) {
    // The sum is exact in double, so it is rounded just once, on conversion to float.
    m = static_cast<float>(std::fabs(static_cast<double>(dx)) + std::fabs(static_cast<double>(dy)));
  } else {
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    m = static_cast<float>(std::sqrt(static_cast<double>(std::fma(fy, fy, fx * fx))));
  }
  *mag = low < m ? m : 0.0f;
  float t = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  // Opposite gradients share a sector. For dx = 100, dy = -100 the angle is -0.785, which becomes
  // 2.356 and falls in the anti-diagonal sector. An angle of pi itself, from dy = 0 and negative
  // dx, ends in the last branch and is horizontal like angle 0.
  if (t < 0.0f) t = t + 3.1415927f;
  if (t < 0.39269909f)
    *code = kCannySectorHorizontal;
  else if (t <= 1.1780972f)
    *code = kCannySectorDiagonal;
  else if (t < 1.9634955f)
    *code = kCannySectorVertical;
  else if (t <= 2.7488937f)
    *code = kCannySectorAntiDiagonal;
  else
    *code = kCannySectorHorizontal;
}

// Does suppression and edge growing on complete planes instead of a ring. Both planes must have
// their zero frame and all their pixels in place.
template <class Pair>
void genericFinish(const CannyBorderArgs& a, const float* mag, uint8_t* map, Pair* stack) {
  const int64_t w = a.width, h = a.height, pitch = w + 2;
  int64_t count = 0;
  for (int64_t y = 0; y < h; ++y) {
    // Plane rows y, y + 1 and y + 2 are image rows y - 1, y and y + 1. At y = 0 the upper one is
    // the zero frame row, and at y = h - 1 the lower one is, so even a single-row image has three
    // rows to compare.
    const float* const window[3] = {mag + y * pitch + 1, mag + (y + 1) * pitch + 1,
                                    mag + (y + 2) * pitch + 1};
    cannyFusedSuppressRow<Pair>(window, map + (y + 1) * pitch + 1, w, stack, &count,
                                a.highThreshold, y);
  }
  cannyHysteresisFused<Pair>(map, pitch, stack, count, a.pDst, a.dstStep, w, h);
}

}  // namespace

// Expects ring and map zeroed and the stack aligned for its pairs; cannyBorder sees to both.
void cannyBorderFused3x3_8u(const CannyBorderArgs& a, float* pRing, uint8_t* pMap,
                            uint8_t* pStack) {
  fusedPath<1>(a, pRing, pMap, pStack);
}

void cannyBorderFused5x5_8u(const CannyBorderArgs& a, float* pRing, uint8_t* pMap,
                            uint8_t* pStack) {
  fusedPath<2>(a, pRing, pMap, pStack);
}

// The derivatives come from the 8u gradient-vector filters (the Sobel x
// derivative negated, so that both are right minus left); the magnitudes
// and codes of every pixel go to framed planes; the rows are suppressed
// with the fused rule and the edges grown as on the fused paths.
StatusCode cannyBorderGeneric_8u(const CannyBorderArgs& a, uint8_t* pBuffer) {
  if (a.mask != MaskSize3x3 && a.mask != MaskSize5x5) return StatusMaskSizeError;
  const int64_t w = a.width, h = a.height, pitch = w + 2;
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  int32_t g = 0;
  // The same region, mask and type are used as in the size computation, so the layout built from g
  // matches the bytes that were asked for.
  gradient::gradientVectorGetBufferSize(roi, a.mask, DataType8u, 1, &g);
  const GenericLayout l = genericLayout(w, h, g);
  uint8_t* base = alignUp32(pBuffer);
  int16_t* dx = reinterpret_cast<int16_t*>(base + l.dx.value());
  int16_t* dy = reinterpret_cast<int16_t*>(base + l.dy.value());
  // The step is in bytes and leaves no padding, which is why the loops below can index the planes
  // as y * w + x.
  const int32_t planeStep = static_cast<int32_t>(2 * w);
  const auto filter = a.filterType == 2 ? gradient::gradientVectorSobel_8u16s_C1R
                                        : gradient::gradientVectorScharr_8u16s_C1R;
  // The export's checks leave the filter nothing to refuse; should it refuse
  // anyway, its status is returned before the destination is touched.
  OXV_CHECK(filter(a.pSrc, static_cast<int32_t>(a.srcStep), dx, planeStep, dy, planeStep,
                   nullptr, planeStep, nullptr, planeStep, roi, a.mask, a.norm, a.borderType,
                   a.borderValue, base + l.work.value()));
  const int64_t n = w * h;
  if (a.filterType == 2)
    for (int64_t i = 0; i < n; ++i) dx[i] = static_cast<int16_t>(-dx[i]);

  float* mag = reinterpret_cast<float*>(base + l.mag.value());
  uint8_t* map = base + l.map.value();
  // This must wait until the filter has returned, since its work area lies over these planes and
  // leaves its own data there. The loops below write just the pixels, so the frame cells keep
  // these zeros.
  zeroBytesUnchecked(mag, pitch * (h + 2) * 4);
  zeroBytesUnchecked(map, pitch * (h + 2));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      genericPixel(dx[y * w + x], dy[y * w + x], a.norm, a.lowThreshold,
                   mag + (y + 1) * pitch + x + 1, map + (y + 1) * pitch + x + 1);
  if (cannyUsesPair16(w, h))
    genericFinish(a, mag, map, reinterpret_cast<CannySeedPair16*>(base + l.stack.value()));
  else
    genericFinish(a, mag, map, reinterpret_cast<CannySeedPair32*>(base + l.stack.value()));
  return StatusNoError;
}

namespace {

// Serves both the size query and the processing call, so the two agree on the byte count and
// refuse the same sizes. On failure *pBufferSize is left alone.
StatusCode cannyBorderSize(int64_t w, int64_t h, int32_t mask, int32_t* pBufferSize) {
  const Checked bytes = cannyBorderBufferBytes(w, h, mask);
  // The value is read only after the status has passed; the next check then refuses totals that a
  // 32-bit size cannot carry.
  OXV_CHECK(bytes.status());
  OXV_CHECK(check::fitsInt32(bytes.value()));
  *pBufferSize = static_cast<int32_t>(bytes.value());
  return StatusNoError;
}

// The order of the checks decides which status a call with several bad arguments gets: the mask
// comes before null pointers, and those before the region size. Nothing is written to the buffer
// or the destination until all of them have passed.
StatusCode cannyBorder(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                       ImageSize roiSize, int32_t filterType, int32_t mask, int32_t borderType,
                       uint8_t borderValue, float low, float high, int32_t norm,
                       uint8_t* pBuffer) {
  if ((filterType == 5 && mask == MaskSize5x5) || (mask != MaskSize3x3 && mask != MaskSize5x5))
    return StatusMaskSizeError;
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (filterType != 2 && filterType != 5) return StatusBadArgument;
  if (norm != NormTypeL1 && norm != NormTypeL2) return StatusBadArgument;
  // The comparisons are negated so that a NaN threshold is refused, because any comparison with
  // NaN is false. Equal thresholds are allowed.
  if (!(low >= 0.0f) || !(low <= high)) return StatusBadArgument;
  const uint32_t bt = static_cast<uint32_t>(borderType);
  if (!borderAccepted(bt)) return StatusBorderError;
  // Widened to 64 bits before the products and pointer offsets below are formed.
  const int64_t w = roiSize.width, h = roiSize.height;
  // The paths read rows of w bytes at the steps and write w bytes a row.
  OXV_CHECK(check::stepCovers(srcStep, w, 1));
  OXV_CHECK(check::stepCovers(dstStep, w, 1));

  int32_t bytes = 0;
  // The buffer comes without a length, so the needed size is worked out again for the overlap
  // test; the caller must supply at least this many bytes.
  OXV_CHECK(cannyBorderSize(w, h, mask, &bytes));
  // b is the window radius and k its side: 1 and 3, or 2 and 5.
  const int64_t b = mask == MaskSize5x5 ? 2 : 1, k = 2 * b + 1;
  const bool top = bt & BorderInMemTop, bottom = bt & BorderInMemBottom;
  const bool left = bt & BorderInMemLeft, right = bt & BorderInMemRight;
  RowSpan srcSpan, dstSpan, bufferSpan;
  // The source span includes the pixels read outside the region on sides flagged as in memory. For
  // 100 x 50 with a 5x5 mask and top and left in memory, it covers rows -2 to 49 and columns -2 to
  // 99.
  OXV_CHECK(check::planeSpan(pSrc, srcStep, top ? -b : 0, bottom ? h - 1 + b : h - 1, w, 1,
                             left ? b : 0, right ? b : 0, &srcSpan));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, h - 1, w, 1, 0, 0, &dstSpan));
  OXV_CHECK(check::planeSpan(pBuffer, 1, 0, 0, bytes, 1, 0, 0, &bufferSpan));
  // The buffer is scratch throughout; source and destination may share
  // memory (the source is read in full before the destination is written).
  if (rowSpansOverlap(bufferSpan, srcSpan) || rowSpansOverlap(bufferSpan, dstSpan))
    return StatusInPlaceNotSupported;

  // Carve: map, ring, stack, bordered copy.
  const int64_t W = w + k - 1, H = h + k - 1, P = W * H;
  // Each part is rounded to 32 bytes, so every part after it starts aligned too. The sizes are the
  // terms of cannyBorderBufferBytes in the same order.
  const int64_t mapBytes = a32(P).value(), ringBytes = a32(W * 16).value();
  const int64_t stackBytes = a32(P * (cannyUsesPair16(w, h) ? 4 : 8)).value();
  uint8_t* base = alignUp32(pBuffer);
  uint8_t* map = base;
  float* ring = reinterpret_cast<float*>(base + mapBytes);
  uint8_t* stack = base + mapBytes + ringBytes;
  uint8_t* copy = stack + stackBytes;
  // Map and ring lie next to each other, so one call clears both. The stack needs no clearing
  // because its count starts at 0.
  zeroBytesUnchecked(base, mapBytes + ringBytes);

  CannyBorderArgs args{pSrc, srcStep, pDst, dstStep, w, h, filterType, mask, norm,
                       bt,   borderValue, low, high};
  // With all four sides in memory there is nothing to build, so the source is used directly
  // whatever its size.
  if (std::min(w, h) < k && (bt & BorderInMem) != BorderInMem) {
    // Small images are bordered once: sides in memory are copied from
    // memory, the others built by the kind.
    const uint8_t* from = pSrc;
    // Each side in memory widens the source rectangle and is then copied like ordinary pixels.
    // With a 5x5 mask, w = 3, h = 10 and just the left side in memory, the source becomes 5 x 10
    // starting at column -2 and the copy is 7 x 14: no columns are built on the left, two on the
    // right, and two rows above and below.
    int64_t fromW = w, fromH = h, topRows = b, leftColumns = b;
    if (top) {
      from -= b * srcStep;
      fromH += b;
      topRows = 0;
    }
    if (bottom) fromH += b;
    if (left) {
      from -= b;
      fromW += b;
      leftColumns = 0;
    }
    if (right) fromW += b;
    const ImageSize fromSize{static_cast<int32_t>(fromW), static_cast<int32_t>(fromH)};
    const ImageSize copySize{static_cast<int32_t>(W), static_cast<int32_t>(H)};
    if ((bt & 0xFu) == BorderReplicate)
      copyBorderReplicate_8u_C1R(from, srcStep, fromSize, copy, static_cast<int32_t>(W), copySize,
                                 static_cast<int32_t>(topRows), static_cast<int32_t>(leftColumns));
    else
      copyBorderConst_8u_C1R(from, srcStep, fromSize, copy, static_cast<int32_t>(W), copySize,
                             static_cast<int32_t>(topRows), static_cast<int32_t>(leftColumns),
                             borderValue);
    // Points at the region's first pixel inside the copy, past b rows and b columns; with W = 7
    // and b = 2 that is offset 16.
    args.pSrc = copy + b * W + b;
    args.srcStep = W;
    // The copy now holds real pixels on every side, so later stages must read them and not apply
    // the border rule again.
    args.borderType = BorderInMem;
  }
  // The generic path aligns and divides the buffer by its own layout, so it gets pBuffer and not
  // the parts carved above.
  if (h < 4) return cannyBorderGeneric_8u(args, pBuffer);
  if (mask == MaskSize3x3)
    cannyBorderFused3x3_8u(args, ring, map, stack);
  else
    cannyBorderFused5x5_8u(args, ring, map, stack);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::edge

// The size does not depend on the filter type, and the border type is not asked for, so one buffer
// serves any accepted combination with the same region and mask.
extern "C" OXV_API StatusCode oxviCannyBorderGetSize(ImageSize roiSize, int32_t filterType,
                                                     MaskSize mask, int32_t reserved,
                                                     int32_t* pBufferSize) {
  using namespace oxv;
  (void)filterType;
  (void)reserved;
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (mask != MaskSize3x3 && mask != MaskSize5x5) return StatusMaskSizeError;
  return edge::cannyBorderSize(roiSize.width, roiSize.height, mask, pBufferSize);
}

// Passes everything on unchecked; cannyBorder makes all the argument checks.
extern "C" OXV_API StatusCode oxviCannyBorder_8u_C1R(
    const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
    int32_t filterType, MaskSize mask, BorderType borderType, uint8_t borderValue,
    float lowThreshold, float highThreshold, NormType norm, uint8_t* pBuffer) {
  return oxv::edge::cannyBorder(pSrc, srcStep, pDst, dstStep, roiSize, filterType, mask,
                                borderType, borderValue, lowThreshold, highThreshold, norm,
                                pBuffer);
}
