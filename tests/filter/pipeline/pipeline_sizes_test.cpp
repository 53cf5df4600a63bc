// Work-buffer sizes of the pipelines: worked values, checks and their order,
// 64-bit formation with -232 past 2^31-1, and the exports' agreement with the
// internal functions the Gaussian and fixed-kernel filters call.
#include <gtest/gtest.h>

#include <cstdint>

#include "filter/pipeline/pipeline.h"
#include "oxvcv.h"

namespace {

using namespace oxv::pipeline;
using SizeFn = StatusCode (*)(ImageSize, int32_t, int32_t*);

// Pairs an export with the internal function that must give the same size. Several exports share
// one internal function: the column sizes for 16s8s, 16s8u and 16s depend on the source type, and
// 32f uses one function for both channel counts.
struct Query {
  const char* name;
  SizeFn exported;
  SizeFn internal;
};

const Query kQueries[] = {
    {"row 16s C1", oxviFilterRowBorderPipelineGetBufferSize_16s_C1R, rowBorderPipelineBufferSize_16s_C1R},
    {"row 16s C3", oxviFilterRowBorderPipelineGetBufferSize_16s_C3R, rowBorderPipelineBufferSize_16s_C3R},
    {"row 16u C1", oxviFilterRowBorderPipelineGetBufferSize_16u_C1R, rowBorderPipelineBufferSize_16u_C1R},
    {"row 16u C3", oxviFilterRowBorderPipelineGetBufferSize_16u_C3R, rowBorderPipelineBufferSize_16u_C3R},
    {"row 32f C1", oxviFilterRowBorderPipelineGetBufferSize_32f_C1R, rowBorderPipelineBufferSize_32f_C1R},
    {"row 32f C3", oxviFilterRowBorderPipelineGetBufferSize_32f_C3R, rowBorderPipelineBufferSize_32f_C3R},
    {"row 8u16s C1", oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, rowBorderPipelineBufferSize_8u16s_C1R},
    {"row 8u16s C3", oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R, rowBorderPipelineBufferSize_8u16s_C3R},
    {"row Low C1", oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, rowBorderPipelineBufferSize_Low_16s_C1R},
    {"row Low C3", oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R, rowBorderPipelineBufferSize_Low_16s_C3R},
    {"column 16s8s C1", oxviFilterColumnPipelineGetBufferSize_16s8s_C1R, columnPipelineBufferSize_16s_C1R},
    {"column 16s8s C3", oxviFilterColumnPipelineGetBufferSize_16s8s_C3R, columnPipelineBufferSize_16s_C3R},
    {"column 16s8u C1", oxviFilterColumnPipelineGetBufferSize_16s8u_C1R, columnPipelineBufferSize_16s_C1R},
    {"column 16s8u C3", oxviFilterColumnPipelineGetBufferSize_16s8u_C3R, columnPipelineBufferSize_16s_C3R},
    {"column 16s C1", oxviFilterColumnPipelineGetBufferSize_16s_C1R, columnPipelineBufferSize_16s_C1R},
    {"column 16s C3", oxviFilterColumnPipelineGetBufferSize_16s_C3R, columnPipelineBufferSize_16s_C3R},
    {"column 16u C1", oxviFilterColumnPipelineGetBufferSize_16u_C1R, columnPipelineBufferSize_16u_C1R},
    {"column 16u C3", oxviFilterColumnPipelineGetBufferSize_16u_C3R, columnPipelineBufferSize_16u_C3R},
    {"column 32f C1", oxviFilterColumnPipelineGetBufferSize_32f_C1R, columnPipelineBufferSize_32f},
    {"column 32f C3", oxviFilterColumnPipelineGetBufferSize_32f_C3R, columnPipelineBufferSize_32f},
    {"column Low C1", oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R, columnPipelineBufferSize_Low_16s_C1R},
    {"column Low C3", oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R, columnPipelineBufferSize_Low_16s_C3R},
};

// The odd start value comes back if f fails without writing, so the caller's comparison fails as
// well as the status check here.
int32_t sizeOf(SizeFn f, int32_t w, int32_t h, int32_t k) {
  int32_t out = -12345;
  const StatusCode s = f(ImageSize{w, h}, k, &out);
  EXPECT_EQ(s, StatusNoError) << w << "x" << h << " k" << k;
  return out;
}

// Each number is worked from a formula linear in kernel length or rounded width. For the first
// case, 16s C1 with three taps, that is 48 x 3 + 112 = 256.
TEST(PipelineSizes, WorkedValues) {
  // Row-border: kernelSize 3 (4 for the 8u16s rounding).
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16s_C1R, 7, 2, 3), 256);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16s_C3R, 7, 2, 3), 216);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16u_C1R, 7, 2, 3), 288);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16u_C3R, 7, 2, 3), 480);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_32f_C1R, 7, 2, 3), 384);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_32f_C3R, 7, 2, 3), 960);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, 7, 2, 3), 168);
  // The 8u16s size does not grow evenly: going from three taps to four adds 66 bytes, while the
  // next three taps add 102 together.
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, 7, 2, 4), 234);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, 7, 2, 7), 32 * 8 + 14 + 66);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R, 7, 2, 3), 324);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, 7, 2, 3), 168);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R, 7, 2, 3), 720);
  // One tap and five taps fit the same 16s C1 line as three: 48 + 112 = 160 and 240 + 112 = 352.
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16s_C1R, 1, 1, 1), 160);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16s_C1R, 5, 1, 5), 352);
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_16s_C3R, 5, 1, 5), 296);
  // The row-border sizes do not depend on the region.
  EXPECT_EQ(sizeOf(oxviFilterRowBorderPipelineGetBufferSize_32f_C1R, 0x7FFFFFFF, 0x7FFFFFFF, 3), 384);

  // Column: rounded widths.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16s_C1R, 1, 1, 3), 112);
  // The width rounds up to a multiple of 4 and costs 12 bytes per element: width 5 becomes 8, and
  // 12 x 8 + 64 = 160. Width 1 becomes 4 and gives 112.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16s_C1R, 5, 1, 3), 160);
  // Width 8 needs no rounding and gives the same 160 with nine taps, so kernel length plays no
  // part in the 16s column size.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16s_C1R, 8, 1, 9), 160);
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16s8s_C3R, 1, 1, 3), 208);
  // The 16u size does depend on the kernel: 8 x 4 for the rounded width, 32 x 3 for the taps and
  // 64 more make 192.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16u_C1R, 1, 1, 3), 192);
  // Rounding applies to the elements, not the pixels: 3 x 2 = 6 becomes 8, so 64 + 96 + 64 = 224.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16u_C3R, 2, 1, 3), 224);
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_16u_C3R, 3, 1, 1), 8 * 12 + 32 + 64);
  // For 32f the region drops out and only the taps count: 32 x 3 + 32 = 128.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_32f_C3R, 999, 5, 3), 128);
  // Low 16s rounds the width to a multiple of 8, not 4, so width 1 costs 12 x 8 + 64 = 160 and
  // width 9 costs 12 x 16 + 64 = 256.
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R, 1, 1, 3), 160);
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R, 9, 1, 3), 256);
  EXPECT_EQ(sizeOf(oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R, 1, 1, 3), 352);
}

TEST(PipelineSizes, ChecksAndOrder) {
  for (const Query& q : kQueries) {
    int32_t out = 77;
    // Region and kernel length are wrong here too, so the result shows that the null check comes
    // first.
    EXPECT_EQ(q.exported(ImageSize{0, 0}, 0, nullptr), StatusNullPointer) << q.name;
    // The next three calls each spoil one value alone, so width, height and kernel length are each
    // shown to be checked.
    EXPECT_EQ(q.exported(ImageSize{0, 1}, 3, &out), StatusSizeError) << q.name;
    EXPECT_EQ(q.exported(ImageSize{1, 0}, 3, &out), StatusSizeError) << q.name;
    EXPECT_EQ(q.exported(ImageSize{1, 1}, 0, &out), StatusSizeError) << q.name;
    EXPECT_EQ(q.exported(ImageSize{-5, 1}, -1, &out), StatusSizeError) << q.name;
    // None of the refused calls may touch the output.
    EXPECT_EQ(out, 77) << q.name;
  }
}

TEST(PipelineSizes, ExportsMatchInternalFunctions) {
  // Widths on and just beside multiples of 4 and 8 make a difference in rounding between the two
  // functions show up.
  const ImageSize regions[] = {{1, 1}, {2, 3}, {5, 1}, {17, 4}, {255, 2}, {256, 1}, {1000, 9}};
  for (const Query& q : kQueries)
    for (ImageSize r : regions)
      for (int32_t k : {1, 2, 3, 4, 5, 8, 31}) {
        // Different start values make the comparison fail if neither function writes its result.
        int32_t a = -1, b = -2;
        ASSERT_EQ(q.exported(r, k, &a), StatusNoError);
        ASSERT_EQ(q.internal(r, k, &b), StatusNoError);
        EXPECT_EQ(a, b) << q.name;
      }
}

// A formula that passes 2^31-1 is refused, never wrapped.
TEST(PipelineSizes, LargeInputs) {
  // bytes is 64-bit and the expected sums are formed with LL constants, so the test's own
  // arithmetic cannot overflow. A status of 0 means success.
  struct Case { SizeFn f; int32_t w, k; StatusCode status; int64_t bytes; };
  // Most limits come as a pair, the last input that fits and the next one that is refused. For 16s
  // C1 columns, width 178956964 gives 2147483632 bytes; one more pixel rounds up to 178956968 and
  // gives 2147483680, past 2147483647.
  const Case cases[] = {
      {rowBorderPipelineBufferSize_16s_C1R, 1, 44739240, 0, 48LL * 44739240 + 112},
      {rowBorderPipelineBufferSize_16s_C1R, 1, 44739241, -232, 0},
      {rowBorderPipelineBufferSize_32f_C3R, 1, 7456540, 0, 288LL * 7456540 + 96},
      {rowBorderPipelineBufferSize_32f_C3R, 1, 7456541, -232, 0},
      {rowBorderPipelineBufferSize_8u16s_C1R, 1, 0x7FFFFFFF, -232, 0},
      {rowBorderPipelineBufferSize_Low_16s_C3R, 1, 0x7FFFFFFF, -232, 0},
      {columnPipelineBufferSize_16s_C1R, 178956964, 1, 0, 12LL * 178956964 + 64},
      {columnPipelineBufferSize_16s_C1R, 178956965, 1, -232, 0},
      {columnPipelineBufferSize_16s_C1R, 0x7FFFFFFF, 1, -232, 0},
      // 3 x width passes 32 bits here; a wrapped product would look small.
      {columnPipelineBufferSize_16u_C3R, 0x55555556, 1, -232, 0},
      {columnPipelineBufferSize_16u_C1R, 1, 67108860, 0, 32 + 32LL * 67108860 + 64},
      {columnPipelineBufferSize_16u_C1R, 1, 67108861, -232, 0},
      {columnPipelineBufferSize_32f, 1, 67108862, 0, 32LL * 67108862 + 32},
      {columnPipelineBufferSize_32f, 1, 67108863, -232, 0},
      {columnPipelineBufferSize_Low_16s_C3R, 59652320, 1, 0, 36LL * 59652320 + 64},
      {columnPipelineBufferSize_Low_16s_C3R, 59652321, 1, -232, 0},
  };
  for (const Case& c : cases) {
    int32_t out = 55;
    EXPECT_EQ(c.f(ImageSize{c.w, 1}, c.k, &out), c.status) << c.w << " " << c.k;
    // A refused size must leave the start value 55 in place.
    EXPECT_EQ(out, c.status == 0 ? c.bytes : 55) << c.w << " " << c.k;
  }
}

}  // namespace
