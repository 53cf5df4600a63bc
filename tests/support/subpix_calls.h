// The sub-pixel copy exports by source and destination type, for the
// tracking tests and benchmarks: one call of oxviCopySubpix and one of
// oxviCopySubpixIntersect (scale: the 8u16u forms' scale factor).
#pragma once
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

namespace subpixcall {

// Maps a source and destination type pair to its export at compile time, for the plain copy and
// for the intersecting one. Both functions test the pairs in the same order, so a new pair needs a
// branch in each. Only the 8u16u exports receive scale; the other branches ignore it.
template <typename S, typename D>
StatusCode copySubpix(const S* s, int32_t ss, D* d, int32_t ds, ImageSize roi, float dx, float dy,
                      int scale = 0) {
  // A float source matches whatever D is, and the last branch takes each pair not named above it,
  // which is where uint8_t to uint16_t ends up.
  if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, uint8_t>)
    return oxviCopySubpix_8u_C1R(s, ss, d, ds, roi, dx, dy);
  else if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>)
    return oxviCopySubpix_16u_C1R(s, ss, d, ds, roi, dx, dy);
  else if constexpr (std::is_same_v<S, float>)
    return oxviCopySubpix_32f_C1R(s, ss, d, ds, roi, dx, dy);
  else if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, float>)
    return oxviCopySubpix_8u32f_C1R(s, ss, d, ds, roi, dx, dy);
  else if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, float>)
    return oxviCopySubpix_16u32f_C1R(s, ss, d, ds, roi, dx, dy);
  else
    return oxviCopySubpix_8u16u_C1R_Sfs(s, ss, d, ds, roi, dx, dy, scale);
}

// Source and destination have sizes of their own here, where copySubpix shares one roi.
template <typename S, typename D>
StatusCode copyIntersect(const S* s, int32_t ss, ImageSize sr, D* d, int32_t ds, ImageSize dr,
                         ImagePointF p, ImagePoint* mn, ImagePoint* mx, int scale = 0) {
  // The tests must be if constexpr: a plain if would compile every call for each S and D, and the
  // pointer types fit only one of them.
  if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, uint8_t>)
    return oxviCopySubpixIntersect_8u_C1R(s, ss, sr, d, ds, dr, p, mn, mx);
  else if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>)
    return oxviCopySubpixIntersect_16u_C1R(s, ss, sr, d, ds, dr, p, mn, mx);
  else if constexpr (std::is_same_v<S, float>)
    return oxviCopySubpixIntersect_32f_C1R(s, ss, sr, d, ds, dr, p, mn, mx);
  else if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, float>)
    return oxviCopySubpixIntersect_8u32f_C1R(s, ss, sr, d, ds, dr, p, mn, mx);
  else if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, float>)
    return oxviCopySubpixIntersect_16u32f_C1R(s, ss, sr, d, ds, dr, p, mn, mx);
  else
    return oxviCopySubpixIntersect_8u16u_C1R_Sfs(s, ss, sr, d, ds, dr, p, mn, mx, scale);
}

}  // namespace subpixcall
