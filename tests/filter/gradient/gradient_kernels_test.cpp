// The row and column kernels of the 32f gradient filters, plain and vector,
// also writing past the cache, bit for bit against the formulas worked out
// here, on random rows of every length from 0 to past several vectors:
// sources hold exactly the columns a kernel may read and destinations
// exactly `len` floats, each ending at a guard page; the difference column
// kernels never read their centre row; the whole-image kernels write
// nothing for an empty region.  And the border pixel fetch of the pixel
// route.
#include "filter/gradient/gradient_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filter/gradient/gradient.h"
#include "gradient_test_support.h"
#include "guarded.h"
#include "mxcsr.h"

namespace {

using namespace oxv::gradient;
using std::fma;

using gradtest::sameBits;

// The id picks the kernel in each table array, and the radius says how many taps lie on either
// side. The formula gets a pointer to the centre tap, so negative indices are valid as long as
// radius values exist before it.
struct FormulaCase {
  const char* name;
  int id, radius;
  std::function<float(const float*)> at;  // v[-r .. r]
};

// The results are compared bit for bit, so the grouping and the fused steps are part of each
// formula: fma rounds once where a separate multiply and add would round twice. The order of the
// entries matters as well, because the test of the named kernels picks its formulas by position.
const std::vector<FormulaCase>& formulas() {
  static const std::vector<FormulaCase> f = {
      {"diff3", kDiff3, 1, [](const float* v) { return v[1] - v[-1]; }},
      {"negDiff3", kNegDiff3, 1, [](const float* v) { return v[-1] - v[1]; }},
      {"smooth121", kSmooth121, 1, [](const float* v) { return fma(2.0f, v[0], v[-1] + v[1]); }},
      {"diff5", kDiff5, 2, [](const float* v) { return fma(2.0f, v[1] - v[-1], v[2] - v[-2]); }},
      {"negDiff5", kNegDiff5, 2,
       [](const float* v) { return fma(2.0f, v[-1] - v[1], v[-2] - v[2]); }},
      {"smooth14641", kSmooth14641, 2,
       [](const float* v) { return fma(4.0f, v[-1] + v[1], fma(6.0f, v[0], v[-2] + v[2])); }},
      {"scharrSmooth", kScharrSmooth, 1,
       [](const float* v) { return fma(v[0], 10.0f, 3.0f * (v[-1] + v[1])); }},
      {"scharrSmoothNeg", kScharrSmoothNeg, 1,
       [](const float* v) { return fma(v[0], -10.0f, -3.0f * (v[-1] + v[1])); }},
  };
  return f;
}

struct TableCase {
  const char* name;
  const GradientKernelTable* table;
};

std::vector<TableCase> tables() {
  std::vector<TableCase> t = {{"plain", &gradientPlainKernels()}};
  if (const auto* v = gradientVectorKernels()) t.push_back({"vector", v});
  return t;
}

// Values over many magnitudes, with exact cancellations now and then.
float randomValue(std::mt19937& g) {
  // A mantissa in [-1, 1) is scaled by 2^-20 to 2^20, so neighbouring taps often differ enough for
  // rounding to show. About one value in nine is rounded to an integer, which turns those below
  // one half in size into zero.
  std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
  std::uniform_int_distribution<int> ex(-20, 20);
  const float v = std::ldexp(mant(g), ex(g));
  return (g() % 9 == 0) ? std::round(v) : v;
}

TEST(GradientKernels, RowKernelsMatchTheFormulasAndReadOnlyTheirColumns) {
  std::mt19937 g(11);
  for (const TableCase& t : tables())
    for (const FormulaCase& f : formulas())
      for (int len = 0; len <= 70; ++len)
        for (int guardFront = 0; guardFront < 2; ++guardFront) {
          const int r = f.radius;
          // Source columns -r .. len - 1 + r, touching a guard page at one end.
          const size_t n = size_t(len + 2 * r);
          // The span holds the len + 2r source columns and nothing more. Across the two passes it
          // first ends at the back guard page and then starts at the front one, so a read past
          // either end faults.
          gradtest::GuardedSpan sbuf(n * 4, guardFront == 1);
          float* s = sbuf.as<float>();
          for (size_t i = 0; i < n; ++i) s[i] = randomValue(g);
          // One float more than len: the first is a marker against writes before the destination,
          // and the rest ends at the guard page. As the end is fixed, the start of d shifts within
          // a vector as len changes, which exercises the streaming kernels at different
          // alignments.
          oxvtest::GuardedBuffer dbuf(size_t(len) * 4 + 4);
          float* d = reinterpret_cast<float*>(dbuf.data()) + 1;
          d[-1] = -7.0f;
          for (int streamed = 0; streamed < 2; ++streamed) {
            std::fill(d, d + len, 0.0f);
            (streamed ? t.table->rowStream : t.table->row)[f.id](s + r, d, len);
            EXPECT_EQ(d[-1], -7.0f) << t.name << " " << f.name << " wrote before dst";
            for (int x = 0; x < len; ++x)
              ASSERT_TRUE(sameBits(d[x], f.at(s + r + x)))
                  << t.name << " " << f.name << (streamed ? " streamed" : "") << " len " << len
                  << " x " << x << ": " << d[x] << " vs " << f.at(s + r + x);
          }
        }
}

TEST(GradientKernels, ColumnKernelsMatchTheFormulasAndSkipTheCentreOfDifferences) {
  std::mt19937 g(12);
  for (const TableCase& t : tables())
    for (const FormulaCase& f : formulas())
      for (int len = 0; len <= 70; ++len) {
        const int r = f.radius;
        // The row pointers are taken while the vector is still growing, so they rely on a buffer's
        // memory staying at its address when the vector moves the buffer.
        std::vector<oxvtest::GuardedBuffer> rowBufs;
        const float* rows[5] = {};
        for (int j = 0; j <= 2 * r; ++j) {
          rowBufs.emplace_back(size_t(len) * 4 + 4);
          float* row = reinterpret_cast<float*>(rowBufs.back().data()) + 1;
          for (int x = 0; x < len; ++x) row[x] = randomValue(g);
          rows[j] = row;
        }
        // Just the two plain differences count here; the negated ones also have a zero centre
        // weight, but keep a valid centre row.
        const bool difference = f.id == kDiff3 || f.id == kDiff5;
        const float* centre = rows[r];
        oxvtest::GuardedBuffer dbuf(size_t(len) * 4);
        float* d = reinterpret_cast<float*>(dbuf.data());
        for (int streamed = 0; streamed < 2; ++streamed) {
          std::fill(d, d + len, 0.0f);
          if (difference) rows[r] = nullptr;  // never read
          (streamed ? t.table->columnStream : t.table->column)[f.id](rows, d, len);
          // The null entry makes a read of the centre row fault. The real pointer has to go back
          // before the check, which gathers all 2r + 1 rows.
          rows[r] = centre;
          for (int x = 0; x < len; ++x) {
            float v[5];
            for (int j = 0; j <= 2 * r; ++j) v[j] = rows[j][x];
            ASSERT_TRUE(sameBits(d[x], f.at(v + r)))
                << t.name << " " << f.name << (streamed ? " streamed" : "") << " len " << len << " x " << x;
          }
        }
      }
}

// The pair column kernels: both outputs bit for bit the formulas worked out
// here (the gradient-vector column sums), rows and outputs of exactly len
// floats ending at guard pages, every length from 0 to past several vectors.
TEST(GradientKernels, ColumnPairKernelsMatchBothFormulas) {
  using F = std::function<float(const float*)>;
  // This has the weights 1 2 1 like smooth121 but rounds differently, so the two can't be swapped.
  // For v = 2^24, 1, -2^24 the first sum rounds to 2^24 and the second is 1 - 2^24, giving 1,
  // where fma(2, 1, 0) gives 2.
  const F pairSum = [](const float* v) { return (v[-1] + v[0]) + (v[0] + v[1]); };
  const F diff3 = [](const float* v) { return v[1] - v[-1]; };
  const F smooth = [](const float* v) {
    return fma(4.0f, v[-1] + v[1], fma(6.0f, v[0], v[-2] + v[2]));
  };
  // Doubling t by adding it to itself is exact, so this rounds just as fma(2, t, v[2] - v[-2])
  // does and agrees with diff5 for values of this size.
  const F diff5Doubled = [](const float* v) {
    const float t = v[1] - v[-1];
    return (v[2] - v[-2]) + (t + t);
  };
  const F scharr = [](const float* v) { return fma(v[0], 10.0f, 3.0f * (v[-1] + v[1])); };
  struct PairCase {
    const char* name;
    int id, radius;
    F a, b;
  };
  const PairCase kPairs[] = {{"sobel3", kColumnsSobel3, 1, pairSum, diff3},
                             {"sobel5", kColumnsSobel5, 2, smooth, diff5Doubled},
                             {"scharr", kColumnsScharr, 1, scharr, diff3}};
  std::mt19937 g(13);
  for (const TableCase& t : tables())
    for (const PairCase& f : kPairs)
      for (int len = 0; len <= 70; len += (len < 40 ? 1 : 7)) {
        const int r = f.radius;
        std::vector<oxvtest::GuardedBuffer> rowBufs;
        const float* rows[5] = {};
        for (int j = 0; j <= 2 * r; ++j) {
          rowBufs.emplace_back(size_t(len) * 4);
          float* row = reinterpret_cast<float*>(rowBufs.back().data());
          for (int x = 0; x < len; ++x) row[x] = randomValue(g);
          rows[j] = row;
        }
        oxvtest::GuardedBuffer abuf(size_t(len) * 4), bbuf(size_t(len) * 4);
        float* a = reinterpret_cast<float*>(abuf.data());
        float* b = reinterpret_cast<float*>(bbuf.data());
        t.table->columnPair[f.id](rows, a, b, len);
        for (int x = 0; x < len; ++x) {
          float v[5];
          for (int j = 0; j <= 2 * r; ++j) v[j] = rows[j][x];
          ASSERT_TRUE(sameBits(a[x], f.a(v + r))) << t.name << " " << f.name << " len " << len << " x " << x;
          ASSERT_TRUE(sameBits(b[x], f.b(v + r))) << t.name << " " << f.name << " len " << len << " x " << x;
        }
      }
}

// The vector kernels against the plain ones on long random rows at every
// source and destination offset within a vector, under every rounding mode.
TEST(GradientKernels, VectorKernelsGiveThePlainBitsAtAnyOffset) {
  const GradientKernelTable* v = gradientVectorKernels();
  if (v == nullptr) GTEST_SKIP() << "no vector kernels";
  const GradientKernelTable& p = gradientPlainKernels();
  std::mt19937 g(13);
  // The highest source index needed comes from the columns: 15 + 67 * 4 + 256 = 539. Results end
  // before index 15 + 257 = 272, so the memcmp over all 600 floats also shows a vector kernel that
  // leaves stray values outside its len results.
  std::vector<float> src(600), a(600), b(600);
  for (float& x : src) x = randomValue(g);
  for (oxvtest::RoundingMode mode : oxvtest::kAllRoundingModes)
    for (const FormulaCase& f : formulas())
      for (int so = 0; so < 16; ++so)
        for (int dof = 0; dof < 16; ++dof)
          for (int len : {1, 7, 8, 9, 31, 32, 33, 100, 257}) {
            const auto rounding = oxvtest::ScopedMxcsr::rounding(mode);
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
            // The offset of 4 leaves room for the columns before the first, down to -2 for the
            // five-tap kernels.
            p.row[f.id](src.data() + 4 + so, a.data() + dof, len);
            v->row[f.id](src.data() + 4 + so, b.data() + dof, len);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
                << f.name << " row len " << len << " rounding " << mode;
            std::fill(b.begin(), b.end(), 0.0f);
            v->rowStream[f.id](src.data() + 4 + so, b.data() + dof, len);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
                << f.name << " streamed row len " << len << " rounding " << mode;
            const float* rows[5];
            // A distance of 67 floats puts each row at a different offset within a vector: 67 mod
            // 16 = 3, so relative to the first the rows start 0, 3, 6, 9 and 12 floats on.
            for (int j = 0; j <= 2 * f.radius; ++j) rows[j] = src.data() + so + 67 * j;
            // Neither array is cleared here: the last memcmp showed them equal, and both kernels
            // overwrite the same len elements.
            p.column[f.id](rows, a.data() + dof, len);
            v->column[f.id](rows, b.data() + dof, len);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
                << f.name << " column len " << len << " rounding " << mode;
            std::fill(b.begin(), b.end(), 0.0f);
            v->columnStream[f.id](rows, b.data() + dof, len);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
                << f.name << " streamed column len " << len << " rounding " << mode;
          }
}

// The kernels by name: len 9 writes the 9 results and not one element more;
// a source holding columns -1 .. 9 (3 taps) or -2 .. 10 (5 taps) suffices.
TEST(GradientKernels, NamedRowKernelsWriteExactlyLenElements) {
  using Named = void (*)(const float*, float*, int32_t);
  struct Case {
    const char* name;
    Named fn;
    int radius;
    std::function<float(const float*)> at;
  } cases[] = {
      {"derivRowDiffX_32f", &derivRowDiffX_32f, 1, formulas()[0].at},
      {"derivRowDiffNegX_32f", &derivRowDiffNegX_32f, 1, formulas()[1].at},
      {"derivRowSmooth121_32f", &derivRowSmooth121_32f, 1, formulas()[2].at},
      {"derivRowDiffX5_32f", &derivRowDiffX5_32f, 2, formulas()[3].at},
      {"derivRowDiffNegX5_32f", &derivRowDiffNegX5_32f, 2, formulas()[4].at},
      {"derivRowSmooth14641_32f", &derivRowSmooth14641_32f, 2, formulas()[5].at},
      {"scharrRowSmooth_32f", &scharrRowSmooth_32f, 1, formulas()[6].at},
  };
  for (const Case& c : cases)
    for (int len : {9, 16}) {
      oxvtest::GuardedBuffer sbuf(size_t(len + 2 * c.radius) * 4);
      float* s = reinterpret_cast<float*>(sbuf.data());
      for (int i = 0; i < len + 2 * c.radius; ++i) s[i] = float(i * i % 17) - 3.0f;
      oxvtest::GuardedBuffer dbuf(size_t(len) * 4);
      float* d = reinterpret_cast<float*>(dbuf.data());
      c.fn(s + c.radius, d, len);
      for (int x = 0; x < len; ++x) EXPECT_TRUE(sameBits(d[x], c.at(s + c.radius + x))) << c.name;
    }
  // The difference column kernels give the same whatever the centre entry is.
  float r0[9], r2[9], r4[9], out1[9], out2[9];
  for (int i = 0; i < 9; ++i) r0[i] = float(i), r2[i] = float(3 * i + 1), r4[i] = float(i * i);
  // A null centre row makes a read of it fault. The expected result at i is (3i + 1) - i = 2i + 1,
  // so 17 at i = 8.
  const float* three[3] = {r0, nullptr, r2};
  derivRowDiffYRows_32f(three, out1, 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out1[i], r2[i] - r0[i]);
  // The outer rows are the same and cancel, leaving twice the inner difference: at i = 4 that is 2
  // * (16 - 13) = 6.
  const float* five[5] = {r0, r2, nullptr, r4, r0};
  derivRowDiffYRows5_32f(five, out2, 9);
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(sameBits(out2[i], fma(2.0f, r4[i] - r2[i], r0[i] - r0[i])));
}

TEST(GradientKernels, WholeImageKernelsWriteNothingForAnEmptyRegion) {
  using Whole = void (*)(const float*, int32_t, float*, int32_t, ImageSize);
  const Whole all[] = {&sobelXInMemory3x3_32f, &sobelNegXInMemory3x3_32f, &sobelYInMemory3x3_32f,
                       &sobelXInMemory5x5_32f, &sobelNegXInMemory5x5_32f, &sobelYInMemory5x5_32f,
                       &scharrXInMemory_32f,   &scharrYInMemory_32f};
  float out = 42.0f;
  for (Whole fn : all)
    for (ImageSize roi : {ImageSize{0, 5}, ImageSize{5, 0}, ImageSize{5, -1}, ImageSize{-2, 3}}) {
      // The source is null and both steps are 0, so a kernel must test the size before touching
      // memory. A zero or negative width or height counts as empty, and a write at the destination
      // would replace the 42.
      fn(nullptr, 0, &out, 0, roi);
      EXPECT_EQ(out, 42.0f);
    }
}

// ---- the border pixel fetch ---------------------------------------------------------------
// A 4 x 3 region inside a 10 x 9 block; pixel (x, y) of the block holds
// 100 * (y - 3) + (x - 3), so the value names the position read.
struct FetchCase {
  const char* what;
  // The size sets the region for the case, not the block: a smaller region leaves real pixels
  // beyond its edges, so a read that should have folded gives a recognisably wrong value.
  int32_t w, h, kind, flags, x, y;
  float want;
};

// The block holds values from P(-3, -3) = -303 to P(6, 5) = 506, so -555 can't be mistaken for a
// pixel.
constexpr float kC = -555.0f;  // the border value
constexpr float P(int x, int y) { return float(100 * y + x); }

// In the mirror cases a position is reflected once, and the result is used as it stands if the
// opposite side is in memory; otherwise it folds until it lies inside. Height 2 with y = 3 gives 2
// * (2 - 1) - 3 = -1: with the top in memory that is row -1, without it the fold goes on to row 1.
// Width 3 with x = -3 gives 3 and then 2 * 2 - 3 = 1.
const FetchCase kFetchCases[] = {
    {"inside, constant", 4, 3, 6, 0x00, 2, 1, P(2, 1)},
    {"inside, mirror", 4, 3, 3, 0x00, 0, 2, P(0, 2)},
    {"0xF0 corner above left", 4, 3, 0xF0, 0xF0, -1, -1, P(-1, -1)},
    {"0xF0 corner below right", 4, 3, 0xF0, 0xF0, 5, 4, P(5, 4)},
    {"replicate, top in memory: row above", 4, 3, 1, 0x10, 1, -2, P(1, -2)},
    {"replicate, top in memory: row below repeats the last", 4, 3, 1, 0x10, 1, 4, P(1, 2)},
    {"replicate, top in memory: memory row, column left replicated", 4, 3, 1, 0x10, -2, -1,
     P(0, -1)},
    {"replicate, top in memory: memory row, column right replicated", 4, 3, 1, 0x10, 6, -1,
     P(3, -1)},
    {"constant, left in memory: corner above left is the constant", 4, 3, 6, 0x40, -1, -1, kC},
    {"constant, left in memory: left of row 0 from memory", 4, 3, 6, 0x40, -1, 0, P(-1, 0)},
    {"constant, right of row 0", 4, 3, 6, 0x40, 4, 0, kC},
    {"mirror h 2: y -2", 4, 2, 3, 0x00, 1, -2, P(1, 0)},
    {"mirror h 2: y -1", 4, 2, 3, 0x00, 1, -1, P(1, 1)},
    {"mirror h 2: y 2", 4, 2, 3, 0x00, 1, 2, P(1, 0)},
    {"mirror h 2: y 3", 4, 2, 3, 0x00, 1, 3, P(1, 1)},
    {"mirror h 1: above", 4, 1, 3, 0x00, 1, -2, P(1, 0)},
    {"mirror h 1: below", 4, 1, 3, 0x00, 1, 2, P(1, 0)},
    {"mirror h 1, bottom in memory: y -1 reads row 1", 4, 1, 3, 0x20, 1, -1, P(1, 1)},
    {"mirror h 1, bottom in memory: y -2 reads row 2", 4, 1, 3, 0x20, 1, -2, P(1, 2)},
    {"mirror h 3, top in memory: y 4 reads row 0", 4, 3, 3, 0x10, 1, 4, P(1, 0)},
    {"mirror h 2, top in memory: y 3 reads row -1 above", 4, 2, 3, 0x10, 1, 3, P(1, -1)},
    {"mirror w 1: columns outside are column 0", 1, 3, 3, 0x00, -2, 1, P(0, 1)},
    {"mirror w 1: right", 1, 3, 3, 0x00, 2, 1, P(0, 1)},
    {"mirror w 3: x -3 folds twice", 3, 3, 3, 0x00, -3, 0, P(1, 0)},
    {"mirror w 2, right in memory: x -2 reads column 2", 2, 3, 3, 0x80, -2, 0, P(2, 0)},
    {"replicate corner below left", 4, 3, 1, 0x00, -2, 5, P(0, 2)},
    {"constant below, whatever the column", 4, 3, 6, 0xC0, 1, 3, kC},
};

TEST(GradientFetch, BorderPixelsComeFromTheRuleOfTheirRowThenColumn) {
  std::vector<float> block(10 * 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 10; ++x) block[size_t(y * 10 + x)] = P(x - 3, y - 3);
  // The block has three spare columns and rows before the region, so pixel (0, 0) sits at index 33
  // and reads at negative positions down to -3 stay inside the vector.
  const float* origin = block.data() + 3 * 10 + 3;
  for (const FetchCase& c : kFetchCases) {
    float out = 0.0f;
    // The step is in bytes: 10 floats * 4 = 40.
    fetchBorderPixel_32f(origin, 40, ImageSize{c.w, c.h}, c.x, c.y, &out, c.kind, c.flags, kC);
    EXPECT_EQ(out, c.want) << c.what;
  }
}

}  // namespace
