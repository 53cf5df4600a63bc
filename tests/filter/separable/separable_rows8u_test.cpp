// One-channel 8u images through the vector kernels against the plain ones,
// bit for bit, where the driver prepares the row constants, the sources of
// the border pixels and the column weights once per call: widths from just
// below the vector threshold up, kernels odd and even, short and long (with
// more border pixels than are resolved up front), coefficients of one sign
// and of both, and kernels that keep the row pass of every row (sums beyond
// the exact range of f32, windows beyond the column record), symmetric rows
// (the pixels of equal coefficients added first).  Every border
// kind and in-memory flag; sources with margins only where a flag allows
// reading them; destinations, specs and work buffers of exactly their sizes in
// front of a guard page; both size forms; in place.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "separable_test_util.h"

namespace septest {
namespace {

struct RowsKernel {
  int32_t kw, kh;
  int32_t low, high;        // coefficient range
  bool symmetric = false;  // row coefficients c_k == c_{kw-1-k}
};

std::vector<int32_t> rowsBorders() {
  std::vector<int32_t> v;
  for (int32_t kind : {BorderReplicate, BorderMirror, BorderConst})
    for (int32_t flags : {0x00, 0x10, 0x20, 0x40, 0x80, 0xC0, 0x30, 0xF0}) v.push_back(kind | flags);
  v.push_back(BorderInMem);
  return v;
}

template <typename Dst>
void runRowsCase(const RowsKernel& k, int64_t W, int64_t H, int32_t border, bool longForm,
                 std::mt19937& rng) {
  using V = Variant<uint8_t, Dst, 1>;
  SCOPED_TRACE(::testing::Message() << V::kName << " kernel " << k.kw << "x" << k.kh
                                    << (k.symmetric ? " symmetric" : "") << " coefficients "
                                    << k.low << ".." << k.high << " " << W
                                    << "x" << H << " border 0x" << std::hex << border << std::dec
                                    << (longForm ? " _L" : ""));
  std::uniform_int_distribution<int32_t> coef(k.low, k.high);
  std::vector<int16_t> row(static_cast<size_t>(k.kw)), column(static_cast<size_t>(k.kh));
  for (auto& v : row) v = static_cast<int16_t>(coef(rng));
  if (k.symmetric)
    for (int32_t i = 0; i < k.kw / 2; ++i) row[static_cast<size_t>(k.kw - 1 - i)] = row[static_cast<size_t>(i)];
  for (auto& v : column) v = static_cast<int16_t>(coef(rng));
  const int32_t divisor = (rng() % 5 == 0 ? -1 : 1) * (1 + static_cast<int32_t>(rng() % 700));
  Spec16s spec = makeSpec16s(row, column, divisor);

  const int64_t a = (k.kw - 1) / 2, r = k.kw - 1 - a;
  const int64_t A = (k.kh - 1) / 2, below = k.kh - 1 - A;
  Source<uint8_t> src(W, H, 1, (border & BorderInMemLeft) ? a : 0, (border & BorderInMemTop) ? A : 0,
                      (border & BorderInMemRight) ? r : 0, (border & BorderInMemBottom) ? below : 0);
  src.fill([&](int64_t, int64_t, int) {
    // Runs of zeros (sums of zero) among random pixels.
    return (rng() % 7 == 0) ? uint8_t(0) : static_cast<uint8_t>(rng());
  });
  const uint8_t borderValue = static_cast<uint8_t>(rng());

  GuardedPlane<Dst> want(W, H, 1), got(W, H, 1);
  GuardedBuffer buffer = makeBuffer(W, k.kw, k.kh, 1);
  {
    oxv::simd::ScopedKernelChoice plain(false);
    ASSERT_EQ(runVariant<V>(longForm, src.region(), src.step(), want.data(), want.step(), W, H,
                            border, &borderValue, spec.get(), buffer.data()),
              StatusNoError);
  }
  ASSERT_EQ(runVariant<V>(longForm, src.region(), src.step(), got.data(), got.step(), W, H, border,
                          &borderValue, spec.get(), buffer.data()),
            StatusNoError);
  const size_t rowBytes = static_cast<size_t>(W) * sizeof(Dst);
  for (int64_t y = 0; y < H; ++y)
    ASSERT_EQ(std::memcmp(got.row(y), want.row(y), rowBytes), 0) << "row " << y;

  // In place (8u destinations, no in-memory flags): the same bytes.
  if constexpr (sizeof(Dst) == 1) {
    if ((border & 0xF0) == 0) {
      GuardedPlane<uint8_t> shared(W, H, 1);
      for (int64_t y = 0; y < H; ++y)
        std::memcpy(shared.row(y), &src.plane.at(src.left, src.top + y), static_cast<size_t>(W));
      ASSERT_EQ(runVariant<V>(longForm, shared.data(), shared.step(), shared.data(), shared.step(),
                              W, H, border, &borderValue, spec.get(), buffer.data()),
                StatusNoError);
      for (int64_t y = 0; y < H; ++y)
        ASSERT_EQ(std::memcmp(shared.row(y), want.row(y), rowBytes), 0) << "in place, row " << y;
    }
  }
}

// The widths a kernel runs at, and four heights taken in turn.
struct RowsShapes {
  std::vector<int64_t> widths;
  int64_t heights[4];
};

// Every kernel at each of its widths, with heights, border kinds, both
// destination types and both size forms taken in turn.
template <size_t N, class Shapes>
void runRowsTable(const RowsKernel (&kernels)[N], uint32_t seed, Shapes&& shapesOf) {
  const std::vector<int32_t> borders = rowsBorders();
  std::mt19937 rng(seed);
  size_t turn = 0;
  for (const RowsKernel& k : kernels) {
    const RowsShapes shapes = shapesOf(k);
    for (int64_t W : shapes.widths) {
      const int64_t H = shapes.heights[turn % 4];
      const int32_t border = borders[turn % borders.size()];
      if (turn % 3 == 0)
        runRowsCase<int16_t>(k, W, H, border, turn % 2 == 0, rng);
      else
        runRowsCase<uint8_t>(k, W, H, border, turn % 2 == 0, rng);
      ++turn;
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(SeparableRows8u, PreparedRowsMatchPlainKernels) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  const RowsKernel kernels[] = {
      {3, 3, 0, 40},     {5, 5, -3, 9},     {2, 4, 1, 200},   {1, 6, 0, 9},
      {8, 1, -2, 6},     {31, 7, -1, 5},    {65, 2, 0, 3},     // 64 border pixels: resolved up front
      {66, 3, -1, 2},                                          // 65: resolved row by row
      {6, 4, -5, 12},    {15, 5, -7, 30},  {64, 3, -1, 3},     // summed as pairs of products, up to 64 taps
      {5, 3, 9000, 20000},                                     // sums beyond 2^24
      {3, 300, 0, 2},                                          // a window beyond the column record
      // Symmetric rows add the pixels of equal coefficients first.
      {3, 3, 0, 40, true},  {5, 5, -3, 9, true},   {7, 3, 1, 60, true}, {4, 5, -9, 9, true},
      {2, 3, 0, 50, true},  {15, 7, 0, 20, true},  {31, 2, -4, 9, true}, {1, 4, 0, 9, true},
  };
  runRowsTable(kernels, 2027, [](const RowsKernel& k) {
    std::vector<int64_t> widths = {14, 15, 16, 17, 23, 64 + 7, int64_t(k.kw) + 17, 2 * int64_t(k.kw) + 33};
#ifdef OXV_SANITIZE_BUILD
    if (k.kh > 100) widths.resize(3);
#endif
    // Heights: one row, two rows, the kernel's height and taller.
    return RowsShapes{widths, {1, 2, k.kh, k.kh + 4}};
  });
}

// Rings beyond the first-level cache step two destination rows at once, the
// second one's entering row made a part of at most 2016 outputs at a time:
// widths one part, just under, at and over a part boundary, several parts
// with a short last one; heights that end on the first or the second row of
// a step and that reach the bottom border within a step; windows odd and
// even.  Kernels with more border pixels than are resolved up front, and
// parts shortened by a wide kernel, too.
TEST(SeparableRows8u, PairedStepsMatchPlainKernels) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  const RowsKernel kernels[] = {
      {5, 5, 0, 60, true}, {3, 7, -3, 9},      {1, 6, 0, 9},       {7, 8, 1, 40, true},
      {31, 5, -1, 5},      {65, 5, 0, 3},      {5, 31, 0, 9, true},
  };
  runRowsTable(kernels, 2029, [](const RowsKernel& k) {
    const int64_t part = (2048 - (int64_t(k.kw) - 1)) / 32 * 32;
    return RowsShapes{{1700, part - 1, part, part + 1, 2 * part + 7},
                      {3, k.kh, k.kh + 1, 2 * int64_t(k.kh) + 3}};
  });
}

// Each row requests the next source row ahead of its use; the last row has
// none to request.  Large images, where those rows come from memory.
TEST(SeparableRows8u, LargeImagesMatchPlainKernels) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target on this machine";
  std::mt19937 rng(2028);
  const int64_t H = (int64_t{4} << 20) / 2048 + 1;
  runRowsCase<uint8_t>(RowsKernel{5, 5, 0, 9}, 2048, H, BorderReplicate, false, rng);
  runRowsCase<int16_t>(RowsKernel{3, 7, -2, 9}, 2048, H, BorderMirror | BorderInMemBottom, true,
                       rng);
}

}  // namespace
}  // namespace septest
