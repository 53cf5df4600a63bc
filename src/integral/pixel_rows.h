// Row kernels with one instance per pixel type (8u, 16u, 32f): absolute
// differences (absdiff.h) and motion history (motion.h).  The vector
// instances of both come from one table per target (pixel_rows_simd.cpp); a
// region driver runs the vector kernel when there is one, else the plain one.
#pragma once
#include <cstdint>
#include <type_traits>

#include "integral/absdiff.h"
#include "integral/motion.h"

namespace oxv::integral {

// One kernel of a row family for each pixel type.
template <template <typename> class Fn>
struct PixelRows {
  Fn<uint8_t> u8;
  Fn<uint16_t> u16;
  Fn<float> f32;
};

// The vector kernels of a target.
struct PixelRowVectors {
  PixelRows<AbsDiffRowFn> absDiff;
  PixelRows<MotionRowFn> motion;
};

// The table of the target that runs, or null when the plain kernels run.
const PixelRowVectors* pixelRowVectors();

// The kernel of pixel type T that a driver runs for the row family `family`:
// the vector one when vectors run, else `plain`.
template <typename T, template <typename> class Fn>
Fn<T> pixelRowKernel(PixelRows<Fn> PixelRowVectors::*family, std::type_identity_t<Fn<T>> plain) {
  const PixelRowVectors* vectors = pixelRowVectors();
  if (vectors == nullptr) return plain;
  const PixelRows<Fn>& rows = vectors->*family;
  if constexpr (std::is_same_v<T, uint8_t>) return rows.u8;
  else if constexpr (std::is_same_v<T, uint16_t>) return rows.u16;
  else return rows.f32;
}

}  // namespace oxv::integral
