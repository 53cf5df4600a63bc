// Zero, copy and set helpers: check order, every store path across its size
// floor under each cache answer, and exact bytes with guarded destinations.
#include "frame/vector.h"
#include "frame/simd.h"
#include "frame/vector_simd.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fake_core.h"
#include "guarded.h"

namespace {

using oxvtest::FakeCache;
using oxvtest::GuardedBuffer;
using oxvtest::ScopedFakeCache;

// A fill value used by a test has to differ from this byte, or a stray write would pass for an
// untouched one. The fills here use 0, 0x3C, 0x5A and 0xE7.
constexpr uint8_t kUntouched = 0xA5;  // what GuardedBuffer holds initially

// The generator's sequence is fixed by its seed, so a failing case repeats with identical data.
// The cast keeps the low byte of each 32-bit output.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// A destination of `count` bytes whose address is `align` modulo 64, inside a
// guarded buffer: 64 canary bytes before it, and after it the few canary
// bytes the alignment leaves before the guard page (none when the count's
// end is what decides the alignment).
struct Dest {
  // The padding makes count + align + slack a multiple of 64. Because the buffer ends at a page
  // boundary, that fixes the start address too: align 5 and count 100 give 41 modulo 64, so slack
  // is 23 and the data begins 123 bytes before the guard page, which is 5 modulo 64. The outer
  // remainder turns a result of 64 into 0.
  static size_t slack(size_t align, size_t count) { return (64 - (count + align) % 64) % 64; }
  // Inside the initialisers `count` names the parameter, not the member. That matters because buf
  // is declared first and so is built before the member count has a value.
  Dest(size_t align, size_t count)
      : buf(64 + count + slack(align, count)), after(slack(align, count)), count(count) {}
  uint8_t* data() { return buf.data() + 64; }
  // Looks at both sides in spite of its name: the 64 bytes before the data and the slack after it.
  // When slack is 0 the second loop does nothing, and an overrun is caught by the guard page
  // alone.
  bool prefixIntact() const {
    for (size_t i = 0; i < 64; ++i)
      if (buf.data()[i] != kUntouched) return false;
    for (size_t i = 0; i < after; ++i)
      if (buf.data()[64 + count + i] != kUntouched) return false;
    return true;
  }
  GuardedBuffer buf;
  size_t after, count;
};

// True for n == 0, which callers rely on when the region before or after a destination is empty.
bool allBytesAre(const uint8_t* p, size_t n, uint8_t v) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != v) return false;
  return true;
}

// Takes a count of 32-bit elements, not bytes. Reading through memcpy keeps this valid when p is
// not 4-byte aligned, as in the tests that use destination offsets 1 to 3.
bool pattern32Everywhere(const uint8_t* p, size_t elements, uint32_t v) {
  for (size_t i = 0; i < elements; ++i) {
    uint32_t got;
    std::memcpy(&got, p + 4 * i, 4);
    if (got != v) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Check order

TEST(VectorChecks, NullBeforeLengthAndNothingWritten) {
  // One buffer serves as source and destination for every call. The overlap does no harm because
  // each call is expected to be rejected before it touches memory.
  GuardedBuffer buf(64);
  auto* p8 = buf.data();
  auto* p16 = reinterpret_cast<int16_t*>(buf.data());
  auto* p32 = reinterpret_cast<float*>(buf.data());
  const uint8_t* src = buf.data();
  // The calls run while this array is being initialised, in the order listed, and the statuses are
  // compared only afterwards. Cases with both a null pointer and a bad length, such as
  // zeroVector_16s(nullptr, -5), are the ones that pin down which check comes first.
  struct Case {
    const char* what;
    StatusCode got, want;
  } cases[] = {
      {"zero8 null len0", oxv::zeroVector_8u(nullptr, 0), StatusNullPointer},
      {"zero8 len0", oxv::zeroVector_8u(p8, 0), StatusSizeError},
      {"zero8 len-1", oxv::zeroVector_8u(p8, -1), StatusSizeError},
      {"zero16 null", oxv::zeroVector_16s(nullptr, -5), StatusNullPointer},
      {"zero16 len0", oxv::zeroVector_16s(p16, 0), StatusSizeError},
      {"zero32 null", oxv::zeroVector_32f(nullptr, 0), StatusNullPointer},
      {"zero32 len min", oxv::zeroVector_32f(p32, std::numeric_limits<int32_t>::min()),
       StatusSizeError},
      {"copy8 both null len0", oxv::copyVector_8u(nullptr, nullptr, 0), StatusNullPointer},
      {"copy8 null dst", oxv::copyVector_8u(src, nullptr, 5), StatusNullPointer},
      {"copy8 null src", oxv::copyVector_8u(nullptr, p8, 5), StatusNullPointer},
      {"copy8 len0", oxv::copyVector_8u(src, p8, 0), StatusSizeError},
      {"copy16 null dst len0", oxv::copyVector_16s(p16, nullptr, 0), StatusNullPointer},
      {"copy16 len-1", oxv::copyVector_16s(p16, p16 + 8, -1), StatusSizeError},
      {"copy32 null src", oxv::copyVector_32f(nullptr, p32, 1), StatusNullPointer},
      {"copy32 len0", oxv::copyVector_32f(p32, p32 + 4, 0), StatusSizeError},
      {"set8 null len0", oxv::setVector_8u(1, nullptr, 0), StatusNullPointer},
      {"set8 len0", oxv::setVector_8u(1, p8, 0), StatusSizeError},
      {"set32 null", oxv::setVector_32f(1.f, nullptr, 3), StatusNullPointer},
      {"set32 len-7", oxv::setVector_32f(1.f, p32, -7), StatusSizeError},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // A single look at the end covers all the rejected calls, since none of them may change a byte.
  EXPECT_TRUE(allBytesAre(buf.data(), buf.size(), kUntouched));
}

// ---------------------------------------------------------------------------
// Kernels: every short count, the block sizes and every alignment pair.

TEST(VectorKernels, CopyKernelAllSmallCountsAndAlignments) {
  // The source must hold the largest count plus the largest source offset: 20000 + 33 fits in
  // 20000 + 64. Raise this size along with either list below.
  const auto src = randomBytes(20000 + 64, 1);
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 700; ++n) counts.push_back(n);
  // Beyond the dense range, the counts sit one below, at and one above 16384, and again around
  // 16384 + 64 = 16448.
  for (size_t n : {1023u, 1024u, 16383u, 16384u, 16385u, 16447u, 16448u, 16449u, 20000u})
    counts.push_back(n);
  for (size_t n : counts) {
    // Source offsets are relative to wherever the vector's storage begins, while `dof` is the true
    // address of the destination modulo 64.
    for (size_t so : {0u, 1u, 8u, 16u, 17u, 33u}) {
      for (size_t dof : {0u, 1u, 4u, 31u, 32u, 63u}) {
        Dest d(dof, n);
        // The kernel has to return the destination pointer, which the next check compares.
        void* r = oxv::copyKernel_8u(src.data() + so, d.data(), static_cast<int64_t>(n));
        ASSERT_EQ(r, d.data());
        ASSERT_EQ(std::memcmp(d.data(), src.data() + so, n), 0) << n << " " << so << " " << dof;
        ASSERT_TRUE(d.prefixIntact()) << n;
      }
    }
  }
}

// The streamed copy and zeroing: ordinary stores before the first and
// after the last whole line of the destination, non-temporal ones between;
// counts shorter than the head, exactly one line, and lines plus a tail, at
// every destination alignment class, both kernel forms.
TEST(VectorKernels, StreamedCopyAllSmallCountsAndAlignments) {
  const auto src = randomBytes(5000 + 64, 7);
  std::vector<size_t> counts;
  // The dense range is long enough to reach each head and tail shape. At destination offset 60 the
  // head is 4 bytes, so count 3 ends inside the head, 68 is the head plus exactly one line, and 69
  // adds a one-byte tail.
  for (size_t n = 1; n <= 300; ++n) counts.push_back(n);
  for (size_t n : {511u, 512u, 513u, 4095u, 4096u, 4097u, 5000u}) counts.push_back(n);
  for (bool vector : {false, true}) {
    // Lives for one pass of the outer loop, so all counts and alignments run under the same kernel
    // form before the other is chosen.
    oxv::simd::ScopedKernelChoice choice(vector);
    for (size_t n : counts)
      for (size_t so : {0u, 3u, 32u})
        for (size_t dof : {0u, 1u, 4u, 31u, 32u, 60u, 63u}) {
          Dest d(dof, n);
          oxv::copyBytesStreamed(src.data() + so, d.data(), static_cast<int64_t>(n));
          // Non-temporal stores are weakly ordered. The fence puts them ahead of whatever follows,
          // and the test issues it after each streaming call.
          _mm_sfence();
          ASSERT_EQ(std::memcmp(d.data(), src.data() + so, n), 0) << n << " " << so << " " << dof << " " << vector;
          ASSERT_TRUE(d.prefixIntact()) << n << " " << dof;
          // Zeroing has no source, so it runs for only one of the three source offsets. It reuses
          // the destination that has just received random bytes, so a position the zeroing skips
          // is likely to show.
          if (so != 0) continue;
          oxv::zeroBytesStreamed(d.data(), static_cast<int64_t>(n));
          _mm_sfence();
          ASSERT_TRUE(allBytesAre(d.data(), n, 0)) << "zero " << n << " " << dof << " " << vector;
          ASSERT_TRUE(d.prefixIntact()) << "zero " << n << " " << dof;
        }
  }
}

TEST(VectorKernels, ZeroAndFillKernelsAllSmallCountsAndAlignments) {
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 600; ++n) counts.push_back(n);
  // These straddle 32768 and 32768 + 64 = 32832, with two sizes in between and one well above.
  for (size_t n : {32767u, 32768u, 32769u, 32800u, 32831u, 32832u, 40000u}) counts.push_back(n);
  for (size_t n : counts) {
    for (size_t dof : {0u, 1u, 2u, 7u, 31u, 32u, 33u, 63u}) {
      // Each kernel gets a fresh buffer. Its initial 0xA5 bytes expose any position the kernel
      // skips, which leftovers from an earlier run could hide.
      Dest z(dof, n);
      oxv::zeroKernel_8u(z.data(), static_cast<int64_t>(n));
      ASSERT_TRUE(allBytesAre(z.data(), n, 0)) << n << " " << dof;
      ASSERT_TRUE(z.prefixIntact());
      Dest f(dof, n);
      oxv::fillKernel_8u(0x3C, f.data(), static_cast<int64_t>(n));
      ASSERT_TRUE(allBytesAre(f.data(), n, 0x3C)) << n << " " << dof;
      ASSERT_TRUE(f.prefixIntact());
    }
  }
}

// The 16-byte and the wide kernels write exactly the bytes asked for.
TEST(VectorKernels, PlainAndWideFormsGiveTheSameBytes) {
  const auto src = randomBytes(40000 + 64, 21);
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 300; ++n) counts.push_back(n);
  for (size_t n : {511u, 4096u, 16383u, 16384u, 16385u, 16447u, 32767u, 32768u, 32769u, 40000u})
    counts.push_back(n);
  using Copy = void (*)(const uint8_t*, uint8_t*, int64_t);
  using Fill = void (*)(uint8_t*, int64_t, uint32_t, bool);
  using Stream = void (*)(uint8_t*, int64_t, uint32_t);
  // In all three tables index 0 is the 16-byte form and index 1 the wide one, so `f` picks a
  // matching set.
  const Copy copies[] = {oxv::plainvec::copy, oxv::simdvec::copy};
  const Fill fills[] = {oxv::plainvec::fill, oxv::simdvec::fill};
  const Stream streams[] = {oxv::plainvec::streamFill, oxv::simdvec::streamFill};
  // The wide forms run only when simd::enabled() says so; otherwise the loop stops after index 0.
  const int forms = oxv::simd::enabled() ? 2 : 1;
  for (int f = 0; f < forms; ++f) {
    for (size_t n : counts) {
      for (size_t so : {0u, 1u, 16u, 17u}) {
        for (size_t dof : {0u, 3u, 32u, 60u}) {
          Dest d(dof, n);
          copies[f](src.data() + so, d.data(), static_cast<int64_t>(n));
          ASSERT_EQ(std::memcmp(d.data(), src.data() + so, n), 0) << f << " " << n;
          ASSERT_TRUE(d.prefixIntact());
        }
      }
      for (size_t dof : {0u, 4u, 33u}) {
        for (bool backward : {false, true}) {
          Dest d(dof, n);
          // All four bytes of this pattern are equal, so the result can be checked byte by byte
          // for odd counts and unaligned destinations. The direction flag must not change the
          // outcome.
          fills[f](d.data(), static_cast<int64_t>(n), 0x5A5A5A5Au, backward);
          ASSERT_TRUE(allBytesAre(d.data(), n, 0x5A)) << f << " " << n;
          ASSERT_TRUE(d.prefixIntact());
        }
        // The next pattern has four different bytes, so it is checked only for whole elements at
        // 4-byte-aligned addresses. Offset 33 drops out here (33 % 4 is 1), as do counts such as
        // 511.
        if (n % 4 == 0 && dof % 4 == 0) {
          Dest d(dof, n);
          fills[f](d.data(), static_cast<int64_t>(n), 0x11223344u, true);
          ASSERT_TRUE(pattern32Everywhere(d.data(), n / 4, 0x11223344u)) << f << " " << n;
          if (n >= 64) {  // the streaming fill's head is 64 bytes
            Dest e(dof, n);
            streams[f](e.data(), static_cast<int64_t>(n), 0x11223344u);
            _mm_sfence();
            ASSERT_TRUE(pattern32Everywhere(e.data(), n / 4, 0x11223344u)) << f << " " << n;
            ASSERT_TRUE(e.prefixIntact());
          }
        }
      }
    }
  }
}

TEST(VectorKernels, Fill32KernelWholeElementsAtAnyAddress) {
  // The four bytes differ from one another, so an element written one byte off position fails the
  // comparison.
  const uint32_t pattern = 0x7FC12345;  // a NaN payload
  // Counts are elements here: 8192 of them are 32768 bytes, with one element less and one more on
  // either side.
  for (size_t n : {1u, 2u, 3u, 7u, 8u, 63u, 64u, 65u, 100u, 8191u, 8192u, 8193u, 9000u}) {
    // Offsets 1 to 3 break element alignment. Offsets 12, 28 and 60 leave exactly one element
    // before a 16-, 32- or 64-byte boundary.
    for (size_t dof : {0u, 1u, 2u, 3u, 4u, 12u, 28u, 60u}) {
      Dest d(dof, 4 * n);
      oxv::fillKernel_32s(pattern, d.data(), static_cast<int64_t>(n));
      ASSERT_TRUE(pattern32Everywhere(d.data(), n, pattern)) << n << " " << dof;
      ASSERT_TRUE(d.prefixIntact());
    }
  }
}

TEST(VectorKernels, StringHelpersAndBlockCopies) {
  const auto src = randomBytes(70000, 2);
  for (size_t n : {1u, 7u, 64u, 1000u, 32769u, 65537u}) {
    for (size_t so : {0u, 1u, 2u, 3u, 4u, 5u, 8u}) {
      for (size_t dof : {0u, 1u, 2u, 4u, 6u, 8u}) {
        Dest d(dof, n);
        oxv::copyBytesRepMovs(src.data() + so, d.data(), static_cast<int64_t>(n));
        ASSERT_EQ(std::memcmp(d.data(), src.data() + so, n), 0) << n << " " << so << " " << dof;
        ASSERT_TRUE(d.prefixIntact());
      }
    }
    // Zeroing has no source to vary, so it runs once per count, at an odd address.
    Dest z(3, n);
    oxv::zeroBytesRepStos(z.data(), static_cast<int64_t>(n));
    ASSERT_TRUE(allBytesAre(z.data(), n, 0));
    ASSERT_TRUE(z.prefixIntact());
  }
  // These helpers are tested with whole multiples of 64. With such a size, a buffer that ends at
  // the guard page also starts on a 64-byte boundary, so only the source is misaligned.
  for (size_t n : {64u, 128u, 4096u, 65536u}) {
    GuardedBuffer nt(n, 64);
    oxv::copyBlocks64NonTemporal(src.data() + 3, nt.data(), static_cast<int64_t>(n));
    _mm_sfence();
    EXPECT_EQ(std::memcmp(nt.data(), src.data() + 3, n), 0);
    GuardedBuffer bw(n, 64);
    // Going backward concerns the order of the work only; the bytes must land in the source's
    // order.
    oxv::copyBlocks64Backward(src.data() + 5, bw.data(), static_cast<int64_t>(n));
    EXPECT_EQ(std::memcmp(bw.data(), src.data() + 5, n), 0);
  }
}

// ---------------------------------------------------------------------------
// Store paths and their floors, under every cache answer.

TEST(VectorStorePaths, CopyBytesLargeFloorsAndPaths) {
  // Sizes around the two floors, with destinations that are aligned, off by
  // a few bytes, and 100 bytes after the source within a page.
  const size_t kBig = 0x400001 + 200;
  const auto src = randomBytes(kBig + 8192, 3);
  // `asks` tells whether a copy of that size should query the cache. 0x400000 bytes does not, and
  // one byte more does.
  struct Size {
    size_t count;
    bool asks;
  } sizes[] = {{1, false},      {255, false},     {32767, false}, {32768, false},
               {50001, false},  {0x400000, false}, {0x400001, true}, {0x400001 + 131, true}};
  for (const FakeCache& fc : oxvtest::kCacheScenarios) {
    ScopedFakeCache scoped(fc);
    for (const Size& s : sizes) {
      for (size_t dof : {0u, 5u}) {
        for (uint32_t gap : {100u, 2000u}) {
        // The destination's page offset lies `gap` bytes after the source's:
        // 100 takes the backward path, 2000 the string move (when not streaming).
        Dest d(dof, s.count);
        // These three lines choose a source start whose page offset is `gap` below the
        // destination's, modulo 4096. With the destination at page offset 50 and gap 100, want is
        // 4046; if the vector starts at page offset 16, the copy begins 4030 bytes in. Adding 4096
        // before the last remainder covers a want smaller than the base offset. The start moves by
        // at most 4095 bytes, which the extra 8192 bytes of source allow for.
        const uintptr_t base = reinterpret_cast<uintptr_t>(src.data());
        const uintptr_t want = (reinterpret_cast<uintptr_t>(d.data()) - gap) % 4096;
        const uint8_t* from = src.data() + (want - base % 4096 + 4096) % 4096;
        // Reset right before the call, so the count read afterwards belongs to this copy alone.
        oxvtest::resetFakeCacheQueries();
        void* r = oxv::copyBytesLarge(from, d.data(), static_cast<int64_t>(s.count));
        // The number of queries depends on the size only, whatever answer the scenario gives.
        EXPECT_EQ(oxvtest::fakeCacheQueries(), s.asks ? 1 : 0) << s.count;
        ASSERT_EQ(r, d.data());
        ASSERT_EQ(std::memcmp(d.data(), from, s.count), 0)
            << "count " << s.count << " offset " << dof << " cache " << fc.status << "/"
            << fc.sizeBytes;
        ASSERT_TRUE(d.prefixIntact());
        }
      }
    }
  }
}

TEST(VectorStorePaths, CopyBytesLargePageOffsetsJustAfterTheSource) {
  // Destination page offsets 0 to 159 bytes after the source's run the copy
  // from the end; 160 and more, or "before" (wrapping), run it forward.
  const auto src = randomBytes(0x400001 + 2 * 4096 + 64, 6);
  for (const FakeCache& fc : oxvtest::kCacheScenarios) {
    ScopedFakeCache scoped(fc);
    for (size_t count : {32768u, 40000u + 13u, 0x400001u}) {
      // Page offset 4000 makes some gaps wrap: with gap 100 the destination lands at 4100 % 4096 =
      // 4, yet is still 100 after the source modulo the page. Offset 200 gives the same gaps
      // without wrapping.
      for (uint32_t srcPage : {200u, 4000u}) {
        // 159 and 160 are the two sides of the boundary between the backward and the forward copy.
        for (uint32_t gap : {0u, 1u, 100u, 159u, 160u}) {
          // Two spare pages: up to 4095 bytes go to moving dst to its page offset, and the rest
          // stays behind the copy as canary bytes.
          GuardedBuffer buf(count + 2 * 4096);
          uint8_t* base = buf.data();
          const uint32_t dstPage = (srcPage + gap) % 4096;
          uint8_t* dst = base + (dstPage - reinterpret_cast<uintptr_t>(base) % 4096 + 4096) % 4096;
          const uint8_t* from =
              src.data() + (srcPage - reinterpret_cast<uintptr_t>(src.data()) % 4096 + 4096) % 4096;
          oxv::copyBytesLarge(from, dst, static_cast<int64_t>(count));
          ASSERT_EQ(std::memcmp(dst, from, count), 0) << count << " " << srcPage << " " << gap;
          // Dest fixes an address only modulo 64, so this test places dst itself and checks
          // everything around the copy, from the buffer's start up to the guard page.
          ASSERT_TRUE(allBytesAre(base, static_cast<size_t>(dst - base), kUntouched));
          ASSERT_TRUE(allBytesAre(dst + count, static_cast<size_t>(buf.guard() - (dst + count)),
                                  kUntouched));
        }
      }
    }
  }
}

TEST(VectorStorePaths, CopyVectorFloorsAndTypedCopies) {
  // Large enough for the longest read below: 4 * 0x100001 bytes starting at offset 4 end at
  // 0x400008.
  const auto src = randomBytes(0x400100, 4);
  for (const FakeCache& fc : oxvtest::kCacheScenarios) {
    ScopedFakeCache scoped(fc);
    for (int32_t len : {1, 31, 32767, 32768, 0x400001}) {
      Dest d(1, static_cast<size_t>(len));
      ASSERT_EQ(oxv::copyVector_8u(src.data(), d.data(), len), StatusNoError);
      ASSERT_EQ(std::memcmp(d.data(), src.data(), static_cast<size_t>(len)), 0) << len;
    }
    // Lengths are in elements and hit the same byte sizes as the 8-bit list: 16384 * 2 is 32768,
    // and 0x200001 * 2 is just past 0x400000. The float list below does the same with 8192 and
    // 0x100001.
    for (int32_t len : {1, 3, 16383, 16384, 0x200001}) {
      // The size is a multiple of the element size and the buffer ends at a page boundary, so the
      // destination is aligned for its type.
      GuardedBuffer d(2 * static_cast<size_t>(len));
      ASSERT_EQ(oxv::copyVector_16s(reinterpret_cast<const int16_t*>(src.data()),
                                    reinterpret_cast<int16_t*>(d.data()), len),
                StatusNoError);
      ASSERT_EQ(std::memcmp(d.data(), src.data(), d.size()), 0) << len;
    }
    for (int32_t len : {1, 5, 8191, 8192, 0x100001}) {
      GuardedBuffer d(4 * static_cast<size_t>(len));
      ASSERT_EQ(oxv::copyVector_32f(reinterpret_cast<const float*>(src.data() + 4),
                                    reinterpret_cast<float*>(d.data()), len),
                StatusNoError);
      ASSERT_EQ(std::memcmp(d.data(), src.data() + 4, d.size()), 0) << len;
    }
  }
}

TEST(VectorStorePaths, ZeroEntriesAcrossTheirFloors) {
  // The counter is reset once for the whole test, so the check at the end covers each zeroing call
  // made in between.
  oxvtest::resetFakeCacheQueries();
  for (int32_t len : {1, 32768, 32769, 100003}) {
    for (size_t dof : {0u, 3u}) {
      Dest d(dof, static_cast<size_t>(len));
      ASSERT_EQ(oxv::zeroVector_8u(d.data(), len), StatusNoError);
      ASSERT_TRUE(allBytesAre(d.data(), d.count, 0)) << len;
      ASSERT_TRUE(d.prefixIntact());
    }
  }
  // In bytes, 0x100000 elements are 0x200000, and the last length goes one element past that. The
  // float loop reaches the same byte size with 0x80000. The 8-bit loop above crosses at 32768
  // bytes instead.
  for (int32_t len : {1, 0x100000, 0x100001}) {
    Dest d(2, 2 * static_cast<size_t>(len));
    ASSERT_EQ(oxv::zeroVector_16s(reinterpret_cast<int16_t*>(d.data()), len), StatusNoError);
    ASSERT_TRUE(allBytesAre(d.data(), d.count, 0)) << len;
    ASSERT_TRUE(d.prefixIntact());
  }
  for (int32_t len : {1, 0x80000, 0x80001}) {
    Dest d(4, 4 * static_cast<size_t>(len));
    ASSERT_EQ(oxv::zeroVector_32f(reinterpret_cast<float*>(d.data()), len), StatusNoError);
    ASSERT_TRUE(allBytesAre(d.data(), d.count, 0)) << len;
    ASSERT_TRUE(d.prefixIntact());
  }
  for (int64_t n : {int64_t{1}, int64_t{32768}, int64_t{32769}}) {
    Dest d(1, static_cast<size_t>(n));
    // Returns the destination pointer, where the zeroVector functions return a status.
    EXPECT_EQ(oxv::zeroBytesUnchecked(d.data(), n), d.data());
    ASSERT_TRUE(allBytesAre(d.data(), d.count, 0)) << n;
  }
  EXPECT_EQ(oxvtest::fakeCacheQueries(), 0);  // zeroing never asks
}

TEST(VectorStorePaths, LargeFillsStreamOnlyWhenTheDataExceedTheCache) {
  const int64_t n8 = 0x200001 + 77;
  for (const FakeCache& fc : oxvtest::kCacheScenarios) {
    ScopedFakeCache scoped(fc);
    for (int32_t len : {0x200000, static_cast<int32_t>(n8)}) {
      for (size_t dof : {0u, 9u}) {
        Dest d(dof, static_cast<size_t>(len));
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(oxv::setVector_8u(0xE7, d.data(), len), StatusNoError);
        // Exactly 0x200000 bytes must not query the cache; the longer length must do so once,
        // whatever the scenario answers.
        EXPECT_EQ(oxvtest::fakeCacheQueries(), len > 0x200000 ? 1 : 0);
        ASSERT_TRUE(allBytesAre(d.data(), d.count, 0xE7)) << len << " " << fc.sizeBytes;
        ASSERT_TRUE(d.prefixIntact());
      }
    }
    // setVector_32f: 4*len compared with 0x200000; a NaN value keeps its bits.
    const uint32_t nanBits = 0xFFA00001;
    float nan;
    // Copying the bits avoids a numeric conversion from the integer. This is a signalling NaN, so
    // arithmetic on it would set the quiet bit and turn 0xFFA00001 into 0xFFE00001, which the
    // pattern check would notice.
    std::memcpy(&nan, &nanBits, 4);
    // 0x80000 floats are exactly 0x200000 bytes and stay below the query; 0x80004 floats are 16
    // bytes more and trigger it.
    for (int32_t len : {0x80000, 0x80001 + 3}) {
      for (size_t dof : {0u, 4u, 36u}) {
        Dest d(dof, 4 * static_cast<size_t>(len));
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(oxv::setVector_32f(nan, reinterpret_cast<float*>(d.data()), len),
                  StatusNoError);
        EXPECT_EQ(oxvtest::fakeCacheQueries(), len > 0x80000 ? 1 : 0);
        ASSERT_TRUE(pattern32Everywhere(d.data(), static_cast<size_t>(len), nanBits)) << len;
        ASSERT_TRUE(d.prefixIntact());
      }
    }
    // setVectorLarge_32s: floor 0x80001 elements and a 4-byte-aligned address.
    for (int64_t len : {int64_t{0x80000}, int64_t{0x80001}}) {
      for (size_t dof : {0u, 2u}) {
        Dest d(dof, 4 * static_cast<size_t>(len));
        oxvtest::resetFakeCacheQueries();
        oxv::setVectorLarge_32s(0x01020304u, d.data(), len);
        // Both conditions are needed: 0x80001 elements at offset 2 make no query, yet the pattern
        // must still be written in full.
        EXPECT_EQ(oxvtest::fakeCacheQueries(), (len > 0x80000 && dof % 4 == 0) ? 1 : 0);
        ASSERT_TRUE(pattern32Everywhere(d.data(), static_cast<size_t>(len), 0x01020304u));
      }
    }
  }
}

TEST(VectorStorePaths, DirectionFlagSurvivesStringPaths) {
  const auto src = randomBytes(40000, 5);
  GuardedBuffer dst(40000);
  // Sets the direction flag, runs the call and reports whether the flag is still set. String
  // instructions move downward in memory while it is set, so a helper that works upward has to
  // clear it and then put the caller's value back.
  auto flagAfter = [](auto&& call) {
    uint64_t flags;
    __asm__ volatile("std" ::: "cc");
    call();
    // The flags are read before cld. Clearing the flag in the same statement matters because the
    // calling convention expects it clear, and the code after this point relies on that.
    __asm__ volatile("pushfq\n\tpopq %0\n\tcld" : "=r"(flags)::"cc");
    // 0x400 is bit 10 of the flags register, the direction flag.
    return (flags & 0x400) != 0;
  };
  // The lambda holds nothing but the helper call, so the test macros and comparisons run with the
  // flag already cleared.
  EXPECT_TRUE(flagAfter([&] { oxv::zeroBytesRepStos(dst.data(), 40000); }));
  // Checking the bytes as well shows that the helper worked upward from dst although it was
  // entered with the flag set.
  EXPECT_TRUE(allBytesAre(dst.data(), 40000, 0));
  EXPECT_TRUE(flagAfter([&] { oxv::copyBytesRepMovs(src.data(), dst.data(), 40000); }));
  EXPECT_EQ(std::memcmp(dst.data(), src.data(), 40000), 0);
}

}  // namespace
