// The float column kernels of fixedColumnKernels_32f, plain and vector:
// bit for bit against the model for every kind, width, row count (pairs and
// a lone row for Box5), destination alignment and store path; nothing
// written outside the destination rows; the constants the kinds scale by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "filter/fixed/fixed_kernels.h"
#include "fixed_model.h"
#include "fixed_test_support.h"
#include "fake_core.h"

namespace {

using fxmodel::sameBits;
using oxv::fixed::fixedColumnKernels_32f;

constexpr float kFence = -555.5f;

// Window rows (16-byte aligned, two half-rows each for kind 3) and a
// destination of rowCount rows at a chosen float offset and step.
struct ColumnCase {
  int kind;
  int64_t width, rowCount, dstStep, dstOffset;
  int32_t fits;
};

void runCase(const ColumnCase& c, uint32_t seed, const char* choice) {
  const int taps = fxmodel::tapsOf(c.kind);
  const int64_t w4 = (c.width + 3) & ~int64_t{3};
  const int64_t rowFloats = 2 * w4 + 4;
  const int64_t nRows = c.rowCount + taps - 1;
  std::mt19937 g(seed);
  std::vector<float> windowMem(size_t(nRows * rowFloats + 8));
  for (float& f : windowMem) f = fxtest::randomValue(g);
  float* wbase = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(windowMem.data()) + 15) & ~uintptr_t{15});
  std::vector<const float*> rows, halves;
  for (int64_t i = 0; i < nRows; ++i) {
    rows.push_back(wbase + i * rowFloats);
    halves.push_back(wbase + i * rowFloats + w4);
  }
  // Destination: 32-byte aligned base plus the offset; fences everywhere else.
  const int64_t dstFloats = c.dstOffset + std::max<int64_t>(c.rowCount, 1) * c.dstStep + 16;
  std::vector<float> dstMem(size_t(dstFloats + 8), kFence);
  float* dbase = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(dstMem.data()) + 31) & ~uintptr_t{31});
  float* dst = dbase + c.dstOffset;
  std::vector<std::vector<float>> before;
  for (int64_t j = 0; j < c.rowCount; ++j) {
    for (int64_t x = 0; x < c.width; ++x) dst[j * c.dstStep + x] = fxtest::randomValue(g);
    before.emplace_back(dst + j * c.dstStep, dst + j * c.dstStep + c.width);
  }
  const std::vector<float> snapshot = dstMem;
  std::vector<float*> slots;
  for (const float* r : rows) slots.push_back(const_cast<float*>(r));
  uint8_t scratch[256];
  fixedColumnKernels_32f[c.kind](slots.data(), dst, int32_t(c.dstStep),
                                 ImageSize{int32_t(c.width), int32_t(c.rowCount)}, scratch, c.fits);
  const auto want = fxmodel::columnModel(c.kind, rows, c.width, c.rowCount, &before, &halves);
  for (int64_t j = 0; j < c.rowCount; ++j)
    for (int64_t x = 0; x < c.width; ++x)
      ASSERT_TRUE(sameBits(dst[j * c.dstStep + x], want[size_t(j)][size_t(x)]))
          << choice << " kind " << c.kind << " w " << c.width << " rows " << c.rowCount << " step "
          << c.dstStep << " offset " << c.dstOffset << " fits " << c.fits << " at (" << x << ", "
          << j << "): " << dst[j * c.dstStep + x] << " vs " << want[size_t(j)][size_t(x)];
  // Nothing else of the destination memory changed.
  for (size_t i = 0; i < dstMem.size(); ++i) {
    const int64_t rel = int64_t(i) - (dst - dstMem.data());
    const bool inside = rel >= 0 && rel / c.dstStep < c.rowCount && rel % c.dstStep < c.width;
    if (!inside) ASSERT_TRUE(sameBits(dstMem[i], snapshot[i])) << choice << " kind " << c.kind << " wrote " << rel;
  }
}

TEST(FixedColumnKernels, EveryKindMatchesTheModel) {
  uint32_t seed = 11;
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind)
      for (int64_t w : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 33, 64, 100})
        for (int64_t rows : {0, 1, 2, 3, 4, 5, 16})
          for (int32_t fits : {0, 1}) {
            const int64_t w8 = (w + 7) & ~int64_t{7};
            // Aligned rows; rows alternating between 32- and 16-byte starts;
            // an unaligned start and a step of odd floats.
            const ColumnCase cases[] = {{kind, w, rows, w8 + 8, 0, fits},
                                        {kind, w, rows, w8 + 4, 0, fits},
                                        {kind, w, rows, w + 3, 1, fits}};
            for (const auto& c : cases) runCase(c, seed++, choice.name);
          }
  }
}

// Constant windows: the scale factors, and kind 4's accumulation.
TEST(FixedColumnKernels, Constants) {
  struct Row {
    int kind;
    float window, before, want;
  };
  const Row table[] = {
      {fxmodel::ColBox3, 3.0f, 0, 1.0f},        {fxmodel::ColBox5, 5.0f, 0, 1.0f},
      {fxmodel::ColBox3, 1.0f, 0, 0.33333334f}, {fxmodel::ColBox5, 1.0f, 0, 0.19999999f},
      {fxmodel::ColBinomial5Acc, 1.0f, 1.0f, 17.0f},
  };
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& r : table)
      for (int64_t rows : {1, 2, 3})
        for (int32_t fits : {0, 1}) {
          const int64_t w = 37;
          std::vector<float> window(size_t(8 * 48), r.window);
          std::vector<float*> slots;
          for (int i = 0; i < 8; ++i) slots.push_back(window.data() + 48 * i);
          alignas(32) float dst[3 * 40];
          for (float& f : dst) f = r.before;
          uint8_t scratch[64];
          fixedColumnKernels_32f[r.kind](slots.data(), dst, 40, ImageSize{int32_t(w), int32_t(rows)},
                                         scratch, fits);
          for (int64_t j = 0; j < rows; ++j)
            for (int64_t x = 0; x < w; ++x)
              ASSERT_TRUE(sameBits(dst[j * 40 + x], r.want))
                  << choice.name << " kind " << r.kind << " rows " << rows << ": " << dst[j * 40 + x];
        }
  }
}

// Kind 3 reads the first halves of S0 and S2 and the second half of S1 only.
TEST(FixedColumnKernels, LaplacianReadsItsHalves) {
  const float nan = std::nanf("");
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int64_t w : {5, 8, 21}) {
      const int64_t w4 = (w + 3) & ~int64_t{3};
      std::vector<float> mem(size_t(3 * 2 * w4 + 8), nan);
      float* base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(mem.data()) + 15) & ~uintptr_t{15});
      float* s[3] = {base, base + 2 * w4, base + 4 * w4};
      for (int64_t x = 0; x < w; ++x) {
        s[0][x] = 1.0f + float(x);
        s[2][x] = 2.0f;
        s[1][w4 + x] = 8.0f;
      }
      std::vector<float> dst(static_cast<size_t>(w));
      uint8_t scratch[64];
      oxv::fixed::fixedColumnLaplacian3_32f(s, dst.data(), int32_t(w), ImageSize{int32_t(w), 1},
                                            scratch, 1);
      for (int64_t x = 0; x < w; ++x) EXPECT_EQ(dst[size_t(x)], 2.0f * (3.0f + float(x)) - 8.0f) << choice.name;
    }
  }
}

}  // namespace
