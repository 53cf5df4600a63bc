// Inpainting state: the mask scan, the layout and sizes, the neighbour table,
// the order keys and their sort, and the size query and Init exports.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "border/border.h"
#include "distance/inpaint.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/vector.h"
#include "morphology/morph_element.h"
#include "oxvcv.h"
#include "segmentation/threshold.h"

namespace oxv::distance {

// The header is copied out by value with memcpy, so the state address may have any alignment.
// Changes to the copy reach the buffer only through storeInpaintHeader.
InpaintHeader loadInpaintHeader(const void* state) {
  InpaintHeader h;
  std::memcpy(&h, state, sizeof h);
  return h;
}

void storeInpaintHeader(void* state, const InpaintHeader& h) { std::memcpy(state, &h, sizeof h); }

// One pass over the mask counts the non-zero bytes and finds their bounding box, returned as x, y,
// width, height. An empty mask gives count 0 and the box -1, -1, 0, 0.
void inpaintMaskScan_8u(const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                        int32_t* pCount, int32_t* pRect) {
  int64_t count = 0;
  // INT32_MAX and -1 mean nothing found yet: the first masked pixel replaces both minima and both
  // maxima.
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < roiSize.height; ++y) {
    const uint8_t* row = pMask + static_cast<int64_t>(y) * maskStep;
    int32_t first = -1, last = -1, here = 0;
    for (int32_t x = 0; x < roiSize.width; ++x) {
      if (row[x] == 0) continue;
      if (first < 0) first = x;
      last = x;
      ++here;
    }
    if (here == 0) continue;
    count += here;
    // Rows are visited from the top, so the first row with a hit is the top edge, and the latest
    // one so far is the bottom edge.
    if (y0 == INT32_MAX) y0 = y;
    y1 = y;
    x0 = first < x0 ? first : x0;
    x1 = last > x1 ? last : x1;
  }
  if (count == 0) {
    *pCount = 0;
    pRect[0] = pRect[1] = -1;
    pRect[2] = pRect[3] = 0;
    return;
  }
  // A region holds at most 2^31 - 1 ... (2^31 - 1)^2 pixels; counts beyond
  // int32 are refused by the layout, which sees the saturated value.
  *pCount = count > kInt32Max ? INT32_MAX : static_cast<int32_t>(count);
  pRect[0] = x0;
  pRect[1] = y0;
  // The edges are inclusive, hence the + 1: columns 3 to 7 give width 5.
  pRect[2] = x1 - x0 + 1;
  pRect[3] = y1 - y0 + 1;
}

// Packs each positive distance and its grid index into one double: the high bits hold the
// distance, the masked low bits the index. Sorting the keys thus orders pixels by distance and
// equal distances by row, then column. The return value is the number of keys written, never above
// maxCount, which is what the key block has room for.
int32_t inpaintOrderKeys_64f(const float* pDistance, int32_t distanceStep, ImageSize gridSize,
                             double* pKeys, int32_t maxCount) {
  int32_t k = 0;
  for (int32_t y = 0; y < gridSize.height && k < maxCount; ++y) {
    const float* row = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(pDistance) +
                                                      static_cast<int64_t>(y) * distanceStep);
    for (int32_t x = 0; x < gridSize.width && k < maxCount; ++x) {
      // Written as a negated test so that NaN is skipped together with zero and negative
      // distances.
      if (!(row[x] > 0.0f)) continue;
      // Widening a float to double leaves the low 29 mantissa bits zero. That is room for an index
      // below 2^28, the limit the layout sets on the grid.
      const double v = row[x];
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // The index counts pixels by grid width, not by row step: x = 3, y = 2 in a grid 10 wide
      // gives 23.
      const uint64_t index = static_cast<uint64_t>(y) * static_cast<uint64_t>(gridSize.width) +
                             static_cast<uint64_t>(x);
      bits = (bits & ~kInpaintIndexMask) | (index & kInpaintIndexMask);
      std::memcpy(&pKeys[k++], &bits, sizeof bits);
    }
  }
  return k;
}

namespace {

// IEEE total order as an unsigned key.
inline uint64_t totalOrder(double v) {
  // Negative values have all bits flipped, so a larger magnitude sorts lower; the others get the
  // top bit set and land above every negative. Plain < would not do for the keys: an infinite
  // distance with index bits in its mantissa is a NaN pattern, which < cannot order.
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return (b >> 63) != 0 ? ~b : (b | (uint64_t{1} << 63));
}
inline bool before(double a, double b) { return totalOrder(a) < totalOrder(b); }

}  // namespace

// In-place quicksort with an explicit stack instead of recursion; parts of nine values or fewer
// are finished by selection. Equal values may change places, which the order keys do not notice
// because each carries its own index.
StatusCode sortAscend_64f_I(double* pValues, int32_t count) {
  OXV_CHECK(check::notNull(pValues));
  OXV_CHECK(check::size(count));
  double* a = pValues;
  struct Part {
    int32_t lo, hi;  // inclusive
  };
  // The smaller side is always worked on first, so every pushed part leaves less than half of the
  // range to go. An int32 count therefore needs at most about 31 entries.
  Part stack[64];
  int32_t top = 0;
  int32_t lo = 0, hi = count - 1;
  for (;;) {
    while (hi - lo + 1 > 9) {
      // Median of three in place: a[lo] <= a[mid] <= a[hi] bound both scans.
      const int32_t mid = lo + (hi - lo) / 2;
      if (before(a[mid], a[lo])) std::swap(a[mid], a[lo]);
      if (before(a[hi], a[lo])) std::swap(a[hi], a[lo]);
      if (before(a[hi], a[mid])) std::swap(a[hi], a[mid]);
      // The pivot is parked at lo + 1. There it stops the downward scan, while a[hi], which is not
      // below it, stops the upward one, so neither loop needs a bounds test.
      std::swap(a[mid], a[lo + 1]);
      const double pivot = a[lo + 1];
      int32_t i = lo + 1, j = hi;
      for (;;) {
        // Both scans also stop at values equal to the pivot. Long runs of equal values are then
        // split near the middle instead of falling to one side.
        do ++i; while (before(a[i], pivot));
        do --j; while (before(pivot, a[j]));
        if (i >= j) break;
        std::swap(a[i], a[j]);
      }
      // j now rests on the last value not above the pivot, so this swap puts the pivot in its
      // final place and both parts leave it out.
      std::swap(a[lo + 1], a[j]);
      // Left lo .. j - 1, right j + 1 .. hi: keep the larger for later.
      if (j - lo > hi - j) {
        stack[top++] = Part{lo, j - 1};
        lo = j + 1;
      } else {
        stack[top++] = Part{j + 1, hi};
        hi = j - 1;
      }
    }
    // Selection: the largest remaining value to the end, again and again.
    for (int32_t end = hi; end > lo; --end) {
      // Parts of one value or none never get here, because end > lo fails at once; that also
      // covers a count of 0.
      int32_t best = lo;
      for (int32_t i = lo + 1; i <= end; ++i)
        if (before(a[best], a[i])) best = i;
      std::swap(a[best], a[end]);
    }
    if (top == 0) break;
    --top;
    lo = stack[top].lo;
    hi = stack[top].hi;
  }
  return StatusNoError;
}

namespace {

// The blocks of the state buffer, from the layout and the buffer's address.
struct InpaintBlocks {
  // All these pointers lead into the caller's state buffer and own nothing. The two specs sit
  // right behind the header, before the part aligned to 64 bytes.
  MorphologyBorderSpec* windowSpec;
  MorphologyBorderSpec* crossSpec;
  InpaintNeighbour* neighbours;
  double* keys;
  uint8_t* mask;
  uint8_t* work;
  float* distance;
  int16_t* gradient;
  int16_t* distanceGradient;
};

// Init and inpaintStateIntact both take their addresses from here, so they agree by construction.
// The order and rounding of the blocks must match the sum for stateSize in layoutOfGrid; a block
// changed in one place only would run past the buffer.
InpaintBlocks placeBlocks(uint8_t* base, const InpaintLayout& L, int32_t maskCount) {
  InpaintBlocks b;
  const int64_t gh = L.grid.height;
  b.windowSpec = reinterpret_cast<MorphologyBorderSpec*>(base + kInpaintHeaderBytes);
  b.crossSpec = reinterpret_cast<MorphologyBorderSpec*>(base + kInpaintHeaderBytes +
                                                        roundUp(L.specA, 16).value());
  const uintptr_t after = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(L.specsEnd);
  // The address itself is rounded up to 64, not the offset: address 1000 becomes 1024. Up to 63
  // bytes are skipped, which the extra 64 in stateSize pays for.
  uint8_t* p = base + ((after + 63) & ~uintptr_t{63}) - reinterpret_cast<uintptr_t>(base);
  b.neighbours = reinterpret_cast<InpaintNeighbour*>(p);
  // A neighbour entry takes 28 bytes, and the table has room for the whole square window of n
  // offsets. The value() calls need no status test here, since the layout has already accepted the
  // same terms.
  p += roundUp(int64_t{28} * L.n, 64).value();
  b.keys = reinterpret_cast<double*>(p);
  p += roundUp(int64_t{8} * maskCount, 64).value();
  b.mask = p;
  p += gh * L.maskImageStep;
  b.work = p;
  p += gh * L.maskImageStep;
  b.distance = reinterpret_cast<float*>(p);
  p += gh * L.distanceStep;
  b.gradient = reinterpret_cast<int16_t*>(p);
  p += gh * L.gradientStep;
  b.distanceGradient = reinterpret_cast<int16_t*>(p);  // method 1: just behind, no storage
  return b;
}

// The arithmetic status is tested before the value is used, and *out is left alone on failure.
StatusCode fits32(const Checked& v, int32_t* out) {
  OXV_CHECK(v.status());
  if (v.value() > kInt32Max) return StatusSizeTooLarge;
  *out = static_cast<int32_t>(v.value());
  return StatusNoError;
}

// The grid's origin in a plane of the caller: its byte offset must fit 32 bits.
StatusCode originFits(const ImageRect& grid, int64_t step, int64_t pixelBytes) {
  int32_t unused;
  return fits32(Checked(grid.y) * step + Checked(grid.x) * pixelBytes, &unused);
}

// The three radius and method checks the size query and Init share.
StatusCode checkRadiusMethod(float radius, int32_t method) {
  // The negated comparison turns away NaN as well as radii below 1.
  if (!(radius >= 1.0f)) return StatusBadArgument;
  // The unsigned cast covers both ends in one test: -1 becomes 4294967295 and fails like 2 does.
  if (static_cast<uint32_t>(method) > 1u) return StatusBadArgument;
  return StatusNoError;
}

}  // namespace

namespace {
StatusCode layoutOfGrid(int32_t maskCount, int32_t method, int32_t channels, InpaintLayout* pL);
}  // namespace

// Derives everything Init and the size query need from the mask's box and the radius. The grid is
// the box widened by r + 1 pixels on each side and clipped to the image. *out is written only when
// all sizes fit.
StatusCode inpaintLayout(ImageSize roi, const int32_t rect[4], int32_t maskCount, float radius,
                         int32_t method, int32_t channels, InpaintLayout* out) {
  InpaintLayout L{};
  // This also stops NaN, whose conversion to an integer on the next line would be undefined.
  if (!(radius < 2147483648.0f)) return StatusSizeTooLarge;
  // The fraction is dropped here, so radius 3.7 gives r = 3; the walk over the window still
  // receives the full radius.
  const int64_t r = static_cast<int64_t>(radius);
  OXV_CHECK(fits32(Checked(r), &L.r));
  // With r = 3 the window has 49 positions. Making n fit 32 bits also caps r at 23169, so 2 * r +
  // 1 cannot overflow in the later int32 arithmetic.
  OXV_CHECK(fits32((Checked(2) * r + 1) * (Checked(2) * r + 1), &L.n));
  // For b = 2, extent = 5, r = 3, start is -2, so the origin is 0 and the wanted length is 5 + 8 -
  // 2 = 11, columns 0 to 10. In an image 9 wide it is cut to 9.
  const auto axis = [r](int64_t b, int64_t extent, int64_t size, int32_t* origin, int32_t* len) {
    const int64_t start = b - r - 1;
    const int64_t o = start > 0 ? start : 0;
    const int64_t want = extent + 2 * r + 2 + (start < 0 ? start : 0);
    *origin = static_cast<int32_t>(o);
    *len = static_cast<int32_t>(want < size - o ? want : size - o);
  };
  axis(rect[0], rect[2], roi.width, &L.grid.x, &L.grid.width);
  axis(rect[1], rect[3], roi.height, &L.grid.y, &L.grid.height);
  OXV_CHECK(layoutOfGrid(maskCount, method, channels, &L));
  *out = L;
  return StatusNoError;
}

namespace {

// The sizes and steps of a layout whose r, n and grid are set.
StatusCode layoutOfGrid(int32_t maskCount, int32_t method, int32_t channels, InpaintLayout* pL) {
  // Works from r, n and grid alone, so inpaintStateIntact can rebuild the layout from a stored
  // header without the mask.
  InpaintLayout& L = *pL;
  const int64_t gw = L.grid.width, gh = L.grid.height;
  // Keeps every grid index below 2^28, as the order keys need.
  if (gw * gh >= (int64_t{1} << 28)) return StatusSizeTooLarge;
  const ImageSize gridSize{L.grid.width, L.grid.height};
  const int32_t side = 2 * L.r + 1;
  OXV_CHECK(oxviMorphologyBorderGetSize_8u_C1R(gridSize, ImageSize{side, side}, &L.specA, &L.bufA));
  OXV_CHECK(oxviMorphologyBorderGetSize_8u_C1R(gridSize, ImageSize{3, 3}, &L.specB, &L.bufB));
  // Rows are padded to multiples of 64 bytes. A grid 100 wide gets steps of 128 for the masks, 448
  // for the distances, and 448 or 1216 for the gradients of one or three channels.
  OXV_CHECK(fits32(roundUp(Checked(gw), 64), &L.maskImageStep));
  OXV_CHECK(fits32(roundUp(Checked(gw) * 4, 64), &L.distanceStep));
  OXV_CHECK(fits32(roundUp(Checked(gw) * 4 * channels, 64), &L.gradientStep));
  // Two int16 values per pixel take as much room as one float, so the distance step serves here
  // too. Method 1 has no such plane, and its zero step drops it from the sum below.
  L.distanceGradientStep = method == 0 ? L.distanceStep : 0;
  const Checked specsEnd =
      roundUp(Checked(kInpaintHeaderBytes) + roundUp(L.specA, 16) + roundUp(L.specB, 16), 64);
  OXV_CHECK(specsEnd.status());
  L.specsEnd = specsEnd.value();
  // The blocks of placeBlocks in their order, plus 64 bytes for aligning the address. The doubled
  // mask step stands for the mask and work planes.
  const Checked state = Checked(64) + specsEnd + roundUp(Checked(28) * L.n, 64) +
                        roundUp(Checked(8) * maskCount, 64) +
                        Checked(gh) * (Checked(2) * L.maskImageStep + L.distanceStep +
                                       L.gradientStep + L.distanceGradientStep);
  OXV_CHECK(fits32(state, &L.stateSize));
  // Scratch for the two morphology specs, followed by the n bytes of the square window element.
  OXV_CHECK(fits32(Checked(L.bufA) + L.bufB + L.n, &L.bufferSize));
  return StatusNoError;
}

}  // namespace

// Tests a stored header by rebuilding what Init would have derived from it and comparing. Each
// group of fields is checked before it is used for arithmetic or addresses, so the order of the
// tests matters.
bool inpaintStateIntact(const InpaintHeader& h, const void* pState) {
  if ((h.channels != 1 && h.channels != 3) || checkRadiusMethod(h.radius, h.method) != StatusNoError)
    return false;
  if (h.roiSize.width < 1 || h.roiSize.height < 1 || h.maskCount < 0) return false;
  if (h.maskCount == 0) return true;  // the run reads nothing behind the header
  // Infinity passes the radius check above, so the range is tested again before the cast to an
  // integer.
  if (!(h.radius < 2147483648.0f)) return false;
  InpaintLayout L{};
  const int64_t r = static_cast<int64_t>(h.radius);
  if (fits32(Checked(r), &L.r) != StatusNoError ||
      fits32((Checked(2) * r + 1) * (Checked(2) * r + 1), &L.n) != StatusNoError)
    return false;
  // A grid inside the image holding every masked pixel, as Init places it.
  const ImageRect g = h.gridRect;
  // The extents are compared with size minus origin, because origin plus extent could overflow
  // int32.
  if (g.x < 0 || g.y < 0 || g.width < 1 || g.height < 1 || g.width > h.roiSize.width - g.x ||
      g.height > h.roiSize.height - g.y || h.maskCount > int64_t{g.width} * g.height)
    return false;
  if (h.gridSize.width != g.width || h.gridSize.height != g.height) return false;
  L.grid = g;
  if (layoutOfGrid(h.maskCount, h.method, h.channels, &L) != StatusNoError) return false;
  if (h.maskImageStep != L.maskImageStep || h.distanceStep != L.distanceStep ||
      h.gradientStep != L.gradientStep || h.distanceGradientStep != L.distanceGradientStep)
    return false;
  if (h.keyCount < 0 || h.keyCount > h.maskCount) return false;
  uint8_t* base = static_cast<uint8_t*>(const_cast<void*>(pState));
  const InpaintBlocks b = placeBlocks(base, L, h.maskCount);
  // The stored pointers are absolute, so with masked pixels present, a state moved or copied to
  // another address is refused here.
  if (h.maskImage != b.mask || h.workImage != b.work || h.gradientImage != b.gradient ||
      h.distanceGradientImage != b.distanceGradient || h.distanceImage != b.distance ||
      h.orderKeys != b.keys || h.neighbours != b.neighbours || h.windowSpec != b.windowSpec ||
      h.crossSpec != b.crossSpec)
    return false;
  // The neighbour table: the offsets Init derives from the walk and the steps.
  int32_t k = 0;
  bool same = true;
  forEachWindowOffset(L.r, h.radius, [&](int32_t dx, int32_t dy) {
    // The bound on k keeps the reads inside the n entries reserved for the table. After the first
    // mismatch the walk goes on without reading more.
    if (!same || k >= L.n) {
      same = false;
      return;
    }
    InpaintNeighbour e;
    std::memcpy(&e, b.neighbours + k++, sizeof e);
    same = e.toPixelX == -dx && e.toPixelY == -dy && e.maskOffset == dy * L.maskImageStep + dx &&
           e.distanceOffset == dy * (L.distanceStep / 4) + dx &&
           e.gradientOffset == dy * (L.gradientStep / 2) + 2 * h.channels * dx;
  });
  return same && k == h.neighbourCount;
}

namespace {

// Fills the state in the caller's buffer for one or three channels. The mask is checked and
// scanned first, because its count decides whether pBuffer is required and whether more than the
// header is written.
StatusCode inpaintInit(int32_t channels, InpaintState** ppState, const float* pDist,
                       int32_t distStep, const uint8_t* pMask, int32_t maskStep,
                       ImageSize roiSize, float radius, int32_t method, uint8_t* pStateBuffer,
                       uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pMask));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(maskStep, roiSize.width, 1));
  int32_t count = 0, rect[4];
  inpaintMaskScan_8u(pMask, maskStep, roiSize, &count, rect);
  OXV_CHECK(check::notNull(pDist));
  OXV_CHECK(check::notNull(ppState));
  OXV_CHECK(check::stepCovers(distStep, roiSize.width, 4));
  OXV_CHECK(check::stepAligned(distStep, 4));
  OXV_CHECK(check::notNull(pStateBuffer));
  // The size query reports 0 scratch bytes for an empty mask, so a null pBuffer is accepted in
  // that case.
  if (count > 0) OXV_CHECK(check::notNull(pBuffer));
  OXV_CHECK(checkRadiusMethod(radius, method));

  InpaintHeader h{};
  h.roiSize = roiSize;
  h.channels = channels;
  h.method = method;
  h.radius = radius;
  // With nothing masked, the zeroed header with its sizes, method and radius is the whole state.
  // Nothing may be written behind it, as the size query asks for kInpaintEmptyStateBytes only.
  if (count == 0) {
    storeInpaintHeader(pStateBuffer, h);
    *ppState = reinterpret_cast<InpaintState*>(pStateBuffer);
    return StatusNoError;
  }
  InpaintLayout L;
  OXV_CHECK(inpaintLayout(roiSize, rect, count, radius, method, channels, &L));
  OXV_CHECK(originFits(L.grid, maskStep, 1));
  OXV_CHECK(originFits(L.grid, distStep, 4));

  const ImageSize gridSize{L.grid.width, L.grid.height};
  const int32_t side = 2 * L.r + 1;
  // The square element lies behind both scratch areas, so the two spec inits below cannot
  // overwrite it while they use theirs.
  uint8_t* square = pBuffer + L.bufA + L.bufB;
  setVector_8u(1, square, L.n);
  const InpaintBlocks b = placeBlocks(pStateBuffer, L, count);
  static constexpr uint8_t kCross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  morph::morphologyBorderInit(gridSize, square, ImageSize{side, side}, b.windowSpec, pBuffer);
  morph::morphologyBorderInit(gridSize, kCross, ImageSize{3, 3}, b.crossSpec, pBuffer + L.bufA);
  // From here on mask and distances are cropped to the grid: pixel (0, 0) of the state's planes is
  // (grid.x, grid.y) of the caller's.
  thresholdGreaterVal_8u_C1R(pMask + static_cast<int64_t>(L.grid.y) * maskStep + L.grid.x,
                             maskStep, b.mask, L.maskImageStep, gridSize, 0, 255);
  copyRegion_32f_C1R(reinterpret_cast<const uint8_t*>(pDist) +
                         static_cast<int64_t>(L.grid.y) * distStep + int64_t{4} * L.grid.x,
                     distStep, b.distance, L.distanceStep, gridSize);

  int32_t k = 0;
  forEachWindowOffset(L.r, radius, [&](int32_t dx, int32_t dy) {
    const float d2 = static_cast<float>(dx * dx + dy * dy);
    const float root = std::sqrt(d2);
    InpaintNeighbour& e = b.neighbours[k++];
    // The negated offset leads from the neighbour back to the pixel at the window's centre.
    e.toPixelX = -dx;
    e.toPixelY = -dy;
    // Method 0 weighs by 1 / d^3, method 1 by 1 / ((d^4 + 1) * d). For the offset (3, 4), d2 = 25
    // and root = 5, giving 1/125 and 1/3130.
    e.weight = method == 0 ? 1.0f / (d2 * root) : 1.0f / ((d2 * d2 + 1.0f) * root);
    // Offsets count elements, not bytes, so steps are divided by the element size. With steps of
    // 128, 448 and 448, one channel and the offset dx = -1, dy = 2, they are 255, 223 and 446.
    // inpaintStateIntact repeats these formulas, so change both together.
    e.maskOffset = dy * L.maskImageStep + dx;
    e.distanceOffset = dy * (L.distanceStep / 4) + dx;
    e.gradientOffset = dy * (L.gradientStep / 2) + 2 * channels * dx;
    // Stays 0 because Init is not given an image step to derive it from.
    e.imageOffset = 0;
  });

  // The limit is the mask count, which the key block was sized for. There can be fewer keys, since
  // masked pixels without a positive distance get none.
  const int32_t keys = inpaintOrderKeys_64f(b.distance, L.distanceStep, gridSize, b.keys, count);
  if (keys > 0) sortAscend_64f_I(b.keys, keys);

  h.maskImage = b.mask;
  h.workImage = b.work;
  h.gradientImage = b.gradient;
  h.distanceGradientImage = b.distanceGradient;
  h.distanceImage = b.distance;
  h.orderKeys = b.keys;
  h.neighbours = b.neighbours;
  h.windowSpec = b.windowSpec;
  h.crossSpec = b.crossSpec;
  h.gridSize = gridSize;
  h.maskCount = count;
  h.gridRect = L.grid;
  h.neighbourCount = k;
  h.maskImageStep = L.maskImageStep;
  h.distanceStep = L.distanceStep;
  h.gradientStep = L.gradientStep;
  h.distanceGradientStep = L.distanceGradientStep;
  h.keyCount = keys;
  // The header is stored last, once the planes, table and keys it points to are complete.
  storeInpaintHeader(pStateBuffer, h);
  *ppState = reinterpret_cast<InpaintState*>(pStateBuffer);
  return StatusNoError;
}

}  // namespace

}  // namespace oxv::distance

using namespace oxv;
using namespace oxv::distance;

extern "C" {

// The sizes depend on the masked pixels and their box, not just on roiSize, so Init needs the same
// mask, radius, method and channel count for them to hold.
OXV_API StatusCode oxviInpaintGetSize(const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                      float radius, int32_t method, int32_t channels,
                                      int32_t* pStateSize, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pMask));
  OXV_CHECK(check::stepCovers(maskStep, roiSize.width, 1));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  int32_t count = 0, rect[4];
  inpaintMaskScan_8u(pMask, maskStep, roiSize, &count, rect);
  OXV_CHECK(check::notNull(pStateSize, pBufferSize));
  OXV_CHECK(checkRadiusMethod(radius, method));
  if (channels != 1 && channels != 3) return StatusChannelCountError;
  if (count == 0) {
    *pStateSize = kInpaintEmptyStateBytes;
    *pBufferSize = 0;
    return StatusNoError;
  }
  InpaintLayout L;
  OXV_CHECK(inpaintLayout(roiSize, rect, count, radius, method, channels, &L));
  // Only the mask's offset can be tested here, as the distance step is not known yet. Init tests
  // both and can still refuse a distance step after this query succeeded.
  OXV_CHECK(originFits(L.grid, maskStep, 1));
  *pStateSize = L.stateSize;
  *pBufferSize = L.bufferSize;
  return StatusNoError;
}

// The channel count is fixed by the entry point, so it must match the one given to the size query.
OXV_API StatusCode oxviInpaintInit_8u_C1R(InpaintState** ppState, const float* pDist,
                                          int32_t distStep, const uint8_t* pMask, int32_t maskStep,
                                          ImageSize roiSize, float radius, int32_t method,
                                          uint8_t* pStateBuffer, uint8_t* pBuffer) {
  return inpaintInit(1, ppState, pDist, distStep, pMask, maskStep, roiSize, radius, method,
                     pStateBuffer, pBuffer);
}

OXV_API StatusCode oxviInpaintInit_8u_C3R(InpaintState** ppState, const float* pDist,
                                          int32_t distStep, const uint8_t* pMask, int32_t maskStep,
                                          ImageSize roiSize, float radius, int32_t method,
                                          uint8_t* pStateBuffer, uint8_t* pBuffer) {
  return inpaintInit(3, ppState, pDist, distStep, pMask, maskStep, roiSize, radius, method,
                     pStateBuffer, pBuffer);
}

}  // extern "C"
