// Run functions on planes that meet: the source region and the destination in
// one plane of memory (in place, or the destination shifted by some bytes).
// Such a call answers -9998 with nothing written, or exactly the bytes of the
// same call out of place; checkSharedPlane() runs both and checks whichever
// the shared call answered.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace oxvtest {

// A random element: floats in [-100, 300), integers over their whole range.
template <typename T>
T randomPlaneValue(std::mt19937& g) {
  if constexpr (std::is_same_v<T, float>)
    return std::uniform_real_distribution<float>(-100.0f, 300.0f)(g);
  else
    return static_cast<T>(g());
}

// Whether the bytes [r0, r1) and [w0, w1) share one.
inline bool bytesMeet(int64_t r0, int64_t r1, int64_t w0, int64_t w1) { return r0 < w1 && w0 < r1; }

// One plane of H + 2 marginRows rows of stepBytes bytes, filled at random; the
// source region of W x H pixels starts leadBytes into row marginRows, the
// destination regionShift bytes after it.
struct SharedPlane {
  int64_t W, H;
  int channels;
  int64_t stepBytes, regionShift, leadBytes, marginRows;
};

// run(pSrc, srcStep, pDst, dstStep) makes the call.  Runs it out of place and
// on the shared plane (the same source bytes); returns the status of the
// shared call after checking its bytes.
template <typename S, typename D, class Run>
StatusCode checkSharedPlane(const SharedPlane& c, std::mt19937& g, const Run& run) {
  const size_t bytes = static_cast<size_t>((c.H + 2 * c.marginRows) * c.stepBytes);
  std::vector<uint8_t> original(bytes);
  for (size_t i = 0; i + sizeof(S) <= bytes; i += sizeof(S)) {
    const S v = randomPlaneValue<S>(g);
    std::memcpy(&original[i], &v, sizeof(S));
  }
  const int64_t regionAt = c.marginRows * c.stepBytes + c.leadBytes;

  // Out of place.
  GuardedBuffer plain(bytes);
  std::memcpy(plain.data(), original.data(), bytes);
  GuardedPlane<D> want(c.W, c.H, c.channels);
  EXPECT_EQ(run(reinterpret_cast<const S*>(plain.data() + regionAt), c.stepBytes, want.data(),
                want.step()),
            StatusNoError);

  // Shared plane.
  GuardedBuffer shared(bytes);
  std::memcpy(shared.data(), original.data(), bytes);
  const auto* pSrc = reinterpret_cast<const S*>(shared.data() + regionAt);
  auto* pDst = reinterpret_cast<D*>(shared.data() + regionAt + c.regionShift);
  const StatusCode st = run(pSrc, c.stepBytes, pDst, c.stepBytes);
  if (st != StatusNoError) {
    EXPECT_EQ(std::memcmp(shared.data(), original.data(), bytes), 0) << "written although refused";
    return st;
  }
  const size_t rowBytes = static_cast<size_t>(c.W * c.channels) * sizeof(D);
  for (int64_t y = 0; y < c.H; ++y) {
    const uint8_t* got = reinterpret_cast<const uint8_t*>(pDst) + y * c.stepBytes;
    EXPECT_EQ(std::memcmp(got, want.row(y), rowBytes), 0) << "row " << y;
  }
  return st;
}

}  // namespace oxvtest
