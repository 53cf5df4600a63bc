// The border-copy family: checks, in-place routing and dispatch of all
// members (constant, replicate and mirror; copying and in place; 32-bit and
// 64-bit sizes), generated from one table, and the run-time choice of a
// member by BorderCopyForm.
#include "border/border.h"
#include "border/border_bodies.h"
#include "border/border_core.h"
#include "frame/check.h"

namespace oxv {
namespace bcopy {
namespace {

// Chosen at compile time, so each instantiation holds the code of one border kind. Replicate and
// mirror accept equal source and destination pointers and switch to the in-place path; constant
// has no such path and is the only kind that reads pValue.
enum class Kind { replicate, mirror, constant };

// Size of a whole pixel in bytes, for example 3 * 2 = 6 for three channels of a 16-bit type. It is
// 64-bit so that products with widths and offsets are computed in 64 bits.
template <typename T, int C>
inline constexpr int64_t kPixelBytes = C * static_cast<int64_t>(sizeof(T));

// Sizes of both images at least 1, borders not negative, and the destination
// holding the source with its top and left borders (no sum can wrap).
inline StatusCode checkFrame(int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH, int64_t top,
                             int64_t left) {
  // Must come first: with all sizes at least 1, the subtractions below cannot overflow.
  OXV_CHECK(check::size(srcW, srcH, dstW, dstH));
  if (top < 0 || left < 0) return StatusSizeError;
  // Written as a subtraction because left + srcW could wrap for huge 64-bit values. With srcW 4
  // and dstW 8, a left border of 3 passes and 5 is refused. A destination smaller than the source
  // gives a negative difference, which the non-negative border exceeds, so it is refused here too.
  if (left > dstW - srcW || top > dstH - srcH) return StatusSizeError;
  return StatusNoError;
}

// 64-bit sizes only: a plane whose rows or extent cannot be addressed in 64
// bits is no plane in memory.
inline StatusCode checkExtent(int64_t width, int64_t height, int64_t step, int64_t pixelBytes) {
  // Only the overflow flags matter; the product itself is thrown away, and the second
  // multiplication overwrites the first.
  int64_t bytes = 0;
  // A width of 2^62 with 4-byte pixels needs 2^64 bytes and is refused. Callers have already
  // checked that the step is positive and the sizes are at least 1, so overflow can only be
  // upwards.
  if (__builtin_mul_overflow(width, pixelBytes, &bytes) ||
      __builtin_mul_overflow(height, step, &bytes))
    return StatusSizeTooLarge;
  return StatusNoError;
}

// Derives the right and bottom borders as whatever the source and the top and left borders leave
// over: srcW 4, dstW 8 and left 3 give a right border of 1. Call it only after checkFrame has
// passed, which is what keeps both remainders from going negative. The initialiser is positional,
// so its order must match the fields of Geometry.
inline Geometry geometry(int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH, int64_t top,
                         int64_t left) {
  return {srcW, srcH, dstW, dstH, top, left, dstW - srcW - left, dstH - srcH - top};
}

// ---- in-place members ------------------------------------------------------
template <typename T, int C, Kind K, bool kLong>
StatusCode inPlaceCore(T* pSrcDst, int64_t step, int64_t srcW, int64_t srcH, int64_t dstW,
                       int64_t dstH, int64_t top, int64_t left) {
  constexpr int64_t P = kPixelBytes<T, C>;
  // The step is tested before the frame, so a call with both wrong reports the step.
  OXV_CHECK(check::stepPositive(step));
  OXV_CHECK(checkFrame(srcW, srcH, dstW, dstH, top, left));
  // The 32-bit entries skip this: a height and a step below 2^31 multiply to less than 2^62, which
  // always fits.
  if constexpr (kLong) OXV_CHECK(checkExtent(dstW, dstH, step, P));
  const Geometry g = geometry(srcW, srcH, dstW, dstH, top, left);
  auto* region = reinterpret_cast<uint8_t*>(pSrcDst);
  // The caller's pointer marks the source's first pixel inside the larger image, so the image
  // origin lies top rows and left pixels before it. With top 2, step 64, left 3 and 4-byte pixels
  // that is 2 * 64 + 3 * 4 = 140 bytes back. That memory must belong to the caller's image, as
  // nothing here can test it.
  uint8_t* image = region - top * step - left * P;
  if constexpr (K == Kind::replicate) {
    replicateInPlaceBody<P, kLong>(image, step, g);
  } else {
    // The region serves as source and the whole image as destination, both with the same step; the
    // last template argument is true here and false in copyCore.
    mirrorBody<P, kLong, true>(region, step, image, step, g);
  }
  return StatusNoError;
}

// Sizes arrive by value, so the image pointer is the only one to test. The 32-bit arguments widen
// to 64 bits in the call, and the core does all its arithmetic in that width.
template <typename T, int C, Kind K>
StatusCode inPlace32(T* pSrcDst, int32_t dstStep, ImageSize srcRoiSize, ImageSize dstRoiSize,
                     int32_t top, int32_t left) {
  OXV_CHECK(check::notNull(pSrcDst));
  return inPlaceCore<T, C, K, false>(pSrcDst, dstStep, srcRoiSize.width, srcRoiSize.height,
                                     dstRoiSize.width, dstRoiSize.height, top, left);
}

// Sizes arrive by pointer here, so the null test has to run before the call below reads through
// them.
template <typename T, int C, Kind K>
StatusCode inPlaceL(T* pSrcDst, int64_t dstStep, const ImageSizeL* srcRoiSize,
                    const ImageSizeL* dstRoiSize, int64_t top, int64_t left) {
  OXV_CHECK(check::notNull(pSrcDst, srcRoiSize, dstRoiSize));
  return inPlaceCore<T, C, K, true>(pSrcDst, dstStep, srcRoiSize->width, srcRoiSize->height,
                                    dstRoiSize->width, dstRoiSize->height, top, left);
}

// ---- copying members --------------------------------------------------------
template <typename T, int C, Kind K, bool kLong>
StatusCode copyCore(const T* pSrc, int64_t srcStep, int64_t srcW, int64_t srcH, T* pDst,
                    int64_t dstStep, int64_t dstW, int64_t dstH, int64_t top, int64_t left,
                    const T* pValue) {
  constexpr int64_t P = kPixelBytes<T, C>;
  // These checks run in a fixed order, which decides the status returned when several arguments
  // are wrong: source step, destination step, frame, extents, then the tests for the constant
  // kind.
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  OXV_CHECK(checkFrame(srcW, srcH, dstW, dstH, top, left));
  if constexpr (kLong) {
    OXV_CHECK(checkExtent(srcW, srcH, srcStep, P));
    OXV_CHECK(checkExtent(dstW, dstH, dstStep, P));
  }
  // A null value is therefore reported only once steps and sizes are good. Equal image pointers
  // reach this point for the constant kind because copy32 and copyL do not divert them.
  if constexpr (K == Kind::constant) {
    OXV_CHECK(check::notNull(pValue));
    OXV_CHECK(check::notInPlace(pSrc, pDst));
  }
  const Geometry g = geometry(srcW, srcH, dstW, dstH, top, left);
  const auto* s = reinterpret_cast<const uint8_t*>(pSrc);
  auto* d = reinterpret_cast<uint8_t*>(pDst);
  // The constant and replicate bodies are instantiated by element type and channel count, the
  // mirror body only by pixel size. Four 8-bit channels and one 32-bit channel thus share the
  // mirror code for 4-byte pixels.
  if constexpr (K == Kind::constant) {
    constBody<T, C, kLong>(s, srcStep, d, dstStep, g, pValue);
  } else if constexpr (K == Kind::replicate) {
    replicateBody<T, C, kLong>(s, srcStep, d, dstStep, g);
  } else {
    mirrorBody<P, kLong, false>(s, srcStep, d, dstStep, g);
  }
  return StatusNoError;
}

template <typename T, int C, Kind K>
StatusCode copy32(const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,
                  ImageSize dstRoiSize, int32_t top, int32_t left, const T* pValue = nullptr) {
  // Equal pointers change what pDst means: it is then the source's first pixel inside the image,
  // not the image origin, and srcStep is ignored in favour of dstStep. The comparison comes before
  // the null test, yet two null pointers are still refused, by inPlace32.
  if constexpr (K != Kind::constant) {
    if (static_cast<const void*>(pSrc) == static_cast<const void*>(pDst))
      return inPlace32<T, C, K>(pDst, dstStep, srcRoiSize, dstRoiSize, top, left);
  }
  OXV_CHECK(check::notNull(pSrc, pDst));
  return copyCore<T, C, K, false>(pSrc, srcStep, srcRoiSize.width, srcRoiSize.height, pDst,
                                  dstStep, dstRoiSize.width, dstRoiSize.height, top, left, pValue);
}

// The 64-bit counterpart of copy32, with the same diversion of equal pointers. Size pointers are
// not read on that route until inPlaceL has tested them.
template <typename T, int C, Kind K>
StatusCode copyL(const T* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, T* pDst,
                 int64_t dstStep, const ImageSizeL* dstRoiSize, int64_t top, int64_t left,
                 const T* pValue = nullptr) {
  if constexpr (K != Kind::constant) {
    if (static_cast<const void*>(pSrc) == static_cast<const void*>(pDst))
      return inPlaceL<T, C, K>(pDst, dstStep, srcRoiSize, dstRoiSize, top, left);
  }
  // Guards the reads of both size structures in the call below.
  OXV_CHECK(check::notNull(pSrc, srcRoiSize, pDst, dstRoiSize));
  return copyCore<T, C, K, true>(pSrc, srcStep, srcRoiSize->width, srcRoiSize->height, pDst,
                                 dstStep, dstRoiSize->width, dstRoiSize->height, top, left,
                                 pValue);
}

// ---- uniform entries for the BorderCopyForm tables --------------------------
template <typename T, int C, Kind K>
StatusCode formEntry32(const void* pSrc, int32_t srcStep, ImageSize srcRoiSize, void* pDst,
                       int32_t dstStep, ImageSize dstRoiSize, int32_t top, int32_t left) {
  // Untyped pointers give every instantiation the same signature, so all can sit in one table; the
  // casts restore the element type. pValue keeps its null default, which is valid only because
  // this entry is instantiated for replicate and mirror, never constant.
  return copy32<T, C, K>(static_cast<const T*>(pSrc), srcStep, srcRoiSize, static_cast<T*>(pDst),
                         dstStep, dstRoiSize, top, left);
}

// As formEntry32, but sizes stay behind pointers and are passed on unread, leaving the null tests
// to copyL.
template <typename T, int C, Kind K>
StatusCode formEntryL(const void* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, void* pDst,
                      int64_t dstStep, const ImageSizeL* dstRoiSize, int64_t top, int64_t left) {
  return copyL<T, C, K>(static_cast<const T*>(pSrc), srcStep, srcRoiSize, static_cast<T*>(pDst),
                        dstStep, dstRoiSize, top, left);
}

// The extra value argument makes this a different function type, hence the separate tables for the
// constant kind. A null value is passed through and refused in copyCore.
template <typename T, int C>
StatusCode formConst32(const void* pSrc, int32_t srcStep, ImageSize srcRoiSize, void* pDst,
                       int32_t dstStep, ImageSize dstRoiSize, int32_t top, int32_t left,
                       const void* pValue) {
  return copy32<T, C, Kind::constant>(static_cast<const T*>(pSrc), srcStep, srcRoiSize,
                                      static_cast<T*>(pDst), dstStep, dstRoiSize, top, left,
                                      static_cast<const T*>(pValue));
}

template <typename T, int C>
StatusCode formConstL(const void* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, void* pDst,
                      int64_t dstStep, const ImageSizeL* dstRoiSize, int64_t top, int64_t left,
                      const void* pValue) {
  return copyL<T, C, Kind::constant>(static_cast<const T*>(pSrc), srcStep, srcRoiSize,
                                     static_cast<T*>(pDst), dstStep, dstRoiSize, top, left,
                                     static_cast<const T*>(pValue));
}

// Drops the two name columns of a form row and hands the rest to X_ENTRY. That macro is looked up
// when a table is expanded, so redefining it before each table turns the same list into different
// entries.
#define OXV_FORM_ROW(tn, T, cn, C) X_ENTRY(T, C)

#define X_ENTRY(T, C) formEntry32<T, C, Kind::replicate>,
// An entry's position is its form number. All six tables expand the same list, so one number
// selects the same type and channel count in each.
constexpr BorderCopyFn kReplicate32[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#define X_ENTRY(T, C) formEntry32<T, C, Kind::mirror>,
constexpr BorderCopyFn kMirror32[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#define X_ENTRY(T, C) formConst32<T, C>,
constexpr BorderCopyConstFn kConst32[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#define X_ENTRY(T, C) formEntryL<T, C, Kind::replicate>,
constexpr BorderCopyFnL kReplicateL[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#define X_ENTRY(T, C) formEntryL<T, C, Kind::mirror>,
constexpr BorderCopyFnL kMirrorL[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#define X_ENTRY(T, C) formConstL<T, C>,
constexpr BorderCopyConstFnL kConstL[] = {OXV_BORDER_COPY_FORMS(OXV_FORM_ROW)};
#undef X_ENTRY
#undef OXV_FORM_ROW

// Testing one table is enough, since the others are built from the same list and have the same
// length.
static_assert(sizeof(kReplicate32) / sizeof(kReplicate32[0]) == BorderCopyFormCount);

// Returns null for a form below 0 or at or past the table's end, so callers must test the result
// before calling it. The table length is deduced from the array reference and cannot disagree with
// the table passed.
template <typename Fn, size_t kN>
Fn pick(const Fn (&table)[kN], int32_t form) {
  return form >= 0 && form < static_cast<int32_t>(kN) ? table[form] : nullptr;
}

}  // namespace
}  // namespace bcopy

// ---- the named members --------------------------------------------------------
#define OXV_DEFINE_BORDER_KIND(kindName, kind, tn, T, cn, C)                                  \
  StatusCode copyBorder##kindName##_##tn##_##cn##R(                                           \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,         \
      ImageSize dstRoiSize, int32_t topBorderHeight, int32_t leftBorderWidth) {               \
    return bcopy::copy32<T, C, bcopy::Kind::kind>(pSrc, srcStep, srcRoiSize, pDst, dstStep,   \
                                                  dstRoiSize, topBorderHeight,               \
                                                  leftBorderWidth);                           \
  }                                                                                           \
  StatusCode copyBorder##kindName##_##tn##_##cn##R_L(                                         \
      const T* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, T* pDst, int64_t dstStep, \
      const ImageSizeL* dstRoiSize, int64_t topBorderHeight, int64_t leftBorderWidth) {       \
    return bcopy::copyL<T, C, bcopy::Kind::kind>(pSrc, srcStep, srcRoiSize, pDst, dstStep,    \
                                                 dstRoiSize, topBorderHeight,                \
                                                 leftBorderWidth);                            \
  }                                                                                           \
  StatusCode copyBorder##kindName##_##tn##_##cn##IR(T* pSrcDst, int32_t dstStep,              \
                                                    ImageSize srcRoiSize,                     \
                                                    ImageSize dstRoiSize,                     \
                                                    int32_t topBorderHeight,                  \
                                                    int32_t leftBorderWidth) {                \
    return bcopy::inPlace32<T, C, bcopy::Kind::kind>(pSrcDst, dstStep, srcRoiSize,            \
                                                     dstRoiSize, topBorderHeight,            \
                                                     leftBorderWidth);                        \
  }                                                                                           \
  StatusCode copyBorder##kindName##_##tn##_##cn##IR_L(                                        \
      T* pSrcDst, int64_t dstStep, const ImageSizeL* srcRoiSize, const ImageSizeL* dstRoiSize, \
      int64_t topBorderHeight, int64_t leftBorderWidth) {                                     \
    return bcopy::inPlaceL<T, C, bcopy::Kind::kind>(pSrcDst, dstStep, srcRoiSize, dstRoiSize, \
                                                    topBorderHeight, leftBorderWidth);        \
  }

// Defines only the two copying members, as the constant kind has no in-place form. pixelValues
// turns the value argument into the element pointer that the core expects.
#define OXV_DEFINE_BORDER_CONST(tn, T, cn, C)                                                  \
  StatusCode copyBorderConst_##tn##_##cn##R(                                                  \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,         \
      ImageSize dstRoiSize, int32_t topBorderHeight, int32_t leftBorderWidth,                 \
      PixelValueArg<T, C> value) {                                                            \
    return bcopy::copy32<T, C, bcopy::Kind::constant>(pSrc, srcStep, srcRoiSize, pDst,        \
                                                      dstStep, dstRoiSize, topBorderHeight,  \
                                                      leftBorderWidth,                        \
                                                      pixelValues<T, C>(value));              \
  }                                                                                           \
  StatusCode copyBorderConst_##tn##_##cn##R_L(                                                \
      const T* pSrc, int64_t srcStep, const ImageSizeL* srcRoiSize, T* pDst, int64_t dstStep, \
      const ImageSizeL* dstRoiSize, int64_t topBorderHeight, int64_t leftBorderWidth,         \
      PixelValueArg<T, C> value) {                                                            \
    return bcopy::copyL<T, C, bcopy::Kind::constant>(pSrc, srcStep, srcRoiSize, pDst,         \
                                                     dstStep, dstRoiSize, topBorderHeight,   \
                                                     leftBorderWidth,                         \
                                                     pixelValues<T, C>(value));               \
  }

// The capitalised word goes into the function name and the lower-case one selects the enumerator.
// Each form yields ten functions: four for replicate, four for mirror and two for constant.
#define OXV_DEFINE_BORDER_COPIES(tn, T, cn, C)                 \
  OXV_DEFINE_BORDER_KIND(Replicate, replicate, tn, T, cn, C) \
  OXV_DEFINE_BORDER_KIND(Mirror, mirror, tn, T, cn, C)       \
  OXV_DEFINE_BORDER_CONST(tn, T, cn, C)
OXV_BORDER_COPY_FORMS(OXV_DEFINE_BORDER_COPIES)
#undef OXV_DEFINE_BORDER_COPIES
#undef OXV_DEFINE_BORDER_CONST
#undef OXV_DEFINE_BORDER_KIND

BorderCopyFn borderCopyReplicateMember(int32_t form) { return bcopy::pick(bcopy::kReplicate32, form); }
// The function returned takes untyped pointers, so the caller must pass images whose element type
// and channel count match the form; nothing can check that at run time.
BorderCopyFn borderCopyMirrorMember(int32_t form) { return bcopy::pick(bcopy::kMirror32, form); }
// The function returned takes one more argument than the other kinds, the pointer to the border
// value.
BorderCopyConstFn borderCopyConstMember(int32_t form) { return bcopy::pick(bcopy::kConst32, form); }
// The L lookups return functions that take 64-bit steps and borders, and sizes by pointer; an
// unknown form gives null here as well.
BorderCopyFnL borderCopyReplicateMemberL(int32_t form) { return bcopy::pick(bcopy::kReplicateL, form); }
BorderCopyFnL borderCopyMirrorMemberL(int32_t form) { return bcopy::pick(bcopy::kMirrorL, form); }
BorderCopyConstFnL borderCopyConstMemberL(int32_t form) { return bcopy::pick(bcopy::kConstL, form); }

}  // namespace oxv
