// The 32f row-border pass against the test's own reference: every output
// takes the summation order its place in the row gives (edge outputs,
// vector blocks, single interior outputs), written out here term by term;
// bit for bit on plain and vector paths, with the work buffer of exactly
// the reported size behind a guard page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "filter/pipeline/pipeline.h"
#include "filter/pipeline/row_border_32f.h"
#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"
#include "pipeline_reference.h"

namespace {

using namespace pipetest;
using oxvtest::GuardedBuffer;

// ---- the reference orders, on one window x[0 .. K-1] ------------------------

enum class Ord { P0Chain, P1First, Split5, Quad5, Chain, Pair, BlockTree, G5, G6, G3, Tree8, Tree7 };

float tree16(const float* v) {
  float u[8], w[4];
  for (int i = 0; i < 8; ++i) u[i] = v[i] + v[i + 8];
  for (int i = 0; i < 4; ++i) w[i] = u[i] + u[i + 4];
  const float a = w[0] + w[2], b = w[1] + w[3];
  return a + b;
}

float evalRef(Ord o, const float* c, const float* x, int K) {
  auto P = [&](int k) { return c[k] * x[k]; };
  auto F = [&](int k, float t) { return std::fma(c[k], x[k], t); };
  float t = 0.0f;
  int k0 = 0;
  switch (o) {
    case Ord::P0Chain: t = P(0); k0 = 1; break;
    case Ord::P1First: t = F(0, P(1)); k0 = 2; break;
    case Ord::Split5: {
      float p = P(1); p = F(0, p); p = F(4, p);
      float q = P(3); q = F(2, q);
      return q + p;
    }
    case Ord::Quad5: {
      const float l = P(0) + P(2), r = P(1) + P(3);
      return F(4, l + r);
    }
    case Ord::Chain: break;
    case Ord::Pair: {
      float e = 0.0f, od = 0.0f;
      for (k0 = 0; k0 + 1 < K; k0 += 2) { e = F(k0, e); od = F(k0 + 1, od); }
      t = e + od;
      break;
    }
    case Ord::BlockTree: {
      float A[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (k0 = 0; k0 + 8 <= K; k0 += 8)
        for (int l = 0; l < 8; ++l) A[l] = F(k0 + l, A[l]);
      t = ((A[0] + A[4]) + (A[2] + A[6])) + ((A[1] + A[5]) + (A[3] + A[7]));
      break;
    }
    case Ord::G5:
      for (int g = 0; g < (K - 1) / 5; ++g, k0 += 5) {
        const int j = 5 * g;
        const float a = std::fma(c[j + 2], x[j + 2], P(j + 3));
        const float b = std::fma(c[j], x[j], P(j + 1));
        t = a + (F(j + 4, t) + b);
      }
      break;
    case Ord::G6:
      for (int g = 0; g < (K - 1) / 6; ++g, k0 += 6) {
        const int j = 6 * g;
        const float a = std::fma(c[j + 2], x[j + 2], P(j + 3)) + std::fma(c[j], x[j], P(j + 1));
        t = a + (t + std::fma(c[j + 4], x[j + 4], P(j + 5)));
      }
      break;
    case Ord::G3:
      for (int g = 0; g < (K - 1) / 3; ++g, k0 += 3) {
        const int j = 3 * g;
        t = std::fma(c[j], x[j], P(j + 1)) + (t + P(j + 2));
      }
      break;
    case Ord::Tree8:
    case Ord::Tree7: {
      const int q = o == Ord::Tree8 ? 8 : 7;
      const int G = K / 16, r = K - 16 * G;
      float T = 0.0f;
      if (G >= 1) {
        float L[16] = {};
        for (int g = 0; g < G; ++g)
          for (int i = 0; i < 16; ++i) L[i] = F(16 * g + i, L[i]);
        T = tree16(L);
      }
      if (r == 0) return T;
      if (r >= q) {
        float Pv[16] = {};
        for (int i = 0; i < r; ++i) Pv[i] = P(16 * G + i);
        return T + tree16(Pv);
      }
      t = T;
      k0 = 16 * G;
      break;
    }
  }
  for (int k = k0; k < K; ++k) t = F(k, t);
  return t;
}

// The order of output j of n convolved straight from a row (one channel,
// any length): 16-output steps, then eight outputs, then the last 1 .. 8.
Ord convolveRowOrder(int n, int K, int j) {
  const int B = (n - 1) / 16;
  if (j < 16 * B) return K >= 6 ? Ord::G5 : Ord::Chain;
  if (n - 16 * B > 8 && j < 16 * B + 8) return K >= 7 ? Ord::G6 : Ord::Chain;
  return K >= 4 ? Ord::G3 : Ord::Chain;
}

// The order output x of a row takes.
Ord orderOf(int C, int w, int K, int a, int x) {
  const int n = w - K + 1;  // interior outputs when w >= K
  const bool interior = w >= K && x >= a && x < a + n;
  const int j = x - a;
  if (C == 1 && K == 3) return interior ? Ord::P1First : Ord::P0Chain;
  if (C == 1 && K == 5) {
    if (!interior) return Ord::P0Chain;
    const int G = (w - 3) / 8;
    return (w >= 43 && j < 16 * ((G - 1) / 2)) ? Ord::Split5 : Ord::P1First;
  }
  if (C == 1) {
    const int left = std::min(w, a);
    if (x < left) return x < left / 8 * 8 ? Ord::BlockTree : Ord::Pair;
    if (!interior) return Ord::Pair;
    if (w >= 33 && w > K) return convolveRowOrder(n, K, j);
    return j < n / 8 * 8 ? Ord::BlockTree : Ord::Pair;
  }
  // Three channels: blocks of 16 while 17 remain, one of 8 if 9 remain.
  int blocked = 0, rem = interior ? n : 0;
  while (rem >= 17) { blocked += 16; rem -= 16; }
  if (rem >= 9) blocked += 8;
  const Ord block = K == 3 || K == 5 ? Ord::P1First : Ord::P0Chain;
  const Ord single = K == 3 ? Ord::P0Chain : (K == 5 ? Ord::Quad5 : Ord::Tree8);
  const Ord right = K == 3 ? Ord::P0Chain : (K == 5 ? Ord::Quad5 : Ord::Tree7);
  if (interior) return j < blocked ? block : single;
  return x < a ? single : right;
}

// ---- one call -----------------------------------------------------------------

// S the source type: float (32f rows) or uint8_t (8u -> 16s rows).
template <typename S>
struct CallT {
  using Coef = std::conditional_t<std::is_same_v<S, float>, float, int16_t>;
  using Out = std::conditional_t<std::is_same_v<S, float>, float, int16_t>;
  int C = 1, w = 1, h = 1, K = 3, a = 1;
  int32_t border = BorderReplicate;
  int32_t divisor = 1;
  std::vector<Coef> kernel;
  S constPixel[3] = {0, 0, 0};
  std::string describe() const {
    std::ostringstream o;
    o << (std::is_same_v<S, float> ? "32f" : "8u16s") << " C" << C << " w" << w << " h" << h << " K" << K
      << " a" << a << " div " << divisor << " border 0x" << std::hex << border;
    return o.str();
  }
};
using Call = CallT<float>;
using Call8 = CallT<uint8_t>;

template <typename S>
int32_t bufferSize(int C, int K) {
  int32_t size = 0;
  const ImageSize roi{1, 1};
  StatusCode s;
  if constexpr (std::is_same_v<S, float>)
    s = C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_32f_C1R(roi, K, &size)
               : oxviFilterRowBorderPipelineGetBufferSize_32f_C3R(roi, K, &size);
  else
    s = C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R(roi, K, &size)
               : oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R(roi, K, &size);
  EXPECT_EQ(s, StatusNoError);
  return size;
}
int32_t bufferSize(int C, int K) { return bufferSize<float>(C, K); }

StatusCode exportCall(const Call& c, const float* src, int32_t step, float** rows, uint8_t* buf) {
  const ImageSize roi{c.w, c.h};
  if (c.C == 1)
    return oxviFilterRowBorderPipeline_32f_C1R(src, step, rows, roi, c.kernel.data(), c.K, c.a, c.border,
                                               c.constPixel[0], buf);
  return oxviFilterRowBorderPipeline_32f_C3R(src, step, rows, roi, c.kernel.data(), c.K, c.a, c.border,
                                             c.constPixel, buf);
}

StatusCode exportCall(const Call8& c, const uint8_t* src, int32_t step, int16_t** rows, uint8_t* buf) {
  const ImageSize roi{c.w, c.h};
  if (c.C == 1)
    return oxviFilterRowBorderPipeline_8u16s_C1R(src, step, rows, roi, c.kernel.data(), c.K, c.a, c.border,
                                                 c.constPixel[0], c.divisor, buf);
  return oxviFilterRowBorderPipeline_8u16s_C3R(src, step, rows, roi, c.kernel.data(), c.K, c.a, c.border,
                                               c.constPixel, c.divisor, buf);
}

uint32_t bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
int64_t bits(int16_t v) { return v; }

// The 8u -> 16s value of one window: the exact sum, f32 of it times the f32
// reciprocal, rounded under the current mode and saturated.
int16_t value8u16s(const int16_t* k, const int64_t* x, int K, int32_t divisor) {
  int64_t S = 0;
  for (int t = 0; t < K; ++t) S += int64_t{k[t]} * x[t];
  const float v = static_cast<float>(S) * (1.0f / static_cast<float>(divisor));
  return static_cast<int16_t>(std::lrintf(clampF(v, -32768.0f, 32767.0f)));
}

// The expected row of source row `s` under call c.
template <typename S>
std::vector<typename CallT<S>::Out> expectedRow(const CallT<S>& c, const SourceRow<S>& s) {
  const BorderSpec spec{c.border, c.w, c.K, c.a};
  std::vector<typename CallT<S>::Out> out(static_cast<size_t>(c.w * c.C));
  std::vector<float> win(static_cast<size_t>(c.K));
  std::vector<int64_t> iwin(static_cast<size_t>(c.K));
  for (int ch = 0; ch < c.C; ++ch)
    for (int x = 0; x < c.w; ++x) {
      for (int k = 0; k < c.K; ++k) {
        const int64_t m = refResolve(spec, x - c.a + k);
        const S v = m == kConst ? c.constPixel[ch] : s.at(m, ch);
        win[static_cast<size_t>(k)] = static_cast<float>(v);
        iwin[static_cast<size_t>(k)] = static_cast<int64_t>(v);
      }
      if constexpr (std::is_same_v<S, float>)
        out[static_cast<size_t>(x * c.C + ch)] =
            evalRef(orderOf(c.C, c.w, c.K, c.a, x), c.kernel.data(), win.data(), c.K);
      else
        out[static_cast<size_t>(x * c.C + ch)] = value8u16s(c.kernel.data(), iwin.data(), c.K, c.divisor);
    }
  return out;
}

// Runs c on rows from value(y, j, ch) with exactly the flagged border depth
// of readable memory, the source ending (or starting) at a guard page, the
// work buffer of exactly the reported size at byte offset `offset` from a
// 32-byte boundary, on the plain and the vector path; compares bit for bit.
template <typename S, typename Value>
void checkCall(const CallT<S>& c, Value value, bool frontGuard = false, int offset = 0) {
  using Out = typename CallT<S>::Out;
  const bool leftMem = (c.border & 0x40) != 0 || c.border == BorderInMem;
  const bool rightMem = (c.border & 0x80) != 0 || c.border == BorderInMem;
  const int before = leftMem ? c.a : 0, after = rightMem ? c.K - 1 - c.a : 0;
  const int64_t rowElems = int64_t{before + c.w + after} * c.C;
  const size_t srcBytes = static_cast<size_t>(c.h * rowElems) * sizeof(S);
  GuardedBuffer endMem(srcBytes);
  FrontGuarded frontMem(srcBytes);
  S* mem = reinterpret_cast<S*>(frontGuard ? frontMem.data() : endMem.data());
  const std::vector<SourceRow<S>> ref = fillSourceRows(mem, c.h, c.w, before, after, c.C, value);
  const S* src = mem + before * c.C;
  const int32_t step = static_cast<int32_t>(rowElems * static_cast<int64_t>(sizeof(S)));
  const size_t size = static_cast<size_t>(bufferSize<S>(c.C, c.K));
  const size_t rowBytes = static_cast<size_t>(c.w * c.C) * sizeof(Out);
  std::vector<bool> paths = {false};
  if (oxv::simd::enabled()) paths.push_back(true);
  for (bool vector : paths) {
    oxv::simd::ScopedKernelChoice choice(vector);
    GuardedBuffer out(static_cast<size_t>(c.h) * (rowBytes + 32));
    std::vector<Out*> rows;
    for (int y = 0; y < c.h; ++y) rows.push_back(reinterpret_cast<Out*>(out.data() + y * (rowBytes + 32) + 32));
    // The work buffer starts `offset` bytes past a 32-byte boundary; the
    // bytes after its reported size, up to the guard page, must stay.
    GuardedBuffer work(size + 32);
    const size_t shift =
        (static_cast<size_t>(offset) + 32 - reinterpret_cast<uintptr_t>(work.data()) % 32) % 32;
    uint8_t* buf = work.data() + shift;
    ASSERT_EQ(exportCall(c, src, step, rows.data(), buf), StatusNoError) << c.describe();
    for (size_t i = size; i < size + 32 - shift; ++i)
      ASSERT_EQ(buf[i], 0xA5) << "write past the work buffer " << c.describe();
    for (int y = 0; y < c.h; ++y) {
      const uint8_t* lead = reinterpret_cast<const uint8_t*>(rows[static_cast<size_t>(y)]) - 32;
      for (int i = 0; i < 32; ++i) ASSERT_EQ(lead[i], 0xA5) << "write before row " << y << " " << c.describe();
      const std::vector<Out> want = expectedRow(c, ref[static_cast<size_t>(y)]);
      for (int i = 0; i < c.w * c.C; ++i) {
        const Out got = rows[static_cast<size_t>(y)][i];
        if (bits(got) != bits(want[static_cast<size_t>(i)])) {
          ADD_FAILURE() << c.describe() << (vector ? " vector" : " plain") << " row " << y << " element " << i
                        << " (order " << static_cast<int>(orderOf(c.C, c.w, c.K, c.a, i / c.C)) << "): got "
                        << got << ", want " << want[static_cast<size_t>(i)];
          return;
        }
      }
    }
  }
}

// Values of mixed sign and magnitude, so that different orders of the same
// products round differently.
float mixed(std::mt19937& rng) {
  std::uniform_real_distribution<float> m(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 6);
  return std::ldexp(m(rng), e(rng));
}

std::vector<float> mixedKernel(int K, std::mt19937& rng) {
  std::vector<float> k(static_cast<size_t>(K));
  for (float& v : k) v = mixed(rng);
  return k;
}

TEST(RowBorder32f, EveryOutputTakesItsSegmentsOrder) {
  struct Case { int C; std::vector<int> ks, widths; };
  const std::vector<Case> cases = {
      {1, {3, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40, 41, 42, 43, 44, 72, 73, 74}},
      {1, {1, 2, 4, 6, 7, 8, 9, 16, 23, 24, 33}, {1, 2, 3, 5, 8, 9, 17, 24, 25, 32, 33, 34, 41, 42, 43, 48, 49, 56, 57, 73}},
      {3, {3, 5}, {1, 2, 3, 4, 5, 8, 9, 19, 20, 24, 25, 28, 29, 40}},
      {3, {1, 2, 4, 6, 7, 8, 9, 16, 23, 24, 33}, {1, 2, 3, 7, 20, 24, 25, 33, 40}},
  };
  std::mt19937 rng(7);
  for (const Case& cs : cases)
    for (int K : cs.ks)
      for (int w : cs.widths) {
        std::vector<int> anchors = {0, K / 2, K - 1};
        if (K > 9) anchors.push_back(9);
        for (int a : anchors) {
          Call c;
          c.C = cs.C; c.w = w; c.h = 2; c.K = K; c.a = a;
          c.border = (w + a) % 3 == 0 ? BorderMirror : ((w + a) % 3 == 1 ? BorderReplicate : BorderConst);
          c.kernel = mixedKernel(K, rng);
          c.constPixel[0] = mixed(rng); c.constPixel[1] = mixed(rng); c.constPixel[2] = mixed(rng);
          std::vector<float> vals;
          for (int i = 0; i < 4096; ++i) vals.push_back(mixed(rng));
          checkCall(c, [&](int y, int j, int ch) { return vals[static_cast<size_t>(((y * 97 + j + 40) * 3 + ch) % 4096)]; });
        }
      }
  // The kernel as wide as the row: its single interior output is the
  // kernel's own (pair order), not a 16-output step's.
  Call c;
  c.w = 33; c.K = 33; c.a = 16; c.kernel = mixedKernel(33, rng);
  checkCall(c, [&](int, int j, int) { return std::ldexp(1.0f + 0.001f * j, j % 7 - 3); });
}

// The borders every type and channel count is run under.
constexpr int32_t kBorders[] = {BorderReplicate, BorderMirror, BorderConst, 0x16, 0x46, 0x86, 0xC6, 0x43, 0x83,
                                0x41, 0x81, 0x13, 0x23, BorderInMem};

// One table of borders for both channel counts: kinds, flags (those of top
// and bottom change nothing), rows narrower than the kernel.
TEST(RowBorder32f, BorderKindsAndFlags) {
  std::mt19937 rng(11);
  for (int C : {1, 3})
    for (int32_t b : kBorders)
      for (int K : {3, 5, 7, 8})
        for (int w : {1, 2, 3, K - 1, K + 2})
          for (int a : {0, 1, K - 1}) {
            Call c;
            c.C = C; c.w = w; c.K = K; c.a = a; c.border = b;
            c.kernel = mixedKernel(K, rng);
            c.constPixel[0] = 1.5f; c.constPixel[1] = -2.25f; c.constPixel[2] = 3.0f;
            checkCall(c, [](int y, int j, int ch) { return static_cast<float>(100 * y + 7 * j + ch) * 0.125f; },
                      (w + a) % 2 == 0);
          }
}

// Worked values of the row rules and orders.
TEST(RowBorder32f, WorkedValues) {
  struct Case {
    int C, K, a, w;
    int32_t border;
    std::vector<float> kernel, row, want;
  };
  const std::vector<Case> cases = {
      // Width 2, mirror, anchor 2: (s0, s1, s0) and (s1, s0, s1).
      {1, 3, 2, 2, BorderMirror, {1, 10, 100}, {1, 2}, {1 + 20 + 100, 2 + 10 + 200}},
      // Width 2, anchor 0, mirror: the right border repeats the reflection.
      {1, 3, 0, 2, BorderMirror, {1, 10, 100}, {1, 2}, {1 + 20 + 100, 2 + 10 + 200}},
      // Width 1, any mirror: the pixel repeats.
      {1, 5, 2, 1, BorderMirror, {1, 2, 3, 4, 5}, {2}, {30}},
      // Width 3, anchor 0, mirror, five taps: ext[3..6] = s1, s0, s1, s2.
      {1, 5, 0, 3, BorderMirror, {1, 0, 0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
      {1, 5, 0, 3, BorderMirror, {0, 0, 0, 1, 0}, {1, 2, 3}, {2, 1, 2}},
      {1, 5, 0, 3, BorderMirror, {0, 0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
      // Seven taps, width 3, anchor 3: ext[-3 .. 5] = s1 s2 s1 s0 s1 s2 s1 s0 s1.
      {1, 7, 3, 3, BorderMirror, {1, 0, 0, 0, 0, 0, 0}, {10, 20, 30}, {20, 30, 20}},
      {1, 7, 3, 3, BorderMirror, {0, 0, 0, 0, 0, 0, 1}, {10, 20, 30}, {20, 10, 20}},
      // Constant with width 3, anchor 2, five taps.
      {1, 5, 2, 3, BorderConst, {1, 1, 1, 1, 1}, {1, 2, 3}, {6 + 6, 6 + 6, 6 + 6}},
      {1, 5, 2, 3, BorderConst, {1, 10, 100, 1000, 10000}, {1, 2, 3}, {3 + 30 + 100 + 2000 + 30000, 3 + 10 + 200 + 3000 + 30000, 1 + 20 + 300 + 3000 + 30000}},
      // Three channels, constant (1, 2, 3) around one pixel.
      {3, 3, 1, 1, BorderConst, {1, 10, 100}, {5, 6, 7}, {151, 262, 373}},
      // Kernel length 8, width 4, anchor 0, mirror: ext[4..10] = s2 s1 s0 s1 s2 s3 s2.
      {3, 8, 0, 4, BorderMirror, {0, 0, 0, 0, 0, 0, 0, 1},
       {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, {2, 2, 2, 3, 3, 3, 4, 4, 4, 3, 3, 3}},
  };
  for (const Case& cs : cases) {
    std::vector<float*> rows(1);
    std::vector<float> out(cs.want.size(), -1.0f);
    rows[0] = out.data();
    std::vector<uint8_t> buf(static_cast<size_t>(bufferSize(cs.C, cs.K)));
    const float cp[3] = {cs.border == BorderConst ? (cs.C == 1 ? 3.0f : 1.0f) : 0.0f, 2.0f, 3.0f};
    const ImageSize roi{cs.w, 1};
    const int32_t step = cs.w * cs.C * 4;
    const StatusCode s =
        cs.C == 1 ? oxviFilterRowBorderPipeline_32f_C1R(cs.row.data(), step, rows.data(), roi, cs.kernel.data(),
                                                        cs.K, cs.a, cs.border, cp[0], buf.data())
                  : oxviFilterRowBorderPipeline_32f_C3R(cs.row.data(), step, rows.data(), roi, cs.kernel.data(),
                                                        cs.K, cs.a, cs.border, cp, buf.data());
    ASSERT_EQ(s, StatusNoError);
    for (size_t i = 0; i < cs.want.size(); ++i)
      EXPECT_EQ(out[i], cs.want[i]) << "C" << cs.C << " K" << cs.K << " a" << cs.a << " w" << cs.w << " element " << i;
  }
}

// The row convolution by itself of `count` outputs, plain and vector, its
// source ending at a guard page (nothing past its last tap is read).
void checkConvolveRow(int K, int count, std::mt19937& rng) {
  const std::vector<float> kernel = mixedKernel(K, rng);
  std::vector<float> table;
  for (float c : kernel) table.insert(table.end(), 8, c);
  GuardedBuffer srcMem(static_cast<size_t>(count + K - 1) * 4);
  float* src = reinterpret_cast<float*>(srcMem.data());
  for (int i = 0; i < count + K - 1; ++i) src[i] = mixed(rng);
  std::vector<bool> paths = {false};
  if (oxv::simd::enabled()) paths.push_back(true);
  for (bool vector : paths) {
    oxv::simd::ScopedKernelChoice choice(vector);
    GuardedBuffer out(static_cast<size_t>(count) * 4);
    float* dst = reinterpret_cast<float*>(out.data());
    oxv::pipeline::rowBorderPipelineConvolveRowN_32f(src, dst, count, table.data(), K);
    for (int j = 0; j < count; ++j)
      ASSERT_EQ(bits(dst[j]), bits(evalRef(convolveRowOrder(count, K, j), kernel.data(), src + j, K)))
          << "K" << K << " count " << count << " j" << j << " source at float "
          << reinterpret_cast<uintptr_t>(src) % 64 / 4 << (vector ? " vector" : " plain");
  }
}

// Every count from 2.
TEST(RowBorder32f, ConvolveRowOrders) {
  std::mt19937 rng(29);
  for (int K : {1, 2, 4, 6, 7, 9, 16, 23})
    for (int count = 2; count <= 42; ++count) checkConvolveRow(K, count, rng);
}

// The row convolution of the lengths whose windows are fixed at compile time,
// its source at every float offset of a cache line: the vector groups start
// on a line of the source, the outputs before it in single vectors.  The
// source ends at a guard page, so its start moves one float with each count.
TEST(RowBorder32f, ConvolveRowAtEverySourceAlignment) {
  std::mt19937 rng(31);
  for (int K : {3, 5, 7, 9, 11, 13, 15})
    for (int count = 16; count <= 72; ++count) checkConvolveRow(K, count, rng);
  // Through the exports, one and three channels: the three rows end at a
  // guard page, so over the widths 40 to 56 the first row starts at every
  // float offset of a line.
  for (int C : {1, 3})
    for (int K : {3, 5, 7, 15})
      for (int w = 40; w <= 56; ++w) {
        Call c;
        c.C = C; c.w = w; c.h = 3; c.K = K; c.a = K / 2;
        c.border = BorderMirror;
        c.kernel = mixedKernel(K, rng);
        std::vector<float> vals;
        for (int i = 0; i < 1024; ++i) vals.push_back(mixed(rng));
        checkCall(c, [&](int y, int j, int ch) { return vals[static_cast<size_t>(((y * 53 + j) * 3 + ch) % 1024)]; });
      }
}

// Signs of zero: orders that start from a product keep -0, those that start
// from +0 give +0 (under rounding to nearest).
TEST(RowBorder32f, SignOfZero) {
  struct Case { int C, K, w; bool negative; };
  // (-1) x (+0) products everywhere.
  const std::vector<Case> cases = {
      {1, 5, 9, true},    // every order of five taps starts from a product
      {1, 3, 50, true},
      {1, 1, 40, false},  // any length: accumulators start at +0
      {1, 6, 50, false},
      {3, 3, 20, true},
  };
  for (const Case& cs : cases) {
    std::vector<float> kernel(static_cast<size_t>(cs.K), -1.0f), row(static_cast<size_t>(cs.w * cs.C), 0.0f);
    std::vector<float> out(row.size(), 1.0f);
    float* rows[1] = {out.data()};
    std::vector<uint8_t> buf(static_cast<size_t>(bufferSize(cs.C, cs.K)));
    const float cp[3] = {0, 0, 0};
    const ImageSize roi{cs.w, 1};
    const StatusCode s =
        cs.C == 1 ? oxviFilterRowBorderPipeline_32f_C1R(row.data(), cs.w * 4, rows, roi, kernel.data(), cs.K, 0,
                                                        BorderReplicate, 0.0f, buf.data())
                  : oxviFilterRowBorderPipeline_32f_C3R(row.data(), cs.w * 12, rows, roi, kernel.data(), cs.K, 0,
                                                        BorderReplicate, cp, buf.data());
    ASSERT_EQ(s, StatusNoError);
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(std::signbit(out[i]), cs.negative) << "C" << cs.C << " K" << cs.K << " element " << i;
  }
  // Three channels, one tap: blocks keep -0, single outputs give +0.
  std::vector<float> row(19 * 3, 0.0f), out(row.size(), 1.0f);
  float* rows[1] = {out.data()};
  const float k1 = -1.0f, cp[3] = {0, 0, 0};
  std::vector<uint8_t> buf(static_cast<size_t>(bufferSize(3, 1)));
  ASSERT_EQ(oxviFilterRowBorderPipeline_32f_C3R(row.data(), 19 * 12, rows, {19, 1}, &k1, 1, 0, BorderReplicate,
                                                cp, buf.data()),
            StatusNoError);
  for (int x = 0; x < 19; ++x) EXPECT_EQ(std::signbit(out[static_cast<size_t>(3 * x)]), x < 16) << x;
}

// The 16-output order of five taps: at width 43 the first 32 interior
// outputs take it, at 42 none; the data here makes the two orders differ.
TEST(RowBorder32f, FiveTapSplitOrderFromWidth43) {
  const std::vector<float> kernel = {1.0f, 1e-8f, 1.0f, -1.0f, 3e-8f};
  for (int w : {42, 43}) {
    std::vector<float> row(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) row[static_cast<size_t>(i)] = 1.0f + static_cast<float>(i % 5);
    std::vector<float> out(row.size());
    float* rows[1] = {out.data()};
    std::vector<uint8_t> buf(static_cast<size_t>(bufferSize(1, 5)));
    ASSERT_EQ(oxviFilterRowBorderPipeline_32f_C1R(row.data(), w * 4, rows, {w, 1}, kernel.data(), 5, 0,
                                                  BorderReplicate, 0.0f, buf.data()),
              StatusNoError);
    int differing = 0;
    for (int x = 0; x < w - 4; ++x) {
      const float* s = row.data() + x;
      const float split = evalRef(Ord::Split5, kernel.data(), s, 5);
      const float mid = evalRef(Ord::P1First, kernel.data(), s, 5);
      const bool splitOrder = w == 43 && x < 32;
      EXPECT_EQ(bits(out[static_cast<size_t>(x)]), bits(splitOrder ? split : mid)) << "w" << w << " x" << x;
      if (splitOrder && bits(split) != bits(mid)) ++differing;
    }
    if (w == 43) EXPECT_GT(differing, 0) << "the data must tell the two orders apart";
  }
}

// Rounding follows the caller's mode; NaN border values reach exactly the
// outputs whose windows hold them.
TEST(RowBorder32f, RoundingModeAndNaNBorders) {
  std::mt19937 rng(5);
  for (oxvtest::RoundingMode mode : oxvtest::kAllRoundingModes) {
    auto scope = oxvtest::ScopedMxcsr::rounding(mode);
    for (int K : {3, 5, 7}) {
      Call c;
      c.w = 45; c.K = K; c.a = K / 2; c.kernel = mixedKernel(K, rng);
      checkCall(c, [&](int, int j, int) { return std::ldexp(1.0f + 0.37f * j, j % 5); });
    }
  }
  for (int C : {1, 3})
    for (int K : {3, 5, 9})
      for (int a : {0, 1, K - 1}) {
        const int w = 40;
        Call c;
        c.C = C; c.w = w; c.K = K; c.a = a; c.border = BorderConst;
        c.kernel.assign(static_cast<size_t>(K), 0.5f);
        c.constPixel[0] = c.constPixel[1] = c.constPixel[2] = std::nanf("");
        std::vector<float> in(static_cast<size_t>(w * C), 1.0f), out(in.size());
        float* rows[1] = {out.data()};
        std::vector<uint8_t> buf(static_cast<size_t>(bufferSize(C, K)));
        ASSERT_EQ(exportCall(c, in.data(), w * C * 4, rows, buf.data()), StatusNoError);
        for (int x = 0; x < w; ++x)
          EXPECT_EQ(std::isnan(out[static_cast<size_t>(x * C)]), x < a || x >= w - (K - 1 - a)) << "K" << K << " x" << x;
      }
}

// The work buffer of exactly the reported size at every start offset of a
// 32-byte boundary; short and long kernels.
TEST(RowBorder32f, ExactBufferAtEveryOffset) {
  std::mt19937 rng(3);
  for (int C : {1, 3})
    for (int K : {1, 2, 3, 4, 5, 54, 55, 69, 70, 300})
      for (int offset = 0; offset < 32; offset += (K <= 5 ? 1 : 7)) {
        Call c;
        c.C = C; c.w = K + 40; c.K = K; c.a = K / 3; c.border = BorderMirror;
        c.kernel = mixedKernel(K, rng);
        checkCall(c, [](int y, int j, int ch) { return static_cast<float>((y * 31 + j * 7 + ch) % 23) - 11.0f; },
                  false, offset);
      }
}

// ---- 8u -> 16s ------------------------------------------------------------------

TEST(RowBorder8u16s, EveryOutputIsTheRoundedExactSum) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> coef(-3000, 3000), pixel(0, 255), div(1, 4000);
  for (int C : {1, 3})
    for (int K : {1, 2, 3, 4, 5, 6, 7, 9, 17})
      for (int w : {1, 2, 3, K - 1, K, K + 1, 16, 20, 255, 256, 260, 512, 513}) {
        if (w < 1 || (C == 3 && w == 255) || (C == 1 && w >= 512 && K > 3)) continue;
        for (int a : {0, K / 2, K - 1}) {
          Call8 c;
          c.C = C; c.w = w; c.h = 2; c.K = K; c.a = a;
          c.border = (w + a) % 3 == 0 ? BorderMirror : ((w + a) % 3 == 1 ? BorderReplicate : BorderConst);
          for (int k = 0; k < K; ++k) c.kernel.push_back(static_cast<int16_t>(coef(rng)));
          c.divisor = (w + K) % 4 == 0 ? -div(rng) : div(rng);
          for (uint8_t& v : c.constPixel) v = static_cast<uint8_t>(pixel(rng));
          std::vector<int> vals;
          for (int i = 0; i < 1031; ++i) vals.push_back(pixel(rng));
          checkCall(c, [&](int y, int j, int ch) { return vals[static_cast<size_t>(((y * 131 + j + 40) * 3 + ch) % 1031)]; });
        }
      }
}

// The outputs at the row ends under longer kernels: rows just wide enough for
// a vector interior (16 elements) and a little wider, every anchor side,
// borders in memory on either side with the source at a guard page at either
// end, and kernels too long for the vector ends.
TEST(RowBorder8u16s, RowEndsOfLongerKernels) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> coef(-2000, 2000), pixel(0, 255), div(1, 3000);
  const int32_t borders[] = {BorderMirror, BorderReplicate, BorderConst, 0x43, 0x86, BorderInMem};
  for (int C : {1, 3})
    for (int K : {8, 15, 16, 41, 108}) {
      const int least = K - 1 + (16 + C - 1) / C;  // interior of 16 elements
      for (int w : {least - 1, least, least + 1, least + 9, 3 * K + 20})
        for (int a : {0, 1, K / 2, K - 2, K - 1})
          for (int b = 0; b < 6; ++b) {
            Call8 c;
            c.C = C; c.w = w; c.h = 2; c.K = K; c.a = a; c.border = borders[b];
            for (int k = 0; k < K; ++k) c.kernel.push_back(static_cast<int16_t>(coef(rng)));
            c.divisor = (w + a) % 3 == 0 ? -div(rng) : div(rng);
            for (uint8_t& v : c.constPixel) v = static_cast<uint8_t>(pixel(rng));
            std::vector<int> vals;
            for (int i = 0; i < 997; ++i) vals.push_back(pixel(rng));
            checkCall(c, [&](int y, int j, int ch) { return vals[static_cast<size_t>(((y * 89 + j + 300) * 3 + ch) % 997)]; },
                      (a + b) % 2 == 0);
          }
    }
}

// Divisors that are powers of two make the quotient exact: the output is
// the sum rounded half to even, worked in integers.
TEST(RowBorder8u16s, PowerOfTwoDivisorsRoundHalfToEven) {
  for (int C : {1, 3})
    for (int K : {3, 5, 8})
      for (int32_t divisor : {1, 2, 4, -8, 256, 1024})
        for (int w : {7, 300, 600}) {
          const std::vector<int16_t> kernel = {3, -7, 11, 5, -2, 9, 1, -13};
          std::vector<uint8_t> in(static_cast<size_t>(w * C));
          for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
          std::vector<int16_t> out(in.size());
          int16_t* rows[1] = {out.data()};
          std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<uint8_t>(C, K)));
          const uint8_t cp[3] = {0, 0, 0};
          const StatusCode s =
              C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(in.data(), w, rows, {w, 1}, kernel.data(), K, 1,
                                                             BorderReplicate, 0, divisor, buf.data())
                     : oxviFilterRowBorderPipeline_8u16s_C3R(in.data(), 3 * w, rows, {w, 1}, kernel.data(), K, 1,
                                                             BorderReplicate, cp, divisor, buf.data());
          ASSERT_EQ(s, StatusNoError);
          for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < C; ++ch) {
              int64_t S = 0;
              for (int k = 0; k < K; ++k) {
                const int j = std::min(std::max(x - 1 + k, 0), w - 1);
                S += int64_t{kernel[static_cast<size_t>(k)]} * in[static_cast<size_t>(j * C + ch)];
              }
              ASSERT_EQ(out[static_cast<size_t>(x * C + ch)], roundHalfEvenDiv(S, divisor, -32768, 32767))
                  << "C" << C << " K" << K << " div " << divisor << " w" << w << " x" << x;
            }
        }
}

// Values worked by hand; each holds at every column and on both sides of
// the width tests (256 pixels for one channel, 513 for three).
TEST(RowBorder8u16s, WorkedValues) {
  struct Case {
    int C;
    std::vector<int16_t> kernel;
    int32_t divisor;
    std::vector<int> widths;
    std::vector<uint8_t> pattern;  // pixel x of every channel = pattern[x % size]
    int phase;                     // the columns checked: x % pattern size == phase
    int16_t want;
  };
  const std::vector<Case> cases = {
      // 41 x 1 / 41: f32(41) * (1 / 41) is just below 1 and rounds to 1.
      {1, {0, 41, 0}, 41, {16, 20}, {1}, 0, 1},
      // 7 / 2 = 3.5 rounds to 4 (half to even).
      {1, {0, 0, 7, 0, 0}, 2, {255, 256, 260, 275}, {1}, 0, 4},
      // 251 x 131021 = 32,886,271; / 1024 = 32115.5 -> 32116.
      {1, {32767, 32767, 32767, 32720, 0}, 1024, {255, 256}, {251}, 0, 32116},
      // -8 x 1 - 93 x 4 + 106 x 25 = 2270; / 6 = 378.33 -> 378.
      {3, {-8, -93, 106}, 6, {512, 513}, {1, 4, 25}, 1, 378},
      // 7 x 113 / 14 = 56.5, f32 56.5000038 -> 57.
      {1, {7}, 14, {10, 513}, {113}, 0, 57},
      {3, {7}, 14, {10, 513}, {113}, 0, 57},
      // Saturation both ways, and a negative divisor.
      {1, {32767, 32767, 32767}, 1, {10, 300}, {255}, 0, 32767},
      {3, {-32768, -32768, -32768, -32768, -32768}, 3, {10, 600}, {255}, 0, -32768},
      {1, {100, 200, 100}, -4, {10, 300}, {10}, 0, -1000},
      {3, {100, 200, 100}, -3, {10, 600}, {10}, 0, -1333},
  };
  for (const Case& cs : cases)
    for (int w : cs.widths) {
      const int K = static_cast<int>(cs.kernel.size()), a = K / 2, P = static_cast<int>(cs.pattern.size());
      std::vector<uint8_t> in(static_cast<size_t>(w * cs.C));
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < cs.C; ++ch) in[static_cast<size_t>(x * cs.C + ch)] = cs.pattern[static_cast<size_t>(x % P)];
      std::vector<int16_t> out(in.size());
      int16_t* rows[1] = {out.data()};
      std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<uint8_t>(cs.C, K)));
      const uint8_t cp[3] = {cs.pattern[0], cs.pattern[0], cs.pattern[0]};
      const int32_t border = P == 1 ? BorderReplicate : BorderConst;
      const StatusCode s =
          cs.C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(in.data(), w, rows, {w, 1}, cs.kernel.data(), K, a,
                                                            border, cp[0], cs.divisor, buf.data())
                    : oxviFilterRowBorderPipeline_8u16s_C3R(in.data(), 3 * w, rows, {w, 1}, cs.kernel.data(), K, a,
                                                            border, cp, cs.divisor, buf.data());
      ASSERT_EQ(s, StatusNoError);
      for (int x = 0; x < w; ++x) {
        if (x % P != cs.phase || (P > 1 && (x < a || x >= w - (K - 1 - a)))) continue;
        for (int ch = 0; ch < cs.C; ++ch)
          ASSERT_EQ(out[static_cast<size_t>(x * cs.C + ch)], cs.want) << "C" << cs.C << " K" << K << " w" << w << " x" << x;
      }
    }
}

// 255 x sum |c| just within 2^31 - 1 (257 taps of -32768): sums of
// -2147450880 in 32 bits, saturated either way by the divisor's sign, and
// -32767.5 and 32767.5 rounded half to even, then saturated.
TEST(RowBorder8u16s, SumsJustWithin32Bits) {
  const std::vector<int16_t> kernel(257, -32768);
  for (int C : {1, 3})
    for (int w : {257, 300, 700})
      for (const auto& [divisor, want] : {std::pair{1, -32768}, {-1, 32767}, {65536, -32768}, {-65536, 32767}}) {
        std::vector<uint8_t> in(static_cast<size_t>(w * C), 255);
        std::vector<int16_t> out(in.size());
        int16_t* rows[1] = {out.data()};
        std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<uint8_t>(C, 257)));
        const uint8_t cp[3] = {255, 255, 255};
        ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(in.data(), w, rows, {w, 1}, kernel.data(), 257,
                                                                 128, BorderReplicate, 255, divisor, buf.data())
                         : oxviFilterRowBorderPipeline_8u16s_C3R(in.data(), 3 * w, rows, {w, 1}, kernel.data(), 257,
                                                                 128, BorderReplicate, cp, divisor, buf.data()),
                  StatusNoError);
        for (size_t i = 0; i < out.size(); ++i)
          ASSERT_EQ(out[i], want) << "C" << C << " w" << w << " divisor " << divisor << " at " << i;
      }
}

// 255 x sum |c| past 2^31 - 1: the sum is exact in 64 bits.
TEST(RowBorder8u16s, SumsBeyond32Bits) {
  for (int C : {1, 3})
    for (int w : {1, 299, 300, 301, 700}) {
      Call8 c;
      c.C = C; c.w = w; c.K = 300; c.a = 150; c.divisor = 100000;
      c.kernel.assign(300, 32767);
      checkCall(c, [](int, int, int) { return 255; });
      std::vector<uint8_t> in(static_cast<size_t>(w * C), 255);
      std::vector<int16_t> out(in.size());
      int16_t* rows[1] = {out.data()};
      std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<uint8_t>(C, 300)));
      const uint8_t cp[3] = {255, 255, 255};
      ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(in.data(), w, rows, {w, 1}, c.kernel.data(), 300, 150,
                                                               BorderReplicate, 255, 100000, buf.data())
                       : oxviFilterRowBorderPipeline_8u16s_C3R(in.data(), 3 * w, rows, {w, 1}, c.kernel.data(), 300,
                                                               150, BorderReplicate, cp, 100000, buf.data()),
                StatusNoError);
      for (int16_t v : out) ASSERT_EQ(v, 25067) << "C" << C << " w" << w;
    }
}

// The caller's rounding mode decides halves and fractions.
TEST(RowBorder8u16s, RoundingModeOfTheCaller) {
  struct Case { oxvtest::RoundingMode mode; int16_t half, negHalf; };
  // 3 / 2 = 1.5 and -3 / 2 = -1.5.
  const Case cases[] = {{oxvtest::kRoundNearest, 2, -2}, {oxvtest::kRoundDown, 1, -2},
                        {oxvtest::kRoundUp, 2, -1}, {oxvtest::kRoundTowardZero, 1, -1}};
  for (const Case& cs : cases)
    for (int C : {1, 3})
      for (int w : {5, 300, 600}) {
        auto scope = oxvtest::ScopedMxcsr::rounding(cs.mode);
        for (int32_t divisor : {2, -2}) {
          const int16_t kernel[3] = {1, 1, 1};
          std::vector<uint8_t> in(static_cast<size_t>(w * C), 1);
          std::vector<int16_t> out(in.size());
          int16_t* rows[1] = {out.data()};
          std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<uint8_t>(C, 3)));
          const uint8_t cp[3] = {1, 1, 1};
          ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(in.data(), w, rows, {w, 1}, kernel, 3, 1,
                                                                   BorderConst, 1, divisor, buf.data())
                           : oxviFilterRowBorderPipeline_8u16s_C3R(in.data(), 3 * w, rows, {w, 1}, kernel, 3, 1,
                                                                   BorderConst, cp, divisor, buf.data()),
                    StatusNoError);
          for (int16_t v : out) ASSERT_EQ(v, divisor > 0 ? cs.half : cs.negHalf) << "mode " << cs.mode;
        }
      }
}

TEST(RowBorder8u16s, BorderKindsAndFlagsAndExactBuffers) {
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> coef(-500, 500);
  for (int C : {1, 3})
    for (int32_t b : kBorders)
      for (int K : {3, 5, 7, 8})
        for (int w : {1, 2, 3, K - 1, K + 2})
          for (int a : {0, 1, K - 1}) {
            Call8 c;
            c.C = C; c.w = w; c.K = K; c.a = a; c.border = b; c.divisor = 7;
            for (int k = 0; k < K; ++k) c.kernel.push_back(static_cast<int16_t>(coef(rng)));
            c.constPixel[0] = 9; c.constPixel[1] = 200; c.constPixel[2] = 77;
            checkCall(c, [](int y, int j, int ch) { return (100 * y + 7 * j + 40 * ch + 64) & 255; }, (w + a) % 2 == 0);
          }
  for (int C : {1, 3})
    for (int K : {1, 2, 3, 4, 5, 54, 55, 69, 70, 300})
      for (int offset = 0; offset < 32; offset += (K <= 5 ? 1 : 7)) {
        Call8 c;
        c.C = C; c.w = K + 270; c.K = K; c.a = K / 3; c.border = BorderMirror; c.divisor = 3 * K;
        for (int k = 0; k < K; ++k) c.kernel.push_back(static_cast<int16_t>(coef(rng)));
        checkCall(c, [](int y, int j, int ch) { return (y * 31 + j * 7 + ch) % 251; }, false, offset);
      }
}

// ---- argument checks, in their order -------------------------------------------

TEST(RowBorderPipelineRows, ArgumentChecksInOrder) {
  float fsrc[64] = {}, fdst[64] = {}, fk[3] = {1, 2, 1}, fcp[3] = {};
  uint8_t usrc[64] = {}, ucp[3] = {};
  int16_t idst[64] = {}, ik[3] = {1, 2, 1};
  uint8_t buf[4096];
  float* frows[2] = {fdst, fdst + 32};
  float* fnull[2] = {fdst, nullptr};
  int16_t* irows[2] = {idst, idst + 32};
  int16_t* inull[2] = {idst, nullptr};
  const ImageSize roi{4, 2};
  struct Case { const char* what; StatusCode got, want; };
  const Case cases[] = {
      {"32f null src", oxviFilterRowBorderPipeline_32f_C1R(nullptr, 16, frows, roi, fk, 3, 1, 1, 0, buf), StatusNullPointer},
      {"32f null buffer", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 3, 1, 1, 0, nullptr), StatusNullPointer},
      {"32f height 0", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, {4, 0}, fk, 3, 1, 1, 0, buf), StatusSizeError},
      {"32f null row before kernel size", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, fnull, roi, fk, 0, 1, 1, 0, buf), StatusNullPointer},
      {"32f kernel 0", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 0, 0, 1, 0, buf), StatusSizeError},
      {"32f anchor -1", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 3, -1, 1, 0, buf), StatusAnchorError},
      {"32f anchor = K", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 3, 3, 1, 0, buf), StatusAnchorError},
      {"32f step short", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 15, frows, roi, fk, 3, 1, 1, 0, buf), StatusStepError},
      {"32f step misaligned", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 18, frows, roi, fk, 3, 1, 1, 0, buf), StatusStepAlignmentError},
      {"32f step before border", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 18, frows, roi, fk, 3, 1, 2, 0, buf), StatusStepAlignmentError},
      {"32f border 2", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 3, 1, 2, 0, buf), StatusBorderError},
      {"32f border 0x100", oxviFilterRowBorderPipeline_32f_C1R(fsrc, 16, frows, roi, fk, 3, 1, 0x101, 0, buf), StatusBorderError},
      {"32f C3 null border value", oxviFilterRowBorderPipeline_32f_C3R(fsrc, 48, frows, roi, fk, 3, 1, 1, nullptr, buf), StatusNullPointer},
      {"32f C3 null value before kernel", oxviFilterRowBorderPipeline_32f_C3R(fsrc, 48, frows, roi, fk, 0, 1, 1, nullptr, buf), StatusNullPointer},
      {"32f C3 step short", oxviFilterRowBorderPipeline_32f_C3R(fsrc, 44, frows, roi, fk, 3, 1, 1, fcp, buf), StatusStepError},
      {"32f in place", oxviFilterRowBorderPipeline_32f_C1R(fdst, 128, frows, roi, fk, 3, 1, 1, 0, buf), StatusInPlaceNotSupported},
      {"8u16s null kernel", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, irows, roi, nullptr, 3, 1, 1, 0, 0, buf), StatusNullPointer},
      {"8u16s width 0", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, irows, {0, 2}, ik, 3, 1, 1, 0, 0, buf), StatusSizeError},
      {"8u16s null row", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, inull, roi, ik, 3, 1, 1, 0, 0, buf), StatusNullPointer},
      {"8u16s anchor", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, irows, roi, ik, 3, 5, 1, 0, 0, buf), StatusAnchorError},
      {"8u16s step", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 3, irows, roi, ik, 3, 1, 1, 0, 0, buf), StatusStepError},
      {"8u16s odd step is fine", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 5, irows, roi, ik, 3, 1, 1, 0, 1, buf), StatusNoError},
      {"8u16s C1 border before divisor", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, irows, roi, ik, 3, 1, 4, 0, 0, buf), StatusBorderError},
      {"8u16s C1 divisor 0", oxviFilterRowBorderPipeline_8u16s_C1R(usrc, 4, irows, roi, ik, 3, 1, 1, 0, 0, buf), StatusBadArgument},
      {"8u16s C3 null border value", oxviFilterRowBorderPipeline_8u16s_C3R(usrc, 12, irows, roi, ik, 0, 1, 1, nullptr, 0, buf), StatusNullPointer},
      {"8u16s C3 step", oxviFilterRowBorderPipeline_8u16s_C3R(usrc, 11, irows, roi, ik, 3, 1, 1, ucp, 1, buf), StatusStepError},
      {"8u16s C3 divisor before border", oxviFilterRowBorderPipeline_8u16s_C3R(usrc, 12, irows, roi, ik, 3, 1, 4, ucp, 0, buf), StatusBadArgument},
      {"8u16s C3 border", oxviFilterRowBorderPipeline_8u16s_C3R(usrc, 12, irows, roi, ik, 3, 1, 4, ucp, 1, buf), StatusBorderError},
      {"8u16s C3 divisor before in place", oxviFilterRowBorderPipeline_8u16s_C3R(reinterpret_cast<uint8_t*>(idst), 64, irows, roi, ik, 3, 1, 1, ucp, 0, buf), StatusBadArgument},
      {"8u16s in place", oxviFilterRowBorderPipeline_8u16s_C3R(reinterpret_cast<uint8_t*>(idst), 64, irows, roi, ik, 3, 1, 1, ucp, 1, buf), StatusInPlaceNotSupported},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // The one-channel dispatcher's own divisor test writes nothing.
  std::fill(std::begin(idst), std::end(idst), int16_t{77});
  EXPECT_EQ(oxv::pipeline::rowBorderPipelineDispatch_8u16s_C1R(usrc, 4, irows, roi, ik, 3, 1, 1, 0, 0, buf),
            StatusBadArgument);
  for (int16_t v : idst) EXPECT_EQ(v, 77);
}

// In place: an output row over source rows already filtered is allowed and
// gives the out-of-place values; over its own row or a later one (borders in
// memory included) it is refused and nothing is written.
template <typename S>
void outputsOverSource(int C) {
  using Out = typename CallT<S>::Out;
  CallT<S> c;
  c.C = C; c.w = 40; c.h = 4; c.K = 5; c.a = 2; c.divisor = 5;
  c.kernel.assign(5, static_cast<typename CallT<S>::Coef>(std::is_same_v<S, float> ? 0.25 : 1));
  c.constPixel[0] = c.constPixel[1] = c.constPixel[2] = 9;
  const int64_t px = int64_t{C} * static_cast<int64_t>(sizeof(S));
  const int64_t step = (3 * c.w * C + 16) * static_cast<int64_t>(sizeof(S));
  const int64_t outBytes = int64_t{c.w} * C * static_cast<int64_t>(sizeof(Out));
  for (int32_t border : {int32_t{BorderReplicate}, int32_t{0xC1}}) {
    c.border = border;
    std::vector<S> planeElems(static_cast<size_t>(step * (c.h + 2)) / sizeof(S));
    for (size_t i = 0; i < planeElems.size(); ++i) planeElems[i] = static_cast<S>((i * 7) % 13);
    const std::vector<uint8_t> plane(reinterpret_cast<const uint8_t*>(planeElems.data()),
                                     reinterpret_cast<const uint8_t*>(planeElems.data()) + step * (c.h + 2));
    const int64_t origin = step + 8 * px;
    std::vector<uint8_t> buf(static_cast<size_t>(bufferSize<S>(C, c.K)));
    std::vector<Out> ref(static_cast<size_t>(c.w * C * c.h));
    std::vector<Out*> refRows;
    for (int y = 0; y < c.h; ++y) refRows.push_back(ref.data() + y * c.w * C);
    std::vector<uint8_t> copy = plane;
    ASSERT_EQ(exportCall(c, reinterpret_cast<const S*>(copy.data() + origin), static_cast<int32_t>(step),
                         refRows.data(), buf.data()),
              StatusNoError);
    // (first output byte relative to row y's start, allowed): over row
    // y - 1; over row y; ending right at row y + 1, over its left border.
    const std::vector<std::pair<int64_t, bool>> places = {
        {-step, true}, {0, false}, {step - outBytes, border != 0xC1}};
    for (const auto& [shift, allowed] : places) {
      copy = plane;
      uint8_t* s = copy.data() + origin;
      std::vector<Out*> rows;
      for (int y = 0; y < c.h; ++y) rows.push_back(reinterpret_cast<Out*>(s + y * step + shift));
      const StatusCode got = exportCall(c, reinterpret_cast<const S*>(s), static_cast<int32_t>(step), rows.data(),
                                        buf.data());
      if (!allowed) {
        EXPECT_EQ(got, StatusInPlaceNotSupported) << c.describe() << " shift " << shift;
        EXPECT_EQ(copy, plane) << c.describe() << " shift " << shift;
        continue;
      }
      ASSERT_EQ(got, StatusNoError) << c.describe() << " shift " << shift;
      for (int y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(rows[static_cast<size_t>(y)], refRows[static_cast<size_t>(y)],
                              static_cast<size_t>(c.w * C) * sizeof(Out)),
                  0)
            << c.describe() << " shift " << shift << " row " << y;
    }
  }
}

TEST(RowBorderPipelineRows, OutputRowsOverTheSource) {
  for (int C : {1, 3}) {
    outputsOverSource<float>(C);
    outputsOverSource<uint8_t>(C);
  }
}

}  // namespace
