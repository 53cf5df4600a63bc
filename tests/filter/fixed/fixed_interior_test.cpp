// The 3x3 Sobel cross interior kernel, narrow and wide paths, plain and
// vector: destination rows and the ring on return against the model for
// every width around the path boundary and every border; the row edges of
// the narrow path; the worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "filter/fixed/fixed_kernels.h"
#include "fixed_model.h"
#include "fixed_test_support.h"

namespace {

using fxmodel::sameBits;

// Fills the ring and the destination before a call, so a float that still has these bits
// afterwards counts as not written.
constexpr float kFence = -333.0f;

// Three row buffers for the kernel to rotate. The pointers lead into mem, so a copied Ring would
// still point at the original's storage.
struct Ring {
  std::vector<float> mem;
  // Fixed addresses of the buffers; the kernel gets slots and may reorder it, so rows is what the
  // final order is compared with.
  float* rows[3];
  float* slots[3];
  explicit Ring(int64_t w) {
    // Rounds the row length up to 16 floats, so each row starts on a 64-byte boundary once base
    // does: w 17 gives s 32. The 16 spare floats below cover the shift that aligning base costs.
    const int64_t s = (w + 15) & ~int64_t{15};
    mem.assign(size_t(3 * s + 16), kFence);
    float* base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(mem.data()) + 63) & ~uintptr_t{63});
    for (int i = 0; i < 3; ++i) rows[i] = slots[i] = base + i * s;
  }
};

TEST(FixedSobelCrossInterior, MatchesTheModelAndTurnsTheRing) {
  uint32_t seed = 3;
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int64_t w : {1, 2, 3, 4, 8, 9, 16, 17, 31, 32, 33, 34, 40, 41, 64, 100})
      for (int64_t rows : {1, 2, 3, 6})
        for (uint32_t bt : fxtest::rowBorderTypes()) {
          // One row more than the output has, because output row k needs the differences of source
          // row k + 1.
          fxmodel::Image src(w, rows + 1, 2, 3);
          fxtest::fillRandom(src, seed++);
          const float v = 1.5f;
          Ring ring(w);
          std::vector<float> above(static_cast<size_t>(w));
          // The kernel expects slot 0 to hold the differences of the row above the region. The
          // copy in above is for the comparison, since the call may reuse that buffer.
          for (int64_t x = 0; x < w; ++x) above[size_t(x)] = ring.rows[0][x] = float(x) * 0.25f - 3.0f;
          fxmodel::Image dst(w, rows, 1, 2);
          for (float& f : dst.mem) f = kFence;
          alignas(16) uint8_t scratch[64];
          // Both steps count floats, not bytes: src.stride is w + 7 here.
          EXPECT_EQ(oxv::fixed::sobelCrossInterior3x3_32f(
                        src.row(0), int32_t(src.stride), dst.row(0), int32_t(dst.stride), ring.slots,
                        scratch, 1, ImageSize{int32_t(w), int32_t(rows)}, bt, v, 1),
                    0);
          std::vector<std::vector<float>> D;
          // The model has no width threshold here, so the same expected values serve the narrow
          // and the wide path.
          for (int64_t q = 0; q <= rows; ++q) D.push_back(fxmodel::interiorDifferences(src.row(q), w, bt, v));
          for (int64_t k = 0; k < rows; ++k)
            for (int64_t x = 0; x < w; ++x) {
              // Output row k is D(k + 1) - D(k - 1); for k = 0 the subtracted row is the seeded
              // one. With rows 1 the result is D(1) - above.
              const float up = k == 0 ? above[size_t(x)] : D[size_t(k - 1)][size_t(x)];
              ASSERT_TRUE(sameBits(dst.at(x, k), D[size_t(k + 1)][size_t(x)] - up))
                  << choice.name << " w " << w << " rows " << rows << " bt 0x" << std::hex << bt
                  << std::dec << " at (" << x << ", " << k << ")";
            }
          // Only the destination rows were written.
          for (int64_t y = -1; y <= rows; ++y)
            for (int64_t x = -1; x <= w; ++x) {
              // The destination has one float of padding on each side, so x = -1 and x = w are
              // valid to inspect.
              if (y >= 0 && y < rows && x >= 0 && x < w) continue;
              ASSERT_TRUE(sameBits(dst.at(x, y), kFence)) << choice.name << " w " << w << " wrote (" << x << ", " << y << ")";
            }
          // Older holds D(rows - 1), newer D(rows); the spare slot is unchanged.
          for (int64_t x = 0; x < w; ++x) {
            ASSERT_TRUE(sameBits(ring.slots[0][x], D[size_t(rows - 1)][size_t(x)])) << choice.name << " w " << w;
            ASSERT_TRUE(sameBits(ring.slots[1][x], D[size_t(rows)][size_t(x)])) << choice.name << " w " << w;
          }
          // Compares addresses, not contents: the third pointer must keep its place whatever the
          // number of rows.
          EXPECT_EQ(ring.slots[2], ring.rows[2]);
        }
  }
}

// Each expected value is left neighbour minus right neighbour. For w3 const with border 10 and row
// 1, 2, 4: 10 - 2 = 8, 1 - 4 = -3, 2 - 10 = -8. The centre takes no part, so a NaN pixel of width
// 1 must not reach the result: with mirror and left memory both neighbours are 9, giving 0.
TEST(FixedSobelCrossInterior, WorkedCases) {
  struct Case {
    const char* what;
    int64_t w;
    uint32_t bt;
    float v;
    std::vector<float> lead, row, tail;  // one readable float each side
    std::vector<float> want;             // D of the row
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {"w1 replicate", 1, BorderReplicate, 0, {9}, {4}, {9}, {0}},
      {"w1 mirror left memory", 1, BorderMirror | BorderInMemLeft, 0, {9}, {nan}, {7}, {0}},
      {"w1 mirror right memory", 1, BorderMirror | BorderInMemRight, 0, {9}, {nan}, {7}, {0}},
      {"w1 0xF0", 1, BorderInMem, 5, {9}, {nan}, {7}, {2}},
      {"w2 mirror", 2, BorderMirror, 0, {9}, {3, 5}, {9}, {0, 0}},
      {"w3 const", 3, BorderConst, 10, {9}, {1, 2, 4}, {9}, {8, -3, -8}},
      {"w3 0xF0", 3, BorderInMem, 10, {9}, {1, 2, 4}, {7}, {7, -3, -5}},
  };
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : cases) {
      // Two identical source rows: D(1) - D(-1) with D(-1) = 0 gives D.
      std::vector<float> mem;
      // The kernel reads the row below the single output row, so two rows are laid out, each c.w +
      // 2 floats long; the source pointer skips the first lead float.
      for (int r = 0; r < 2; ++r) {
        mem.insert(mem.end(), c.lead.begin(), c.lead.end());
        mem.insert(mem.end(), c.row.begin(), c.row.end());
        mem.insert(mem.end(), c.tail.begin(), c.tail.end());
      }
      Ring ring(c.w);
      // Replaces the fence, which would otherwise be subtracted from every result.
      for (int64_t x = 0; x < c.w; ++x) ring.rows[0][x] = 0.0f;
      std::vector<float> dst(size_t(c.w));
      alignas(16) uint8_t scratch[64];
      oxv::fixed::sobelCrossInterior3x3_32f(mem.data() + 1, int32_t(c.w + 2), dst.data(), int32_t(c.w),
                                            ring.slots, scratch, 1, ImageSize{int32_t(c.w), 1}, c.bt,
                                            c.v, 1);
      for (int64_t x = 0; x < c.w; ++x)
        EXPECT_TRUE(sameBits(dst[size_t(x)], c.want[size_t(x)]))
            << choice.name << " " << c.what << " x " << x << ": " << dst[size_t(x)];
    }
  }
}

// The edge buffer holds neighbour, pixel, neighbour groups. Width 1 fills three slots; width 2
// fills four, as its two groups overlap; from width 3 there are two separate groups, for the first
// and the last pixel. Width 5 with left memory and constant right gives 1, 10, 11 and 13, 14, 7.
TEST(FixedSobelCrossInterior, RowEdges) {
  struct Case {
    int32_t w;
    uint32_t bt;
    std::vector<float> want;
    // Expected return value; from width 2 on it is the slot of the last pixel's left neighbour, 1
    // for width 2 and 3 for the wider rows.
    int32_t last;
  };
  // Row 10, 11, 12, ...; 1 before it, 2 after it; border value 7.
  const std::vector<Case> cases = {
      {1, BorderReplicate, {10, 10, 10}, 1},
      {1, BorderMirror, {10, 10, 10}, 1},
      {1, BorderConst, {7, 10, 7}, 1},
      {1, BorderMirror | BorderInMemLeft, {1, 10, 1}, 1},
      {1, BorderMirror | BorderInMemRight, {2, 10, 2}, 1},
      {1, BorderInMem, {1, 10, 2}, 1},
      {2, BorderMirror, {11, 10, 11, 10}, 1},
      {2, BorderConst | BorderInMemRight, {7, 10, 11, 2}, 1},
      {3, BorderReplicate, {10, 10, 11, 11, 12, 12}, 3},
      {3, BorderMirror, {11, 10, 11, 11, 12, 11}, 3},
      {5, BorderConst | BorderInMemLeft, {1, 10, 11, 13, 14, 7}, 3},
  };
  for (const auto& c : cases) {
    std::vector<float> mem = {1};
    for (int32_t x = 0; x < c.w; ++x) mem.push_back(10.0f + float(x));
    mem.push_back(2);
    // Six slots fit the longest case, and -1 is not an expected value, so a slot left unwritten
    // fails the comparison.
    float scratch[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(oxv::fixed::buildRowEdges_32f(mem.data() + 1, scratch, c.w, 1, c.bt, 7.0f), c.last);
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(scratch[i], c.want[i]) << "w " << c.w << " bt " << c.bt << " slot " << i;
  }
}

}  // namespace
