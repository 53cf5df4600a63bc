// Accumulation into 32f images: the formula of every form against a plain
// reference (vector and plain kernels, odd widths, wide steps, guard pages,
// rounding modes), worked values where fusing shows, check order, pixel-order
// results on shared memory, and OpenCV's accumulate family as a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;

// Element type of the source planes; the accumulator is float in every form.
enum Src { k8u, k16u, k32f };
// The first three add a term to the accumulator, while kWeighted moves a value toward the source
// by the fraction alpha.
enum Op { kAdd, kSquare, kProduct, kWeighted };

using AccFn = std::function<StatusCode(const void* s1, int s1Step, const void* s2, int s2Step,
                                       const uint8_t* mask, int maskStep, float* d, int dStep,
                                       ImageSize roi, float alpha)>;

// One library function behind a common signature. src says how the untyped source bytes are read,
// while op, masked and c1r pick the branch of reference() that predicts the result. Most tests
// loop over all forms, so these fields must describe the function in call exactly.
struct Form {
  const char* name;
  Src src;
  Op op;
  bool masked;
  bool c1r;  // the weighted two-image form: dst = alpha * s1 + (1 - alpha) * s2
  AccFn call;
};

// Each macro makes a lambda that casts the source pointers to T and drops the arguments its
// function does not take. The tests can therefore pass a second source, a mask and alpha to any
// form without asking which of them it uses.
#define IR(fn, T)                                                                            \
  [](const void* s, int ss, const void*, int, const uint8_t*, int, float* d, int ds,         \
     ImageSize r, float) { return fn(static_cast<const T*>(s), ss, d, ds, r); }
#define IMR(fn, T)                                                                           \
  [](const void* s, int ss, const void*, int, const uint8_t* m, int ms, float* d, int ds,    \
     ImageSize r, float) { return fn(static_cast<const T*>(s), ss, m, ms, d, ds, r); }
// Both sources are cast to the same T, so a product form reads two planes of one element type.
#define PIR(fn, T)                                                                           \
  [](const void* s, int ss, const void* t, int ts, const uint8_t*, int, float* d, int ds,    \
     ImageSize r, float) {                                                                   \
    return fn(static_cast<const T*>(s), ss, static_cast<const T*>(t), ts, d, ds, r);         \
  }
#define PIMR(fn, T)                                                                          \
  [](const void* s, int ss, const void* t, int ts, const uint8_t* m, int ms, float* d,       \
     int ds, ImageSize r, float) {                                                           \
    return fn(static_cast<const T*>(s), ss, static_cast<const T*>(t), ts, m, ms, d, ds, r);  \
  }
// The weighted adapters are the ones that hand the last argument on as alpha.
#define WIR(fn, T)                                                                           \
  [](const void* s, int ss, const void*, int, const uint8_t*, int, float* d, int ds,         \
     ImageSize r, float a) { return fn(static_cast<const T*>(s), ss, d, ds, r, a); }
#define WIMR(fn, T)                                                                          \
  [](const void* s, int ss, const void*, int, const uint8_t* m, int ms, float* d, int ds,    \
     ImageSize r, float a) { return fn(static_cast<const T*>(s), ss, m, ms, d, ds, r, a); }

// The table is built once, on the first call, so the references and Form pointers that the tests
// hold stay valid. The names also serve as lookup keys in onePixel, CheckOrder and
// SharedMemoryFollowsPixelOrder, so a renamed form must be renamed there too.
const std::vector<Form>& forms() {
  static const std::vector<Form> k = {
      {"Add_8u32f_C1IR", k8u, kAdd, false, false, IR(oxviAdd_8u32f_C1IR, uint8_t)},
      {"Add_16u32f_C1IR", k16u, kAdd, false, false, IR(oxviAdd_16u32f_C1IR, uint16_t)},
      {"Add_8u32f_C1IMR", k8u, kAdd, true, false, IMR(oxviAdd_8u32f_C1IMR, uint8_t)},
      {"Add_16u32f_C1IMR", k16u, kAdd, true, false, IMR(oxviAdd_16u32f_C1IMR, uint16_t)},
      {"Add_32f_C1IMR", k32f, kAdd, true, false, IMR(oxviAdd_32f_C1IMR, float)},
      {"AddSquare_8u32f_C1IR", k8u, kSquare, false, false, IR(oxviAddSquare_8u32f_C1IR, uint8_t)},
      {"AddSquare_16u32f_C1IR", k16u, kSquare, false, false,
       IR(oxviAddSquare_16u32f_C1IR, uint16_t)},
      {"AddSquare_32f_C1IR", k32f, kSquare, false, false, IR(oxviAddSquare_32f_C1IR, float)},
      {"AddSquare_8u32f_C1IMR", k8u, kSquare, true, false,
       IMR(oxviAddSquare_8u32f_C1IMR, uint8_t)},
      {"AddSquare_16u32f_C1IMR", k16u, kSquare, true, false,
       IMR(oxviAddSquare_16u32f_C1IMR, uint16_t)},
      {"AddSquare_32f_C1IMR", k32f, kSquare, true, false, IMR(oxviAddSquare_32f_C1IMR, float)},
      {"AddProduct_8u32f_C1IR", k8u, kProduct, false, false,
       PIR(oxviAddProduct_8u32f_C1IR, uint8_t)},
      {"AddProduct_16u32f_C1IR", k16u, kProduct, false, false,
       PIR(oxviAddProduct_16u32f_C1IR, uint16_t)},
      {"AddProduct_32f_C1IR", k32f, kProduct, false, false, PIR(oxviAddProduct_32f_C1IR, float)},
      {"AddProduct_8u32f_C1IMR", k8u, kProduct, true, false,
       PIMR(oxviAddProduct_8u32f_C1IMR, uint8_t)},
      {"AddProduct_16u32f_C1IMR", k16u, kProduct, true, false,
       PIMR(oxviAddProduct_16u32f_C1IMR, uint16_t)},
      {"AddProduct_32f_C1IMR", k32f, kProduct, true, false,
       PIMR(oxviAddProduct_32f_C1IMR, float)},
      {"AddWeighted_8u32f_C1IR", k8u, kWeighted, false, false,
       WIR(oxviAddWeighted_8u32f_C1IR, uint8_t)},
      {"AddWeighted_16u32f_C1IR", k16u, kWeighted, false, false,
       WIR(oxviAddWeighted_16u32f_C1IR, uint16_t)},
      {"AddWeighted_32f_C1IR", k32f, kWeighted, false, false,
       WIR(oxviAddWeighted_32f_C1IR, float)},
      {"AddWeighted_8u32f_C1IMR", k8u, kWeighted, true, false,
       WIMR(oxviAddWeighted_8u32f_C1IMR, uint8_t)},
      {"AddWeighted_16u32f_C1IMR", k16u, kWeighted, true, false,
       WIMR(oxviAddWeighted_16u32f_C1IMR, uint16_t)},
      {"AddWeighted_32f_C1IMR", k32f, kWeighted, true, false,
       WIMR(oxviAddWeighted_32f_C1IMR, float)},
      {"AddWeighted_32f_C1R", k32f, kWeighted, false, true,
       [](const void* s, int ss, const void* t, int ts, const uint8_t*, int, float* d, int ds,
          ImageSize r, float a) {
         // Here d is pure output: the second source takes the role that the accumulator plays in
         // the other weighted forms.
         return oxviAddWeighted_32f_C1R(static_cast<const float*>(s), ss,
                                        static_cast<const float*>(t), ts, d, ds, r, a);
       }},
  };
  return k;
}

int elementBytes(Src s) { return s == k8u ? 1 : s == k16u ? 2 : 4; }
// Tells the tests when a second source counts. For the other forms the adapter drops that pointer,
// so its value has no effect.
bool twoSources(const Form& f) { return f.op == kProduct || f.c1r; }

// The record's formula of a form, written out pixel by pixel.
float reference(const Form& f, float s1, float s2, bool selected, float d, float alpha) {
  // The mask is a factor and not a branch: an unselected pixel still goes through the arithmetic
  // with m = 0. That is why an infinite source gives NaN there (0 * inf), and why an accumulator
  // of -0.0 can turn into +0.0.
  const float m = f.masked ? (selected ? 1.0f : 0.0f) : 1.0f;
  switch (f.op) {
    case kAdd:
      // With m = 1 the product is exact, so both expressions round the same sum once. They part
      // for unselected pixels, where the masked one still adds 0 * s1.
      return f.masked ? std::fma(m, s1, d) : d + s1;
    case kSquare:
      // This one form rounds the square to float before adding it. An 8u square is at most 65025
      // and exact in float, but a 16u square may need 32 bits, so for 16u and 32f the choice
      // changes results.
      if (f.masked && f.src == k32f) {
        const float sq = s1 * s1;
        return std::fma(m, sq, d);
      }
      // m is 0 or 1, so m * s1 is exact and the fma's rounding is the only one.
      return std::fma(m * s1, s1, d);
    case kProduct:
      return std::fma(m * s1, s2, d);
    case kWeighted:
      if (f.c1r) {
        // The difference is rounded by itself, then scaled and added with one more rounding. s1 =
        // 3, s2 = 1 and alpha = 0.5 give 2, then 0.5 * 2 + 1 = 2. d is not read.
        const float diff = s1 - s2;
        return std::fma(alpha, diff, s2);
      }
      // The same two roundings with the accumulator in place of s2. For an unselected pixel the
      // factor is 0, so a finite source leaves a nonzero d as it was.
      const float diff = s1 - d;
      return std::fma(m * alpha, diff, d);
  }
  // Every enumerator returns inside the switch, so this serves just a value outside Op.
  return 0;
}

// Comparing bits tells -0.0 from +0.0, which == treats as equal. Copying the bytes avoids reading
// a float through an integer pointer.
uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// A source plane of any element type held as bytes.
struct SourcePlane {
  // The plane counts its width in bytes, so every access multiplies x by the element size.
  GuardedPlane<uint8_t> bytes;
  Src src;
  int w, h;
  // extraBytes is not scaled, so it must be a multiple of the element size or the library refuses
  // the step as misaligned. The initialisers use the parameters because bytes is initialised
  // before src, w and h.
  SourcePlane(Src s, int w_, int h_, int extraBytes)
      : bytes(w_ * elementBytes(s), h_, 1, w_ * elementBytes(s) + extraBytes), src(s), w(w_), h(h_) {}
  // 8- and 16-bit integers fit a float's 24-bit significand, so the conversion is exact and the
  // reference starts from the very number stored in the plane.
  float value(int x, int y) {
    const uint8_t* p = bytes.row(y) + x * elementBytes(src);
    if (src == k8u) return *p;
    if (src == k16u) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  void fillRandom(std::mt19937& rng) {
    // Within 300 either way, squares and products stay at or below 90000, so no random term
    // overflows.
    std::uniform_real_distribution<float> real(-300.0f, 300.0f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bytes.row(y) + x * elementBytes(src);
        if (src == k8u) {
          *p = static_cast<uint8_t>(rng());
        } else if (src == k16u) {
          const uint16_t v = static_cast<uint16_t>(rng());
          std::memcpy(p, &v, 2);
        } else {
          const float v = real(rng);
          std::memcpy(p, &v, 4);
        }
      }
  }
  const void* data() { return bytes.data(); }
  int step() { return bytes.step32(); }
};

struct Case {
  int w, h;
  int extra;  // bytes beyond each row
};

// Every form, plain and vector kernels, several sizes and steps, every
// rounding mode: each pixel equals the reference bit for bit, nothing beside
// the rows changes.
TEST(Accumulate, EveryFormMatchesTheFormula) {
  // Widths 59 (8 lanes) and 115 (16 lanes) pass through every loop of a row:
  // 4, 2 and 1 vectors at a time, then single pixels.
  const Case cases[] = {{1, 1, 0},  {3, 2, 4},  {8, 3, 0},  {17, 4, 12},
                        {37, 5, 8}, {64, 2, 0}, {59, 2, 4}, {115, 2, 0}};
  // One seeded generator feeds all cases in turn, so a failure repeats on the next run. Adding a
  // form or a size changes the data of every case after it.
  std::mt19937 rng(11);
  for (const Form& f : forms()) {
    for (const Case& c : cases) {
      for (const bool vector : {false, true}) {
        for (const auto mode : {oxvtest::kRoundNearest, oxvtest::kRoundTowardZero}) {
          SCOPED_TRACE(testing::Message() << f.name << " " << c.w << "x" << c.h << " +" << c.extra
                                          << " vector " << vector << " mode " << mode);
          oxv::simd::ScopedKernelChoice choice(vector);
          // The second source has 4 more spare bytes per row, so a form that mixed up the two
          // steps would read wrong pixels from the second row on.
          SourcePlane s1(f.src, c.w, c.h, c.extra), s2(f.src, c.w, c.h, c.extra + 4);
          s1.fillRandom(rng);
          s2.fillRandom(rng);
          GuardedPlane<uint8_t> mask(c.w, c.h, 1, c.w + c.extra + 1);
          // At least a third of the bytes are 0 and the rest spread over all values, so nonzero
          // bytes other than 1 and 255 must also select their pixel.
          mask.fill([&](int64_t, int64_t, int) { return rng() % 3 == 0 ? 0 : rng() % 256; });
          GuardedPlane<float> acc(c.w, c.h, 1, 4 * c.w + c.extra);
          std::uniform_real_distribution<float> real(-1000.0f, 1000.0f);
          acc.fill([&](int64_t, int64_t, int) { return real(rng); });
          const float alpha = 0.3f;
          std::vector<float> expected;
          // The expected values have to be computed before the call, because the call overwrites
          // the accumulator they depend on.
          for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
              // The reference needs the rounding mode of the library call; under another mode the
              // last bit could differ.
              auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
              const float d = f.c1r ? s2.value(x, y) : acc.at(x, y);
              expected.push_back(reference(f, s1.value(x, y), f.c1r || f.op == kProduct
                                                                  ? s2.value(x, y)
                                                                  : 0.0f,
                                           mask.at(x, y) != 0, d, alpha));
            }
          StatusCode st;
          {
            // The inner block confines the mode to the library call, so the comparisons that
            // follow lie outside its scope.
            auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
            st = f.call(s1.data(), s1.step(), s2.data(), s2.step(), mask.data(), mask.step32(),
                        acc.data(), acc.step32(), {c.w, c.h}, alpha);
          }
          ASSERT_EQ(st, StatusNoError);
          const std::vector<float> got = acc.pixels();
          // expected was filled row by row, so index i is pixel (i % w, i / w) of the case.
          for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "pixel " << i;
          EXPECT_TRUE(acc.canariesIntact());
        }
      }
    }
  }
}

// Runs the named form on a 1 x 1 region and returns the new accumulator. The sources are given as
// floats for any element type, and put() stores them in the form's own type. An unknown name
// records a failure and returns 0.
float onePixel(const char* name, float s1, float s2, bool selected, float d, float alpha = 0) {
  for (const Form& f : forms()) {
    if (std::strcmp(f.name, name) != 0) continue;
    // Four bytes hold an element of any of the three types, and the step of 4 used below is a
    // multiple of each element size.
    uint8_t b1[4], b2[4];
    const auto put = [&](uint8_t* b, float v) {
      if (f.src == k8u) {
        // The cast is defined for values that fit after truncation, so callers pass whole numbers
        // from 0 to 255 for 8u forms and up to 65535 for 16u.
        b[0] = static_cast<uint8_t>(v);
      } else if (f.src == k16u) {
        const uint16_t u = static_cast<uint16_t>(v);
        std::memcpy(b, &u, 2);
      } else {
        std::memcpy(b, &v, 4);
      }
    };
    put(b1, s1);
    put(b2, s2);
    // 7 instead of 1 shows that a nonzero byte merely selects: were it used as a factor, 200 +
    // 1.25 would become 1401.25.
    const uint8_t m = selected ? 7 : 0;
    float acc = d;
    EXPECT_EQ(f.call(b1, 4, b2, 4, &m, 1, &acc, 4, {1, 1}, alpha), StatusNoError) << name;
    return acc;
  }
  ADD_FAILURE() << "no form " << name;
  return 0;
}

// Worked values where fusing, rounding or the mask factor shows.
TEST(Accumulate, WorkedValues) {
  // Floats just below 2^32 lie 256 apart, so this value is exact, and 65535^2, which is larger by
  // 1, rounds down to it.
  const float big = 4294967296.0f - 131072.0f;  // 2^32 - 2^17
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    // 65535^2 = 2^32 - 2^17 + 1 rounds once to 2^32 - 2^17.
    EXPECT_EQ(onePixel("AddSquare_16u32f_C1IR", 65535, 0, true, 0.0f), big);
    EXPECT_EQ(onePixel("AddProduct_16u32f_C1IR", 65535, 65535, true, 0.0f), big);
    // The exact product onto its rounded negation leaves the 1 (rounding first would give 0).
    EXPECT_EQ(onePixel("AddProduct_16u32f_C1IMR", 65535, 65535, true, -big), 1.0f);
    EXPECT_EQ(onePixel("AddSquare_16u32f_C1IMR", 65535, 0, true, -big), 1.0f);
    EXPECT_EQ(onePixel("AddSquare_16u32f_C1IR", 65535, 0, true, -big), 1.0f);
    // Unselected: the value stays whatever the sources; -0.0 reads back +0.0.
    EXPECT_EQ(onePixel("AddProduct_16u32f_C1IMR", 65535, 65535, false, 5.5f), 5.5f);
    // 0 * 65535 is +0.0, and +0.0 + -0.0 is +0.0 when rounding to nearest. A kernel that skipped
    // unselected pixels would leave the sign bit set.
    EXPECT_EQ(bitsOf(onePixel("AddProduct_16u32f_C1IMR", 65535, 65535, false, -0.0f)), 0u);
    EXPECT_TRUE(std::isnan(onePixel("AddProduct_16u32f_C1IMR", 3, 4, false, nan)));
    EXPECT_EQ(onePixel("Add_8u32f_C1IMR", 200, 0, false, 1.25f), 1.25f);
    EXPECT_EQ(onePixel("Add_8u32f_C1IMR", 200, 0, true, 1.25f), 201.25f);
    // A NaN or infinite source under a zero mask byte still takes part.
    EXPECT_TRUE(std::isnan(onePixel("Add_32f_C1IMR", nan, 0, false, 2.0f)));
    // 0 * inf is NaN, and adding the accumulator keeps it NaN.
    EXPECT_TRUE(std::isnan(onePixel("Add_32f_C1IMR", inf, 0, false, 2.0f)));
    EXPECT_TRUE(std::isnan(onePixel("AddProduct_32f_C1IMR", inf, 1, false, 2.0f)));
    EXPECT_TRUE(std::isnan(onePixel("AddWeighted_32f_C1IMR", inf, 0, false, 2.0f, 0.5f)));
    // A finite source drops out: 0 * (9 - 2) + 2 = 2.
    EXPECT_EQ(onePixel("AddWeighted_32f_C1IMR", 9.0f, 0, false, 2.0f, 0.5f), 2.0f);
    // Weighted: 0.5 * (3 - 1) + 1 = 2; alpha 0 keeps the accumulator.
    EXPECT_EQ(onePixel("AddWeighted_32f_C1IR", 3.0f, 0, true, 1.0f, 0.5f), 2.0f);
    EXPECT_EQ(onePixel("AddWeighted_8u32f_C1IR", 3, 0, true, 1.0f, 0.5f), 2.0f);
    // 1e30 - 7 is finite, so multiplying it by 0 gives 0 and the 7 survives. An infinite source
    // would give NaN.
    EXPECT_EQ(onePixel("AddWeighted_32f_C1IR", 1e30f, 0, true, 7.0f, 0.0f), 7.0f);
    // The old destination -50 plays no part: 0.5 * (3 - 1) + 1 = 2.
    EXPECT_EQ(onePixel("AddWeighted_32f_C1R", 3.0f, 1.0f, true, -50.0f, 0.5f), 2.0f);
    // Overflow gives infinity.
    EXPECT_EQ(onePixel("AddSquare_32f_C1IR", 1e20f, 0, true, 0.0f), inf);
  }
}

// Signed zeros, infinities and NaNs in the accumulator (and in 32f sources)
// over rows long enough for every vector width, with a negative alpha too:
// unselected pixels keep what the formula gives them (-0.0 reads back +0.0
// where the source is a whole number), bit for bit; NaN results stay NaN.
TEST(Accumulate, SpecialValuesAcrossVectorRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The list repeats every 10 pixels, which does not match 8 or 16 lanes, so each value moves to
  // other lanes from one vector to the next.
  const float specials[] = {0.0f, -0.0f, 1.5f, -0.0f, -7.25f, inf, -inf, nan, 0.0f, -3e38f};
  const int w = 70, h = 3;
  std::mt19937 rng(5);
  for (const Form& f : forms()) {
    for (const float alpha : {0.3f, -0.3f}) {
      // Alpha has no effect outside the weighted forms, so the others run once.
      if (f.op != kWeighted && alpha != 0.3f) continue;
      for (const bool vector : {false, true}) {
        SCOPED_TRACE(testing::Message() << f.name << " alpha " << alpha << " vector " << vector);
        oxv::simd::ScopedKernelChoice choice(vector);
        SourcePlane s1(f.src, w, h, 0), s2(f.src, w, h, 0);
        s1.fillRandom(rng);
        s2.fillRandom(rng);
        // Every 13th source pixel takes a special value as well. In row 0 it equals the one in the
        // accumulator: at x = 65 both are inf, so the weighted difference inf - inf is NaN. In the
        // other rows the two indices differ, which gives mixed pairs.
        if (f.src == k32f)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 13)
              std::memcpy(s1.bytes.row(y) + 4 * x, &specials[(x + y) % 10], 4);
        GuardedPlane<uint8_t> mask(w, h, 1, w);
        // 1 + rng() % 255 cannot be 0, so half of the pixels on average are unselected and the
        // rest are certain to be selected.
        mask.fill([&](int64_t, int64_t, int) { return rng() % 2 == 0 ? 0 : 1 + rng() % 255; });
        GuardedPlane<float> acc(w, h, 1, 4 * w);
        acc.fill([&](int64_t x, int64_t y, int) { return specials[(x + 3 * y) % 10]; });
        std::vector<float> expected;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const float d = f.c1r ? s2.value(x, y) : acc.at(x, y);
            expected.push_back(reference(f, s1.value(x, y), twoSources(f) ? s2.value(x, y) : 0.0f,
                                         mask.at(x, y) != 0, d, alpha));
          }
        ASSERT_EQ(f.call(s1.data(), s1.step(), s2.data(), s2.step(), mask.data(), mask.step32(),
                         acc.data(), acc.step32(), {w, h}, alpha),
                  StatusNoError);
        const std::vector<float> got = acc.pixels();
        for (size_t i = 0; i < got.size(); ++i) {
          // Which NaN comes out can depend on the operand order the compiler picks, so sign and
          // payload are not compared, just that the result is a NaN.
          if (std::isnan(expected[i]))
            ASSERT_TRUE(std::isnan(got[i])) << "pixel " << i;
          else
            ASSERT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "pixel " << i;
        }
        EXPECT_TRUE(acc.canariesIntact());
      }
    }
  }
}

// The masked 32f square rounds the square first: the two forms differ in the
// last bit for a selected pixel where that rounding shows.
TEST(Accumulate, MaskedSquareRoundsTheSquareFirst) {
  // Near 1 floats are 2^-23 apart, so the term 2^-24 of the exact square is half a step: a tie,
  // which the rounded square loses.
  const float s = 1.0f + std::ldexp(1.0f, -12);  // s^2 = 1 + 2^-11 + 2^-24
  // Adding -1 cancels the leading 1 and brings the small terms into view. The fused form keeps
  // 2^-11 + 2^-24, the other keeps 2^-11.
  const float d = -1.0f;
  const float fused = onePixel("AddSquare_32f_C1IR", s, 0, true, d);
  const float rounded = onePixel("AddSquare_32f_C1IMR", s, 0, true, d);
  EXPECT_EQ(fused, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
  EXPECT_EQ(rounded, std::ldexp(1.0f, -11));  // 1 + 2^-11 + 2^-24 rounds to even
  EXPECT_NE(bitsOf(fused), bitsOf(rounded));
}

// Masked forms at every width from 1 to 70 (each vector step of either width
// and the pixels after it) under mask patterns that tell the lanes of a vector
// and of neighbouring vectors apart, every plane's rows exactly as wide as the
// image with its last row against a guard page; the 32f forms also with the
// accumulator as their (first) source.  Each pixel equals the formula bit for
// bit, -0.0 accumulators included.
TEST(Accumulate, MaskedFormsAtEveryWidthAndMaskPattern) {
  const int h = 2;
  enum Pattern { kNone, kAll, kAlternating, kRuns, kRandom };
  std::mt19937 rng(23);
  // kRandom draws from the generator that also fills the planes, so it has to be captured by
  // reference for the sequence to move on.
  const auto maskByte = [&](Pattern p, int64_t x, int64_t y) -> uint8_t {
    switch (p) {
      case kNone:
        return 0;
      case kAll:  // every value but 0, the high bit set and clear
        // The remainder is at most 254, so the byte lies between 1 and 255. In row 0, x = 0 gives
        // 1 and x = 4 gives 149, one with the high bit clear and one with it set.
        return static_cast<uint8_t>(1 + (37 * x + 11 * y) % 255);
      case kAlternating:
        return (x + y) % 2 != 0 ? 255 : 0;
      case kRuns:  // runs of 3 set and 3 clear, shifted on the next row
        // 128 has nothing but its high bit set, so a kernel that looked at the low bits would take
        // it for 0. The small values of kAll catch the opposite mistake, testing the sign bit
        // alone.
        return (x / 3 + y) % 2 == 0 ? 128 : 0;
      case kRandom:
        return rng() % 2 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
    }
    return 0;
  };
  std::uniform_real_distribution<float> real(-1000.0f, 1000.0f);
  for (const Form& f : forms()) {
    if (!f.masked) continue;
    for (const bool inPlace : {false, true}) {
      // The accumulator can stand in as source just where the source is float too.
      if (inPlace && f.src != k32f) continue;
      for (const bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        for (int w = 1; w <= 70; ++w) {
          for (const Pattern p : {kNone, kAll, kAlternating, kRuns, kRandom}) {
            SCOPED_TRACE(testing::Message() << f.name << " width " << w << " pattern " << p
                                            << " vector " << vector << " in place " << inPlace);
            SourcePlane s1(f.src, w, h, 0), s2(f.src, w, h, 0);
            s1.fillRandom(rng);
            s2.fillRandom(rng);
            GuardedPlane<uint8_t> mask(w, h, 1, 0);
            mask.fill([&](int64_t x, int64_t y, int) { return maskByte(p, x, y); });
            GuardedPlane<float> acc(w, h, 1, 0);
            // Columns 3, 10, 17 and so on hold -0.0. As 7 and 8 have no common factor, the ten
            // such columns of the widest row reach all eight lanes of an 8-lane vector.
            acc.fill([&](int64_t x, int64_t, int) { return x % 7 == 3 ? -0.0f : real(rng); });
            const float alpha = 0.3f;
            std::vector<float> expected;
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) {
                const float d = acc.at(x, y);
                // In place, the source pixel is the accumulator's old value: an AddSquare form
                // turns 2 into 2 * 2 + 2 = 6.
                const float a = inPlace ? d : s1.value(x, y);
                expected.push_back(reference(f, a, f.op == kProduct ? s2.value(x, y) : 0.0f,
                                             mask.at(x, y) != 0, d, alpha));
              }
            // In place, only the first source moves onto the accumulator; the second stays a plane
            // of its own.
            const void* src = inPlace ? static_cast<const void*>(acc.data()) : s1.data();
            const int srcStep = inPlace ? acc.step32() : s1.step();
            ASSERT_EQ(f.call(src, srcStep, s2.data(), s2.step(), mask.data(), mask.step32(),
                             acc.data(), acc.step32(), {w, h}, alpha),
                      StatusNoError);
            const std::vector<float> got = acc.pixels();
            for (size_t i = 0; i < got.size(); ++i)
              ASSERT_EQ(bitsOf(got[i]), bitsOf(expected[i])) << "pixel " << i;
          }
        }
      }
    }
  }
}

// A row gives a step for every plane. Those of planes the form does not take are dropped by its
// adapter, which is why they may be 0 or too short.
struct OrderCase {
  const char* form;
  ImageSize roi;
  int s1Step, s2Step, maskStep, dStep;
  bool nullSource;
  StatusCode expected;
};

// The first failing check decides; nothing is written then.
TEST(Accumulate, CheckOrder) {
  // Four pixels need 4, 8 or 16 bytes for 8u, 16u and 32f. Rows with two faults show which is
  // reported: the 16u product with steps 9 and 8 gives the alignment error, as its source is fully
  // checked before the accumulator. The 32f product with 17 and 12 gives the length error, because
  // there all lengths come first.
  const OrderCase cases[] = {
      {"Add_8u32f_C1IR", {4, 2}, 4, 4, 4, 16, true, StatusNullPointer},
      {"Add_8u32f_C1IR", {0, 2}, 4, 4, 4, 16, true, StatusNullPointer},
      {"Add_8u32f_C1IR", {0, 2}, 4, 4, 4, 16, false, StatusSizeError},
      {"Add_8u32f_C1IR", {4, -1}, 4, 4, 4, 16, false, StatusSizeError},
      {"Add_8u32f_C1IR", {4, 2}, 3, 4, 4, 16, false, StatusStepError},
      {"Add_8u32f_C1IR", {4, 2}, 3, 4, 4, 18, false, StatusStepError},
      {"Add_8u32f_C1IR", {4, 2}, 5, 4, 4, 18, false, StatusStepAlignmentError},
      {"Add_8u32f_C1IR", {4, 2}, 5, 4, 4, 15, false, StatusStepError},
      {"Add_8u32f_C1IMR", {4, 2}, 5, 4, 3, 20, false, StatusStepError},
      {"Add_8u32f_C1IMR", {4, 2}, 5, 4, 5, 20, false, StatusNoError},
      // 16u: source length, source alignment, mask, accumulator length, alignment.
      {"AddProduct_16u32f_C1IMR", {4, 2}, 9, 8, 4, 8, false, StatusStepAlignmentError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 9, 2, 8, false, StatusStepAlignmentError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 6, 4, 16, false, StatusStepError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 8, 3, 16, false, StatusStepError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 8, 4, 15, false, StatusStepError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 8, 4, 18, false, StatusStepAlignmentError},
      {"AddProduct_16u32f_C1IMR", {4, 2}, 8, 10, 5, 20, false, StatusNoError},
      {"Add_16u32f_C1IR", {3, 2}, 7, 0, 0, 8, false, StatusStepAlignmentError},
      {"AddSquare_16u32f_C1IMR", {3, 2}, 6, 0, 2, 7, false, StatusStepError},
      // 32f: every length test before every alignment test.
      {"AddProduct_32f_C1IR", {4, 2}, 17, 16, 0, 12, false, StatusStepError},
      {"AddProduct_32f_C1IR", {4, 2}, 17, 16, 0, 16, false, StatusStepAlignmentError},
      {"AddProduct_32f_C1IR", {4, 2}, 16, 18, 0, 16, false, StatusStepAlignmentError},
      {"AddProduct_32f_C1IR", {4, 2}, 16, 16, 0, 18, false, StatusStepAlignmentError},
      {"AddWeighted_32f_C1IMR", {4, 2}, 18, 0, 3, 16, false, StatusStepError},
      {"AddWeighted_32f_C1R", {4, 2}, 16, 12, 0, 16, false, StatusStepError},
      {"AddWeighted_32f_C1R", {4, 2}, 16, 20, 0, 18, false, StatusStepAlignmentError},
      {"AddWeighted_32f_C1R", {4, 2}, 16, 20, 0, 20, false, StatusNoError},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " " << c.s1Step << "/" << c.s2Step << "/"
                                    << c.maskStep << "/" << c.dStep);
    const Form* f = nullptr;
    for (const Form& g : forms())
      if (std::strcmp(g.name, c.form) == 0) f = &g;
    ASSERT_NE(f, nullptr);
    // Every plane is valid memory even in rows that must fail, so the fault named in the row is
    // the only reason for a refusal.
    std::vector<uint8_t> s1(256, 1), s2(256, 2), mask(256, 1);
    std::vector<float> acc(64, 3.0f);
    const StatusCode st = f->call(c.nullSource ? nullptr : s1.data(), c.s1Step, s2.data(),
                                  c.s2Step, mask.data(), c.maskStep, acc.data(), c.dStep, c.roi,
                                  0.5f);
    EXPECT_EQ(st, c.expected);
    // A successful call changes the accumulator, so only refused calls are held to the starting
    // value 3.
    if (st != StatusNoError)
      for (float v : acc) ASSERT_EQ(v, 3.0f);
  }
  // Null mask and null accumulator.
  float acc = 1;
  uint8_t src = 1;
  // The accumulator and mask tests use a single pixel with exact steps, so nothing but the null
  // pointer can be refused.
  EXPECT_EQ(oxviAdd_8u32f_C1IMR(&src, 1, nullptr, 1, &acc, 4, {1, 1}), StatusNullPointer);
  EXPECT_EQ(oxviAdd_8u32f_C1IMR(&src, 1, &src, 1, nullptr, 4, {1, 1}), StatusNullPointer);
  EXPECT_EQ(oxviAddWeighted_32f_C1R(&acc, 4, nullptr, 4, &acc, 4, {1, 1}, 1), StatusNullPointer);
}

// A null second source of every two-image form is refused with -8 whatever
// the other arguments (the products once took the accumulator in its place),
// and nothing is written.
TEST(Accumulate, NullSecondSourceIsRefused) {
  for (const Form& f : forms()) {
    if (!twoSources(f)) continue;
    SCOPED_TRACE(f.name);
    // Steps of 4 * e bytes are exactly one row of four pixels, so in the first call the null
    // pointer is the sole fault.
    const int e = elementBytes(f.src);
    std::vector<uint8_t> s1(64, 1), mask(16, 1);
    std::vector<float> acc(16, 3.0f);
    // Valid steps and region, then a region and steps that fail later checks.
    EXPECT_EQ(f.call(s1.data(), 4 * e, nullptr, 4 * e, mask.data(), 4, acc.data(), 16, {4, 2}, 0.5f),
              StatusNullPointer);
    EXPECT_EQ(f.call(s1.data(), 1, nullptr, 1, mask.data(), 1, acc.data(), 1, {0, 0}, 0.5f),
              StatusNullPointer);
    for (float v : acc) ASSERT_EQ(v, 3.0f);
  }
}

// Planes that share bytes with the accumulator give the pixel-order result:
// each pixel reads its inputs after all earlier pixels were written.  The
// reference walks a copy of the same memory pixel by pixel.
TEST(Accumulate, SharedMemoryFollowsPixelOrder) {
  // Offsets are in bytes, and run() puts the second source 4 bytes after the first. For forms
  // without a mask maskOffset has no effect on the result.
  struct Shift {
    const char* form;
    int srcOffset;  // bytes from the accumulator's start to the source's
    int maskOffset;
  };
  // With -4 each pixel reads what its left neighbour has just written, so the masked sum runs on
  // along the row; with 4 it reads a pixel not yet written. Offsets of 4000 and more lie clear of
  // the accumulator's 3 * 156 bytes. In the last entry the mask lies inside the accumulator:
  // writing pixel 0 changes bytes 0 to 3, which hold the mask bytes of pixels 0 to 2.
  const Shift shifts[] = {{"Add_32f_C1IMR", -4, 4000}, {"Add_32f_C1IMR", 4, 4000},
                          {"AddProduct_32f_C1IR", -4, 0},  {"AddWeighted_32f_C1IR", -4, 0},
                          {"AddWeighted_32f_C1R", -8, 0},  {"AddSquare_32f_C1IR", 0, 0},
                          {"Add_8u32f_C1IMR", -1, 4001},    {"Add_32f_C1IMR", 8000, 1}};
  // All planes share this step of 156 bytes, a multiple of 4 as the float planes require.
  const int w = 37, h = 3, step = 4 * w + 8;
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Shift& sh : shifts) {
      SCOPED_TRACE(testing::Message() << sh.form << " " << sh.srcOffset << " vector " << vector);
      const Form* f = nullptr;
      for (const Form& g : forms())
        if (std::strcmp(g.name, sh.form) == 0) f = &g;
      ASSERT_NE(f, nullptr);
      std::vector<uint8_t> memory(16384);
      std::mt19937 rng(5);
      for (size_t i = 0; i < memory.size(); i += 4) {
        // Multiples of 0.25 from 1 to 16.75, so the sources are ordinary finite numbers. Read as
        // mask bytes, the same memory offers both zero and nonzero values.
        const float v = static_cast<float>(rng() % 64) * 0.25f + 1.0f;
        std::memcpy(&memory[i], &v, 4);
      }
      // The copy must be taken before the call, so that the model starts from the same bytes.
      std::vector<uint8_t> model = memory;
      const int accAt = 2048;
      const auto run = [&](uint8_t* base) {
        return f->call(base + accAt + sh.srcOffset, step, base + accAt + sh.srcOffset + 4, step,
                       base + accAt + sh.maskOffset, step,
                       reinterpret_cast<float*>(base + accAt), step, {w, h}, 0.25f);
      };
      ASSERT_EQ(run(memory.data()), StatusNoError);
      // The table has no 16u form, so srcAt knows elements of 1 and 4 bytes; a 16u entry would
      // need a branch of its own there.
      const int e = elementBytes(f->src);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint8_t* b = model.data();
          // Reads from the model as it stands now, including pixels written earlier in this loop.
          // Caching the sources up front would lose the effect under test.
          const auto srcAt = [&](int off) -> float {
            const uint8_t* p = b + accAt + off + y * step + x * e;
            if (e == 1) return *p;
            float v;
            std::memcpy(&v, p, 4);
            return v;
          };
          float d;
          uint8_t* dp = b + accAt + y * step + 4 * x;
          std::memcpy(&d, dp, 4);
          const bool sel = b[accAt + sh.maskOffset + y * step + x] != 0;
          const float s1 = srcAt(sh.srcOffset), s2 = srcAt(sh.srcOffset + 4);
          const float v = reference(*f, s1, s2, sel, f->c1r ? s2 : d, 0.25f);
          // The result is stored before the next pixel is read, which is what makes the model
          // follow pixel order.
          std::memcpy(dp, &v, 4);
        }
      // The whole buffer is compared, so a write outside the accumulator's rows fails as well.
      ASSERT_EQ(memory, model);
    }
  }
}

#ifdef OXV_HAVE_OPENCV
// OpenCV's accumulate family on random images with masks: 8u sums identical,
// 16u and 32f within one unit in the last place (fused here), weighted
// within two; unselected pixels unchanged.
TEST(Accumulate, AgreesWithOpenCV) {
  const int w = 67, h = 13;
  cv::RNG rng(3);
  cv::Mat a8(h, w, CV_8U), b8(h, w, CV_8U), a16(h, w, CV_16U), b16(h, w, CV_16U);
  cv::Mat a32(h, w, CV_32F), b32(h, w, CV_32F), mask(h, w, CV_8U);
  rng.fill(a8, cv::RNG::UNIFORM, 0, 256);
  rng.fill(b8, cv::RNG::UNIFORM, 0, 256);
  rng.fill(a16, cv::RNG::UNIFORM, 0, 65536);
  rng.fill(b16, cv::RNG::UNIFORM, 0, 65536);
  // Terms of one sign: no cancellation, so one rounding more is one ulp at most.
  rng.fill(a32, cv::RNG::UNIFORM, 0.0, 100.0);
  rng.fill(b32, cv::RNG::UNIFORM, 0.0, 100.0);
  // The upper bound 2 is exclusive, so the mask holds 0 and 1.
  rng.fill(mask, cv::RNG::UNIFORM, 0, 2);
  cv::Mat start(h, w, CV_32F);
  rng.fill(start, cv::RNG::UNIFORM, 0.0, 1000.0);
  const ImageSize roi{w, h};
  // For two floats of the same sign the bit patterns, taken as integers, count the representable
  // values in order, so their difference is the distance in last places. The data here is not
  // negative. Widening to 64 bits keeps the subtraction from overflowing.
  const auto ulps = [](float x, float y) {
    int32_t a, b;
    std::memcpy(&a, &x, 4);
    std::memcpy(&b, &y, 4);
    return std::abs(int64_t{a} - b);
  };
  // cv and ours each update the accumulator they are given. The name is more than a label: the
  // word masked in it turns on the check of unselected pixels below.
  struct Peer {
    const char* name;
    int maxUlps;
    std::function<void(cv::Mat&)> cv;
    std::function<StatusCode(float*, int)> ours;
  };
  const float alpha = 0.2f;
  // The steps w, 2 * w and 4 * w hold because a Mat allocated whole has no padding between its
  // rows. 8u products are at most 65025 and exact in float, so fusing makes no difference and 0
  // ulps can be asked; a 16u product may need 32 bits, and rounding it first can cost one.
  const Peer peers[] = {
      {"Add 8u", 0, [&](cv::Mat& d) { cv::accumulate(a8, d); },
       [&](float* d, int s) { return oxviAdd_8u32f_C1IR(a8.ptr(), w, d, s, roi); }},
      {"Add 8u masked", 0, [&](cv::Mat& d) { cv::accumulate(a8, d, mask); },
       [&](float* d, int s) { return oxviAdd_8u32f_C1IMR(a8.ptr(), w, mask.ptr(), w, d, s, roi); }},
      {"Add 16u masked", 1, [&](cv::Mat& d) { cv::accumulate(a16, d, mask); },
       [&](float* d, int s) {
         return oxviAdd_16u32f_C1IMR(a16.ptr<uint16_t>(), 2 * w, mask.ptr(), w, d, s, roi);
       }},
      {"Add 32f masked", 1, [&](cv::Mat& d) { cv::accumulate(a32, d, mask); },
       [&](float* d, int s) {
         return oxviAdd_32f_C1IMR(a32.ptr<float>(), 4 * w, mask.ptr(), w, d, s, roi);
       }},
      {"Square 8u", 0, [&](cv::Mat& d) { cv::accumulateSquare(a8, d); },
       [&](float* d, int s) { return oxviAddSquare_8u32f_C1IR(a8.ptr(), w, d, s, roi); }},
      {"Square 16u masked", 1, [&](cv::Mat& d) { cv::accumulateSquare(a16, d, mask); },
       [&](float* d, int s) {
         return oxviAddSquare_16u32f_C1IMR(a16.ptr<uint16_t>(), 2 * w, mask.ptr(), w, d, s, roi);
       }},
      {"Square 32f", 1, [&](cv::Mat& d) { cv::accumulateSquare(a32, d); },
       [&](float* d, int s) { return oxviAddSquare_32f_C1IR(a32.ptr<float>(), 4 * w, d, s, roi); }},
      {"Product 8u masked", 0, [&](cv::Mat& d) { cv::accumulateProduct(a8, b8, d, mask); },
       [&](float* d, int s) {
         return oxviAddProduct_8u32f_C1IMR(a8.ptr(), w, b8.ptr(), w, mask.ptr(), w, d, s, roi);
       }},
      {"Product 16u", 1, [&](cv::Mat& d) { cv::accumulateProduct(a16, b16, d); },
       [&](float* d, int s) {
         return oxviAddProduct_16u32f_C1IR(a16.ptr<uint16_t>(), 2 * w, b16.ptr<uint16_t>(),
                                           2 * w, d, s, roi);
       }},
      {"Product 32f masked", 1, [&](cv::Mat& d) { cv::accumulateProduct(a32, b32, d, mask); },
       [&](float* d, int s) {
         return oxviAddProduct_32f_C1IMR(a32.ptr<float>(), 4 * w, b32.ptr<float>(), 4 * w,
                                         mask.ptr(), w, d, s, roi);
       }},
      {"Weighted 8u masked", 2, [&](cv::Mat& d) { cv::accumulateWeighted(a8, d, alpha, mask); },
       [&](float* d, int s) {
         return oxviAddWeighted_8u32f_C1IMR(a8.ptr(), w, mask.ptr(), w, d, s, roi, alpha);
       }},
      {"Weighted 32f", 2, [&](cv::Mat& d) { cv::accumulateWeighted(a32, d, alpha); },
       [&](float* d, int s) {
         return oxviAddWeighted_32f_C1IR(a32.ptr<float>(), 4 * w, d, s, roi, alpha);
       }},
  };
  for (const Peer& p : peers) {
    SCOPED_TRACE(p.name);
    // clone() copies the pixels, so both sides start from the same accumulator and start itself
    // stays unchanged for the check of unselected pixels.
    cv::Mat theirs = start.clone(), ours = start.clone();
    p.cv(theirs);
    ASSERT_EQ(p.ours(ours.ptr<float>(), static_cast<int>(ours.step)), StatusNoError);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_LE(ulps(ours.at<float>(y, x), theirs.at<float>(y, x)), p.maxUlps)
            << x << "," << y << " " << ours.at<float>(y, x) << " " << theirs.at<float>(y, x);
        if (std::strstr(p.name, "masked") != nullptr && mask.at<uint8_t>(y, x) == 0)
          ASSERT_EQ(ours.at<float>(y, x), start.at<float>(y, x));
      }
  }
}
#endif

}  // namespace
