// The 16s and 16u row-border pass against the test's own reference: every
// border kind and flag subset, anchors, widths around every path switch and
// below the kernel length; exact integer results where the arithmetic is
// exact, the documented arithmetic bit for bit elsewhere; plain and vector
// interiors alike; the same window giving the same value wherever it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "filter/pipeline/pipeline.h"
#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"
#include "pipeline_reference.h"

namespace {

using namespace oxv::pipeline;
using namespace pipetest;
using oxvtest::GuardedBuffer;

template <typename T>
constexpr int64_t kLo = std::is_signed_v<T> ? -32768 : 0;
template <typename T>
constexpr int64_t kHi = std::is_signed_v<T> ? 32767 : 65535;

// One call of the pass.
template <typename T>
struct Call {
  int64_t C = 1, w = 1, h = 1, K = 3, a = 1;
  int32_t border = BorderReplicate;
  int32_t divisor = 1;
  std::vector<T> kernel;
  T constPixel[3] = {0, 0, 0};
  std::string describe() const {
    std::ostringstream o;
    o << (std::is_signed_v<T> ? "16s" : "16u") << " C" << C << " w" << w << " h" << h << " K" << K
      << " a" << a << " border 0x" << std::hex << border << std::dec << " div " << divisor << " kernel {";
    for (T k : kernel) o << k << ",";
    o << "}";
    return o.str();
  }
};

template <typename T>
StatusCode dispatch(const Call<T>& c, const T* pSrc, int32_t stepBytes, T* const* rows, uint8_t* buf,
                    KernelPath path) {
  const ImageSize roi{static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)};
  const int32_t K = static_cast<int32_t>(c.K), a = static_cast<int32_t>(c.a);
  if constexpr (std::is_signed_v<T>) {
    if (c.C == 1)
      return rowBorderPipelineDispatch_16s_C1R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                               c.constPixel[0], c.divisor, buf, path);
    return rowBorderPipelineDispatch_16s_C3R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                             c.constPixel, c.divisor, buf, path);
  } else {
    if (c.C == 1)
      return rowBorderPipelineDispatch_16u_C1R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                               c.constPixel[0], c.divisor, buf, path);
    return rowBorderPipelineDispatch_16u_C3R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                             c.constPixel, c.divisor, buf, path);
  }
}

template <typename T>
StatusCode exportCall(const Call<T>& c, const T* pSrc, int32_t stepBytes, T** rows, uint8_t* buf) {
  const ImageSize roi{static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)};
  const int32_t K = static_cast<int32_t>(c.K), a = static_cast<int32_t>(c.a);
  if constexpr (std::is_signed_v<T>) {
    if (c.C == 1)
      return oxviFilterRowBorderPipeline_16s_C1R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                                 c.constPixel[0], c.divisor, buf);
    return oxviFilterRowBorderPipeline_16s_C3R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                               c.constPixel, c.divisor, buf);
  } else {
    if (c.C == 1)
      return oxviFilterRowBorderPipeline_16u_C1R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                                 c.constPixel[0], c.divisor, buf);
    return oxviFilterRowBorderPipeline_16u_C3R(pSrc, stepBytes, rows, roi, c.kernel.data(), K, a, c.border,
                                               c.constPixel, c.divisor, buf);
  }
}

template <typename T>
int32_t bufferSize(int64_t C, int64_t K) {
  int32_t size = 0;
  const ImageSize roi{1, 1};
  StatusCode s;
  if constexpr (std::is_signed_v<T>)
    s = C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_16s_C1R(roi, static_cast<int32_t>(K), &size)
               : oxviFilterRowBorderPipelineGetBufferSize_16s_C3R(roi, static_cast<int32_t>(K), &size);
  else
    s = C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_16u_C1R(roi, static_cast<int32_t>(K), &size)
               : oxviFilterRowBorderPipelineGetBufferSize_16u_C3R(roi, static_cast<int32_t>(K), &size);
  EXPECT_EQ(s, StatusNoError);
  return size;
}

// What the reference computes an output from.
enum class Check { ExactInteger, Documented };

template <typename T>
int64_t expectedValue(const Call<T>& c, const std::vector<int64_t>& e, int64_t x, Check check) {
  const int64_t* win = e.data() + x;
  if (check == Check::ExactInteger) {
    int64_t S = 0;
    for (int64_t t = 0; t < c.K; ++t) S += int64_t{c.kernel[static_cast<size_t>(t)]} * win[t];
    return roundHalfEvenDiv(S, c.divisor, kLo<T>, kHi<T>);
  }
  if constexpr (std::is_signed_v<T>)
    return c.C == 1 ? ref16sC1(win, c.kernel.data(), c.K, c.divisor) : ref16sC3(win, c.kernel.data(), c.K, c.divisor);
  else
    return ref16u(win, c.kernel.data(), c.K, c.divisor, static_cast<int>(c.C));
}

enum class Guard { Front, End };

// Guarded memory reused by size (mapping pages for every call would dominate
// the run time); the contents are reset to 0xA5 on every use.
uint8_t* pooledEnd(size_t bytes, int slot) {
  static std::map<std::pair<size_t, int>, std::unique_ptr<GuardedBuffer>> pool;
  auto& b = pool[{bytes, slot}];
  if (!b) b = std::make_unique<GuardedBuffer>(bytes);
  std::memset(b->data(), 0xA5, bytes);
  return b->data();
}
uint8_t* pooledFront(size_t bytes) {
  static std::map<size_t, std::unique_ptr<FrontGuarded>> pool;
  auto& b = pool[bytes];
  if (!b) b = std::make_unique<FrontGuarded>(bytes);
  return b->data();
}

// Runs `c` on source rows from `value(y, j, ch)` (j the pixel index in the
// row's memory, negative before it), with exactly the border depth of
// readable memory on a flagged side and none on the others, the guard page
// tight on one side; output rows (with canaries before each) and the work
// buffer (exactly the reported size, at an odd address) end at guard pages.
// Compares the plain and, where available, the vector interior with the
// reference.
template <typename T, typename Value>
void checkCall(const Call<T>& c, Guard guard, Check check, Value value) {
  const bool leftMem = (c.border & 0x40) != 0, rightMem = (c.border & 0x80) != 0;
  const int64_t rR = c.K - 1 - c.a;
  const int64_t before = leftMem ? c.a : 0, after = rightMem ? rR : 0;
  const int64_t rowElems = (before + c.w + after) * c.C;
  const size_t srcBytes = static_cast<size_t>(c.h * rowElems) * sizeof(T);

  T* mem = reinterpret_cast<T*>(guard == Guard::Front ? pooledFront(srcBytes) : pooledEnd(srcBytes, 0));
  const std::vector<SourceRow<T>> ref = fillSourceRows(mem, c.h, c.w, before, after, c.C, value);
  const T* pSrc = mem + before * c.C;
  const int32_t step = static_cast<int32_t>(rowElems * static_cast<int64_t>(sizeof(T)));

  // Expected rows.
  std::vector<std::vector<int64_t>> expected(static_cast<size_t>(c.h));
  const BorderSpec spec{c.border, c.w, c.K, c.a};
  for (int64_t y = 0; y < c.h; ++y) {
    std::vector<int64_t>& out = expected[static_cast<size_t>(y)];
    out.resize(static_cast<size_t>(c.w * c.C));
    for (int64_t ch = 0; ch < c.C; ++ch) {
      const std::vector<int64_t> e = extendedRow(ref[static_cast<size_t>(y)], spec, ch, c.constPixel);
      for (int64_t x = 0; x < c.w; ++x) out[static_cast<size_t>(x * c.C + ch)] = expectedValue(c, e, x, check);
    }
  }

  const size_t size = static_cast<size_t>(bufferSize<T>(c.C, c.K));
  std::vector<KernelPath> paths = {KernelPath::Plain};
  if (oxv::simd::enabled()) paths.push_back(KernelPath::Vector);
  for (KernelPath path : paths) {
    constexpr size_t kLead = 32;
    const size_t rowBytes = static_cast<size_t>(c.w * c.C) * sizeof(T);
    uint8_t* out = pooledEnd(static_cast<size_t>(c.h) * (kLead + rowBytes), 1);
    std::vector<T*> rows;
    for (int64_t y = 0; y < c.h; ++y)
      rows.push_back(reinterpret_cast<T*>(out + static_cast<size_t>(y) * (kLead + rowBytes) + kLead));
    uint8_t* work = pooledEnd(size + 1, 2) + 1;
    ASSERT_EQ(dispatch(c, pSrc, step, rows.data(), work, path), StatusNoError) << c.describe();
    for (int64_t y = 0; y < c.h; ++y) {
      const uint8_t* lead = reinterpret_cast<const uint8_t*>(rows[static_cast<size_t>(y)]) - kLead;
      for (size_t i = 0; i < kLead; ++i) ASSERT_EQ(lead[i], 0xA5) << "write outside row " << y << " " << c.describe();
      for (int64_t i = 0; i < c.w * c.C; ++i) {
        const int64_t got = rows[static_cast<size_t>(y)][i];
        const int64_t want = expected[static_cast<size_t>(y)][static_cast<size_t>(i)];
        if (got != want) {
          ADD_FAILURE() << c.describe() << (path == KernelPath::Plain ? " plain" : " vector") << " row " << y
                        << " element " << i << ": got " << got << ", want " << want;
          return;
        }
      }
    }
  }
}

// A divisor that keeps full-range sums of `kernel` mostly inside the output
// range, where a last-bit difference of the sum can move the stored value.
template <typename T>
int32_t midRangeDivisor(const std::vector<T>& kernel, std::mt19937& rng) {
  int64_t magnitude = 0;
  for (T k : kernel) magnitude += std::abs(int64_t{k});
  const double typical = std::is_signed_v<T> ? 6000.0 : 30000.0;
  const double d = static_cast<double>(magnitude) * typical / 20000.0 *
                   std::uniform_real_distribution<double>(0.5, 1.5)(rng);
  return static_cast<int32_t>(std::max(1.0, std::min(d, 2e9)));
}

const int32_t kBorders[] = {BorderReplicate, BorderMirror, BorderConst, 0x41, 0x81, 0xC1, 0x43, 0x83,
                            0xC3, 0x46, 0x86, 0xC6, BorderInMem, 0x33, 0x16};

std::vector<int64_t> widthsFor(int64_t K) {
  std::vector<int64_t> w = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17, 18, 24, 33};
  for (int64_t d = -1; d <= 1; ++d)
    if (K + d >= 1) w.push_back(K + d);
  std::sort(w.begin(), w.end());
  w.erase(std::unique(w.begin(), w.end()), w.end());
  return w;
}

std::vector<int64_t> anchorsFor(int64_t K) {
  std::vector<int64_t> a = {0, K / 2, K - 1};
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  return a;
}

// Exact sweep: small coefficients and pixels keep every step of every
// formula exact, and power-of-two divisors make the scaling exact, so each
// output is the exact quotient rounded half to even.
template <typename T>
void exactSweep(int64_t C, const std::vector<int64_t>& lengths) {
  std::mt19937 rng(1234 + static_cast<unsigned>(C) + (std::is_signed_v<T> ? 7u : 0u));
  const std::vector<int32_t> divisors =
      std::is_signed_v<T> ? std::vector<int32_t>{1, 2, 4, 16, -4} : std::vector<int32_t>{1, 2, 4, 16};
  int n = 0;
  for (int64_t K : lengths)
    for (int64_t a : anchorsFor(K))
      for (int64_t w : widthsFor(K))
        for (int32_t border : kBorders) {
          Call<T> c;
          c.C = C; c.w = w; c.h = 2; c.K = K; c.a = a; c.border = border;
          c.divisor = divisors[static_cast<size_t>(n) % divisors.size()];
          int64_t magnitude = 0;
          for (int64_t t = 0; t < K; ++t) {
            const int lo = std::is_signed_v<T> ? -9 : 0;
            c.kernel.push_back(static_cast<T>(std::uniform_int_distribution<int>(lo, 9)(rng)));
            magnitude += std::abs(int64_t{c.kernel.back()});
          }
          for (int ch = 0; ch < 3; ++ch) c.constPixel[ch] = static_cast<T>(std::is_signed_v<T> ? -100 * (ch + 1) : 1000 + ch);
          const int64_t bound = std::min<int64_t>(kHi<T>, ((1 << 24) - 1) / std::max<int64_t>(1, magnitude));
          std::uniform_int_distribution<int64_t> pix(std::is_signed_v<T> ? -bound : 0, bound);
          const Guard g = (n++ % 2) ? Guard::Front : Guard::End;
          checkCall(c, g, Check::ExactInteger, [&](int64_t, int64_t, int64_t) { return pix(rng); });
          if (::testing::Test::HasFailure()) return;
        }
}

TEST(RowBorder16s, ExactSweepOneChannel) { exactSweep<int16_t>(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 17}); }
TEST(RowBorder16s, ExactSweepThreeChannels) { exactSweep<int16_t>(3, {1, 2, 3, 4, 5, 7, 9}); }
TEST(RowBorder16u, ExactSweepOneChannel) { exactSweep<uint16_t>(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 17}); }
TEST(RowBorder16u, ExactSweepThreeChannels) { exactSweep<uint16_t>(3, {1, 2, 3, 4, 5, 7, 9}); }

// Full-range pixels and coefficients (including 16s groups whose sums leave
// 32 bits), odd and large divisors and every rounding mode: the documented
// arithmetic bit for bit, plain and vector alike, at widths around the
// vector block sizes and the lengths of wide rows.
template <typename T>
void documentedSweep(int64_t C) {
  std::mt19937 rng(99 + static_cast<unsigned>(C) + (std::is_signed_v<T> ? 5u : 0u));
  const int64_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 16, 17, 31, 64, 65};
  std::vector<int64_t> widths;
  for (int64_t w = 1; w <= 72; ++w) widths.push_back(w);
  for (int64_t w : {127, 128, 129, 255, 256, 257, 300}) widths.push_back(w);
  const int32_t divisors[] = {1, 3, 7, 41, 100, 4097, 65536, 16777217, 123456789};
  int n = 0;
  for (int64_t K : lengths)
    for (int64_t w : widths) {
      if (C == 3 && w > 72 && w != 255 && w != 256) continue;
      Call<T> c;
      c.C = C; c.w = w; c.h = 1; c.K = K;
      c.a = std::uniform_int_distribution<int64_t>(0, K - 1)(rng);
      c.border = kBorders[static_cast<size_t>(n) % std::size(kBorders)];
      c.divisor = divisors[static_cast<size_t>(n) % std::size(divisors)];
      if (std::is_signed_v<T> && n % 3 == 0) c.divisor = -c.divisor;
      const bool large = n % 2 == 0;
      for (int64_t t = 0; t < K; ++t) {
        const int64_t lo = std::is_signed_v<T> ? (large ? -32768 : -300) : 0;
        const int64_t hi = large ? kHi<T> : 300;
        c.kernel.push_back(static_cast<T>(std::uniform_int_distribution<int64_t>(lo, hi)(rng)));
      }
      if (n % 4 != 1) c.divisor = midRangeDivisor(c.kernel, rng) * (std::is_signed_v<T> && n % 3 == 0 ? -1 : 1);
      for (int ch = 0; ch < 3; ++ch) c.constPixel[ch] = static_cast<T>(rng());
      std::uniform_int_distribution<int64_t> pix(kLo<T>, kHi<T>);
      const auto mode = oxvtest::kAllRoundingModes[static_cast<size_t>(n) % 4];
      const Guard g = (n++ % 2) ? Guard::Front : Guard::End;
      const auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
      checkCall(c, g, Check::Documented, [&](int64_t, int64_t, int64_t) { return pix(rng); });
      if (::testing::Test::HasFailure()) return;
    }
}

TEST(RowBorder16s, DocumentedArithmeticOneChannel) { documentedSweep<int16_t>(1); }
TEST(RowBorder16s, DocumentedArithmeticThreeChannels) { documentedSweep<int16_t>(3); }
TEST(RowBorder16u, DocumentedArithmeticOneChannel) { documentedSweep<uint16_t>(1); }
TEST(RowBorder16u, DocumentedArithmeticThreeChannels) { documentedSweep<uint16_t>(3); }

// Rows narrower than the kernel, mirrored on one side with the other side in
// memory: the reflection reads no deeper into the flagged side than its
// border (the guard page sits right there), otherwise folds over the row.
template <typename T>
void shortMirrorRows(int64_t C) {
  std::mt19937 rng(7);
  for (int64_t K : {2, 3, 4, 5, 6, 9})
    for (int64_t a = 0; a < K; ++a)
      for (int64_t w = 1; w < K + 1; ++w)
        for (int32_t border : {0x43, 0x83, 0x41, 0x86}) {
          Call<T> c;
          c.C = C; c.w = w; c.h = 2; c.K = K; c.a = a; c.border = border; c.divisor = 1;
          for (int64_t t = 0; t < K; ++t) c.kernel.push_back(static_cast<T>(t + 1));
          // Distinct pixels so that every source position shows.
          auto value = [&](int64_t y, int64_t j, int64_t ch) { return 100 * (j + 20) + 10 * y + ch; };
          const Guard g = (border & 0x40) ? Guard::Front : Guard::End;
          checkCall(c, g, Check::ExactInteger, value);
          if (::testing::Test::HasFailure()) return;
        }
}

TEST(RowBorder16s, ShortMirrorRowsStayWithinTheFlaggedDepth) {
  shortMirrorRows<int16_t>(1);
  shortMirrorRows<int16_t>(3);
}
TEST(RowBorder16u, ShortMirrorRowsStayWithinTheFlaggedDepth) {
  shortMirrorRows<uint16_t>(1);
  shortMirrorRows<uint16_t>(3);
}

// The same window gives the same value wherever it lies: every sub-row of a
// long row, filtered with both sides in memory, reproduces the long row's
// outputs at the same pixels, whatever the sub-row's width (edge outputs,
// vector blocks, block remainders and narrow rows alike).
template <typename T>
void windowIdentity(int64_t C) {
  std::mt19937 rng(31 + static_cast<unsigned>(C));
  const int64_t W = 150;
  for (int64_t K : {1, 2, 3, 4, 5, 6, 7, 13})
    for (int pass = 0; pass < 3; ++pass) {
      const int64_t pad = K;
      std::vector<T> mem(static_cast<size_t>((W + 2 * pad) * C));
      std::uniform_int_distribution<int64_t> pix(kLo<T>, kHi<T>);
      for (T& v : mem) v = static_cast<T>(pix(rng));
      Call<T> c;
      c.C = C; c.K = K; c.h = 1; c.border = BorderInMem;
      c.a = std::uniform_int_distribution<int64_t>(0, K - 1)(rng);
      for (int64_t t = 0; t < K; ++t)
        c.kernel.push_back(static_cast<T>(std::uniform_int_distribution<int64_t>(kLo<T>, kHi<T>)(rng)));
      c.divisor = midRangeDivisor(c.kernel, rng) * (std::is_signed_v<T> && pass == 1 ? -1 : 1);
      const auto scoped = oxvtest::ScopedMxcsr::rounding(oxvtest::kAllRoundingModes[pass]);
      const T* row = mem.data() + pad * C;
      std::vector<uint8_t> work(static_cast<size_t>(bufferSize<T>(C, K)));
      auto run = [&](int64_t start, int64_t w) {
        Call<T> s = c;
        s.w = w;
        std::vector<T> out(static_cast<size_t>(w * C));
        T* rows[1] = {out.data()};
        EXPECT_EQ(exportCall(s, row + start * C, static_cast<int32_t>(w * C * 2), rows, work.data()), 0);
        return out;
      };
      const std::vector<T> whole = run(0, W);
      for (int64_t start : {0, 1, 5, 17, 40, 77, 100})
        for (int64_t w = 1; start + w <= W && w <= 50; ++w) {
          const std::vector<T> part = run(start, w);
          for (int64_t i = 0; i < w * C; ++i)
            if (part[static_cast<size_t>(i)] != whole[static_cast<size_t>(start * C + i)]) {
              ADD_FAILURE() << c.describe() << " sub-row at " << start << " width " << w << " element " << i
                            << ": " << part[static_cast<size_t>(i)] << " vs " << whole[static_cast<size_t>(start * C + i)];
              return;
            }
        }
    }
}

TEST(RowBorder16s, SameWindowSameValue) {
  windowIdentity<int16_t>(1);
  windowIdentity<int16_t>(3);
}
TEST(RowBorder16u, SameWindowSameValue) {
  windowIdentity<uint16_t>(1);
  windowIdentity<uint16_t>(3);
}

// ---- worked values -------------------------------------------------------------

// Filters one row; `pad` pixels on each side of `row` are the memory beside it.
template <typename T>
std::vector<T> filterRow(int64_t C, std::vector<T> row, std::vector<T> kernel, int64_t a, int32_t border,
                         int32_t divisor, std::vector<T> constPixel = {0, 0, 0}, int64_t pad = 0) {
  Call<T> c;
  c.C = C; c.w = static_cast<int64_t>(row.size()) / C - 2 * pad; c.h = 1; c.K = static_cast<int64_t>(kernel.size());
  c.a = a; c.border = border; c.divisor = divisor; c.kernel = kernel;
  for (int ch = 0; ch < 3; ++ch) c.constPixel[ch] = constPixel[static_cast<size_t>(ch)];
  std::vector<T> out(static_cast<size_t>(c.w * C));
  T* rows[1] = {out.data()};
  std::vector<uint8_t> work(static_cast<size_t>(bufferSize<T>(C, c.K)));
  EXPECT_EQ(exportCall(c, row.data() + pad * C, static_cast<int32_t>(row.size() * 2), rows, work.data()),
            StatusNoError);
  return out;
}

using V16s = std::vector<int16_t>;
using V16u = std::vector<uint16_t>;

TEST(RowBorder16s, WorkedValues) {
  // (1, 2, 1) / 4: the ends are 12.5 and 37.5, rounded to even like the interior.
  EXPECT_EQ(filterRow<int16_t>(1, {10, 20, 30, 40}, {1, 2, 1}, 1, BorderReplicate, 4), (V16s{12, 20, 30, 38}));
  // 17 pixels 30, 40, ...: output 0 is 32.5 -> 32, output 1 is 37.5 -> 38, at 17 and at 16 pixels.
  for (int w : {16, 17}) {
    V16s row(static_cast<size_t>(w), 40);
    row[0] = 30;
    const V16s out = filterRow<int16_t>(1, row, {1, 2, 1}, 1, BorderReplicate, 4);
    EXPECT_EQ(out[0], 32);
    EXPECT_EQ(out[1], 38);
    for (int x = 2; x < w; ++x) EXPECT_EQ(out[static_cast<size_t>(x)], 40);
  }
  // Three channels, 7 pixels, channel 0 = 30, 40, 40, 40, 40, 40, 30.
  {
    V16s row(21, 5);
    const int16_t ch0[7] = {30, 40, 40, 40, 40, 40, 30};
    for (int x = 0; x < 7; ++x) row[static_cast<size_t>(3 * x)] = ch0[x];
    const V16s out = filterRow<int16_t>(3, row, {1, 2, 1}, 1, BorderReplicate, 4);
    const int16_t want[7] = {32, 38, 40, 40, 40, 38, 32};
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(out[static_cast<size_t>(3 * x)], want[x]) << x;
      EXPECT_EQ(out[static_cast<size_t>(3 * x + 1)], 5);
    }
  }
  // -12.5 -> -12, -13.5 -> -14 (half to even) in every column.
  EXPECT_EQ(filterRow<int16_t>(1, {-25, -25, -27, -27}, {1, 0, 0}, 0, BorderReplicate, 2), (V16s{-12, -12, -14, -14}));
  // 41 x (1/41) is 0.99999994: 1 everywhere, at any width and either path.
  for (int w : {3, 4, 9, 255, 256, 300}) {
    const V16s out = filterRow<int16_t>(1, V16s(static_cast<size_t>(w), 1), {41, 0, 0, 0, 0}, 2, BorderReplicate, 41);
    for (int16_t v : out) ASSERT_EQ(v, 1) << w;
  }
  // Constant 3, (1, 0, 0, 0, 0) / 2: 1.5 -> 2 in every column, narrow and wide.
  for (int w : {10, 255, 256}) {
    for (int16_t v : filterRow<int16_t>(1, V16s(static_cast<size_t>(w), 3), {1, 0, 0, 0, 0}, 2, BorderReplicate, 2))
      ASSERT_EQ(v, 2) << w;
    for (int16_t v : filterRow<int16_t>(1, V16s(static_cast<size_t>(w), -3), {1, 0, 0, 0, 0}, 2, BorderReplicate, 2))
      ASSERT_EQ(v, -2) << w;
  }
  // A negative divisor: (1, 4, 6, 4, 1) / -16 of 16 is -16.
  for (int16_t v : filterRow<int16_t>(1, V16s(20, 16), {1, 4, 6, 4, 1}, 2, BorderMirror, -16)) ASSERT_EQ(v, -16);
  // k = 1: 3 / 2 of (1, -1, 3) everywhere: 2, -2, 4 (half to even).
  {
    V16s row;
    for (int i = 0; i < 20; ++i) row.push_back(static_cast<int16_t>(i % 3 == 0 ? 1 : (i % 3 == 1 ? -1 : 3)));
    const V16s out = filterRow<int16_t>(1, row, {3}, 0, BorderReplicate, 2);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i % 3 == 0 ? 2 : (i % 3 == 1 ? -2 : 4)) << i;
  }
  // k = 4, (1, 1, 1, 1) / 4: every window of 5 2 2 2 5 2 2 2 ... sums to 11, which is
  // 3 in every column (both sides in memory continue the pattern); -11 is -3.
  for (int sign : {1, -1}) {
    V16s row;
    for (int i = 0; i < 3 + 30 + 3; ++i) row.push_back(static_cast<int16_t>(sign * (i % 4 == 0 ? 5 : 2)));
    for (int16_t v : filterRow<int16_t>(1, row, {1, 1, 1, 1}, 1, BorderInMem, 4, {0, 0, 0}, 3))
      ASSERT_EQ(v, 3 * sign);
  }
  // w = 1 mirror: src[0] on both sides; w = 2, a = 0 mirror: (p, q, p) and (q, p, q).
  EXPECT_EQ(filterRow<int16_t>(1, {7}, {1, 2, 4}, 1, BorderMirror, 1), (V16s{49}));
  EXPECT_EQ(filterRow<int16_t>(1, {1, 10}, {1, 2, 4}, 0, BorderMirror, 1), (V16s{1 + 20 + 4, 10 + 2 + 40}));
  // Constant border, three channels, (1, 1, 1, 1, 1), a = 2, 8 zero pixels.
  {
    const V16s out = filterRow<int16_t>(3, V16s(24, 0), {1, 1, 1, 1, 1}, 2, BorderConst, 1, {100, 200, 300});
    const V16s want = {200, 400, 600, 100, 200, 300, 0, 0, 0, 0, 0, 0,
                       0,   0,   0,   0,   0,   0,   100, 200, 300, 200, 400, 600};
    EXPECT_EQ(out, want);
  }
}

TEST(RowBorder16s, Saturation) {
  for (int64_t C : {1, 3})
    for (int w : {1, 2, 5, 17, 40, 300}) {
      const size_t n = static_cast<size_t>(w * C);
      for (const V16s& kernel : {V16s{1000, 1000, 1000}, V16s{32767, 32767, 32767}, V16s{32767, 32767, 0, 0, 0},
                                 V16s{-32768, 32767, -32768, 9}, V16s{-32768, -32768, -32768, -32768, 1, 2}}) {
        const int64_t sum = [&] { int64_t s = 0; for (int16_t k : kernel) s += k; return s; }();
        for (int16_t px : {int16_t{32767}, int16_t{-32768}}) {
          const int16_t want = (sum * px > 0) ? 32767 : -32768;
          for (int16_t v : filterRow<int16_t>(C, V16s(n, px), kernel, 1, BorderReplicate, 1)) ASSERT_EQ(v, want);
        }
      }
      // Divisor -1 negates, and -32768 becomes 32767.
      for (int16_t v : filterRow<int16_t>(C, V16s(n, -32768), {0, 1, 0}, 1, BorderMirror, -1)) ASSERT_EQ(v, 32767);
    }
}

TEST(RowBorder16u, WorkedValues) {
  // Orientation.
  EXPECT_EQ(filterRow<uint16_t>(1, {10, 20, 30, 40}, {1, 0, 0}, 0, BorderReplicate, 1), (V16u{10, 20, 30, 40}));
  EXPECT_EQ(filterRow<uint16_t>(1, {10, 20, 30, 40}, {0, 0, 1}, 0, BorderReplicate, 1), (V16u{30, 40, 40, 40}));
  EXPECT_EQ(filterRow<uint16_t>(1, {10, 20, 30, 40}, {1, 0, 0}, 2, BorderReplicate, 1), (V16u{10, 10, 10, 20}));
  EXPECT_EQ(filterRow<uint16_t>(1, {10, 20, 30}, {0, 1}, 0, BorderReplicate, 1), (V16u{20, 30, 30}));
  EXPECT_EQ(filterRow<uint16_t>(1, {10, 20, 30}, {1, 0}, 1, BorderReplicate, 1), (V16u{10, 10, 20}));
  // (1, 2, 1) / 4 on (0, 0, 0, 1, 3, 0): 1.75 -> 2 and the right end 0.75 -> 1.
  EXPECT_EQ(filterRow<uint16_t>(1, {0, 0, 0, 1, 3, 0}, {1, 2, 1}, 1, BorderReplicate, 4), (V16u{0, 0, 0, 1, 2, 1}));
  // Constant 7, (1, 0, 0, 0, 0) / 2: 3.5 -> 4 everywhere, one and three channels.
  for (int64_t C : {1, 3})
    for (int w : {5, 10, 14, 255, 256}) {
      const V16u out = filterRow<uint16_t>(C, V16u(static_cast<size_t>(w * C), 7), {1, 0, 0, 0, 0}, 2, BorderReplicate, 2);
      for (uint16_t v : out) ASSERT_EQ(v, 4) << w;
    }
  // (41) / 41 of 1 is 1 everywhere; (1) / 2 of 3 is 2 everywhere.
  for (int w : {1, 8, 16, 17, 40}) {
    for (uint16_t v : filterRow<uint16_t>(1, V16u(static_cast<size_t>(w), 1), {41}, 0, BorderReplicate, 41)) ASSERT_EQ(v, 1);
    for (uint16_t v : filterRow<uint16_t>(3, V16u(static_cast<size_t>(3 * w), 3), {1}, 0, BorderReplicate, 2)) ASSERT_EQ(v, 2);
  }
  // Shorter than the kernel: K = 7, a = 3, all 1 / 7, (7, 14, 21) -> (12, 14, 16).
  EXPECT_EQ(filterRow<uint16_t>(1, {7, 14, 21}, V16u(7, 1), 3, BorderReplicate, 7), (V16u{12, 14, 16}));
  // Mirror on two pixels folds: E[-3..4] = 9 5 9 5 9 5 9 5.
  EXPECT_EQ(filterRow<uint16_t>(1, {5, 9}, {1, 0, 0, 0, 0, 0, 0}, 3, BorderMirror, 1), (V16u{9, 5}));
  EXPECT_EQ(filterRow<uint16_t>(1, {5, 7}, {1, 0, 0}, 1, BorderMirror, 1), (V16u{7, 5}));
  // One pixel, constant border, a = 1: (value, s0, value).
  EXPECT_EQ(filterRow<uint16_t>(1, {10}, {1, 2, 4}, 1, BorderConst, 1, {3, 0, 0}), (V16u{3 + 20 + 12}));
  // Three channels never mix; constant border per channel.
  {
    const V16u out = filterRow<uint16_t>(3, V16u(6, 0), {1, 0, 1}, 1, BorderConst, 1, {100, 200, 300});
    EXPECT_EQ(out, (V16u{100, 200, 300, 100, 200, 300}));
  }
  // Saturation: large coefficients store 65535 wherever the window is non-zero.
  for (int64_t C : {1, 3})
    for (const V16u& kernel : {V16u{65535, 65535, 65535}, V16u{65535, 65535, 65535, 65535}, V16u(5, 65535)}) {
      V16u row(static_cast<size_t>(30 * C), 65535);
      for (uint16_t v : filterRow<uint16_t>(C, row, kernel, 1, BorderMirror, 1)) ASSERT_EQ(v, 65535);
      for (uint16_t v : filterRow<uint16_t>(C, V16u(row.size(), 0), kernel, 1, BorderMirror, 1)) ASSERT_EQ(v, 0);
    }
}

// Rounding follows the caller's MXCSR everywhere, and the call leaves it as it was.
TEST(RowBorderPipeline, RoundingModeOfTheCaller) {
  struct Mode { oxvtest::RoundingMode mode; int16_t pos, neg; };
  const Mode modes[] = {{oxvtest::kRoundNearest, 2, -2}, {oxvtest::kRoundDown, 1, -2},
                        {oxvtest::kRoundUp, 2, -1}, {oxvtest::kRoundTowardZero, 1, -1}};
  for (const Mode& m : modes) {
    const auto scoped = oxvtest::ScopedMxcsr::rounding(m.mode);
    const uint32_t before = oxvtest::currentMxcsr();
    for (int w : {1, 5, 40}) {
      for (int16_t v : filterRow<int16_t>(1, V16s(static_cast<size_t>(w), 3), {1, 0, 0}, 1, BorderReplicate, 2))
        ASSERT_EQ(v, m.pos) << w;
      for (int16_t v : filterRow<int16_t>(3, V16s(static_cast<size_t>(3 * w), -3), {1, 0, 0, 0, 0}, 1, BorderReplicate, 2))
        ASSERT_EQ(v, m.neg) << w;
      for (uint16_t v : filterRow<uint16_t>(1, V16u(static_cast<size_t>(w), 3), {1, 0, 0, 0}, 1, BorderReplicate, 2))
        ASSERT_EQ(v, uint16_t(m.pos)) << w;
    }
    EXPECT_EQ(oxvtest::currentMxcsr(), before);
  }
}

// A plane with a step wider than its rows: the gaps are never touched, every
// row is filtered from its own source row, and nothing past the last row is read.
TEST(RowBorderPipeline, GuardedPlaneWithWideSteps) {
  for (int64_t C : {1, 3})
    for (int32_t K : {3, 5, 6}) {
      const int64_t w = 37, h = 5;
      oxvtest::GuardedPlane<uint16_t> src(w, h, static_cast<int>(C), w * C * 2 + 14);
      src.fill([](int64_t x, int64_t y, int c) { return 1000 * y + 10 * x + c; });
      std::vector<std::vector<uint16_t>> out(h, std::vector<uint16_t>(static_cast<size_t>(w * C)));
      std::vector<uint16_t*> rows;
      for (auto& r : out) rows.push_back(r.data());
      const uint16_t kernel[6] = {1, 1, 1, 1, 1, 1};
      const uint16_t bv[3] = {0, 0, 0};
      int32_t size = 0;
      ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_16u_C1R({37, 5}, K, &size)
                       : oxviFilterRowBorderPipelineGetBufferSize_16u_C3R({37, 5}, K, &size), 0);
      GuardedBuffer work(static_cast<size_t>(size));
      const StatusCode s =
          C == 1 ? oxviFilterRowBorderPipeline_16u_C1R(src.data(), src.step32(), rows.data(), {37, 5}, kernel, K, 1,
                                                       BorderReplicate, 0, K, work.data())
                 : oxviFilterRowBorderPipeline_16u_C3R(src.data(), src.step32(), rows.data(), {37, 5}, kernel, K, 1,
                                                       BorderReplicate, bv, K, work.data());
      ASSERT_EQ(s, StatusNoError);
      EXPECT_TRUE(src.canariesIntact());
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 1; x + K - 1 < w; ++x)  // interior windows: the mean of K consecutive pixels
          for (int64_t c = 0; c < C; ++c) {
            const double mean = 1000.0 * y + 10.0 * (x - 1) + 5.0 * (K - 1) + c;
            EXPECT_EQ(out[static_cast<size_t>(y)][static_cast<size_t>(x * C + c)], static_cast<uint16_t>(std::nearbyint(mean)));
          }
    }
}

// Output rows over the source of a tight plane.  The rows are filtered top
// down, each from its own source row: an output row over its own row (or a
// later one) is refused with nothing written; one over the row above gives
// the out-of-place bytes unless the left border in memory is that row's
// last pixel.
template <typename T>
void outputsOverSource(int64_t C) {
  struct Case {
    int64_t w;
    int32_t border;
  };
  const Case cases[] = {{3, BorderReplicate},         {9, BorderMirror},
                        {40, BorderConst | 0x80},      {40, BorderReplicate | 0x40},
                        {9, BorderInMem},              {1, BorderMirror | 0x80}};
  for (const Case& k : cases) {
    Call<T> c;
    c.C = C;
    c.w = k.w;
    c.h = 4;
    c.K = 5;
    c.a = 2;
    c.border = k.border;
    c.divisor = 9;
    c.kernel = {1, 2, 3, 2, 1};
    c.constPixel[0] = 7;
    c.constPixel[1] = 8;
    c.constPixel[2] = 9;
    SCOPED_TRACE(c.describe());
    const int64_t rowElems = c.w * C;
    // Rows of memory around the region (as many as a border of K pixels
    // spans), so that the borders in memory of a tight plane are the
    // neighbouring rows' pixels.
    const int64_t margin = (c.K + c.w - 1) / c.w;
    std::vector<T> plane(static_cast<size_t>((c.h + 2 * margin) * rowElems));
    std::mt19937 g(static_cast<uint32_t>(k.w * 16 + k.border + C));
    for (T& v : plane) v = static_cast<T>(kLo<T> + int64_t(g() % 60000));
    const int32_t step = static_cast<int32_t>(rowElems * int64_t(sizeof(T)));
    auto regionRow = [&](std::vector<T>& p, int64_t y) { return p.data() + (y + margin) * rowElems; };
    std::vector<uint8_t> work(static_cast<size_t>(bufferSize<T>(C, c.K)));

    std::vector<std::vector<T>> want(static_cast<size_t>(c.h), std::vector<T>(static_cast<size_t>(rowElems)));
    std::vector<T*> rows;
    for (auto& r : want) rows.push_back(r.data());
    ASSERT_EQ(exportCall(c, regionRow(plane, 0), step, rows.data(), work.data()), StatusNoError);

    for (int64_t over : {0, 1, -1}) {
      std::vector<T> copy = plane;
      rows.clear();
      for (int64_t y = 0; y < c.h; ++y) rows.push_back(regionRow(copy, y + over));
      const bool leftBorderRead = (c.border & 0x40) != 0;
      const StatusCode expect = over >= 0 || leftBorderRead ? StatusInPlaceNotSupported : StatusNoError;
      ASSERT_EQ(exportCall(c, regionRow(copy, 0), step, rows.data(), work.data()), expect) << "over " << over;
      if (expect != StatusNoError) {
        EXPECT_EQ(copy, plane) << "written although refused";
        continue;
      }
      for (int64_t y = 0; y < c.h; ++y)
        EXPECT_EQ(std::vector<T>(rows[static_cast<size_t>(y)], rows[static_cast<size_t>(y)] + rowElems),
                  want[static_cast<size_t>(y)])
            << "row " << y;
    }
  }
}

TEST(RowBorderPipeline, OutputRowsOverTheSource) {
  outputsOverSource<int16_t>(1);
  outputsOverSource<int16_t>(3);
  outputsOverSource<uint16_t>(1);
  outputsOverSource<uint16_t>(3);
}

}  // namespace
