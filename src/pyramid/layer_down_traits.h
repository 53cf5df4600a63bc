// Pyramids: what the layer-down run functions, smoothing kernels and
// resamplers know of each member, as compile-time traits.
//
//   member     source  plane    channels  sizes    row length of the plane
//   8u_C1R     u8      i16 x8   1         32-bit   c W rounded up to 8
//   8u_C3R     u8      i16 x8   3         32-bit   (the small-image path:
//   16u_C1R    u16     i32 x8   1         32-bit    c W exactly)
//   16u_C3R    u16     i32 x8   3         32-bit   c W rounded up to 4
//   32f_C1R    f32     f32      1         32-bit
//   32f_C3R    f32     f32      3         32-bit
//   32f_C1R_L  f32     f32      1         64-bit
//
// "x8": the smoothed value times 8 (three fraction bits).
#pragma once
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"
#include "pyramid/pyramid_records.h"

namespace oxv::pyramid {

// The size convention of a member: sizes, steps and counts.
template <bool kSizesL>
struct LayerDownSizes;
template <>
struct LayerDownSizes<false> {
  using Size = ImageSize;
  using Count = int32_t;
  using SizeArg = ImageSize;  // kernels take the region by value
  using Spec = PyramidLayerDownSpec;
  using Context = PyramidDownFilterContext;
  static int64_t width(SizeArg s) { return s.width; }
  static int64_t height(SizeArg s) { return s.height; }
};
template <>
struct LayerDownSizes<true> {
  using Size = ImageSizeL;
  using Count = int64_t;
  using SizeArg = const ImageSizeL*;  // and by pointer in the 64-bit form
  using Spec = PyramidLayerDownSpecL;
  using Context = PyramidDownFilterContextL;
  static int64_t width(SizeArg s) { return s->width; }
  static int64_t height(SizeArg s) { return s->height; }
};

template <LayerDownForm F>
struct LayerDownTraits {
  static constexpr LayerDownForm kForm = F;
  static constexpr bool kSizesL = F == LayerDownForm::k32fC1L;
  static constexpr int32_t kDataType = (F == LayerDownForm::k8uC1 || F == LayerDownForm::k8uC3)
                                           ? DataType8u
                                       : (F == LayerDownForm::k16uC1 || F == LayerDownForm::k16uC3)
                                           ? DataType16u
                                           : DataType32f;
  static constexpr int32_t kChannels =
      (F == LayerDownForm::k8uC3 || F == LayerDownForm::k16uC3 || F == LayerDownForm::k32fC3) ? 3
                                                                                              : 1;
  using Src = std::conditional_t<kDataType == DataType8u, uint8_t,
                                 std::conditional_t<kDataType == DataType16u, uint16_t, float>>;
  // The smoothed plane's element.
  using Work = std::conditional_t<kDataType == DataType8u, int16_t,
                                  std::conditional_t<kDataType == DataType16u, int32_t, float>>;
  using Tap = std::conditional_t<kDataType == DataType32f, float, int16_t>;
  using Sizes = LayerDownSizes<kSizesL>;
  using Size = typename Sizes::Size;
  using Count = typename Sizes::Count;
  using SizeArg = typename Sizes::SizeArg;
  using Spec = typename Sizes::Spec;
  using Context = typename Sizes::Context;

  static constexpr int64_t kElementBytes = sizeof(Src);
  static constexpr int64_t kPixelBytes = kChannels * kElementBytes;
  // Plane rows are padded to a multiple of this many elements.
  static constexpr int64_t kRowAlign = kDataType == DataType8u ? 8 : 4;
  // The exponent of the vertical scale of the integer kernels (2^-n).
  static constexpr int32_t kScaleShift =
      kDataType == DataType8u ? 15 : kDataType == DataType16u ? 11 : 0;
  // Fraction bits of integer plane values.
  static constexpr int32_t kFracBits = kDataType == DataType32f ? 0 : 3;

  // The plane's row length for a source w pixels wide (normal path).
  static constexpr int64_t rowLen(int64_t w) {
    return (kChannels * w + kRowAlign - 1) / kRowAlign * kRowAlign;
  }
};

}  // namespace oxv::pyramid
