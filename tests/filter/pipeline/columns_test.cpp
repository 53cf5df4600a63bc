// The column pass: every variant against the plain reference over kernel
// lengths, widths and heights, on rows that end at guard pages and a
// destination with gaps between rows; the worked values; the exports'
// in-place rule; an OpenCV cross-check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "columns_reference.h"
#include "fake_core.h"
#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcore.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using coltest::Type;

uint32_t lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// One column call on freshly filled rows, checked element by element
// against the reference; the destination's gaps and guard are checked too.
struct ColumnRun {
  Type type;
  int channels = 1;
  int64_t width = 1, height = 1;  // pixels, destination rows
  std::vector<double> kernel;     // as the export's coefficient type
  int32_t divisor = 1;
  bool repeat = false;
  int64_t gapBytes = 3;           // extra bytes between destination rows
  // Row values: f(entry, element).
  std::function<double(int64_t, int64_t)> value;
};

// The coefficients in the export's type (only that one is formed).
struct KernelArg {
  std::vector<int16_t> k16;
  std::vector<uint16_t> k16u;
  std::vector<float> k32;
  const void* ptr = nullptr;
  KernelArg(Type type, const std::vector<double>& k) {
    for (double c : k) {
      if (type == Type::F32) k32.push_back(static_cast<float>(c));
      else if (type == Type::U16) k16u.push_back(static_cast<uint16_t>(c));
      else k16.push_back(static_cast<int16_t>(c));
    }
    ptr = type == Type::F32 ? (const void*)k32.data() : (type == Type::U16 ? (const void*)k16u.data() : (const void*)k16.data());
  }
};

::testing::AssertionResult runAndCompare(const ColumnRun& run) {
  const int64_t K = static_cast<int64_t>(run.kernel.size());
  const int64_t n = run.width * run.channels;
  const int64_t entries = run.height + K - 1;
  coltest::RowArray rows(entries, n, coltest::srcBytes(run.type), run.repeat);
  for (int64_t i = 0; i < entries; ++i) {
    if (run.repeat && i == 1) continue;
    for (int64_t x = 0; x < n; ++x) coltest::writeSrc(run.type, rows.row<void>(i), x, run.value(i, x));
  }
  const KernelArg kernelArg(run.type, run.kernel);
  const void* kernel = kernelArg.ptr;
  const ImageSize roi{static_cast<int32_t>(run.width), static_cast<int32_t>(run.height)};
  int32_t bufferSize = 0;
  if (coltest::columnBufferSize(run.type, run.channels, roi, static_cast<int32_t>(K), &bufferSize) != 0)
    return ::testing::AssertionFailure() << "size query";
  oxvtest::GuardedBuffer buffer(static_cast<size_t>(bufferSize));
  const int64_t rowBytes = n * static_cast<int64_t>(coltest::dstBytes(run.type));
  int64_t step = rowBytes + run.gapBytes;
  step -= step % static_cast<int64_t>(coltest::dstBytes(run.type));
  oxvtest::GuardedPlane<uint8_t> dst(rowBytes, run.height, 1, step);
  // The row array holds exactly its entries, the last one against a guard.
  oxvtest::GuardedBuffer array(static_cast<size_t>(entries) * sizeof(const void*));
  std::memcpy(array.data(), rows.ptrs.data(), array.size());
  const StatusCode st = coltest::callColumn(run.type, run.channels, reinterpret_cast<const void* const*>(array.data()), dst.data(),
                                            static_cast<int32_t>(step), roi, kernel,
                                            static_cast<int32_t>(K), run.divisor, buffer.data());
  if (st != StatusNoError) return ::testing::AssertionFailure() << "status " << st;
  if (!dst.canariesIntact()) return ::testing::AssertionFailure() << "gap bytes written";
  std::vector<double> v(static_cast<size_t>(K));
  for (int64_t y = 0; y < run.height; ++y)
    for (int64_t x = 0; x < n; ++x) {
      for (int64_t t = 0; t < K; ++t) v[t] = coltest::readSrc(run.type, rows.ptrs[y + t], x);
      const double want = coltest::expected(run.type, kernel, K, run.divisor, v, x, n);
      const double got = coltest::readDst(run.type, dst.row(y), x);
      if (!(got == want) && !(std::isnan(got) && std::isnan(want)))
        return ::testing::AssertionFailure()
               << coltest::typeName(run.type) << " C" << run.channels << " K=" << K << " w=" << run.width
               << " h=" << run.height << " d=" << run.divisor << " at (" << x << ", " << y << "): got "
               << got << ", want " << want;
    }
  return ::testing::AssertionSuccess();
}

const Type kTypes[] = {Type::S8, Type::U8, Type::S16, Type::U16, Type::F32, Type::Low};

std::vector<double> randomKernel(Type type, int64_t K, uint32_t& seed, bool large) {
  std::vector<double> k;
  for (int64_t t = 0; t < K; ++t) {
    const uint32_t r = lcg(seed);
    if (type == Type::F32) k.push_back(static_cast<double>(static_cast<float>(static_cast<int>(r % 2001) - 1000) / 997.0f));
    else if (type == Type::U16) k.push_back(large ? double(r % 65536) : double(r % 40));
    else k.push_back(large ? double(int(r % 65536) - 32768) : double(int(r % 41) - 20));
  }
  return k;
}

double randomValue(Type type, uint32_t r, bool large) {
  if (type == Type::F32) return static_cast<float>(static_cast<int>(r % 20001) - 10000) / 77.0f;
  if (type == Type::U16) return large ? double(r % 65536) : double(r % 300);
  return large ? double(int(r % 65536) - 32768) : double(int(r % 601) - 300);
}

// Every variant, kernel length, width and height, plain and vector rows.
TEST(ColumnPipeline, MatchesReferenceEverywhere) {
  const int64_t kLengths[] = {1, 2, 3, 4, 5, 6, 7, 9, 16};
  const int64_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 21, 33, 40, 48, 256, 257};
  const int32_t kDivisors[] = {1, 3, 14, -7, 16, 100, 20000};
  uint32_t seed = 12345;
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Type type : kTypes)
      for (int64_t K : kLengths)
        for (int64_t w : kWidths)
          for (int64_t h = 1; h <= 3; ++h) {
            const bool large = lcg(seed) % 2 == 0;
            ColumnRun run{type};
            run.width = w;
            run.height = h;
            run.kernel = randomKernel(type, K, seed, large);
            run.divisor = kDivisors[lcg(seed) % 7];
            if (type == Type::U16 && run.divisor < 0) run.divisor = -run.divisor;
            run.repeat = (w + h) % 2 == 0;
            const uint32_t base = lcg(seed);
            run.value = [type, base, large](int64_t i, int64_t x) {
              uint32_t s = base + static_cast<uint32_t>(i * 7919 + x * 104729);
              return randomValue(type, lcg(s), large);
            };
            ASSERT_TRUE(runAndCompare(run)) << (vector ? " vector" : " plain");
          }
  }
}

// Three channels are one row of three times the width.
TEST(ColumnPipeline, ThreeChannels) {
  uint32_t seed = 99;
  for (Type type : kTypes)
    for (int64_t K : {1, 3, 5, 6})
      for (int64_t w : {1, 5, 11, 86}) {
        ColumnRun run{type};
        run.channels = 3;
        run.width = w;
        run.height = 2;
        run.kernel = randomKernel(type, K, seed, false);
        run.divisor = type == Type::F32 ? 1 : 5;
        run.value = [type](int64_t i, int64_t x) {
          uint32_t s = static_cast<uint32_t>(i * 31 + x * 17);
          return randomValue(type, lcg(s), false);
        };
        ASSERT_TRUE(runAndCompare(run));
      }
}

// Worked values: each a kernel, a divisor and one column of values repeated
// across a row of `width` elements, with the value every element takes.
struct Worked {
  const char* name;
  Type type;
  std::vector<double> kernel;
  int32_t divisor;
  std::vector<double> column;  // K values, top to bottom
  double want;
  int64_t width = 21;
};

TEST(ColumnPipeline, WorkedValues) {
  const Worked kCases[] = {
      // 91 * f32(1/14) lies one unit above 6.5.
      {"16s 91/14", Type::S16, {1, 0, 0}, 14, {91, 5, 5}, 7},
      {"16s8s 91/14", Type::S8, {1, 0, 0}, 14, {91, 5, 5}, 7},
      {"16s8u 91/14", Type::U8, {1, 0, 0}, 14, {91, 5, 5}, 7},
      {"ties 1.5", Type::S16, {1, 1, 1}, 2, {1, 1, 1}, 2},
      {"ties 2.5", Type::S16, {1, 1, 1}, 2, {1, 2, 2}, 2},
      {"ties 2.5 8u", Type::U8, {1, 1, 1}, 2, {1, 2, 2}, 2},
      {"-32768 / -1", Type::S16, {1, 0, 0}, -1, {-32768, 0, 0}, 32767},
      {"8s 127.5", Type::S8, {255}, 2, {1}, 127},
      {"8s -128.5", Type::S8, {257}, 2, {-1}, -128},
      {"8u negative", Type::U8, {3, 1, 1}, 1, {-5, 1, 1}, 0},
      {"8u 255.5", Type::U8, {511}, 2, {1}, 255},
      {"16u 91/14", Type::U16, {1, 2, 1}, 14, {21, 25, 20}, 7},
      {"16u 5/2", Type::U16, {5}, 2, {1}, 2},
      {"16u 7/2", Type::U16, {7}, 2, {1}, 4},
      {"16u negative divisor", Type::U16, {1, 2, 1}, -3, {21, 25, 20}, 0},
      {"16u zero sum negative divisor", Type::U16, {0, 2, 0}, -3, {21, 0, 20}, 0},
      {"16u 65535", Type::U16, {65535, 65535, 65535}, 1, {65535, 65535, 65535}, 65535},
      {"16u any length 65535", Type::U16, {65535, 65535, 65535, 65535}, 1, {65535, 65535, 65535, 65535}, 65535},
      {"16s large sum", Type::S16, {32767, 32767, 32767}, 7, {32767, 32767, 32767}, 32767},
      {"16s8u magnitudes 65534", Type::U8, {32767, -32767, 0}, 512, {100, 99, 7}, 64},
      {"16s8u magnitudes 65535", Type::U8, {32767, -32767, 1}, 512, {100, 99, 7}, 64, 257},
      {"32f K=1", Type::F32, {0.5}, 1, {3}, 1.5},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Worked& c : kCases) {
      ColumnRun run{c.type};
      run.width = c.width;
      run.height = 1;
      run.kernel = c.kernel;
      run.divisor = c.divisor;
      run.value = [&c](int64_t i, int64_t) { return c.column[static_cast<size_t>(i)]; };
      ASSERT_TRUE(runAndCompare(run)) << c.name;
      // runAndCompare holds the reference; pin the value itself too.
      std::vector<double> v = c.column;
      const KernelArg kernelArg(c.type, c.kernel);
      const void* kernel = kernelArg.ptr;
      EXPECT_EQ(coltest::expected(c.type, kernel, static_cast<int64_t>(c.kernel.size()), c.divisor, v, 0,
                                  c.width),
                c.want)
          << c.name;
    }
  }
}

// The caller's rounding mode decides: 2.7 and -2.3 toward minus infinity.
TEST(ColumnPipeline, RoundsUnderTheCallersMode) {
  struct Mode {
    oxvtest::RoundingMode mode;
    double up, down;  // results of 2.7 and -2.3
  };
  const Mode kModes[] = {{oxvtest::kRoundNearest, 3, -2}, {oxvtest::kRoundDown, 2, -3},
                         {oxvtest::kRoundUp, 3, -2}, {oxvtest::kRoundTowardZero, 2, -2}};
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Mode& m : kModes) {
      auto scoped = oxvtest::ScopedMxcsr::rounding(m.mode);
      for (Type type : {Type::S8, Type::S16}) {
        for (double coef : {27.0, -23.0}) {
          ColumnRun run{type};
          run.width = 19;
          run.kernel = {coef};
          run.divisor = 10;
          run.value = [](int64_t, int64_t) { return 1.0; };
          ASSERT_TRUE(runAndCompare(run));
          std::vector<double> v{1.0};
          const int16_t k[1] = {static_cast<int16_t>(coef)};
          EXPECT_EQ(coltest::expected(type, k, 1, 10, v, 0, 19), coef > 0 ? m.up : m.down);
        }
      }
      ColumnRun run{Type::U16};
      run.width = 9;
      run.kernel = {27};
      run.divisor = 10;
      run.value = [](int64_t, int64_t) { return 1.0; };
      ASSERT_TRUE(runAndCompare(run));
    }
  }
}

// The 32f three- and five-tap kernels take their other order in the eight
// columns from 32 floor(W / 32) when W mod 32 >= 16.
TEST(ColumnPipeline, Float32ExceptionColumns) {
  const float c3[3] = {0.1f, 0.1f, 0.0f};
  const float v3[3] = {1.0f, 6.0f, 0.0f};
  const float exceptionValue = coltest::chain(c3, v3, 3);
  const float generalValue = coltest::mid3(c3, v3);
  ASSERT_EQ(generalValue, std::nextafter(exceptionValue, 1.0f));
  struct Case {
    int64_t width;
    int64_t first;  // first exception column, -1: none
  };
  const Case kCases[] = {{16, 0}, {48, 32}, {40, -1}, {31, 0}, {15, -1}, {63, 32}, {56, 32}, {8, -1}};
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Case& c : kCases) {
      const std::vector<double> column{1, 6, 0};
      coltest::RowArray rows(3, c.width, 4, false);
      for (int i = 0; i < 3; ++i)
        for (int64_t x = 0; x < c.width; ++x) rows.row<float>(i)[x] = static_cast<float>(column[i]);
      std::vector<float> dst(static_cast<size_t>(c.width));
      uint8_t buffer[256];
      ASSERT_EQ(oxviFilterColumnPipeline_32f_C1R(rows.array<float>(), dst.data(),
                                                 static_cast<int32_t>(4 * c.width),
                                                 {static_cast<int32_t>(c.width), 1}, c3, 3, buffer),
                StatusNoError);
      for (int64_t x = 0; x < c.width; ++x) {
        const bool exception = c.first >= 0 && x >= c.first && x < c.first + 8;
        EXPECT_EQ(dst[x], exception ? exceptionValue : generalValue) << c.width << " " << x;
      }
    }
    // The five-tap exception order, over data where the two orders differ.
    for (int64_t w : {16, 48, 40}) {
      ColumnRun run{Type::F32};
      run.width = w;
      run.kernel = {0.1, 0.7, 0.3, 1.1, 0.9};
      run.value = [](int64_t i, int64_t x) { return (i * 3.3 + x) / 7.0; };
      ASSERT_TRUE(runAndCompare(run));
    }
  }
}

// Sources past half the reported cache (where pairs of rows request the rows
// the next pair adds): the same values, odd and even heights, up to the last
// pointer of the row array.
TEST(ColumnPipeline, SourcesPastHalfTheCache) {
  int32_t cache = 0;
  ASSERT_EQ(oxvGetMaxCacheSizeB(&cache), 0);
  if (cache > (64 << 20)) GTEST_SKIP() << "cache of " << cache << " bytes";
  struct Case {
    Type type;
    int channels;
    int64_t K, width, extraRows;
  };
  const Case cases[] = {{Type::F32, 1, 7, 4099, 0}, {Type::F32, 3, 16, 1367, 1}, {Type::U16, 1, 9, 8195, 1},
                        {Type::S16, 1, 11, 8195, 0}};
  uint32_t seed = 99;
  for (const Case& c : cases) {
    const int64_t rowBytes = c.width * c.channels * int64_t(coltest::srcBytes(c.type));
    ColumnRun run{c.type};
    run.channels = c.channels;
    run.width = c.width;
    run.height = (int64_t{cache} / 2 + rowBytes - 1) / rowBytes - c.K + 2 + c.extraRows;
    run.kernel = randomKernel(c.type, c.K, seed, false);
    run.divisor = c.type == Type::F32 ? 1 : 7;
    const uint32_t base = lcg(seed);
    run.value = [c, base](int64_t i, int64_t x) {
      uint32_t s = base + static_cast<uint32_t>(i * 7919 + x * 104729);
      return randomValue(c.type, lcg(s), false);
    };
    ASSERT_TRUE(runAndCompare(run));
  }
}

// 32f destinations past the reported cache (written with non-temporal
// stores where rows are aligned) and sources past half of it: the same
// values under every answer of the cache query, for each sum order (three,
// five and any number of taps), rows with and without the exception
// columns, destination rows at every alignment (steps that keep or change
// it row to row), odd and even heights.
TEST(ColumnPipeline, Float32PastTheCache) {
  struct Case {
    int channels;
    int64_t width, height, gapBytes;
  };
  const Case kCases[] = {
      {1, 1067, 20, 0},  {1, 1067, 21, 60}, {1, 1072, 21, 0}, {1, 1072, 20, 64}, {3, 357, 21, 4},
      {3, 358, 20, 0},   {1, 23, 5, 0},     {1, 16, 2, 0},    {1, 31, 3, 8},     {1, 7, 4, 0},
      {1, 40, 1, 0},     {3, 11, 6, 12},
  };
  // Failing, everything past the cache, the larger cases past it, nothing.
  const oxvtest::FakeCache kScenarios[] = {{-1, 0}, {0, 0}, {0, 4096}, {0, 64 << 10}, {0, 0x7FFFFFFF}};
  uint32_t seed = 4242;
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const oxvtest::FakeCache& scenario : kScenarios) {
      oxvtest::ScopedFakeCache cache(scenario);
      for (int64_t K : {3, 5, 7, 16})
        for (const Case& c : kCases) {
          ColumnRun run{Type::F32};
          run.channels = c.channels;
          run.width = c.width;
          run.height = c.height;
          run.gapBytes = c.gapBytes;
          run.kernel = randomKernel(Type::F32, K, seed, false);
          const uint32_t base = lcg(seed);
          run.value = [base](int64_t i, int64_t x) {
            uint32_t s = base + static_cast<uint32_t>(i * 7919 + x * 104729);
            return randomValue(Type::F32, lcg(s), false);
          };
          ASSERT_TRUE(runAndCompare(run)) << (vector ? "vector" : "plain") << ", cache " << scenario.status
                                          << " " << scenario.sizeBytes;
        }
    }
  }
}

// Row pointers at every alignment give the same values.
TEST(ColumnPipeline, RowAlignmentDoesNotChangeValues) {
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Type type : kTypes)
      for (int64_t K : {3, 5, 7})
        for (int64_t shift = 0; shift < 4; ++shift) {
          const int64_t n = 37, entries = 2 + K - 1;
          const size_t eb = coltest::srcBytes(type);
          std::vector<uint8_t> mem(static_cast<size_t>((entries * (n + 8) + 16) * eb) + 64);
          uint8_t* base = mem.data() + (32 - reinterpret_cast<uintptr_t>(mem.data()) % 32);
          std::vector<const void*> ptrs;
          for (int64_t i = 0; i < entries; ++i) {
            void* p = base + static_cast<size_t>((i * (n + 8) + (i % 2) * shift) * eb);
            for (int64_t x = 0; x < n; ++x) coltest::writeSrc(type, p, x, double((x * 13 + i * 5) % 97) - 40);
            ptrs.push_back(p);
          }
          std::vector<int16_t> k16{1, -2, 3, 4, -5, 6, 7};
          std::vector<uint16_t> k16u{1, 2, 3, 4, 5, 6, 7};
          std::vector<float> k32{0.5f, -0.25f, 1.5f, 0.125f, 2.0f, -1.0f, 0.75f};
          const void* kernel = type == Type::F32 ? (const void*)k32.data()
                                                 : (type == Type::U16 ? (const void*)k16u.data() : (const void*)k16.data());
          std::vector<uint8_t> out(static_cast<size_t>(2 * n * 4 + 64));
          uint8_t* dst = out.data() + shift * coltest::dstBytes(type);
          uint8_t buffer[4096];
          const int32_t step = static_cast<int32_t>(n * coltest::dstBytes(type));
          ASSERT_EQ(coltest::callColumn(type, 1, ptrs.data(), dst, step, {static_cast<int32_t>(n), 2}, kernel,
                                        static_cast<int32_t>(K), 3, buffer),
                    StatusNoError);
          std::vector<double> v(static_cast<size_t>(K));
          for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 0; x < n; ++x) {
              for (int64_t t = 0; t < K; ++t) v[t] = coltest::readSrc(type, ptrs[y + t], x);
              ASSERT_EQ(coltest::readDst(type, dst + y * step, x),
                        coltest::expected(type, kernel, K, type == Type::F32 ? 1 : 3, v, x, n))
                  << coltest::typeName(type) << " K=" << K << " shift " << shift;
            }
        }
  }
}

// Each kernel keeps its own sum order at every column of every width: for
// every (type, length) a column is searched on which the order and another
// order round apart, then laid across a row of `width` elements.
TEST(ColumnPipeline, OrdersAreKeptEverywhere) {
  using Alt = float (*)(const float*, const float*, int64_t);
  const Alt chainAlt = [](const float* c, const float* v, int64_t K) { return coltest::chain(c, v, K); };
  const Alt mid3Alt = [](const float* c, const float* v, int64_t) { return coltest::mid3(c, v); };
  const Alt split5Alt = [](const float* c, const float* v, int64_t) { return coltest::split5(c, v); };
  const Alt split5AltAlt = [](const float* c, const float* v, int64_t) { return coltest::split5Alt(c, v); };
  // Sums of even and odd taps added at the end: another order for any length.
  const Alt evenOddAlt = [](const float* c, const float* v, int64_t K) {
    float e = c[0] * v[0], o = c[1] * v[1];
    for (int64_t t = 2; t + 1 < K; t += 2) {
      e = std::fma(c[t], v[t], e);
      o = std::fma(c[t + 1], v[t + 1], o);
    }
    float s = e + o;
    if (K % 2 == 1) s = std::fma(c[K - 1], v[K - 1], s);
    return s;
  };
  struct Case {
    const char* name;
    Type type;
    int64_t K, width;
    Alt alt;
  };
  const Case kCases[] = {
      {"16s8s three taps", Type::S8, 3, 21, chainAlt},
      {"16s8s three taps, wide", Type::S8, 3, 300, chainAlt},
      {"16s8s five taps", Type::S8, 5, 21, chainAlt},
      {"16s8u three taps, narrow", Type::U8, 3, 256, chainAlt},
      {"16s8u three taps, wide", Type::U8, 3, 257, chainAlt},
      {"16s8u five taps", Type::U8, 5, 19, mid3Alt},
      {"16s three taps", Type::S16, 3, 37, mid3Alt},
      {"16s five taps", Type::S16, 5, 37, split5Alt},
      {"16u three taps", Type::U16, 3, 29, mid3Alt},
      {"16u any length, tail", Type::U16, 4, 13, evenOddAlt},
      {"16u any length, tail, odd", Type::U16, 7, 15, evenOddAlt},
      {"32f five taps", Type::F32, 5, 40, split5AltAlt},
      {"32f five taps, exception columns", Type::F32, 5, 16, split5Alt},
      {"32f any length", Type::F32, 6, 21, evenOddAlt},
  };
  for (const Case& c : kCases) {
    uint32_t seed = 2024;
    std::vector<double> kernel, column;
    int32_t divisor = 1;
    bool found = false;
    for (int tries = 0; tries < 2000000 && !found; ++tries) {
      kernel.clear();
      column.clear();
      const int32_t kDivisors[] = {3, 7, 10, 13, 100, 1000};
      // 16u products are exact below 2^24: wide values and divisors.
      const int32_t kWideDivisors[] = {100000, 1000000, 3000000, 10000000};
      divisor = c.type == Type::F32 ? 1 : (c.type == Type::U16 ? kWideDivisors[lcg(seed) % 4] : kDivisors[lcg(seed) % 6]);
      std::vector<float> cf, vf;
      const float r = 1.0f / static_cast<float>(divisor);
      for (int64_t t = 0; t < c.K; ++t) {
        const int raw = static_cast<int>(lcg(seed) % 401) - 200;
        if (c.type == Type::F32) {
          kernel.push_back(static_cast<float>(raw) / 37.0f);
          cf.push_back(static_cast<float>(kernel.back()));
        } else if (c.type == Type::U16) {
          kernel.push_back(lcg(seed) % 65536);
          cf.push_back(static_cast<float>(kernel.back()));
        } else {
          kernel.push_back(raw);
          cf.push_back(static_cast<float>(raw) * r);
        }
        const bool narrow = c.type == Type::S8 || c.type == Type::U8;
        const int value = narrow ? static_cast<int>(lcg(seed) % 61) - (c.type == Type::U8 ? 0 : 30)
                                 : (c.type == Type::U16 ? static_cast<int>(lcg(seed) % 65536)
                                                        : static_cast<int>(lcg(seed) % 2001) - 1000);
        column.push_back(c.type == Type::F32 ? static_cast<float>(value) / 9.0f : value);
        vf.push_back(static_cast<float>(column.back()));
      }
      const KernelArg kernelArg(c.type, kernel);
      const void* kp = kernelArg.ptr;
      // The column discriminates when the order at column 0 and the other
      // order store different values; the run then checks every column.
      {
        const double want = coltest::expected(c.type, kp, c.K, divisor, column, 0, c.width);
        float alt = c.alt(cf.data(), vf.data(), c.K);
        double altStored = alt;
        if (c.type == Type::U16) altStored = std::lrintf(coltest::clampF(alt * r, 0.0f, 65535.0f));
        else if (c.type != Type::F32) altStored = std::lrintf(alt);
        const double lo = c.type == Type::S8 ? -128 : (c.type == Type::U8 ? 0 : -32768);
        const double hi = c.type == Type::S8 ? 127 : (c.type == Type::U8 ? 255 : 32767);
        if (c.type == Type::S8 || c.type == Type::U8 || c.type == Type::S16)
          altStored = std::min(hi, std::max(lo, altStored));
        found = altStored != want;
      }
    }
    ASSERT_TRUE(found) << c.name;
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      ColumnRun run{c.type};
      run.width = c.width;
      run.height = 2;
      run.kernel = kernel;
      run.divisor = divisor;
      run.value = [&column](int64_t i, int64_t) { return column[static_cast<size_t>(i) % column.size()]; };
      // Rows y and y + 1 both hold the searched column at their own taps
      // only for row 0; row 1 is checked against the reference too.
      ASSERT_TRUE(runAndCompare(run)) << c.name;
    }
  }
}

// ---- in place ---------------------------------------------------------------
// Destination rows laid over row-array entries: over an entry from one
// above its own index on (read while rows y - 1 and y are written, or
// later) -9998 and nothing written; over entries further up, the
// out-of-place bytes.
TEST(ColumnPipeline, InPlace) {
  struct Case {
    const char* name;
    int64_t dstEntry;  // the destination's row 0 lies on this entry's row
    StatusCode want;
  };
  // Entries are the rows of one plane, entry i at row i; the destination's
  // rows share the plane's step.
  const Case kCases[] = {
      {"dst row y on entry y", 0, StatusInPlaceNotSupported},
      {"dst row y on entry y + 2", 2, StatusInPlaceNotSupported},
      {"dst row y on entry y - 2", -2, StatusNoError},
      {"dst row y on entry y - 1", -1, StatusInPlaceNotSupported},
      {"dst row y on entry y - 3", -3, StatusNoError},
  };
  const int64_t n = 19, H = 4, K = 3, entries = H + K - 1;
  for (Type type : {Type::S16, Type::Low, Type::F32, Type::U16}) {
    const size_t eb = coltest::srcBytes(type);
    const int64_t step = n * static_cast<int64_t>(eb);
    for (const Case& c : kCases) {
      std::vector<uint8_t> plane(static_cast<size_t>((entries + 6) * step));
      uint8_t* origin = plane.data() + 3 * step;
      for (int64_t i = -3; i < entries + 3; ++i)
        for (int64_t x = 0; x < n; ++x) coltest::writeSrc(type, origin + i * step, x, double((x * 7 + i * 3) % 50));
      std::vector<const void*> ptrs;
      for (int64_t i = 0; i < entries; ++i) ptrs.push_back(origin + i * step);
      // The out-of-place result on a copy of the rows.
      std::vector<uint8_t> copy = plane;
      std::vector<const void*> copyPtrs;
      for (int64_t i = 0; i < entries; ++i) copyPtrs.push_back(copy.data() + 3 * step + i * step);
      const int16_t k16[3] = {1, 2, 1};
      const uint16_t k16u[3] = {1, 2, 1};
      const float k32[3] = {0.25f, 0.5f, 0.25f};
      const void* kernel = type == Type::F32 ? (const void*)k32 : (type == Type::U16 ? (const void*)k16u : (const void*)k16);
      std::vector<uint8_t> want(static_cast<size_t>(H * step));
      uint8_t buffer[1024];
      ASSERT_EQ(coltest::callColumn(type, 1, copyPtrs.data(), want.data(), static_cast<int32_t>(step),
                                    {static_cast<int32_t>(n), static_cast<int32_t>(H)}, kernel, 3, 4, buffer),
                StatusNoError);
      const std::vector<uint8_t> before = plane;
      uint8_t* dst = origin + c.dstEntry * step;
      const StatusCode st = coltest::callColumn(type, 1, ptrs.data(), dst, static_cast<int32_t>(step),
                                                {static_cast<int32_t>(n), static_cast<int32_t>(H)}, kernel, 3, 4,
                                                buffer);
      ASSERT_EQ(st, c.want) << coltest::typeName(type) << " " << c.name;
      if (st != StatusNoError) {
        EXPECT_EQ(plane, before) << c.name;
      } else {
        EXPECT_EQ(0, std::memcmp(dst, want.data(), want.size())) << coltest::typeName(type) << " " << c.name;
      }
      // The divisor is tested before the in-place rule.
      if (type != Type::F32)
        EXPECT_EQ(coltest::callColumn(type, 1, ptrs.data(), origin, static_cast<int32_t>(step),
                                      {static_cast<int32_t>(n), static_cast<int32_t>(H)}, kernel, 3, 0, buffer),
                  StatusBadArgument);
    }
  }
}

// A destination 64-bit offsets cannot reach: -232 before the in-place rule.
TEST(ColumnPipeline, UnreachableDestination) {
  int16_t row[4] = {1, 2, 3, 4};
  const int16_t* rows[4] = {row, row, row, row};
  const int16_t k[3] = {1, 1, 1};
  uint8_t buffer[256];
  int16_t* far = reinterpret_cast<int16_t*>(UINTPTR_MAX - 64);
  EXPECT_EQ(oxviFilterColumnPipeline_16s_C1R(rows, far, 1 << 20, {4, 2}, k, 3, 1, buffer), StatusSizeTooLarge);
  EXPECT_EQ(oxviFilterColumnPipeline_16s_C1R(rows, row, 8, {4, 2}, k, 3, 1, buffer), StatusInPlaceNotSupported);
}

// Buffers of exactly the reported size behind a guard page, for the
// variants that lay coefficients or keep rows in them.
TEST(ColumnPipeline, ExactBuffers) {
  for (Type type : kTypes)
    for (int64_t K : {1, 3, 5, 8, 40})
      for (int channels : {1, 3}) {
        ColumnRun run{type};
        run.channels = channels;
        run.width = 7;
        run.height = 2;
        uint32_t seed = static_cast<uint32_t>(K * 3 + channels);
        run.kernel = randomKernel(type, K, seed, false);
        run.divisor = type == Type::F32 ? 1 : 16;
        run.value = [type](int64_t i, int64_t x) {
          uint32_t s = static_cast<uint32_t>(i * 5 + x);
          return randomValue(type, lcg(s), false);
        };
        ASSERT_TRUE(runAndCompare(run)) << "K=" << K;
      }
}

#ifdef OXV_HAVE_OPENCV
// cv::filter2D with the ks x 1 kernel on the stacked rows (anchor (0, 0),
// valid rows): 32f within a few ulp of the sum of |terms|, integers within
// one of OpenCV's float result and equal to the exact quotient rounded half
// to even wherever it is not within 1e-3 of a tie.
TEST(ColumnPipeline, OpenCvPeer) {
  const int64_t n = 97, H = 23;
  for (Type type : {Type::S16, Type::S8, Type::U8, Type::U16, Type::F32})
    for (int64_t K : {3, 5, 7, 15}) {
      const int64_t entries = H + K - 1;
      cv::Mat stacked(static_cast<int>(entries), static_cast<int>(n), CV_32F);
      coltest::RowArray rows(entries, n, coltest::srcBytes(type), false);
      uint32_t seed = static_cast<uint32_t>(K * 101);
      for (int64_t i = 0; i < entries; ++i)
        for (int64_t x = 0; x < n; ++x) {
          const double v = randomValue(type, lcg(seed), true);
          coltest::writeSrc(type, rows.row<void>(i), x, v);
          stacked.at<float>(static_cast<int>(i), static_cast<int>(x)) = static_cast<float>(coltest::readSrc(type, rows.ptrs[i], x));
        }
      std::vector<int16_t> k16;
      std::vector<uint16_t> k16u;
      std::vector<float> k32;
      cv::Mat kernel(static_cast<int>(K), 1, CV_32F);
      const int32_t d = type == Type::F32 ? 1 : 1000;
      for (int64_t t = 0; t < K; ++t) {
        const int c = static_cast<int>(lcg(seed) % 200) - (type == Type::U16 ? 0 : 100);
        k16.push_back(static_cast<int16_t>(c));
        k16u.push_back(static_cast<uint16_t>(c));
        k32.push_back(static_cast<float>(c) / 64.0f);
        kernel.at<float>(static_cast<int>(t), 0) = type == Type::F32 ? k32.back() : static_cast<float>(c) / d;
      }
      cv::Mat peer;
      cv::filter2D(stacked, peer, CV_32F, kernel, cv::Point(0, 0), 0, cv::BORDER_CONSTANT);
      const void* kp = type == Type::F32 ? (const void*)k32.data() : (type == Type::U16 ? (const void*)k16u.data() : (const void*)k16.data());
      const int64_t step = n * static_cast<int64_t>(coltest::dstBytes(type));
      std::vector<uint8_t> dst(static_cast<size_t>(H * step));
      std::vector<uint8_t> buffer(8192);
      ASSERT_EQ(coltest::callColumn(type, 1, rows.ptrs.data(), dst.data(), static_cast<int32_t>(step),
                                    {static_cast<int32_t>(n), static_cast<int32_t>(H)}, kp, static_cast<int32_t>(K), d,
                                    buffer.data()),
                StatusNoError);
      for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < n; ++x) {
          const double got = coltest::readDst(type, dst.data() + y * step, x);
          const double theirs = peer.at<float>(static_cast<int>(y), static_cast<int>(x));
          if (type == Type::F32) {
            double mag = 0;
            for (int64_t t = 0; t < K; ++t) mag += std::fabs(double(k32[t]) * coltest::readSrc(type, rows.ptrs[y + t], x));
            ASSERT_NEAR(got, theirs, 8 * mag * 0x1p-24) << K << " " << x << " " << y;
            continue;
          }
          double lo = type == Type::S8 ? -128 : (type == Type::U8 || type == Type::U16 ? 0 : -32768);
          double hi = type == Type::S8 ? 127 : (type == Type::U8 ? 255 : (type == Type::U16 ? 65535 : 32767));
          ASSERT_NEAR(got, std::min(hi, std::max(lo, theirs)), 1.0) << coltest::typeName(type) << " " << x << " " << y;
          int64_t S = 0;
          for (int64_t t = 0; t < K; ++t) S += int64_t{type == Type::U16 ? k16u[t] : k16[t]} * static_cast<int64_t>(coltest::readSrc(type, rows.ptrs[y + t], x));
          const double exact = static_cast<double>(S) / d;
          const double frac = exact - std::floor(exact);
          if (std::fabs(frac - 0.5) < 0.02) continue;
          const double rounded = std::min(hi, std::max(lo, std::nearbyint(exact)));
          ASSERT_EQ(got, rounded) << coltest::typeName(type) << " S=" << S;
        }
    }
}
#endif

}  // namespace
