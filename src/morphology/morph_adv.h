// Composite morphology with 32-bit sizes: the MorphAdvSpec record, its sizes
// and Init, the one-bit mode setter, and the composite members (opening,
// closing, top-hat, black-hat, gradient) as one template over element type,
// channel count and operation.
//
// MorphAdvSpec, in caller memory at any alignment (fields through memcpy):
//     0  firstSpec   MorphologyBorderSpec*  spec A, record + 64
//     8  secondSpec  MorphologyBorderSpec*  spec B, record + 64 + S
//    16 .. 63        not written
//    64              spec A: the mask as given, even sizes padded before it
//    64 + S          spec B: the mask turned by 180 degrees, padded after it
//    64 + 2 S        the turned mask, maskW x maskH bytes (W1 x H1 reserved)
//   with W1 = maskW | 1, H1 = maskH | 1, S = (5 W1 + 4) H1 + 136 (odd, so
//   nothing behind the header is aligned).  The padded copy of B is the copy
//   of A turned about their common centre.
//
// A composite's work buffer: bytes 0 .. 2P - 1 the passes' shared work area
// (each pass starts at byte 0), then the intermediate (opening, closing) or
// eroded (gradient) image, the region's rows align32(row bytes) apart: for
// 8u at byte 2P, for 16u, 16s and 32f at the first 64-byte boundary from
// byte 2P on (compositeImage_L; the size query counts the 64 bytes), so that
// a work buffer at any address holds aligned elements.  P is the work
// buffer of one flat pass for the region and spec A's padded mask.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/cache.h"
#include "frame/extent.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_diff.h"
#include "morphology/morph_member.h"
#include "morphology/morph_stream.h"

namespace oxv::morph {

struct MorphAdvOffsets {
  static constexpr int64_t first = 0, second = 8, header = 64;
};

inline const MorphologyBorderSpec* advFirstSpec(const MorphAdvSpec* s) {
  return loadField<const MorphologyBorderSpec*>(s, MorphAdvOffsets::first);
}
inline const MorphologyBorderSpec* advSecondSpec(const MorphAdvSpec* s) {
  return loadField<const MorphologyBorderSpec*>(s, MorphAdvOffsets::second);
}

// 64-bit sizes of the record and of a composite's work buffer (saturated at
// INT64_MAX); pass = P.  No checks.
struct MorphAdvSizes {
  int64_t spec, buffer, pass;
};
// The bytes a work buffer holds beyond 2P + the image for the image's
// alignment: none for one-byte elements.
constexpr int64_t compositeImageSlack(int32_t dataType) {
  return morphElementSize(dataType) > 1 ? kCompositeImageAlignment : 0;
}
MorphAdvSizes morphAdvSizes(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                            int32_t channels);

// The exported query and Init for one type code and channel count.
StatusCode morphAdvGetSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                           int32_t channels, int32_t* pSpecSize, int32_t* pBufferSize);
StatusCode morphAdvInit(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                        MorphAdvSpec* pSpec, uint8_t* pBuffer);

// Whether the record at pSpec is one Init wrote there: both inner pointers
// where Init puts them for a record at this address, both inner records
// intact (morphologyBorderSpecIntact) and of the same padded sizes, the whole
// of a size Init accepts.
bool morphAdvSpecIntact(const MorphAdvSpec* pSpec);

// ---- composite members -------------------------------------------------------------
enum class Composite { Open, Close, Tophat, Blackhat, Gradient };

// -225 of the composite border tests: opening and closing (and their
// differences) accept what the flat passes accept; the gradient values up to
// 255 that are exactly 0xF0 or of kind 1, 3 or 6.
constexpr StatusCode checkCompositeBorder(Composite c, uint32_t borderType) {
  if (c != Composite::Gradient) return checkMorphBorderWord(borderType);
  if (borderType > 255u) return StatusBorderError;
  if (borderType == BorderInMem) return StatusNoError;
  const uint32_t k = borderType & 0xFu;
  return k == BorderReplicate || k == BorderMirror || k == BorderConst ? StatusNoError
                                                                       : StatusBorderError;
}

// The second pass's border of opening and closing: the kind alone; exactly
// 0xF0 becomes BorderDefault.
constexpr uint32_t secondPassBorder(uint32_t borderType) {
  return borderType == BorderInMem ? uint32_t{BorderDefault} : (borderType & 0xFu);
}

// The difference step: dst = b - a, by type (8u and 16u saturate at 0, 16s
// keeps negative values, 32f is raised to 0 below 0, NaN and -0.0 kept).
template <typename T, int Ch>
StatusCode compositeDifference(const T* a, int32_t stepA, const T* b, int32_t stepB, T* dst,
                               int32_t dstStep, ImageSize roi) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    subtractSat_8u(a, stepA, b, stepB, dst, dstStep, int64_t{roi.width} * Ch, roi.height);
    return StatusNoError;
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    return subtractScaled_16u_C1R(a, stepA, b, stepB, dst, dstStep, roi, 0);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    return subtractScaled_16s_C1R(a, stepA, b, stepB, dst, dstStep, roi, 0);
  } else {
    // subtract_32f_C<Ch>R, then thresholdLess_32f_C1R at 0 over width x Ch
    // floats, in one pass (the same bits; neither can fail on checked arguments).
    subtractClamp_32f(a, stepA, b, stepB, dst, dstStep, int64_t{roi.width} * Ch, roi.height);
    return StatusNoError;
  }
}

// ---- composites in horizontal strips (compositeStripRows, walkCompositeStrips) ----
template <typename T>
T* compositeRow(T* base, int64_t step, int64_t y) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + y * step);
}

// The difference of a composite over the region's rows [y0, y1): `out` holds
// the rows of the pass before it (the opening, the closing, the dilation),
// `eroded` the gradient's erosion; the result goes to the destination.
template <typename T, int Ch, Composite C>
StatusCode compositeDifferenceRows(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                                   const T* out, int32_t outStep, const T* eroded,
                                   int32_t erodedStep, int32_t width, int64_t y0, int64_t y1) {
  const ImageSize piece{width, static_cast<int32_t>(y1 - y0)};
  T* d = compositeRow(pDst, dstStep, y0);
  if constexpr (C == Composite::Tophat)
    return compositeDifference<T, Ch>(out, outStep, compositeRow(pSrc, srcStep, y0), srcStep, d,
                                      dstStep, piece);
  else if constexpr (C == Composite::Blackhat)
    return compositeDifference<T, Ch>(compositeRow(pSrc, srcStep, y0), srcStep, out, outStep, d,
                                      dstStep, piece);
  else if constexpr (C == Composite::Gradient)
    return compositeDifference<T, Ch>(eroded, erodedStep, out, outStep, d, dstStep, piece);
  else
    return StatusNoError;
}

// A checked composite in strips of about `stripRows` rows (compositeStripRows),
// the intermediate in the image area of the work buffer.  On a plane past
// the cache (morphCompositeStreams, morph_stream.h: for 8-bit and 32f planes
// only where source and destination reach the cache) the destination is
// written once, streamed: by the second pass of opening and closing; for
// top-hat and black-hat by the difference, the second pass writing the
// strip's rows into the image area behind the rows the walk holds there (the
// destination's own rows where the area is too short for them).  The gradient writes its dilation into the
// destination and subtracts there, through the cache.
template <typename T, int Ch, Composite C>
StatusCode compositeStrips(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                           ImageSize roi, uint32_t borderType, const T* pBorderValue,
                           const MorphAdvSpec* pSpec, uint8_t* pBuffer, T* inner,
                           int32_t innerStep, int64_t stripRows) {
  constexpr MorphOp first =
      C == Composite::Open || C == Composite::Tophat ? MorphOpErode : MorphOpDilate;
  constexpr MorphOp second = first == MorphOpErode ? MorphOpDilate : MorphOpErode;
  constexpr bool kDifference = C != Composite::Open && C != Composite::Close;
  const MorphologyBorderSpec* specA = advFirstSpec(pSpec);
  const MorphologyBorderSpec* specB = advSecondSpec(pSpec);
  const int64_t H = roi.height;
  const int64_t reach = specPaddedHeight(specB) >> 1;
  auto piece = [&roi](int64_t rows) { return ImageSize{roi.width, static_cast<int32_t>(rows)}; };
  // The gradient keeps cached stores: its two passes both read the source
  // strip, and its difference streamed measured slower on cheap masks.
  const bool stream = C != Composite::Gradient &&
                      morphCompositeStreams<T>(int64_t{roi.width} * Ch * int64_t{sizeof(T)} * H);

  // The image area holds H + 2 hh rows (hh: half the padded mask height,
  // the second mask's reach); a strip is at most ceil(H / n) rows long.  The
  // walk holds at most a strip and twice the reach (the gradient: a strip of
  // its erosion); the rows of the pass before the difference follow them.
  const int64_t n = H / stripRows;
  const int64_t longest = (H + n - 1) / n;
  const int64_t held = C == Composite::Gradient ? longest : longest + 2 * reach;
  const bool apart = kDifference && stream && held + longest <= H + 2 * reach;
  T* const scratch = compositeRow(inner, innerStep, held);
  // Where the pass before the difference writes rows [y0, y1).
  auto outRows = [&](int64_t y0) {
    return apart ? scratch : compositeRow(pDst, dstStep, y0);
  };
  const int32_t outStep = apart ? innerStep : dstStep;
  auto after = [&](int64_t y0, int64_t y1) {
    const MorphStreamScope scope(stream && kDifference);
    return compositeDifferenceRows<T, Ch, C>(pSrc, srcStep, pDst, dstStep, outRows(y0), outStep,
                                             inner, innerStep, roi.width, y0, y1);
  };
  if constexpr (C == Composite::Gradient) {
    return forEachCompositeStrip(H, stripRows, [&](int64_t y0, int64_t y1) -> StatusCode {
      const T* src = compositeRow(pSrc, srcStep, y0);
      const uint32_t word = borderType | compositeStripSides(y0, y1, H);
      OXV_CHECK((morphBorderRun<T, Ch, MorphOpDilate>(src, srcStep, outRows(y0), outStep,
                                                      piece(y1 - y0), word, pBorderValue,
                                                      specA, pBuffer)));
      OXV_CHECK((morphBorderRun<T, Ch, MorphOpErode>(src, srcStep, inner, innerStep,
                                                     piece(y1 - y0), word, pBorderValue, specA,
                                                     pBuffer)));
      return after(y0, y1);
    });
  } else {
    const uint32_t secondWord = secondPassBorder(borderType);
    return walkCompositeStrips(
        H, 0, 0, reach, stripRows, reinterpret_cast<uint8_t*>(inner), innerStep,
        [&](int64_t a, int64_t b, int64_t at) {
          return morphBorderRun<T, Ch, first>(
              compositeRow(pSrc, srcStep, a), srcStep, compositeRow(inner, innerStep, at),
              innerStep, piece(b - a), borderType | compositeStripSides(a, b, H), pBorderValue,
              specA, pBuffer);
        },
        [&](int64_t y0, int64_t y1, int64_t from) {
          const MorphStreamScope scope(stream && !kDifference);
          return morphBorderRun<T, Ch, second>(
              compositeRow(inner, innerStep, from), innerStep, outRows(y0), outStep,
              piece(y1 - y0), secondWord | compositeStripSides(y0, y1, H), pBorderValue, specB,
              pBuffer);
        },
        after);
  }
}

// The one-bit composite members (morph_adv_1u.cpp) by composite, with
// compositeStripRows' `wanted` (tests).
StatusCode composite1u(Composite c, const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset,
                       uint8_t* pDst, int32_t dstStep, int32_t dstBitOffset, ImageSize roiSize,
                       uint32_t borderType, uint8_t borderValue, const MorphAdv1uSpec* pSpec,
                       uint8_t* pBuffer, int64_t wantedStripRows);

// One composite member.  Checks, in order (first failure returned, nothing
// written): the flat members' -8 (with the early null-value test of three and
// four channels), -6, -16, -108, then the composite's -225; -232 for a work
// buffer of this geometry above 2^31 - 1; then, for top-hat, black-hat and
// gradient, -232 for planes 64-bit offsets cannot reach and -9998 when the
// source bytes read after the destination is written meet it (the region for
// the top-hat and black-hat differences; for the gradient the erosion's
// reads, the flagged sides included).  Large regions run in strips
// (compositeStrips); wantedStripRows is compositeStripRows' `wanted`.
template <typename T, int Ch, Composite C>
StatusCode compositeMember(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                           ImageSize roiSize, uint32_t borderType, const T* pBorderValue,
                           const MorphAdvSpec* pSpec, uint8_t* pBuffer,
                           int64_t wantedStripRows = 0) {
  constexpr int64_t e = sizeof(T);
  OXV_CHECK((checkMorphArguments<T, Ch>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,
                                        pBorderValue, pSpec, pBuffer)));
  OXV_CHECK(checkCompositeBorder(C, borderType));
  if (!morphAdvSpecIntact(pSpec)) return StatusNullPointer;

  const MorphologyBorderSpec* specA = advFirstSpec(pSpec);
  const ImageSize mask{specPaddedWidth(specA), specPaddedHeight(specA)};
  const MorphAdvSizes sizes = morphAdvSizes(roiSize, mask, kMorphDataType<T>, Ch);
  OXV_CHECK(check::fitsInt32(sizes.buffer));
  if constexpr (C != Composite::Open && C != Composite::Close) {
    const uint32_t word = C == Composite::Gradient
                              ? morphEngineBorder<T, Ch, MorphOpErode>(borderType)
                              : uint32_t{BorderReplicate};
    OXV_CHECK(morphCheckNotInPlace(pSrc, srcStep, pDst, dstStep, roiSize, mask, word,
                                   specFlags(specA), Ch * e));
  }

  // The image in the buffer: 2P bytes in (e > 1: at the next 64-byte
  // boundary), rows align32(row bytes) apart.
  T* inner = reinterpret_cast<T*>(e > 1 ? compositeImage_L(pBuffer, sizes.pass)
                                        : pBuffer + 2 * sizes.pass);
  const int32_t innerStep = static_cast<int32_t>(align32(int64_t{roiSize.width} * Ch * e));
  constexpr MorphOp first =
      C == Composite::Open || C == Composite::Tophat ? MorphOpErode : MorphOpDilate;
  constexpr MorphOp second = first == MorphOpErode ? MorphOpDilate : MorphOpErode;

  // Strips read source rows after destination rows are written: planes that
  // share a byte the first pass reads run whole, as before.
  const int64_t stripRows = compositeStripRows(roiSize.width, roiSize.height, mask.width,
                                               mask.height, Ch * e, wantedStripRows);
  if (stripRows > 0 &&
      morphCheckNotInPlace(pSrc, srcStep, pDst, dstStep, roiSize, mask,
                           morphEngineBorder<T, Ch, first>(borderType), specFlags(specA),
                           Ch * e) == StatusNoError)
    return compositeStrips<T, Ch, C>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,
                                     pBorderValue, pSpec, pBuffer, inner, innerStep, stripRows);

  if constexpr (C == Composite::Gradient) {
    OXV_CHECK((morphBorderMember<T, Ch, MorphOpDilate>(pSrc, srcStep, pDst, dstStep, roiSize,
                                                       borderType, pBorderValue, specA, pBuffer)));
    OXV_CHECK((morphBorderMember<T, Ch, MorphOpErode>(pSrc, srcStep, inner, innerStep, roiSize,
                                                      borderType, pBorderValue, specA, pBuffer)));
    return compositeDifference<T, Ch>(inner, innerStep, pDst, dstStep, pDst, dstStep, roiSize);
  } else {
    OXV_CHECK((morphBorderMember<T, Ch, first>(pSrc, srcStep, inner, innerStep, roiSize,
                                               borderType, pBorderValue, specA, pBuffer)));
    OXV_CHECK((morphBorderMember<T, Ch, second>(inner, innerStep, pDst, dstStep, roiSize,
                                                secondPassBorder(borderType), pBorderValue,
                                                advSecondSpec(pSpec), pBuffer)));
    if constexpr (C == Composite::Tophat)
      return compositeDifference<T, Ch>(pDst, dstStep, pSrc, srcStep, pDst, dstStep, roiSize);
    else if constexpr (C == Composite::Blackhat)
      return compositeDifference<T, Ch>(pSrc, srcStep, pDst, dstStep, pDst, dstStep, roiSize);
    else
      return StatusNoError;
  }
}

}  // namespace oxv::morph
