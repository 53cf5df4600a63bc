// 16s, 16u and 32f flat morphology kernels, vector and plain, against their
// direct definitions written here: the row and column passes, the separable
// walk over the row ring, the full 3x3 kernels and the arbitrary-mask
// kernels, at lengths around the vector and unit sizes, destination
// alignments, row counts, tap counts and strides, with sources ending exactly
// at the last element a kernel may read and destinations fenced by canaries.
//
// For 32f the definitions fix the comparison order (morph_kernels.h): the
// data hold NaNs with distinct payloads, zeros of both signs, infinities and
// repeated values, and results are compared bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "morph_mask_support.h"
#include "morph_support.h"
#include "morphology/morph_body.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels_16.h"
#include "morphology/morph_kernels_32f.h"
#include "morphology/morph_element.h"
#include "morphology/morph_stream.h"

namespace {

using namespace mtest;
using oxv::morph::MorphOp;
using oxv::morph::MorphOpDilate;
using oxv::morph::MorphOpErode;

// ---- the documented step and folds ---------------------------------------------------
template <typename T>
T stepOf(Op op, T a, T b) {
  if (op == kDilate) return a > b ? a : b;
  return a < b ? a : b;
}
template <typename T>
T start(Op op) {
  return op == kDilate ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}
// Row and column passes: three taps without start value, other counts from it.
template <typename T, class Tap>
T passFold(Op op, int64_t count, const Tap& tap) {
  if (count == 3) return stepOf(op, stepOf(op, tap(0), tap(1)), tap(2));
  T v = start<T>(op);
  for (int64_t k = 0; k < count; ++k) v = stepOf(op, v, tap(k));
  return v;
}

// Values that tell the orders apart: for 32f NaNs with distinct payloads,
// zeros of both signs, infinities, the finite extremes and small repeated
// integers; for the 16-bit types the whole range.
template <typename T>
T specialValue(std::mt19937& rng) {
  if constexpr (std::is_floating_point_v<T>) {
    const uint32_t r = rng() % 16;
    switch (r) {
      case 0: return floatOf(0x7FC00000u | (rng() & 0xFFFF));          // quiet NaN, payload
      case 1: return floatOf(0xFFC00000u | (rng() & 0xFFFF));          // negative NaN
      case 2: return 0.0f;
      case 3: return -0.0f;
      case 4: return std::numeric_limits<float>::infinity();
      case 5: return -std::numeric_limits<float>::infinity();
      case 6: return FLT_MAX;
      case 7: return -FLT_MAX;
      default: return static_cast<float>(static_cast<int>(rng() % 7) - 3);
    }
  } else {
    return static_cast<T>(rng());
  }
}

template <typename T>
void fillSpecial(T* p, int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int64_t i = 0; i < n; ++i) p[i] = specialValue<T>(rng);
}

// Memory of n elements of T ending exactly at a guard page.
template <typename T>
struct Guarded {
  explicit Guarded(int64_t n) : buf(static_cast<size_t>(n) * sizeof(T), sizeof(T)) {}
  T* data() { return reinterpret_cast<T*>(buf.data()); }
  GuardedBuffer buf;
};

// A destination of `rows` rows of n elements, rows `step` elements apart, the
// first element `align` bytes past a 64-byte boundary, fenced by canaries.
template <typename T>
class Fenced {
 public:
  Fenced(int64_t n, int64_t rows, int align, int64_t gap = 5)
      : n_(n), rows_(rows), step_(n + gap),
        buf_(static_cast<size_t>(rows * (n + gap) * sizeof(T) + 256), 64) {
    std::memset(buf_.data(), 0xC3, buf_.size());
    p_ = reinterpret_cast<T*>(buf_.data() + 64 + align);
  }
  T* data() { return p_; }
  int64_t step() const { return step_; }
  bool fenceIntact() const {
    const auto* base = reinterpret_cast<const uint8_t*>(p_);
    for (const uint8_t* q = buf_.data(); q < buf_.data() + buf_.size(); ++q) {
      const int64_t off = q - base;
      const int64_t row = off >= 0 ? off / (step_ * int64_t{sizeof(T)}) : -1;
      const int64_t col = off >= 0 ? off % (step_ * int64_t{sizeof(T)}) : -1;
      const bool inside = off >= 0 && row < rows_ && col < n_ * int64_t{sizeof(T)};
      if (!inside && *q != 0xC3) return false;
    }
    return true;
  }
  std::vector<T> rows() const {
    std::vector<T> out;
    for (int64_t y = 0; y < rows_; ++y) out.insert(out.end(), p_ + y * step_, p_ + y * step_ + n_);
    return out;
  }

 private:
  int64_t n_, rows_, step_;
  GuardedBuffer buf_;
  T* p_;
};

const char* kindOf(bool vector) { return vector ? "vector" : "plain"; }

// ---- row and column passes ------------------------------------------------------------
const int64_t kLengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 127, 128, 129, 200};

template <typename T>
struct Passes;
// The 16-bit passes (no first-row argument).
#define MTEST_PASSES_16(T, sfx)                                                                           \
  template <>                                                                                             \
  struct Passes<T> {                                                                                      \
    static void row(Op op, const T* s, T* d, int64_t n, int64_t taps, int stride) {                       \
      (op == kDilate ? oxv::morph::dilateRowKernel_##sfx : oxv::morph::erodeRowKernel_##sfx)(s, d, n, taps, stride); \
    }                                                                                                     \
    static void column(Op op, const T* r, uint64_t pitch, T* d, int64_t n, int64_t taps, int64_t) {       \
      (op == kDilate ? oxv::morph::dilateColumnKernel_##sfx : oxv::morph::erodeColumnKernel_##sfx)(r, pitch, d, n, taps); \
    }                                                                                                     \
    static constexpr bool kFirst = false;                                                                 \
  };
MTEST_PASSES_16(int16_t, 16s)
MTEST_PASSES_16(uint16_t, 16u)
#undef MTEST_PASSES_16
template <>
struct Passes<float> {
  static void row(Op op, const float* s, float* d, int64_t n, int64_t taps, int stride) {
    (op == kDilate ? oxv::morph::dilateRowPass_32f : oxv::morph::erodeRowPass_32f)(s, d, n, taps, stride);
  }
  static void column(Op op, const float* r, uint64_t pitch, float* d, int64_t n, int64_t taps, int64_t first) {
    (op == kDilate ? oxv::morph::dilateColumnPass_32f : oxv::morph::erodeColumnPass_32f)(r, pitch, d, n, taps, first);
  }
  static constexpr bool kFirst = true;  // the column pass starts at a given slot
};

template <typename T>
void checkPasses() {
  uint32_t seed = 10;
  const std::vector<int> strides = std::is_floating_point_v<T> ? std::vector<int>{1, 3, 4} : std::vector<int>{1};
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : kLengths)
        for (const int64_t taps : {1, 2, 3, 4, 5, 7, 8, 9, 17}) {
          for (const int stride : strides) {
            SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " row n " << n << " taps "
                                            << taps << " stride " << stride);
            const int64_t need = n + (taps - 1) * stride;
            Guarded<T> src(need);
            fillSpecial(src.data(), need, ++seed);
            Fenced<T> dst(n, 1, static_cast<int>(seed % 16) * static_cast<int>(sizeof(T)));
            Passes<T>::row(op, src.data(), dst.data(), n, taps, stride);
            std::vector<T> expected;
            for (int64_t i = 0; i < n; ++i)
              expected.push_back(passFold<T>(op, taps, [&](int64_t k) { return src.data()[i + k * stride]; }));
            ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
            ASSERT_TRUE(dst.fenceIntact());
          }
          for (const int64_t first : {int64_t{0}, taps / 2, taps - 1}) {
            if (first != 0 && !Passes<T>::kFirst) continue;
            SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " column n " << n
                                            << " rows " << taps << " first " << first);
            const int64_t pitch = (seed % 2) ? n : (n + 15) / 16 * 16;
            Guarded<T> ring((taps - 1) * pitch + n);  // the last ring row ends at the guard
            fillSpecial(ring.data(), (taps - 1) * pitch + n, ++seed);
            Fenced<T> dst(n, 1, static_cast<int>(seed % 16) * static_cast<int>(sizeof(T)));
            Passes<T>::column(op, ring.data(), static_cast<uint64_t>(pitch), dst.data(), n, taps, first);
            std::vector<T> expected;
            for (int64_t i = 0; i < n; ++i)
              expected.push_back(passFold<T>(op, taps, [&](int64_t k) {
                return ring.data()[((first + k) % taps) * pitch + i];
              }));
            ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
            ASSERT_TRUE(dst.fenceIntact());
          }
        }
  }
}

TEST(MorphKernelTypes, Passes16s) { checkPasses<int16_t>(); }
TEST(MorphKernelTypes, Passes16u) { checkPasses<uint16_t>(); }
TEST(MorphKernelTypes, Passes32f) { checkPasses<float>(); }

// Counts of 0 or below write the start value and read nothing; lengths of 0
// or below touch nothing.
TEST(MorphKernelTypes, DegenerateCounts) {
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode}) {
      Fenced<float> f(40, 1, 4);
      Passes<float>::row(op, nullptr, f.data(), 40, 0, 1);
      EXPECT_EQ(f.rows(), std::vector<float>(40, start<float>(op)));
      Passes<float>::column(op, nullptr, 64, f.data(), 40, -1, 0);
      EXPECT_EQ(f.rows(), std::vector<float>(40, start<float>(op)));
      Fenced<uint16_t> u(40, 1, 2);
      Passes<uint16_t>::row(op, nullptr, u.data(), 40, 0, 1);
      EXPECT_EQ(u.rows(), std::vector<uint16_t>(40, start<uint16_t>(op)));
      Fenced<int16_t> s(40, 1, 2);
      Passes<int16_t>::column(op, nullptr, 64, s.data(), 40, 0, 0);
      EXPECT_EQ(s.rows(), std::vector<int16_t>(40, start<int16_t>(op)));
      Fenced<float> untouched(40, 1, 4);
      Passes<float>::row(op, nullptr, untouched.data(), 0, 3, 1);
      Passes<float>::column(op, nullptr, 64, untouched.data(), -3, 3, 0);
      EXPECT_TRUE(untouched.fenceIntact());
      for (float v : untouched.rows()) EXPECT_EQ(bitsOf(v), 0xC3C3C3C3u);
      EXPECT_TRUE(f.fenceIntact() && u.fenceIntact() && s.fenceIntact());
    }
  }
}

// ---- the separable walk ------------------------------------------------------------------
// The ring area the walks are given, exactly as large as the body area
// guarantees: mH x pitch elements, and for the integer types the bytes the
// vector walk may move its rows forward by (morphRingBytes).
template <typename T>
int64_t ringBytes(int64_t pitch, int64_t mW, int64_t mH, int64_t ch) {
  if constexpr (std::is_integral_v<T>) return oxv::morph::morphRingBytes<T>(pitch, mW, mH, ch);
  else return mH * pitch * static_cast<int64_t>(sizeof(T));
}

// The elements of a walk over `rows` destination rows of n elements: each the
// column fold, top to bottom, of the row folds of its window rows (mW taps ch
// elements apart, mH rows step elements apart).
template <typename T>
std::vector<T> walkExpected(Op op, const T* src, int64_t step, int64_t n, int64_t rows, int64_t mW,
                            int64_t mH, int ch) {
  std::vector<T> expected;
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < n; ++x)
      expected.push_back(passFold<T>(op, mH, [&](int64_t r) {
        return passFold<T>(op, mW, [&](int64_t k) { return src[(y + r) * step + x + k * ch]; });
      }));
  return expected;
}

// Each destination row: the column fold, top to bottom, of the row folds of
// its window rows; the ring exactly ringBytes before a guard page.
template <typename T>
void checkWalk() {
  struct Shape {
    int64_t n, rows, mW, mH;
    int ch;
  };
  std::vector<Shape> shapes;
  const std::vector<int> chs = std::is_floating_point_v<T> ? std::vector<int>{1, 3, 4} : std::vector<int>{1};
  for (const int64_t mW : {1, 2, 3, 5, 9, 15, 17, 33})
    for (const int64_t mH : {1, 2, 3, 4, 5, 7, 15})
      for (const int ch : chs) shapes.push_back({(mW * 29 + mH * 13 + ch) % 300 + 1, (mW + mH) % 9 + 1, mW, mH, ch});
  shapes.push_back({700, 6, 21, 7, 1});
  shapes.push_back({5, 40, 5, 5, 1});    // a narrow piece (a border strip)
  shapes.push_back({2, 300, 3, 9, 1});
  // One-channel rows of whole vector blocks, one lane past them and one short
  // of them, under masks of fewer than 9 columns.
  for (const int64_t n : {64, 65, 127, 1029})
    for (const int64_t mW : {1, 2, 3, 4, 5, 8})
      shapes.push_back({n, (n + mW) % 7 + 6, mW, mW == 8 ? 3 : mW + 1, 1});
  uint32_t seed = 900;
  for (const Shape& sh : shapes)
    for (const Op op : {kDilate, kErode})
      for (const bool vector : {true, false}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " len " << sh.n << " rows "
                                        << sh.rows << " mask " << sh.mW << "x" << sh.mH << " C" << sh.ch);
        const int64_t need = sh.n + (sh.mW - 1) * sh.ch, step = need + (seed % 2);
        const int64_t srcRows = sh.rows + sh.mH - 1;
        Guarded<T> src((srcRows - 1) * step + need);
        fillSpecial(src.data(), (srcRows - 1) * step + need, ++seed);
        const int64_t pitch = oxv::morph::morphRingPitch<T>(sh.n, sh.n / sh.ch);
        GuardedBuffer ring(static_cast<size_t>(ringBytes<T>(pitch, sh.mW, sh.mH, sh.ch)), 32);
        Fenced<T> dst(sh.n, sh.rows, static_cast<int>(seed % 8) * 4);
        auto* walk = op == kDilate ? oxv::morph::chosenRingWalk<T, MorphOpDilate> : oxv::morph::chosenRingWalk<T, MorphOpErode>;
        walk(src.data(), step, dst.data(), dst.step(), sh.n, sh.rows, sh.mW, sh.mH, sh.ch,
             reinterpret_cast<T*>(ring.data()), pitch);
        ASSERT_EQ(bitsOf(dst.rows()), bitsOf(walkExpected<T>(op, src.data(), step, sh.n, sh.rows, sh.mW, sh.mH, sh.ch)));
        ASSERT_TRUE(dst.fenceIntact());
      }
}

// Source rows hinted ahead: under a reported cache of 0 bytes every plane
// takes the hinting four-row steps of the integer walk.  Planes of four to
// thirteen rows (the last steps hinting fewer rows than four, or none), rows
// across the 512-byte row-pass chunks and odd lengths, direct and doubled
// row passes; 8u with one, three and four channels.  The elements are the fold of
// each window, worked out separably here; sources end exactly at the reach of
// the last window, the ring exactly ringBytes before a guard page.
template <typename T>
void checkWalkHinted() {
  const auto scoped = oxvtest::ScopedFakeCache::ofSize(0);
  oxv::simd::ScopedKernelChoice choice(true);
  uint32_t seed = 1300 + sizeof(T);
  for (const int64_t n : {int64_t{33}, int64_t{131}, int64_t{263}, int64_t{513}, int64_t{1031}})
    for (const int64_t mW : {3, 5, 9, 15})
      for (const int64_t mH : {4, 7, 15})
        for (const int ch : sizeof(T) == 1 ? std::vector<int>{1, 3, 4} : std::vector<int>{1})  // 16-bit: one channel
          for (const int64_t rows : {4, 5, 6, 7, 8, 11, 13})
            for (const Op op : {kDilate, kErode}) {
              if ((n + mW + mH + rows + ch) % 3 != 0) continue;  // a third of the combinations
              SCOPED_TRACE(testing::Message() << opName(op) << " len " << n << " rows " << rows << " mask " << mW
                                              << "x" << mH << " C" << ch);
              const int64_t need = n + (mW - 1) * ch, step = need + (seed % 2) * 3;
              const int64_t srcRows = rows + mH - 1;
              Guarded<T> src((srcRows - 1) * step + need);
              fillSpecial(src.data(), (srcRows - 1) * step + need, ++seed);
              const int64_t pitch = oxv::morph::morphRingPitch<T>(n, n / ch);
              GuardedBuffer ring(static_cast<size_t>(ringBytes<T>(pitch, mW, mH, ch)), 32);
              Fenced<T> dst(n, rows, static_cast<int>(seed % 8) * 4);
              auto* walk = op == kDilate ? oxv::morph::chosenRingWalk<T, MorphOpDilate>
                                         : oxv::morph::chosenRingWalk<T, MorphOpErode>;
              walk(src.data(), step, dst.data(), dst.step(), n, rows, mW, mH, ch, reinterpret_cast<T*>(ring.data()),
                   pitch);
              std::vector<T> across(static_cast<size_t>(srcRows * n));
              for (int64_t y = 0; y < srcRows; ++y)
                for (int64_t x = 0; x < n; ++x) {
                  T v = start<T>(op);
                  for (int64_t k = 0; k < mW; ++k) v = stepOf(op, v, src.data()[y * step + x + k * ch]);
                  across[static_cast<size_t>(y * n + x)] = v;
                }
              std::vector<T> expected;
              for (int64_t y = 0; y < rows; ++y)
                for (int64_t x = 0; x < n; ++x) {
                  T v = start<T>(op);
                  for (int64_t r = 0; r < mH; ++r) v = stepOf(op, v, across[static_cast<size_t>((y + r) * n + x)]);
                  expected.push_back(v);
                }
              ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
              ASSERT_TRUE(dst.fenceIntact());
            }
}

TEST(MorphKernelTypes, WalkHinted8u) { checkWalkHinted<uint8_t>(); }
TEST(MorphKernelTypes, WalkHinted16s) { checkWalkHinted<int16_t>(); }
TEST(MorphKernelTypes, WalkHinted16u) { checkWalkHinted<uint16_t>(); }

// Ordinary values (small integers, so windows hold repeated values and +0)
// with special values at the listed elements: the vector kernels fold
// windows of ordinary values in other groupings and keep the documented
// order where a window meets a NaN, an infinity or -0.
void fillSparse(float* p, int64_t count, uint32_t seed, const std::vector<int64_t>& at) {
  std::mt19937 rng(seed);
  for (int64_t i = 0; i < count; ++i) p[i] = static_cast<float>(static_cast<int>(rng() % 7) - 3);
  const float specials[] = {floatOf(0x7FC00000u | 0x1234u), -0.0f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), floatOf(0xFFC00000u | 0x77u)};
  for (size_t k = 0; k < at.size(); ++k)
    if (at[k] >= 0 && at[k] < count) p[at[k]] = specials[(seed + k) % 5];
}

// The 32f walk with source rows requested ahead: under a reported cache of
// 0 bytes every plane hints the rows the next four-row step adds (planes
// under 4 MiB are not streamed).  Planes of four to thirteen rows (the last
// steps hinting fewer rows than four, or none), one, three and four
// channels, direct and doubled row passes, rows of ordinary values with a
// special value on some rows (the walk leaves the grouping of clean rows
// there and comes back to it); bit for bit against the documented order.
TEST(MorphKernelTypes, WalkHinted32f) {
  const auto scoped = oxvtest::ScopedFakeCache::ofSize(0);
  oxv::simd::ScopedKernelChoice choice(true);
  uint32_t seed = 1400;
  for (const int64_t n : {int64_t{33}, int64_t{131}, int64_t{263}, int64_t{1031}})
    for (const int64_t mW : {3, 5, 9, 15})
      for (const int64_t mH : {4, 7, 15})
        for (const int ch : {1, 3, 4})
          for (const int64_t rows : {4, 5, 6, 7, 9, 13})
            for (const Op op : {kDilate, kErode}) {
              if ((n + mW + mH + rows + ch) % 3 != 0) continue;  // a third of the combinations
              SCOPED_TRACE(testing::Message() << opName(op) << " len " << n << " rows " << rows << " mask " << mW
                                              << "x" << mH << " C" << ch);
              const int64_t need = n + (mW - 1) * ch, step = need + (seed % 2) * 3;
              const int64_t srcRows = rows + mH - 1;
              const int64_t count = (srcRows - 1) * step + need;
              Guarded<float> src(count);
              // One special value in a row at most every third row, none on some planes.
              std::vector<int64_t> at;
              if (seed % 4 != 0)
                for (int64_t y = static_cast<int64_t>(seed % 3); y < srcRows; y += 3 + static_cast<int64_t>(seed % 5))
                  at.push_back(y * step + static_cast<int64_t>((seed * 7 + y * 13) % static_cast<uint32_t>(need)));
              fillSparse(src.data(), count, ++seed, at);
              const int64_t pitch = oxv::morph::morphRingPitch<float>(n, n / ch);
              GuardedBuffer ring(static_cast<size_t>(mH * pitch) * sizeof(float), 32);
              Fenced<float> dst(n, rows, static_cast<int>(seed % 8) * 4);
              auto* walk = op == kDilate ? oxv::morph::chosenRingWalk<float, MorphOpDilate>
                                         : oxv::morph::chosenRingWalk<float, MorphOpErode>;
              walk(src.data(), step, dst.data(), dst.step(), n, rows, mW, mH, ch,
                   reinterpret_cast<float*>(ring.data()), pitch);
              ASSERT_EQ(bitsOf(dst.rows()), bitsOf(walkExpected<float>(op, src.data(), step, n, rows, mW, mH, ch)));
              ASSERT_TRUE(dst.fenceIntact());
            }
}

// The walk with its destination rows streamed (as a composite's last pass
// asks on large planes): the first chunk of each step ends at an aligned
// destination element, so rows a little past one chunk leave a last chunk
// too short for the doubled row passes, which then fold their taps beside
// chunks that fold runs inside the step.  Rows across one and more chunks,
// destinations at every 4-byte offset, rings of four rows (no shared rows)
// and more; 32f rows of ordinary values with a special value on some rows,
// 16u of any values.  Bit for bit against the fold of each window.
template <typename T>
void checkWalkStreamed() {
  const oxv::morph::MorphStreamScope streamed(true);
  oxv::simd::ScopedKernelChoice choice(true);
  uint32_t seed = 1500 + sizeof(T);
  const int64_t chunk = 512 / static_cast<int64_t>(sizeof(T));
  for (const int64_t n : {chunk + 6, chunk + 17, chunk + 40, 2 * chunk + 9, 3 * chunk + 70})
    for (const int64_t mW : {9, 15})
      for (const int64_t mH : {4, 5, 15})
        for (const int ch : std::is_floating_point_v<T> ? std::vector<int>{1, 3, 4} : std::vector<int>{1})
          for (const int offset : {0, 4, 12, 28})
            for (const Op op : {kDilate, kErode}) {
              const int64_t rows = 4 + static_cast<int64_t>(seed % 6);
              SCOPED_TRACE(testing::Message() << opName(op) << " len " << n << " rows " << rows << " mask " << mW
                                              << "x" << mH << " C" << ch << " offset " << offset);
              const int64_t need = n + (mW - 1) * ch, step = need + (seed % 2) * 3;
              const int64_t srcRows = rows + mH - 1;
              const int64_t count = (srcRows - 1) * step + need;
              Guarded<T> src(count);
              if constexpr (std::is_floating_point_v<T>) {
                std::vector<int64_t> at;
                if (seed % 3 == 0) at.push_back(static_cast<int64_t>(seed % static_cast<uint32_t>(count)));
                fillSparse(src.data(), count, ++seed, at);
              } else {
                fillSpecial(src.data(), count, ++seed);
              }
              const int64_t pitch = oxv::morph::morphRingPitch<T>(n, n / ch);
              GuardedBuffer ring(static_cast<size_t>(ringBytes<T>(pitch, mW, mH, ch)), 32);
              Fenced<T> dst(n, rows, offset);
              auto* walk = op == kDilate ? oxv::morph::chosenRingWalk<T, MorphOpDilate>
                                         : oxv::morph::chosenRingWalk<T, MorphOpErode>;
              walk(src.data(), step, dst.data(), dst.step(), n, rows, mW, mH, ch, reinterpret_cast<T*>(ring.data()),
                   pitch);
              ASSERT_EQ(bitsOf(dst.rows()), bitsOf(walkExpected<T>(op, src.data(), step, n, rows, mW, mH, ch)));
              ASSERT_TRUE(dst.fenceIntact());
            }
}
TEST(MorphKernelTypes, WalkStreamed32f) { checkWalkStreamed<float>(); }
TEST(MorphKernelTypes, WalkStreamed16u) { checkWalkStreamed<uint16_t>(); }

TEST(MorphKernelTypes, Walk16s) { checkWalk<int16_t>(); }
TEST(MorphKernelTypes, Walk16u) { checkWalk<uint16_t>(); }
TEST(MorphKernelTypes, Walk32f) { checkWalk<float>(); }
// Under every cache the query may report (the walks choose their stores and
// hints by it).
TEST(MorphKernelTypes, Walk32fUnderEveryCache) {
  for (const oxvtest::FakeCache cache : oxvtest::kCacheScenarios) {
    SCOPED_TRACE(testing::Message() << "cache status " << cache.status << " size " << cache.sizeBytes);
    oxvtest::ScopedFakeCache scoped(cache);
    checkWalk<float>();
  }
}

// The 16-bit walk with three and four interleaved channels (no export passes
// them, the kernels take any count): the ring laid as the bodies lay it,
// exactly ringBytes (rows of morphRingPitch) before a guard page, holds every
// row's elements; each output the fold of its window, channel by channel.
template <typename T>
void checkWalkChannels16() {
  struct Shape {
    int64_t pixels, rows, mW, mH;
  };
  const Shape shapes[] = {{1, 3, 3, 3},  {2, 4, 5, 2},  {3, 2, 1, 4},   {5, 7, 9, 5},  {11, 5, 15, 3},
                          {17, 9, 3, 7}, {33, 6, 17, 4}, {40, 4, 33, 2}, {97, 5, 5, 9}, {130, 3, 9, 15}};
  uint32_t seed = 2100 + sizeof(T);
  for (const Shape& sh : shapes)
    for (const int ch : {3, 4})
      for (const Op op : {kDilate, kErode})
        for (const bool vector : {true, false}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          const int64_t n = sh.pixels * ch;
          SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " pixels " << sh.pixels
                                          << " C" << ch << " rows " << sh.rows << " mask " << sh.mW << "x" << sh.mH);
          const int64_t need = n + (sh.mW - 1) * ch, step = need + (seed % 2);
          const int64_t srcRows = sh.rows + sh.mH - 1;
          Guarded<T> src((srcRows - 1) * step + need);
          fillSpecial(src.data(), (srcRows - 1) * step + need, ++seed);
          const int64_t pitch = oxv::morph::morphRingPitch<T>(n, sh.pixels);
          ASSERT_GE(pitch, n);
          GuardedBuffer ring(static_cast<size_t>(ringBytes<T>(pitch, sh.mW, sh.mH, ch)), 32);
          Fenced<T> dst(n, sh.rows, static_cast<int>(seed % 8) * 2);
          auto* walk = op == kDilate ? oxv::morph::chosenRingWalk<T, MorphOpDilate>
                                     : oxv::morph::chosenRingWalk<T, MorphOpErode>;
          walk(src.data(), step, dst.data(), dst.step(), n, sh.rows, sh.mW, sh.mH, ch,
               reinterpret_cast<T*>(ring.data()), pitch);
          std::vector<T> expected;
          for (int64_t y = 0; y < sh.rows; ++y)
            for (int64_t x = 0; x < n; ++x) {
              T v = start<T>(op);
              for (int64_t r = 0; r < sh.mH; ++r)
                for (int64_t k = 0; k < sh.mW; ++k) v = stepOf(op, v, src.data()[(y + r) * step + x + k * ch]);
              expected.push_back(v);
            }
          ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
          ASSERT_TRUE(dst.fenceIntact());
        }
}

TEST(MorphKernelTypes, WalkChannels16s) { checkWalkChannels16<int16_t>(); }
TEST(MorphKernelTypes, WalkChannels16u) { checkWalkChannels16<uint16_t>(); }

// ---- full 3x3 ------------------------------------------------------------------------------
// v = step(step(s0, s1), s2) per column; dst = step(v[j + 2d], step(v[j + d], v[j])).
template <typename T, class Fn>
void check3x3(const Fn& fn, int d, const std::vector<int64_t>& lengths, const std::vector<int>& aligns,
              int64_t maxRows) {
  uint32_t seed = static_cast<uint32_t>(d * 100 + sizeof(T));
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : lengths)
        for (int64_t rows = 1; rows <= maxRows; ++rows)
          for (const int align : aligns) {
            SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " d " << d << " len " << n
                                            << " rows " << rows << " align " << align);
            // Source rows exactly as long as needed, the last one ending at the guard.
            const int64_t need = n + 2 * d, step = need + (rows % 2) * 3;
            Guarded<T> src((rows + 1) * step + need);
            fillSpecial(src.data(), (rows + 1) * step + need, ++seed);
            Fenced<T> dst(n, rows, align);
            fn(op, src.data(), step, dst.data(), dst.step(), n, rows);
            std::vector<T> expected;
            for (int64_t y = 0; y < rows; ++y) {
              const T* s = src.data() + y * step;
              auto v = [&](int64_t x) { return stepOf(op, stepOf(op, s[x], s[step + x]), s[2 * step + x]); };
              for (int64_t j = 0; j < n; ++j) expected.push_back(stepOf(op, v(j + 2 * d), stepOf(op, v(j + d), v(j))));
            }
            ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
            ASSERT_TRUE(dst.fenceIntact());
          }
  }
}

TEST(MorphKernelTypes, Full3x3_16u) {
  std::vector<int64_t> widths;
  for (int64_t w = 1; w <= 65; ++w) widths.push_back(w);
  widths.push_back(130);
  std::vector<int> aligns;
  for (int a = 0; a < 32; a += 2) aligns.push_back(a);
#ifdef OXV_SANITIZE_BUILD
  aligns = {0, 2, 14, 30};
#endif
  check3x3<uint16_t>(
      [](Op op, const uint16_t* s, int64_t ss, uint16_t* d, int64_t ds, int64_t n, int64_t rows) {
        (op == kDilate ? oxv::morph::dilate3x3_16u_C1R : oxv::morph::erode3x3_16u_C1R)(s, ss, d, ds, n, rows, 3, 3);
      },
      1, widths, aligns, 5);
}

TEST(MorphKernelTypes, Full3x3_32f) {
  const std::vector<int64_t> lengths = {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 48, 64, 65, 100};
  std::vector<int> aligns;
  for (int a = 0; a < 32; a += 4) aligns.push_back(a);
  for (const int d : {1, 3, 4}) {
    auto* dil = d == 1 ? oxv::morph::dilate3x3_32f_C1R : d == 3 ? oxv::morph::dilate3x3_32f_C3R : oxv::morph::dilate3x3_32f_C4R;
    auto* ero = d == 1 ? oxv::morph::erode3x3_32f_C1R : d == 3 ? oxv::morph::erode3x3_32f_C3R : oxv::morph::erode3x3_32f_C4R;
    check3x3<float>(
        [&](Op op, const float* s, int64_t ss, float* o, int64_t ds, int64_t n, int64_t rows) {
          (op == kDilate ? dil : ero)(s, ss, o, ds, n, rows);
        },
        d, lengths, aligns, 3);
  }
}

// The full 3x3 on destinations written past the cache (a reported cache of
// 0 bytes: planes of at least 4 MiB stream), where four-row steps tally
// their new source rows as they fold them and request the next step's rows
// ahead.  One to thirteen rows (steps of four, then single rows; the last
// steps hinting fewer rows, or none), rows shorter than two vectors, odd
// lengths, one, three and four channels, destinations on and off a vector
// boundary; special values in the first rows, in rows 2 .. 5 of a step, in
// the last 2d elements of a row only (which the tally of the folds does not
// reach), in the last source rows, and none.  Bit for bit against the
// documented order, on sources ending at the last element read.
TEST(MorphKernelTypes, Full3x3_32fPastTheCache) {
  const auto scoped = oxvtest::ScopedFakeCache::ofSize(0);
  oxv::simd::ScopedKernelChoice choice(true);
  constexpr int64_t kPlane = int64_t{4} << 20;  // bytes
  // Where the special values go: kRow at (row, element), kTail in the last 2d elements of a row.
  enum Place { kNone, kFirstRows, kStepRows, kTail, kLastRows };
  struct Case {
    int d;
    int64_t rows;
    int64_t extra;  // elements beyond the 4 MiB a row needs (rows 0: the row length, rows to 4 MiB)
    int align;
    Place place;
  };
  std::vector<Case> cases;
  for (int64_t rows = 1; rows <= 13; ++rows)
    cases.push_back({rows % 3 == 0 ? 3 : rows % 3 == 1 ? 1 : 4, rows, 2 * rows + 1, static_cast<int>(rows % 4) * 12,
                     static_cast<Place>(rows % 5)});
  // Short rows (extra: the row length), many rows: 31 and 20 elements (a few units), 5 (fewer than two units).
  cases.push_back({1, 0, 31, 4, kStepRows});
  cases.push_back({4, 0, 20, 0, kTail});
  cases.push_back({3, 0, 5, 8, kFirstRows});
  cases.push_back({3, 8, 5, 0, kTail});
  cases.push_back({1, 12, 3, 8, kStepRows});
  uint32_t seed = 1500;
  for (const Case& c : cases)
    for (const Op op : {kDilate, kErode}) {
      const int64_t n = c.rows > 0 ? kPlane / 4 / c.rows + c.extra : c.extra;
      const int64_t rows = c.rows > 0 ? c.rows : kPlane / 4 / n + 7;
      SCOPED_TRACE(testing::Message() << opName(op) << " d " << c.d << " len " << n << " rows " << rows << " align "
                                      << c.align << " place " << c.place);
      const int64_t need = n + 2 * c.d, step = need + (rows % 2) * 3;
      const int64_t count = (rows + 1) * step + need;
      std::vector<int64_t> at;
      const auto pos = [&](int64_t y, int64_t x) { at.push_back(y * step + x); };
      switch (c.place) {
        case kNone: break;
        case kFirstRows: pos(0, n / 2); pos(1, 3); break;
        case kStepRows: pos(2, n / 3); pos(5, n - 1); pos(std::min<int64_t>(9, rows + 1), 0); break;
        case kTail: pos(std::min<int64_t>(3, rows + 1), need - 1); pos(rows / 2, need - 2 * c.d); break;
        case kLastRows: pos(rows, n / 5); pos(rows + 1, need - 1); break;
      }
      Guarded<float> src(count);
      fillSparse(src.data(), count, ++seed, at);
      Fenced<float> dst(n, rows, c.align);
      auto* k = c.d == 1   ? (op == kDilate ? oxv::morph::dilate3x3_32f_C1R : oxv::morph::erode3x3_32f_C1R)
                : c.d == 3 ? (op == kDilate ? oxv::morph::dilate3x3_32f_C3R : oxv::morph::erode3x3_32f_C3R)
                           : (op == kDilate ? oxv::morph::dilate3x3_32f_C4R : oxv::morph::erode3x3_32f_C4R);
      k(src.data(), step, dst.data(), dst.step(), n, rows);
      std::vector<float> expected;
      expected.reserve(static_cast<size_t>(n * rows));
      for (int64_t y = 0; y < rows; ++y) {
        const float* s = src.data() + y * step;
        auto v = [&](int64_t x) { return stepOf(op, stepOf(op, s[x], s[step + x]), s[2 * step + x]); };
        for (int64_t j = 0; j < n; ++j) expected.push_back(stepOf(op, v(j + 2 * c.d), stepOf(op, v(j + c.d), v(j))));
      }
      ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
      ASSERT_TRUE(dst.fenceIntact());
    }
}

// ---- arbitrary masks ---------------------------------------------------------------------------
template <typename T>
using MaskFn = void (*)(const T*, int64_t, T*, int64_t, int64_t, int64_t, int64_t, int64_t, const uint8_t*,
                        uint32_t, int32_t);

template <typename T>
MaskFn<T> maskKernel(Op op) {
  if constexpr (std::is_same_v<T, int16_t>) return op == kDilate ? oxv::morph::dilateMask_16s : oxv::morph::erodeMask_16s;
  else if constexpr (std::is_same_v<T, uint16_t>) return op == kDilate ? oxv::morph::dilateMask_16u : oxv::morph::erodeMask_16u;
  else return op == kDilate ? oxv::morph::dilateMask_32f : oxv::morph::erodeMask_32f;
}

// The fold from the start value over the selected elements, rows from the
// top, columns from the left, on a source ending at the last element read.
template <typename T>
void checkMask(const MaskBlock& b, Op op, int64_t n, int64_t rows, int ch, uint32_t seed) {
  int64_t lastRow = -1, lastCol = -1;
  for (int r = 0; r < b.h1; ++r)
    for (int c = 0; c < b.w1; ++c)
      if (b.copy[r * b.w1 + c] != 0) lastRow = r;
  for (int c = 0; c < b.w1; ++c)
    if (lastRow >= 0 && b.copy[lastRow * b.w1 + c] != 0) lastCol = c;
  const int64_t step = n + (b.w1 - 1) * ch + (seed % 3);
  const int64_t count = lastRow < 0 ? 1 : (rows - 1 + lastRow) * step + n + lastCol * ch;
  Guarded<T> src(count);
  fillSpecial(src.data(), count, seed);
  Fenced<T> dst(n, rows, static_cast<int>(seed % 8) * static_cast<int>(sizeof(T)));
  maskKernel<T>(op)(src.data(), step, dst.data(), dst.step(), n, rows, b.w1, b.h1, b.copy, b.flags, ch);
  const std::vector<T> expected = maskReference<T>(b, src.data(), step, n, rows, ch, start<T>(op),
                                                   [op](T a, T v) { return stepOf(op, a, v); });
  ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
  ASSERT_TRUE(dst.fenceIntact());
}

std::vector<Mask> typeMasks() {
  std::vector<Mask> masks = tapCountMasks();
  masks.push_back(maskFrom("empty rows", {"00000", "11100", "00000", "01101", "00000"}));
  masks.push_back(cross3());
  masks.push_back(disk7());
  masks.push_back(randomMask(7, 5, 31, 0.4));
  masks.push_back(rectMask(4, 2));  // even: padded
  return masks;
}

template <typename T>
void checkMasks() {
  const int64_t lengths[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 129};
  const std::vector<int> chs = std::is_floating_point_v<T> ? std::vector<int>{1, 3, 4} : std::vector<int>{1};
  uint32_t seed = 300;
  for (const Mask& m : typeMasks()) {
    const MaskBlock b = maskBlock(m);
    for (const bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      for (const Op op : {kDilate, kErode})
        for (const int ch : chs)
          for (const int64_t n : lengths)
            for (const int64_t rows : {int64_t{1}, int64_t{3}, int64_t{4}, int64_t{5}, int64_t{9}}) {
              SCOPED_TRACE(testing::Message() << m.name << " " << kindOf(vector) << " " << opName(op) << " C" << ch
                                              << " len " << n << " rows " << rows);
              checkMask<T>(b, op, n, rows, ch, ++seed);
            }
    }
  }
}

TEST(MorphKernelTypes, Mask16s) { checkMasks<int16_t>(); }
TEST(MorphKernelTypes, Mask16u) { checkMasks<uint16_t>(); }
TEST(MorphKernelTypes, Mask32f) { checkMasks<float>(); }

// 31x31 with one zero: far past the offset table, the list path throughout.
TEST(MorphKernelTypes, MaskManyTaps) {
  Mask m = rectMask(31, 31);
  m.bytes[480] = 0;
  const MaskBlock b = maskBlock(m);
  uint32_t seed = 77;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode})
      for (const int64_t n : {int64_t{3}, int64_t{40}}) {
        SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << opName(op) << " len " << n);
        checkMask<uint16_t>(b, op, n, 5, 1, ++seed);
        checkMask<float>(b, op, n, 2, 3, ++seed);
      }
  }
}

// The 3x3 cross of 32f folds windows of ordinary values four rows at a time
// in its own grouping and the others in list order: one NaN, infinity, -0 or
// finite extreme at each position of the source in turn (the unread corners
// and sides included), among ordinary values, gives the bits of the list
// order, for rows in a four-row step and after it, lengths below and above a
// vector, on a source ending at the last element the cross reads.
TEST(MorphKernelTypes, Cross3OneSpecial32f) {
  const MaskBlock b = maskBlock(cross3());
  ASSERT_NE(b.flags & oxv::morph::MorphMaskPattern, 0u);
  const float specials[] = {floatOf(0x7FC01234u), floatOf(0xFFC00077u), -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX};
  uint32_t seed = 900;
  oxv::simd::ScopedKernelChoice choice(true);
  for (const int ch : {1, 3})
    for (const int64_t n : {int64_t{5}, int64_t{17}, int64_t{40}})
      for (const int64_t rows : {int64_t{5}, int64_t{8}})
        for (const Op op : {kDilate, kErode}) {
          const int64_t step = n + 2 * ch + 1;
          const int64_t count = (rows + 1) * step + n + ch;  // the last row reads [ch, n + ch)
          Guarded<float> src(count);
          std::mt19937 rng(++seed);
          for (int64_t i = 0; i < count; ++i)
            src.data()[i] = static_cast<float>(static_cast<int>(rng() % 41) - 20) / 4;
          for (int64_t at = 0; at < count; ++at) {
            const float kept = src.data()[at];
            src.data()[at] = specials[(at + seed) % 7];
            SCOPED_TRACE(testing::Message() << opName(op) << " C" << ch << " len " << n << " rows " << rows
                                            << " special at row " << at / step << " element " << at % step);
            Fenced<float> dst(n, rows, static_cast<int>(at % 8) * 4);
            maskKernel<float>(op)(src.data(), step, dst.data(), dst.step(), n, rows, b.w1, b.h1, b.copy,
                                  b.flags, ch);
            const std::vector<float> expected = maskReference<float>(
                b, src.data(), step, n, rows, ch, start<float>(op), [op](float a, float v) { return stepOf(op, a, v); });
            ASSERT_EQ(bitsOf(dst.rows()), bitsOf(expected));
            ASSERT_TRUE(dst.fenceIntact());
            src.data()[at] = kept;
          }
        }
}

// Lists that select nothing: the start value everywhere, nothing read.
TEST(MorphKernelTypes, MaskEmptyLists) {
  const MaskBlock b = maskBlock(rectMask(3, 3, 0));
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Op op : {kDilate, kErode}) {
      Fenced<float> f(20, 3, 8);
      maskKernel<float>(op)(nullptr, 100, f.data(), f.step(), 20, 3, b.w1, b.h1, b.copy, 0, 3);
      EXPECT_EQ(bitsOf(f.rows()), bitsOf(std::vector<float>(60, start<float>(op))));
      Fenced<int16_t> s(20, 3, 2);
      maskKernel<int16_t>(op)(nullptr, 100, s.data(), s.step(), 20, 3, b.w1, b.h1, b.copy, 0, 1);
      EXPECT_EQ(s.rows(), std::vector<int16_t>(60, start<int16_t>(op)));
      EXPECT_TRUE(f.fenceIntact() && s.fenceIntact());
    }
  }
}

// The 16s kernels read the column lists as unsigned: a mask 40000 columns
// wide whose only element is its last column reads that column.
TEST(MorphKernelTypes, Mask16sWideColumns) {
  const int w = 40001;
  Mask m = rectMask(w, 1, 0);
  m.bytes[w - 1] = 1;
  const MaskBlock b = maskBlock(m);
  const int64_t n = 3;
  Guarded<int16_t> src(n + w - 1);
  for (int64_t i = 0; i < n + w - 1; ++i) src.data()[i] = static_cast<int16_t>(i % 1000 - 500);
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    Fenced<int16_t> dst(n, 1, 2);
    oxv::morph::dilateMask_16s(src.data(), n + w, dst.data(), dst.step(), n, 1, b.w1, b.h1, b.copy, b.flags, 1);
    EXPECT_EQ(dst.rows(), (std::vector<int16_t>{src.data()[w - 1], src.data()[w], src.data()[w + 1]}));
  }
}

// ---- 32f worked values -------------------------------------------------------------------------
const float kNaN = floatOf(0x7FC00123u);
const float kInf = std::numeric_limits<float>::infinity();

TEST(MorphKernelTypes, Fold32fWorkedValues) {
  struct Case {
    const char* name;
    Op op;
    std::vector<float> taps;
    float expected;
  };
  const Case cases[] = {
      {"5, NaN, 2, 0, 0: the NaN discards the 5", kDilate, {5, kNaN, 2, 0, 0}, 2},
      {"1, 2, 0, 0, NaN: NaN last", kDilate, {1, 2, 0, 0, kNaN}, kNaN},
      {"NaN, -inf x 4: the start value discarded too", kDilate, {kNaN, -kInf, -kInf, -kInf, -kInf}, -kInf},
      {"-inf x 5: the start value", kDilate, {-kInf, -kInf, -kInf, -kInf, -kInf}, -FLT_MAX},
      {"+inf x 4: erosion's start value", kErode, {kInf, kInf, kInf, kInf}, FLT_MAX},
      {"+0 then -0: the later", kDilate, {0.0f, -0.0f}, -0.0f},
      {"-0 then +0: the later", kDilate, {-0.0f, 0.0f}, 0.0f},
      {"erosion, -0 then +0", kErode, {-0.0f, 0.0f, 1}, 0.0f},
      {"three taps: no start value", kDilate, {-kInf, -kInf, -kInf}, -kInf},
      {"three taps, NaN first", kDilate, {kNaN, 1, 0}, 1},
      {"three taps, NaN second", kErode, {3, kNaN, 4}, 4},
      {"one tap: -inf meets the start value", kDilate, {-kInf}, -FLT_MAX},
      {"one tap: NaN copied", kDilate, {kNaN}, kNaN},
      {"one tap: -0 copied", kErode, {-0.0f}, -0.0f},
  };
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kindOf(vector) << " " << c.name);
      const int64_t taps = static_cast<int64_t>(c.taps.size());
      // Tap k of every element in row k of a ring, which a row pass with a
      // stride of n reads the same way.
      for (const int64_t n : {int64_t{1}, int64_t{8}, int64_t{31}, int64_t{32}, int64_t{33}, int64_t{64}, int64_t{70}}) {
        std::vector<float> ring(static_cast<size_t>(taps * n));
        for (int64_t k = 0; k < taps; ++k)
          for (int64_t i = 0; i < n; ++i) ring[k * n + i] = c.taps[k];
        std::vector<float> out(static_cast<size_t>(n));
        Passes<float>::column(c.op, ring.data(), static_cast<uint64_t>(n), out.data(), n, taps, 0);
        for (float v : out) ASSERT_EQ(bitsOf(v), bitsOf(c.expected)) << "column pass, len " << n;
        std::fill(out.begin(), out.end(), 1.0f);
        Passes<float>::row(c.op, ring.data(), out.data(), n, taps, static_cast<int>(n));
        for (float v : out) ASSERT_EQ(bitsOf(v), bitsOf(c.expected)) << "row pass, len " << n;
      }
    }
  }
}

}  // namespace
