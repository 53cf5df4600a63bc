// Canny from given derivatives: sizes, checks and cores, the row driver over
// the ring of four magnitude rows, the named magnitude rows, the hysteresis
// and the exported functions.
#include <cstdint>

#include "border/border.h"
#include "edge/edge_core.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/vector.h"

namespace oxv::edge {

// Finds edges from given x and y derivatives, using one caller-supplied buffer for all working
// storage. The exports forward to cannyCore, which checks the arguments, converts the thresholds
// and picks the seed pair type. cannyDriver then carves the buffer into map, magnitude ring and
// seed stack, and makes one pass down the rows that marks candidates in the map and pushes seeds.
// Hysteresis starts only after the last row, growing the seeds through the map into the
// destination. The size formula and the driver's layout must change together, since the driver
// does no bounds checks of its own.
Checked cannyBufferBytes(int64_t w, int64_t h) {
  // Per framed cell: 1 map byte plus a pair of 4 or 8 bytes. The ring takes 16 (w + 2) bytes, so
  // 160 covers its extra 32, the 12-byte shift and two alignments of up to 31. A 4 x 4 region
  // gives 64 + 5 * 36 + 160 = 404.
  const int64_t k = cannyUsesPair16(w, h) ? 5 : 9;
  return Checked(16) * w + Checked(k) * (Checked(w) + 2) * (Checked(h) + 2) + 160;
}

StatusCode cannyGetSizeL(const ImageSizeL* roiSize, int64_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::fitsInt32(roiSize->width));
  OXV_CHECK(check::fitsInt32(roiSize->height));
  OXV_CHECK(check::size(roiSize->width, roiSize->height));
  const Checked bytes = cannyBufferBytes(roiSize->width, roiSize->height);
  // Sides that each fit 32 bits can still overflow here: 9 times nearly 2^62 is beyond a signed
  // 64-bit value. The status is therefore tested before the value is read.
  OXV_CHECK(bytes.status());
  *pBufferSize = bytes.value();
  return StatusNoError;
}

// ---- magnitude rows ------------------------------------------------------------------

void cannyMagnitudeRowSse_16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                              int64_t count) {
  // A null table means no vector kernels are available, and the plain row then computes all
  // columns from 0 to count.
  if (const CannyRowVectors* v = cannyRowVectors()) return v->magnitude16sL1(dx, dy, out, low, count);
  plain::magnitudeRow<int16_t, 2, CannyPass::kAbove>(dx, dy, out, low, 0, count);
}

void cannyMagnitudeRow_16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                           int64_t count, int32_t norm) {
  if (const CannyRowVectors* v = cannyRowVectors())
    return (norm == NormTypeL1 ? v->magnitude16sL1 : v->magnitude16sL2)(dx, dy, out, low, count);
  // The second template argument selects the norm in the plain rows: 2 for L1, 4 for L2.
  if (norm == NormTypeL1)
    plain::magnitudeRow<int16_t, 2, CannyPass::kAbove>(dx, dy, out, low, 0, count);
  else
    plain::magnitudeRow<int16_t, 4, CannyPass::kAbove>(dx, dy, out, low, 0, count);
}

// Unlike cannyMagnitudeRow_32f, this keeps a magnitude equal to the threshold: with low 10, a
// magnitude of exactly 10 passes here and is dropped there.
void cannyMagnitudeRowSse_32f(const float* dx, const float* dy, float* out, float low,
                              int64_t count) {
  if (const CannyRowVectors* v = cannyRowVectors())
    return v->magnitude32fL1AtLeast(dx, dy, out, low, count);
  plain::magnitudeRow<float, 2, CannyPass::kAtLeast>(dx, dy, out, low, 0, count);
}

void cannyMagnitudeRow_32f(const float* dx, const float* dy, float* out, float low,
                           int64_t count, int32_t norm) {
  if (const CannyRowVectors* v = cannyRowVectors())
    return (norm == NormTypeL1 ? v->magnitude32fL1Above : v->magnitude32fL2Above)(dx, dy, out,
                                                                                   low, count);
  if (norm == NormTypeL1)
    plain::magnitudeRow<float, 2, CannyPass::kAbove>(dx, dy, out, low, 0, count);
  else
    plain::magnitudeRow<float, 4, CannyPass::kAbove>(dx, dy, out, low, 0, count);
}

// ---- hysteresis -------------------------------------------------------------------

template <class Pair>
void cannyHysteresis(uint8_t* map, int64_t mapStride, Pair* stack, int64_t count, uint8_t* pDst,
                     int64_t dstStep, int64_t w, int64_t h) {
  // The destination is first written here, after the driver has read every derivative row, which
  // is what lets it share memory with them. The narrowing casts rely on cannyCore's callers or
  // checks having kept step and size within 32 bits.
  fillImage_8u_C1R(0, pDst, static_cast<int32_t>(dstStep),
                   ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)});
  // A pixel taken into the edges has its map cell cleared, so that a cell is
  // negative exactly while its pixel is a candidate not yet taken; every
  // test then reads the framed map alone.
  auto cellOf = [&](int64_t y, int64_t x) { return map + (y + 1) * mapStride + x + 1; };
  // Seeds are already on the stack. Clearing their cells keeps a neighbouring seed from pushing
  // them a second time.
  for (int64_t i = 0; i < count; ++i) {
    pDst[stack[i].row * dstStep + stack[i].column] = 255;
    *cellOf(stack[i].row, stack[i].column) = 0;
  }
  static constexpr int64_t kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static constexpr int64_t kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  int64_t cellOffset[8], dstOffset[8];
  for (int k = 0; k < 8; ++k) {
    // The same neighbour needs two offsets because map and destination have different strides.
    // With a map stride of 6, neighbour 0 is at -7 and neighbour 7 at +7.
    cellOffset[k] = kDy[k] * mapStride + kDx[k];
    dstOffset[k] = kDy[k] * dstStep + kDx[k];
  }
  while (count > 0) {
    // The popped slot is free for reuse, so pushes below may overwrite it; the pair was copied out
    // for that reason.
    const Pair p = stack[--count];
    const int64_t y = p.row, x = p.column;
    uint8_t* cell = cellOf(y, x);
    // Bit k: neighbour k is a candidate not yet taken (frame cells are 0).
    uint32_t todo = 0;
    // The shift moves the top bit down, so 0x80 gives 1 and 0 gives 0. The zero frame makes bounds
    // tests unnecessary: a neighbour outside the image never sets its bit, so it is never written
    // to the destination either.
    for (int k = 0; k < 8; ++k) todo |= static_cast<uint32_t>(cell[cellOffset[k]] >> 7) << k;
    uint8_t* d = pDst + y * dstStep + x;
    while (todo != 0) {
      const int k = __builtin_ctz(todo);
      todo &= todo - 1;
      cell[cellOffset[k]] = 0;
      d[dstOffset[k]] = 255;
      stack[count++] = Pair{static_cast<decltype(Pair::row)>(y + kDy[k]),
                            static_cast<decltype(Pair::column)>(x + kDx[k])};
    }
  }
}

// The template body lives in this file, so these two instantiations are what the header's function
// pointers link to.
template void cannyHysteresis<CannySeedPair16>(uint8_t*, int64_t, CannySeedPair16*, int64_t,
                                               uint8_t*, int64_t, int64_t, int64_t);
template void cannyHysteresis<CannySeedPair32>(uint8_t*, int64_t, CannySeedPair32*, int64_t,
                                               uint8_t*, int64_t, int64_t, int64_t);

namespace {

template <class T>
T* alignUp32(T* p) {
  // Distance to the next multiple of 32, or 0 when already there: an address ending in 0x05 moves
  // by 27. The addition counts elements of T, so this holds for one-byte types, as in both uses
  // below.
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<T*>(p + ((0 - a) & 31));
}

// The driver: one pass down the rows with the ring, then the hysteresis.
template <class D, class Pair, class MagnitudeRow>
void cannyDriver(const D* pDx, int64_t dxStep, const D* pDy, int64_t dyStep, uint8_t* pDst,
                 int64_t dstStep, int64_t w, int64_t h, CannyMagnitude<D> low,
                 CannyMagnitude<D> high, MagnitudeRow&& magnitudeRow, uint8_t* pBuffer) {
  using M = CannyMagnitude<D>;
  const int64_t pitch = w + 2;
  const int64_t mapBytes = pitch * (h + 2);
  uint8_t* map = alignUp32(pBuffer);
  // The 12-byte shift puts column 0 of ring row 0, which follows one 4-byte frame element, at 16
  // bytes past a 32-byte boundary.
  uint8_t* ringStart = alignUp32(map + mapBytes) + 12;
  M* ring = reinterpret_cast<M*>(ringStart);
  // Ring elements are 4 bytes wide, so the stack start stays a multiple of 4, enough for either
  // pair type.
  Pair* stack = reinterpret_cast<Pair*>(ringStart + 4 * pitch * static_cast<int64_t>(sizeof(M)));
  // The map must start at zero so that its frame never looks like a candidate.
  zeroBytesUnchecked(map, mapBytes);
  // Zeroing the ring supplies the row above the image in slot 0 and the frame elements at both
  // ends of each slot.
  zeroBytesUnchecked(ring, 4 * pitch * static_cast<int64_t>(sizeof(M)));
  int64_t count = 0;
  // Points at column 0, one past the left frame element, so index -1 and index w are readable.
  auto slotRow = [&](int64_t slot) { return ring + slot * pitch + 1; };
  cannyRingPipeline(
      h,
      [&](int64_t y, int64_t slot) {
        magnitudeRow(rowAt(pDx, dxStep, y), rowAt(pDy, dyStep, y), slotRow(slot), low, w);
      },
      [&](int64_t y, int64_t, int64_t mid, int64_t) {
        const D* dx = rowAt(pDx, dxStep, y);
        const D* dy = rowAt(pDy, dyStep, y);
        uint8_t* mapRow = map + (y + 1) * pitch + 1;
        // Slots wrap, so the neighbouring image row is not always adjacent in memory. Image row 3
        // sits in slot 0 with row 2 above it in slot 3; image row 2 sits in slot 3 with row 3
        // below it in slot 0.
        if (mid == 0)
          cannySuppressRow<D, Pair, CannyRingSlot::kTop>(dx, dy, slotRow(0), slotRow(3), mapRow,
                                                         stack, &count, high, w, y);
        else if (mid == 3)
          cannySuppressRow<D, Pair, CannyRingSlot::kBottom>(dx, dy, slotRow(3), slotRow(0),
                                                            mapRow, stack, &count, high, w, y);
        else
          cannySuppressRow<D, Pair, CannyRingSlot::kMiddle>(dx, dy, slotRow(mid), nullptr,
                                                            mapRow, stack, &count, high, w, y);
      },
      [&](int64_t slot) {
        // The slot still holds an old image row, which would otherwise act as the row below the
        // image. For h = 5, the last row is in slot 1 and slot 2, holding row 1, is cleared.
        zeroBytesUnchecked(ring + slot * pitch, pitch * static_cast<int64_t>(sizeof(M)));
      });
  cannyHysteresis<Pair>(map, pitch, stack, count, pDst, dstStep, w, h);
}

}  // namespace

// Checks run in a fixed order that decides which status a call with several bad arguments gets. No
// output or buffer byte is written until all have passed. roiSize is read without a null test, so
// callers must pass a valid pointer, as the exports do with a local copy.
template <class D>
StatusCode cannyCore(const D* pDx, int64_t dxStep, const D* pDy, int64_t dyStep, uint8_t* pDst,
                     int64_t dstStep, const ImageSizeL* roiSize, float low, float high,
                     int32_t norm, uint8_t* pBuffer, bool wide) {
  constexpr int64_t e = sizeof(D);
  OXV_CHECK(check::notNull(pDx, pDy, pDst, pBuffer));
  const int64_t w = roiSize->width, h = roiSize->height;
  // Only the 64-bit forms can exceed these limits. Testing before the size check means an
  // oversized width is reported ahead of a height below 1.
  if (wide) {
    for (const int64_t v : {w, h, dxStep, dyStep, dstStep}) OXV_CHECK(check::fitsInt32(v));
  }
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(dxStep, w, e));
  OXV_CHECK(check::stepCovers(dyStep, w, e));
  OXV_CHECK(check::stepCovers(dstStep, w, 1));
  OXV_CHECK(check::stepAligned(dxStep, e));
  OXV_CHECK(check::stepAligned(dyStep, e));
  // Ordered tests that a NaN fails as well.
  if (!(low >= 0.0f) || !(low <= high)) return StatusBadArgument;
  // The 32-bit forms have no norm choice, so whatever they pass is replaced before the norm test.
  if (!wide) norm = NormTypeL1;
  if (norm != NormTypeL1 && norm != NormTypeL2) return StatusNormError;

  const Checked bytes = cannyBufferBytes(w, h);
  OXV_CHECK(bytes.status());
  // The 32-bit size query cannot report such a buffer, so the matching entry refuses the region
  // too.
  if (!wide) OXV_CHECK(check::fitsInt32(bytes.value()));
  RowSpan dxSpan, dySpan, dstSpan, bufferSpan;
  OXV_CHECK(check::planeSpan(pDx, dxStep, 0, h - 1, w, e, 0, 0, &dxSpan));
  OXV_CHECK(check::planeSpan(pDy, dyStep, 0, h - 1, w, e, 0, 0, &dySpan));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, h - 1, w, 1, 0, 0, &dstSpan));
  // The buffer counts as a single row of exactly the computed size, so bytes the caller allocated
  // beyond it may overlap a plane.
  OXV_CHECK(check::planeSpan(pBuffer, 1, 0, 0, bytes.value(), 1, 0, 0, &bufferSpan));
  // The buffer is scratch throughout the call: it may share no byte with
  // the planes.  The destination may share bytes with the derivatives.
  if (rowSpansOverlap(bufferSpan, dxSpan) || rowSpansOverlap(bufferSpan, dySpan) ||
      rowSpansOverlap(bufferSpan, dstSpan))
    return StatusInPlaceNotSupported;

  using M = CannyMagnitude<D>;
  // L2 magnitudes are compared in squared form, so a threshold of 50 becomes 2500. Both thresholds
  // are non-negative by now, so squaring keeps low <= high.
  const float lowF = norm == NormTypeL2 ? low * low : low;
  const float highF = norm == NormTypeL2 ? high * high : high;
  M lowT, highT;
  // 16s magnitudes are int32, so the thresholds become integers after any squaring, not before it.
  // Squaring 1.5 first gives 2.25, whereas an early cut to 1 would give 1.
  if constexpr (std::is_same_v<D, int16_t>) {
    lowT = pixel::truncatedThreshold(lowF);
    highT = pixel::truncatedThreshold(highF);
  } else {
    lowT = lowF;
    highT = highF;
  }
  // The tag's value is unused; it only carries the pair type into the generic lambda.
  auto run = [&](auto pairTag, auto&& magnitudeRow) {
    using Pair = decltype(pairTag);
    cannyDriver<D, Pair>(pDx, dxStep, pDy, dyStep, pDst, dstStep, w, h, lowT, highT,
                         magnitudeRow, pBuffer);
  };
  // Matches the kernel to the entry form, which also fixes whether a 32f magnitude equal to the
  // low threshold passes.
  auto magnitude = [&](const D* dx, const D* dy, M* out, M lowM, int64_t count) {
    if constexpr (std::is_same_v<D, int16_t>) {
      if (wide)
        cannyMagnitudeRow_16s(dx, dy, out, lowM, count, norm);
      else
        cannyMagnitudeRowSse_16s(dx, dy, out, lowM, count);
    } else {
      if (wide)
        cannyMagnitudeRow_32f(dx, dy, out, lowM, count, norm);
      else
        cannyMagnitudeRowSse_32f(dx, dy, out, lowM, count);
    }
  };
  // This must be the same predicate that cannyBufferBytes uses: 8-byte pairs in a buffer sized for
  // 4-byte ones could run past its end.
  if (cannyUsesPair16(w, h))
    run(CannySeedPair16{}, magnitude);
  else
    run(CannySeedPair32{}, magnitude);
  return StatusNoError;
}

template StatusCode cannyCore<int16_t>(const int16_t*, int64_t, const int16_t*, int64_t,
                                       uint8_t*, int64_t, const ImageSizeL*, float, float,
                                       int32_t, uint8_t*, bool);
template StatusCode cannyCore<float>(const float*, int64_t, const float*, int64_t, uint8_t*,
                                     int64_t, const ImageSizeL*, float, float, int32_t,
                                     uint8_t*, bool);

}  // namespace oxv::edge

// ---- exports ------------------------------------------------------------------------

extern "C" OXV_API StatusCode oxviCannyGetSize(ImageSize roiSize, int32_t* pBufferSize) {
  using namespace oxv;
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  const Checked bytes = edge::cannyBufferBytes(roiSize.width, roiSize.height);
  OXV_CHECK(bytes.status());
  // The result is stored only if it fits. With 4-byte pairs, 20000 x 20000 needs 2000720180 bytes
  // and passes, while 21000 x 21000 needs over 2.2 billion and is refused.
  OXV_CHECK(check::fitsInt32(bytes.value()));
  *pBufferSize = static_cast<int32_t>(bytes.value());
  return StatusNoError;
}

extern "C" OXV_API StatusCode oxviCannyGetSize_L(ImageSizeL roiSize, int64_t* pBufferSize) {
  const ImageSizeL size = roiSize;
  return oxv::edge::cannyGetSizeL(&size, pBufferSize);
}

// One row per derivative type: (type name, element type).
#define OXV_CANNY_VARIANTS(X) \
  X(16s, int16_t)             \
  X(32f, float)

// Each row yields a 32-bit form, fixed to L1 with wide false, and an _L form that passes the
// caller's norm with wide true. Both hand cannyCore the address of a local size.
#define OXV_CANNY_EXPORTS(tn, T)                                                              \
  extern "C" OXV_API StatusCode oxviCanny_##tn##8u_C1R(                                       \
      const T* pSrcDx, int32_t srcDxStep, const T* pSrcDy, int32_t srcDyStep, uint8_t* pDst,  \
      int32_t dstStep, ImageSize roiSize, float lowThreshold, float highThreshold,            \
      uint8_t* pBuffer) {                                                                     \
    const ImageSizeL size{roiSize.width, roiSize.height};                                     \
    return oxv::edge::cannyCore<T>(pSrcDx, srcDxStep, pSrcDy, srcDyStep, pDst, dstStep,       \
                                   &size, lowThreshold, highThreshold, NormTypeL1, pBuffer,   \
                                   false);                                                    \
  }                                                                                           \
  extern "C" OXV_API StatusCode oxviCanny_##tn##8u_C1R_L(                                     \
      const T* pSrcDx, int64_t srcDxStep, const T* pSrcDy, int64_t srcDyStep, uint8_t* pDst,  \
      int64_t dstStep, ImageSizeL roiSize, float lowThreshold, float highThreshold,           \
      NormType norm, uint8_t* pBuffer) {                                                      \
    const ImageSizeL size = roiSize;                                                          \
    return oxv::edge::cannyCore<T>(pSrcDx, srcDxStep, pSrcDy, srcDyStep, pDst, dstStep,       \
                                   &size, lowThreshold, highThreshold, norm, pBuffer, true);  \
  }

// Expands to four exported functions: two derivative types, each in both forms.
OXV_CANNY_VARIANTS(OXV_CANNY_EXPORTS)
