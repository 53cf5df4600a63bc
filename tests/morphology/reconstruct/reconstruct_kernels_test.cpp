// The internal kernels: the extremum entries and their vector kernels, the
// row extrema in their evaluation orders, the 16u limited runs, and the
// raster passes' flags, counts and start-row policies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "morphology/reconstruct.h"
#include "reconstruct_support.h"

namespace {

namespace r = oxv::reconstruct;
using rtest::bits;

// 1 to 3 take the short-row functions in the row tests, and the values around 16, 32 and 64 end a
// row just before, on and just after a block boundary. 1000 gives a long body with a tail.
const int kWidths[] = {1, 2, 3, 4, 5, 10, 11, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000};

// The kernels of one element type, so that a test template can be written once. In the arrays
// index 0 is the maximum (dilation) and index 1 the minimum (erosion), which lets a loop over op
// pick the function.
template <class T>
struct Fns {
  StatusCode (*maxV)(const T*, const T*, T*, uint32_t);
  StatusCode (*minV)(const T*, const T*, T*, uint32_t);
  // For rows wider than 3 pixels; the tests send narrower rows to window. The integers are the
  // width and then the fixed arguments 3 and 1.
  void (*row3[2])(const T*, T*, int32_t, int32_t, int32_t);
  void (*window[2])(const T*, T*, int32_t, int32_t, int32_t);
};
const Fns<uint8_t> k8u{r::maxVector_8u, r::minVector_8u, {r::rowMax3_8u, r::rowMin3_8u},
                       {r::rowMaxWindow_8u, r::rowMinWindow_8u}};
const Fns<uint16_t> k16u{r::maxVector_16u, r::minVector_16u, {r::rowMax3_16u, r::rowMin3_16u},
                         {r::rowMaxWindow_16u, r::rowMinWindow_16u}};
const Fns<float> k32f{r::maxVector_32f, r::minVector_32f, {r::rowMax3_32f, r::rowMin3_32f},
                      {r::rowMaxWindow_32f, r::rowMinWindow_32f}};
const Fns<double> k64f{r::maxVector_64f, r::minVector_64f, {r::rowMax3_64f, r::rowMin3_64f},
                       {r::rowMaxWindow_64f, r::rowMinWindow_64f}};
// Overloads chosen by a dummy value: fns(T()) finds the table for T, and the argument itself is
// ignored.
const Fns<uint8_t>& fns(uint8_t) { return k8u; }
const Fns<uint16_t>& fns(uint16_t) { return k16u; }
const Fns<float>& fns(float) { return k32f; }
const Fns<double>& fns(double) { return k64f; }

// Draws from few values so that ties are frequent. The integer values are multiples of 37 up to
// 222, which fit in 8 bits; the floating ones run from -4 to 4.
template <class T>
T randomValue(std::mt19937& rng) {
  if constexpr (std::is_floating_point_v<T>) {
    const int v = static_cast<int>(rng() % 9) - 4;
    // A zero gets a random sign. The two zeros compare equal, so only a bitwise check shows which
    // operand the kernel returned.
    return v == 0 ? ((rng() & 1) ? -T(0) : T(0)) : T(v);
  } else {
    return static_cast<T>(rng() % 7 * 37);
  }
}

// ---- element-wise extremum ---------------------------------------------------------
TEST(ReconstructExtremum, EntriesRefuseInOrder) {
  uint16_t a[2] = {1, 2}, b[2] = {3, 4}, d[2] = {9, 9};
  // The length is 0 here too, so the null check must come before the size check.
  EXPECT_EQ(r::maxVector_16u(nullptr, b, d, 0), StatusNullPointer);
  EXPECT_EQ(r::maxVector_16u(a, nullptr, d, 2), StatusNullPointer);
  EXPECT_EQ(r::minVector_16u(a, b, nullptr, 2), StatusNullPointer);
  EXPECT_EQ(r::maxVector_16u(a, b, d, 0), StatusSizeError);
  EXPECT_EQ(r::minVector_8u(reinterpret_cast<uint8_t*>(a), reinterpret_cast<uint8_t*>(b),
                            reinterpret_cast<uint8_t*>(d), 0),
            StatusSizeError);
  EXPECT_EQ(r::maxVector_32f(nullptr, nullptr, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(r::minVector_64f(nullptr, nullptr, nullptr, 0), StatusNullPointer);
  // None of the refused calls may have written to the destination.
  EXPECT_EQ(d[0], 9);
  EXPECT_EQ(r::maxVector_16u(a, b, d, 1), 0);
  EXPECT_EQ(d[0], 3);
  EXPECT_EQ(d[1], 9);  // len 1 writes one element
}

// The rule under test is a > b ? a : b, or a < b ? a : b for the minimum: the first operand wins
// only by a strict comparison. Equal zeros and NaN thus yield the second operand, so (NaN, 5)
// gives 5 while (5, NaN) gives NaN.
TEST(ReconstructExtremum, FloatOperandOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (bool vector : {false, true}) {
    // The choice holds for one pass of the loop. Both settings must give identical bits, so
    // results do not depend on which kernel runs.
    oxv::simd::ScopedKernelChoice choice(vector);
    // Enough lanes for the vector blocks; the cases repeat along the row.
    const float a32[] = {nan, 5, -0.0f, 1, 2, nan, +0.0f, 7};
    const float b32[] = {5, nan, +0.0f, 2, 1, nan, -0.0f, 7};
    const float mx32[] = {5, nan, +0.0f, 2, 2, nan, -0.0f, 7};
    const float mn32[] = {5, nan, +0.0f, 1, 1, nan, -0.0f, 7};
    std::vector<float> A, B, d(8 * 9);
    for (int k = 0; k < 9; ++k) A.insert(A.end(), a32, a32 + 8), B.insert(B.end(), b32, b32 + 8);
    ASSERT_EQ(r::maxVector_32f(A.data(), B.data(), d.data(), 72), 0);
    // Compared as bits because NaN is unequal to itself and -0 equals +0, so a plain comparison
    // would fail on the one and miss the other.
    for (int i = 0; i < 72; ++i) EXPECT_EQ(bits(d[i]), bits(mx32[i % 8])) << vector << " max " << i;
    ASSERT_EQ(r::minVector_32f(A.data(), B.data(), d.data(), 72), 0);
    for (int i = 0; i < 72; ++i) EXPECT_EQ(bits(d[i]), bits(mn32[i % 8])) << vector << " min " << i;
    // 37 is odd, so a tail remains after blocks of any even number of lanes, and the tail must
    // keep the same operand order.
    std::vector<double> P(37, +0.0), Q(37, -0.0), e(37);
    ASSERT_EQ(r::minVector_64f(P.data(), Q.data(), e.data(), 37), 0);
    for (double v : e) EXPECT_TRUE(std::signbit(v));  // +0 against -0 gives -0
    ASSERT_EQ(r::maxVector_64f(Q.data(), P.data(), e.data(), 37), 0);
    for (double v : e) EXPECT_FALSE(std::signbit(v));
  }
}

template <class T>
void extremumAgainstLoop() {
  std::mt19937 rng(11);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int w : kWidths)
      for (int offset : {0, 1, 3}) {
        // 99 is a value randomValue cannot return (the integers nearby are 74 and 111), so an
        // element written by mistake is noticed. The 8 spare elements leave room for the offset
        // and a guard zone after the row.
        std::vector<T> a(w + 8), b(w + 8), d(w + 8, T(99));
        for (auto& v : a) v = randomValue<T>(rng);
        for (auto& v : b) v = randomValue<T>(rng);
        const T* pa = a.data() + offset;
        const T* pb = b.data() + offset;
        for (int op = 0; op < 2; ++op) {
          std::fill(d.begin(), d.end(), T(99));
          T* pd = d.data() + offset;
          const auto f = op == 0 ? fns(T()).maxV : fns(T()).minV;
          ASSERT_EQ(f(pa, pb, pd, static_cast<uint32_t>(w)), 0);
          // Runs past the width to the end of the vector: within w the element must match the
          // scalar expression, beyond it the filler must survive.
          for (int i = 0; i < w + 8 - offset; ++i) {
            T want = T(99);
            // Written with the kernels' operand order instead of std::max, whose choice between
            // equal zeros is the other way round.
            if (i < w) want = op == 0 ? (pa[i] > pb[i] ? pa[i] : pb[i]) : (pa[i] < pb[i] ? pa[i] : pb[i]);
            ASSERT_EQ(bits(pd[i]), bits(want)) << rtest::Type<T>::kName << " w " << w << " at " << i;
          }
          for (int i = 0; i < offset; ++i) ASSERT_EQ(d[i], T(99));
          // In place over either input.
          std::vector<T> ia(a), ib(b);
          // The destination may be the first or the second input exactly. A kernel that stored a
          // lane before loading both of its operands would differ from the out-of-place result
          // here.
          f(ia.data() + offset, pb, ia.data() + offset, static_cast<uint32_t>(w));
          f(pa, ib.data() + offset, ib.data() + offset, static_cast<uint32_t>(w));
          for (int i = 0; i < w; ++i) {
            ASSERT_EQ(bits(ia[i + offset]), bits(pd[i]));
            ASSERT_EQ(bits(ib[i + offset]), bits(pd[i]));
          }
        }
      }
  }
}

TEST(ReconstructExtremum, AgainstAPixelLoop) {
  extremumAgainstLoop<uint8_t>();
  extremumAgainstLoop<uint16_t>();
  extremumAgainstLoop<float>();
  extremumAgainstLoop<double>();
}

// ---- row extrema ----------------------------------------------------------------------
// The cut 3-wide window's extremum, as a value.
template <class T>
T windowValue(const std::vector<T>& s, int x, int w, int op) {
  // Neighbours outside the row are skipped, not replicated or replaced by a border value, so the
  // first and last pixels see only two values and a row of one pixel keeps its own.
  T v = s[x];
  for (int k = x - 1; k <= x + 1; ++k)
    if (k >= 0 && k < w) v = op == 0 ? std::max(v, s[k]) : std::min(v, s[k]);
  return v;
}

template <class T>
void rowExtremaAgainstLoop() {
  std::mt19937 rng(12);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int w : kWidths)
      for (int offset : {0, 1}) {
        std::vector<T> s(w + 4), d(w + 4, T(77));
        // Nonnegative whole numbers below 200 fit every type and bring no NaN or -0, so comparing
        // values is enough here; the evaluation order has its own test.
        for (auto& v : s) v = static_cast<T>(rng() % 200);
        std::vector<T> src(s.begin() + offset, s.begin() + offset + w);
        for (int op = 0; op < 2; ++op) {
          std::fill(d.begin(), d.end(), T(77));
          // Widths of 3 and less go to the window functions and wider ones to row3, the same split
          // as in floatRowOrders.
          const auto f = w > 3 ? fns(T()).row3[op] : fns(T()).window[op];
          f(s.data() + offset, d.data() + offset, w, 3, 1);
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(d[x + offset], windowValue(src, x, w, op))
                << rtest::Type<T>::kName << " w " << w << " x " << x << " vector " << vector;
          for (int i = 0; i < offset; ++i) ASSERT_EQ(d[i], T(77));
          // The elements after the row must keep their filler, so a vector store may not spill
          // past the width.
          for (int i = w + offset; i < w + 4; ++i) ASSERT_EQ(d[i], T(77));
        }
      }
  }
}

TEST(ReconstructRows, ExtremaAgainstAPixelLoop) {
  rowExtremaAgainstLoop<uint8_t>();
  rowExtremaAgainstLoop<uint16_t>();
  rowExtremaAgainstLoop<float>();
  rowExtremaAgainstLoop<double>();
}

TEST(ReconstructRows, WorkedRows8u) {
  uint8_t d[4];
  const uint8_t a[] = {10, 0, 0, 20};
  // Pixel 1 takes 10 from its left and pixel 2 takes 20 from its right, so each of the two middle
  // pixels depends on a different neighbour.
  r::rowMax3_8u(a, d, 4, 3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 4), (std::vector<uint8_t>{10, 10, 20, 20}));
  const uint8_t b[] = {10, 0, 20};
  r::rowMaxWindow_8u(b, d, 3, 3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 3), (std::vector<uint8_t>{10, 20, 20}));
  r::rowMinWindow_8u(b, d, 3, 3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 3), (std::vector<uint8_t>{0, 0, 0}));
  const uint8_t c[] = {10, 30};
  r::rowMaxWindow_8u(c, d, 2, 3, 1);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 2), (std::vector<uint8_t>{30, 30}));
  r::rowMaxWindow_8u(c, d, 1, 3, 1);
  EXPECT_EQ(d[0], 10);
}

// The two float orders, written out from their fold sequences.
template <class T>
T fmax2(T a, T b) { return a > b ? a : b; }
// Like fmax2 it returns b when the values are equal or either is NaN, which makes the argument
// order in row3Order significant.
template <class T>
T fmin2(T a, T b) { return a < b ? a : b; }

// Rebuilds the result of a row with the exact order in which the operands are combined, because
// that order decides the sign of a zero and whether a NaN survives. The float and double orders
// differ, so a kernel cannot be exchanged between the types even though ordinary values would
// agree.
template <class T>
std::vector<T> row3Order(const std::vector<T>& s, bool erode) {
  auto m = [erode](T a, T b) { return erode ? fmin2(a, b) : fmax2(a, b); };
  const int w = static_cast<int>(s.size());
  std::vector<T> d(w);
  // True for double, where the right-hand neighbour is mostly the first operand; float starts from
  // the left.
  const bool right = std::is_same_v<T, double>;
  if (w == 1) return s;
  if (w == 2) {
    d[0] = d[1] = right ? m(s[1], s[0]) : m(s[0], s[1]);
    return d;
  }
  d[0] = right ? m(s[1], s[0]) : m(s[0], s[1]);
  // Extends d[0], which already covers pixels 0 and 1, by pixel 2. For float and the row -0, +0,
  // -0, +0, d[0] is +0 and d[1] becomes max(+0, -0) = -0, the second operand.
  d[1] = right ? m(s[2], d[0]) : m(d[0], s[2]);
  if (w == 3) {
    d[2] = right ? m(s[1], s[2]) : m(s[2], s[1]);
    return d;
  }
  // Pixels x and x + 1 share the extremum q of their common pair, and each adds its own outer
  // neighbour. At w = 5 the loop fills pixels 2 and 3; at w = 4 it does not run.
  for (int x = 2; x + 1 <= w - 2; x += 2) {
    if (right) {
      const T q = m(s[x + 1], s[x]);
      d[x] = m(q, s[x - 1]);
      d[x + 1] = m(q, s[x + 2]);
    } else {
      const T q = m(s[x], s[x + 1]);
      d[x] = m(s[x - 1], q);
      d[x + 1] = m(q, s[x + 2]);
    }
  }
  d[w - 1] = right ? m(s[w - 2], s[w - 1]) : m(s[w - 1], s[w - 2]);
  // With an even width the pairs leave pixel w - 2 over. It builds on d[w - 1], which covers the
  // last two pixels, so the last pixel has to be computed first.
  if (w % 2 == 0) d[w - 2] = right ? m(s[w - 3], d[w - 1]) : m(d[w - 1], s[w - 3]);
  return d;
}

template <class T>
void floatRowOrders() {
  const T n = -T(0), p = T(0);
  const Fns<T>& f = fns(T());
  struct Case {
    std::vector<T> src, want;
  };
  std::vector<Case> cases;
  // The same input -0, +0, -0, +0 gives different zeros for the two types, which pins down the
  // order by hand and not only through row3Order.
  if constexpr (std::is_same_v<T, float>) {
    cases = {{{n, p, n, p}, {p, n, p, n}}};
  } else {
    cases = {{{n, p, n, p}, {n, n, p, p}}, {{n, p, p, n}, {n, n, n, n}}};
  }
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : cases) {
      std::vector<T> d(c.src.size());
      f.row3[0](c.src.data(), d.data(), static_cast<int32_t>(d.size()), 3, 1);
      for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(bits(d[i]), bits(c.want[i])) << i;
    }
    // Random signed zeros and NaN at every width, bit for bit.
    std::mt19937 rng(13);
    for (int w : kWidths)
      for (int op = 0; op < 2; ++op) {
        std::vector<T> s(w);
        for (auto& v : s) {
          const int k = static_cast<int>(rng() % 5);
          // Of the five draws two give +0 and one each gives -0, NaN and 1, so nearly every window
          // contains a case where the order matters.
          v = k == 0 ? n : k == 1 ? p : k == 2 ? std::numeric_limits<T>::quiet_NaN() : T(k - 3);
        }
        std::vector<T> d(w);
        (w > 3 ? f.row3[op] : f.window[op])(s.data(), d.data(), w, 3, 1);
        const std::vector<T> want = row3Order(s, op == 1);
        for (int i = 0; i < w; ++i)
          ASSERT_EQ(bits(d[i]), bits(want[i])) << rtest::Type<T>::kName << " w " << w << " op "
                                               << op << " at " << i << " vector " << vector;
      }
  }
}

TEST(ReconstructRows, FloatEvaluationOrders) {
  floatRowOrders<float>();
  floatRowOrders<double>();
}

// ---- 16u runs ---------------------------------------------------------------------------
TEST(ReconstructRuns16u, AgainstAPixelLoop) {
  std::mt19937 rng(14);
  for (int w : {1, 2, 3, 10, 11, 16, 17, 1000})
    for (int offset : {0, 1, 3})
      for (int erode = 0; erode < 2; ++erode)
        for (int form = 0; form < 4; ++form) {
          std::vector<uint16_t> S(w + 4), L(w + 4), M(w + 4);
          for (int i = 0; i < w + 4; ++i) {
            // The values go up to 64000, and those above 32767 would sort wrongly if a kernel
            // compared them as signed.
            S[i] = static_cast<uint16_t>(rng() % 5 * 16000);
            L[i] = static_cast<uint16_t>(rng() % 5 * 16000);
            // About a third of the marker equals the source, so that runs without any change occur
            // as well, at least in short rows, and both flag values are exercised.
            M[i] = (rng() % 3 == 0) ? S[i] : static_cast<uint16_t>(rng() % 5 * 16000);
          }
          // form 0: LR_I, 1: LRFlag_I, 2: LRFlag from S, 3: RLFlag from S.
          const bool fromS = form >= 2, back = form == 3;
          std::vector<uint16_t> want = M;
          uint16_t* m = want.data() + offset;
          // The in-place forms read the row that is being written. Each pixel is read before its
          // own write, so only the carried run passes on a new value.
          const uint16_t* s = (fromS ? S.data() : want.data()) + offset;
          const uint16_t* l = L.data() + offset;
          bool changed = false;
          // The run starts from the first pixel itself, so that pixel is merely limited. No value
          // enters from outside the row.
          uint16_t run = back ? s[w - 1] : s[0];
          for (int k = 0; k < w; ++k) {
            const int x = back ? w - 1 - k : k;
            // The carry is merged first and the limit applied second, and the limited value is
            // what moves on. In the other order a pixel could end beyond its limit.
            uint16_t v = erode ? std::min(run, s[x]) : std::max(run, s[x]);
            v = erode ? std::max(v, l[x]) : std::min(v, l[x]);
            // Compared with the marker's old value, not with the source row, so this must come
            // before the store.
            changed |= v != m[x];
            m[x] = v;
            run = v;
          }
          std::vector<uint16_t> got = M;
          // 7 is neither 0 nor 1: a flagged form has to assign its result in both cases, while
          // form 0 takes no flag and leaves the 7.
          uint8_t flag = 7;
          uint16_t* g = got.data() + offset;
          const uint16_t* gs = fromS ? S.data() + offset : g;
          if (!erode) {
            if (form == 0) r::dilateRunLR_16u_I(l, g, w);
            if (form == 1) r::dilateRunLRFlag_16u_I(l, g, w, &flag);
            if (form == 2) r::dilateRunLRFlag_16u(gs, l, g, w, &flag);
            if (form == 3) r::dilateRunRLFlag_16u(gs, l, g, w, &flag);
          } else {
            if (form == 0) r::erodeRunLR_16u_I(l, g, w);
            if (form == 1) r::erodeRunLRFlag_16u_I(l, g, w, &flag);
            if (form == 2) r::erodeRunLRFlag_16u(gs, l, g, w, &flag);
            if (form == 3) r::erodeRunRLFlag_16u(gs, l, g, w, &flag);
          }
          // The full vectors are compared, including the elements before the offset and after the
          // width.
          ASSERT_EQ(got, want) << "w " << w << " form " << form << " erode " << erode;
          if (form == 0)
            EXPECT_EQ(flag, 7);
          else
            EXPECT_EQ(flag, changed ? 1 : 0) << "w " << w << " form " << form;
        }
}

TEST(ReconstructRuns16u, WorkedRuns) {
  // The run is 0, 7, 7, then the limit 4 cuts it, and the last pixel gets only 4 although its own
  // limit is 9: what was cut does not come back.
  const uint16_t L[] = {9, 9, 9, 4, 9}, C[] = {0, 7, 0, 0, 0};
  uint16_t M[] = {0, 7, 0, 0, 0};
  uint8_t flag = 1;
  r::dilateRunLRFlag_16u(C, L, M, 5, &flag);
  EXPECT_EQ(std::vector<uint16_t>(M, M + 5), (std::vector<uint16_t>{0, 7, 7, 4, 4}));
  EXPECT_EQ(flag, 1);
  // Already the run's result: flag 0, even from a larger source row.
  const uint16_t big[] = {9, 9, 9, 9, 9};
  uint16_t done[] = {9, 9, 9, 4, 9};
  r::dilateRunLRFlag_16u(big, L, done, 5, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(std::vector<uint16_t>(done, done + 5), (std::vector<uint16_t>{9, 9, 9, 4, 9}));
  // A limit of 0 stops the carry; the next pixel starts from its own value.
  const uint16_t L0[] = {9, 0, 9, 9};
  uint16_t M0[] = {8, 0, 2, 0};
  r::dilateRunLRFlag_16u_I(L0, M0, 4, &flag);
  EXPECT_EQ(std::vector<uint16_t>(M0, M0 + 4), (std::vector<uint16_t>{8, 0, 2, 2}));
  EXPECT_EQ(flag, 1);
  // In the erosion the limit bounds from below. Pixel 0 is max(3, 1) = 3; pixel 1 takes min(3,
  // 65535) = 3 and is raised to its limit 65535; pixel 2 keeps 65535. This fails if 65535 is
  // treated as a signed -1.
  const uint16_t Lmax[] = {1, 65535, 1}, Smax[] = {3, 65535, 65535};
  uint16_t Mmax[] = {3, 65535, 65535};
  r::erodeRunLRFlag_16u(Smax, Lmax, Mmax, 3, &flag);
  EXPECT_EQ(std::vector<uint16_t>(Mmax, Mmax + 3), (std::vector<uint16_t>{3, 65535, 65535}));
  EXPECT_EQ(flag, 0);
  // A marker pixel above its limit is lowered and counts as a change.
  const uint16_t L1[] = {5};
  uint16_t M1[] = {6};
  r::dilateRunRLFlag_16u(M1, L1, M1, 1, &flag);
  EXPECT_EQ(M1[0], 5);
  EXPECT_EQ(flag, 1);
}

// ---- raster passes ------------------------------------------------------------------------
template <class T>
const r::PassKernels<T>& kernels(bool erode, bool eight) {
  // The typed null pointer only tells the overloads which element type is wanted.
  return r::passKernels(static_cast<T*>(nullptr), erode, eight);
}

// The in-row runs of a start row alone: L = 9, 9, 9, 4, 9 and M = 0, 7, 0, 0,
// 0 give 0, 7, 7, 4, 4 forward, then 7, 7, 7, 4, 4 backward.
template <class T>
void firstRowRuns() {
  SCOPED_TRACE(rtest::Type<T>::kName);
  for (bool eight : {false, true}) {
    const T L[] = {9, 9, 9, 4, 9};
    T M[] = {0, 7, 0, 0, 0};
    T scratch[5];
    // Steps count elements here, 5 for every type, unlike the byte steps of the public functions.
    // Pixel 0 becomes 7 only through the backward run, so the result shows that both runs took
    // place.
    kernels<T>(false, eight).firstForward(L, 5, M, 5, 5, 0, 1, 1, scratch);
    EXPECT_EQ(std::vector<T>(M, M + 5), (std::vector<T>{7, 7, 7, 4, 4}));
    // firstRow 0 with the start row at the end row: nothing is written.
    T N[] = {0, 7, 0, 0, 0};
    kernels<T>(false, eight).firstForward(L, 5, N, 5, 5, 0, 0, 0, scratch);
    kernels<T>(false, eight).firstBackward(L, 5, N, 5, 5, 0, 0, 0, scratch);
    EXPECT_EQ(std::vector<T>(N, N + 5), (std::vector<T>{0, 7, 0, 0, 0}));
  }
}

TEST(ReconstructPasses, FirstRowRuns) {
  firstRowRuns<uint8_t>();
  firstRowRuns<uint16_t>();
  firstRowRuns<float>();
  firstRowRuns<double>();
}

// Flags and counts of the iterated passes on a 4 x 6 image that is its own
// fixed point but for row 3, whose pixel 1 lies above its limit.
template <class T>
void flagsAndCounts() {
  SCOPED_TRACE(rtest::Type<T>::kName);
  const int w = 4, h = 6;
  std::vector<T> L(w * h);
  // Limits lie between 10 and 22. A marker equal to its limit cannot rise any further, so M = L is
  // stable and a test has to disturb it on purpose.
  for (int i = 0; i < w * h; ++i) L[i] = static_cast<T>(10 + (i * 7) % 13);
  T comb[w], ext[w];
  for (bool eight : {false, true})
    for (bool forward : {true, false}) {
      const auto& k = kernels<T>(false, eight);
      // Hides the direction: the backward pass gets pointers to the last row, starts at h - 1 and
      // stops before -1, while the flags are indexed by the real row in both directions.
      auto iter = [&](std::vector<T>& M, int p, uint8_t* flags) {
        return forward ? k.iterForward(L.data(), w, M.data(), w, w, 0, h, p, flags, comb, ext)
                       : k.iterBackward(L.data() + (h - 1) * w, w, M.data() + (h - 1) * w, w, w,
                                        h - 1, -1, p, flags, comb, ext);
      };
      // p = 2, all flags set: only row 3 changes.
      std::vector<T> M = L;
      // 5 above the limit, so processing the row must pull it back to L and report one changed
      // row.
      M[3 * w + 1] = static_cast<T>(L[3 * w + 1] + 5);
      uint8_t flags[h] = {1, 1, 1, 1, 1, 1};
      EXPECT_EQ(iter(M, 2, flags), 1);
      EXPECT_EQ(M, L);
      // That row was handled before row 3 changed, so it is flagged again for a later pass. The
      // unchanged rows lose their flag.
      const int before = forward ? 2 : 4;  // the row before row 3 in pass order
      for (int y = 0; y < h; ++y) EXPECT_EQ(flags[y], y == 3 || y == before ? 1 : 0) << y;
      // p = 2 and no flag: no row is processed.
      M[3 * w + 1] = static_cast<T>(L[3 * w + 1] + 5);
      // The pixel above its limit stays as it is, which proves that an unflagged row is not even
      // limited.
      uint8_t none[h] = {};
      EXPECT_EQ(iter(M, 2, none), 0);
      EXPECT_EQ(M[3 * w + 1], L[3 * w + 1] + 5);
      // p < 0 skips the start row, flagged alone.
      uint8_t start[h] = {};
      const int s = forward ? 0 : h - 1;
      start[s] = 1;
      M = L;
      M[s * w] = static_cast<T>(L[s * w] + 1);
      // A negative p leaves the start row's pixels and flag alone, although the pixel lies above
      // its limit and the flag asks for work.
      EXPECT_EQ(iter(M, -2, start), 0);
      EXPECT_EQ(M[s * w], L[s * w] + 1);
      EXPECT_EQ(start[s], 1);
      // p = 2 counts a changed start row; p = 0 does not.
      uint8_t one[h] = {};
      one[s] = 1;
      EXPECT_EQ(iter(M, 2, one), 1);
      EXPECT_EQ(M, L);
      EXPECT_EQ(one[s], 1);
      M[s * w] = static_cast<T>(L[s * w] + 1);
      uint8_t zero[h] = {};
      // The row is corrected and its flag stays set, yet the return value is 0, so a caller cannot
      // read a count of 0 as an untouched image when p is 0.
      EXPECT_EQ(iter(M, 0, zero), 0);
      EXPECT_EQ(M, L);
      EXPECT_EQ(zero[s], 1);
      // The row after the start row is then processed (its flag), not carried.
      EXPECT_EQ(zero[s + (forward ? 1 : -1)], 0);
    }
}

TEST(ReconstructPasses, FlagsAndCounts) {
  flagsAndCounts<uint8_t>();
  flagsAndCounts<uint16_t>();
  flagsAndCounts<float>();
  flagsAndCounts<double>();
}

// p = 0 on a one-row image whose flag is 1 and that does not change: the
// forward pass assigns the flag for 16u (0) and merges it for the others (1);
// the backward pass merges it for every type.  A change sets it either way,
// and the start row is never counted.
template <class T>
void startRowPolicy(uint8_t forwardKeeps) {
  SCOPED_TRACE(rtest::Type<T>::kName);
  const T L[] = {5, 5, 5};
  T comb[3], ext[3];
  for (bool eight : {false, true}) {
    const auto& k = kernels<T>(false, eight);
    T M[] = {5, 5, 5};
    uint8_t flag = 1;
    EXPECT_EQ(k.iterForward(L, 3, M, 3, 3, 0, 1, 0, &flag, comb, ext), 0);
    EXPECT_EQ(flag, forwardKeeps);
    // Set again because the 16u forward pass has just cleared it.
    flag = 1;
    EXPECT_EQ(k.iterBackward(L, 3, M, 3, 3, 0, -1, 0, &flag, comb, ext), 0);
    EXPECT_EQ(flag, 1);
    // The only nonzero pixel is at the left end, so the forward run alone can fill the row; D
    // below mirrors this for the backward pass.
    T C[] = {1, 0, 0};
    flag = 0;
    EXPECT_EQ(k.iterForward(L, 3, C, 3, 3, 0, 1, 0, &flag, comb, ext), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<T>(C, C + 3), (std::vector<T>{1, 1, 1}));
    T D[] = {0, 0, 2};
    flag = 0;
    EXPECT_EQ(k.iterBackward(L, 3, D, 3, 3, 0, -1, 0, &flag, comb, ext), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<T>(D, D + 3), (std::vector<T>{2, 2, 2}));
  }
}

TEST(ReconstructPasses, StartRowPolicyAtZero) {
  startRowPolicy<uint8_t>(1);
  startRowPolicy<uint16_t>(0);
  startRowPolicy<float>(1);
  startRowPolicy<double>(1);
}

TEST(ReconstructPasses, ManyPixelsOfOneRowCountOnce) {
  const int w = 600, h = 3;
  std::vector<uint8_t> L(w * h, 200), M(w * h, 0);
  // The other 599 pixels of the row change, but the return value counts rows and must be 1.
  M[w] = 100;  // row 1 gains 100 across all its pixels
  uint8_t flags[h] = {1, 1, 1};
  uint8_t comb[w], ext[w];
  const auto& k = kernels<uint8_t>(false, false);
  // Rows 0 and 2 are unchanged: row 0 stays 0 in the forward pass, and row
  // 2 takes 100 only from row 1 in the same pass, so count the forward pass
  // over rows 0 and 1 only.
  EXPECT_EQ(k.iterForward(L.data(), w, M.data(), w, w, 0, 2, 2, flags, comb, ext), 1);
  for (int x = 0; x < w; ++x) EXPECT_EQ(M[w + x], 100);
}

// The 8u runs read the limit after the writes before it, as the pixel loop
// does, also when the limit row is the marker row moved by one pixel.
TEST(ReconstructPasses, OverlappingLimitRow8u) {
  // The marker is bytes 0 to 7 and the limit bytes 1 to 8 of the same memory, so l[x] is the
  // marker pixel x + 1.
  std::vector<uint8_t> mem = {3, 9, 1, 7, 2, 8, 6, 0, 5};
  std::vector<uint8_t> want = mem;
  {
    const int w = 8;
    uint8_t* m = want.data();
    const uint8_t* l = want.data() + 1;
    uint8_t run = m[0];
    for (int x = 0; x < w; ++x) {
      run = std::min<uint8_t>(std::max(run, m[x]), l[x]);
      m[x] = run;
    }
    run = m[w - 1];
    // Here l[x] was rewritten one step earlier. The forward run leaves 3, 1, 1, 2, 2, 6, 0, 0, and
    // going back each pixel is limited by its new right neighbour, so the 0 spreads over the whole
    // marker; byte 8 keeps its 5. Limits loaded ahead of the writes would keep larger values.
    for (int x = w - 1; x >= 0; --x) {
      run = std::min<uint8_t>(std::max(run, m[x]), l[x]);
      m[x] = run;
    }
  }
  uint8_t scratch[8];
  kernels<uint8_t>(false, false).firstForward(mem.data() + 1, 8, mem.data(), 8, 8, 0, 1, 1, scratch);
  EXPECT_EQ(mem, want);
}

}  // namespace
