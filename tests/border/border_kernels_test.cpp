// The vector kernels of the border family against their plain kernels, bit
// for bit, on random runs of many lengths and alignments, ending at a guard
// page.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "border/border_kernels.h"
#include "frame/simd.h"
#include "guarded.h"

namespace {

using oxv::borderk::Pattern;

constexpr int kPixelSizes[] = {1, 2, 3, 4, 6, 8, 12, 16};

// Lengths 0 to 300 include the empty run and each remainder modulo 64 several times over. The
// longer ones sit just below, on and above 384 and 512, then go up to 10007, which no pixel size
// above 1 divides.
std::vector<int64_t> lengths() {
  std::vector<int64_t> out;
  for (int64_t n = 0; n <= 300; ++n) out.push_back(n);
  for (int64_t n : {383, 384, 385, 511, 512, 513, 1000, 4095, 4096, 10007}) out.push_back(n);
  return out;
}

TEST(BorderKernels, FillPatternMatchesPlain) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  std::mt19937_64 rng(31);
  for (int P : kPixelSizes) {
    for (bool uniform : {false, true}) {
      uint8_t px[16];
      for (int i = 0; i < P; ++i) px[i] = uniform ? 0x3C : static_cast<uint8_t>(rng());
      // Forces the last byte to differ from the first, because random bytes could come out equal
      // by chance. A one-byte pixel has nothing to differ from, so its pattern must count as
      // uniform in both passes.
      if (!uniform && P > 1) px[P - 1] = static_cast<uint8_t>(px[0] ^ 0x55);
      Pattern pat;
      oxv::borderk::makePattern(pat, px, P);
      ASSERT_EQ(pat.uniform, uniform || P == 1);
      for (int64_t n : lengths()) {
        for (int64_t lead : {0, 1, 5, 32, 63}) {
          // Runs longer than 1000 are tested at lead 1 only, the single listed lead that leaves
          // remainder 1 modulo 32.
          if (n > 1000 && lead % 32 != 1) continue;
          // The run ends at the guard page; `lead` bytes before it are watched.
          oxvtest::GuardedBuffer a(static_cast<size_t>(n + lead)), b(static_cast<size_t>(n + lead));
          std::memset(a.data(), 0x77, a.size());
          std::memset(b.data(), 0x77, b.size());
          oxv::borderk::plain::fillPattern(a.data() + lead, n, pat);
          for (bool stream : {false, true}) {
            oxv::borderk::simd::fillPattern(b.data() + lead, n, pat, stream);
            oxv::borderk::storeFence();
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0)
                << "pixel " << P << " length " << n << " lead " << lead << " stream " << stream;
          }
          // Checks the plain kernel against the pixel itself, so an error shared by both kernels
          // still fails. The pattern starts with the run, not at an aligned address: with P = 3
          // and lead = 5, buffer byte 5 is px[0] and byte 9 is px[1].
          for (int64_t i = 0; i < n; ++i) ASSERT_EQ(a.data()[lead + i], px[i % P]);
        }
      }
    }
  }
}

TEST(BorderKernels, CopyReversedMatchesPlain) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  std::mt19937_64 rng(32);
  for (int P : {1, 2, 4, 8}) {
    for (int64_t count = 0; count <= 200; ++count) {
      for (int64_t lead : {0, 3}) {
        // The source run begins right after a guard-free area and ends at a
        // guard page; so does the destination.
        oxvtest::GuardedBuffer src(static_cast<size_t>(count * P + lead));
        oxvtest::GuardedBuffer a(static_cast<size_t>(count * P + lead)), b(static_cast<size_t>(count * P + lead));
        for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<uint8_t>(rng());
        std::memset(a.data(), 0x11, a.size());
        std::memset(b.data(), 0x11, b.size());
        // With count 0 the pointer to the last source pixel would lie before the run, so nothing
        // is called. Otherwise it addresses that pixel's first byte: count 3, P 4 and lead 3 give
        // offset 11.
        if (count > 0) {
          const uint8_t* last = src.data() + lead + (count - 1) * P;
          oxv::borderk::plain::copyReversed(a.data() + lead, last, count, P);
          oxv::borderk::simd::copyReversed(b.data() + lead, last, count, P);
        }
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0) << "pixel " << P << " count " << count;
        // Pixels change places but the bytes within one keep their order: with P = 2, source AB CD
        // EF must arrive as EF CD AB.
        for (int64_t k = 0; k < count; ++k)
          ASSERT_EQ(std::memcmp(a.data() + lead + k * P, src.data() + lead + (count - 1 - k) * P,
                                static_cast<size_t>(P)),
                    0);
      }
    }
  }
}

TEST(BorderKernels, KeepChannel3MatchesPlain) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  std::mt19937_64 rng(33);
  for (int64_t pixels = 1; pixels <= 70; ++pixels) {
    for (int64_t lead : {0, 1, 2, 3, 7}) {
      // n and lead count channel elements, so lead 1 shifts the 8-bit run by one byte and the
      // 16-bit run by two.
      const int64_t n = 4 * pixels;
      std::vector<uint8_t> s8(static_cast<size_t>(n + lead)), a8(s8.size()), b8(s8.size());
      for (auto& v : s8) v = static_cast<uint8_t>(rng());
      for (auto& v : a8) v = static_cast<uint8_t>(rng());
      // Both destinations start with the same random contents, so an element that neither kernel
      // writes compares equal, while one written by a single kernel shows up unless the values
      // happen to match.
      b8 = a8;
      oxv::borderk::plain::copyAC4_8u(s8.data() + lead, a8.data() + lead, n);
      oxv::borderk::simd::copyAC4_8u(s8.data() + lead, b8.data() + lead, n);
      ASSERT_EQ(a8, b8) << pixels << " " << lead;
      std::vector<uint16_t> s16(static_cast<size_t>(n + lead)), a16(s16.size()), b16(s16.size());
      for (auto& v : s16) v = static_cast<uint16_t>(rng());
      for (auto& v : a16) v = static_cast<uint16_t>(rng());
      b16 = a16;
      oxv::borderk::plain::copyAC4_16u(s16.data() + lead, a16.data() + lead, n);
      oxv::borderk::simd::copyAC4_16u(s16.data() + lead, b16.data() + lead, n);
      ASSERT_EQ(a16, b16) << pixels << " " << lead;
    }
  }
}

}  // namespace
