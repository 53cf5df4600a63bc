// Zero, copy and set of one-dimensional runs.
//
// The vector kernels (frame/vector_kernels-inl.h) run with 16-byte SSE2
// registers, present on every x86-64 processor, or with 32-byte registers
// (frame/vector_simd.cpp) where the processor has them; both write the same
// pieces in the same order.
#include "frame/vector.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "frame/cache.h"
#include "frame/check.h"
#include "frame/simd.h"
#include "frame/vector_simd.h"

namespace oxv {
namespace vk {
#include "frame/vector_kernels-inl.h"
}  // namespace vk

namespace {

using Byte = uint8_t;
using vk::misalign;

// 16-byte SSE2 registers; a 32-byte piece is two of them.
struct Sse2Ops {
  using V16 = __m128i;
  // Half a is the lower 16 bytes in memory and b the 16 bytes after them.
  struct V32 {
    __m128i a, b;
  };
  static V16 load16(const Byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store16(Byte* p, V16 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V32 load32(const Byte* p) { return {load16(p), load16(p + 16)}; }
  static void store32(Byte* p, V32 v) {
    store16(p, v.a);
    store16(p + 16, v.b);
  }
  // p must be 16-byte aligned: the aligned store faults otherwise. The same holds for the
  // streaming stores below, which are also weakly ordered until a fence.
  static void store32Aligned(Byte* p, V32 v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v.a);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v.b);
  }
  static void stream16(Byte* p, V16 v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
  static void stream32(Byte* p, V32 v) {
    stream16(p, v.a);
    stream16(p + 16, v.b);
  }
  static V16 splat16(uint32_t w) { return _mm_set1_epi32(static_cast<int32_t>(w)); }
  static V32 splat32(uint32_t w) { return {splat16(w), splat16(w)}; }
  static V16 low16(V32 v) { return v.a; }
};
using Plain = vk::Kernels<Sse2Ops>;

// Whether the wide kernels run, asked once (the target query is slow).
bool wideKernels() {
  // The answer is frozen at the first call, so a ScopedKernelChoice made later does not change it.
  // The plainvec functions below reach the 16-byte kernels whatever was chosen.
  static const bool on = simd::enabled();
  return on;
}

// Repeats the byte in all four places, with no carry between them: 0xAB gives 0xABABABAB.
inline uint32_t byteWord(uint8_t value) { return 0x01010101u * value; }

void fillBytes(Byte* d, int64_t n, uint32_t word, bool mayRunBackward) {
  if (wideKernels())
    simdvec::fill(d, n, word, mayRunBackward);
  else
    Plain::fill(d, n, word, mayRunBackward);
}

// Direction flag handling around the string instructions: cleared for the
// instruction when set, set again afterwards.
inline bool directionFlagSet() {
  uint64_t flags;
  __asm__ volatile("pushfq\n\tpopq %0" : "=r"(flags));
  // Bit 10 of the flags register is the direction flag; while set, string instructions walk
  // towards lower addresses.
  return (flags & 0x400) != 0;
}

// Large fills: streaming when the cache query succeeds with a positive size
// that the byte count exceeds.
bool fillShouldStream(int64_t bytes) {
  // A failed query or a size of 0 means cached stores. The comparison is strict: a fill of exactly
  // the cache size is not streamed.
  int32_t cache = 0;
  if (!queryMaxCacheSize(&cache)) return false;
  return cache > 0 && bytes > cache;
}

// No fence: the caller issues it.
void streamFillUnfenced(Byte* d, int64_t bytes, uint32_t word) {
  if (wideKernels())
    simdvec::streamFill(d, bytes, word);
  else
    Plain::streamFill(d, bytes, word);
}

void streamFill(Byte* d, int64_t bytes, uint32_t word) {
  streamFillUnfenced(d, bytes, word);
  // Streamed stores are weakly ordered. Without the fence another thread could see a later store,
  // such as a "done" flag, before the filled bytes.
  _mm_sfence();
}

}  // namespace

namespace plainvec {
void fill(uint8_t* d, int64_t n, uint32_t word, bool mayRunBackward) {
  Plain::fill(d, n, word, mayRunBackward);
}
void copy(const uint8_t* s, uint8_t* d, int64_t n) { Plain::copy(s, d, n); }
void copyBlocksNonTemporal(const uint8_t* s, uint8_t* d, int64_t count) {
  Plain::copyBlocksNonTemporal(s, d, count);
}
void copyBlocksBackward(const uint8_t* s, uint8_t* d, int64_t count) {
  Plain::copyBlocksBackward(s, d, count);
}
// Like the streamed block copy above, this issues no fence itself.
void streamFill(uint8_t* d, int64_t bytes, uint32_t word) { Plain::streamFill(d, bytes, word); }
}  // namespace plainvec

// ---------------------------------------------------------------------------
// Kernels

void zeroKernel_8u(void* pDst, int64_t count) {
  fillBytes(static_cast<Byte*>(pDst), count, 0, false);
}

void fillKernel_8u(uint8_t value, void* pDst, int64_t count) {
  fillBytes(static_cast<Byte*>(pDst), count, byteWord(value), true);
}

void fillKernel_32s(uint32_t value, void* pDst, int64_t count) {
  Byte* d = static_cast<Byte*>(pDst);
  // The pattern has a phase: element bytes must start at d. At an address 2 past a 4-byte
  // boundary, the same word stored at the next boundary would put its first byte where an
  // element's third belongs, so such runs are written element by element.
  if (misalign(d, 4) != 0) {
    for (int64_t i = 0; i < count; ++i) std::memcpy(d + 4 * i, &value, 4);
    return;
  }
  fillBytes(d, 4 * count, value, true);
}

void* copyKernel_8u(const void* pSrc, void* pDst, int64_t count) {
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  if (wideKernels())
    simdvec::copy(s, d, count);
  else
    Plain::copy(s, d, count);
  return pDst;
}

// count must not be negative, since it becomes an unsigned repeat count; 0 writes nothing.
void zeroBytesRepStos(void* pDst, int64_t count) {
  const bool df = directionFlagSet();
  if (df) __asm__ volatile("cld" ::: "cc");
  void* d = pDst;
  uint64_t n = static_cast<uint64_t>(count);
  // The instruction advances both registers, hence the in-out operands. The memory clobber tells
  // the compiler that bytes behind the pointer change, which no operand says.
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(0) : "memory");
  if (df) __asm__ volatile("std" ::: "cc");
}

// Copies upwards in the widest unit for which both pointers can be aligned together: a head up to
// the boundary, whole units by string instruction, then a tail smaller than one unit.
void copyBytesRepMovs(const void* pSrc, void* pDst, int64_t count) {
  const bool df = directionFlagSet();
  if (df) __asm__ volatile("cld" ::: "cc");
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  int64_t n = count;
  // Low bits that are zero in the XOR are equal in both addresses. Source 0x1002 and destination
  // 0x2006 give 0x3004: bit 2 differs but the low two agree, so the unit is 4.
  const uintptr_t agree = reinterpret_cast<uintptr_t>(s) ^ reinterpret_cast<uintptr_t>(d);
  const int64_t unit = (agree & 7) == 0 ? 8 : (agree & 3) == 0 ? 4 : (agree & 1) == 0 ? 2 : 1;
  if (unit > 1) {
    // Single bytes in pieces of 1, 2 and 4 up to the unit boundary.
    int64_t head = (unit - misalign(d, unit)) & (unit - 1);
    // A run that ends before the boundary is all head, leaving zero units and no tail.
    if (head > n) head = n;
    // Smallest piece first, so each later one starts aligned. With unit 8 and d at offset 3, head
    // is 5: one byte reaches offset 4, then four bytes reach 8.
    if (head & 1) { *d++ = *s++; }
    if (head & 2) { std::memcpy(d, s, 2); d += 2; s += 2; }
    if (head & 4) { std::memcpy(d, s, 4); d += 4; s += 4; }
    n -= head;
  }
  uint64_t units = static_cast<uint64_t>(n / unit);
  const int64_t tail = n - static_cast<int64_t>(units) * unit;
  switch (unit) {
    // The instruction leaves s and d just past the last unit, which is where the tail pieces
    // continue. A repeat count of 0 moves nothing.
    case 8: __asm__ volatile("rep movsq" : "+S"(s), "+D"(d), "+c"(units) : : "memory"); break;
    case 4: __asm__ volatile("rep movsl" : "+S"(s), "+D"(d), "+c"(units) : : "memory"); break;
    case 2: __asm__ volatile("rep movsw" : "+S"(s), "+D"(d), "+c"(units) : : "memory"); break;
    default: __asm__ volatile("rep movsb" : "+S"(s), "+D"(d), "+c"(units) : : "memory"); break;
  }
  if (tail & 4) { std::memcpy(d, s, 4); d += 4; s += 4; }
  if (tail & 2) { std::memcpy(d, s, 2); d += 2; s += 2; }
  if (tail & 1) { *d = *s; }
  if (df) __asm__ volatile("std" ::: "cc");
}

// count is in bytes, not blocks. The callers here pass a multiple of 64 and a 64-byte aligned
// destination, and the fence is left to them.
void copyBlocks64NonTemporal(const void* pSrc, void* pDst, int64_t count) {
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  if (wideKernels())
    simdvec::copyBlocksNonTemporal(s, d, count);
  else
    Plain::copyBlocksNonTemporal(s, d, count);
}

// count is again bytes in multiples of 64; copyBytesLarge first trims the run so that the
// destination's end lies on a 64-byte boundary.
void copyBlocks64Backward(const void* pSrc, void* pDst, int64_t count) {
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  if (wideKernels())
    simdvec::copyBlocksBackward(s, d, count);
  else
    Plain::copyBlocksBackward(s, d, count);
}

// ---------------------------------------------------------------------------
// Unchecked helpers

void* zeroBytesUnchecked(void* pDst, int64_t count) {
  if (count <= 32768)
    zeroKernel_8u(pDst, count);
  else
    zeroBytesRepStos(pDst, count);
  return pDst;
}

// Streams the whole 64-byte lines and zeroes the ragged ends with the ordinary kernel. No fence is
// issued, so the caller must add one before others rely on the bytes.
void zeroBytesStreamed(void* pDst, int64_t count) {
  Byte* d = static_cast<Byte*>(pDst);
  Byte* const end = d + count;
  // Rounds the start up and the end down to 64. With d at offset 10 and count 200, first is d + 54
  // and last is d + 182: two lines are streamed, with 54 and 18 bytes around them.
  Byte* const first = d + ((64 - misalign(d, 64)) & 63);
  Byte* const last = end - misalign(end, 64);
  // For a short run first can lie beyond last. Offset 10 and count 5 give a difference of -64,
  // which also takes this branch.
  if (last - first < 64) {
    zeroKernel_8u(d, count);
    return;
  }
  if (first != d) zeroKernel_8u(d, first - d);
  streamFillUnfenced(first, last - first, 0);
  if (end != last) zeroKernel_8u(last, end - last);
}

// Only the destination is brought to a 64-byte boundary; the source keeps whatever alignment
// results. The fence is the caller's, as in copyBytesLarge.
void copyBytesStreamed(const void* pSrc, void* pDst, int64_t count) {
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  int64_t n = count;
  if (const int64_t m = misalign(d, 64); m != 0) {
    // The head is capped at n, so a run ending inside the first line is copied here and both later
    // steps are skipped.
    const int64_t head = 64 - m < n ? 64 - m : n;
    copyKernel_8u(s, d, head);
    s += head;
    d += head;
    n -= head;
  }
  const int64_t blocks = n & ~int64_t{63};
  if (blocks > 0) copyBlocks64NonTemporal(s, d, blocks);
  if (n != blocks) copyKernel_8u(s + blocks, d + blocks, n - blocks);
}

void* copyBytesLarge(const void* pSrc, void* pDst, int64_t count) {
  if (count <= 32767) return copyKernel_8u(pSrc, pDst, count);
  const Byte* s = static_cast<const Byte*>(pSrc);
  Byte* d = static_cast<Byte*>(pDst);
  int64_t n = count;
  // Streaming needs more than 4 MiB; the cache is consulted only past that size.
  if (n >= 0x400001 && exceedsCacheShare(n, 1)) {
    copyBytesStreamed(s, d, n);
    _mm_sfence();
    return pDst;
  }
  // Only offsets within a page are compared, so the buffers may be far apart. The subtraction is
  // unsigned: destination offset 0x50 and source 0x20 give 48, while the reverse wraps to a huge
  // value and takes the forward copy.
  const uint32_t pageGap = static_cast<uint32_t>(misalign(d, 4096)) -
                           static_cast<uint32_t>(misalign(s, 4096));
  if (pageGap < 160) {
    // Destination just after the source within a page: run from the end.
    if (const int64_t t = misalign(d + n, 64); t != 0) {
      // Tail, blocks and head go from high to low addresses, so where the ranges overlap with d
      // above s, a later step's source is not overwritten by an earlier one. With d at offset 16
      // and n = 32800, t is 48, the blocks take 32704 bytes and the head the last 48.
      copyKernel_8u(s + n - t, d + n - t, t);
      n -= t;
    }
    const int64_t h = n % 64;
    copyBlocks64Backward(s + h, d + h, n - h);
    if (h != 0) copyKernel_8u(s, d, h);
    return pDst;
  }
  copyBytesRepMovs(s, d, n);
  return pDst;
}

void setVectorLarge_8u(uint8_t value, void* pDst, int64_t len) {
  if (len <= 0x200000 || !fillShouldStream(len)) {
    fillKernel_8u(value, pDst, len);
    return;
  }
  streamFill(static_cast<Byte*>(pDst), len, byteWord(value));
}

void setVectorLarge_32s(uint32_t value, void* pDst, int64_t len) {
  // len counts elements: 0x80001 of them is the first size above 2 MiB. Misaligned destinations go
  // to fillKernel_32s, which has the loop for them.
  if (len < 0x80001 || misalign(pDst, 4) != 0 || !fillShouldStream(4 * len)) {
    fillKernel_32s(value, pDst, len);
    return;
  }
  streamFill(static_cast<Byte*>(pDst), 4 * len, value);
}

void setVector_64s(uint64_t value, void* pDst, int64_t len) {
  auto* d = static_cast<Byte*>(pDst);
  // memcpy allows any destination alignment; a len of 0 or less writes nothing.
  for (int64_t i = 0; i < len; ++i) std::memcpy(d + 8 * i, &value, 8);
}

// ---------------------------------------------------------------------------
// Checked entries

StatusCode zeroVector_8u(uint8_t* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  if (len <= 32768)
    zeroKernel_8u(pDst, len);
  else
    zeroBytesUnchecked(pDst, len);
  return StatusNoError;
}

StatusCode zeroVector_16s(int16_t* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  // Widened before doubling, since 2 * len can exceed 32 bits' signed range.
  const int64_t bytes = 2 * int64_t{len};
  // This limit is in elements, 2 MiB in bytes. Above it zeroBytesUnchecked is already past its own
  // 32768-byte limit, so the string instruction runs.
  if (len <= 0x100000)
    zeroKernel_8u(pDst, bytes);
  else
    zeroBytesUnchecked(pDst, bytes);
  return StatusNoError;
}

StatusCode zeroVector_32f(float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  const int64_t bytes = 4 * int64_t{len};
  if (bytes <= 0x200000)
    zeroKernel_8u(pDst, bytes);
  else
    zeroBytesUnchecked(pDst, bytes);
  return StatusNoError;
}

StatusCode copyVector_8u(const uint8_t* pSrc, uint8_t* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  if (len <= 32767)
    copyKernel_8u(pSrc, pDst, len);
  else
    copyBytesLarge(pSrc, pDst, len);
  return StatusNoError;
}

namespace {
// Copies of 2^31 bytes or more go through copyVector_8u in pieces of
// 0x7FFFFFE0 bytes, then the rest in one call.
void copyInPieces(const uint8_t* s, uint8_t* d, int64_t bytes) {
  // 2^31 - 32 fits int32_t and is a multiple of 32, so both pointers keep their offset within 32
  // bytes from piece to piece.
  constexpr int64_t kPiece = 0x7FFFFFE0;
  // For 2^32 bytes two pieces go out and 64 bytes remain. After any piece at least 32 bytes are
  // left, so the closing call is not empty, and its count fits the cast.
  while (bytes >= (int64_t{1} << 31)) {
    copyVector_8u(s, d, static_cast<int32_t>(kPiece));
    s += kPiece;
    d += kPiece;
    bytes -= kPiece;
  }
  copyVector_8u(s, d, static_cast<int32_t>(bytes));
}
}  // namespace

StatusCode copyVector_16s(const int16_t* pSrc, int16_t* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  copyInPieces(reinterpret_cast<const uint8_t*>(pSrc), reinterpret_cast<uint8_t*>(pDst),
               2 * int64_t{len});
  return StatusNoError;
}

StatusCode copyVector_32f(const float* pSrc, float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  copyInPieces(reinterpret_cast<const uint8_t*>(pSrc), reinterpret_cast<uint8_t*>(pDst),
               4 * int64_t{len});
  return StatusNoError;
}

StatusCode setVector_8u(uint8_t value, uint8_t* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  if (len <= 0x200000)
    fillKernel_8u(value, pDst, len);
  else
    setVectorLarge_8u(value, pDst, len);
  return StatusNoError;
}

StatusCode setVector_32f(float value, float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  uint32_t pattern;
  // Copies the bits, not the number, so -0.0 and NaN payloads are stored exactly.
  std::memcpy(&pattern, &value, 4);
  // Up to 524288 floats use the cached fill, the same limit setVectorLarge_32s applies.
  if (4 * int64_t{len} <= 0x200000)
    fillKernel_32s(pattern, pDst, len);
  else
    setVectorLarge_32s(pattern, pDst, len);
  return StatusNoError;
}

}  // namespace oxv
