// Pyramid tests: a plain model of the level-size rules and small helpers.
//
// The model does single-precision arithmetic the way numpy.float32 does:
// every operation is formed exactly in double precision and rounded to float
// once (a product of two floats and the fused x * y + 0.5 of the estimate are
// exact in double for the magnitudes used here, below 2^40), so it follows
// the caller's MXCSR like the hardware would.  Its down rule is the one-step
// search as written: estimate, then move by one until the up range holds the
// side.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "oxvcv.h"

namespace pyrtest {

inline float roundF32(double exact) { return static_cast<float>(exact); }
inline float mulF32(float a, float b) { return roundF32(double(a) * double(b)); }
inline float fmaHalfF32(float a, float b) { return roundF32(double(a) * double(b) + 0.5); }
inline float intToF32(int64_t n) { return roundF32(static_cast<double>(n)); }  // n < 2^53

// One side's up range; nullopt when a bound does not fit `limit` (2^31 or 2^63).
struct Range {
  int64_t lo, hi;
};

inline std::optional<int64_t> truncFit(float p, double limit) {
  if (!(double(p) < limit)) return std::nullopt;
  return static_cast<int64_t>(std::trunc(double(p)));
}

inline std::optional<Range> modelUp(int64_t n, float r, double limit) {
  Range out;
  if (n == 1) {
    out.lo = 1;
  } else {
    auto m = truncFit(mulF32(r, intToF32(n - 1)), limit);
    if (!m) return std::nullopt;
    out.lo = *m < n ? n + 1 : *m + 1;
  }
  auto x = truncFit(mulF32(r, intToF32(n)), limit);
  if (!x) return std::nullopt;
  out.hi = *x > n ? *x : n + 1;
  if (double(out.hi) >= limit || double(out.lo) >= limit) return std::nullopt;
  return out;
}

struct Size2 {
  int64_t w, h;
  bool operator==(const Size2&) const = default;
};

// The down rule as the one-step search over both sides together.
inline std::optional<Size2> modelDown(Size2 src, float r, double limit) {
  const float q = 1.0f / r;
  auto est = [&](int64_t n) -> std::optional<int64_t> {
    auto d = truncFit(fmaHalfF32(intToF32(n), q), limit);
    if (!d) return std::nullopt;
    return *d < 1 ? 1 : *d;
  };
  auto dw = est(src.w), dh = est(src.h);
  if (!dw || !dh) return std::nullopt;
  Size2 d{*dw, *dh};
  for (;;) {
    auto uh = modelUp(d.h, r, limit), uw = modelUp(d.w, r, limit);
    if (!uh || !uw) return std::nullopt;
    bool changed = false;
    if (uh->lo > src.h) {
      --d.h, changed = true;
    } else if (uh->hi < src.h) {
      ++d.h, changed = true;
    }
    if (uw->lo > src.w) {
      --d.w, changed = true;
    } else if (uw->hi < src.w) {
      ++d.w, changed = true;
    }
    if (!changed) return d;
  }
}

inline constexpr double kLimit32 = 2147483648.0;
inline constexpr double kLimit64 = 9223372036854775808.0;

// Reads a T at `offset` bytes into possibly unaligned memory.
template <typename T>
T loadAt(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The seven members of the layer-down and layer-up families.
enum Form { k8uC1, k8uC3, k16uC1, k16uC3, k32fC1, k32fC3, k32fC1L };

struct FormInfo {
  const char* name;
  int32_t dataType;
  int32_t channels;
  bool sizesL;
  int32_t elementBytes;
  int32_t tapBytes;
};

inline constexpr FormInfo kForms[] = {
    {"8u_C1R", DataType8u, 1, false, 1, 2},      {"8u_C3R", DataType8u, 3, false, 1, 2},
    {"16u_C1R", DataType16u, 1, false, 2, 2},    {"16u_C3R", DataType16u, 3, false, 2, 2},
    {"32f_C1R", DataType32f, 1, false, 4, 4},    {"32f_C3R", DataType32f, 3, false, 4, 4},
    {"32f_C1R_L", DataType32f, 1, true, 4, 4},
};
inline constexpr Form kAllForms[] = {k8uC1, k8uC3, k16uC1, k16uC3, k32fC1, k32fC3, k32fC1L};

inline const FormInfo& info(Form f) { return kForms[f]; }
inline bool integerTaps(Form f) { return info(f).dataType != DataType32f; }

// The k taps an Init record stores at `at` (int16_t for the integer members, float
// for 32f), as doubles.
inline std::vector<double> storedTapsAt(Form f, uintptr_t at, int32_t k) {
  std::vector<double> t;
  const void* p = reinterpret_cast<const void*>(at);
  for (int32_t i = 0; i < k; ++i)
    t.push_back(integerTaps(f) ? double(loadAt<int16_t>(p, 2 * i)) : double(loadAt<float>(p, 4 * i)));
  return t;
}

}  // namespace pyrtest
