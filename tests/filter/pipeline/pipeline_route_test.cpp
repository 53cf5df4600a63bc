// Routing of pipeline calls by type, kernel length, row width, alignment and
// image size, and the coefficient layouts laid into the work buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "filter/pipeline/pipeline.h"

namespace {

using namespace oxv::pipeline;
using K = ColumnKernel;

// Lengths 3 and 5 get classes of their own. Their neighbours 4 and 6 land in Any, so the match
// must be by equality and not by range.
TEST(PipelineRoute, LengthClasses) {
  EXPECT_EQ(lengthClass(3), LengthClass::Taps3);
  EXPECT_EQ(lengthClass(5), LengthClass::Taps5);
  for (int32_t k : {1, 2, 4, 6, 7, 99}) EXPECT_EQ(lengthClass(k), LengthClass::Any) << k;
}

TEST(PipelineRoute, ColumnKernels) {
  // The route compares elements, which is width times channels, so a three-channel row of 86
  // pixels enters as 258.
  struct Case { ColumnType type; int32_t k; int64_t elements; ColumnKernel expected; };
  const Case cases[] = {
      {ColumnType::T16s8s, 3, 10, K::Kernel3_16s8s},  {ColumnType::T16s8s, 5, 10, K::Kernel5_16s8s},
      {ColumnType::T16s8s, 1, 10, K::KernelN_16s8s},  {ColumnType::T16s8s, 4, 10, K::KernelN_16s8s},
      // 16s8u 3 taps: the narrow kernel up to 256 elements (C1 width 256, C3 width 85 = 255).
      {ColumnType::T16s8u, 3, 256, K::Kernel3Narrow_16s8u}, {ColumnType::T16s8u, 3, 257, K::Kernel3Wide_16s8u},
      {ColumnType::T16s8u, 3, 3 * 85, K::Kernel3Narrow_16s8u}, {ColumnType::T16s8u, 3, 3 * 86, K::Kernel3Wide_16s8u},
      {ColumnType::T16s8u, 5, 1000, K::Kernel5_16s8u}, {ColumnType::T16s8u, 7, 1000, K::KernelN_16s8u},
      {ColumnType::T16s, 3, 1, K::Kernel3_16s},       {ColumnType::T16s, 5, 1, K::Kernel5_16s},
      {ColumnType::T16s, 2, 1, K::KernelN_16s},       {ColumnType::T16u, 3, 1, K::Kernel3_16u},
      {ColumnType::T16u, 5, 1, K::Kernel5_16u},       {ColumnType::T16u, 9, 1, K::KernelN_16u},
      {ColumnType::T32f, 3, 1, K::Kernel3_32f},       {ColumnType::T32f, 5, 1, K::Kernel5_32f},
      {ColumnType::T32f, 1, 1, K::KernelN_32f},       {ColumnType::Low16s, 3, 1, K::Kernel3_Low_16s},
      {ColumnType::Low16s, 5, 1, K::Kernel5_Low_16s}, {ColumnType::Low16s, 6, 1, K::KernelN_Low_16s},
  };
  for (const Case& c : cases)
    EXPECT_EQ(columnPipelineRoute(c.type, c.k, c.elements), c.expected)
        << int(c.type) << " k" << c.k << " n" << c.elements;
}

// Every row pointer leads into one 64-element array while the widths asked for run to 52429, so
// these tests hold only as long as the selector looks at addresses and sizes and never reads row
// or destination pixels.
class Low5Select : public ::testing::Test {
 protected:
  // The 64-byte alignment fixes the offsets the cases build on: mem_ + 1 is 2 bytes and mem_ + 4
  // is 8 bytes past a 16-byte boundary.
  alignas(64) int16_t mem_[64] = {};
  std::vector<const int16_t*> rows_;
  const int16_t* aligned() const { return mem_; }
  // Replaces the whole list, so call it before select. n must cover the h + 4 rows that five taps
  // need, and misaligned must be below n; -1 leaves every row aligned.
  void rows(int64_t n, int64_t misaligned = -1) {
    rows_.assign(static_cast<size_t>(n), aligned());
    if (misaligned >= 0) rows_[static_cast<size_t>(misaligned)] = mem_ + 1;
  }
  ColumnKernel select(int64_t w, int64_t h, const int16_t* kernel, int32_t divisor, const int16_t* dst,
                      int64_t dstStep) {
    return columnPipelineSelect5_Low_16s(rows_.data(), dst, dstStep, w, h, kernel, divisor);
  }
};

TEST_F(Low5Select, SymmetricDivisor16) {
  const int16_t binomial[5] = {1, 4, 6, 4, 1};
  // Differs from binomial in the last tap alone, so a changed route can only come from the lost
  // symmetry.
  const int16_t skew[5] = {1, 4, 6, 4, 2};
  rows(520);
  EXPECT_EQ(select(16, 2, binomial, 16, aligned(), 16), K::Kernel5_Low_16s);
  EXPECT_EQ(select(16, 3, binomial, 16, aligned(), 16), K::Symmetric5Aligned_Low_16s);
  EXPECT_EQ(select(16, 3, skew, 16, aligned(), 16), K::Kernel5_Low_16s);
  EXPECT_EQ(select(16, 3, binomial, 17, aligned(), 16), K::Kernel5_Low_16s);
  // The stream threshold is a fixed element count.
  EXPECT_EQ(select(512, 512, binomial, 16, aligned(), 512), K::Symmetric5Aligned_Low_16s);
  // 52429 x 5 = 262145 is one element past the 512 x 512 = 262144 that still does not stream. The
  // step is 52432 because 52429 is no multiple of 8 and would count as an unaligned destination.
  EXPECT_EQ(select(52429, 5, binomial, 16, aligned(), 52432), K::Symmetric5AlignedStream_Low_16s);
  EXPECT_EQ(select(512, 513, binomial, 16, aligned(), 512), K::Symmetric5AlignedStream_Low_16s);
}

TEST_F(Low5Select, Alignment) {
  const int16_t binomial[5] = {1, 4, 6, 4, 1};
  // One of the h + 4 rows off a 16-byte boundary; the one behind them does not count.
  rows(8, 6);
  // With h = 3 the rows 0 to 6 count, so index 6 is the last that can change the route.
  EXPECT_EQ(select(16, 3, binomial, 16, aligned(), 16), K::Symmetric5Unaligned_Low_16s);
  rows(8, 7);
  EXPECT_EQ(select(16, 3, binomial, 16, aligned(), 16), K::Symmetric5Aligned_Low_16s);
  rows(610, 0);
  // 600 x 600 = 360000 elements is past the stream threshold, and a single row off the boundary
  // moves the whole image to the unaligned kernel.
  EXPECT_EQ(select(600, 600, binomial, 16, aligned(), 600), K::Symmetric5UnalignedStream_Low_16s);
  // Destination: address and step in elements a multiple of 8.
  rows(8);
  EXPECT_EQ(select(16, 3, binomial, 16, aligned() + 4, 16), K::Symmetric5AlignedRowsUnalignedDst_Low_16s);
  // A step of 20 elements is 40 bytes, so the second destination row starts 8 bytes off a boundary
  // although the first is aligned.
  EXPECT_EQ(select(16, 3, binomial, 16, aligned(), 20), K::Symmetric5AlignedRowsUnalignedDst_Low_16s);
  rows(610, 2);
  EXPECT_EQ(select(16, 3, binomial, 16, aligned(), 12), K::Symmetric5UnalignedDst_Low_16s);
  // Past the stream threshold, yet the kernel is the one the small image gets: an unaligned
  // destination rules streaming out.
  EXPECT_EQ(select(600, 600, binomial, 16, aligned() + 4, 600), K::Symmetric5UnalignedDst_Low_16s);
}

TEST(PipelineRoute, CoefficientLayouts) {
  alignas(64) uint8_t buffer[1024];
  for (int offset : {0, 1, 7, 16, 31}) {
    // Clearing the buffer keeps coefficients laid at the previous offset from satisfying the
    // checks.
    std::memset(buffer, 0, sizeof buffer);
    const float k32[3] = {0.5f, -2.0f, 3.25f};
    float* base = layRowBorderCoefficients_32f(k32, 3, buffer + offset);
    // The three checks together pin base to the first 32-byte boundary at or after the given
    // pointer: offset 0 stays at 0, while 1, 7, 16 and 31 all move to 32.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 32, 0u);
    EXPECT_GE(reinterpret_cast<uint8_t*>(base), buffer + offset);
    EXPECT_LT(reinterpret_cast<uint8_t*>(base), buffer + offset + 32);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 8; ++j) EXPECT_EQ(base[i * 8 + j], k32[i]);
    EXPECT_EQ(layColumnCoefficients_32f(k32, 3, buffer + offset), base);

    // 65535 would turn into -1 if the coefficient were read as signed.
    const uint16_t k16[2] = {65535, 3};
    float* b16 = layColumnCoefficients_16u(k16, 2, buffer + offset);
    // This layout needs 16-byte alignment only, so offset 16 stays in place where the 32f layout
    // moves on to 32.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b16) % 16, 0u);
    EXPECT_LT(reinterpret_cast<uint8_t*>(b16), buffer + offset + 16);
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(b16[j], 65535.0f);
      EXPECT_EQ(b16[8 + j], 3.0f);
    }
  }
}

}  // namespace
