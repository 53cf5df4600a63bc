// Shared plumbing of the minimum and maximum tests: one call through any of
// the twelve exports by element type and form, guarded planes whose row
// gaps can hold values of their own, and a plain raster scan of the values
// an export visits.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "guarded.h"
#include "mean_test_support.h"
#include "oxvcv.h"

namespace mmtest {

using mstest::Form;
using mstest::kAllForms;
using mstest::masked;
using mstest::threeChannel;

// ---- calls -----------------------------------------------------------------------------------
struct Outputs {
  float* min = nullptr;
  float* max = nullptr;
  ImagePoint* minIndex = nullptr;
  ImagePoint* maxIndex = nullptr;
};

template <typename T>
inline StatusCode call(Form f, const T* s, int32_t ss, const uint8_t* m, int32_t ms, ImageSize roi,
                       int32_t coi, const Outputs& o) {
  return statcall::callMinMax(f, s, ss, m, ms, roi, coi, o.min, o.max, o.minIndex, o.maxIndex);
}

// "MinMaxIndx_16u_C3CMR"
template <typename T>
std::string exportName(Form f) {
  return std::string("MinMaxIndx_") + mstest::typeName<T>() + "_" + mstest::name(f);
}

// ---- results -----------------------------------------------------------------------------------
// Everything a call can write, with a guard after each output.
struct Result {
  float min;
  uint32_t guard0;
  float max;
  uint32_t guard1;
  ImagePoint minIndex;
  uint32_t guard2;
  ImagePoint maxIndex;
  uint32_t guard3;
  StatusCode status;
};

inline constexpr float kUntouchedValue = -12345.5f;
inline constexpr ImagePoint kUntouchedPoint = {-777, -888};
inline constexpr uint32_t kGuard = 0xC0FFEE11u;

inline Result untouched() {
  Result r;
  r.min = r.max = kUntouchedValue;
  r.minIndex = r.maxIndex = kUntouchedPoint;
  r.guard0 = r.guard1 = r.guard2 = r.guard3 = kGuard;
  r.status = -999;
  return r;
}

// Which outputs a call is given: bit 0 the minimum, 1 the maximum, 2 the
// minimum's position, 3 the maximum's.
inline Outputs outputsOf(Result& r, unsigned given) {
  Outputs o;
  if (given & 1u) o.min = &r.min;
  if (given & 2u) o.max = &r.max;
  if (given & 4u) o.minIndex = &r.minIndex;
  if (given & 8u) o.maxIndex = &r.maxIndex;
  return o;
}

inline std::string givenName(unsigned given) {
  std::string s;
  s += (given & 1u) ? "minV " : "";
  s += (given & 2u) ? "maxV " : "";
  s += (given & 4u) ? "minP " : "";
  s += (given & 8u) ? "maxP " : "";
  return s.empty() ? "none" : s;
}

inline bool samePoint(ImagePoint a, ImagePoint b) { return a.x == b.x && a.y == b.y; }
inline uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

// ---- planes ----------------------------------------------------------------------------------
// A source plane of 1 or 3 channels (step = row bytes + pad) and a mask
// (step = width + maskPad), both ending at a guard page.  The mask starts
// all set; the bytes between rows start as the planes' canaries.
template <typename T>
struct Planes {
  Planes(int64_t w, int64_t h, bool three, int64_t pad = 0, int64_t maskPad = 0)
      : src(w, h, three ? 3 : 1, w * (three ? 3 : 1) * int64_t(sizeof(T)) + pad),
        mask(w, h, 1, w + maskPad) {
    src.fill([](int64_t, int64_t, int) { return 0; });
    mask.fill([](int64_t, int64_t, int) { return 1; });
  }
  ImageSize roi() const { return {int32_t(src.width()), int32_t(src.height())}; }
  bool three() const { return src.channels() == 3; }

  StatusCode run(Form f, int coi, const Outputs& o) const {
    return call(f, src.data(), src.step32(), mask.data(), mask.step32(), roi(), coi, o);
  }
  Result run(Form f, int coi, unsigned given = 15u) const {
    Result r = untouched();
    r.status = run(f, coi, outputsOf(r, given));
    return r;
  }

  // Value x of row y: channel coi - 1 of three, or the pixel.
  T& at(int64_t x, int64_t y, int coi = 1) { return three() ? src.at(x, y, coi - 1) : src.at(x, y); }
  T at(int64_t x, int64_t y, int coi = 1) const {
    return three() ? src.at(x, y, coi - 1) : src.at(x, y);
  }

  // Whole elements between the end of each row and the next row.  Where
  // the pad allows, they get the values set by f (alternately the extremes
  // of the type, say); a byte remainder keeps its canary.
  template <typename F>
  void fillGaps(F f) {
    const int64_t elements = (src.step() - src.rowBytes()) / int64_t(sizeof(T));
    for (int64_t y = 0; y + 1 < src.height(); ++y) {
      uint8_t* gap = src.bytes() + y * src.step() + src.rowBytes();
      for (int64_t i = 0; i < elements; ++i) {
        const T v = f(i);
        std::memcpy(gap + i * int64_t(sizeof(T)), &v, sizeof(T));
      }
    }
  }

  oxvtest::GuardedPlane<T> src;
  oxvtest::GuardedPlane<uint8_t> mask;
};

// Values that tie often: a few distinct levels, the type's ends included.
template <typename T>
T tyingValue(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>) {
    const float levels[] = {-3.5f, -0.0f, 0.0f, 1.25f, 7.0f, 1e30f, -1e30f, 2.5e-40f};
    return levels[rng() % 8];
  } else {
    const uint32_t top = std::numeric_limits<T>::max();
    const uint32_t levels[] = {0, 1, 7, top / 2, top - 1, top};
    return T(levels[rng() % 6]);
  }
}

// Values that rarely tie.
template <typename T>
T spreadValue(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>) {
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    return u(rng);
  } else {
    return T(rng() % (uint32_t(std::numeric_limits<T>::max()) + 1));
  }
}

// ---- reference -------------------------------------------------------------------------------
// A raster scan of the visited values: the first minimum and the first
// maximum in raster order (ordered comparisons; meant for data without NaN).
struct Expected {
  float min = 0.0f, max = 0.0f;
  ImagePoint minIndex = {0, 0}, maxIndex = {0, 0};
  bool empty = true;
};

template <typename T>
Expected scan(const Planes<T>& p, Form f, int coi) {
  Expected e;
  for (int64_t y = 0; y < p.src.height(); ++y)
    for (int64_t x = 0; x < p.src.width(); ++x) {
      if (masked(f) && p.mask.at(x, y) == 0) continue;
      const float v = float(threeChannel(f) ? p.src.at(x, y, coi - 1) : p.src.at(x, y));
      const ImagePoint here = {int32_t(x), int32_t(y)};
      if (e.empty || v < e.min) {
        e.min = v;
        e.minIndex = here;
      }
      if (e.empty || v > e.max) {
        e.max = v;
        e.maxIndex = here;
      }
      e.empty = false;
    }
  return e;
}

// Checks a call given every output against the scan: values equal as floats
// (either zero may stand for a zero extreme), positions exactly, and the
// status (+1 only for an empty mask).
inline void expectMatches(const Result& r, const Expected& e, bool maskedForm) {
  EXPECT_EQ(r.status, maskedForm && e.empty ? StatusWarningNoMaskPixels : StatusNoError);
  EXPECT_TRUE(r.min == e.min) << r.min << " vs " << e.min;
  EXPECT_TRUE(r.max == e.max) << r.max << " vs " << e.max;
  EXPECT_TRUE(samePoint(r.minIndex, e.minIndex))
      << "min at (" << r.minIndex.x << ", " << r.minIndex.y << ") vs (" << e.minIndex.x << ", "
      << e.minIndex.y << ")";
  EXPECT_TRUE(samePoint(r.maxIndex, e.maxIndex))
      << "max at (" << r.maxIndex.x << ", " << r.maxIndex.y << ") vs (" << e.maxIndex.x << ", "
      << e.maxIndex.y << ")";
  if (maskedForm && e.empty) {
    EXPECT_EQ(bitsOf(r.min), 0u);
    EXPECT_EQ(bitsOf(r.max), 0u);
  }
}

// Every element type, for typed loops.
template <class F>
void forEachType(F&& f) {
  f(uint8_t{});
  f(uint16_t{});
  f(float{});
}

}  // namespace mmtest
