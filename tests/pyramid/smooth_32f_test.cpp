// 32f one-channel smoothing kernels: the kernels (plain and vector, 32- and
// 64-bit sizes) against the model of smooth_32f_model.h bit for bit at the
// widths where the column classes switch, under every rounding mode; the
// worked rows; non-finite samples at the row ends; the border flags; rows
// far apart.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"
#include "pyramid/smooth_32f.h"
#include "smooth_32f_model.h"
#include "smooth_32f_test_util.h"

namespace {

using namespace pyrtest;
using namespace oxv::pyramid;

struct WidthCase {
  int32_t k;
  std::vector<int64_t> widths;
};

// The widths where the classes switch: 3 taps at the narrow/wide rule, the
// plain-form blocks and the vertical 16-column blocks past 128; 5 taps at
// every narrow width and the folded tails; any size at W = k + 1, the cut
// block (39, 40, 43) and longer rows, rows of several chunks of the split
// compact rows (odd and even widths), the widest taps that split and the
// first that do not.
const WidthCase kWidthCases[] = {
    {3, {4, 5, 13, 21, 22, 29, 37, 46, 70, 130, 150, 173, 265}},
    {5, {6, 7, 8, 9, 10, 11, 12, 13, 16, 18, 19, 24, 37, 100, 150}},
    {7, {8, 39, 40, 43, 60, 599, 600, 1100}},
    {9, {10, 39, 40, 43}},
    {11, {12, 39, 40, 43}},
    {13, {14, 39, 40, 43, 70, 601, 1090}},
    {31, {32, 39, 40, 43, 80}},
    {33, {34, 39, 40, 43, 80}},
    {35, {36, 39, 40, 43}},
    {43, {44, 60, 101}},
    {129, {130, 777}},
    {131, {132, 777}},
};

#ifdef OXV_SANITIZE_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Smooth32f, KernelsMatchModel) {
  std::mt19937 g(25);
  const bool haveVector = smooth32fVectorPasses() != nullptr;
  for (const WidthCase& wc : kWidthCases)
    for (int64_t W : wc.widths) {
      const int32_t k = wc.k;
      for (int64_t H : {int64_t{k} + 1, int64_t{k} + 4}) {
        const int64_t stepFloats = W + (W % 3);  // some steps wider than the row
        const std::vector<float> src = randomFloats(g, (H - 1) * stepFloats + W);
        Laid32f l = lay32f(W, H, k);
        const Taps32fModel T = l.taps(k);
        const std::vector<float> model =
            modelSmooth32f([&](int64_t r) { return src.data() + r * stepFloats; }, W, H, T);
        for (auto mode : oxvtest::kAllRoundingModes) {
          if (kSanitized && mode != oxvtest::kAllRoundingModes[0] && mode != oxvtest::kAllRoundingModes[2]) continue;
          auto guard = oxvtest::ScopedMxcsr::rounding(mode);
          const std::vector<float> modelHere =
              mode == oxvtest::kAllRoundingModes[0]
                  ? model
                  : modelSmooth32f([&](int64_t r) { return src.data() + r * stepFloats; }, W, H, T);
          for (bool vector : {false, true}) {
            if (vector && !haveVector) continue;
            oxv::simd::ScopedKernelChoice choice(vector);
            OutRows out(W, H);
            for (int call = 0; call < 2; ++call) {  // a second call gives the same rows
              kernel32(k)(src.data(), static_cast<int32_t>(stepFloats), out.data(), l.ctx(),
                          static_cast<int32_t>(out.len), ImageSize{int32_t(W), int32_t(H)}, k, 0, 3, 0);
              ASSERT_TRUE(out.matches(modelHere))
                  << "k " << k << " " << W << "x" << H << " mode " << mode << " vector " << vector
                  << " call " << call;
            }
          }
        }
      }
    }
}

// The taller region's rows above and below are read when a flag is clear.
TEST(Smooth32f, BorderFlagsReadMemory) {
  std::mt19937 g(3);
  for (int32_t k : {3, 5, 9}) {
    const int64_t W = 30, H = k + 3, R = k / 2;
    const std::vector<float> big = randomFloats(g, (H + 2 * R) * W);
    const float* region = big.data() + R * W;
    Laid32f l = lay32f(W, H, k);
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
      const std::vector<float> model = modelSmooth32f([&](int64_t r) { return region + r * W; }, W, H,
                                                      l.taps(k), (flags & 1) != 0, (flags & 2) != 0);
      OutRows out(W, H);
      kernel32(k)(region, static_cast<int32_t>(W), out.data(), l.ctx(), static_cast<int32_t>(out.len),
                  ImageSize{int32_t(W), int32_t(H)}, k, 0, flags, 0);
      EXPECT_TRUE(out.matches(model)) << "k " << k << " flags " << flags;
    }
  }
}

// One filtered row through the passes of the given set.
std::vector<float> filterRow(const Smooth32fRowPasses& p, const std::vector<float>& x, const TapTables& tt) {
  const Taps32f t = tt.taps();
  const int64_t w = static_cast<int64_t>(x.size());
  std::vector<float> left(3 * static_cast<size_t>(t.r) + 1), right(left.size()), h(x.size());
  if (t.k != 3 && t.k != 5) {
    for (int64_t i = 0; i < 3 * t.r; ++i) {
      left[size_t(i)] = x[size_t(mirrorColumn(i - t.r, w))];
      right[size_t(i)] = x[size_t(mirrorColumn(w - 2 * t.r + i, w))];
    }
  }
  p.horizontal[smooth32fClass(t.k)](x.data(), left.data(), right.data(), h.data(), w, t);
  return h;
}

// The halving passes give the full passes' values at the even columns: the
// horizontal pass at every width of the table, the vertical pass on the
// compact rows.
TEST(Smooth32f, EvenPassesMatchFullPasses) {
  std::mt19937 g(9);
  for (const auto* p : passSets())
    for (const WidthCase& wc : kWidthCases)
      for (int64_t w : wc.widths) {
        const TapTables tt = tapTables([&] {
          std::vector<float> k;
          for (double v : kernelOf(wc.k)) k.push_back(static_cast<float>(v / 100.0));
          return k;
        }());
        const Taps32f t = tt.taps();
        const int32_t cls = smooth32fClass(t.k);
        const int64_t half = (w + 1) / 2;
        std::vector<std::vector<float>> full, even;
        for (int32_t i = 0; i < t.k; ++i) {
          const std::vector<float> x = randomFloats(g, w);
          std::vector<float> left(3 * size_t(t.r) + 1), right(left.size());
          for (int64_t e = 0; e < 3 * t.r; ++e) {
            left[size_t(e)] = x[size_t(mirrorColumn(e - t.r, w))];
            right[size_t(e)] = x[size_t(mirrorColumn(w - 2 * t.r + e, w))];
          }
          full.emplace_back(size_t(w));
          even.emplace_back(size_t(half));
          p->horizontal[cls](x.data(), left.data(), right.data(), full.back().data(), w, t);
          p->horizontalEven[cls](x.data(), left.data(), right.data(), even.back().data(), w, t);
          for (int64_t j = 0; j < half; ++j)
            ASSERT_EQ(bitsOf(even.back()[size_t(j)]), bitsOf(full.back()[size_t(2 * j)])) << "k " << t.k << " w " << w << " column " << 2 * j;
        }
        std::vector<const float*> fr, er;
        for (int32_t i = 0; i < t.k; ++i) {
          fr.push_back(full[size_t(i)].data());
          er.push_back(even[size_t(i)].data());
        }
        std::vector<float> vf(static_cast<size_t>(w)), ve(static_cast<size_t>(half));
        p->vertical[cls](fr.data(), vf.data(), w, t);
        p->verticalEven[cls](er.data(), ve.data(), w, t);
        for (int64_t j = 0; j < half; ++j)
          ASSERT_EQ(bitsOf(ve[size_t(j)]), bitsOf(vf[size_t(2 * j)])) << "vertical k " << t.k << " w " << w << " column " << 2 * j;
      }
}

// A single value and what each column receives (the products are exact:
// v and the taps are small dyadic numbers).
TEST(Smooth32f, WorkedRows) {
  const float v = 8.0f;
  const TapTables t3 = tapTables({0.25f, 0.5f, 0.25f});
  const TapTables t5 = tapTables({0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f});
  struct Case {
    const TapTables* taps;
    int64_t w, at;
    std::vector<std::pair<int64_t, float>> expect;  // column, value; all others 0
  };
  const Case cases[] = {
      // three taps: 2 s v at column 0 (it sees v on both sides), c v, s v
      {&t3, 4, 1, {{0, 4.0f}, {1, 4.0f}, {2, 2.0f}}},
      {&t3, 30, 1, {{0, 4.0f}, {1, 4.0f}, {2, 2.0f}}},
      // five taps at column 1: (2v) t1, v t2 + v t0, v t1, v t0
      {&t5, 6, 1, {{0, 4.0f}, {1, 3.5f}, {2, 2.0f}, {3, 0.5f}}},
      {&t5, 40, 1, {{0, 4.0f}, {1, 3.5f}, {2, 2.0f}, {3, 0.5f}}},
      // at column 2: (2v) t0, v t1, v t2, v t1, v t0
      {&t5, 40, 2, {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {3, 2.0f}, {4, 0.5f}}},
      // mirrored at the right end
      {&t5, 40, 38, {{39, 4.0f}, {38, 3.5f}, {37, 2.0f}, {36, 0.5f}}},
  };
  for (const auto* p : passSets())
    for (const Case& c : cases) {
      std::vector<float> x(static_cast<size_t>(c.w), 0.0f);
      x[size_t(c.at)] = v;
      const std::vector<float> h = filterRow(*p, x, *c.taps);
      std::vector<float> want(x.size(), 0.0f);
      for (auto [col, val] : c.expect) want[size_t(col)] = val;
      for (int64_t j = 0; j < c.w; ++j)
        EXPECT_EQ(h[size_t(j)], want[size_t(j)]) << "w " << c.w << " value at " << c.at << " column " << j;
    }
}

// An infinity or NaN reaches only the columns whose window holds it: the
// five-tap end columns count a non-finite sample in a lane of zero weight
// or tap as +0.
TEST(Smooth32f, NonFiniteEndColumns) {
  const TapTables t5 = tapTables({0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f});
  const float inf = INFINITY, nan = NAN;
  for (const auto* p : passSets())
    for (int64_t w : {6, 7, 11, 40})
      for (float bad : {inf, -inf, nan})
        for (int64_t at : {int64_t{0}, int64_t{3}, w - 1, w - 4}) {
          std::vector<float> x(static_cast<size_t>(w), 1.0f);
          x[size_t(at)] = bad;
          const std::vector<float> h = filterRow(*p, x, t5);
          for (int64_t j = 0; j < w; ++j) {
            bool reached = false;  // does the window of j (mirrored) hold column `at`?
            for (int64_t d = -2; d <= 2; ++d) reached |= mirrorColumn(j + d, w) == at;
            if (!reached) {
              EXPECT_TRUE(std::isfinite(h[size_t(j)])) << "w " << w << " bad at " << at << " column " << j;
            } else if (!std::isnan(bad)) {
              EXPECT_EQ(h[size_t(j)], bad) << "w " << w << " bad at " << at << " column " << j;
            } else {
              EXPECT_TRUE(std::isnan(h[size_t(j)])) << "w " << w << " column " << j;
            }
          }
        }
}

// The 64-bit members write the same rows as the 32-bit ones.
TEST(Smooth32f, SizesLMatch) {
  std::mt19937 g(7);
  for (const WidthCase& wc : kWidthCases)
    for (int64_t W : {wc.widths.front(), wc.widths.back()}) {
      const int32_t k = wc.k;
      const int64_t H = k + 3;
      const std::vector<float> src = randomFloats(g, H * W);
      Laid32f l = lay32f(W, H, k);
      LaidSpec ll = laySpec(k32fC1L, W, H, 1.5f, kernelOf(k), 8);
      ASSERT_EQ(ll.status, StatusNoError);
      PyramidDownFilterContextL* ctxL = static_cast<PyramidLayerDownSpecL*>(ll.spec)->pContext;
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        OutRows a(W, H), b(W, H);
        kernel32(k)(src.data(), int32_t(W), a.data(), l.ctx(), int32_t(a.len), ImageSize{int32_t(W), int32_t(H)},
                    k, 0, 3, 0);
        const ImageSizeL roi{W, H};
        kernelL(k)(src.data(), W, b.data(), ctxL, b.len, &roi, k, 12345, 3, 0);
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), size_t(((H - 1) * a.len + W) * 4)))
            << "k " << k << " W " << W;
      }
    }
}

// A sparse mapping of `bytes`, or null where the system refuses it.
struct Sparse {
  void* p = MAP_FAILED;
  size_t n = 0;
  explicit Sparse(size_t bytes) : n(bytes) {
    p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~Sparse() {
    if (p != MAP_FAILED) munmap(p, n);
  }
  float* f() const { return p == MAP_FAILED ? nullptr : static_cast<float*>(p); }
};

// Rows more than 2^31 floats from the first: every row, the mirrored bottom
// rows included, read at row x step, every output row at y x outRowLen.
TEST(Smooth32f, RowsFarApart) {
  if (kSanitized) GTEST_SKIP() << "sparse mappings of tens of GiB are not used under the sanitizers";
  const int64_t step = (int64_t{1} << 30) + 16;  // floats
  for (int32_t k : {3, 5, 7}) {
    const int64_t W = 40, H = k + 2;
    Sparse src(size_t((H - 1) * step + W) * 4), out(size_t((H - 1) * step + W) * 4);
    if (src.f() == nullptr || out.f() == nullptr) GTEST_SKIP() << "sparse mapping refused";
    std::mt19937 g(11);
    std::vector<float> compact = randomFloats(g, H * W);
    for (int64_t y = 0; y < H; ++y) std::memcpy(src.f() + y * step, compact.data() + y * W, size_t(W) * 4);
    LaidSpec ll = laySpec(k32fC1L, W, H, 1.5f, kernelOf(k), 8);
    ASSERT_EQ(ll.status, StatusNoError);
    auto* ctxL = static_cast<PyramidLayerDownSpecL*>(ll.spec)->pContext;
    const Taps32fModel T{static_cast<const float*>(ctxL->pHalfTaps), ctxL->pAllTapsF32x8, k};
    const std::vector<float> model = modelSmooth32f([&](int64_t r) { return compact.data() + r * W; }, W, H, T);
    const ImageSizeL roi{W, H};
    kernelL(k)(src.f(), step, out.f(), ctxL, step, &roi, k, 0, 3, 0);
    for (int64_t y = 0; y < H; ++y)
      for (int64_t j = 0; j < W; ++j)
        ASSERT_EQ(bitsOf(out.f()[y * step + j]), bitsOf(model[size_t(y * W + j)])) << "k " << k << " row " << y;
  }
}

}  // namespace
