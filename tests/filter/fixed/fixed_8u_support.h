// Plumbing of the tests of the 8u filters and the 32f Laplacian: one call
// form for the four filters, work buffers of exactly the reported size
// behind a guard page.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fixed_8u_model.h"
#include "fixed_test_support.h"
#include "guarded.h"
#include "oxvcv.h"

namespace fx8 {

using GuardedBytes = fxtest::GuardedArray<uint8_t>;
using fxtest::kernelChoices;

// Selects one of four filter entry points for the helpers below, so a test can loop over the
// filters with one call form. A caller takes a buffer from workBuffer, which asks bufferSize for
// the same filter, region and mask, and passes it to run. The switches send SobelCross8u16s
// through default, so a new enumerator without its own case would silently run as the Sobel cross.
enum class Export { Laplacian32f, Laplacian8u16s, Lowpass8u, SobelCross8u16s };
inline const char* exportName(Export e) {
  switch (e) {
    case Export::Laplacian32f: return "laplacian 32f";
    case Export::Laplacian8u16s: return "laplacian 8u16s";
    case Export::Lowpass8u: return "lowpass 8u";
    default: return "sobelCross 8u16s";
  }
}
inline int srcBytes(Export e) { return e == Export::Laplacian32f ? 4 : 1; }
// A mean of bytes fits a byte, but the other 8u results need a signed 16-bit element: the 3x3
// Laplacian of a lone 255 among zeros is -8 * 255 = -2040.
inline int dstBytes(Export e) {
  return e == Export::Laplacian32f ? 4 : (e == Export::Lowpass8u ? 1 : 2);
}

inline StatusCode bufferSize(Export e, ImageSize roi, int32_t mask, int32_t* size) {
  switch (e) {
    case Export::Laplacian32f: return oxviFilterLaplacianGetBufferSize_32f_C1R(roi, mask, size);
    case Export::Laplacian8u16s: return oxviFilterLaplacianGetBufferSize_8u16s_C1R(roi, mask, size);
    case Export::Lowpass8u: return oxviFilterLowpassGetBufferSize_8u_C1R(roi, mask, size);
    default: return oxviFilterSobelCrossGetBufferSize_8u16s_C1R(roi, mask, size);
  }
}

// The border value is given as a float; the 8u filters take it as u8.
inline StatusCode run(Export e, const void* s, int32_t ss, void* d, int32_t ds, ImageSize roi,
                      int32_t mask, uint32_t bt, float v, uint8_t* buf) {
  const BorderType b = BorderType(bt);
  // The conversion drops the fraction and runs for the 32f filter too, so v must truncate into
  // 0..255 whichever filter is chosen; 77.0f becomes 77.
  const uint8_t v8 = uint8_t(v);
  switch (e) {
    case Export::Laplacian32f:
      return oxviFilterLaplacianBorder_32f_C1R(static_cast<const float*>(s), ss,
                                               static_cast<float*>(d), ds, roi, mask, b, v, buf);
    case Export::Laplacian8u16s:
      return oxviFilterLaplacianBorder_8u16s_C1R(static_cast<const uint8_t*>(s), ss,
                                                 static_cast<int16_t*>(d), ds, roi, mask, b, v8, buf);
    case Export::Lowpass8u:
      return oxviFilterLowpassBorder_8u_C1R(static_cast<const uint8_t*>(s), ss,
                                            static_cast<uint8_t*>(d), ds, roi, mask, b, v8, buf);
    default:
      return oxviFilterSobelCrossBorder_8u16s_C1R(static_cast<const uint8_t*>(s), ss,
                                                  static_cast<int16_t*>(d), ds, roi, mask, b, v8,
                                                  buf);
  }
}

// A work buffer of exactly the reported size, ending at a guard page.
inline oxvtest::GuardedBuffer workBuffer(Export e, ImageSize roi, int32_t mask) {
  int32_t size = 0;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; after a failure the code goes on with the size it has.
  EXPECT_EQ(bufferSize(e, roi, mask, &size), StatusNoError);
  return oxvtest::GuardedBuffer(static_cast<size_t>(size));
}

// Both Laplacians map to the integer mask, but maskValue reads only 8u planes; float results are
// modelled by laplacian32f.
inline Filter8 filterOf(Export e) {
  return e == Export::Lowpass8u ? Filter8::Lowpass
                                : (e == Export::SobelCross8u16s ? Filter8::SobelCross : Filter8::Laplacian);
}

inline void fillRandom(Plane<uint8_t>& p, uint32_t seed) {
  std::mt19937 g(seed);
  // Fills the padding and row extras as well, so borders read from memory see random pixels, not
  // the constant fill.
  for (uint8_t& b : p.mem) b = uint8_t(g() & 0xFF);
}
inline void fillRandom(Plane<float>& p, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  for (float& f : p.mem) f = u(g);
}

}  // namespace fx8
