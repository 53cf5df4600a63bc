// Layer down: the vector row passes against the plain ones, bit for bit, on
// random rows of 4 to 70 pixels under every rounding mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "mxcsr.h"
#include "pyramid/halve_16u.h"
#include "pyramid/resample.h"
#include "pyramid/smooth_16u.h"

namespace {

using namespace oxv::pyramid;

// Half taps as the context holds them: 8 x i16 and 4 x f32 per tap.
struct HalfTaps {
  // Eight equal values per tap, so one 128-bit load yields the tap in every lane. The float vector
  // does the same with four.
  std::vector<int16_t> t16;
  std::vector<float> tf;
  // The result points into the two vectors, so this object must outlive it and must not grow
  // meanwhile. R follows from the float count: three taps give 12 floats and 12 / 4 - 1 = 2, which
  // is a five-tap kernel.
  Taps16u taps() const { return Taps16u{t16.data(), tf.data(), static_cast<int32_t>(tf.size() / 4 - 1)}; }
};

HalfTaps halfTaps(const std::vector<int16_t>& centreOut) {
  HalfTaps h;
  for (int16_t t : centreOut) {
    for (int i = 0; i < 8; ++i) h.t16.push_back(t);
    for (int i = 0; i < 4; ++i) h.tf.push_back(static_cast<float>(t));
  }
  return h;
}

// Centre first: 1-2-1, 1-4-6-4-1, 1-6-15-20-15-6-1, nine taps, signed
// kernels whose sums wrap.
const std::vector<std::vector<int16_t>> kTaps = {
    {2048, 1024}, {1536, 1024, 256}, {1280, 960, 384, 64}, {1088, 896, 512, 192, 64},
    {12288, -4096}, {-32768, 10240, 8192}, {30000, -20000, 15000, -12000}};

// Kind 0 covers the full 16-bit range, kind 1 yields 0 to 4, and the remaining kind yields only 0
// or 65535, which pushes the sums to their extremes.
std::vector<uint16_t> randomRow(std::mt19937& g, int64_t n, int kind) {
  std::vector<uint16_t> v(static_cast<size_t>(n));
  for (auto& x : v) {
    const uint32_t r = g();
    x = kind == 0 ? static_cast<uint16_t>(r) : kind == 1 ? static_cast<uint16_t>(r % 5) : (r & 1 ? 65535 : 0);
  }
  return v;
}

// k rows of n random column sums (small ones for kind 1) and their pointers.
struct SumRows {
  std::vector<std::vector<int32_t>> rows;
  // Points into the buffers owned by rows. Moving the struct keeps the pointers valid, but a copy
  // would still point at the rows of the original.
  std::vector<int32_t*> win;
};

SumRows randomSumRows(std::mt19937& g, int32_t k, int64_t n, int kind) {
  SumRows s;
  s.rows.resize(static_cast<size_t>(k));
  for (auto& row : s.rows) {
    row.resize(static_cast<size_t>(n));
    // Kind 1 gives sums of 0 to 8. The other kinds shift a random signed value right by 0 to 11
    // bits, so both huge and moderate sums of either sign occur.
    for (auto& e : row) e = kind == 1 ? static_cast<int32_t>(g() % 9) : static_cast<int32_t>(g()) >> (g() % 12);
    s.win.push_back(row.data());
  }
  return s;
}

// body(mode, taps, k, class, channels, width, kind) under every rounding
// mode, for every tap vector, one and three channels, widths k + 1 to 70 and
// the three kinds of random rows; stops at the first fatal failure.
template <class Body>
void forEachRowCase(Body body) {
  for (auto mode : oxvtest::kAllRoundingModes) {
    // The rounding mode applies while this guard lives, so it has to stay in scope around the
    // loops that call the passes.
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (const auto& tv : kTaps) {
      const HalfTaps h = halfTaps(tv);
      const Taps16u t = h.taps();
      const int32_t k = 2 * t.R + 1;
      const SmoothClass cls = k == 3 ? SmoothClass::k3 : k == 5 ? SmoothClass::k5 : SmoothClass::kAny;
      for (int32_t ch : {1, 3})
        for (int64_t w = k + 1; w <= 70; ++w)
          for (int kind = 0; kind < 3; ++kind) {
            body(mode, t, k, cls, ch, w, kind);
            // An ASSERT inside the body returns from the body alone, so without this check the
            // loops would carry on after a failure.
            if (::testing::Test::HasFatalFailure()) return;
          }
    }
  }
}

bool vectorAvailable() { return smooth16uVectorPasses() != nullptr; }

TEST(LayerDownKernels, SmoothingRowPasses) {
  if (!vectorAvailable()) GTEST_SKIP() << "no vector kernels on this processor";
  const Smooth16uRowPasses& v = *smooth16uVectorPasses();
  std::mt19937 g(5);
  forEachRowCase([&](auto mode, const Taps16u& t, int32_t k, SmoothClass cls, int32_t ch, int64_t w, int kind) {
    const int64_t N = ch * w;
    const std::vector<uint16_t> x = randomRow(g, N, kind);
    // Edge strips of the any-size classes (3R pixels each).
    std::vector<uint16_t> left(3 * t.R * ch), right(3 * t.R * ch);
    // The strips start R pixels before the row and 2R pixels before its end. For R = 3 and w = 8
    // they cover pixels -3 to 5 and 2 to 10, so each reaches three pixels beyond its edge. The
    // three- and five-tap classes get null strips instead.
    plain::fillStrip(x.data(), w, ch, -t.R, t.R, left.data());
    plain::fillStrip(x.data(), w, ch, w - 2 * t.R, t.R, right.data());
    const uint16_t* l = cls == SmoothClass::kAny ? left.data() : nullptr;
    const uint16_t* r = cls == SmoothClass::kAny ? right.data() : nullptr;
    // One extra element holds -9 behind the row. It is part of the comparison, so a vector pass
    // that stores past the end shows up as a difference.
    std::vector<int32_t> a(N + 1, -9), b(N + 1, -9);
    plain::horizontalRow(x.data(), a.data(), w, ch, t, l, r);
    v.horizontal(x.data(), b.data(), w, ch, t, l, r);
    ASSERT_EQ(a, b) << "horizontal k" << k << " C" << ch << " w " << w << " mode " << mode;
    // The vertical pass over k random sum rows.
    const SumRows s = randomSumRows(g, k, N, kind);
    std::vector<int32_t> va(N + 1, -9), vb(N + 1, -9);
    plain::verticalRow(s.win.data(), va.data(), N, t, cls, 11);
    v.vertical(s.win.data(), vb.data(), N, t, cls, 11);
    ASSERT_EQ(va, vb) << "vertical k" << k << " C" << ch << " N " << N << " mode " << mode;
  });
}

TEST(LayerDownKernels, HalvingRowPasses) {
  const Halve16uRowPasses* vp = halve16uVectorPasses();
  if (vp == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  std::mt19937 g(6);
  forEachRowCase([&](auto mode, const Taps16u& t, int32_t k, SmoothClass cls, int32_t ch, int64_t w, int kind) {
    const int64_t DW = (w + 1) / 2;
    const std::vector<uint16_t> x = randomRow(g, ch * w, kind), next = randomRow(g, ch * w, kind);
    std::vector<uint16_t> scratch(static_cast<size_t>(4 * ch * (DW + 2 * t.R + 16)));
    // The whole row, and strips of it.
    const int64_t strips[][2] = {{0, DW}, {0, (DW + 1) / 2}, {DW / 2, DW}, {DW / 3, DW / 3 + 9}};
    for (const auto& sj : strips) {
      const int64_t j0 = sj[0], j1 = std::min(sj[1], DW);
      if (j1 <= j0) continue;
      const int64_t n = (j1 - j0) * ch;
      std::vector<int32_t> a(n + 1, -9);
      plain::horizontalEvenRow(x.data(), a.data(), w, ch, j0, j1, scratch.data(), nullptr, t);
      // The next row requested or not: the same sums.
      for (const uint16_t* ahead : {static_cast<const uint16_t*>(nullptr), next.data()}) {
        std::vector<int32_t> b(n + 1, -9);
        vp->horizontal(x.data(), b.data(), w, ch, j0, j1, scratch.data(), ahead, t);
        ASSERT_EQ(a, b) << "horizontal k" << k << " C" << ch << " w " << w << " strip " << j0 << ".." << j1
                        << (ahead != nullptr ? " ahead" : "");
      }
      // The sum rows begin at column j0 of the strip, while the destination below is a whole row.
      // Elements outside the strip keep their 7, so a store outside it is caught too.
      const SumRows s = randomSumRows(g, k, n, kind);
      const int64_t G = ch * w / 8 * 8;
      for (bool bounded : {false, true}) {
        Taps16u tb = t;
        // Random sums of the other kinds would break that promise, so for them the second round
        // repeats the unbounded run.
        tb.bounded = bounded && kind == 1;  // bounded taps promise small sums
        std::vector<uint16_t> da(DW * ch + 1, 7), db(DW * ch + 1, 7);
        plain::verticalEvenRow(s.win.data(), da.data(), ch, j0, j1, tb, cls, 11, G);
        vp->vertical(s.win.data(), db.data(), ch, j0, j1, tb, cls, 11, G);
        ASSERT_EQ(da, db) << "vertical k" << k << " C" << ch << " w " << w << " mode " << mode << " strip " << j0
                          << ".." << j1;
      }
    }
  });
}

template <class Work, class Dst>
void compareResampling(uint32_t seed) {
  const ResampleRowPasses<Work, Dst>* vp = resampleVectorPasses<Work, Dst>();
  // The skip returns from this helper. That ends the test as well, because the calling tests do
  // nothing else.
  if (vp == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  const ResampleRowPasses<Work, Dst>& pp = plain::kRowPasses<Work, Dst>;
  std::mt19937 g(seed);
  // Inputs include negative values for each working type: -100 to 2299 for int16_t, -2000 to
  // 697999 for int32_t, and -2 to 3 for float.
  auto value = [&]() -> Work {
    if constexpr (std::is_same_v<Work, float>) {
      return std::uniform_real_distribution<float>(-2.0f, 3.0f)(g);
    } else if constexpr (std::is_same_v<Work, int16_t>) {
      return static_cast<int16_t>(g() % 2400) - 100;
    } else {
      return static_cast<int32_t>(g() % 700000) - 2000;
    }
  };
  const float rates[] = {1.0001f, 1.1f, 1.5f, 1.9f, 1.99999f, 2.0f, 2.5f, 3.7f, 10.0f};
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (int32_t ch : {1, 3})
      for (float rate : rates)
        for (int64_t W = 4; W <= 70; ++W) {
          int64_t DW = 0;
          {
            ImageSize d{};
            oxviGetPyramidDownROI(ImageSize{int32_t(W), 1}, &d, rate);
            DW = d.width;
          }
          // Eight more pixels than the row holds, filled with random values like the rest, so both
          // passes read identical data if they load beyond W.
          std::vector<Work> in(static_cast<size_t>((W + 8) * ch));
          for (auto& e : in) e = value();
          std::vector<Work> a(static_cast<size_t>(DW * ch + 1), Work(5)), b = a;
          pp.rowPass(in.data(), a.data(), W, DW, ch, rate);
          vp->rowPass(in.data(), b.data(), W, DW, ch, rate);
          // Compares bytes, not values, so a float result of -0 against +0 counts as a difference.
          // The spare last element again exposes a store past the row.
          ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Work)), 0)
              << "row pass C" << ch << " W " << W << " rate " << rate << " mode " << mode;
          const int64_t N = W * ch;
          std::vector<Work> r1(static_cast<size_t>(N));
          for (auto& e : r1) e = value();
          for (bool interp : {true, false})
            for (float f : {0.0f, 0.25f, 0.5f, 0.999985f, 0.3333333f}) {
              std::vector<Dst> da(static_cast<size_t>(N + 1), Dst(3)), db = da;
              pp.columnPass(in.data(), r1.data(), da.data(), N, ch, f, 1.0f - f, interp, 3);
              vp->columnPass(in.data(), r1.data(), db.data(), N, ch, f, 1.0f - f, interp, 3);
              ASSERT_EQ(std::memcmp(da.data(), db.data(), da.size() * sizeof(Dst)), 0)
                  << "column pass C" << ch << " N " << N << " f " << f << " mode " << mode;
            }
          const int64_t half = (W + 1) / 2;
          std::vector<Dst> ea(static_cast<size_t>(half * ch + 1), Dst(3)), eb = ea;
          pp.decimateRow(in.data(), ea.data(), half, ch, 3);
          vp->decimateRow(in.data(), eb.data(), half, ch, 3);
          ASSERT_EQ(std::memcmp(ea.data(), eb.data(), ea.size() * sizeof(Dst)), 0) << "decimation C" << ch << " W " << W;
        }
  }
}

TEST(LayerDownKernels, ResamplingRowPasses8u) { compareResampling<int16_t, uint8_t>(7); }
TEST(LayerDownKernels, ResamplingRowPasses16u) { compareResampling<int32_t, uint16_t>(8); }
TEST(LayerDownKernels, ResamplingRowPasses32f) { compareResampling<float, float>(9); }

}  // namespace
