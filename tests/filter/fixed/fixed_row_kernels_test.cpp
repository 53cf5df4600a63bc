// The float row kernels of fixedRowKernels_32f, short and long paths, plain
// and vector: bit for bit against the model for every kind, width class and
// border, rows read only within the row and the memory of flagged sides
// (guard pages), nothing written beyond the row; and the worked cases where
// the two paths or the positions of a short row round differently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "filter/fixed/fixed_kernels.h"
#include "fixed_model.h"
#include "fixed_test_support.h"

namespace {

using fxmodel::sameBits;
using oxv::fixed::fixedRowKernels_32f;

constexpr float kFence = -777.25f;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Destination rows on 16-byte boundaries, each followed by fence floats.
struct DstRows {
  int64_t perRow;
  std::vector<float> mem;
  std::vector<float*> ptrs;
  DstRows(int64_t rows, int64_t floats) : perRow((floats + 4 + 3) & ~int64_t{3}) {
    mem.assign(size_t(rows * perRow + 8), kFence);
    float* base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(mem.data()) + 15) & ~uintptr_t{15});
    for (int64_t r = 0; r < rows; ++r) ptrs.push_back(base + r * perRow);
  }
};

// Runs kind on n rows of a source with `gap` floats between rows, ahead of
// and after which lie two readable floats (in-memory sides).
std::vector<std::vector<float>> runRows(int kind, const std::vector<float>& srcMem, int64_t first,
                                        int64_t step, int64_t w, int64_t n, uint32_t bt, float v,
                                        std::vector<std::vector<float>>* seconds = nullptr) {
  const int64_t w4 = (w + 3) & ~int64_t{3};
  const int64_t floats = kind == fxmodel::Laplacian3 ? 2 * w4 : w;
  DstRows dst(n, floats);
  uint8_t scratch[64 + 16];
  fixedRowKernels_32f[kind](srcMem.data() + first, dst.ptrs.data(), scratch, int32_t(step),
                            fxmodel::radiusOf(kind), ImageSize{int32_t(w), int32_t(n)}, bt, v);
  std::vector<std::vector<float>> out;
  for (int64_t r = 0; r < n; ++r) {
    const float* p = dst.ptrs[size_t(r)];
    out.emplace_back(p, p + w);
    if (seconds && kind == fxmodel::Laplacian3) seconds->emplace_back(p + w4, p + w4 + w);
    // Nothing beyond what the kind writes.
    for (int64_t i = (kind == fxmodel::Laplacian3 ? w : floats); i < dst.perRow; ++i) {
      if (kind == fxmodel::Laplacian3 && i >= w4 && i < w4 + w) continue;
      EXPECT_TRUE(sameBits(p[i], kFence)) << "kind " << kind << " w " << w << " wrote element " << i;
    }
  }
  return out;
}

TEST(FixedRowKernels, EveryKindWidthAndBorderMatchesTheModel) {
  const std::vector<int64_t> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 20, 21, 22,
                                       31, 40, 254, 255, 256, 257, 300};
  uint32_t seed = 7;
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind) {
      for (int64_t w : widths) {
        for (uint32_t bt : fxtest::rowBorderTypes()) {
          // Three rows, source step wider than the row, two readable floats
          // around every row.
          const int64_t n = 3, step = w + 7, first = 3;
          std::mt19937 g(seed++);
          std::vector<float> mem(size_t(first + n * step + 4));
          for (float& f : mem) f = fxtest::randomValue(g);
          const float v = 0.5f + float(seed % 7);
          std::vector<std::vector<float>> seconds;
          const auto got = runRows(kind, mem, first, step, w, n, bt, v, &seconds);
          for (int64_t r = 0; r < n; ++r) {
            std::vector<float> second;
            const auto want =
                fxmodel::rowModel(kind, mem.data() + first + r * step, w, bt, v, &second);
            for (int64_t x = 0; x < w; ++x) {
              ASSERT_TRUE(sameBits(got[size_t(r)][size_t(x)], want[size_t(x)]))
                  << choice.name << " kind " << kind << " w " << w << " border 0x" << std::hex
                  << bt << std::dec << " row " << r << " x " << x << ": "
                  << got[size_t(r)][size_t(x)] << " vs " << want[size_t(x)];
              if (kind == fxmodel::Laplacian3) {
                ASSERT_TRUE(sameBits(seconds[size_t(r)][size_t(x)], second[size_t(x)]))
                    << choice.name << " w " << w << " x " << x;
              }
            }
          }
        }
      }
    }
  }
}

// A single row flush against a guard page on each unflagged side: nothing
// beyond the row is read there.
TEST(FixedRowKernels, ReadOnlyTheRowAndTheFlaggedSides) {
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind) {
      for (int64_t w : {1, 2, 3, 10, 11, 20, 21, 33, 255, 256}) {
        for (uint32_t bt : {1u, 3u, 6u, 0x41u, 0x83u, 0x46u, 0x86u, 0x43u}) {
          const int r = fxmodel::radiusOf(kind);
          const bool left = (bt & 0x40) != 0, right = (bt & 0x80) != 0;
          const int64_t lead = left ? r : 0, tail = right ? r : 0;
          // Guard before when the left side is not read, after when the right is not.
          for (bool front : {true, false}) {
            if (front && left) continue;
            if (!front && right) continue;
            fxtest::GuardedFloats mem(lead + w + tail, front);
            for (int64_t i = 0; i < lead + w + tail; ++i) mem.data()[i] = float(i % 13) - 6.0f;
            const int64_t w4 = (w + 3) & ~int64_t{3};
            DstRows dst(1, kind == fxmodel::Laplacian3 ? 2 * w4 : w);
            uint8_t scratch[80];
            fixedRowKernels_32f[kind](mem.data() + lead, dst.ptrs.data(), scratch, int32_t(w), r,
                                      ImageSize{int32_t(w), 1}, bt, 2.0f);
            const auto want = fxmodel::rowModel(kind, mem.data() + lead, w, bt, 2.0f);
            for (int64_t x = 0; x < w; ++x)
              ASSERT_TRUE(sameBits(dst.ptrs[0][x], want[size_t(x)]))
                  << choice.name << " kind " << kind << " w " << w << " bt " << bt;
          }
        }
      }
    }
  }
}

TEST(FixedRowKernels, NoRowsWriteNothing) {
  std::vector<float> src(64, 1.0f);
  for (int kind = 0; kind < 7; ++kind) {
    for (int64_t w : {5, 300}) {
      DstRows dst(1, 2 * 304);
      uint8_t scratch[80];
      fixedRowKernels_32f[kind](src.data() + 2, dst.ptrs.data(), scratch, 8, 1,
                                ImageSize{int32_t(w), 0}, BorderReplicate, 0.0f);
      for (float f : dst.mem) ASSERT_TRUE(sameBits(f, kFence)) << "kind " << kind << " w " << w;
    }
  }
}

// ---- worked cases ----------------------------------------------------------------------
struct Worked {
  const char* what;
  int kind;
  uint32_t border;
  float value;
  std::vector<float> lead;   // floats before the row (read when flagged left)
  std::vector<float> row;
  std::vector<float> tail;   // floats after the row
  int64_t x;                 // output checked
  float want;
};

std::vector<float> zerosWith(int64_t w, std::initializer_list<std::pair<int64_t, float>> set) {
  std::vector<float> r(size_t(w), 0.0f);
  for (auto [i, f] : set) r[size_t(i)] = f;
  return r;
}

TEST(FixedRowKernels, WorkedCases) {
  const float e24 = std::ldexp(1.0f, -24), e23 = std::ldexp(1.0f, -23), e25 = std::ldexp(1.0f, -25);
  const float big = 3e38f;
  std::vector<Worked> cases = {
      // Box3: (b + c) + d in short rows, (b + d) + c in long rows.
      {"box3 w10", fxmodel::Box3, BorderReplicate, 0, {}, zerosWith(10, {{3, 1}, {4, e24}, {5, -1}}), {}, 4, 0.0f},
      {"box3 w11", fxmodel::Box3, BorderReplicate, 0, {}, zerosWith(11, {{3, 1}, {4, e24}, {5, -1}}), {}, 4, e24},
      // Box5 width 6 under 0xF0: orders A at 0, D at 5 over the same values.
      {"box5 x0", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 0, 1 + e23},
      {"box5 x1", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 1, 1 + e23},
      {"box5 x2", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 2, 1 + e23},
      {"box5 x3", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 3, 1.0f},
      {"box5 x4", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 4, 1.0f},
      {"box5 x5", fxmodel::Box5, 0xF0, 0, {1, 0}, {e24, e24, 0, 1, 0, e24}, {e24, 0}, 5, 1.0f},
      // Sobel3 under mirror: the long path stores +0 as its last output.
      {"sobel3 NaN w20", fxmodel::Sobel3, BorderMirror, 0, {}, zerosWith(20, {{18, kNaN}}), {}, 19, kNaN},
      {"sobel3 NaN w21", fxmodel::Sobel3, BorderMirror, 0, {}, zerosWith(21, {{19, kNaN}}), {}, 20, 0.0f},
      // Sobel5: the short path's fused step stays finite.
      {"sobel5 w10", fxmodel::Sobel5, BorderReplicate, 0, {}, zerosWith(10, {{2, -big}, {3, big}}), {}, 4, big},
      {"sobel5 w11", fxmodel::Sobel5, BorderReplicate, 0, {}, zerosWith(11, {{2, -big}, {3, big}}), {}, 4, kInf},
      // SecondDiff5: (a - 2c) + e against (a + e) - 2c.
      {"secondDiff5 w10", fxmodel::SecondDiff5, BorderReplicate, 0, {}, zerosWith(10, {{2, 1}, {4, 0.5f}, {6, e25}}), {}, 4, e25},
      {"secondDiff5 w11", fxmodel::SecondDiff5, BorderReplicate, 0, {}, zerosWith(11, {{2, 1}, {4, 0.5f}, {6, e25}}), {}, 4, 0.0f},
      // Binomial5: (b + d) x 4 overflows only on the long path.
      {"binomial5 w5", fxmodel::Binomial5, BorderReplicate, 0, {}, {-3e38f, 4.5e37f, 0, 4.5e37f, 0}, {}, 2, 5.9999992e37f},
      {"binomial5 w11", fxmodel::Binomial5, BorderReplicate, 0, {}, zerosWith(11, {{0, -3e38f}, {1, 4.5e37f}, {3, 4.5e37f}}), {}, 2, kInf},
      // An infinite border value reaches only the ends.
      {"sobel3 inf x0", fxmodel::Sobel3, BorderConst, kInf, {}, {1, 2, 3, 4}, {}, 0, kInf},
      {"sobel3 inf end", fxmodel::Sobel3, BorderConst, kInf, {}, {1, 2, 3, 4}, {}, 3, -kInf},
      {"sobel3 inf inner", fxmodel::Sobel3, BorderConst, kInf, {}, {1, 2, 3, 4}, {}, 1, -2.0f},
      {"sobel3 inf long x0", fxmodel::Sobel3, BorderConst, kInf, {}, zerosWith(25, {}), {}, 0, kInf},
      {"sobel3 inf long end", fxmodel::Sobel3, BorderConst, kInf, {}, zerosWith(25, {}), {}, 24, -kInf},
      // A two-pixel row reflected with the right side in memory.
      {"sobel5 (5,6) x0", fxmodel::Sobel5, BorderMirror | BorderInMemRight, 0, {}, {5, 6}, {9, 10}, 0, 0.0f},
      {"sobel5 (5,6) x1", fxmodel::Sobel5, BorderMirror | BorderInMemRight, 0, {}, {5, 6}, {9, 10}, 1, -12.0f},
      // A one-pixel row, mirror with the left side in memory: m - m.
      {"sobel3 w1 0x43", fxmodel::Sobel3, BorderMirror | BorderInMemLeft, 0, {7}, {kNaN}, {}, 0, 0.0f},
      {"sobel3 w1 mirror inf", fxmodel::Sobel3, BorderMirror, 0, {}, {kInf}, {}, 0, kNaN},
      // Box5 long rows with the right side in memory: the two exceptions.
      {"box5 const right", fxmodel::Box5, BorderConst | BorderInMemRight, 0, {},
       zerosWith(11, {{8, 1}, {9, e24}}), {e24, 0}, 10, 1.0f},
      {"box5 replicate right", fxmodel::Box5, BorderReplicate | BorderInMemRight, 0, {},
       zerosWith(11, {{8, 1}, {9, e24}}), {e24, 0}, 10, 1 + e23},
      {"box5 mirror right", fxmodel::Box5, BorderMirror | BorderInMemRight, 0, {},
       zerosWith(11, {{7, 1}, {9, e23}}), {e24, 0}, 9, 1 + 2 * e23},
      {"box5 replicate right w-2", fxmodel::Box5, BorderReplicate | BorderInMemRight, 0, {},
       zerosWith(11, {{7, 1}, {9, e23}}), {e24, 0}, 9, 1 + e23},
      // Box3 with a constant border of 1 on zeros.
      {"box3 const x0", fxmodel::Box3, BorderConst, 1.0f, {}, zerosWith(30, {}), {}, 0, 1.0f},
      {"box3 const end", fxmodel::Box3, BorderConst, 1.0f, {}, zerosWith(30, {}), {}, 29, 1.0f},
      {"box3 const inner", fxmodel::Box3, BorderConst, 1.0f, {}, zerosWith(30, {}), {}, 1, 0.0f},
  };
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : cases) {
      // Two floats before the row (the last ones the lead), the row, two after.
      std::vector<float> mem(2 - c.lead.size(), 0.0f);
      mem.insert(mem.end(), c.lead.begin(), c.lead.end());
      mem.insert(mem.end(), c.row.begin(), c.row.end());
      std::vector<float> tail = c.tail;
      tail.resize(2, 0.0f);
      mem.insert(mem.end(), tail.begin(), tail.end());
      const int64_t w = int64_t(c.row.size());
      const auto got = runRows(c.kind, mem, 2, w + 4, w, 1, c.border, c.value);
      EXPECT_TRUE(sameBits(got[0][size_t(c.x)], c.want))
          << choice.name << " " << c.what << ": " << got[0][size_t(c.x)] << " vs " << c.want;
    }
  }
}

TEST(FixedRowKernels, LaplacianHalfRows) {
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int64_t w : {5, 8, 256}) {
      std::vector<float> mem(size_t(w + 4));
      for (int64_t i = 0; i < w + 4; ++i) mem[size_t(i)] = float(i);
      const int64_t second = (w + 3) & ~int64_t{3};
      DstRows dst(1, 2 * second);
      uint8_t scratch[80];
      oxv::fixed::fixedRowLaplacian3_32f(mem.data() + 2, dst.ptrs.data(), scratch, int32_t(w + 4),
                                         1, ImageSize{int32_t(w), 1}, BorderReplicate, 0.0f);
      const float* p = dst.ptrs[0];
      for (int64_t x = 0; x < w; ++x) {
        const float s = float(x + 2);
        const float l = x == 0 ? s : s - 1, r = x == w - 1 ? s : s + 1;
        EXPECT_EQ(p[x], l + r) << choice.name << " w " << w << " x " << x;
        EXPECT_EQ(p[second + x], 8 * s) << choice.name << " w " << w << " x " << x;
      }
      for (int64_t i = w; i < second; ++i) EXPECT_TRUE(sameBits(p[i], kFence)) << "w " << w;
    }
  }
}

}  // namespace
