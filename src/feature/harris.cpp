// Harris response and line suppression: the exported functions, their
// checks, the tile plan, the size rules and the size query.  The region
// driver (harris.h) hands strips and tiles to the engine (harris_engine.cpp).
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "feature/harris.h"
#include "filter/gradient/gradient.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "oxvcv.h"

namespace oxv::harris {

namespace {

// Checks the arguments of the corner response and line suppression calls, works out how much work
// buffer they need, and runs them region by region. A call goes through its argument checks, which
// include the buffer size and an overlap test of the planes, and then to driveRegions, which gets
// one callback that plans tiles and one that runs a region through the engine. The regions share
// the caller's single work buffer, so its size is the largest need of a region, not a sum. The
// size query and the run-time checks both use harrisBufferBytes, and the tile plans used for
// sizing must be those used by the runs, or a region could need more than was reported.
constexpr Checked align32(Checked n) { return roundUp(n, 32); }

// Bytes of a derivative element (e) and of a source pixel copied (e').
constexpr int64_t derivBytes(int32_t dataType) { return dataType == DataType8u ? 2 : 4; }
constexpr int64_t sourceBytes(int32_t dataType) { return dataType == DataType8u ? 1 : 4; }

// The sides arrive in 64 bits because callers add the filter overlap to them. The range test must
// precede the casts, or a side grown past the int32 limit would wrap. The output is written only
// on success.
StatusCode gradientBytes(int64_t width, int64_t height, int32_t mask, int32_t dataType,
                         int64_t* pBytes) {
  if (width > kInt32Max || height > kInt32Max) return StatusSizeTooLarge;
  int32_t bytes = 0;
  OXV_CHECK(gradient::gradientVectorGetBufferSize(
      ImageSize{static_cast<int32_t>(width), static_cast<int32_t>(height)}, mask, dataType, 1,
      &bytes));
  *pBytes = bytes;
  return StatusNoError;
}

// The box window is square with side w, so one range test guards both of its dimensions before the
// cast.
StatusCode boxBytes(ImageSize region, int64_t w, int64_t* pBytes) {
  if (w > kInt32Max) return StatusSizeTooLarge;
  const int32_t side = static_cast<int32_t>(w);
  int32_t bytes = 0;
  OXV_CHECK(gradient::boxFilterBorderGetBufferSize(region, ImageSize{side, side}, DataType32f, 1,
                                                   &bytes));
  *pBytes = bytes;
  return StatusNoError;
}

}  // namespace

// ---- tile plan ---------------------------------------------------------------
TilePlan tilePlan(ImageSize region, int64_t w, int32_t budget) {
  // The geometry is that of the 3x3 mask even for a 5x5 run, so the plan depends on the region, w
  // and the budget alone. The overlap g.ov is the extra width and height that a tile's
  // intermediate planes need.
  const Geometry g = geometryOf(w, MaskSize3x3);
  const int64_t t = static_cast<int64_t>(std::sqrt(static_cast<float>(budget)));
  // The width starts from a square of budget pixels, less the overlap, rounded up to a multiple of
  // 16; the height is what the budget then leaves. For a budget of 65536 and g.ov = 6, t is 256,
  // w0 is 265 cut to 256, and h0 is 65536 / 262 - 6 = 244. When the overlap exceeds t, w0 becomes
  // 0 and h0 may turn negative, which the lower bound below corrects.
  const int64_t w0 = (std::max<int64_t>(t - g.ov, 0) + 15) & 0x7ffffff0;
  const int64_t h0 = budget / (w0 + g.ov) - g.ov;
  const int64_t least = 8 * w;
  // A tile side is at least eight windows, so that the overlap does not dominate the work, but the
  // region has the last word. With w = 3 the floor is 24, and a region 10 wide still gets tiles 10
  // wide.
  return TilePlan{static_cast<int32_t>(std::min<int64_t>(std::max(w0, least), region.width)),
                  static_cast<int32_t>(std::min<int64_t>(std::max(h0, least), region.height))};
}

// Used for sizing, where the type is a run-time value. For a given type it has to return the same
// plan as the fixed-type function below that the runs call.
TilePlan harrisTilePlanSize(ImageSize region, int64_t w, int32_t dataType) {
  return tilePlan(region, w, dataType == DataType8u ? kTileBudget8u : kTileBudget32f);
}
TilePlan harrisTilePlan_32f(ImageSize region, int64_t w) {
  return tilePlan(region, w, kTileBudget32f);
}
TilePlan harrisTilePlan_8u(ImageSize region, int64_t w) {
  return tilePlan(region, w, kTileBudget8u);
}

// ---- size rules ----------------------------------------------------------------
StatusCode harrisTileBufferSize(ImageSize tile, int32_t mask, int64_t w, int32_t dataType,
                                int64_t* pBytes) {
  const Geometry g = geometryOf(w, mask);
  // The intermediate planes cover the tile plus its overlap in both directions. The sums are
  // tested before value() is read.
  const Checked W = Checked(tile.width) + g.ov, H = Checked(tile.height) + g.ov;
  OXV_CHECK(W.status());
  OXV_CHECK(H.status());
  int64_t gv = 0, box = 0;
  OXV_CHECK(gradientBytes(W.value(), H.value(), mask, dataType, &gv));
  OXV_CHECK(boxBytes(tile, w, &box));
  // A row holds three float planes and two derivative planes, each padded to 32 bytes. The
  // gradient and box scratch areas share one space, hence the larger of the two. For a 100x50 tile
  // of 8-bit source with g.ov = 6, W is 106 and H is 56; the rows take 448 and 224 bytes, so the
  // planes need 56 * (3 * 448 + 2 * 224) = 100352 bytes before scratch and the 64 spare bytes.
  const Checked bytes =
      H * (Checked(3) * align32(W * 4) + Checked(2) * align32(W * derivBytes(dataType))) +
      std::max(gv, box) + 64;
  OXV_CHECK(bytes.status());
  *pBytes = bytes.value();
  return StatusNoError;
}

// Size for a region run with border handling, in one piece and without tiles. It needs more than a
// tile of the same size, since one further float plane may be live beside the box scratch.
StatusCode harrisBorderedBufferSize(ImageSize region, int32_t mask, int64_t w, int32_t dataType,
                                    int64_t* pBytes) {
  const Geometry g = geometryOf(w, mask);
  const Checked W = Checked(region.width) + g.ov, H = Checked(region.height) + g.ov;
  OXV_CHECK(W.status());
  OXV_CHECK(H.status());
  // The gradient-vector buffer is not monotone in the region (narrow
  // regions sweep more rows at once), so take the largest over the
  // derivative regions a bordered run can have.
  const int64_t growth[4] = {0, g.windowBefore, g.windowAfter, g.ov};
  int64_t gv = 0;
  // The two axes grow independently, which gives sixteen sizes to ask for. One grown side beyond
  // the int32 range fails the whole computation.
  for (const int64_t gx : growth)
    for (const int64_t gy : growth) {
      int64_t bytes = 0;
      OXV_CHECK(gradientBytes(region.width + gx, region.height + gy, mask, dataType, &bytes));
      gv = std::max(gv, bytes);
    }
  // A region one pixel wide or high also reserves room for a source copy with one more pixel on
  // each side. It shares the space of the gradient buffer, so it only raises that maximum. A 1x100
  // float region needs 3 * 102 * 4 = 1224 bytes.
  if (region.width == 1 || region.height == 1) {
    const Checked copy = (Checked(region.width) + 2) * (Checked(region.height) + 2) *
                         sourceBytes(dataType);
    OXV_CHECK(copy.status());
    gv = std::max(gv, copy.value());
  }
  int64_t box = 0;
  OXV_CHECK(boxBytes(region, w, &box));
  const Checked P = align32(W * 4) * H;
  const Checked Pd = align32(W * derivBytes(dataType)) * H;
  // The box scratch is counted together with a float plane, and the pair shares its space with the
  // gradient scratch. The total therefore takes the larger of the two and adds the three float and
  // two derivative planes that have their own space.
  const Checked head = P + box;
  OXV_CHECK(head.status());
  const Checked bytes = Checked(std::max(head.value(), gv)) + Checked(3) * P + Checked(2) * Pd + 64;
  OXV_CHECK(bytes.status());
  *pBytes = bytes.value();
  return StatusNoError;
}

// Takes the maximum over the regions that a run can hand to the engine. A change to how
// driveRegions cuts the image must be mirrored here, because the checks of a run compare the
// planes against this size too.
StatusCode harrisBufferBytes(ImageSize roi, int32_t mask, int64_t w, int32_t dataType,
                             int64_t* pBytes) {
  const Geometry g = geometryOf(w, mask);
  // When the border reach covers the whole image there is no interior to tile, and it is sized as
  // a single bordered region.
  if (coversRegion(g, roi)) return harrisBorderedBufferSize(roi, mask, w, dataType, pBytes);
  const TilePlan p = harrisTilePlanSize(roi, w, dataType);
  // The remainders are the sizes of the last column and row of tiles: width 1000 with tiles of 256
  // leaves 232.
  const int32_t remW = roi.width % p.tileW, remH = roi.height % p.tileH;
  const int32_t rb = static_cast<int32_t>(g.reachBefore), ra = static_cast<int32_t>(g.reachAfter);
  int64_t most = 0;
  auto tile = [&](int32_t tw, int32_t th) -> StatusCode {
    // A zero remainder means that there is no such tile, so it counts as success and leaves the
    // maximum alone. The strip helper treats empty strips the same way.
    if (tw <= 0 || th <= 0) return StatusNoError;
    int64_t bytes = 0;
    OXV_CHECK(harrisTileBufferSize(ImageSize{tw, th}, mask, w, dataType, &bytes));
    most = std::max(most, bytes);
    return StatusNoError;
  };
  auto strip = [&](int32_t sw, int32_t sh) -> StatusCode {
    if (sw <= 0 || sh <= 0) return StatusNoError;
    int64_t bytes = 0;
    OXV_CHECK(harrisBorderedBufferSize(ImageSize{sw, sh}, mask, w, dataType, &bytes));
    most = std::max(most, bytes);
    return StatusNoError;
  };
  // A tile grid has at most four distinct sizes: full, cut in height, cut in width, and cut in
  // both at the corner.
  OXV_CHECK(tile(p.tileW, p.tileH));
  OXV_CHECK(tile(p.tileW, remH));
  OXV_CHECK(tile(remW, p.tileH));
  OXV_CHECK(tile(remW, remH));
  OXV_CHECK(strip(roi.width, rb));
  OXV_CHECK(strip(rb, roi.height));
  OXV_CHECK(strip(ra, roi.height));
  OXV_CHECK(strip(roi.width, ra));
  // The rule above plans the whole roi while a run plans its interior, and
  // the sizes of the inner queries are not monotone in the region: take the
  // regions a run hands out too, for every set of in-memory sides.
  for (uint32_t flags = 0; flags <= BorderInMem; flags += BorderInMemTop) {
    // A side whose outside pixels are in memory needs no bordered strip, so its thickness is 0.
    // Stepping by the top flag visits the flag sets from none to all, which needs that flag to be
    // the lowest and the other three to be the bits directly above it.
    const int32_t left = (flags & BorderInMemLeft) ? 0 : rb;
    const int32_t top = (flags & BorderInMemTop) ? 0 : rb;
    const int32_t right = (flags & BorderInMemRight) ? 0 : ra;
    const int32_t bottom = (flags & BorderInMemBottom) ? 0 : ra;
    // The interior changes with the flags, and the remainders with it. For width 1000 and a reach
    // of 3 on both sides, tiles of 256 leave 994 % 256 = 226; with the left side in memory they
    // leave 997 % 256 = 229.
    const int32_t innerW = roi.width - left - right, innerH = roi.height - top - bottom;
    OXV_CHECK(strip(roi.width, top));
    // The side strips span just the inner height, because the top and bottom strips already take
    // the full width and the corners.
    OXV_CHECK(strip(left, innerH));
    OXV_CHECK(strip(right, innerH));
    OXV_CHECK(strip(roi.width, bottom));
    // This must come before the plan: an interior of width 0 would give a tile width of 0 and a
    // division by zero in the remainder.
    if (innerW <= 0 || innerH <= 0) continue;
    const TilePlan q = harrisTilePlanSize(ImageSize{innerW, innerH}, w, dataType);
    const int32_t qW = innerW % q.tileW, qH = innerH % q.tileH;
    OXV_CHECK(tile(q.tileW, q.tileH));
    OXV_CHECK(tile(q.tileW, qH));
    OXV_CHECK(tile(qW, q.tileH));
    OXV_CHECK(tile(qW, qH));
  }
  *pBytes = most;
  return StatusNoError;
}

namespace {

// ---- checks ----------------------------------------------------------------------
constexpr StatusCode checkKindAndMask(int32_t kind, int32_t mask) {
  if (kind != DerivSobel && kind != DerivScharr && kind != DerivCentral)
    return StatusFilterTypeError;
  if (mask != MaskSize3x3 && mask != MaskSize5x5) return StatusMaskSizeError;
  // The 5x5 mask exists for Sobel alone. Scharr or central with 5x5 reports a mask error, not a
  // filter type error.
  if (mask == MaskSize5x5 && kind != DerivSobel) return StatusMaskSizeError;
  return StatusNoError;
}

// Up to 255; exactly BorderInMem, or a kind of replicate, mirror (not for
// line suppression) or constant with any flags.
constexpr StatusCode checkBorder(uint32_t borderType, bool mirrorAccepted) {
  if (borderType > 255) return StatusBorderError;
  if (borderType == BorderInMem) return StatusNoError;
  // The low four bits hold the kind of border; the in-memory flags above them play no part in this
  // choice.
  const uint32_t kind = borderType & 15;
  if (kind == BorderReplicate || kind == BorderConst) return StatusNoError;
  if (kind == BorderMirror && mirrorAccepted) return StatusNoError;
  return StatusBorderError;
}

// The planes a run touches, for the -232 and -9998 tests: the source read
// (the reach beyond each side in memory), the planes written or read at the
// pixel only, and the work buffer of the size the query reports.
struct Planes {
  const void* src;
  int32_t srcStep;
  // Pixel sizes are in bytes and steps too, so planes of different element types can be compared
  // as address ranges.
  int64_t srcPixel;
  const void* dst;
  int32_t dstStep;
  int64_t dstPixel;
  const void* feature;  // null: none
  int32_t featureStep;
  // Its length is not stored here: checkPlanes derives it from the region, mask and window.
  const uint8_t* buffer;
};

StatusCode checkPlanes(const Planes& p, ImageSize roi, int32_t mask, int32_t w,
                       uint32_t borderType, int32_t dataType) {
  const Geometry g = geometryOf(w, mask);
  int64_t bufferBytes = 0;
  // A run whose buffer size cannot be computed or does not fit in int32 fails here with the status
  // that the query gives, before a pixel is touched.
  OXV_CHECK(harrisBufferBytes(roi, mask, w, dataType, &bufferBytes));
  OXV_CHECK(check::fitsInt32(bufferBytes));
  const uint32_t flags = borderType & BorderInMem;
  // The source is read outside the region just on sides flagged as in memory. With the top flag
  // and a reach of 2, the span starts at row -2; without it, at row 0.
  const int64_t top = (flags & BorderInMemTop) ? g.reachBefore : 0;
  const int64_t bottom = (flags & BorderInMemBottom) ? g.reachAfter : 0;
  const int64_t left = (flags & BorderInMemLeft) ? g.reachBefore : 0;
  const int64_t right = (flags & BorderInMemRight) ? g.reachAfter : 0;
  // Row numbers are widened to 128 bits, so adding the reach and scaling by a step cannot
  // overflow.
  const Int128 last = Int128{roi.height} - 1;
  RowSpan read{}, written{}, feature{}, work{};
  OXV_CHECK(check::planeSpan(p.src, p.srcStep, -Int128{top}, last + bottom, roi.width,
                             p.srcPixel, left, right, &read));
  OXV_CHECK(check::planeSpan(p.dst, p.dstStep, 0, last, roi.width, p.dstPixel, 0, 0, &written));
  if (p.feature != nullptr)
    OXV_CHECK(check::planeSpan(p.feature, p.featureStep, 0, last, roi.width, 1, 0, 0, &feature));
  // The work buffer is described as a single row of one-byte pixels, which lets the same overlap
  // test serve for it.
  OXV_CHECK(check::planeSpan(p.buffer, bufferBytes, 0, 0, bufferBytes, 1, 0, 0, &work));
  // The output is written region by region while later regions still read source pixels around
  // their own area, so working in place would feed results back into the input.
  if (rowSpansOverlap(read, written) || rowSpansOverlap(read, work) ||
      rowSpansOverlap(written, work))
    return StatusInPlaceNotSupported;
  // The feature plane may share memory with the source, as both are only read; it must stay apart
  // from the output and the buffer.
  if (p.feature != nullptr &&
      (rowSpansOverlap(feature, written) || rowSpansOverlap(feature, work)))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

// The first failing test decides the status, so reordering these lines changes what callers see.
// The plane test has to stay last: it relies on a positive size, window and step and on a known
// mask.
template <class Src>
StatusCode checkHarrisArgs(const Src* pSrc, int32_t srcStep, const float* pDst, int32_t dstStep,
                           ImageSize roi, int32_t kind, int32_t mask, int32_t w,
                           uint32_t borderType, const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(Src)));
  OXV_CHECK(check::stepAligned(dstStep, 4));
  OXV_CHECK(checkKindAndMask(kind, mask));
  OXV_CHECK(checkBorder(borderType, true));
  if (w <= 0) return StatusSizeError;
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  const int32_t dataType = std::is_same_v<Src, uint8_t> ? DataType8u : DataType32f;
  // The null feature pointer makes checkPlanes leave out the feature plane.
  return checkPlanes(Planes{pSrc, srcStep, sizeof(Src), pDst, dstStep, 4, nullptr, 0, pBuffer},
                     roi, mask, w, borderType, dataType);
}

// Unlike the Harris checks there is no alignment test, since the three planes hold single bytes,
// and mirror borders are refused. The feature plane is required.
StatusCode checkSuppressionArgs(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pFeature,
                                int32_t featureStep, const uint8_t* pDst, int32_t dstStep,
                                ImageSize roi, int32_t kind, int32_t mask, int32_t w,
                                uint32_t borderType, const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pFeature, pBuffer));
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  OXV_CHECK(checkKindAndMask(kind, mask));
  OXV_CHECK(checkBorder(borderType, false));
  if (w <= 0) return StatusSizeError;
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(featureStep));
  OXV_CHECK(check::stepPositive(dstStep));
  return checkPlanes(
      Planes{pSrc, srcStep, 1, pDst, dstStep, 1, pFeature, featureStep, pBuffer}, roi, mask, w,
      borderType, DataType8u);
}

template <class T>
T* pixelAt(T* base, int32_t step, int32_t x, int32_t y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  // The step counts bytes and x counts elements, so the row offset is added before the cast back
  // to T. For floats with a step of 64, pixel (3, 2) lies 128 + 12 = 140 bytes in. The 64-bit
  // product keeps tall images from overflowing.
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + int64_t{y} * step) + x;
}

// The members of one source type.
template <class Src>
struct HarrisMembers;
// Binds a source type to its two engine functions and its tile plan. The plan must use the budget
// that harrisTilePlanSize picks for the matching data type, as the buffer was sized with it.
template <>
struct HarrisMembers<float> {
  static constexpr auto kBordered = &harrisBordered_32f;
  static constexpr auto kInterior = &harrisInterior_32f;
  static TilePlan plan(ImageSize inner, int64_t w) { return harrisTilePlan_32f(inner, w); }
};
template <>
struct HarrisMembers<uint8_t> {
  static constexpr auto kBordered = &harrisBordered_8u32f;
  static constexpr auto kInterior = &harrisInterior_8u32f;
  static TilePlan plan(ImageSize inner, int64_t w) { return harrisTilePlan_8u(inner, w); }
};

}  // namespace

template <class Src>
StatusCode runHarris(const Src* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                     ImageSize roi, int32_t kind, int32_t mask, int32_t w, float k, float scale,
                     uint32_t borderType, Src borderValue, uint8_t* pBuffer) {
  OXV_CHECK(checkHarrisArgs(pSrc, srcStep, pDst, dstStep, roi, kind, mask, w, borderType,
                            pBuffer));
  using M = HarrisMembers<Src>;
  // Here the geometry follows the real mask, unlike in the tile plan, because it decides how wide
  // the bordered strips are.
  const Geometry g = geometryOf(w, mask);
  return driveRegions(
      roi, g, borderType, [w](ImageSize inner) { return M::plan(inner, w); },
      [&](const Region& r) {
        // Source and output are moved to the same region origin. The engine may read before s,
        // which is valid on sides where the image continues or the caller has pixels in memory.
        const Src* s = pixelAt(pSrc, srcStep, r.x, r.y);
        float* d = pixelAt(pDst, dstStep, r.x, r.y);
        // Bordered regions get the border type stored in the region, not the one of the call,
        // because a strip can have image pixels beyond some of its sides.
        if (r.bordered)
          return M::kBordered(s, srcStep, d, dstStep, r.size, kind, mask, w, k, scale,
                              r.borderType, borderValue, pBuffer);
        // An interior tile takes no border type or value: the pixels within reach of it are read
        // straight from the source.
        return M::kInterior(s, srcStep, d, dstStep, r.size, kind, mask, w, k, scale, pBuffer);
      });
}

// Runs like runHarris, with a feature plane beside the source and a threshold in place of k and
// scale.
StatusCode runLineSuppression(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pFeature,
                              int32_t featureStep, uint8_t* pDst, int32_t dstStep, ImageSize roi,
                              int32_t kind, int32_t mask, int32_t w, float threshold,
                              uint32_t borderType, uint8_t borderValue, uint8_t* pBuffer) {
  OXV_CHECK(checkSuppressionArgs(pSrc, srcStep, pFeature, featureStep, pDst, dstStep, roi, kind,
                                 mask, w, borderType, pBuffer));
  const Geometry g = geometryOf(w, mask);
  // The plan is the 8-bit one, in line with the DataType8u that the checks use for the buffer
  // size.
  return driveRegions(
      roi, g, borderType, [w](ImageSize inner) { return harrisTilePlan_8u(inner, w); },
      [&](const Region& r) {
        const uint8_t* s = pixelAt(pSrc, srcStep, r.x, r.y);
        // The feature plane has its own step but the same region origin, so its pixels stay paired
        // with those of the source and output.
        const uint8_t* f = pixelAt(pFeature, featureStep, r.x, r.y);
        uint8_t* d = pixelAt(pDst, dstStep, r.x, r.y);
        if (r.bordered)
          return lineSuppressionBordered_8u(s, srcStep, f, featureStep, d, dstStep, r.size, kind,
                                            mask, w, threshold, r.borderType, borderValue,
                                            pBuffer);
        return lineSuppressionInterior_8u(s, srcStep, f, featureStep, d, dstStep, r.size, kind,
                                          mask, w, threshold, pBuffer);
      });
}

StatusCode harrisBufferSizeQuery(ImageSize roi, int32_t mask, uint32_t w, int32_t dataType,
                                 int32_t channels, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  if (mask != MaskSize3x3 && mask != MaskSize5x5) return StatusMaskSizeError;
  if (dataType != DataType32f && dataType != DataType8u) return StatusDataTypeError;
  if (channels != 1) return StatusChannelsNotSupported;
  // The window is unsigned here but signed in the runs, so values above the int32 limit are
  // refused as well as zero. The later steps rely on w being at least 1.
  if (w == 0 || w > static_cast<uint32_t>(kInt32Max)) return StatusSizeError;
  int64_t bytes = 0;
  OXV_CHECK(harrisBufferBytes(roi, mask, w, dataType, &bytes));
  // The size is built in 64 bits and narrowed only after this test; on failure the caller's value
  // is left unwritten.
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

}  // namespace oxv::harris

// (type suffix, source type): one Harris export per source.
#define OXV_HARRIS_VARIANTS(X) \
  X(32f, float)                \
  X(8u32f, uint8_t)

// The border type is cast to unsigned, so a negative value turns into a large one and fails the
// upper limit in checkBorder: -1 becomes 4294967295, which is above 255.
#define OXV_HARRIS_EXPORT(tn, S)                                                               \
  extern "C" OXV_API StatusCode oxviHarrisCorner_##tn##_C1R(                                   \
      const S* pSrc, int32_t srcStep, float* pDst, int32_t dstStep, ImageSize roiSize,         \
      DerivativeFilterKind filterKind, MaskSize mask, int32_t windowSize, float k, float scale, \
      BorderType borderType, S borderValue, uint8_t* pBuffer) {                                \
    return oxv::harris::runHarris<S>(pSrc, srcStep, pDst, dstStep, roiSize, filterKind, mask,  \
                                     windowSize, k, scale, static_cast<uint32_t>(borderType),  \
                                     borderValue, pBuffer);                                    \
  }

OXV_HARRIS_VARIANTS(OXV_HARRIS_EXPORT)

extern "C" OXV_API StatusCode oxviLineSuppression_8u_C1R(
    const uint8_t* pSrc, int32_t srcStep, const uint8_t* pFeature, int32_t featureStep,
    uint8_t* pDst, int32_t dstStep, ImageSize roiSize, DerivativeFilterKind filterKind,
    MaskSize mask, int32_t windowSize, float threshold, BorderType borderType,
    uint8_t borderValue, uint8_t* pBuffer) {
  // The mask, filter and border values pass through unchecked at this level; runLineSuppression
  // validates them before it touches the planes.
  return oxv::harris::runLineSuppression(pSrc, srcStep, pFeature, featureStep, pDst, dstStep,
                                         roiSize, filterKind, mask, windowSize, threshold,
                                         static_cast<uint32_t>(borderType), borderValue, pBuffer);
}

// One query under both names: line suppression shares the Harris buffer.
extern "C" OXV_API StatusCode oxviHarrisCornerGetBufferSize(ImageSize roiSize, MaskSize mask,
                                                            uint32_t windowSize,
                                                            DataType dataType, int32_t channels,
                                                            int32_t* pBufferSize) {
  return oxv::harris::harrisBufferSizeQuery(roiSize, mask, windowSize, dataType, channels,
                                            pBufferSize);
}
// An alias has no body of its own, so a change to the Harris query changes this one too. Line
// suppression checks its planes with the size for 8-bit data, so that is the data type to ask for.
extern "C" OXV_API StatusCode oxviLineSuppressionGetBufferSize(ImageSize, MaskSize, uint32_t,
                                                               DataType, int32_t, int32_t*)
    __attribute__((alias("oxviHarrisCornerGetBufferSize")));
