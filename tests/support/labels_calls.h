// The speckle-marking and segment-boundary exports by element type, for the
// labelling tests and benchmarks.
#pragma once
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

namespace labelcall {

// Picks the speckle export at compile time from T and hands the arguments on unchanged, so the
// caller sees the export's own status. T is deduced from image, sv and maxDiff alike, so a plain
// int literal beside a uint8_t image does not compile.
template <typename T>
StatusCode markSpeckles(T* image, int32_t step, ImageSize roi, T sv, int32_t maxSize, T maxDiff,
                        NormKind norm, uint8_t* buffer) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return oxviMarkSpeckles_8u_C1IR(image, step, roi, sv, maxSize, maxDiff, norm, buffer);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return oxviMarkSpeckles_16u_C1IR(image, step, roi, sv, maxSize, maxDiff, norm, buffer);
  else if constexpr (std::is_same_v<T, int16_t>)
    return oxviMarkSpeckles_16s_C1IR(image, step, roi, sv, maxSize, maxDiff, norm, buffer);
  else
    return oxviMarkSpeckles_32f_C1IR(image, step, roi, sv, maxSize, maxDiff, norm, buffer);
}

template <typename T>
StatusCode boundSegments(T* p, int32_t step, ImageSize roi, T b, NormKind norm) {
  // Size alone decides here: a one-byte T takes the 8u export and every wider T the 16u one.
  if constexpr (sizeof(T) == 1)
    return oxviBoundSegments_8u_C1IR(p, step, roi, b, norm);
  else
    return oxviBoundSegments_16u_C1IR(p, step, roi, b, norm);
}

}  // namespace labelcall
