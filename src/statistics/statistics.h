// Image statistics: what every statistics export and kernel shares.
//
//   Layout, Region        the values a statistic visits: every element of a
//                         one-channel row (C1) or one channel of three (C3C),
//                         with an optional mask plane; offsets in 64 bits
//   checkPlanes           sizes, source step, source alignment and mask step
//                         in a family's order; checkChannelOfInterest last
//   blank, isSelected     branch-free selection by a mask byte
//   WideSum, toDouble     exact integer totals of any region and their one
//                         rounding to f64 under the caller's MXCSR
//   kGroupLanes, laneOf,  the 32f group of eight lanes and the lane map of
//   DoubleLanes           the C3C forms; four f64 lanes that gather the eight
//                         single-precision partial sums, and their total
//
// The vector forms of these helpers live in statistics_lanes-inl.h.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::stats {

// ---- layouts and regions -------------------------------------------------------------------
enum class Layout { C1, C3C };

// Elements per pixel of a layout's source plane.
template <Layout L>
inline constexpr int64_t kElementsPerPixel = L == Layout::C1 ? 1 : 3;

// A checked region as the kernels read it.  Value x of row y is element
// x * kElementsPerPixel<L> + channel of that row; mask byte x of row y
// belongs to it.  `mask` is null in the unmasked forms.
struct Region {
  const void* src = nullptr;
  int64_t srcStep = 0;
  const uint8_t* mask = nullptr;
  int64_t maskStep = 0;
  int64_t width = 0;
  int64_t height = 0;
  int32_t channel = 0;  // 0 for C1; coi - 1 for C3C

  template <typename T>
  const T* row(int64_t y) const {
    return rowAt(static_cast<const T*>(src), srcStep, y);
  }
  const uint8_t* maskRow(int64_t y) const { return rowAt(mask, maskStep, y); }
  int64_t pixels() const { return width * height; }
};

// The region of a call whose checks have passed (coi ignored for C1).
template <Layout L, typename T>
Region makeRegion(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                  ImageSize roi, int32_t coi) {
  Region r;
  r.src = pSrc;
  r.srcStep = srcStep;
  r.mask = pMask;
  r.maskStep = pMask != nullptr ? maskStep : 0;
  r.width = roi.width;
  r.height = roi.height;
  r.channel = L == Layout::C3C ? coi - 1 : 0;
  return r;
}

// ---- checks --------------------------------------------------------------------------------
// Where a family tests the mask step (always against the width alone, never
// for alignment): together with the source step, or after the source step's
// alignment.
enum class MaskStepTest { kWithSourceStep, kAfterAlignment };

// Width, then height, below 1: -6.  Source step below the row's bytes: -16.
// Source step not a multiple of the element size: -108 (never for 8-bit
// data).  Mask step below the width: -16, at the place `at` names.  All
// products in 64 bits.
template <typename T, Layout L, bool Masked>
StatusCode checkPlanes(int32_t srcStep, int32_t maskStep, ImageSize roi, MaskStepTest at) {
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width,
                              kElementsPerPixel<L> * static_cast<int64_t>(sizeof(T))));
  if (Masked && at == MaskStepTest::kWithSourceStep)
    OXV_CHECK(check::stepCovers(maskStep, roi.width, 1));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(T)));
  if (Masked && at == MaskStepTest::kAfterAlignment)
    OXV_CHECK(check::stepCovers(maskStep, roi.width, 1));
  return StatusNoError;
}

// Two masked sources of one size: width, then height, below 1: -6; either
// source step below the row's bytes, or the mask step below the width: -16;
// then either source step not a multiple of the element size: -108 (never
// for 8-bit data).  All products in 64 bits.
template <typename T, Layout L>
StatusCode checkPlanePair(int32_t src1Step, int32_t src2Step, int32_t maskStep, ImageSize roi) {
  constexpr int64_t pixelBytes = kElementsPerPixel<L> * static_cast<int64_t>(sizeof(T));
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  OXV_CHECK(check::stepCovers(src1Step, roi.width, pixelBytes));
  OXV_CHECK(check::stepCovers(src2Step, roi.width, pixelBytes));
  OXV_CHECK(check::stepCovers(maskStep, roi.width, 1));
  OXV_CHECK(check::stepAligned(src1Step, sizeof(T)));
  OXV_CHECK(check::stepAligned(src2Step, sizeof(T)));
  return StatusNoError;
}

// A channel of interest other than 1, 2 or 3: -52 (tested after every other check).
constexpr StatusCode checkChannelOfInterest(int32_t coi) {
  return coi >= 1 && coi <= 3 ? StatusNoError : StatusChannelOfInterestError;
}

// ---- selection -------------------------------------------------------------------------------
// All ones for a non-zero mask byte, zero otherwise.
constexpr uint32_t selectBits(uint8_t m) { return 0u - static_cast<uint32_t>(m != 0); }
constexpr int64_t isSelected(uint8_t m) { return m != 0; }

// The value where the mask byte selects it, else +0 (integer 0), without a branch.
inline float blank(float x, uint8_t m) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & selectBits(m));
}
template <typename T>
constexpr T blank(T x, uint8_t m) {
  static_assert(sizeof(T) <= 4 && std::is_unsigned_v<T>);
  return static_cast<T>(x & selectBits(m));
}

// ---- exact integer totals ----------------------------------------------------------------------
// 128 bits hold any sum of 8u or 16u values or squares a region can have.
using WideSum = unsigned __int128;

// v rounded once to double under the caller's rounding mode.
inline double toDouble(WideSum v) {
  const uint64_t hi = static_cast<uint64_t>(v >> 64);
  if (hi == 0) return static_cast<double>(static_cast<uint64_t>(v));
  // Keep the top 63 bits with the rest folded into a sticky bit: the one
  // conversion then rounds as the whole value would; scaling back is exact.
  const int shift = 65 - std::countl_zero(hi);
  const WideSum dropped = v & ((WideSum{1} << shift) - 1);
  const int64_t kept = static_cast<int64_t>(v >> shift) | static_cast<int64_t>(dropped != 0);
  return std::ldexp(static_cast<double>(kept), shift);
}

// ---- 32f lanes -------------------------------------------------------------------------------
// The 32f sums gather a row's values in groups of eight consecutive pixels,
// one single-precision partial sum per lane.
inline constexpr int kGroupLanes = 8;

// Lane k of a group starting at pixel g takes pixel g + laneOf<L>(k): k in
// the one-channel forms; 3k mod 8 in the C3C forms, where element 3(3k mod 8)
// of the group's 24 lies in lane k of one of its three vectors of eight.
template <Layout L>
constexpr int laneOf(int k) {
  return L == Layout::C1 ? k : (3 * k) % kGroupLanes;
}

// Four double lanes fed by the eight single-precision partial sums:
// lane j becomes (lane j + p[j + 4]) + p[j], each partial widened exactly.
struct DoubleLanes {
  double v[4] = {0.0, 0.0, 0.0, 0.0};

  void add(const float* p) {
    for (int j = 0; j < 4; ++j)
      v[j] = (v[j] + static_cast<double>(p[j + 4])) + static_cast<double>(p[j]);
  }
  double total() const { return (v[0] + v[2]) + (v[1] + v[3]); }
};

}  // namespace oxv::stats
