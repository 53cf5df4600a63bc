// A family's check order as a model, size queries on fuzzed arguments, and
// the draws 32-bit exports need.
#pragma once
#include <cstdint>

#include "fuzz_memory.h"

namespace oxvfuzz {

// The first failing check of an order gives the status:
//   Order().check(null, StatusNullPointer).check(w < 1, StatusSizeError)...
struct Order {
  StatusCode status = StatusNoError;
  Order& check(bool bad, StatusCode code) {
    if (status == StatusNoError && bad) status = code;
    return *this;
  }
};

// The border test of the fixed-kernel, eigenvalue and Harris families: a
// type 0xF0, or one of 8 bits whose kind is replicate, constant or (where
// the family takes it) mirror.
inline bool borderKindAccepted(BorderType b, bool mirror = true) {
  const uint32_t u = static_cast<uint32_t>(b);
  if (u == 0xF0) return true;
  if (u > 0xFF) return false;
  const uint32_t kind = u & 0x0F;
  return kind == BorderReplicate || kind == BorderConst || (mirror && kind == BorderMirror);
}

// Runs a size query writing one int32_t; a refused query writes nothing.
// Returns the status; *size gets the reported size, or 0 when refused.
template <typename F>
StatusCode querySize(const char* what, F query, int32_t* size) {
  int32_t v = -77;
  const StatusCode st = query(&v);
  if (st != StatusNoError) {
    FUZZ_CHECK(v == -77, "%s: a refused query (%d) wrote a size", what, st);
    v = 0;
  } else {
    FUZZ_CHECK(v >= 0, "%s: reported a negative size %d", what, v);
  }
  *size = v;
  return st;
}

// A step for an export taking 32-bit steps: stepFor's draw, pinned to the
// 32-bit range.
inline int32_t step32(FuzzInput& in, int64_t rowBytes, int64_t elemBytes) {
  const int64_t s = stepFor(in, rowBytes, elemBytes);
  if (s > INT32_MAX) return INT32_MAX;
  if (s < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(s);
}

// A region of 32-bit sizes whose area stays small enough to run many times
// a second, or (rarely) one of the special values of dimension().
inline ImageSize smallRegion(FuzzInput& in, int32_t maxSide = 40) {
  if (in.byte() < 24) return ImageSize{dimension(in), dimension(in)};
  const int32_t w = static_cast<int32_t>(in.below(static_cast<uint32_t>(maxSide) + 1));
  const int32_t h = static_cast<int32_t>(in.below(static_cast<uint32_t>(maxSide) + 1));
  return ImageSize{w, h};
}

// Whether a valid region is too large to run often (its rows would be
// allocated and processed).
inline bool regionTooLarge(ImageSize r, int64_t maxPixels = int64_t{1} << 18) {
  return r.width > 0 && r.height > 0 && int64_t{r.width} * r.height > maxPixels;
}

}  // namespace oxvfuzz
