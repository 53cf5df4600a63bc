// Run a block under a chosen MXCSR word; the previous word comes back at scope end.
#pragma once
#include <xmmintrin.h>

#include <cstdint>

namespace oxvtest {

enum RoundingMode : uint32_t {
  kRoundNearest = 0x0000,
  kRoundDown = 0x2000,
  kRoundUp = 0x4000,
  kRoundTowardZero = 0x6000,
};

inline constexpr uint32_t kDefaultMxcsr = 0x1F80;
inline constexpr RoundingMode kAllRoundingModes[] = {kRoundNearest, kRoundDown, kRoundUp,
                                                     kRoundTowardZero};

class ScopedMxcsr {
 public:
  explicit ScopedMxcsr(uint32_t word) : saved_(_mm_getcsr()) { _mm_setcsr(word); }
  // Only the rounding field changes; the rest of the current word stays.
  static ScopedMxcsr rounding(RoundingMode mode) {
    return ScopedMxcsr((_mm_getcsr() & ~0x6000u) | mode);
  }
  ScopedMxcsr(const ScopedMxcsr&) = delete;
  ScopedMxcsr& operator=(const ScopedMxcsr&) = delete;
  ScopedMxcsr(ScopedMxcsr&& o) noexcept : saved_(o.saved_) { o.active_ = false; }
  ~ScopedMxcsr() {
    if (active_) _mm_setcsr(saved_);
  }
  uint32_t saved() const { return saved_; }

 private:
  uint32_t saved_;
  bool active_ = true;
};

inline uint32_t currentMxcsr() { return _mm_getcsr(); }

}  // namespace oxvtest
