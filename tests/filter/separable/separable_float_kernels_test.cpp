// Row and column kernels of the 16u / 32f separable filter: every output of
// every zone in its order of accumulation (to the bit), the side borders,
// and the vector kernels against the plain ones.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "filter/separable/separable_kernels_float.h"
#include "filter/separable/separable_passes_float.h"
#include "frame/simd.h"
#include "mxcsr.h"
#include "separable_float_reference.h"
#include "separable_float_support.h"

namespace sepftest {
namespace {

namespace sep = oxv::separable;
using oxvtest::ScopedMxcsr;

template <class T>
sep::RowRangeFn<T> plainRange() {
  return &sep::plainRowRange<T>;
}
template <class T>
sep::RowRangeFn<T> vectorRange() {
  if constexpr (std::is_same_v<T, float>)
    return &sep::vectorRowRange32f;
  else
    return &sep::vectorRowRange16u;
}

template <class T, int C>
void runRig(RowRig<T>& rig, int32_t border, sep::RowRangeFn<T> range) {
  rig.template run<C>(kernelFor<T>(C, static_cast<int>(rig.n)), border, range);
}

// ---- every output against the independent reading --------------------------------------
constexpr int32_t kBorders[] = {
    BorderReplicate, BorderMirror, BorderConst, BorderInMem,
    BorderMirror | BorderInMemRight, BorderMirror | BorderInMemLeft,
    BorderConst | BorderInMemLeft, BorderReplicate | BorderInMemRight,
    BorderMirror | BorderInMemTop | BorderInMemBottom, BorderConst | 0xF0,
};

template <class T, int C>
void checkAgainstReference(int n, std::mt19937& g, int& borderPick) {
  const int64_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9,
                            n - 1, n, n + 1, n + 6, n + 7, n + 8, n + 9, n + 15, n + 16, n + 17,
                            2 * n + 29};
  for (int64_t w : widths) {
    if (w < 1) continue;
    for (int rep = 0; rep < 2; ++rep) {
      const int32_t border = kBorders[borderPick++ % std::size(kBorders)];
      RowRig<T> rig(C, w, randomCoefs(g, n), 2, g);
      std::vector<std::vector<float>> want;
      for (int64_t r = 0; r < rig.rows; ++r) want.push_back(rig.reference(familyOf<T>(C), r, border));
      runRig<T, C>(rig, border, plainRange<T>());
      for (int64_t r = 0; r < rig.rows; ++r)
        ASSERT_TRUE(rig.ringMatches(r, want[r]))
            << "plain, C" << C << " n=" << n << " w=" << w << " border=0x" << std::hex << border;
      if (!oxv::simd::enabled()) continue;
      runRig<T, C>(rig, border, vectorRange<T>());
      for (int64_t r = 0; r < rig.rows; ++r)
        ASSERT_TRUE(rig.ringMatches(r, want[r]))
            << "vector, C" << C << " n=" << n << " w=" << w << " border=0x" << std::hex << border;
    }
  }
}

constexpr int kTapCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17,
                              20, 23, 24, 25, 31, 32, 33, 64, 65, 74, 75, 80};

TEST(SeparableFloatRowKernels, EveryOutputTakesItsOrder32f) {
  std::mt19937 g(11);
  int pick = 0;
  for (int n : kTapCounts) {
    checkAgainstReference<float, 1>(n, g, pick);
    checkAgainstReference<float, 3>(n, g, pick);
    checkAgainstReference<float, 4>(n, g, pick);
  }
}

TEST(SeparableFloatRowKernels, EveryOutputTakesItsOrder16u) {
  std::mt19937 g(12);
  int pick = 3;
  for (int n : kTapCounts) {
    checkAgainstReference<uint16_t, 1>(n, g, pick);
    checkAgainstReference<uint16_t, 3>(n, g, pick);
    checkAgainstReference<uint16_t, 4>(n, g, pick);
  }
}

// A call for no rows writes nothing.
// The short kernels (3, 5, 7 taps) hold their coefficients across a range,
// and the row ends and the outputs after the blocks of the 3-tap kernels are
// computed in place: every width from the kernel length to past five vectors
// of the widest target puts each of those edges at every position.
TEST(SeparableFloatRowKernels, ShortKernelsAtEveryWidth) {
  std::mt19937 g(13);
  int pick = 0;
  auto sweep = [&](auto tag, auto channels, int n) {
    using T = decltype(tag);
    constexpr int C = decltype(channels)::value;
    for (int64_t w = 1; w <= n + 5 * 16 + 1; ++w) {
      const int32_t border = kBorders[pick++ % std::size(kBorders)];
      RowRig<T> rig(C, w, randomCoefs(g, n), 1, g);
      const std::vector<float> want = rig.reference(familyOf<T>(C), 0, border);
      runRig<T, C>(rig, border, plainRange<T>());
      ASSERT_TRUE(rig.ringMatches(0, want)) << "plain C" << C << " n=" << n << " w=" << w;
      if (!oxv::simd::enabled()) continue;
      runRig<T, C>(rig, border, vectorRange<T>());
      ASSERT_TRUE(rig.ringMatches(0, want)) << "vector C" << C << " n=" << n << " w=" << w;
    }
  };
  for (int n : {3, 5, 7}) {
    sweep(float{}, std::integral_constant<int, 1>{}, n);
    sweep(float{}, std::integral_constant<int, 3>{}, n);
    sweep(uint16_t{}, std::integral_constant<int, 1>{}, n);
    sweep(uint16_t{}, std::integral_constant<int, 3>{}, n);
  }
}

TEST(SeparableFloatRowKernels, NoRowsWritesNothing) {
  std::mt19937 g(1);
  RowRig<float> rig(3, 9, randomCoefs(g, 5), 1, g);
  rig.ring[0].assign(rig.ring[0].size(), RowRig<float>::kRingSentinel);
  const sep::PlannedRowPass<float, 3> pass(9, 5);
  pass(rig.pixel0(), rig.stepBytes(), rig.ptrs.data(), 0, rig.coefPtr(), BorderReplicate,
       rig.borderValue.data(), rig.scratch.data());
  EXPECT_TRUE(rig.ringMatches(0, {}));
}

// ---- the worked zone examples, form by form ---------------------------------------------
// Each row: a kernel, a width, outputs [first, last], the form they take and
// a competing form that the data tell apart on at least one row.
struct ZoneExample {
  const char* what;
  bool is16u;
  int C, n;
  int64_t w, first, last;
  int channel;
  Form form, other;
};

template <class T, int C>
void checkZone(const ZoneExample& ex) {
  std::mt19937 g(static_cast<uint32_t>(ex.w * 131 + ex.n * 7 + ex.first));
  constexpr int64_t kRows = 64;
  RowRig<T> rig(C, ex.w, randomCoefs(g, ex.n), kRows, g);
  const int32_t border = BorderReplicate;
  for (auto range : {plainRange<T>(), vectorRange<T>()}) {
    if (range == vectorRange<T>() && !oxv::simd::enabled()) continue;
    runRig<T, C>(rig, border, range);
    bool told = false;
    for (int64_t r = 0; r < kRows; ++r)
      for (int64_t i = ex.first; i <= ex.last; ++i) {
        Window v;
        for (int64_t k = 0; k < ex.n; ++k)
          v.push_back(rig.mem(r, std::clamp<int64_t>(i - rig.a + k, 0, ex.w - 1), ex.channel));
        const float want = ex.form(v, rig.c);
        const float got = rig.ring[r][i * C + ex.channel];
        ASSERT_EQ(bitsOf(got), bitsOf(want)) << ex.what << ": row " << r << " output " << i;
        told |= bitsOf(ex.other(v, rig.c)) != bitsOf(want);
      }
    EXPECT_TRUE(told) << ex.what << ": the data never told the forms apart";
  }
}

TEST(SeparableFloatRowKernels, ZoneExamplesToTheBit) {
  auto lane16 = [](const Window& v, const Coefs& c) { return laneThenTail(v, c, 16); };
  auto lane8 = [](const Window& v, const Coefs& c) { return laneThenTail(v, c, 8); };
  auto n8fold = [](const Window& v, const Coefs& c) {
    float x[8];
    for (int k = 0; k < 8; ++k) x[k] = c[k] * v[k];
    return ((x[0] + x[4]) + (x[2] + x[6])) + ((x[1] + x[5]) + (x[3] + x[7]));
  };
  auto n9fold = [n8fold](const Window& v, const Coefs& c) {
    return std::fmaf(c[8], v[8], n8fold(v, c));
  };
  auto kw4 = [](const Window& v, const Coefs& c) {
    return (c[0] * v[0] + c[2] * v[2]) + (c[1] * v[1] + c[3] * v[3]);
  };
  auto folded12 = [](const Window& v, const Coefs& c) {
    std::vector<float> q(16, 0.0f);
    for (int l = 0; l < 12; ++l) q[l] = c[l] * v[l];
    return 0.0f + foldHalves(q);
  };
  const ZoneExample examples[] = {
      // 32f, one channel, 3 taps: w = 10 has no block, w = 11 one block.
      {"32f C1 3-tap w=10 interior", false, 1, 3, 10, 1, 8, 0, single3, secondFirst},
      {"32f C1 3-tap w=11 block", false, 1, 3, 11, 1, 8, 0, secondFirst, single3},
      {"32f C1 3-tap w=11 after block", false, 1, 3, 11, 9, 9, 0, single3, secondFirst},
      {"32f C1 3-tap edges", false, 1, 3, 11, 0, 0, 0, edge3, single3},
      {"32f C1 3-tap last", false, 1, 3, 11, 10, 10, 0, edge3, single3},
      // 32f, one channel, 5 taps, w = 13.
      {"32f C1 5-tap w=13 block", false, 1, 5, 13, 2, 9, 0, block5, productFirst},
      {"32f C1 5-tap w=13 single", false, 1, 5, 13, 10, 10, 0, single5, productFirst},
      {"32f C1 5-tap left pair", false, 1, 5, 13, 0, 1, 0, productFirst, single5},
      {"32f C1 5-tap first right", false, 1, 5, 13, 11, 11, 0, single5, productFirst},
      {"32f C1 5-tap second right", false, 1, 5, 13, 12, 12, 0, productFirst, single5},
      {"32f C1 5-tap w=1", false, 1, 5, 1, 0, 0, 0, single5, productFirst},
      // 32f, long kernels: groups of eight against single outputs.
      {"32f C1 n=10 w=17 interior group of eight", false, 1, 10, 17, 4, 11, 0, groupN, seq},
      {"32f C1 n=10 w=24 block", false, 1, 10, 24, 4, 11, 0, seq, groupN},
      {"32f C1 n=10 w=23 single interior", false, 1, 10, 23, 12, 17, 0, seq, groupN},
      {"32f C1 n=20 left group", false, 1, 20, 60, 0, 7, 0, groupN, singleN},
      {"32f C1 n=20 left single", false, 1, 20, 60, 8, 8, 0, singleN, groupN},
      // 32f, three channels: channel 0 swapped at the single middle outputs.
      {"32f C3 3-tap single ch0", false, 3, 3, 11, 9, 9, 0, secondFirst, productFirst},
      {"32f C3 3-tap single ch1", false, 3, 3, 11, 9, 9, 1, productFirst, secondFirst},
      {"32f C3 3-tap block ch2", false, 3, 3, 11, 1, 8, 2, secondFirst, productFirst},
      {"32f C3 5-tap edge ch0", false, 3, 5, 20, 0, 1, 0, productFirst, secondFirst},
      {"32f C3 5-tap W=20 singles", false, 3, 5, 20, 10, 17, 0, secondFirst, productFirst},
      {"32f C3 N kw=4 single", false, 3, 4, 9, 1, 6, 1, seq, kw4},
      {"32f C3 N kw=16 edge", false, 3, 16, 40, 0, 6, 2, lane16, seq},
      // 32f, four channels: kw = 8 edges sequential, middle on 8 lanes.
      {"32f C4 kw=8 middle", false, 4, 8, 20, 3, 15, 1, lane8, seq},
      {"32f C4 kw=8 edge", false, 4, 8, 20, 0, 2, 3, seq, lane8},
      {"32f C4 kw=12 edge", false, 4, 12, 20, 0, 4, 0, folded12, lane8},
      // 16u, one channel.
      {"16u C1 5-tap w=13 pair", true, 1, 5, 13, 0, 1, 0, productFirst, single5},
      {"16u C1 5-tap w=13 block", true, 1, 5, 13, 2, 9, 0, block5, productFirst},
      {"16u C1 5-tap w=13 single", true, 1, 5, 13, 10, 11, 0, single5, productFirst},
      {"16u C1 5-tap w=13 last", true, 1, 5, 13, 12, 12, 0, productFirst, single5},
      {"16u C1 3-tap w=16 edge", true, 1, 3, 16, 0, 0, 0, edge3, secondFirst},
      {"16u C1 3-tap w=16 block", true, 1, 3, 16, 1, 8, 0, secondFirst, productFirst},
      {"16u C1 3-tap w=16 quad", true, 1, 3, 16, 9, 12, 0, productFirst, edge3},
      {"16u C1 3-tap w=16 tail", true, 1, 3, 16, 13, 15, 0, edge3, productFirst},
      {"16u C1 3-tap w=10 quads", true, 1, 3, 10, 1, 8, 0, productFirst, secondFirst},
      {"16u C1 n=17 w=40 blocks", true, 1, 17, 40, 8, 23, 0, seq, lane16},
      {"16u C1 n=17 w=40 after", true, 1, 17, 40, 24, 31, 0, lane16, seq},
      {"16u C1 n=17 w=40 edges", true, 1, 17, 40, 0, 7, 0, lane16, seq},
      // 16u, four channels.
      {"16u C4 n=8", true, 4, 8, 12, 0, 11, 2, n8fold, seq},
      {"16u C4 n=9", true, 4, 9, 12, 0, 11, 1, n9fold, seq},
      // 16u, three channels.
      {"16u C3 3-tap left ch0", true, 3, 3, 16, 0, 0, 0, secondFirst, productFirst},
      {"16u C3 3-tap W=kw+7 group of four", true, 3, 3, 10, 1, 4, 0, productFirst, secondFirst},
      {"16u C3 3-tap W=kw+7 first single", true, 3, 3, 10, 5, 5, 0, secondFirst, productFirst},
      {"16u C3 3-tap W=kw+7 second single", true, 3, 3, 10, 6, 6, 0, productFirst, secondFirst},
      {"16u C3 5-tap W=kw+8 group", true, 3, 5, 13, 2, 9, 0, productFirst, secondFirst},
      {"16u C3 5-tap W=kw+8 ninth", true, 3, 5, 13, 10, 10, 0, secondFirst, productFirst},
      {"16u C3 5-tap x=1", true, 3, 5, 13, 1, 1, 0, productFirst, secondFirst},
      {"16u C3 5-tap right", true, 3, 5, 13, 11, 12, 0, secondFirst, productFirst},
      {"16u C3 kw=4 edge", true, 3, 4, 12, 0, 0, 0, kw4, seq},
      {"16u C3 kw=4 single", true, 3, 4, 12, 9, 9, 2, kw4, seq},
  };
  for (const ZoneExample& ex : examples) {
    SCOPED_TRACE(ex.what);
    if (!ex.is16u) {
      if (ex.C == 1) checkZone<float, 1>(ex);
      if (ex.C == 3) checkZone<float, 3>(ex);
      if (ex.C == 4) checkZone<float, 4>(ex);
    } else {
      if (ex.C == 1) checkZone<uint16_t, 1>(ex);
      if (ex.C == 3) checkZone<uint16_t, 3>(ex);
      if (ex.C == 4) checkZone<uint16_t, 4>(ex);
    }
  }
}

// Equal channels: the 3- and 5-tap three-channel kernels can set channel 0
// apart only at the middle outputs taken one at a time.
TEST(SeparableFloatRowKernels, ChannelZeroDiffersOnlyAtSingleMiddleOutputs) {
  std::mt19937 g(5);
  for (int n : {3, 5}) {
    const int64_t w = n + 8 + 6;  // one block and seven single middle outputs
    RowRig<float> rig(3, w, randomCoefs(g, n), 64, g);
    float* p = reinterpret_cast<float*>(rig.src.data());
    for (int64_t px = 0; px < rig.rows * rig.stepPixels; ++px)
      p[px * 3 + 1] = p[px * 3 + 2] = p[px * 3];
    runRig<float, 3>(rig, BorderReplicate, plainRange<float>());
    bool differs = false;
    for (int64_t r = 0; r < rig.rows; ++r)
      for (int64_t i = 0; i < w; ++i) {
        const bool single = i >= rig.a + 8 && i < w - rig.b;
        const auto& row = rig.ring[r];
        EXPECT_EQ(bitsOf(row[i * 3 + 1]), bitsOf(row[i * 3 + 2]));
        if (!single) EXPECT_EQ(bitsOf(row[i * 3]), bitsOf(row[i * 3 + 1])) << "output " << i;
        differs |= single && bitsOf(row[i * 3]) != bitsOf(row[i * 3 + 1]);
      }
    EXPECT_TRUE(differs) << n << " taps";
  }
}

// ---- side borders: the worked extended rows ---------------------------------------------
// With a one-hot kernel (tap t is 1, the others 0) every order gives the
// window value exactly, so output i shows E[i - a + t].
template <class T, int C>
std::vector<float> extendedRow(RowRig<T>& rig, int32_t border, int ch) {
  std::vector<float> e;
  for (int64_t x = -rig.a; x < rig.w + rig.b; ++x) {
    const int64_t i = x < 0 ? 0 : (x >= rig.w ? rig.w - 1 : x);
    const int64_t t = x - i + rig.a;
    Coefs hot(static_cast<size_t>(rig.n), 0.0f);
    hot[static_cast<size_t>(t)] = 1.0f;
    std::memcpy(rig.coef.data() + 2, hot.data(), 4 * hot.size());
    rig.template run<C>(kernelFor<T>(C, static_cast<int>(rig.n)), border, plainRange<T>());
    e.push_back(rig.ring[0][i * C + ch]);
  }
  return e;
}

TEST(SeparableFloatRowKernels, WorkedExtendedRows) {
  struct Case {
    int C, n;
    int64_t w;
    int32_t border;
    std::vector<int64_t> positions;  // memory position of E[-a] ... E[w-1+b]
  };
  const Case cases[] = {
      {1, 5, 2, BorderMirror, {0, 1, 0, 1, 0, 1}},
      {1, 5, 3, BorderMirror, {2, 1, 0, 1, 2, 1, 0}},
      {1, 9, 3, BorderMirror, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2}},
      {3, 7, 2, BorderMirror, {1, 0, 1, 0, 1, 0, 1, 0}},
      {4, 9, 3, BorderMirror, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2}},
      {1, 5, 2, BorderMirror | BorderInMemRight, {2, 1, 0, 1, 2, 3}},
      {3, 5, 2, BorderMirror | BorderInMemLeft, {-2, -1, 0, 1, 0, -1}},
      {1, 3, 1, BorderReplicate, {0, 0, 0}},
      {3, 5, 1, BorderMirror, {0, 0, 0, 0, 0}},
      {1, 4, 1, BorderMirror | BorderInMemLeft, {-1, 0, -1, -1}},  // reflection clamped to depth
      {1, 5, 6, BorderInMem, {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7}},
      {4, 4, 6, BorderMirror | 0xF0, {-1, 0, 1, 2, 3, 4, 5, 6, 7}},
      {1, 2, 4, BorderReplicate, {0, 1, 2, 3, 3}},
      {1, 4, 5, BorderReplicate, {0, 0, 1, 2, 3, 4, 4, 4}},
  };
  std::mt19937 g(3);
  for (const Case& cs : cases) {
    SCOPED_TRACE(::testing::Message() << "C" << cs.C << " n=" << cs.n << " w=" << cs.w
                                      << " border=0x" << std::hex << cs.border);
    if (cs.C == 1) {
      RowRig<float> rig(1, cs.w, Coefs(cs.n, 0.0f), 1, g);
      for (int ch = 0; ch < 1; ++ch) {
        const auto e = extendedRow<float, 1>(rig, cs.border, ch);
        for (size_t k = 0; k < e.size(); ++k)
          EXPECT_EQ(e[k], rig.mem(0, cs.positions[k], ch)) << "E[" << int64_t(k) - rig.a << "]";
      }
      RowRig<uint16_t> rig16(1, cs.w, Coefs(cs.n, 0.0f), 1, g);
      const auto e16 = extendedRow<uint16_t, 1>(rig16, cs.border, 0);
      for (size_t k = 0; k < e16.size(); ++k)
        EXPECT_EQ(e16[k], rig16.mem(0, cs.positions[k], 0)) << "16u E[" << int64_t(k) - rig16.a << "]";
    } else if (cs.C == 3) {
      RowRig<uint16_t> rig(3, cs.w, Coefs(cs.n, 0.0f), 1, g);
      for (int ch = 0; ch < 3; ++ch) {
        const auto e = extendedRow<uint16_t, 3>(rig, cs.border, ch);
        for (size_t k = 0; k < e.size(); ++k)
          EXPECT_EQ(e[k], rig.mem(0, cs.positions[k], ch)) << "E[" << int64_t(k) - rig.a << "]";
      }
    } else {
      RowRig<float> rig(4, cs.w, Coefs(cs.n, 0.0f), 1, g);
      for (int ch = 0; ch < 4; ++ch) {
        const auto e = extendedRow<float, 4>(rig, cs.border, ch);
        for (size_t k = 0; k < e.size(); ++k)
          EXPECT_EQ(e[k], rig.mem(0, cs.positions[k], ch)) << "E[" << int64_t(k) - rig.a << "]";
      }
    }
  }
}

// BorderConst: each channel's border pixels carry that channel's value, also
// for a one-pixel row; with only the left flag the right side is constant.
TEST(SeparableFloatRowKernels, ConstantBorderPerChannel) {
  std::mt19937 g(4);
  RowRig<float> rig(4, 1, Coefs(3, 0.0f), 1, g);
  rig.borderValue = {1.5f, -2.0f, 3.25f, 7.0f};
  for (int ch = 0; ch < 4; ++ch) {
    const auto e = extendedRow<float, 4>(rig, BorderConst, ch);
    EXPECT_EQ(e[0], rig.borderValue[ch]);
    EXPECT_EQ(e[1], rig.mem(0, 0, ch));
    EXPECT_EQ(e[2], rig.borderValue[ch]);
  }
  RowRig<uint16_t> rig16(3, 4, Coefs(5, 0.0f), 1, g);
  rig16.borderValue = {65535, 0, 1234};
  for (int ch = 0; ch < 3; ++ch) {
    const auto e = extendedRow<uint16_t, 3>(rig16, BorderConst | BorderInMemLeft, ch);
    EXPECT_EQ(e[0], rig16.mem(0, -2, ch));
    EXPECT_EQ(e[1], rig16.mem(0, -1, ch));
    EXPECT_EQ(e[6], float(rig16.borderValue[ch]));
    EXPECT_EQ(e[7], float(rig16.borderValue[ch]));
  }
}

// One tap: every output is c0 times its pixel, the scratch untouched.
TEST(SeparableFloatRowKernels, OneTapTouchesNoScratch) {
  std::mt19937 g(6);
  RowRig<float> rig(3, 37, randomCoefs(g, 1), 3, g);
  std::memset(rig.scratch.data(), 0x5A, rig.scratch.size());
  runRig<float, 3>(rig, BorderMirror, plainRange<float>());
  for (int64_t r = 0; r < rig.rows; ++r)
    for (int64_t e = 0; e < 37 * 3; ++e)
      EXPECT_EQ(bitsOf(rig.ring[r][e]), bitsOf(rig.c[0] * rig.mem(r, e / 3, int(e % 3))));
  for (size_t i = 0; i < rig.scratch.size(); ++i) ASSERT_EQ(rig.scratch.data()[i], 0x5A);
}

// ---- column kernels -----------------------------------------------------------------------
template <class Out>
struct ColumnRig {
  int64_t width, h;
  std::vector<std::vector<float>> rows;
  std::vector<float*> ptrs;
  Coefs c;
  std::vector<Out> dst;
  ColumnRig(int64_t w, int64_t height, std::mt19937& g, bool forU16)
      : width(w), h(height), c(randomCoefs(g, int(height))) {
    for (int64_t j = 0; j < h; ++j) {
      rows.emplace_back(static_cast<size_t>(w));
      for (float& v : rows.back()) v = forU16 ? std::ldexp(randomFloat(g), 14) : randomFloat(g);
    }
    for (auto& r : rows) ptrs.push_back(r.data());
    dst.assign(static_cast<size_t>(w + 3), Out(77));
  }
  Window window(int rs, int64_t x) const {
    Window v;
    for (int64_t j = 0; j < h; ++j) v.push_back(rows[(rs + j) % h][x]);
    return v;
  }
};

// One window of h rows and width w, ring start rs: the 32f and 16u column
// ranges, plain and vector, against the reference orders; the three elements
// after the row stay untouched.
void checkColumnCase(int64_t h, int64_t w, int rs, std::mt19937& g) {
  ColumnRig<float> rig(w, h, g, false);
  ColumnRig<uint16_t> rig16(w, h, g, true);
  const ImageSizeL size{w, h};
  for (bool vec : {false, true}) {
    if (vec && !oxv::simd::enabled()) continue;
    const auto r32 = vec ? &sep::vectorColumnRange32f : &sep::plainColumnRange<float>;
    const auto r16 = vec ? &sep::vectorColumnRange16u : &sep::plainColumnRange<uint16_t>;
    const auto kind = h == 3 ? sep::ColumnKernel::kTaps3
                             : h == 5 ? sep::ColumnKernel::kTaps5 : sep::ColumnKernel::kTapsN;
    sep::filterColumn32f(kind, rig.ptrs.data(), rig.dst.data(), &size, rig.c.data(), rs, r32);
    sep::filterColumn16u(kind, rig16.ptrs.data(), rig16.dst.data(), &size, rig16.c.data(), rs, r16);
    for (int64_t x = 0; x < w; ++x) {
      const float want =
          referenceColumn32f(int(h), h != 3 && h != 5, x, w, rs, rig.window(rs, x), rig.c);
      ASSERT_EQ(bitsOf(rig.dst[x]), bitsOf(want))
          << (vec ? "vector" : "plain") << " h=" << h << " w=" << w << " rs=" << rs << " x=" << x;
      ASSERT_EQ(rig16.dst[x], to16u(productFirst(rig16.window(rs, x), rig16.c)))
          << (vec ? "vector" : "plain") << " 16u h=" << h << " w=" << w << " rs=" << rs
          << " x=" << x;
    }
    for (int64_t x = w; x < w + 3; ++x) {
      ASSERT_EQ(rig.dst[x], 77.0f);
      ASSERT_EQ(rig16.dst[x], 77);
    }
  }
}

TEST(SeparableFloatColumnKernels, EveryElementTakesItsOrder) {
  std::mt19937 g(21);
  const int64_t widths[] = {1, 2, 7, 15, 16, 17, 21, 24, 31, 32, 33, 47, 64, 100};
  const int64_t heights[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 25};
  for (int64_t h : heights)
    for (int64_t w : widths)
      for (int rs = 0; rs < h; ++rs) {
        checkColumnCase(h, w, rs, g);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

// The short windows (3, 5, 7 rows) hold their rows and coefficients across a
// range: every width from 1 to past five vectors of the widest target puts
// the four-vector, one-vector and last-vector edges at every position.
TEST(SeparableFloatColumnKernels, ShortWindowsAtEveryWidth) {
  std::mt19937 g(23);
  const int64_t maxWidth = 5 * 16 + 1;
  for (int64_t h : {3, 5, 7})
    for (int64_t w = 1; w <= maxWidth; ++w) {
      checkColumnCase(h, w, static_cast<int>(w % h), g);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// The column pass for large destinations stores its aligned vectors past the
// cache: the same values at every width, in a row of exactly its size (its
// end at a guard page, so the widths also give every alignment of its start).
TEST(SeparableFloatColumnKernels, StoresPastTheCacheGiveTheSameValues) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no fused-multiply-add vector target";
  std::mt19937 g(29);
  for (int64_t h : {3, 5, 7, 9})
    for (int64_t w = 1; w <= 5 * 16 + 1; ++w) {
      const int rs = static_cast<int>(w % h);
      ColumnRig<float> rig(w, h, g, false);
      const ImageSizeL size{w, h};
      const auto kind = h == 3 ? sep::ColumnKernel::kTaps3
                               : h == 5 ? sep::ColumnKernel::kTaps5 : sep::ColumnKernel::kTapsN;
      std::vector<float> want(static_cast<size_t>(w));
      sep::filterColumn32f(kind, rig.ptrs.data(), want.data(), &size, rig.c.data(), rs,
                           &sep::plainColumnRange<float>);
      GuardedBuffer mem(static_cast<size_t>(w * 4));
      float* dst = reinterpret_cast<float*>(mem.data());
      sep::filterColumn32f(kind, rig.ptrs.data(), dst, &size, rig.c.data(), rs,
                           &sep::vectorColumnRange32fToMemory);
      for (int64_t x = 0; x < w; ++x)
        ASSERT_EQ(bitsOf(dst[x]), bitsOf(want[x])) << "h=" << h << " w=" << w << " x=" << x;
    }
}

// The 3- and 5-tap kernels resolve ringStart: c[0] meets ring row ringStart.
TEST(SeparableFloatColumnKernels, RingStartPicksTheTopRow) {
  for (int h : {3, 5, 4, 7}) {
    for (int rs = 0; rs < h; ++rs) {
      std::vector<std::vector<float>> rows(h, std::vector<float>(20));
      std::vector<float*> ptrs;
      for (int j = 0; j < h; ++j) {
        std::fill(rows[j].begin(), rows[j].end(), float(1 << (2 * j)));
        ptrs.push_back(rows[j].data());
      }
      std::vector<float> c(h, 0.0f);
      c[0] = 1.0f;
      std::vector<float> dst(20);
      std::vector<uint16_t> dst16(20);
      const ImageSizeL size{20, h};
      sep::separableColumnPass_32f(ptrs.data(), dst.data(), 80, &size, c.data(), h, rs, nullptr);
      sep::separableColumnPass_16u(ptrs.data(), dst16.data(), 40, &size, c.data(), h, rs, nullptr);
      for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(dst[x], float(1 << (2 * rs))) << "h=" << h << " rs=" << rs;
        EXPECT_EQ(dst16[x], 1 << (2 * rs));
      }
    }
  }
}

// 16u: clamp in float, NaN to 0, rounding under the caller's mode.
TEST(SeparableFloatColumnKernels, SixteenBitClampAndRoundingUnderEveryMode) {
  const float inf = INFINITY;
  const std::vector<float> sums = {2.5f, 3.5f, -0.4f, 65535.4f, 70000.0f, -5.0f, std::nanf(""),
                                   inf,  -inf, 2.7f,  0.5f,     65534.5f, -0.0f,  1.49999994f};
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto round = [mode](float s) -> uint16_t {
      if (!(s > 0.0f)) return 0;
      s = std::min(s, 65535.0f);
      switch (mode) {
        case oxvtest::kRoundDown: return uint16_t(std::floor(s));
        case oxvtest::kRoundUp: return uint16_t(std::ceil(s));
        case oxvtest::kRoundTowardZero: return uint16_t(std::trunc(s));
        default: {
          const float f = std::floor(s), d = s - f;
          if (d > 0.5f || (d == 0.5f && std::fmod(f, 2.0f) != 0.0f)) return uint16_t(f + 1);
          return uint16_t(f);
        }
      }
    };
    for (int h : {1, 3, 5}) {
      // Window: the sum in row 0, zeros elsewhere, unit coefficient on row 0.
      const int64_t w = 3 * int64_t(sums.size());
      std::vector<std::vector<float>> rows(h, std::vector<float>(w, 0.0f));
      for (int64_t x = 0; x < w; ++x) rows[0][x] = sums[x % sums.size()];
      std::vector<float*> ptrs;
      for (auto& r : rows) ptrs.push_back(r.data());
      std::vector<float> c(h, 0.0f);
      c[0] = 1.0f;
      for (bool vec : {false, true}) {
        if (vec && !oxv::simd::enabled()) continue;
        std::vector<uint16_t> dst(w);
        const ImageSizeL size{w, h};
        const auto kind = h == 3 ? sep::ColumnKernel::kTaps3
                                 : h == 5 ? sep::ColumnKernel::kTaps5 : sep::ColumnKernel::kTapsN;
        {
          auto scoped = ScopedMxcsr::rounding(mode);
          sep::filterColumn16u(kind, ptrs.data(), dst.data(), &size, c.data(), 0,
                               vec ? &sep::vectorColumnRange16u : &sep::plainColumnRange<uint16_t>);
        }
        for (int64_t x = 0; x < w; ++x)
          EXPECT_EQ(dst[x], round(sums[x % sums.size()]))
              << "mode 0x" << std::hex << mode << std::dec << " sum " << sums[x % sums.size()]
              << (vec ? " vector" : " plain");
      }
    }
  }
  // The worked values under the default mode.
  EXPECT_EQ(to16u(2.5f), 2);
  EXPECT_EQ(to16u(3.5f), 4);
  EXPECT_EQ(to16u(65535.4f), 65535);
}

// ---- vector against plain, under every MXCSR setting --------------------------------------
// One-channel float ranges of the short kernels whose windows start on a
// cache line or half way into one (aligned vectors shifted into the windows
// that would cross a line), and unaligned ones, every count to past three
// steps of four vectors: every element has the plain range's bits, and the
// windows end right before an inaccessible page (shift 0) or short of it.
TEST(SeparableFloatVectorKernels, AlignedOneChannelRowsReadOnlyTheirWindows) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no fused-multiply-add vector target";
  std::mt19937 g(41);
  using O = sep::Order;
  for (int n : {2, 3, 4, 5, 7, 8}) {
    const Coefs c = randomCoefs(g, n);
    for (O order : {O::kSequential, O::kProductFirst, O::kSecondFirst, O::kBlock5}) {
      if (order == O::kBlock5 && n != 5) continue;
      for (int64_t count = 8; count <= 120; ++count) {
        const int64_t span = count + n - 1;
        for (int64_t shift : {0, 1, 8, 16, 24}) {
          // The windows end `shift` floats before the guard.
          GuardedBuffer buf(static_cast<size_t>(span + shift) * sizeof(float));
          float* src = reinterpret_cast<float*>(buf.data());
          for (int64_t i = 0; i < span + shift; ++i)
            src[i] = std::uniform_real_distribution<float>(-4.0f, 4.0f)(g);
          std::vector<float> want(count), got(count);
          sep::plainRowRange<float>(src, want.data(), count, 1, c.data(), n, order, nullptr);
          sep::vectorRowRange32f(src, got.data(), count, 1, c.data(), n, order, nullptr);
          for (int64_t e = 0; e < count; ++e)
            ASSERT_EQ(bitsOf(want[e]), bitsOf(got[e]))
                << "n=" << n << " order " << int(order) << " count=" << count
                << " shift=" << shift << " element " << e;
        }
      }
    }
  }
}

TEST(SeparableFloatVectorKernels, SameBitsAsPlainUnderEveryMxcsr) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no fused-multiply-add vector target";
  const uint32_t words[] = {0x1F80, 0x3F80, 0x5F80, 0x7F80, 0x9FC0 /* FTZ | DAZ */};
  std::mt19937 g(31);
  for (uint32_t word : words) {
    ScopedMxcsr scoped(word);
    for (int n : {1, 3, 4, 5, 8, 9, 16, 17, 24, 31, 65}) {
      for (int64_t w : {1, 5, 13, 31, 64, 97, 200}) {
        const int32_t border = kBorders[(n + w) % std::size(kBorders)];
        auto both = [&](auto tag, int C) {
          using T = decltype(tag);
          RowRig<T> rig(C, w, randomCoefs(g, n), 2, g);
          if constexpr (std::is_same_v<T, float>) {
            // Tiny values: flush settings matter.
            float* p = reinterpret_cast<float*>(rig.src.data());
            for (int64_t e = 0; e < rig.rows * rig.stepPixels * C; e += 3)
              if (!std::isnan(p[e])) p[e] *= 1e-38f;
          }
          std::vector<std::vector<float>> plain;
          auto run = [&](sep::RowRangeFn<T> f) {
            if (C == 1) runRig<T, 1>(rig, border, f);
            if (C == 3) runRig<T, 3>(rig, border, f);
            if (C == 4) runRig<T, 4>(rig, border, f);
          };
          run(plainRange<T>());
          plain = rig.ring;
          run(vectorRange<T>());
          for (size_t r = 0; r < plain.size(); ++r)
            for (size_t e = 0; e < plain[r].size(); ++e)
              ASSERT_EQ(bitsOf(plain[r][e]), bitsOf(rig.ring[r][e]))
                  << "mxcsr 0x" << std::hex << word << std::dec << " C" << C << " n=" << n
                  << " w=" << w << " element " << e;
        };
        for (int C : {1, 3, 4}) {
          both(float{}, C);
          both(uint16_t{}, C);
        }
        // Columns.
        ColumnRig<float> col(w * 3, n, g, false);
        ColumnRig<uint16_t> col16(w * 3, n, g, true);
        const ImageSizeL size{w * 3, n};
        const auto kind = n == 3 ? sep::ColumnKernel::kTaps3
                                 : n == 5 ? sep::ColumnKernel::kTaps5 : sep::ColumnKernel::kTapsN;
        for (int rs = 0; rs < n; ++rs) {
          std::vector<float> a(w * 3), b(w * 3);
          std::vector<uint16_t> a16(w * 3), b16(w * 3);
          sep::filterColumn32f(kind, col.ptrs.data(), a.data(), &size, col.c.data(), rs,
                               &sep::plainColumnRange<float>);
          sep::filterColumn32f(kind, col.ptrs.data(), b.data(), &size, col.c.data(), rs,
                               &sep::vectorColumnRange32f);
          sep::filterColumn16u(kind, col16.ptrs.data(), a16.data(), &size, col16.c.data(), rs,
                               &sep::plainColumnRange<uint16_t>);
          sep::filterColumn16u(kind, col16.ptrs.data(), b16.data(), &size, col16.c.data(), rs,
                               &sep::vectorColumnRange16u);
          for (int64_t x = 0; x < w * 3; ++x) {
            ASSERT_EQ(bitsOf(a[x]), bitsOf(b[x])) << "column h=" << n << " rs=" << rs;
            ASSERT_EQ(a16[x], b16[x]) << "16u column h=" << n << " rs=" << rs;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sepftest
