// The zero, fill and copy kernels of frame/vector.cpp, written once over a
// set of piece operations: `Ops` moves 16- and 32-byte pieces (two 16-byte
// registers with SSE2, one 32-byte register with AVX2 and above).  The
// layout of pieces, alignment steps and block directions is the same for
// every Ops, and so are the bytes written.
//
//   struct Ops {
//     using V16 = ...; using V32 = ...;
//     static V16 load16(const uint8_t*);            // any alignment
//     static void store16(uint8_t*, V16);           // any alignment
//     static V32 load32(const uint8_t*);
//     static void store32(uint8_t*, V32);
//     static void store32Aligned(uint8_t*, V32);    // 32-byte aligned
//     static void stream16(uint8_t*, V16);          // non-temporal, 16-aligned
//     static void stream32(uint8_t*, V32);          // non-temporal, 32-aligned
//     static V16 splat16(uint32_t); static V32 splat32(uint32_t);
//     static V16 low16(V32);                        // first 16 bytes
//   };
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after <cstdint> and <cstring>: the kernels then carry that
// instruction set's code generation and inline their piece operations.

inline int64_t misalign(const void* p, int64_t a) {
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p) & static_cast<uintptr_t>(a - 1));
}

template <class Ops>
struct Kernels {
  using V16 = typename Ops::V16;
  using V32 = typename Ops::V32;
  using Byte = uint8_t;

  // Copy of fewer than 256 bytes as pieces of 128, 64, 32, 16, 8, 4, 2 and 1
  // bytes following the count's binary digits; each piece is loaded before
  // it is stored.
  static void copyPieces(const Byte* s, Byte* d, int64_t n) {
    if (n & 128) {
      const V32 a = Ops::load32(s), b = Ops::load32(s + 32), c = Ops::load32(s + 64),
                e = Ops::load32(s + 96);
      Ops::store32(d, a);
      Ops::store32(d + 32, b);
      Ops::store32(d + 64, c);
      Ops::store32(d + 96, e);
      s += 128;
      d += 128;
    }
    if (n & 64) {
      const V32 a = Ops::load32(s), b = Ops::load32(s + 32);
      Ops::store32(d, a);
      Ops::store32(d + 32, b);
      s += 64;
      d += 64;
    }
    if (n & 32) { Ops::store32(d, Ops::load32(s)); s += 32; d += 32; }
    if (n & 16) { Ops::store16(d, Ops::load16(s)); s += 16; d += 16; }
    if (n & 8) { uint64_t v; std::memcpy(&v, s, 8); std::memcpy(d, &v, 8); s += 8; d += 8; }
    if (n & 4) { uint32_t v; std::memcpy(&v, s, 4); std::memcpy(d, &v, 4); s += 4; d += 4; }
    if (n & 2) { uint16_t v; std::memcpy(&v, s, 2); std::memcpy(d, &v, 2); s += 2; d += 2; }
    if (n & 1) *d = *s;
  }

  // Stores of fewer than 256 bytes of a pattern whose period divides 4
  // (`word` is its first four bytes); the 2- and 1-byte pieces only occur
  // for byte patterns.
  static void storePieces(Byte* d, int64_t n, V32 v, uint32_t word) {
    if (n & 128) { for (int i = 0; i < 4; ++i) Ops::store32(d + 32 * i, v); d += 128; }
    if (n & 64) { Ops::store32(d, v); Ops::store32(d + 32, v); d += 64; }
    if (n & 32) { Ops::store32(d, v); d += 32; }
    if (n & 16) { Ops::store16(d, Ops::low16(v)); d += 16; }
    if (n & 8) {
      const uint64_t w = (uint64_t{word} << 32) | word;
      std::memcpy(d, &w, 8);
      d += 8;
    }
    if (n & 4) { std::memcpy(d, &word, 4); d += 4; }
    if (n & 2) { const uint16_t w = static_cast<uint16_t>(word); std::memcpy(d, &w, 2); d += 2; }
    if (n & 1) *d = static_cast<Byte>(word);
  }

  // Zero (mayRunBackward false) and fills: after the 32-byte alignment step,
  // aligned 256-byte blocks from the start; for fills of 32768 bytes or more,
  // the last 64 bytes first and aligned 64-byte steps from the end back.
  static void fill(Byte* d, int64_t n, uint32_t word, bool mayRunBackward) {
    const V32 v = Ops::splat32(word);
    if (n < 256) {
      storePieces(d, n, v, word);
      return;
    }
    if (const int64_t m = misalign(d, 32); m != 0) {
      Ops::store32(d, v);
      d += 32 - m;
      n -= 32 - m;
    }
    if (!mayRunBackward || n < 32768) {
      for (; n >= 256; n -= 256, d += 256)
        for (int i = 0; i < 8; ++i) Ops::store32Aligned(d + 32 * i, v);
      storePieces(d, n, v, word);
      return;
    }
    if (n % 64 != 0) {
      Ops::store32(d + n - 64, v);
      Ops::store32(d + n - 32, v);
    }
    for (int64_t off = (n / 64 - 1) * 64; off >= 0; off -= 64) {
      Ops::store32Aligned(d + off, v);
      Ops::store32Aligned(d + off + 32, v);
    }
  }

  // 64 bytes: both loads, then both aligned stores.
  static void copyBlock64(const Byte* s, Byte* d) {
    const V32 a = Ops::load32(s), b = Ops::load32(s + 32);
    Ops::store32Aligned(d, a);
    Ops::store32Aligned(d + 32, b);
  }

  static void copy(const Byte* s, Byte* d, int64_t n) {
    if (n < 256) {
      copyPieces(s, d, n);
      return;
    }
    if (const int64_t m = misalign(d, 32); m != 0) {
      Ops::store32(d, Ops::load32(s));
      s += 32 - m;
      d += 32 - m;
      n -= 32 - m;
    }
    if (n < 16384) {
      // 256-byte blocks (64-byte blocks when the source is not 16-byte
      // aligned), then the rest as pieces.
      if (misalign(s, 16) == 0) {
        for (; n >= 256; n -= 256, s += 256, d += 256) {
          copyBlock64(s, d);
          copyBlock64(s + 64, d + 64);
          copyBlock64(s + 128, d + 128);
          copyBlock64(s + 192, d + 192);
        }
      } else {
        for (; n >= 64; n -= 64, s += 64, d += 64) copyBlock64(s, d);
      }
      copyPieces(s, d, n);
      return;
    }
    if (n % 64 != 0) {
      const V32 a = Ops::load32(s + n - 64), b = Ops::load32(s + n - 32);
      Ops::store32(d + n - 64, a);
      Ops::store32(d + n - 32, b);
    }
    for (int64_t off = (n / 64 - 1) * 64; off >= 0; off -= 64) {
      const V32 a = Ops::load32(s + off), b = Ops::load32(s + off + 32);
      Ops::store32Aligned(d + off, a);
      Ops::store32Aligned(d + off + 32, b);
    }
  }

  // count a positive multiple of 64, d 64-byte aligned.
  static void copyBlocksNonTemporal(const Byte* s, Byte* d, int64_t count) {
    for (int64_t off = 0; off < count; off += 64) {
      const V32 a = Ops::load32(s + off), b = Ops::load32(s + off + 32);
      Ops::stream32(d + off, a);
      Ops::stream32(d + off + 32, b);
    }
  }

  // count a positive multiple of 64, d + count 64-byte aligned.
  static void copyBlocksBackward(const Byte* s, Byte* d, int64_t count) {
    for (int64_t off = count - 64; off >= 0; off -= 64) {
      const V32 a = Ops::load32(s + off), b = Ops::load32(s + off + 32);
      Ops::store32Aligned(d + off, a);
      Ops::store32Aligned(d + off + 32, b);
    }
  }

  // Streams `bytes` bytes of the pattern: 64 ordinary bytes up to the next
  // multiple of 64, non-temporal 64-byte steps, then the rest by its binary
  // digits (32 and 16 non-temporal, 8 ... 1 ordinary).  bytes >= 64; no fence.
  static void streamFill(Byte* d, int64_t bytes, uint32_t word) {
    const V32 v = Ops::splat32(word);
    if (const int64_t m = misalign(d, 64); m != 0) {
      Ops::store32(d, v);
      Ops::store32(d + 32, v);
      d += 64 - m;
      bytes -= 64 - m;
    }
    for (; bytes >= 64; bytes -= 64, d += 64) {
      Ops::stream32(d, v);
      Ops::stream32(d + 32, v);
    }
    if (bytes & 32) { Ops::stream32(d, v); d += 32; }
    if (bytes & 16) { Ops::stream16(d, Ops::low16(v)); d += 16; }
    storePieces(d, bytes & 15, v, word);
  }
};
